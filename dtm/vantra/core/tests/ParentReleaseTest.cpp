// The device DTM's protocol stack layer while another thread lets its parent channel go or cancels its
// calls: a call that is in the parent keeps it alive until the call ends, a call after the release reaches
// no parent, and a cancel reaches the transfers of the device's own calls alone.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/drivers/core/TransferCancel.h"
#include "dtm/vantra/core/ProtocolStackManagerWrapper.h"

namespace vantra_core_tests {
namespace {

// What the test sees of its parent; it outlives the parent, so the parent's end can be seen.
struct ParentState {
  std::mutex lock;
  std::condition_variable changed;
  int calls = 0;
  int inCalls = 0;
  int cancelledCalls = 0;  // calls whose thread was cancelled when they were let go
  bool inCall = false;
  bool open = false;
  bool gone = false;
  bool goneInCall = false;
};

// A parent channel whose every method waits in the call until the test opens it, and which notes whether
// it was destroyed while a call was in it. Counted references as any COM object.
class HoldingParent final : public IPrivateCommunication {
 public:
  explicit HoldingParent(std::shared_ptr<ParentState> state) : state_(std::move(state)) {}
  ~HoldingParent() {
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->gone = true;
    state_->goneInCall = state_->inCall;
    state_->changed.notify_all();
  }

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPrivateCommunication)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IPrivateCommunication*>(this);
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHOD(PS_GetProtocolStack)(BSTR, ULONG*, LONG*) override { return Hold(); }
  STDMETHOD(PS_OpenProtocolStack)(BSTR, BSTR, BSTR, ULONG*, LONG*) override { return Hold(); }
  STDMETHOD(PS_CloseProtocolStack)(LONG, ULONG*) override { return Hold(); }
  STDMETHOD(PS_CloseAllProtocolStacks)(ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetKeyHandle)(BSTR, BSTR, BSTR, ULONG*, LONG*) override { return Hold(); }
  STDMETHOD(PS_GetDefaultProtocolStackSettings)(BSTR, BSTR, BSTR, ULONG*, ULONG*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_IsProtocolStackNameSupported)(BSTR, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetErrorInfo)(ULONG, BSTR*) override { return Hold(); }
  STDMETHOD(PS_GetDriverInfo)(BSTR*, BSTR*) override { return Hold(); }
  STDMETHOD(PS_GetProtocolStackNameSelection)(LONG, BSTR*, LONG*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetInterfaceNameSelection)(BSTR, LONG, BSTR*, LONG*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetPortNameSelection)(BSTR, BSTR, LONG, BSTR*, LONG*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetBaudrateSelection)(BSTR, BSTR, BSTR, LONG, ULONG*, LONG*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetProtocolStackModeSelection)(BSTR, LONG, BSTR*, LONG*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetProtocolStackSettings)(LONG, ULONG*, ULONG*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_SetProtocolStackSettings)(LONG, ULONG, ULONG, LONG, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetProtocolStackMode)(LONG, USHORT*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_SetProtocolStackMode)(LONG, USHORT, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetProtocolStackName)(LONG, BSTR*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetInterfaceName)(LONG, BSTR*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_GetPortName)(LONG, BSTR*, ULONG*) override { return Hold(); }
  STDMETHOD(PS_ExecuteCommand)(BSTR*, LONG, LONG) override { return Hold(); }
  STDMETHOD(PS_GetCommands)(LONG, LONG, BSTR*) override { return Hold(); }
  STDMETHOD(PS_AbortCommands)(LONG, VARIANT_BOOL) override { return Hold(); }

 private:
  // Waits until the test opens the parent; a failing answer, which each of the wrapper's calls takes as the
  // end of its work. Uses only the state after the wait, which outlives the parent.
  HRESULT Hold() {
    const std::shared_ptr<ParentState> state = state_;
    std::unique_lock<std::mutex> lock(state->lock);
    ++state->calls;
    ++state->inCalls;
    state->inCall = true;
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return state->open; });
    if (korvel::comm::CTransferCancel::IsCancelled()) ++state->cancelledCalls;
    state->inCall = --state->inCalls > 0;
    return E_FAIL;
  }

  std::shared_ptr<ParentState> state_;
  std::atomic<ULONG> references_{1};
};

struct Row {
  const char* name;
  std::function<void(CProtocolStackManagerWrapper&)> call;
};

const Row kRows[] = {
    {"OpenProtocolStack", [](auto& w) { w.PS_OpenProtocolStack(u"S", u"I", u"P", nullptr); }},
    {"GetProtocolStack", [](auto& w) { w.PS_OpenProtocolStack(u"S", u"", u"", nullptr); }},
    {"CloseProtocolStack", [](auto& w) { w.PS_CloseProtocolStack(1, nullptr); }},
    {"CloseAllProtocolStacks", [](auto& w) { w.PS_CloseAllProtocolStacks(nullptr); }},
    {"GetKeyHandle",
     [](auto& w) {
       std::uint32_t handle = 0;
       w.PS_GetKeyHandle(u"S", u"I", u"P", &handle, nullptr);
     }},
    {"IsProtocolStackNameSupported", [](auto& w) { w.PS_IsProtocolStackNameSupported(u"S", nullptr); }},
    {"GetDefaultProtocolStackSettings",
     [](auto& w) { w.PS_GetDefaultProtocolStackSettings(u"S", u"I", u"P", nullptr, nullptr, nullptr); }},
    {"GetProtocolStackNameSelection",
     [](auto& w) {
       CNameList names;
       w.PS_GetProtocolStackNameSelection(&names, nullptr);
     }},
    {"GetProtocolStackModeSelection",
     [](auto& w) {
       CNameList names;
       w.PS_GetProtocolStackModeSelection(u"S", &names, nullptr);
     }},
    {"GetInterfaceNameSelection",
     [](auto& w) {
       CNameList names;
       w.PS_GetInterfaceNameSelection(u"S", &names, nullptr);
     }},
    {"GetPortNameSelection",
     [](auto& w) {
       CNameList names;
       w.PS_GetPortNameSelection(u"S", u"I", &names, nullptr);
     }},
    {"GetBaudrateSelection",
     [](auto& w) {
       CBaudrateList rates;
       w.PS_GetBaudrateSelection(u"S", u"I", u"P", &rates, nullptr);
     }},
    {"GetProtocolStackSettings", [](auto& w) { w.PS_GetProtocolStackSettings(1, nullptr, nullptr, nullptr); }},
    {"SetProtocolStackSettings", [](auto& w) { w.PS_SetProtocolStackSettings(1, 9600, 500, FALSE, nullptr); }},
    {"GetProtocolStackMode",
     [](auto& w) {
       std::uint16_t mode = 0;
       w.PS_GetProtocolStackMode(1, &mode, nullptr);
     }},
    {"SetProtocolStackMode", [](auto& w) { w.PS_SetProtocolStackMode(1, 0, nullptr); }},
    {"GetProtocolStackName",
     [](auto& w) {
       CStdStr<WCHAR> name;
       w.PS_GetProtocolStackName(1, &name, nullptr);
     }},
    {"GetInterfaceName",
     [](auto& w) {
       CStdStr<WCHAR> name;
       w.PS_GetInterfaceName(1, &name, nullptr);
     }},
    {"GetPortName",
     [](auto& w) {
       CStdStr<WCHAR> name;
       w.PS_GetPortName(1, &name, nullptr);
     }},
    {"ExecuteCommand",
     [](auto& w) {
       CCommand_PS command;
       w.PS_ExecuteCommand(&command, 1, 0);
     }},
    {"GetCommands",
     [](auto& w) {
       CStdStr<WCHAR> info;
       w.PS_GetCommands(1, 0, &info);
     }},
    {"AbortCommands", [](auto& w) { w.PS_AbortCommands(1, TRUE); }},
};

TEST(ParentRelease, ACallInTheParentKeepsItAliveAndACallAfterTheReleaseReachesNoParent) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    auto state = std::make_shared<ParentState>();
    CProtocolStackManagerWrapper wrapper;
    auto* parent = new HoldingParent(state);
    ASSERT_TRUE(wrapper.SetCommunication(parent));
    parent->Release();  // the wrapper's reference is the only one

    std::thread caller([&] { row.call(wrapper); });
    {
      std::unique_lock<std::mutex> lock(state->lock);
      state->changed.wait(lock, [&] { return state->inCall; });
    }
    // The device DTM lets its parent channel go while the call waits in it.
    EXPECT_TRUE(wrapper.ReleaseCommunication());
    {
      std::lock_guard<std::mutex> lock(state->lock);
      EXPECT_FALSE(state->gone) << "the parent was destroyed under the call";
      state->open = true;
      state->changed.notify_all();
    }
    caller.join();
    {
      std::lock_guard<std::mutex> lock(state->lock);
      EXPECT_FALSE(state->goneInCall);
      EXPECT_TRUE(state->gone) << "the call kept its reference to the parent";
      EXPECT_EQ(state->calls, 1);
    }

    row.call(wrapper);
    std::lock_guard<std::mutex> lock(state->lock);
    EXPECT_EQ(state->calls, 1) << "a call after the release reached the parent";
  }
}

// Two devices below one parent channel, each with a command in the parent on a thread of its own: the
// first cancels its calls (as it does when it closes). Its thread's transfers are cancelled, the second
// device's are not, nor are the calls of the thread that cancels; the first device's thread is free again
// once its call has returned, and a call it begins after the lift runs uncancelled. A cancel of one
// thread of a device reaches that thread alone.
TEST(ParentRelease, ACancelReachesTheCallsOfItsOwnDeviceAlone) {
  auto state = std::make_shared<ParentState>();
  auto* parent = new HoldingParent(state);
  CProtocolStackManagerWrapper closing;
  CProtocolStackManagerWrapper other;
  ASSERT_TRUE(closing.SetCommunication(parent));
  ASSERT_TRUE(other.SetCommunication(parent));
  parent->Release();
  const auto execute = [](CProtocolStackManagerWrapper& wrapper) {
    CCommand_PS command;
    wrapper.PS_ExecuteCommand(&command, 1, 0);
  };
  const auto awaitCalls = [&](int calls) {
    std::unique_lock<std::mutex> lock(state->lock);
    state->changed.wait(lock, [&] { return state->inCalls == calls; });
  };
  const auto open = [&] {
    std::lock_guard<std::mutex> lock(state->lock);
    state->open = true;
    state->changed.notify_all();
  };

  std::thread first([&] { execute(closing); });
  std::thread second([&] { execute(other); });
  awaitCalls(2);
  closing.CancelCalls(true);
  EXPECT_FALSE(korvel::comm::CTransferCancel::IsCancelled()) << "the thread that cancels";
  open();
  first.join();
  second.join();
  {
    std::lock_guard<std::mutex> lock(state->lock);
    EXPECT_EQ(state->cancelledCalls, 1) << "only the closing device's call is cancelled";
    state->open = false;
    state->cancelledCalls = 0;
  }

  // The cancel still on: a call another thread begins on the closing device is cancelled too; lifted,
  // that device's calls run as ever.
  std::thread late([&] { execute(closing); });
  awaitCalls(1);
  open();
  late.join();
  closing.CancelCalls(false);
  {
    std::lock_guard<std::mutex> lock(state->lock);
    EXPECT_EQ(state->cancelledCalls, 1) << "a call begun while the cancel is on";
    state->cancelledCalls = 0;
  }
  std::thread after([&] { execute(closing); });
  after.join();
  {
    std::lock_guard<std::mutex> lock(state->lock);
    EXPECT_EQ(state->cancelledCalls, 0) << "a call after the lift";
    EXPECT_EQ(state->calls, 4);
    state->open = false;
  }

  // The cancel of one thread of the device (its refresh, as the refresh stops) leaves the device's other
  // threads' calls alone (an adjustment reading at the same time).
  std::atomic<korvel::comm::CTransferCancel::ThreadId> refreshThread{0};
  std::thread refresh([&] {
    refreshThread = korvel::comm::CTransferCancel::CurrentThread();
    execute(closing);
  });
  std::thread adjustment([&] { execute(closing); });
  awaitCalls(2);
  closing.CancelCalls(true, refreshThread.load());
  open();
  refresh.join();
  adjustment.join();
  closing.CancelCalls(false, refreshThread.load());
  std::lock_guard<std::mutex> lock(state->lock);
  EXPECT_EQ(state->cancelledCalls, 1) << "only the refresh's call is cancelled";
}

}  // namespace
}  // namespace vantra_core_tests
