// Handles of the interface layer: values from 0x10001, reuse of released positions, sharing per owner key,
// and a map that stays consistent while several threads open and close handles.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "comm/framework/core/LayerManagerBase.h"
#include "comm/interfaces/core/HandleRegistrationMap_I.h"
#include "comm/interfaces/core/InterfaceBase.h"
#include "comm/interfaces/core/PortBase.h"

using namespace korvel::comm;

namespace {

class CNamedPort : public CPortBase {
 public:
  explicit CNamedPort(const CStdStr<WCHAR>& name) { m_sPortName = name; }
  CNamedPort(const CNamedPort& other) = default;
  CPortBase* Clone() override { return new CNamedPort(*this); }
};

class CNamedInterface : public CInterfaceBase {
 public:
  explicit CNamedInterface(const CStdStr<WCHAR>& name) { m_sName = name; }
  CNamedInterface(const CNamedInterface& other) : CInterfaceBase(other) {}
  CInterfaceBase* Clone() override { return new CNamedInterface(*this); }
};

// A port whose copy cannot be made.
class CUncopyablePort : public CNamedPort {
 public:
  using CNamedPort::CNamedPort;
  CPortBase* Clone() override { return nullptr; }
};

class HandleMap : public ::testing::Test {
 protected:
  CHandleRegistrationMap_I map_;
  CNamedInterface ipc_{u"IPC"};
  CNamedPort port0_{u"IPC0"}, port1_{u"IPC1"}, port2_{u"IPC2"};
};

}  // namespace

TEST_F(HandleMap, HandlesStartAt0x10001AndReleasedPositionsComeBack) {
  EXPECT_EQ(map_.Register(&port0_, &ipc_), 0x10001u);
  EXPECT_EQ(map_.Register(&port1_, &ipc_), 0x10002u);
  EXPECT_EQ(map_.Register(&port0_, &ipc_), 0x10001u) << "an open pair keeps its handle";

  EXPECT_EQ(map_.Release(0x10001), 1);
  EXPECT_EQ(map_.Release(0x10001), 0);
  EXPECT_EQ(map_.Lookup(0x10001, nullptr, nullptr), 0);
  CInterfaceBase* iface = nullptr;
  CPortBase* port = nullptr;
  ASSERT_EQ(map_.Lookup(0x10002, &iface, &port), 1);
  EXPECT_EQ(port->GetPortNameText(), CStdStr<WCHAR>(u"IPC1"));
  EXPECT_NE(port, &port1_) << "the handle holds its own copy";

  EXPECT_EQ(map_.Register(&port2_, &ipc_), 0x10001u);
  EXPECT_EQ(map_.GetRegistrationCount(), 2u);
  EXPECT_EQ(map_.FindHandle(&ipc_, u"IPC2"), 0x10001u);
  EXPECT_EQ(map_.FindHandle(&ipc_, u"ipc2"), 0u);
  EXPECT_EQ(map_.CountInterfaceUsers(&ipc_), 2);
  PortList open;
  std::vector<HandleCopiesRef_I> keep;
  map_.GetOpenPorts(&ipc_, &open, &keep);
  EXPECT_EQ(open.size(), 2u);
}

// Whoever holds a reference to a handle's copies keeps them when the handle is released meanwhile (the
// sanitizer build checks the use below); they go with the last reference, and the released position
// goes to the next handle with copies of its own.
TEST_F(HandleMap, CopiesLiveOnForWhoeverHoldsAReference) {
  const DWORD handle = map_.Register(&port0_, &ipc_);
  PortList open;
  std::vector<HandleCopiesRef_I> keep;
  ASSERT_TRUE(map_.GetOpenPorts(&ipc_, &open, &keep));
  ASSERT_EQ(open.size(), 1u);
  ASSERT_EQ(keep.size(), 1u);
  HandleCopiesRef_I copies = map_.GetCopies(handle);
  EXPECT_EQ(copies, keep.front());
  EXPECT_EQ(copies->GetPort(), open.front());
  const std::weak_ptr<CHandleCopies_I> watch = copies;

  ASSERT_EQ(map_.Release(handle), 1);
  EXPECT_EQ(map_.GetCopies(handle), nullptr);
  EXPECT_EQ(open.front()->GetPortNameText(), CStdStr<WCHAR>(u"IPC0"));
  EXPECT_EQ(map_.Register(&port1_, &ipc_), handle);
  EXPECT_NE(map_.GetCopies(handle), copies);
  keep.clear();
  EXPECT_FALSE(watch.expired());
  copies.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(map_.GetOpenPorts(&ipc_, &open, nullptr));
}

TEST_F(HandleMap, AFailedCopyLeavesTheHandleEmptyUntilReleased) {
  CUncopyablePort broken(u"IPC9");
  const DWORD handle = map_.Register(&broken, &ipc_);
  ASSERT_EQ(handle, 0x10001u);
  CInterfaceBase* iface = nullptr;
  CPortBase* port = nullptr;
  EXPECT_EQ(map_.Lookup(handle, &iface, &port), 1);
  EXPECT_EQ(port, nullptr);
  // The broken position is not handed to someone else before its handle is released.
  EXPECT_EQ(map_.Register(&port0_, &ipc_), 0x10002u);
  map_.Release(handle);
  EXPECT_EQ(map_.Register(&port1_, &ipc_), 0x10001u);
}

TEST_F(HandleMap, RegistrationLockIsReentrantAndReleasedByOneUnlock) {
  const DWORD handle = map_.Register(&port0_, &ipc_);
  const std::shared_ptr<CHandleRegistration_I> registration = map_.Find(handle);
  ASSERT_NE(registration, nullptr);
  EXPECT_TRUE(registration->Lock());
  EXPECT_TRUE(registration->Lock());
  std::thread([&] { EXPECT_FALSE(registration->Unlock()); }).join();
  EXPECT_TRUE(registration->Unlock());
  EXPECT_FALSE(registration->Unlock());
  EXPECT_EQ(map_.Find(0), nullptr);
}

// A thread that found a registration keeps it, with its lock, when the registration is deleted from the
// map meanwhile; the deletion waits until the thread working on the copies lets the lock go.
TEST_F(HandleMap, DeletedRegistrationLivesOnForWhoeverFoundIt) {
  const DWORD handle = map_.Register(&port0_, &ipc_);
  const std::shared_ptr<CHandleRegistration_I> found = map_.Find(handle);
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(found->Lock());
  std::atomic<bool> deleted{false};
  std::thread closer([&] {
    EXPECT_TRUE(map_.RemoveFirst(false));
    deleted = true;
  });
  // The closer cannot have deleted the copies while this thread holds the lock: they are still usable.
  CPortBase* copy = found->GetPort();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPortNameText(), CStdStr<WCHAR>(u"IPC0"));
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(found->Unlock());
  closer.join();
  EXPECT_EQ(map_.Find(handle), nullptr);
  EXPECT_EQ(map_.GetRegistrationCount(), 0u);
  EXPECT_TRUE(found->IsFree());
  EXPECT_TRUE(found->Lock()) << "the lock lives as long as the share";
  EXPECT_TRUE(found->Unlock());
  EXPECT_FALSE(map_.RemoveFirst(false));
  EXPECT_EQ(map_.Register(&port1_, &ipc_), 0x10001u) << "the positions start afresh";
}

// A close-all takes registrations out of the list from the front while other managers of the key may
// open handles: a handle opened then never carries the value of one still open further on.
TEST_F(HandleMap, HandleValuesStayUniqueAfterTheFirstRegistrationWasRemoved) {
  ASSERT_EQ(map_.Register(&port0_, &ipc_), 0x10001u);
  ASSERT_EQ(map_.Register(&port1_, &ipc_), 0x10002u);
  ASSERT_TRUE(map_.RemoveFirst(false));
  EXPECT_EQ(map_.Register(&port2_, &ipc_), 0x10001u) << "0x10002 is still open";
  CPortBase* port = nullptr;
  ASSERT_TRUE(map_.Lookup(0x10002, nullptr, &port));
  EXPECT_EQ(port->GetPortNameText(), CStdStr<WCHAR>(u"IPC1"));
}

TEST_F(HandleMap, SeveralThreadsOpenAndCloseHandlesSafely) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CNamedPort port(CStdStr<WCHAR>().Format(u"IPC%i", t));
      for (int round = 0; round < kRounds; ++round) {
        const DWORD handle = map_.Register(&port, &ipc_);
        ASSERT_GE(handle, 0x10001u);
        ASSERT_LT(handle, 0x10001u + kThreads);
        CPortBase* copy = nullptr;
        ASSERT_EQ(map_.Lookup(handle, nullptr, &copy), 1);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetPortNameText(), port.GetPortNameText()) << "a handle names one pair only";
        ASSERT_EQ(map_.Release(handle), 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(map_.GetHandles().empty());
  EXPECT_LE(map_.GetRegistrationCount(), static_cast<std::size_t>(kThreads));
}

TEST(HandleMapRegistry, ManagersOfOneOwnerKeyShareOneMap) {
  CLayerManagerBase first, second, other;
  CHandleRegistrationMap_I* map = CHandleRegistrationMap_I::Attach(1, &first);
  EXPECT_EQ(CHandleRegistrationMap_I::Attach(1, &first), map) << "attaching twice lists the manager once";
  EXPECT_EQ(CHandleRegistrationMap_I::Attach(1, &second), map);
  CHandleRegistrationMap_I* separate = CHandleRegistrationMap_I::Attach(2, &other);
  EXPECT_NE(separate, map);

  CNamedInterface ipc(u"IPC");
  CNamedPort port(u"IPC0");
  EXPECT_EQ(map->Register(&port, &ipc), 0x10001u);
  EXPECT_EQ(separate->Register(&port, &ipc), 0x10001u) << "each owner key counts from the start";

  EXPECT_EQ(CHandleRegistrationMap_I::Detach(1, &first), 1);
  EXPECT_EQ(CHandleRegistrationMap_I::Detach(1, &first), 0);
  EXPECT_EQ(CHandleRegistrationMap_I::Attach(1, &first), map) << "the map lives while a user is left";
  EXPECT_EQ(CHandleRegistrationMap_I::Detach(1, &first), 1);
  EXPECT_EQ(CHandleRegistrationMap_I::Detach(1, &second), 1);
  EXPECT_EQ(CHandleRegistrationMap_I::Detach(1, &second), 0) << "the last user took the map with it";
  EXPECT_EQ(CHandleRegistrationMap_I::Detach(2, &other), 1);
  EXPECT_EQ(CHandleRegistrationMap_I::Detach(3, &other), 0);
}

TEST(HandleMapRegistry, AttachAndDetachFromSeveralThreads) {
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      CLayerManagerBase manager;
      for (int round = 0; round < 200; ++round) {
        ASSERT_NE(CHandleRegistrationMap_I::Attach(static_cast<OwnerKey>(t % 2), &manager), nullptr);
        ASSERT_EQ(CHandleRegistrationMap_I::Detach(static_cast<OwnerKey>(t % 2), &manager), 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  CLayerManagerBase probe;
  EXPECT_EQ(CHandleRegistrationMap_I::Detach(0, &probe), 0);
}
