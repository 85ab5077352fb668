// The protocol stack manager over real ports: V2 controllers on pseudo-terminals (RS232), the fake FTDI
// provider (USB) and the fake simulator (IPC). Handles and their look-ups, the refusals and their codes,
// the routes down to the interface layer, the handles of one owner key across managers, the locks under
// several threads, and a device route through a small device manager.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/protocols/canopen/CANopenCommands.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "testing/fake_can/FakeCanControl.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/ByteValues.h"
#include "testing/support/TempFolder.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;
using namespace korvel::protocols::testing;

namespace {

// One full round trip: the command has to succeed and its data has to be the answer for the value
// 0x0637. With keepLock set to 1 the handle stays locked for the calling thread afterwards.
bool ReadStatusWord(CProtocolStackManager& manager, DWORD handle, BYTE keepLock = 0) {
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0), keepLock, 1000);
  return manager.PS_ExecuteCommand(command.get(), handle, 0) != 0 &&
         ToBytes(GetReturnBytes(*command, kV2Data)) == ObjectAnswer(0x0637);
}

// The lock of a handle as this thread sees it.
bool HeldHere(CProtocolStackManager& manager, DWORD handle) {
  // A handle without a registration counts as not held. The answer depends on the calling thread,
  // so this has to run on the thread whose lock is in question.
  const auto registration = manager.GetHandleMap()->Find(handle);
  return registration != nullptr && registration->IsLocked();
}

class ProtocolStackManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a pseudo-terminal there is nothing to test against, so the set-up stops here.
    ASSERT_FALSE(ports[0].pty.PortPath().empty());
    // V2 is the single prototype that is ready; the other stack names therefore count as unknown
    // in these tests.
    ASSERT_TRUE(manager.InitProtocolStack(kV2, nullptr));
  }
  // Uses EXPECT because ASSERT needs a function without a return value. A failed open shows its
  // error code in hex and gives 0 to the test.
  DWORD Open(int port, const char16_t* stack = kV2) {
    CErrorInfo error;
    const DWORD handle = manager.PS_OpenProtocolStack(stack, u"RS232", ports[port].path, &error);
    EXPECT_NE(handle, 0u) << std::hex << Code(error);
    return handle;
  }

  // Declared before the manager and so destroyed after it: the ports still exist while the manager
  // closes its handles.
  V2Port ports[2];
  // The key comes from the fixture. A second manager made with the same OwnerKeyOf(this) shares
  // the handles of this one.
  CProtocolStackManager manager{OwnerKeyOf(this)};
};

}  // namespace

TEST_F(ProtocolStackManagerTest, ReopenGivesTheSameHandleAndOneCloseEndsItForBoth) {
  EXPECT_TRUE(manager.AreAllHandlesClosed());
  const DWORD first = Open(0);
  // The first handle of a fresh key. Later tests use values such as 0x20005 and 0x20009 as handles
  // that were not opened.
  EXPECT_EQ(first, 0x20001u);
  // Stack and interface names in other letter case still mean the same combination, so the open
  // handle is returned and no registration is added.
  EXPECT_EQ(manager.PS_OpenProtocolStack(u"korvel serial v2", u"rs232", ports[0].path, nullptr), first);
  EXPECT_EQ(manager.GetHandleMap()->GetRegistrationCount(), 1u);
  EXPECT_FALSE(manager.AreAllHandlesClosed());
  EXPECT_TRUE(ReadStatusWord(manager, first));
  CErrorInfo error;
  // Opens are not counted: one close ends the handle although it was opened twice, and the second
  // close finds nothing.
  EXPECT_EQ(manager.PS_CloseProtocolStack(first, &error), 1);
  EXPECT_EQ(manager.PS_CloseProtocolStack(first, &error), 0);
  EXPECT_EQ(Code(error), kErrorBadHandle);
  ASSERT_NE(error.GetProducer(), nullptr);
  EXPECT_EQ(error.GetProducer()->GetClassName(), CStdStr<WCHAR>(u"ProtocolStackManager"));
  EXPECT_TRUE(manager.AreAllHandlesClosed());
}

TEST_F(ProtocolStackManagerTest, KeyHandleSearchesAndTheirCodes) {
  // A value that is no handle, to show that a failed search writes 0 to the output and does not
  // leave it alone.
  std::uint32_t handle = 77;
  CErrorInfo error;
  // The V2 prototype exists at this point, yet its name is not found: the search runs over open
  // handles, not over prototypes.
  EXPECT_EQ(manager.PS_GetKeyHandle(kV2, u"RS232", ports[0].path, &handle, &error), 0);
  EXPECT_EQ(Code(error), kErrorBadProtocolStackName);
  EXPECT_EQ(handle, 0u);
  const DWORD first = Open(0);
  const DWORD second = Open(1);
  // The codes tell how far a search got. The stack name is judged first, then the interface, then
  // the port, so V2 with "USB" fails at the interface although the port path belongs to an open
  // handle.
  const struct {
    const char16_t* stack;
    const char16_t* interfaceName;
    CStdStr<WCHAR> port;
    std::uint32_t code;
    DWORD found;
  } rows[] = {
      {u"korvel serial v2", u"rs232", ports[0].path, 0, first},
      {kV2, u"RS232", ports[1].path, 0, second},
      {u"KORVEL_RS232", u"RS232", ports[0].path, kErrorBadProtocolStackName, 0},
      {kV2, u"USB", ports[0].path, kErrorBadInterfaceName, 0},
      {kV2, u"RS232", u"/dev/none", kErrorBadPortName, 0},
  };
  for (const auto& row : rows) {
    CErrorInfo rowError;
    // Reset for each row, as the handle found by the row before would hide an output that was not
    // written.
    handle = 77;
    EXPECT_EQ(manager.PS_GetKeyHandle(row.stack, row.interfaceName, row.port, &handle, &rowError) != 0, row.found != 0);
    EXPECT_EQ(handle, row.found);
    EXPECT_EQ(Code(rowError), row.code);
  }
  // The first handle closed: its free registration is passed over and the second is still found.
  ASSERT_EQ(manager.PS_CloseProtocolStack(first, nullptr), 1);
  EXPECT_EQ(manager.PS_GetKeyHandle(kV2, u"RS232", ports[1].path, &handle, nullptr), 1);
  EXPECT_EQ(handle, second);
  // A new combination takes the freed position again.
  EXPECT_EQ(Open(0), first);
}

TEST_F(ProtocolStackManagerTest, RefusalsByNameAndByHandle) {
  CErrorInfo error;
  // An empty name is refused without a code, whereas an unknown name is reported as a bad stack
  // name.
  EXPECT_FALSE(manager.InitProtocolStack(u"", &error));
  EXPECT_EQ(Code(error), 0u);
  EXPECT_FALSE(manager.InitProtocolStack(u"KORVEL SERIAL V3", &error));
  EXPECT_EQ(Code(error), kErrorBadProtocolStackName);
  // Settings for a stack that does not exist count as done, as there is nothing to apply them to.
  EXPECT_TRUE(manager.SetBaudrateSelection(u"NONE", u"RS232", {9600}, nullptr));
  EXPECT_TRUE(manager.SetDefaultSettings(u"NONE", u"RS232", 9600, 100, nullptr));
  // The rows also fix the order of the checks. A bad handle is reported even though the output
  // pointer is null, and an open by an unknown stack name gives the interface code, where
  // AddPortName gives the stack code. The sub-stack row is refused for its device name although
  // its gateway handle was not opened either.
  const struct {
    std::function<bool(CErrorInfo*)> call;
    std::uint32_t code;
  } rows[] = {
      {[&](CErrorInfo* e) { return manager.PS_OpenProtocolStack(kV2, u"CAN", u"CAN0", e) != 0; },
       kErrorBadInterfaceName},
      {[&](CErrorInfo* e) { return manager.PS_OpenProtocolStack(u"NONE", u"RS232", u"x", e) != 0; },
       kErrorBadInterfaceName},
      {[&](CErrorInfo* e) { return manager.AddPortName(u"NONE", u"RS232", u"x", e); }, kErrorBadProtocolStackName},
      {[&](CErrorInfo* e) { return manager.PS_GetInterfaceNameSelection(u"NONE", nullptr, e) != 0; },
       kErrorBadProtocolStackName},
      {[&](CErrorInfo* e) { return manager.PS_GetProtocolStackNameSelection(nullptr, e) != 0; }, kErrorNullPointer},
      {[&](CErrorInfo* e) { return manager.PS_GetProtocolStackName(0x20009, nullptr, e) != 0; }, kErrorBadHandle},
      {[&](CErrorInfo* e) { return manager.PS_GetPortName(0, nullptr, e) != 0; }, kErrorBadHandle},
      {[&](CErrorInfo* e) { return manager.PS_CloseProtocolStack(0, e) != 0; }, kErrorBadHandle},
      {[&](CErrorInfo* e) { return manager.PS_OpenSubProtocolStack(u"CANopen", u"LIRAK", 0x20001, e) != 0; },
       kErrorBadDeviceName},
  };
  // The index in the messages is what tells the rows apart, since they have no names.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    CErrorInfo rowError;
    EXPECT_FALSE(rows[i].call(&rowError)) << i;
    EXPECT_EQ(Code(rowError), rows[i].code) << i;
  }

  // Modes: no stack has any, the handle's lock is taken and given back.
  const DWORD handle = Open(0);
  WORD mode = 0;
  CNameList modes;
  EXPECT_EQ(manager.PS_GetProtocolStackMode(handle, &mode, nullptr), 0);
  EXPECT_EQ(manager.PS_SetProtocolStackMode(handle, 1, nullptr), 0);
  EXPECT_EQ(manager.PS_GetProtocolStackModeSelection(kV2, &modes, nullptr), 0);
  EXPECT_FALSE(HeldHere(manager, handle));

  // Commands on no handle or an unknown one: false, nothing in the command, no lock touched.
  for (DWORD unknown : {DWORD{0}, DWORD{0x20005}}) {
    auto command = V2Request(0x60, ReadObjectData(0x6041, 0));
    EXPECT_EQ(manager.PS_ExecuteCommand(command.get(), unknown, 0), 0);
    EXPECT_EQ(ErrorCode(*command), 0u);
  }
  EXPECT_FALSE(HeldHere(manager, handle));
  EXPECT_EQ(manager.PS_GetCommands(0x20005, 2, nullptr), 0);
  EXPECT_EQ(manager.PS_AbortCommands(0x20005, 1), 0);
}

TEST_F(ProtocolStackManagerTest, NamesSettingsAndTheWayDownToTheInterfaceLayer) {
  const DWORD handle = Open(0);
  CStdStr<WCHAR> text;
  ASSERT_EQ(manager.PS_GetProtocolStackName(handle, &text, nullptr), 1);
  EXPECT_EQ(text, CStdStr<WCHAR>(kV2));
  ASSERT_EQ(manager.PS_GetInterfaceName(handle, &text, nullptr), 1);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"RS232"));
  ASSERT_EQ(manager.PS_GetPortName(handle, &text, nullptr), 1);
  EXPECT_EQ(text, ports[0].path);
  CErrorInfo error;
  // The handle was opened on a port and not through a device, so there is no device name to give.
  EXPECT_FALSE(manager.PS_GetDeviceName(handle, &text, &error)) << "no device route";
  EXPECT_EQ(Code(error), kErrorInternal);

  std::uint32_t baudRate = 0, timeout = 0;
  // Written and then read back through the same handle, so the values have to survive the way down
  // to the port settings and up again.
  ASSERT_EQ(manager.PS_SetProtocolStackSettings(handle, 57600, 250, 0, nullptr), 1);
  ASSERT_EQ(manager.PS_GetProtocolStackSettings(handle, &baudRate, &timeout, nullptr), 1);
  EXPECT_EQ(baudRate, 57600u);
  EXPECT_EQ(timeout, 250u);

  // The interface manager and handle under the protocol stack handle.
  CLayerManagerBase* lower = nullptr;
  std::uint32_t lowerHandle = 0;
  // Layer 1 turns the protocol stack handle into the interface manager and that manager's own
  // handle.
  ASSERT_TRUE(manager.GetLayerManager(handle, 1, &lower, &lowerHandle));
  CInterfaceManager* interfaces = nullptr;
  ASSERT_TRUE(manager.GetInterfaceManager(kV2, u"RS232", &interfaces));
  EXPECT_EQ(lower, interfaces);
  DWORD interfaceHandle = 0;
  // Cross-check by another route: the interface manager's own key search for the same port has to
  // give the handle just returned.
  ASSERT_EQ(interfaces->I_GetKeyHandle(u"RS232", ports[0].path, &interfaceHandle, nullptr), 1);
  EXPECT_EQ(lowerHandle, interfaceHandle);
  // Layer 2 is this manager's own layer, so the answer is the manager itself.
  ASSERT_TRUE(manager.GetLayerManager(handle, 2, &lower, &lowerHandle));
  EXPECT_EQ(lower, &manager);
  EXPECT_FALSE(manager.GetLayerManager(0x20007, 1, &lower, &lowerHandle));

  // Layer 2 reaches the copy's gateway settings; other layers go down with the interface handle.
  const auto registration = manager.GetHandleMap()->Find(handle);
  const BYTE initial = 3;
  // Added straight to the gateway of the registered copy with the value 3. The 9 read back later
  // can then only stem from the write made through the manager.
  ASSERT_TRUE(registration->m_pProtocolStack->GetGateway()->AddParameter(u"Retries", &initial, 1, kTypeUInt8));
  const BYTE retries = 9;
  ASSERT_TRUE(manager.SetParameterData(2, handle, u"Retries", &retries, 1, nullptr));
  BYTE read = 0;
  ASSERT_TRUE(manager.GetParameterData(2, handle, u"Retries", &read, 1, nullptr));
  EXPECT_EQ(read, retries);
  EXPECT_FALSE(manager.SetParameterData(2, handle, u"Missing", &retries, 1, &error));
  EXPECT_EQ(Code(error), kErrorBadParameter);
  CErrorInfo lowerError;
  // The code of the layer matters here, not the refusal: layer code 1 in the error shows that the
  // request left this manager and was judged below it.
  EXPECT_FALSE(manager.SetParameterText(1, handle, u"Missing", u"1", &lowerError));
  ASSERT_NE(lowerError.GetProducer(), nullptr);
  EXPECT_EQ(lowerError.GetProducer()->GetLayerCode(), 1) << "the interface layer answered";

  // An interface command goes to the interface manager with the interface handle.
  CCommand_I_RS232 write;
  ASSERT_TRUE(write.DefineCommand(kCmdRs232WriteData));
  // An interface command sends its bytes as they are, so the test has to build the complete V2
  // frame that the protocol stack would otherwise make.
  const Bytes frame = korvel::testing::EncodeV2(0x60, ReadObjectData(0x1000, 0));
  write.SetParameterData(0, frame.data(), static_cast<std::uint32_t>(frame.size()));
  ASSERT_EQ(manager.PS_ExecuteCommand(&write, handle, 0), 1);
  // The command writes and does not wait for an answer, so the test has to wait until the peer has
  // seen the request.
  EXPECT_TRUE(ports[0].pty.Peer().WaitForRequests(1, 5000));
  EXPECT_FALSE(HeldHere(manager, handle));

  // The stack's catalogue at layer 2, the interface's at layer 1.
  CStdStr<WCHAR> info;
  ASSERT_EQ(manager.PS_GetCommands(handle, 2, &info), 1);
  EXPECT_NE(info.find(u"Korvel Serial V2 Protocol"), CStdStr<WCHAR>::npos);
  ASSERT_EQ(manager.PS_GetCommands(handle, 1, &info), 1);
  // The protocol's entry must be absent here, which shows that the layer argument selects a
  // different catalogue.
  EXPECT_EQ(info.find(u"Korvel Serial V2 Protocol"), CStdStr<WCHAR>::npos);
}

// Re-initialising prototypes whose interface managers carry open handles is refused; a manager that goes
// closes the handles of its prototypes, so that another manager of the key is not left with a handle
// whose interface manager was deleted.
TEST_F(ProtocolStackManagerTest, NoHandleOutlivesTheInterfaceManagerItRunsOn) {
  const DWORD handle = Open(0);
  CErrorInfo error;
  // Rebuilding the prototypes would delete the interface manager under the open handle, so the
  // call is refused while the handle is open.
  EXPECT_FALSE(manager.InitProtocolStacks(&error));
  EXPECT_EQ(Code(error), kErrorInternal);
  EXPECT_TRUE(ReadStatusWord(manager, handle)) << "the handle still works";

  auto other = std::make_unique<CProtocolStackManager>(OwnerKeyOf(this));
  ASSERT_TRUE(other->InitProtocolStack(kV2, nullptr));
  // Opened on the second port, so the two managers hold different handles and the effect of
  // deleting one of them can be told apart.
  const DWORD otherHandle = other->PS_OpenProtocolStack(kV2, u"RS232", ports[1].path, nullptr);
  ASSERT_NE(otherHandle, 0u);
  CStdStr<WCHAR> name;
  EXPECT_EQ(manager.PS_GetPortName(otherHandle, &name, nullptr), 1) << "one handle space per key";
  EXPECT_TRUE(other->InitProtocolStack(kV2, nullptr)) << "initialising an existing prototype again keeps it";
  // Deleting the manager closes the handles that run on its prototypes. The handle on the first
  // port belongs to the other manager's prototype and has to keep working.
  other.reset();
  EXPECT_EQ(manager.PS_GetPortName(otherHandle, &name, &error), 0);
  EXPECT_EQ(Code(error), kErrorBadHandle);
  EXPECT_TRUE(ReadStatusWord(manager, handle));
  ASSERT_EQ(manager.PS_CloseProtocolStack(handle, nullptr), 1);
  EXPECT_TRUE(manager.AreAllHandlesClosed());
}

TEST_F(ProtocolStackManagerTest, KeepLockHoldsTheHandleForItsThread) {
  const DWORD handle = Open(0);
  // The lock outlives the command, so the thread owns the handle from here until a command without
  // keepLock ends the sequence.
  ASSERT_TRUE(ReadStatusWord(manager, handle, 1));
  EXPECT_TRUE(HeldHere(manager, handle));
  std::atomic<bool> started{false};
  auto other = std::async(std::launch::async, [&] {
    // Shows that the thread runs, not that it already waits at the handle. The test holds either
    // way: its request cannot pass before the lock is given back.
    started = true;
    auto command = V2Request(0x60, ReadObjectData(0x1000, 0), 0, 1000);
    return manager.PS_ExecuteCommand(command.get(), handle, 0);
  });
  while (!started) std::this_thread::yield();
  // The other thread's request cannot come between the two of this thread's sequence.
  ASSERT_TRUE(ReadStatusWord(manager, handle, 1));
  // The same thread may use the handle it holds, and a command with keepLock 0 then gives the lock
  // back, which lets the waiting request through.
  ASSERT_TRUE(ReadStatusWord(manager, handle, 0));
  EXPECT_FALSE(HeldHere(manager, handle));
  EXPECT_EQ(other.get(), 1);
  const auto requests = ports[0].pty.Peer().Requests();
  // Three status word reads of this thread and one request of the other. The other one has to be
  // the last, at index 3, because it was shut out during the sequence.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].data, ReadObjectData(0x1000, 0));
}

// Commands on two handles run side by side; commands of several threads on one handle one after the
// other, each with its own answer.
TEST_F(ProtocolStackManagerTest, ThreadsOnOneHandleAndOnTwo) {
  const DWORD handles[] = {Open(0), Open(1)};
  std::vector<std::future<int>> runs;
  // Threads 0, 2 and 4 use the first handle, threads 1, 3 and 5 the second. With 10 reads each,
  // that makes 3 x 10 = 30 requests on each port.
  for (int thread = 0; thread < 6; ++thread) {
    runs.push_back(std::async(std::launch::async, [&, thread] {
      int good = 0;
      // Successes are counted and judged on the test's thread, where a mixed-up answer shows as a
      // sum below 10.
      for (int i = 0; i < 10; ++i) good += ReadStatusWord(manager, handles[thread % 2]) ? 1 : 0;
      return good;
    }));
  }
  for (auto& run : runs) EXPECT_EQ(run.get(), 10);
  EXPECT_EQ(ports[0].pty.Peer().Requests().size(), 30u);
  EXPECT_EQ(ports[1].pty.Peer().Requests().size(), 30u);
}

// Two managers of one key open and close on several threads; handles stay unique.
TEST_F(ProtocolStackManagerTest, OpensAndClosesThroughTwoManagersOfOneKey) {
  CProtocolStackManager second(OwnerKeyOf(this));
  ASSERT_TRUE(second.InitProtocolStack(kV2, nullptr));
  // A round counts when open, read and close all succeed; && skips the later steps after a failed
  // one. Each thread has its own port, since on a shared port the second open would return the
  // first one's handle and a single close would end it for both.
  auto cycle = [&](CProtocolStackManager& through, int port) {
    int good = 0;
    for (int i = 0; i < 15; ++i) {
      const DWORD handle = through.PS_OpenProtocolStack(kV2, u"RS232", ports[port].path, nullptr);
      good += handle != 0 && ReadStatusWord(through, handle) && through.PS_CloseProtocolStack(handle, nullptr) == 1;
    }
    return good;
  };
  auto first = std::async(std::launch::async, cycle, std::ref(manager), 0);
  auto other = std::async(std::launch::async, cycle, std::ref(second), 1);
  EXPECT_EQ(first.get(), 15);
  EXPECT_EQ(other.get(), 15);
  // Both managers share the handles of the key, so asking one of them covers the handles of both.
  EXPECT_TRUE(manager.AreAllHandlesClosed());
}

// ---------------------------------------------------------------------------------------------------------
// Device routes

namespace {

// A device manager that opens one device on any protocol stack handle and records what it was asked.
class RecordingDevices : public CDeviceCommandSetManagerBase {
 public:
  using CDeviceCommandSetManagerBase::CDeviceCommandSetManagerBase;
  // Compared exactly, so this manager does not claim "lirak3".
  bool DCS_HasDevice(CStdStr<WCHAR> name) override { return name == u"LIRAK3"; }
  // Accepts any device, so a refusal in the tests comes from the stack's own check of the name.
  bool DCS_InitDevice(CStdStr<WCHAR>, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) override { return true; }
  // Counts from 0x30001 upward. The counter is static and runs on from test to test, so tests must
  // not expect a fixed value from it.
  DWORD DCS_OpenSubDevice(CStdStr<WCHAR>, DWORD, CErrorInfo*) override { return ++opened + 0x30000; }
  // Keeps the handle so that a test can see which devices were given back, and how often.
  bool DCS_CloseSubDevice(DWORD handle, DWORD, CErrorInfo*) override {
    closed.push_back(handle);
    return true;
  }
  bool DCS_GetDeviceName(DWORD, CStdStr<WCHAR>* name, CErrorInfo*) override {
    *name = u"LIRAK3";
    return true;
  }
  bool DCS_GetDeviceNameSelection(NameList* names, CErrorInfo*) override {
    *names = {u"LIRAK3"};
    return true;
  }
  // The rate is one that no test expects: if it turned up in a result, the settings would have
  // come from the device manager and not from the copy of the stack.
  bool DCS_GetProtocolStackSettings(DWORD, DWORD* baudRate, DWORD* timeout, CErrorInfo*) override {
    if (baudRate != nullptr) *baudRate = 1000000;
    if (timeout != nullptr) *timeout = 40;
    return true;
  }
  // Answers a single question, the one-byte "NodeId" at layer 3, with node 5. The key search by
  // node finds the device through this value; other requests are refused.
  bool GetParameterData(std::int32_t layer, std::uint32_t, CStdStr<WCHAR> name, void* buffer, std::uint32_t size,
                        CErrorInfo*) override {
    if (layer != 3 || name != u"NodeId" || size != 1) return false;
    *static_cast<BYTE*>(buffer) = 5;
    return true;
  }
  static inline std::atomic<int> opened{0};
  std::vector<DWORD> closed;
};

class DeviceRoutes : public ProtocolStackManagerTest {
 protected:
  void SetUp() override {
    // The base set-up goes first, because the sub-stack below names V2 as its gateway stack and
    // that prototype has to exist.
    ProtocolStackManagerTest::SetUp();
    // Set before the sub-stack is initialised: the new stack has no device manager yet, so
    // InitGatewayDevice asks the factory for one.
    SetDeviceManagerFactory([](OwnerKey key) { return new RecordingDevices(key); });
    ASSERT_TRUE(manager.InitSubProtocolStack(kStackEtherCAT, u"LIRAK3", kV2, nullptr));
  }
  // The factory is shared by the whole process, so it is emptied to keep recording managers out of
  // later tests. Managers already made stay with their stacks.
  void TearDown() override { SetDeviceManagerFactory({}); }
  RecordingDevices& Devices() {
    // The cast holds because the factory of this fixture makes RecordingDevices and nothing else.
    // It needs the sub-stack from SetUp, as front() has no meaning on an empty list.
    return *static_cast<RecordingDevices*>(manager.GetSubProtocolStacks().front()->GetDeviceManagers().front().get());
  }
};

}  // namespace

// None of the stacks can be opened behind a device: the device handle is given back with the sub-device
// close, and the protocol stack handle it was opened on stays open.
TEST_F(DeviceRoutes, SubStackOpenGivesTheDeviceBackAndKeepsTheGatewayStack) {
  const DWORD gatewayHandle = Open(0);
  CErrorInfo error;
  // The name passes in other letter case and the device is opened, but the stack then cannot be
  // opened behind it. The result is 0 with the code for a bad stack name.
  EXPECT_EQ(manager.PS_OpenSubProtocolStack(u"ethercat-coe", u"LIRAK3", gatewayHandle, &error), 0u);
  EXPECT_EQ(Code(error), kErrorBadProtocolStackName);
  // Exactly one close matches the one open. None would leave the device open, and two would give
  // back a handle that is no longer valid.
  ASSERT_EQ(Devices().closed.size(), 1u);
  EXPECT_TRUE(ReadStatusWord(manager, gatewayHandle));
  // The failed open leaves the prototype alone: its stack name and its device are still offered.
  CNameList names;
  ASSERT_TRUE(manager.PS_GetSubProtocolStackNameSelection(&names, nullptr));
  EXPECT_EQ(names, CNameList{CStdStr<WCHAR>(kStackEtherCAT)});
  ASSERT_TRUE(manager.PS_GetDeviceNameSelection(kStackEtherCAT, &names, nullptr));
  EXPECT_EQ(names, CNameList{CStdStr<WCHAR>(u"LIRAK3")});
  EXPECT_FALSE(manager.InitSubProtocolStack(kStackEtherCAT, u"lirak3", kV2, nullptr)) << "with regard to case";
}

// Handles reached through a device: their settings come from the copy, the key search finds them by
// node, and only the sub-stack close-all closes them.
TEST_F(DeviceRoutes, HandlesBehindADevice) {
  // The order of the three registrations matters: the device route lies between two port routes,
  // so the close-all further down meets it after the first handle and before the last.
  const DWORD first = Open(0);
  CProtocolStack* prototype = manager.GetSubProtocolStacks().front().get();
  // Set on the prototype before the route is registered, so that the copy made for the handle
  // carries it.
  prototype->SetTimeout(40);
  // Registered directly in the handle map, as an ordinary open of this stack behind a device is
  // refused. The value 0x30009 is chosen by the test and comes back at the close.
  const DWORD sub = manager.GetHandleMap()->RegisterDeviceRoute(prototype, &Devices(), 0x30009);
  const DWORD last = Open(1);
  ASSERT_NE(sub, 0u);

  std::uint32_t baudRate = 1234, timeout = 0;
  ASSERT_EQ(manager.PS_GetProtocolStackSettings(sub, &baudRate, &timeout, nullptr), 1);
  EXPECT_EQ(timeout, 40u);
  // The start value 1234 survives, which shows that the call writes no baud rate for a device
  // route and does not pass on the 1000000 of the device manager.
  EXPECT_EQ(baudRate, 1234u) << "left as it was";
  CStdStr<WCHAR> name;
  ASSERT_TRUE(manager.PS_GetDeviceName(sub, &name, nullptr));
  EXPECT_EQ(name, CStdStr<WCHAR>(u"LIRAK3"));

  std::uint32_t found = 0;
  CErrorInfo error;
  // The key search ignores letter case in the stack and the device name, whereas
  // InitSubProtocolStack wants the device name exactly. Node 5 is what the recording manager
  // reports.
  EXPECT_EQ(manager.PS_GetSubKeyHandle(u"ETHERCAT-COE", u"lirak3", 5, &found, nullptr), 1);
  EXPECT_EQ(found, sub);
  // As with the ports, the code shows the step that failed: a known device with another node is a
  // bad address, an unknown device a bad name.
  EXPECT_EQ(manager.PS_GetSubKeyHandle(kStackEtherCAT, u"LIRAK3", 6, &found, &error), 0);
  EXPECT_EQ(Code(error), kErrorBadAddressParameters);
  EXPECT_EQ(manager.PS_GetSubKeyHandle(kStackEtherCAT, u"VANTRA", 5, &found, &error), 0);
  EXPECT_EQ(Code(error), kErrorBadDeviceName);

  // The close-all of the interface routes stops at the device route, after the handle before it.
  EXPECT_EQ(manager.PS_CloseAllProtocolStacks(&error), 0);
  // The handle before the device route is gone and the one after it is still open, so the walk
  // went in the order of registration and ended at the route.
  EXPECT_EQ(manager.PS_GetPortName(first, &name, nullptr), 0);
  EXPECT_EQ(manager.PS_GetPortName(last, &name, nullptr), 1);
  ASSERT_EQ(manager.PS_CloseAllSubProtocolStacks(0, nullptr), 1);
  // The device handle went back to its manager once, with the value given at registration.
  EXPECT_EQ(Devices().closed, std::vector<DWORD>{0x30009});
  // With the device route out of the way, the same call that failed before now closes the
  // remaining port handle.
  ASSERT_EQ(manager.PS_CloseAllProtocolStacks(nullptr), 1);
  EXPECT_TRUE(manager.AreAllHandlesClosed());
  // The registrations left the map with their handles: values start from the first again.
  EXPECT_EQ(manager.GetHandleMap()->GetRegistrationCount(), 0u);
  EXPECT_EQ(Open(0), 0x20001u);
}

// ---------------------------------------------------------------------------------------------------------
// USB and IPC

TEST(ProtocolStackManagerPorts, SerialV2OverUsbAndIpc) {
  // Made before the manager and so destroyed after it; the provider stays in place while handles
  // are still being closed.
  FakeFtdi ftdi;
  ftdi.AddDevice(0x04036001, 0x21, "FT21", "controller");
  korvel::testing::V2ObjectTable table;
  const korvel::testing::V2Message request{0x60, ReadObjectData(0x6041, 0)};
  // The reply is worked out by the same object table that answers as a V2 controller, then stored
  // in encoded form for exactly this request.
  const auto answer = table.Answer(request);
  ftdi.Answer(korvel::testing::EncodeV2(request.opCode, request.data),
              korvel::testing::EncodeV2(answer.opCode, answer.data));

  korvel::testing::TempFolder temp;
  // The file stands for one simulated controller, which the IPC interface later offers as port
  // "IPC0".
  temp.Write("simulation/controller.sim", "v2\n");
  CProtocolStackManager manager(0x5151);
  CErrorInfo refused;
  EXPECT_FALSE(manager.AddInterfaceToOpenStack(kV2, u"USB", &refused)) << "no such stack yet";
  EXPECT_EQ(Code(refused), kErrorBadProtocolStackName);
  // The stack would have to be made for this call, but V2 has no "CAN" interface. The check after
  // it shows that the attempt leaves no stack behind.
  EXPECT_FALSE(manager.AddInterfaceDevice(kV2, u"CAN", u"FTD2xx", &refused));
  EXPECT_EQ(Code(refused), kErrorBadInterfaceName);
  EXPECT_TRUE(manager.PS_IsProtocolStackNameSupported(kV2, nullptr) == 0) << "a refused stack is not kept";
  // The USB interface with the ports of one driver, then the stack's other interfaces.
  ASSERT_TRUE(manager.AddInterfaceDevice(kV2, u"USB", u"FTD2xx", &refused)) << std::hex << Code(refused);
  CNameList usbPorts;
  ASSERT_EQ(manager.PS_GetPortNameSelection(kV2, u"USB", &usbPorts, nullptr), 1);
  EXPECT_EQ(usbPorts, CNameList{u"USB0"});
  ASSERT_TRUE(manager.AddInterfaceToOpenStack(kV2, u"IPC", nullptr));
  ASSERT_TRUE(manager.InitProtocolStack(kV2, nullptr));
  CInterfaceManager* interfaces = nullptr;
  ASSERT_TRUE(manager.GetInterfaceManager(kV2, u"IPC", &interfaces));
  auto* ipc = static_cast<CIpcInfoHandling*>(interfaces->GetDeviceInfoHandling(u"IPC"));
  ASSERT_NE(ipc, nullptr);
  // The interface was already initialised with another folder, so the new one takes effect through
  // the re-initialisation that follows.
  ipc->SetSimulationFolder(Wide(temp.Path() + "/simulation/"));
  ASSERT_TRUE(manager.ReinitProtocolStackInterface(kV2, u"IPC", nullptr));

  CNameList names;
  ASSERT_EQ(manager.PS_GetInterfaceNameSelection(kV2, &names, nullptr), 1);
  // Looks for membership and not for order, since the interfaces were added one after another by
  // different calls.
  for (const char16_t* expected : {u"RS232", u"USB", u"IPC"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), CStdStr<WCHAR>(expected)), names.end());
  }
  for (const char16_t* interfaceName : {u"USB", u"IPC"}) {
    CErrorInfo error;
    // The port names are built from the interface name: "USB0" and "IPC0".
    const DWORD handle = manager.PS_OpenProtocolStack(kV2, interfaceName, CStdStr<WCHAR>(interfaceName) + u"0", &error);
    ASSERT_NE(handle, 0u) << std::hex << Code(error);
    auto command = V2Request(0x60, ReadObjectData(0x6041, 0), 0, 2000);
    ASSERT_EQ(manager.PS_ExecuteCommand(command.get(), handle, 0), 1) << std::hex << ErrorCode(*command);
    // Checks the length alone, as the two answers come from separate fakes.
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)).size(), 8u);
    EXPECT_EQ(manager.PS_CloseProtocolStack(handle, nullptr), 1);
  }
}

// Every stack of the list is made, in its order; a CANopen SDO upload runs on a handle over a CAN board
// of the fake NI provider.
TEST(ProtocolStackManagerPorts, AllStacksAndCanOpenOverACanBoard) {
  // Has to exist before the manager looks for boards, and as it is declared first it also outlives
  // the manager.
  korvel::testing::CFakeCanControl fake("NiCan.dll");
  ASSERT_TRUE(fake.IsValid()) << fake.GetErrorText();
  fake.SetObject(0x1000, 0, {0x92, 0x01, 0x02, 0x00});
  CProtocolStackManager manager(0x5152);
  ASSERT_TRUE(manager.InitProtocolStacks(nullptr));
  CNameList names;
  ASSERT_EQ(manager.PS_GetProtocolStackNameSelection(&names, nullptr), 1);
  // The same order as the list of stack names, so a change to that list shows up here.
  EXPECT_EQ(names, (CNameList{u"KORVEL_RS232", u"KORVEL SERIAL V2", u"CANopen", u"INFOTEAM SERIAL", u"EtherCAT-CoE"}));
  EXPECT_EQ(manager.PS_IsProtocolStackNameSupported(u"canopen", nullptr), 1);

  ASSERT_EQ(manager.PS_GetInterfaceNameSelection(u"CANopen", &names, nullptr), 1);
  // Board names start with their kind and an underscore, so the prefix finds a board of this kind
  // without fixing its full name.
  const auto board =
      std::find_if(names.begin(), names.end(), [](const auto& name) { return name.rfind(u"NI_", 0) == 0; });
  ASSERT_NE(board, names.end());
  CNameList ports;
  ASSERT_EQ(manager.PS_GetPortNameSelection(u"CANopen", *board, &ports, nullptr), 1);
  ASSERT_FALSE(ports.empty());
  CErrorInfo error;
  const DWORD handle = manager.PS_OpenProtocolStack(u"CANopen", *board, ports.front(), &error);
  ASSERT_NE(handle, 0u) << std::hex << Code(error);

  CCommand_PS_CANopen upload;
  ASSERT_TRUE(upload.DefineCommand(kCmdCoInitiateSdoUpload));
  // Both identifiers belong to node 5: 0x600 + 5 for requests to the server and 0x580 + 5 for its
  // answers.
  const DWORD clientServer = 0x605, serverClient = 0x585;
  const WORD index = 0x1000;
  const BYTE subIndex = 0;
  // The sizes have to match the variables behind the pointers: four bytes for the identifiers, two
  // for the index and one for the sub-index.
  upload.SetParameterData(kCoCobIdClientServer, &clientServer, 4);
  upload.SetParameterData(kCoCobIdServerClient, &serverClient, 4);
  upload.SetParameterData(kCoIuIndex, &index, 2);
  upload.SetParameterData(kCoIuSubIndex, &subIndex, 1);
  upload.SetContextValue(1000);
  ASSERT_EQ(manager.PS_ExecuteCommand(&upload, handle, 0), 1) << std::hex << ErrorCode(upload);
  // The data has to come back byte for byte as it was stored in the fake, in the same order.
  EXPECT_EQ(ToBytes(GetReturnBytes(upload, kCoIuReturnData)), (Bytes{0x92, 0x01, 0x02, 0x00}));
  EXPECT_EQ(manager.PS_CloseProtocolStack(handle, nullptr), 1);
}
