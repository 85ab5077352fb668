// The plug-in watch with a notification source the test drives and a manual clock that moves on while the
// watch waits: bursts are reported once per watched name after the settle delay, only changes of device
// interfaces and ports count, and a change that comes as the watch starts is not lost.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "comm/interfaces/manager/InterfacePlugInWatch.h"
#include "platform/system/clock.h"
#include "platform/system/time.h"
#include "testing/support/ManualTime.h"

namespace {

using korvel::comm::DeviceChangeHeader;
using korvel::comm::kDeviceArrival;
using korvel::comm::kDeviceRemoveComplete;

class FakeSource : public korvel::comm::IDeviceNotificationSource {
 public:
  // A device that arrives the moment the receiver registers, before the watch's worker has run.
  bool arrivalOnRegister = false;

  bool Register(korvel::comm::DeviceChangeCallback callback) override {
    std::lock_guard<std::mutex> lock(mutex);
    this->callback = std::move(callback);
    if (arrivalOnRegister) {
      DeviceChangeHeader header;
      header.deviceType = korvel::comm::kDeviceTypeInterface;
      this->callback(kDeviceArrival, &header);
    }
    return true;
  }
  void Unregister() override {
    std::lock_guard<std::mutex> lock(mutex);
    callback = nullptr;
  }
  void Inject(DWORD event, DWORD deviceType = korvel::comm::kDeviceTypeInterface) {
    std::lock_guard<std::mutex> lock(mutex);
    DeviceChangeHeader header;
    header.deviceType = deviceType;
    if (callback) callback(event, &header);
  }
  std::mutex mutex;
  korvel::comm::DeviceChangeCallback callback;
};

class Listener : public korvel::comm::IInterfaceRescanListener {
 public:
  explicit Listener(korvel::system::Clock& clock) : clock_(clock) {}
  bool RescanInterface(const CStdStr<WCHAR>& name) override {
    std::function<void()> during;
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back({name, clock_.Tick()});
      during = std::exchange(duringRescan, nullptr);
      changed.notify_all();
    }
    if (during) during();
    return true;
  }
  // Waits (bounded) until at least `count` calls were made; returns the calls seen.
  std::size_t WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, limit, [&] { return calls.size() >= count; });
    return calls.size();
  }
  struct Call {
    CStdStr<WCHAR> name;
    DWORD tick;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Call> calls;
  std::function<void()> duringRescan;  // run once, inside the next rescan

 private:
  korvel::system::Clock& clock_;
};

class PlugInWatchTest : public ::testing::Test {
 protected:
  PlugInWatchTest() { watch.CreateThread(); }
  // Waits (bounded) for `count` rescans while the clock moves on whenever the watch waits.
  std::size_t RescansAfterSettling(std::size_t count) {
    return korvel::testing::RunAdvancing(clock, [&] { return listener.WaitFor(count); });
  }
  // The receiver watches from the moment it exists: its owner is set before it registers.
  void ExpectWatching() { ASSERT_NE(watch.GetThread()->GetWindow()->GetOwner(), nullptr); }

  korvel::system::ManualClock clock{0xFFFFFF00u};
  FakeSource* source = nullptr;
  bool arrivalOnRegister = false;
  Listener listener{clock};
  CInterfacePlugInWatch watch{&listener, 100,
                              [this] {
                                auto made = std::make_unique<FakeSource>();
                                made->arrivalOnRegister = arrivalOnRegister;
                                source = made.get();
                                return made;
                              },
                              &clock};
};

TEST_F(PlugInWatchTest, BurstIsReportedOncePerNameAfterTheSettleDelay) {
  ASSERT_EQ(watch.AddInterfaceName(u"USB"), 1);
  ASSERT_EQ(watch.AddInterfaceName(u"RS232"), 1);
  ExpectWatching();
  const DWORD first = clock.Tick();
  for (int i = 0; i < 5; ++i) source->Inject(i % 2 == 0 ? kDeviceArrival : kDeviceRemoveComplete);
  ASSERT_EQ(RescansAfterSettling(2), 2u);
  {
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(listener.calls[0].name, CStdStr<WCHAR>(u"USB"));
    EXPECT_EQ(listener.calls[1].name, CStdStr<WCHAR>(u"RS232"));
    const DWORD after = korvel::system::TickDiff(listener.calls[0].tick, first);
    EXPECT_GT(after, 100u);
    EXPECT_LE(after, 200u) << "at the first poll after the settle delay";
  }
  // A later change is a new burst: exactly two more calls, so the first burst made only two.
  source->Inject(kDeviceRemoveComplete, korvel::comm::kDeviceTypePort);
  EXPECT_EQ(RescansAfterSettling(4), 4u);
  EXPECT_EQ(watch.Stop(), 1);
  EXPECT_EQ(listener.calls.size(), 4u);
}

TEST_F(PlugInWatchTest, ChangeDuringARescanIsReportedAgain) {
  ASSERT_EQ(watch.AddInterfaceName(u"USB"), 1);
  ExpectWatching();
  listener.duringRescan = [this] { source->Inject(kDeviceArrival); };
  source->Inject(kDeviceArrival);
  EXPECT_EQ(RescansAfterSettling(2), 2u);
}

// A device plugged in just as the watch starts (the source reports it while the receiver registers,
// before the worker has run) is reported like any other.
TEST_F(PlugInWatchTest, ChangeAsTheWatchStartsIsReported) {
  arrivalOnRegister = true;
  ASSERT_EQ(watch.AddInterfaceName(u"USB"), 1);
  EXPECT_TRUE(watch.GetThread()->GetWindow()->IsPending());
  EXPECT_EQ(RescansAfterSettling(1), 1u);
}

TEST_F(PlugInWatchTest, SameNameTwiceIsWatchedOnceWithOneThread) {
  ASSERT_EQ(watch.AddInterfaceName(u"USB"), 1);
  CInterfacePlugInThread* thread = watch.GetThread();
  ASSERT_EQ(watch.AddInterfaceName(u"USB"), 1);
  EXPECT_EQ(watch.GetThread(), thread);
  int position = -1;
  EXPECT_EQ(watch.FindInterfaceName(u"USB", &position), 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(watch.FindInterfaceName(u"usb", &position), 0);
  ExpectWatching();
  source->Inject(kDeviceArrival);
  EXPECT_EQ(RescansAfterSettling(1), 1u);
}

TEST_F(PlugInWatchTest, EmptyNameListStopsARunningThread) {
  EXPECT_EQ(watch.Update(), 1);  // no names, thread idle: Stop's answer for an idle thread
  ASSERT_EQ(watch.AddInterfaceName(u"USB"), 1);
  EXPECT_TRUE(watch.GetThread()->IsRunning());
  EXPECT_EQ(watch.Stop(), 1);
  EXPECT_FALSE(watch.GetThread()->IsRunning());
  EXPECT_EQ(watch.GetThread()->GetWindow(), nullptr);
}

TEST(PlugInWndTest, OnlyArrivalsAndRemovalsOfInterfacesAndPortsWithAnOwnerArePending) {
  CInterfacePlugInWnd window;
  DeviceChangeHeader header;
  window.OnDeviceChange(kDeviceArrival, &header);
  EXPECT_FALSE(window.IsPending()) << "no owner yet";

  CInterfacePlugInWatch owner(nullptr);
  window.SetOwner(&owner);
  struct Case {
    DWORD event;
    DWORD type;
    bool withHeader;
    bool pending;
  };
  const Case cases[] = {
      {kDeviceArrival, korvel::comm::kDeviceTypeVolume, true, false},
      {0x0007, korvel::comm::kDeviceTypeInterface, true, false},
      {kDeviceArrival, korvel::comm::kDeviceTypeInterface, false, false},
      {kDeviceArrival, korvel::comm::kDeviceTypeInterface, true, true},
      {kDeviceArrival, korvel::comm::kDeviceTypePort, true, true},
      {kDeviceRemoveComplete, korvel::comm::kDeviceTypeInterface, true, true},
  };
  for (const auto& c : cases) {
    window.ClearPending();
    header.deviceType = c.type;
    EXPECT_EQ(window.OnDeviceChange(c.event, c.withHeader ? &header : nullptr), 0);
    EXPECT_EQ(window.IsPending(), c.pending) << std::hex << c.event << " type " << c.type;
  }
  EXPECT_EQ(window.GetChangeKind(), 0u);  // the last one was a removal
}

TEST(PlugInWatchListenerTest, NotifyListenerReportsTheLastResult) {
  CInterfacePlugInWatch noListener(nullptr);
  EXPECT_EQ(noListener.NotifyListener(), 1);          // no names
  EXPECT_EQ(noListener.AddInterfaceName(u"USB"), 0);  // no thread to start
  EXPECT_EQ(noListener.NotifyListener(), 0);
}

}  // namespace

namespace {

// The machine's udev monitor: the watch starts and stops on it without waiting for a device change
// (where the system refuses a netlink monitor, the registration reports it and nothing is watched).
TEST(UdevPlugInWatchTest, StartsAndStopsOnTheSystemMonitor) {
  Listener listener{korvel::system::Clock::Real()};
  CInterfacePlugInWatch watch(&listener);
  ASSERT_EQ(watch.CreateThread(), 1);
  EXPECT_EQ(watch.AddInterfaceName(u"USB"), 1);
  EXPECT_EQ(watch.Stop(), 1);
  EXPECT_FALSE(watch.GetThread()->IsRunning());
}

}  // namespace
