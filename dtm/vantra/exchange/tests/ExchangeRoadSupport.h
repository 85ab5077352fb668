#pragma once
// What the road tests share: a manager over the strict fake controller and a fake application
// adjustment, as the device DTM sets one up, a temporary folder for the files and scripted message boxes;
// a process run to its end through the manager, and the report it left as plain text.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ExchangeFileTestSupport.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "testing/exchange/FakeCommunicationModel.h"

namespace korvel::testing {

class ExchangeRoad : public ::testing::Test {
 protected:
  static CStdStr<WCHAR> Wide(const std::string& text) { return CStdStr<WCHAR>(korvel::text::Utf8ToUtf16(text)); }

  // The family's processes and parameter device; the device's pauses take no time.
  bool UseFamily(const char16_t* family) {
    if (!manager.SetDeviceFamily(family)) return false;
    manager.GetFactory()->GetParameterDevice()->SetPause([](std::uint32_t) {});
    return true;
  }

  // Runs an export or import to its end through the manager without dialog; the state at the end (-1 when
  // it did not start).
  std::int32_t Run(bool isExport, const std::string& path, RecordingCallback* callback = nullptr) {
    RecordingCallback own;
    RecordingCallback& sink = callback != nullptr ? *callback : own;
    const int started =
        isExport ? manager.StartExport(Wide(path), &sink, false) : manager.StartImport(Wide(path), &sink, false);
    if (!started) return -1;
    sink.AwaitEnd();
    int result = -1;
    EXPECT_TRUE(manager.WaitForResult(result));
    std::int32_t state = -1;
    manager.GetExportImportState(state);
    return state;
  }

  // Exports into `path` and imports it again; the number of commands the import sent (-1 when either
  // failed).
  int ImportCommands(const std::string& path) {
    const std::int32_t exported = Run(true, path);
    EXPECT_EQ(exported, IPEI_SUCCEEDED) << Report();
    model.ClearLog();
    const std::int32_t imported = Run(false, path);
    EXPECT_EQ(imported, IPEI_SUCCEEDED) << Report();
    return exported == IPEI_SUCCEEDED && imported == IPEI_SUCCEEDED ? static_cast<int>(model.Log().size()) : -1;
  }

  std::string Report() {
    CStdStr<WCHAR> text;
    manager.GetReportHandling()->BuildPlainText(text);
    return Narrow(text);
  }

  TempFolder folder;
  korvel::common::ScriptedMessagePresenter boxes;
  FakeCommunicationModel model;
  FakeApplicationAdjustment adjustment;
  CParameterExportImportManager manager;
};

}  // namespace korvel::testing
