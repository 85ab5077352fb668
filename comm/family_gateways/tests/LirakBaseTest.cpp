// The Lirak family base through the real device command set manager and a "LIRAK" device, whose device
// gateway is a controller of the tests answering the Lirak device commands in-process: the OD commands
// only, the segmented-transfer commands only, or both. The flavour fallback and that it sticks, the
// segment shapes of both flavours, hostile answers, the state wait's limit, store and restore.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceBase.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak.h"
#include "comm/family_gateways/GatewayVCStoLirak2.h"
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
// The length of this object is whatever a test gives it. It has to be set before use, because the
// plain commands and both initiates refuse an object that is not in the dictionary.
constexpr WORD kLong = 0x3000;
// Refusing with this code is how the controller says that it lacks a command. It is the answer
// that makes the base change from the segmented commands to the OD ones.
constexpr std::uint32_t kUnknownCommand = 0x05040001;

// The controller: an object dictionary and the transfer in progress, shared by every copy of the gateway.
struct LirakDevice : korvel::testing::LockedDictionary<std::pair<WORD, BYTE>> {
  // Picks the command range that is refused as unknown. The plain read and write belong to the
  // segmented range, so OdOnly refuses them too, while the abort command is let through in each
  // mode.
  enum class Answers { Both, OdOnly, SegmentedOnly };
  Answers answers = Answers::Both;
  // With 0 every read of a non-empty object returns an empty piece and still says that more
  // follows, which is a transfer without progress.
  std::size_t segment = 59;                // bytes per OD segment (either way) and per segmented read
  // Changes only the count in the answer; the bytes stored are still those really taken. In a
  // segment write answer the count shares a byte with the toggle at 0x40, so 63 is the largest
  // claim that leaves the toggle alone.
  std::optional<DWORD> claimedTaken;       // the count a write answer claims
  bool refuseIndex7 = false;               // 0x2001 refuses the bit-rate index 7
  std::vector<std::uint32_t> odAddresses;  // node id, index and sub-index of every OD read, whole
  std::vector<std::uint32_t> commands;     // ids in order
  // Object of the transfer in progress. The follow-up segment commands carry no address, so they
  // depend on the value left here by the command that started the transfer.
  std::pair<WORD, BYTE> transfer{};
  // For a read this is a copy of the whole object, consumed through position; for a write it is
  // what has been accepted so far.
  Bytes pending;
  std::size_t position = 0;
  // The control byte as it came and the length offered, before the device cuts it down to what it
  // takes.
  std::vector<std::pair<BYTE, std::size_t>> segmentWrites;
  std::vector<std::size_t> odWrites;
  std::size_t odWhole = 0;                  // the count the OD write announced
  bool refuseAbort = false;                 // the abort command fails
  std::function<void(std::uint32_t)> seen;  // told of every command before it is answered

  void Set(WORD index, BYTE sub, Bytes value) { LockedDictionary::Set({index, sub}, std::move(value)); }
  Bytes Get(WORD index, BYTE sub) { return LockedDictionary::Get({index, sub}); }
  // Returns a copy made under the lock, so a test can walk through the ids without holding it.
  std::vector<std::uint32_t> Commands() {
    std::lock_guard<std::mutex> guard(lock);
    return commands;
  }
};

class LirakTestGateway : public korvel::testing::SharedStateDouble<LirakTestGateway, LirakDevice> {
 public:
  using SharedStateDouble::SharedStateDouble;

  // The id is recorded before anything can be refused, so the counts in the tests include refused
  // commands. The hook runs next, which lets a test change the gateway while the command is still
  // unanswered.
  bool Answer(CCommandRoot* command, LirakDevice& d) {
    const std::uint32_t id = command->GetCommandId();
    d.commands.push_back(id);
    if (d.seen) d.seen(id);
    // Both range checks rely on the ids of a family being consecutive, from its first command to
    // its last.
    const bool od = id >= kDcsReadODObject && id <= kDcsWriteODObjectNextSegment;
    const bool segmented = id >= kDcsReadObject && id <= kDcsAbortSegmentedTransfer;
    // The abort command is exempt because an OD transfer that stops early is closed with it as
    // well.
    if ((od && d.answers == LirakDevice::Answers::SegmentedOnly) ||
        (segmented && id != kDcsAbortSegmentedTransfer && d.answers == LirakDevice::Answers::OdOnly))
      return Refuse(*command, kUnknownCommand);
    // The parameter positions are passed in because the layouts differ: the OD commands have the
    // node id at 0 and the index at 1, the others start with the index at 0.
    auto object = [&](std::uint32_t indexAt, std::uint32_t subAt) {
      return std::make_pair(static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, indexAt))),
                            static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, subAt))));
    };
    // Hands out the smallest of the count asked for, the device's segment size and what is left,
    // then moves on. A 100-byte object with segments of 59 gives 59 bytes, then 41.
    auto readPiece = [&](std::size_t most) {
      const std::size_t count = std::min({most, d.segment, d.pending.size() - d.position});
      Bytes piece(d.pending.begin() + static_cast<std::ptrdiff_t>(d.position),
                  d.pending.begin() + static_cast<std::ptrdiff_t>(d.position + count));
      d.position += count;
      return piece;
    };
    switch (id) {
      case kDcsReadODObject:
      case kDcsReadODObjectNextSegment: {
        // Only the first command carries the address and rewinds the transfer; the next-segment
        // command continues with the pending bytes where the last piece ended.
        if (id == kDcsReadODObject) {
          for (std::uint32_t at = 0; at < 3; ++at)
            d.odAddresses.push_back(FromBytes<std::uint32_t>(GetBytes(*command, at)));
          d.transfer = object(1, 2);
          if (!d.objects.contains(d.transfer)) return Refuse(*command, 0x06020000);
          d.pending = d.objects[d.transfer];
          d.position = 0;
        }
        const Bytes piece = readPiece(FromBytes<std::uint32_t>(GetBytes(*command, id == kDcsReadODObject ? 3 : 1)));
        // Return value 1 says whether more follows. For 100 bytes in pieces of 59 it is 1 after
        // the first piece and 0 after the second.
        SetReturnNumber(*command, 1, d.position < d.pending.size() ? 1 : 0);
        SetReturnNumber(*command, 2, static_cast<std::uint32_t>(piece.size()));
        SetReturnBytes(*command, 3, piece);
        return Succeed(*command);
      }
      case kDcsWriteODObject:
      case kDcsWriteODObjectNextSegment: {
        const bool first = id == kDcsWriteODObject;
        if (first) {
          d.transfer = object(1, 2);
          d.pending.clear();
          // The first command announces the length of the whole object, which is kept to decide
          // later whether more data is expected.
          d.odWhole = FromBytes<std::uint32_t>(GetBytes(*command, 3));
        }
        const DWORD offered = FromBytes<std::uint32_t>(GetBytes(*command, first ? 3 : 1));
        const Bytes data = ToBytes(GetBytes(*command, first ? 5 : 2));
        // The announced count can be larger than the data in the command, so the data's own size
        // has to limit what is copied as well.
        const std::size_t taken = std::min<std::size_t>({offered, data.size(), d.segment});
        // The refusal comes before the write is logged or stored, so the object keeps its former
        // value.
        if (d.transfer == std::make_pair<WORD, BYTE>(0x2001, 0) && d.refuseIndex7 && !data.empty() && data[0] == 7)
          return Refuse(*command, 0x06090030);
        d.odWrites.push_back(offered);
        d.pending.insert(d.pending.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
        // The object is updated after each segment, so an unfinished OD write already shows in the
        // dictionary.
        d.objects[d.transfer] = d.pending;
        SetReturnNumber(*command, 1, d.pending.size() < d.odWhole ? 1 : 0);
        SetReturnNumber(*command, 2, d.claimedTaken.value_or(static_cast<DWORD>(taken)));
        return Succeed(*command);
      }
      case kDcsReadObject: {
        const auto key = object(0, 1);
        if (!d.objects.contains(key)) return Refuse(*command, 0x06020000);
        Bytes value = d.objects[key];
        // The plain read carries at most four bytes and cuts a longer object without an error.
        // Shorter values keep their own length and are not padded.
        value.resize(std::min<std::size_t>(value.size(), 4));
        SetReturnBytes(*command, 1, value);
        return Succeed(*command);
      }
      case kDcsWriteObject: {
        const auto key = object(0, 1);
        if (!d.objects.contains(key)) return Refuse(*command, 0x06020000);
        Bytes value = ToBytes(GetBytes(*command, 3));
        // The count in parameter 4, not the size of the data parameter, decides how many bytes are
        // stored.
        value.resize(FromBytes<std::uint32_t>(GetBytes(*command, 4)));
        if (key == std::make_pair<WORD, BYTE>(0x2001, 0) && d.refuseIndex7 && !value.empty() && value[0] == 7)
          return Refuse(*command, 0x06090030);
        // Two zero bytes written to 0x6040 turn 0x6041 into 0x0240, which has the bit 0x40 that
        // the state wait looks for. This reaction exists only in the plain write, not in the OD
        // write.
        if (key == std::make_pair<WORD, BYTE>(0x6040, 0) && value.size() == 2 && value[0] == 0)
          d.objects[{0x6041, 0}] = {0x40, 0x02};
        d.objects[key] = value;
        return Succeed(*command);
      }
      case kDcsInitiateSegmentedRead:
      case kDcsInitiateSegmentedWrite:
        d.transfer = object(0, 1);
        if (!d.objects.contains(d.transfer)) return Refuse(*command, 0x06020000);
        // A read starts with a copy of the object, a write with nothing. Even for a write the
        // object must exist already, which is why the write tests first set an empty one.
        d.pending = id == kDcsInitiateSegmentedRead ? d.objects[d.transfer] : Bytes{};
        d.position = 0;
        return Succeed(*command);
      case kDcsSegmentRead: {
        // 63 is the most that the six count bits of a control byte can express.
        const Bytes piece = readPiece(63);
        return AnswerSegmentRead(*command, piece, d.position < d.pending.size());
      }
      case kDcsSegmentWrite: {
        // The low six bits are the number of bytes, 0x40 is the toggle and 0x80 says that more
        // segments follow. 0xFB is therefore 59 bytes with the toggle set and more to come.
        const BYTE control = static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1)));
        const Bytes data = ToBytes(GetBytes(*command, 2));
        const std::size_t offered = std::min<std::size_t>(control & 0x3F, data.size());
        d.segmentWrites.emplace_back(control, offered);
        const std::size_t taken = std::min(offered, d.segment);
        d.pending.insert(d.pending.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
        d.objects[d.transfer] = d.pending;
        // The toggle is echoed and the count is what was taken, so the sender learns where its
        // next segment has to start.
        SetReturnNumber(*command, 1, (control & 0x40) | static_cast<BYTE>(d.claimedTaken.value_or(taken)));
        return Succeed(*command);
      }
      case kDcsAbortSegmentedTransfer: return d.refuseAbort ? Refuse(*command, kUnknownCommand) : Succeed(*command);
      default: return Refuse(*command, kUnknownCommand);
    }
  }
};

Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 3, 7); }

// Fixture with the family base under test on an opened device. GoogleTest builds a new one for
// each test, so the logs, the dictionary and the access mode start fresh.
class LirakBase : public korvel::testing::FamilyOnDouble<CGatewayVCStoLirak> {
 protected:
  void SetUp() override {
    // Each gateway the factory creates gets the same device_, so the tests can script and inspect
    // the controller from outside. A failure here keeps the test body from running.
    ASSERT_TRUE(OpenRoad(u"LIRAK", u"KORVEL_RS232", [this] { return new LirakTestGateway(device_); }));
    address_.nodeId = 1;
    device_->Set(0x6041, 0, {0x40, 0x02});
    device_->Set(0x6040, 0, {0, 0});
    device_->Set(0x1010, 1, Bytes(4, 0));
    device_->Set(0x1011, 1, Bytes(4, 0));
  }
  // Counts the commands sent, whether the controller accepted or refused them.
  std::size_t Count(std::uint32_t id) {
    std::size_t n = 0;
    for (const std::uint32_t seen : device_->Commands()) n += seen == id ? 1 : 0;
    return n;
  }

  std::shared_ptr<LirakDevice> device_ = std::make_shared<LirakDevice>();
};

// The initiate is refused as unknown, and the same call must then deliver the object through the
// OD commands, here as 59 and 41 bytes.
TEST_F(LirakBase, FallbackToTheOdCommandsSticks) {
  device_->answers = LirakDevice::Answers::OdOnly;
  device_->Set(kLong, 0, Pattern(100));
  Bytes buffer(100);
  DWORD read = 0;
  CErrorInfo error;
  ASSERT_TRUE(gateway_.ReadObject(100, address_, kLong, 0, buffer.data(), &read, &error))
      << std::hex << error.GetErrorCode();
  EXPECT_EQ(read, 100u);
  EXPECT_EQ(buffer, Pattern(100));
  EXPECT_EQ(error.GetErrorCode(), 0u) << "the fallback's own result";
  EXPECT_EQ(gateway_.GetAccessMode(), CGatewayVCStoLirak::kOdCommands);
  const std::size_t segmentedTries = Count(kDcsInitiateSegmentedRead);
  EXPECT_EQ(segmentedTries, 1u);

  // Every later access goes to the OD commands at once, writes of any length included.
  const Bytes data = Pattern(130);
  DWORD written = 0;
  ASSERT_TRUE(gateway_.WriteObject(130, address_, kLong, 0, data.data(), &written, &error));
  EXPECT_EQ(written, 130u);
  EXPECT_EQ(device_->Get(kLong, 0), data);
  // The first entry is the whole length announced, the others are single segments: after 59 and 59
  // bytes, 12 of the 130 remain.
  EXPECT_EQ(device_->odWrites, (std::vector<std::size_t>{130, 59, 12}));
  WORD status = 0;
  ASSERT_TRUE(gateway_.ReadObject16(address_, 0x6041, 0, &status, &error));
  // The sum may only hold the one refused initiate from the first read. A new attempt with a
  // segmented or plain command, also by the short read, would raise it.
  EXPECT_EQ(Count(kDcsInitiateSegmentedRead) + Count(kDcsInitiateSegmentedWrite) + Count(kDcsReadObject),
            segmentedTries);
}

// With the lock mode at 1 the unknown-command answer must reach the caller as it is. No OD command
// is sent and the access mode stays where it was.
TEST_F(LirakBase, NoFallbackWithTheAbortModeSet) {
  device_->answers = LirakDevice::Answers::OdOnly;
  gateway_.SetLockMode(1);
  BYTE value[2]{};
  DWORD read = 0;
  CErrorInfo error;
  EXPECT_FALSE(gateway_.ReadObject(2, address_, 0x6041, 0, value, &read, &error));
  EXPECT_EQ(error.GetErrorCode(), kUnknownCommand) << "the first flavour's error";
  EXPECT_EQ(Count(kDcsReadODObject), 0u);
  EXPECT_EQ(gateway_.GetAccessMode(), CGatewayVCStoLirak::kSegmentedCommands);
}

// The user's abort set while the first segment is on its way: the next step is the abort command, and
// the transfer ends with no bytes counted. An abort the device refuses is tried once per segment, and
// the transfer goes on to its end.
TEST_F(LirakBase, AbortInTheMiddleOfASegmentedTransfer) {
  device_->answers = LirakDevice::Answers::SegmentedOnly;
  // The 150 bytes take segments of 59, 59 and 32. When the abort is refused it is tried before the
  // second and before the third segment, which makes the two aborts of the last rows.
  const struct {
    bool write;
    bool refuseAbort;
    bool ok;
    DWORD moved;
    std::size_t segments;  // segment commands sent
    std::size_t aborts;    // abort commands sent
  } rows[] = {
      {false, false, false, 0, 1, 1},
      {true, false, false, 0, 1, 1},
      {false, true, true, 150, 3, 2},
      {true, true, true, 150, 3, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "write " << row.write << ", abort refused " << row.refuseAbort);
    device_->Set(kLong, 0, row.write ? Bytes{} : Pattern(150));
    device_->refuseAbort = row.refuseAbort;
    const std::uint32_t step = row.write ? kDcsSegmentWrite : kDcsSegmentRead;
    const std::size_t segmentsBefore = Count(step);
    const std::size_t abortsBefore = Count(kDcsAbortSegmentedTransfer);
    device_->seen = [this, step](std::uint32_t id) {
      if (id == step) gateway_.SetLockMode(1);
    };
    Bytes buffer(150 + 8, 0xEE);
    const Bytes data = Pattern(150);
    // Starts at a value that no row expects, so a count of 0 proves that the call wrote it.
    DWORD moved = 0xFFFF;
    CErrorInfo error;
    const bool ok = row.write ? gateway_.WriteObject(150, address_, kLong, 0, data.data(), &moved, &error)
                              : gateway_.ReadObject(150, address_, kLong, 0, buffer.data(), &moved, &error);
    device_->seen = nullptr;
    // The lock mode stays set until it is cleared, and would otherwise abort the transfer of the
    // next row.
    gateway_.SetLockMode(0);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(error.GetErrorCode(), row.ok ? 0u : kErrorAbortedByUser);
    EXPECT_EQ(moved, row.moved);
    EXPECT_EQ(Count(step) - segmentsBefore, row.segments);
    EXPECT_EQ(Count(kDcsAbortSegmentedTransfer) - abortsBefore, row.aborts);
    EXPECT_EQ(Bytes(buffer.begin() + 150, buffer.end()), Bytes(8, 0xEE));
    if (row.write && row.ok) {
      EXPECT_EQ(device_->Get(kLong, 0), data);
    } else if (!row.write) {
      // After an abort moved is 0 and two empty ranges are compared, so the content is checked
      // only for the read that runs to its end.
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + row.moved), Bytes(data.begin(), data.begin() + row.moved));
    }
  }
  EXPECT_EQ(gateway_.GetAccessMode(), CGatewayVCStoLirak::kSegmentedCommands) << "an abort is no reason to fall back";
}

TEST_F(LirakBase, SegmentedWritesAreCutAsTheDeviceTakesThem) {
  device_->answers = LirakDevice::Answers::SegmentedOnly;
  // With a device that takes 40, the first offer is still 59 bytes. The base then offers 40 at a
  // time: 130 less 40 leaves 90, then 50, then 10. The last segment, 0x4A, has the toggle but not
  // the 0x80 bit.
  const struct {
    DWORD size;
    std::size_t deviceTakes;
    std::vector<std::pair<BYTE, std::size_t>> segments;
  } rows[] = {
      {10, 59, {{0x0A, 10}}},
      {130, 59, {{0xBB, 59}, {0xFB, 59}, {0x0C, 12}}},
      {130, 40, {{0xBB, 59}, {0xE8, 40}, {0xA8, 40}, {0x4A, 10}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    device_->Set(kLong, 0, {});
    device_->segment = row.deviceTakes;
    device_->segmentWrites.clear();
    const Bytes data = Pattern(row.size);
    DWORD written = 0;
    ASSERT_TRUE(gateway_.WriteObject(row.size, address_, kLong, 0, data.data(), &written, nullptr));
    EXPECT_EQ(written, row.size);
    EXPECT_EQ(device_->segmentWrites, row.segments);
    EXPECT_EQ(device_->Get(kLong, 0), data);
  }
}

TEST_F(LirakBase, HostileAnswersOfBothFlavoursEndWithErrors) {
  // The claims lie above what was offered: 200 for an object of 100 bytes, and 63 for a segment of
  // 59. The failing rows must report nothing moved, although the device has stored some bytes by
  // then.
  const struct {
    const char* what;
    LirakDevice::Answers answers;
    std::optional<DWORD> claimed;
    std::size_t segment;
    bool write;
    bool ok;
    DWORD moved;
  } rows[] = {
      {"OD write claims more than sent", LirakDevice::Answers::OdOnly, 200, 59, true, false, 0},
      {"segment write claims more than sent", LirakDevice::Answers::SegmentedOnly, 63, 40, true, false, 0},
      {"OD read of empty segments", LirakDevice::Answers::OdOnly, std::nullopt, 0, false, false, 0},
      {"segment read of empty segments", LirakDevice::Answers::SegmentedOnly, std::nullopt, 0, false, false, 0},
      // A 150-byte object read into 100 bytes: never more than the buffer, the transfer closed.
      {"OD read stops at the caller's count", LirakDevice::Answers::OdOnly, std::nullopt, 59, false, true, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A gateway of its own for each row, since the access mode sticks and the flavour found in one
    // row would be carried into the next.
    CGatewayVCStoLirak gateway;
    device_->answers = row.answers;
    device_->segment = 59;
    device_->claimedTaken.reset();
    WORD status = 0;
    // The flavour has to be found while the device still answers properly. The claim and the
    // segment size of the row are set only afterwards, so that they affect nothing but the
    // transfer under test.
    ASSERT_TRUE(gateway.ReadObject16(address_, 0x6041, 0, &status, nullptr)) << "the flavour is found";
    device_->claimedTaken = row.claimed;
    device_->segment = row.segment;
    device_->Set(kLong, 0, Pattern(150));
    const std::size_t abortsBefore = Count(kDcsAbortSegmentedTransfer);
    Bytes buffer(100 + 8, 0xEE);
    const Bytes data = Pattern(100);
    DWORD moved = 0xFFFF;
    CErrorInfo error;
    const bool ok = row.write ? gateway.WriteObject(100, address_, kLong, 0, data.data(), &moved, &error)
                              : gateway.ReadObject(100, address_, kLong, 0, buffer.data(), &moved, &error);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(moved, row.moved);
    if (!row.ok) {
      EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
    }
    // This holds for the successful row too: the caller has its 100 bytes while 50 remain in the
    // device, so the transfer is still open there.
    EXPECT_GT(Count(kDcsAbortSegmentedTransfer), abortsBefore) << "the transfer is closed";
    EXPECT_EQ(Bytes(buffer.begin() + 100, buffer.end()), Bytes(8, 0xEE));
  }
}

TEST_F(LirakBase, StateWaitGivesUpAfterASecond) {
  // The clock starts 256 ms before a 32-bit tick count wraps, so the wait of one second runs
  // across the wrap. Comparing absolute times instead of differences would go wrong here.
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  // 0x27 lacks the bit 0x40, so the state waited for is not reached.
  device_->Set(0x6041, 0, {0x27, 0x02});
  device_->Set(0x6040, 0, {0x0F, 0});
  // The device stays enabled whatever is written.
  device_->answers = LirakDevice::Answers::Both;
  const DWORD start = static_cast<DWORD>(clock.Current());
  CErrorInfo error;
  EXPECT_FALSE(gateway_.WaitForDeviceState(address_, 0x40, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorCommandTimeout);
  // The unsigned difference gives the elapsed time even though the clock has wrapped. The upper
  // bound leaves room for the steps of 100 ms.
  EXPECT_GT(static_cast<DWORD>(clock.Current() - start), 1000u);
  EXPECT_LT(static_cast<DWORD>(clock.Current() - start), 1300u);
  // Disabling: controlword 0, and the device reaches 0x40.
  EXPECT_TRUE(gateway_.SetDisableState(address_, &error));
  EXPECT_EQ(device_->Get(0x6040, 0), (Bytes{0, 0}));
}

// SetUp filled both objects with four zero bytes, so the letters can only come from these calls.
// Their order matters: the first letter is the lowest byte.
TEST_F(LirakBase, StoreAndRestoreWriteTheirSignatures) {
  ASSERT_TRUE(gateway_.StoreParameters(address_, nullptr));
  EXPECT_EQ(device_->Get(0x1010, 1), (Bytes{'s', 'a', 'v', 'e'}));
  ASSERT_TRUE(gateway_.RestoreDefaultParameters(address_, nullptr));
  EXPECT_EQ(device_->Get(0x1011, 1), (Bytes{'l', 'o', 'a', 'd'}));
}

// The base with its OD read command in view.
class VisibleLirak : public CGatewayVCStoLirak {
 public:
  // The command still belongs to the gateway; the pointer is valid only as long as the gateway
  // lives.
  CCommandRoot* ReadOd() const { return m_pReadODObject.get(); }
};

TEST_F(LirakBase, OdCommandsGetEveryValueAtTheParametersFullWidth) {
  // 16-bit node id and sub-index: a value written narrower would leave the high byte of the last one.
  device_->answers = LirakDevice::Answers::OdOnly;
  VisibleLirak gateway;
  const WORD poison = 0xFFFF;
  // Both bytes of the node id and the sub-index are filled before the first access. If only one
  // byte were written over them, node 1 would arrive as 0xFF01 and sub-index 0 as 0xFF00.
  for (std::uint32_t at : {0u, 2u}) gateway.ReadOd()->SetParameterData(at, &poison, sizeof poison);
  WORD status = 0;
  ASSERT_TRUE(gateway.ReadObject16(address_, 0x6041, 0, &status, nullptr));
  EXPECT_EQ(status, 0x0240);
  EXPECT_EQ(device_->odAddresses, (std::vector<std::uint32_t>{1, 0x6041, 0}));
}

TEST_F(LirakBase, ProbeAndTheSerialRate) {
  // The probe tries index 7 on object 0x2001 and takes a refusal as no support. Such a refusal is
  // an answer about the value, not an unknown command, so the access mode must not change.
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    device_->refuseIndex7 = refuse;
    device_->Set(0x2001, 0, {5, 0});
    EXPECT_EQ(gateway_.SupportsExtendedBitrateTable(address_), !refuse);
    EXPECT_EQ(device_->Get(0x2001, 0), (Bytes{5, 0})) << "the index read first is written back";
    EXPECT_EQ(gateway_.GetAccessMode(), CGatewayVCStoLirak::kSegmentedCommands);
  }
  // The serial stack: object 0x2002 with the RS232 tables.
  device_->Set(0x2002, 0, {2, 0});
  std::int32_t rate = 0;
  ASSERT_TRUE(gateway_.GetBaudrate(address_, &rate, nullptr));
  // The object holds an index into the rate table, not the rate: 2 reads as 19200, and 115200 is
  // written as 5.
  EXPECT_EQ(rate, 19200);
  ASSERT_TRUE(gateway_.SetBaudrate(address_, 115200, nullptr));
  EXPECT_EQ(device_->Get(0x2002, 0), (Bytes{5, 0}));
}

// Every device command a base owns, whatever its family.
template <class Base>
class AllCommands : public Base {
 public:
  // Gives access to the protected commands as plain pointers that the gateway keeps owning. A
  // command added to a base must be added here too, or the test does not cover it.
  std::vector<CCommandRoot*> Owned() const {
    std::vector<CCommandRoot*> all{
        this->m_pWriteObject.get(),  this->m_pInitiateSegmentedWrite.get(), this->m_pSegmentWrite.get(),
        this->m_pReadObject.get(),   this->m_pInitiateSegmentedRead.get(),  this->m_pSegmentRead.get(),
        this->m_pAbort.get(),        this->m_pSendCANFrame.get(),           this->m_pRequestCANFrame.get(),
        this->m_pReadCANFrame.get(), this->m_pSendNMTService.get(),         this->m_pSendLSSFrame.get(),
        this->m_pReadLSSFrame.get()};
    // The OD commands are named only for the one base that is known to have them; for another base
    // the compiler discards this branch.
    if constexpr (std::is_same_v<Base, CGatewayVCStoLirak>) {
      for (CCommandRoot* od : {this->m_pReadODObject.get(), this->m_pReadODObjectNextSegment.get(),
                               this->m_pWriteODObject.get(), this->m_pWriteODObjectNextSegment.get()})
        all.push_back(od);
    }
    return all;
  }
};

template <class Base>
void ExpectLayerValuesReachEveryCommand(std::size_t expected) {
  AllCommands<Base> gateway;
  // Without a source command there is nothing to copy, and the call has to say so.
  EXPECT_FALSE(gateway.CopyLayerParameters(nullptr));
  CCommandRoot command;
  command.SetLayerParameterStack(korvel::testing::ModeAndDevice());
  ASSERT_TRUE(gateway.CopyLayerParameters(&command));
  const auto owned = gateway.Owned();
  ASSERT_EQ(owned.size(), expected);
  for (std::size_t i = 0; i < owned.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(owned[i], nullptr);
    BYTE value = 0;
    // Layer 3 carries the device's values, and its node id 5 has to arrive in each command. The
    // value is reset on each round, so one found earlier cannot pass for this one.
    EXPECT_TRUE(owned[i]->GetLayerParameterData(3, u"NodeId", &value, 1, nullptr));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(owned[i]->GetLayerParameterData(4, u"Mode", &value, 1, nullptr)) << "not the application set";
  }
}

TEST(LirakBasesAlone, LayerValuesReachEveryOwnedCommand) {
  // Thirteen commands are common to both bases; the four OD commands make it seventeen.
  ExpectLayerValuesReachEveryCommand<CGatewayVCStoLirak>(17);
  ExpectLayerValuesReachEveryCommand<CGatewayVCStoLirak2>(13);
}

}  // namespace
