// The process frame: start, texts, progress, messages, the end notice before the end state, the state
// read from another thread, stop, the limits of the text and message stores, and a parameter file whose
// writing fails without ending the worker.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ParameterProcess.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/support/TempFolder.h"

using namespace korvel::testing;

namespace {

// A gate the worker waits at until the test opens it.
class Gate {
 public:
  // Nothing closes the gate again, so a later Wait returns at once and opening it twice does no
  // harm. The inner block releases the mutex before the notification, so a woken thread does not
  // run straight into a held lock.
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers both a spurious wake-up and an Open that came before the Wait.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A file whose writing fails as a full disk does.
class FailingFile : public CParameterFile {
 public:
  // Some bytes go out before the exception, so the caller is left with a half-written file to deal
  // with.
  int WriteToFile(CParameterProcessBase*, CFile* file, RunningFlag*) override {
    file->Write("partial", 7);
    throw CFileException(CFileException::genericException);
  }
  int ReadFromFile(CParameterProcessBase*, CFile*, RunningFlag*) override { throw std::runtime_error("bad xml"); }
};

// A process whose worker does what `body` selects. The worker reads the plain public fields
// without a lock, so a test sets them before Start and reads `fileResult` after Stop; the gate has
// its own mutex.
class TestProcess : public CParameterExport {
 public:
  enum class Body { Steps, UntilStopped, WriteFile };
  int SetParameterDevice(CParameterDevice*) override { return 1; }
  int GetFileFormat(CStdStr<WCHAR>&, CStdStr<WCHAR>&) override { return 0; }
  int GetProcessName(CStdStr<WCHAR>& name) override {
    name = processName;
    return 1;
  }
  // The four numbers are the ones the Prepare test serves a description for. They are filled in
  // even when the answer is 0.
  int GetDeviceVersion(std::uint16_t& s, std::uint16_t& h, std::uint16_t& n, std::uint16_t& v) override {
    s = 0x2121, h = 0x2100, n = 1, v = 2;
    return versionKnown ? 1 : 0;
  }

  Body body = Body::Steps;
  Gate gate;
  CStdStr<WCHAR> processName;
  bool versionKnown = true;
  CStdStr<WCHAR> path;
  // The value -1 means that the write was not reached, which keeps it apart from the 0 of a failed
  // write.
  int fileResult = -1;

 protected:
  DWORD Run() override {
    BeginRun();
    int result = 1;
    int stopped = 0;
    if (body == Body::Steps) {
      SetProgressTotal(4);
      AddProcessText(u"working");
      ReportProgress(1);
      AddProcessMessage(u"note", false);
      // The worker is held here, in the middle of its run, so the test can look at the running
      // state without depending on timing.
      gate.Wait();
      ReportProgress(4);
    } else if (body == Body::UntilStopped) {
      AddProcessText(u"waiting");
      while (m_bRunning.load()) std::this_thread::yield();
      // `result` stays 1, yet the stop test expects an end notice with 0 and 1: a run ended as
      // stopped does not count as successful, whatever result it passes.
      stopped = 1;
    } else {
      FailingFile file;
      file.SetReportHandling(GetReportHandling());
      fileResult = file.Write(this, path, GetRunningFlag());
      // This line is reached only if Write turns the exception into a result, so the text proves
      // that the worker survived.
      AddProcessText(u"after the file");
      result = fileResult;
    }
    EndRun(result, stopped);
    return 0;
  }
};

std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

class ManagerView : public IParameterExportImportManagerView {
 public:
  int GetTextMode() const override { return mode; }
  CStdStr<WCHAR> GetLabel() const override { return u"en"; }
  int mode = 0;
};

}  // namespace

TEST(ProcessFrame, RunsWithTextsProgressMessagesAndEndsAfterItsNotice) {
  RecordingCallback callback;
  TestProcess process;
  process.SetCallback(&callback);
  std::int32_t stateAtEndNotice = -1;
  // The callback asks for the state while the end notice is being delivered. It still gets
  // IPEI_RUNNING, so a listener cannot learn the outcome from GetState at that moment and has to
  // use the notice's own values.
  callback.OnFirst(Notice::End, [&] { process.GetState(stateAtEndNotice); });
  std::int32_t state = -1;
  process.GetState(state);
  EXPECT_EQ(state, IPEI_IDLE);
  ASSERT_EQ(process.Start(), 1);
  // Read from another thread while the worker waits.
  std::thread reader([&] { process.GetState(state); });
  // The join comes before `state` is read, as the reader thread writes to it.
  reader.join();
  EXPECT_EQ(state, IPEI_RUNNING);
  EXPECT_EQ(process.Start(), 0);  // already running
  process.gate.Open();
  EXPECT_EQ(callback.AwaitEnd(), (Notice{Notice::End, 1, 0}));
  // The end notice comes before the end state, so AwaitEnd alone is not enough. The test relies on
  // Stop returning only when the worker is done; a run that has already finished its work still
  // ends as succeeded.
  process.Stop();
  EXPECT_EQ(stateAtEndNotice, IPEI_RUNNING);
  process.GetState(state);
  EXPECT_EQ(state, IPEI_SUCCEEDED);
  // Progress is given in thousandths of the total: step 1 of 4 is 250 and step 4 is 1000. Texts
  // and messages are numbered separately, so both start at 1.
  EXPECT_EQ(callback.Notices(), (std::vector<Notice>{{Notice::Start},
                                                     {Notice::Text, 1},
                                                     {Notice::Progress, 250},
                                                     {Notice::Message, 1},
                                                     {Notice::Progress, 1000},
                                                     {Notice::End, 1, 0}}));
  CStdStr<WCHAR> text;
  bool isError = true;
  EXPECT_EQ(process.GetProcessText(1, text), 1);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"working"));
  EXPECT_EQ(process.GetProcessMessage(1, text, isError), 1);
  EXPECT_FALSE(isError);
  EXPECT_EQ(process.GetProcessText(70000, text), 0);
  // A second run clears the texts, not the messages.
  process.gate.Open();
  ASSERT_EQ(process.Start(), 1);
  process.Stop();
  // The second run's "note" gets id 2 because the first run's message is still stored.
  EXPECT_EQ(process.GetProcessMessage(2, text, isError), 1);
  std::vector<std::uint32_t> ids;
  process.GetProcessMessageIds(ids);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ProcessFrame, StopEndsTheRunAsStopped) {
  RecordingCallback callback;
  TestProcess process;
  process.body = TestProcess::Body::UntilStopped;
  process.SetCallback(&callback);
  callback.OnFirst(Notice::Text, [] {});
  ASSERT_EQ(process.Start(), 1);
  EXPECT_EQ(process.Stop(), 1);
  EXPECT_EQ(callback.AwaitEnd(), (Notice{Notice::End, 0, 1}));
  std::int32_t state = 0;
  process.GetState(state);
  EXPECT_EQ(state, IPEI_STOPPED);
}

TEST(ProcessFrame, ProgressTextsAndMessageLimits) {
  RecordingCallback callback;
  TestProcess process;
  process.SetProgressTotal(3);
  process.ReportProgress(1);  // without a sink nothing is told
  process.SetCallback(&callback);
  process.ReportProgress(1);
  process.ReportProgress(3);
  process.SetProgressOffset(1);
  process.ReportProgress(2);
  process.SetProgressTotal(0);
  process.ReportProgress(5);
  // 1 of 3 is rounded down to 333 and 3 of 3 is 1000. With offset 1, step 2 counts as 3 of 3,
  // again 1000. A total of 0 gives 0 instead of a division by zero. The report made before
  // SetCallback leaves no trace.
  EXPECT_EQ(callback.Progress(), (std::vector<unsigned>{333, 1000, 1000, 0}));
  // Texts carry the process's name.
  process.processName = u"DCF";
  EXPECT_EQ(process.AddProcessText(u"Storing File"), 1);
  CStdStr<WCHAR> text;
  process.GetProcessText(1, text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"DCF: Storing File"));
  // Without a sink a text is not stored; a message is.
  TestProcess silent;
  EXPECT_EQ(silent.AddProcessText(u"x"), 0);
  EXPECT_EQ(silent.GetProcessText(1, text), 0);
  // The 0 does not mean that the message was lost: the next check finds it under id 1.
  EXPECT_EQ(silent.AddProcessMessage(u"error", true), 0);
  bool isError = false;
  EXPECT_EQ(silent.GetProcessMessage(1, text, isError), 1);
  EXPECT_TRUE(isError);
  // One message is stored already, so 65534 more fill the store to 65535, the largest 16-bit
  // number.
  for (int i = 1; i < 65535; ++i) silent.AddProcessMessage(u"m", false);
  silent.SetCallback(&callback);
  // The callback was set just before, so this 0 comes from the full store and not from a missing
  // sink.
  EXPECT_EQ(silent.AddProcessMessage(u"one too many", false), 0);
  EXPECT_EQ(silent.GetProcessMessage(65535, text, isError), 1);
  EXPECT_EQ(silent.GetProcessMessage(65536, text, isError), 0);
  // This loop starts at 0 because the text refused earlier took no place: all 65535 have to be
  // added here.
  for (int i = 0; i < 65535; ++i) silent.AddProcessText(u"t");
  EXPECT_EQ(silent.AddProcessText(u"one too many"), 0);
  EXPECT_EQ(silent.GetProcessText(65535, text), 1);
  silent.ClearProcessMessages();
  EXPECT_EQ(silent.GetProcessMessage(1, text, isError), 0);
}

TEST(ProcessFrame, TitlesNamesAndTheDescriptionOfTheControllersVersions) {
  TestProcess process;
  CParameterExportImportReportHandling report;
  CStdStr<WCHAR> title = u"x";
  process.GetReportTitle(title);
  // The title starts as "x" to show that the call empties it when there is no report handling.
  EXPECT_TRUE(title.empty());
  process.SetReportHandling(&report);
  process.GetReportTitle(title);
  EXPECT_EQ(title, CStdStr<WCHAR>(u"Parameter Export Report"));
  ManagerView view;
  view.mode = 1;
  report.SetManager(&view);
  process.GetReportTitle(title);
  EXPECT_EQ(title, CStdStr<WCHAR>(u"Parameter Upload Report"));
  // The mode is changed on the view alone, without another SetManager. The report asks the view
  // each time, so the view has to stay alive as long as titles are requested.
  view.mode = 2;
  process.GetReportTitle(title);
  EXPECT_TRUE(title.empty());
  // The class text lists the most derived class first, with a dash around each name. TestProcess
  // adds no name of its own, so it counts as a CParameterExport.
  EXPECT_EQ(Narrow(process.GetClassText()), "-CParameterExport-CParameterProcessBase-");
  EXPECT_TRUE(IsKindOfClassText(process.GetClassText(), u"CParameterProcessBase"));
  EXPECT_EQ(TestProcess::GetFileName(u"C:\\data\\params.dcf"), CStdStr<WCHAR>(u"params.dcf"));
  EXPECT_EQ(TestProcess::GetFileName(u"/tmp/a/b.xdc"), CStdStr<WCHAR>(u"b.xdc"));
  // A path without a separator yields an empty name, not the path itself; both slash and backslash
  // count as separators.
  EXPECT_TRUE(TestProcess::GetFileName(u"params.dcf").empty());
  CStdStr<WCHAR> version;
  EXPECT_EQ(TestProcess::GetModuleVersionText(version), 1);

  EXPECT_EQ(process.Prepare(), 0);  // no factory
  CParameterExportImportFactory factory;
  FakeApplicationAdjustment adjustment;
  adjustment.Serve(1, {0x2121, 0x2100, 1, 2}, "<Description/>");
  factory.SetContext(&adjustment);
  process.SetFactory(&factory);
  ASSERT_EQ(process.Prepare(), 1);
  EXPECT_EQ(process.GetDescriptionStream()->GetLength(), 14u);
  process.versionKnown = false;
  EXPECT_EQ(process.Prepare(), 0);
  // The 14 bytes of "<Description/>" from the successful call are gone: a failing Prepare does not
  // leave an earlier description behind.
  EXPECT_EQ(process.GetDescriptionStream()->GetLength(), 0u);
}

// Disk full while a file is written: the worker reports "Error Storing File" and goes on to its end;
// what was stored under the name before is kept.
TEST(ProcessFrame, FailingWriteIsAFileErrorNotTheEndOfTheWorker) {
  korvel::testing::TempFolder folder;
  const std::string path = folder.Path() + "/params.dcf";
  {
    std::ofstream old(path);
    old << "stored before";
  }
  RecordingCallback callback;
  CParameterExportImportReportHandling report;
  TestProcess process;
  process.body = TestProcess::Body::WriteFile;
  process.path = korvel::text::Utf8ToUtf16(path);
  process.SetCallback(&callback);
  process.SetReportHandling(&report);
  ASSERT_EQ(process.Start(), 1);
  EXPECT_EQ(callback.AwaitEnd(), (Notice{Notice::End, 0, 0}));
  // The worker writes `fileResult` and the report, so the test stops the process before it looks
  // at them.
  process.Stop();
  EXPECT_EQ(process.fileResult, 0);
  CStdStr<WCHAR> text;
  EXPECT_EQ(process.GetProcessText(1, text), 1);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"after the file"));
  ASSERT_NE(report.GetFileError(), nullptr);
  EXPECT_EQ(report.GetFileError()->kind, 2);
  EXPECT_EQ(report.GetFileError()->description, CStdStr<WCHAR>(u"Error Storing File"));
  std::ifstream kept(path);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  // The seven bytes written before the failure did not reach the old file. The check after it
  // shows that the ".partial" file beside it is gone as well.
  EXPECT_EQ(content, "stored before");
  std::ifstream partial(path + ".partial");
  EXPECT_FALSE(partial.good());

  // Reading: a missing file and a reader that throws are file errors of kind 1.
  FailingFile file;
  CParameterExportImportReportHandling readReport;
  file.SetReportHandling(&readReport);
  EXPECT_EQ(file.Read(nullptr, korvel::text::Utf8ToUtf16(folder.Path() + "/missing.dcf"), nullptr), 0);
  EXPECT_EQ(readReport.GetFileError()->description, CStdStr<WCHAR>(u"Failed Opening File"));
  // Without the reset, the error of the missing file could be mistaken for that of the next read.
  readReport.Reset();
  // The file exists this time, so opening succeeds and the exception from ReadFromFile is what
  // gets reported. It is a std::runtime_error, so Read has to catch more than file exceptions.
  EXPECT_EQ(file.Read(nullptr, korvel::text::Utf8ToUtf16(path), nullptr), 0);
  EXPECT_EQ(readReport.GetFileError()->description, CStdStr<WCHAR>(u"Failed Parsing File"));
  // A text for no process counts as delivered, so code that runs without a process need not check
  // for one.
  EXPECT_EQ(AddProcessTextTo(u"x", nullptr), 1);
}
