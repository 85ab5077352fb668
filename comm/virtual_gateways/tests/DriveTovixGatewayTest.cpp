// "DRIVE" on a "LIRAK P" through the real device command set manager, whose device gateway is a
// controller of the tests answering the Tovix device commands in-process: one object dictionary per port
// and node, an access journal of every object read and write in order, and a drive whose statusword
// follows the controlword as a CiA 402 state machine does (or stays where it is, for the waits that time out).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/DriveCommands.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/DeviceOnTerminal.h"
#include "testing/support/ByteValues.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using Bytes = std::vector<BYTE>;
using korvel::system::ManualClock;
using Key = std::tuple<BYTE, BYTE, WORD, BYTE>;  // port, node, index, sub-index

// "R 6041/0" or "W 6040/0 = 000F" (the value as the little-endian number it carries).
std::string Entry(char op, WORD index, BYTE sub, const Bytes* value, const std::string& where = "") {
  // The longest text that goes in here is a letter, a space, four index digits, a slash and a
  // sub-index of up to three digits, ten characters in all. The same buffer then takes each value
  // byte, which is why its contents are copied into entry first.
  char text[32];
  std::snprintf(text, sizeof text, "%c %04X/%u", op, index, sub);
  std::string entry = text + where;
  if (value != nullptr) {
    entry += " = ";
    // Runs from the last byte to the first, so the low byte ends up on the right: {0xD0, 0x07}
    // prints as 07D0. Two digits per byte make the width visible, so comparing journals also
    // checks how many bytes were written: FD is one byte, 0005 is two.
    for (auto it = value->rbegin(); it != value->rend(); ++it) {
      std::snprintf(text, sizeof text, "%02X", *it);
      entry += text;
    }
  }
  return entry;
}

// Shared by the test and the gateways made for it. The factory lambdas hand the same shared
// pointer to each ControllerGateway they create, so a test can prepare objects before a command
// runs and read the journal afterwards, whichever gateway instance did the work.
struct Controller {
  std::mutex lock;
  // A key that is absent is an object the device does not have. Answer looks with contains before
  // it indexes, because operator[] would create the object and a missing one could then no longer
  // be told from an empty one.
  std::map<Key, Bytes> objects;
  // Looked up before objects, so an object that exists can still be refused with a chosen code.
  // The entry stays until a test replaces the map, so tests that loop over rows assign it anew for
  // each row.
  std::map<Key, std::uint32_t> refusals;  // objects the device answers with this code
  std::vector<std::string> journal;       // object accesses of port 1, node 2 (others are prefixed)
  // The port and the payload of what was sent: the two parameter bytes of an NMT service, or the
  // data of a CAN frame. Commands that read or request frames leave no entry here.
  std::vector<std::pair<BYTE, Bytes>> frames;
  // Counts each command that reaches Answer, refused ones and frames included, where the journal
  // holds object accesses alone. Zero therefore proves that the gateway gave up before it asked
  // the device for anything.
  std::size_t traffic = 0;
  bool stuck = false;  // the drive does not follow its controlword

  // Runs after the written value has been stored and lets a controlword write move the statusword
  // in the same dictionary. With stuck set the write still succeeds and is still journaled, but
  // the statusword stays, which is what makes a wait run out.
  void Drive(const Key& k, const Bytes& value) {
    if (!stuck) korvel::testing::FollowControlword(objects, k, value, true);
  }
};

// Plays the device side of the road. The gateway under test turns a DRIVE command into device
// commands, and these end in Answer, which works on the shared Controller and fills in the result
// in the command itself.
class ControllerGateway : public korvel::testing::SharedStateDouble<ControllerGateway, Controller> {
 public:
  // Made with the device settings the handle may set, or without: a command names its route itself.
  using SharedStateDouble::SharedStateDouble;

  // Journals an object access first, then decides on it: a refusal set by the test, then a missing
  // object, then success. Because of that order a refused access is still the last entry of the
  // journal, which the tests on stopped sequences rely on.
  bool Answer(CCommandRoot* command, Controller& c) {
    ++c.traffic;
    // Parameter 0 is the port in the object commands and the frame commands alike, so it is
    // decoded ahead of the switch.
    const BYTE port = static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 0)));
    // The object commands carry index, sub-index and node as parameters 1, 2 and 3, while Key puts
    // the node before the index. For frame commands these parameters mean something else, so key
    // is used in the read and write cases alone.
    const Key key{port, static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 3))),
                  static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                  static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)))};
    // Port 1 and node 2 is the route of the fixture's commands and gets no suffix, which keeps the
    // expected journals short. Another route shows up as text: port 3 and node 4 give "@3.4", so a
    // command sent to the wrong place fails the comparison.
    const std::string where =
        port == 1 && std::get<1>(key) == 2 ? "" : "@" + std::to_string(port) + "." + std::to_string(std::get<1>(key));
    // Only the low 16 bits choose the case, so whatever the id carries above them does not matter
    // here.
    switch (command->GetCommandId() & 0xFFFF) {
      case kDcsReadObject:
        c.journal.push_back(Entry('R', std::get<2>(key), std::get<3>(key), nullptr, where));
        if (c.refusals.contains(key)) return Refuse(*command, c.refusals[key]);
        if (!c.objects.contains(key)) return Refuse(*command, kDeviceObjectMissing);
        // The data goes into return value 1 with the length the object holds, not a length the
        // caller asked for.
        SetReturnBytes(*command, 1, c.objects[key]);
        return Succeed(*command);
      case kDcsWriteObject: {
        // The write command has the data in parameter 4, behind port, index, sub-index and node.
        const Bytes value = ToBytes(GetBytes(*command, 4));
        c.journal.push_back(Entry('W', std::get<2>(key), std::get<3>(key), &value, where));
        if (c.refusals.contains(key)) return Refuse(*command, c.refusals[key]);
        // A write never creates an object. A test that expects a write to succeed has to put the
        // object into the dictionary first, even if the old value is of no interest.
        if (!c.objects.contains(key)) return Refuse(*command, kDeviceObjectMissing);
        // Replaces the whole value, length included. It is stored before Drive runs, so the
        // dictionary already holds the new controlword when the statusword follows it.
        c.objects[key] = value;
        c.Drive(key, value);
        return Succeed(*command);
      }
      case kDcsSendNMTService:
        // Parameters 1 and 2 are cut to one byte each and kept in that order, so values of 2 and
        // 0x81 are recorded as {2, 0x81}.
        c.frames.emplace_back(port, Bytes{static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                                          static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)))});
        return Succeed(*command);
      case kDcsSendCANFrame: c.frames.emplace_back(port, ToBytes(GetBytes(*command, 3))); return Succeed(*command);
      case kDcsRequestCANFrame:
      // Two bytes come back however many were asked for. A longer result seen by a test was
      // therefore padded by the gateway under test.
      case kDcsReadCANFrame: SetReturnBytes(*command, 1, std::vector<BYTE>{0x11, 0x22}); return Succeed(*command);
      case kDcsReadLSSFrame:
        SetReturnBytes(*command, 1, std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8});
        return Succeed(*command);
      default: return Refuse(*command, 0x05040001);
    }
  }
};

// A parameter: its type code and value (octet strings are given separately).
struct Arg {
  std::uint32_t type;
  // Holds the bit pattern in the low bytes, so negative numbers are written as two's complement of
  // the parameter's width: 0xFF9C in an I16 is -100, 0xFD in an I8 is -3.
  std::uint64_t value;
};

// Opens the road to the test controller, fills the dictionary of port 1, node 2, and builds
// commands addressed there. The tests then run a command and compare three things: its result, its
// error code and the journal.
class DriveTovix : public korvel::testing::GatewayOnDouble<CGatewayDriveToTovix> {
 protected:
  void SetUp() override {
    // The lambda may run more than once. Each gateway it returns gets the same controller_, so the
    // state does not depend on how many are made.
    ASSERT_TRUE(road_.Open(u"LIRAK P", u"INFOTEAM SERIAL", [this] { return new ControllerGateway(controller_); }));
    handle_ = road_.Handle();
    // Waits inside the gateway are measured on this clock, which the time-out tests read before
    // and after a command. The limits they check are simulated milliseconds, not time spent by the
    // test run.
    gateway_.SetWaitClock(&clock_);
    // The drive's dictionary: objects of 1, 2 and 4 bytes.
    korvel::testing::FillHeld(
        {
            {0x1000, {0}, 4},    {0x1001, {0}, 1},       {0x1003, {0}, 1},          {0x1003, {1, 2}, 4},
            {0x1010, {1}, 4},    {0x1011, {1}, 4},       {0x5003, {1, 2, 3, 4}, 2}, {0x60FB, {1, 2, 3}, 2},
            {0x60F9, {1, 2}, 2}, {0x60F6, {1, 2}, 2},    {0x6402, {0}, 2},          {0x6410, {1, 2, 5}, 2},
            {0x6410, {3}, 1},    {0x2210, {1, 2}, 2},    {0x2030, {0}, 2},          {0x6098, {0}, 1},
            {0x6040, {0}, 2},    {0x609A, {0}, 4},       {0x6099, {1, 2}, 4},       {0x607C, {0}, 4},
            {0x2080, {0}, 2},    {0x2081, {0}, 4},       {0x2070, {1, 3}, 2},       {0x2071, {1, 2, 3, 4}, 2},
            {0x2079, {2}, 2},    {0x2078, {1, 2, 3}, 2}, {0x207C, {1, 2}, 2},       {0x6078, {0}, 2},
            {0x6064, {0}, 4},    {0x606C, {0}, 4},       {0x2062, {0}, 4},          {0x6081, {0}, 4},
            {0x6083, {0}, 4},    {0x6084, {0}, 4},       {0x607A, {0}, 4},          {0x60FF, {0}, 4},
            {0x6061, {0}, 1},    {0x6060, {0}, 1},       {0x206B, {0}, 4},
        },
        [this](WORD index, BYTE sub, Bytes value) { Set(index, sub, std::move(value)); });
    // The statusword is not part of the table above, so it is set here. The low byte comes first:
    // {0x27, 0x04} is 0x0427, with the state in 0x27 and bit 10 set by the 0x04.
    Set(0x6041, 0, {0x27, 0x04});  // operation enabled, target reached
  }
  void TearDown() override { road_.Close(); }

  // A DRIVE command addressed to node 2 on port 1 (no port when `port` is empty).
  std::unique_ptr<CCommand_VCS_Drive> Command(std::uint32_t id, const std::vector<Arg>& parameters,
                                              const std::vector<std::uint32_t>& returns,
                                              std::optional<BYTE> port = BYTE{1}) {
    // The kind's own definition where it has one (its parameter widths checked against the test's),
    // else a command built by id.
    auto command = std::make_unique<CCommand_VCS_Drive>();
    // A defined command brings its own parameters and returns, so the returns list given by the
    // test has an effect only when this is false.
    const bool defined = command->DefineCommand(id);
    if (!defined) command->SetCommand(u"Command", 4, id);
    for (std::uint32_t i = 0; i < parameters.size(); ++i) {
      // A command built by id has no parameters yet, so each one must be added before its data can
      // be set.
      if (!defined) command->AddParameter(i, u"p", parameters[i].type);
      // Octet strings have no fixed width and no room in Arg. The parameter exists after this call
      // but stays without data until the test sets it on the returned command.
      if (parameters[i].type == kTypeOctets) continue;
      Bytes bytes(WidthOf(parameters[i].type));
      if (defined) {
        // An EXPECT and not an ASSERT, since gtest's fatal assertions return without a value and
        // do not compile in a function that returns a pointer. A wrong width is reported and the
        // command is still built.
        EXPECT_EQ(command->GetParameterLength(i), bytes.size()) << "parameter " << i << " of " << std::hex << id;
      }
      // Splits the number into bytes with the lowest first, independent of the host's byte order:
      // 0x07D0 as U16 becomes D0, 07.
      for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<BYTE>(parameters[i].value >> (8 * b));
      command->SetParameterData(i, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    if (!defined) {
      for (std::uint32_t i = 0; i < returns.size(); ++i) command->AddReturnParameter(i, u"r", returns[i]);
    }
    // The route travels with the command itself, as a device layer with the node and, if given,
    // the port. This is why the fixture's gateways can be made without device settings.
    CLayerParameterStack layers;
    CLayerParameterSet device(3);
    const BYTE node = 2;
    device.AddEntryWithValue(u"NodeId", &node, 1, kTypeUInt8);
    // With an empty port the entry is left out altogether instead of being set to zero, so the
    // gateway sees a route that names no port.
    if (port) device.AddEntryWithValue(u"PortNumber", &*port, 1, kTypeUInt8);
    layers.Push(device);
    command->SetLayerParameterStack(layers);
    return command;
  }
  // Creates the object or replaces it, length included, without a journal entry. It can also bring
  // back an object that an earlier row erased.
  void Set(WORD index, BYTE sub, Bytes value) { controller_->objects[Key{1, 2, index, sub}] = std::move(value); }
  // The low byte of the statusword, which holds the state. It needs 0x6041 to be in the dictionary
  // with at least one byte, as SetUp leaves it.
  BYTE State() { return controller_->objects[Key{1, 2, 0x6041, 0}][0]; }

  std::shared_ptr<Controller> controller_ = std::make_shared<Controller>();
};

constexpr std::uint32_t U8 = kTypeUInt8, U16 = kTypeUInt16, U32 = kTypeUInt32, I8 = kTypeInt8, I16 = kTypeInt16,
                        I32 = kTypeInt32, B = kTypeBool;

TEST_F(DriveTovix, EveryCommandReachesItsObjectsInOrderAndReturnsWhatItRead) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<Arg> parameters;
    std::vector<std::uint32_t> returns;
    // The exact accesses, in order and with their widths. The four MoveToPosition rows show how
    // the controlword is put together: 001F for an absolute move, 0x20 more for immediately
    // (003F), 0x40 more for relative (005F), and both for 007F.
    std::vector<std::string> journal;
  } rows[] = {
      {"ClearDeviceErrors", 0x11, {}, {}, {"W 6040/0 = 0080"}},
      {"GetNbOfDeviceErrors", 0x12, {}, {U8}, {"R 1003/0"}},
      {"GetDeviceErrorCode reads the sub-index it is given", 0x13, {{U8, 2}}, {U32}, {"R 1003/2"}},
      {"GetVersion", 0x21, {}, {U16, U16, U16, U16}, {"R 5003/2", "R 5003/1", "R 5003/3", "R 5003/4"}},
      {"GetDeviceType", 0x22, {}, {U32}, {"R 1000/0"}},
      {"Store", 0x10004, {}, {}, {"W 1010/1 = 65766173"}},
      {"Store (0x30)", 0x30, {}, {}, {"W 1010/1 = 65766173"}},
      {"Restore", 0x10003, {}, {}, {"W 1011/1 = 64616F6C"}},
      {"Restore (0x31)", 0x31, {}, {}, {"W 1011/1 = 64616F6C"}},
      {"SetPositionRegulatorGain",
       0x100001,
       {{U16, 1}, {U16, 2}, {U16, 3}},
       {},
       {"W 60FB/1 = 0001", "W 60FB/2 = 0002", "W 60FB/3 = 0003"}},
      {"GetPositionRegulatorGain", 0x100002, {}, {U16, U16, U16}, {"R 60FB/1", "R 60FB/2", "R 60FB/3"}},
      {"SetVelocityRegulatorGain", 0x100005, {{U16, 4}, {U16, 5}}, {}, {"W 60F9/1 = 0004", "W 60F9/2 = 0005"}},
      {"GetVelocityRegulatorGain", 0x100006, {}, {U16, U16}, {"R 60F9/1", "R 60F9/2"}},
      {"SetCurrentRegulatorGain", 0x100007, {{U16, 6}, {U16, 7}}, {}, {"W 60F6/1 = 0006", "W 60F6/2 = 0007"}},
      {"GetCurrentRegulatorGain", 0x100008, {}, {U16, U16}, {"R 60F6/1", "R 60F6/2"}},
      {"GetMotorParameter",
       0x100020,
       {},
       {U16, U16, U16, U8, U16},
       {"R 6402/0", "R 6410/1", "R 6410/2", "R 6410/3", "R 6410/5"}},
      {"SetMotorParameter",
       0x100021,
       {{U16, 10}, {U16, 2000}, {U16, 4000}, {U8, 4}, {U16, 70}},
       {},
       {"W 6402/0 = 000A", "W 6410/1 = 07D0", "W 6410/2 = 0FA0", "W 6410/3 = 04", "W 6410/5 = 0046"}},
      {"SetEncoderParameter", 0x100030, {{U16, 500}, {U16, 1}}, {}, {"W 2210/1 = 01F4", "W 2210/2 = 0001"}},
      {"GetEncoderParameter", 0x100031, {}, {U16, U16}, {"R 2210/1", "R 2210/2"}},
      {"GetCurrentMust", 0x100040, {}, {I16}, {"R 2030/0"}},
      {"SetCurrentMust", 0x100041, {{I16, 0xFF9C}}, {}, {"W 2030/0 = FF9C"}},
      {"FindHome", 0x100060, {{I8, 0xFD}}, {}, {"W 6098/0 = FD", "W 6040/0 = 000F", "W 6040/0 = 001F"}},
      {"GetHomingParameter",
       0x100061,
       {},
       {U32, U32, U32, I32, U16, I32},
       {"R 609A/0", "R 6099/1", "R 6099/2", "R 607C/0", "R 2080/0", "R 2081/0"}},
      {"SetHomingParameter",
       0x100062,
       {{U32, 1}, {U32, 2}, {U32, 3}, {I32, 0xFFFFFFFF}, {U16, 5}, {I32, 6}},
       {},
       {"W 609A/0 = 00000001", "W 6099/1 = 00000002", "W 6099/2 = 00000003", "W 607C/0 = FFFFFFFF", "W 2080/0 = 0005",
        "W 2081/0 = 00000006"}},
      {"StopHoming", 0x100063, {}, {}, {"W 6040/0 = 001F", "W 6040/0 = 000F"}},
      {"GetAllDigitalInputs", 0x100073, {}, {U16}, {"R 2071/1"}},
      {"GetAllDigitalOutputs", 0x100074, {}, {U16}, {"R 2078/1"}},
      {"GetAnalogInput", 0x100075, {{U16, 2}}, {U16}, {"R 207C/2"}},
      {"SetAllDigitalOutputs", 0x100076, {{U16, 0x00F0}}, {}, {"W 2078/1 = 00F0"}},
      {"GetCurrentIs", 0x100100, {}, {I16}, {"R 6078/0"}},
      {"GetPositionIs", 0x100102, {}, {I32}, {"R 6064/0"}},
      {"GetVelocityIs", 0x100103, {}, {I32}, {"R 606C/0"}},
      {"GetPositionMust", 0x100110, {}, {I32}, {"R 2062/0"}},
      {"SetPositionMust", 0x100111, {{I32, 0x80000000}}, {}, {"W 2062/0 = 80000000"}},
      {"GetPositionProfile", 0x100120, {}, {U32, U32, U32}, {"R 6081/0", "R 6083/0", "R 6084/0"}},
      {"GetTargetPosition", 0x100121, {}, {I32}, {"R 607A/0"}},
      {"HaltPositionMovement ignores its node parameter", 0x100122, {{U16, 9}}, {}, {"W 6040/0 = 010F"}},
      {"MoveToPosition absolute, immediately",
       0x100123,
       {{I32, 100}, {B, 1}, {B, 1}},
       {},
       {"W 607A/0 = 00000064", "W 6040/0 = 003F"}},
      {"MoveToPosition absolute",
       0x100123,
       {{I32, 100}, {B, 1}, {B, 0}},
       {},
       {"W 607A/0 = 00000064", "W 6040/0 = 001F"}},
      {"MoveToPosition relative, immediately",
       0x100123,
       {{I32, 100}, {B, 0}, {B, 1}},
       {},
       {"W 607A/0 = 00000064", "W 6040/0 = 007F"}},
      {"MoveToPosition relative",
       0x100123,
       {{I32, 100}, {B, 0}, {B, 0}},
       {},
       {"W 607A/0 = 00000064", "W 6040/0 = 005F"}},
      {"SetPositionProfile",
       0x100124,
       {{U32, 1}, {U32, 2}, {U32, 3}},
       {},
       {"W 6081/0 = 00000001", "W 6083/0 = 00000002", "W 6084/0 = 00000003"}},
      {"GetTargetVelocity", 0x100130, {}, {I32}, {"R 60FF/0"}},
      {"GetVelocityProfile", 0x100131, {}, {U32, U32}, {"R 6083/0", "R 6084/0"}},
      {"HaltVelocityMovement", 0x100132, {}, {}, {"W 6040/0 = 010F"}},
      {"MoveWithVelocity", 0x100133, {{I32, 0xFFFFFF00}}, {}, {"W 60FF/0 = FFFFFF00", "W 6040/0 = 000F"}},
      {"SetVelocityProfile", 0x100134, {{U32, 8}, {U32, 9}}, {}, {"W 6083/0 = 00000008", "W 6084/0 = 00000009"}},
      {"ClearFault", 0x100170, {}, {}, {"W 6040/0 = 0080"}},
      {"GetOperationMode", 0x100174, {}, {I8}, {"R 6061/0"}},
      {"SetOperationMode", 0x100178, {{I8, 0xFF}}, {}, {"W 6060/0 = FF"}},
      {"GetVelocityMust", 0x100200, {}, {I32}, {"R 206B/0"}},
      {"SetVelocityMust", 0x100201, {{I32, 7}}, {}, {"W 206B/0 = 00000007"}},
  };
  // The dictionary is not reset between rows, so a getter may read what a setter row stored before
  // it: GetVelocityRegulatorGain returns the 4 and 5 written one row earlier. The check below
  // allows for this by comparing with what the controller holds now.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_->journal.clear();
    auto command = Command(row.id, row.parameters, row.returns);
    EXPECT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(controller_->journal, row.journal);
    // A getter returns, in order, what it read.
    if (row.journal.size() == row.returns.size() && !row.returns.empty() && row.journal[0][0] == 'R') {
      // Return i is paired with journal entry i, so the order counts: GetVersion reads sub-index 2
      // before 1, and its first return must be the value of sub-index 2.
      for (std::uint32_t i = 0; i < row.returns.size(); ++i) {
        unsigned index = 0;
        unsigned sub = 0;
        // Takes the object back out of the journal text, so the rows need no second list of
        // indices: "R 6410/3" gives 0x6410 and 3.
        std::sscanf(row.journal[i].c_str(), "R %X/%u", &index, &sub);
        const Bytes held = controller_->objects[Key{1, 2, static_cast<WORD>(index), static_cast<BYTE>(sub)}];
        std::uint64_t value = 0;
        // Puts the bytes together with the lowest first and without sign extension. Signed returns
        // are compared as bit patterns too, so an I16 of FF9C would have to match 0xFF9C.
        for (std::size_t b = 0; b < held.size(); ++b) value |= std::uint64_t{held[b]} << (8 * b);
        EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)), value) << "return " << i;
      }
    }
  }
}

TEST_F(DriveTovix, AGetterThatFailsStopsThereAndReturnsZerosForWhatItDidNotRead) {
  // With the second of three objects gone, the first read succeeds, the second is answered with
  // kDeviceObjectMissing, and the third must not be tried.
  controller_->objects.erase(Key{1, 2, 0x60FB, 2});
  auto command = Command(0x100002, {}, {U16, U16, U16});
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(ErrorCodeOf(*command), kDeviceObjectMissing);
  EXPECT_EQ(controller_->journal, (std::vector<std::string>{"R 60FB/1", "R 60FB/2"}));
  const Bytes first = Held(0x60FB, 1, 2);
  // The value read before the failure is still returned, built from its two bytes with the low one
  // first.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), first[0] | (first[1] << 8u));
  // Zero for the read that failed, and below for the one never made, so a caller finds no leftover
  // data behind a failed getter.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 1)), 0u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 2)), 0u);
}

TEST_F(DriveTovix, ASequenceStopsAtItsFirstRefusedStep) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<Arg> parameters;
    // The object at which the device says no. Its access is the last one in the journal of the
    // row, since an access is recorded before it is refused.
    Key refused;
    std::vector<std::string> journal;
  } rows[] = {
      {"SetMotorParameter at the peak current",
       0x100021,
       {{U16, 1}, {U16, 2}, {U16, 3}, {U8, 4}, {U16, 5}},
       Key{1, 2, 0x6410, 2},
       {"W 6402/0 = 0001", "W 6410/1 = 0002", "W 6410/2 = 0003"}},
      {"FindHome at the homing method", 0x100060, {{I8, 1}}, Key{1, 2, 0x6098, 0}, {"W 6098/0 = 01"}},
      {"MoveToPosition at the target",
       0x100123,
       {{I32, 5}, {B, 1}, {B, 1}},
       Key{1, 2, 0x607A, 0},
       {"W 607A/0 = 00000005"}},
      {"DigitalInputConfiguration at the polarity word",
       0x100070,
       {{U16, 3}, {U16, 1}, {B, 1}, {B, 1}, {B, 1}},
       Key{1, 2, 0x2071, 3},
       {"W 2070/3 = 0001", "R 2071/2", "W 2071/2 = 7A9A", "R 2071/3"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The bytes make the word 0x7A98. DigitalInputConfiguration for function 1 sets bit 1 in it,
    // giving the 7A9A of the last row, so the other bits must have been kept. It is restored for
    // each row because the write changes it.
    Set(0x2071, 2, {0x98, 0x7A});
    controller_->journal.clear();
    // Assigning the whole map drops the refusal of the previous row, which would otherwise stop
    // this row at the wrong step.
    controller_->refusals = {{row.refused, kDeviceAccessDenied}};
    auto command = Command(row.id, row.parameters, {});
    EXPECT_FALSE(Run(*command));
    // Status 2 marks a command that was carried out and failed. A command the gateway does not
    // take on keeps status 0, as later tests check.
    EXPECT_EQ(command->GetStatus(), 2);
    EXPECT_EQ(ErrorCodeOf(*command), kDeviceAccessDenied) << "the device's code, unchanged";
    EXPECT_EQ(controller_->journal, row.journal);
  }
}

TEST_F(DriveTovix, HomePositionMayBeMissingButNothingElse) {
  const struct {
    const char* what;
    std::uint32_t id;
    WORD refused;
    std::uint32_t code;
    bool ok;
    // Object 0x2081 is the last of six accesses and 0x2080 the fifth. A refused 0x2081 thus still
    // gives 6, and a refused 0x2080 gives 5 because nothing follows it.
    std::size_t accesses;
  } rows[] = {
      {"get without 0x2081", 0x100061, 0x2081, kDeviceObjectDoesNotExist, true, 6},
      {"set without 0x2081", 0x100062, 0x2081, kDeviceObjectDoesNotExist, true, 6},
      {"get, 0x2081 failing otherwise", 0x100061, 0x2081, kDeviceAccessDenied, false, 6},
      {"get without 0x2080", 0x100061, 0x2080, kDeviceObjectDoesNotExist, false, 5},
      {"set without 0x2080", 0x100062, 0x2080, kDeviceObjectDoesNotExist, false, 5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_->journal.clear();
    controller_->refusals = {{Key{1, 2, row.refused, 0}, row.code}};
    auto command = row.id == 0x100061
                       ? Command(row.id, {}, {U32, U32, U32, I32, U16, I32})
                       : Command(row.id, {{U32, 1}, {U32, 2}, {U32, 3}, {I32, 4}, {U16, 5}, {I32, 6}}, {});
    EXPECT_EQ(Run(*command), row.ok);
    // A tolerated gap leaves no trace in the error code. The tolerance hangs on the code as well
    // as on the object: the same 0x2081 refused with kDeviceAccessDenied fails the command.
    EXPECT_EQ(ErrorCodeOf(*command), row.ok ? 0u : row.code);
    EXPECT_EQ(controller_->journal.size(), row.accesses);
    if (row.id == 0x100061) {
      // Holds for each of the get rows, whether 0x2081 was missing, refused with another code, or
      // never reached because 0x2080 failed first.
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 5)), 0u) << "homePosition";
      EXPECT_NE(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), 0u) << "what was read before stays";
    }
  }
}

TEST_F(DriveTovix, ConfigurationBitsAreSetAndClearedOneWordAtATime) {
  // The words start as 0x0000, 0xFFFF, 0x0000; the flags are true, false, true.
  const struct {
    const char* what;
    std::uint32_t id;
    WORD configuration;
    // Function n stands for bit n. For 3 the bit is 0x0008: 0000 becomes 0008 where the flag is
    // true, and FFFF becomes FFF7 where it is false. From 16 on there is no such bit, yet each
    // word is still read and written back with its old value.
    std::vector<std::string> journal;
  } rows[] = {
      {"input function 3: mask set, polarity cleared, execution mask set",
       0x100070,
       3,
       {"W 2070/3 = 0003", "R 2071/2", "W 2071/2 = 0008", "R 2071/3", "W 2071/3 = FFF7", "R 2071/4",
        "W 2071/4 = 0008"}},
      {"output function 15: the top bit of state, mask and polarity",
       0x100071,
       15,
       {"W 2079/3 = 000F", "R 2078/1", "W 2078/1 = 8000", "R 2078/2", "W 2078/2 = 7FFF", "R 2078/3",
        "W 2078/3 = 8000"}},
      // A function the 16-bit words have no bit for leaves them as they were.
      {"input function 16",
       0x100070,
       16,
       {"W 2070/3 = 0010", "R 2071/2", "W 2071/2 = 0000", "R 2071/3", "W 2071/3 = FFFF", "R 2071/4",
        "W 2071/4 = 0000"}},
      {"output function 40",
       0x100071,
       40,
       {"W 2079/3 = 0028", "R 2078/1", "W 2078/1 = 0000", "R 2078/2", "W 2078/2 = FFFF", "R 2078/3",
        "W 2078/3 = 0000"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const WORD index : {WORD{0x2071}, WORD{0x2078}}) {
      // The three words lie at sub-indices 2 to 4 of 0x2071 but at 1 to 3 of 0x2078. Both groups
      // are put back for each row, so bits from an earlier row cannot show up in the next journal.
      const BYTE first = index == 0x2071 ? 2 : 1;
      Set(index, first, {0x00, 0x00});
      Set(index, first + 1, {0xFF, 0xFF});
      Set(index, first + 2, {0x00, 0x00});
    }
    Set(0x2070, 3, {0, 0});
    // The dictionary from SetUp has sub-index 2 of 0x2079 but not 3. Without this line the first
    // write of the output rows would be refused as a missing object.
    Set(0x2079, 3, {0, 0});
    controller_->journal.clear();
    // The first 3 picks the sub-index of 0x2070 or 0x2079, and the next parameter is the function
    // number written there. The three flags follow in the order of the words they change.
    auto command = Command(row.id, {{U16, 3}, {U16, row.configuration}, {B, 1}, {B, 0}, {B, 1}}, {});
    EXPECT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(controller_->journal, row.journal);
  }
}

TEST_F(DriveTovix, EnableSequenceFromEachState) {
  const struct {
    const char* what;
    // The low byte of the statusword at the start. It decides where the sequence begins: 0x40
    // needs 0006, 000F and 010F, 0x21 starts at 000F, and 0x23 and 0x07 need 010F alone. Each
    // write is followed by a read that sees whether the drive has moved on.
    BYTE state;
    bool stuck;
    bool ok;
    std::uint32_t code;
    std::vector<std::string> journal;
  } rows[] = {
      {"switch on disabled",
       0x40,
       false,
       true,
       0,
       {"R 6041/0", "W 6040/0 = 0006", "R 6041/0", "W 6040/0 = 000F", "R 6041/0", "W 6040/0 = 010F", "R 6041/0"}},
      {"ready to switch on",
       0x21,
       false,
       true,
       0,
       {"R 6041/0", "W 6040/0 = 000F", "R 6041/0", "W 6040/0 = 010F", "R 6041/0"}},
      {"quick stop active", 0x07, false, true, 0, {"R 6041/0", "W 6040/0 = 010F", "R 6041/0"}},
      {"switched on", 0x23, false, true, 0, {"R 6041/0", "W 6040/0 = 010F", "R 6041/0"}},
      {"operation enabled: nothing written", 0x27, false, true, 0, {"R 6041/0"}},
      {"fault: nothing written, no error code", 0x08, false, false, 0, {"R 6041/0"}},
      {"fault reaction active: nothing written", 0x0F, false, false, 0, {"R 6041/0"}},
      {"not ready to switch on: nothing written", 0x00, false, false, 0, {"R 6041/0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Set(0x6041, 0, {row.state, 0x02});
    controller_->stuck = row.stuck;
    controller_->journal.clear();
    auto command = Command(0x100177, {}, {});
    EXPECT_EQ(Run(*command), row.ok);
    // The fault states fail with error code 0, so the return value is what tells a caller that the
    // drive was not enabled.
    EXPECT_EQ(ErrorCodeOf(*command), row.code);
    EXPECT_EQ(controller_->journal, row.journal);
    // Success must leave the drive in operation enabled. A failure must leave the state it started
    // from, since nothing was written.
    EXPECT_EQ(State(), row.ok ? 0x27 : row.state);
  }

  // A drive that does not follow: the wait gives up after its second with the time-out.
  Set(0x6041, 0, {0x40, 0x02});
  controller_->stuck = true;
  controller_->journal.clear();
  // Taken just before the run, so the difference below covers this one command and not the time
  // used by the rows above.
  const std::uint64_t since = clock_.Current();
  auto command = Command(0x100177, {}, {});
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(ErrorCodeOf(*command), kErrorCommandTimeout);
  // Entry 0 is the first read of the statusword and entry 1 the first controlword. What follows
  // are repeated reads whose number depends on the polling step, so the rest of the journal is not
  // compared.
  EXPECT_EQ(controller_->journal[1], "W 6040/0 = 0006");
  // The wait must last longer than 1000 ms. The bound below leaves up to 500 ms for the last
  // polling step and shows that the gateway does not go on to a second wait.
  EXPECT_GT(static_cast<DWORD>(clock_.Current() - since), 1000u);
  EXPECT_LT(static_cast<DWORD>(clock_.Current() - since), 1500u);
}

TEST_F(DriveTovix, StateQueriesAndStateChanges) {
  const struct {
    const char* what;
    std::uint32_t id;
    BYTE state;
    bool ok;
    // Empty for commands that change the state and return nothing. For queries it is the boolean
    // expected in return 0, where 0 is an answer and not a failure.
    std::optional<std::uint64_t> answer;
    std::vector<std::string> writes;
  } rows[] = {
      {"disabled in switch on disabled", 0x100171, 0x40, true, 1, {}},
      {"disabled in ready to switch on", 0x100171, 0x21, true, 0, {}},
      {"enabled", 0x100172, 0x27, true, 1, {}},
      {"enabled in quick stop", 0x100172, 0x07, true, 0, {}},
      {"in fault", 0x100173, 0x08, true, 1, {}},
      {"in fault reaction active is no fault", 0x100173, 0x0F, true, 0, {}},
      {"quick stopped", 0x100175, 0x07, true, 1, {}},
      {"quick stop from operation enabled", 0x100179, 0x27, true, std::nullopt, {"W 6040/0 = 0002"}},
      {"quick stop when switched on succeeds without a write", 0x100179, 0x23, true, std::nullopt, {}},
      {"disable from operation enabled", 0x100176, 0x27, true, std::nullopt, {"W 6040/0 = 0000"}},
      {"disable in fault writes nothing", 0x100176, 0x08, true, std::nullopt, {}},
      {"disable in fault reaction fails", 0x100176, 0x0F, false, std::nullopt, {}},
      {"safe state disables", 0x14, 0x23, true, std::nullopt, {"W 6040/0 = 0000"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The high byte 0x02 sets bit 9 and leaves bit 10 clear, and the rows vary the state in the
    // low byte alone.
    Set(0x6041, 0, {row.state, 0x02});
    controller_->journal.clear();
    auto command = Command(row.id, {}, row.answer ? std::vector<std::uint32_t>{B} : std::vector<std::uint32_t>{});
    EXPECT_EQ(Run(*command), row.ok);
    if (row.answer) {
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), *row.answer);
    }
    // The reads are left out, so these rows fix which controlword is written, not how often the
    // state is polled. An empty list means that the command must not write at all, as for quick
    // stop from switched on.
    std::vector<std::string> writes;
    for (const std::string& entry : controller_->journal)
      if (entry[0] == 'W') writes.push_back(entry);
    EXPECT_EQ(writes, row.writes);
  }

  Set(0x6041, 0, {0x00, 0x04});
  // The statusword is 0x0400 now, with bit 10 as its one set bit, so a 1 can come from nowhere
  // else.
  auto moving = Command(0x100101, {}, {B});
  ASSERT_TRUE(Run(*moving));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*moving, 0)), 1u) << "bit 10 of the statusword";
  // The opposite pattern, 0xFBFF, has each bit set except bit 10. Running the same command again
  // also shows that the second answer replaces the first.
  Set(0x6041, 0, {0xFF, 0xFB});
  ASSERT_TRUE(Run(*moving));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*moving, 0)), 0u);
}

TEST_F(DriveTovix, WithoutAPortTheDriveIsNotTouchedWhereThePlcFallsBackToPortOne) {
  // The drive kind needs the port named; the PLC kind on the same family puts node 2 on port 1.
  Set(0x1000, 0, Held(0x1000, 0, 4));
  auto drive = Command(0x22, {}, {U32}, std::nullopt);
  EXPECT_FALSE(Run(*drive));
  EXPECT_EQ(drive->GetStatus(), 2);
  // The command fails before any object is accessed, so a drive on some other port cannot be
  // addressed by mistake.
  EXPECT_TRUE(controller_->journal.empty());

  // A second gateway run over the same road and controller. Its command is built just like the one
  // above, so the differing result comes from the gateway kind.
  CGatewayPlcToTovix plc;
  auto command = Command(0x22, {}, {U32}, std::nullopt);
  EXPECT_TRUE(Run(plc, *command)) << std::hex << ErrorCodeOf(*command);
  // The entry has no suffix, so the read went to port 1, node 2. It is also the one entry in the
  // journal, as the DRIVE command before it left none.
  EXPECT_EQ(controller_->journal, std::vector<std::string>{"R 1000/0"});

  // The frames need the port alone.
  auto nmt = Command(0x10013, {{U16, 5}, {U16, 1}}, {}, std::nullopt);
  EXPECT_FALSE(Run(*nmt));
  EXPECT_TRUE(controller_->frames.empty());
  auto onPort = Command(0x10013, {{U16, 5}, {U16, 1}}, {}, BYTE{3});
  EXPECT_TRUE(Run(*onPort));
  // One frame in all: the command without a port added nothing. Its payload comes from the
  // command's parameters 5 and 1, and the node 2 of the route plays no part in it.
  EXPECT_EQ(controller_->frames, (std::vector<std::pair<BYTE, Bytes>>{{3, {5, 1}}}));
}

TEST_F(DriveTovix, FramesAndTheCommandsThatNeedNoDeviceWork) {
  // SendLSSFrame sends nothing: failed, without an error code, errorCode 0.
  auto lss = Command(0x10020, {{kTypeOctets, 0}}, {U32});
  const Bytes data{1, 2, 3};
  // The octets have to be set here, because Command leaves parameters of that type without data.
  lss->SetParameterData(0, data.data(), 3);
  EXPECT_FALSE(Run(*lss));
  EXPECT_EQ(lss->GetStatus(), 2);
  EXPECT_EQ(ErrorCodeOf(*lss), 0u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*lss, 0)), 0u);
  // Not even a refused attempt was made, since Answer would have counted it.
  EXPECT_EQ(controller_->traffic, 0u);

  auto read = Command(0x10021, {{U16, 100}}, {U32, kTypeOctets});
  ASSERT_TRUE(Run(*read));
  // The frame is return 1 of this command, with the U32 in front of it. The two CAN frame commands
  // below have their data in return 0.
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

  auto request = Command(0x10010, {{U16, 0x701}, {U16, 4}}, {kTypeOctets});
  ASSERT_TRUE(Run(*request));
  // The device gives two bytes and the command asked for four, so two zero bytes are added at the
  // end. The next command asks for three and gets one.
  EXPECT_EQ(ToBytes(GetReturnBytes(*request, 0)), (Bytes{0x11, 0x22, 0, 0})) << "the length asked for";
  auto receive = Command(0x10012, {{U16, 0x181}, {U16, 3}, {U32, 50}}, {kTypeOctets});
  ASSERT_TRUE(Run(*receive));
  EXPECT_EQ(ToBytes(GetReturnBytes(*receive, 0)), (Bytes{0x11, 0x22, 0}));
  auto send = Command(0x10011, {{U16, 0x601}, {U16, 3}, {kTypeOctets, 0}}, {});
  const Bytes frame{0xA0, 0xA1, 0xA2, 0xA3};
  // Four bytes of data against a length parameter of 3: the last byte, 0xA3, must not be sent.
  send->SetParameterData(2, frame.data(), 4);
  ASSERT_TRUE(Run(*send));
  EXPECT_EQ(controller_->frames, (std::vector<std::pair<BYTE, Bytes>>{{1, {0xA0, 0xA1, 0xA2}}}))
      << "at most the length of the data";

  // Store and Restore need the device manager: without it the command stays as it was.
  for (const std::uint32_t id : {0x10003u, 0x10004u, 0x30u, 0x31u}) {
    auto command = Command(id, {}, {});
    // The null pointers stand where the managers would be passed. The call goes straight to the
    // gateway, because Run is used for the commands that are meant to have them.
    EXPECT_FALSE(gateway_.ExecuteCommand(command.get(), nullptr, nullptr, 0));
    EXPECT_EQ(command->GetStatus(), 0);
  }

  // Ids the gateway does not carry leave the command as it was.
  for (const std::uint32_t id : {0x100003u, 0x100036u, 0x100037u, 0x100090u, 0x100096u, 0x100104u, 0x30001u, 0x10005u,
                                 0x20000u, 0x200001u, 0x400001u}) {
    SCOPED_TRACE(id);
    auto command = Command(id, {}, {});
    EXPECT_FALSE(Run(*command));
    // Status 0 separates a command the gateway does not know from one that it tried and that
    // failed, which has status 2.
    EXPECT_EQ(command->GetStatus(), 0);
  }
  // The four are the LSS read, the CAN request, the CAN read and the CAN send. Neither the calls
  // without a manager nor the unknown ids have added to the count.
  EXPECT_EQ(controller_->traffic, 4u);
}

TEST_F(DriveTovix, ObjectLengthsBeyondTheCeilingAreRefusedBeforeTheDevice) {
  // The two ends of the refused range: one more than the largest allowed length, and the largest
  // value the U32 count can hold.
  for (const std::uint32_t count : {kMaxValueLength + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    auto get = Command(0x10001, {{U16, 0x1000}, {U8, 0}, {U32, count}}, {kTypeOctets, U32});
    EXPECT_FALSE(Run(*get));
    EXPECT_EQ(ErrorCodeOf(*get), kErrorBadParameter);
    auto set = Command(0x10002, {{U16, 0x1000}, {U8, 0}, {kTypeOctets, 0}, {U32, count}}, {U32});
    EXPECT_FALSE(Run(*set));
    EXPECT_EQ(ErrorCodeOf(*set), kErrorBadParameter);
  }
  // The count is checked ahead of any device command, for get and set alike, so an excessive
  // length never becomes a request to the device.
  EXPECT_EQ(controller_->traffic, 0u);

  auto set = Command(0x10002, {{U16, 0x1000}, {U8, 0}, {kTypeOctets, 0}, {U32, 4}}, {U32});
  const Bytes data{0xAA, 0xBB};
  // Two bytes of data for a count of 4. Zeros fill the rest behind the data, AA BB 00 00, which
  // the journal shows with the highest byte first as 0000BBAA.
  set->SetParameterData(2, data.data(), 2);
  ASSERT_TRUE(Run(*set));
  EXPECT_EQ(controller_->journal, std::vector<std::string>{"W 1000/0 = 0000BBAA"}) << "padded to the count";
  auto get = Command(0x10001, {{U16, 0x1000}, {U8, 0}, {U32, 4}}, {kTypeOctets, U32});
  ASSERT_TRUE(Run(*get));
  // Reads back what the set above has left in the controller, so this check depends on that write.
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), (Bytes{0xAA, 0xBB, 0, 0}));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 4u);
}

TEST_F(DriveTovix, ResetAndTheRebootWait) {
  const struct {
    const char* what;
    std::uint32_t id;
    bool wait;
    // The device counts as back once object 0x1001 can be read, so its presence in the dictionary
    // is what the rows switch on and off.
    bool deviceBack;
    bool ok;
  } rows[] = {
      {"reset without wait", 0x10, false, false, true},
      {"reset, device back", 0x10, true, true, true},
      {"reset, device never back", 0x10, true, false, false},
      {"reboot wait, device back", 0x15, false, true, true},
      {"reboot wait, device never back", 0x15, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_->frames.clear();
    if (row.deviceBack) {
      // Needed even though SetUp made the object, because a row before this one may have erased
      // it.
      Set(0x1001, 0, {0});
    } else {
      controller_->objects.erase(Key{1, 2, 0x1001, 0});
    }
    const std::uint64_t since = clock_.Current();
    // Command 0x10 takes the flag that asks for the wait, while 0x15 has no parameter and waits in
    // any case.
    auto command = row.id == 0x10 ? Command(row.id, {{B, row.wait}}, {}) : Command(row.id, {}, {});
    EXPECT_EQ(Run(*command), row.ok);
    // The reset goes out as one NMT frame, and the reboot wait sends none. It is sent even if the
    // device does not come back later.
    EXPECT_EQ(controller_->frames.size(), row.id == 0x10 ? 1u : 0u);
    if (row.id == 0x10) {
      // Port 1 and a payload that starts with node 2, both taken from the route of the command.
      EXPECT_EQ(controller_->frames[0], (std::pair<BYTE, Bytes>{1, {2, 0x81}}));
    }
    if (!row.ok) {
      // The code is the one of the failed read of 0x1001, not kErrorCommandTimeout as in the
      // enable sequence.
      EXPECT_EQ(ErrorCodeOf(*command), kDeviceObjectMissing);
      // The gateway must keep asking for at least 8000 ms on the test clock before it gives up.
      // Without the wait flag the first row succeeds although the object is missing.
      EXPECT_GE(static_cast<DWORD>(clock_.Current() - since), 8000u);
    }
  }
}

TEST_F(DriveTovix, TheFactoryMakesTheGatewayAndCopiesKeepTheirSettingsOnly) {
  // The factory returns a raw pointer that belongs to the caller, and so does Clone below, hence
  // the unique_ptr around both.
  std::unique_ptr<CGateway> made(CreateVirtualDeviceGateway(u"CGatewayDriveToTovix"));
  ASSERT_NE(dynamic_cast<CGatewayDriveToTovix*>(made.get()), nullptr);
  const BYTE node = 7;
  // The setting is declared with its type and size first and given its value in the next call.
  ASSERT_TRUE(made->AddParameter(u"NodeId", &node, 1, kTypeUInt8));
  ASSERT_TRUE(made->SetParameterData(u"NodeId", &node, 1, nullptr));
  std::unique_ptr<CGateway> copy(made->Clone());
  ASSERT_NE(dynamic_cast<CGatewayDriveToTovix*>(copy.get()), nullptr);
  BYTE read = 0;
  // Reading 7 from the copy shows that Clone takes over the value along with the declaration.
  ASSERT_TRUE(copy->GetParameterData(u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, node);
  CStdStr<WCHAR> name;
  ASSERT_TRUE(copy->GetLockName(name));
  // The lock name lacks the leading C of the name the factory takes, so the two strings must not
  // be exchanged.
  EXPECT_EQ(name, CStdStr<WCHAR>(u"GatewayDriveToTovix"));
}

TEST(DriveTovixVocabulary, TheGatewayCarriesEveryDriveCommandButTheOnesItLeavesOut) {
  std::set<std::uint32_t> handled;
  for (const auto& row : CGatewayDriveToTovix::DispatchTable()) {
    // A row without a target would be an id that looks handled and leads nowhere, so it is ruled
    // out before the key counts as handled.
    EXPECT_NE(row.target, nullptr) << std::hex << row.key;
    handled.insert(row.key);
  }
  std::set<std::u16string> leftOut;
  std::set<std::uint32_t> defined;
  for (const auto family : DriveCommandFamilies()) {
    for (const CommandDef& def : family) {
      // Ids below 0x100000, such as 0x22 or 0x10004, are left out of the comparison in both
      // directions; the loop further down applies the same bound.
      if (def.id < 0x100000) continue;
      defined.insert(def.id);
      // Collected by name, so two ids with the same name become one entry, and a name in this set
      // does not mean that each id bearing it is left out.
      if (!handled.contains(def.id)) leftOut.insert(def.name);
    }
  }
  for (const std::uint32_t id : handled) {
    if (id >= 0x100000) {
      // The opposite direction: an id in the dispatch table that no command family defines would
      // be a mistyped or stale key.
      EXPECT_TRUE(defined.contains(id)) << std::hex << id << " is no DRIVE command";
    }
  }
  // 0x100036 and 0x100037 repeat the names of 0x100030 and 0x100031, which the gateway carries.
  EXPECT_EQ(leftOut, (std::set<std::u16string>{u"SetPositionRegulatorFeedForward",
                                               u"GetPositionRegulatorFeedForward",
                                               u"SetMaxFollowingError",
                                               u"GetMaxFollowingError",
                                               u"SetMaxProfileVelocity",
                                               u"GetMaxProfileVelocity",
                                               u"SetVelocityUnits",
                                               u"GetVelocityUnits",
                                               u"SetMotorType",
                                               u"GetMotorType",
                                               u"SetDcMotorParameter",
                                               u"GetDcMotorParameter",
                                               u"SetEcMotorParameter",
                                               u"GetEcMotorParameter",
                                               u"SetSensorType",
                                               u"GetSensorType",
                                               u"SetIncEncoderParameter",
                                               u"GetIncEncoderParameter",
                                               u"SetEncoderParameter",
                                               u"GetEncoderParameter",
                                               u"DefinePosition",
                                               u"GetHomingState",
                                               u"AnalogInputConfiguration",
                                               u"SetAnalogOutput",
                                               u"SetPositionMarkerParameter",
                                               u"GetPositionMarkerParameter",
                                               u"ActivatePositionMarker",
                                               u"DeactivatePositionMarker",
                                               u"ReadPositionMarkerCounter",
                                               u"ReadPositionMarkerCapturedPosition",
                                               u"ResetPositionMarkerCounter",
                                               u"GetVelocityIsAveraged",
                                               u"GetCurrentIsAveraged",
                                               u"EnablePositionWindow",
                                               u"DisablePositionWindow",
                                               u"SetMasterEncoderParameter",
                                               u"GetMasterEncoderParameter",
                                               u"SetStepDirectionParameter",
                                               u"GetStepDirectionParameter",
                                               u"GetBaseSectorVersion",
                                               u"GetSerialNumber"}));
  // The names SetEncoderParameter and GetEncoderParameter in the list above fit two ids each.
  // These two checks settle that 0x100036 and 0x100037 are the ones not carried.
  EXPECT_FALSE(handled.contains(0x100036));
  EXPECT_FALSE(handled.contains(0x100037));
}

// "DRIVE" opened on "LIRAK P" through the virtual command set manager: the kind makes this gateway, and
// its commands reach the node and port of the handle's device settings.
TEST(DriveTovixThroughManager, CommandsReachTheNodeAndPortOfTheHandle) {
  // Comes before the road is opened, so that the gateway for the DRIVE kind can be made by name
  // when the manager needs it.
  InstallVirtualDeviceGateways();
  auto controller = std::make_shared<Controller>();
  korvel::testing::KindOnDoubleTerminal road;
  ASSERT_TRUE(road.Open(u"DRIVE", u"LIRAK P", u"INFOTEAM SERIAL", [controller] {
    // Here the gateway declares NodeId and PortNumber as settings of one byte, since the route is
    // set on the handle and not in a layer of the command. The lambda holds its own shared pointer
    // to the controller.
    return new ControllerGateway(controller, {{u"NodeId", 1, kTypeUInt8}, {u"PortNumber", 1, kTypeUInt8}});
  }));
  {
    CVirtualCommandSet_Manager& manager = road.Manager();
    const std::uint32_t handle = road.Handle();
    const BYTE node = 4;
    const BYTE port = 3;
    // Node and port are set before the first command. Both differ from the 2 and 1 used elsewhere,
    // so a default route could not pass for the right one.
    ASSERT_TRUE(manager.SetParameterData(3, handle, u"NodeId", &node, 1, nullptr));
    ASSERT_TRUE(manager.SetParameterData(3, handle, u"PortNumber", &port, 1, nullptr));
    // Low byte first, so the expected position is 0x12345678. Four different bytes would reveal a
    // swapped order.
    controller->objects[Key{3, 4, 0x6064, 0}] = {0x78, 0x56, 0x34, 0x12};
    // The move writes the target and the controlword. Both objects have to exist on port 3, node
    // 4, or the controller would refuse the writes as missing.
    controller->objects[Key{3, 4, 0x607A, 0}] = {0, 0, 0, 0};
    controller->objects[Key{3, 4, 0x6040, 0}] = {0, 0};

    CCommand_VCS_Drive position;
    // The definition supplies parameters and returns. No layer stack is set on this command, so
    // the route can come from the handle alone.
    ASSERT_TRUE(position.DefineCommand(0x100102));
    ASSERT_TRUE(manager.ExecuteCommand(&position, handle, 0)) << std::hex << ErrorCodeOf(position);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(position, 0)), 0x12345678u);

    CCommand_VCS_Drive move;
    ASSERT_TRUE(move.DefineCommand(0x100123));
    const std::int32_t target = -1000;
    const DWORD yes = 1;
    const DWORD no = 0;
    move.SetParameterData(0, &target, 4);
    // The flags are passed as four bytes each, the same width as the DWORD variables behind them.
    move.SetParameterData(1, &yes, 4);  // absolute
    move.SetParameterData(2, &no, 4);   // not immediately
    ASSERT_TRUE(manager.ExecuteCommand(&move, handle, 0)) << std::hex << ErrorCodeOf(move);
    // The -1000 appears as FFFFFC18, and 001F is the controlword of an absolute move that is not
    // immediate. The suffix @3.4 on each entry shows that all three accesses went to port 3, node
    // 4.
    EXPECT_EQ(controller->journal,
              (std::vector<std::string>{"R 6064/0@3.4", "W 607A/0@3.4 = FFFFFC18", "W 6040/0@3.4 = 001F"}));
  }
  road.Close();
}

}  // namespace
