// The Tovix family base through the real device command set manager and a "LIRAK P" device, whose device
// gateway is a PLC of the tests answering the Tovix device commands in-process: object dictionaries per
// port and node, segmented transfers with 7-bit control bytes and no toggle, hostile answers, the state
// wait's limit, store and restore with the raised protocol time-out, and the CAN, NMT and LSS steps.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoTovix.h"
#include "comm/family_gateways/GatewayVCStoTovix2.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/DeviceOnTerminal.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using Bytes = std::vector<BYTE>;
using korvel::system::ManualClock;
using Key = std::tuple<BYTE, BYTE, WORD, BYTE>;  // port, node, index, sub-index
constexpr WORD kLong = 0x3000;
constexpr std::uint32_t kUnknownCommand = 0x05040001;

std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix, number); }

// The PLC: object dictionaries of the nodes behind its ports and the transfer in progress.
struct TovixPlc : korvel::testing::LockedDictionary<Key> {
  std::size_t segment = 127;                                    // bytes per read segment
  std::optional<BYTE> announce;                                 // a read segment's control count, whatever it carries
  std::optional<std::size_t> expeditedAnswer;                   // bytes an expedited read answers with
  std::optional<BYTE> statuswordAfterDisable;                   // what 0x6041 becomes after controlword 0
  std::vector<std::uint32_t> commands;                          // ids in order
  std::vector<BYTE> ports;                                      // the port of every command that carries one
  std::vector<std::pair<BYTE, std::size_t>> segmentWrites;      // control byte, data length
  std::vector<std::pair<std::uint32_t, std::uint32_t>> aborts;  // index, abort code
  std::vector<Bytes> frames;                                    // CAN and LSS data sent, NMT as {node, specifier}
  std::vector<DWORD> readTimeouts;                              // the time-outs of ReadCANFrame and ReadLSSFrame
  std::function<DWORD()> stackTimeout;                          // the protocol time-out in force, when asked for
  std::vector<DWORD> timeoutsOfWrites;                          // the time-out in force at each expedited write
  Key transfer{};
  Bytes pending;
  std::size_t position = 0;
  std::size_t expected = 0;

  std::size_t Count(std::uint32_t number) {
    std::lock_guard<std::mutex> guard(lock);
    std::size_t n = 0;
    for (const std::uint32_t seen : commands) n += seen == Id(number) ? 1 : 0;
    return n;
  }
};

class TovixTestGateway : public korvel::testing::SharedStateDouble<TovixTestGateway, TovixPlc> {
 public:
  using SharedStateDouble::SharedStateDouble;

  bool Answer(CCommandRoot* command, TovixPlc& p) {
    const std::uint32_t id = command->GetCommandId();
    p.commands.push_back(id);
    if (id != Id(kDcsAbortSegmentedTransfer))
      p.ports.push_back(static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 0))));
    const BYTE port = static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 0)));
    auto key = [&] {
      return Key{port, static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 3))),
                 static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                 static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)))};
    };
    switch (id & 0xFFFF) {
      case kDcsReadObject: {
        if (!p.objects.contains(key())) return Refuse(*command, 0x06020000);
        Bytes value = p.objects[key()];
        value.resize(std::min(value.size(), p.expeditedAnswer.value_or(4)));
        SetReturnBytes(*command, 1, value);
        return Succeed(*command);
      }
      case kDcsWriteObject: {
        const Key k = key();
        if (!p.objects.contains(k)) return Refuse(*command, 0x06020000);
        const Bytes value = ToBytes(GetBytes(*command, 4));
        if (p.stackTimeout) p.timeoutsOfWrites.push_back(p.stackTimeout());
        if (std::get<2>(k) == 0x6040 && value == Bytes{0, 0} && p.statuswordAfterDisable)
          p.objects[{port, std::get<1>(k), 0x6041, 0}] = {*p.statuswordAfterDisable, 0x02};
        p.objects[k] = value;
        return Succeed(*command);
      }
      case kDcsInitiateSegmentedRead:
      case kDcsInitiateSegmentedWrite:
        p.transfer = key();
        if (!p.objects.contains(p.transfer)) return Refuse(*command, 0x06020000);
        p.pending = (id & 0xFFFF) == kDcsInitiateSegmentedRead ? p.objects[p.transfer] : Bytes{};
        p.expected = FromBytes<std::uint32_t>(GetBytes(*command, 4));
        p.position = 0;
        SetReturnNumber(*command, 1, static_cast<std::uint32_t>(p.pending.size()));
        return Succeed(*command);
      case kDcsSegmentRead: {
        const std::size_t count = std::min(p.segment, p.pending.size() - p.position);
        const Bytes piece(p.pending.begin() + static_cast<std::ptrdiff_t>(p.position),
                          p.pending.begin() + static_cast<std::ptrdiff_t>(p.position + count));
        p.position += count;
        const bool last = p.position >= p.pending.size() && !p.announce;
        SetReturnNumber(*command, 1, (last ? 0x80 : 0) | p.announce.value_or(static_cast<BYTE>(count)));
        SetReturnBytes(*command, 2, piece);
        return Succeed(*command);
      }
      case kDcsSegmentWrite: {
        const Bytes data = ToBytes(GetBytes(*command, 2));
        p.segmentWrites.emplace_back(static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))), data.size());
        p.pending.insert(p.pending.end(), data.begin(), data.end());
        if (p.pending.size() >= p.expected) p.objects[p.transfer] = p.pending;
        return Succeed(*command);
      }
      case kDcsAbortSegmentedTransfer:
        p.aborts.emplace_back(FromBytes<std::uint32_t>(GetBytes(*command, 1)),
                              FromBytes<std::uint32_t>(GetBytes(*command, 3)));
        return Succeed(*command);
      case kDcsSendCANFrame:
      case kDcsSendLSSFrame:
        p.frames.push_back(ToBytes(GetBytes(*command, (id & 0xFFFF) == kDcsSendCANFrame ? 3 : 1)));
        return Succeed(*command);
      case kDcsSendNMTService:
        p.frames.push_back({static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                            static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)))});
        return Succeed(*command);
      case kDcsRequestCANFrame:
      case kDcsReadCANFrame:
      case kDcsReadLSSFrame: {
        const std::uint32_t number = id & 0xFFFF;
        if (number != kDcsRequestCANFrame)
          p.readTimeouts.push_back(FromBytes<std::uint32_t>(GetBytes(*command, number == kDcsReadCANFrame ? 3 : 1)));
        SetReturnBytes(*command, 1, std::vector<BYTE>{0x11, 0x22, 0x33, static_cast<BYTE>(number)});
        return Succeed(*command);
      }
      default: return Refuse(*command, kUnknownCommand);
    }
  }
};

Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 3, 7); }

class TovixBase : public korvel::testing::FamilyOnDouble<CGatewayVCStoTovix, CGatewayVCStoTovix::Address> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenRoad(u"LIRAK P", u"INFOTEAM SERIAL", [this] { return new TovixTestGateway(plc_); }));
    address_.portNumber = 1;
    address_.nodeId = 2;
    plc_->Set(Here(0x6041), {0x40, 0x02});
    plc_->Set(Here(0x6040), {0, 0});
    plc_->Set(Here(0x1010, 1), Bytes(4, 0));
    plc_->Set(Here(0x1011, 1), Bytes(4, 0));
  }
  Key Here(WORD index, BYTE sub = 0) const { return {address_.portNumber, address_.nodeId, index, sub}; }

  std::shared_ptr<TovixPlc> plc_ = std::make_shared<TovixPlc>();
};

TEST_F(TovixBase, ReadsStopAtTheObjectOrTheCallersCountAndCloseAnOpenTransfer) {
  const struct {
    const char* what;
    std::size_t object;
    DWORD asked;
    DWORD read;
    std::size_t segmentReads;
    bool aborted;
  } rows[] = {
      {"300 asked of a 20-byte object", 20, 300, 20, 1, false},
      {"the whole of a 300-byte object", 300, 300, 300, 3, false},
      // The caller's count ends the read while the device still has segments: the transfer is closed.
      {"100 asked of a 300-byte object", 300, 100, 100, 1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    plc_->Set(Here(kLong), Pattern(row.object));
    const std::size_t readsBefore = plc_->Count(kDcsSegmentRead);
    plc_->aborts.clear();
    Bytes buffer(row.asked + 8, 0xEE);
    DWORD read = 0xFFFF;
    CErrorInfo error;
    ASSERT_TRUE(gateway_.ReadObject(row.asked, address_, kLong, 0, buffer.data(), &read, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_EQ(read, row.read);
    const Bytes object = Pattern(row.object);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + row.read), Bytes(object.begin(), object.begin() + row.read));
    EXPECT_EQ(buffer[row.read], 0xEE) << "nothing stored past the bytes reported";
    EXPECT_EQ(plc_->Count(kDcsSegmentRead) - readsBefore, row.segmentReads);
    EXPECT_EQ(!plc_->aborts.empty(), row.aborted);
  }
}

TEST_F(TovixBase, WritesGoInSegmentsOf127WithoutToggle) {
  plc_->Set(Here(kLong), {});
  const Bytes data = Pattern(300);
  DWORD written = 0;
  ASSERT_TRUE(gateway_.WriteObject(300, address_, kLong, 0, data.data(), &written, nullptr));
  EXPECT_EQ(written, 300u);
  EXPECT_EQ(plc_->segmentWrites, (std::vector<std::pair<BYTE, std::size_t>>{{0x7F, 127}, {0x7F, 127}, {0x2E, 46}}));
  EXPECT_EQ(plc_->Get(Here(kLong)), data);
}

TEST_F(TovixBase, HostileSegmentsEndWithAnAbortAndAnError) {
  const struct {
    const char* what;
    std::size_t segment;
    std::optional<BYTE> announce;
    DWORD read;
  } rows[] = {
      // Empty segments that are never the last would loop for ever.
      {"empty segments without the last bit", 0, std::nullopt, 0},
      {"a segment announcing more than it carries", 10, 100, 10},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    plc_->Set(Here(kLong), Pattern(150));
    plc_->segment = row.segment;
    plc_->announce = row.announce;
    plc_->aborts.clear();
    Bytes buffer(100 + 8, 0xEE);
    DWORD read = 0xFFFF;
    CErrorInfo error;
    const bool ok = gateway_.ReadObject(100, address_, kLong, 0, buffer.data(), &read, &error);
    if (row.segment == 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
    }
    // Only the bytes stored count, never the length the control byte announced.
    EXPECT_LE(read, 100u);
    if (row.segment != 0) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(read, 100u);
    }
    EXPECT_EQ(Bytes(buffer.begin() + 100, buffer.end()), Bytes(8, 0xEE));
    ASSERT_FALSE(plc_->aborts.empty()) << "the transfer is closed";
    EXPECT_EQ(plc_->aborts.back(), (std::pair<std::uint32_t, std::uint32_t>{kLong, 0xFFFFFFFFu}));
  }
}

TEST_F(TovixBase, ShortExpeditedAnswersFailTheTypedReads) {
  plc_->Set(Here(0x2000), {1, 2, 3, 4});
  plc_->expeditedAnswer = 2;
  BYTE raw[4]{};
  DWORD read = 0;
  ASSERT_TRUE(gateway_.ReadObject(4, address_, 0x2000, 0, raw, &read, nullptr));
  EXPECT_EQ(read, 2u);
  DWORD value = 0;
  CErrorInfo error;
  EXPECT_FALSE(gateway_.ReadObject32(address_, 0x2000, &value, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  // A statusword of other than two bytes is refused the same way.
  plc_->expeditedAnswer = 1;
  WORD state = 0;
  error.Reset();
  EXPECT_FALSE(gateway_.ReadDeviceState(address_, &state, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  // Null buffers and a missing manager are refused before anything is sent.
  const std::size_t sent = plc_->commands.size();
  EXPECT_FALSE(gateway_.ReadObjectData(address_, 0x2000, 0, nullptr, 4, &read, &error));
  CGatewayVCStoTovix::Address nowhere;
  error.Reset();
  EXPECT_FALSE(gateway_.WriteObject32(nowhere, 0x2000, 5u, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_EQ(plc_->commands.size(), sent);
}

TEST_F(TovixBase, EveryObjectCommandNamesThePortAndTheNode) {
  address_.portNumber = 2;
  address_.nodeId = 7;
  plc_->Set(Here(0x2000), {1, 2});
  plc_->Set({1, 7, 0x2000, 0}, {9, 9});  // the same node on another port
  WORD value = 0;
  ASSERT_TRUE(gateway_.ReadObject16(address_, 0x2000, &value, nullptr));
  EXPECT_EQ(value, 0x0201);
  EXPECT_FALSE(gateway_.WriteObject2030(address_, 0x1234, nullptr)) << "0x2030 does not exist on this node yet";
  plc_->Set(Here(0x2030), {0, 0});
  ASSERT_TRUE(gateway_.WriteObject2030(address_, 0x1234, nullptr));
  EXPECT_EQ(plc_->Get(Here(0x2030)), (Bytes{0x34, 0x12}));
  for (const BYTE port : plc_->ports) EXPECT_EQ(port, 2);
}

TEST(TovixAddressing, NodeAndPortFromTheCommand) {
  const struct {
    std::optional<BYTE> node;
    std::optional<BYTE> port;
    bool ok;
    BYTE wantedPort;
  } rows[] = {
      {5, std::nullopt, true, 1},  // a node on the CAN side
      {0, std::nullopt, true, 0},  // the controller itself
      {5, 3, true, 3},
      {std::nullopt, 3, false, 0},  // no node id anywhere
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.node.value_or(255)) << "/" << int(row.port.value_or(255)));
    CCommandRoot command;
    CLayerParameterStack stack;
    CLayerParameterSet device(3);
    if (row.node) device.AddEntryWithValue(u"NodeId", &*row.node, 1, kTypeUInt8);
    if (row.port) device.AddEntryWithValue(u"PortNumber", &*row.port, 1, kTypeUInt8);
    stack.Push(device);
    command.SetLayerParameterStack(stack);
    TovixAddress address;
    address.portNumber = 0xEE;
    EXPECT_EQ(GetNodeAndPort(&command, nullptr, 0, &address, nullptr), row.ok);
    if (row.ok) {
      EXPECT_EQ(address.nodeId, *row.node);
      EXPECT_EQ(address.portNumber, row.wantedPort);
    }
  }
}

TEST_F(TovixBase, StateWaitGivesUpAfterASecondAndDisableReachesSwitchOnDisabled) {
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  plc_->Set(Here(0x6041), {0x27, 0x02});
  const DWORD start = static_cast<DWORD>(clock.Current());
  CErrorInfo error;
  EXPECT_FALSE(gateway_.WaitForDeviceState(address_, 0x40, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorCommandTimeout);
  EXPECT_GT(static_cast<DWORD>(clock.Current() - start), 1000u);
  EXPECT_LT(static_cast<DWORD>(clock.Current() - start), 1300u);

  const struct {
    BYTE status;
    bool ok;
    bool written;
  } rows[] = {{0x27, true, true}, {0x07, true, true}, {0x40, true, false}, {0x08, true, false}, {0x0F, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.status));
    plc_->Set(Here(0x6041), {row.status, 0x02});
    plc_->Set(Here(0x6040), {0x0F, 0});
    plc_->statuswordAfterDisable = 0x40;
    EXPECT_EQ(gateway_.SetDisableState(address_, nullptr), row.ok);
    EXPECT_EQ(plc_->Get(Here(0x6040)) == (Bytes{0, 0}), row.written);
  }
}

TEST_F(TovixBase, StoreAndRestoreWriteTheirSignaturesUnderTheLongTimeout) {
  DWORD rate = 0;
  DWORD before = 0;
  ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &rate, &before, nullptr));
  plc_->stackTimeout = [this] {
    DWORD baud = 0;
    DWORD timeout = 0;
    manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &timeout, nullptr);
    return timeout;
  };
  ASSERT_TRUE(gateway_.StoreParameters(address_, nullptr));
  EXPECT_EQ(plc_->Get(Here(0x1010, 1)), (Bytes{'s', 'a', 'v', 'e'}));
  ASSERT_TRUE(gateway_.RestoreDefaultParameters(address_, nullptr));
  EXPECT_EQ(plc_->Get(Here(0x1011, 1)), (Bytes{'l', 'o', 'a', 'd'}));
  DWORD after = 0;
  ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &rate, &after, nullptr));
  EXPECT_EQ(after, before) << "the time-out is put back";
  EXPECT_NE(before, 5000u);
  EXPECT_EQ(plc_->timeoutsOfWrites, (std::vector<DWORD>{5000, 5000})) << "raised for both writes";
}

TEST_F(TovixBase, DeviceReadyWaitsForTheErrorRegister) {
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  CErrorInfo error;
  EXPECT_FALSE(gateway_.WaitForDeviceReady(address_, &error)) << "0x1001 never answers";
  EXPECT_GE(static_cast<DWORD>(clock.Current() - 0xFFFFFF00u), 8000u);
  plc_->Set(Here(0x1001), {0});
  EXPECT_TRUE(gateway_.WaitForDeviceReady(address_, &error));
}

TEST_F(TovixBase, CanNmtAndLssStepsCarryThePort) {
  address_.portNumber = 3;
  const Bytes frame{1, 2, 3};
  ASSERT_TRUE(gateway_.DCS_SendCANFrame(address_, 0x601, 3, frame.data(), nullptr));
  ASSERT_TRUE(gateway_.DCS_SendNMTService(address_, 5, 0x81, nullptr));
  ASSERT_TRUE(gateway_.DCS_SendLSSFrame(address_, frame.data(), 3, nullptr));
  Bytes data;
  ASSERT_TRUE(gateway_.DCS_RequestCANFrame(address_, 0x181, 8, &data, nullptr));
  EXPECT_EQ(data, (Bytes{0x11, 0x22, 0x33, kDcsRequestCANFrame}));
  ASSERT_TRUE(gateway_.DCS_ReadCANFrame(address_, 0x181, 8, 250, &data, nullptr));
  EXPECT_EQ(data, (Bytes{0x11, 0x22, 0x33, kDcsReadCANFrame}));
  ASSERT_TRUE(gateway_.DCS_ReadLSSFrame(address_, 40, &data, nullptr));
  EXPECT_EQ(data, (Bytes{0x11, 0x22, 0x33, kDcsReadLSSFrame}));
  EXPECT_EQ(plc_->commands,
            (std::vector<std::uint32_t>{Id(kDcsSendCANFrame), Id(kDcsSendNMTService), Id(kDcsSendLSSFrame),
                                        Id(kDcsRequestCANFrame), Id(kDcsReadCANFrame), Id(kDcsReadLSSFrame)}));
  EXPECT_EQ(plc_->ports, (Bytes(6, 3)));
  EXPECT_EQ(plc_->frames, (std::vector<Bytes>{frame, {5, 0x81}, frame}));
  EXPECT_EQ(plc_->readTimeouts, (std::vector<DWORD>{250, 40}));
}

TEST_F(TovixBase, AbortModeStopsSegmentedTransfersOnly) {
  plc_->Set(Here(kLong), Pattern(20));
  plc_->Set(Here(0x2000), {1, 2});
  gateway_.SetLockMode(1);
  Bytes buffer(20);
  DWORD read = 0;
  CErrorInfo error;
  EXPECT_FALSE(gateway_.ReadObject(20, address_, kLong, 0, buffer.data(), &read, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorAbortedByUser);
  EXPECT_FALSE(gateway_.WriteObject(20, address_, kLong, 0, buffer.data(), &read, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorAbortedByUser);
  EXPECT_EQ(plc_->Count(kDcsInitiateSegmentedRead) + plc_->Count(kDcsInitiateSegmentedWrite), 0u);
  WORD value = 0;
  EXPECT_TRUE(gateway_.ReadObject16(address_, 0x2000, &value, nullptr)) << "expedited reads go on";
}

}  // namespace

namespace {

// Every device command a PLC base owns, in the order of their creation.
template <class Base>
class OwnedCommands : public Base {
 public:
  std::vector<CCommandRoot*> Owned() const {
    return {this->m_pWriteObject.get(),  this->m_pInitiateSegmentedWrite.get(), this->m_pSegmentWrite.get(),
            this->m_pReadObject.get(),   this->m_pInitiateSegmentedRead.get(),  this->m_pSegmentRead.get(),
            this->m_pAbort.get(),        this->m_pSendCANFrame.get(),           this->m_pRequestCANFrame.get(),
            this->m_pReadCANFrame.get(), this->m_pSendNMTService.get(),         this->m_pSendLSSFrame.get(),
            this->m_pReadLSSFrame.get()};
  }
};

template <class Base>
void ExpectTheFamilysCommandsWithTheLayerValues(DeviceFamily family) {
  OwnedCommands<Base> gateway;
  EXPECT_FALSE(gateway.CopyLayerParameters(nullptr));
  CCommandRoot command;
  command.SetLayerParameterStack(korvel::testing::ModeAndDevice());
  ASSERT_TRUE(gateway.CopyLayerParameters(&command));
  const std::uint32_t numbers[] = {
      kDcsWriteObject,    kDcsInitiateSegmentedWrite, kDcsSegmentWrite, kDcsReadObject,      kDcsInitiateSegmentedRead,
      kDcsSegmentRead,    kDcsAbortSegmentedTransfer, kDcsSendCANFrame, kDcsRequestCANFrame, kDcsReadCANFrame,
      kDcsSendNMTService, kDcsSendLSSFrame,           kDcsReadLSSFrame};
  const auto owned = gateway.Owned();
  ASSERT_EQ(owned.size(), std::size(numbers));
  for (std::size_t i = 0; i < owned.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(owned[i], nullptr);
    EXPECT_EQ(owned[i]->GetCommandId(), DeviceCommandId(family, numbers[i]));
    EXPECT_EQ(owned[i]->GetLayerCode(), 3u);
    BYTE value = 0;
    EXPECT_TRUE(owned[i]->GetLayerParameterData(3, u"NodeId", &value, 1, nullptr));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(owned[i]->GetLayerParameterData(4, u"Mode", &value, 1, nullptr)) << "not the application set";
  }
}

TEST(PlcBasesAlone, OwnTheirFamilysCommandsAndHandThemTheLayerValues) {
  ExpectTheFamilysCommandsWithTheLayerValues<CGatewayVCStoTovix>(DeviceFamily::Tovix);
  ExpectTheFamilysCommandsWithTheLayerValues<CGatewayVCStoTovix2>(DeviceFamily::Tovix2);
}

}  // namespace
