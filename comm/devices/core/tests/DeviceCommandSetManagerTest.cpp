// The device command set manager over real ports: V2 controllers on pseudo-terminals (RS232), the fake
// FTDI provider (USB), the fake simulator (IPC) and a CANopen node behind the fake NI provider. Handles
// and their reuse across managers of one key, shared protocol stack handles, the settings of a handle, the
// locks under several threads, and the protocol layer opening a stack behind a device.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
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

// A V2 ReadObject of the status word through a device handle; true when the controller's answer came back.
bool ReadStatusWord(CDeviceCommandSetManager& manager, DWORD handle, BYTE keepLock = 0) {
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0), keepLock, 1000);
  return manager.DCS_ExecuteCommand(command.get(), handle, 0) &&
         ToBytes(GetReturnBytes(*command, kV2Data)) == ObjectAnswer(0x0637);
}

// The protocol stack manager and handle under a device handle.
std::pair<CProtocolStackManager*, DWORD> StackOf(CDeviceCommandSetManager& manager, DWORD handle) {
  CLayerManagerBase* lower = nullptr;
  std::uint32_t lowerHandle = 0;
  if (!manager.GetLayerManager(handle, 2, &lower, &lowerHandle)) return {nullptr, 0};
  return {dynamic_cast<CProtocolStackManager*>(lower), lowerHandle};
}

class DeviceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_FALSE(ports[0].pty.PortPath().empty());
    ASSERT_TRUE(manager.DCS_InitDevice(u"vantra", kV2, u"RS232", nullptr));
  }
  DWORD Open(int port, CDeviceCommandSetManager* through = nullptr) {
    CErrorInfo error;
    const DWORD handle =
        (through != nullptr ? *through : manager).DCS_OpenDevice(u"VANTRA", kV2, u"RS232", ports[port].path, &error);
    EXPECT_NE(handle, 0u) << std::hex << Code(error);
    return handle;
  }
  bool Held(DWORD handle) {
    const auto registration = manager.GetHandleMap()->Find(handle);
    return registration != nullptr && registration->IsLocked();
  }

  V2Port ports[3];
  CDeviceCommandSetManager manager{OwnerKeyOf(this)};
};

}  // namespace

TEST_F(DeviceManagerTest, HandlesFrom0x30001WithReuseSharedByTheManagersOfAKey) {
  CNameList names;
  ASSERT_TRUE(manager.DCS_GetDeviceNameSelection(&names, nullptr));
  EXPECT_EQ(names, CNameList{u"VANTRA"});
  CDeviceCommandSetManager second(OwnerKeyOf(this));
  ASSERT_TRUE(second.DCS_InitDevice(u"VANTRA", kV2, u"RS232", nullptr));
  EXPECT_EQ(Open(0), 0x30001u);
  EXPECT_EQ(Open(1, &second), 0x30002u);
  EXPECT_EQ(Open(2), 0x30003u);
  CStdStr<WCHAR> name;
  EXPECT_TRUE(second.DCS_GetPortName(0x30001, &name, nullptr)) << "one handle space per key";
  EXPECT_EQ(name, ports[0].path);
  CDeviceCommandSetManager otherKey(OwnerKeyOf(this) + 1);
  CErrorInfo otherError;
  EXPECT_FALSE(otherKey.DCS_GetPortName(0x30001, &name, &otherError));
  EXPECT_EQ(Code(otherError), kErrorBadHandle) << "another key, another handle space";
  ASSERT_TRUE(second.DCS_CloseDevice(0x30002, nullptr));
  // The freed registration is passed over by the key search; the handles after it are still found.
  DWORD found = 0;
  EXPECT_TRUE(manager.DCS_GetKeyHandle(u"vantra", u"korvel serial v2", u"rs232", ports[2].path, &found, nullptr));
  EXPECT_EQ(found, 0x30003u);
  CErrorInfo error;
  const struct {
    const char16_t* device;
    const char16_t* stack;
    const char16_t* interfaceName;
    CStdStr<WCHAR> port;
    std::uint32_t code;
  } misses[] = {
      {u"BRONTAL", kV2, u"RS232", ports[0].path, kErrorBadDeviceName},
      {u"VANTRA", u"CANopen", u"RS232", ports[0].path, kErrorBadProtocolStackName},
      {u"VANTRA", kV2, u"USB", ports[0].path, kErrorBadInterfaceName},
      {u"VANTRA", kV2, u"RS232", ports[1].path, kErrorBadPortName},
  };
  for (const auto& miss : misses) {
    CErrorInfo missError;
    EXPECT_FALSE(manager.DCS_GetKeyHandle(miss.device, miss.stack, miss.interfaceName, miss.port, &found, &missError));
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(Code(missError), miss.code);
  }
  EXPECT_EQ(Open(1), 0x30002u) << "the freed position again";
  EXPECT_EQ(manager.GetHandleMap()->GetRegistrationCount(), 3u);

  EXPECT_EQ(manager.DCS_OpenDevice(u"BRONTAL", kV2, u"RS232", ports[0].path, &error), 0u);
  EXPECT_EQ(Code(error), kErrorBadProtocolStackName) << "a device never initialised";
  EXPECT_FALSE(manager.DCS_InitDevice(u"VANTRA", u"CANopen", &error));
  EXPECT_FALSE(manager.DCS_InitDevice(u"NONE", kV2, &error));
  EXPECT_EQ(Code(error), kErrorBadDeviceName);
  EXPECT_FALSE(manager.DCS_CloseDevice(0x30009, &error));
  EXPECT_EQ(Code(error), kErrorBadHandle);
}

// The same device, stack, interface and port twice: two device handles on the one protocol stack handle,
// which goes with the last of them. A sub-device on the protocol stack handle of another device handle
// shares it the same way.
TEST_F(DeviceManagerTest, DeviceHandlesSharingOneProtocolStackHandle) {
  const DWORD first = Open(0);
  const DWORD second = Open(0);
  ASSERT_NE(first, second);
  const auto [stacks, stackHandle] = StackOf(manager, first);
  ASSERT_NE(stacks, nullptr);
  EXPECT_EQ(StackOf(manager, second).second, stackHandle);
  DWORD found = 0;
  ASSERT_TRUE(manager.DCS_GetKeyHandle(u"VANTRA", kV2, u"RS232", ports[0].path, &found, nullptr));
  EXPECT_EQ(found, first);
  const DWORD sub = manager.DCS_OpenSubDevice(u"VANTRA", stackHandle, nullptr);
  ASSERT_NE(sub, 0u);
  ASSERT_TRUE(manager.DCS_CloseDevice(first, nullptr));
  EXPECT_TRUE(ReadStatusWord(manager, second));
  ASSERT_TRUE(manager.DCS_CloseDevice(second, nullptr));
  EXPECT_TRUE(ReadStatusWord(manager, sub)) << "the sub-device still runs on it";
  CStdStr<WCHAR> name;
  ASSERT_TRUE(manager.DCS_CloseDevice(sub, nullptr));
  EXPECT_EQ(stacks->PS_GetPortName(stackHandle, &name, nullptr), 0) << "closed with the last device handle";
  EXPECT_TRUE(manager.AreAllHandlesClosed());
  CErrorInfo error;
  EXPECT_EQ(manager.DCS_OpenSubDevice(u"VANTRA", 0x20077, &error), 0u);
  EXPECT_EQ(Code(error), kErrorBadProtocolStackHandle);
}

// "NodeId" is written and read back on the handle's own copy; the text read leaves the setting alone.
TEST_F(DeviceManagerTest, AddressingSettingsOfAHandle) {
  const DWORD first = Open(0);
  const DWORD second = Open(1);
  const BYTE node = 5;
  ASSERT_TRUE(manager.SetParameterData(3, first, u"NodeId", &node, 1, nullptr));
  BYTE read = 0;
  ASSERT_TRUE(manager.GetParameterData(3, first, u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, 5);
  ASSERT_TRUE(manager.GetParameterData(3, second, u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, 1) << "each handle has its own settings";
  CStdStr<WCHAR> text = u"9";
  manager.GetParameterText(3, first, u"NodeId", &text, nullptr);
  ASSERT_TRUE(manager.GetParameterData(3, first, u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, 5) << "reading the text wrote nothing";
  CErrorInfo error;
  EXPECT_FALSE(manager.SetParameterData(3, first, u"StationId", &node, 1, &error));
  EXPECT_EQ(Code(error), kErrorBadParameter);
  EXPECT_FALSE(manager.SetParameterData(4, first, u"NodeId", &node, 1, nullptr));
  EXPECT_FALSE(manager.GetParameterData(3, 0x30044, u"NodeId", &read, 1, nullptr));

  // Layers below go to the protocol stack manager with the protocol stack handle.
  CLayerManagerBase* lower = nullptr;
  std::uint32_t lowerHandle = 0;
  ASSERT_TRUE(manager.GetLayerManager(first, 1, &lower, &lowerHandle));
  EXPECT_NE(dynamic_cast<CInterfaceManager*>(lower), nullptr);
  ASSERT_TRUE(manager.GetLayerManager(first, 3, &lower, &lowerHandle));
  EXPECT_EQ(lower, &manager);
  std::uint32_t baudRate = 0, timeout = 0;
  ASSERT_TRUE(manager.DCS_SetProtocolStackSettings(first, 57600, 300, false, nullptr));
  ASSERT_TRUE(manager.DCS_GetProtocolStackSettings(first, &baudRate, &timeout, nullptr));
  EXPECT_EQ(baudRate, 57600u);
  EXPECT_EQ(timeout, 300u);
}

TEST_F(DeviceManagerTest, CommandsAndDescriptionsThroughADeviceHandle) {
  const DWORD handle = Open(0);
  EXPECT_TRUE(ReadStatusWord(manager, handle));
  EXPECT_EQ(ports[0].pty.Peer().Requests().size(), 1u);
  // A device command: "ReadObject" of the Vantra family through the device's gateway and the stack.
  CCommand_DCS_Vantra readObject;
  ASSERT_TRUE(readObject.DefineCommand(DeviceCommandId(DeviceFamily::Vantra, kDcsReadObject)));
  const BYTE node = 1;
  const WORD index = 0x6041;
  const BYTE subIndex = 0;
  readObject.SetParameterData(0, &node, 1);
  readObject.SetParameterData(1, &index, 2);
  readObject.SetParameterData(2, &subIndex, 1);
  readObject.SetContextValue(1000);
  ASSERT_TRUE(manager.DCS_ExecuteCommand(&readObject, handle, 0)) << std::hex << ErrorCode(readObject);
  EXPECT_EQ(ToBytes(GetReturnBytes(readObject, 1)), (Bytes{0x37, 0x06, 0x00, 0x00}));
  EXPECT_EQ(ports[0].pty.Peer().Requests().size(), 2u);
  EXPECT_FALSE(Held(handle));
  // Unknown handles: false, no lock touched.
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0));
  EXPECT_FALSE(manager.DCS_ExecuteCommand(command.get(), 0x30021, 0));
  EXPECT_FALSE(manager.DCS_ExecuteCommand(command.get(), 0, 0));
  EXPECT_EQ(ErrorCode(*command), 0u);

  CStdStr<WCHAR> info;
  ASSERT_TRUE(manager.DCS_GetCommands(handle, 3, &info));
  EXPECT_NE(info.find(u"<CommandGroup Name=\"Standard\">"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"ReadObject"), CStdStr<WCHAR>::npos);
  ASSERT_TRUE(manager.DCS_GetCommands(handle, 2, &info));
  EXPECT_NE(info.find(u"<CommandGroup Name=\"KORVEL SERIAL V2\">"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"Korvel Serial V2 Protocol"), CStdStr<WCHAR>::npos);
}

// A KeepLock sequence through a device handle holds the device registration and the protocol stack
// registration for its thread; another thread's command comes after the sequence.
TEST_F(DeviceManagerTest, KeepLockHoldsBothRegistrations) {
  const DWORD handle = Open(0);
  const auto [stacks, stackHandle] = StackOf(manager, handle);
  ASSERT_TRUE(ReadStatusWord(manager, handle, 1));
  EXPECT_TRUE(Held(handle));
  EXPECT_TRUE(stacks->GetHandleMap()->Find(stackHandle)->IsLocked());
  std::atomic<bool> started{false};
  auto other = std::async(std::launch::async, [&, handle = handle] {
    started = true;
    auto command = V2Request(0x60, ReadObjectData(0x1000, 0), 0, 1000);
    return manager.DCS_ExecuteCommand(command.get(), handle, 0);
  });
  while (!started) std::this_thread::yield();
  ASSERT_TRUE(ReadStatusWord(manager, handle, 1));
  ASSERT_TRUE(ReadStatusWord(manager, handle, 0));
  EXPECT_FALSE(Held(handle));
  EXPECT_FALSE(stacks->GetHandleMap()->Find(stackHandle)->IsLocked());
  EXPECT_TRUE(other.get());
  const auto requests = ports[0].pty.Peer().Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].data, ReadObjectData(0x1000, 0));
}

// A thread that closes the handle it kept through a sequence gives its registrations back: the next
// handle that takes their place serves every thread.
TEST_F(DeviceManagerTest, ClosingAKeptHandleFreesItsPlaceForOtherThreads) {
  const DWORD kept = Open(0);
  ASSERT_TRUE(ReadStatusWord(manager, kept, 1));
  ASSERT_TRUE(manager.DCS_CloseDevice(kept, nullptr));
  const DWORD next = Open(1);
  ASSERT_EQ(next, kept) << "the freed place is taken again";
  std::promise<bool> done;
  auto result = done.get_future();
  std::thread([&manager = manager, next, &done] { done.set_value(ReadStatusWord(manager, next)); }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "another thread waits for ever";
  EXPECT_TRUE(result.get());
}

// Threads on different handles run side by side, on one handle one after the other; two managers of
// one key open and close at the same time.
TEST_F(DeviceManagerTest, ThreadsOnHandlesAndManagersOfOneKey) {
  const DWORD handles[] = {Open(0), Open(1)};
  std::vector<std::future<int>> runs;
  for (int thread = 0; thread < 4; ++thread) {
    runs.push_back(std::async(std::launch::async, [&, thread] {
      int good = 0;
      for (int i = 0; i < 8; ++i) good += ReadStatusWord(manager, handles[thread % 2]) ? 1 : 0;
      return good;
    }));
  }
  CDeviceCommandSetManager second(OwnerKeyOf(this));
  ASSERT_TRUE(second.DCS_InitDevice(u"VANTRA", kV2, u"RS232", nullptr));
  auto cycle = [&](CDeviceCommandSetManager& through) {
    int good = 0;
    for (int i = 0; i < 8; ++i) {
      const DWORD handle = through.DCS_OpenDevice(u"VANTRA", kV2, u"RS232", ports[2].path, nullptr);
      good += handle != 0 && through.DCS_CloseDevice(handle, nullptr) ? 1 : 0;
    }
    return good;
  };
  auto opener = std::async(std::launch::async, cycle, std::ref(second));
  auto otherOpener = std::async(std::launch::async, cycle, std::ref(manager));
  // Devices initialised meanwhile: the device list changes under the opens' look-ups.
  auto initialiser = std::async(std::launch::async, [&] {
    int good = 0;
    for (const char16_t* device : {u"BRONTAL", u"LIRAK3", u"LIRAK2 P", u"BRONTAL"}) {
      CNameList names;
      good +=
          manager.DCS_InitDevice(device, kV2, u"RS232", nullptr) && manager.DCS_GetDeviceNameSelection(&names, nullptr);
    }
    return good;
  });
  EXPECT_EQ(initialiser.get(), 4);
  for (auto& run : runs) EXPECT_EQ(run.get(), 8);
  EXPECT_EQ(opener.get(), 8);
  EXPECT_EQ(otherOpener.get(), 8);
  EXPECT_EQ(manager.GetHandleMap()->GetHandles().size(), 2u);
}

// Re-initialising the prototypes is refused while handles opened through them are open; a manager that
// goes closes its handles, so another manager of the key keeps none that points at a deleted manager.
TEST_F(DeviceManagerTest, NoHandleOutlivesTheManagersItRunsOn) {
  const DWORD handle = Open(0);
  CErrorInfo error;
  EXPECT_FALSE(manager.DCS_InitAllDevices(&error));
  EXPECT_EQ(Code(error), kErrorInternal);
  EXPECT_TRUE(ReadStatusWord(manager, handle));

  auto other = std::make_unique<CDeviceCommandSetManager>(OwnerKeyOf(this));
  ASSERT_TRUE(other->DCS_InitDevice(u"VANTRA", kV2, u"RS232", nullptr));
  const DWORD otherHandle = Open(1, other.get());
  other.reset();
  CStdStr<WCHAR> name;
  EXPECT_FALSE(manager.DCS_GetDeviceName(otherHandle, &name, &error));
  EXPECT_EQ(Code(error), kErrorBadHandle);

  ASSERT_TRUE(manager.DCS_CloseAllDevices(nullptr));
  EXPECT_TRUE(manager.AreAllHandlesClosed());
  EXPECT_EQ(manager.GetHandleMap()->GetRegistrationCount(), 0u) << "handles count from 0x30001 again";
  ASSERT_TRUE(manager.DCS_InitAllDevices(nullptr));
  CNameList names;
  ASSERT_TRUE(manager.DCS_GetDeviceNameSelection(&names, nullptr));
  EXPECT_EQ(names, (CNameList{u"LIRAK", u"LIRAK2", u"LIRAK3", u"LIRAK P", u"LIRAK2 P", u"VANTRA", u"BRONTAL"}));
}

// The protocol layer opens a stack behind a device: the device layer opens a device handle on the given
// protocol stack handle and gives it back when the stack cannot run there; the protocol stack handle
// stays open.
TEST_F(DeviceManagerTest, ProtocolStackBehindADevice) {
  SetDeviceManagerFactory([](OwnerKey key) { return new CDeviceCommandSetManager(key); });
  CProtocolStackManager stacks(OwnerKeyOf(this));
  ASSERT_TRUE(stacks.InitProtocolStack(kV2, nullptr));
  ASSERT_TRUE(stacks.InitSubProtocolStack(u"EtherCAT-CoE", u"LIRAK3", kV2, nullptr));
  const DWORD gateway = stacks.PS_OpenProtocolStack(kV2, u"RS232", ports[0].path, nullptr);
  ASSERT_NE(gateway, 0u);
  CNameList names;
  ASSERT_TRUE(stacks.PS_GetGatewayProtocolStackNameSelection(u"EtherCAT-CoE", u"LIRAK3", &names, nullptr));
  EXPECT_EQ(names, CNameList{kV2});
  CErrorInfo error;
  EXPECT_EQ(stacks.PS_OpenSubProtocolStack(u"EtherCAT-CoE", u"LIRAK3", gateway, &error), 0u);
  EXPECT_EQ(Code(error), kErrorBadProtocolStackName);
  EXPECT_TRUE(manager.AreAllHandlesClosed()) << "the device handle was given back";
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0), 0, 1000);
  EXPECT_EQ(stacks.PS_ExecuteCommand(command.get(), gateway, 0), 1) << "the gateway stack stays open";
  EXPECT_EQ(stacks.PS_CloseProtocolStack(gateway, nullptr), 1);
  SetDeviceManagerFactory({});
}

// ---------------------------------------------------------------------------------------------------------
// End to end over USB, IPC and CAN

TEST(DeviceManagerPorts, VantraOverUsbAndIpc) {
  InstallDeviceGateways();
  FakeFtdi ftdi;
  ftdi.AddDevice(0x04036001, 0x21, "FT21", "controller");
  korvel::testing::V2ObjectTable table;
  const korvel::testing::V2Message request{0x60, ReadObjectData(0x6041, 0)};
  const auto answer = table.Answer(request);
  ftdi.Answer(korvel::testing::EncodeV2(request.opCode, request.data),
              korvel::testing::EncodeV2(answer.opCode, answer.data));
  korvel::testing::TempFolder temp;
  temp.Write("simulation/controller.sim", "v2\n");

  CDeviceCommandSetManager manager(0x7201);
  ASSERT_TRUE(manager.DCS_InitDevice(u"VANTRA", nullptr));
  CInterfaceManager* interfaces = nullptr;
  ASSERT_TRUE(manager.DCS_GetInterfaceManager(u"VANTRA", kV2, u"IPC", &interfaces));
  auto* ipc = static_cast<CIpcInfoHandling*>(interfaces->GetDeviceInfoHandling(u"IPC"));
  ASSERT_NE(ipc, nullptr);
  ipc->SetSimulationFolder(Wide(temp.Path() + "/simulation/"));
  ASSERT_TRUE(manager.DCS_InitDevice(u"VANTRA", kV2, u"IPC", nullptr));
  DWORD baudRate = 0, timeout = 0;
  ASSERT_TRUE(manager.DCS_GetDefaultProtocolStackSettings(u"VANTRA", kV2, u"USB", &baudRate, &timeout, nullptr));
  EXPECT_EQ(baudRate, 1000000u);
  EXPECT_EQ(timeout, 500u);

  for (const char16_t* interfaceName : {u"USB", u"IPC"}) {
    CErrorInfo error;
    const DWORD handle =
        manager.DCS_OpenDevice(u"VANTRA", kV2, interfaceName, CStdStr<WCHAR>(interfaceName) + u"0", &error);
    ASSERT_NE(handle, 0u) << std::hex << Code(error);
    auto command = V2Request(0x60, ReadObjectData(0x6041, 0), 0, 2000);
    ASSERT_TRUE(manager.DCS_ExecuteCommand(command.get(), handle, 0)) << std::hex << ErrorCode(*command);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)).size(), 8u);
    // The device command on the same road.
    CCommand_DCS_Vantra readObject;
    ASSERT_TRUE(readObject.DefineCommand(DeviceCommandId(DeviceFamily::Vantra, kDcsReadObject)));
    const BYTE node = 1;
    const WORD index = 0x6041;
    readObject.SetParameterData(0, &node, 1);
    readObject.SetParameterData(1, &index, 2);
    readObject.SetContextValue(2000);
    ASSERT_TRUE(manager.DCS_ExecuteCommand(&readObject, handle, 0)) << std::hex << ErrorCode(readObject);
    EXPECT_EQ(ToBytes(GetReturnBytes(readObject, 1)).size(), 4u);
    EXPECT_TRUE(manager.DCS_CloseDevice(handle, nullptr));
  }

  // An abort reaches the protocol stack handle unless another device handle shares it. (The interface
  // layer below refuses to abort a USB handle, so the unshared abort ends there as false.)
  const DWORD first = manager.DCS_OpenDevice(u"VANTRA", kV2, u"USB", u"USB0", nullptr);
  ASSERT_NE(first, 0u);
  const auto [stacks, stackHandle] = StackOf(manager, first);
  ASSERT_NE(stacks, nullptr);
  auto stackGateway = [&, stacks = stacks, stackHandle = stackHandle] {
    return stacks->GetHandleMap()->Find(stackHandle)->m_pProtocolStack->GetGateway();
  };
  manager.DCS_AbortCommands(first, true);
  EXPECT_EQ(stackGateway()->GetLockMode(), 1);
  manager.DCS_AbortCommands(first, false);
  EXPECT_EQ(stackGateway()->GetLockMode(), 0);
  const DWORD second = manager.DCS_OpenDevice(u"VANTRA", kV2, u"USB", u"USB0", nullptr);
  ASSERT_EQ(StackOf(manager, second).second, stackHandle);
  ASSERT_TRUE(manager.DCS_AbortCommands(second, true));
  EXPECT_EQ(stackGateway()->GetLockMode(), 0) << "a shared protocol stack handle is left alone";
  EXPECT_TRUE(manager.GetHandleMap()->Find(second)->GetAbortFlag());
  CDeviceBase* copy = nullptr;
  ASSERT_TRUE(manager.GetHandleMap()->Lookup(second, &copy, nullptr, nullptr));
  EXPECT_EQ(copy->GetGateway()->GetLockMode(), 1);
  EXPECT_FALSE(manager.DCS_AbortCommands(0x30055, true));
  EXPECT_TRUE(manager.DCS_CloseAllDevices(nullptr));
}

TEST(DeviceManagerPorts, Lirak2OverCanOpen) {
  InstallDeviceGateways();
  korvel::testing::CFakeCanControl fake("NiCan.dll");
  ASSERT_TRUE(fake.IsValid()) << fake.GetErrorText();
  fake.SetObject(0x1018, 1, {0x92, 0x01, 0x00, 0x00});
  CDeviceCommandSetManager manager(0x7202);
  ASSERT_TRUE(manager.DCS_InitDevice(u"lirak2", u"CANopen", nullptr));
  CNameList devices;
  ASSERT_TRUE(manager.DCS_GetDeviceNameSelection(&devices, nullptr));
  EXPECT_EQ(devices, CNameList{u"LIRAK2"});
  CNameList boards;
  ASSERT_TRUE(manager.DCS_GetInterfaceNameSelection(u"LIRAK2", u"CANopen", &boards, nullptr));
  const auto board =
      std::find_if(boards.begin(), boards.end(), [](const auto& name) { return name.rfind(u"NI_", 0) == 0; });
  ASSERT_NE(board, boards.end());
  CNameList ports;
  ASSERT_TRUE(manager.DCS_GetPortNameSelection(u"LIRAK2", u"CANopen", *board, &ports, nullptr));
  ASSERT_FALSE(ports.empty());
  CErrorInfo error;
  const DWORD handle = manager.DCS_OpenDevice(u"LIRAK2", u"CANopen", *board, ports.front(), &error);
  ASSERT_NE(handle, 0u) << std::hex << Code(error);
  DWORD baudRate = 0;
  ASSERT_TRUE(manager.DCS_GetProtocolStackSettings(handle, &baudRate, nullptr, nullptr));
  EXPECT_EQ(baudRate, 1000000u) << "the family's CANopen default";

  CCommand_PS_CANopen upload;
  ASSERT_TRUE(upload.DefineCommand(kCmdCoInitiateSdoUpload));
  const DWORD clientServer = 0x605, serverClient = 0x585;
  const WORD index = 0x1018;
  const BYTE subIndex = 1;
  upload.SetParameterData(kCoCobIdClientServer, &clientServer, 4);
  upload.SetParameterData(kCoCobIdServerClient, &serverClient, 4);
  upload.SetParameterData(kCoIuIndex, &index, 2);
  upload.SetParameterData(kCoIuSubIndex, &subIndex, 1);
  upload.SetContextValue(1000);
  ASSERT_TRUE(manager.DCS_ExecuteCommand(&upload, handle, 0)) << std::hex << ErrorCode(upload);
  EXPECT_EQ(ToBytes(GetReturnBytes(upload, kCoIuReturnData)), (Bytes{0x92, 0x01, 0x00, 0x00}));
  EXPECT_TRUE(manager.DCS_CloseDevice(handle, nullptr));
}
