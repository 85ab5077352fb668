#pragma once
// The test container of the controls: the frame's own control windows (the control host CDocManagerEx, an
// MDI child with the view that makes the control by class through the control site and keeps it sized) in an
// MDI main window, opened by the FDT library's control wrapper over the test device DTM, whose functions 101,
// 102 and 104 name the three controls of VantraControls. The DTM module and VantraControls are registered
// into the test program's own registry.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dtm/vantra/typelib/VantraControlsLib.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/EventManager.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "frame/hosting/ControlWindows.h"
#include "platform/com/guid.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"
#include "testing/frame_fakes/ControlHost.h"

namespace controls_test {

using korvel::com::CComPtr;

struct ControlClass {
  LONG functionId;
  const CLSID* clsid;
  const char16_t* progId;
  const char16_t* name;  // the user type name
  const char16_t* aboutCaption;
};
inline const ControlClass kControls[] = {
    {101, &CLSID_ParameterDictionaryCtrl, u"korvel.VantraControls.ParameterDictionaryCtrl.1",
     u"Vantra ParameterDictionary Control", u"About Vantra ParameterDictionary Control"},
    {102, &CLSID_ControllerMonitorCtrl, u"korvel.VantraControls.ControllerMonitorCtrl.1",
     u"Vantra ControllerMonitor Control", u"About Vantra ControllerMonitor Control"},
    {104, &CLSID_DataRecorderCtrl, u"korvel.VantraControls.DataRecorderCtrl.1", u"Vantra DataRecorder Control",
     u"About Vantra DataRecorder Control"},
};

inline std::u16string Bare(const CLSID& clsid) { return korvel::com::GuidToString(clsid).substr(1, 36); }

template <class I>
CComPtr<I> As(IUnknown* object) {
  CComPtr<I> result;
  if (object) object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result));
  return result;
}

// A started test device DTM whose functions open the controls in windows of the fake framework's main window.
// The windows' text names the language "en": the module's own, for which no pack is looked for.
struct ControlsContainer {
  explicit ControlsContainer(const std::u16string& language = u"en") {
    korvel::uitest::EnsureApplication();
    frame.Wire();
    framework.language = language;
    host.SetFramework(&framework);
    EXPECT_EQ(host.CreateControlTemplate(), 1);
    view.controlHost = &host;
    dtm = frame.NewWrapper(CLSID_TestDeviceDtm);
    dtm->SetView(&view);
    EXPECT_TRUE(dtm->CreateNew(CDtmDeviceType()));
    std::ifstream file(CONTROLS_FUNCTIONS_DOCUMENT, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    fdt_test::SetText(Dtm(), u"Functions", korvel::text::Utf8ToUtf16(text.str()));
    for (const ControlClass& control : kControls) {
      fdt_test::SetText(Dtm(), u"ActiveXGuid." + korvel::text::Utf8ToUtf16(std::to_string(control.functionId)),
                        Bare(*control.clsid));
    }
    fdt_test::SetAnswer(Dtm(), u"UnregisterActiveXControl", 1);
    EXPECT_TRUE(dtm->Start(u"en"));
    EXPECT_TRUE(dtm->ReadFunctions(functions.get()));
  }
  ~ControlsContainer() {
    fdt_test::SetAnswer(Dtm(), u"UnregisterActiveXControl", 1);
    functions->CloseAll();
    functions.reset();
    dtm.reset();
  }

  IUnknown* Dtm() const { return dtm->GetDtm(); }
  CDtmFunctionLeaf* Function(LONG id) { return dynamic_cast<CDtmFunctionLeaf*>(functions->FindByFunctionId(id)); }
  // Opens the function's control window; its invoke id.
  bool Open(LONG id, CStdStr<WCHAR>& invokeId) { return Function(id)->OpenDefault(invokeId); }
  CControlContainerDocTemplate& Template() { return *host.GetTemplate(); }
  CControlContainerDoc* Document(int index) { return Template().GetDocument(index); }
  CControlContainerView& View(int index) { return Document(index)->GetFrame()->GetView(); }
  IUnknown* Control(int index) { return View(index).GetControl(); }
  std::vector<std::u16string> DtmLog(const std::u16string& prefix = {}) {
    std::vector<std::u16string> lines;
    for (const std::u16string& line : fdt_test::LogLines(Dtm())) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  korvel::testing::HostingFrame frame;
  korvel::testing::FakeWindowFramework framework;
  CDocManagerEx host;
  fdt_test::CFakeWrapperView view;
  std::unique_ptr<CDtmWrapper> dtm;
  std::unique_ptr<CDtmFunctions> functions = std::make_unique<CDtmFunctions>();
};

}  // namespace controls_test
