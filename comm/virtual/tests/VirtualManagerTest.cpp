// The virtual command set manager and the communication model over the real device and protocol layers:
// "SERVO" on "VANTRA" and "AXIS"/"DRIVE 4" on "BRONTAL" over the serial V2 stack to scripted controllers
// on pseudo-terminals. Handles and their sharing by key, the error tables, layer parameters, the main road
// of a Vantra device command through a virtual handle with a segmented sequence that keeps the handle,
// key handles, the model's held handle and journal transaction, and several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual/VirtualDeviceCommunicationModel.h"
#include "comm/virtual/VirtualDevices.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/ByteValues.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;
using namespace korvel::protocols::testing;

namespace {

// The first handle a fresh handle map gives out. Later handles are expected to count on from it by
// position, so the third open of a test is kFirst + 2, or 0x40003.
constexpr DWORD kFirst = 0x40001;

// An error without a producer gives an empty string, so an expectation on the name fails with
// readable text instead of going through a null pointer.
std::string Producer(const CErrorInfo& error) {
  return error.GetProducer() != nullptr ? Narrow(error.GetProducer()->GetClassName()) : "";
}

// A Vantra device command (layer 3) addressing node 1, object `index`/`sub`.
std::unique_ptr<CCommandRoot> VantraCommand(std::uint32_t number, std::uint16_t index = 0, BYTE sub = 0) {
  // A command that needs no object, such as the segment read, keeps index and sub at 0 and
  // overwrites the parameters it uses differently. The index goes in as its two bytes in memory,
  // node and sub as one byte each.
  auto command = std::make_unique<CCommand_DCS_Vantra>();
  command->DefineCommand(DeviceCommandId(DeviceFamily::Vantra, number));
  command->SetContextValue(2000);
  const BYTE node = 1;
  command->SetParameterData(0, &node, 1);
  command->SetParameterData(1, &index, 2);
  command->SetParameterData(2, &sub, 1);
  return command;
}

// As the device DTM's model does it: "SERVO" on "VANTRA" without stack and interface, then a protocol
// stack manager of its own for the device.
bool InitServo(CVirtualCommandSet_Manager& manager) {
  CErrorInfo error;
  // The empty stack and interface names leave the device without a protocol stack, so no open can
  // work until the stack manager below is added. If InitProtocolStack fails, the unique_ptr still
  // deletes that stack manager; release() gives up ownership only for the final call.
  if (!manager.InitVirtualDevice(u"SERVO", u"VANTRA", u"", u"", &error)) return false;
  auto stacks = std::make_unique<CProtocolStackManager>();
  if (!stacks->InitProtocolStack(kV2, nullptr)) return false;
  return manager.AddProtocolStackManager(u"SERVO", u"VANTRA", stacks.release());
}

class VirtualManagerTest : public ::testing::Test {
 protected:
  // The gateways are installed before InitServo, which creates the virtual device and the device
  // under it. A failed ASSERT here makes gtest skip the test body, so the tests can rely on a
  // usable first port and an initialised "SERVO".
  void SetUp() override {
    InstallDeviceGateways();
    InstallVirtualDeviceGateways();
    ASSERT_FALSE(ports[0].pty.PortPath().empty());
    ASSERT_TRUE(InitServo(manager));
  }
  // The names are written in lower case on purpose of coverage: every test that opens this way
  // also depends on the lookup ignoring case. A failure is recorded but does not stop the test;
  // the caller then goes on with handle 0. `through` opens by another manager than the fixture's.
  DWORD Open(int port = 0, CVirtualCommandSet_Manager* through = nullptr) {
    CErrorInfo error;
    const DWORD handle = (through != nullptr ? *through : manager)
                             .OpenDevice(u"servo", u"vantra", kV2, u"RS232", ports[port].path, &error);
    EXPECT_NE(handle, 0u) << std::hex << Code(error);
    return handle;
  }
  // The scripted controller starts with 0x0637 in object 0x6041, and the read returns four bytes
  // with the lowest first, hence 37 06 00 00. After a test has written another value to that
  // object this helper answers false, even though the command itself succeeds.
  bool ReadsStatusWord(DWORD handle, CVirtualCommandSet_Manager* through = nullptr) {
    auto read = VantraCommand(kDcsReadObject, 0x6041, 0);
    return (through != nullptr ? *through : manager).ExecuteCommand(read.get(), handle, 0) &&
           ToBytes(GetReturnBytes(*read, 1)) == Bytes{0x37, 0x06, 0x00, 0x00};
  }

  // Declared before the manager, because members are destroyed in reverse order: the manager goes
  // first and can still close its open handles while the pseudo-terminals exist.
  V2Port ports[2];
  // The key comes from the fixture's own address, so handles opened under it are not shared with
  // managers of other keys. A later fixture at the same address starts again at kFirst, because
  // the map goes with the last manager of its key.
  CVirtualCommandSet_Manager manager{OwnerKeyOf(this)};
};

// All sequences run on the same manager, so each must leave it empty for the next one. The handles
// are checked as exact numbers, which pins both the start value and the choice among free
// positions.
TEST_F(VirtualManagerTest, HandlesCountFromTheFirstAndReuseTheLowestFreePosition) {
  // Each step: open (expecting the handle), close the handle, or close all.
  struct Step {
    char op;  // 'o' open, 'c' close, 'a' close all
    DWORD handle;
  };
  // The third sequence closes position 1 before position 0. Reuse in the order of closing would
  // give kFirst + 1 first; the lowest free position gives kFirst, then kFirst + 1, and only then
  // the new position kFirst + 3. The last sequence shows that closing all starts the count again
  // although one handle was closed before.
  const std::vector<std::vector<Step>> sequences = {
      {{'o', kFirst}, {'o', kFirst + 1}, {'c', kFirst}, {'o', kFirst}, {'o', kFirst + 2}},
      {{'o', kFirst}, {'c', kFirst}, {'o', kFirst}},
      {{'o', kFirst},
       {'o', kFirst + 1},
       {'o', kFirst + 2},
       {'c', kFirst + 1},
       {'c', kFirst},
       {'o', kFirst},
       {'o', kFirst + 1},
       {'o', kFirst + 3}},
      {{'o', kFirst}, {'o', kFirst + 1}, {'c', kFirst}, {'a', 0}, {'o', kFirst}},
  };
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    SCOPED_TRACE(i);
    for (const Step& step : sequences[i]) {
      if (step.op == 'o') {
        EXPECT_EQ(Open(), step.handle);
      } else if (step.op == 'c') {
        EXPECT_TRUE(manager.CloseDevice(step.handle, nullptr)) << std::hex << step.handle;
      } else {
        EXPECT_TRUE(manager.CloseAllDevices(nullptr));
      }
    }
    // An ASSERT, since a handle left over here would shift all expected numbers of the next
    // sequence. After closing all, the map holds no registrations at all, not merely closed ones.
    ASSERT_TRUE(manager.CloseAllDevices(nullptr));
    EXPECT_EQ(manager.GetHandleMap()->GetRegistrationCount(), 0u);
    EXPECT_TRUE(manager.AreAllDevicesClosed());
  }
}

TEST_F(VirtualManagerTest, ManagersOfOneKeyShareHandlesAndOthersDoNot) {
  const DWORD handle = Open();
  ASSERT_EQ(handle, kFirst);
  {
    // This manager gets no InitServo. It can still name the device and run a command on the
    // handle, because both go by the registration in the shared map and not by the manager's own
    // virtual devices.
    CVirtualCommandSet_Manager sameKey(OwnerKeyOf(this));
    CStdStr<WCHAR> name;
    EXPECT_TRUE(sameKey.GetVirtualDeviceName(handle, &name, nullptr));
    EXPECT_EQ(Narrow(name), "SERVO");
    EXPECT_TRUE(ReadsStatusWord(handle, &sameKey));

    // The address of sameKey serves only as a different key value. The clone is made from a
    // manager with an open handle and yet sees none, so Clone carries over neither the handles
    // nor, as checked below, the virtual devices.
    CVirtualCommandSet_Manager otherKey(OwnerKeyOf(&sameKey));
    std::unique_ptr<CVirtualCommandSet_Manager> clone(manager.Clone());
    for (CVirtualCommandSet_Manager* other : {&otherKey, clone.get()}) {
      CErrorInfo error;
      EXPECT_FALSE(other->GetVirtualDeviceName(handle, &name, &error));
      EXPECT_EQ(Code(error), kErrorBadHandle);
      EXPECT_TRUE(other->AreAllDevicesClosed());
    }
    // The clone has no virtual devices of its own.
    NameList names;
    ASSERT_TRUE(clone->GetVirtualDeviceNames(&names, nullptr));
    EXPECT_TRUE(names.empty());

    // Closing through one manager closes the handle that the other one opened, and the next open
    // through the fixture's manager gets kFirst again.
    EXPECT_TRUE(sameKey.CloseAllDevices(nullptr));
    EXPECT_TRUE(manager.AreAllDevicesClosed());
    EXPECT_EQ(Open(), kFirst);
  }
  // The key's map lives on with its remaining manager; it goes with the last one.
  CHandleRegistrationMap_VCS* map = manager.GetHandleMap();
  // The address of a local variable stands for a manager that was not attached; it is only
  // compared. Detach answers false and must leave the map alone, since the fixture's manager still
  // has to close its handle through it on the next line.
  EXPECT_FALSE(CHandleRegistrationMap_VCS::Detach(OwnerKeyOf(this), reinterpret_cast<CLayerManagerBase*>(&map)));
  EXPECT_TRUE(manager.CloseAllDevices(nullptr));
}

TEST_F(VirtualManagerTest, AManagerGoingAwayClosesTheHandlesOfItsOwnDevices) {
  const DWORD kept = Open(0);
  DWORD orphan = 0;
  {
    // It shares the map, so its handle takes the second position, but the device behind that
    // handle belongs to this manager's own "SERVO". The end of the block must therefore unregister
    // that handle, or the map would keep a pointer to a destroyed device manager.
    CVirtualCommandSet_Manager leaving(OwnerKeyOf(this));
    ASSERT_TRUE(InitServo(leaving));
    orphan = Open(1, &leaving);
    ASSERT_EQ(orphan, kFirst + 1);
  }
  // The handle of the manager that went would run on a device manager that went with it.
  CErrorInfo error;
  auto read = VantraCommand(kDcsReadObject, 0x6041, 0);
  EXPECT_FALSE(manager.ExecuteCommand(read.get(), orphan, 0));
  EXPECT_EQ(ErrorCode(*read), kErrorBadHandle);
  // Only the handles of the departed manager's devices are gone; the one opened through the
  // surviving manager still works.
  EXPECT_TRUE(ReadsStatusWord(kept));
  EXPECT_TRUE(manager.CloseAllDevices(nullptr));
}

TEST(VirtualHandleMap, TheLastManagerOfAKeyTakesTheMapWithIt) {
  int key = 0;
  // Made-up addresses are enough, because attaching and detaching use the manager pointer only as
  // an identity. Nothing here may dereference them.
  CLayerManagerBase* first = reinterpret_cast<CLayerManagerBase*>(0x10);
  CLayerManagerBase* second = reinterpret_cast<CLayerManagerBase*>(0x20);
  CHandleRegistrationMap_VCS* map = CHandleRegistrationMap_VCS::Attach(OwnerKeyOf(&key), first);
  EXPECT_EQ(CHandleRegistrationMap_VCS::Attach(OwnerKeyOf(&key), second), map);
  // Detach reports whether that manager was attached, not whether the map was deleted: it answers
  // true here although the second manager still holds the map. After the second detach `map` must
  // not be used any more.
  EXPECT_TRUE(CHandleRegistrationMap_VCS::Detach(OwnerKeyOf(&key), first));
  EXPECT_FALSE(CHandleRegistrationMap_VCS::Detach(OwnerKeyOf(&key), first)) << "detached twice";
  EXPECT_TRUE(CHandleRegistrationMap_VCS::Detach(OwnerKeyOf(&key), second));
  EXPECT_FALSE(CHandleRegistrationMap_VCS::Detach(OwnerKeyOf(&key), second)) << "the map is gone";
}

TEST_F(VirtualManagerTest, InitAndOpenReportTheirErrors) {
  struct InitRow {
    const char16_t* virtualDevice;
    const char16_t* device;
    bool result;
    std::uint32_t code;
  };
  // A result of false with code 0 is a case of its own: an empty kind or an unsupported pairing is
  // refused without an error, while an unknown kind name sets one. The "servo" row repeats what
  // SetUp did, so initialising the same device again has to succeed.
  const InitRow inits[] = {
      {u"ROBOT", u"VANTRA", false, kErrorBadVirtualDeviceName},
      {u"drive2", u"LIRAK", false, kErrorBadVirtualDeviceName},
      {u"", u"VANTRA", false, 0},
      {u"PLC", u"VANTRA", false, 0},  // a kind that does not support the device: no error
      {u"servo", u"Vantra", true, 0},
      {u"SERVO", u"", true, 0},
  };
  for (const InitRow& row : inits) {
    SCOPED_TRACE(Narrow(row.virtualDevice) + "/" + Narrow(row.device));
    CErrorInfo error;
    EXPECT_EQ(manager.InitVirtualDevice(row.virtualDevice, row.device, kV2, u"RS232", &error), row.result);
    EXPECT_EQ(Code(error), row.code);
    if (row.code != 0) {
      EXPECT_EQ(Producer(error), "VirtualCommandSetManager");
    }
  }
  NameList names;
  ASSERT_TRUE(manager.GetVirtualDeviceNames(&names, nullptr));
  // The list also shows that the two accepted rows added no second entry for "SERVO", in spite of
  // the different spelling.
  EXPECT_EQ(names, NameList{u"SERVO"}) << "the refused kind was not kept";

  struct OpenRow {
    const char16_t* virtualDevice;
    const char16_t* device;
    const char16_t* stack;
    std::uint32_t code;
  };
  // A kind that was not initialised and a device missing on a known kind give the same device name
  // error here. GetKeyHandle tells the two apart and reports the virtual device name for the
  // first.
  const OpenRow opens[] = {
      {u"DRIVE", u"LIRAK", kV2, kErrorBadDeviceName},    // kind never initialised
      {u"SERVO", u"BRONTAL", kV2, kErrorBadDeviceName},  // device not initialised on the kind
      {u"SERVO", u"VANTRA", u"CANopen", kErrorBadProtocolStackName},
  };
  for (const OpenRow& row : opens) {
    SCOPED_TRACE(Narrow(row.virtualDevice) + "/" + Narrow(row.device));
    CErrorInfo error;
    EXPECT_EQ(manager.OpenDevice(row.virtualDevice, row.device, row.stack, u"RS232", ports[0].path, &error), 0u);
    EXPECT_EQ(Code(error), row.code);
  }
  CErrorInfo error;
  // The device is known and the stack handle is not, so the stack handle is named as the error. In
  // the second call the device is already unknown, and that is reported first. Reset keeps the
  // code of the first call from being taken for that of the second.
  EXPECT_EQ(manager.OpenSubDevice(u"SERVO", u"VANTRA", 0x20077, &error), 0u);
  EXPECT_EQ(Code(error), kErrorBadProtocolStackHandle);
  error.Reset();
  EXPECT_EQ(manager.OpenSubDevice(u"DRIVE", u"LIRAK", 0x20001, &error), 0u);
  EXPECT_EQ(Code(error), kErrorBadDeviceName);
  EXPECT_TRUE(manager.AreAllDevicesClosed());
}

TEST_F(VirtualManagerTest, HandleOperationsRefuseUnknownHandles) {
  const DWORD open = Open();
  // Becomes a handle that was valid once. Together with 0 and the number 0x40077, which was not
  // given out, it covers the three ways a handle can be unknown.
  const DWORD closed = Open();
  ASSERT_TRUE(manager.CloseDevice(closed, nullptr));
  using Operation = std::function<bool(DWORD, CErrorInfo*)>;
  CStdStr<WCHAR> name;
  DWORD value = 0;
  // The operations differ in their signatures, so each is wrapped into the same form and run
  // against the same three handles. The outputs `name` and `value` are shared, which is harmless
  // as the loop checks only the result and the error code.
  const std::pair<const char*, Operation> operations[] = {
      {"CloseDevice", [&](DWORD h, CErrorInfo* e) { return manager.CloseDevice(h, e); }},
      {"CloseSubDevice", [&](DWORD h, CErrorInfo* e) { return manager.CloseDevice(h, 0, e); }},
      {"GetVirtualDeviceName", [&](DWORD h, CErrorInfo* e) { return manager.GetVirtualDeviceName(h, &name, e); }},
      {"GetDeviceName", [&](DWORD h, CErrorInfo* e) { return manager.GetDeviceName(h, &name, e); }},
      {"GetProtocolStackName", [&](DWORD h, CErrorInfo* e) { return manager.GetProtocolStackName(h, &name, e); }},
      {"GetInterfaceName", [&](DWORD h, CErrorInfo* e) { return manager.GetInterfaceName(h, &name, e); }},
      {"GetPortName", [&](DWORD h, CErrorInfo* e) { return manager.GetPortName(h, &name, e); }},
      {"GetProtocolStackSettings",
       [&](DWORD h, CErrorInfo* e) { return manager.GetProtocolStackSettings(h, &value, &value, e); }},
      {"GetProtocolStackHandle", [&](DWORD h, CErrorInfo* e) { return manager.GetProtocolStackHandle(h, &value, e); }},
      {"StopTracing", [&](DWORD h, CErrorInfo* e) { return manager.StopTracing(h, e); }},
  };
  for (const auto& [label, operation] : operations) {
    for (const DWORD handle : {DWORD{0}, closed, DWORD{0x40077}}) {
      SCOPED_TRACE(std::string(label) + " " + std::to_string(handle));
      CErrorInfo error;
      EXPECT_FALSE(operation(handle, &error));
      EXPECT_EQ(Code(error), kErrorBadHandle);
    }
  }
  // The open handle answers by its names, in the device layer's spelling.
  const std::pair<std::function<bool(CStdStr<WCHAR>*)>, CStdStr<WCHAR>> names[] = {
      {[&](CStdStr<WCHAR>* n) { return manager.GetVirtualDeviceName(open, n, nullptr); }, u"SERVO"},
      {[&](CStdStr<WCHAR>* n) { return manager.GetDeviceName(open, n, nullptr); }, u"VANTRA"},
      {[&](CStdStr<WCHAR>* n) { return manager.GetProtocolStackName(open, n, nullptr); }, kV2},
      {[&](CStdStr<WCHAR>* n) { return manager.GetPortName(open, n, nullptr); }, ports[0].path},
  };
  for (const auto& [get, expected] : names) {
    ASSERT_TRUE(get(&name));
    EXPECT_EQ(Narrow(name), Narrow(expected));
  }
  EXPECT_TRUE(manager.GetProtocolStackHandle(open, &value, nullptr));
  // Only the upper word is compared: protocol stack handles carry 0x0002 there and virtual device
  // handles 0x0004. The lower word depends on the position and is left open.
  EXPECT_EQ(value & 0xFFFF0000u, 0x20000u);

  // An abort reaches the handle's gateway copy, then the device with the device layer's answer; an
  // unknown handle has nothing to abort.
  EXPECT_FALSE(manager.AbortCommands(closed, true));
  CVirtualDeviceBase* copy = nullptr;
  CDeviceCommandSetManager* devices = nullptr;
  DWORD deviceHandle = 0;
  // Lookup yields the three things a registration ties together: the virtual device copy made for
  // this handle, the device manager, and the handle in that manager.
  ASSERT_TRUE(manager.GetHandleMap()->Lookup(open, &copy, &devices, &deviceHandle));
  // The device layer is asked directly first, and its answer is the expected value, so the test
  // does not fix what an abort returns there. Running true before false leaves the gateway copy
  // with lock mode 0 again.
  for (const bool active : {true, false}) {
    const bool below = devices->DCS_AbortCommands(deviceHandle, active);
    EXPECT_EQ(manager.AbortCommands(open, active), below);
    EXPECT_EQ(copy->GetGateway()->GetLockMode(), active ? 1 : 0);
  }
}

TEST_F(VirtualManagerTest, ExecuteCommandRefusesBadHandlesAndNullCommands) {
  auto command = VantraCommand(kDcsReadObject, 0x6041, 0);
  // With a bad handle the command itself carries the failure, as status and error code, but the
  // error names no producer. This differs from the errors of InitVirtualDevice.
  EXPECT_FALSE(manager.ExecuteCommand(command.get(), 0, 0));
  EXPECT_EQ(command->GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(*command), kErrorBadHandle);
  EXPECT_EQ(command->GetError()->GetProducer(), nullptr);

  const DWORD handle = Open();
  // The first call has a valid handle, so the null command is refused at a point where the
  // handle's lock could already be taken; the second has neither.
  EXPECT_FALSE(manager.ExecuteCommand(nullptr, handle, 0));
  EXPECT_FALSE(manager.ExecuteCommand(nullptr, 0, 0));
  // Nothing was left locked by the refused command.
  EXPECT_TRUE(std::async(std::launch::async, [&] { return ReadsStatusWord(handle); }).get());

  // A virtual command the kind's gateway does not carry (a Vantra controller has no device type
  // object) fails and is left as it was, without gateway or journal manager attached.
  CCommand_VCS_Common version;
  version.Reset();
  ASSERT_TRUE(version.InitVersionCommand(kVcsGetDeviceType));
  EXPECT_FALSE(manager.ExecuteCommand(&version, handle, 0));
  // Unlike the refusal for a bad handle, which sets the status to failed, this one returns false
  // with the command still idle. Callers have to look at the return value, not only at the status.
  EXPECT_EQ(version.GetStatus(), kStatusIdle);
  EXPECT_EQ(version.GetGateway(), nullptr);
  EXPECT_EQ(version.GetJournalManager(), nullptr);
}

TEST_F(VirtualManagerTest, AVantraCommandThroughTheVirtualHandleReadsAndWritesObjects) {
  const DWORD handle = Open();
  EXPECT_TRUE(ReadsStatusWord(handle));
  auto write = VantraCommand(kDcsWriteObject, 0x6041, 0);
  const BYTE value[] = {0x34, 0x12};
  // Parameter 3 holds the data and parameter 4 its length as a four-byte number. The bytes 34 12
  // with the lowest first become 0x1234 in the controller's table.
  write->SetParameterData(3, value, 2);
  const DWORD length = 2;
  write->SetParameterData(4, &length, 4);
  ASSERT_TRUE(manager.ExecuteCommand(write.get(), handle, 0)) << std::hex << ErrorCode(*write);
  EXPECT_EQ(ports[0].pty.Peer().Table().Get(0x6041, 0), 0x1234u);
  // A lower-layer command given to the virtual handle reaches the protocol stack under it.
  auto request = V2Request(0x60, korvel::testing::ReadObjectData(0x6041, 0), 0, 1000);
  ASSERT_TRUE(manager.ExecuteCommand(request.get(), handle, 0));
  EXPECT_EQ(ToBytes(GetReturnBytes(*request, kV2Data)), ObjectAnswer(0x1234));
}

TEST_F(VirtualManagerTest, ASegmentedSequenceKeepsTheHandleForItsThread) {
  const DWORD handle = Open();
  Bytes object(600);
  // The values run 0, 3, 6 up to 255 at byte 85 and go on with 2 at byte 86, repeating only after
  // 256 bytes. Lost, doubled or swapped data therefore shows in the comparison at the end.
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(i * 3);
  ports[0].pty.Peer().Table().SetLong(0x2100, 0, object);

  auto initiate = VantraCommand(kDcsInitiateSegmentedRead, 0x2100, 0);
  ASSERT_TRUE(manager.ExecuteCommand(initiate.get(), handle, 0)) << std::hex << ErrorCode(*initiate);
  // The initiate command has returned, yet the handle stays locked for this thread. The rest of
  // the test rests on that, so it stops here if the lock is missing.
  ASSERT_TRUE(manager.GetHandleMap()->Find(handle)->IsLocked());

  // Another thread's command and a close of the handle start now; both must wait for the sequence.
  std::atomic<int> started{0};
  auto other = std::async(std::launch::async, [&] {
    ++started;
    return ReadsStatusWord(handle);
  });
  auto close = std::async(std::launch::async, [&] {
    ++started;
    const bool result = manager.CloseDevice(handle, nullptr);
    // The request count is taken directly after the close returns. If the close had gone ahead of
    // the sequence, fewer than four requests would have reached the controller by then.
    return std::make_pair(result, ports[0].pty.Peer().Requests().size());
  });
  while (started.load() < 2) std::this_thread::yield();
  // The thread holding the handle may still ask for names meanwhile.
  NameList names;
  EXPECT_TRUE(manager.GetDeviceNames(u"SERVO", &names, nullptr));

  Bytes received;
  BYTE toggle = 0;
  bool last = false;
  // The size check ends the loop when more data arrives than the object has, so a last mark that
  // is not recognised leads to a failed comparison instead of reading on.
  while (!last && received.size() <= object.size()) {
    auto segment = VantraCommand(kDcsSegmentRead);
    // For this command parameter 1 is the toggle, which replaces the index that VantraCommand put
    // there. It must change with every segment, so the three segments are asked for with 0, 1 and
    // 0.
    segment->SetParameterData(1, &toggle, 1);
    ASSERT_TRUE(manager.ExecuteCommand(segment.get(), handle, 0)) << std::hex << ErrorCode(*segment);
    const Bytes data = ToBytes(GetReturnBytes(*segment, 3));
    received.insert(received.end(), data.begin(), data.end());
    // Bit 0x02 of return value 2 marks the last segment. at(0) throws on an empty value, so a
    // missing control byte does not pass for "not the last".
    last = (ToBytes(GetReturnBytes(*segment, 2)).at(0) & 0x02) != 0;
    toggle ^= 0x01;
  }
  EXPECT_EQ(received, object);
  const auto [closed, requestsBeforeClose] = close.get();
  // The result is dropped on purpose. Once the sequence ends, the status read and the close
  // compete for the handle, and the read fails if the close wins.
  other.get();
  EXPECT_TRUE(closed);
  // Initiate and three segments came first, whatever the other two threads did.
  const auto requests = ports[0].pty.Peer().Requests();
  // Stops the test before the indexes 0 to 3 are used below. There may be more than four requests,
  // as the other thread's status read can follow the sequence.
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0].opCode, 0x61);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(requests[i].opCode, 0x62) << i;
  EXPECT_GE(requestsBeforeClose, 4u) << "the close came after the sequence";
  EXPECT_TRUE(manager.AreAllDevicesClosed());
}

TEST_F(VirtualManagerTest, ClosingInTheMiddleOfItsOwnSequenceFreesTheHandleForOthers) {
  const DWORD handle = Open();
  Bytes object(600, 0x5A);
  ports[0].pty.Peer().Table().SetLong(0x2100, 0, object);
  auto initiate = VantraCommand(kDcsInitiateSegmentedRead, 0x2100, 0);
  ASSERT_TRUE(manager.ExecuteCommand(initiate.get(), handle, 0));
  // The close comes from the thread that holds the lock, so it does not wait. It must end the hold
  // as well as the registration, because no last segment will come to release it.
  ASSERT_TRUE(manager.CloseDevice(handle, nullptr));
  // The next open takes the freed registration; another thread's work on the virtual handle must not
  // wait for a sequence that is gone.
  const DWORD reopened = Open(1);
  EXPECT_EQ(reopened, handle);
  CStdStr<WCHAR> name;
  // Only another thread can notice a leftover lock, since this one would pass it. In that case
  // get() would not return.
  EXPECT_TRUE(
      std::async(std::launch::async, [&] { return manager.GetVirtualDeviceName(reopened, &name, nullptr); }).get());
  EXPECT_EQ(Narrow(name), "SERVO");
}

TEST_F(VirtualManagerTest, LayerParametersReachTheHandlesGatewayCopyOrTheDeviceLayer) {
  ASSERT_TRUE(manager.InitVirtualDevice(u"AXIS", u"BRONTAL", kV2, u"RS232", nullptr));
  ASSERT_TRUE(manager.InitVirtualDevice(u"DRIVE 4", u"BRONTAL", kV2, u"RS232", nullptr));
  for (const char16_t* kind : {u"AXIS", u"DRIVE 4"}) {
    SCOPED_TRACE(Narrow(kind));
    CErrorInfo error;
    // Both handles have the same kind, device and port, so a value kept per kind or per port would
    // show up in both. Setting "AxisId" to 2 on the first must leave the second at 1.
    const DWORD first = manager.OpenDevice(kind, u"BRONTAL", kV2, u"RS232", ports[1].path, &error);
    const DWORD second = manager.OpenDevice(kind, u"BRONTAL", kV2, u"RS232", ports[1].path, &error);
    ASSERT_NE(first, 0u) << std::hex << Code(error);
    ASSERT_NE(second, 0u);
    const BYTE two = 2;
    ASSERT_TRUE(manager.SetParameterData(4, first, u"AxisId", &two, 1, nullptr));
    BYTE axis = 0;
    ASSERT_TRUE(manager.GetParameterData(4, first, u"AxisId", &axis, 1, nullptr));
    EXPECT_EQ(axis, 2);
    ASSERT_TRUE(manager.GetParameterData(4, second, u"AxisId", &axis, 1, nullptr));
    EXPECT_EQ(axis, 1);
    CStdStr<WCHAR> text;
    EXPECT_TRUE(manager.GetParameterText(4, second, u"AxisId", &text, nullptr));
    // Layer 4 is the virtual layer and knows only the parameters of the handle's gateway copy.
    // "NodeId" belongs to layer 3 and is refused here, with the handle map as producer.
    EXPECT_FALSE(manager.GetParameterData(4, first, u"NodeId", &axis, 1, &error));
    EXPECT_EQ(Code(error), kErrorBadParameter);
    EXPECT_EQ(Producer(error), "HandleRegistrationMap_VCS");
    EXPECT_TRUE(manager.CloseDevice(first, nullptr));
    EXPECT_TRUE(manager.CloseDevice(second, nullptr));
  }

  const DWORD servo = Open();
  const BYTE one = 1;
  CErrorInfo error;
  // The "SERVO" gateway has no "AxisId", unlike the two kinds above, so the same call fails on
  // this handle.
  EXPECT_FALSE(manager.SetParameterData(4, servo, u"AxisId", &one, 1, &error));
  EXPECT_EQ(Code(error), kErrorBadParameter);
  // Layer 3: the device handle's own "NodeId".
  const BYTE node = 5;
  ASSERT_TRUE(manager.SetParameterData(3, servo, u"NodeId", &node, 1, nullptr));
  BYTE read = 0;
  ASSERT_TRUE(manager.GetParameterData(3, servo, u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, 5);
  // A layer number above the virtual layer and an unknown handle are both refused, although the
  // parameter name is valid for layer 3.
  EXPECT_FALSE(manager.GetParameterData(5, servo, u"NodeId", &read, 1, nullptr));
  EXPECT_FALSE(manager.GetParameterData(3, 0x40077, u"NodeId", &read, 1, nullptr));

  // The sub-device search compares that node id.
  CLayerParameterStack parameters;
  CLayerParameterSet layer3;
  layer3.SetLayerCode(3);
  layer3.AddEntryWithValue(u"NodeId", &node, 1, 5);
  parameters.Push(layer3);
  DWORD found = 0;
  // The search matches the given layer 3 set against the open handles. The node id was set to 5 on
  // this handle above, so 5 finds it, while 6 further down finds nothing.
  EXPECT_TRUE(manager.GetSubDeviceKeyHandle(u"SERVO", u"VANTRA", &parameters, &found, nullptr));
  EXPECT_EQ(found, servo);
  const BYTE otherNode = 6;
  layer3.SetEntryData(u"NodeId", &otherNode, 1);
  CLayerParameterStack otherParameters;
  otherParameters.Push(layer3);
  EXPECT_FALSE(manager.GetSubDeviceKeyHandle(u"SERVO", u"VANTRA", &otherParameters, &found, &error));
  EXPECT_EQ(Code(error), kErrorBadAddressParameters);
  // `found` still held the servo handle from the search before, so 0 proves that a failed search
  // clears the output.
  EXPECT_EQ(found, 0u);
  EXPECT_TRUE(manager.CloseAllDevices(nullptr));
}

TEST_F(VirtualManagerTest, KeyHandlesPassOverClosedRegistrations) {
  // The handle to be closed is opened first and so takes the lower position. The search meets its
  // registration before the open one and has to pass over it.
  const DWORD closed = Open(0);
  const DWORD open = Open(1);
  ASSERT_TRUE(manager.CloseDevice(closed, nullptr));
  DWORD found = 0;
  CErrorInfo error;
  ASSERT_TRUE(manager.GetKeyHandle(u"servo", u"VANTRA", kV2, u"rs232", ports[1].path, &found, &error))
      << std::hex << Code(error);
  EXPECT_EQ(found, open);

  struct Row {
    const char16_t* virtualDevice;
    const char16_t* device;
    const char16_t* stack;
    const char16_t* interfaceName;
    bool rightPort;
    std::uint32_t code;
  };
  // Each row has one wrong part, and the error code names that part. The last row asks for the
  // first port, which only the closed handle used, so a closed registration that still matched
  // would turn the expected failure into a success.
  const Row rows[] = {
      {u"AXIS", u"VANTRA", kV2, u"RS232", true, kErrorBadVirtualDeviceName},
      {u"SERVO", u"BRONTAL", kV2, u"RS232", true, kErrorBadDeviceName},
      {u"SERVO", u"VANTRA", u"CANopen", u"RS232", true, kErrorBadProtocolStackName},
      {u"SERVO", u"VANTRA", kV2, u"USB", true, kErrorBadInterfaceName},
      {u"SERVO", u"VANTRA", kV2, u"RS232", false, kErrorBadPortName},
  };
  for (const Row& row : rows) {
    // A value that is neither a handle nor 0, to show that a failed search sets the output to 0.
    found = 0x1234;
    error.Reset();
    EXPECT_FALSE(manager.GetKeyHandle(row.virtualDevice, row.device, row.stack, row.interfaceName,
                                      row.rightPort ? ports[1].path : ports[0].path, &found, &error));
    EXPECT_EQ(Code(error), row.code);
    EXPECT_EQ(found, 0u);
  }
}

TEST_F(VirtualManagerTest, NameListsAndInjectionReportUnknownKinds) {
  NameList names;
  CErrorInfo error;
  EXPECT_FALSE(manager.GetDeviceNames(u"AXIS", &names, &error));
  EXPECT_EQ(Code(error), kErrorInternal);
  EXPECT_FALSE(manager.GetVirtualDeviceNames(nullptr, &error));
  EXPECT_EQ(Code(error), kErrorNullPointer);
  ASSERT_TRUE(manager.GetDeviceNames(u"servo", &names, nullptr));
  EXPECT_EQ(names, NameList{u"VANTRA"});
  // Succeeds for a kind that was not initialised, unlike the name list and the device manager
  // lookup, so its result does not tell whether the kind exists.
  EXPECT_TRUE(manager.SetBaudrateSelection(u"AXIS", u"BRONTAL", kV2, u"RS232", nullptr, nullptr));
  CDeviceCommandSetManager* devices = nullptr;
  EXPECT_FALSE(manager.GetDeviceCommandSetManager(u"AXIS", u"BRONTAL", &devices));
  EXPECT_EQ(devices, nullptr);
  ASSERT_TRUE(manager.GetDeviceCommandSetManager(u"SERVO", u"VANTRA", &devices));
  EXPECT_NE(devices, nullptr);
  // Devices added to a kind join the one device manager it made first.
  ASSERT_TRUE(manager.InitVirtualDevice(u"CONTROLLER", u"LIRAK3", kV2, u"RS232", nullptr));
  // The lower-case name has to find the kind made one line above. Otherwise a second kind would be
  // created, and both the device list and the shared device manager checked below would differ.
  ASSERT_TRUE(manager.InitVirtualDevice(u"controller", u"BRONTAL", kV2, u"RS232", nullptr));
  ASSERT_TRUE(manager.GetDeviceNames(u"CONTROLLER", &names, nullptr));
  EXPECT_EQ(names, (NameList{u"LIRAK3", u"BRONTAL"}));
  CDeviceCommandSetManager* brontal = nullptr;
  ASSERT_TRUE(manager.GetDeviceCommandSetManager(u"CONTROLLER", u"BRONTAL", &brontal));
  ASSERT_TRUE(manager.GetDeviceCommandSetManager(u"CONTROLLER", u"LIRAK3", &devices));
  EXPECT_EQ(brontal, devices);
  ASSERT_TRUE(manager.GetVirtualDeviceNames(&names, nullptr));
  // Kinds are listed in the order they were first initialised, and under the spelling in capitals.
  EXPECT_EQ(names, (NameList{u"SERVO", u"CONTROLLER"}));

  CLayerManagerBase* layer = nullptr;
  DWORD layerHandle = 0;
  // For layer 4 the manager answers with itself and hands the handle back unchanged. It does not
  // check the handle: 0x40077 was not opened.
  EXPECT_TRUE(manager.GetLayerManager(0x40077, 4, &layer, &layerHandle));
  EXPECT_EQ(layer, &manager);
  EXPECT_EQ(layerHandle, 0x40077u);
}

// ---------------------------------------------------------------------------------------------------------
// The model

// Counts what the journal is given.
class CountingJournal : public CJournalManagerBase {
 public:
  int StopJournal(std::int32_t) override { return 1; }
  std::int32_t StartEventJournal(std::int32_t, IJournalEvents*) override { return 1; }
  std::int32_t StartFileJournal(std::int32_t, CStdStr<WCHAR>) override { return 1; }
  std::int32_t StartCallbackJournal(std::int32_t, JournalCallback) override { return 1; }
  std::int32_t StartTransaction(std::int32_t, std::int32_t) override {
    events.push_back("start");
    // An arbitrary number that the later events must repeat. Seeing it in "device 17" and "stop
    // 17" proves that the transaction id was passed on and not replaced.
    return 17;
  }
  int StopTransaction(std::int32_t transaction) override {
    events.push_back("stop " + std::to_string(transaction));
    return 1;
  }
  int RecordCommand_DCS(std::int32_t transaction, CCommandRoot* command) override {
    events.push_back("device " + std::to_string(transaction) + " " + Narrow(command->GetName()));
    return 1;
  }
  int RecordCommand_ProtocolStack(std::int32_t transaction, CCommandRoot*) override {
    events.push_back("stack " + std::to_string(transaction));
    return 1;
  }
  // Kept in the order of the calls, so a test can check what came first and last.
  std::vector<std::string> events;
};

class TestModel : public CVirtualDeviceCommunicationModel {
 public:
  // Fills the base class's own pointers, so the model runs on a real manager under the given key.
  // The result of InitServo is not checked here; a failure would show at the first open.
  explicit TestModel(korvel::comm::OwnerKey key, CountingJournal* journal = nullptr) {
    m_pManager = new CVirtualCommandSet_Manager(key);
    m_pJournalManager = journal;
    InitServo(*m_pManager);
  }
};

class VirtualModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    InstallVirtualDeviceGateways();
  }
  V2Port port;
};

TEST_F(VirtualModelTest, TheFormerStackNameOpensTheSerialV2StackOnlyWhenWrittenExactly) {
  TestModel model(OwnerKeyOf(this));
  DWORD handle = 0x99;
  // Wrong case, a trailing blank and a missing ending. Device and kind names are matched without
  // regard to case elsewhere, but this stack name is not.
  for (const char16_t* other : {u"lirak2_usb", u"LIRAK2_USB ", u"LIRAK2"}) {
    EXPECT_FALSE(model.OpenDevice(u"SERVO", u"VANTRA", other, u"RS232", port.path, &handle, nullptr));
    EXPECT_EQ(handle, 0x99u) << "a failed open leaves the caller's handle";
  }
  ASSERT_TRUE(model.OpenDevice(u"SERVO", u"VANTRA", u"LIRAK2_USB", u"RS232", port.path, &handle, nullptr));
  CStdStr<WCHAR> stack;
  ASSERT_TRUE(model.GetProtocolStackName(handle, &stack, nullptr));
  EXPECT_EQ(Narrow(stack), "KORVEL SERIAL V2");
  EXPECT_FALSE(model.OpenDevice(u"SERVO", u"VANTRA", kV2, u"RS232", port.path, nullptr, nullptr));
}

TEST_F(VirtualModelTest, TheHeldHandleStaysUntilAClosesucceeds) {
  TestModel model(OwnerKeyOf(this));
  ASSERT_TRUE(model.Open(u"SERVO", u"VANTRA", kV2, u"RS232", port.path, nullptr));
  DWORD held = 0;
  ASSERT_TRUE(model.GetHandle(&held));
  EXPECT_EQ(held, kFirst);
  EXPECT_FALSE(model.Open(u"SERVO", u"VANTRA", kV2, u"RS232", port.path, nullptr)) << "one handle at a time";
  ASSERT_TRUE(model.GetHandle(&held));
  EXPECT_EQ(held, kFirst);
  CStdStr<WCHAR> name;
  EXPECT_TRUE(model.GetDeviceName(&name, nullptr));

  // SetHandle only replaces the stored number and neither opens nor closes anything. The real
  // handle stays open meanwhile, so putting kFirst back lets the close succeed.
  model.SetHandle(0x40077);
  CErrorInfo error;
  EXPECT_FALSE(model.Close(&error));
  EXPECT_EQ(Code(error), kErrorBadHandle);
  EXPECT_TRUE(model.HasHandle());
  model.SetHandle(kFirst);
  EXPECT_TRUE(model.Close(nullptr));
  EXPECT_FALSE(model.HasHandle());
  EXPECT_FALSE(model.GetHandle(nullptr));
  EXPECT_FALSE(model.SearchCommunicationByDeviceType(u"", u"SERVO", u"VANTRA", kV2, 3));
}

TEST_F(VirtualModelTest, DestroyingTheModelClosesItsHandleAndEveryOtherOfItsKey) {
  // Attached to the same key, it keeps the handle map alive beyond the model and can report
  // afterwards whether anything was left open.
  CVirtualCommandSet_Manager observer(OwnerKeyOf(this));
  {
    TestModel model(OwnerKeyOf(this));
    ASSERT_TRUE(model.Open(u"SERVO", u"VANTRA", kV2, u"RS232", port.path, nullptr));
    DWORD other = 0;
    // The model returns this handle to the caller without holding it. It is closed with the model
    // all the same, since the destruction covers all handles of the key.
    ASSERT_TRUE(model.OpenDevice(u"SERVO", u"VANTRA", kV2, u"RS232", port.path, &other, nullptr));
    EXPECT_FALSE(observer.AreAllDevicesClosed());
  }
  EXPECT_TRUE(observer.AreAllDevicesClosed());
}

TEST_F(VirtualModelTest, ATransactionRecordsTheCommandWithItsLowerLayers) {
  auto* journal = new CountingJournal;  // the model owns it
  TestModel model(OwnerKeyOf(this), journal);
  ASSERT_TRUE(model.Open(u"SERVO", u"VANTRA", kV2, u"RS232", port.path, nullptr));
  DWORD handle = 0;
  model.GetHandle(&handle);
  ASSERT_TRUE(model.SetJournalManager(handle, journal));
  auto read = VantraCommand(kDcsReadObject, 0x6041, 0);
  ASSERT_TRUE(model.ExecuteCommandInTransaction(read.get(), 5));
  // At least start, the device command and stop. Events of the protocol stack may lie between them
  // in any number, so the device event is searched for rather than expected at an index.
  ASSERT_GE(journal->events.size(), 3u);
  EXPECT_EQ(journal->events.front(), "start");
  EXPECT_EQ(journal->events.back(), "stop 17");
  EXPECT_NE(std::find(journal->events.begin(), journal->events.end(), "device 17 ReadObject"), journal->events.end());

  TestModel withoutJournal(OwnerKeyOf(&handle));
  auto untouched = VantraCommand(kDcsReadObject, 0x6041, 0);
  // Without a journal the command is not run at all: it stays idle and is not carried out
  // unrecorded.
  EXPECT_FALSE(withoutJournal.ExecuteCommandInTransaction(untouched.get(), 1));
  EXPECT_EQ(untouched->GetStatus(), kStatusIdle);
}

TEST_F(VirtualModelTest, WithoutAManagerEveryOperationFailsButAbortIsRecorded) {
  CVirtualDeviceCommunicationModel model;
  DWORD handle = 7;
  EXPECT_FALSE(model.OpenDevice(u"SERVO", u"VANTRA", kV2, u"RS232", port.path, &handle, nullptr));
  EXPECT_EQ(handle, 7u);
  EXPECT_FALSE(model.ExecuteCommand(nullptr, 0));
  NameList names{u"x"};
  EXPECT_FALSE(model.GetVirtualDeviceNames(&names, nullptr));
  // The list was filled beforehand to show that a refused call leaves the caller's data as it was,
  // like the handle above.
  EXPECT_EQ(names, NameList{u"x"});
  // The one operation that succeeds without a manager: the model keeps the request in its own
  // flag.
  EXPECT_TRUE(model.AbortCommands(true));
  EXPECT_TRUE(model.GetAbortFlag());
  CStdStr<WCHAR> text;
  EXPECT_TRUE(model.GetErrorInfo(kErrorBadHandle, &text));
  EXPECT_EQ(Narrow(text), "Handle is not valid");
  EXPECT_FALSE(model.GetErrorInfo(kErrorBadHandle, nullptr));
  CStdStr<WCHAR> version = u"unchanged";
  EXPECT_FALSE(model.GetDriverInfo(nullptr, &version));
  // The test program carries no version record of its own: no name, and the version stays.
  CStdStr<WCHAR> driver = u"x";
  EXPECT_FALSE(model.GetDriverInfo(&driver, &version));
  EXPECT_TRUE(driver.empty());
  EXPECT_EQ(Narrow(version), "unchanged");
}

// ---------------------------------------------------------------------------------------------------------

TEST_F(VirtualManagerTest, TwoKeysOpenExecuteAndCloseWhileAThirdThreadListsNames) {
  // Another key means another handle map, so both workers can hold the same handle number at the
  // same time without meeting. Each uses its own port as well.
  CVirtualCommandSet_Manager second(OwnerKeyOf(&ports[1]));
  ASSERT_TRUE(InitServo(second));
  std::atomic<bool> done{false};
  auto work = [&](CVirtualCommandSet_Manager& through, int port) {
    int good = 0;
    for (int i = 0; i < 15; ++i) {
      const DWORD handle = through.OpenDevice(u"SERVO", u"VANTRA", kV2, u"RS232", ports[port].path, nullptr);
      // A round counts only if open, read and close all succeed, so 15 means that no round failed
      // under the load.
      if (handle != 0 && ReadsStatusWord(handle, &through) && through.CloseDevice(handle, nullptr)) ++good;
    }
    return good;
  };
  auto lister = std::async(std::launch::async, [&] {
    int rounds = 0;
    while (!done.load()) {
      NameList names;
      DWORD found = 0;
      // The results are ignored, because whether a handle is open at that moment is a matter of
      // timing. The calls are there to read the first manager's lists and map while its worker
      // changes them.
      manager.GetVirtualDeviceNames(&names, nullptr);
      manager.GetDeviceNames(u"SERVO", &names, nullptr);
      manager.GetKeyHandle(u"SERVO", u"VANTRA", kV2, u"RS232", ports[0].path, &found, nullptr);
      ++rounds;
    }
    return rounds;
  });
  auto one = std::async(std::launch::async, work, std::ref(manager), 0);
  auto two = std::async(std::launch::async, work, std::ref(second), 1);
  EXPECT_EQ(one.get(), 15);
  EXPECT_EQ(two.get(), 15);
  // Set only after both workers have finished, so the listing covers their whole run, and before
  // lister.get(), which would otherwise wait without end.
  done = true;
  EXPECT_GT(lister.get(), 0);
  EXPECT_TRUE(manager.AreAllDevicesClosed());
  EXPECT_TRUE(second.AreAllDevicesClosed());
}

}  // namespace
