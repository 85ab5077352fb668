// The main road of the system: Vantra device commands through the gateway, the real protocol stack
// manager and serial V2 stack, and a pseudo-terminal to a scripted V2 controller. What the controller
// receives is compared request by request with what the table says goes on the wire. The same road also
// ends at the simulator's interpreter, behind the named-pipe port.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "ScriptedStack.h"
#include "comm/device_gateways/GatewayVantraToKorvelSerialV2.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "testing/support/ByteValues.h"
#include "testing/support/PtyPair.h"
#include "testing/support/TempFolder.h"
#include "testing/support/text/WideText.h"
#include "testing/v2_peer/V2Peer.h"

using namespace korvel::comm;
using korvel::device_gateways::testing::Bytes;
using korvel::device_gateways::testing::ErrorCode;
using korvel::device_gateways::testing::LE;
using korvel::device_gateways::testing::MakeDeviceCommand;
using namespace korvel::testing;

namespace {

constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";

class VantraRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    path_ = korvel::testing::Wide(pty_.TerminalPath());
    CZubRs232Hndl::AddPortName(path_);
    peer_.Start(pty_.Master());
    ASSERT_TRUE(manager_.InitProtocolStack(kV2, nullptr));
    CErrorInfo error;
    handle_ = manager_.PS_OpenProtocolStack(kV2, u"RS232", path_, &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
  }
  void TearDown() override {
    if (handle_ != 0) manager_.PS_CloseProtocolStack(handle_, nullptr);
    peer_.Stop();
    CZubRs232Hndl::RemovePortName(path_);
  }

  // A Vantra command of `number` with its gateway attached, as the device runs it.
  std::unique_ptr<CCommandRoot> Command(std::uint32_t number) {
    auto command = MakeDeviceCommand(DeviceFamily::Vantra, number);
    command->SetGateway(&gateway_);
    return command;
  }
  bool Run(CCommandRoot& command) {
    return command.Execute(&manager_, CGatewayDCStoPS::HandleArgument(handle_), 0) != 0;
  }
  // The frames of `messages`, one after the other, as they go over the wire.
  static Bytes Wire(const std::vector<V2Message>& messages) {
    Bytes bytes;
    for (const V2Message& message : messages) {
      const Bytes frame = korvel::testing::EncodeV2(message.opCode, message.data);
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
  }
  static void SetAddress(CCommandRoot& command, std::uint16_t index, BYTE sub) {
    const BYTE node = 1;
    command.SetParameterData(0, &node, 1);
    command.SetParameterData(1, &index, 2);
    command.SetParameterData(2, &sub, 1);
  }

  korvel::testing::PtyPair pty_{true};
  korvel::testing::V2StreamPeer peer_;
  CStdStr<WCHAR> path_;
  CProtocolStackManager manager_;
  DWORD handle_ = 0;
  CGatewayVantraToKorvelSerialV2 gateway_;
};

TEST_F(VantraRoad, ReadsAndWritesObjects) {
  auto read = Command(kDcsReadObject);
  SetAddress(*read, 0x6041, 0);
  ASSERT_TRUE(Run(*read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), LE(0x0637, 4));

  auto write = Command(kDcsWriteObject);
  SetAddress(*write, 0x6041, 0);
  const BYTE value[] = {0x34, 0x12};
  write->SetParameterData(3, value, 2);
  const DWORD length = 2;
  write->SetParameterData(4, &length, 4);
  ASSERT_TRUE(Run(*write)) << std::hex << ErrorCode(*write);
  EXPECT_EQ(peer_.Table().Get(0x6041, 0), 0x1234u);

  auto missing = Command(kDcsReadObject);
  SetAddress(*missing, 0x5FFF, 0);
  EXPECT_FALSE(Run(*missing));
  EXPECT_EQ(ErrorCode(*missing), korvel::testing::kV2NoSuchObject);
  EXPECT_EQ(ToBytes(GetReturnBytes(*missing, 0)), LE(korvel::testing::kV2NoSuchObject, 4));

  const std::vector<V2Message> expected{{0x60, {0x01, 0x41, 0x60, 0x00}},
                                        {0x68, {0x01, 0x41, 0x60, 0x00, 0x34, 0x12, 0x00, 0x00}},
                                        {0x60, {0x01, 0xFF, 0x5F, 0x00}}};
  EXPECT_EQ(peer_.Requests(), expected);
  EXPECT_EQ(peer_.Received(), Wire(expected)) << "byte for byte on the wire";
}

TEST_F(VantraRoad, SegmentedReadAlternatesItsToggle) {
  Bytes object(600);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(i * 7);
  peer_.Table().SetLong(0x2100, 0, object);

  auto initiate = Command(kDcsInitiateSegmentedRead);
  SetAddress(*initiate, 0x2100, 0);
  ASSERT_TRUE(Run(*initiate)) << std::hex << ErrorCode(*initiate);
  EXPECT_EQ(ToBytes(GetReturnBytes(*initiate, 1)), LE(600, 4));
  EXPECT_TRUE(initiate->GetKeepLock());

  Bytes received;
  BYTE toggle = 0;
  bool last = false;
  std::vector<V2Message> expected{{0x61, {0x01, 0x00, 0x21, 0x00}}};
  while (!last && expected.size() < 10) {
    auto segment = Command(kDcsSegmentRead);
    segment->SetParameterData(1, &toggle, 1);
    ASSERT_TRUE(Run(*segment)) << std::hex << ErrorCode(*segment);
    const Bytes data = ToBytes(GetReturnBytes(*segment, 3));
    EXPECT_EQ(ToBytes(GetReturnBytes(*segment, 1)), Bytes{static_cast<BYTE>(data.size())});
    received.insert(received.end(), data.begin(), data.end());
    last = (ToBytes(GetReturnBytes(*segment, 2)).at(0) & 0x02) != 0;
    EXPECT_EQ(segment->GetKeepLock(), !last);
    expected.push_back({0x62, {toggle, 0x00}});
    toggle ^= 0x01;
  }
  EXPECT_EQ(received, object);
  EXPECT_EQ(peer_.Requests(), expected);
  EXPECT_EQ(peer_.Received(), Wire(expected)) << "byte for byte on the wire";
  EXPECT_EQ(expected.size(), 4u) << "600 bytes come in segments of 255, 255 and 90";

  // The transfer is over: another thread's request goes through the same handle.
  auto read = Command(kDcsReadObject);
  SetAddress(*read, 0x1000, 0);
  EXPECT_TRUE(std::async(std::launch::async, [&] { return Run(*read); }).get());
}

TEST_F(VantraRoad, SegmentedWriteStoresTheObject) {
  auto initiate = Command(kDcsInitiateSegmentedWrite);
  SetAddress(*initiate, 0x2200, 1);
  const DWORD length = 300;
  initiate->SetParameterData(3, &length, 4);
  ASSERT_TRUE(Run(*initiate)) << std::hex << ErrorCode(*initiate);
  Bytes object(300);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(0x90 + i);  // stuffed bytes too
  std::size_t offset = 0;
  BYTE toggle = 0;
  while (offset < object.size()) {
    const std::size_t count = std::min<std::size_t>(255, object.size() - offset);
    const bool last = offset + count == object.size();
    auto segment = Command(kDcsSegmentWrite);
    const BYTE size = static_cast<BYTE>(count);
    const BYTE control = static_cast<BYTE>(toggle | (last ? 0x02 : 0x00));
    segment->SetParameterData(0, &size, 1);
    segment->SetParameterData(1, &control, 1);
    segment->SetParameterData(2, object.data() + offset, static_cast<std::uint32_t>(count));
    ASSERT_TRUE(Run(*segment)) << std::hex << ErrorCode(*segment);
    EXPECT_EQ(ToBytes(GetReturnBytes(*segment, 1)), Bytes{size});
    offset += count;
    toggle ^= 0x01;
  }
  EXPECT_EQ(peer_.Table().GetLong(0x2200, 1), object);
  EXPECT_FALSE(gateway_.IsLocked());
}

TEST_F(VantraRoad, AnEmptyAnswerIsReadAsEmpty) {
  // The second request is answered with Len 0: it must be read with no data (and refused for its
  // size at once), not with the size of the answer before it.
  // The peer may copy its responder for each request: the count lives outside it.
  auto count = std::make_shared<int>(0);
  peer_.SetResponder([this, count](const V2Message& request) -> std::vector<Bytes> {
    if (++*count == 2) return {korvel::testing::EncodeV2(0x00, {})};
    const V2Message answer = peer_.Table().Answer(request);
    return {korvel::testing::EncodeV2(answer.opCode, answer.data)};
  });
  auto first = Command(kDcsReadObject);
  SetAddress(*first, 0x6041, 0);
  ASSERT_TRUE(Run(*first));
  auto second = Command(kDcsReadObject);
  SetAddress(*second, 0x6041, 0);
  EXPECT_FALSE(Run(*second));
  EXPECT_EQ(ErrorCode(*second), kErrorSerialV2BadSizeReceived);
  EXPECT_EQ(ToBytes(GetReturnBytes(*second, 1)), Bytes(4, 0));
  auto third = Command(kDcsReadObject);
  SetAddress(*third, 0x6041, 0);
  EXPECT_TRUE(Run(*third)) << "the controller's next answer is read as its own";
}

// The controller stays silent on one request of a segmented read, in turn on each: the failed step
// ends the transfer, and both the gateway and the protocol stack handle are free for another thread.
TEST_F(VantraRoad, ASilentControllerAtAnyStepFreesTheLocks) {
  std::uint32_t baudRate = 0;
  std::uint32_t timeout = 0;
  ASSERT_EQ(manager_.PS_GetProtocolStackSettings(handle_, &baudRate, &timeout, nullptr), 1);
  ASSERT_EQ(manager_.PS_SetProtocolStackSettings(handle_, baudRate, 100, FALSE, nullptr), 1);
  peer_.Table().SetLong(0x2100, 0, Bytes(600, 0x5A));
  for (int silentAt = 1; silentAt <= 4; ++silentAt) {
    SCOPED_TRACE(testing::Message() << "silent at request " << silentAt);
    auto count = std::make_shared<int>(0);
    peer_.SetResponder([this, count, silentAt](const V2Message& request) -> std::vector<Bytes> {
      if (++*count == silentAt) return {};
      const V2Message answer = peer_.Table().Answer(request);
      return {korvel::testing::EncodeV2(answer.opCode, answer.data)};
    });
    std::vector<std::unique_ptr<CCommandRoot>> steps;
    steps.push_back(Command(kDcsInitiateSegmentedRead));
    SetAddress(*steps.back(), 0x2100, 0);
    for (BYTE toggle : {0, 1, 0}) {
      steps.push_back(Command(kDcsSegmentRead));
      steps.back()->SetParameterData(1, &toggle, 1);
    }
    int failed = 0;
    for (std::size_t i = 0; i < steps.size() && failed == 0; ++i) {
      if (!Run(*steps[i])) failed = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(failed, silentAt);
    ASSERT_NE(failed, 0);
    EXPECT_EQ(ErrorCode(*steps[failed - 1]), kErrorSerialV2Reading);
    EXPECT_FALSE(steps[failed - 1]->GetKeepLock());
    EXPECT_FALSE(gateway_.IsLocked());

    auto read = Command(kDcsReadObject);
    SetAddress(*read, 0x1000, 0);
    auto other = std::async(std::launch::async, [&] { return Run(*read); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the handle stayed held";
    EXPECT_TRUE(other.get()) << std::hex << ErrorCode(*read);
  }
}

// The simulator's interpreter, started by the interface layer on the named-pipe port.
TEST(VantraRoadToSimulator, ObjectsAndASegmentedRead) {
  korvel::testing::TempFolder temp;
  temp.Write("simulation/controller.sim", "0\n");
  CProtocolStackManager manager(OwnerKeyOf(&temp));
  ASSERT_TRUE(manager.InitProtocolStack(kV2, nullptr));
  CInterfaceManager* interfaces = nullptr;
  if (!manager.GetInterfaceManager(kV2, u"IPC", &interfaces)) {
    ASSERT_TRUE(manager.AddInterfaceToOpenStack(kV2, u"IPC", nullptr));
    ASSERT_TRUE(manager.GetInterfaceManager(kV2, u"IPC", &interfaces));
  }
  auto* ipc = static_cast<CIpcInfoHandling*>(interfaces->GetDeviceInfoHandling(u"IPC"));
  ASSERT_NE(ipc, nullptr);
  ipc->SetSimulationFolder(korvel::testing::Wide(temp.Path() + "/simulation/"));
  ipc->SetSimulatorPath(korvel::testing::Wide(SIMULATOR_CORE_PROGRAM));
  ASSERT_TRUE(manager.ReinitProtocolStackInterface(kV2, u"IPC", nullptr));
  CErrorInfo error;
  const DWORD handle = manager.PS_OpenProtocolStack(kV2, u"IPC", u"IPC0", &error);
  ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();

  CGatewayVantraToKorvelSerialV2 gateway;
  auto run = [&](CCommandRoot& command) {
    command.SetGateway(&gateway);
    return command.Execute(&manager, CGatewayDCStoPS::HandleArgument(handle), 0) != 0;
  };
  auto address = [](CCommandRoot& command, std::uint16_t index, BYTE sub) {
    const BYTE node = 1;
    command.SetParameterData(0, &node, 1);
    command.SetParameterData(1, &index, 2);
    command.SetParameterData(2, &sub, 1);
  };

  auto version = MakeDeviceCommand(DeviceFamily::Vantra, kDcsReadObject);
  address(*version, 0x5002, 1);
  ASSERT_TRUE(run(*version)) << std::hex << ErrorCode(*version);
  EXPECT_EQ(ToBytes(GetReturnBytes(*version, 1)), (Bytes{0x02, 0x01, 0, 0}));

  auto readOnly = MakeDeviceCommand(DeviceFamily::Vantra, kDcsWriteObject);
  address(*readOnly, 0x2001, 0);
  const BYTE one[] = {1, 0};
  readOnly->SetParameterData(3, one, 2);
  const DWORD two = 2;
  readOnly->SetParameterData(4, &two, 4);
  EXPECT_FALSE(run(*readOnly));
  EXPECT_EQ(ErrorCode(*readOnly), 0x06010002u) << "the device's code, passed through";

  auto write = MakeDeviceCommand(DeviceFamily::Vantra, kDcsWriteObject);
  address(*write, 0x3000, 0);
  const BYTE value[] = {0x90, 0x01};
  write->SetParameterData(3, value, 2);
  write->SetParameterData(4, &two, 4);
  ASSERT_TRUE(run(*write)) << std::hex << ErrorCode(*write);

  auto initiate = MakeDeviceCommand(DeviceFamily::Vantra, kDcsInitiateSegmentedRead);
  address(*initiate, 0x3000, 0);
  ASSERT_TRUE(run(*initiate)) << std::hex << ErrorCode(*initiate);
  EXPECT_EQ(ToBytes(GetReturnBytes(*initiate, 1)), LE(2, 4));
  EXPECT_TRUE(initiate->GetKeepLock());
  auto segment = MakeDeviceCommand(DeviceFamily::Vantra, kDcsSegmentRead);
  ASSERT_TRUE(run(*segment)) << std::hex << ErrorCode(*segment);
  EXPECT_EQ(ToBytes(GetReturnBytes(*segment, 3)), (Bytes{0x90, 0x01}));
  EXPECT_EQ(ToBytes(GetReturnBytes(*segment, 2)), Bytes{0x02}) << "the last segment";
  EXPECT_FALSE(segment->GetKeepLock());
  EXPECT_FALSE(gateway.IsLocked());
  manager.PS_CloseProtocolStack(handle, nullptr);
}

}  // namespace
