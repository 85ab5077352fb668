// What the serial V2 gateways share beyond their tables: the entry checks, copies, the layer parameters
// they hand down, the answer size a request expects, and the locks of a segmented transfer under several
// threads and after a failure at every step.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "ScriptedStack.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/framework/core/CommandParameters.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::testing::ToBytes;
using namespace korvel::device_gateways::testing;

namespace {

void* Handle() { return CGatewayDCStoPS::HandleArgument(0x20001); }

std::unique_ptr<CCommandRoot> VantraCommand(std::uint32_t number) {
  return MakeDeviceCommand(DeviceFamily::Vantra, number);
}

std::unique_ptr<CCommandRoot> SegmentRead(BYTE toggle) {
  auto command = VantraCommand(kDcsSegmentRead);
  command->SetParameterData(1, &toggle, 1);
  return command;
}

Bytes SegmentAnswer(BYTE control, Bytes data) {
  return Concat({LE(0, 4), {static_cast<BYTE>(data.size()), control}, data});
}

// A layer manager of the device layer: never a gateway's lower manager.
class DeviceLayerManager : public CLayerManagerBase {
 public:
  DeviceLayerManager() { m_nLayerCode = 3; }
};

TEST(SerialV2Gateway, RefusedCommandsStayUntouched) {
  DeviceLayerManager wrongManager;
  ScriptedStack stack;
  const struct {
    const char16_t* device;
    DeviceFamily family;          // the family of the command given
    std::uint32_t layerOverride;  // 0: the command's own layer code
    CLayerManagerBase* manager;
  } rows[] = {
      {u"VANTRA", DeviceFamily::Lirak2, 0, &stack},  // another family's id
      {u"VANTRA", DeviceFamily::Vantra, 4, &stack},  // a virtual command's layer code
      {u"VANTRA", DeviceFamily::Vantra, 0, &wrongManager}, {u"VANTRA", DeviceFamily::Vantra, 0, nullptr},
      {u"LIRAK2", DeviceFamily::Vantra, 0, &stack},        {u"LIRAK3", DeviceFamily::Lirak2, 0, &stack},
      {u"LIRAK2 P", DeviceFamily::Lirak2, 0, &stack},      {u"BRONTAL", DeviceFamily::Lirak3, 0, &stack},
  };
  for (const auto& row : rows) {
    auto gateway = CreateDeviceGateway(row.device, u"KORVEL SERIAL V2");
    auto command = MakeDeviceCommand(row.family, kDcsReadObject);
    if (row.layerOverride != 0) command->SetCommand(command->GetName(), row.layerOverride, command->GetCommandId());
    EXPECT_FALSE(gateway->ExecuteCommand(command.get(), row.manager, Handle(), 0));
    EXPECT_EQ(command->GetStatus(), kStatusIdle);
    EXPECT_EQ(command->GetError(), nullptr);
    EXPECT_FALSE(gateway->IsLocked());
  }
  EXPECT_FALSE(CreateDeviceGateway(u"VANTRA", u"KORVEL SERIAL V2")->ExecuteCommand(nullptr, &stack, Handle(), 0));
  // The register and file commands of Brontal do not travel over serial V2.
  auto brontal = CreateDeviceGateway(u"BRONTAL", u"KORVEL SERIAL V2");
  auto registerRead = MakeDeviceCommand(DeviceFamily::Brontal, kDcsReadRegister);
  EXPECT_FALSE(brontal->ExecuteCommand(registerRead.get(), &stack, Handle(), 0));
  EXPECT_EQ(registerRead->GetStatus(), kStatusIdle);
  EXPECT_TRUE(stack.Requests().empty());
}

// A value of another width than the command's definition declares is never cut to fit or read as 0: the
// command fails with "Bad Parameter" before anything reaches the controller, and the lock is free.
TEST(SerialV2Gateway, AValueOfAnotherWidthIsRefusedBeforeTheWire) {
  ScriptedStack stack;
  const struct {
    const char* what;
    std::uint32_t number;
    std::uint32_t position;
    std::uint32_t type;  // the type the caller gave the position
  } rows[] = {
      {"index as a byte", kDcsReadObject, 1, kTypeUInt8},
      {"index as four bytes", kDcsReadObject, 1, kTypeUInt32},
      {"sub-index as a word", kDcsWriteObject, 2, kTypeUInt16},
      {"node id as octets", kDcsInitiateSegmentedRead, 0, kTypeOctets},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CGatewayVantraToKorvelSerialV2 gateway;
    auto command = VantraCommand(row.number);
    command->AddParameter(row.position, u"redefined", row.type);
    stack.Answer(LE(0, 4));
    EXPECT_FALSE(gateway.ExecuteCommand(command.get(), &stack, Handle(), 0));
    EXPECT_EQ(ErrorCode(*command), kErrorBadParameter);
    EXPECT_FALSE(gateway.IsLocked());
    stack.ClearScript();
  }
  EXPECT_TRUE(stack.Requests().empty());
}

TEST(SerialV2Gateway, CloneKeepsSettingsAndHasItsOwnPreparedCommands) {
  auto gateway = CreateDeviceGateway(u"VANTRA", u"KORVEL SERIAL V2");
  const BYTE node = 5;
  ASSERT_TRUE(gateway->AddParameter(u"NodeId", &node, 1, kTypeUInt8));
  ASSERT_TRUE(gateway->SetParameterData(u"NodeId", &node, 1, nullptr));
  std::unique_ptr<CGateway> copy(gateway->Clone());
  auto* original = dynamic_cast<CGatewayVantraToKorvelSerialV2*>(gateway.get());
  auto* clone = dynamic_cast<CGatewayVantraToKorvelSerialV2*>(copy.get());
  ASSERT_NE(clone, nullptr);
  BYTE read = 0;
  ASSERT_TRUE(clone->GetParameterData(u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, 5);
  ASSERT_NE(clone->GetRequestCommand(), nullptr);
  EXPECT_NE(clone->GetRequestCommand(), original->GetRequestCommand());
  EXPECT_NE(clone->GetAbortCommand(), original->GetAbortCommand());

  ScriptedStack stack;
  stack.Answer(Concat({LE(0, 4), LE(0, 4)}));
  auto command = VantraCommand(kDcsReadObject);
  const BYTE index[] = {0x41, 0x60};
  command->SetParameterData(1, index, 2);
  ASSERT_TRUE(clone->ExecuteCommand(command.get(), &stack, Handle(), 0));
  EXPECT_EQ(original->GetRequestCommand()->GetParameterLength(kV2Data), 0u) << "the original's request is untouched";
  EXPECT_FALSE(original->GetAbortCommand()->IsJournaling()) << "the abort is never journalled";
}

TEST(SerialV2Gateway, HandsDownOnlyTheLowerLayersSettings) {
  CGatewayVantraToKorvelSerialV2 gateway;
  ScriptedStack stack;
  auto command = VantraCommand(kDcsReadObject);
  CLayerParameterStack layers;
  CLayerParameterSet device(3);
  const BYTE node = 7;
  device.AddEntryWithValue(u"NodeId", &node, 1, kTypeUInt8);
  CLayerParameterSet protocol(2);
  const DWORD timeout = 250;
  protocol.AddEntryWithValue(u"Timeout", &timeout, 4, kTypeUInt32);
  layers.Push(device);
  layers.Push(protocol);
  command->SetLayerParameterStack(layers);
  stack.Answer(Concat({LE(0, 4), LE(0, 4)}));
  ASSERT_TRUE(gateway.ExecuteCommand(command.get(), &stack, Handle(), 0));
  for (CCommandRoot* prepared : {static_cast<CCommandRoot*>(gateway.GetRequestCommand()),
                                 static_cast<CCommandRoot*>(gateway.GetAbortCommand())}) {
    const CLayerParameterStack* handed = prepared->GetLayerParameterStack();
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->FindLayerSet(3), nullptr);
    DWORD read = 0;
    EXPECT_TRUE(handed->GetParameterData(2, u"Timeout", &read, 4));
    EXPECT_EQ(read, 250u);
  }
}

TEST(SerialV2Gateway, EveryRequestExpectsItsOwnAnswerSize) {
  // The stack reads an answer whose Len is 0 with the size the returned "Data" holds when the request
  // starts; no request may inherit the size of an earlier answer.
  CGatewayVantraToKorvelSerialV2 gateway;
  ScriptedStack stack;
  auto initiate = VantraCommand(kDcsInitiateSegmentedRead);
  stack.Answer(Concat({LE(0, 4), LE(200, 4)}));
  ASSERT_TRUE(gateway.ExecuteCommand(initiate.get(), &stack, Handle(), 0));
  stack.Answer(SegmentAnswer(0x02, Bytes(200, 0x11)));
  auto segment = SegmentRead(0);
  ASSERT_TRUE(gateway.ExecuteCommand(segment.get(), &stack, Handle(), 0));
  auto read = VantraCommand(kDcsReadObject);
  stack.Answer(Concat({LE(0, 4), LE(1, 4)}));
  ASSERT_TRUE(gateway.ExecuteCommand(read.get(), &stack, Handle(), 0));
  for (const auto& request : stack.Requests()) EXPECT_EQ(request.answerPreset, 0u);

  CGatewayTovix2ToKorvelSerialV2 tovix2;
  auto history = MakeDeviceCommand(DeviceFamily::Tovix2, kDcsOpcsHistGetRangeResult);
  const WORD size = 12;
  history->SetParameterData(1, &size, 2);
  ScriptedStack historyStack;
  historyStack.Answer(Concat({LE(0, 4), Bytes(20, 0x22)}));
  ASSERT_TRUE(tovix2.ExecuteCommand(history.get(), &historyStack, Handle(), 0));
  EXPECT_EQ(historyStack.Requests().at(0).answerPreset, 16u);
  EXPECT_EQ(ToBytes(GetReturnBytes(*history, 1)), Bytes(12, 0x22)) << "the answer is taken up to the size asked for";
}

TEST(SerialV2Gateway, AnotherThreadWaitsForTheWholeTransfer) {
  CGatewayVantraToKorvelSerialV2 gateway;
  ScriptedStack stack;
  auto initiate = VantraCommand(kDcsInitiateSegmentedRead);
  stack.Answer(Concat({LE(0, 4), LE(6, 4)}));
  ASSERT_TRUE(gateway.ExecuteCommand(initiate.get(), &stack, Handle(), 0));

  // A segment step of a thread that holds no transfer fails at once and writes nothing.
  auto foreign = SegmentRead(0);
  std::async(std::launch::async, [&] {
    EXPECT_FALSE(gateway.ExecuteCommand(foreign.get(), &stack, Handle(), 0));
  }).get();
  EXPECT_EQ(foreign->GetStatus(), kStatusIdle);
  EXPECT_EQ(ToBytes(GetReturnBytes(*foreign, 3)), Bytes{});

  // The answers in the order the requests must come: both segments, then the other thread's read.
  stack.Answer(SegmentAnswer(0x00, {1, 2, 3}));
  stack.Answer(SegmentAnswer(0x03, {4, 5, 6}));
  stack.Answer(Concat({LE(0, 4), LE(9, 4)}));
  auto otherRead = VantraCommand(kDcsReadObject);
  std::promise<void> started;
  auto other = std::async(std::launch::async, [&] {
    started.set_value();
    return gateway.ExecuteCommand(otherRead.get(), &stack, Handle(), 0);
  });
  started.get_future().wait();
  auto first = SegmentRead(0);
  ASSERT_TRUE(gateway.ExecuteCommand(first.get(), &stack, Handle(), 0));
  EXPECT_TRUE(stack.Kept());
  auto last = SegmentRead(1);
  ASSERT_TRUE(gateway.ExecuteCommand(last.get(), &stack, Handle(), 0));
  EXPECT_TRUE(other.get());
  EXPECT_EQ(ToBytes(GetReturnBytes(*otherRead, 1)), LE(9, 4));

  const auto requests = stack.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].opCode, 0x61);
  EXPECT_EQ(requests[1].opCode, 0x62);
  EXPECT_EQ(requests[2].opCode, 0x62);
  EXPECT_EQ(requests[3].opCode, 0x60) << "the other thread's read comes after the last segment";
}

TEST(SerialV2Gateway, AbortOfAnotherThreadWaitsForTheHolder) {
  CGatewayVantraToKorvelSerialV2 gateway;
  ScriptedStack stack;
  auto initiate = VantraCommand(kDcsInitiateSegmentedRead);
  stack.Answer(Concat({LE(0, 4), LE(6, 4)}));
  ASSERT_TRUE(gateway.ExecuteCommand(initiate.get(), &stack, Handle(), 0));
  auto abort = VantraCommand(kDcsAbortSegmentedTransfer);
  std::promise<void> started;
  auto aborted = std::async(std::launch::async, [&] {
    started.set_value();
    return gateway.ExecuteCommand(abort.get(), &stack, Handle(), 0);
  });
  started.get_future().wait();
  BYTE toggle = 0;
  for (int i = 0; i < 4; ++i, toggle ^= 0x01) {
    stack.Answer(SegmentAnswer(toggle, {1, 2, 3}));
    auto segment = SegmentRead(toggle);
    ASSERT_TRUE(gateway.ExecuteCommand(segment.get(), &stack, Handle(), 0));
    EXPECT_TRUE(stack.Kept()) << "no other thread ends the transfer between its segments";
    EXPECT_EQ(stack.Aborts(), 0);
  }
  stack.Answer(SegmentAnswer(0x02, {4, 5, 6}));
  auto last = SegmentRead(0);
  ASSERT_TRUE(gateway.ExecuteCommand(last.get(), &stack, Handle(), 0));
  EXPECT_TRUE(aborted.get());
  EXPECT_EQ(stack.Aborts(), 2);
  EXPECT_EQ(abort->GetStatus(), kStatusIdle) << "the abort writes nothing into the device command";
  EXPECT_FALSE(gateway.IsLocked());
}

TEST(SerialV2Gateway, AbortEndsWhatTheThreadHolds) {
  CGatewayTovix2ToKorvelSerialV2 gateway;
  ScriptedStack stack;
  auto read = MakeDeviceCommand(DeviceFamily::Tovix2, kDcsReadObject);
  stack.Answer(Concat({LE(kDeviceSegmentedTransferRequired, 4), LE(0, 4)}));
  EXPECT_FALSE(gateway.ExecuteCommand(read.get(), &stack, Handle(), 0));
  EXPECT_TRUE(gateway.IsLocked());
  EXPECT_TRUE(stack.Kept());
  auto abort = MakeDeviceCommand(DeviceFamily::Tovix2, kDcsAbortSegmentedTransfer);
  EXPECT_TRUE(gateway.ExecuteCommand(abort.get(), &stack, Handle(), 0));
  EXPECT_FALSE(gateway.IsLocked());
  EXPECT_FALSE(stack.Kept());

  // Without an open transfer the abort still runs and answers its result.
  EXPECT_TRUE(gateway.ExecuteCommand(abort.get(), &stack, Handle(), 0));
  EXPECT_EQ(stack.Aborts(), 2);
  EXPECT_EQ(abort->GetStatus(), kStatusIdle);
  EXPECT_FALSE(gateway.ExecuteCommand(abort.get(), nullptr, Handle(), 0)) << "nothing to run it on";
}

// A segmented read of three segments in which exchange `failAt` goes wrong the way `fault` says; after
// the failure both locks are free and the next command works, also from another thread.
TEST(SerialV2Gateway, EveryFailedStepFreesTheLocks) {
  enum class Fault { TimeOut, WrongSize, DeviceError, Toggle };
  for (Fault fault : {Fault::TimeOut, Fault::WrongSize, Fault::DeviceError, Fault::Toggle}) {
    for (int failAt = 1; failAt <= 4; ++failAt) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at exchange " << failAt);
      CGatewayVantraToKorvelSerialV2 gateway;
      ScriptedStack stack;
      std::vector<Bytes> answers = {Concat({LE(0, 4), LE(9, 4)}), SegmentAnswer(0x00, {1, 2, 3}),
                                    SegmentAnswer(0x01, {4, 5, 6}), SegmentAnswer(0x02, {7, 8, 9})};
      Bytes& broken = answers[failAt - 1];
      switch (fault) {
        case Fault::TimeOut: stack.FailExchange(failAt); break;
        case Fault::WrongSize: broken.resize(failAt == 1 ? 4 : 5); break;
        case Fault::DeviceError: broken[3] = 0x08; break;
        case Fault::Toggle:
          if (failAt == 1) continue;
          broken[5] ^= 0x01;
          break;
      }
      for (const Bytes& answer : answers) stack.Answer(answer);

      std::vector<std::unique_ptr<CCommandRoot>> steps;
      steps.push_back(VantraCommand(kDcsInitiateSegmentedRead));
      for (BYTE toggle : {0, 1, 0}) steps.push_back(SegmentRead(toggle));
      int failed = 0;
      for (int i = 0; i < 4 && failed == 0; ++i) {
        if (!gateway.ExecuteCommand(steps[i].get(), &stack, Handle(), 0)) failed = i + 1;
      }
      EXPECT_EQ(failed, failAt);
      EXPECT_EQ(steps[failAt - 1]->GetStatus(), kStatusFailed);
      EXPECT_FALSE(gateway.IsLocked());
      EXPECT_FALSE(stack.Kept());

      stack.ClearScript();
      stack.Answer(Concat({LE(0, 4), LE(1, 4)}));
      auto next = VantraCommand(kDcsReadObject);
      EXPECT_TRUE(std::async(std::launch::async, [&] {
                    return gateway.ExecuteCommand(next.get(), &stack, Handle(), 0);
                  }).get());
    }
  }
}

}  // namespace
