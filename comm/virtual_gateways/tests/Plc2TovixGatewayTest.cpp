// "PLC 2" on a "LIRAK2 P" through the real device command set manager and the serial V2 stack, whose
// device gateway is a controller of the tests answering the Tovix2 device commands in-process: object
// dictionaries per network and node, objects longer than 4 bytes through "Segmented Transfer Required"
// and toggled segments, an access journal of every object read and write in order, NMT frames, and a
// controller that may stay away for the program waits.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/DeviceOnTerminal.h"
#include "testing/support/ByteValues.h"
#include "testing/support/PtyPair.h"
#include "testing/support/TempFolder.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using Bytes = std::vector<BYTE>;
using korvel::system::ManualClock;
using Key = std::tuple<WORD, BYTE, WORD, BYTE>;  // network, node, index, sub-index

// "R 1F51/1" or "W 2F71/1 = 000000007FFFFFFF" (the value as the little-endian number it carries; longer
// values as their bytes in order).
std::string Entry(char op, const Key& key, const Bytes* value) {
  char text[48];
  std::snprintf(text, sizeof text, "%c %04X/%u", op, std::get<2>(key), std::get<3>(key));
  std::string entry = text;
  if (std::get<0>(key) != 0 || std::get<1>(key) != 5) {
    std::snprintf(text, sizeof text, "@%u.%u", std::get<0>(key), std::get<1>(key));
    entry += text;
  }
  if (value != nullptr) {
    entry += " =";
    // Up to 8 bytes are printed last byte first without gaps, so {9, 8, 7} gives "070809" and
    // leading zeros show the width of the value. From 9 bytes on, each byte brings its own space
    // and keeps its place. Expected strings in the tests depend on this boundary.
    if (value->size() <= 8) {
      entry += " ";
      for (auto it = value->rbegin(); it != value->rend(); ++it) {
        std::snprintf(text, sizeof text, "%02X", *it);
        entry += text;
      }
    } else {
      for (BYTE b : *value) {
        std::snprintf(text, sizeof text, " %02X", b);
        entry += text;
      }
    }
  }
  return entry;
}

// State that outlives the single gateways: each ControllerGateway made for a test works on the
// same Controller, which the test also holds. A test fills the objects, runs a command and then
// reads the journal, the NMT list or the frames. Objects stay as commands left them until a test
// sets them again.
struct Controller {
  std::mutex lock;
  std::map<Key, Bytes> objects;
  std::vector<std::string> journal;
  std::vector<std::tuple<WORD, BYTE, BYTE>> nmt;  // network, node, command specifier
  std::vector<std::pair<WORD, Bytes>> frames;     // network, CAN or LSS data
  std::size_t traffic = 0;
  int quietReads = 0;  // reads of 0x1001 that go unanswered
  // One segmented transfer at a time, in either direction. A read puts the whole value in pending
  // and moves position through it; a write collects segments in pending until expected bytes are
  // there. Starting a new transfer overwrites what the last one left.
  Key transfer{};
  Bytes pending;
  std::size_t position = 0;
  std::size_t expected = 0;
};

// The device end of the tests: it takes the commands the gateway under test sends down and answers
// them from the shared Controller, keeping nothing of its own. It checks that objects exist but
// not that a written value has the object's old length, so a write may change the width that later
// reads see.
class ControllerGateway : public korvel::testing::SharedStateDouble<ControllerGateway, Controller> {
 public:
  // Made with the device settings the handle may set, or without: a command names its route itself.
  using SharedStateDouble::SharedStateDouble;

  bool Answer(CCommandRoot* command, Controller& c) {
    // Counted before anything is decided, so refused commands count too. Tests compare this number
    // to show that a command was turned down, or a file loaded, without a word to the device.
    ++c.traffic;
    // A lambda rather than a value worked out up front, because just the object commands start
    // with network, node, index and sub-index. Other commands carry something else there; a
    // segment read, for example, has its toggle in parameter 0.
    auto key = [&] {
      return Key{static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 0))),
                 static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                 static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 2))),
                 static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 3)))};
    };
    // Only the low 16 bits choose the case; whatever the upper half of the id holds is ignored.
    switch (command->GetCommandId() & 0xFFFF) {
      case kDcsReadObject: {
        const Key k = key();
        // Journaled before any refusal, so unanswered polls and reads of absent objects show up as
        // well. A segmented read leaves just this one entry, since its segments add none.
        c.journal.push_back(Entry('R', k, nullptr));
        // Comes before the lookup, so a quiet poll fails with the general error whether or not the
        // object exists. The counter goes down per poll: with 2, two reads fail and the third is
        // answered.
        if (std::get<2>(k) == 0x1001 && c.quietReads > 0) {
          --c.quietReads;
          return Refuse(*command, kDeviceGeneralError);
        }
        // The check has to precede the use of [] below, which would otherwise create an empty
        // object and turn a refusal into a successful read of nothing.
        if (!c.objects.contains(k)) return Refuse(*command, kDeviceObjectMissing);
        const Bytes& value = c.objects[k];
        // A value above 4 bytes is not handed over. The refusal carries its total length as 4
        // little-endian bytes, 06 00 00 00 for a 6-byte object, and the value is parked in pending
        // for the segment reads that follow. Position must start at 0, or the rest of an earlier
        // read would shift the data.
        if (value.size() > 4) {
          c.transfer = k;
          c.pending = value;
          c.position = 0;
          Bytes length;
          AppendLittleEndian(length, static_cast<DWORD>(value.size()), 4);
          SetReturnBytes(*command, 1, length);
          return Refuse(*command, kDeviceSegmentedTransferRequired);
        }
        SetReturnBytes(*command, 1, value);
        return Succeed(*command);
      }
      case kDcsWriteObject: {
        const Key k = key();
        const Bytes value = ToBytes(GetBytes(*command, 4));
        // The entry is made before the existence check, so a refused write still appears with the
        // value it carried.
        c.journal.push_back(Entry('W', k, &value));
        if (!c.objects.contains(k)) return Refuse(*command, kDeviceObjectMissing);
        c.objects[k] = value;
        return Succeed(*command);
      }
      // Opens a segmented write. For a known object nothing is journaled yet; the entry comes with
      // its value once the last segment is in. For an unknown one an entry without a value is made
      // at once, as no segments will be taken for it.
      case kDcsInitiateSegmentedWrite:
        c.transfer = key();
        if (!c.objects.contains(c.transfer)) {
          c.journal.push_back(Entry('W', c.transfer, nullptr));
          return Refuse(*command, kDeviceObjectMissing);
        }
        // Pending may still hold the value of an earlier segmented read, and the new segments are
        // appended to it, so it has to be emptied first.
        c.pending.clear();
        c.expected = FromBytes<std::uint32_t>(GetBytes(*command, 4));
        return Succeed(*command);
      case kDcsSegmentRead: {
        // A piece has at most 255 bytes: a 600-byte value leaves as 255, 255 and 90. With nothing
        // left the count is 0 and the piece is empty.
        const std::size_t count = std::min<std::size_t>(255, c.pending.size() - c.position);
        const Bytes piece(c.pending.begin() + static_cast<std::ptrdiff_t>(c.position),
                          c.pending.begin() + static_cast<std::ptrdiff_t>(c.position + count));
        c.position += count;
        // Judged after position has moved, so the piece that uses up the value is itself marked as
        // last, even when it is a full 255 bytes.
        const bool last = c.position >= c.pending.size();
        SetReturnNumber(*command, 1, static_cast<std::uint32_t>(piece.size()));
        // Bit 0 returns the toggle the host sent and 0x02 marks the last piece: toggle 1 on the
        // final segment answers 3, toggle 0 on an earlier one answers 0.
        SetReturnNumber(*command, 2, (last ? 0x02 : 0) | (FromBytes<std::uint32_t>(GetBytes(*command, 0)) & 1));
        SetReturnBytes(*command, 3, piece);
        return Succeed(*command);
      }
      case kDcsSegmentWrite: {
        const Bytes data = ToBytes(GetBytes(*command, 2));
        c.pending.insert(c.pending.end(), data.begin(), data.end());
        // The object changes only when the announced number of bytes has arrived, so a transfer
        // that stops early leaves the old value and no journal entry. A 10-byte value sent in one
        // segment is stored and journaled right away.
        if (c.pending.size() >= c.expected) {
          c.objects[c.transfer] = c.pending;
          c.journal.push_back(Entry('W', c.transfer, &c.pending));
        }
        // The answer counts the bytes of this segment, not the total collected so far.
        SetReturnNumber(*command, 1, static_cast<DWORD>(data.size()));
        return Succeed(*command);
      }
      // Accepted without clearing anything: the next transfer resets the fields it uses, and an
      // unfinished write has not touched the object.
      case kDcsAbortSegmentedTransfer: return Succeed(*command);
      // NMT services go to a list of their own and not to the journal, so tests that compare the
      // journal see object accesses alone.
      case kDcsSendNMTService:
        c.nmt.emplace_back(static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 0))),
                           static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                           static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2))));
        return Succeed(*command);
      // CAN data sits in parameter 3 and LSS data in parameter 1, yet both land in frames, which
      // keeps the order in which they were sent.
      case kDcsSendCANFrame:
        c.frames.emplace_back(static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 0))),
                              ToBytes(GetBytes(*command, 3)));
        return Succeed(*command);
      case kDcsRequestCANFrame:
      // Always two bytes, whatever length was asked for. That lets a test see the gateway fit the
      // answer to the request: padded to 4 bytes in one case, cut to 1 in another.
      case kDcsReadCANFrame: SetReturnBytes(*command, 1, std::vector<BYTE>{0x11, 0x22}); return Succeed(*command);
      case kDcsReadLSSFrame:
        SetReturnBytes(*command, 1, std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8});
        return Succeed(*command);
      case kDcsSendLSSFrame:
        c.frames.emplace_back(static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 0))),
                              ToBytes(GetBytes(*command, 1)));
        return Succeed(*command);
      // A command without a case is refused, not quietly accepted, so a gateway that takes an
      // unexpected way to the device makes its test fail.
      default: return Refuse(*command, 0x05040001);
    }
  }
};

// One parameter of a command under test. Numbers go in value and are cut to the width of their
// type later; octet strings put 0 there and use octets. The constructor is not explicit, so rows
// can be written as {U16, 3} or {O, 0, {1, 2}}.
struct Arg {
  Arg(std::uint32_t t, std::uint64_t v, Bytes o = {}) : type(t), value(v), octets(std::move(o)) {}
  std::uint32_t type;
  std::uint64_t value;
  Bytes octets;  // for octet strings
};

// The bytes of the string as they are, with no terminator added, so the size of the result is the
// length a command has to state.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

constexpr std::uint32_t U8 = kTypeUInt8, U16 = kTypeUInt16, U32 = kTypeUInt32, U64 = kTypeUInt64, B = kTypeBool,
                        O = kTypeOctets;

// Base for the tests of the gateway. The gateway under test, the connection, the handle, the clock
// and Run come from the parent class; this class adds the controller's objects and the builders
// for commands. A command runs through the gateway and the serial stack into ControllerGateway,
// and the test reads the outcome from controller_.
class Plc2Tovix2 : public korvel::testing::GatewayOnDouble<CGatewayPlc2ToTovix2> {
 protected:
  void SetUp() override {
    // The factory copies the shared pointer into each gateway it makes, so all of them answer from
    // the same Controller and it stays alive as long as one of them or the test holds it.
    ASSERT_TRUE(road_.Open(u"LIRAK2 P", u"KORVEL SERIAL V2", [this] { return new ControllerGateway(controller_); }));
    handle_ = road_.Handle();
    // Has to be set before any command that waits, since the tests measure the length of program
    // and reboot waits on clock_.
    gateway_.SetWaitClock(&clock_);
    // Each row names an index, its sub-indices and the width in bytes. An object not listed is
    // refused, so a test that needs another one must set it itself. Widths matter too: 0x2F70/3
    // has 6 bytes and 0x2F71/1 has 8, so reading either one takes segments.
    korvel::testing::FillHeld(
        {
            {0x1000, {0}, 4},
            {0x1001, {0}, 1},
            {0x1003, {0}, 1},
            {0x1003, {1, 2}, 4},
            {0x1008, {0}, 6},
            {0x1010, {1}, 4},
            {0x1011, {1, 4}, 4},
            {0x1018, {1, 2, 3, 4}, 4},
            {0x2000, {0}, 1},
            {0x2002, {0}, 2},
            {0x2003, {1, 2, 3, 4, 5}, 2},
            {0x2005, {0}, 2},
            {0x200B, {0}, 8},
            {0x2070, {3}, 2},
            {0x2071, {1, 2, 3, 4}, 2},
            {0x2078, {1, 2, 3}, 2},
            {0x2079, {3}, 2},
            {0x207B, {3}, 2},
            {0x207C, {2}, 2},
            {0x207D, {0}, 2},
            {0x207E, {2}, 2},
            {0x2F51, {0}, 2},
            {0x1F51, {1}, 1},
            {0x2F70, {1, 2}, 4},
            {0x2F70, {3}, 6},
            {0x2F71, {1}, 8},
            {0x2F71, {2}, 4},
        },
        [this](WORD index, BYTE sub, Bytes value) { Set(index, sub, std::move(value)); });
    Set(0x1008, 0, Text("PLC\0xx"));
    // Sub-index 3 of eight input and eight output ranges of the network variables. The test of the
    // variable types gives each of them a value of its own width before using it; the bit test
    // works on sub-index 4 and creates those objects itself.
    for (const WORD range : {0xA000, 0xA040, 0xA0C0, 0xA100, 0xA1C0, 0xA200, 0xA400, 0xA440, 0xA480, 0xA4C0, 0xA540,
                             0xA580, 0xA640, 0xA680, 0xA880, 0xA8C0})
      Set(range, 3, Held(range, 3, (range & 0x7F) == 0x00 || (range & 0x7F) == 0x40 ? 8 : 4));
  }
  void TearDown() override { road_.Close(); }

  // A command to node 5 on network 0, or to a node behind the controller.
  std::unique_ptr<CCommand_VCS> Command(std::uint32_t id, const std::vector<Arg>& parameters,
                                        const std::vector<std::uint32_t>& returns, bool remote = false) {
    // Builds a command the way a caller would hand it over: parameters first, then the return
    // slots, then the layer settings that say which node it is for. Nothing is sent until the test
    // runs it.
    auto command = std::make_unique<CCommand_VCS>();
    command->SetCommand(u"Command", 4, id);
    for (std::uint32_t i = 0; i < parameters.size(); ++i) {
      command->AddParameter(i, u"p", parameters[i].type);
      Bytes bytes = parameters[i].octets;
      // A number becomes little-endian bytes of its type's width: {U32, 0x1234} gives 34 12 00 00
      // and {U16, 0x0102} gives 02 01. Bits beyond the width are dropped. Octet strings skip this
      // and go in unchanged.
      if (parameters[i].type != O) {
        bytes.resize(WidthOf(parameters[i].type));
        for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<BYTE>(parameters[i].value >> (8 * b));
      }
      // An empty octet string has no bytes to hand over, so its parameter is added but its data is
      // never set.
      if (!bytes.empty()) command->SetParameterData(i, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    for (std::uint32_t i = 0; i < returns.size(); ++i) command->AddReturnParameter(i, u"r", returns[i]);
    CLayerParameterStack layers;
    // The route lives in layer 3, the same number the manager test uses to set it on a handle.
    // With NodeId alone the controller sees network 0, node 5.
    CLayerParameterSet device(3);
    const BYTE node = 5;
    device.AddEntryWithValue(u"NodeId", &node, 1, kTypeUInt8);
    // Both entries are added together: the journal then shows "@2.9" and frames carry network 2.
    // NodeId 5 stays in the set, which makes the test prove that the remote route wins over it.
    if (remote) {
      const BYTE remoteNode = 9;
      const WORD network = 2;
      device.AddEntryWithValue(u"RemoteNodeId", &remoteNode, 1, kTypeUInt8);
      device.AddEntryWithValue(u"RemoteNetworkId", &network, 2, kTypeUInt16);
    }
    layers.Push(device);
    command->SetLayerParameterStack(layers);
    return command;
  }
  // Set and Get reach just node 5 on network 0; objects of a node behind the controller go into
  // controller_->objects directly. Get uses [] as well, so asking for an absent object creates an
  // empty one, which the controller would from then on treat as existing.
  void Set(WORD index, BYTE sub, Bytes value) { controller_->objects[Key{0, 5, index, sub}] = std::move(value); }
  Bytes Get(WORD index, BYTE sub) { return controller_->objects[Key{0, 5, index, sub}]; }
  // Loads the variable information file below `folder` (a path under the test data).
  bool Load(CGateway& gateway, const std::string& folder) {
    // The length is counted in bytes, not characters, and must fit 16 bits. The gateway is a
    // parameter so that a clone can load a file of its own.
    auto command = Command(0x400030, {{U16, folder.size()}, {O, 0, Text(folder)}}, {});
    return Run(gateway, *command);
  }
  // nameLength is separate from the name so that a test can state one that does not match. The
  // single return slot takes the number of bytes written.
  std::unique_ptr<CCommand_VCS> WriteByName(const std::string& name, std::uint32_t nameLength, Bytes data) {
    // Taken before data is moved into the parameter list, after which its size would no longer be
    // that of the value.
    const auto length = static_cast<std::uint32_t>(data.size());
    return Command(0x400031, {{U32, nameLength}, {O, 0, Text(name)}, {U32, length}, {O, 0, std::move(data)}}, {U32});
  }

  std::shared_ptr<Controller> controller_ = std::make_shared<Controller>();
  const std::string data_ = PLC2_DATA;
};

TEST_F(Plc2Tovix2, EveryCommandReachesItsObjectsInOrder) {
  // Words whose bits the configuration commands set and clear.
  for (const WORD index : {WORD{0x2071}, WORD{0x2078}}) {
    // The three words lie at sub-indices 2 to 4 of 0x2071 but 1 to 3 of 0x2078.
    const BYTE first = index == 0x2071 ? 2 : 1;
    // The configuration rows pass the flags 1, 0, 1, so the middle word starts with all bits set
    // and the outer ones with none. Each flag then makes a visible change: function 15 gives 8000,
    // 7FFF and 8000.
    Set(index, first, {0x00, 0x00});
    Set(index, first + 1, {0xFF, 0xFF});
    Set(index, first + 2, {0x00, 0x00});
  }
  Set(0x207D, 0, {0x00, 0x00});
  // The order of the rows counts, because objects keep their values from row to row. The row with
  // function 99 expects the 0004 written just before it, the 8-byte read of 0x2F70/3 needs its 6
  // bytes before the next row makes it 10, and both plain restores must run before a factory
  // restore leaves 0x2005/0 at 5000.
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<Arg> parameters;
    std::vector<std::uint32_t> returns;
    std::vector<std::string> journal;
    std::optional<std::uint64_t> answer;  // else a getter answers what it read
  } rows[] = {
      {"ClearDeviceErrors", 0x11, {}, {}, {"W 1003/0 = 00"}, {}},
      {"GetNbOfDeviceErrors", 0x12, {}, {U8}, {"R 1003/0"}, {}},
      {"GetDeviceErrorCode reads the sub-index it is given", 0x13, {{U8, 2}}, {U32}, {"R 1003/2"}, {}},
      {"GetVersion", 0x21, {}, {U16, U16, U16, U16}, {"R 2003/2", "R 2003/1", "R 2003/3", "R 2003/4"}, {}},
      {"GetDeviceType", 0x22, {}, {U32}, {"R 1000/0"}, {}},
      {"Store", 0x10004, {}, {}, {"W 1010/1 = 65766173"}, {}},
      {"Store (0x30)", 0x30, {}, {}, {"W 1010/1 = 65766173"}, {}},
      {"Store of the scan", 0x30014, {}, {}, {"W 1010/1 = 65766173"}, {}},
      {"Restore holds the interface time-out at 5000 and puts it back",
       0x10003,
       {},
       {},
       {"R 2005/0", "W 2005/0 = 1388", "W 1011/1 = 64616F6C", "W 2005/0 = 0906"},
       {}},
      {"Restore (0x31)", 0x31, {}, {}, {"R 2005/0", "W 2005/0 = 1388", "W 1011/1 = 64616F6C", "W 2005/0 = 0906"}, {}},
      {"factory restore leaves the time-out raised",
       0x10005,
       {},
       {},
       {"R 2005/0", "W 2005/0 = 1388", "W 1011/4 = 64616F6C"},
       {}},
      {"factory restore (0x32)", 0x32, {}, {}, {"R 2005/0", "W 2005/0 = 1388", "W 1011/4 = 64616F6C"}, {}},
      {"ReadVendorId", 0x30001, {}, {U32}, {"R 1018/1"}, {}},
      {"ReadDeviceType", 0x30002, {}, {U32}, {"R 1000/0"}, {}},
      {"ReadProductCode", 0x30004, {}, {U32}, {"R 1018/2"}, {}},
      {"ReadRevisionNumber", 0x30005, {}, {U32}, {"R 1018/3"}, {}},
      {"ReadSerialNumber", 0x30006, {}, {U32}, {"R 1018/4"}, {}},
      {"ReadNodeId", 0x30010, {}, {U32}, {"R 2000/0"}, {}},
      {"WriteNodeId writes one byte", 0x30011, {{U32, 0x1234}}, {}, {"W 2000/0 = 34"}, {}},
      {"ReadTransferRate over RS232: index 0x0603 is 115200", 0x30012, {}, {U32}, {"R 2002/0"}, 115200},
      {"WriteTransferRate over RS232", 0x30013, {{U32, 38400}}, {}, {"W 2002/0 = 0003"}, {}},
      {"DigitalInputConfiguration",
       0x200070,
       {{U16, 3}, {U16, 0}, {B, 1}, {B, 0}, {B, 1}},
       {},
       {"W 2070/3 = 0000", "R 2071/2", "W 2071/2 = 0001", "R 2071/3", "W 2071/3 = FFFE", "R 2071/4", "W 2071/4 = 0001"},
       {}},
      {"DigitalOutputConfiguration",
       0x200071,
       {{U16, 3}, {U16, 15}, {B, 1}, {B, 0}, {B, 1}},
       {},
       {"W 2079/3 = 000F", "R 2078/1", "W 2078/1 = 8000", "R 2078/2", "W 2078/2 = 7FFF", "R 2078/3", "W 2078/3 = 8000"},
       {}},
      {"AnalogInputConfiguration",
       0x200072,
       {{U16, 3}, {U16, 2}, {B, 1}},
       {},
       {"W 207B/3 = 0002", "R 207D/0", "W 207D/0 = 0004"},
       {}},
      {"a function the words have no bit for leaves them",
       0x200072,
       {{U16, 3}, {U16, 99}, {B, 0}},
       {},
       {"W 207B/3 = 0063", "R 207D/0", "W 207D/0 = 0004"},
       {}},
      {"GetAllDigitalInputs", 0x200073, {}, {U16}, {"R 2071/1"}, {}},
      {"GetAllDigitalOutputs", 0x200074, {}, {U16}, {"R 2078/1"}, {}},
      {"GetAnalogInput", 0x200075, {{U16, 2}}, {U16}, {"R 207C/2"}, {}},
      {"SetAllDigitalOutputs", 0x200076, {{U16, 0xABCD}}, {}, {"W 2078/1 = ABCD"}, {}},
      {"SetAnalogOutput", 0x200077, {{U16, 2}, {U16, 0x1234}}, {}, {"W 207E/2 = 1234"}, {}},
      {"GetObject of 8 bytes from a 6-byte object: segmented, the tail zero",
       0x10001,
       {{U16, 0x2F70}, {U8, 3}, {U32, 8}},
       {O, U32},
       {"R 2F70/3"},
       6},
      {"SetObject of 10 bytes: segmented",
       0x10002,
       {{U16, 0x2F70}, {U8, 3}, {O, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {U32, 10}},
       {U32},
       {"W 2F70/3 = 01 02 03 04 05 06 07 08 09 0A"},
       10},
      {"program control word write", 0x400001, {{U16, 0x0102}}, {}, {"W 2F51/0 = 0102"}, {}},
      {"program control word read", 0x400002, {}, {U16}, {"R 2F51/0"}, {}},
      {"status word", 0x400080, {}, {U16}, {"R 2003/5"}, {}},
      {"64-bit value", 0x400081, {}, {U64}, {"R 200B/0"}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Only the journal starts afresh for each row; the objects do not.
    controller_->journal.clear();
    auto command = Command(row.id, row.parameters, row.returns);
    EXPECT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(controller_->journal, row.journal);
    // GetObject returns the data first and the count second. The 6 bytes of the object are
    // followed by two zeros to fill the 8 asked for, while the count stays 6.
    if (row.id == 0x10001) {
      Bytes expected = Held(0x2F70, 3, 6);
      expected.resize(8, 0);
      EXPECT_EQ(ToBytes(GetReturnBytes(*command, 0)), expected);
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 1)), *row.answer);
    } else if (row.answer) {
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), *row.answer);
    } else if (!row.returns.empty()) {
      // A getter reads one object per return value, so entry i of the journal names the source of
      // return i. For GetVersion, return 0 must equal 0x2003/2 and return 1 must equal 0x2003/1; a
      // swapped pair would be caught here.
      for (std::uint32_t i = 0; i < row.returns.size(); ++i) {
        unsigned index = 0;
        unsigned sub = 0;
        // The index is parsed as hexadecimal and the sub-index as decimal, matching how Entry
        // prints them.
        std::sscanf(row.journal[i].c_str(), "R %X/%u", &index, &sub);
        EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)),
                  Number(Get(static_cast<WORD>(index), static_cast<BYTE>(sub))))
            << "return " << i;
      }
    }
  }
}

TEST_F(Plc2Tovix2, IdsOutsideTheVocabularyLeaveTheCommandAsItWas) {
  // Several of these sit right after an id the gateway does know, such as 0x10006 after 0x10005 or
  // 0x400027 after 0x400026, so a range check that reaches one too far would be noticed.
  for (const std::uint32_t id : {0x99u, 0x10006u, 0x100001u, 0x100177u, 0x200078u, 0x200171u, 0x400003u, 0x400020u,
                                 0x400027u, 0x400033u, 0x400044u, 0x400052u, 0x400082u}) {
    SCOPED_TRACE(id);
    auto command = Command(id, {}, {});
    EXPECT_FALSE(Run(*command));
    // Status 0 means neither success nor an error was entered in the command; a command carried
    // out successfully has status 1, as the safe state below shows.
    EXPECT_EQ(command->GetStatus(), 0);
  }
  // Store and the restores need the device manager; without it they leave the command too.
  for (const std::uint32_t id : {0x30u, 0x31u, 0x32u, 0x10003u, 0x10004u, 0x10005u, 0x30014u}) {
    auto command = Command(id, {}, {});
    // The same ids succeed in the test of all commands, where a manager is passed. The null
    // manager is the one difference, so it alone accounts for the refusal.
    EXPECT_FALSE(gateway_.ExecuteCommand(command.get(), nullptr, nullptr, 0));
    EXPECT_EQ(command->GetStatus(), 0);
  }
  // Read before the safe-state command, and covers both loops: neither group sent anything to the
  // controller.
  EXPECT_EQ(controller_->traffic, 0u);

  // The safe state needs nothing of the device, not even its address.
  auto safe = Command(0x14, {}, {});
  EXPECT_TRUE(gateway_.ExecuteCommand(safe.get(), nullptr, nullptr, 0));
  EXPECT_EQ(safe->GetStatus(), 1);
}

TEST_F(Plc2Tovix2, TheVariableFileIsLoadedReplacedAndMissing) {
  // Gives back the error code instead of Run's result, because the test has to tell "no file
  // loaded" from "name not in the file". 0 means the write went through.
  auto write = [&](CGateway& gateway, const std::string& name) {
    auto command = WriteByName(name, static_cast<std::uint32_t>(name.size()), {1, 2, 3, 4});
    Run(gateway, *command);
    return ErrorCodeOf(*command);
  };
  EXPECT_EQ(write(gateway_, "Speed"), kErrorVariableInfoNotInitialized) << "nothing loaded yet";
  EXPECT_EQ(gateway_.VariableInfoFile(), nullptr);

  ASSERT_TRUE(Load(gateway_, data_ + "/first"));  // found one folder further down
  EXPECT_EQ(write(gateway_, "Speed"), 0u);
  EXPECT_EQ(write(gateway_, "speed"), kErrorVariableNotFound) << "names compare exactly";
  EXPECT_EQ(write(gateway_, "Torque"), kErrorVariableNotFound);

  // A copy starts without a file until it loads one itself.
  std::unique_ptr<CGateway> copy(gateway_.Clone());
  // Checked first, as the next line dereferences the copy.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(write(*copy, "Speed"), kErrorVariableInfoNotInitialized);
  ASSERT_TRUE(Load(*copy, data_ + "/second"));
  EXPECT_EQ(write(*copy, "Torque"), 0u);
  EXPECT_EQ(write(gateway_, "Torque"), kErrorVariableNotFound) << "the source keeps its own file";

  // A new load replaces the file: the old names are gone.
  ASSERT_TRUE(Load(gateway_, data_ + "/second"));
  EXPECT_EQ(write(gateway_, "Speed"), kErrorVariableNotFound);
  EXPECT_EQ(write(gateway_, "Torque"), 0u);

  // A load that finds nothing still drops the file held: every name is unknown, none uninitialised.
  EXPECT_FALSE(Load(gateway_, data_ + "/none"));
  // The gateway holds an empty file now rather than none. That difference decides the error below:
  // with a null file it would be the uninitialised one, as at the start of the test.
  ASSERT_NE(gateway_.VariableInfoFile(), nullptr);
  EXPECT_TRUE(gateway_.VariableInfoFile()->Variables().empty());
  EXPECT_EQ(write(gateway_, "Torque"), kErrorVariableNotFound);

  // Neither error carries the gateway as its producer.
  auto command = WriteByName("Torque", 6, {1});
  // The write is expected to fail, as the gateway still holds the empty file from the failed load;
  // only the error it leaves is of interest.
  Run(*command);
  CErrorInfo error;
  command->GetErrorInfo(&error);
  EXPECT_EQ(error.GetErrorCode(), kErrorVariableNotFound);
  const CErrorProducer* producer = error.GetProducer();
  EXPECT_TRUE(producer == nullptr || producer->GetClassName().empty());
}

TEST_F(Plc2Tovix2, TheFolderIsUtf8BytesSearchedWithoutFollowingLinks) {
  korvel::testing::TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  // The name holds a two-byte character, so the folder's size in bytes is one more than its number
  // of characters. The length handed to the load command must be the byte count.
  const std::string folder = temp.File("Maschine \xC3\xBC");  // "Maschine ü"
  temp.Write("Maschine \xC3\xBC/z/VariableInfo.xml",
             "<Program><Variable Name=\"Torque\" Type=\"INT\" SelectionAddress=\"0x20\"/></Program>");
  // A link back up the tree, met before the file: entering it would walk in circles.
  std::error_code error;
  // The link lies inside the folder it points to, so the folder must exist by now. The error_code
  // form reports a failure through the check below instead of throwing.
  std::filesystem::create_directory_symlink(folder, folder + "/a-loop", error);
  ASSERT_FALSE(error) << error.message();

  // Takes the length apart from the bytes so that the calls can state too much, too little or
  // nothing.
  auto load = [&](const std::string& bytes, std::uint32_t length) {
    auto command = Command(0x400030, {{U16, length}, {O, 0, Text(bytes)}}, {});
    return Run(*command);
  };
  EXPECT_TRUE(load(folder, static_cast<std::uint32_t>(folder.size())));
  auto write = WriteByName("Torque", 6, {1});
  EXPECT_TRUE(Run(*write)) << std::hex << ErrorCodeOf(*write);
  // Noted after the write by name, which does reach the device. From here on only loads run, so an
  // equal count at the end shows that they sent nothing.
  const std::size_t traffic = controller_->traffic;
  // A length beyond the text takes the bytes there are.
  EXPECT_TRUE(load(folder, 0xFFFF));
  // Bytes that are no UTF-8 name no folder (not the shorter folder before them).
  EXPECT_FALSE(load(folder + "\xFF", static_cast<std::uint32_t>(folder.size() + 1)));
  EXPECT_FALSE(load(folder, 0)) << "no length, no folder";
  EXPECT_EQ(controller_->traffic, traffic) << "loading touches no device";
}

TEST_F(Plc2Tovix2, VariablesByNameGoThroughTheVariableWindow) {
  ASSERT_TRUE(Load(gateway_, data_ + "/first"));
  // The selection address goes to 0x2F71/1 as 8 bytes: the file's number in the signed 32-bit range.
  const struct {
    const char* name;
    std::string selection;
  } rows[] = {
      {"Speed", "0000000000000010"}, {"Highest", "000000007FFFFFFF"},
      {"Above", "000000007FFFFFFF"},  // 0x80000000 is beyond the range and taken as its top
      {"Minus", "FFFFFFFFFFFFFFFF"}, {"Lowest", "FFFFFFFF80000000"},
      {"Größe", "000000007FFFFFFE"}, {"Flag", "0000000000000000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    controller_->journal.clear();
    // The name length is in bytes: "Größe" has five letters but counts 7 in UTF-8.
    auto command = WriteByName(row.name, static_cast<std::uint32_t>(std::string(row.name).size()), {9, 8, 7});
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    // Exactly two entries in this order: the selection must be in place before the data window is
    // used, or the value would go to the variable selected before. The bytes {9, 8, 7} print as
    // 070809.
    EXPECT_EQ(controller_->journal, (std::vector<std::string>{"W 2F71/1 = " + row.selection, "W 2F71/2 = 070809"}));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), 3u);
  }

  // Reading: the selection, then the data window into a buffer of the asked length.
  controller_->journal.clear();
  // Asks for 6 bytes although the window holds 4, so the count returned is 4 and the buffer ends
  // in two zeros. Being a remote command it needs objects under network 2, node 9, which Set
  // cannot create.
  auto read = Command(0x400032, {{U32, 5}, {O, 0, Text("Speed")}, {U32, 6}}, {U32, O}, true);
  controller_->objects[Key{2, 9, 0x2F71, 1}] = Bytes(8, 0);
  controller_->objects[Key{2, 9, 0x2F71, 2}] = {0xA1, 0xA2, 0xA3, 0xA4};
  ASSERT_TRUE(Run(*read)) << std::hex << ErrorCodeOf(*read);
  EXPECT_EQ(controller_->journal, (std::vector<std::string>{"W 2F71/1@2.9 = 0000000000000010", "R 2F71/2@2.9"}))
      << "a node behind the controller";
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 0)), 4u);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0, 0}));

  // The name is the first name-length bytes, never more than the parameter holds.
  const struct {
    const char* what;
    std::string name;
    std::uint32_t length;
    std::uint32_t code;
  } names[] = {
      {"a prefix of the parameter", "SpeedXYZ", 5, 0},
      {"a length beyond the parameter takes what is there", "Speed", 0xFFFFFFF0u, 0},
      {"a name cut short is another name", "Speed", 4, kErrorVariableNotFound},
      {"bytes that are no UTF-8 name nothing", "Speed\xFF", 6, kErrorVariableNotFound},
  };
  for (const auto& row : names) {
    SCOPED_TRACE(row.what);
    auto command = WriteByName(row.name, row.length, {1});
    // Run must succeed exactly when no error code is expected; the code is then compared on its
    // own.
    EXPECT_EQ(Run(*command), row.code == 0);
    EXPECT_EQ(ErrorCodeOf(*command), row.code);
  }
}

TEST_F(Plc2Tovix2, NetworkVariablesOfEachTypeAndTheRangesTheyRefuse) {
  // Writes go to the input range and reads come from the output range, as seen from the
  // controller. In each row the output index is the input index plus 0x480, for instance 0xA000
  // and 0xA480.
  const struct {
    WORD type;
    WORD input;
    WORD output;
    DWORD width;
  } types[] = {{0, 0xA000, 0xA480, 1}, {1, 0xA040, 0xA4C0, 1}, {2, 0xA0C0, 0xA540, 2}, {3, 0xA100, 0xA580, 2},
               {4, 0xA1C0, 0xA640, 4}, {5, 0xA200, 0xA680, 4}, {6, 0xA400, 0xA880, 8}, {7, 0xA440, 0xA8C0, 8}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    controller_->journal.clear();
    // The input starts at zero, so the data found there later can only come from this write.
    // Setting both objects also gives them the width of the type, which replaces the one from
    // SetUp.
    Set(t.input, 3, Bytes(t.width, 0));
    Set(t.output, 3, Held(t.output, 3, t.width));
    Bytes data(t.width);
    // Different bytes at each place, B0 B1 for a 2-byte type, so a change in their order would
    // show.
    for (DWORD i = 0; i < t.width; ++i) data[i] = static_cast<BYTE>(0xB0 + i);
    auto write = Command(0x400040, {{U16, t.type}, {U8, 3}, {U32, t.width}, {O, 0, data}}, {U32});
    ASSERT_TRUE(Run(*write)) << std::hex << ErrorCodeOf(*write);
    EXPECT_EQ(Get(t.input, 3), data);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*write, 0)), t.width);
    auto read = Command(0x400041, {{U16, t.type}, {U8, 3}, {U32, t.width}}, {O, U32});
    ASSERT_TRUE(Run(*read)) << std::hex << ErrorCodeOf(*read);
    EXPECT_EQ(ToBytes(GetReturnBytes(*read, 0)), Held(t.output, 3, t.width));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 1)), t.width);
    // One write and one read, also for the 8-byte types, whose segments are not journaled singly.
    ASSERT_EQ(controller_->journal.size(), 2u);
    EXPECT_EQ(controller_->journal[1], Entry('R', Key{0, 5, t.output, 3}, nullptr));
  }

  controller_->journal.clear();
  const struct {
    const char* what;
    std::uint32_t id;
    WORD type;
    BYTE sub;
    std::uint32_t length;
    bool ok;
  } refusals[] = {
      {"write to sub-index 0", 0x400040, 2, 0, 2, false},
      {"read of sub-index 0", 0x400041, 2, 0, 2, false},
      {"write of an unknown type succeeds untouched", 0x400040, 9, 3, 2, true},
      {"read of an unknown type succeeds untouched", 0x400041, 8, 3, 2, true},
      {"write beyond the ceiling", 0x400040, 2, 3, kMaxValueLength + 1, false},
      {"read beyond the ceiling", 0x400041, 2, 3, 0xFFFFFFFFu, false},
  };
  for (const auto& row : refusals) {
    SCOPED_TRACE(row.what);
    // The two commands differ in shape: a write takes the data and returns a count, a read takes
    // no data and returns the buffer followed by the count.
    auto command = row.id == 0x400040
                       ? Command(row.id, {{U16, row.type}, {U8, row.sub}, {U32, row.length}, {O, 0, {1, 2}}}, {U32})
                       : Command(row.id, {{U16, row.type}, {U8, row.sub}, {U32, row.length}}, {O, U32});
    EXPECT_EQ(Run(*command), row.ok);
    EXPECT_EQ(ErrorCodeOf(*command), row.ok ? 0u : kErrorBadParameter);
  }
  // Covers the rows that succeed as well: an unknown type reports success without any access to
  // the controller.
  EXPECT_TRUE(controller_->journal.empty());
}

TEST_F(Plc2Tovix2, BitsOfNetworkVariables) {
  // Type 0 is read and written at 0xA000, so it needs no output object here. The 16-bit and 64-bit
  // inputs start at zero while their outputs hold bits, which shows that the value to change comes
  // from the output.
  Set(0xA000, 4, {0x00});
  Set(0xA0C0, 4, {0x00, 0x00});
  // As a number this is F000. Setting bit 1 gives F002 and clearing bit 13 gives D000. The second
  // result does not contain the first change, because each command starts from the output, which
  // the writes leave alone.
  Set(0xA540, 4, {0x00, 0xF0});
  Set(0xA400, 4, Bytes(8, 0));
  Set(0xA880, 4, {0, 0, 0, 0, 0, 0x01, 0, 0x01});  // bits 40 and 56
  const struct {
    const char* what;
    std::uint32_t id;
    WORD type;
    BYTE bit;
    BYTE value;
    bool ok;
    std::vector<std::string> journal;
    std::uint64_t answer;
  } rows[] = {
      {"set bit 3 of an 8-bit signed input: read and written at 0xA000",
       0x400042,
       0,
       3,
       1,
       true,
       {"R A000/4", "W A000/4 = 08"},
       0},
      {"set bit 1 of a 16-bit signed input: read from its output, written to its input",
       0x400042,
       2,
       1,
       1,
       true,
       {"R A540/4", "W A0C0/4 = F002"},
       0},
      {"clear bit 13 of a 16-bit signed input", 0x400042, 2, 13, 0, true, {"R A540/4", "W A0C0/4 = D000"}, 0},
      {"set bit 63 of a 64-bit input", 0x400042, 6, 63, 1, true, {"R A880/4", "W A400/4 = 8100010000000000"}, 0},
      {"bit 8 of an 8-bit variable is refused", 0x400042, 0, 8, 1, false, {}, 0},
      {"bit 64 of a 64-bit variable is refused", 0x400042, 6, 64, 1, false, {}, 0},
      {"bit 40 of a 64-bit output", 0x400043, 6, 40, 0, true, {"R A880/4"}, 1},
      {"bit 41 of a 64-bit output", 0x400043, 6, 41, 0, true, {"R A880/4"}, 0},
      {"bit 56 of a 64-bit output", 0x400043, 6, 56, 0, true, {"R A880/4"}, 1},
      {"bit 15 of a 16-bit output", 0x400043, 2, 15, 0, true, {"R A540/4"}, 1},
      {"bit 64 of a 64-bit output is refused", 0x400043, 6, 64, 0, false, {}, 0},
      {"bit 16 of a 16-bit output is refused", 0x400043, 2, 16, 0, false, {}, 0},
      {"an unknown type succeeds untouched", 0x400043, 12, 3, 0, true, {}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_->journal.clear();
    // Setting a bit takes its value as a fourth parameter and returns nothing; reading one returns
    // a single byte, 0 or 1.
    auto command = row.id == 0x400042 ? Command(row.id, {{U16, row.type}, {U8, 4}, {U8, row.bit}, {U8, row.value}}, {})
                                      : Command(row.id, {{U16, row.type}, {U8, 4}, {U8, row.bit}}, {U8});
    EXPECT_EQ(Run(*command), row.ok) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(ErrorCodeOf(*command), row.ok ? 0u : kErrorBadParameter);
    // A refused bit leaves an empty journal: the number is checked against the width, 8 for type 0
    // and 64 for type 6, before any object is read.
    EXPECT_EQ(controller_->journal, row.journal);
    if (row.id == 0x400043) {
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.answer);
    }
  }
}

TEST_F(Plc2Tovix2, ProgramStatusAndTheProgramCommandsWaitForTheController) {
  // Status 1 alone counts as running, and 0, 1 and 2 count as a program being present. The values
  // 3 and 7 report neither, and the command still succeeds.
  const struct {
    BYTE status;
    std::uint64_t running;
    std::uint64_t present;
  } states[] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {3, 0, 0}, {7, 0, 0}};
  for (const auto& row : states) {
    SCOPED_TRACE(int{row.status});
    Set(0x1F51, 1, {row.status});
    auto command = Command(0x400025, {}, {B, B});
    ASSERT_TRUE(Run(*command));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.running);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 1)), row.present);
  }

  // Each command writes 0x1F51/1 and then polls 0x1001/0 until it is answered or the time is up.
  // 1000 quiet reads outlast either limit. The last row's 25 are picked so that the wait passes
  // the 10 s at which stop gives up, yet ends well before the 30 s of clear.
  const struct {
    const char* what;
    std::uint32_t id;
    std::string write;
    int quietReads;
    bool ok;
    DWORD atLeast;
    DWORD below;
  } rows[] = {
      {"start answers at once", 0x400021, "W 1F51/1 = 81", 0, true, 1000, 1500},
      {"0x82 after two quiet polls", 0x400022, "W 1F51/1 = 82", 2, true, 2000, 2500},
      {"0x83", 0x400023, "W 1F51/1 = 83", 0, true, 1000, 1500},
      {"stop, controller away: gives up after 10 s", 0x400024, "W 1F51/1 = 00", 1000, false, 10000, 11000},
      {"clear, controller away: gives up after 30 s", 0x400026, "W 1F51/1 = 03", 1000, false, 30000, 31000},
      {"clear waits longer than 10 s", 0x400026, "W 1F51/1 = 03", 25, true, 15000, 17000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_->journal.clear();
    // Set for every row, since a command that gives up leaves part of the earlier count behind and
    // would make the next one wait.
    controller_->quietReads = row.quietReads;
    const std::uint64_t since = clock_.Current();
    auto command = Command(row.id, {}, {});
    EXPECT_EQ(Run(*command), row.ok);
    ASSERT_FALSE(controller_->journal.empty());
    EXPECT_EQ(controller_->journal[0], row.write);
    // After the write there may be nothing but polls. Their number is left open; the elapsed time
    // below is what gets checked.
    for (std::size_t i = 1; i < controller_->journal.size(); ++i) EXPECT_EQ(controller_->journal[i], "R 1001/0");
    EXPECT_GE(static_cast<DWORD>(clock_.Current() - since), row.atLeast);
    EXPECT_LT(static_cast<DWORD>(clock_.Current() - since), row.below);
    if (!row.ok) {
      EXPECT_EQ(ErrorCodeOf(*command), kDeviceGeneralError) << "the last poll's error";
    }
  }
}

TEST_F(Plc2Tovix2, MemoryWindowAndLengthsBeyondTheCeiling) {
  controller_->journal.clear();
  // Reading selects the address through 0x2F70/2 and writing through 0x2F70/1, while the data
  // passes through 0x2F70/3 in both. The read is tested first because the write replaces the six
  // bytes it expects.
  auto read = Command(0x400051, {{U32, 0x20002000}, {U32, 8}}, {O, U32});
  ASSERT_TRUE(Run(*read)) << std::hex << ErrorCodeOf(*read);
  EXPECT_EQ(controller_->journal, (std::vector<std::string>{"W 2F70/2 = 20002000", "R 2F70/3"}));
  Bytes expected = Held(0x2F70, 3, 6);
  expected.resize(8, 0);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 0)), expected) << "the asked length, the tail the window did not fill zero";
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 1)), 6u);

  controller_->journal.clear();
  // Three bytes are given for a length of 6, so 01 02 03 00 00 00 is sent, and the count returned
  // is the 6 asked for, not the 3 supplied.
  auto write = Command(0x400050, {{U32, 0x20001000}, {U32, 6}, {O, 0, {1, 2, 3}}}, {U32});
  ASSERT_TRUE(Run(*write)) << std::hex << ErrorCodeOf(*write);
  EXPECT_EQ(controller_->journal, (std::vector<std::string>{"W 2F70/1 = 20001000", "W 2F70/3 = 000000030201"}))
      << "the data padded to the length";
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*write, 0)), 6u);

  // Every command that sizes a buffer from the caller's length refuses one beyond the ceiling first.
  ASSERT_TRUE(Load(gateway_, data_ + "/first"));
  // Cleared so that the check at the end counts nothing but the commands refused below.
  controller_->traffic = 0;
  // The first length is one above the limit. The second is the largest 32-bit number, where a size
  // calculated by adding to it in 32 bits would wrap around to a small one.
  for (const std::uint32_t length : {kMaxValueLength + 1, 0xFFFFFFFFu}) {
    const struct {
      const char* what;
      std::unique_ptr<CCommand_VCS> command;
    } rows[] = {
        {"GetObject", Command(0x10001, {{U16, 0x2F70}, {U8, 3}, {U32, length}}, {O, U32})},
        {"SetObject", Command(0x10002, {{U16, 0x2F70}, {U8, 3}, {O, 0, {1}}, {U32, length}}, {U32})},
        {"write by name", Command(0x400031, {{U32, 5}, {O, 0, Text("Speed")}, {U32, length}, {O, 0, {1}}}, {U32})},
        {"read by name", Command(0x400032, {{U32, 5}, {O, 0, Text("Speed")}, {U32, length}}, {U32, O})},
        {"network write", Command(0x400040, {{U16, 2}, {U8, 3}, {U32, length}, {O, 0, {1}}}, {U32})},
        {"network read", Command(0x400041, {{U16, 2}, {U8, 3}, {U32, length}}, {O, U32})},
        {"memory write", Command(0x400050, {{U32, 0}, {U32, length}, {O, 0, {1}}}, {U32})},
        {"memory read", Command(0x400051, {{U32, 0}, {U32, length}}, {O, U32})},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      EXPECT_FALSE(Run(*row.command));
      EXPECT_EQ(ErrorCodeOf(*row.command), kErrorBadParameter);
    }
  }
  EXPECT_EQ(controller_->traffic, 0u);
}

TEST_F(Plc2Tovix2, ResetFramesAndTheRebootWait) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<Arg> parameters;
    int quietReads;
    bool ok;
    std::size_t nmt;  // reset, then "enter pre-operational" after every quiet poll
  } rows[] = {
      {"reset without wait", 0x10, {{B, 0}}, 0, true, 1},
      {"reset with wait, back after two polls", 0x10, {{B, 1}}, 2, true, 3},
      {"reset with wait, never back", 0x10, {{B, 1}}, 100000, false, 0},
      {"scan reset takes the wait from its second parameter", 0x30015, {{B, 1}, {B, 0}}, 0, true, 1},
      {"reboot wait", 0x30016, {}, 1, true, 1},
      {"reboot wait (0x15)", 0x15, {}, 0, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_->nmt.clear();
    // Set again for each row, because the reset that never comes back leaves most of its 100000
    // unused.
    controller_->quietReads = row.quietReads;
    const std::uint64_t since = clock_.Current();
    auto command = Command(row.id, row.parameters, {});
    EXPECT_EQ(Run(*command), row.ok);
    if (row.ok) {
      // One frame for the reset plus one for each quiet poll: two quiet polls give 3. The reboot
      // waits send no reset, so one quiet poll gives 1 and none gives 0.
      EXPECT_EQ(controller_->nmt.size(), row.nmt);
    } else {
      // The lower bound shows that the gateway kept trying for 8 seconds before it reported the
      // error of its polls.
      EXPECT_GE(static_cast<DWORD>(clock_.Current() - since), 8000u);
      EXPECT_EQ(ErrorCodeOf(*command), kDeviceGeneralError);
    }
    // Whatever follows, the first frame of both reset commands must be the reset itself, sent to
    // the node of the command on its network.
    if (row.id == 0x10 || row.id == 0x30015) {
      EXPECT_EQ(controller_->nmt[0], (std::tuple<WORD, BYTE, BYTE>{0, 5, 0x81}));
    }
  }
  controller_->quietReads = 0;

  // Frames go to the network of the command, CAN frames padded to their length, LSS frames cut at 8 bytes.
  auto can = Command(0x10011, {{U16, 0x601}, {U16, 4}, {O, 0, {0xAA, 0xBB}}}, {}, true);
  ASSERT_TRUE(Run(*can)) << std::hex << ErrorCodeOf(*can);
  auto lss = Command(0x10020, {{O, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}, {U32}, true);
  ASSERT_TRUE(Run(*lss)) << std::hex << ErrorCodeOf(*lss);
  EXPECT_EQ(controller_->frames,
            (std::vector<std::pair<WORD, Bytes>>{{2, {0xAA, 0xBB, 0, 0}}, {2, {1, 2, 3, 4, 5, 6, 7, 8}}}));
  // The controller answers with two bytes; the gateway returns the four asked for with zeros at
  // the end. The receive command below asks for one and gets just the first.
  auto request = Command(0x10010, {{U16, 0x701}, {U16, 4}}, {O}, true);
  ASSERT_TRUE(Run(*request)) << std::hex << ErrorCodeOf(*request);
  EXPECT_EQ(ToBytes(GetReturnBytes(*request, 0)), (Bytes{0x11, 0x22, 0, 0})) << "the length asked for";
  auto receive = Command(0x10012, {{U16, 0x181}, {U16, 1}, {U32, 50}}, {O}, true);
  ASSERT_TRUE(Run(*receive)) << std::hex << ErrorCodeOf(*receive);
  EXPECT_EQ(ToBytes(GetReturnBytes(*receive, 0)), (Bytes{0x11}));
  auto readLss = Command(0x10021, {{U16, 100}}, {U32, O}, true);
  ASSERT_TRUE(Run(*readLss)) << std::hex << ErrorCodeOf(*readLss);
  // The data is in return 1 for this command, not in return 0 as for the CAN frames.
  EXPECT_EQ(ToBytes(GetReturnBytes(*readLss, 1)), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // Network and node come from different places: network 2 from the route, but node 7 from the
  // command's own parameter instead of the route's node 9.
  auto nmt = Command(0x10013, {{U16, 7}, {U16, 0x02}}, {}, true);
  // The reset rows above left frames in the list, and the comparison covers the whole list.
  controller_->nmt.clear();
  ASSERT_TRUE(Run(*nmt));
  EXPECT_EQ(controller_->nmt, (std::vector<std::tuple<WORD, BYTE, BYTE>>{{2, 7, 0x02}}));

  // The device name, widened.
  auto name = Command(0x30003, {}, {kTypeText});
  ASSERT_TRUE(Run(*name)) << std::hex << ErrorCodeOf(*name);
  // Three characters of two bytes each, low byte first, with no terminator after them.
  EXPECT_EQ(ToBytes(GetReturnBytes(*name, 0)), (Bytes{'P', 0, 'L', 0, 'C', 0}));
}

TEST_F(Plc2Tovix2, TheFactoryMakesTheGateway) {
  std::unique_ptr<CGateway> made(CreateVirtualDeviceGateway(u"CGatewayPlc2ToTovix2"));
  // The cast gives null both for a null pointer and for another class, so the assertion stops the
  // test before made is used.
  ASSERT_NE(dynamic_cast<CGatewayPlc2ToTovix2*>(made.get()), nullptr);
  CStdStr<WCHAR> name;
  ASSERT_TRUE(made->GetLockName(name));
  EXPECT_EQ(name, CStdStr<WCHAR>(u"GatewayPlc2ToTovix2"));
}

// "PLC 2" opened on "LIRAK2 P" through the virtual command set manager: the kind makes this gateway and
// its services reach the node the handle's device settings route to.
TEST(Plc2Tovix2ThroughManager, ServicesReachTheNodeOfTheHandle) {
  InstallVirtualDeviceGateways();
  // The test keeps its own reference next to the one captured by the factory, so it can prepare
  // objects and read the journal while the manager owns the gateways.
  auto controller = std::make_shared<Controller>();
  korvel::testing::KindOnDoubleTerminal road;
  ASSERT_TRUE(road.Open(u"PLC 2", u"LIRAK2 P", u"KORVEL SERIAL V2", [controller] {
    // Names the settings the handle may set and their sizes, 1 and 2 bytes. The two calls of
    // SetParameterData below use the same names and sizes.
    return new ControllerGateway(controller, {{u"RemoteNodeId", 1, kTypeUInt8}, {u"RemoteNetworkId", 2, kTypeUInt16}});
  }));
  {
    CVirtualCommandSet_Manager& manager = road.Manager();
    const std::uint32_t handle = road.Handle();
    // The device layer of "LIRAK2 P" carries the route to a node behind the controller.
    const BYTE node = 6;
    const WORD network = 2;
    // The route is stored on the handle, not in the command: the status command below carries no
    // layer settings, unlike those the fixture builds.
    ASSERT_TRUE(manager.SetParameterData(3, handle, u"RemoteNodeId", &node, 1, nullptr));
    ASSERT_TRUE(manager.SetParameterData(3, handle, u"RemoteNetworkId", &network, 2, nullptr));
    // The object exists for node 6 on network 2 and nowhere else, so a read sent to any other node
    // would be refused. Its value 1 means running and present, which explains the two ones
    // expected below.
    controller->objects[Key{2, 6, 0x1F51, 1}] = {1};

    CCommand_VCS status;
    status.SetCommand(u"ProgramStatus", 4, 0x400025);
    status.AddReturnParameter(0, u"running", kTypeBool);
    status.AddReturnParameter(1, u"present", kTypeBool);
    ASSERT_TRUE(manager.ExecuteCommand(&status, handle, 0)) << std::hex << ErrorCodeOf(status);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(status, 0)), 1u);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(status, 1)), 1u);
    EXPECT_EQ(controller->journal, std::vector<std::string>{"R 1F51/1@2.6"});
  }
  // Called after the inner block, so the status command is already destroyed when the connection
  // closes.
  road.Close();
}

}  // namespace
