// The DRIVE 2 gateway's multi-step commands against a drive that fails at each step in turn: the real
// device layer and serial V2 stack, and the object dictionary model behind a pseudo-terminal. Whichever
// access fails, the command fails with the device's code and nothing after that access is sent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/od_model/ObjectDictionaryModel.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

// Takes commands of the DRIVE 2 gateway one at a time and checks what reaches the device when one
// access goes wrong. MakeCommand turns a list of Value entries into a command, the fixture's Run
// sends it down the road, and model_ answers each request and journals the access. The tests work
// on that one model, so a run first defines its objects, then clears the journal, then arms the
// failure, and only then starts. The main test derives its failing runs from the journal of a run
// without a fault; the others cover the one tolerated failure, refusal codes, short reads and the
// error history.
struct Value {
  const char16_t* name;
  std::uint32_t type;
  // Number of bytes handed over from value, not a limit on it. The octet parameter of the write
  // command has width 0 here because its bytes are set separately afterwards.
  std::uint32_t width;
  std::uint32_t value;
};

// The position in the list becomes the parameter index, so the entries must stand in the order the
// handler expects. The returns made here have the type kTypeUInt32; a test that needs another
// return type passes 0 and adds its returns itself.
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, const std::vector<Value>& parameters,
                                          std::uint32_t returns) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    command->AddParameter(i, parameters[i].name, parameters[i].type);
    // Takes the first width bytes of the 32-bit value, which on a little-endian host are its low
    // ones: 1000 with width 2 goes out as E8 03.
    command->SetParameterData(i, &parameters[i].value, parameters[i].width);
  }
  for (std::uint32_t i = 0; i < returns; ++i) command->AddReturnParameter(i, u"r", kTypeUInt32);
  return command;
}

// A command that ended without an error gives 0, which the homing test relies on when a failure is
// passed over.
std::uint32_t ErrorCodeOf(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error.GetErrorCode();
}

// Copying the bytes keeps the bit pattern and lets a float travel in the integer field of Value;
// 0.125F becomes 0x3E000000. A plain conversion would give 0.
std::uint32_t FloatBits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// googletest builds a new fixture object for each test, so a test starts with a fresh model.
// Within one test the model keeps its values, armed failures and journal from run to run.
class Drive2Faults : public korvel::testing::GatewayOnV2Terminal<CGatewayDrive2ToLirak2> {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    // The callback captures this and answers from model_, so what a test changes in the model
    // between two runs holds from the next request on.
    ASSERT_TRUE(OpenRoad(u"LIRAK2", [this](const V2Message& request) { return model_.AnswerLirak2V2(request); }));
  }

  ObjectDictionaryModel model_;
};

// The same code is armed at every step. The command must report exactly this value, so a code
// raised by the gateway itself would show as a difference.
constexpr std::uint32_t kFault = korvel::testing::kOdObjectDoesNotExist;

// One command with the device it meets. The length of accesses also sets the number of failing
// runs: the six accesses of SetHomingParameter give six further runs, each ending one access
// later.
struct Case {
  const char* name;
  std::uint32_t id;
  std::vector<Value> parameters;
  std::uint32_t returns;
  std::function<void(ObjectDictionaryModel&)> drive;  // the device every run starts from
  std::vector<OdAccess> accesses;                     // of the run without a fault
};

// Return i has to be filled by access i for the check at the end of the inner loop to hold.
// GetVersion, the one case here with returns, keeps to that with four reads for four returns.
TEST_F(Drive2Faults, EveryFailingStepEndsTheCommandWithTheDevicesCode) {
  // The list is copied: the array behind an initializer list ends with the full expression.
  const auto objects = [](std::initializer_list<std::tuple<WORD, BYTE, std::size_t, std::uint64_t>> items) {
    return [list = std::vector(items)](ObjectDictionaryModel& model) {
      for (const auto& [index, sub, width, value] : list) model.Define(index, sub, width, value);
    };
  };
  // Some written values are derived. SSI data bits 12 and 13 share a word, 12 << 8 | 13 = 0x0C0D,
  // and the polarity sets bit 2, 0x0001 to 0x0005. The scaling 0.125 goes out as 125 with the
  // exponent byte 0xFD, which is -3. Marker function 3 sets bit 3, so 0x0001 becomes 0x0009.
  // Switching the triggers off clears the low four bits of 0x001F and bit 1 of 0x0003.
  const Case cases[] = {
      {"SetHomingParameter",
       0x200062,
       {{u"acc", kTypeUInt32, 4, 1000},
        {u"switch", kTypeUInt32, 4, 200},
        {u"index", kTypeUInt32, 4, 20},
        {u"offset", kTypeInt32, 4, 0xFFFFFFF6},
        {u"threshold", kTypeUInt16, 2, 500},
        {u"home", kTypeInt32, 4, 7}},
       0,
       objects({{0x609A, 0, 4, 0},
                {0x6099, 1, 4, 0},
                {0x6099, 2, 4, 0},
                {0x607C, 0, 4, 0},
                {0x2080, 0, 2, 0},
                {0x2081, 0, 4, 0}}),
       {OdWrite(0x609A, 0, 4, 1000), OdWrite(0x6099, 1, 4, 200), OdWrite(0x6099, 2, 4, 20),
        OdWrite(0x607C, 0, 4, 0xFFFFFFF6), OdWrite(0x2080, 0, 2, 500), OdWrite(0x2081, 0, 4, 7)}},
      {"ActivateAnalogVelocitySetpoint",
       0x200202,
       {{u"input", kTypeUInt16, 2, 1}, {u"scaling", kTypeFloat, 4, FloatBits(0.125F)}, {u"offset", kTypeInt32, 4, 9}},
       0,
       objects({{0x207B, 1, 2, 15}, {0x2302, 1, 2, 0}, {0x2302, 2, 4, 0}, {0x2302, 3, 1, 0}}),
       {OdWrite(0x207B, 1, 2, 1), OdWrite(0x2302, 3, 1, 0xFD), OdWrite(0x2302, 1, 2, 125), OdWrite(0x2302, 2, 4, 9)}},
      {"SetSsiAbsEncoderParameter",
       0x200048,
       {{u"rate", kTypeUInt16, 2, 1000},
        {u"multi", kTypeUInt16, 2, 12},
        {u"single", kTypeUInt16, 2, 13},
        {u"inverted", kTypeBool, 4, 1}},
       0,
       objects({{0x2211, 1, 2, 0}, {0x2211, 2, 2, 0}, {0x2210, 4, 2, 0x0001}}),
       {OdWrite(0x2211, 1, 2, 1000), OdWrite(0x2211, 2, 2, 0x0C0D), OdRead(0x2210, 4, 2, 0x0001),
        OdWrite(0x2210, 4, 2, 0x0005)}},
      {"GetVersion",
       0x21,
       {},
       4,
       objects({{0x2003, 1, 2, 0x0101}, {0x2003, 2, 2, 0x0202}, {0x2003, 3, 2, 0x0303}, {0x2003, 4, 2, 0x0404}}),
       {OdRead(0x2003, 2, 2, 0x0202), OdRead(0x2003, 1, 2, 0x0101), OdRead(0x2003, 3, 2, 0x0303),
        OdRead(0x2003, 4, 2, 0x0404)}},
      {"MoveToPosition",
       0x200123,
       {{u"target", kTypeInt32, 4, 5000}, {u"absolute", kTypeBool, 4, 1}, {u"immediately", kTypeBool, 4, 1}},
       0,
       objects({{0x607A, 0, 4, 0}}),
       {OdWrite(0x607A, 0, 4, 5000), OdWrite(0x6040, 0, 2, 0x003F)}},
      {"FindHome",
       0x200060,
       {{u"method", kTypeInt8, 1, 35}},
       0,
       objects({{0x6098, 0, 1, 0}}),
       {OdWrite(0x6098, 0, 1, 35), OdWrite(0x6040, 0, 2, 0x000F), OdRead(0x6040, 0, 2, 0x000F),
        OdWrite(0x6040, 0, 2, 0x001F)}},
      {"ActivatePositionMarker",
       0x200092,
       {{u"input", kTypeUInt16, 2, 1}, {u"polarity", kTypeBool, 4, 1}},
       0,
       objects({{0x2070, 1, 2, 0}, {0x2071, 2, 2, 0x0001}, {0x2071, 3, 2, 0}, {0x2071, 4, 2, 0}}),
       {OdWrite(0x2070, 1, 2, 3), OdRead(0x2071, 2, 2, 0x0001), OdWrite(0x2071, 2, 2, 0x0009), OdRead(0x2071, 3, 2, 0),
        OdWrite(0x2071, 3, 2, 0x0008), OdRead(0x2071, 4, 2, 0), OdWrite(0x2071, 4, 2, 0x0008)}},
      {"DisableAllTrigger",
       0x20003,
       {},
       0,
       objects({{0x2011, 0, 2, 0x001F}, {0x2010, 0, 2, 0x0003}}),
       {OdRead(0x2011, 0, 2, 0x001F), OdWrite(0x2011, 0, 2, 0x0010), OdRead(0x2010, 0, 2, 0x0003),
        OdWrite(0x2010, 0, 2, 0x0001)}},
      // From switch on disabled, with a drive that shows each new state on the second look.
      {"SetEnableState",
       0x200177,
       {},
       0,
       [](ObjectDictionaryModel& model) {
         model.SetStatusword(0x0240);
         // With a delay of 1, the first look after 0x0006 still shows 0x0240 and the second shows
         // 0x0221. The repeated reads of the state waits thus enter the journal and become failing
         // steps too. The last write, 0x010F, needs one look because 0x0227 already holds.
         model.SetStateDelay(1);
       },
       {OdRead(0x6041, 0, 2, 0x0240), OdWrite(0x6040, 0, 2, 0x0006), OdRead(0x6041, 0, 2, 0x0240),
        OdRead(0x6041, 0, 2, 0x0221), OdWrite(0x6040, 0, 2, 0x000F), OdRead(0x6041, 0, 2, 0x0221),
        OdRead(0x6041, 0, 2, 0x0227), OdWrite(0x6040, 0, 2, 0x010F), OdRead(0x6041, 0, 2, 0x0227)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.drive(model_);
    model_.ClearJournal();
    auto whole = MakeCommand(c.id, c.parameters, c.returns);
    ASSERT_TRUE(Run(*whole)) << std::hex << ErrorCodeOf(*whole);
    // An assertion and not an expectation: the steps below are counted along c.accesses, so they
    // mean nothing if the run without a fault went another way.
    ASSERT_EQ(model_.Journal(), c.accesses);

    for (std::size_t step = 1; step <= c.accesses.size(); ++step) {
      SCOPED_TRACE(step);
      // Puts the objects back before each run. Without it the SSI case would read 0x0005, left by
      // the previous run, where its journal expects 0x0001.
      c.drive(model_);
      model_.ClearJournal();
      // Steps count from 1: the first step - 1 accesses succeed and access number step fails.
      model_.FailAfter(step, kFault);
      auto command = MakeCommand(c.id, c.parameters, c.returns);
      EXPECT_FALSE(Run(*command));
      EXPECT_EQ(command->GetStatus(), 2);
      EXPECT_EQ(ErrorCodeOf(*command), kFault);
      // The journal must end with the failing access. For step 2 of FindHome these are the write
      // of 0x6098 and the refused write of 0x000F; any retry or later access would make it longer.
      std::vector<OdAccess> expected(c.accesses.begin(), c.accesses.begin() + static_cast<std::ptrdiff_t>(step));
      // A refused write is journalled with what was sent, a refused read with nothing.
      expected.back().code = kFault;
      if (!expected.back().write)
        expected.back() = {false, expected.back().index, expected.back().subIndex, 0, 0, kFault};
      EXPECT_EQ(model_.Journal(), expected);
      // A getter still answers every return, 0 from the failing read on.
      for (std::uint32_t i = static_cast<std::uint32_t>(step) - 1; i < c.returns; ++i) {
        // When the third read of GetVersion fails, returns 2 and 3 must be 0 and still have a
        // length, so the caller finds a number there and not an empty buffer.
        EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)), 0u) << i;
        EXPECT_GT(command->GetReturnParameterLength(i), 0u) << i;
      }
    }
  }
}

TEST_F(Drive2Faults, OnlyTheCurrentThresholdMayFailAmongTheHomingParameters) {
  // Controllers without a current threshold for homing still answer the rest: a failure there is passed
  // over, any other ends the command.
  const std::vector<std::pair<WORD, BYTE>> reads{{0x609A, 0}, {0x6099, 1}, {0x6099, 2},
                                                 {0x607C, 0}, {0x2080, 0}, {0x2081, 0}};
  for (std::size_t step = 1; step <= reads.size(); ++step) {
    SCOPED_TRACE(step);
    // Object i holds 10 + i, so a value that lands in the wrong return is noticed. The threshold,
    // entry 4, is the only one of 2 bytes.
    for (std::size_t i = 0; i < reads.size(); ++i)
      model_.Define(reads[i].first, reads[i].second, i == 4 ? 2 : 4, 10 + i);
    model_.ClearJournal();
    model_.FailAfter(step, kFault);
    auto command = MakeCommand(0x200061, {}, 6);
    // The steps count from 1 and the threshold stands at index 4, so it is the fifth access.
    const bool passedOver = step == 5;
    EXPECT_EQ(Run(*command), passedOver);
    EXPECT_EQ(ErrorCodeOf(*command), passedOver ? 0u : kFault);
    EXPECT_EQ(model_.Journal().size(), passedOver ? reads.size() : step);
    for (std::uint32_t i = 0; i < reads.size(); ++i) {
      // With step 3, returns 0 and 1 hold 10 and 11 and the rest are 0. With step 5 only return 4
      // is 0, and return 5 holds 15 because reading went on.
      const bool read = passedOver ? i != 4 : i + 1 < step;
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)), read ? 10 + i : 0u) << i;
    }
  }
}

TEST_F(Drive2Faults, DeviceRefusalsAndShortReadsComeUpAsTheDeviceAnswered) {
  using korvel::testing::OdRight;
  model_.Define(0x4001, 0, 2, 0x1234, OdRight::WriteOnly);
  model_.Define(0x4002, 0, 2, 0x1234);
  model_.Refuse(0x4002, 0, 0x06090030, true);
  std::vector<BYTE> twenty(20);
  for (std::size_t i = 0; i < twenty.size(); ++i) twenty[i] = static_cast<BYTE>(i + 1);
  model_.DefineBytes(0x4003, 0, twenty);
  // The object holds 20 bytes but a read delivers just 12, so the short answer comes from the
  // device and not from the object's size.
  model_.DeliverShort(0x4003, 0, 12);

  const auto get = [](WORD index, DWORD count) {
    auto command = MakeCommand(
        0x10001, {{u"i", kTypeUInt16, 2, index}, {u"s", kTypeUInt8, 1, 0}, {u"n", kTypeUInt32, 4, count}}, 0);
    command->AddReturnParameter(0, u"data", kTypeOctets);
    command->AddReturnParameter(1, u"nbOfBytesRead", kTypeUInt32);
    return command;
  };
  const auto set = [](WORD index, const std::vector<BYTE>& data) {
    auto command = MakeCommand(0x10002,
                               {{u"i", kTypeUInt16, 2, index},
                                {u"s", kTypeUInt8, 1, 0},
                                {u"d", kTypeOctets, 0, 0},
                                {u"n", kTypeUInt32, 4, static_cast<std::uint32_t>(data.size())}},
                               1);
    // A Value carries at most 32 bits, so the real bytes replace the empty entry at index 2. The
    // count parameter was already taken from the same vector, so the two agree.
    command->SetParameterData(2, data.data(), static_cast<std::uint32_t>(data.size()));
    return command;
  };
  struct Row {
    const char* name;
    std::unique_ptr<CCommand_VCS> command;
    std::uint32_t code;
  };
  // The missing object is read twice, once with 2 bytes and once with 150, because the long read
  // takes the segmented road and must bring up the same code.
  Row rows[] = {
      {"missing object", get(0x4000, 2), korvel::testing::kOdObjectDoesNotExist},
      {"write-only object read", get(0x4001, 2), korvel::testing::kOdWriteOnly},
      {"read-only statusword written", set(0x6041, {0x27, 0x02}), korvel::testing::kOdReadOnly},
      {"value refused", set(0x4002, {0xFF, 0xFF}), 0x06090030},
      {"segmented read of a missing object", get(0x4000, 150), korvel::testing::kOdObjectDoesNotExist},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(Run(*row.command));
    EXPECT_EQ(row.command->GetStatus(), 2);
    EXPECT_EQ(ErrorCodeOf(*row.command), row.code);
  }
  // Refused writes leave the stored values alone: 0x1234 and not 0xFFFF, and the statusword still
  // at the value the model starts with.
  EXPECT_EQ(model_.Value(0x4002, 0), 0x1234u);
  EXPECT_EQ(model_.Value(0x6041, 0), 0x0240u);

  // A read that delivers fewer bytes than asked: the asked length, a zero tail, the count delivered.
  auto shortRead = get(0x4003, 150);
  model_.ClearJournal();
  ASSERT_TRUE(Run(*shortRead)) << std::hex << ErrorCodeOf(*shortRead);
  std::vector<BYTE> expected(twenty.begin(), twenty.begin() + 12);
  expected.resize(150, 0);
  EXPECT_EQ(ToBytes(GetReturnBytes(*shortRead, 0)), expected);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*shortRead, 1)), 12u);
  ASSERT_EQ(model_.Journal().size(), 1u);
  // The journal notes the 12 bytes delivered, not the 150 asked for; the zero tail is added above
  // the device.
  EXPECT_EQ(model_.Journal()[0].width, 12u);

  // A segmented write is one access of its whole length.
  const std::vector<BYTE> long150(150, 0xA5);
  auto write = set(0x4003, long150);
  model_.ClearJournal();
  ASSERT_TRUE(Run(*write)) << std::hex << ErrorCodeOf(*write);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*write, 0)), 150u);
  EXPECT_EQ(model_.Get(0x4003, 0), long150);
  // A journal entry has 64 bits for the value, so a write of 150 bytes shows eight of its 0xA5
  // bytes. The whole content is compared through Get just before.
  EXPECT_EQ(model_.Journal(), (std::vector<OdAccess>{OdWrite(0x4003, 0, 150, 0xA5A5A5A5A5A5A5A5ull)}));
}

TEST_F(Drive2Faults, ErrorHistoryIsReadNewestFirstAndClearFaultEmptiesIt) {
  // Pushed in order of time, so 0x8110, the later one, has to come back as entry 1.
  model_.PushError(0x5530);
  model_.PushError(0x8110);
  model_.SetStatusword(0x0208);
  auto count = MakeCommand(0x12, {}, 0);
  count->AddReturnParameter(0, u"nbOfDeviceError", kTypeUInt8);
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 2u);
  for (const auto& [entry, code] : {std::pair<std::uint32_t, std::uint32_t>{1, 0x8110}, {2, 0x5530}}) {
    auto read = MakeCommand(0x13, {{u"errorNumber", kTypeUInt8, 1, entry}}, 1);
    ASSERT_TRUE(Run(*read)) << std::hex << ErrorCodeOf(*read);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 0)), code);
  }
  model_.ClearJournal();
  auto clear = MakeCommand(0x200170, {}, 0);
  ASSERT_TRUE(Run(*clear)) << std::hex << ErrorCodeOf(*clear);
  EXPECT_EQ(model_.Journal(), (std::vector<OdAccess>{OdWrite(0x6040, 0, 2, 0x0080), OdWrite(0x1003, 0, 1, 0)}));
  EXPECT_EQ(model_.Value(0x6041, 0), 0x0240u);
  // Runs the same command object again: its return held 2 from the first run and has to be
  // overwritten with 0.
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 0u);
  EXPECT_FALSE(model_.Get(0x1003, 1).has_value());
}

}  // namespace
