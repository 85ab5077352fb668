// The controller monitor's control object in the test container: every operation of its interfaces before
// its window exists (no logic) and once the frame's function opened it (logic bound to the DTM), with and
// without out pointers, and the view following every extent the container gives the control.
#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ControlsContainer.h"
#include "platform/com/bstr.h"
#include "platform/ui/olecontrol.h"

using namespace controls_test;
using korvel::com::CComBSTR;

namespace {

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(
    KORVEL_REGSVR, {CONTROLS_MODULE, FDT_TEST_DTM}, [] { korvel::uitest::EnsureApplication(); }));

// The monitor's interfaces, taken from one object.
struct Monitor {
  explicit Monitor(IUnknown* made)
      : drive(As<IPrivateDtmActiveXControl>(made)),
        information(As<IPrivateDtmActiveXControlInformation>(made)),
        fdt(As<IDtmActiveXControl>(made)),
        events(As<IControllerMonitorEvents>(made)),
        adjustment(As<IPrivateAdjustmentClient>(made)) {}
  bool Complete() const { return drive && information && fdt && events && adjustment; }
  CComPtr<IPrivateDtmActiveXControl> drive;
  CComPtr<IPrivateDtmActiveXControlInformation> information;
  CComPtr<IDtmActiveXControl> fdt;
  CComPtr<IControllerMonitorEvents> events;
  CComPtr<IPrivateAdjustmentClient> adjustment;
};

struct Operation {
  const char* name;
  std::function<HRESULT(Monitor&)> call;
  HRESULT withoutLogic;
  HRESULT withLogic;
};

// Each out parameter is given a value the call must overwrite (or, without a pointer, the call must refuse).
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"IsConnected",
       [](Monitor& m) {
         VARIANT_BOOL b = 7;
         return m.drive->IsConnected(&b);
       },
       E_FAIL, S_OK},
      {"IsConnected(null)", [](Monitor& m) { return m.drive->IsConnected(nullptr); }, E_FAIL, E_FAIL},
      {"GetRefreshRate",
       [](Monitor& m) {
         ULONG r = 0;
         return m.drive->GetRefreshRate(&r);
       },
       E_FAIL, S_OK},
      {"GetRefreshRate(null)", [](Monitor& m) { return m.drive->GetRefreshRate(nullptr); }, E_FAIL, E_FAIL},
      {"IsRefreshing",
       [](Monitor& m) {
         VARIANT_BOOL b = 7;
         return m.drive->IsRefreshing(&b);
       },
       E_FAIL, S_OK},
      {"IsRefreshing(null)", [](Monitor& m) { return m.drive->IsRefreshing(nullptr); }, E_FAIL, E_FAIL},
      {"IsOnline",
       [](Monitor& m) {
         VARIANT_BOOL b = 7;
         return m.drive->IsOnline(&b);
       },
       E_FAIL, S_OK},
      {"IsOnline(null)", [](Monitor& m) { return m.drive->IsOnline(nullptr); }, E_FAIL, E_FAIL},
      {"GetFunctionId",
       [](Monitor& m) {
         LONG id = 0;
         return m.information->GetFunctionId(&id);
       },
       E_FAIL, S_OK},
      {"GetFunctionId(null)", [](Monitor& m) { return m.information->GetFunctionId(nullptr); }, E_FAIL, E_FAIL},
      {"GetInvokeId",
       [](Monitor& m) {
         CComBSTR t;
         return m.information->GetInvokeId(&t);
       },
       E_FAIL, S_OK},
      {"GetInvokeId(null)", [](Monitor& m) { return m.information->GetInvokeId(nullptr); }, E_FAIL, E_FAIL},
      {"GetClassId",
       [](Monitor& m) {
         CComBSTR t;
         return m.information->GetClassId(&t);
       },
       S_OK, S_OK},
      {"GetClassId(null)", [](Monitor& m) { return m.information->GetClassId(nullptr); }, E_FAIL, E_FAIL},
      {"GetCoClassId",
       [](Monitor& m) {
         CComBSTR t;
         return m.information->GetCoClassId(&t);
       },
       S_OK, S_OK},
      {"GetCoClassId(null)", [](Monitor& m) { return m.information->GetCoClassId(nullptr); }, E_FAIL, E_FAIL},
      {"PrepareToRelease(null)", [](Monitor& m) { return m.fdt->PrepareToRelease(nullptr); }, E_POINTER, E_POINTER},
      {"Init(null)",
       [](Monitor& m) { return m.fdt->Init(CComBSTR(std::u16string_view(u"again")), nullptr, nullptr, nullptr); },
       E_POINTER, E_POINTER},
      {"SetRefreshRate", [](Monitor& m) { return m.drive->SetRefreshRate(250); }, E_FAIL, S_OK},
      // The life of a bound monitor, with the steps its state refuses.
      {"Connect", [](Monitor& m) { return m.drive->Connect(); }, E_FAIL, S_OK},
      {"SetOnline (not refreshing)", [](Monitor& m) { return m.drive->SetOnline(); }, E_FAIL, E_FAIL},
      {"StartRefresh", [](Monitor& m) { return m.drive->StartRefresh(); }, E_FAIL, S_OK},
      {"Disconnect (refreshing)", [](Monitor& m) { return m.drive->Disconnect(); }, E_FAIL, E_FAIL},
      {"SetOnline", [](Monitor& m) { return m.drive->SetOnline(); }, E_FAIL, S_OK},
      {"Disconnect (online)", [](Monitor& m) { return m.drive->Disconnect(); }, E_FAIL, E_FAIL},
      {"SetOffline", [](Monitor& m) { return m.drive->SetOffline(); }, E_FAIL, S_OK},
      {"StopRefresh", [](Monitor& m) { return m.drive->StopRefresh(); }, E_FAIL, S_OK},
      {"Disconnect", [](Monitor& m) { return m.drive->Disconnect(); }, E_FAIL, S_OK},
      // The container's DTM serves no controller objects: reading the configuration again fails, and says so.
      {"OnConfigurationSummary",
       [](Monitor& m) { return m.events->OnConfigurationSummary(CComBSTR(std::u16string_view(u"<Summary/>"))); },
       E_FAIL, E_FAIL},
      {"OnConfigurationSummary(null)", [](Monitor& m) { return m.events->OnConfigurationSummary(nullptr); }, E_FAIL,
       E_FAIL},
      // Software version 0 names no firmware: nothing is adjusted, and the caller learns it.
      {"DoAdjustment(0, null paths)",
       [](Monitor& m) { return m.adjustment->DoAdjustment(0, 0, 0, 0, nullptr, nullptr); }, E_FAIL, E_FAIL},
  };
  return operations;
}

TEST(MonitorControlObject, EveryOperationWithAndWithoutLogicAndWithoutOutPointers) {
  {
    SCOPED_TRACE("without logic");
    ControlsContainer container;
    CComPtr<IUnknown> made;
    ASSERT_EQ(made.CoCreateInstance(CLSID_ControllerMonitorCtrl, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    Monitor monitor(made);
    ASSERT_TRUE(monitor.Complete());
    for (const Operation& operation : Operations()) {
      EXPECT_EQ(operation.call(monitor), operation.withoutLogic) << operation.name;
    }
    EXPECT_TRUE(container.DtmLog(u"RegisterActiveXControl").empty()) << "nothing was bound";
  }
  {
    SCOPED_TRACE("with logic");
    ControlsContainer container;
    CStdStr<WCHAR> invokeId;
    ASSERT_TRUE(container.Open(102, invokeId));
    Monitor monitor(container.Control(0));
    ASSERT_TRUE(monitor.Complete());
    for (const Operation& operation : Operations()) {
      EXPECT_EQ(operation.call(monitor), operation.withLogic) << operation.name;
    }
    // The values the out pointers carry.
    LONG functionId = 0;
    ASSERT_EQ(monitor.information->GetFunctionId(&functionId), S_OK);
    EXPECT_EQ(functionId, 102);
    CComBSTR invoke;
    ASSERT_EQ(monitor.information->GetInvokeId(&invoke), S_OK);
    EXPECT_EQ(invoke.Text(), invokeId);
    ULONG rate = 0;
    ASSERT_EQ(monitor.drive->GetRefreshRate(&rate), S_OK);
    EXPECT_EQ(rate, 250u) << "the rate the table set";
    VARIANT_BOOL answer = VARIANT_TRUE;
    ASSERT_EQ(monitor.drive->IsOnline(&answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE) << "the table ended offline";
    ASSERT_EQ(monitor.drive->IsRefreshing(&answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE) << "and stopped";
    ASSERT_EQ(monitor.drive->IsConnected(&answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE) << "and disconnected";
  }
}

TEST(MonitorControlObject, TheViewFollowsEveryExtentOfTheControl) {
  ControlsContainer container;
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(container.Open(102, invokeId));
  CWnd& window = container.View(0).GetControlWindow();
  const auto viewOf = [&] {
    const QList<QWidget*> children = window.GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (children.size() != 1) return CRect();
    const QRect geometry = children.front()->geometry();
    return CRect(geometry.x(), geometry.y(), geometry.x() + geometry.width(), geometry.y() + geometry.height());
  };
  // Growing, shrinking in one direction, the monitor's compact and large host heights, and back.
  const SIZE extents[] = {{517, 303}, {900, 646}, {900, 647}, {640, 640}, {300, 200}, {1200, 900}, {517, 303}};
  for (const SIZE& size : extents) {
    SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
    ASSERT_EQ(korvel::ui::SetControlExtent(container.Control(0), size.cx, size.cy), S_OK);
    CRect placed;
    window.GetClientRect(&placed);
    EXPECT_EQ(placed, CRect(0, 0, size.cx, size.cy));
    EXPECT_EQ(viewOf(), placed) << "the monitor's view fills the control";
  }
}

}  // namespace
