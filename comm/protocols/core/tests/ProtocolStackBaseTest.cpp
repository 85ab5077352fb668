// The protocol stack base through a small serial V2 stack: one interface manager for all interfaces,
// name lists without repeats, copies for handles, the command catalogue and the refusals.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "comm/interfaces/manager/InterfacePlugInWatch.h"
#include "platform/system/clock.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/ManualTime.h"

using namespace korvel::comm;
using namespace korvel::protocols::testing;

TEST(ProtocolStackBase, InterfacesShareOneManagerAndUnsupportedOnesAreRefused) {
  TestV2Stack stack;
  stack.SetOwnerKey(OwnerKeyOf(&stack));
  EXPECT_FALSE(stack.InitInterface(u"CAN", nullptr));
  EXPECT_TRUE(stack.GetInterfaceManagers().empty()) << "the manager made for it is gone again";
  EXPECT_TRUE(stack.InitInterface(u"", nullptr));
  EXPECT_TRUE(stack.InitInterface(u"RS232", nullptr));
  EXPECT_TRUE(stack.InitInterface(u"IPC", nullptr));
  ASSERT_EQ(stack.GetInterfaceManagers().size(), 1u);
  EXPECT_EQ(stack.GetInterfaceManagers().front()->GetOwnerKey(), OwnerKeyOf(&stack));

  // A second manager that also knows RS232: the name is listed once.
  auto* second = new CInterfaceManager(OwnerKeyOf(&stack));
  second->I_InitInterface(u"RS232", nullptr);
  ASSERT_TRUE(stack.AddInterfaceManager(second));
  NameList names;
  ASSERT_TRUE(stack.GetInterfaceNames(&names, nullptr));
  EXPECT_EQ(std::count(names.begin(), names.end(), CStdStr<WCHAR>(u"RS232")), 1);
  EXPECT_TRUE(stack.RemoveInterfaceManager(second));
  delete second;
  EXPECT_FALSE(stack.AddInterfaceManager(nullptr));

  CErrorInfo error;
  EXPECT_FALSE(stack.GetInterfaceNames(nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
  EXPECT_FALSE(stack.GetPortNames(u"CAN", &names, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadInterfaceName);
  EXPECT_FALSE(stack.GetModeNames(&names, nullptr));
  WORD mode = 0;
  EXPECT_FALSE(stack.GetMode(&mode, nullptr));
  EXPECT_FALSE(stack.SetMode(1, nullptr));
}

TEST(ProtocolStackBase, CopiesCarryIdentityTimeOutAndGateway) {
  TestV2Stack stack;
  stack.SetOwnerKey(77);
  stack.SetTimeout(250);
  EXPECT_FALSE(stack.CreateGateway(u"CAN"));
  EXPECT_EQ(stack.GetGateway(), nullptr);
  ASSERT_TRUE(stack.CreateGateway(u"usb"));
  std::unique_ptr<CProtocolStackBase> copy(stack.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsSameProtocolStack(&stack));
  EXPECT_EQ(copy->GetTimeout(), 250u);
  EXPECT_TRUE(copy->GetInterfaceManagers().empty());
  ASSERT_NE(copy->GetGateway(), nullptr);
  EXPECT_NE(copy->GetGateway(), stack.GetGateway());
  EXPECT_NE(dynamic_cast<CGatewayKorvelSerialV2ToUSB*>(copy->GetGateway()), nullptr);
  TestV2Stack otherKey;
  otherKey.SetOwnerKey(78);
  EXPECT_FALSE(otherKey.IsSameProtocolStack(&stack));
  EXPECT_FALSE(stack.IsSameProtocolStack(nullptr));

  EXPECT_TRUE(copy->AbortCommands(true));
  EXPECT_EQ(copy->GetGateway()->GetLockMode(), 1);
  EXPECT_EQ(stack.GetGateway()->GetLockMode(), 0) << "each copy has its own gateway";
  EXPECT_FALSE(copy->ExecuteCommand(nullptr, nullptr, 0, 0));
}

TEST(ProtocolStackBase, CommandCatalogueAsXml) {
  TestV2Stack stack;
  CStdStr<WCHAR> info;
  ASSERT_TRUE(stack.GetCommandInfo(&info));
  EXPECT_NE(info.find(u"CommandInfo"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"KORVEL SERIAL V2"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"Korvel Serial V2 Protocol"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"Korvel Serial V2 Abort Protocol"), CStdStr<WCHAR>::npos);
  EXPECT_EQ(info.find(u"KeepLock"), CStdStr<WCHAR>::npos) << "a hidden parameter is not described";
  EXPECT_FALSE(stack.GetCommandInfo(nullptr));
}

namespace {

// Device changes the test makes.
class InjectedChanges : public IDeviceNotificationSource {
 public:
  bool Register(DeviceChangeCallback callback) override {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = std::move(callback);
    registered_.notify_all();
    return true;
  }
  void Unregister() override {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = nullptr;
  }
  bool Arrival() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!registered_.wait_for(lock, std::chrono::seconds(5), [&] { return callback_ != nullptr; })) return false;
    DeviceChangeHeader header;
    callback_(kDeviceArrival, &header);
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable registered_;
  DeviceChangeCallback callback_;
};

// A serial stack that records the refreshes the watch asks for.
class WatchedStack : public TestV2Stack {
 public:
  ~WatchedStack() override { DeletePlugInWatch(); }
  bool RefreshInterface(const CStdStr<WCHAR>& name, CErrorInfo* error) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      refreshed.push_back(name);
    }
    changed.notify_all();
    return TestV2Stack::RefreshInterface(name, error);
  }
  std::size_t WaitForRefreshes(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return refreshed.size() >= count; });
    return refreshed.size();
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<CStdStr<WCHAR>> refreshed;
};

}  // namespace

// The stack registers each interface it initialises with the plug-in watch, with its own refresh delay;
// after a device change the watch has the stack refresh every registered interface, and the name list
// is refreshed before it is given out. Copies for handles have no watch.
TEST(ProtocolStackBase, PlugInWatchRefreshesTheStacksInterfaces) {
  auto* changes = new InjectedChanges;
  std::unique_ptr<IDeviceNotificationSource> source(changes);
  korvel::system::ManualClock clock;
  WatchedStack stack;
  stack.CreatePlugInWatch(
      30, [&source] { return std::move(source); }, &clock);
  ASSERT_NE(stack.GetPlugInWatch(), nullptr);
  EXPECT_EQ(stack.GetPlugInWatch()->GetSettleDelay(), 30u);
  ASSERT_TRUE(stack.InitInterface(u"RS232", nullptr));
  ASSERT_TRUE(stack.InitInterface(u"USB", nullptr));
  ASSERT_TRUE(changes->Arrival());
  // The watch settles and polls on its clock, which moves on whenever it waits.
  ASSERT_EQ(korvel::testing::RunAdvancing(clock, [&] { return stack.WaitForRefreshes(2); }), 2u);
  {
    std::lock_guard<std::mutex> lock(stack.mutex);
    EXPECT_EQ(stack.refreshed, (std::vector<CStdStr<WCHAR>>{u"RS232", u"USB"}));
  }
  NameList names;
  ASSERT_TRUE(stack.GetInterfaceNames(&names, nullptr));
  EXPECT_EQ(stack.WaitForRefreshes(4), 4u);
  std::unique_ptr<CProtocolStackBase> copy(stack.Clone());
  EXPECT_EQ(copy->GetPlugInWatch(), nullptr);
}
