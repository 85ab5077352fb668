#pragma once
// The device status of the controller at the last read: its two error words, the errors and warnings they
// stand for, and the language their texts are shown in. Its image (the device status image's codec, which
// the frame reads with) crosses to the frame and the controls in a byte BSTR
// (IPrivateDtmVantraOnlineDiagnosis).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "dtm/vantra/description/DeviceStatusImage.h"
#include "platform/com/oleauto.h"

class CVantraStatus : public CDeviceStatusImage {
 public:
  CVantraStatus() = default;
  CVantraStatus(const CVantraStatus&) = delete;
  CVantraStatus& operator=(const CVantraStatus&) = delete;
  ~CVantraStatus() override = default;

  // Both words 0, both lists emptied; the language stays.
  bool Clear() {
    ClearErrors();
    return true;
  }
  // Takes the language, the words and the errors of both lists (the status owns them from now on).
  bool Set(const std::u16string& language, std::int32_t errorWord, std::int32_t warningMask, ErrorList errors,
           ErrorList warnings) {
    Assign(language, errorWord, warningMask, std::move(errors), std::move(warnings));
    return true;
  }
  // The image as a byte BSTR; false for a null out-pointer.
  bool GetImage(BSTR* image) const;
  // Loads an image from a byte BSTR without raising; false (the status unchanged) for a damaged one.
  bool LoadImage(BSTR image);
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
  std::size_t GetDefinitionCount() const {
    korvel::CLockGuard lock(m_Lock);
    return m_Definitions.size();
  }

 private:
  // An adjustment replaces the definitions on its worker while the device status is read elsewhere.
  mutable korvel::CMutex m_Lock;
  CVantraStatus::ErrorList m_Definitions KORVEL_GUARDED_BY(m_Lock);
};
