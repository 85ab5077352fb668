/*
 * Turns calls on a device parameter manager into text lines, so that a test can compare their
 * order and arguments with expected strings. Removing, adding, setting and restoring each append
 * one line and report success; reading, saving and activating append nothing, and reading always
 * fails. The lines go into a vector that the creator passes in and that must outlive this object.
 */
#pragma once
// The device parameters as a recording double: every call one line.
#include <string>
#include <vector>

#include "dtm/vantra/core/DeviceServices.h"
#include "testing/fake_frame/FakeProject.h"

namespace vantra_core_tests {

class RecordingDeviceParameters : public IDeviceParameterManager {
 public:
  explicit RecordingDeviceParameters(std::vector<std::u16string>* log) : m_pLog(log) {}
  bool RemoveAllEntries() override {
    m_pLog->push_back(u"RemoveAllEntries");
    return true;
  }
  bool AddEntry(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT& value) override {
    m_pLog->push_back(u"AddEntry " + name + u" " + Number(index) + u"/" + Number(subIndex) + u" " +
                      fdt_test::VariantRecord(value));
    return true;
  }
  bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) override {
    m_pLog->push_back(u"Set " + name + u"=" + fdt_test::VariantRecord(value) + (backup ? u" backup" : u""));
    return true;
  }
  bool RestoreDeviceParameter(const CStdStr<WCHAR>& name) override {
    m_pLog->push_back(u"Restore " + name);
    return true;
  }
  bool GetDeviceParameter(const CStdStr<WCHAR>&, VARIANT*) override { return false; }
  bool SaveDeviceParameters() override { return true; }
  bool ActivateDeviceParameters() override { return true; }

 private:
  // Both WORD and BYTE arguments widen to long long first, so a sub-index prints as a number and
  // not as a character. The output is decimal: index 0x5002 is logged as 20482.
  static std::u16string Number(long long value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
  }
  std::vector<std::u16string>* m_pLog;
};

}  // namespace vantra_core_tests
