#pragma once
// The monitor's update thread running on the manual clock against the test device DTM, for the tests of
// the widgets that show controller objects: the read-only word 0x3100/0 (no unit, the controller holds
// 42) and the velocity 0x2011/0 (unit "rpm", the controller holds 25).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/system/clock.h"
#include "platform/uitest/harness.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace monitor_fixture {

class FakeView : public IMonitorUpdateView {
 public:
  CParameterDictionary* GetParameterDictionary() override { return &dictionary; }
  void AttachUpdateThread(CControllerMonitorUpdateThread*) override {}
  CParameterDictionary dictionary;
};

constexpr const char16_t* kWord = u"0x3100";
constexpr const char16_t* kVelocity = u"0x2011";

class RunningThread : public ::testing::Test {
 protected:
  void SetUp() override {
    using korvel::com::CComBSTR;
    using korvel::com::CComPtr;
    korvel::uitest::EnsureApplication();
    ASSERT_EQ(dtm.CoCreateInstance(CLSID_TestDeviceDtm, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    ScriptDevice();
    CComPtr<IDtm> frameView;
    dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&frameView));
    ASSERT_TRUE(frameView);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    frameView->Environment(CComBSTR(std::u16string_view(u"device")), project.GetContainer(), &accepted);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"Axis 1");
    fdt_test::SetPrivateParameter(dtm, u"Name", name);
    VariantClear(&name);
    CComPtr<IParameterDictionary> dictionary;
    CComPtr<IPrivateDtmParameter> parameters;
    dtm->QueryInterface(KORVEL_IID_OF(IParameterDictionary), reinterpret_cast<void**>(&dictionary));
    dtm->QueryInterface(KORVEL_IID_OF(IPrivateDtmParameter), reinterpret_cast<void**>(&parameters));
    ASSERT_TRUE(manager.SetDtmInterfaces(nullptr, dictionary, parameters));
    ASSERT_TRUE(manager.LoadParameterDictionary(view.dictionary));
    fdt_test::SetAnswer(dtm, u"Value.12544.0", 42);
    fdt_test::SetAnswer(dtm, u"Value.8209.0", 25);
    thread.SetClock(&clock);
    thread.SetView(&view);
    thread.SetConnectionManager(&manager);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(clock.AwaitWaiters(1));
  }
  void TearDown() override {
    thread.Shutdown();
    manager.DisconnectAll();
  }
  // Before the dictionary is loaded: script words of the test device (its dictionary, for one).
  virtual void ScriptDevice() {}
  // One walk of the thread and the pause after it.
  void Cycle() {
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.AdvanceTo(clock.NextDeadline());
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.AdvanceTo(clock.NextDeadline());
    ASSERT_TRUE(clock.AwaitWaiters(1));
  }
  // Connected, then read.
  void ConnectAndRead() {
    Cycle();
    Cycle();
  }

  fdt_test::CFakeProject project;
  korvel::com::CComPtr<IUnknown> dtm;
  CParameterViewConnectionManager manager;
  FakeView view;
  korvel::system::ManualClock clock{1000};
  CControllerMonitorUpdateThread thread;
};

}  // namespace monitor_fixture
