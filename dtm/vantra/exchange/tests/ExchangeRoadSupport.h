#pragma once
// What the road tests share: a manager over the strict fake controller and a fake application
// adjustment, as the device DTM sets one up, a temporary folder for the files and scripted message boxes;
// a process run to its end through the manager, and the report it left as plain text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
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
    return StateAtEnd(sink);
  }

  // Imports `path` once for every command an import of it sends (more than `fewest`), with that one command
  // failing; `before` readies the controller for each run, `check` looks at the state it ends in. Stops at
  // the first fatal failure.
  void ImportFailingEachCommand(const std::string& path, int fewest, const std::function<void()>& before,
                                const std::function<void(std::int32_t)>& check) {
    const int commands = ImportCommands(path);
    ASSERT_GT(commands, fewest);
    for (int n = 1; n <= commands && !HasFatalFailure(); ++n) {
      SCOPED_TRACE(n);
      before();
      model.FailCommand(n);
      const std::int32_t state = Run(false, path);
      model.FailCommand(0);
      check(state);
    }
  }

  // Waits for the end of the run `sink` follows; the manager's state at the end.
  std::int32_t StateAtEnd(RecordingCallback& sink) {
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

  // Converts `source` into `target` through the manager without dialog; the end notice of the run, the
  // manager's result in `result` where asked. A conversion that does not start fails the test and gives a
  // start notice.
  Notice Convert(const std::string& source, const std::string& target, int* result = nullptr) {
    RecordingCallback callback;
    const bool started = manager.StartConversion(Wide(source), Wide(target), &callback, false) != 0;
    EXPECT_TRUE(started);
    if (!started) return Notice{Notice::Start};
    const Notice end = callback.AwaitEnd();
    int own = -1;
    manager.WaitForResult(result != nullptr ? *result : own);
    return end;
  }

  // Exports into `path` twice, the second time over the file of the first; each time the file holds every
  // one of `parts`.
  void ExpectExportsTwiceHolding(const std::string& path, std::initializer_list<const char*> parts) {
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED) << Report();
      const std::string text = ReadFile(path);
      for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << part;
    }
  }

  // The controller runs the firmware version `file` tells and the adjustment serves `description` for it;
  // the manager works with both for `family`.
  void ServeDescribedController(CXdcParameterFile& file, const std::string& description, const char16_t* family) {
    std::uint16_t words[4] = {};
    EXPECT_TRUE(file.GetFirmwareVersion(words[0], words[1], words[2], words[3]));
    std::memcpy(model.Controller().versions, words, sizeof words);
    adjustment.Serve(1, {words[0], words[1], words[2], words[3]}, description);
    EXPECT_TRUE(UseFamily(family));
    manager.SetContext(&adjustment);
    manager.SetDeviceOption(&model);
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
