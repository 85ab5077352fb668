#pragma once
// The device status image: the controller's status at the device DTM's last read, as its online diagnosis
// hands it to the frame and the controls across the COM boundary, in a byte BSTR. The device DTM writes it
// and the frame reads it through this one codec, so both sides keep one layout:
//
//   the language of the texts (wide string), the error word and the warning mask word (int32 each; the
//   frame shows them as status words 1 and 2), then the errors and then the warnings, each list an int32
//   count followed by the errors' own images (the class library's archive, little-endian).
//
// Loading reads the whole image first and replaces the record only then: a damaged image (the archive's
// exception, raised before anything is allocated for a count its bytes cannot hold) leaves the record as it
// was.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dtm/vantra/description/DeviceErrors.h"
#include "platform/archive/archive.h"

class CDeviceStatusImage {
 public:
  using ErrorList = std::vector<std::unique_ptr<CEddDeviceError>>;

  CDeviceStatusImage() = default;
  // Copies are deep: the language, the words and copies of both lists.
  CDeviceStatusImage(const CDeviceStatusImage& other) { *this = other; }
  CDeviceStatusImage& operator=(const CDeviceStatusImage& other);
  CDeviceStatusImage(CDeviceStatusImage&&) noexcept = default;
  CDeviceStatusImage& operator=(CDeviceStatusImage&&) noexcept = default;
  virtual ~CDeviceStatusImage() = default;

  // Storing writes the image; loading reads it and replaces the record (see above).
  void Serialize(CArchive& ar);
  std::vector<BYTE> StoreToBytes() const;
  // Loads the image without raising; false (the record unchanged) for a damaged one.
  bool LoadFromBytes(std::span<const BYTE> bytes);

  const std::u16string& GetLanguage() const { return m_sLanguage; }
  std::int32_t GetErrorWord() const { return m_nErrorWord; }
  std::int32_t GetWarningMask() const { return m_nWarningMask; }
  const ErrorList& GetErrors() const { return m_Errors; }
  const ErrorList& GetWarnings() const { return m_Warnings; }

  void SetLanguage(const std::u16string& language) { m_sLanguage = language; }
  void SetWords(std::int32_t errorWord, std::int32_t warningMask) {
    m_nErrorWord = errorWord;
    m_nWarningMask = warningMask;
  }
  void AddError(const CEddDeviceError& error) { m_Errors.emplace_back(error.Clone()); }
  void AddWarning(const CEddDeviceError& warning) { m_Warnings.emplace_back(warning.Clone()); }
  // Takes the language, the words and the errors of both lists (the record owns them from now on).
  void Assign(const std::u16string& language, std::int32_t errorWord, std::int32_t warningMask, ErrorList errors,
              ErrorList warnings);
  // Both words 0, both lists emptied; the language stays.
  void ClearErrors();

 private:
  std::u16string m_sLanguage;
  std::int32_t m_nErrorWord = 0;
  std::int32_t m_nWarningMask = 0;
  ErrorList m_Errors;
  ErrorList m_Warnings;
};
