// The CANopen gateway through the interface manager on the fake CAN providers, against the CANopen node
// behind their bus: SDO transfers driven segment by segment as a device gateway drives them, the lock a
// transfer holds across commands and two threads, the services without answer, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/canopen/CANopenCommands.h"
#include "comm/protocols/canopen/GatewayCANopenToI.h"
#include "platform/registry/registry.h"
#include "testing/fake_can/FakeCanControl.h"
#include "testing/support/ByteValues.h"

namespace {

using namespace korvel::comm;
using namespace korvel::testing;
using Bytes = std::vector<BYTE>;

// The SDO channel of one node: requests go out on 0x600 plus the node id and answers come back on
// 0x580 plus the node id, so node 5 would use 0x605 and 0x585.
constexpr DWORD kRequestCobId = 0x600 + kFakeNodeId;
constexpr DWORD kAnswerCobId = 0x580 + kFakeNodeId;
// Command() sets this as the command's context value. Tests that expect silence use 30 instead, to
// keep the wait short.
constexpr std::int32_t kTimeout = 200;

CStdStr<WCHAR> Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text)); }

// Gives 0 when the command has no error object, so a test can expect 0 for "no error reported".
std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

// A command of `id` with the SDO COB-IDs of the fake node where it has them.
std::unique_ptr<CCommand_PS_CANopen> Command(std::uint32_t id, std::int32_t timeout = kTimeout) {
  auto command = std::make_unique<CCommand_PS_CANopen>();
  EXPECT_TRUE(command->DefineCommand(id));
  // The comparison relies on the SDO services having the lowest ids, 0x01 to 0x06, with the
  // network indication last. The NMT, CAN and LSS commands from 0x10 on have other parameters at
  // these positions or none.
  if (id <= kCmdCoNetworkIndication) Set<DWORD>(*command, kCoCobIdClientServer, kRequestCobId);
  // An abort gets no answer and has no server COB-ID. Its second parameter is the index, which
  // must not receive one.
  if (id <= kCmdCoNetworkIndication && id != kCmdCoAbortSdoTransfer) {
    Set<DWORD>(*command, kCoCobIdServerClient, kAnswerCobId);
  }
  command->SetContextValue(timeout);
  return command;
}

std::unique_ptr<CCommand_PS_CANopen> InitiateUpload(WORD index, BYTE subIndex) {
  auto command = Command(kCmdCoInitiateSdoUpload);
  Set<WORD>(*command, kCoIuIndex, index);
  Set<BYTE>(*command, kCoIuSubIndex, subIndex);
  return command;
}

// The first segment after an initiate carries toggle 0, and the value alternates from there. The
// caller keeps count; nothing is remembered here.
std::unique_ptr<CCommand_PS_CANopen> UploadSegment(BOOL toggle) {
  auto command = Command(kCmdCoUploadSdoSegment);
  Set<BOOL>(*command, kCoUsToggle, toggle);
  return command;
}

// A non-expedited initiate download announcing `size` bytes.
std::unique_ptr<CCommand_PS_CANopen> InitiateSegmentedDownload(WORD index, BYTE subIndex, DWORD size) {
  auto command = Command(kCmdCoInitiateSdoDownload);
  // Has to be cleared explicitly, because a new command starts with expedited set to 1. The size
  // flag starts at 0 and is set for the same reason.
  Set<BOOL>(*command, kCoIdExpedited, 0);
  Set<BOOL>(*command, kCoIdSizeIndicated, 1);
  Set<WORD>(*command, kCoIdIndex, index);
  Set<BYTE>(*command, kCoIdSubIndex, subIndex);
  // In a segmented download the four data bytes carry the total size and not the value: 20 bytes
  // are announced as 0x14, 0, 0, 0 on a little-endian machine.
  command->SetParameterData(kCoIdData, &size, 4);
  return command;
}

std::unique_ptr<CCommand_PS_CANopen> DownloadSegment(BOOL toggle, const Bytes& bytes, bool last) {
  auto command = Command(kCmdCoDownloadSdoSegment);
  Set<BOOL>(*command, kCoDsToggle, toggle);
  // Counts the unused bytes of the seven: three bytes give 4, a full segment 0. `bytes` must not
  // hold more than seven, or the subtraction wraps around.
  Set<BYTE>(*command, kCoDsNonValid, static_cast<BYTE>(7 - bytes.size()));
  Set<BOOL>(*command, kCoDsNoMoreSegments, last ? 1 : 0);
  // SetParameterData is given seven bytes below, so a shorter segment is filled with zeros first;
  // the non-valid count marks them as padding.
  Bytes seven = bytes;
  seven.resize(7, 0);
  command->SetParameterData(kCoDsSegData, seven.data(), 7);
  return command;
}

// The IXXAT VCI V2 library lists the boards the registry names as installed.
void RegisterVci2Board() {
  // The fatal assertion returns from this function alone, so a caller continues after a failure
  // here. It also requires the function to return void.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\IXXAT\\HW\\0", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const CStdStr<WCHAR> type = u"PC-I 04";
  // The empty value name sets the key's default value. The size of a REG_SZ is in bytes and
  // includes the terminating zero, hence the + 1 before the multiplication.
  RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(type.c_str()),
                 static_cast<DWORD>((type.size() + 1) * sizeof(WCHAR)));
  const DWORD enabled = 1;
  RegSetValueExW(key, u"ENABLED", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), sizeof(enabled));
  RegCloseKey(key);
}

// What differs between the providers, so that one set of tests can run on each of them.
struct CanKind {
  const char* kind;
  const char* library;
  const char* interfacePrefix;  // of the interface name to open
  std::uint32_t receiveError;   // what a receive that gets nothing reports
  std::uint32_t transmitError;  // what a refused transmit reports
};

// IXXAT has an error code of its own for each direction, while NI and Vector report the general
// execution error for both. The prefix "IXXAT_PC-I" goes with the board type "PC-I 04" that
// RegisterVci2Board enters.
constexpr CanKind kNi{"NI", "NiCan.dll", "NI_", kErrorExecutingCommand, kErrorExecutingCommand};
constexpr CanKind kIxxat{"IXXAT", "Vci11un6.dll", "IXXAT_PC-I", kErrorReceivingCan, kErrorTransmittingCan};
constexpr CanKind kVector{"Vector", "vxlapi.dll", "Vector_", kErrorExecutingCommand, kErrorExecutingCommand};

// One CAN port of `kind` opened through the interface manager, the fake provider behind it and the
// gateway the CANopen stack makes for that interface.
class CanopenBus {
 public:
  // The comma expression registers the board before the fake is constructed, and so before the
  // manager looks for interfaces. It runs for each kind, not just for IXXAT.
  explicit CanopenBus(const CanKind& kind) : fake((RegisterVci2Board(), kind.library)) {
    EXPECT_TRUE(fake.IsValid()) << fake.GetErrorText();
    const CStdStr<WCHAR> kindName = Wide(kind.kind);
    // The steps build on each other: initialise the interface, choose one of its names, choose a
    // port, open it, set the baud rate, then create the gateway. The names and the handle of one
    // step are the input of the next.
    EXPECT_EQ(manager.I_InitInterface(kindName, nullptr), 1);
    NameList interfaces;
    manager.I_GetInterfaceNameSelection(&interfaces, nullptr);
    const CStdStr<WCHAR> prefix = Wide(kind.interfacePrefix);
    // rfind with position 0 can match at the very start only, which makes it a "starts with" test.
    const auto chosen = std::find_if(interfaces.begin(), interfaces.end(),
                                     [&](const auto& name) { return name.rfind(prefix, 0) == 0; });
    // ADD_FAILURE with a return stands in for a fatal assertion, which GoogleTest does not allow
    // in a constructor. It leaves handle 0 and a null gateway, and the tests over each interface
    // therefore check the gateway before using it.
    if (chosen == interfaces.end()) {
      ADD_FAILURE() << "no interface of " << kind.kind;
      return;
    }
    NameList ports;
    EXPECT_EQ(manager.I_GetPortNameSelection(*chosen, &ports, nullptr), 1);
    if (ports.empty()) {
      ADD_FAILURE() << "no port";
      return;
    }
    CErrorInfo error;
    handle = manager.I_OpenInterfacePort(*chosen, ports.front(), &error);
    EXPECT_NE(handle, 0u) << std::hex << error.GetErrorCode();
    BaudrateList rates;
    EXPECT_EQ(manager.I_GetBaudrateSelection(*chosen, ports.front(), &rates, nullptr), 1);
    // The first rate the port offers is taken; with an empty list the test goes on with 125000,
    // and the failed selection is reported separately if the call did not return 1.
    const DWORD rate = rates.empty() ? 125000 : rates.front();
    EXPECT_EQ(manager.I_SetPortSettings(handle, rate, 100, false, &error), 1) << std::hex << error.GetErrorCode();
    // The gateway is chosen by the kind, such as "NI", and not by the full interface name that was
    // opened.
    gateway = CreateCANopenGateway(kindName);
    EXPECT_NE(gateway, nullptr);
  }
  // The destructor body runs before any member is destroyed, so the ports are closed while both
  // the manager and the fake library still exist.
  ~CanopenBus() { manager.I_CloseAllInterfacePorts(nullptr); }

  // True means that the exchange took place. An SDO abort by the server also gives true, so tests
  // of a transfer have to read the abort code as well.
  bool Run(CCommandRoot& command) {
    return gateway->ExecuteCommand(&command, &manager, CGatewayPStoI::HandleArgument(handle), 0);
  }

  // A whole download as a device gateway drives it: initiate, then seven bytes a segment with the toggle
  // alternating from 0. False at the first failed command or abort.
  bool Download(WORD index, BYTE subIndex, const Bytes& value) {
    auto initiate = InitiateSegmentedDownload(index, subIndex, static_cast<DWORD>(value.size()));
    if (!Run(*initiate) || GetReturn<DWORD>(*initiate, kCoIdReturnAbortCode) != 0) return false;
    BOOL toggle = 0;
    // For 20 bytes the segments start at 0, 7 and 14 with 7, 7 and 6 bytes and toggles 0, 1, 0; 14
    // + 6 == 20 marks the third as last. An empty value sends the initiate alone.
    for (std::size_t at = 0; at < value.size(); at += 7) {
      const std::size_t count = std::min<std::size_t>(7, value.size() - at);
      const bool last = at + count == value.size();
      auto segment = DownloadSegment(toggle, Bytes(value.begin() + at, value.begin() + at + count), last);
      if (!Run(*segment) || GetReturn<DWORD>(*segment, kCoDsReturnAbortCode) != 0) return false;
      // The server repeats the toggle of the segment it confirms. A difference is recorded as a
      // failure but does not stop the download.
      EXPECT_EQ(GetReturn<BOOL>(*segment, kCoDsReturnToggle), toggle);
      toggle ^= 1;
    }
    return true;
  }

  // A whole upload: expedited, or segment by segment until the server says no more.
  bool Upload(WORD index, BYTE subIndex, Bytes& value) {
    // Cleared first, so nothing of an earlier upload remains. After a failure part-way, the bytes
    // received so far stay in it.
    value.clear();
    auto initiate = InitiateUpload(index, subIndex);
    if (!Run(*initiate) || GetReturn<DWORD>(*initiate, kCoIuReturnAbortCode) != 0) return false;
    const Bytes data = ToBytes(GetReturnBytes(*initiate, kCoIuReturnData));
    if (GetReturn<BOOL>(*initiate, kCoIuReturnExpedited) != 0) {
      // An expedited answer carries the value itself in its four data bytes, less the non-valid
      // ones at the end: n=3 leaves one byte. No segment may follow.
      value.assign(data.begin(), data.end() - GetReturn<BYTE>(*initiate, kCoIuReturnNonValid).value());
      return true;
    }
    BOOL toggle = 0;
    // The limit of 100 segments, or 700 bytes, ends the loop if the server never marks a last one;
    // the upload then counts as failed.
    for (int segments = 0; segments < 100; ++segments) {
      auto segment = UploadSegment(toggle);
      if (!Run(*segment) || GetReturn<DWORD>(*segment, kCoUsReturnAbortCode) != 0) return false;
      EXPECT_EQ(GetReturn<BOOL>(*segment, kCoUsReturnToggle), toggle);
      const Bytes seven = ToBytes(GetReturnBytes(*segment, kCoUsReturnSegData));
      // Just the valid part of each segment is appended. The 24 characters of object 0x1008 arrive
      // as 7, 7, 7 and 3, so the last segment has n=4.
      value.insert(value.end(), seven.begin(), seven.end() - GetReturn<BYTE>(*segment, kCoUsReturnNonValid).value());
      if (GetReturn<BOOL>(*segment, kCoUsReturnNoMoreSegments) != 0) return true;
      toggle ^= 1;
    }
    return false;
  }

  // The frames the handle sent from the `from`-th on.
  std::vector<CanFrame> SentSince(std::size_t from) {
    // The fake's list keeps growing, so tests note its size before an action and ask for the rest
    // afterwards. A start at or past the end gives an empty list.
    const std::vector<CanFrame> all = fake.Sent();
    return from < all.size() ? std::vector<CanFrame>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                             : std::vector<CanFrame>{};
  }

  // The gateway lock of the calling thread.
  bool Held() { return gateway->IsLocked(); }
  // Gives up a lock a transfer of the calling thread holds (commands keep it across calls).
  void GiveUpLock() { gateway->ReleaseKept(); }

  // The order of the members matters: the fake is constructed before the manager that uses its
  // library and destroyed after it, and the gateway, declared last, goes first.
  korvel::testing::CFakeCanControl fake;
  CInterfaceManager manager{0x4343};
  DWORD handle = 0;
  std::unique_ptr<CGatewayCANopenToI> gateway;
};

// The DLC is taken from the data, and the copy has no limit of its own, so at most the eight bytes
// of a CAN frame may be passed.
CanFrame Frame(DWORD id, const Bytes& data) {
  CanFrame frame;
  frame.id = id;
  frame.dlc = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), frame.data);
  return frame;
}

// ---------------------------------------------------------------------------------------------------------
// On each of the three CAN interfaces

class CANopenOverEachInterfaceTest : public ::testing::TestWithParam<CanKind> {};

TEST_P(CANopenOverEachInterfaceTest, SegmentedDownloadAndUploadEndToEnd) {
  CanopenBus bus(GetParam());
  ASSERT_NE(bus.gateway, nullptr);
  // 20 bytes: three segments, the last with one valid byte short of full.
  Bytes value;
  for (BYTE i = 0; i < 20; ++i) value.push_back(static_cast<BYTE>(0x30 + i));
  ASSERT_TRUE(bus.Download(0x2100, 1, value));
  // The segment marked as last ends the transfer, so the calling thread has to be free of the lock
  // without any further call.
  EXPECT_FALSE(bus.Held());
  Bytes stored;
  // Reads the node's store directly, so the download is judged without relying on the upload that
  // follows.
  ASSERT_TRUE(bus.fake.GetObject(0x2100, 1, stored));
  EXPECT_EQ(stored, value);

  Bytes uploaded;
  ASSERT_TRUE(bus.Upload(0x2100, 1, uploaded));
  EXPECT_EQ(uploaded, value);
  EXPECT_FALSE(bus.Held());
  // Object 0x1008 comes in segments and 0x1000 expedited, so the two uploads take both paths of
  // Upload.
  ASSERT_TRUE(bus.Upload(0x1008, 0, uploaded));
  EXPECT_EQ(std::string(uploaded.begin(), uploaded.end()), "Korvel fake CANopen node");
  ASSERT_TRUE(bus.Upload(0x1000, 0, uploaded));
  EXPECT_EQ(uploaded, (Bytes{0x92, 0x01, 0x02, 0x00}));
}

TEST_P(CANopenOverEachInterfaceTest, SilenceAndStrayFramesFailTheExchangeAndEndTheTransfer) {
  CanopenBus bus(GetParam());
  ASSERT_NE(bus.gateway, nullptr);
  // From here on the node itself says nothing, and the frames queued with AddAnswer are all that
  // can arrive.
  bus.fake.SetOption("nodeSilent", 1);

  // Nothing at all: the interface's own receive error.
  auto silent = InitiateUpload(0x1000, 0);
  silent->SetContextValue(30);
  EXPECT_FALSE(bus.Run(*silent));
  EXPECT_EQ(silent->GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(*silent), GetParam().receiveError);
  EXPECT_FALSE(bus.Held());

  // An abort of another object is no answer to this initiate: a stray frame.
  bus.fake.AddAnswer(Frame(kAnswerCobId, {0x80, 0x01, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06}));
  auto stray = InitiateUpload(0x1000, 0);
  stray->SetContextValue(30);
  EXPECT_FALSE(bus.Run(*stray));
  // The code tells two failures apart: nothing received gives the interface's own error, while
  // frames that do not fit the request give this one.
  EXPECT_EQ(ErrorCode(*stray), kErrorCanOpenSdoResponseMissing);
  // The stray abort carries the code 0x06020000. It must not show up in the return parameter,
  // where a caller would take it for an abort of its own transfer.
  EXPECT_EQ(GetReturn<DWORD>(*stray, kCoIuReturnAbortCode), 0u);
  EXPECT_FALSE(bus.Held());

  // A stray frame first, then the answer: the answer counts.
  bus.fake.AddAnswer(Frame(kAnswerCobId, {0x60, 0x00, 0x00, 0x00}));
  // The first frame has specifier 3, which confirms a download and not an upload. This one, 0x4F,
  // is 0x40 with n=3 and both flags, so 0x77 is its single valid byte.
  bus.fake.AddAnswer(Frame(kAnswerCobId, {0x4F, 0x00, 0x10, 0x00, 0x77}));
  auto late = InitiateUpload(0x1000, 0);
  ASSERT_TRUE(bus.Run(*late)) << std::hex << ErrorCode(*late);
  EXPECT_EQ(ToBytes(GetReturnBytes(*late, kCoIuReturnData)), (Bytes{0x77, 0, 0, 0}));
  EXPECT_EQ(GetReturn<BYTE>(*late, kCoIuReturnNonValid), 3);
}

TEST_P(CANopenOverEachInterfaceTest, ARefusedTransmitFailsWithTheInterfacesErrorAndEndsTheTransfer) {
  CanopenBus bus(GetParam());
  ASSERT_NE(bus.gateway, nullptr);
  auto initiate = InitiateUpload(0x1008, 0);
  ASSERT_TRUE(bus.Run(*initiate));
  // The segmented answer for 0x1008 keeps the lock. Without this the last check of the test would
  // prove nothing about its release.
  ASSERT_TRUE(bus.Held());
  // The abort purges nothing, so the next vendor call is its transmit.
  bus.fake.FailCall(1);
  auto abort = Command(kCmdCoAbortSdoTransfer);
  EXPECT_FALSE(bus.Run(*abort));
  EXPECT_EQ(abort->GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(*abort), GetParam().transmitError);
  // The lock goes although the abort never reached the bus. If it stayed, other threads would go
  // on waiting for a transfer that nobody continues.
  EXPECT_FALSE(bus.Held());
}

// The kind becomes the suffix of the test name, where GoogleTest accepts letters, digits and
// underscores; a kind with a space would be refused.
INSTANTIATE_TEST_SUITE_P(Interfaces, CANopenOverEachInterfaceTest, ::testing::Values(kNi, kIxxat, kVector),
                         [](const auto& info) { return std::string(info.param.kind); });

// ---------------------------------------------------------------------------------------------------------
// The services, the lock and the failures (on one interface; the gateway is the same for all three)

class CANopenGatewayTest : public ::testing::Test {
 protected:
  // GoogleTest creates the fixture anew for each test, so each starts with a newly opened port and
  // no lock left over.
  CanopenBus bus{kNi};
};

TEST_F(CANopenGatewayTest, ExpeditedDownloadSendsItsCommandByteAndReleases) {
  auto command = Command(kCmdCoInitiateSdoDownload);
  Set<BOOL>(*command, kCoIdExpedited, 1);
  Set<BOOL>(*command, kCoIdSizeIndicated, 1);
  Set<BYTE>(*command, kCoIdNonValid, 2);
  Set<WORD>(*command, kCoIdIndex, 0x6040);
  // The 0xEE bytes stand in the two places that n=2 declares non-valid, so they must not appear in
  // the stored object. The command byte follows as 0x20 + 0x08 + 0x03 = 0x2B.
  const BYTE data[4] = {0x0F, 0x00, 0xEE, 0xEE};
  command->SetParameterData(kCoIdData, data, 4);
  const std::size_t before = bus.fake.Sent().size();
  ASSERT_TRUE(bus.Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(GetReturn<DWORD>(*command, kCoIdReturnCobId), kAnswerCobId);
  EXPECT_EQ(GetReturn<WORD>(*command, kCoIdReturnIndex), 0x6040);
  EXPECT_EQ(GetReturn<DWORD>(*command, kCoIdReturnAbortCode), 0u);
  EXPECT_FALSE(bus.Held());
  const std::vector<CanFrame> sent = bus.SentSince(before);
  // One frame is the whole expedited transfer. The check is fatal because the next lines read
  // sent[0].
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, kRequestCobId);
  EXPECT_EQ(sent[0].dlc, 8);
  EXPECT_EQ(sent[0].data[0], 0x2B);
  Bytes stored;
  ASSERT_TRUE(bus.fake.GetObject(0x6040, 0, stored));
  EXPECT_EQ(stored, (Bytes{0x0F, 0x00}));
}

TEST_F(CANopenGatewayTest, UploadAnswersSetTheReturnsAndDecideTheLock) {
  // 0x43: expedited with size, released.
  auto expedited = InitiateUpload(0x1000, 0);
  ASSERT_TRUE(bus.Run(*expedited));
  EXPECT_EQ(GetReturn<BOOL>(*expedited, kCoIuReturnExpedited), 1);
  EXPECT_EQ(GetReturn<BOOL>(*expedited, kCoIuReturnSizeIndicated), 1);
  EXPECT_EQ(GetReturn<BYTE>(*expedited, kCoIuReturnNonValid), 0);
  EXPECT_EQ(GetReturn<WORD>(*expedited, kCoIuReturnIndex), 0x1000);
  EXPECT_EQ(ToBytes(GetReturnBytes(*expedited, kCoIuReturnData)), (Bytes{0x92, 0x01, 0x02, 0x00}));
  EXPECT_FALSE(bus.Held());

  // 0x41: segmented, kept for the segments.
  auto segmented = InitiateUpload(0x1008, 0);
  ASSERT_TRUE(bus.Run(*segmented));
  EXPECT_EQ(GetReturn<BOOL>(*segmented, kCoIuReturnExpedited), 0);
  // In a segmented answer the data holds the size of the object: 24, the length of "Korvel fake
  // CANopen node", low byte first.
  EXPECT_EQ(ToBytes(GetReturnBytes(*segmented, kCoIuReturnData)), (Bytes{24, 0, 0, 0}));
  EXPECT_TRUE(bus.Held());

  // The server aborts an unknown object: success with the code, zeros, released.
  auto unknown = InitiateUpload(0x3000, 2);
  // The thread still holds the lock from the unfinished upload of 0x1008. Its own new initiate
  // must run on it without waiting, and the abort then gives it up.
  ASSERT_TRUE(bus.Run(*unknown));
  EXPECT_EQ(unknown->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(GetReturn<DWORD>(*unknown, kCoIuReturnAbortCode), korvel::testing::kSdoAbortNoObject);
  EXPECT_EQ(GetReturn<BOOL>(*unknown, kCoIuReturnExpedited), 0);
  EXPECT_EQ(ToBytes(GetReturnBytes(*unknown, kCoIuReturnData)), Bytes(4, 0));
  EXPECT_FALSE(bus.Held());
}

TEST_F(CANopenGatewayTest, AnAbortedSegmentReleasesTheTransfer) {
  auto initiate = InitiateSegmentedDownload(0x2200, 0, 10);
  ASSERT_TRUE(bus.Run(*initiate));
  ASSERT_TRUE(bus.Held());
  // The first segment must carry toggle 0; the server aborts a 1.
  auto segment = DownloadSegment(1, {1, 2, 3, 4, 5, 6, 7}, false);
  // Run succeeds because the abort is a valid answer to the segment. Just the abort code and the
  // released lock show that the transfer is over.
  ASSERT_TRUE(bus.Run(*segment));
  EXPECT_EQ(GetReturn<DWORD>(*segment, kCoDsReturnAbortCode), korvel::testing::kSdoAbortToggle);
  EXPECT_FALSE(bus.Held());
}

TEST_F(CANopenGatewayTest, ATransferHeldByOneThreadMakesOthersWaitAndTheirSegmentsFail) {
  const Bytes value{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The temporary command lives until the end of the full expression, so it outlasts the call it
  // is passed to.
  ASSERT_TRUE(bus.Run(*InitiateSegmentedDownload(0x2300, 0, static_cast<DWORD>(value.size()))));
  ASSERT_TRUE(bus.Held());

  // Another thread's segments continue no transfer of theirs: refused at once, their status untouched.
  auto foreign = std::async(std::launch::async, [this] {
    // Its byte 0 would be (7 - 2) << 1 | 1 = 0x0B, a value no other frame of this test has; the
    // count at the end looks for it on the bus. std::launch::async matters, since a deferred call
    // would run on the thread that holds the lock.
    auto download = DownloadSegment(0, {9, 9}, true);
    auto upload = UploadSegment(0);
    const bool downloaded = bus.Run(*download);
    const bool uploaded = bus.Run(*upload);
    // Status idle and error 0 show that the commands were turned away before execution began, not
    // that they were tried and failed.
    return !downloaded && !uploaded && download->GetStatus() == kStatusIdle && upload->GetStatus() == kStatusIdle &&
           ErrorCode(*download) == 0;
  });
  // Should they wait for the lock instead, give it up so that the test ends.
  const bool prompt = foreign.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Has to come before the assertion. The future of std::async waits in its destructor for the
  // thread to end, so leaving the test with that thread still blocked would hang. The call also
  // has to be made here, on the thread that holds the lock.
  if (!prompt) bus.GiveUpLock();
  ASSERT_TRUE(prompt) << "a segment of another thread waited for the lock";
  EXPECT_TRUE(foreign.get());

  // Another thread's NMT command waits for the transfer's end.
  auto nmt = std::async(std::launch::async, [this] {
    auto command = Command(kCmdCoSendNmtService);
    Set<BYTE>(*command, kCoNmtCommandSpecifier, 1);
    return bus.Run(*command);
  });
  // Whenever the other thread gets to run, its NMT frame may go out only after the second segment,
  // since the lock is kept between the two calls.
  ASSERT_TRUE(bus.Run(*DownloadSegment(0, Bytes(value.begin(), value.begin() + 7), false)));
  ASSERT_TRUE(bus.Run(*DownloadSegment(1, Bytes(value.begin() + 7, value.end()), true)));
  EXPECT_FALSE(bus.Held());
  ASSERT_EQ(nmt.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(nmt.get());

  Bytes stored;
  ASSERT_TRUE(bus.fake.GetObject(0x2300, 0, stored));
  EXPECT_EQ(stored, value);
  const std::vector<CanFrame> sent = bus.fake.Sent();
  const auto nmtAt = std::find_if(sent.begin(), sent.end(), [](const CanFrame& f) { return f.id == 0; });
  // The search from the end finds the last segment by its byte 0. Shifts bind tighter than |, so
  // the expression is 0x10 | 4 << 1 | 1 = 0x19: toggle 1, three valid bytes, last.
  const auto lastSegment = std::find_if(sent.rbegin(), sent.rend(), [](const CanFrame& f) {
    return f.id == kRequestCobId && f.data[0] == (0x10 | (7 - 3) << 1 | 1);
  });
  ASSERT_NE(nmtAt, sent.end());
  ASSERT_NE(lastSegment, sent.rend());
  // Turns the reverse iterator into a forward index: in a list of five frames a match on the last
  // one gives 5 - 0 - 1 = 4. Both sides then count from the beginning.
  EXPECT_GT(nmtAt - sent.begin(), sent.rend() - lastSegment - 1) << "the NMT frame went out inside the transfer";
  // Nothing of the other thread's refused segments reached the bus.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const CanFrame& f) { return f.data[0] == 0x0B; }), 0);
}

TEST_F(CANopenGatewayTest, CommandsWithoutTransferEndATransferOfTheSameThread) {
  struct Case {
    const char* what;
    // A function and not a finished command, because the table is const and the command each pass
    // runs has to be modifiable.
    std::function<std::unique_ptr<CCommand_PS_CANopen>()> make;
  };
  const Case cases[] = {
      {"NMT",
       [] {
         auto c = Command(kCmdCoSendNmtService);
         Set<BYTE>(*c, kCoNmtCommandSpecifier, 0x80);
         return c;
       }},
      {"CAN frame",
       [] {
         auto c = Command(kCmdCoSendCanFrame);
         Set<DWORD>(*c, kCoCanCobId, 0x200);
         c->SetParameterData(kCoCanData, "\x01", 1);
         return c;
       }},
      {"LSS frame",
       [] {
         auto c = Command(kCmdCoSendLssFrame);
         // The length is given explicitly because the second byte is zero, which would end a C
         // string.
         c->SetParameterData(kCoLssData, "\x5E\x00", 2);
         return c;
       }},
      {"read CAN frame", [] { return Command(kCmdCoReadCanFrame); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass starts an upload of its own, so the case under test finds a held lock and does not
    // profit from the one before.
    ASSERT_TRUE(bus.Run(*InitiateUpload(0x1008, 0)));
    ASSERT_TRUE(bus.Held());
    auto command = c.make();
    // The result is not checked: the transfer has to end even if the command itself fails, as a
    // read does when no frame arrives.
    bus.Run(*command);
    EXPECT_FALSE(bus.Held());
    // The transfer is over for this thread: its next segment fails at its start.
    auto segment = UploadSegment(0);
    // Refused in the same way as a segment of a foreign thread, since without the lock there is no
    // transfer to continue.
    EXPECT_FALSE(bus.Run(*segment));
    EXPECT_EQ(segment->GetStatus(), kStatusIdle);
  }
}

TEST_F(CANopenGatewayTest, AnAbortFromAnotherThreadLeavesTheHeldTransferIntact) {
  ASSERT_TRUE(bus.Run(*InitiateUpload(0x1008, 0)));
  ASSERT_TRUE(bus.Held());
  // A copy, taken while the transfer is open. `after` below refers to the gateway's own frame, so
  // the comparison shows whether the other thread's abort was built in it.
  const CCANopenFrame request = *bus.gateway->GetRequestFrame();
  const std::size_t before = bus.fake.Sent().size();

  // To another node, so that this node's transfer goes on; it must not wait for the held lock.
  auto abort = std::async(std::launch::async, [this] {
    auto command = Command(kCmdCoAbortSdoTransfer);
    Set<DWORD>(*command, kCoAbCobId, 0x606);
    Set<WORD>(*command, kCoAbIndex, 0x1234);
    Set<DWORD>(*command, kCoAbAbortCode, 0x08000000);
    // The status is checked on the other thread too, because success there has to mean that the
    // abort was sent and not merely skipped.
    return bus.Run(*command) && command->GetStatus() == kStatusSuccessful;
  });
  const bool prompt = abort.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!prompt) bus.GiveUpLock();
  ASSERT_TRUE(prompt) << "the abort waited for the lock";
  EXPECT_TRUE(abort.get());

  const CCANopenFrame& after = *bus.gateway->GetRequestFrame();
  EXPECT_EQ(after.m_dCobId, request.m_dCobId);
  EXPECT_EQ(Bytes(after.m_Data, after.m_Data + 8), Bytes(request.m_Data, request.m_Data + 8));
  const std::vector<CanFrame> sent = bus.SentSince(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x606u);
  // Index 0x1234 and code 0x08000000 appear low byte first; the subindex was not set and goes out
  // as its default 0.
  EXPECT_EQ(Bytes(sent[0].data, sent[0].data + 8), (Bytes{0x80, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x08}));

  // The holder still holds and finishes its upload.
  EXPECT_TRUE(bus.Held());
  Bytes name;
  BOOL toggle = 0;
  // The toggle starts at 0, because no segment has been sent since the initiate. The fatal
  // assertions inside end the loop if the transfer was disturbed.
  for (;;) {
    auto segment = UploadSegment(toggle);
    ASSERT_TRUE(bus.Run(*segment));
    ASSERT_EQ(GetReturn<DWORD>(*segment, kCoUsReturnAbortCode), 0u);
    const Bytes seven = ToBytes(GetReturnBytes(*segment, kCoUsReturnSegData));
    name.insert(name.end(), seven.begin(), seven.end() - GetReturn<BYTE>(*segment, kCoUsReturnNonValid).value());
    if (GetReturn<BOOL>(*segment, kCoUsReturnNoMoreSegments) != 0) break;
    toggle ^= 1;
  }
  EXPECT_EQ(std::string(name.begin(), name.end()), "Korvel fake CANopen node");
  EXPECT_FALSE(bus.Held());
}

TEST_F(CANopenGatewayTest, NetworkIndicationKeepsTheLockForTheRoutedTransfer) {
  auto indication = Command(kCmdCoNetworkIndication);
  Set<WORD>(*indication, kCoNiNetworkId, 2);
  Set<BYTE>(*indication, kCoNiNodeId, 9);
  ASSERT_TRUE(bus.Run(*indication)) << std::hex << ErrorCode(*indication);
  EXPECT_EQ(GetReturn<WORD>(*indication, kCoNiReturnNetworkId), 2);
  EXPECT_EQ(GetReturn<BYTE>(*indication, kCoNiReturnNodeId), 9);
  EXPECT_TRUE(bus.Held());
  // The lock alone looks the same as that of a segmented transfer. The recorded thread marks a
  // routing, during which a new initiate of this thread belongs to the kept transfer; 0 means that
  // there is none.
  EXPECT_NE(bus.gateway->GetKeepLockThread(), 0u);

  // The routed initiate runs on the kept lock and ends the routing with its expedited answer.
  auto initiate = InitiateUpload(0x1000, 0);
  ASSERT_TRUE(bus.Run(*initiate));
  EXPECT_FALSE(bus.Held());
  EXPECT_EQ(bus.gateway->GetKeepLockThread(), 0u);

  // An answer naming another node is a stray frame.
  bus.fake.SetOption("nodeSilent", 1);
  // Specifier 7 and network 2 are right, but the node is 8 and not 9. HasSameMultiplexer accepts
  // any frame after an 0xE0 request, so the gateway has to compare the target on its own.
  bus.fake.AddAnswer(Frame(kAnswerCobId, {0xE0, 0x02, 0x00, 0x08}));
  auto other = Command(kCmdCoNetworkIndication, 30);
  Set<WORD>(*other, kCoNiNetworkId, 2);
  Set<BYTE>(*other, kCoNiNodeId, 9);
  EXPECT_FALSE(bus.Run(*other));
  EXPECT_EQ(ErrorCode(*other), kErrorCanOpenSdoResponseMissing);
  // A failed indication must leave neither the lock nor the recorded thread, or the next initiate
  // would run as part of a routing that was never set up.
  EXPECT_FALSE(bus.Held());
  EXPECT_EQ(bus.gateway->GetKeepLockThread(), 0u);
}

TEST_F(CANopenGatewayTest, AnotherThreadsInitiateWaitsForTheRoutedTransfer) {
  auto indication = Command(kCmdCoNetworkIndication);
  Set<WORD>(*indication, kCoNiNetworkId, 1);
  Set<BYTE>(*indication, kCoNiNodeId, 3);
  ASSERT_TRUE(bus.Run(*indication));
  ASSERT_TRUE(bus.Held());

  // The other thread is no keep-lock thread: it waits for the lock rather than running on it.
  auto other = std::async(std::launch::async, [this] {
    auto command = InitiateUpload(0x2000, 0);
    // Held is asked on the other thread, because it reports on the lock of the thread that calls
    // it.
    return bus.Run(*command) && !bus.Held();
  });
  // Runs on the lock kept since the indication. Its expedited answer releases it, and only then
  // can the other thread's initiate go on.
  auto routed = InitiateUpload(0x1000, 0);
  ASSERT_TRUE(bus.Run(*routed));
  EXPECT_FALSE(bus.Held());
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(other.get());

  // On the bus: indication, the routed initiate, then the other thread's.
  std::vector<WORD> initiates;
  for (const CanFrame& frame : bus.fake.Sent()) {
    // Byte 0 = 0x40 picks out the initiate uploads and leaves the indication with its 0xE0 aside.
    // The index is put together low byte first, the shift being done before the |.
    if (frame.data[0] == 0x40) initiates.push_back(static_cast<WORD>(frame.data[1] | frame.data[2] << 8));
  }
  EXPECT_EQ(initiates, (std::vector<WORD>{0x1000, 0x2000}));
}

TEST_F(CANopenGatewayTest, FrameServicesPutTheirFramesOnTheBus) {
  const std::size_t before = bus.fake.Sent().size();
  auto nmt = Command(kCmdCoSendNmtService);
  Set<BYTE>(*nmt, kCoNmtCommandSpecifier, 1);
  // The node id stays at its default 0, which in NMT addresses all nodes, so the fake node follows
  // the start command too.
  ASSERT_TRUE(bus.Run(*nmt));
  EXPECT_EQ(bus.fake.NmtState(), korvel::testing::kNmtOperational);

  auto can = Command(kCmdCoSendCanFrame);
  Set<DWORD>(*can, kCoCanCobId, 0x201);
  Set<BYTE>(*can, kCoCanLength, 8);
  can->SetParameterData(kCoCanData, "\x0A\x0B\x0C", 3);
  ASSERT_TRUE(bus.Run(*can));

  auto lss = Command(kCmdCoSendLssFrame);
  const Bytes ten{0x4C, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Ten bytes are passed, but a CAN frame holds eight. The rest is cut off, and the echo read
  // below has just the first eight.
  lss->SetParameterData(kCoLssData, ten.data(), 10);
  ASSERT_TRUE(bus.Run(*lss));
  // The node echoes the LSS request on the slave's COB-ID.
  auto read = Command(kCmdCoReadLssFrame);
  ASSERT_TRUE(bus.Run(*read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, kCoLssReturnData)), Bytes(ten.begin(), ten.begin() + 8));

  const std::vector<CanFrame> sent = bus.SentSince(before);
  // Three frames for four commands: reading an LSS frame sends nothing.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].id, 0u);
  EXPECT_EQ(sent[0].dlc, 2);
  EXPECT_EQ(Bytes(sent[0].data, sent[0].data + 2), (Bytes{0x01, 0x00}));
  EXPECT_EQ(sent[1].id, 0x201u);
  EXPECT_EQ(sent[1].dlc, 3);  // the data's length, not "length"
  EXPECT_EQ(sent[2].id, 0x7E5u);
  EXPECT_EQ(sent[2].dlc, 8);
  EXPECT_FALSE(bus.Held());
}

TEST_F(CANopenGatewayTest, RemoteRequestsAndReadsReportWhatDidNotCome) {
  // Node guarding answers a remote frame on 0x700 + node id.
  auto guard = Command(kCmdCoRequestCanFrame);
  // The remote frame carries no data; its length of 1 asks for the single byte that holds the
  // node's state.
  Set<DWORD>(*guard, kCoCanCobId, 0x700 + kFakeNodeId);
  Set<BYTE>(*guard, kCoCanLength, 1);
  ASSERT_TRUE(bus.Run(*guard)) << std::hex << ErrorCode(*guard);
  EXPECT_EQ(ToBytes(GetReturnBytes(*guard, kCoCanReturnData)), Bytes{korvel::testing::kNmtPreOperational});

  auto unanswered = Command(kCmdCoRequestCanFrame, 30);
  Set<DWORD>(*unanswered, kCoCanCobId, 0x123);
  // Puts old bytes into the return parameter, so that the check below shows a failed request
  // empties it and does not leave them to be taken for an answer.
  unanswered->SetReturnParameterData(kCoCanReturnData, "\x01\x02", 2);
  EXPECT_FALSE(bus.Run(*unanswered));
  EXPECT_EQ(ErrorCode(*unanswered), kErrorCanOpenRequestedFrameMissing);
  EXPECT_TRUE(ToBytes(GetReturnBytes(*unanswered, kCoCanReturnData)).empty());

  // "timeout" 0 tries one receive; the command's own time-out plays no part.
  auto read = Command(kCmdCoReadCanFrame, 100000);
  Set<DWORD>(*read, kCoCanCobId, 0x181);
  EXPECT_FALSE(bus.Run(*read));
  EXPECT_EQ(ErrorCode(*read), kErrorCanOpenFrameMissing);

  // No LSS request was sent in this test, so there is no echo to read, and the command has to run
  // into its own default time-out.
  auto lss = Command(kCmdCoReadLssFrame);
  EXPECT_FALSE(bus.Run(*lss));
  EXPECT_EQ(ErrorCode(*lss), kErrorCanOpenFrameMissing);
  EXPECT_FALSE(bus.Held());
}

TEST_F(CANopenGatewayTest, ForeignCommandsAreRefusedUntouched) {
  CCommand_PS_CANopen unknown;
  unknown.DefineCommand(kCmdCoInitiateSdoUpload);
  // The class and the layer stay right while the id becomes 7, which the vocabulary does not
  // define. The interface command below is the opposite case: a valid id on another layer.
  unknown.SetCommand(u"Other", kLayerProtocolStack, 7);
  EXPECT_FALSE(bus.Run(unknown));
  CCommand_I_CAN interfaceCommand;
  interfaceCommand.DefineCommand(kCmdCanTransmit);
  EXPECT_FALSE(bus.Run(interfaceCommand));
  EXPECT_FALSE(bus.gateway->ExecuteCommand(nullptr, &bus.manager, CGatewayPStoI::HandleArgument(bus.handle), 0));
  // A refused command keeps its idle status, so a caller can still offer it elsewhere or see that
  // it was never started.
  EXPECT_EQ(unknown.GetStatus(), kStatusIdle);
  EXPECT_EQ(interfaceCommand.GetStatus(), kStatusIdle);
  EXPECT_TRUE(bus.fake.Sent().empty());
}

TEST(CANopenGatewayCreationTest, OneGatewayPerInterfaceNameWithItsErrorProducer) {
  // The name asked for and the class name that errors of the resulting gateway are reported under.
  struct Case {
    const char16_t* name;
    const char16_t* producer;
  };
  // Letter case does not matter in the name asked for, but the producer's name keeps its fixed
  // spelling: "VECTOR" and "vector" both give GatewayCANopenToVector.
  for (const Case& c : {Case{u"NI", u"GatewayCANopenToNI"}, Case{u"ixxat", u"GatewayCANopenToIXXAT"},
                        Case{u"vector", u"GatewayCANopenToVector"}, Case{u"VECTOR", u"GatewayCANopenToVector"}}) {
    std::unique_ptr<CGatewayCANopenToI> gateway = CreateCANopenGateway(c.name);
    ASSERT_NE(gateway, nullptr);
    ASSERT_NE(gateway->GetErrorHandling()->GetProducer(), nullptr);
    EXPECT_EQ(gateway->GetErrorHandling()->GetProducer()->GetClassName(), c.producer);
    EXPECT_EQ(gateway->GetErrorHandling()->GetProducer()->GetLayerCode(), 2);
    // A clone is of the same class.
    std::unique_ptr<CGateway> clone(gateway->Clone());
    ASSERT_NE(clone, nullptr);
    // An error from a clone has to name the same producer, or its origin would depend on which
    // copy ran the command.
    EXPECT_EQ(clone->GetErrorHandling()->GetProducer()->GetClassName(), c.producer);
  }
  EXPECT_NE(dynamic_cast<CGatewayCANopenToVector*>(CreateCANopenGateway(u"vector").get()), nullptr);
  // Apart from letter case the whole name has to match: "Vector " fails for its trailing space and
  // "NI CAN" for what follows "NI".
  for (const char16_t* name : {u"NI CAN", u"", u"CAN", u"Vector ", u"RS232"}) {
    EXPECT_EQ(CreateCANopenGateway(name), nullptr);
  }
  // The lists are compared in order, so rearranging the names fails here as well as adding or
  // dropping one.
  EXPECT_EQ(CANopenInterfaceNames(), (NameList{u"NI", u"IXXAT", u"Vector"}));
  EXPECT_EQ(CANopenDeviceNames(), (NameList{u"LIRAK", u"LIRAK2", u"LIRAK P", u"LIRAK2 P"}));
}

}  // namespace
