#pragma once
// The device status of the controller at the last read: its two error words, the errors and warnings they
// stand for, and the language their texts are shown in. Its archive image crosses to the frame and the
// controls (IPrivateDtmVantraOnlineDiagnosis): the language (wide string), the error word and the warning
// mask word (int32 each), then the errors and the warnings, each list an int32 count and the errors' images.
#include <memory>
#include <vector>

#include "dtm/vantra/description/DeviceErrors.h"
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"

class CVantraStatus {
 public:
  using ErrorList = std::vector<std::unique_ptr<CEddDeviceError>>;

  CVantraStatus() = default;
  CVantraStatus(const CVantraStatus&) = delete;
  CVantraStatus& operator=(const CVantraStatus&) = delete;
  virtual ~CVantraStatus() = default;

  // Both words 0, both lists emptied; the language stays.
  bool Clear();
  // Takes the language, the words and the errors of both lists (the status owns them from now on).
  bool Set(const std::u16string& language, std::int32_t errorWord, std::int32_t warningMask, ErrorList errors,
           ErrorList warnings);
  // Storing writes the image; loading reads it element by element (a count is checked against the bytes
  // left before anything is made) and replaces the status only when the whole image was read. A damaged image
  // raises the archive's exception and leaves the status as it was.
  void Serialize(CArchive& ar);
  // The image as a byte BSTR; false for a null out-pointer.
  bool GetImage(BSTR* image) const;
  // Loads an image from a byte BSTR without raising; false (the status unchanged) for a damaged one.
  bool LoadImage(BSTR image);

  const std::u16string& GetLanguage() const { return m_sLanguage; }
  std::int32_t GetErrorWord() const { return m_nErrorWord; }
  std::int32_t GetWarningMask() const { return m_nWarningMask; }
  const ErrorList& GetErrors() const { return m_Errors; }
  const ErrorList& GetWarnings() const { return m_Warnings; }

 private:
  std::u16string m_sLanguage;
  std::int32_t m_nErrorWord = 0;
  std::int32_t m_nWarningMask = 0;
  ErrorList m_Errors;
  ErrorList m_Warnings;
};

// The device errors of the matched device description, and the translation of the controller's two error
// words into errors and warnings. An error's code in the description is its bit number in the word.
class CErrorManager {
 public:
  // Replaces the definitions by clones of every error of every bit field, in order; false (nothing changed)
  // for null.
  bool Adjust(const CDeviceErrors* errors);
  // Bits of E AND NOT W are errors, bits of E AND W warnings, from bit 0 upward: the first definition of
  // that code cloned, or a new error with the bit number as code and no texts. Appends; true.
  bool TranslateErrors(std::int32_t errorWord, std::int32_t warningMask, CVantraStatus::ErrorList& errors,
                       CVantraStatus::ErrorList& warnings) const;
  const CVantraStatus::ErrorList& GetDefinitions() const { return m_Definitions; }

 private:
  CVantraStatus::ErrorList m_Definitions;
};
