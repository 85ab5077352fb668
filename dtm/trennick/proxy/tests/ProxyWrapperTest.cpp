// The protocol stack manager that forwards to an out-of-process server, against a server class registered
// in this process as a local server: what reaches the server for each request, the order in which the
// queue serves callers of several threads, and that callers never hang when the server goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "dtm/trennick/proxy/ProxyWrapper.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"
#include "platform/com/runtime.h"

namespace {

using korvel::trennick::CProtocolStackManagerProxyWrapper;

// The two ids differ only in the last byte of the final group, and SetUp repeats both as text in
// its registry entries. Change an id in both places, or the ProgId resolves to a class that nobody
// registered.
constexpr CLSID kServerClsid = {0x5E0C1B20, 0x7A41, 0x4C2D, {0x9B, 0x11, 0x3A, 0x62, 0x0D, 0x8E, 0x51, 0x01}};
constexpr CLSID kInprocOnlyClsid = {0x5E0C1B20, 0x7A41, 0x4C2D, {0x9B, 0x11, 0x3A, 0x62, 0x0D, 0x8E, 0x51, 0x02}};
// The result of a server that is gone, in contrast to the E_FAIL of PS_CloseProtocolStack, which
// comes with an error code and leaves the wrapper working for the next request.
constexpr HRESULT kDisconnected = KORVEL_HR(0x80010108u);

// A strict test server: it records every call with its arguments, answers from its script, and can hold a
// command until the test releases it or answer as a server that has gone away.
class TestServer : public IProtocolStackProxyServer, public IProtocolStackProxyTracing {
 public:
  // --- IUnknown, IDispatch
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    // COM wants the same pointer for every IUnknown query on one object. With two interface bases
    // there are two IUnknown subobjects, so the server interface is the fixed choice for IUnknown
    // and IDispatch.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_IProtocolStackProxyServer)) {
      *object = static_cast<IProtocolStackProxyServer*>(this);
    } else if (IsEqualIID(iid, IID_IProtocolStackProxyTracing)) {
      *object = static_cast<IProtocolStackProxyTracing*>(this);
    } else {
      *object = nullptr;
      // Queries for the suspension interface end here, which is what makes
      // IsCommunicationSuspended return false in the first test.
      return E_NOINTERFACE;
    }
    // The reference taken here belongs to the caller, who has to release it. The shutdown test
    // relies on this when it expects the count to be back at zero.
    AddRef();
    return S_OK;
  }
  // The count is only observed and nothing is deleted at zero, because the fixture owns the server
  // as a member. It starts at 0, so 0 means that nobody holds an interface.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // --- the server
  STDMETHODIMP PS_GetProtocolStack(BSTR stack, LONG* error, LONG* handle) override {
    // The handle is 11 here and 22 in PS_OpenProtocolStack, so the handle alone tells a caller
    // which of the two methods answered.
    Log(u"GetProtocolStack " + Text(stack));
    *error = 0;
    *handle = 11;
    return S_OK;
  }
  STDMETHODIMP PS_OpenProtocolStack(BSTR stack, BSTR interfaceName, BSTR port, LONG* error, LONG* handle) override {
    Log(u"OpenProtocolStack " + Text(stack) + u"/" + Text(interfaceName) + u"/" + Text(port));
    *error = 0;
    *handle = 22;
    return S_OK;
  }
  STDMETHODIMP PS_CloseProtocolStack(LONG handle, LONG* error) override {
    // Only the last digit of the handle is logged, so handle 22 appears as "Close 2". Two handles
    // with the same last digit look alike in the log.
    Log(u"Close " + std::u16string(1, static_cast<char16_t>(u'0' + handle % 10)));
    *error = closeError;
    // A nonzero closeError goes out together with E_FAIL. The wrapper has to take the code from
    // the out parameter, since the HRESULT does not carry it.
    return closeError == 0 ? S_OK : E_FAIL;
  }
  STDMETHODIMP PS_CloseAllProtocolStacks(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetKeyHandle(BSTR, BSTR, BSTR, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetDefaultProtocolStackSettings(BSTR, BSTR, BSTR, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPortSettingsVariant(BSTR, BSTR, BSTR, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_IsProtocolStackNameSupported(BSTR, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Unused1() override { return E_NOTIMPL; }
  STDMETHODIMP Unused2() override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackNameSelection(LONG, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetInterfaceNameSelection(BSTR, LONG, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetPortNameSelection(BSTR stack, BSTR interfaceName, LONG start, BSTR* name, LONG* end,
                                       LONG* error) override {
    // The call is logged before the bounds check, so a selection that fails at once still counts
    // as one call. A nonzero start rewinds to the first port, which lets one server serve several
    // selections in a row.
    Log(u"PortSelection " + Text(stack) + u"/" + Text(interfaceName) + (start != 0 ? u" start" : u" next"));
    if (start != 0) position = 0;
    // With no ports the first call already fails here. An empty entry in the list is different: it
    // succeeds and goes out as a null string, which the wrapper has to turn into an empty name.
    if (position >= ports.size()) {
      *error = 0x1000000C;
      return E_FAIL;
    }
    *name = ports[position].empty() ? nullptr : SysAllocString(ports[position].c_str());
    // The end flag comes with the last name and not after it. With two ports the first call leaves
    // position 1 and end 0, the second leaves position 2 and end 1, so the caller needs no third
    // call.
    ++position;
    *end = position == ports.size() ? 1 : 0;
    *error = 0;
    return S_OK;
  }
  STDMETHODIMP PS_GetBaudrateSelection(BSTR, BSTR, BSTR, LONG, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackModeSelection(BSTR, LONG, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackSettings(LONG handle, LONG* baudrate, LONG* timeout, LONG* error) override {
    Log(u"GetSettings");
    *baudrate = 1000000;
    *timeout = handle;
    *error = 0;
    return S_OK;
  }
  STDMETHODIMP PS_SetProtocolStackSettings(LONG, LONG, LONG, LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackMode(LONG, USHORT*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_SetProtocolStackMode(LONG, USHORT, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetProtocolStackName(LONG, BSTR*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetInterfaceName(LONG, BSTR*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_GetPortName(LONG, BSTR*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_ExecuteCommand(BSTR* image, LONG handle, LONG transaction) override {
    Log(u"Execute");
    // Signalled before the hold below, so a test that acquires it knows that the worker is inside
    // the server and that later requests must stay in the queue.
    entered.release();
    // This blocks the wrapper's worker thread, not the test thread. The test must release one
    // permit for each held command or the worker stays here.
    if (holdCommands) proceed.acquire();
    // Checked after the hold, so a test can queue more callers first and let the server vanish
    // afterwards. Only this method honours the flag; the others would still answer normally if
    // they were called.
    if (disappear) return kDisconnected;
    CCommandRoot command;
    // The string carries raw bytes, so its size has to come from SysStringByteLen. SysStringLen
    // counts 16-bit characters and would halve it.
    if (image == nullptr || *image == nullptr ||
        !command.LoadFromBytes(std::span<const BYTE>(reinterpret_cast<const BYTE*>(*image), SysStringByteLen(*image)),
                               nullptr)) {
      return E_INVALIDARG;
    }
    // Folds both arguments into one number that travels back inside the command: handle 22 and
    // transaction 3 give 22 * 100 + 3 = 2203.
    command.SetContextValue(handle * 100 + transaction);
    command.SetStatus(true, nullptr);
    std::vector<BYTE> bytes = command.StoreToBytes();
    if (keepLock) {
      // The gateway-lock flag follows the version, the name and four 32-bit fields.
      const std::size_t name = korvel::archive::StoreToBytes([&](CArchive& ar) { ar << command.GetName(); }).size();
      // The index is 4 bytes of version, the stored size of the name and 4 * 4 = 16 bytes of
      // fields; a name stored in 5 bytes would put the flag at 25. A change of the stored layout
      // must be followed here. at() throws if the image is shorter than that.
      bytes.at(4 + name + 16) = 1;
    }
    // The image is an in/out parameter: the server frees the string it was given and the caller
    // becomes owner of the new one. The bytes were decoded above, so nothing refers to the old
    // string any more.
    SysFreeString(*image);
    *image = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bytes.data()), static_cast<UINT>(bytes.size()));
    return S_OK;
  }
  STDMETHODIMP PS_GetCommands(LONG, LONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP PS_AbortCommands(LONG, VARIANT_BOOL active) override {
    // VARIANT_TRUE is -1, not 1. The tests pass TRUE to the wrapper and look for "Abort", so the
    // value has to be converted on the way; a plain 1 would be logged as "Abort off".
    Log(active == VARIANT_TRUE ? u"Abort" : u"Abort off");
    return S_OK;
  }
  STDMETHODIMP StartJournal(LONG, IUnknown*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP StopJournal(LONG, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP StartTransaction(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP StopTransaction(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP StartJournalTime(LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP StopJournalTime(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_VCS(LONG, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_DCS(LONG, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_ProtocolStack(LONG, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RecordCommand_Interface(LONG, BSTR) override { return E_NOTIMPL; }

  // --- tracing
  STDMETHODIMP StartTracing(LONG, BSTR fileName, LONG* error) override {
    Log(u"StartTracing " + Text(fileName));
    *error = 0;
    return S_OK;
  }
  STDMETHODIMP StopTracing(LONG, LONG* error) override {
    *error = 0;
    return S_OK;
  }

  // Returns a copy made under the lock, because the worker may append to the log while the test
  // thread is still reading it.
  std::vector<std::u16string> Calls() {
    std::lock_guard guard(lock);
    return calls;
  }

  // Atomic because references are taken and dropped on the wrapper's worker thread while the test
  // thread reads the count.
  std::atomic<ULONG> references{0};
  // The ports, position and closeError have no lock. Tests change them only between requests, when
  // the previous call has returned and the worker is not in the server.
  std::vector<std::u16string> ports{u"USB0", u"USB1"};
  std::size_t position = 0;
  LONG closeError = 0;
  // These switches are atomic because the test thread sets them while the worker may be running a
  // command.
  std::atomic<bool> holdCommands{false};
  std::atomic<bool> keepLock{false};
  std::atomic<bool> disappear{false};
  // Gains a permit for every executed command, including those of tests that never acquire it. The
  // limit of 16 therefore bounds how many commands one test may run without acquiring.
  std::counting_semaphore<16> entered{0};
  // A permit released before the command reaches its hold is kept, so the order of release and
  // arrival does not matter.
  std::counting_semaphore<16> proceed{0};

 private:
  // A null string is logged as "(null)" and an empty one as nothing, so the log keeps the two
  // apart.
  static std::u16string Text(BSTR text) { return text != nullptr ? std::u16string(text) : u"(null)"; }
  void Log(const std::u16string& call) {
    std::lock_guard guard(lock);
    calls.push_back(call);
  }
  std::mutex lock;
  std::vector<std::u16string> calls;
};

// Hands out the one server of the fixture for every creation instead of a new object, so the test
// can script and inspect the very object the wrapper talks to.
class ServerFactory : public IClassFactory {
 public:
  explicit ServerFactory(TestServer& server) : m_Server(server) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts, since the fixture owns the factory and references do not decide its lifetime. A
  // Release result of 1 tells the caller that the object still exists.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    // An outer object asks for aggregation, which the server does not support because its IUnknown
    // is always its own.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // Going through QueryInterface makes the new pointer carry its own reference, and an unknown
    // interface id fails in the same way as it does on a living object.
    return m_Server.QueryInterface(iid, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  TestServer& m_Server;
};

// Each test gets a new server and factory, registered under two ProgIds: one reachable as a local
// server, the other only in process.
class ProxyWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also accepts S_FALSE, which COM returns when the thread is already initialised. A
    // comparison with S_OK would fail the test in that case.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // Each ProgId needs its key and a CLSID subkey holding the class id as text. The texts end in
    // 01 and 02, matching the two constants above.
    const KorvelRegEntry entries[] = {
        {u"korvel.TestProxyServer", KORVEL_REG_KEY, nullptr, nullptr, 0, 0},
        {u"korvel.TestProxyServer\\CLSID", KORVEL_REG_STRING, nullptr, u"{5E0C1B20-7A41-4C2D-9B11-3A620D8E5101}", 0, 0},
        {u"korvel.TestInprocOnly", KORVEL_REG_KEY, nullptr, nullptr, 0, 0},
        {u"korvel.TestInprocOnly\\CLSID", KORVEL_REG_STRING, nullptr, u"{5E0C1B20-7A41-4C2D-9B11-3A620D8E5102}", 0, 0},
    };
    ASSERT_EQ(KorvelApplyRegistration(entries, std::size(entries), TRUE), S_OK);
    // The cookie is the only way to withdraw the registration, so TearDown depends on it.
    ASSERT_EQ(CoRegisterClassObject(kServerClsid, &factory_, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
    // Same factory, but offered in process only. The ProgId resolves, yet no local server can be
    // created from it, which separates a failure of SetProgId from one of InitProtocolStacks.
    ASSERT_EQ(
        CoRegisterClassObject(kInprocOnlyClsid, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &inprocCookie_),
        S_OK);
  }
  void TearDown() override {
    // The class objects are revoked while COM is still initialised and while the factory still
    // exists, since the members are destroyed only after TearDown.
    CoRevokeClassObject(cookie_);
    CoRevokeClassObject(inprocCookie_);
    CoUninitialize();
  }

  // Returns a wrapper that is connected to the test server and has its worker running. The checks
  // are EXPECT because the ASSERT macros return without a value and do not compile in a function
  // that returns one.
  std::unique_ptr<CProtocolStackManagerProxyWrapper> Started() {
    auto wrapper = std::make_unique<CProtocolStackManagerProxyWrapper>();
    EXPECT_TRUE(wrapper->SetProgId(u"korvel.TestProxyServer"));
    CErrorInfo error;
    EXPECT_TRUE(wrapper->InitProtocolStacks(&error));
    return wrapper;
  }
  // Waits until the wrapper holds `count` requests that the worker has not taken.
  static void AwaitPending(CProtocolStackManagerProxyWrapper& wrapper, std::size_t count) {
    while (wrapper.PendingRequests() != count) std::this_thread::yield();
  }

  // The server is declared before the factory because the factory stores a reference to it, and
  // members are constructed in the order of their declaration.
  TestServer server_;
  ServerFactory factory_{server_};
  DWORD cookie_ = 0;
  DWORD inprocCookie_ = 0;
};

TEST_F(ProxyWrapperTest, OpeningWithoutInterfaceOrPortAsksByStackNameAlone) {
  // The last two rows leave out one name each: either gap is enough to switch from the open call
  // to the lookup by stack name, which also returns 11 instead of 22.
  const struct {
    const char16_t* interfaceName;
    const char16_t* port;
    const char16_t* call;
    std::uint32_t handle;
  } cases[] = {
      {u"USB", u"USB0", u"OpenProtocolStack KORVEL SERIAL V2/USB/USB0", 22},
      {u"", u"USB0", u"GetProtocolStack KORVEL SERIAL V2", 11},
      {u"USB", u"", u"GetProtocolStack KORVEL SERIAL V2", 11},
  };
  auto wrapper = Started();
  for (const auto& c : cases) {
    CErrorInfo error;
    EXPECT_EQ(wrapper->PS_OpenProtocolStack(u"KORVEL SERIAL V2", c.interfaceName, c.port, &error), c.handle);
    EXPECT_EQ(server_.Calls().back(), c.call);
  }
  // A server error comes back with its code.
  server_.closeError = 0x10000007;
  // The HRESULT of the close is a plain E_FAIL, so the code expected below can only have come from
  // the server's error parameter.
  CErrorInfo error;
  EXPECT_FALSE(wrapper->PS_CloseProtocolStack(22, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x10000007u);
  // The tracing interface is asked for per call.
  EXPECT_TRUE(wrapper->StartTracing(22, u"/tmp/trace.txt", &error));
  EXPECT_EQ(server_.Calls().back(), u"StartTracing /tmp/trace.txt");
  // The suspension interface is missing: false.
  EXPECT_FALSE(wrapper->IsCommunicationSuspended());
}

// A selection is a loop of calls: the first passes the start flag, the next ones do not, and the
// loop ends with the end flag or a failure. The server keeps the position between the calls.
TEST_F(ProxyWrapperTest, ASelectionTakesOneServerCallPerName) {
  const struct {
    std::vector<std::u16string> ports;
    bool result;
    CNameList names;
    std::size_t calls;
  } cases[] = {
      {{u"USB0", u"USB1"}, true, {u"USB0", u"USB1"}, 2},
      {{u"USB0", u""}, true, {u"USB0", u""}, 2},  // an absent name appends an empty one
      {{}, false, {}, 1},                         // the first call fails: empty and false
  };
  auto wrapper = Started();
  for (const auto& c : cases) {
    server_.ports = c.ports;
    // One wrapper and one log serve all rows, so each row counts from the length the log had
    // before it. The rows expect 2, 2 and 1 further calls.
    const std::size_t before = server_.Calls().size();
    // Starts with a name that no server returns, to show that the list is replaced, and also
    // emptied when the selection fails.
    CNameList names{u"stale"};
    CErrorInfo error;
    EXPECT_EQ(wrapper->PS_GetPortNameSelection(u"KORVEL SERIAL V2", u"USB", &names, &error) != 0, c.result);
    EXPECT_EQ(names, c.names);
    const auto calls = server_.Calls();
    // An ASSERT, because the lines below index into the calls and would read past the end if one
    // were absent.
    ASSERT_EQ(calls.size() - before, c.calls);
    EXPECT_EQ(calls[before], u"PortSelection KORVEL SERIAL V2/USB start");
    if (c.calls > 1) {
      EXPECT_EQ(calls[before + 1], u"PortSelection KORVEL SERIAL V2/USB next");
    }
  }
}

TEST_F(ProxyWrapperTest, ACommandRoundTripsThroughTheByteBstr) {
  auto wrapper = Started();
  CCommandRoot command;
  // The same command object is sent and then refilled from the image that comes back, so the
  // status and context value read below were set by the server.
  ASSERT_TRUE(wrapper->PS_ExecuteCommand(&command, 22, 3));
  EXPECT_EQ(command.GetStatus(), korvel::comm::kStatusSuccessful);
  EXPECT_EQ(command.GetContextValue(), 2203) << "the server saw the handle and the transaction";
  EXPECT_FALSE(wrapper->PS_ExecuteCommand(nullptr, 22, 0));
}

TEST_F(ProxyWrapperTest, TheGatewayLockHolderIsServedFirstAndAnAbortStillPasses) {
  auto wrapper = Started();
  // From here on the returned images carry the gateway-lock flag. The wrapper then holds its queue
  // for the thread whose command came back with it, here the test thread.
  server_.keepLock = true;
  CCommandRoot locking;
  ASSERT_TRUE(wrapper->PS_ExecuteCommand(&locking, 22, 0));
  // Also guards the byte offset used by the server: if the layout of the stored command changed,
  // the flag would be missing and the rest of the test would prove nothing.
  ASSERT_TRUE(locking.GetKeepLock());

  // Another thread's request waits while the holder's next request passes it.
  std::atomic<bool> otherDone{false};
  // The close has to come from another thread, because a request of the lock holder itself would
  // be served at once.
  std::thread other([&] {
    CErrorInfo error;
    wrapper->PS_CloseProtocolStack(22, &error);
    otherDone = true;
  });
  // Without this wait the holder's next command could run before the close is queued, and the
  // order checked below would come about without any passing.
  AwaitPending(*wrapper, 1);
  // Cleared before the next command, so its image comes back without the flag and ends the hold.
  // Otherwise the other thread would keep waiting and the join below would not return.
  server_.keepLock = false;
  CCommandRoot releasing;
  ASSERT_TRUE(wrapper->PS_ExecuteCommand(&releasing, 22, 0));
  other.join();
  EXPECT_TRUE(otherDone);
  auto calls = server_.Calls();
  ASSERT_GE(calls.size(), 3u);
  // The last three calls are the locking command, the releasing one and then the close, although
  // the close was queued before the releasing command was sent.
  EXPECT_EQ(std::vector<std::u16string>(calls.end() - 3, calls.end()),
            (std::vector<std::u16string>{u"Execute", u"Execute", u"Close 2"}));

  // With the lock held again, an abort of a third thread clears the hold: it and the waiting request run.
  server_.keepLock = true;
  // The test thread takes the lock again and this time does not give it back; the abort below is
  // what lets the queue move on.
  ASSERT_TRUE(wrapper->PS_ExecuteCommand(&locking, 22, 0));
  std::thread waiting([&] {
    CErrorInfo error;
    wrapper->PS_CloseProtocolStack(22, &error);
  });
  AwaitPending(*wrapper, 1);
  // The abort comes from a thread that neither holds the lock nor owns the waiting request, so it
  // is served despite the hold.
  std::thread aborting([&] { EXPECT_TRUE(wrapper->PS_AbortCommands(22, TRUE)); });
  aborting.join();
  waiting.join();
  calls = server_.Calls();
  // Only counts are compared, so the order of the abort and the close is left open. The two closes
  // are one from each half of the test.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), u"Abort"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), u"Close 2"), 2);
}

TEST_F(ProxyWrapperTest, AProgIdWithoutLocalServerFailsAndLeavesNothingRunning) {
  // The first two ProgIds are unknown, so SetProgId already fails. The third resolves and fails
  // only when the local server is to be created.
  const struct {
    const char16_t* progId;
    bool known;
  } cases[] = {{u"korvel.NoSuchServer", false}, {u"", false}, {u"korvel.TestInprocOnly", true}};
  for (const auto& c : cases) {
    CProtocolStackManagerProxyWrapper wrapper;
    EXPECT_EQ(wrapper.SetProgId(c.progId), c.known) << CStdStr<char>(WideToUtf8(c.progId));
    CErrorInfo error;
    EXPECT_FALSE(wrapper.InitProtocolStacks(&error));
    EXPECT_EQ(error.GetErrorCode(), korvel::comm::kErrorInternal);
    // After the failed start there is no worker to answer, so requests must fail at once; a caller
    // that queued and waited would block this test for good.
    EXPECT_EQ(wrapper.PS_OpenProtocolStack(u"KORVEL SERIAL V2", u"USB", u"USB0", &error), 0u);
    EXPECT_FALSE(wrapper.PS_AbortCommands(22, TRUE));
  }
  // The temporary wrapper is gone at the end of this statement, while the instance it created
  // lives on and is owned by the pointer here.
  std::unique_ptr<CProtocolStackManagerProxyWrapper> copy(CProtocolStackManagerProxyWrapper().CreateInstance());
  EXPECT_FALSE(copy->SetProgId(u"korvel.TestProxyServer")) << "an instance without queue";
  EXPECT_EQ(copy->GetLayerCode(), 2);
  // Covers the whole test: neither the failed starts nor the requests after them reached the
  // server, although it was registered in process.
  EXPECT_TRUE(server_.Calls().empty());
}

TEST_F(ProxyWrapperTest, CallersWaitingWhenTheServerGoesAwayFailInsteadOfHanging) {
  auto wrapper = Started();
  // Both switches are set before the first command: it waits inside the server, and once released
  // it reports the server as gone.
  server_.holdCommands = true;
  server_.disappear = true;
  std::thread running([&] {
    CCommandRoot command;
    EXPECT_FALSE(wrapper->PS_ExecuteCommand(&command, 22, 0));
  });
  // Waits until the worker is inside the command. Started earlier, the two requests below could be
  // served before the server goes away.
  server_.entered.acquire();
  // Neither 0 nor the 22 that the server would return, so the final 0 shows that the wrapper
  // itself failed the open. The thread writes it and the test reads it after the join, so it needs
  // no lock.
  std::uint32_t opened = 99;
  std::thread opening([&] {
    CErrorInfo error;
    opened = wrapper->PS_OpenProtocolStack(u"KORVEL SERIAL V2", u"USB", u"USB0", &error);
  });
  std::thread reading([&] {
    std::uint32_t baudrate = 7;
    CErrorInfo error;
    EXPECT_FALSE(wrapper->PS_GetProtocolStackSettings(22, &baudrate, nullptr, &error));
  });
  // Both requests have to be in the queue before the release, because the test is about callers
  // that already wait when the connection is lost.
  AwaitPending(*wrapper, 2);
  // The held command now returns the disconnected result. The worker then has to fail its own
  // caller and both queued ones, or one of the joins below hangs.
  server_.proceed.release();
  running.join();
  opening.join();
  reading.join();
  EXPECT_EQ(opened, 0u);
  // Later requests fail at once.
  CErrorInfo error;
  EXPECT_FALSE(wrapper->PS_CloseProtocolStack(22, &error));
}

TEST_F(ProxyWrapperTest, DestroyingTheWrapperFailsTheWaitingCallersFirst) {
  auto wrapper = Started();
  server_.holdCommands = true;
  std::thread running([&] {
    CCommandRoot command;
    // The result is not checked: what matters here is that the call returns at all and that the
    // worker stays busy until the test lets it go.
    wrapper->PS_ExecuteCommand(&command, 22, 0);
  });
  server_.entered.acquire();
  std::thread waiting([&] {
    CErrorInfo error;
    // The server would answer this close with success, so false means that the request was failed
    // in the queue and did not reach the server.
    EXPECT_FALSE(wrapper->PS_CloseProtocolStack(22, &error));
  });
  AwaitPending(*wrapper, 1);
  // Shutdown runs on a thread of its own because it waits for the worker, and the worker is held
  // until the release below. Called directly it would block the test before that line.
  std::thread destroying([&] { wrapper->Shutdown(); });
  waiting.join();  // failed before the worker has ended
  // Has to follow the join above. Released earlier, the worker could have ended already and the
  // join would no longer show that the waiting caller was failed first.
  server_.proceed.release();
  destroying.join();
  running.join();
  // Read after the joins, when the worker has ended and nobody else changes the count.
  EXPECT_EQ(server_.references.load(), 0u) << "the worker released the server";
}

// A server that answers every request of the queue with values of its own and records each call with its
// arguments, for the requests run one by one (ProxyQueueEntry::Execute, as the worker runs them).
class AnsweringServer : public IProtocolStackProxyServer,
                        public IProtocolStackProxyTracing,
                        public IProtocolStackProxySuspension,
                        public IProtocolStackProxyControl {
 public:
  // Reported through every error parameter, even with S_OK, so the test can see the code being
  // copied on success too. It is nonzero to differ from an entry whose error was not set.
  static constexpr LONG kError = 0x51;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    // Unlike the first server this one answers all four interfaces, so tracing, suspension and
    // control requests get through to their methods.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_IProtocolStackProxyServer)) {
      *object = static_cast<IProtocolStackProxyServer*>(this);
    } else if (IsEqualIID(iid, IID_IProtocolStackProxyTracing)) {
      *object = static_cast<IProtocolStackProxyTracing*>(this);
    } else if (IsEqualIID(iid, IID_IProtocolStackProxySuspension)) {
      *object = static_cast<IProtocolStackProxySuspension*>(this);
    } else if (IsEqualIID(iid, IID_IProtocolStackProxyControl)) {
      *object = static_cast<IProtocolStackProxyControl*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // A plain counter is enough, as the entries run on the test thread and no worker is involved.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  STDMETHODIMP PS_GetProtocolStack(BSTR stack, LONG* error, LONG* handle) override {
    return Answer(u"GetProtocolStack " + Text(stack), error, handle, 11);
  }
  STDMETHODIMP PS_OpenProtocolStack(BSTR stack, BSTR interfaceName, BSTR port, LONG* error, LONG* handle) override {
    return Answer(u"OpenProtocolStack " + Path(stack, interfaceName, port), error, handle, 22);
  }
  STDMETHODIMP PS_CloseProtocolStack(LONG handle, LONG* error) override {
    return Answer(u"CloseProtocolStack " + Number(handle), error);
  }
  STDMETHODIMP PS_CloseAllProtocolStacks(LONG* error) override { return Answer(u"CloseAllProtocolStacks", error); }
  STDMETHODIMP PS_GetKeyHandle(BSTR stack, BSTR interfaceName, BSTR port, LONG* error, LONG* handle) override {
    return Answer(u"GetKeyHandle " + Path(stack, interfaceName, port), error, handle, 33);
  }
  STDMETHODIMP PS_GetDefaultProtocolStackSettings(BSTR stack, BSTR interfaceName, BSTR port, LONG* baudrate,
                                                  LONG* timeout, LONG* error) override {
    *timeout = 100;
    // The settings methods return different pairs (500000 and 100, 250000 and 200, 1000000 and
    // 300), so an entry that called the wrong one or swapped the two values would be noticed.
    return Answer(u"GetDefaultProtocolStackSettings " + Path(stack, interfaceName, port), error, baudrate, 500000);
  }
  STDMETHODIMP GetPortSettingsVariant(BSTR stack, BSTR interfaceName, BSTR port, LONG* first, LONG* second,
                                      LONG* error) override {
    *second = 200;
    return Answer(u"GetPortSettingsVariant " + Path(stack, interfaceName, port), error, first, 250000);
  }
  STDMETHODIMP PS_IsProtocolStackNameSupported(BSTR stack, LONG* error) override {
    return Answer(u"IsProtocolStackNameSupported " + Text(stack), error);
  }
  STDMETHODIMP Unused1() override { return Answer(u"Unused1"); }
  STDMETHODIMP Unused2() override { return Answer(u"Unused2"); }
  STDMETHODIMP PS_GetProtocolStackNameSelection(LONG start, BSTR* name, LONG* end, LONG* error) override {
    return Select(u"GetProtocolStackNameSelection", start, name, end, error);
  }
  STDMETHODIMP PS_GetInterfaceNameSelection(BSTR stack, LONG start, BSTR* name, LONG* end, LONG* error) override {
    return Select(u"GetInterfaceNameSelection " + Text(stack), start, name, end, error);
  }
  STDMETHODIMP PS_GetPortNameSelection(BSTR stack, BSTR interfaceName, LONG start, BSTR* name, LONG* end,
                                       LONG* error) override {
    return Select(u"GetPortNameSelection " + Text(stack) + u"/" + Text(interfaceName), start, name, end, error);
  }
  STDMETHODIMP PS_GetBaudrateSelection(BSTR stack, BSTR interfaceName, BSTR port, LONG start, LONG* baudrate, LONG* end,
                                       LONG* error) override {
    *baudrate = start != 0 ? 9600 : 19200;
    *end = start != 0 ? 0 : 1;
    // The start call gives 9600 without the end flag and the next gives 19200 with it, so a
    // complete selection is exactly two calls.
    return Answer(u"GetBaudrateSelection " + Path(stack, interfaceName, port) + (start != 0 ? u" start" : u" next"),
                  error);
  }
  STDMETHODIMP PS_GetProtocolStackModeSelection(BSTR stack, LONG start, BSTR* name, LONG* end, LONG* error) override {
    return Select(u"GetProtocolStackModeSelection " + Text(stack), start, name, end, error);
  }
  STDMETHODIMP PS_GetProtocolStackSettings(LONG handle, LONG* baudrate, LONG* timeout, LONG* error) override {
    *timeout = 300;
    return Answer(u"GetProtocolStackSettings " + Number(handle), error, baudrate, 1000000);
  }
  STDMETHODIMP PS_SetProtocolStackSettings(LONG handle, LONG baudrate, LONG timeout, LONG changeOnly,
                                           LONG* error) override {
    return Answer(u"SetProtocolStackSettings " + Number(handle) + u" " + Number(baudrate) + u" " + Number(timeout) +
                      u" " + Number(changeOnly),
                  error);
  }
  STDMETHODIMP PS_GetProtocolStackMode(LONG handle, USHORT* mode, LONG* error) override {
    *mode = 3;
    // The entry goes in with mode 2, so a 3 afterwards must have come from this answer.
    return Answer(u"GetProtocolStackMode " + Number(handle), error);
  }
  STDMETHODIMP PS_SetProtocolStackMode(LONG handle, USHORT mode, LONG* error) override {
    return Answer(u"SetProtocolStackMode " + Number(handle) + u" " + Number(mode), error);
  }
  STDMETHODIMP PS_GetProtocolStackName(LONG handle, BSTR* name, LONG* error) override {
    *name = SysAllocString(u"stack name");
    // The string is allocated for the caller, who has to free it. The three name methods return
    // different texts, which shows whether the answer landed in the right field of the entry.
    return Answer(u"GetProtocolStackName " + Number(handle), error);
  }
  STDMETHODIMP PS_GetInterfaceName(LONG handle, BSTR* name, LONG* error) override {
    *name = SysAllocString(u"interface name");
    return Answer(u"GetInterfaceName " + Number(handle), error);
  }
  STDMETHODIMP PS_GetPortName(LONG handle, BSTR* name, LONG* error) override {
    *name = SysAllocString(u"port name");
    return Answer(u"GetPortName " + Number(handle), error);
  }
  STDMETHODIMP PS_ExecuteCommand(BSTR* image, LONG handle, LONG transaction) override {
    // The command is decoded first and the call recorded last, so a missing or unreadable image
    // returns without leaving a trace in the log.
    CCommandRoot command;
    if (image == nullptr || *image == nullptr ||
        !command.LoadFromBytes(std::span<const BYTE>(reinterpret_cast<const BYTE*>(*image), SysStringByteLen(*image)),
                               nullptr)) {
      return E_INVALIDARG;
    }
    command.SetStatus(true, nullptr);
    const std::vector<BYTE> bytes = command.StoreToBytes();
    SysFreeString(*image);
    *image = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bytes.data()), static_cast<UINT>(bytes.size()));
    return Answer(u"ExecuteCommand " + Number(handle) + u" " + Number(transaction));
  }
  STDMETHODIMP PS_GetCommands(LONG handle, LONG layer, BSTR* text) override {
    *text = SysAllocString(u"<Commands/>");
    return Answer(u"GetCommands " + Number(handle) + u" " + Number(layer));
  }
  STDMETHODIMP PS_AbortCommands(LONG handle, VARIANT_BOOL active) override {
    // Entries hold TRUE, which is 1, while the interface uses VARIANT_TRUE, which is -1. " on" is
    // logged only if the value was converted.
    return Answer(u"AbortCommands " + Number(handle) + (active == VARIANT_TRUE ? u" on" : u" off"));
  }
  STDMETHODIMP StartJournal(LONG handle, IUnknown* events, LONG* journal) override {
    *journal = 7;
    // Compares pointers: the test puts this server into the entry as the event sink, so the sink
    // must arrive as exactly the pointer that was stored.
    return Answer(
        u"StartJournal " + Number(handle) +
        (events == static_cast<IProtocolStackProxyServer*>(this) ? u" with the caller's sink" : u" with another sink"));
  }
  STDMETHODIMP StopJournal(LONG handle, LONG journal) override {
    return Answer(u"StopJournal " + Number(handle) + u" " + Number(journal));
  }
  STDMETHODIMP StartTransaction(LONG handle, LONG value, LONG* transaction) override {
    *transaction = 9;
    // The value comes from the journal field of the entry, 6 in the table, and the 9 returned
    // replaces the entry's transaction of 8.
    return Answer(u"StartTransaction " + Number(handle) + u" " + Number(value));
  }
  STDMETHODIMP StopTransaction(LONG transaction) override { return Answer(u"StopTransaction " + Number(transaction)); }
  STDMETHODIMP StartJournalTime(LONG* start, LONG* journalTime) override {
    *start = 40;
    *journalTime = 41;
    return Answer(u"StartJournalTime");
  }
  STDMETHODIMP StopJournalTime(LONG start, LONG journalTime, LONG* duration) override {
    *duration = 42;
    return Answer(u"StopJournalTime " + Number(start) + u" " + Number(journalTime));
  }
  STDMETHODIMP RecordCommand_VCS(LONG transaction, BSTR command) override {
    return Record(u"VCS", transaction, command);
  }
  STDMETHODIMP RecordCommand_DCS(LONG transaction, BSTR command) override {
    return Record(u"DCS", transaction, command);
  }
  STDMETHODIMP RecordCommand_ProtocolStack(LONG transaction, BSTR command) override {
    return Record(u"ProtocolStack", transaction, command);
  }
  STDMETHODIMP RecordCommand_Interface(LONG transaction, BSTR command) override {
    return Record(u"Interface", transaction, command);
  }
  STDMETHODIMP StartTracing(LONG handle, BSTR fileName, LONG* error) override {
    return Answer(u"StartTracing " + Number(handle) + u" " + Text(fileName), error);
  }
  STDMETHODIMP StopTracing(LONG handle, LONG* error) override {
    return Answer(u"StopTracing " + Number(handle), error);
  }
  STDMETHODIMP ResumeCommunication() override { return Answer(u"ResumeCommunication"); }
  STDMETHODIMP SuspendCommunication() override { return Answer(u"SuspendCommunication"); }
  STDMETHODIMP IsCommunicationSuspended(VARIANT_BOOL* suspended) override {
    *suspended = VARIANT_TRUE;
    return Answer(u"IsCommunicationSuspended");
  }
  STDMETHODIMP ControlOperation1() override { return Answer(u"ControlOperation1"); }
  STDMETHODIMP ControlOperation2() override { return Answer(u"ControlOperation2"); }
  STDMETHODIMP ControlOperation3() override { return Answer(u"ControlOperation3"); }

  std::vector<std::u16string> calls;
  // Counts what is still held. Running an entry must leave it unchanged, so any interface queried
  // on the way has to be released again.
  ULONG references = 0;
  // The HRESULT of every method that ends in Answer. Changing it to a failure turns the whole
  // server into one that is gone.
  HRESULT answer = S_OK;

 private:
  static std::u16string Text(BSTR text) { return text != nullptr ? std::u16string(text) : u"(null)"; }
  static std::u16string Path(BSTR stack, BSTR interfaceName, BSTR port) {
    return Text(stack) + u"/" + Text(interfaceName) + u"/" + Text(port);
  }
  static std::u16string Number(LONG value) {
    // The digits and the minus sign are plain ASCII, so widening them one character at a time
    // gives correct UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
  }
  // Common end of the methods: records the call, fills the out parameters that were passed and
  // returns the scripted result. The parameters are filled even when that result is a failure.
  // Methods without an error or value leave the defaults at null.
  HRESULT Answer(const std::u16string& call, LONG* error = nullptr, LONG* value = nullptr, LONG given = 0) {
    calls.push_back(call);
    if (error != nullptr) *error = kError;
    if (value != nullptr) *value = given;
    return answer;
  }
  // Two names: "first" for the start, then "second" with the end flag.
  HRESULT Select(const std::u16string& call, LONG start, BSTR* name, LONG* end, LONG* error) {
    *name = SysAllocString(start != 0 ? u"first" : u"second");
    *end = start != 0 ? 0 : 1;
    // The name and the end flag depend on the start flag alone and no position is kept. A loop
    // therefore ends only if its second call drops the start flag.
    return Answer(call + (start != 0 ? u" start" : u" next"), error);
  }
  // Logs whether an image arrived, not what is in it. A null string and one of zero bytes both
  // count as no image.
  HRESULT Record(const std::u16string& layer, LONG transaction, BSTR command) {
    return Answer(u"RecordCommand_" + layer + u" " + Number(transaction) +
                  (command != nullptr && SysStringByteLen(command) > 0 ? u" with the image" : u" without an image"));
  }
};

TEST(ProxyQueueEntry, EveryOperationCallsItsServerMethodWithTheEntrysValuesAndTakesItsAnswers) {
  using korvel::trennick::ProxyJournalTime;
  using korvel::trennick::ProxyQueueEntry;
  namespace t = korvel::trennick;
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  AnsweringServer server;
  // One command and one time record serve all rows, so a value written by one row is still there
  // in the next.
  CCommandRoot command;
  ProxyJournalTime time;
  // Used by rows that need nothing beyond the common values, and the next one by rows without
  // answers to check. Neither captures anything, which lets them convert to the function pointers
  // in the table.
  const auto any = [](ProxyQueueEntry&) {};
  const auto nothing = [](const ProxyQueueEntry&) { return true; };
  const struct {
    std::int32_t operation;
    void (*prepare)(ProxyQueueEntry&);
    std::vector<std::u16string> calls;
    bool result;
    bool error;  // the server's error code comes back
    bool (*answered)(const ProxyQueueEntry&);
  } cases[] = {
      {t::kProxyOpen,
       any,
       {u"OpenProtocolStack S/I/P"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.handle == 22; }},
      {t::kProxyClose, any, {u"CloseProtocolStack 5"}, true, true, nothing},
      {t::kProxyCloseAll, any, {u"CloseAllProtocolStacks"}, true, true, nothing},
      {t::kProxyKeyHandle,
       any,
       {u"GetKeyHandle S/I/P"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.handle == 33; }},
      {t::kProxyDefaultPortSettings,
       any,
       {u"GetDefaultProtocolStackSettings S/I/P"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.baudrate == 500000 && e.timeout == 100; }},
      {t::kProxyPortSettingsVariant,
       any,
       {u"GetPortSettingsVariant S/I/P"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.baudrate == 250000 && e.timeout == 200; }},
      {t::kProxyIsNameSupported, any, {u"IsProtocolStackNameSupported S"}, true, true, nothing},
      {t::kProxyStackSelection,
       any,
       {u"GetProtocolStackNameSelection start", u"GetProtocolStackNameSelection next"},
       true,
       true,
       [](const ProxyQueueEntry& e) {
         // The old name put in beforehand must be gone, and a selection of names must not touch
         // the list of baudrates.
         return e.names == CNameList{u"first", u"second"} && e.baudrates.empty();
       }},
      {t::kProxyModeSelection,
       any,
       {u"GetProtocolStackModeSelection S start", u"GetProtocolStackModeSelection S next"},
       true,
       true,
       [](const ProxyQueueEntry& e) {
         return e.names == CNameList{u"first", u"second"};
       }},
      {t::kProxyInterfaceSelection,
       any,
       {u"GetInterfaceNameSelection S start", u"GetInterfaceNameSelection S next"},
       true,
       true,
       [](const ProxyQueueEntry& e) {
         return e.names == CNameList{u"first", u"second"};
       }},
      {t::kProxyPortSelection,
       any,
       {u"GetPortNameSelection S/I start", u"GetPortNameSelection S/I next"},
       true,
       true,
       [](const ProxyQueueEntry& e) {
         return e.names == CNameList{u"first", u"second"};
       }},
      {t::kProxyBaudrateSelection,
       any,
       {u"GetBaudrateSelection S/I/P start", u"GetBaudrateSelection S/I/P next"},
       true,
       true,
       [](const ProxyQueueEntry& e) {
         // The list of names is empty although the entry started with one, so a baudrate selection
         // clears both lists before it fills its own.
         return e.baudrates == CBaudrateList{9600, 19200} && e.names.empty();
       }},
      {t::kProxyGetSettings,
       any,
       {u"GetProtocolStackSettings 5"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.baudrate == 1000000 && e.timeout == 300; }},
      {t::kProxySetSettings, any, {u"SetProtocolStackSettings 5 125000 50 1"}, true, true, nothing},
      {t::kProxyGetMode,
       any,
       {u"GetProtocolStackMode 5"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.mode == 3; }},
      {t::kProxySetMode, any, {u"SetProtocolStackMode 5 2"}, true, true, nothing},
      {t::kProxyStackName,
       any,
       {u"GetProtocolStackName 5"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.stack == u"stack name" && e.interfaceName == u"I" && e.port == u"P"; }},
      {t::kProxyInterfaceName,
       any,
       {u"GetInterfaceName 5"},
       true,
       true,
       [](const ProxyQueueEntry& e) {
         return e.stack == u"S" && e.interfaceName == u"interface name" && e.port == u"P";
       }},
      {t::kProxyPortName,
       any,
       {u"GetPortName 5"},
       true,
       true,
       [](const ProxyQueueEntry& e) { return e.stack == u"S" && e.interfaceName == u"I" && e.port == u"port name"; }},
      {t::kProxyExecute,
       any,
       {u"ExecuteCommand 5 9"},
       true,
       false,
       [](const ProxyQueueEntry& e) { return e.command->GetStatus() == korvel::comm::kStatusSuccessful; }},
      {t::kProxyGetCommands,
       any,
       {u"GetCommands 5 3"},
       true,
       false,
       [](const ProxyQueueEntry& e) { return e.text == u"<Commands/>"; }},
      {t::kProxyAbort, any, {u"AbortCommands 5 on"}, true, false, nothing},
      {t::kProxyStartJournal,
       any,
       {u"StartJournal 5 with the caller's sink"},
       true,
       false,
       [](const ProxyQueueEntry& e) { return e.journal == 7; }},
      {t::kProxyStopJournal, any, {u"StopJournal 5 6"}, true, false, nothing},
      {t::kProxyStartTransaction,
       any,
       {u"StartTransaction 5 6"},
       true,
       false,
       [](const ProxyQueueEntry& e) { return e.transaction == 9; }},
      {t::kProxyStopTransaction, any, {u"StopTransaction 8"}, true, false, nothing},
      {t::kProxyStartJournalTime,
       any,
       {u"StartJournalTime"},
       true,
       false,
       [](const ProxyQueueEntry& e) { return e.time->start == 40 && e.time->journalTime == 41; }},
      {t::kProxyStopJournalTime,
       [](ProxyQueueEntry& e) {
         // Replaces the 40 and 41 that the row before left in the shared record, so the logged
         // call shows the values set here.
         e.time->start = 30;
         e.time->journalTime = 31;
       },
       {u"StopJournalTime 30 31"},
       true,
       false,
       [](const ProxyQueueEntry& e) { return e.time->duration == 42; }},
      {t::kProxyRecordVcs, any, {u"RecordCommand_VCS 8 with the image"}, true, false, nothing},
      {t::kProxyRecordDcs, any, {u"RecordCommand_DCS 8 with the image"}, true, false, nothing},
      {t::kProxyRecordProtocolStack, any, {u"RecordCommand_ProtocolStack 8 with the image"}, true, false, nothing},
      {t::kProxyRecordInterface, any, {u"RecordCommand_Interface 8 with the image"}, true, false, nothing},
      {t::kProxyStartTracing, any, {u"StartTracing 5 trace.txt"}, true, true, nothing},
      {t::kProxyStopTracing, any, {u"StopTracing 5"}, true, true, nothing},
      {t::kProxyResume, any, {u"ResumeCommunication"}, true, false, nothing},
      {t::kProxySuspend, any, {u"SuspendCommunication"}, true, false, nothing},
      {t::kProxyIsSuspended, any, {u"IsCommunicationSuspended"}, true, false, nothing},
      {t::kProxyControl1, any, {u"ControlOperation1"}, true, false, nothing},
      {t::kProxyControl2, any, {u"ControlOperation2"}, true, false, nothing},
      {t::kProxyControl3, any, {u"ControlOperation3"}, true, false, nothing},
      // An operation the queue does not know calls nothing and changes nothing.
      {33,
       any,
       {},
       false,
       false,
       [](const ProxyQueueEntry& e) { return e.handle == 5 && e.names == CNameList{u"old"}; }},
  };
  for (const auto& c : cases) {
    ProxyQueueEntry entry;
    entry.operation = c.operation;
    // The numbers differ from field to field (handle 5, journal 6, transaction 8, layer 3, mode
    // 2), so the logged call reveals which field each argument was taken from.
    entry.handle = 5;
    entry.stack = u"S";
    entry.interfaceName = u"I";
    entry.port = u"P";
    entry.mode = 2;
    entry.baudrate = 125000;
    entry.timeout = 50;
    entry.changeOnly = TRUE;
    entry.command = &command;
    entry.transaction = 8;
    entry.layer = 3;
    entry.active = TRUE;
    entry.time = &time;
    entry.journal = 6;
    // The server has several COM bases, so the cast names the one to use. It has to be the same
    // base that StartJournal compares with.
    entry.events = static_cast<IProtocolStackProxyServer*>(&server);
    entry.fileName = u"trace.txt";
    // A selection has to replace this name, and the unknown operation 33 has to leave it alone.
    entry.names = {u"old"};
    // The execute row gets a transaction of its own and expects "ExecuteCommand 5 9"; the other
    // rows keep the 8.
    if (c.operation == t::kProxyExecute) entry.transaction = 9;
    // Runs after the common values are set, so a row can override them.
    c.prepare(entry);
    server.calls.clear();
    entry.Execute(server);
    EXPECT_EQ(server.calls, c.calls) << c.operation;
    EXPECT_EQ(entry.result, c.result) << c.operation;
    // Rows whose server method has no error parameter must leave the entry's error at 0.
    EXPECT_EQ(entry.error, c.error ? static_cast<std::uint32_t>(AnsweringServer::kError) : 0u) << c.operation;
    EXPECT_FALSE(entry.lost) << c.operation;
    EXPECT_TRUE(c.answered(entry)) << c.operation;
  }
  EXPECT_EQ(server.references, 0u) << "every further interface asked for was released";

  // A server that is gone: the entry fails and the worker learns that it has lost it.
  server.answer = KORVEL_HR(0x800706BAu);
  // Three different ways to the server: a single call, a selection loop and a call through a
  // second interface. For the last one the query itself still succeeds and only the method reports
  // the loss.
  for (const std::int32_t operation : {t::kProxyClose, t::kProxyStackSelection, t::kProxyStartTracing}) {
    ProxyQueueEntry entry;
    entry.operation = operation;
    entry.Execute(server);
    EXPECT_FALSE(entry.result) << operation;
    EXPECT_TRUE(entry.lost) << operation;
  }
  CoUninitialize();
}

}  // namespace
