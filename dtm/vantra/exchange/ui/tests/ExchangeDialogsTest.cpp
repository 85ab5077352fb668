// The exchange's dialogs, headless: the window callback's messages in the process's order, the progress
// dialog driven by posted messages and by a real export over the fake controller (Stop, closing while
// the process runs, the end texts of both text modes), the comment dialog's rules, the file dialog the
// manager asks for, and the folder chooser.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ObjectEntryForms.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ProfileContainerProcesses.h"
#include "dtm/vantra/exchange/ui/ExchangeDialogs.h"
#include "dtm/vantra/exchange/ui/ExchangeUiIds.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "platform/text/codec.h"
#include "platform/ui/shell.h"
#include "platform/uitest/harness.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/exchange/FakeCommunicationModel.h"
#include "testing/support/TempFolder.h"

using korvel::testing::FakeApplicationAdjustment;
using korvel::testing::FakeCommunicationModel;
using korvel::testing::TempFolder;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using korvel::uitest::WaitFor;

namespace {

std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }
CStdStr<WCHAR> Wide(const std::string& text) { return CStdStr<WCHAR>(korvel::text::Utf8ToUtf16(text)); }

void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(korvel::uitest::GrabToPng(window, std::string(dir) + "/exchange_" + name + ".png"));
}

// A controller whose read of one object waits until the process that reads it is stopped: a process that
// is surely still running while the test acts on its dialog.
class GatedModel : public FakeCommunicationModel {
 public:
  bool ExecuteCommand(CCommandRoot* command, ExchangeDeviceHandle device) override {
    if (gated.load() && std::this_thread::get_id() != uiThread) {
      blocked = true;
      while (gated.load() && (watch.load() == nullptr || watch.load()->load() != FALSE)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      blocked = false;
    }
    return FakeCommunicationModel::ExecuteCommand(command, device);
  }
  std::atomic<bool> gated{false};
  std::atomic<bool> blocked{false};
  std::atomic<RunningFlag*> watch{nullptr};
  std::thread::id uiThread = std::this_thread::get_id();
};

// A window that records the exchange messages it receives.
class Receiver : public CWnd {
 public:
  Receiver() { CWnd::Create(nullptr, u"Receiver", WS_OVERLAPPED, CRect(0, 0, 100, 50), nullptr, 0); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_PARAMETER_EXPORT_IMPORT_START && message <= WM_PARAMETER_EXPORT_IMPORT_NOTIFY) {
      received.push_back({message, wParam, lParam});
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> received;
};

class ExchangeDialogs : public ::testing::Test {
 protected:
  ExchangeDialogs() {
    const WORD versions[4] = {0x2100, 3, 1, 0x10};
    std::memcpy(model.Controller().versions, versions, sizeof versions);
    model.SetObject(0x2100, 0, {0x10, 0x27});
    model.SetObject(0x2101, 0, {0xFB, 0xFF});
    model.SetObject(0x2001, 0, {0, 0});
    model.SetObject(0x4120, 0, {0, 0, 0, 0});
    model.SetObject(0x4121, 0, {0, 0, 0, 0});
    model.SetObject(0x4122, 2, {1, 0});
    model.SetObject(0x3012, 0, {0});
    model.SetObject(0x2000, 0, {0});
    model.SetObject(0x2003, 1, {0});
    adjustment.Serve(1, {0x2100, 3, 1, 0x10}, ReadDescription());
    manager.SetOption(0);
    manager.SetDeviceFamily(u"VANTRA");
    manager.GetFactory()->GetParameterDevice()->SetPause([](std::uint32_t) {});
    manager.SetContext(&adjustment);
    manager.SetDeviceOption(&model);
    manager.SetDialogs(&dialogs);
  }

  static std::string ReadDescription() {
    return korvel::testing::ReadFile(std::string(EXCHANGE_DATA) + "/vantra_inputs.xdd");
  }

  TempFolder folder;
  GatedModel model;
  FakeApplicationAdjustment adjustment;
  CExportImportDialogs dialogs;
  CParameterExportImportManager manager;
};

// Drives an open progress dialog to its end: the end text is awaited, then the end timer is fired.
void AwaitEndAndFire(Driver& d, const std::u16string& endText) {
  EXPECT_TRUE(WaitFor([&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == endText; }));
  d.Window().SendMessage(WM_TIMER, CParameterExportImportProgressDlg::kEndTimer, 0);
}

}  // namespace

TEST_F(ExchangeDialogs, TheWindowCallbackPostsTheProcessInItsOrderAndEveryTextCanBeRead) {
  Receiver window;
  CParameterExportImportWndCallback callback;
  EXPECT_EQ(callback.NotifyStart(), 0);  // no window yet
  callback.SetWindow(window.GetSafeHwnd());
  ASSERT_TRUE(manager.StartExport(Wide(folder.File("wizard.vtc")), &callback, false));
  ASSERT_TRUE(WaitFor(
      [&] { return !window.received.empty() && window.received.back().message == WM_PARAMETER_EXPORT_IMPORT_END; }));
  const auto& received = window.received;
  EXPECT_EQ(received.front().message, WM_PARAMETER_EXPORT_IMPORT_START);
  EXPECT_EQ(received.back().wParam, 1u);
  EXPECT_EQ(received.back().lParam, 0);
  int texts = 0;
  unsigned lastProgress = 0;
  for (std::size_t i = 1; i + 1 < received.size(); ++i) {
    const auto& m = received[i];
    ASSERT_NE(m.message, WM_PARAMETER_EXPORT_IMPORT_START);
    ASSERT_NE(m.message, WM_PARAMETER_EXPORT_IMPORT_END);
    if (m.message == WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT) {
      CStdStr<WCHAR> text;
      EXPECT_TRUE(manager.GetExportImportProcessText(static_cast<std::uint32_t>(m.wParam), text));
      EXPECT_FALSE(text.empty());
      ++texts;
    }
    if (m.message == WM_PARAMETER_EXPORT_IMPORT_PROGRESS) {
      EXPECT_GE(m.wParam, lastProgress);
      EXPECT_LE(m.wParam, 1000u);
      lastProgress = static_cast<unsigned>(m.wParam);
    }
    if (m.message == WM_PARAMETER_EXPORT_IMPORT_NOTIFY) {
      CStdStr<WCHAR> text;
      bool isError = true;
      EXPECT_TRUE(manager.GetProcessMessage(static_cast<std::uint32_t>(m.wParam), text, isError));
      EXPECT_EQ(Narrow(text), "Parameters exported");
      EXPECT_FALSE(isError);
    }
  }
  EXPECT_GT(texts, 0);
  // A window that is gone takes nothing.
  window.DestroyWindow();
  EXPECT_EQ(callback.NotifyProgress(5), 0);
  EXPECT_EQ(callback.NotifyEnd(1, 0), 0);
}

TEST_F(ExchangeDialogs, TheProgressDialogFollowsPostedMessagesAndClosesByTheEnd) {
  struct Row {
    int mode;
    const char16_t* title;
    const char16_t* fileText;
    const char16_t* start;
    const char16_t* succeeded;
    const char16_t* stopped;
    const char16_t* failed;
    WPARAM lastResult;  // the last end message's result and stopped flag decide OK or Cancel
    LPARAM lastStopped;
    INT_PTR closesWith;
  };
  const Row rows[] = {
      {0, u"Parameter Export", u"Exporting Parameter to VTC File", u"Starting Parameter Export",
       u"Parameter Export successful", u"Parameter Export stopped", u"Parameter Export failed", 1, 0, IDOK},
      {1, u"Upload Parameters", u"Uploading Parameter to VTC File", u"Starting Parameter Upload",
       u"Parameter Upload succeeded", u"Parameter Upload stopped", u"Parameter Upload failed", 0, 1, IDCANCEL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    manager.SetOption(row.mode);
    CParameterExportImportProgressDlg dialog;
    dialog.SetProcess(CParameterExportImportProgressDlg::ProcessKind::Export, &manager, false,
                      Wide(folder.File("dialog.vtc")));
    UiScript script;
    script.OnDialog([&](Driver& d) {
      CWnd& window = d.Window();
      EXPECT_EQ(window.GetWindowText(), row.title);
      EXPECT_EQ(d.Text(IDC_EXCHANGE_FILE_TEXT), row.fileText);
      // The export's own end.
      ASSERT_TRUE(WaitFor([&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == row.succeeded; }));
      EXPECT_EQ(d.Text(IDC_EXCHANGE_PERCENT), u"100%");
      EXPECT_FALSE(d.Control(IDC_EXCHANGE_STOP) == nullptr || d.Control(IDC_EXCHANGE_STOP)->IsWindowEnabled());
      // Messages as a process posts them.
      window.PostMessage(WM_PARAMETER_EXPORT_IMPORT_START, 0, 0);
      EXPECT_TRUE(WaitFor([&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == row.start; }));
      EXPECT_EQ(d.Text(IDC_EXCHANGE_PERCENT), u"0%");
      window.PostMessage(WM_PARAMETER_EXPORT_IMPORT_PROGRESS, 457, 0);
      EXPECT_TRUE(WaitFor([&] { return d.Text(IDC_EXCHANGE_PERCENT) == u"45%"; }));
      window.PostMessage(WM_PARAMETER_EXPORT_IMPORT_PROGRESS, 40000, 0);
      window.PostMessage(WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, 70000, 0);  // unknown: text unchanged
      window.PostMessage(WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, 1, 0);
      CStdStr<WCHAR> first;
      manager.GetExportImportProcessText(1, first);
      EXPECT_TRUE(WaitFor([&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == first; }));
      EXPECT_EQ(d.Text(IDC_EXCHANGE_PERCENT), u"45%");
      const std::pair<std::pair<WPARAM, LPARAM>, const char16_t*> ends[] = {
          {{1, 0}, row.succeeded}, {{0, 1}, row.stopped}, {{1, 1}, row.stopped}, {{0, 0}, row.failed}};
      for (const auto& end : ends) {
        const char16_t* text = end.second;
        window.PostMessage(WM_PARAMETER_EXPORT_IMPORT_END, end.first.first, end.first.second);
        EXPECT_TRUE(WaitFor([&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == text; }));
        EXPECT_EQ(d.Text(IDC_EXCHANGE_PERCENT), u"100%");
      }
      window.PostMessage(WM_PARAMETER_EXPORT_IMPORT_END, row.lastResult, row.lastStopped);
      EXPECT_TRUE(WaitFor(
          [&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == (row.lastStopped != 0 ? row.stopped : row.succeeded); }));
      GrabForReview(window, row.mode == 0 ? "progress" : "progress_mode1");
      // Enter does not close it; the 3-second pause does.
      window.SendMessage(WM_COMMAND, IDOK, 0);
      window.SendMessage(WM_TIMER, CParameterExportImportProgressDlg::kEndTimer, 0);
    });
    EXPECT_EQ(dialog.DoModal(), row.closesWith);
  }
}

TEST_F(ExchangeDialogs, AFailedStartClosesTheDialogAtOnceWithCancel) {
  manager.SetDeviceFamily(u"BRONTAL");
  CParameterExportImportProgressDlg dialog;
  dialog.SetProcess(CParameterExportImportProgressDlg::ProcessKind::Import, &manager, true,
                    Wide(folder.File("params.vtc")));
  UiScript script;
  script.OnMessageBox(IDOK, u"File format is not supported.");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The file types of the texts: three letters only.
  EXPECT_EQ(CParameterExportImportProgressDlg::FileType(u"C:\\p.brcf"), CStdStr<WCHAR>());
  EXPECT_EQ(CParameterExportImportProgressDlg::FileType(u"p.dcf"), CStdStr<WCHAR>(u"DCF"));
  EXPECT_EQ(CParameterExportImportProgressDlg::FileType(u"dcf"), CStdStr<WCHAR>());
  EXPECT_EQ(CParameterExportImportProgressDlg::FileType(u"x.d/cf"), CStdStr<WCHAR>());
}

TEST_F(ExchangeDialogs, StopAndClosingWhileTheProcessRunsEndItFirst) {
  struct Row {
    const char* name;
    bool byStopButton;
  };
  for (const Row& row : {Row{"Stop button", true}, Row{"close box", false}, Row{"Escape", false}}) {
    SCOPED_TRACE(row.name);
    model.gated = true;
    CParameterExportImportProgressDlg dialog;
    dialog.SetProcess(CParameterExportImportProgressDlg::ProcessKind::Export, &manager, false,
                      Wide(folder.File("stopped.vtc")));
    UiScript script;
    script.OnDialog([&](Driver& d) {
      ASSERT_TRUE(WaitFor([&] { return model.blocked.load(); }));
      model.watch = manager.GetFactory()->GetCurrentProcess()->GetRunningFlag();
      if (row.byStopButton) {
        d.Click(IDC_EXCHANGE_STOP);
        EXPECT_TRUE(WaitFor([&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == u"Parameter Export stopped"; }));
        d.Window().SendMessage(WM_TIMER, CParameterExportImportProgressDlg::kEndTimer, 0);
      } else if (std::strcmp(row.name, "Escape") == 0) {
        d.Key(Qt::Key_Escape);
      } else {
        d.Window().SendMessage(WM_CLOSE, 0, 0);
      }
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    model.gated = false;
    model.watch = nullptr;
    std::int32_t state = 0;
    manager.GetExportImportState(state);
    EXPECT_EQ(state, IPEI_STOPPED);
    EXPECT_FALSE(std::filesystem::exists(folder.File("stopped.vtc")));
  }
}

TEST(CommentDialog, KeepsTheDescriptionTo243CharactersAndReturnsLineFeedsAsBlanks) {
  CParameterExportInfoDlg dialog;
  dialog.m_sCreatedBy = u"Author";
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_EXCHANGE_CREATED_BY), u"Author");
    d.Type(IDC_EXCHANGE_DESCRIPTION, std::u16string(244, u'a'));
    EXPECT_EQ(d.Text(IDC_EXCHANGE_DESCRIPTION).size(), 243u);
    d.Type(IDC_EXCHANGE_DESCRIPTION, u"first line\nsecond\r\nthird");
    GrabForReview(d.Window(), "comment");
    // Enter inside a box keeps the dialog open; OK closes it.
    d.Control(IDC_EXCHANGE_CREATED_BY)->SetFocus();
    d.Window().SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(d.Window().GetSafeHwnd() != nullptr);
    // A click gives the button the focus first.
    d.Control(IDOK)->SetFocus();
    d.Click(IDOK);
  });
  script.OnMessageBox(IDOK, u"Only 243 characters are allowed for comment.");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Narrow(dialog.m_sDescription), "first line second third");
  EXPECT_EQ(Narrow(dialog.m_sCreatedBy), "Author");
  // Without a name the logged-on user's; a description that may not be edited is disabled.
  CParameterExportInfoDlg fixed;
  fixed.m_bEditable = false;
  fixed.m_sDescription = u"given";
  UiScript second;
  second.OnDialog([&](Driver& d) {
    EXPECT_EQ(CStdStr<WCHAR>(d.Text(IDC_EXCHANGE_CREATED_BY)), korvel::exchange::GetLogonUserName());
    EXPECT_FALSE(d.Control(IDC_EXCHANGE_DESCRIPTION)->IsWindowEnabled());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(fixed.DoModal(), IDCANCEL);
}

TEST_F(ExchangeDialogs, TheManagersFileDialogAndExportWithTheDialogs) {
  UiScript script;
  script.OnFileDialog({korvel::text::Utf8ToUtf16(folder.File("chosen"))},
                      [&](const korvel::ui::FileDialogRequest& request) {
                        EXPECT_FALSE(request.open);
                        EXPECT_EQ(request.defaultExtension, u"vtc");
                        ASSERT_EQ(request.filters.size(), 1u);
                        EXPECT_EQ(request.filters[0].description, u"Vantra Device Configuration (*.vtc)");
                        EXPECT_EQ(request.title, u"Save");
                      });
  char* previous = getcwd(nullptr, 0);
  CStdStr<WCHAR> path;
  ASSERT_TRUE(manager.SelectExportParameterFile(path, u"Save", false));
  EXPECT_EQ(Narrow(path), folder.File("chosen.vtc"));
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
  // Export with the comment and progress dialogs.
  script.OnDialog([&](Driver& d) {
    d.Type(IDC_EXCHANGE_CREATED_BY, u"Operator");
    d.Control(IDOK)->SetFocus();
    d.Click(IDOK);
  });
  script.OnDialog([&](Driver& d) { AwaitEndAndFire(d, u"Parameter Export successful"); });
  EXPECT_EQ(manager.Export(path, true, true, true, false), 1);
  EXPECT_EQ(Narrow(manager.GetFactory()->GetCreatedBy()), "Operator");
  EXPECT_TRUE(std::filesystem::exists(folder.File("chosen.vtc")));
}

TEST(DirDialog, ChoosesFoldersBelowItsRoot) {
  TempFolder folder;
  std::filesystem::create_directories(folder.File("root/inner"));
  struct Row {
    const char* name;
    std::string root;
    std::string initial;
    std::string prompt;
    std::vector<std::u16string> answer;  // none: Cancel; no dialog expected when `shown` is false
    bool shown;
    std::u16string expectedTitle;
    std::u16string expectedInitial;
    bool result;
  };
  const std::u16string inner = korvel::text::Utf8ToUtf16(folder.File("root/inner"));
  const std::u16string outside = korvel::text::Utf8ToUtf16(folder.Path());
  const Row rows[] = {
      {"missing root", folder.File("none"), "", "", {}, false, u"", u"", false},
      {"initial folder with a slash and blanks",
       "",
       folder.File("root/") + "  ",
       "",
       {inner},
       true,
       u"Open",
       korvel::text::Utf8ToUtf16(folder.File("root")),
       true},
      {"cancelled", "", "", "Pick", {}, true, u"Pick", u"", false},
      {"inside the root",
       folder.File("root"),
       "",
       "Pick",
       {inner},
       true,
       u"Pick",
       korvel::text::Utf8ToUtf16(folder.File("root")),
       true},
      {"outside the root",
       folder.File("root"),
       "",
       "Pick",
       {outside},
       true,
       u"Pick",
       korvel::text::Utf8ToUtf16(folder.File("root")),
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CDirDialog dialog;
    dialog.m_strRoot = Wide(row.root);
    dialog.m_strInitDir = Wide(row.initial);
    dialog.m_strTitle = Wide(row.prompt);
    UiScript script;
    if (row.shown) {
      script.OnFileDialog(row.answer, [&](const korvel::ui::FileDialogRequest& request) {
        EXPECT_TRUE(request.folder);
        EXPECT_EQ(request.title, row.expectedTitle);
        EXPECT_EQ(request.initialPath, row.expectedInitial);
      });
    }
    EXPECT_EQ(dialog.DoBrowse(nullptr), row.result);
    if (row.result) {
      EXPECT_EQ(std::u16string(dialog.m_strPath.c_str()), inner);
      EXPECT_EQ(dialog.m_iImageIndex, 0);
    }
  }
}

TEST(ObjectEntryDrag, OffersTheOneByteUnderItsRegisteredFormat) {
  const UINT format = ObjectEntryClipboardFormat();
  EXPECT_GE(format, 0xC000u);
  EXPECT_EQ(format, RegisterClipboardFormat(u"objectentry"));
  // Without a window to drag from nothing is offered, and the drag still answers true.
  EXPECT_TRUE(DragObjectEntry(nullptr));
  // What the drag carries, as a drop target of that format would take it.
  Receiver target;
  std::vector<BYTE> taken;
  ASSERT_TRUE(korvel::ui::RegisterDropTarget(&target, format, [&](const std::vector<BYTE>& data, CPoint) {
    taken = data;
    return true;
  }));
  EXPECT_TRUE(korvel::uitest::Drop(target, format, {korvel::exchange::kObjectEntryDragByte}, CPoint(5, 5)));
  EXPECT_EQ(taken, (std::vector<BYTE>{1}));
}

TEST_F(ExchangeDialogs, TheReportOfAFailedImportIsShownInTheHtmlViewer) {
  InstallReportViewer(manager);
  manager.SetReportKind(1);
  // Nothing to show before a run.
  EXPECT_FALSE(manager.ShowReport());
  const std::string path = folder.Write("broken.vtc", "<ProfileContainer>");
  ASSERT_TRUE(manager.StartImport(Wide(path), false));
  int result = 1;
  ASSERT_TRUE(manager.WaitForResult(result));
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(manager.HasReport());
  std::u16string html;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    ASSERT_NE(dynamic_cast<CShowHtmlFileContentDlg*>(&d.Window()), nullptr);
    html = static_cast<CShowHtmlFileContentDlg&>(d.Window()).GetHtml();
    GrabForReview(d.Window(), "report");
    d.Click(IDOK);
  });
  EXPECT_TRUE(manager.ShowReport());
  EXPECT_NE(Narrow(html).find("Failed Parsing File"), std::string::npos);
  EXPECT_NE(Narrow(html).find("broken.vtc"), std::string::npos);
}
