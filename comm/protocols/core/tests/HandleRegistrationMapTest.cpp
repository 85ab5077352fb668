// The protocol layer's handle map: values from 0x20001 tied to list positions, reuse of released
// positions, one map for all managers of an owner key, values kept unique after registrations were
// removed, and open, close and look-up from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/protocols/core/HandleRegistrationMap_PS.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::protocols::testing;

namespace {

// Counts the stacks alive, copies included.
class CountedStack : public TestV2Stack {
 public:
  CountedStack() { ++alive; }
  CountedStack(const CountedStack& other) : TestV2Stack(other) { ++alive; }
  ~CountedStack() override { --alive; }
  CProtocolStackBase* Clone() override { return new CountedStack(*this); }
  static inline std::atomic<int> alive{0};
};

// Serial ports of the RS232 interface, open in one interface manager: real interface handles to route to.
class OpenPorts {
 public:
  explicit OpenPorts(int count) {
    manager.I_InitInterface(u"RS232", nullptr);
    for (int i = 0; i < count; ++i) {
      ptys.push_back(std::make_unique<V2PtyPeer>());
      const CStdStr<WCHAR> path = korvel::testing::Wide(ptys.back()->PortPath());
      CZubRs232Hndl::AddPortName(path);
      paths.push_back(path);
    }
    manager.I_InitInterface(u"RS232", nullptr);
    for (const auto& path : paths) handles.push_back(manager.I_OpenInterfacePort(u"RS232", path, nullptr));
  }
  ~OpenPorts() {
    for (DWORD handle : handles) manager.I_CloseInterfacePort(handle, nullptr);
    for (const auto& path : paths) CZubRs232Hndl::RemovePortName(path);
  }
  CInterfaceManager manager{0x5150};
  std::vector<std::unique_ptr<V2PtyPeer>> ptys;
  std::vector<CStdStr<WCHAR>> paths;
  std::vector<DWORD> handles;
};

class HandleMapTest : public ::testing::Test {
 protected:
  void SetUp() override { map = CHandleRegistrationMap_PS::Attach(OwnerKeyOf(this), &user); }
  void TearDown() override { CHandleRegistrationMap_PS::Detach(OwnerKeyOf(this), &user); }

  CLayerManagerBase user;
  CHandleRegistrationMap_PS* map = nullptr;
  CountedStack prototype;
};

}  // namespace

TEST_F(HandleMapTest, HandlesFrom0x20001AndReuseOfReleasedPositions) {
  OpenPorts ports(3);
  ASSERT_EQ(std::count(ports.handles.begin(), ports.handles.end(), 0u), 0);
  prototype.SetOwnerKey(OwnerKeyOf(this));
  const int before = CountedStack::alive;
  EXPECT_EQ(map->RegisterInterfaceRoute(&prototype, &ports.manager, ports.handles[0]), 0x20001u);
  EXPECT_EQ(map->RegisterInterfaceRoute(&prototype, &ports.manager, ports.handles[1]), 0x20002u);
  EXPECT_EQ(CountedStack::alive, before + 2);
  // The same stack on the same interface handle: the same handle, no new copy.
  EXPECT_EQ(map->RegisterInterfaceRoute(&prototype, &ports.manager, ports.handles[0]), 0x20001u);
  EXPECT_EQ(CountedStack::alive, before + 2);
  // Another stack (another owner key) on the same port is another combination.
  CountedStack other;
  other.SetOwnerKey(1);
  EXPECT_EQ(map->RegisterInterfaceRoute(&other, &ports.manager, ports.handles[0]), 0x20003u);

  EXPECT_TRUE(map->Release(0x20001));
  EXPECT_FALSE(map->Release(0x20001));
  EXPECT_EQ(CountedStack::alive, before + 1 + 3 - 1) << "the copy goes with its handle";
  EXPECT_FALSE(map->GetRoute(0x20001, nullptr, nullptr, nullptr));
  EXPECT_EQ(map->RegisterInterfaceRoute(&prototype, &ports.manager, ports.handles[2]), 0x20001u);

  CProtocolStackBase* stack = nullptr;
  CInterfaceManager* manager = nullptr;
  DWORD interfaceHandle = 0;
  ASSERT_TRUE(map->GetInterfaceRoute(0x20001, &stack, &manager, &interfaceHandle));
  EXPECT_NE(stack, &prototype);
  EXPECT_TRUE(stack->IsSameProtocolStack(&prototype));
  EXPECT_EQ(manager, &ports.manager);
  EXPECT_EQ(interfaceHandle, ports.handles[2]);
  EXPECT_FALSE(map->GetDeviceRoute(0x20001, nullptr, nullptr, nullptr));
  EXPECT_EQ(map->RegisterInterfaceRoute(nullptr, &ports.manager, ports.handles[2]), 0u);
  EXPECT_EQ(map->RegisterInterfaceRoute(&prototype, nullptr, ports.handles[2]), 0u);
}

TEST_F(HandleMapTest, DeviceRouteAndFreeRegistrations) {
  CLayerManagerBase devices;
  const DWORD handle = map->RegisterDeviceRoute(&prototype, &devices, 0x30001);
  ASSERT_EQ(handle, 0x20001u);
  EXPECT_EQ(map->RegisterDeviceRoute(&prototype, &devices, 0x30001), handle);
  CLayerManagerBase* manager = nullptr;
  DWORD lower = 0;
  ASSERT_TRUE(map->GetRoute(handle, nullptr, &manager, &lower));
  EXPECT_EQ(manager, &devices);
  EXPECT_EQ(lower, 0x30001u);
  EXPECT_FALSE(map->GetInterfaceRoute(handle, nullptr, nullptr, nullptr));
  ASSERT_TRUE(map->Release(handle));
  EXPECT_FALSE(map->GetRoute(handle, nullptr, nullptr, nullptr));
  EXPECT_EQ(map->GetRegistrationCount(), 1u) << "a released registration stays in the list, free";
  EXPECT_FALSE(map->GetRoute(0, nullptr, nullptr, nullptr));
}

TEST_F(HandleMapTest, ManagersOfOneKeyShareTheMapUntilTheLastGoes) {
  const OwnerKey key = OwnerKeyOf(&prototype);
  CLayerManagerBase first;
  CLayerManagerBase second;
  CHandleRegistrationMap_PS* shared = CHandleRegistrationMap_PS::Attach(key, &first);
  ASSERT_EQ(CHandleRegistrationMap_PS::Attach(key, &second), shared);
  EXPECT_NE(shared, map) << "another key, another map";
  CLayerManagerBase devices;
  const int before = CountedStack::alive;
  const DWORD handle = shared->RegisterDeviceRoute(&prototype, &devices, 0x30001);
  ASSERT_EQ(handle, 0x20001u);
  EXPECT_TRUE(CHandleRegistrationMap_PS::Detach(key, &first));
  EXPECT_FALSE(CHandleRegistrationMap_PS::Detach(key, &first)) << "no longer a user";
  EXPECT_TRUE(shared->GetRoute(handle, nullptr, nullptr, nullptr)) << "still valid for the other manager";
  EXPECT_EQ(CountedStack::alive, before + 1);
  EXPECT_TRUE(CHandleRegistrationMap_PS::Detach(key, &second));
  EXPECT_EQ(CountedStack::alive, before) << "the last manager takes registrations and copies along";
  EXPECT_FALSE(CHandleRegistrationMap_PS::Detach(key, &second));
  // A pointer-wide key: keys that differ only above 32 bits name different maps.
  if constexpr (sizeof(OwnerKey) > 4) {
    const OwnerKey low = 0x1234;
    const OwnerKey high = low | (OwnerKey{1} << 40);
    CHandleRegistrationMap_PS* a = CHandleRegistrationMap_PS::Attach(low, &first);
    CHandleRegistrationMap_PS* b = CHandleRegistrationMap_PS::Attach(high, &first);
    EXPECT_NE(a, b);
    CHandleRegistrationMap_PS::Detach(low, &first);
    CHandleRegistrationMap_PS::Detach(high, &first);
  }
}

// After registrations were taken out of the list, a position's value may still be carried further on;
// no two registrations in use ever carry the same value.
TEST_F(HandleMapTest, HandleValuesStayUniqueAfterRemovals) {
  CLayerManagerBase devices;
  auto open = [&](DWORD device) { return map->RegisterDeviceRoute(&prototype, &devices, device); };
  auto expectUnique = [&] {
    const auto handles = map->GetHandles();
    EXPECT_EQ(std::set<DWORD>(handles.begin(), handles.end()).size(), handles.size());
    for (DWORD handle : handles) EXPECT_GE(handle, 0x20001u);
  };
  ASSERT_EQ(open(1), 0x20001u);
  ASSERT_EQ(open(2), 0x20002u);
  ASSERT_EQ(open(3), 0x20003u);
  ASSERT_TRUE(map->Remove(0x20001));
  // Appended at position 2, whose value 0x20003 is still in use.
  const DWORD fourth = open(4);
  EXPECT_EQ(fourth, 0x20001u);
  expectUnique();
  ASSERT_TRUE(map->Release(0x20002));
  // The free registration at position 0 would carry 0x20001, which the fourth holds.
  const DWORD fifth = open(5);
  EXPECT_EQ(fifth, 0x20002u);
  expectUnique();
  // Every handle still routes to its own device handle.
  for (const auto& [handle, device] : std::vector<std::pair<DWORD, DWORD>>{{0x20003, 3}, {fourth, 4}, {fifth, 5}}) {
    DWORD lower = 0;
    ASSERT_TRUE(map->GetDeviceRoute(handle, nullptr, nullptr, &lower));
    EXPECT_EQ(lower, device);
  }
  EXPECT_FALSE(map->Remove(0x20009));
}

// Several threads open, use and close handles while others look them up and close them: every open
// gets a handle no other registration in use carries, a copy is never freed under the thread that
// holds its handle's lock, and nothing leaks or races (run under the sanitizer build as well).
TEST_F(HandleMapTest, ConcurrentOpenCloseAndLookUp) {
  CLayerManagerBase devices;
  std::atomic<bool> stop{false};
  std::atomic<int> duplicates{0};
  std::atomic<int> lostCopies{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Another manager of the same key attaches and detaches meanwhile.
      CLayerManagerBase manager;
      for (int i = 0; i < 300; ++i) {
        CHandleRegistrationMap_PS* same = CHandleRegistrationMap_PS::Attach(OwnerKeyOf(this), &manager);
        if (same != map) ++duplicates;
        const DWORD handle = map->RegisterDeviceRoute(&prototype, &devices, static_cast<DWORD>(t * 1000 + i + 1));
        auto registration = map->Find(handle);
        if (registration != nullptr && registration->Lock()) {
          CProtocolStackBase* stack = nullptr;
          // Under the handle's lock the copy stays, unless a closer released the handle before.
          if (map->GetRouteOf(*registration, handle, &stack, nullptr, nullptr)) {
            CStdStr<WCHAR> name;
            if (stack == nullptr || !stack->GetName(&name)) ++lostCopies;
          }
          registration->Unlock();
        }
        map->Release(handle);
        CHandleRegistrationMap_PS::Detach(OwnerKeyOf(this), &manager);
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop) {
      const auto handles = map->GetHandles();
      if (std::set<DWORD>(handles.begin(), handles.end()).size() != handles.size()) ++duplicates;
      for (DWORD handle : handles) {
        CLayerManagerBase* manager = nullptr;
        map->GetRoute(handle, nullptr, &manager, nullptr);
      }
      if (!handles.empty()) map->Release(handles.back());
    }
  });
  for (int t = 0; t < 4; ++t) threads[t].join();
  stop = true;
  threads.back().join();
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(lostCopies, 0);
  EXPECT_TRUE(map->GetHandles().empty());
}
