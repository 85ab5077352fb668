// The PLC gateway on a "LIRAK P" through the real device command set manager, whose device gateway is a
// PLC of the tests answering the Tovix device commands in-process: object dictionaries per port and node
// and a drive behind a port whose statusword follows the controlword as a CiA 402 state machine does.
#include <gtest/gtest.h>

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
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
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

// One Plc is the whole memory of the device side. A test seeds objects, runs a command through the
// gateway, and then reads the journals reads, writes and frames to see what arrived. PlcGateway
// holds it in a shared_ptr and passes that pointer to the gateway doubles the road asks for, so a
// test and its double look at the same state.
struct Plc {
  std::mutex lock;
  // A key that is missing here is an object the device does not have. Answer refuses writes to it
  // as well as reads, so a test must seed an object before a command can write it.
  std::map<Key, Bytes> objects;
  // Holds attempted reads, including refused ones, in the order they came.
  std::vector<Key> reads;
  std::vector<std::pair<Key, Bytes>> writes;
  std::vector<std::pair<BYTE, Bytes>> frames;  // port, NMT {node, specifier} or LSS data
  // Counts the commands that reached Answer, whatever their kind or outcome. Zero therefore proves
  // that nothing was sent down, which the other journals could not show for a command Answer does
  // not know.
  std::size_t traffic = 0;

  // The drive's state follows the controlword as the CiA 402 state machine moves it.
  void Drive(const Key& k, const Bytes& value) { korvel::testing::FollowControlword(objects, k, value, false); }
};

// The base takes this class as its template argument and Answer is not virtual, so its name and
// signature have to stay as they are for the base to find it.
class PlcDeviceGateway : public korvel::testing::SharedStateDouble<PlcDeviceGateway, Plc> {
 public:
  using SharedStateDouble::SharedStateDouble;

  // Decides the outcome of one device command from the shared state. For object access the
  // parameters are port, index, sub-index, node and, for a write, the value. The frame and NMT
  // commands use the places after the port for other things.
  bool Answer(CCommandRoot* command, Plc& p) {
    ++p.traffic;
    const BYTE port = static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 0)));
    // The key is ordered port, node, index, sub-index, but the command carries the node last, at
    // parameter 3. The key is built for all commands and means something only in the two object
    // cases.
    const Key key{port, static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 3))),
                  static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                  static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)))};
    // Only the low 16 bits of the id are compared with the command constants.
    switch (command->GetCommandId() & 0xFFFF) {
      case kDcsReadObject:
        // Journalled before the lookup, so that a test can check where a read went even when the
        // object is missing.
        p.reads.push_back(key);
        // 0x06020000 is the CANopen abort code for an object that does not exist in the
        // dictionary.
        if (!p.objects.contains(key)) return Refuse(*command, 0x06020000);
        SetReturnBytes(*command, 1, p.objects[key]);
        return Succeed(*command);
      case kDcsWriteObject: {
        const Bytes value = ToBytes(GetBytes(*command, 4));
        // As with reads, a write that is refused on the next line still shows in the journal.
        p.writes.emplace_back(key, value);
        if (!p.objects.contains(key)) return Refuse(*command, 0x06020000);
        // The value is stored before the drive reacts, so by the time the command succeeds the
        // dictionary holds both the controlword and the statusword that follows from it. A later
        // poll of the statusword then sees the new state.
        p.objects[key] = value;
        p.Drive(key, value);
        return Succeed(*command);
      }
      case kDcsSendNMTService:
        // The entry is the node followed by the specifier: a reset of node 2 on port 1 is
        // journalled as {1, {2, 0x81}}.
        p.frames.emplace_back(port, Bytes{static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                                          static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)))});
        return Succeed(*command);
      case kDcsSendLSSFrame: p.frames.emplace_back(port, ToBytes(GetBytes(*command, 1))); return Succeed(*command);
      // The data is at parameter 3 here and at parameter 1 for LSS. The journal keeps the port and
      // the data alone, so the identifier of a CAN frame cannot be checked through it.
      case kDcsSendCANFrame: p.frames.emplace_back(port, ToBytes(GetBytes(*command, 3))); return Succeed(*command);
      // The answer is two bytes whatever length was asked for, which lets a test see how the
      // gateway fills up a longer request.
      case kDcsReadCANFrame: SetReturnBytes(*command, 1, std::vector<BYTE>{0x11, 0x22}); return Succeed(*command);
      // A command without a case, such as the LSS read, ends here with the CANopen abort code for
      // an unknown command specifier.
      default: return Refuse(*command, 0x05040001);
    }
  }
};

// Name and type of one parameter or return. Its index is its place in the list given to Command.
struct Param {
  const char16_t* name;
  std::uint32_t type;
};

class PlcGateway : public korvel::testing::GatewayOnDouble<CGatewayPlcToTovix> {
 protected:
  // The road has to be open before its handle is taken. With clock_ set on the gateway, a wait for
  // a device that never answers is timed by the test's clock.
  void SetUp() override {
    ASSERT_TRUE(road_.Open(u"LIRAK P", u"INFOTEAM SERIAL", [this] { return new PlcDeviceGateway(plc_); }));
    handle_ = road_.Handle();
    gateway_.SetWaitClock(&clock_);
  }
  void TearDown() override { road_.Close(); }

  // A virtual command addressed to `node` (and `port` when given) through its device-layer values.
  std::unique_ptr<CCommand_VCS> Command(std::uint32_t id, std::initializer_list<Param> parameters,
                                        std::initializer_list<Param> returns, BYTE node = 2,
                                        std::optional<BYTE> port = std::nullopt) {
    auto command = std::make_unique<CCommand_VCS>();
    command->SetCommand(u"Command", 4, id);
    std::uint32_t i = 0;
    for (const Param& p : parameters) command->AddParameter(i++, p.name, p.type);
    // Returns are numbered from 0 again, apart from the parameters.
    i = 0;
    for (const Param& p : returns) command->AddReturnParameter(i++, p.name, p.type);
    CLayerParameterStack layers;
    CLayerParameterSet device(3);
    // The node is written even when it is 0. The port is left out unless the test gives one,
    // because the gateway derives it from the node when it is absent.
    device.AddEntryWithValue(u"NodeId", &node, 1, kTypeUInt8);
    if (port) device.AddEntryWithValue(u"PortNumber", &*port, 1, kTypeUInt8);
    layers.Push(device);
    command->SetLayerParameterStack(layers);
    return command;
  }
  void Set(Key key, Bytes value) { plc_->objects[key] = std::move(value); }
  // The low byte of the statusword of node 2 on port 1. The object must have been seeded, since
  // the subscript would otherwise create an empty value that has no byte 0.
  BYTE State() { return plc_->objects[{1, 2, 0x6041, 0}][0]; }
  // Picks the controlword writes out of the journal in the order they were sent and joins their
  // two little-endian bytes: {0x0F, 0x01} becomes 0x010F. Port and node are not looked at.
  std::vector<WORD> Controlwords() {
    std::vector<WORD> words;
    for (const auto& [key, value] : plc_->writes)
      if (std::get<2>(key) == 0x6040) words.push_back(static_cast<WORD>(value[0] | (value[1] << 8)));
    return words;
  }

  std::shared_ptr<Plc> plc_ = std::make_shared<Plc>();
};

TEST_F(PlcGateway, TheTableListsThirtySixIdsAndTheTransferRateIdsAnswerLikeUnknownOnes) {
  const auto table = CGatewayPlcToTovix::DispatchTable();
  ASSERT_EQ(table.size(), 36u);
  // Strictly rising keys also rule out an id that is listed twice.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].key, table[i].key);
  // 0x99 is the unknown id, and the two transfer rate ids must be indistinguishable from it: Run
  // returns false, no error is set and no command goes down.
  for (const std::uint32_t id : {0x30012u, 0x30013u, 0x99u}) {
    SCOPED_TRACE(id);
    auto command = Command(id, {}, {});
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(ErrorCodeOf(*command), 0u) << "the status stays as it was";
    EXPECT_EQ(plc_->traffic, 0u);
  }
}

TEST_F(PlcGateway, ReadsGoToTheirObjectAtTheNodeAndPort) {
  Set({1, 2, 0x1003, 0}, {3});
  // Four little-endian bytes, read back as 0x00003210. The count at sub-index 0 is a single byte,
  // and the row with error number 255 depends on that difference.
  Set({1, 2, 0x1003, 1}, {0x10, 0x32, 0, 0});
  Set({1, 2, 0x1000, 0}, {0x92, 0x01, 0x02, 0x00});
  Set({1, 2, 0x1018, 1}, {0xFB, 0, 0, 0});
  Set({1, 2, 0x1018, 4}, {1, 2, 3, 4});
  Set({1, 2, 0x5000, 0}, {9});
  const struct {
    const char* what;
    std::uint32_t id;
    std::optional<BYTE> errorNumber;
    Key object;
    std::uint64_t value;
  } rows[] = {
      {"GetNbOfDeviceErrors", 0x12, std::nullopt, {1, 2, 0x1003, 0}, 3},
      {"GetDeviceErrorCode 0 is the first entry", 0x13, 0, {1, 2, 0x1003, 1}, 0x3210},
      {"GetDeviceErrorCode 255 wraps to the count", 0x13, 255, {1, 2, 0x1003, 0}, 0},
      {"GetDeviceType", 0x22, std::nullopt, {1, 2, 0x1000, 0}, 0x00020192},
      {"ReadDeviceType", 0x30002, std::nullopt, {1, 2, 0x1000, 0}, 0x00020192},
      {"ReadVendorId", 0x30001, std::nullopt, {1, 2, 0x1018, 1}, 0xFB},
      {"ReadSerialNumber", 0x30006, std::nullopt, {1, 2, 0x1018, 4}, 0x04030201},
      {"ReadNodeId", 0x30010, std::nullopt, {1, 2, 0x5000, 0}, 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The journal runs on from row to row, so it is emptied for the exact comparison below.
    plc_->reads.clear();
    // This asks whether the row has an error number, not whether it is nonzero: the row with
    // number 0 still needs the parameter.
    auto command = row.errorNumber ? Command(row.id, {{u"errorNumber", kTypeUInt8}}, {{u"value", kTypeUInt32}})
                                   : Command(row.id, {}, {{u"value", kTypeUInt32}});
    // The entry read is the error number plus one, kept in a byte: 0 gives sub-index 1, and 255
    // gives 256, which wraps to 0.
    if (row.errorNumber) SetBytes(*command, 0, BytesOf(BYTE{*row.errorNumber}));
    const bool ok = Run(*command);
    // Checked ahead of the outcome because it holds for the refused row too: one read, at the
    // expected object.
    ASSERT_EQ(plc_->reads, std::vector<Key>{row.object});
    // The count at sub-index 0 is one byte: read as a 4-byte entry it is refused with the internal error.
    if (row.errorNumber == 255) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(ErrorCodeOf(*command), kErrorInternal);
      continue;
    }
    ASSERT_TRUE(ok) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.value);
  }
}

TEST_F(PlcGateway, VersionWordsAreReadInTheirOrderAndStopAtTheFirstFailure) {
  // The first return comes from sub-index 2 and the second from sub-index 1. The seeded words all
  // differ, so a swap would show: {0x02, 0x01} must come back as 0x0102 in the first return.
  Set({1, 2, 0x5003, 2}, {0x02, 0x01});
  Set({1, 2, 0x5003, 1}, {0x10, 0x20});
  Set({1, 2, 0x5003, 3}, {0x33, 0x00});
  auto command =
      Command(0x21, {}, {{u"h", kTypeUInt16}, {u"s", kTypeUInt16}, {u"n", kTypeUInt16}, {u"v", kTypeUInt16}});
  EXPECT_FALSE(Run(*command)) << "sub-index 4 is missing";
  EXPECT_EQ(plc_->reads,
            (std::vector<Key>{{1, 2, 0x5003, 2}, {1, 2, 0x5003, 1}, {1, 2, 0x5003, 3}, {1, 2, 0x5003, 4}}));
  // The words read before the failure stay in their returns, and the one that could not be read is
  // zero.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), 0x0102u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 1)), 0x2010u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 2)), 0x33u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 3)), 0u);
}

TEST_F(PlcGateway, NodeAndPortComeFromTheCommandOrFollowTheNode) {
  const struct {
    BYTE node;
    std::optional<BYTE> port;
    BYTE expectedPort;
  } rows[] = {{5, std::nullopt, 1}, {0, std::nullopt, 0}, {5, 3, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << int{row.node} << " on " << int{row.expectedPort});
    plc_->reads.clear();
    auto command = Command(0x22, {}, {{u"deviceType", kTypeUInt32}}, row.node, row.port);
    // The result is ignored: no object is seeded, so the read is refused, but its key is in the
    // journal by then.
    Run(*command);
    EXPECT_EQ(plc_->reads, std::vector<Key>({{row.expectedPort, row.node, 0x1000, 0}}));
  }
}

TEST_F(PlcGateway, EnableAndDisableFollowTheDriveState) {
  // Enabling picks up the sequence where the drive stands. From 0x40 (switch on disabled) it
  // writes 0x0006, 0x000F and 0x010F, from 0x21 the last two, and from 0x23 or 0x07 the last
  // alone. 0x010F is enable operation with the halt bit set. In a fault or a fault reaction
  // nothing is written. Disabling counts a drive in fault as already disabled, but fails during
  // the fault reaction.
  const struct {
    const char* what;
    std::uint32_t id;
    BYTE state;
    bool ok;
    std::vector<WORD> controlwords;
    BYTE finalState;
  } rows[] = {
      {"enable from switch on disabled", 0x100177, 0x40, true, {0x0006, 0x000F, 0x010F}, 0x27},
      {"enable from ready to switch on", 0x100177, 0x21, true, {0x000F, 0x010F}, 0x27},
      {"enable from switched on", 0x100177, 0x23, true, {0x010F}, 0x27},
      {"enable from quick stop active", 0x100177, 0x07, true, {0x010F}, 0x27},
      {"enable when enabled writes nothing", 0x100177, 0x27, true, {}, 0x27},
      {"enable in fault reaction writes nothing", 0x100177, 0x0F, false, {}, 0x0F},
      {"enable in fault writes nothing", 0x100177, 0x08, false, {}, 0x08},
      {"disable when enabled", 0x100176, 0x27, true, {0x0000}, 0x40},
      {"disable when switched on", 0x100176, 0x23, true, {0x0000}, 0x40},
      {"disable in fault writes nothing", 0x100176, 0x08, true, {}, 0x08},
      {"disable in fault reaction fails", 0x100176, 0x0F, false, {}, 0x0F},
      {"safe state disables the drive", 0x14, 0x27, true, {0x0000}, 0x40},
      {"safe state in fault reaction is not reached", 0x14, 0x0F, false, {}, 0x0F},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The controlword object must exist, or the write would be refused and the drive would not
    // move.
    Set({1, 2, 0x6040, 0}, {0, 0});
    // The state goes in the low byte, the one State compares, and the high byte is the same for
    // all rows.
    Set({1, 2, 0x6041, 0}, {row.state, 0x02});
    plc_->writes.clear();
    auto command = Command(row.id, {}, {});
    EXPECT_EQ(Run(*command), row.ok) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(Controlwords(), row.controlwords);
    EXPECT_EQ(State(), row.finalState);
  }
}

TEST_F(PlcGateway, SafeStateWithoutADriveToReachFails) {
  // With an empty dictionary the statusword cannot be read, and the refusal of that read becomes
  // the error of the command.
  auto command = Command(0x14, {}, {});
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(ErrorCodeOf(*command), 0x06020000u);
}

TEST_F(PlcGateway, ResetSendsTheNmtResetAndAWaitedResetNeedsTheDeviceBack) {
  const struct {
    const char* what;
    std::uint32_t id;
    bool wait;
    bool deviceBack;
    bool ok;
  } rows[] = {
      {"no wait", 0x10, false, false, true},
      {"wait, device back", 0x10, true, true, true},
      {"wait, device never back", 0x10, true, false, false},
      {"scan reset, wait from its second parameter, device never back", 0x30015, true, false, false},
      {"scan reset without wait", 0x30015, false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Removes the device that an earlier row brought back, which would otherwise end the wait of
    // the next row.
    plc_->objects.clear();
    plc_->frames.clear();
    // The error register is the one object seeded, so being able to read it is what tells the wait
    // that the device is back.
    if (row.deviceBack) Set({1, 2, 0x1001, 0}, {0});
    auto command = row.id == 0x10 ? Command(row.id, {{u"waitForReboot", kTypeBool}}, {})
                                  : Command(row.id, {{u"broadcast", kTypeBool}, {u"waitForReboot", kTypeBool}}, {});
    // The scan reset's broadcast flag is set opposite to the wait so that reading the wrong one shows.
    if (row.id == 0x10) {
      SetNumber(*command, 0, row.wait ? 1 : 0);
    } else {
      SetNumber(*command, 0, row.wait ? 0 : 1);
      SetNumber(*command, 1, row.wait ? 1 : 0);
    }
    EXPECT_EQ(Run(*command), row.ok);
    // One frame in all rows, addressed to node 2. The scan reset without a wait has its broadcast
    // flag set and still goes to the node of the command, not to node 0.
    EXPECT_EQ(plc_->frames, (std::vector<std::pair<BYTE, Bytes>>{{1, {2, 0x81}}}));
    // The wait's failure is the command's, with the error the wait ended on.
    if (!row.ok) {
      EXPECT_NE(ErrorCodeOf(*command), 0u);
    }
  }
}

TEST_F(PlcGateway, LssFramesCarryAtMostEightBytesAndReportTheirOutcome) {
  auto command = Command(0x10020, {{u"data", kTypeOctets}}, {{u"errorCode", kTypeUInt32}}, 2, 1);
  // Ten bytes, two more than a CAN frame can hold. The frame must carry the first eight, and the
  // command still succeeds.
  const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  command->SetParameterData(0, data.data(), static_cast<std::uint32_t>(data.size()));
  ASSERT_TRUE(Run(*command));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), 0u);
  ASSERT_EQ(plc_->frames.size(), 1u);
  EXPECT_EQ(plc_->frames[0], (std::pair<BYTE, Bytes>{1, Bytes(data.begin(), data.begin() + 8)}));

  // The test PLC does not answer ReadLSSFrame: the refusal shows in the status and as the number.
  auto read =
      Command(0x10021, {{u"timeout", kTypeUInt16}}, {{u"errorCode", kTypeUInt32}, {u"data", kTypeOctets}}, 2, 1);
  EXPECT_FALSE(Run(*read));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 0)), ErrorCodeOf(*read));
  EXPECT_NE(ErrorCodeOf(*read), 0u);
  // The data return has its full eight bytes even after a failure, all of them zero.
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), Bytes(8, 0));
}

TEST_F(PlcGateway, ObjectAccessAndCanFramesReachTheAddressedPort) {
  // An empty value is enough to make the object exist, so that the write is accepted.
  Set({3, 4, 0x2000, 1}, {});
  auto set = Command(0x10002,
                     {{u"objectIndex", kTypeUInt16},
                      {u"objectSubIndex", kTypeUInt8},
                      {u"data", kTypeOctets},
                      {u"nbOfBytesToWrite", kTypeUInt32}},
                     {{u"nbOfBytesWritten", kTypeUInt32}}, 4, 3);
  SetBytes(*set, 0, BytesOf(WORD{0x2000}));
  SetBytes(*set, 1, BytesOf(BYTE{1}));
  const Bytes data{0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
  set->SetParameterData(2, data.data(), static_cast<std::uint32_t>(data.size()));
  // Three of the five bytes given. The count decides how much is written, not the length of the
  // data.
  SetBytes(*set, 3, BytesOf(DWORD{3}));
  ASSERT_TRUE(Run(*set)) << std::hex << ErrorCodeOf(*set);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 3u);
  EXPECT_EQ((plc_->objects[Key{3, 4, 0x2000, 1}]), (Bytes{0xAA, 0xBB, 0xCC})) << "only the count asked for is written";

  auto get = Command(
      0x10001, {{u"objectIndex", kTypeUInt16}, {u"objectSubIndex", kTypeUInt8}, {u"nbOfBytesToRead", kTypeUInt32}},
      {{u"data", kTypeOctets}, {u"nbOfBytesRead", kTypeUInt32}}, 4, 3);
  SetBytes(*get, 0, BytesOf(WORD{0x2000}));
  SetBytes(*get, 1, BytesOf(BYTE{1}));
  SetBytes(*get, 2, BytesOf(DWORD{0x7FFFFFFF}));
  EXPECT_FALSE(Run(*get)) << "a count beyond any object is refused before anything is allocated or sent";
  EXPECT_EQ(ErrorCodeOf(*get), kErrorBadParameter);
  // The same command object is run again, so the error of the refused run must not carry over into
  // this one.
  SetBytes(*get, 2, BytesOf(DWORD{3}));
  ASSERT_TRUE(Run(*get)) << std::hex << ErrorCodeOf(*get);
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 3u);

  // A frame shorter in data than its length goes out padded to the length, on the command's port.
  auto send = Command(0x10011, {{u"cobId", kTypeUInt16}, {u"length", kTypeUInt16}, {u"data", kTypeOctets}}, {}, 4, 3);
  SetBytes(*send, 0, BytesOf(WORD{0x601}));
  SetBytes(*send, 1, BytesOf(WORD{4}));
  // Two bytes of data for a length of four: the frame goes out as AA BB 00 00.
  send->SetParameterData(2, data.data(), 2);
  ASSERT_TRUE(Run(*send)) << std::hex << ErrorCodeOf(*send);
  ASSERT_EQ(plc_->frames.size(), 1u);
  EXPECT_EQ(plc_->frames[0], (std::pair<BYTE, Bytes>{3, {0xAA, 0xBB, 0, 0}}));

  auto read = Command(0x10012, {{u"cobId", kTypeUInt16}, {u"length", kTypeUInt16}, {u"timeout", kTypeUInt32}},
                      {{u"data", kTypeOctets}}, 4, 3);
  SetBytes(*read, 0, BytesOf(WORD{0x581}));
  // Six bytes are asked of a PLC that delivers two, and the other four come back as zeros.
  SetBytes(*read, 1, BytesOf(WORD{6}));
  ASSERT_TRUE(Run(*read));
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 0)), (Bytes{0x11, 0x22, 0, 0, 0, 0}))
      << "the data comes back with the length asked for";
}

TEST_F(PlcGateway, TheFactoryMakesThePlcGatewayAndCopiesKeepTheirSettings) {
  // The gateway is chosen by its class name, and the caller owns what the factory returns.
  std::unique_ptr<CGateway> made(CreateVirtualDeviceGateway(u"CGatewayPlcToTovix"));
  ASSERT_NE(dynamic_cast<CGatewayPlcToTovix*>(made.get()), nullptr);
  const BYTE node = 7;
  // A setting is first declared with its type and then given its value. The copy has to bring both
  // along for the read at the end to succeed.
  ASSERT_TRUE(made->AddParameter(u"NodeId", &node, 1, kTypeUInt8));
  ASSERT_TRUE(made->SetParameterData(u"NodeId", &node, 1, nullptr));
  std::unique_ptr<CGateway> copy(made->Clone());
  ASSERT_NE(dynamic_cast<CGatewayPlcToTovix*>(copy.get()), nullptr);
  BYTE read = 0;
  ASSERT_TRUE(copy->GetParameterData(u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, node);
}

}  // namespace
