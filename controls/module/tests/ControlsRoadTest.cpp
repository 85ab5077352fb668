// The controls' road: the frame in this process with Trennick, Saldrow, DtmVantra and VantraControls
// registered from the build, online on the simulated controller through Saldrow, opens the device's three
// control functions from the tools window. Each control is made by the class the device DTM's functions
// name, Init registers it with the DTM (which asks it for its function id), and closing its window lets it go
// again. Pictures of the three views are written to ui-review/controls/. The dictionary's road: opened from
// the tools window, its grid lists the simulated controller's objects with their values, and shows a value
// that the independent pipe client wrote into the simulator behind the DTM's back (pictures in
// ui-review/controls/). Through the dictionary's context menu the user edits a persistent value, which the
// simulator then holds, reads a read-only one, and stores the parameters into the simulation file, on
// which a second simulator then holds the edited value. A developer exports the controller's recording from
// the dictionary's context menu on the recorder data object: the device DTM reads it and writes the CSV.
// The one road of the three controls runs in a single session of the frame: the monitor follows a value the
// independent client writes, the recorder records and exports, the dictionary shows the written value, and
// everything is released at the end (pictures of each step in ui-review/road/).
#include <dlfcn.h>
#include <signal.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>
#include <fstream>
#include <optional>
#include <sstream>

#include "controls/framework/FrameworkResources.h"
#include "controls/monitor/control/ControllerMonitorView.h"
#include "controls/recorder/RecorderResources.h"
#include "controls/schema/BlockDiagram.h"
#include "controls/schema/LineEditWidget.h"
#include "controls/schema/SchemaResources.h"
#include "dtm/vantra/typelib/VantraControlsLib.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/com/bstr.h"
#include "platform/system/clock.h"
#include "platform/system/pipe.h"
#include "platform/text/codec.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/frame_app/RecordingExports.h"
#include "testing/pipe_reader/PipeReader.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace {

using namespace korvel::testing::road;
using korvel::com::CComPtr;
using korvel::testing::PipeReader;

// The value's edit in the dictionary's "Edit Value" dialog.
constexpr int kEditValueControl = 10254;
// The level's name and the password's edit in the frame's "User Level Selection" dialog.
constexpr int kUserLevelText = 1129, kPasswordEdit = 1128;

// The frame started with VantraControls registered, online on the simulated controller through Saldrow and
// adjusted to its firmware; null (with the failure reported) otherwise.
class ControlsRoad : public FrameRoad {
 protected:
  // `role` and `level` are the user's saved ones (empty: the defaults).
  CMainFrame* StartOnline(korvel::testing::FrameAppDriver& driver, const std::string& role = {},
                          const std::string& level = {}) {
    EXPECT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
    if (role.empty()) {
      WriteSettings(driver);
    } else {
      EXPECT_TRUE(driver.WriteSettings({{"ScanVirtualControllers", "false", "true"},
                                        {"ShowStartupWizard", "true", "false"},
                                        {"SetUserRole", "operator", role},
                                        {"SetUserLevel", "USR_Standard", level}}));
    }
    if (!driver.Start() || driver.MainFrame() == nullptr) return nullptr;
    CMainFrame* frame = driver.MainFrame();
    const Network network = NetworkOf(*frame);
    EXPECT_TRUE(network.connected) << "online on the simulated controller";
    EXPECT_TRUE(IsEqualGUID(network.driverClass, CLSID_SaldrowDtm));
    return network.connected && WaitForAdjustment(*frame) ? frame : nullptr;
  }

  // "Parameters" opened from the tools window: the grid of its window, whose document `document` gets;
  // null (with the failure reported) otherwise.
  static QTreeWidget* OpenDictionary(CMainFrame& frame, CControlContainerDoc*& document) {
    document = nullptr;
    EXPECT_TRUE(RunToolOfFunction(frame, 101));
    CControlContainerDocTemplate* windows = frame.GetFramework().GetDocumentManager()->GetTemplate();
    EXPECT_EQ(windows->GetDocumentCount(), 1);
    if (windows->GetDocumentCount() != 1) return nullptr;
    document = windows->GetDocument(0);
    const QList<QTreeWidget*> grids = document->GetFrame()->GetView().GetWidget()->findChildren<QTreeWidget*>();
    EXPECT_EQ(grids.size(), 1);
    return grids.size() == 1 ? grids.front() : nullptr;
  }
};

// A picture of the window in KORVEL_UI_REVIEW_DIR/<folder>/<name>.png; true when none is asked for.
bool Review(CWnd& window, const std::string& name, const char* subFolder = "controls") {
  return korvel::testing::FrameAppDriver::Grab(window, subFolder, name);
}

TEST_F(ControlsRoad, TheDevicesFunctionsOpenTheirControlsWhichRegisterWithTheDtmAndGoAgain) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);

  struct Function {
    LONG id;
    const CLSID* clsid;
    const char* picture;
  };
  const Function functions[] = {{102, &CLSID_ControllerMonitorCtrl, "controller_monitor"},
                                {104, &CLSID_DataRecorderCtrl, "data_recorder"},
                                {101, &CLSID_ParameterDictionaryCtrl, "parameter_dictionary"}};
  for (const Function& function : functions) {
    SCOPED_TRACE(function.id);
    ASSERT_TRUE(RunToolOfFunction(*frame, function.id));
    CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
    ASSERT_EQ(windows->GetDocumentCount(), 1);
    CControlContainerDoc* document = windows->GetDocument(0);
    auto* wrapper = dynamic_cast<CDtmActiveXControlWrapper*>(document->GetWrapper());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(IsEqualGUID(wrapper->GetClsid(), *function.clsid)) << "the class the functions document names";
    IUnknown* control = document->GetFrame()->GetView().GetControl();
    ASSERT_NE(control, nullptr);
    CComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    CLSID made{};
    ASSERT_EQ(persist->GetClassID(&made), S_OK);
    EXPECT_TRUE(IsEqualGUID(made, *function.clsid)) << "VantraControls made it";
    CComPtr<IPrivateDtmActiveXControlInformation> information;
    ASSERT_EQ(control->QueryInterface(IID_IPrivateDtmActiveXControlInformation, reinterpret_cast<void**>(&information)),
              S_OK);
    LONG id = 0;
    EXPECT_EQ(information->GetFunctionId(&id), S_OK);
    EXPECT_EQ(id, function.id);
    korvel::com::CComBSTR invokeId;
    EXPECT_EQ(information->GetInvokeId(&invokeId), S_OK);
    EXPECT_EQ(invokeId.Text(), wrapper->GetInvokeId());
    // The DTM drives the registered control along with its own state: online (once the DTM itself is,
    // which may follow the frame's connection a little later).
    CComPtr<IPrivateDtmActiveXControl> drive;
    ASSERT_EQ(control->QueryInterface(IID_IPrivateDtmActiveXControl, reinterpret_cast<void**>(&drive)), S_OK);
    EXPECT_TRUE(korvel::uitest::WaitFor(
        [&] {
          VARIANT_BOOL online = VARIANT_FALSE;
          return drive->IsOnline(&online) == S_OK && online == VARIANT_TRUE;
        },
        10000));
    EXPECT_TRUE(Review(document->GetFrame()->GetView(), function.picture));

    // The user closes the window: the control unregisters (the DTM reports its close) and goes with it.
    document->OnCloseDocument();
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
    EXPECT_EQ(information->GetFunctionId(&id), E_FAIL) << "its implementation went with its window";
  }
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

// The column of a header text; -1 without one.
int ColumnTitled(QTreeWidget& grid, const char* title) {
  for (int c = 0; c < grid.columnCount(); ++c) {
    if (grid.headerItem()->text(c) == QString::fromUtf8(title)) return c;
  }
  return -1;
}

// The row of an object ("0x4140", "0x03"), its group opened as the user does; null when it is not listed.
QTreeWidgetItem* RowOfObject(QTreeWidget& grid, const char* index, const char* subIndex) {
  const int indexColumn = ColumnTitled(grid, "Index"), subIndexColumn = ColumnTitled(grid, "SubIndex");
  for (int i = 0; i < grid.topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = grid.topLevelItem(i);
    if (top->text(indexColumn) != index) continue;
    if (top->text(subIndexColumn) == subIndex) return top;
    top->setExpanded(true);
    for (int k = 0; k < top->childCount(); ++k) {
      if (top->child(k)->text(subIndexColumn) == subIndex) return top->child(k);
    }
  }
  return nullptr;
}

// The user scrolls the row into view and right-clicks it: the mouse's context-menu event on the grid.
void RightClick(QTreeWidget& grid, QTreeWidgetItem& row) {
  grid.scrollToItem(&row, QAbstractItemView::PositionAtTop);
  const QPoint local = grid.visualItemRect(&row).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, local, grid.viewport()->mapToGlobal(local));
  QCoreApplication::sendEvent(grid.viewport(), &click);
}

TEST_F(ControlsRoad, TheDictionaryListsTheControllersObjectsAndShowsAValueWrittenBehindTheDtmsBack) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(Review(*frame, "dictionary_frame_online"));

  CControlContainerDoc* document = nullptr;
  QTreeWidget* const opened = OpenDictionary(*frame, document);
  ASSERT_NE(opened, nullptr);
  QTreeWidget& grid = *opened;
  CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
  CWnd& view = document->GetFrame()->GetView();
  const int index = ColumnTitled(grid, "Index"), subIndex = ColumnTitled(grid, "SubIndex"),
            value = ColumnTitled(grid, "Value");
  ASSERT_TRUE(index >= 0 && subIndex >= 0 && value >= 0);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return grid.topLevelItemCount() > 50; }, 10000))
      << "the simulation file's objects";
  // The visible rows get their values, one per period.
  const auto valued = [&] {
    int count = 0;
    for (int i = 0; i < grid.topLevelItemCount(); ++i) count += grid.topLevelItem(i)->text(value).isEmpty() ? 0 : 1;
    return count;
  };
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return valued() >= 3; }, 20000));

  // The independent client writes the current set value's fixed value; the user opens its group and
  // scrolls it into view, and the rotation shows the new value.
  ASSERT_EQ(PipeReader({"write", "0x4140/3=1234:2"}), (std::vector<std::string>{"0x4140 0x03 ok"}));
  QTreeWidgetItem* written = RowOfObject(grid, "0x4140", "0x03");
  ASSERT_NE(written, nullptr) << "0x4140/3 is listed";
  grid.scrollToItem(written, QAbstractItemView::PositionAtTop);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return written->text(value).startsWith("1234"); }, 30000))
      << written->text(value).toStdString();
  EXPECT_TRUE(Review(view, "dictionary_written"));

  document->OnCloseDocument();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

TEST_F(ControlsRoad, TheDictionarysMenuEditsAValueTheSimulatorHoldsReadsAReadOnlyOneAndStoresTheParameters) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  CControlContainerDoc* document = nullptr;
  QTreeWidget* const opened = OpenDictionary(*frame, document);
  ASSERT_NE(opened, nullptr);
  QTreeWidget& grid = *opened;
  CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
  CWnd& view = document->GetFrame()->GetView();
  const int value = ColumnTitled(grid, "Value");
  ASSERT_GE(value, 0);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return grid.topLevelItemCount() > 50; }, 10000));

  // "Edit Value" on the current set value's offset (read-write, persistent): the dialog starts at the
  // controller's value, the user types another and confirms.
  QTreeWidgetItem* offset = RowOfObject(grid, "0x4140", "0x02");
  ASSERT_NE(offset, nullptr) << "0x4140/2 is listed";
  ASSERT_EQ(PipeReader({"read", "0x4140/2"}), (std::vector<std::string>{"0x4140 0x02 0x00000000"}));
  script.OnPopupMenuEntry(u"Edit Value");
  script.OnDialog([&](korvel::uitest::Driver& d) {
    EXPECT_EQ(d.Text(kEditValueControl).substr(0, 1), u"0");
    d.Type(kEditValueControl, u"321");
    EXPECT_TRUE(Review(d.Window(), "dictionary_edit_value"));
    d.Click(IDOK);
  });
  RightClick(grid, *offset);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(offset->text(value).startsWith("321")) << offset->text(value).toStdString();
  // The simulator holds it: the independent client reads it back.
  EXPECT_EQ(PipeReader({"read", "0x4140/2"}), (std::vector<std::string>{"0x4140 0x02 0x00000141"}));

  // "Read Value" on a read-only object, one the rotation has not reached (it was never in view), shows
  // what the simulator holds.
  QTreeWidgetItem* software = RowOfObject(grid, "0x5002", "0x01");
  ASSERT_NE(software, nullptr) << "0x5002/1 is listed";
  ASSERT_TRUE(software->text(value).isEmpty()) << software->text(value).toStdString();
  const std::vector<std::string> held = PipeReader({"read", "0x5002/1"});
  ASSERT_EQ(held.size(), 1u);
  const unsigned long version = std::stoul(held.front().substr(held.front().rfind(' ') + 1), nullptr, 16);
  script.OnPopupMenuEntry(u"Read Value");
  RightClick(grid, *software);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(software->text(value).startsWith(QString::number(version))) << software->text(value).toStdString();
  EXPECT_TRUE(Review(view, "dictionary_edited"));
  // A double click edits the row too; a read-only value is not edited, and the user is told so.
  script.OnMessageBox(IDOK, u"Parameter is not ReadWrite.");
  const QPoint onRow = grid.visualItemRect(software).center();
  QMouseEvent press(QEvent::MouseButtonPress, onRow, grid.viewport()->mapToGlobal(onRow), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, onRow, grid.viewport()->mapToGlobal(onRow), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QMouseEvent twice(QEvent::MouseButtonDblClick, onRow, grid.viewport()->mapToGlobal(onRow), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  for (QMouseEvent* event : {&press, &release, &twice}) QCoreApplication::sendEvent(grid.viewport(), event);
  EXPECT_EQ(script.Pending(), 0u);

  // "Store Parameters" asks the DTM, which stores and says so.
  script.OnPopupMenuEntry(u"Store Parameters");
  script.OnMessageBox(IDOK, u"All parameters are saved!");
  RightClick(grid, *offset);
  EXPECT_EQ(script.Pending(), 0u);

  document->OnCloseDocument();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
  // The simulator stored the edited value into its file before it ended.
  const std::string simulationFile = temp_.Path() + "/simulation/Vantra.sim";
  std::ifstream file(simulationFile);
  std::stringstream text;
  text << file.rdbuf();
  const std::string stored = text.str();
  const std::size_t start = stored.find("uniqueID=\"P_CurrentSetValueOffset\"");
  ASSERT_NE(start, std::string::npos);
  const std::string parameter = stored.substr(start, stored.find("</parameter>", start) - start);
  EXPECT_NE(parameter.find("<actualValue>321</actualValue>"), std::string::npos) << parameter;

  // A second simulator started on that file holds the stored value.
  const std::string pipe = "\\\\.\\pipe\\RoadStored";
  pid_t second = korvel::testing::StartChild({VANTRASIMULATOR, "-pn:" + pipe, "-cf:" + simulationFile});
  ASSERT_GT(second, 0);
  {
    korvel::system::PipeConnection client;
    EXPECT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
  }
  EXPECT_EQ(PipeReader({"read", "0x4140/2"}), (std::vector<std::string>{"0x4140 0x02 0x00000141"}));
  EXPECT_EQ(::kill(second, SIGTERM), 0);
  EXPECT_EQ(korvel::testing::WaitChild(second), 0);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text from the end of its first line on.
std::string AfterFirstLine(const std::string& text) {
  const std::size_t end = text.find("\r\n");
  return end == std::string::npos ? std::string() : text.substr(end);
}

TEST_F(ControlsRoad, TheDevelopersExportOfRecordedDataFromTheDictionaryWritesTheControllersRecordingAsCsv) {
  korvel::uitest::UiScript script;
  // The saved level is protected: the frame asks for its password each time it takes the level, twice on
  // the way online.
  const auto answer = [](korvel::uitest::Driver& password) {
    EXPECT_EQ(password.Text(kUserLevelText), u"Internal");
    password.Type(kPasswordEdit, u"internal-test");
    password.Click(IDOK);
  };
  script.OnDialog(answer).OnDialog(answer);
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver, "developer", "USR_Internal");
  ASSERT_NE(frame, nullptr);
  CControlContainerDoc* document = nullptr;
  QTreeWidget* const opened = OpenDictionary(*frame, document);
  ASSERT_NE(opened, nullptr);
  QTreeWidget& grid = *opened;
  CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return grid.topLevelItemCount() > 50; }, 10000));
  QTreeWidgetItem* recording = RowOfObject(grid, "0x501C", "0x00");
  ASSERT_NE(recording, nullptr) << "the recorder data object is listed";

  // The user names the file without its extension; the DTM reads the recording from the controller.
  const std::string file = temp_.Path() + "/exported";
  script.OnPopupMenuEntry(u"Export Recorded Data");
  script.OnFileDialog({korvel::text::Utf8ToUtf16(file)});
  script.OnMessageBox(IDOK, u"Recorded data successfully saved.");
  RightClick(grid, *recording);
  EXPECT_EQ(script.Pending(), 0u);
  const std::string csv = FileText(file + ".csv");
  EXPECT_EQ(csv.rfind("Date:;", 0), 0u) << csv.substr(0, 80);
  EXPECT_TRUE(AfterFirstLine(csv) == AfterFirstLine(FileText(RECORDED_DATA_FIXTURES "/recording.csv")))
      << "the simulation file's recording:\n"
      << csv.substr(0, 400);
  EXPECT_TRUE(Review(document->GetFrame()->GetView(), "dictionary_exported"));

  document->OnCloseDocument();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

// The control windows the road opens, each the control's window of one function.
struct OpenedControl {
  CControlContainerDoc* document = nullptr;
  CComPtr<IPrivateDtmActiveXControlInformation> information;
};

// The function run from the tools window: its new window, with the control's information interface (which
// answers its function id while the control is registered with the DTM).
OpenedControl OpenFunction(CMainFrame& frame, LONG functionId) {
  OpenedControl opened;
  CControlContainerDocTemplate* windows = frame.GetFramework().GetDocumentManager()->GetTemplate();
  const int before = windows->GetDocumentCount();
  EXPECT_TRUE(RunToolOfFunction(frame, functionId));
  EXPECT_EQ(windows->GetDocumentCount(), before + 1);
  for (int i = 0; i < windows->GetDocumentCount(); ++i) {
    CControlContainerDoc* document = windows->GetDocument(i);
    if (document->GetWrapper() == nullptr || document->GetWrapper()->GetFunctionId() != functionId) continue;
    opened.document = document;
    IUnknown* control = document->GetFrame()->GetView().GetControl();
    if (control != nullptr) {
      control->QueryInterface(IID_IPrivateDtmActiveXControlInformation, reinterpret_cast<void**>(&opened.information));
    }
  }
  EXPECT_NE(opened.information, nullptr) << functionId;
  return opened;
}

// The text the controller monitor's current page shows for the object `key` (the update thread's key): a
// field bound to it, or a block's value (its field when the value is writable); nothing when the page does
// not show it.
std::optional<std::u16string> MonitorShows(CWnd& monitorView, const std::u16string& key) {
  auto* view = dynamic_cast<CControllerMonitorView*>(&monitorView);
  CQTSchemaBody* page = view != nullptr ? view->GetCurrentPage() : nullptr;
  if (page == nullptr) return std::nullopt;
  for (const auto& record : page->GetWidgetRecords()) {
    if (auto* field = dynamic_cast<CQLineEditWidget*>(record->window)) {
      if (field->GetBoundValue() != nullptr && field->GetBoundValue()->GetActiveObjectKey() == key) {
        return field->GetWindowText();
      }
    }
    auto* block = dynamic_cast<CBlockDiagramElement*>(record->window);
    if (block == nullptr || !block->IsWindowVisible()) continue;
    const DiagramValues& values = block->GetValues();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i]->GetActiveObjectKey() != key) continue;
      CQLineEditWidget* field =
          block->GetBody() ? block->GetBody()->GetValueEdit(CBlockDiagramBody::kFirstSpinId + static_cast<UINT>(i))
                           : nullptr;
      if (field != nullptr && field->m_hWnd != nullptr && field->IsWindowVisible()) return field->GetWindowText();
      return values[i]->GetDisplayText();
    }
  }
  return std::nullopt;
}

// How the road's recording is acquired: a single trigger chosen in the recorder's Settings dialog by control
// id (the recorder's own mode is continuous).
enum class Acquisition { kContinuous, kSingleTrigger };
constexpr Acquisition kRoadAcquisition = Acquisition::kSingleTrigger;
// The recorder's Settings dialog: the single trigger's radio button.
constexpr int kSingleTriggerRadio = 276;

// A recording run from the recorder's window. A continuous acquisition is started with Start (0x5017 = 3, read
// by the independent client) and stopped by the user; a single trigger chosen in Settings starts the
// recorder to wait for its trigger at once (0x5017 = 1) and ends by itself. Start is offered again once the
// recording is read.
void RunRecording(korvel::uitest::UiScript& script, CWnd& chartWindow, Acquisition acquisition) {
  korvel::uitest::Driver chart(chartWindow);
  CWnd* start = chart.Control(IDC_RECORDER_START);
  CWnd* stop = chart.Control(IDC_RECORDER_STOP);
  ASSERT_TRUE(start != nullptr && stop != nullptr);
  ASSERT_EQ(PipeReader({"read", "0x5017/0"}), (std::vector<std::string>{"0x5017 0x00 0x00000000"}));
  if (acquisition == Acquisition::kSingleTrigger) {
    script.OnDialog([](korvel::uitest::Driver& settings) {
      settings.Click(kSingleTriggerRadio);
      settings.Click(IDOK);
    });
    chart.Click(IDC_RECORDER_SETTINGS);
    EXPECT_EQ(script.Pending(), 0u) << "the recorder's Settings";
    EXPECT_TRUE(korvel::uitest::WaitFor(
        [&] {
          return PipeReader({"read", "0x5017/0"}) == std::vector<std::string>{"0x5017 0x00 0x00000001"};
        },
        10000))
        << "the recorder waits for its trigger";
  } else {
    chart.Click(IDC_RECORDER_START);
    EXPECT_TRUE(korvel::uitest::WaitFor(
        [&] {
          return PipeReader({"read", "0x5017/0"}) == std::vector<std::string>{"0x5017 0x00 0x00000003"};
        },
        10000));
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return stop->IsWindowEnabled() && !start->IsWindowEnabled(); }, 10000))
        << "Stop offered while recording";
    chart.Click(IDC_RECORDER_STOP);
  }
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return start->IsWindowEnabled() && !stop->IsWindowEnabled(); }, 20000))
      << "Start offered again once the recording ended";
}

// Whether the module has let go of every object: not loaded any more, or loaded and ready to be unloaded.
bool ModuleReleased(const char* path) {
  void* module = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return true;
  using CanUnload = HRESULT (*)();
  auto canUnload = reinterpret_cast<CanUnload>(::dlsym(module, "DllCanUnloadNow"));
  const bool released = canUnload != nullptr && canUnload() == S_OK;
  ::dlclose(module);
  return released;
}

// The one road through the frame, in one session: online through Saldrow, the controller monitor follows a
// value the independent client writes, the data recorder runs a recording of the simulated controller and
// exports it, the dictionary shows the written value; the three windows close (each control unregistering
// from the DTM) and the frame quits, every module released and the simulator ended. A picture of each step
// goes to ui-review/road/.
TEST_F(ControlsRoad, TheFrameOnlineFollowsAWrittenValueInTheMonitorRecordsAndExportsAndShowsItInTheDictionary) {
  korvel::uitest::UiScript script;  // nothing may ask the user unless scripted below
  korvel::testing::TempFolder exports;
  {
    korvel::testing::FrameAppDriver driver;
    CMainFrame* frame = StartOnline(driver);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(Review(*frame, "frame_online", "road"));

    // The controller monitor: the current set value's fixed value on its page follows what the independent
    // client writes within two of the monitor's refresh periods.
    OpenedControl monitor = OpenFunction(*frame, 102);
    ASSERT_NE(monitor.document, nullptr);
    CWnd& monitorContainer = monitor.document->GetFrame()->GetView();
    CWnd* overview = monitorContainer.GetDescendantWindow(IDC_FOOTER_OVERVIEW);
    ASSERT_NE(overview, nullptr) << "the monitor's footer";
    CWnd* monitorView = overview->GetParent()->GetParent();
    ASSERT_NE(monitorView, nullptr);
    // The user shows the Controller page from the footer, offered once the pages settled.
    korvel::uitest::Driver footer(*overview->GetParent());
    CWnd* controllerPage = footer.Control(IDC_FOOTER_CONTROLLER);
    ASSERT_NE(controllerPage, nullptr);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return controllerPage->IsWindowEnabled() != FALSE; }, 20000));
    footer.Click(IDC_FOOTER_CONTROLLER);
    const std::u16string key = CControllerMonitorUpdateThread::MakeKey(0x4140, 3);
    ASSERT_TRUE(korvel::uitest::WaitFor(
        [&] {
          const auto shown = MonitorShows(*monitorView, key);
          return shown && !shown->empty() && shown->front() == u'0';
        },
        20000))
        << "the page shows the controller's value";
    EXPECT_TRUE(Review(monitorContainer, "monitor_before_write", "road"));
    // The monitor's refresh period, as the control answers it.
    ULONG period = 0;
    {
      CComPtr<IPrivateDtmActiveXControl> refresh;
      ASSERT_EQ(monitor.information->QueryInterface(IID_IPrivateDtmActiveXControl, reinterpret_cast<void**>(&refresh)),
                S_OK);
      ASSERT_EQ(refresh->GetRefreshRate(&period), S_OK);
    }
    ASSERT_GT(period, 0u);
    ASSERT_EQ(PipeReader({"write", "0x4140/3=1234:2"}), (std::vector<std::string>{"0x4140 0x03 ok"}));
    // The road's periods pass ten times faster than real time, the reads on the pipe do not: the user's two
    // periods are those of real time, which the reads in between take up as they would in the product.
    korvel::system::Clock& clock = korvel::system::Clock::Real();
    const std::uint64_t written = clock.Now();
    std::uint64_t followed = 0;
    EXPECT_TRUE(korvel::uitest::WaitFor(
        [&] {
          const auto shown = MonitorShows(*monitorView, key);
          followed = clock.Now();
          return shown && shown->rfind(u"1234", 0) == 0;
        },
        20000));
    EXPECT_LE(followed - written, 2u * period) << "the monitor followed after " << followed - written << " ms";
    EXPECT_TRUE(Review(monitorContainer, "monitor_after_write", "road"));

    // The data recorder: its recording of the simulated controller drawn, run again and exported as CSV (the
    // fixture but for its date line), picture and archive.
    OpenedControl recorder = OpenFunction(*frame, 104);
    ASSERT_NE(recorder.document, nullptr);
    CWnd& recorderContainer = recorder.document->GetFrame()->GetView();
    CWnd* start = recorderContainer.GetDescendantWindow(IDC_RECORDER_START);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return start->IsWindowEnabled() != FALSE; }, 10000))
        << "the recording read";
    RunRecording(script, *start->GetParent(), kRoadAcquisition);
    if (HasFatalFailure()) return;
    const QImage curves = korvel::uitest::Grab(recorderContainer);
    EXPECT_GT(CountColour(curves, 0x00D8FF), 200) << "channel 1's gold ramp";
    EXPECT_GT(CountColour(curves, 0x0000FF), 200) << "channel 2's red square wave";
    EXPECT_TRUE(Review(recorderContainer, "recorder", "road"));
    CWnd* recorderView = start->GetParent()->GetParent();
    ASSERT_NE(recorderView, nullptr);
    ExpectRecordingExports(script, *recorderView, exports, RECORDED_DATA_FIXTURES "/recording.csv");

    // The parameter dictionary: its grid lists the controller's objects with values and shows the value the
    // independent client wrote.
    OpenedControl dictionary = OpenFunction(*frame, 101);
    ASSERT_NE(dictionary.document, nullptr);
    CWnd& dictionaryContainer = dictionary.document->GetFrame()->GetView();
    const QList<QTreeWidget*> grids = dictionaryContainer.GetWidget()->findChildren<QTreeWidget*>();
    ASSERT_EQ(grids.size(), 1);
    QTreeWidget& grid = *grids.front();
    const int value = ColumnTitled(grid, "Value");
    ASSERT_GE(value, 0);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return grid.topLevelItemCount() > 50; }, 10000))
        << "the simulation file's objects";
    // Its filters: one per parameter group of the controller's description, then "All Parameters". The
    // device DTM hands out an element past its names, which the combo lists as it is given.
    auto* combo = dynamic_cast<CComboBox*>(dictionaryContainer.GetDescendantWindow(IDC_FILTER_COMBO));
    ASSERT_NE(combo, nullptr);
    std::vector<std::u16string> filters;
    for (int i = 0; i < combo->GetCount(); ++i) filters.push_back(combo->GetLBText(i));
    EXPECT_EQ(filters,
              (std::vector<std::u16string>{u"Motion", u"Identity", u"Motor", u"dummyEntry", u"All Parameters"}));
    QTreeWidgetItem* fixedValue = RowOfObject(grid, "0x4140", "0x03");
    ASSERT_NE(fixedValue, nullptr) << "0x4140/3 is listed";
    grid.scrollToItem(fixedValue, QAbstractItemView::PositionAtTop);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return fixedValue->text(value).startsWith("1234"); }, 30000))
        << fixedValue->text(value).toStdString();
    EXPECT_TRUE(Review(dictionaryContainer, "dictionary", "road"));

    // The three windows close: each control unregisters from the DTM and goes with its window.
    CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
    for (OpenedControl* opened : {&monitor, &recorder, &dictionary}) {
      opened->document->OnCloseDocument();
      LONG id = 0;
      EXPECT_EQ(opened->information->GetFunctionId(&id), E_FAIL) << "its implementation went with its window";
      opened->information.Release();
    }
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
    driver.CloseWith(57665);  // File > Exit
    EXPECT_EQ(driver.Exit(), 0);
    EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000))
        << "the simulator ended and reaped";
  }
  for (const char* module : {CONTROLS_MODULE, KORVEL_ROAD_TRENNICK, KORVEL_ROAD_SALDROW, KORVEL_ROAD_DTMVANTRA}) {
    EXPECT_TRUE(ModuleReleased(module)) << module << " holds objects still";
  }
}

}  // namespace
