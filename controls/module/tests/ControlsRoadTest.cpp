// The controls' road: the frame in this process with Trennick, Saldrow, DtmVantra and VantraControls
// registered from the build, online on the simulated controller through Saldrow, opens the device's three
// control functions from the tools window. Each control is made by the class the device DTM's functions
// name, Init registers it with the DTM (which asks it for its function id), and closing its window lets it go
// again. Pictures of the three views are written to ui-review/controls/.
#include <filesystem>

#include "dtm/vantra/typelib/VantraControlsLib.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/com/bstr.h"
#include "testing/frame_app/FrameRoad.h"

namespace {

using namespace korvel::testing::road;
using korvel::com::CComPtr;

class ControlsRoad : public FrameRoad {};

// A picture of the window in KORVEL_UI_REVIEW_DIR/controls/<name>.png; true when none is asked for.
bool Review(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == '\0') return true;
  const std::filesystem::path folder = std::filesystem::path(dir) / "controls";
  std::filesystem::create_directories(folder);
  return korvel::uitest::GrabToPng(window, (folder / (name + ".png")).string());
}

TEST_F(ControlsRoad, TheDevicesFunctionsOpenTheirControlsWhichRegisterWithTheDtmAndGoAgain) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
  korvel::testing::FrameAppDriver driver;
  WriteSettings(driver);
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  const Network network = NetworkOf(*frame);
  ASSERT_TRUE(network.connected) << "online on the simulated controller";
  EXPECT_TRUE(IsEqualGUID(network.driverClass, CLSID_SaldrowDtm));
  ASSERT_TRUE(WaitForAdjustment(*frame));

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

}  // namespace
