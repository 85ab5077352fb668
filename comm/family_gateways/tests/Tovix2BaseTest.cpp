// The Tovix2 family base through the real device command set manager and a "LIRAK2 P" device on the
// serial V2 stack, whose device gateway is a router of the tests answering the Tovix2 device commands
// in-process: networks of nodes, "Segmented Transfer Required" answers carrying the object's length,
// segments with toggle and last flag, the interface time-out objects, and an NMT reset after which the
// node drops off for a while.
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
#include "comm/family_gateways/GatewayVCStoTovix2.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/DeviceOnTerminal.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using Bytes = std::vector<BYTE>;
using korvel::system::ManualClock;
using Key = std::tuple<WORD, BYTE, WORD, BYTE>;  // network, node, index, sub-index
// Tests give this object lengths above the four bytes that a plain read can return, so its reads
// go through segments.
constexpr WORD kLong = 0x3000;
constexpr std::uint32_t kUnknownCommand = 0x05040001;

// Keeps the low 16 bits of the id, so the switch can compare with the plain command constants
// whatever the upper half holds.
std::uint32_t Number(const CCommandRoot& command) { return command.GetCommandId() & 0xFFFF; }

// The router: object dictionaries of the nodes of its networks and the transfer in progress.
struct Router : korvel::testing::LockedDictionary<Key> {
  // When this is false a longer object is refused without its length, and the base has to send the
  // initiate to get at it.
  bool announceLength = true;                               // longer objects answer "Segmented Transfer Required"
  // Only the announced number changes; the segments still deliver the real object.
  std::optional<DWORD> announcedLength;                     // the length such an answer carries, whatever the object
  std::size_t segment = 255;                                // bytes per read segment
  std::optional<DWORD> claimedWritten;                      // the "lengthWritten" of every segment write answer
  // Counts down with each refused read: with 3, three reads fail and the fourth is answered.
  int downReads = 0;                                        // reads of 0x1001 refused (the node has dropped off)
  int downAfterReset = 0;                                   // set after an NMT reset
  // Asked at each object write, so the log shows which time-out was in force at that moment.
  // Without the function the log holds 0.
  std::function<DWORD()> stackTimeout;                      // the protocol time-out in force
  std::vector<std::uint32_t> commands;                      // command numbers in order
  std::vector<WORD> networks;                               // the network of every object command
  std::vector<std::pair<BYTE, std::size_t>> segmentWrites;  // control byte, length
  std::vector<BYTE> segmentReadToggles;
  std::vector<std::pair<WORD, DWORD>> aborts;          // index, abort code
  std::vector<std::tuple<WORD, BYTE, BYTE>> nmt;       // network, node, command specifier
  std::vector<std::tuple<WORD, Bytes, DWORD>> writes;  // index, data, protocol time-out then
  // The segment commands carry no address, so they work on the object that the last initiate or
  // announcing read left here.
  Key transfer{};
  Bytes pending;
  std::size_t position = 0;
  // Length given with the initiate. A written object reaches the dictionary only when this many
  // bytes have arrived, so an aborted write leaves the old value.
  std::size_t expected = 0;
  bool refuseAbort = false;                 // the abort command fails
  std::function<void(std::uint32_t)> seen;  // told of every command number before it is answered

  // Refused commands are counted as well, since each number is recorded before its answer is
  // decided.
  std::size_t Count(std::uint32_t number) {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), number));
  }
};

class Tovix2TestGateway : public korvel::testing::SharedStateDouble<Tovix2TestGateway, Router> {
 public:
  using SharedStateDouble::SharedStateDouble;

  bool Answer(CCommandRoot* command, Router& r) {
    const std::uint32_t number = Number(*command);
    r.commands.push_back(number);
    if (r.seen) r.seen(number);
    // Reads the four address parameters, which have the same places in the plain commands and in
    // the initiates. The segment commands must not use it, because their first parameters mean
    // something else.
    auto key = [&] {
      return Key{static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 0))),
                 static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                 static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 2))),
                 static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 3)))};
    };
    switch (number) {
      case kDcsReadObject: {
        const Key k = key();
        r.networks.push_back(std::get<0>(k));
        // Checked before the dictionary, so a node that has dropped off refuses the read although
        // the object exists.
        if (std::get<2>(k) == 0x1001 && r.downReads > 0) {
          --r.downReads;
          return Refuse(*command, 0x05040000);
        }
        if (!r.objects.contains(k)) return Refuse(*command, 0x06020000);
        const Bytes& value = r.objects[k];
        // The command fails and yet carries data: a 20-byte object is refused with the length 20
        // in its four data bytes. The transfer is already open at that point, so the base can go
        // straight on to the segments.
        if (value.size() > 4 && r.announceLength) {
          // The object's length in the data, and the segments follow without an initiate.
          r.transfer = k;
          r.pending = value;
          r.position = 0;
          Bytes length;
          AppendLittleEndian(length, r.announcedLength.value_or(static_cast<DWORD>(value.size())), 4);
          SetReturnBytes(*command, 1, length);
          return Refuse(*command, kDeviceSegmentedTransferRequired);
        }
        if (value.size() > 4) return Refuse(*command, 0x06070010);
        SetReturnBytes(*command, 1, value);
        return Succeed(*command);
      }
      case kDcsWriteObject: {
        const Key k = key();
        r.networks.push_back(std::get<0>(k));
        if (!r.objects.contains(k)) return Refuse(*command, 0x06020000);
        const Bytes value = ToBytes(GetBytes(*command, 4));
        // Data and time-out are logged together and in order, which is what the restore test
        // compares.
        r.writes.emplace_back(std::get<2>(k), value, r.stackTimeout ? r.stackTimeout() : 0);
        r.objects[k] = value;
        return Succeed(*command);
      }
      case kDcsInitiateSegmentedRead:
      case kDcsInitiateSegmentedWrite:
        r.transfer = key();
        r.networks.push_back(std::get<0>(r.transfer));
        if (!r.objects.contains(r.transfer)) return Refuse(*command, 0x06020000);
        r.pending = number == kDcsInitiateSegmentedRead ? r.objects[r.transfer] : Bytes{};
        r.expected = FromBytes<std::uint32_t>(GetBytes(*command, 4));
        r.position = 0;
        // A read learns the object's length from this value; for a write it is 0, as nothing is
        // pending yet.
        SetReturnNumber(*command, 1, static_cast<std::uint32_t>(r.pending.size()));
        return Succeed(*command);
      case kDcsSegmentRead: {
        r.segmentReadToggles.push_back(static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 0))));
        // With segments of 255 bytes a 300-byte object comes as 255 and 45.
        const std::size_t count = std::min(r.segment, r.pending.size() - r.position);
        const Bytes piece(r.pending.begin() + static_cast<std::ptrdiff_t>(r.position),
                          r.pending.begin() + static_cast<std::ptrdiff_t>(r.position + count));
        r.position += count;
        // With a segment size of 0 no answer is marked as the last, not even for an empty object.
        const bool last = r.position >= r.pending.size() && r.segment > 0;
        SetReturnNumber(*command, 1, static_cast<std::uint32_t>(piece.size()));
        // Bit 0x02 marks the last segment and bit 0x01 returns the toggle of the request.
        SetReturnNumber(*command, 2, (last ? 0x02 : 0) | (FromBytes<std::uint32_t>(GetBytes(*command, 0)) & 1));
        SetReturnBytes(*command, 3, piece);
        return Succeed(*command);
      }
      case kDcsSegmentWrite: {
        const Bytes data = ToBytes(GetBytes(*command, 2));
        r.segmentWrites.emplace_back(static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                                     FromBytes<std::uint32_t>(GetBytes(*command, 0)));
        r.pending.insert(r.pending.end(), data.begin(), data.end());
        // The whole piece is accepted each time, and the object is stored once the announced
        // length is complete.
        if (r.pending.size() >= r.expected) r.objects[r.transfer] = r.pending;
        SetReturnNumber(*command, 1, r.claimedWritten.value_or(static_cast<DWORD>(data.size())));
        return Succeed(*command);
      }
      case kDcsAbortSegmentedTransfer:
        // Logged before the answer, so refused aborts show up in the list too.
        r.aborts.emplace_back(static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 2))),
                              FromBytes<std::uint32_t>(GetBytes(*command, 4)));
        return r.refuseAbort ? Refuse(*command, kUnknownCommand) : Succeed(*command);
      case kDcsSendNMTService: {
        const auto specifier = static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)));
        r.nmt.emplace_back(static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 0))),
                           static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))), specifier);
        // The node counts as gone from the moment of the reset, for as many reads as the test has
        // chosen.
        if (specifier == 0x81) r.downReads = r.downAfterReset;
        return Succeed(*command);
      }
      default: return Refuse(*command, kUnknownCommand);
    }
  }
};

Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 5, 1); }

// Fixture with the family base on an opened serial V2 device. Router and clock are new for each
// test, so logs and time-outs do not carry over.
class Tovix2Base : public korvel::testing::FamilyOnDouble<CGatewayVCStoTovix2, CGatewayVCStoTovix2::Address> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenRoad(u"LIRAK2 P", u"KORVEL SERIAL V2", [this] { return new Tovix2TestGateway(router_); }));
    // A network other than 0 makes each access a routed one, so a command that lost its network
    // would look for a key that is not in the dictionary.
    address_.networkId = 2;
    address_.nodeId = 5;
    // Reads the setting from the manager itself, so the log holds what is really in force and not
    // what the base believes it has set.
    router_->stackTimeout = [this] {
      DWORD baud = 0;
      DWORD timeout = 0;
      manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &timeout, nullptr);
      return timeout;
    };
    // The waits run on this clock, which starts 256 ms before the 32-bit wrap, so a longer wait
    // also has to cope with the wrap.
    gateway_.SetWaitClock(&clock_);
  }
  Key Here(WORD index, BYTE sub = 0) const { return {address_.networkId, address_.nodeId, index, sub}; }

  std::shared_ptr<Router> router_ = std::make_shared<Router>();
  ManualClock clock_{0xFFFFFF00u, ManualClock::Stepping{100}};
};

TEST(Tovix2Addressing, RoutedAndLocalNodes) {
  CDeviceCommandSetManager manager;
  // A remote node comes with its network, while a local one gets network 0. An entry is added only
  // where the row has a value, so the lookup meets entries that are truly absent.
  const struct {
    std::optional<BYTE> remoteNode;
    std::optional<WORD> remoteNetwork;
    std::optional<BYTE> node;
    WORD network;
    BYTE wantedNode;
  } rows[] = {
      {5, 2, std::nullopt, 2, 5},
      {std::nullopt, std::nullopt, 3, 0, 3},
      {5, 2, 3, 2, 5},  // the route wins over the local node
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.wantedNode));
    CCommandRoot command;
    CLayerParameterStack stack;
    CLayerParameterSet device(3);
    if (row.remoteNode) device.AddEntryWithValue(u"RemoteNodeId", &*row.remoteNode, 1, kTypeUInt8);
    if (row.remoteNetwork) device.AddEntryWithValue(u"RemoteNetworkId", &*row.remoteNetwork, 2, kTypeUInt16);
    if (row.node) device.AddEntryWithValue(u"NodeId", &*row.node, 1, kTypeUInt8);
    stack.Push(device);
    command.SetLayerParameterStack(stack);
    Tovix2Address address;
    // Neither a valid network nor 0, so the local row passes only if the lookup sets the network
    // to 0 itself.
    address.networkId = 0xEEEE;
    ASSERT_TRUE(GetNodeAddress(&command, &manager, 0, &address));
    EXPECT_EQ(address.networkId, row.network);
    EXPECT_EQ(address.nodeId, row.wantedNode);
  }
  Tovix2Address address;
  // Without a command there are no layer values to take an address from.
  EXPECT_FALSE(GetNodeAddress(nullptr, &manager, 0, &address));
}

TEST(Tovix2Addressing, InterfaceTimeoutObjectPerRoad) {
  // The object depends on both names: RS232 has one on the V2 stack and none on the KORVEL_RS232
  // stack. An object of 0 means that this road has no time-out to raise.
  const struct {
    const char16_t* stack;
    const char16_t* interfaceName;
    WORD object;
  } rows[] = {
      {u"CANopen", u"IXXAT_USB", 0x2007},    {u"KORVEL SERIAL V2", u"RS232", 0x2005},
      {u"KORVEL SERIAL V2", u"USB", 0x2006}, {u"KORVEL SERIAL V2", u"CAN", 0},
      {u"KORVEL_RS232", u"RS232", 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(InterfaceTimeoutObject(CStdStr<WCHAR>(row.stack), CStdStr<WCHAR>(row.interfaceName)), row.object);
  }
}

TEST_F(Tovix2Base, ReadsLearnTheLengthFromTheSegmentedTransferRequiredAnswer) {
  router_->Set(Here(kLong), Pattern(20));
  Bytes object;
  CErrorInfo error;
  ASSERT_TRUE(gateway_.ReadObject(address_, kLong, 0, &object, &error)) << std::hex << error.GetErrorCode();
  EXPECT_EQ(object, Pattern(20));
  // The refused read has already opened the transfer, so an initiate would be a superfluous second
  // start.
  EXPECT_EQ(router_->Count(kDcsInitiateSegmentedRead), 0u);
  EXPECT_TRUE(router_->aborts.empty());
  // One entry means one object command: the segments follow the refused read directly.
  EXPECT_EQ(router_->networks, (std::vector<WORD>{2}));

  // A long object in a caller's buffer: segments of 255 bytes, the toggle alternating.
  router_->Set(Here(kLong), Pattern(300));
  Bytes buffer(310, 0xEE);
  DWORD read = 0;
  ASSERT_TRUE(gateway_.ReadObject(address_, kLong, 0, buffer.data(), 300, &read, &error));
  EXPECT_EQ(read, 300u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 300), Pattern(300));
  // The list still holds the toggle 0 of the 20-byte read. The 300-byte read adds 0 and 1, so the
  // toggle starts again at 0 with each transfer.
  EXPECT_EQ(router_->segmentReadToggles, (Bytes{0, 0, 1}));

  // A device that only knows the initiate.
  router_->announceLength = false;
  ASSERT_TRUE(gateway_.ReadObject(address_, kLong, 0, &object, &error));
  EXPECT_EQ(object, Pattern(300));
  // Here the plain read is refused without a length, and the initiate's answer supplies the 300
  // bytes to allocate.
  EXPECT_EQ(router_->Count(kDcsInitiateSegmentedRead), 1u);
}

TEST_F(Tovix2Base, HostileOrMismatchedReadsAreRefusedAndTheTransferClosed) {
  // A length is refused when it does not suit the 2 bytes asked for or lies above the maximum, and
  // the abort then carries the same code as the error. In the last row two segments of 5 bytes
  // fill the caller's 10, which is a success, but the other 10 are still in the device.
  const struct {
    const char* what;
    std::optional<DWORD> announced;
    std::size_t segment;
    DWORD asked;  // 0: the read allocates
    std::uint32_t code;
    DWORD abortCode;
  } rows[] = {
      {"2 bytes of a 20-byte object", std::nullopt, 255, 2, kErrorBadDataSizeReceived, kErrorBadDataSizeReceived},
      {"a length of 4 GiB to allocate", 0xFFFFFFFFu, 255, 0, kErrorBadDataSizeReceived, kErrorBadDataSizeReceived},
      {"a length just above the maximum", CGatewayVCStoTovix2::kMaxObjectLength + 1, 255, 0, kErrorBadDataSizeReceived,
       kErrorBadDataSizeReceived},
      {"empty segments that are never the last", std::nullopt, 0, 0, kErrorInternal, 0xFFFFFFFFu},
      {"the caller's count reached first", std::nullopt, 5, 10, 0, 0xFFFFFFFFu},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The real object keeps its 20 bytes in each row; only the announced length and the segment
    // size vary.
    router_->Set(Here(kLong), Pattern(20));
    router_->announcedLength = row.announced;
    router_->segment = row.segment;
    router_->aborts.clear();
    const std::size_t segmentsBefore = router_->Count(kDcsSegmentRead);
    CErrorInfo error;
    bool ok = false;
    if (row.asked == 0) {
      Bytes object;
      ok = gateway_.ReadObject(address_, kLong, 0, &object, &error);
    } else {
      // The four extra bytes must keep their filling, which shows that nothing is stored beyond
      // the count asked for.
      Bytes buffer(row.asked + 4, 0xEE);
      DWORD read = 0;
      ok = gateway_.ReadObject(address_, kLong, 0, buffer.data(), row.asked, &read, &error);
      EXPECT_LE(read, row.asked);
      EXPECT_EQ(Bytes(buffer.begin() + row.asked, buffer.end()), Bytes(4, 0xEE));
    }
    EXPECT_EQ(ok, row.code == 0);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    // Exactly one abort is expected, after a failure and after the early stop alike.
    ASSERT_EQ(router_->aborts.size(), 1u);
    EXPECT_EQ(router_->aborts[0], (std::pair<WORD, DWORD>{kLong, row.abortCode}));
    // The length has to be judged before the first segment is fetched, so the segment count may
    // not move.
    if (row.code == kErrorBadDataSizeReceived) {
      EXPECT_EQ(router_->Count(kDcsSegmentRead), segmentsBefore) << "nothing read of a refused length";
    }
  }
}

// The user's abort set while the first segment is on its way: the next step is the abort command, and
// the transfer ends counting the bytes moved so far. An abort the device refuses is tried once per
// segment, and the transfer goes on to its end.
TEST_F(Tovix2Base, AbortInTheMiddleOfASegmentedTransfer) {
  // The 600 bytes go as 255, 255 and 90. An accepted abort ends after the first segment with 255
  // bytes counted, where the Lirak base would report 0. A refused one is tried before the second
  // and the third segment.
  const struct {
    bool write;
    bool refuseAbort;
    bool ok;
    DWORD moved;
    std::size_t segments;  // segment commands sent
    std::size_t aborts;    // abort commands sent
  } rows[] = {
      {false, false, false, 255, 1, 1},
      {true, false, false, 255, 1, 1},
      {false, true, true, 600, 3, 2},
      {true, true, true, 600, 3, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "write " << row.write << ", abort refused " << row.refuseAbort);
    router_->Set(Here(kLong), row.write ? Bytes{} : Pattern(600));
    router_->refuseAbort = row.refuseAbort;
    router_->aborts.clear();
    const std::uint32_t step = row.write ? kDcsSegmentWrite : kDcsSegmentRead;
    const std::size_t segmentsBefore = router_->Count(step);
    // Sets the abort while a segment command is being answered, so that segment still completes
    // and the abort is seen before the next one.
    router_->seen = [this, step](std::uint32_t number) {
      if (number == step) gateway_.SetLockMode(1);
    };
    Bytes buffer(600 + 8, 0xEE);
    const Bytes data = Pattern(600);
    DWORD moved = 0xFFFF;
    CErrorInfo error;
    const bool ok = row.write ? gateway_.WriteObject(address_, kLong, 0, data.data(), 600, &moved, &error)
                              : gateway_.ReadObject(address_, kLong, 0, buffer.data(), 600, &moved, &error);
    router_->seen = nullptr;
    // The flag would otherwise stay set and abort the transfer of the next row at its start.
    gateway_.SetLockMode(0);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(error.GetErrorCode(), row.ok ? 0u : kErrorAbortedByUser);
    EXPECT_EQ(moved, row.moved);
    EXPECT_EQ(router_->Count(step) - segmentsBefore, row.segments);
    // Parentheses matter here: they build as many equal entries as aborts are expected, one for
    // each try.
    const std::vector<std::pair<WORD, DWORD>> aborts(row.aborts, {kLong, 0xFFFFFFFFu});
    EXPECT_EQ(router_->aborts, aborts) << "the abort carries no code";
    EXPECT_EQ(Bytes(buffer.begin() + 600, buffer.end()), Bytes(8, 0xEE));
    if (row.write && row.ok) {
      EXPECT_EQ(router_->Get(Here(kLong)), data);
    } else if (!row.write) {
      // After an abort this still compares the first 255 bytes, so the bytes counted are also
      // proved to be right.
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + row.moved), Bytes(data.begin(), data.begin() + row.moved));
    }
  }
}

TEST_F(Tovix2Base, WritesGoInSegmentsOf255WithToggleAndLastFlag) {
  // In the control byte 0x01 is the toggle and 0x02 the last flag. The third segment of 600 bytes
  // has the toggle back at 0 and is the last, hence 0x02; the second of 510 has both bits, hence
  // 0x03.
  const struct {
    DWORD size;
    std::vector<std::pair<BYTE, std::size_t>> segments;
  } rows[] = {
      {600, {{0x00, 255}, {0x01, 255}, {0x02, 90}}},
      {200, {{0x02, 200}}},
      // The segment that carries the rest is marked last, also when it is a whole one.
      {510, {{0x00, 255}, {0x03, 255}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    // The initiate refuses an object that does not exist, so an empty one is put there first.
    router_->Set(Here(kLong), {});
    router_->segmentWrites.clear();
    const Bytes data = Pattern(row.size);
    DWORD written = 0;
    ASSERT_TRUE(gateway_.WriteObject(address_, kLong, 0, data.data(), row.size, &written, nullptr));
    EXPECT_EQ(written, row.size);
    EXPECT_EQ(router_->segmentWrites, row.segments);
    EXPECT_EQ(router_->Get(Here(kLong)), data);
  }
}

TEST_F(Tovix2Base, WriteAnswersClaimingTooMuchOrNothingEndTheTransfer) {
  // The first segment offers 255 bytes. An answer of 256 claims one more than was sent, and an
  // answer of 0 would have the same segment sent again without end.
  for (const DWORD claimed : {DWORD{0}, DWORD{256}}) {
    SCOPED_TRACE(claimed);
    router_->Set(Here(kLong), {});
    router_->claimedWritten = claimed;
    router_->aborts.clear();
    const Bytes data = Pattern(300);
    DWORD written = 0xFFFF;
    CErrorInfo error;
    EXPECT_FALSE(gateway_.WriteObject(address_, kLong, 0, data.data(), 300, &written, &error));
    EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
    // The count must be reset to 0, although the router has taken the first segment.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(router_->aborts.size(), 1u);
  }
}

TEST_F(Tovix2Base, TypedTransfersAndTheirFixedObjects) {
  router_->Set(Here(0xA540, 3), {0x34, 0x12});
  router_->Set(Here(0xA640, 3), {1, 2, 3, 4});
  router_->Set(Here(0xA880, 3), {1, 2, 3, 4, 5, 6, 7, 8});
  WORD v16 = 0;
  DWORD v32 = 0;
  std::uint64_t v64 = 0;
  // These overloads take no index: the value's width selects the object and the 3 is the
  // sub-index. The 64-bit value does not fit a plain answer and arrives in segments.
  ASSERT_TRUE(gateway_.ReadObject16(address_, 3, &v16, nullptr));
  ASSERT_TRUE(gateway_.ReadObject32(address_, 3, &v32, nullptr));
  ASSERT_TRUE(gateway_.ReadObject64(address_, 3, &v64, nullptr));
  EXPECT_EQ(v16, 0x1234);
  EXPECT_EQ(v32, 0x04030201u);
  EXPECT_EQ(v64, 0x0807060504030201ull);

  // Values are stored with the lowest byte first, so 0xABCD becomes CD AB. The objects written
  // differ from those the typed reads use.
  const struct {
    WORD index;
    std::function<bool()> write;
    Bytes stored;
  } rows[] = {
      {0xA000, [&] { return gateway_.WriteObject8(address_, 3, 0xAB, nullptr); }, {0xAB}},
      {0xA0C0, [&] { return gateway_.WriteObject16(address_, 3, 0xABCD, nullptr); }, {0xCD, 0xAB}},
      {0xA1C0, [&] { return gateway_.WriteObject32(address_, 3, 0x01020304u, nullptr); }, {4, 3, 2, 1}},
      {0xA400,
       [&] { return gateway_.WriteObject64(address_, 3, 0x0102030405060708ull, nullptr); },
       {8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    router_->Set(Here(row.index, 3), {});
    ASSERT_TRUE(row.write());
    EXPECT_EQ(router_->Get(Here(row.index, 3)), row.stored);
  }

  // Another count than the value's size, or no value, is an internal error.
  router_->Set(Here(0x2000), {1, 2, 3});
  CErrorInfo error;
  // Three bytes cannot fill a 32-bit value, and the read must fail instead of returning a partly
  // filled one.
  EXPECT_FALSE(gateway_.ReadObject32(address_, 0x2000, 0, &v32, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  const std::size_t sent = router_->commands.size();
  // Clears the first error, so the code checked next can only come from the second call.
  error.Reset();
  EXPECT_FALSE(gateway_.ReadObject16(address_, 0x2000, 0, nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  // The null pointer is rejected before anything is sent to the device.
  EXPECT_EQ(router_->commands.size(), sent);
}

TEST_F(Tovix2Base, DeviceNameWholeOrItsFirstBytes) {
  // The zero ends the name, so the bytes x and y after it must not appear in the text.
  Bytes name{'P', 'L', 'C', ' ', 'T', 'w', 'o', 0, 'x', 'y'};
  router_->Set(Here(0x1008), name);
  CStdStr<WCHAR> text;
  ASSERT_TRUE(gateway_.ReadObject1008Text(address_, &text, nullptr));
  EXPECT_EQ(text, CStdStr<WCHAR>(u"PLC Two"));
  // A device announcing an absurd length: the name is read into the short buffer instead.
  router_->announcedLength = 0x7FFFFFFF;
  router_->announceLength = true;
  // Longer than the short buffer, so the text ends after 99 characters instead of failing.
  Bytes longName(150, 'n');
  router_->Set(Here(0x1008), longName);
  ASSERT_TRUE(gateway_.ReadObject1008Text(address_, &text, nullptr));
  EXPECT_EQ(text.length(), 99u);
}

TEST_F(Tovix2Base, RestoreRaisesTheInterfaceTimeoutAroundTheLoad) {
  router_->Set(Here(0x2005), {0xF4, 0x01});  // 500 ms
  router_->Set(Here(0x1011, 1), Bytes(4, 0));
  router_->Set(Here(0x1011, 4), Bytes(4, 0));
  router_->Set(Here(0x1010, 1), Bytes(4, 0));
  DWORD baud = 0;
  DWORD before = 0;
  ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &before, nullptr));
  // If the time-out were 5000 already, the checks below could not tell a raised one from the
  // normal one.
  ASSERT_NE(before, 5000u);

  ASSERT_TRUE(gateway_.RestoreDefaultParameters(address_, nullptr));
  using Write = std::tuple<WORD, Bytes, DWORD>;
  // The third value shows the order. The protocol time-out is raised first, so even the write of
  // 5000 (0x88, 0x13) to 0x2005 runs under it. After the load it is put back before the object
  // gets its 500 again.
  EXPECT_EQ(router_->writes,
            (std::vector<Write>{
                {0x2005, {0x88, 0x13}, 5000}, {0x1011, {'l', 'o', 'a', 'd'}, 5000}, {0x2005, {0xF4, 0x01}, before}}));
  router_->writes.clear();
  ASSERT_TRUE(gateway_.RestoreParametersSub4(address_, nullptr));
  EXPECT_EQ(router_->Get(Here(0x1011, 4)), (Bytes{'l', 'o', 'a', 'd'}));
  // Unlike the full restore, this one does not write the old 500 back to the object.
  EXPECT_EQ(router_->Get(Here(0x2005)), (Bytes{0x88, 0x13})) << "left raised";
  router_->writes.clear();
  ASSERT_TRUE(gateway_.StoreParameters(address_, nullptr));
  // Storing raises only the protocol time-out; the single entry shows that 0x2005 is not written.
  EXPECT_EQ(router_->writes, (std::vector<Write>{{0x1010, {'s', 'a', 'v', 'e'}, 5000}}));
  DWORD after = 0;
  ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &after, nullptr));
  // The protocol time-out is back at its first value after all three calls, also after the restore
  // that leaves the object raised.
  EXPECT_EQ(after, before);
}

TEST_F(Tovix2Base, ResetNodeWaitsForTheNodeToComeBack) {
  router_->Set(Here(0x1001), {0});
  // A thousand refused reads outlast the wait. The first row succeeds with the same number because
  // the node is not read at all when no wait is asked for.
  const struct {
    const char* what;
    bool wait;
    int down;
    bool ok;
  } rows[] = {
      {"no wait", false, 1000, true},
      {"back after three reads", true, 3, true},
      {"never back", true, 1000, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    router_->downAfterReset = row.down;
    router_->nmt.clear();
    EXPECT_EQ(gateway_.ResetNode(address_, row.wait, nullptr), row.ok);
    ASSERT_FALSE(router_->nmt.empty());
    EXPECT_EQ(router_->nmt[0], (std::tuple<WORD, BYTE, BYTE>{2, 5, 0x81}));
    if (row.wait && row.ok) {
      // Every failed read is followed by "enter pre-operational" to the same node.
      EXPECT_EQ(router_->nmt.size(), 1u + 3u);
      EXPECT_EQ(router_->nmt.back(), (std::tuple<WORD, BYTE, BYTE>{2, 5, 0x80}));
    }
  }
  // The last row leaves the node refusing reads, so a wait without any time has to fail.
  EXPECT_FALSE(gateway_.WaitForDevice(address_, 0, nullptr));
  router_->downReads = 0;
  EXPECT_TRUE(gateway_.WaitForDevice(address_, 2000, nullptr));
}

TEST_F(Tovix2Base, SerialRateUsesTheRs232Table) {
  router_->Set(Here(0x2002), {2, 0});
  std::int32_t rate = 0;
  ASSERT_TRUE(gateway_.GetBaudrate(address_, &rate, nullptr));
  EXPECT_EQ(rate, 19200);
  ASSERT_TRUE(gateway_.SetBaudrate(address_, 115200, nullptr));
  // The rate is stored as its table index in two bytes, 5 for 115200, as on the Lirak serial
  // stack.
  EXPECT_EQ(router_->Get(Here(0x2002)), (Bytes{5, 0}));
}

}  // namespace
