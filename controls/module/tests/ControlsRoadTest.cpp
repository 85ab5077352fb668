// The controls' road: the frame in this process with Trennick, Saldrow, DtmVantra and VantraControls
// registered from the build, online on the simulated controller through Saldrow, opens the device's three
// control functions from the tools window. Each control is made by the class the device DTM's functions
// name, Init registers it with the DTM (which asks it for its function id), and closing its window lets it go
// again. Pictures of the three views are written to ui-review/controls/. The dictionary's road: opened from
// the tools window, its grid lists the simulated controller's objects with their values, and shows a value
// that the independent pipe client wrote into the simulator behind the DTM's back (pictures in
// ui-review/road/).
#include <QHeaderView>
#include <QTreeWidget>

#include "dtm/vantra/typelib/VantraControlsLib.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/com/bstr.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/pipe_reader/PipeReader.h"

namespace {

using namespace korvel::testing::road;
using korvel::com::CComPtr;
using korvel::testing::PipeReader;

// The frame started with VantraControls registered, online on the simulated controller through Saldrow and
// adjusted to its firmware; null (with the failure reported) otherwise.
class ControlsRoad : public FrameRoad {
 protected:
  CMainFrame* StartOnline(korvel::testing::FrameAppDriver& driver) {
    EXPECT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
    WriteSettings(driver);
    if (!driver.Start() || driver.MainFrame() == nullptr) return nullptr;
    CMainFrame* frame = driver.MainFrame();
    const Network network = NetworkOf(*frame);
    EXPECT_TRUE(network.connected) << "online on the simulated controller";
    EXPECT_TRUE(IsEqualGUID(network.driverClass, CLSID_SaldrowDtm));
    return network.connected && WaitForAdjustment(*frame) ? frame : nullptr;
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

TEST_F(ControlsRoad, TheDictionaryListsTheControllersObjectsAndShowsAValueWrittenBehindTheDtmsBack) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(Review(*frame, "frame_online", "road"));

  ASSERT_TRUE(RunToolOfFunction(*frame, 101));
  CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
  ASSERT_EQ(windows->GetDocumentCount(), 1);
  CControlContainerDoc* document = windows->GetDocument(0);
  CWnd& view = document->GetFrame()->GetView();
  const QList<QTreeWidget*> grids = view.GetWidget()->findChildren<QTreeWidget*>();
  ASSERT_EQ(grids.size(), 1);
  QTreeWidget& grid = *grids.front();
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
  QTreeWidgetItem* written = nullptr;
  for (int i = 0; i < grid.topLevelItemCount() && written == nullptr; ++i) {
    QTreeWidgetItem* top = grid.topLevelItem(i);
    if (top->text(index) != "0x4140") continue;
    if (top->text(subIndex) == "0x03") written = top;
    top->setExpanded(true);
    for (int k = 0; k < top->childCount(); ++k) {
      if (top->child(k)->text(subIndex) == "0x03") written = top->child(k);
    }
  }
  ASSERT_NE(written, nullptr) << "0x4140/3 is listed";
  grid.scrollToItem(written, QAbstractItemView::PositionAtTop);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return written->text(value).startsWith("1234"); }, 30000))
      << written->text(value).toStdString();
  EXPECT_TRUE(Review(view, "dictionary", "road"));

  document->OnCloseDocument();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
