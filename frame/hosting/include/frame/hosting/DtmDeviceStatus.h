#pragma once
// The device status of a controller as the device DTM reports it through its online diagnosis: the
// language of its texts, two status words, and the errors and warnings with their labels and the kinds of
// help that solve them. The DTM hands it over as an archive image (the layout is the device DTM's status
// record's); the frame reads it with the archive's bounds checks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/XmlParser.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"

struct IPrivateDtmVantraOnlineDiagnosis;

class CStatusInformation {
 public:
  CStatusInformation() = default;
  CStatusInformation(const CStatusInformation& other) { *this = other; }
  // Copies the language and the words and replaces both lists by copies of the other's.
  CStatusInformation& operator=(const CStatusInformation& other);
  virtual ~CStatusInformation() = default;

  // The image: language (wide string), status word 1 and 2, the error count and errors, the warning count and
  // warnings (int32 values). Loading reads the whole image first and then replaces the record, so a damaged
  // image (CArchiveException, raised before anything is allocated for a count its bytes cannot hold) leaves
  // the record as it was.
  void Serialize(CArchive& ar);

  const std::u16string& GetLanguage() const { return m_sLanguage; }
  std::int32_t GetStatusWord1() const { return m_nStatusWord1; }
  std::int32_t GetStatusWord2() const { return m_nStatusWord2; }
  const std::vector<std::unique_ptr<CEddDeviceError>>& GetErrors() const { return m_Errors; }
  const std::vector<std::unique_ptr<CEddDeviceError>>& GetWarnings() const { return m_Warnings; }
  void SetLanguage(const std::u16string& language) { m_sLanguage = language; }
  void SetStatusWords(std::int32_t word1, std::int32_t word2) {
    m_nStatusWord1 = word1;
    m_nStatusWord2 = word2;
  }
  void AddError(const CEddDeviceError& error) { m_Errors.emplace_back(error.Clone()); }
  void AddWarning(const CEddDeviceError& warning) { m_Warnings.emplace_back(warning.Clone()); }

 private:
  std::u16string m_sLanguage;
  std::int32_t m_nStatusWord1 = 0;
  std::int32_t m_nStatusWord2 = 0;
  std::vector<std::unique_ptr<CEddDeviceError>> m_Errors;
  std::vector<std::unique_ptr<CEddDeviceError>> m_Warnings;
};

class CDtmDeviceStatus : public XML_PARSER {
 public:
  CDtmDeviceStatus() = default;
  CDtmDeviceStatus(const CDtmDeviceStatus&) = delete;
  // Copies the status information.
  CDtmDeviceStatus& operator=(const CDtmDeviceStatus& other);

  // Asks the diagnosis for its image and loads it; false for a null interface, a failed call or an image
  // that does not load (the status stays as it was). `damaged` (when given) tells the last case: the DTM
  // answered, but with an image that does not load.
  bool ReadFromDtm(IPrivateDtmVantraOnlineDiagnosis* diagnosis, bool* damaged = nullptr);
  // Loads a byte image (its byte length); false when it does not load (the status stays as it was).
  bool LoadArchive(BSTR image);
  bool LoadArchive(const BYTE* bytes, std::size_t size);

  const CStatusInformation& GetEntries() const { return m_Status; }
  CStatusInformation& GetEntries() { return m_Status; }

 private:
  CStatusInformation m_Status;
};
