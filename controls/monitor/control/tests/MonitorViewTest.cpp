// The monitor view's request machinery, driven by the messages the logic, the footer and the widgets post
// and by the view's timers, with the worker on the manual clock: coalescing, deferring until the mode is
// known, queueing until the pages are ready, the reload of a mode change and of another host height,
// nothing accepted while the display is suspended, the settle before the pages are shown, the value write
// and its lock, links, the context menu, and closing while the worker waits in a send.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "MonitorTestSupport.h"
#include "common/MessageDialog.h"
#include "controls/monitor/ControllerMonitorMessages.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace monitor_test;
using namespace korvel::monitor;

namespace {

void DeliverTimer(CWnd& window, UINT_PTR id) { window.SendMessage(WM_TIMER, id, 0); }

void KnowTheMode(CControllerMonitorView& view) {
  view.WithConfiguration([](MonitorConfiguration& c) {
    c.mode = 2;
    c.analogFunction = 0;
    c.ixr = 0;
    return true;
  });
}

void Complete(CControllerMonitorView& view) {
  view.WithConfiguration([](MonitorConfiguration& c) {
    c.mode = 2;
    c.analogFunction = c.ixr = c.feedback = c.rotorFeedback = c.speedFeedback = 0;
    c.infoRegister = 0;
    c.digitalTableA.SetValue(0);
    c.digitalTableB.SetValue(0);
    for (CMonitorTextTable* t :
         {&c.digitalLabels, &c.digitalItemC, &c.digitalItemD, &c.digitalPolarity, &c.analogInputs, &c.analogOutputs}) {
      t->SetTag(0);
    }
    return true;
  });
}

class MonitorView : public ::testing::Test {
 protected:
  // Both pages loaded the way a first 1025 loads them.
  void LoadPages() {
    KnowTheMode(monitor.view);
    monitor.view.PostMessage(kShowPage, 0, 0);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.GetWorkQueue().count(kShowPage) == 1; }));
    monitor.WorkerPass();
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.AllPagesReady(); }));
  }
  Monitor monitor{false};
};

TEST_F(MonitorView, RequestsAreCoalescedWithTheFirstParameters) {
  for (UINT message : {kModeChanged, kReloadRequest}) {
    SCOPED_TRACE(message);
    monitor.view.PostMessage(message, 5, 6);
    monitor.view.PostMessage(message, 7, 8);
    Pump();
    const auto queue = monitor.view.GetWorkQueue();
    ASSERT_EQ(queue.count(message), 1u);
    EXPECT_EQ(queue.at(message), (CControllerMonitorView::Request{5, 6}));
  }
}

TEST_F(MonitorView, APageRequestWaitsForTheModeThenForThePagesAndLoadsThem) {
  monitor.view.PostMessage(kShowPage, 0, 0);
  Pump();
  EXPECT_EQ(monitor.view.GetDeferred().count(kShowPage), 1u) << "the mode is not known";
  EXPECT_TRUE(monitor.view.GetWorkQueue().empty());
  DeliverTimer(monitor.view, kDeferredTimer);
  Pump();
  EXPECT_EQ(monitor.view.GetDeferred().count(kShowPage), 1u) << "posted again, deferred again";
  KnowTheMode(monitor.view);
  DeliverTimer(monitor.view, kDeferredTimer);
  Pump();
  EXPECT_EQ(monitor.view.GetDeferred().count(kShowPage), 0u);
  EXPECT_EQ(monitor.view.GetWorkQueue().count(kShowPage), 1u) << "the pages are not ready";
  EXPECT_FALSE(monitor.view.AllPagesReady());
  monitor.WorkerPass();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.AllPagesReady(); }));
  EXPECT_EQ(monitor.view.GetPage(0)->GetPageName(), u"Overview.ui");
  EXPECT_EQ(monitor.view.GetPage(1)->GetPageName(), u"ControllerMonitorView.ui");
}

TEST_F(MonitorView, AModeChangeLoadsBothDocumentsAgain) {
  LoadPages();
  CWnd* before[] = {monitor.view.GetPage(0)->GetRootWindow(), monitor.view.GetPage(1)->GetRootWindow()};
  // A page request alone leaves ready pages as they are.
  monitor.view.PostMessage(kReloadRequest, 0, 0);
  Pump();
  monitor.WorkerPass();
  EXPECT_EQ(monitor.view.GetPage(0)->GetRootWindow(), before[0]);
  monitor.view.PostMessage(kModeChanged, 0, 0);
  Pump();
  monitor.WorkerPass();
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.AllPagesReady(); }));
  EXPECT_NE(monitor.view.GetPage(0)->GetRootWindow(), before[0]);
  EXPECT_NE(monitor.view.GetPage(1)->GetRootWindow(), before[1]);
  EXPECT_EQ(monitor.view.GetDisplayCommand(), SW_HIDE) << "hidden while rebuilt";
}

TEST_F(MonitorView, AnotherHostHeightReloadsOnlyWhenTheVariantChanges) {
  struct Case {
    int height;
    bool reload;
  };
  for (const Case& c : {Case{640, false}, Case{647, true}}) {
    SCOPED_TRACE(c.height);
    Monitor other(false);
    other.hostHeight = 646;
    // The stored height is measured at creation: this view measured 600, so take 646 first.
    KnowTheMode(other.view);
    other.view.PostMessage(kShowPage, 0, 0);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return other.view.GetWorkQueue().count(kShowPage) == 1; }));
    other.WorkerPass();
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return other.view.AllPagesReady(); }));
    DeliverTimer(other.view, kHostHeightTimer);
    ASSERT_EQ(other.view.GetStoredHostHeight(), 646);
    ASSERT_FALSE(other.view.IsLargeLayout());
    other.hostHeight = c.height;
    DeliverTimer(other.view, kHostHeightTimer);
    EXPECT_EQ(other.view.GetStoredHostHeight(), c.height);
    EXPECT_EQ(other.view.IsLargeLayout(), c.reload);
    const auto queue = other.view.GetWorkQueue();
    EXPECT_EQ(queue.count(kShowPage), c.reload ? 1u : 0u);
    if (c.reload) {
      EXPECT_EQ(queue.at(kShowPage).second, 1) << "both documents loaded again";
    }
  }
}

TEST_F(MonitorView, NothingIsAcceptedWhileTheDisplayIsSuspended) {
  LoadPages();
  const auto queued = monitor.view.GetWorkQueue();
  const auto deferred = monitor.view.GetDeferred();
  monitor.view.SuspendDisplay();
  for (UINT message : {kAnalogInputsChanged, kModeChanged, kShowPage, kDigitalInputsChanged, kInfoRegisterChanged}) {
    monitor.view.PostMessage(message, 0, 0);
  }
  Pump();
  EXPECT_EQ(monitor.view.GetWorkQueue(), queued);
  EXPECT_EQ(monitor.view.GetDeferred(), deferred);
  // The suspension ends once the controller's state is shown.
  monitor.view.ResumeDisplay();
  EXPECT_TRUE(monitor.view.IsDisplaySuspended()) << "no state shown yet";
  monitor.view.SetHeaderStateCurrent(3);
  monitor.view.ResumeDisplay();
  EXPECT_FALSE(monitor.view.IsDisplaySuspended());
}

// A queued request ends the worker's pause between passes: another operation mode is loaded once the rest
// of its burst had 20 ms to come, not up to a second later.
TEST_F(MonitorView, AQueuedRequestEndsTheWorkersPauseAfterAMomentForItsBurst) {
  LoadPages();
  const int before = monitor.view.GetWorkerPasses();
  monitor.view.PostMessage(kModeChanged, 0, 0);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] {
    return monitor.view.GetWorkQueue().count(kModeChanged) == 1 &&
           monitor.clock.NextDeadline() == monitor.clock.Current() + 20;
  })) << "gathered, not yet carried out";
  monitor.clock.Advance(20);
  EXPECT_TRUE(korvel::uitest::WaitFor(
      [&] { return monitor.view.GetWorkerPasses() > before && monitor.view.GetWorkQueue().count(kModeChanged) == 0; }));
}

// Two monitors of the user (as of two controllers): one suspending its display, or closing while it is
// suspended, neither silences the other nor takes the other's own suspension from it; each monitor's update
// thread (and the widgets that ask it) hears its own monitor only.
TEST_F(MonitorView, OneMonitorsSuspensionLeavesAnotherMonitorAlone) {
  auto first = std::make_unique<Monitor>();
  Monitor second;
  first->view.SetHeaderStateCurrent(3);
  second.view.SetHeaderStateCurrent(3);
  first->view.SuspendDisplay();
  EXPECT_TRUE(first->view.IsDisplaySuspended());
  EXPECT_TRUE(first->logic->GetUpdateThread()->IsDisplaySuspended());
  EXPECT_FALSE(second.view.IsDisplaySuspended());
  EXPECT_FALSE(second.logic->GetUpdateThread()->IsDisplaySuspended());
  KnowTheMode(second.view);
  second.view.PostMessage(kShowPage, 0, 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return second.view.GetWorkQueue().count(kShowPage) == 1; }))
      << "the other monitor still takes requests";

  // The first monitor goes while its display is suspended.
  first.reset();
  EXPECT_FALSE(second.view.IsDisplaySuspended());
  second.view.SuspendDisplay();
  EXPECT_TRUE(second.view.IsDisplaySuspended());
  EXPECT_TRUE(second.logic->GetUpdateThread()->IsDisplaySuspended());
  second.view.ResumeDisplay();
  EXPECT_FALSE(second.view.IsDisplaySuspended());
  EXPECT_FALSE(second.logic->GetUpdateThread()->IsDisplaySuspended());
}

TEST_F(MonitorView, ThePagesAreShownOnce500MsAfterTheLastChange) {
  LoadPages();
  Complete(monitor.view);
  EXPECT_EQ(monitor.view.GetDisplayCommand(), SW_HIDE);
  DeliverTimer(monitor.view, kDisplayTimer);
  EXPECT_EQ(monitor.view.GetDeferred().count(kShowPages), 1u);
  EXPECT_EQ(monitor.view.GetDisplayCommand(), SW_HIDE) << "only the deferred-request timer posts it";
  DeliverTimer(monitor.view, kDeferredTimer);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.GetDisplayCommand() == SW_SHOW; }));
  EXPECT_EQ(monitor.view.GetDeferred().count(kShowPages), 0u);
  EXPECT_TRUE(monitor.view.GetCurrentPage()->IsWindowVisible());
  EXPECT_FALSE(monitor.view.GetPage(1)->IsWindowVisible());
}

TEST_F(MonitorView, AnIncompleteConfigurationKeepsThePagesHidden) {
  LoadPages();
  DeliverTimer(monitor.view, kDisplayTimer);
  DeliverTimer(monitor.view, kDeferredTimer);
  Pump();
  EXPECT_EQ(monitor.view.GetDisplayCommand(), SW_HIDE);
  EXPECT_EQ(monitor.view.GetDeferred().count(kShowPages), 1u) << "posted again by the next timer";
}

TEST_F(MonitorView, ClosingWhileTheWorkerWaitsInASendEndsPromptly) {
  LoadPages();
  monitor.view.PostMessage(kIxRChanged, 0, 0);
  Pump();
  ASSERT_EQ(monitor.view.GetWorkQueue().count(kIxRChanged), 1u);
  // The window thread does not take the send up: it is busy here, not pumping.
  monitor.clock.Advance(1000);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!monitor.view.IsWorkerSending() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  ASSERT_TRUE(monitor.view.IsWorkerSending());
  monitor.view.DestroyWindow();
  EXPECT_FALSE(monitor.view.IsWorkerRunning()) << "the worker ended; nothing was terminated";
}

class MonitorViewWithLogic : public ::testing::Test {
 protected:
  TestDevice device;
  Monitor monitor;
};

TEST(MonitorViewWrite, AWriteHoldsTheControlsLockUnlessToldNotTo) {
  // A text the user cannot write: the writer tells the user, and the presenter looks whether another
  // thread could take the control's lock at that moment.
  constexpr WORD kText = 0x3650;
  DictionaryFile file([](CParameterDictionary& d) {
    CParameterEntry entry = parameter_fixture::Plain(u"Text", kText, 0, parameter_fixture::Simple(u"STRING"), u"");
    entry.SetAccess(korvel::parameters::kAccessReadWrite);
    d.AddEntryCopy(&entry);
  });
  TestDevice device;
  device.Text(u"DictionaryFile", file.Path());
  Monitor monitor;
  ASSERT_TRUE(monitor.Init(device));
  struct Probe : korvel::common::MessagePresenter {
    explicit Probe(korvel::CRecursiveMutex& lock) : lock(lock) {}
    int Present(const korvel::common::MessageBoxRequest&) override {
      free = std::async(std::launch::async, [this] {
               const bool taken = lock.try_lock();
               if (taken) lock.unlock();
               return taken;
             }).get();
      ++shown;
      return IDOK;
    }
    korvel::CRecursiveMutex& lock;
    bool free = false;
    int shown = 0;
  } probe(monitor.lock);
  const auto previous = korvel::common::SetMessagePresenter(&probe);
  CParameterEntry edited = parameter_fixture::Plain(u"Text", kText, 0, parameter_fixture::Simple(u"STRING"), u"");
  for (WPARAM noLock : {WPARAM{0}, WPARAM{1}}) {
    SCOPED_TRACE(noLock);
    EXPECT_EQ(monitor.view.SendMessage(kWriteValue, noLock, reinterpret_cast<LPARAM>(&edited)), 0);
    EXPECT_EQ(probe.free, noLock != 0);
  }
  EXPECT_EQ(probe.shown, 2);
  korvel::common::RestoreMessagePresenter(previous);
  EXPECT_EQ(monitor.view.SendMessage(kWriteValue, 1, 0), 0) << "nothing to write";
}

TEST(MonitorViewWrite, AnEnteredValueReachesTheDevice) {
  TestDevice device;
  Monitor monitor;
  ASSERT_TRUE(monitor.Init(device));
  CParameterEntry edited;
  monitor.logic->GetConnected(kMonitorAnalogFunction)->WithEntry([&](CParameterEntry& entry) {
    edited.CopyFrom(entry);
    return true;
  });
  const BYTE value = 1;
  ASSERT_TRUE(edited.SetValueFromData(&value, 1));
  fdt_test::ClearLog(device.dtm);
  EXPECT_EQ(monitor.view.SendMessage(kWriteValue, 0, reinterpret_cast<LPARAM>(&edited)), 1);
  EXPECT_EQ(device.LogOf(u"Model.WriteValue"), (std::vector<std::u16string>{u"Model.WriteValue 4020/3 1"}));
}

TEST_F(MonitorViewWithLogic, ALinkIsAnOwnedCopyOpenedThroughTheDtm) {
  ASSERT_TRUE(monitor.Init(device));
  monitor.view.PostMessage(kOpenLink, 0,
                           reinterpret_cast<LPARAM>(new std::u16string(u"properties://controller/enable")));
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return !device.LogOf(u"ShowPropertiesDialog").empty(); }));
  EXPECT_EQ(device.LogOf(u"ShowPropertiesDialog"),
            (std::vector<std::u16string>{u"ShowPropertiesDialog properties://controller/enable"}));
  // The footer's "Properties" opens them at their start.
  monitor.view.GetFooter()->OnProperties();
  EXPECT_EQ(device.LogOf(u"ShowPropertiesDialog").back(), u"ShowPropertiesDialog ");
}

TEST_F(MonitorViewWithLogic, TheContextMenuStoresTheParametersAndAsksForHelp) {
  ASSERT_TRUE(monitor.Init(device));
  device.Answer(u"SaveAllParameters", 1);
  {
    korvel::uitest::UiScript script;
    script.OnPopupMenu(kStoreParametersCommand);
    monitor.view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(monitor.view.GetSafeHwnd()), MAKELPARAM(20, 20));
  }
  EXPECT_EQ(device.LogOf(u"SaveAllParameters").size(), 1u);
  {
    korvel::uitest::UiScript script;
    script.OnPopupMenu(kHelpCommand);
    monitor.view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(monitor.view.GetSafeHwnd()), MAKELPARAM(20, 20));
  }
  EXPECT_EQ(device.LogOf(u"ShowHelp").size(), 1u);
  {
    korvel::uitest::UiScript script;
    script.OnPopupMenu(0);
    monitor.view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(monitor.view.GetSafeHwnd()), MAKELPARAM(20, 20));
  }
  EXPECT_EQ(device.LogOf(u"SaveAllParameters").size(), 1u) << "dismissed: nothing";
}

}  // namespace
