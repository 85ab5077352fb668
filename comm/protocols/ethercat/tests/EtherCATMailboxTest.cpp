// Mailbox datagrams (CoE SDO and FoE messages) against the slave emulator: their bytes on the wire, the
// lock that keeps one thread's service together, answers and requests that break the buffers' bounds,
// and whole services as a device gateway runs them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "EtherCatFixture.h"
#include "comm/framework/core/CommandParameters.h"
#include "common/ThreadAnnotations.h"
#include "testing/support/ByteValues.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace {

using namespace korvel::comm::ethercat_test;
using korvel::testing::ToBytes;

// Fills mailbox commands by parameter index, runs them through the fixture's gateway and checks
// the frames the emulator received, the values returned and the state of the gateway lock. The
// free functions map a command ID to the places of its counter, KeepLock and byte string, and
// Mailbox, Sdo and Foe build commands from them. An opening command takes the lock, KeepLock 1
// holds it for the next command and KeepLock 0 ends the hold, so the order of commands matters.
// Download, Upload, FoeWrite and FoeRead chain such commands into services, whose recorded frames
// the last test gives to tshark.
constexpr std::uint8_t kFprd = 4;
constexpr std::uint8_t kFpwr = 5;
constexpr std::uint8_t kCoeType = 0x03;
constexpr std::uint8_t kFoeType = 0x04;
constexpr std::uint16_t kMailboxLen = SlaveEmulator::kMailboxSize;

// Indices of the working counter and of "KeepLock" per command (KeepLock -1: none).
struct Indices {
  std::uint32_t counter;
  int keepLock;
};
Indices IndicesOf(std::uint32_t id) {
  switch (id) {
    case kCmdEcatSdoDownloadNormalRequest:
    // These layouts have the SDO command byte at 11, index at 12, subindex at 13, a four-byte
    // field at 14 and a byte string at 15, which moves the counter to 16 and KeepLock to 17.
    case kCmdEcatSdoUploadNormalResponse: return {16, 17};
    case kCmdEcatSdoDownloadSegmentRequest:
    case kCmdEcatSdoDownloadSegmentResponse:
    case kCmdEcatSdoUploadSegmentRequest:
    case kCmdEcatSdoUploadSegmentResponse:
    case kCmdEcatFoeReadRequest:
    case kCmdEcatFoeWriteRequest:
    case kCmdEcatFoeDataRequest:
    case kCmdEcatFoeAckRequest:
    case kCmdEcatFoeErrorRequest: return {13, 14};
    case kCmdEcatFoeBusyRequest: return {14, 15};
    // The abort has its counter where the S8 layouts have it but takes no KeepLock. Mailbox sees
    // the -1 and sets no such parameter.
    case kCmdEcatAbortSdoTransferRequest: return {15, -1};
    // The S8 layouts end with four data bytes at 14, so the counter follows at 15 and KeepLock at
    // 16.
    default: return {15, 16};
  }
}

// Index of the byte string of a variable layout.
std::uint32_t StringIndex(std::uint32_t id) {
  switch (id) {
    case kCmdEcatSdoDownloadNormalRequest:
    case kCmdEcatSdoUploadNormalResponse: return 15;
    case kCmdEcatFoeBusyRequest: return 13;
    // Any other ID ends here too, whether or not its layout has a byte string: in an S8 command
    // parameter 12 is the SDO index.
    default: return 12;
  }
}

// Bytes of the byte string a variable layout holds for a mailbox length.
std::size_t Capacity(std::uint32_t id, std::uint16_t mailboxLength) {
  // What is taken off is the fixed part that the mailbox length also counts. Index 15 has 2 bytes
  // of service header, 1 command, 2 index, 1 subindex and 4 more, so 10: length 16 leaves 6. The
  // subtraction is unsigned, so the length must be at least the fixed part.
  switch (StringIndex(id)) {
    case 15: return mailboxLength - 10u;
    case 13: return mailboxLength - 6u;
    // SDO segments have 2 + 1 fixed bytes, FoE messages 2 + 4, so length 16 leaves 13 or 10. The
    // comparison relies on the SDO command IDs being lower than the FoE ones.
    default: return id < kCmdEcatFoeReadRequest ? mailboxLength - 3u : mailboxLength - 6u;
  }
}

bool Opens(std::uint32_t id) {
  // These take the gateway lock by themselves; for the others a test must have a hold first, or
  // they fail untouched. The abort can run without a hold as well but is not listed, so a test
  // that asks about it here gets false.
  return id == kCmdEcatSdoDownloadExpeditedRequest || id == kCmdEcatSdoUploadExpeditedRequest ||
         id == kCmdEcatSdoDownloadNormalRequest || id == kCmdEcatSdoUploadNormalRequest ||
         id == kCmdEcatFoeReadRequest || id == kCmdEcatFoeWriteRequest;
}

// No terminating zero is added: "fw.bin" gives 6 bytes and, with the 6 fixed ones, a FoE mailbox
// length of 12.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The status and every return value of a command, to show that an operation left it untouched.
struct Snapshot {
  explicit Snapshot(const CCommandRoot& command) : status(command.GetStatus()) {
    // Twenty indices reach past the highest one in IndicesOf, which is KeepLock at 17, so a
    // changed counter or KeepLock shows up as well.
    for (std::uint32_t index = 0; index < 20; ++index) {
      Bytes bytes(command.GetReturnParameterLength(index));
      // An index without a value has length 0. It is still stored, as an empty entry, so that two
      // snapshots have the same keys and a value that appears later makes them differ.
      if (!bytes.empty())
        command.GetParameterInfo()->GetReturnParameterData(index, bytes.data(),
                                                           static_cast<std::uint32_t>(bytes.size()));
      values[index] = bytes;
    }
  }
  bool operator==(const Snapshot& other) const { return status == other.status && values == other.values; }
  std::int32_t status;
  std::map<std::uint32_t, Bytes> values;
};

// Adds mailbox commands to the exchange fixture. The builders set KeepLock to 1 unless told
// otherwise, so a test that runs one of their commands is left with a hold that a later command,
// the unlock service or Release has to end.
class EtherCatMailboxTest : public EtherCatExchangeTest {
 protected:
  // The test thread takes or ends a hold on the gateway the way a service's commands do: a hold kept
  // for the commands that follow.
  bool Hold() {
    // The guard would give the lock back at the end of this function. Keep has to be called before
    // that, so that the hold goes on for the calling thread until it is ended elsewhere.
    CCommandLock lock(gateway_);
    if (!lock.Take()) return false;
    lock.Keep();
    return true;
  }
  bool Release() { return gateway_.ReleaseKept(); }
  // A mailbox command with its datagram header and mailbox header; the service fields are the test's.
  static std::unique_ptr<CCommand_PS_EtherCAT> Mailbox(std::uint32_t id, std::uint8_t cmd, std::uint16_t mailboxLength,
                                                       std::uint8_t keepLock = 1,
                                                       std::uint16_t lengthWord = kMailboxLen, std::uint8_t idx = 0x31,
                                                       std::int32_t timeout = 2000) {
    auto command = std::make_unique<CCommand_PS_EtherCAT>();
    command->DefineCommand(id);
    // The FoE commands are recognised by a range of IDs, from the read request to the busy
    // request. A new FoE command outside that range would get the CoE type and service header.
    const bool foe = id >= kCmdEcatFoeReadRequest && id <= kCmdEcatFoeBusyRequest;
    Set<std::uint8_t>(*command, 0, cmd);
    Set<std::uint8_t>(*command, 1, idx);
    Set<std::uint16_t>(*command, 2, 0x1001);
    // FPWR goes to the mailbox the slave takes requests from, any other command to the one it puts
    // answers in. The layout test overwrites this address afterwards.
    Set<std::uint16_t>(*command, 3, cmd == kFpwr ? SlaveEmulator::kMailboxWrite : SlaveEmulator::kMailboxRead);
    Set<std::uint16_t>(*command, 4, lengthWord);
    // This is the length inside the mailbox header, set apart from LEN of the datagram at index 4.
    // Nothing here makes the two agree, which lets tests ask for messages that do not fit.
    Set<std::uint16_t>(*command, 6, mailboxLength);
    Set<std::uint8_t>(*command, 9, foe ? kFoeType : kCoeType);
    // For CoE the upper four bits hold the type: 0x2000 is type 2, an SDO request. For FoE the
    // word is the op code, which stays 0 until Foe or the test sets it.
    Set<std::uint16_t>(*command, 10, foe ? 0 : 0x2000);
    const int keepIndex = IndicesOf(id).keepLock;
    if (keepIndex >= 0) Set<std::uint8_t>(*command, static_cast<std::uint32_t>(keepIndex), keepLock);
    command->SetContextValue(timeout);
    return command;
  }
  // An SDO command of the S8 layout.
  static std::unique_ptr<CCommand_PS_EtherCAT> Sdo(std::uint32_t id, std::uint8_t cmd, std::uint8_t service,
                                                   std::uint16_t index, std::uint8_t subIndex, std::uint32_t four,
                                                   std::uint8_t keepLock = 1) {
    // An S8 message has 10 bytes: service header 2, command 1, index 2, subindex 1 and data 4.
    // With the 6 bytes of mailbox header it needs a LEN of at least 16.
    auto command = Mailbox(id, cmd, 10, keepLock);
    Set<std::uint8_t>(*command, 11, service);
    Set<std::uint16_t>(*command, 12, index);
    Set<std::uint8_t>(*command, 13, subIndex);
    SetBytes(*command, 14, BytesOf(four));
    return command;
  }
  // A FoE command of the FN layout.
  static std::unique_ptr<CCommand_PS_EtherCAT> Foe(std::uint32_t id, std::uint8_t cmd, std::uint8_t opCode,
                                                   std::uint32_t four, const Bytes& string, std::uint8_t keepLock = 1,
                                                   std::uint16_t mailboxLength = 0) {
    auto command =
        Mailbox(id, cmd, mailboxLength != 0 ? mailboxLength : static_cast<std::uint16_t>(6 + string.size()), keepLock);
    Set<std::uint16_t>(*command, 10, opCode);
    Set<std::uint32_t>(*command, 11, four);
    SetBytes(*command, 12, string);
    return command;
  }
  // The data area of the first datagram of a frame the emulator received.
  static Bytes DataArea(const Bytes& frame) {
    // The frame starts with a two-byte header, so the length word at 6 in the datagram is at 8
    // here. The mask drops its flag bits, which would otherwise add to the length.
    const std::size_t n = ReadWord(frame.data() + 2 + 6) & kLengthMask;
    return Bytes(frame.begin() + 12, frame.begin() + 12 + static_cast<std::ptrdiff_t>(n));
  }
  // An answer to `frame` whose data area starts with `message`, working counter 1.
  static Bytes AnswerWith(const Bytes& frame, const Bytes& message) {
    Bytes answer = frame;
    const std::size_t n = ReadWord(answer.data() + 2 + 6) & kLengthMask;
    // A message longer than the data area is cut, so the frame keeps its size and the counter its
    // place. Behind a shorter message the bytes of the request remain.
    std::copy_n(message.begin(), std::min(message.size(), n), answer.begin() + 12);
    // The counter lies right behind the data area, at 12 + 24 = 36 for LEN 24. Without the 1 the
    // gateway would take the frame for an empty poll and send the request again.
    WriteWord(answer.data() + 12 + n, 1);
    return answer;
  }
};

// The data area of every mailbox layout as it goes on the wire; header fields as sent, the rest of the
// data area 0xBA, a byte string the parameter leaves short padded with 0xBA and one it overfills cut.
TEST_F(EtherCatMailboxTest, EachLayoutPutsItsFieldsWhereTheSlaveReadsThem) {
  // The requests carry a working counter of their own, to show where it goes and that it comes back.
  slave_.SetLeniency(SlaveEmulator::kAnyWorkingCounter);
  struct Case {
    const char* what;
    std::uint32_t id;
    std::uint16_t lengthWord;
    std::uint16_t mailboxLength;
    std::uint8_t type;
    std::uint16_t serviceHeader;
    std::map<std::uint32_t, Bytes> fields;
    Bytes area;
  };
  const std::uint8_t B = kFiller;
  // Each area starts with the mailbox header: two bytes of length, 0x1234 from parameter 7, a 0
  // from parameter 8, which the test does not set, and the type. The service header follows, low
  // byte first, so 0x2000 appears as 0x00, 0x20.
  const Case cases[] = {
      {"S8 filling LEN 16 exactly",
       kCmdEcatSdoDownloadExpeditedRequest,
       16,
       10,
       0x23,
       0x2000,
       {{11, {0x23}}, {12, {0x40, 0x60}}, {13, {0x00}}, {14, {0x44, 0x33, 0x22, 0x11}}},
       {0x0A, 0, 0x34, 0x12, 0, 0x23, 0x00, 0x20, 0x23, 0x40, 0x60, 0x00, 0x44, 0x33, 0x22, 0x11}},
      {"SN with short data",
       kCmdEcatSdoDownloadNormalRequest,
       32,
       20,
       0x23,
       0x2000,
       {{11, {0x21}}, {12, {0x00, 0x20}}, {13, {0x01}}, {14, {0x0A, 0, 0, 0}}, {15, {1, 2, 3, 4}}},
       {0x14, 0, 0x34, 0x12, 0, 0x23, 0x00, 0x20, 0x21, 0x00, 0x20, 0x01, 0x0A, 0, 0, 0,
        1,    2, 3,    4,    B, B,    B,    B,    B,    B,    B,    B,    B,    B, B, B}},
      {"SS variable with long data",
       kCmdEcatSdoDownloadSegmentRequest,
       16,
       5,
       0x23,
       0x2000,
       {{11, {0x00}}, {12, {9, 8, 7}}},
       {0x05, 0, 0x34, 0x12, 0, 0x23, 0x00, 0x20, 0x00, 9, 8, B, B, B, B, B}},
      {"SS fixed with a short value",
       kCmdEcatSdoDownloadSegmentResponse,
       16,
       10,
       0x23,
       0x3000,
       {{11, {0x20}}, {12, {1, 2}}},
       {0x0A, 0, 0x34, 0x12, 0, 0x23, 0x00, 0x30, 0x20, 1, 2, 0, 0, 0, 0, 0}},
      {"FN",
       kCmdEcatFoeWriteRequest,
       24,
       12,
       0x04,
       0x0002,
       {{11, {0, 0, 0, 0}}, {12, Text("fw.bin")}},
       {0x0C, 0, 0x34, 0x12, 0, 0x04, 0x02, 0x00, 0, 0, 0, 0, 'f', 'w', '.', 'b', 'i', 'n', B, B, B, B, B, B}},
      {"FA",
       kCmdEcatFoeAckRequest,
       16,
       6,
       0x04,
       0x0004,
       {{11, {7, 0, 0, 0}}},
       {0x06, 0, 0x34, 0x12, 0, 0x04, 0x04, 0x00, 7, 0, 0, 0, B, B, B, B}},
      {"FB",
       kCmdEcatFoeBusyRequest,
       20,
       10,
       0x04,
       0x0006,
       {{11, {1, 0}}, {12, {10, 0}}, {13, Text("busy")}},
       {0x0A, 0, 0x34, 0x12, 0, 0x04, 0x06, 0x00, 1, 0, 10, 0, 'b', 'u', 's', 'y', B, B, B, B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Indices indices = IndicesOf(c.id);
    // The command writes into registers, so the answer carries back what was sent.
    auto command = Mailbox(c.id, kFpwr, c.mailboxLength, 1, c.lengthWord);
    Set<std::uint16_t>(*command, 3, 0x2000);
    Set<std::uint16_t>(*command, 7, 0x1234);
    Set<std::uint8_t>(*command, 9, c.type);
    Set<std::uint16_t>(*command, 10, c.serviceHeader);
    // The mailbox length decides what becomes of a byte string. SN with length 20 has room for 10,
    // so 4 bytes are sent and 6 padded, and 6 more fill LEN 32 behind the message. SS with length
    // 5 has room for 2, so the third byte is cut. The fixed SS layout pads its short value with 0
    // instead of 0xBA.
    for (const auto& [index, bytes] : c.fields) SetBytes(*command, index, bytes);
    Set<std::uint16_t>(*command, indices.counter, 0x0102);
    // The table mixes opening and continuing commands. Holding the gateway first lets the same
    // steps serve both, since an opening command also runs within its own thread's hold.
    ASSERT_TRUE(Hold());
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);

    const Bytes frame = slave_.Frames().back();
    EXPECT_EQ(DataArea(frame), c.area);
    EXPECT_EQ(ReadWord(frame.data() + 12 + c.lengthWord), 0x0102) << "working counter at 10 + LEN";
    EXPECT_EQ(GetReturn<std::uint16_t>(*command, indices.counter), 0x0102 + 1) << "raised by the one slave";
    EXPECT_EQ(GetReturn<std::uint16_t>(*command, 6), c.mailboxLength);
    EXPECT_TRUE(gateway_.IsLocked()) << "KeepLock 1 keeps the lock";
    // Each case must end its hold, or the next one would start on a gateway that is already locked
    // and prove nothing about its own KeepLock.
    ASSERT_TRUE(Release());
  }
}

TEST_F(EtherCatMailboxTest, ContinuingCommandsNeedTheLockOfTheirThread) {
  const std::uint32_t continuing[] = {kCmdEcatSdoDownloadExpeditedResponse,
                                      kCmdEcatSdoUploadExpeditedResponse,
                                      kCmdEcatSdoDownloadNormalResponse,
                                      kCmdEcatSdoDownloadSegmentRequest,
                                      kCmdEcatSdoDownloadSegmentResponse,
                                      kCmdEcatSdoUploadNormalResponse,
                                      kCmdEcatSdoUploadSegmentRequest,
                                      kCmdEcatSdoUploadSegmentResponse,
                                      kCmdEcatFoeDataRequest,
                                      kCmdEcatFoeAckRequest,
                                      kCmdEcatFoeErrorRequest,
                                      kCmdEcatFoeBusyRequest};
  for (const std::uint32_t id : continuing) {
    SCOPED_TRACE(id);
    auto command = Mailbox(id, kFprd, 10);
    const Snapshot before(*command);
    // The refusal shows only in the result: status and return values stay as they were and no
    // error is entered. A caller that looks at the error code alone would not notice it.
    EXPECT_FALSE(Run(*command));
    EXPECT_TRUE(Snapshot(*command) == before) << "command untouched";
    EXPECT_EQ(ErrorCode(*command), 0u);
  }
  EXPECT_TRUE(slave_.Frames().empty());

  // An opening command with KeepLock 0 ends its own hold: the next continuing command fails too.
  slave_.SetObject(0x1000, 0, {1, 2, 3, 4});
  ASSERT_TRUE(Run(*Sdo(kCmdEcatSdoUploadExpeditedRequest, kFpwr, 0x40, 0x1000, 0, 0, 0)));
  EXPECT_FALSE(gateway_.IsLocked());
  auto response = Sdo(kCmdEcatSdoUploadExpeditedResponse, kFprd, 0, 0, 0, 0, 0);
  EXPECT_FALSE(Run(*response));
  EXPECT_EQ(response->GetStatus(), 0);
  EXPECT_EQ(slave_.Frames().size(), 1u);
}

// One thread's service holds the gateway: another thread's opening command waits for the end of it, its
// continuing commands fail untouched.
TEST_F(EtherCatMailboxTest, AHeldServiceKeepsOtherThreadsOut) {
  slave_.SetObject(0x2000, 1, {5, 6, 7, 8});
  ASSERT_TRUE(Run(*Sdo(kCmdEcatSdoUploadExpeditedRequest, kFpwr, 0x40, 0x2000, 1, 0)));
  ASSERT_TRUE(gateway_.IsLocked());

  std::atomic<bool> othersContinuingFailed{false};
  std::thread intruder([&] {
    auto continuing = Sdo(kCmdEcatSdoUploadExpeditedResponse, kFprd, 0, 0, 0, 0, 0);
    const Snapshot before(*continuing);
    othersContinuingFailed = !Run(*continuing) && Snapshot(*continuing) == before;
  });
  // Joined before the holder goes on, so the refused attempt surely falls within the hold.
  intruder.join();
  EXPECT_TRUE(othersContinuingFailed);

  std::atomic<bool> waiting{false};
  bool otherOpened = false;
  std::thread other([&] {
    auto opening = Sdo(kCmdEcatSdoUploadExpeditedRequest, kFpwr, 0x40, 0x2000, 1, 0, 0);
    // The builders use IDX 0x31, so 0x42 marks this thread's request and lets its frame be found
    // later.
    Set<std::uint8_t>(*opening, 1, 0x42);
    // Has to be set before Run, which does not return while the service holds the gateway. The
    // flag therefore says that the thread is about to ask for the lock, not that it already waits.
    waiting = true;
    otherOpened = Run(*opening);
  });
  while (!waiting) std::this_thread::yield();
  // KeepLock 0 makes this the last command of the service; once it is done the other thread's
  // request can go out.
  auto response = Sdo(kCmdEcatSdoUploadExpeditedResponse, kFprd, 0, 0, 0, 0, 0);
  ASSERT_TRUE(Run(*response)) << std::hex << ErrorCode(*response);
  EXPECT_EQ(ToBytes(GetReturnBytes(*response, 14)), (Bytes{5, 6, 7, 8}));
  // otherOpened is a plain bool, so it may be read only after the join. The other request has
  // KeepLock 0 too and leaves the gateway free.
  other.join();
  EXPECT_TRUE(otherOpened);
  const std::vector<Bytes> frames = slave_.Frames();
  // One frame each for the request, its response and the other thread's request. The refused
  // continuing command sent none.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[2][3], 0x42) << "the other thread's request went out after the service ended";
}

// Whatever holds the lock, the abort, KeepLock 0, a raw datagram and the unlock service end the hold.
TEST_F(EtherCatMailboxTest, HoldsEndAsTheServiceSays) {
  struct Case {
    const char* what;
    // A function instead of a finished command, so that each case builds its own after the hold
    // has been set up.
    std::function<std::unique_ptr<CCommand_PS_EtherCAT>()> make;
    bool result;
  };
  const Case cases[] = {
      {"continuing command with KeepLock 0",
       [] { return Sdo(kCmdEcatSdoDownloadNormalResponse, kFpwr, 0, 0x3000, 0, 0, 0); }, true},
      {"abort", [] { return Sdo(kCmdEcatAbortSdoTransferRequest, kFpwr, 0x80, 0x3000, 0, 0x08000000); }, true},
      {"raw datagram", [] { return Raw(kCmdEcatFprd, 0x1001, 0x0100, 2, {}); }, true},
      {"unlock service",
       [] {
         auto unlock = std::make_unique<CCommand_PS_EtherCAT>();
         unlock->DefineCommand(kCmdEcatUnlockMailbox);
         return unlock;
       },
       true},
      {"failed continuing command with KeepLock 0",
       [] {
         auto refused = Sdo(kCmdEcatSdoDownloadExpeditedResponse, kFprd, 0, 0, 0, 0, 0);
         // LEN 15 is one short of the 6 + 10 bytes of an S8 message, so the command fails before
         // anything is sent. KeepLock 0 ends the hold all the same.
         Set<std::uint16_t>(*refused, 4, 15);
         return refused;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // KeepLock is 1 by default, so every case starts with the gateway held by this thread.
    ASSERT_TRUE(Run(*Sdo(kCmdEcatSdoDownloadExpeditedRequest, kFpwr, 0x23, 0x3000, 0, 7)));
    ASSERT_TRUE(gateway_.IsLocked());
    auto command = c.make();
    EXPECT_EQ(Run(*command), c.result);
    EXPECT_FALSE(gateway_.IsLocked());
    if (c.result) {
      EXPECT_EQ(command->GetStatus(), 1);
    }
  }
  // The abort from a thread without the lock takes it for the exchange and leaves the gateway free.
  const std::size_t frames = slave_.Frames().size();
  auto abort = Sdo(kCmdEcatAbortSdoTransferRequest, kFpwr, 0x80, 0x3000, 0, 0x08000000);
  EXPECT_TRUE(Run(*abort));
  EXPECT_EQ(slave_.Frames().size(), frames + 1);
  EXPECT_FALSE(gateway_.IsLocked());
}

TEST_F(EtherCatMailboxTest, UnlockServiceSucceedsWithoutChangingAnotherThreadsHold) {
  ASSERT_TRUE(Run(*Sdo(kCmdEcatSdoDownloadExpeditedRequest, kFpwr, 0x23, 0x3000, 0, 7)));
  bool unlocked = false;
  std::int32_t status = 0;
  std::thread other([&] {
    CCommand_PS_EtherCAT unlock;
    unlock.DefineCommand(kCmdEcatUnlockMailbox);
    unlocked = Run(unlock);
    status = unlock.GetStatus();
  });
  other.join();
  EXPECT_TRUE(unlocked);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(gateway_.IsLocked()) << "the holder keeps its lock";
  // Without a command the service returns false, and it leaves the hold alone as well.
  EXPECT_FALSE(gateway_.UnlockMailbox(nullptr, &manager_, 1, 0));
  // Succeeds because this thread still has its hold: neither the other thread's unlock nor the
  // call without a command has ended it.
  EXPECT_TRUE(Release());
}

// A mailbox still empty answers unchanged; the frame goes out again until the slave has its answer.
TEST_F(EtherCatMailboxTest, EmptyMailboxIsPolledUntilTheAnswerComes) {
  slave_.SetObject(0x1018, 1, {0x78, 0x56, 0x34, 0x12});
  slave_.SetEmptyPolls(3);
  ASSERT_TRUE(Run(*Sdo(kCmdEcatSdoUploadExpeditedRequest, kFpwr, 0x40, 0x1018, 1, 0)));
  // Read after the request has gone out, so that only the frames of the response are counted.
  const std::uint32_t writes = gateway_.GetWriteCount();
  auto response = Sdo(kCmdEcatSdoUploadExpeditedResponse, kFprd, 0, 0, 0, 0, 0);
  ASSERT_TRUE(Run(*response)) << std::hex << ErrorCode(*response);
  EXPECT_EQ(gateway_.GetWriteCount() - writes, 4u) << "three empty polls, then the answer";
  // 0x43 is an expedited answer with all four bytes in use: bit 1 marks it as expedited, and bits
  // 2 and 3, the number of unused bytes, are 0.
  EXPECT_EQ(GetReturn<std::uint8_t>(*response, 11), 0x43);
  EXPECT_EQ(ToBytes(GetReturnBytes(*response, 14)), (Bytes{0x78, 0x56, 0x34, 0x12})) << "exactly four bytes";

  // A mailbox that never answers: time-out, the request's values back, the lock kept as asked.
  ASSERT_TRUE(Run(*Sdo(kCmdEcatSdoUploadExpeditedRequest, kFpwr, 0x40, 0x1018, 1, 0)));
  // The frame comes back as it was sent, with working counter 0, so no poll ever counts as
  // answered.
  slave_.SetProgram([](const Bytes& frame, int) { return std::vector<Bytes>{frame}; });
  // Each field gets a value that the emulator's object does not have, so the checks below can tell
  // the request's own values from an answer's.
  auto silent = Sdo(kCmdEcatSdoUploadExpeditedResponse, kFprd, 0x11, 0x2222, 0x33, 0x44444444, 1);
  silent->SetContextValue(100);
  EXPECT_FALSE(Run(*silent));
  EXPECT_EQ(ErrorCode(*silent), kErrorEtherCatFrameMissing);
  EXPECT_GE(gateway_.GetWriteCount(), writes + 3) << "polled again";
  EXPECT_EQ(GetReturn<std::uint8_t>(*silent, 11), 0x11);
  EXPECT_EQ(GetReturn<std::uint16_t>(*silent, 12), 0x2222);
  EXPECT_EQ(ToBytes(GetReturnBytes(*silent, 14)), (Bytes{0x44, 0x44, 0x44, 0x44}));
  EXPECT_TRUE(gateway_.IsLocked());
  EXPECT_TRUE(Release());
}

// "SDO Upload Normal Response" holds the request's mailbox length - 10 bytes: exactly that many succeed,
// one more fails with what fits returned.
TEST_F(EtherCatMailboxTest, UploadNormalResponseHoldsExactlyItsCapacity) {
  for (const std::uint16_t answered : {std::uint16_t{20}, std::uint16_t{21}}) {
    SCOPED_TRACE(answered);
    // Captured by value, because the emulator keeps this function after the loop variable is gone.
    slave_.SetProgram([answered](const Bytes& frame, int) {
      Bytes message{
          static_cast<std::uint8_t>(answered), 0, 0, 0, 0, kCoeType, 0x00, 0x30, 0x41, 0x00, 0x20, 0x00, 11, 0, 0, 0};
      // Adds answered - 10 bytes: 0xC0 to 0xC9 for 20, and one more, 0xCA, for 21.
      for (std::uint8_t i = 0; i < answered - 10; ++i) message.push_back(static_cast<std::uint8_t>(0xC0 + i));
      return std::vector<Bytes>{AnswerWith(frame, message)};
    });
    ASSERT_TRUE(Hold());
    // Mailbox length 20 leaves 20 - 10 = 10 bytes for the string. LEN 64 has room for either
    // answer, at most 6 + 21 = 27 bytes, so the string's buffer is what 21 breaks, not the
    // datagram.
    auto response = Mailbox(kCmdEcatSdoUploadNormalResponse, kFprd, 20, 0, 64);
    const bool fits = answered == 20;
    EXPECT_EQ(Run(*response), fits);
    EXPECT_EQ(ErrorCode(*response), fits ? 0u : kErrorBufferTooSmall);
    EXPECT_EQ(response->GetStatus(), fits ? 1 : 2);
    // The same ten bytes in both rounds: of the longer answer 0xCA is dropped, and what fits is
    // returned in spite of the error.
    EXPECT_EQ(ToBytes(GetReturnBytes(*response, 15)),
              (Bytes{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9}));
    EXPECT_EQ(GetReturn<std::uint16_t>(*response, 6), answered);
    EXPECT_EQ(GetReturn<std::uint32_t>(*response, 14), 11u);
    EXPECT_FALSE(gateway_.IsLocked());
  }
}

// Answers whose mailbox length names more than the request made room for, up to far beyond the data
// area: every variable layout fails with "Buffer is too small" and returns no more than its buffer.
TEST_F(EtherCatMailboxTest, HostileMailboxLengthsFailEveryVariableLayout) {
  const std::uint32_t variable[] = {
      kCmdEcatSdoDownloadNormalRequest, kCmdEcatSdoUploadNormalResponse, kCmdEcatSdoDownloadSegmentRequest,
      kCmdEcatSdoUploadSegmentResponse, kCmdEcatFoeReadRequest,          kCmdEcatFoeWriteRequest,
      kCmdEcatFoeDataRequest,           kCmdEcatFoeErrorRequest,         kCmdEcatFoeBusyRequest};
  constexpr std::uint16_t kRequested = 16;
  for (const std::uint32_t id : variable) {
    // One byte too many, more than the data area of 24 holds, and the largest value of the field:
    // the limits are crossed one after another.
    for (const std::uint16_t hostile : {std::uint16_t{kRequested + 1}, std::uint16_t{40}, std::uint16_t{0xFFFF}}) {
      SCOPED_TRACE(testing::Message() << std::hex << id << " answering " << std::dec << hostile);
      slave_.SetProgram([hostile](const Bytes& frame, int) {
        Bytes message(40, 0xEE);
        WriteWord(message.data(), hostile);
        return std::vector<Bytes>{AnswerWith(frame, message)};
      });
      ASSERT_TRUE(Hold());
      // LEN 24 is enough for the 6 + 16 bytes asked for, so the request itself is accepted and the
      // failure comes from the answer.
      auto command = Mailbox(id, kFprd, kRequested, 0, 24);
      EXPECT_FALSE(Run(*command));
      EXPECT_EQ(ErrorCode(*command), kErrorBufferTooSmall);
      EXPECT_EQ(command->GetStatus(), 2);
      // Every byte must be 0xEE, so the buffer is filled from the answer up to its capacity: 6
      // bytes for the SDO normal layouts and the busy layout's 10, 13 for SDO segments and 10 for
      // the other FoE ones.
      EXPECT_EQ(ToBytes(GetReturnBytes(*command, StringIndex(id))), Bytes(Capacity(id, kRequested), 0xEE));
      EXPECT_EQ(GetReturn<std::uint16_t>(*command, 6), hostile) << "the answer's length is reported as it came";
      EXPECT_FALSE(gateway_.IsLocked());
    }
  }
}

// Requests whose message would not fit their datagram are refused before anything is sent; the lock
// then follows KeepLock as after any failure.
TEST_F(EtherCatMailboxTest, RequestsBeyondTheirDatagramAreRefusedUnsent) {
  struct Case {
    const char* what;
    std::uint32_t id;
    std::uint16_t lengthWord;
    std::uint16_t mailboxLength;
  };
  // Most cases miss a limit by one. S8 needs 6 + 10 = 16 bytes of LEN; LEN 32 leaves 26 for the
  // message, so 27 is too long; the fixed parts are 10, 3 and 6 bytes, so 9, 2 and 5 are too
  // short. LEN 1459 makes a datagram of 1471 bytes, one above the limit of 1470.
  const Case cases[] = {
      {"S8 in 15 bytes", kCmdEcatSdoDownloadExpeditedRequest, 15, 9},
      {"SS fixed in 15 bytes", kCmdEcatSdoUploadSegmentRequest, 15, 9},
      {"FA in 15 bytes", kCmdEcatFoeAckRequest, 15, 6},
      {"S8 mailbox length beyond LEN", kCmdEcatSdoUploadExpeditedResponse, 16, 11},
      {"SN beyond LEN", kCmdEcatSdoDownloadNormalRequest, 32, 27},
      {"SN below its fixed part", kCmdEcatSdoUploadNormalResponse, 32, 9},
      {"SS variable below its fixed part", kCmdEcatSdoDownloadSegmentRequest, 32, 2},
      {"FN below its fixed part", kCmdEcatFoeDataRequest, 32, 5},
      {"FB below its fixed part", kCmdEcatFoeBusyRequest, 32, 5},
      {"FN far beyond LEN", kCmdEcatFoeWriteRequest, 32, 0xFFFF},
      {"datagram beyond the frame", kCmdEcatFoeWriteRequest, 1459, 1400},
  };
  for (const Case& c : cases) {
    for (const std::uint8_t keepLock : {std::uint8_t{0}, std::uint8_t{1}}) {
      SCOPED_TRACE(testing::Message() << c.what << ", KeepLock " << int{keepLock});
      // An opening command gets no hold beforehand: with KeepLock 1 the lock found afterwards is
      // then the one it took itself, although it failed.
      if (!Opens(c.id)) {
        ASSERT_TRUE(Hold());
      }
      auto command = Mailbox(c.id, kFpwr, c.mailboxLength, keepLock, c.lengthWord, 0x31, -1);
      // 2000 bytes are more than LEN in every case, so the string never runs short and only the
      // lengths decide.
      SetBytes(*command, StringIndex(c.id), Bytes(2000, 0x77));
      EXPECT_FALSE(Run(*command));
      EXPECT_EQ(ErrorCode(*command), kErrorBadParameter);
      EXPECT_EQ(command->GetStatus(), 2);
      EXPECT_EQ(GetReturn<std::uint16_t>(*command, 6), c.mailboxLength);
      EXPECT_EQ(gateway_.IsLocked(), keepLock == 1);
      // Without this the next case would begin with the hold of this one.
      if (keepLock == 1) Release();
    }
  }
  EXPECT_EQ(gateway_.GetWriteCount(), 0u);
  EXPECT_EQ(gateway_.GetPendingCount(), 0u);
}

// ---------------------------------------------------------------------------------------------------------
// Whole services, as the device gateways run them: each a sequence of commands on the held gateway, the
// mailbox empty for the first polls of each answer.

class EtherCatServiceTest : public EtherCatMailboxTest {
 protected:
  void SetUp() override {
    EtherCatMailboxTest::SetUp();
    // Each answer now takes three polls, two of them empty, so every service also goes through the
    // sending again of its frames.
    slave_.SetEmptyPolls(2);
  }
  // Runs the command and stops the test when it fails.
  void Must(CCommandRoot& command) { ASSERT_TRUE(Run(command)) << std::hex << ErrorCode(command); }

  // An expedited or normal-and-segmented download.
  void Download(std::uint16_t index, std::uint8_t subIndex, const Bytes& value) {
    if (value.size() <= 4) {
      Bytes four = value;
      // memcpy below reads four bytes, so a shorter value is filled up with zeros first.
      four.resize(4, 0);
      std::uint32_t data = 0;
      std::memcpy(&data, four.data(), 4);
      // Bits 2 and 3 tell how many of the four bytes are unused: one byte of value gives 0x23 | 3
      // << 2 = 0x2F, four bytes give 0x23.
      const auto service = static_cast<std::uint8_t>(0x23 | (4 - value.size()) << 2);
      ASSERT_NO_FATAL_FAILURE(Must(*Sdo(kCmdEcatSdoDownloadExpeditedRequest, kFpwr, service, index, subIndex, data)));
      auto response = Sdo(kCmdEcatSdoDownloadExpeditedResponse, kFprd, 0, 0, 0, 0, 0);
      ASSERT_NO_FATAL_FAILURE(Must(*response));
      EXPECT_EQ(GetReturn<std::uint8_t>(*response, 11), 0x60);
      return;
    }
    // The first part has to share the mailbox with 6 bytes of mailbox header and 10 fixed bytes of
    // the message, hence 16.
    const std::size_t first = std::min<std::size_t>(value.size(), kMailboxLen - 16);
    auto request = Mailbox(kCmdEcatSdoDownloadNormalRequest, kFpwr, static_cast<std::uint16_t>(10 + first));
    Set<std::uint8_t>(*request, 11, 0x21);
    Set<std::uint16_t>(*request, 12, index);
    Set<std::uint8_t>(*request, 13, subIndex);
    // The size of the whole value, not of the part sent here; the slave learns from it how much is
    // still to come.
    Set<std::uint32_t>(*request, 14, static_cast<std::uint32_t>(value.size()));
    SetBytes(*request, 15, Bytes(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(first)));
    ASSERT_NO_FATAL_FAILURE(Must(*request));
    // Keeps the lock only if segments follow. When the value went out whole, this is the last
    // command and has to free the gateway.
    auto response = Sdo(kCmdEcatSdoDownloadNormalResponse, kFprd, 0, 0, 0, 0, value.size() > first ? 1 : 0);
    ASSERT_NO_FATAL_FAILURE(Must(*response));
    EXPECT_EQ(GetReturn<std::uint8_t>(*response, 11), 0x60);
    int toggle = 0;
    // The toggle bit changes with each segment, starting at 0, and the slave's answer must repeat
    // it.
    for (std::size_t at = first; at < value.size(); toggle ^= 1) {
      const std::size_t chunk = std::min<std::size_t>(value.size() - at, kMailboxLen - 9);
      const bool last = at + chunk == value.size();
      Bytes data(value.begin() + static_cast<std::ptrdiff_t>(at),
                 value.begin() + static_cast<std::ptrdiff_t>(at + chunk));
      // A segment carries at least 7 data bytes, and the command byte says how many of them are
      // padding. A last chunk of 1 byte gives 6 unused, a mailbox length of 3 + 7 = 10 and the
      // command byte 6 << 1 | 1 = 0x0D.
      const std::size_t unused = chunk < 7 ? 7 - chunk : 0;
      data.resize(data.size() + unused, 0);
      auto segment = Mailbox(kCmdEcatSdoDownloadSegmentRequest, kFpwr, static_cast<std::uint16_t>(3 + data.size()));
      Set<std::uint8_t>(*segment, 11, static_cast<std::uint8_t>(toggle << 4 | unused << 1 | (last ? 1 : 0)));
      SetBytes(*segment, 12, data);
      ASSERT_NO_FATAL_FAILURE(Must(*segment));
      // The answer to the last segment ends the service, so it alone has KeepLock 0.
      auto answer = Mailbox(kCmdEcatSdoDownloadSegmentResponse, kFprd, 10, last ? 0 : 1);
      ASSERT_NO_FATAL_FAILURE(Must(*answer));
      EXPECT_EQ(GetReturn<std::uint8_t>(*answer, 11), 0x20 | toggle << 4);
      at += chunk;
    }
  }

  // An upload, expedited or normal and segmented as the slave answers; the abort code when it aborts.
  Bytes Upload(std::uint16_t index, std::uint8_t subIndex, std::uint32_t* abortCode = nullptr) {
    Bytes value;
    EXPECT_TRUE(Run(*Sdo(kCmdEcatSdoUploadNormalRequest, kFpwr, 0x40, index, subIndex, 0)));
    // LEN minus the mailbox header is the longest message the datagram can carry. Asking for less
    // could make a long answer fail as too big for its buffer.
    auto initiate = Mailbox(kCmdEcatSdoUploadNormalResponse, kFprd, kMailboxLen - 6);
    EXPECT_TRUE(Run(*initiate)) << std::hex << ErrorCode(*initiate);
    const std::uint8_t service = GetReturn<std::uint8_t>(*initiate, 11).value();
    // What these four bytes mean depends on the command byte: the abort code for 0x80, the value
    // itself for an expedited answer, and otherwise the size of the whole value.
    const std::uint32_t four = GetReturn<std::uint32_t>(*initiate, 14).value();
    // An abort arrives as a successful response, with the lock kept by KeepLock 1. No further
    // command of the service follows, so the unlock service has to end the hold.
    if (service == 0x80) {
      if (abortCode != nullptr) *abortCode = four;
      CCommand_PS_EtherCAT unlock;
      unlock.DefineCommand(kCmdEcatUnlockMailbox);
      EXPECT_TRUE(Run(unlock));
      return value;
    }
    if ((service & 0x02) != 0) {  // expedited: the size is in the command byte
      const Bytes data = ToBytes(GetReturnBytes(*initiate, 15));
      CCommand_PS_EtherCAT unlock;
      unlock.DefineCommand(kCmdEcatUnlockMailbox);
      EXPECT_TRUE(Run(unlock));
      Bytes bytes(4);
      std::memcpy(bytes.data(), &four, 4);
      // Cuts the unused bytes, whose number is in bits 2 and 3: for 0x4F that is 3, which leaves 1
      // byte.
      bytes.resize(4 - ((service >> 2) & 3));
      return bytes;
    }
    value = ToBytes(GetReturnBytes(*initiate, 15));
    int toggle = 0;
    // Starts as finished if the first answer already brought the whole value; no segment is
    // requested then.
    for (bool last = value.size() >= four; !last; toggle ^= 1) {
      auto request = Mailbox(kCmdEcatSdoUploadSegmentRequest, kFpwr, 10);
      Set<std::uint8_t>(*request, 11, static_cast<std::uint8_t>(0x60 | toggle << 4));
      EXPECT_TRUE(Run(*request));
      // Sent with KeepLock 1 throughout, because only the answer tells whether this segment was
      // the last. The unlock service after the loop ends the hold.
      auto segment = Mailbox(kCmdEcatSdoUploadSegmentResponse, kFprd, kMailboxLen - 6);
      EXPECT_TRUE(Run(*segment)) << std::hex << ErrorCode(*segment);
      const std::uint8_t command = GetReturn<std::uint8_t>(*segment, 11).value();
      // The mailbox length of the answer also counts the service header and the command byte, 3
      // bytes. Seven is the smallest segment, so only there can bytes be unused: length 10 with
      // command 0x0D gives 7 - 6 = 1 byte.
      std::size_t size = GetReturn<std::uint16_t>(*segment, 6).value() - 3u;
      if (size == 7) size -= (command >> 1) & 7;
      const Bytes data = ToBytes(GetReturnBytes(*segment, 12));
      EXPECT_EQ(data.size(), kMailboxLen - 9u) << "the request's buffer";
      // data has the size of the request's buffer whatever the slave sent, so only the first size
      // bytes belong to the value.
      value.insert(value.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
      last = (command & 1) != 0;
      // Ends the loop once more bytes have come than were announced, even if the slave does not
      // set the last bit.
      if (value.size() > four) break;
    }
    CCommand_PS_EtherCAT unlock;
    unlock.DefineCommand(kCmdEcatUnlockMailbox);
    EXPECT_TRUE(Run(unlock));
    return value;
  }

  // FoE write of a file, sending the write request again while the slave is busy.
  void FoeWrite(const std::string& name, const Bytes& content) {
    for (;;) {
      ASSERT_NO_FATAL_FAILURE(Must(*Foe(kCmdEcatFoeWriteRequest, kFpwr, 2, 0, Text(name))));
      // Reads whatever the slave answers into the acknowledge layout. A busy message has its op
      // code in the same place, so it can be told apart before anything else is read.
      auto ack = Mailbox(kCmdEcatFoeAckRequest, kFprd, 6);
      ASSERT_NO_FATAL_FAILURE(Must(*ack));
      const auto opCode = static_cast<std::uint8_t>(GetReturn<std::uint16_t>(*ack, 10).value());
      if (opCode == 6) continue;  // busy: ask again
      ASSERT_EQ(opCode, 4);
      // Packet number 0 acknowledges the write request itself; the data packets count from 1.
      ASSERT_EQ(GetReturn<std::uint32_t>(*ack, 11), 0u);
      break;
    }
    std::uint32_t packet = 0;
    for (std::size_t at = 0;;) {
      const std::size_t chunk = std::min(SlaveEmulator::kFoePacket, content.size() - at);
      // Only a packet that is not full ends the file. A size that is an exact multiple of the
      // packet therefore needs an empty packet at the end, and so does an empty file, which is why
      // the loop tests this after sending.
      const bool last = chunk < SlaveEmulator::kFoePacket;
      ++packet;
      const Bytes data(content.begin() + static_cast<std::ptrdiff_t>(at),
                       content.begin() + static_cast<std::ptrdiff_t>(at + chunk));
      ASSERT_NO_FATAL_FAILURE(Must(*Foe(kCmdEcatFoeDataRequest, kFpwr, 3, packet, data)));
      // The acknowledge of the last packet is the last command of the service and frees the
      // gateway.
      auto ack = Mailbox(kCmdEcatFoeAckRequest, kFprd, 6, last ? 0 : 1);
      ASSERT_NO_FATAL_FAILURE(Must(*ack));
      EXPECT_EQ(GetReturn<std::uint16_t>(*ack, 10), 4);
      EXPECT_EQ(GetReturn<std::uint32_t>(*ack, 11), packet);
      at += chunk;
      if (last) break;
    }
  }

  // FoE read of a file; the error code and text when the slave answers with an error.
  Bytes FoeRead(const std::string& name, std::uint32_t* errorCode = nullptr, Bytes* errorText = nullptr) {
    Bytes content;
    EXPECT_TRUE(Run(*Foe(kCmdEcatFoeReadRequest, kFpwr, 1, 0, Text(name))));
    for (std::uint32_t packet = 1;; ++packet) {
      auto data = Foe(kCmdEcatFoeDataRequest, kFprd, 0, 0, {}, 1, kMailboxLen - 6);
      EXPECT_TRUE(Run(*data)) << std::hex << ErrorCode(*data);
      const Bytes bytes = ToBytes(GetReturnBytes(*data, 12));
      // Op code 5 is an error message. It has its code where a data packet has its number and its
      // text where the data would be, so it must be sorted out before either is checked. The hold
      // still has to be ended here.
      if (GetReturn<std::uint16_t>(*data, 10) == 5) {
        if (errorCode != nullptr) *errorCode = GetReturn<std::uint32_t>(*data, 11).value();
        if (errorText != nullptr) *errorText = bytes;
        CCommand_PS_EtherCAT unlock;
        unlock.DefineCommand(kCmdEcatUnlockMailbox);
        EXPECT_TRUE(Run(unlock));
        return content;
      }
      EXPECT_EQ(GetReturn<std::uint32_t>(*data, 11), packet);
      EXPECT_EQ(bytes.size(), GetReturn<std::uint16_t>(*data, 6).value() - 6u) << "the answer sizes the data";
      content.insert(content.end(), bytes.begin(), bytes.end());
      const bool last = bytes.size() < SlaveEmulator::kFoePacket;
      // Reading turns the direction round: this acknowledge is written to the slave, and after the
      // last packet it ends the hold.
      auto ack = Mailbox(kCmdEcatFoeAckRequest, kFpwr, 6, last ? 0 : 1);
      Set<std::uint16_t>(*ack, 10, 4);
      Set<std::uint32_t>(*ack, 11, packet);
      EXPECT_TRUE(Run(*ack));
      // The size limit stops the loop if no short packet ever comes.
      if (last || content.size() > 100000) return content;
    }
  }
};

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  // The step of 7 alone would repeat every 256 bytes. The term i / 251 shifts it, so that a block
  // stored in the wrong place shows: with seed 1, byte 0 is 1 but byte 256 is 2.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

TEST_F(EtherCatServiceTest, SdoTransfersOfEverySizeRoundTrip) {
  // Sizes 1 and 4 travel in the initiate message, and 5 is the smallest that takes the normal
  // transfer. From 300 on segments are needed.
  for (const std::size_t size : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{112}, std::size_t{113},
                                 std::size_t{300}, std::size_t{1000}}) {
    SCOPED_TRACE(size);
    // The seed differs with each size, so a value left in the object from the round before cannot
    // pass for the new one.
    const Bytes value = Pattern(size, static_cast<std::uint8_t>(size));
    ASSERT_NO_FATAL_FAILURE(Download(0x2100, 2, value));
    EXPECT_FALSE(gateway_.IsLocked());
    EXPECT_EQ(slave_.Object(0x2100, 2), value) << "what the slave stored";
    EXPECT_EQ(Upload(0x2100, 2), value);
    EXPECT_FALSE(gateway_.IsLocked());
  }
  EXPECT_EQ(gateway_.GetPendingCount() + gateway_.GetAnsweredCount(), 0u);
}

TEST_F(EtherCatServiceTest, SdoAbortComesBackAsData) {
  std::uint32_t abortCode = 0;
  // No test sets an object at 0x5FFF, so the slave aborts. Upload still finds its commands
  // successful and reports the abort only through the code.
  EXPECT_TRUE(Upload(0x5FFF, 0, &abortCode).empty());
  EXPECT_EQ(abortCode, SlaveEmulator::kAbortNoObject);
  EXPECT_FALSE(gateway_.IsLocked());
}

TEST_F(EtherCatServiceTest, FoeWriteAndReadOfAFewKilobytes) {
  // The write request goes out three times: two busy answers, then the acknowledge.
  slave_.SetFoeBusyAnswers(2);
  // At 116 bytes a packet this makes 25 full packets and a last one of 100.
  const Bytes firmware = Pattern(3000, 0x11);
  ASSERT_NO_FATAL_FAILURE(FoeWrite("firmware.efw", firmware));
  EXPECT_FALSE(gateway_.IsLocked());
  EXPECT_EQ(slave_.File("firmware.efw"), firmware);

  slave_.SetFile("log.txt", Pattern(2 * SlaveEmulator::kFoePacket, 0x22));
  EXPECT_EQ(FoeRead("firmware.efw"), firmware);
  EXPECT_EQ(FoeRead("log.txt"), Pattern(2 * SlaveEmulator::kFoePacket, 0x22)) << "ends with an empty packet";
  EXPECT_FALSE(gateway_.IsLocked());

  std::uint32_t errorCode = 0;
  Bytes errorText;
  EXPECT_TRUE(FoeRead("missing.bin", &errorCode, &errorText).empty());
  EXPECT_EQ(errorCode, SlaveEmulator::kFoeNotFound);
  EXPECT_EQ(errorText, Text("not found")) << "the answer's length, not the request's";
  EXPECT_FALSE(gateway_.IsLocked());
}

// ---------------------------------------------------------------------------------------------------------
// The frames of whole services read by an independent EtherCAT dissector (tshark's): frame header,
// datagram headers and working counters, and each mailbox message as the service meant it.

constexpr const char* kDissector = "/usr/bin/tshark";

// An Ethernet capture file of EtherCAT frames (ether type 0x88A4), one packet per frame.
std::string Capture(const std::vector<Bytes>& frames) {
  std::string file;
  const auto put = [&file](std::uint32_t value, int bytes) {
    // Writes the lowest byte first whatever the machine's own order, so all numbers of the capture
    // file agree with its first word, from which a reader tells the byte order.
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(0xA1B2C3D4, 4);
  put(2, 2);
  put(4, 2);
  put(0, 4);
  put(0, 4);
  put(65535, 4);
  put(1, 4);  // Ethernet
  for (const Bytes& frame : frames) {
    // Broadcast destination, a local source address, the EtherCAT ether type, then the frame.
    Bytes packet{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x88, 0xA4};
    packet.insert(packet.end(), frame.begin(), frame.end());
    // Both parts of the time stamp are 0, since only the contents are looked at.
    put(0, 4);
    put(0, 4);
    // Captured and original length are the same: no packet is cut.
    put(static_cast<std::uint32_t>(packet.size()), 4);
    put(static_cast<std::uint32_t>(packet.size()), 4);
    file.append(packet.begin(), packet.end());
  }
  return file;
}

const std::vector<std::string> kDissectedFields = {"ecatf.length",
                                                   "ecatf.type",
                                                   "ecatf.reserved",
                                                   "ecat.cmd",
                                                   "ecat.adp",
                                                   "ecat.ado",
                                                   "ecat.subframe.length",
                                                   "ecat.subframe.reserved",
                                                   "ecat.subframe.circulating",
                                                   "ecat.subframe.more",
                                                   "ecat.int",
                                                   "ecat.cnt",
                                                   "ecat_mailbox.length",
                                                   "ecat_mailbox.type",
                                                   "ecat_mailbox.coe.type",
                                                   "ecat_mailbox.coe.sdoidx",
                                                   "ecat_mailbox.coe.sdosub",
                                                   "ecat_mailbox.foe_opmode",
                                                   "ecat_mailbox.foe_filename",
                                                   "ecat_mailbox.foe_packetno",
                                                   "_ws.malformed",
                                                   "ecat_mailbox.invalid",
                                                   "ecat_mailbox.coe.invalid",
                                                   "ecat_mailbox.foe.invalid"};

// The dissector's fields of each frame, by name; a number as the dissector prints it (hexadecimal or
// decimal), empty when the frame has no such field.
std::vector<std::map<std::string, std::string>> Dissect(const std::vector<Bytes>& frames) {
  // Has to live until tshark has finished, as the capture file lies in this folder.
  korvel::testing::TempFolder folder;
  const std::string capture = folder.Write("frames.pcap", Capture(frames));
  std::vector<std::string> argv{kDissector, "-r", capture, "-T", "fields", "-E", "separator=|"};
  // The order of the names sets the order of the columns, and the loop below relies on it to give
  // each column its name back.
  for (const std::string& field : kDissectedFields) argv.insert(argv.end(), {"-e", field});
  const korvel::testing::ChildResult result = korvel::testing::RunChild(argv);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  std::vector<std::map<std::string, std::string>> dissected;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    for (const std::string& name : kDissectedFields) {
      // No separator follows the last column; find then gives npos, which is cut to the end of the
      // line.
      const std::size_t end = std::min(line.find('|', at), line.size());
      fields[name] = line.substr(at, end - at);
      at = end + 1;
    }
    dissected.push_back(fields);
  }
  return dissected;
}

// A missing field becomes a number that no check expects, so it cannot pass for a 0. Base 0 lets
// stoul read both decimal and 0x numbers.
unsigned long Number(const std::string& text) { return text.empty() ? 0xDEADBEEF : std::stoul(text, nullptr, 0); }

TEST_F(EtherCatServiceTest, AnIndependentDissectorReadsEveryFrameAsMeant) {
  ASSERT_EQ(::access(kDissector, X_OK), 0) << "tshark is missing: scripts/install-deps installs it";
  // The two raw commands must stay first and send one frame each, because the loop below knows
  // their frames by the numbers 0 and 1. All later frames are taken for mailbox traffic.
  ASSERT_TRUE(Run(*Raw(kCmdEcatApwr, 0xFFFF, 0x0120, 2, {0x02, 0x00})));
  ASSERT_TRUE(Run(*Raw(kCmdEcatBrd, 0, 0x0130, 2, {})));
  ASSERT_NO_FATAL_FAILURE(Download(0x2100, 2, Pattern(300, 1)));
  EXPECT_EQ(Upload(0x2100, 2), Pattern(300, 1));
  ASSERT_NO_FATAL_FAILURE(FoeWrite("fw.bin", Pattern(200, 2)));

  const std::vector<Bytes> frames = slave_.Frames();
  const auto dissected = Dissect(frames);
  ASSERT_EQ(dissected.size(), frames.size());
  std::vector<std::string> messages;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    // A copy, because operator[] on a map may insert and so needs one that is not const.
    std::map<std::string, std::string> f = dissected[i];
    // The length in the frame header does not count the header's own two bytes.
    EXPECT_EQ(Number(f["ecatf.length"]), frames[i].size() - 2);
    EXPECT_EQ(Number(f["ecatf.type"]), 1u);
    for (const char* zero : {"ecatf.reserved", "ecat.subframe.reserved", "ecat.subframe.circulating",
                             "ecat.subframe.more", "ecat.int", "ecat.cnt"})
      EXPECT_EQ(Number(f[zero]), 0u) << zero;
    for (const char* flaw :
         {"_ws.malformed", "ecat_mailbox.invalid", "ecat_mailbox.coe.invalid", "ecat_mailbox.foe.invalid"})
      EXPECT_EQ(f[flaw], "") << flaw;
    if (i == 0) {
      EXPECT_EQ(Number(f["ecat.cmd"]), 2u);
      EXPECT_EQ(Number(f["ecat.adp"]), 0xFFFFu);
      EXPECT_EQ(Number(f["ecat.ado"]), 0x0120u);
      EXPECT_EQ(Number(f["ecat.subframe.length"]), 2u);
      continue;
    }
    if (i == 1) {
      EXPECT_EQ(Number(f["ecat.cmd"]), 7u);
      EXPECT_EQ(Number(f["ecat.ado"]), 0x0130u);
      continue;
    }
    const unsigned long cmd = Number(f["ecat.cmd"]);
    EXPECT_TRUE(cmd == kFpwr || cmd == kFprd) << cmd;
    EXPECT_EQ(Number(f["ecat.adp"]), 0x1001u);
    EXPECT_EQ(Number(f["ecat.ado"]), cmd == kFpwr ? SlaveEmulator::kMailboxWrite : SlaveEmulator::kMailboxRead);
    EXPECT_EQ(Number(f["ecat.subframe.length"]), kMailboxLen);
    // Only the frames written to the slave go into the list of messages. The polls of its answers,
    // with their repeats, end here after their header checks.
    if (cmd != kFpwr) continue;
    std::ostringstream message;
    if (Number(f["ecat_mailbox.type"]) == kCoeType) {
      message << "CoE " << Number(f["ecat_mailbox.coe.type"]);
      // Segment requests have no index, so only their CoE type is listed.
      if (!f["ecat_mailbox.coe.sdoidx"].empty())
        message << " " << std::hex << Number(f["ecat_mailbox.coe.sdoidx"]) << std::dec << " sub "
                << Number(f["ecat_mailbox.coe.sdosub"]);
    } else {
      // The file name is empty for data packets, which leaves two blanks in "FoE 3  packet 1". The
      // write request has no packet number, so the word is left out as well.
      message << "FoE " << Number(f["ecat_mailbox.foe_opmode"]) << " " << f["ecat_mailbox.foe_filename"]
              << (f["ecat_mailbox.foe_packetno"].empty() ? "" : " packet ") << f["ecat_mailbox.foe_packetno"];
    }
    messages.push_back(message.str());
  }
  // 300 bytes go down as an initiate and two segments and come up the same way; 200 bytes of file in
  // packets of 116 bytes. CoE type 2 is an SDO request.
  EXPECT_EQ(messages, (std::vector<std::string>{"CoE 2 2100 sub 2", "CoE 2", "CoE 2", "CoE 2 2100 sub 2", "CoE 2",
                                                "CoE 2", "FoE 2 fw.bin", "FoE 3  packet 1", "FoE 3  packet 2"}));
}

}  // namespace
