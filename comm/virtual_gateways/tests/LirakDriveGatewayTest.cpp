// The DRIVE and DRIVE 2 gateways of the first Lirak generation through the real device command set
// manager, against the Lirak controller of the tests in place of the device gateway. Every implemented id
// with its object accesses in order, the ids left out, the two gateways side by side, and the rules of
// single commands: signed writes, the transfer path fallback, store and restore time-outs, the homing
// objects, the position marker's give-back, the recorder buffer and the refused lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "LirakDriveDevice.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/DriveCommands.h"
#include "comm/virtual/VirtualCommands.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/support/ByteValues.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using Bytes = LirakBytes;
using korvel::system::ManualClock;

// A command parameter or return parameter: its type and (parameters) its bytes.
struct Arg {
  std::uint32_t type;
  // Little-endian, built by Le. The length counts as well as the value, because it becomes the
  // parameter's length in the command. In rows for return parameters only the type matters, so
  // those are listed as plain type numbers instead.
  Bytes bytes;
};

// Splits a number into its low `width` bytes, lowest first, and drops what does not fit:
// Le(0x0111, 2) gives 11 01, and Le(0x105, 1) gives 05. The width may be at most 8, since a larger
// one would shift a 64-bit value by 64 bits or more, which is undefined.
Bytes Le(std::uint64_t value, std::size_t width) {
  Bytes bytes(width);
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  return bytes;
}
Arg U8(std::uint32_t v) { return {kTypeUInt8, Le(v, 1)}; }
// The detour over the unsigned 32-bit type keeps the two's complement pattern before Le cuts it
// down: -3 becomes 0xFFFFFFFD and then the single byte FD. I16 works the same way, so -100 ends as
// 9C FF.
Arg I8(std::int32_t v) { return {kTypeInt8, Le(static_cast<std::uint32_t>(v), 1)}; }
Arg U16(std::uint32_t v) { return {kTypeUInt16, Le(v, 2)}; }
Arg I16(std::int32_t v) { return {kTypeInt16, Le(static_cast<std::uint32_t>(v), 2)}; }
Arg U32(std::uint32_t v) { return {kTypeUInt32, Le(v, 4)}; }
Arg I32(std::int32_t v) { return {kTypeInt32, Le(static_cast<std::uint32_t>(v), 4)}; }
// A command's Bool takes four bytes, not one. Defined compares this width with the real
// definition, so a shorter value here would fail there for the kinds' own commands.
Arg Bool(bool v) { return {kTypeBool, Le(v ? 1 : 0, 4)}; }
Arg Octets(Bytes v) { return {kTypeOctets, std::move(v)}; }

// Builds a command straight from the argument list, with no check against the definition of the
// id. That makes it fit for ids no kind defines and for deliberately odd lengths. Parameters and
// return parameters are numbered separately, each from 0, in the order of their lists.
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, const std::vector<Arg>& parameters,
                                          const std::vector<std::uint32_t>& returns = {}) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    command->AddParameter(i, u"p", parameters[i].type);
    // The parameter has to be added before its data is set, as the data is addressed by the index
    // just given to AddParameter. The byte vector may be empty or longer than the gateway will
    // use; the tests of frames and lengths rely on that.
    command->SetParameterData(i, parameters[i].bytes.data(), static_cast<std::uint32_t>(parameters[i].bytes.size()));
  }
  for (std::uint32_t i = 0; i < returns.size(); ++i) command->AddReturnParameter(i, u"r", returns[i]);
  return command;
}

// The command as the kinds define it, with the values of `parameters`; the widths the table assumes must
// be those of the definition. Ids no command class of the kinds defines are built from the table.
std::unique_ptr<CCommandRoot> Defined(std::uint32_t id, const std::vector<Arg>& parameters,
                                      const std::vector<std::uint32_t>& returns) {
  // Stays null until a command class has accepted the id. The ranges are tried from the highest
  // down, so an id such as 0x200010 is caught by the DRIVE 2 branch before the test for 0x100000
  // could claim it.
  std::unique_ptr<CCommandRoot> command;
  if (id >= 0x200000) {
    auto drive2 = std::make_unique<CCommand_VCS_Drive2>();
    // Ownership moves over after a successful definition, so a refused id leaves `command` null
    // and ends in the table-built fallback below instead of running half defined.
    if (drive2->DefineCommand(id)) command = std::move(drive2);
  } else if (id >= 0x100000) {
    auto drive = std::make_unique<CCommand_VCS_Drive>();
    if (drive->DefineCommand(id)) command = std::move(drive);
  } else if (id >= 0x20000 && id < 0x30000) {
    auto recorder = std::make_unique<CCommand_VCS_DataRecorder>();
    if (recorder->DefineCommand(id)) command = std::move(recorder);
  } else if (id >= 0x10000 && id < 0x20000) {
    // The ids of this range are spread over three groups of definitions. The conditions are tried
    // from left to right and stop at the first group that knows the id, so one object serves for
    // all three attempts.
    auto canOpen = std::make_unique<CCommand_VCS_CanOpen>();
    if (canOpen->InitObjectDictionaryCommand(id) || canOpen->InitGeneralGatewayCommand(id) ||
        canOpen->InitLayerSettingServicesCommand(id))
      command = std::move(canOpen);
  } else if (id == 0x21 || id == 0x22) {
    auto common = std::make_unique<CCommand_VCS_Common>();
    if (common->InitVersionCommand(id)) command = std::move(common);
  }
  // Reached by ids outside the ranges above, such as 0x10 or 0x30001, and by ids their class
  // refused. For these the widths of the table are taken as they are, because there is no
  // definition to compare them with.
  if (command == nullptr) return MakeCommand(id, parameters, returns);
  EXPECT_EQ(command->GetCommandId(), id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    // Octets have no fixed width, so their length comes from the row and is not compared. All
    // other types must match the definition; a mismatch is reported with the parameter's index,
    // and the loop goes on to the next one.
    if (parameters[i].type != kTypeOctets) {
      EXPECT_EQ(command->GetParameterLength(i), parameters[i].bytes.size()) << "parameter " << i;
    }
    command->SetParameterData(i, parameters[i].bytes.data(), static_cast<std::uint32_t>(parameters[i].bytes.size()));
  }
  return command;
}

// Copies the error out of the command and returns the bare code. Zero means that no error was
// recorded, which is not the same as success: several tests below expect a failed command with
// code 0.
std::uint32_t ErrorCodeOf(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error.GetErrorCode();
}

// Accesses as the journal records them (time-out and refusal left out unless a test looks at them).
LirakAccess R(WORD index, BYTE sub) { return {'R', index, sub, {}, false, false, 0}; }
LirakAccess W(WORD index, BYTE sub, std::uint32_t value, std::size_t width) {
  return {'W', index, sub, Le(value, width), false, false, 0};
}
// Same as W but with the signed flag set. Plain keeps that flag, so a signed write that arrives as
// a plain one, or the other way round, makes the comparison of journals fail.
LirakAccess WS(WORD index, BYTE sub, std::uint32_t value, std::size_t width) {
  return {'W', index, sub, Le(value, width), true, false, 0};
}

// Works on its own copy, so the journal handed in keeps its time-outs and refusals if the caller
// still holds it. Afterwards the entries compare equal to those built by R, W and WS, which carry
// time-out 0 and no refusal.
std::vector<LirakAccess> Plain(std::vector<LirakAccess> journal) {
  for (LirakAccess& access : journal) {
    access.timeout = 0;
    access.refused = false;
  }
  return journal;
}

// The dictionary every command finds: (index, sub-index, width, value).
struct Entry {
  WORD index;
  BYTE sub;
  // Length of the stored object in bytes. A command may write fewer: SetEncoderParameter writes
  // two bytes to 0x2210 sub-index 1, which is held here with four.
  std::size_t width;
  std::uint32_t value;
};
// The expected accesses depend on these values. The status word 0x6041 starts at 0x0240, the
// disabled state, so SetDisableState has nothing to write while SetEnableState goes through its
// full sequence. The zeros in 0x2071 and 0x2078 make the written words show just the bits a
// command sets. Changing a value here can change the access list of a row.
constexpr Entry kDictionary[] = {
    {0x1000, 0, 4, 0x00020192}, {0x1001, 0, 1, 0},       {0x1003, 0, 1, 2},      {0x1003, 1, 4, 0x8611},
    {0x1003, 2, 4, 0x3210},     {0x1010, 1, 4, 0},       {0x1011, 1, 4, 0},      {0x1018, 1, 4, 0xFB},
    {0x1018, 2, 4, 0x1234},     {0x1018, 3, 4, 0x10002}, {0x1018, 4, 4, 0x5678}, {0x2000, 0, 1, 5},
    {0x2001, 0, 2, 0},          {0x2002, 0, 2, 2},       {0x2003, 1, 2, 0x2010}, {0x2003, 2, 2, 0x6010},
    {0x2003, 3, 2, 0x0001},     {0x2003, 4, 2, 0x0100},  {0x2003, 5, 2, 0x0105}, {0x6040, 0, 2, 0},
    {0x6041, 0, 2, 0x0240},     {0x6060, 0, 1, 1},       {0x6061, 0, 1, 1},      {0x60F6, 1, 2, 0},
    {0x60F6, 2, 2, 0},          {0x60F9, 1, 2, 0},       {0x60F9, 2, 2, 0},      {0x60FB, 1, 2, 0},
    {0x60FB, 2, 2, 0},          {0x60FB, 3, 2, 0},       {0x60FB, 4, 2, 0},      {0x60FB, 5, 2, 0},
    {0x6065, 0, 4, 0},          {0x607F, 0, 4, 0},       {0x6402, 0, 2, 0},      {0x6410, 1, 2, 0},
    {0x6410, 2, 2, 0},          {0x6410, 3, 1, 0},       {0x6410, 5, 2, 0},      {0x2210, 1, 4, 500},
    {0x2210, 2, 2, 0},          {0x2210, 4, 2, 0},       {0x2030, 0, 2, 0},      {0x2062, 0, 4, 0},
    {0x206B, 0, 4, 0},          {0x6078, 0, 2, 0},       {0x2027, 0, 2, 0},      {0x6064, 0, 4, 0},
    {0x606C, 0, 4, 0},          {0x2028, 0, 4, 0},       {0x607A, 0, 4, 0},      {0x60FF, 0, 4, 0},
    {0x6081, 0, 4, 0},          {0x6083, 0, 4, 0},       {0x6084, 0, 4, 0},      {0x6067, 0, 4, 0},
    {0x6068, 0, 2, 0},          {0x6098, 0, 1, 0},       {0x6099, 1, 4, 0},      {0x6099, 2, 4, 0},
    {0x609A, 0, 4, 0},          {0x607C, 0, 4, 0},       {0x2080, 0, 2, 0},      {0x2081, 0, 4, 0},
    {0x2070, 1, 2, 0},          {0x2070, 2, 2, 0},       {0x2071, 1, 2, 0},      {0x2071, 2, 2, 0},
    {0x2071, 3, 2, 0},          {0x2071, 4, 2, 0},       {0x2074, 1, 4, 0},      {0x2074, 2, 1, 0},
    {0x2074, 3, 1, 0},          {0x2074, 4, 2, 0},       {0x2074, 7, 4, 0},      {0x2078, 1, 2, 0},
    {0x2078, 2, 2, 0},          {0x2078, 3, 2, 0},       {0x2079, 1, 2, 0},      {0x207C, 2, 2, 0},
    {0x2010, 0, 2, 0},          {0x2011, 0, 2, 0},       {0x2012, 0, 2, 0},      {0x2013, 0, 2, 0},
    {0x2014, 0, 2, 0},          {0x2015, 1, 2, 0},       {0x2015, 2, 2, 0},      {0x2015, 3, 2, 0},
    {0x2015, 4, 2, 0},          {0x2016, 1, 2, 0},       {0x2016, 2, 2, 0},      {0x2016, 3, 2, 0},
    {0x2016, 4, 2, 0},          {0x2017, 0, 2, 0},       {0x2018, 0, 2, 0},      {0x2019, 0, 2, 0},
    {0x201A, 0, 2, 0},
};

// Connects both gateways to a scripted controller through a real manager and a pseudo terminal.
// Tests change the controller through device_, run a command with Run, and then read the journal,
// the raw command ids or the frames. The fixture is built anew for each test, but a loop inside a
// test shares one controller and has to reset it itself.
class LirakDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before DCS_InitDevice, so that the manager meets the scripted controller and not a
    // real device gateway. Names other than LIRAK get a null pointer. The lambda holds `this` and
    // must therefore not be called after the fixture is gone; TearDown ends with
    // InstallDeviceGateways.
    SetDeviceGatewayFactory([this](const CStdStr<WCHAR>& device, const CStdStr<WCHAR>&) -> CGateway* {
      if (device != CStdStr<WCHAR>(u"LIRAK")) return nullptr;
      return korvel::testing::NewLirakDriveDeviceGateway(device_);
    });
    ASSERT_TRUE(pty_.Ok());
    path_ = korvel::testing::Wide(pty_.TerminalPath());
    // The terminal's path is not a regular port name, so it is made known to the port handling
    // before the device is opened on it. TearDown removes the name after closing the devices.
    CZubRs232Hndl::AddPortName(path_);
    ASSERT_TRUE(manager_.DCS_InitDevice(u"LIRAK", u"KORVEL_RS232", u"RS232", nullptr));
    CErrorInfo error;
    handle_ = manager_.DCS_OpenDevice(u"LIRAK", u"KORVEL_RS232", u"RS232", path_, &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
    // The node id the gateways are to address. It agrees with object 0x2000 in the dictionary and
    // shows up again as the first two bytes, 5 and 0, of the NMT frame in the reset test.
    const BYTE node = 5;
    ASSERT_TRUE(manager_.SetParameterData(3, handle_, u"NodeId", &node, 1, nullptr));
    DWORD baud = 0;
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(handle_, &baud, &timeout_, nullptr));
    // Writes back the same settings that were just read, with the time-out unchanged. The
    // recording manager has thus passed through one set call before the hook on the next line
    // first asks it for the current value.
    manager_.DCS_SetProtocolStackSettings(handle_, baud, timeout_, true, nullptr);
    // Lets the controller note which protocol time-out is in force at the moment of an access. The
    // store and restore test needs this, because the value is already back to normal once the
    // command has returned.
    device_->timeoutNow = [this] { return manager_.Current(); };
    Fill();
  }
  void TearDown() override {
    // The devices are closed first, while the port name is still registered and the terminal still
    // open.
    manager_.DCS_CloseAllDevices(nullptr);
    CZubRs232Hndl::RemovePortName(path_);
    InstallDeviceGateways();
  }
  // Puts the objects back to their starting values between the runs of a loop. Refusals, pinned
  // values, the write hook and the flags of the controller are not touched here, so a test that
  // sets them must clear them itself. Objects a test added beyond the dictionary also stay.
  void Fill() {
    for (const Entry& entry : kDictionary) device_->SetNumber(entry.index, entry.sub, entry.value, entry.width);
    device_->Set(0x1008, 0, {'L', 'I', 'R', 'A', 'K', 0});
    device_->Set(0x2004, 0, Le(0x0102030405060708ull, 8));
    // The recorded bytes run from 1 to 60 and contain no zero. That way the zero tail added to a
    // longer request can be told apart from recorded data.
    Bytes buffer(60);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<BYTE>(i + 1);
    device_->Set(0x201B, 0, buffer);
  }
  // A template, since the tests call it with both gateway classes. The device handle travels as a
  // pointer-sized value, not as an address. With `withManager` false the gateway gets a null
  // manager, which is how the tests reach the rules for a command without a connection.
  template <class Gateway>
  bool Run(Gateway& gateway, CCommandRoot& command, bool withManager = true) {
    return gateway.ExecuteCommand(&command, withManager ? &manager_ : nullptr,
                                  reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
  }

  // Declared before manager_, so it is destroyed after it: the controller is still there while the
  // manager and the gateways go away. It is shared because the device gateway made by the factory
  // receives it too, while the tests keep changing it.
  std::shared_ptr<LirakDriveDevice> device_ = std::make_shared<LirakDriveDevice>();
  korvel::testing::PtyPair pty_{true};
  CStdStr<WCHAR> path_;
  korvel::testing::TimeoutRecordingManager manager_;
  DWORD handle_ = 0;
  // The protocol time-out in force after opening. Store and restore must bring it back, and
  // FindHome takes it as the limit of its wait.
  DWORD timeout_ = 0;
  // A gateway remembers between commands which transfer path worked. Tests that need a known start
  // therefore create their own gateways, while the others use these two members.
  CGatewayDriveToLirak drive_;
  CGatewayDrive2ToLirak drive2_;
};

// One command of the shared handler set: its DRIVE id, its DRIVE 2 id (0: none), parameters, return
// types and the object accesses it makes on the dictionary above, in order.
struct Row {
  const char* name;
  // 0 stands for none here as well; the rows of RecorderRows use it, and the loops skip such ids.
  std::uint32_t driveId;
  std::uint32_t drive2Id;
  std::vector<Arg> parameters;
  std::vector<std::uint32_t> returns;
  // Compared element by element after Plain, so an additional read, a missing write or a changed
  // order fails the row. The signed flag is part of the comparison, the time-out is not.
  std::vector<LirakAccess> accesses;
};

const std::vector<Row>& SharedRows() {
  // Short names for the return types, to keep the rows readable. They list types alone, because
  // the gateway supplies the values.
  constexpr std::uint32_t u8 = kTypeUInt8, u16 = kTypeUInt16, u32 = kTypeUInt32, b = kTypeBool;
  // Example for the read-modify-write rows: DigitalInputConfiguration with input 2, function 4 and
  // the flags true, false, true first writes 4 to 0x2070 sub-index 2. Function 4 has the mask 1 <<
  // 4 = 0x10, so the three words 0x2071 sub-index 2, 3 and 4, all zero before, are each read and
  // written back as 0x10, 0 and 0x10. The position marker rows follow the same scheme with
  // function 3 and mask 8.
  static const std::vector<Row> rows = {
      {"ResetDevice", 0x10, 0x10, {Bool(true)}, {}, {R(0x1001, 0)}},
      {"ClearDeviceErrors", 0x11, 0x11, {}, {}, {W(0x6040, 0, 0x80, 2)}},
      {"GetNbOfDeviceErrors", 0x12, 0x12, {}, {u8}, {R(0x1003, 0)}},
      {"GetDeviceErrorCode", 0x13, 0x13, {U8(2)}, {u32}, {R(0x1003, 2)}},
      {"WaitForReboot", 0x15, 0x15, {}, {}, {R(0x1001, 0)}},
      {"GetVersion", 0x21, 0x21, {}, {u16, u16, u16, u16}, {R(0x2003, 2), R(0x2003, 1), R(0x2003, 3), R(0x2003, 4)}},
      {"GetDeviceType", 0x22, 0x22, {}, {u32}, {R(0x1000, 0)}},
      {"Store", 0x30, 0x30, {}, {}, {W(0x1010, 1, 0x65766173, 4)}},
      {"Restore", 0x31, 0x31, {}, {}, {W(0x1011, 1, 0x64616F6C, 4)}},
      {"GetObject", 0x10001, 0x10001, {U16(0x2003), U8(1), U32(2)}, {kTypeOctets, u32}, {R(0x2003, 1)}},
      {"SetObject",
       0x10002,
       0x10002,
       {U16(0x6065), U8(0), Octets({1, 2, 3, 4}), U32(4)},
       {u32},
       {W(0x6065, 0, 0x04030201, 4)}},
      {"Restore", 0x10003, 0x10003, {}, {}, {W(0x1011, 1, 0x64616F6C, 4)}},
      {"Store", 0x10004, 0x10004, {}, {}, {W(0x1010, 1, 0x65766173, 4)}},
      {"ReadVendorId", 0x30001, 0, {}, {u32}, {R(0x1018, 1)}},
      {"ReadDeviceType", 0x30002, 0, {}, {u32}, {R(0x1000, 0)}},
      {"ReadDeviceName", 0x30003, 0, {}, {kTypeText}, {R(0x1008, 0)}},
      {"ReadProductCode", 0x30004, 0, {}, {u32}, {R(0x1018, 2)}},
      {"ReadRevisionNumber", 0x30005, 0, {}, {u32}, {R(0x1018, 3)}},
      {"ReadSerialNumber", 0x30006, 0, {}, {u32}, {R(0x1018, 4)}},
      {"ReadNodeId", 0x30010, 0, {}, {u32}, {R(0x2000, 0)}},
      {"WriteNodeId takes the low byte", 0x30011, 0, {U32(0x105)}, {}, {W(0x2000, 0, 5, 1)}},
      {"ReadTransferRate", 0x30012, 0, {}, {u32}, {R(0x2002, 0)}},
      {"WriteTransferRate", 0x30013, 0, {U32(115200)}, {}, {W(0x2002, 0, 5, 2)}},
      {"Store", 0x30014, 0, {}, {}, {W(0x1010, 1, 0x65766173, 4)}},
      {"ResetDevice of the scan", 0x30015, 0, {Bool(false), Bool(true)}, {}, {R(0x1001, 0)}},
      {"WaitForReboot", 0x30016, 0, {}, {}, {R(0x1001, 0)}},
      {"SetPositionRegulatorGain",
       0x100001,
       0x200001,
       {U16(1), U16(2), U16(3)},
       {},
       {W(0x60FB, 1, 1, 2), W(0x60FB, 2, 2, 2), W(0x60FB, 3, 3, 2)}},
      {"GetPositionRegulatorGain", 0x100002, 0x200002, {}, {u16, u16, u16}, {R(0x60FB, 1), R(0x60FB, 2), R(0x60FB, 3)}},
      {"SetPositionRegulatorFeedForward",
       0x100003,
       0x200003,
       {U16(100), U16(200)},
       {},
       {W(0x60FB, 4, 100, 2), W(0x60FB, 5, 200, 2)}},
      {"GetPositionRegulatorFeedForward", 0x100004, 0x200004, {}, {u16, u16}, {R(0x60FB, 4), R(0x60FB, 5)}},
      {"SetVelocityRegulatorGain", 0x100005, 0x200010, {U16(7), U16(8)}, {}, {W(0x60F9, 1, 7, 2), W(0x60F9, 2, 8, 2)}},
      {"GetVelocityRegulatorGain", 0x100006, 0x200011, {}, {u16, u16}, {R(0x60F9, 1), R(0x60F9, 2)}},
      {"SetCurrentRegulatorGain", 0x100007, 0x200015, {U16(9), U16(10)}, {}, {W(0x60F6, 1, 9, 2), W(0x60F6, 2, 10, 2)}},
      {"GetCurrentRegulatorGain", 0x100008, 0x200016, {}, {u16, u16}, {R(0x60F6, 1), R(0x60F6, 2)}},
      {"SetMaxFollowingError", 0x100009, 0x200020, {U32(2000)}, {}, {W(0x6065, 0, 2000, 4)}},
      {"GetMaxFollowingError", 0x100010, 0x200021, {}, {u32}, {R(0x6065, 0)}},
      {"SetMaxProfileVelocity", 0x100011, 0x200022, {U32(5000)}, {}, {W(0x607F, 0, 5000, 4)}},
      {"GetMaxProfileVelocity", 0x100012, 0x200023, {}, {u32}, {R(0x607F, 0)}},
      {"GetMotorParameter",
       0x100020,
       0x200030,
       {},
       {u16, u16, u16, u8, u16},
       {R(0x6402, 0), R(0x6410, 1), R(0x6410, 2), R(0x6410, 3), R(0x6410, 5)}},
      {"SetMotorParameter",
       0x100021,
       0x200031,
       {U16(10), U16(11), U16(12), U8(4), U16(13)},
       {},
       {W(0x6402, 0, 10, 2), W(0x6410, 1, 11, 2), W(0x6410, 2, 12, 2), W(0x6410, 3, 4, 1), W(0x6410, 5, 13, 2)}},
      {"SetMotorType", 0x100022, 0x200032, {U16(10)}, {}, {W(0x6402, 0, 10, 2)}},
      {"GetMotorType", 0x100023, 0x200033, {}, {u16}, {R(0x6402, 0)}},
      {"SetDcMotorParameter",
       0x100024,
       0x200034,
       {U16(11), U16(12), U16(13)},
       {},
       {W(0x6410, 1, 11, 2), W(0x6410, 2, 12, 2), W(0x6410, 5, 13, 2)}},
      {"GetDcMotorParameter", 0x100025, 0x200035, {}, {u16, u16, u16}, {R(0x6410, 1), R(0x6410, 2), R(0x6410, 5)}},
      {"SetEcMotorParameter",
       0x100026,
       0x200036,
       {U16(11), U16(12), U16(13), U8(4)},
       {},
       {W(0x6410, 1, 11, 2), W(0x6410, 2, 12, 2), W(0x6410, 5, 13, 2), W(0x6410, 3, 4, 1)}},
      {"GetEcMotorParameter",
       0x100027,
       0x200037,
       {},
       {u16, u16, u16, u8},
       {R(0x6410, 1), R(0x6410, 2), R(0x6410, 5), R(0x6410, 3)}},
      {"SetEncoderParameter", 0x100030, 0x200040, {U16(500), U16(2)}, {}, {W(0x2210, 1, 500, 2), W(0x2210, 2, 2, 2)}},
      {"GetEncoderParameter", 0x100031, 0x200041, {}, {u16, u16}, {R(0x2210, 1), R(0x2210, 2)}},
      {"SetSensorType", 0x100032, 0x200042, {U16(2)}, {}, {W(0x2210, 2, 2, 2)}},
      {"GetSensorType", 0x100033, 0x200043, {}, {u16}, {R(0x2210, 2)}},
      {"SetIncEncoderParameter",
       0x100034,
       0x200044,
       {U32(2048), Bool(true)},
       {},
       {W(0x2210, 1, 2048, 4), R(0x2210, 4), W(0x2210, 4, 1, 2)}},
      {"GetIncEncoderParameter", 0x100035, 0x200045, {}, {u32, b}, {R(0x2210, 1), R(0x2210, 4)}},
      {"SetEncoderParameter (polarity)", 0x100036, 0x200046, {Bool(true)}, {}, {R(0x2210, 4), W(0x2210, 4, 2, 2)}},
      {"GetEncoderParameter (polarity)", 0x100037, 0x200047, {}, {b}, {R(0x2210, 4)}},
      {"GetCurrentMust", 0x100040, 0x200050, {}, {kTypeInt16}, {R(0x2030, 0)}},
      {"SetCurrentMust -100 is 0xFF9C signed", 0x100041, 0x200051, {I16(-100)}, {}, {WS(0x2030, 0, 0xFF9C, 2)}},
      {"FindHome",
       0x100060,
       0x200060,
       {I8(-3)},
       {},
       {WS(0x6098, 0, 0xFD, 1), W(0x6040, 0, 0x0F, 2), R(0x6040, 0), W(0x6040, 0, 0x1F, 2)}},
      {"GetHomingParameter",
       0x100061,
       0x200061,
       {},
       {u32, u32, u32, kTypeInt32, u16, kTypeInt32},
       {R(0x609A, 0), R(0x6099, 1), R(0x6099, 2), R(0x607C, 0), R(0x2080, 0), R(0x2081, 0)}},
      {"SetHomingParameter carries no signed flag",
       0x100062,
       0x200062,
       {U32(1), U32(2), U32(3), I32(-4), U16(5), I32(-6)},
       {},
       {W(0x609A, 0, 1, 4), W(0x6099, 1, 2, 4), W(0x6099, 2, 3, 4), W(0x607C, 0, 0xFFFFFFFC, 4), W(0x2080, 0, 5, 2),
        W(0x2081, 0, 0xFFFFFFFA, 4)}},
      {"StopHoming", 0x100063, 0x200063, {}, {}, {W(0x6040, 0, 0x1F, 2), W(0x6040, 0, 0x0F, 2)}},
      {"DefinePosition", 0x100064, 0x200064, {I32(-7)}, {}, {W(0x2081, 0, 0xFFFFFFF9, 4)}},
      {"GetHomingState", 0x100065, 0x200065, {}, {b, b}, {R(0x6041, 0)}},
      {"DigitalInputConfiguration",
       0x100070,
       0x200070,
       {U16(2), U16(4), Bool(true), Bool(false), Bool(true)},
       {},
       {W(0x2070, 2, 4, 2), R(0x2071, 2), W(0x2071, 2, 0x10, 2), R(0x2071, 3), W(0x2071, 3, 0, 2), R(0x2071, 4),
        W(0x2071, 4, 0x10, 2)}},
      {"DigitalOutputConfiguration",
       0x100071,
       0x200071,
       {U16(1), U16(0), Bool(true), Bool(true), Bool(false)},
       {},
       {W(0x2079, 1, 0, 2), R(0x2078, 1), W(0x2078, 1, 1, 2), R(0x2078, 2), W(0x2078, 2, 1, 2), R(0x2078, 3),
        W(0x2078, 3, 0, 2)}},
      {"GetAllDigitalInputs", 0x100073, 0x200073, {}, {u16}, {R(0x2071, 1)}},
      {"GetAllDigitalOutputs", 0x100074, 0x200074, {}, {u16}, {R(0x2078, 1)}},
      {"GetAnalogInput", 0x100075, 0x200075, {U16(2)}, {u16}, {R(0x207C, 2)}},
      {"SetAllDigitalOutputs", 0x100076, 0x200076, {U16(0xFF)}, {}, {W(0x2078, 1, 0xFF, 2)}},
      {"SetPositionMarkerParameter",
       0x100090,
       0x200090,
       {U16(1), U8(2), U8(1)},
       {},
       {W(0x2074, 2, 2, 1), W(0x2074, 3, 1, 1)}},
      {"GetPositionMarkerParameter", 0x100091, 0x200091, {}, {u8, u8}, {R(0x2074, 2), R(0x2074, 3)}},
      {"ActivatePositionMarker",
       0x100092,
       0x200092,
       {U16(1), Bool(false)},
       {},
       {W(0x2070, 1, 3, 2), R(0x2071, 2), W(0x2071, 2, 8, 2), R(0x2071, 3), W(0x2071, 3, 0, 2), R(0x2071, 4),
        W(0x2071, 4, 8, 2)}},
      {"DeactivatePositionMarker",
       0x100093,
       0x200093,
       {U16(1)},
       {},
       {W(0x2070, 1, 15, 2), R(0x2071, 2), W(0x2071, 2, 0, 2)}},
      {"ReadPositionMarkerCounter", 0x100094, 0x200094, {}, {u16}, {R(0x2074, 4)}},
      {"ReadPositionMarkerCapturedPosition", 0x100095, 0x200095, {U16(3)}, {kTypeInt32}, {R(0x2074, 7)}},
      {"ResetPositionMarkerCounter", 0x100096, 0x200096, {}, {}, {W(0x2074, 4, 0, 2)}},
      {"GetCurrentIs", 0x100100, 0x200100, {}, {kTypeInt16}, {R(0x6078, 0)}},
      {"GetMovementState", 0x100101, 0x200101, {}, {b}, {R(0x6041, 0)}},
      {"GetPositionIs", 0x100102, 0x200102, {}, {kTypeInt32}, {R(0x6064, 0)}},
      {"GetVelocityIs", 0x100103, 0x200103, {}, {kTypeInt32}, {R(0x606C, 0)}},
      {"GetVelocityIsAveraged", 0x100104, 0x200104, {}, {kTypeInt32}, {R(0x2028, 0)}},
      {"GetCurrentIsAveraged", 0x100105, 0x200105, {}, {kTypeInt16}, {R(0x2027, 0)}},
      {"GetPositionMust", 0x100110, 0x200110, {}, {kTypeInt32}, {R(0x2062, 0)}},
      {"SetPositionMust", 0x100111, 0x200111, {I32(-5)}, {}, {WS(0x2062, 0, 0xFFFFFFFB, 4)}},
      {"GetPositionProfile", 0x100120, 0x200120, {}, {u32, u32, u32}, {R(0x6081, 0), R(0x6083, 0), R(0x6084, 0)}},
      {"GetTargetPosition", 0x100121, 0x200121, {}, {kTypeInt32}, {R(0x607A, 0)}},
      {"HaltPositionMovement", 0x100122, 0x200122, {}, {}, {W(0x6040, 0, 0x010F, 2)}},
      {"MoveToPosition absolute",
       0x100123,
       0x200123,
       {I32(1000), Bool(true), Bool(false)},
       {},
       {WS(0x607A, 0, 1000, 4), W(0x6040, 0, 0x1F, 2)}},
      {"SetPositionProfile",
       0x100124,
       0x200124,
       {U32(1), U32(2), U32(3)},
       {},
       {W(0x6081, 0, 1, 4), W(0x6083, 0, 2, 4), W(0x6084, 0, 3, 4)}},
      {"EnablePositionWindow", 0x100125, 0x200125, {U32(10), U16(20)}, {}, {W(0x6067, 0, 10, 4), W(0x6068, 0, 20, 2)}},
      {"DisablePositionWindow", 0x100126, 0x200126, {}, {}, {W(0x6067, 0, 0xFFFFFFFF, 4), W(0x6068, 0, 0, 2)}},
      {"GetTargetVelocity", 0x100130, 0x200130, {}, {kTypeInt32}, {R(0x60FF, 0)}},
      {"GetVelocityProfile", 0x100131, 0x200131, {}, {u32, u32}, {R(0x6083, 0), R(0x6084, 0)}},
      {"HaltVelocityMovement", 0x100132, 0x200132, {}, {}, {W(0x6040, 0, 0x010F, 2)}},
      {"MoveWithVelocity", 0x100133, 0x200133, {I32(-300)}, {}, {WS(0x60FF, 0, 0xFFFFFED4, 4), W(0x6040, 0, 0x0F, 2)}},
      {"SetVelocityProfile", 0x100134, 0x200134, {U32(1), U32(2)}, {}, {W(0x6083, 0, 1, 4), W(0x6084, 0, 2, 4)}},
      {"ClearFault", 0x100170, 0x200170, {}, {}, {W(0x6040, 0, 0x80, 2)}},
      {"GetDisableState", 0x100171, 0x200171, {}, {b}, {R(0x6041, 0)}},
      {"GetEnableState", 0x100172, 0x200172, {}, {b}, {R(0x6041, 0)}},
      {"GetFaultState", 0x100173, 0x200173, {}, {b}, {R(0x6041, 0)}},
      {"GetOperationMode", 0x100174, 0x200174, {}, {kTypeInt8}, {R(0x6061, 0)}},
      {"GetQuickStopState", 0x100175, 0x200175, {}, {b}, {R(0x6041, 0)}},
      {"SetDisableState when disabled", 0x100176, 0x200176, {}, {}, {R(0x6041, 0)}},
      {"SetEnableState",
       0x100177,
       0x200177,
       {},
       {},
       {R(0x6041, 0), W(0x6040, 0, 6, 2), R(0x6041, 0), W(0x6040, 0, 0x0F, 2), R(0x6041, 0), W(0x6040, 0, 0x10F, 2),
        R(0x6041, 0)}},
      {"SetOperationMode", 0x100178, 0x200178, {I8(-1)}, {}, {WS(0x6060, 0, 0xFF, 1)}},
      {"SetQuickStopState when disabled", 0x100179, 0x200179, {}, {}, {R(0x6041, 0)}},
      {"GetVelocityMust", 0x100200, 0x200200, {}, {kTypeInt32}, {R(0x206B, 0)}},
      {"SetVelocityMust", 0x100201, 0x200201, {I32(7)}, {}, {WS(0x206B, 0, 7, 4)}},
      {"GetBaseSectorVersion", 0x100220, 0x200220, {}, {u16}, {R(0x2003, 5)}},
      {"GetSerialNumber", 0x100221, 0x200221, {}, {kTypeUInt64}, {R(0x2004, 0)}},
  };
  // The table is a static local, built at the first call and kept until the program ends. Loops
  // may therefore hold pointers and references to its rows.
  return rows;
}

// The DRIVE 2 gateway's own commands: the recorder and the safe state.
const std::vector<Row>& RecorderRows() {
  constexpr std::uint32_t u16 = kTypeUInt16, u32 = kTypeUInt32, b = kTypeBool;
  // ActivateChannel shows how the arguments spread: channel 2 selects the sub-index, 0x6064 goes
  // to 0x2015 and sub-index 0 to 0x2016, then 0x2014 is written with 2. The last argument, 4,
  // leads to no access. Command 0x14 stands here and not among the shared rows because the two
  // gateways treat it differently.
  static const std::vector<Row> rows = {
      {"GotoSafeState when disabled", 0, 0x14, {}, {}, {R(0x6041, 0)}},
      {"SetRecorderParameter", 0, 0x20000, {U16(10), U16(20)}, {}, {W(0x2012, 0, 10, 2), W(0x2013, 0, 20, 2)}},
      {"GetRecorderParameter", 0, 0x20001, {}, {u16, u16}, {R(0x2012, 0), R(0x2013, 0)}},
      {"EnableTrigger", 0, 0x20002, {U8(4)}, {}, {R(0x2011, 0), W(0x2011, 0, 4, 2)}},
      {"DisableAllTrigger", 0, 0x20003, {}, {}, {R(0x2011, 0), W(0x2011, 0, 0, 2), R(0x2010, 0), W(0x2010, 0, 0, 2)}},
      {"ActivateChannel",
       0,
       0x20004,
       {U8(2), U16(0x6064), U8(0), U8(4)},
       {},
       {W(0x2015, 2, 0x6064, 2), W(0x2016, 2, 0, 2), W(0x2014, 0, 2, 2)}},
      {"DeactivateAllChannels",
       0,
       0x20005,
       {},
       {},
       {W(0x2014, 0, 0, 2), W(0x2015, 1, 0, 2), W(0x2016, 1, 0, 2), W(0x2015, 2, 0, 2), W(0x2016, 2, 0, 2),
        W(0x2015, 3, 0, 2), W(0x2016, 3, 0, 2), W(0x2015, 4, 0, 2), W(0x2016, 4, 0, 2)}},
      {"StartRecorder", 0, 0x20010, {}, {}, {W(0x2010, 0, 1, 2)}},
      {"StopRecorder", 0, 0x20011, {}, {}, {W(0x2010, 0, 0, 2)}},
      {"ForceTrigger", 0, 0x20012, {}, {}, {W(0x2010, 0, 2, 2)}},
      {"IsRecorderRunning", 0, 0x20013, {}, {b}, {R(0x2017, 0)}},
      {"IsRecorderTriggered", 0, 0x20014, {}, {b}, {R(0x2017, 0)}},
      {"ReadChannelVectorSize", 0, 0x20020, {}, {u32}, {R(0x2018, 0)}},
      {"ReadDataBuffer",
       0,
       0x20030,
       {U32(100)},
       {kTypeOctets, u32, u16, u16, u16},
       {R(0x201B, 0), R(0x201A, 0), R(0x2018, 0), R(0x2019, 0)}},
  };
  return rows;
}

// Runs each row on the gateways that have an id for it. The command comes from Defined, so the
// argument widths of the table are checked against the definitions in the same pass.
TEST_F(LirakDrive, EveryIdMakesItsObjectAccessesInOrder) {
  std::size_t driveIds = 0;
  std::size_t drive2Ids = 0;
  for (const bool second : {false, true}) {
    for (const auto* rows : {&SharedRows(), &RecorderRows()}) {
      for (const Row& row : *rows) {
        const std::uint32_t id = second ? row.drive2Id : row.driveId;
        if (id == 0) continue;
        SCOPED_TRACE(std::string(second ? "DRIVE 2 " : "DRIVE ") + row.name);
        // New gateways for each row, so no row profits from a transfer path an earlier one has
        // found, and the rows can be reordered freely.
        CGatewayDriveToLirak drive;
        CGatewayDrive2ToLirak drive2;
        Fill();
        // Drops what the journal has gathered so far, so that the entries taken after the run
        // belong to this command alone.
        device_->TakeJournal();
        auto command = Defined(id, row.parameters, row.returns);
        const bool ok = second ? Run(drive2, *command) : Run(drive, *command);
        EXPECT_TRUE(ok) << std::hex << ErrorCodeOf(*command);
        // The status values used throughout: 1 for a command that ended well, 2 for one that
        // failed, and 0 for one that was not run at all.
        EXPECT_EQ(command->GetStatus(), 1);
        EXPECT_EQ(Plain(device_->TakeJournal()), row.accesses);
        ++(second ? drive2Ids : driveIds);
      }
    }
  }
  // The pass-through commands make no object access; they have their own test. GotoSafeState on DRIVE
  // touches nothing.
  EXPECT_EQ(driveIds + 6 + 1, 116u);
  // 96 shared rows and 14 rows of its own make 110, and the six pass-through ids bring the sum to
  // 116, the size of the dispatch table checked below. For DRIVE it is 109 rows, the same six, and
  // 0x14. A new id therefore needs a row here and a new total in both tests.
  EXPECT_EQ(drive2Ids + 6, 116u) << "DRIVE 2 has no scan ids but the recorder";
}

// The drive ids each kind defines are carried by the gateway unless the first generation lacks them; the
// gateway carries no drive id the kind does not define.
TEST(LirakDriveTables, DriveIdsAreTheKindsLessTheOnesTheControllerLacks) {
  // Compares the ids a kind defines with the ids in a gateway's table. `first` cuts off the lower
  // ids, such as 0x10 or 0x20000, which do not belong to the drive families and would otherwise
  // count as surplus.
  const auto check = [](std::span<const std::span<const CommandDef>> families, auto table,
                        const std::set<std::uint32_t>& lacking, std::uint32_t first) {
    std::set<std::uint32_t> defined;
    for (const auto family : families)
      for (const CommandDef& def : family) defined.insert(def.id);
    std::set<std::uint32_t> carried;
    for (const auto& row : table)
      if (row.key >= first) carried.insert(row.key);
    // A table out of order would still hold the right ids and pass the set comparison below, while
    // single lookups could miss their row. So the order is checked on its own.
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.key < b.key; }))
        << "the dispatch looks ids up by halving";
    std::set<std::uint32_t> expected;
    // std::set_difference needs both inputs sorted, which the sets guarantee. It ignores ids of
    // `lacking` that are not in `defined`, so a wrong entry in that list would go unnoticed here;
    // the loop after the comparison catches it.
    std::set_difference(defined.begin(), defined.end(), lacking.begin(), lacking.end(),
                        std::inserter(expected, expected.end()));
    EXPECT_EQ(carried, expected);
    for (const std::uint32_t id : lacking) EXPECT_TRUE(defined.contains(id)) << std::hex << id;
  };
  check(DriveCommandFamilies(), CGatewayDriveToLirak::DispatchTable(),
        {0x100018, 0x100019, 0x100072, 0x100077, 0x100150, 0x100151, 0x100160, 0x100161}, 0x100000);
  check(Drive2CommandFamilies(), CGatewayDrive2ToLirak::DispatchTable(),
        {0x200012, 0x200013, 0x200024, 0x200025, 0x200028, 0x200029, 0x200048, 0x200049, 0x200052, 0x200053, 0x200054,
         0x200055, 0x200072, 0x200077, 0x200080, 0x200081, 0x200082, 0x200083, 0x200084, 0x200085, 0x200086, 0x200112,
         0x200113, 0x200114, 0x200115, 0x200135, 0x200136, 0x200140, 0x200141, 0x200142, 0x200143, 0x200144, 0x200145,
         0x200146, 0x200147, 0x200150, 0x200151, 0x200160, 0x200161, 0x200202, 0x200203, 0x200204, 0x200205},
        0x200000);
  // The sizes cover the whole tables, including the ids below `first` that the comparison leaves
  // out. In both cases 83 drive ids and 33 lower ones add up to 116.
  EXPECT_EQ(CGatewayDriveToLirak::DispatchTable().size(), 116u);
  EXPECT_EQ(CGatewayDrive2ToLirak::DispatchTable().size(), 116u);
}

// Distinguishes a command the gateway does not know from one that failed: the answer is false, but
// status, error code and return data stay untouched, so a caller can still offer the command
// elsewhere.
TEST_F(LirakDrive, IdsLeftOutAnswerFalseAndLeaveTheCommandAsItWas) {
  // Besides the ids the controller lacks, the list holds ids that belong to others: the recorder
  // ids 0x20000 and 0x20030, and 0x200010, which is valid on DRIVE 2.
  const std::uint32_t driveIds[] = {0x100018, 0x100019, 0x100072, 0x100077, 0x100150, 0x100151, 0x100160,
                                    0x100161, 0x0032,   0x10005,  0x20000,  0x20030,  0x200010, 0x100300};
  // The second half holds the 0x300xx ids, which DRIVE carries and DRIVE 2 does not, and the DRIVE
  // id 0x100005. A lookup that mixed up the two tables would answer one of these.
  const std::uint32_t drive2Ids[] = {
      0x200012, 0x200013, 0x200024, 0x200025, 0x200028, 0x200029, 0x200048, 0x200049, 0x200052, 0x200053,
      0x200054, 0x200055, 0x200072, 0x200077, 0x200080, 0x200081, 0x200082, 0x200083, 0x200084, 0x200085,
      0x200086, 0x200112, 0x200113, 0x200114, 0x200115, 0x200135, 0x200136, 0x200140, 0x200141, 0x200142,
      0x200143, 0x200144, 0x200145, 0x200146, 0x200147, 0x200150, 0x200151, 0x200160, 0x200161, 0x200202,
      0x200203, 0x200204, 0x200205, 0x20021,  0x30001,  0x30002,  0x30003,  0x30004,  0x30005,  0x30006,
      0x30010,  0x30011,  0x30012,  0x30013,  0x30014,  0x30015,  0x30016,  0x100005, 0x0032};
  // A pattern that differs from zero, so that clearing the return parameter would show just as
  // much as writing to it.
  const Bytes marker{0xA5, 0xA5, 0xA5, 0xA5};
  auto check = [&](auto& gateway, std::uint32_t id) {
    SCOPED_TRACE(id);
    auto command = MakeCommand(id, {U32(1)}, {kTypeUInt32});
    command->SetReturnParameterData(0, marker.data(), 4);
    device_->commands.clear();
    EXPECT_FALSE(Run(gateway, *command));
    EXPECT_EQ(command->GetStatus(), 0);
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, 0)), marker);
    // Looks at the raw commands and not at the journal, so an attempt that led to no object access
    // would be seen as well.
    EXPECT_TRUE(device_->commands.empty());
  };
  for (const std::uint32_t id : driveIds) check(drive_, id);
  for (const std::uint32_t id : drive2Ids) check(drive2_, id);
}

// Compares the two gateways with each other instead of with the table. The journals are taken
// without Plain, so the time-out in force during each access must agree too, and so must the bytes
// of each return parameter.
TEST_F(LirakDrive, BothGatewaysRunTheSameCommandAlike) {
  for (const Row& row : SharedRows()) {
    if (row.drive2Id == 0) continue;
    SCOPED_TRACE(row.name);
    std::vector<LirakAccess> journals[2];
    std::vector<Bytes> returns[2];
    for (int which = 0; which < 2; ++which) {
      CGatewayDriveToLirak drive;
      CGatewayDrive2ToLirak drive2;
      Fill();
      device_->TakeJournal();
      // MakeCommand gives both sides the same types and lengths, whatever the two kinds define. A
      // difference in the result can then come from the gateways alone.
      auto command = MakeCommand(which == 0 ? row.driveId : row.drive2Id, row.parameters, row.returns);
      EXPECT_TRUE(which == 0 ? Run(drive, *command) : Run(drive2, *command));
      journals[which] = device_->TakeJournal();
      for (std::uint32_t i = 0; i < row.returns.size(); ++i)
        returns[which].push_back(ToBytes(GetReturnBytes(*command, i)));
    }
    EXPECT_EQ(journals[0], journals[1]);
    EXPECT_EQ(returns[0], returns[1]);
  }
}

TEST_F(LirakDrive, GotoSafeStateLeavesDriveEnabledAndDisablesDrive2) {
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "DRIVE 2" : "DRIVE");
    Fill();
    // 0x0237 is the enabled state. With the 0x0240 that Fill sets, DRIVE 2 would read the state
    // and stop there, as its row in RecorderRows shows, and the test would not see the write.
    device_->SetNumber(0x6041, 0, 0x0237, 2);
    device_->TakeJournal();
    auto command = MakeCommand(0x14, {});
    EXPECT_TRUE(second ? Run(drive2_, *command) : Run(drive_, *command));
    EXPECT_EQ(command->GetStatus(), 1);
    // DRIVE 2 reads the state, writes control word 0 and reads the state again to see that the
    // drive has left operation. DRIVE reports success without a single access.
    const std::vector<LirakAccess> expected =
        second ? std::vector<LirakAccess>{R(0x6041, 0), W(0x6040, 0, 0, 2), R(0x6041, 0)} : std::vector<LirakAccess>{};
    EXPECT_EQ(Plain(device_->TakeJournal()), expected);
  }
}

TEST_F(LirakDrive, StoreAndRestoreHoldTheirTimeOutsAndPutTheOldOneBack) {
  // If the normal time-out were already 5000 or 1000, the checks below could not tell a changed
  // time-out from an untouched one.
  ASSERT_NE(timeout_, 5000u);
  ASSERT_NE(timeout_, 1000u);
  const struct {
    std::uint32_t id;
    bool second;
    WORD object;
    DWORD during;
  } rows[] = {
      {0x30, false, 0x1010, 5000},   {0x10004, false, 0x1010, 5000}, {0x30014, false, 0x1010, 5000},
      {0x31, false, 0x1011, 1000},   {0x10003, false, 0x1011, 1000}, {0x30, true, 0x1010, 5000},
      {0x10004, true, 0x1010, 5000}, {0x31, true, 0x1011, 1000},     {0x10003, true, 0x1011, 1000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.id) + (row.second ? " DRIVE 2" : " DRIVE"));
    device_->TakeJournal();
    auto command = MakeCommand(row.id, {});
    EXPECT_TRUE(row.second ? Run(drive2_, *command) : Run(drive_, *command));
    // Taken without Plain, since the time-out recorded with the access is what this test is about.
    const std::vector<LirakAccess> journal = device_->TakeJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].index, row.object);
    EXPECT_EQ(journal[0].timeout, row.during);
    DWORD baud = 0;
    DWORD now = 0;
    // Asks the manager itself after the command, because a time-out left at 5000 would also slow
    // down the failures of later commands on the same handle.
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(handle_, &baud, &now, nullptr));
    EXPECT_EQ(now, timeout_);
  }
}

TEST_F(LirakDrive, StoreAndRestoreWithoutManager) {
  // DRIVE ends them failed without an error code; DRIVE 2 leaves the command idle.
  for (const std::uint32_t id : {0x30u, 0x31u, 0x10003u, 0x10004u}) {
    SCOPED_TRACE(id);
    auto drive = MakeCommand(id, {});
    EXPECT_FALSE(Run(drive_, *drive, false));
    EXPECT_EQ(drive->GetStatus(), 2);
    EXPECT_EQ(ErrorCodeOf(*drive), 0u);
    auto drive2 = MakeCommand(id, {});
    EXPECT_FALSE(Run(drive2_, *drive2, false));
    EXPECT_EQ(drive2->GetStatus(), 0);
  }
  EXPECT_TRUE(device_->TakeJournal().empty());
}

TEST_F(LirakDrive, TheTransferPathThatWorkedIsKept) {
  // The gateway starts on the segmented commands; a controller that answers only the OD commands makes it
  // fall back once, and from then on it goes there at once (and the signed flag travels with the OD write).
  device_->answers = LirakDriveDevice::Answers::OdOnly;
  device_->commands.clear();
  auto first = MakeCommand(0x100041, {I16(-100)});
  ASSERT_TRUE(Run(drive_, *first));
  // Two raw commands for one write: the segmented one goes first and is not answered, then the OD
  // write succeeds. The next command, although it is a read, goes to the OD path directly, so the
  // choice is shared between reads and writes.
  EXPECT_EQ(device_->commands, (std::vector<std::uint32_t>{kDcsWriteObject, kDcsWriteODObject}));
  device_->commands.clear();
  auto second = MakeCommand(0x100040, {}, {kTypeInt16});
  ASSERT_TRUE(Run(drive_, *second));
  EXPECT_EQ(device_->commands, (std::vector<std::uint32_t>{kDcsReadODObject}));
  // The return value is read as unsigned here, so the -100 written before appears as its 16-bit
  // pattern 0xFF9C.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*second, 0)), 0xFF9Cu);

  // A controller of the segmented commands: no fallback, and nothing carries a signed flag.
  device_->answers = LirakDriveDevice::Answers::SegmentedOnly;
  // drive_ has settled on the OD path by now, so the opposite case needs a gateway without that
  // memory.
  CGatewayDriveToLirak fresh;
  device_->commands.clear();
  device_->TakeJournal();
  auto third = MakeCommand(0x100041, {I16(-100)});
  ASSERT_TRUE(Run(fresh, *third));
  EXPECT_EQ(device_->commands, (std::vector<std::uint32_t>{kDcsWriteObject}));
  EXPECT_EQ(Plain(device_->TakeJournal()), (std::vector<LirakAccess>{W(0x2030, 0, 0xFF9C, 2)}));
}

// Covers the two homing objects a controller may refuse, the current threshold 0x2080 and the home
// position 0x2081. The code in kNoHome, when it comes from the home position, is accepted as an
// object that is not there; the other code makes the command fail.
TEST_F(LirakDrive, HomePositionAndCurrentThresholdRules) {
  constexpr std::uint32_t kNoHome = 0x0F00FFF5;
  constexpr std::uint32_t kOther = 0x06090011;
  const struct {
    const char* what;
    std::optional<std::uint32_t> threshold;  // refusal of 0x2080
    std::optional<std::uint32_t> home;       // refusal of 0x2081
    // Result and error code are listed separately because they can disagree. With a refused
    // threshold, reading goes on and ends well with the home position, yet the code of the
    // threshold stays in the command: true together with kOther. Writing stops at the threshold
    // and fails with the same code.
    bool getOk;
    std::uint32_t getError;
    bool setOk;
    std::uint32_t setError;
    bool defineOk;
  } rows[] = {
      {"no home position object", std::nullopt, kNoHome, true, 0, true, 0, true},
      {"home position refused otherwise", std::nullopt, kOther, false, kOther, false, kOther, false},
      {"threshold refused", kOther, std::nullopt, true, kOther, false, kOther, true},
      {"both: the home position decides", kOther, kNoHome, true, 0, false, kOther, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Fill();
    // Fill does not remove refusals, so without this line those of the previous row would still
    // act on the next one.
    device_->refused.clear();
    if (row.threshold) device_->refused[{0x2080, 0}] = *row.threshold;
    if (row.home) device_->refused[{0x2081, 0}] = *row.home;
    // Six different values, 11 to 16, so a return parameter filled from the wrong object shows up
    // by its number.
    device_->SetNumber(0x609A, 0, 11, 4);
    device_->SetNumber(0x6099, 1, 12, 4);
    device_->SetNumber(0x6099, 2, 13, 4);
    device_->SetNumber(0x607C, 0, 14, 4);
    device_->SetNumber(0x2080, 0, 15, 2);
    device_->SetNumber(0x2081, 0, 16, 4);

    device_->TakeJournal();
    auto get = MakeCommand(0x100061, {}, {kTypeUInt32, kTypeUInt32, kTypeUInt32, kTypeInt32, kTypeUInt16, kTypeInt32});
    EXPECT_EQ(Run(drive_, *get), row.getOk);
    EXPECT_EQ(ErrorCodeOf(*get), row.getError);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 3)), 14u);
    // A refused object leaves its return parameter at 0, while the values read before it are kept.
    // The fourth parameter, 14 from 0x607C, is checked in all rows for that reason.
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 4)), row.threshold ? 0u : 15u);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 5)), row.home ? 0u : 16u);
    EXPECT_EQ(device_->TakeJournal().back().index, 0x2081) << "the home position is read after a refused threshold";

    auto set = MakeCommand(0x100062, {U32(1), U32(2), U32(3), I32(4), U16(5), I32(6)});
    EXPECT_EQ(Run(drive_, *set), row.setOk);
    EXPECT_EQ(ErrorCodeOf(*set), row.setError);
    const std::vector<LirakAccess> writes = device_->TakeJournal();
    EXPECT_EQ(writes.back().index, row.threshold ? 0x2080 : 0x2081) << "a refused threshold write ends the chain";

    // DefinePosition writes the home position alone, so a refused threshold has no influence on
    // it, and kNoHome counts as success here too.
    auto define = MakeCommand(0x100064, {I32(-1)});
    EXPECT_EQ(Run(drive_, *define), row.defineOk);
    EXPECT_EQ(define->GetStatus(), row.defineOk ? 1 : 2);
  }
}

// To take the marker function off an input, the gateway tries function number 15 and goes one
// lower after each refusal until a value is taken or 0 has been refused as well.
TEST_F(LirakDrive, PositionMarkerDeactivationWalksDownFromFifteen) {
  const struct {
    const char* what;
    int lowestRefused;  // values >= this are refused
    bool ok;
    std::uint32_t function;
  } rows[] = {
      {"fifteen taken", 16, true, 15},
      {"fifteen and fourteen refused", 14, true, 13},
      {"every value refused", 0, false, 0xEE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Fill();
    device_->SetNumber(0x2070, 1, 0xEE, 2);
    // All four low bits are set, so clearing the bit of function 3 gives 0x0007. If no number was
    // accepted, the word must keep 0x000F, as the input still has its old function.
    device_->SetNumber(0x2071, 2, 0x000F, 2);
    const int lowest = row.lowestRefused;
    device_->refuseWrite = [lowest](WORD index, BYTE sub, const Bytes& value) -> std::optional<std::uint32_t> {
      // Comparing the low byte is enough, because the numbers tried lie between 0 and 15. Refused
      // writes also appear in the journal, so the whole walk can be read back from it.
      if (index == 0x2070 && sub == 1 && !value.empty() && value[0] >= lowest) return 0x06090030u;
      return std::nullopt;
    };
    device_->TakeJournal();
    auto command = MakeCommand(0x100093, {U16(1)});
    EXPECT_EQ(Run(drive_, *command), row.ok);
    const std::vector<LirakAccess> journal = device_->TakeJournal();
    std::vector<std::uint32_t> tried;
    for (const LirakAccess& access : journal)
      if (access.index == 0x2070) tried.push_back(access.value[0]);
    std::vector<std::uint32_t> expected;
    // The last number expected is the first one below the limit, held within 0 to 15. A limit of
    // 16 gives 15 alone, 14 gives 15, 14, 13, and 0 gives all sixteen numbers from 15 down to 0.
    for (int value = 15; value >= std::max(0, std::min(lowest - 1, 15)); --value) expected.push_back(value);
    EXPECT_EQ(tried, expected);
    EXPECT_EQ(device_->Get(0x2070, 1), Le(row.function, 2));
    EXPECT_EQ(device_->Get(0x2071, 2), Le(row.ok ? 0x0007 : 0x000F, 2));
    if (!row.ok) {
      EXPECT_EQ(ErrorCodeOf(*command), 0x06090030u);
    }
  }
  device_->refuseWrite = nullptr;
}

TEST_F(LirakDrive, FunctionBitsBeyondTheWordLeaveItUnchanged) {
  // Function numbers of 16 and more have no bit in the 16-bit words: the words are written back as read.
  for (const std::uint32_t function : {3u, 15u, 16u, 31u, 32u, 0xFFFFu}) {
    SCOPED_TRACE(function);
    Fill();
    device_->SetNumber(0x2071, 2, 0x1234, 2);
    device_->SetNumber(0x2078, 1, 0x1234, 2);
    auto input = MakeCommand(0x100070, {U16(2), U16(function), Bool(true), Bool(true), Bool(true)});
    EXPECT_TRUE(Run(drive_, *input));
    auto output = MakeCommand(0x100071, {U16(1), U16(function), Bool(false), Bool(false), Bool(false)});
    EXPECT_TRUE(Run(drive_, *output));
    // Function 3 turns 0x1234 into 0x123C and function 15 into 0x9234. The shift is evaluated
    // below 16 only, since shifting a 32-bit value by 32 or more is undefined in C++.
    const WORD set = function < 16 ? static_cast<WORD>(0x1234 | (1U << function)) : 0x1234;
    const WORD cleared = function < 16 ? static_cast<WORD>(0x1234 & ~(1U << function)) : 0x1234;
    EXPECT_EQ(device_->Get(0x2071, 2), Le(set, 2));
    EXPECT_EQ(device_->Get(0x2078, 1), Le(cleared, 2));
  }
}

TEST_F(LirakDrive, LengthsBeyondAnyObjectAreRefusedBeforeTheDevice) {
  // The smallest refused length and the largest possible one. The second would wrap round to a
  // small number if the gateway added anything to it before comparing.
  for (const DWORD count : {kMaxValueLength + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    device_->commands.clear();
    auto get = MakeCommand(0x10001, {U16(0x2003), U8(1), U32(count)}, {kTypeOctets, kTypeUInt32});
    EXPECT_FALSE(Run(drive_, *get));
    EXPECT_EQ(ErrorCodeOf(*get), kErrorBadParameter);
    EXPECT_TRUE(ToBytes(GetReturnBytes(*get, 0)).empty());
    // The data is just two bytes long; it is the count argument that is refused. So the check
    // looks at the requested length and not at the bytes supplied.
    auto set = MakeCommand(0x10002, {U16(0x6065), U8(0), Octets({1, 2}), U32(count)}, {kTypeUInt32});
    EXPECT_FALSE(Run(drive2_, *set));
    EXPECT_EQ(ErrorCodeOf(*set), kErrorBadParameter);
    auto buffer = MakeCommand(0x20030, {U32(count)}, {kTypeOctets, kTypeUInt32, kTypeUInt16, kTypeUInt16, kTypeUInt16});
    EXPECT_FALSE(Run(drive2_, *buffer));
    EXPECT_EQ(ErrorCodeOf(*buffer), kErrorBadParameter);
    EXPECT_EQ(buffer->GetStatus(), 2);
    // Stands after all three commands, so it shows for each of them that no request of any kind
    // went out.
    EXPECT_TRUE(device_->commands.empty());
  }
}

TEST_F(LirakDrive, ShortReadsKeepTheAskedLengthWithAZeroTail) {
  // GetObject of 8 bytes on a 4-byte object.
  device_->SetNumber(0x6065, 0, 0x11223344, 4);
  auto get = MakeCommand(0x10001, {U16(0x6065), U8(0), U32(8)}, {kTypeOctets, kTypeUInt32});
  ASSERT_TRUE(Run(drive_, *get));
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), (Bytes{0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));
  // The returned count is the four bytes the device delivered, not the eight asked for. It is the
  // caller's way to tell the zero tail from real data.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 4u);

  // SetObject with fewer data bytes than the count writes zeros for the rest.
  device_->Set(0x3000, 0, {});
  auto set = MakeCommand(0x10002, {U16(0x3000), U8(0), Octets({9, 8, 7}), U32(6)}, {kTypeUInt32});
  ASSERT_TRUE(Run(drive_, *set));
  EXPECT_EQ(device_->Get(0x3000, 0), (Bytes{9, 8, 7, 0, 0, 0}));
  // For a write the count is the number of bytes sent, six with the padding, and not the three
  // that were supplied.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 6u);

  // The recorder buffer: 100 asked, 60 recorded.
  device_->SetNumber(0x201A, 0, 3, 2);
  device_->SetNumber(0x2018, 0, 500, 2);
  device_->SetNumber(0x2019, 0, 30, 2);
  auto read = MakeCommand(0x20030, {U32(100)}, {kTypeOctets, kTypeUInt32, kTypeUInt16, kTypeUInt16, kTypeUInt16});
  ASSERT_TRUE(Run(drive2_, *read));
  const Bytes data = ToBytes(GetReturnBytes(*read, 0));
  ASSERT_EQ(data.size(), 100u);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 60), device_->Get(0x201B, 0));
  EXPECT_EQ(Bytes(data.begin() + 60, data.end()), Bytes(40, 0));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 1)), 60u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 2)), 3u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 3)), 500u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 4)), 30u);
}

// Enabling starts from wherever the drive is, so the number of control words depends on the first
// status. From 0x0240 it takes 6, 0x0F and 0x10F, from 0x0221 the last two, and an enabled drive
// gets none.
TEST_F(LirakDrive, EnableSequenceFromEachState) {
  const struct {
    WORD status;
    bool ok;
    std::vector<std::uint32_t> controlwords;
  } rows[] = {
      {0x0240, true, {0x0006, 0x000F, 0x010F}},
      {0x0221, true, {0x000F, 0x010F}},
      {0x0223, true, {0x010F}},
      {0x0207, true, {0x010F}},
      {0x0237, true, {}},
      {0x0208, false, {}},
      {0x020F, false, {}},
      {0x0200, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    Fill();
    device_->SetNumber(0x6041, 0, row.status, 2);
    device_->TakeJournal();
    auto command = MakeCommand(0x100177, {});
    EXPECT_EQ(Run(drive_, *command), row.ok);
    // A state from which enabling is not possible ends the command as failed but without a code. A
    // wait that runs out does leave one, as the last part of this test shows.
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
    std::vector<std::uint32_t> written;
    for (const LirakAccess& access : device_->TakeJournal())
      if (access.op == 'W') written.push_back(access.value[0] | (access.value[1] << 8));
    EXPECT_EQ(written, row.controlwords);
  }

  // A drive that never gets there: the wait gives up after a second.
  ManualClock clock{0, ManualClock::Stepping{100}};
  drive_.SetWaitClock(&clock);
  // The status word then stays at 0x0240 whatever is written, so the gateway waits for a change
  // that does not come. The clock moves in steps of 100, which is why the elapsed time is given as
  // a range above 1000.
  device_->followsControlword = false;
  device_->SetNumber(0x6041, 0, 0x0240, 2);
  auto command = MakeCommand(0x100177, {});
  EXPECT_FALSE(Run(drive_, *command));
  EXPECT_EQ(ErrorCodeOf(*command), kErrorCommandTimeout);
  EXPECT_GT(static_cast<DWORD>(clock.Current()), 1000u);
  EXPECT_LT(static_cast<DWORD>(clock.Current()), 1300u);
  // The clock is a local of this test, while drive_ lives on until the fixture is destroyed, so
  // the pointer is taken back before the clock goes away.
  drive_.SetWaitClock(nullptr);
}

TEST_F(LirakDrive, StateQueriesAndQuickStop) {
  // At most one of the four answers is true for a status. 0x020F matches none of them, so the
  // queries are not simply opposites of each other: a drive that is not enabled need not be
  // disabled.
  const struct {
    WORD status;
    bool disabled, enabled, fault, quickStopped;
  } rows[] = {
      {0x0240, true, false, false, false},  {0x0237, false, true, false, false}, {0x0208, false, false, true, false},
      {0x020F, false, false, false, false}, {0x0207, false, false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    device_->SetNumber(0x6041, 0, row.status, 2);
    const std::pair<std::uint32_t, bool> queries[] = {
        {0x100171, row.disabled}, {0x100172, row.enabled}, {0x100173, row.fault}, {0x100175, row.quickStopped}};
    for (const auto& [id, expected] : queries) {
      auto command = MakeCommand(id, {}, {kTypeBool});
      EXPECT_TRUE(Run(drive_, *command));
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), expected ? 1u : 0u) << std::hex << id;
    }
  }
  // Quick stop only from operation enabled; no wait follows.
  device_->SetNumber(0x6041, 0, 0x0237, 2);
  device_->TakeJournal();
  auto stop = MakeCommand(0x100179, {});
  EXPECT_TRUE(Run(drive_, *stop));
  // One read to check the state and one write of control word 2. A further read of the status word
  // would mean that the command waits for the result.
  EXPECT_EQ(Plain(device_->TakeJournal()), (std::vector<LirakAccess>{R(0x6041, 0), W(0x6040, 0, 2, 2)}));
  // A failed state read still answers false.
  device_->refused[{0x6041, 0}] = 0x06020000;
  auto query = MakeCommand(0x100172, {}, {kTypeBool});
  EXPECT_FALSE(Run(drive_, *query));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*query, 0)), 0u);
  device_->refused.clear();
}

TEST_F(LirakDrive, ResetWaitsForTheRebootButReportsTheReset) {
  ManualClock clock{0, ManualClock::Stepping{100}};
  drive_.SetWaitClock(&clock);
  // The controller stops answering once it is reset, so the wait for the reboot can end only by
  // its own limit. The stepping clock makes those 8000 pass without real waiting.
  device_->silentAfterReset = true;
  auto reset = MakeCommand(0x10, {Bool(true)});
  EXPECT_TRUE(Run(drive_, *reset));
  EXPECT_EQ(reset->GetStatus(), 1);
  EXPECT_GE(static_cast<DWORD>(clock.Current()), 8000u) << "the reboot wait ran to its limit";
  ASSERT_FALSE(device_->frames.empty());
  // The first frame holds the node id 5 and the service 0x81, each as two little-endian bytes.
  EXPECT_EQ(device_->frames[0], (std::pair<std::uint32_t, Bytes>{kDcsSendNMTService, {5, 0, 0x81, 0}}));
  // The clock has already advanced during the reset, so the second wait is measured from here. The
  // separate WaitForReboot command runs into the same limit, but reports it as a failure.
  const std::uint64_t waitStart = clock.Current();
  auto wait = MakeCommand(0x30016, {});
  EXPECT_FALSE(Run(drive_, *wait));
  EXPECT_EQ(wait->GetStatus(), 2);
  EXPECT_GE(clock.Current() - waitStart, 8000u);
  drive_.SetWaitClock(nullptr);
}

TEST_F(LirakDrive, FindHomeWaitsAtMostTheProtocolTimeOut) {
  // Without a manager the command is not run.
  auto idle = MakeCommand(0x100060, {I8(6)});
  EXPECT_FALSE(Run(drive_, *idle, false));
  EXPECT_EQ(idle->GetStatus(), 0);

  // A controller that keeps showing bit 4: the homing still starts, after the time-out.
  ManualClock clock{0, ManualClock::Stepping{100}};
  drive_.SetWaitClock(&clock);
  // Reading the control word now gives 0x001F whatever was written, so bit 4 (0x10) does not go
  // away and the wait between 0x0F and 0x1F uses up its full time.
  device_->pinned[{0x6040, 0}] = Le(0x001F, 2);
  device_->TakeJournal();
  auto home = MakeCommand(0x100060, {I8(6)});
  EXPECT_TRUE(Run(drive_, *home));
  const std::vector<LirakAccess> journal = Plain(device_->TakeJournal());
  // The homing method, control word 0x0F, at least one read and control word 0x1F. The number of
  // reads depends on the clock, so there is only a lower limit.
  ASSERT_GE(journal.size(), 4u);
  EXPECT_EQ(journal.back(), W(0x6040, 0, 0x1F, 2));
  EXPECT_GE(static_cast<DWORD>(clock.Current()), timeout_);
  // Leaves room for three clock steps of 100, since the gateway notices the end of the time-out at
  // the next reading of the clock.
  EXPECT_LE(static_cast<DWORD>(clock.Current()), timeout_ + 300);
  device_->pinned.clear();
  drive_.SetWaitClock(nullptr);
}

TEST_F(LirakDrive, FramesPassThroughWithoutNodeLookup) {
  device_->canAnswer = {1, 2, 3};
  device_->lssAnswer = {0x11, 0x22};
  // Asks for five bytes while the controller has three, so the answer is filled up with zeros to
  // the requested length, like a short object read.
  auto request = MakeCommand(0x10010, {U16(0x701), U16(5)}, {kTypeOctets});
  ASSERT_TRUE(Run(drive_, *request));
  EXPECT_EQ(ToBytes(GetReturnBytes(*request, 0)), (Bytes{1, 2, 3, 0, 0}));
  // The length argument decides: six data bytes are supplied, but the frame carries the first
  // four.
  auto send = MakeCommand(0x10011, {U16(0x181), U16(4), Octets({9, 9, 9, 9, 9, 9})});
  ASSERT_TRUE(Run(drive_, *send));
  // An LSS frame has eight bytes, so the last two of the ten supplied are dropped. In the same way
  // the two-byte answer read next comes back with eight.
  auto lss = MakeCommand(0x10020, {Octets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}, {kTypeUInt32});
  ASSERT_TRUE(Run(drive2_, *lss));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*lss, 0)), 0u);
  auto readLss = MakeCommand(0x10021, {U16(100)}, {kTypeUInt32, kTypeOctets});
  ASSERT_TRUE(Run(drive2_, *readLss));
  EXPECT_EQ(ToBytes(GetReturnBytes(*readLss, 1)), (Bytes{0x11, 0x22, 0, 0, 0, 0, 0, 0}));
  auto nmt = MakeCommand(0x10013, {U16(0), U16(1)});
  ASSERT_TRUE(Run(drive_, *nmt));
  const std::vector<std::pair<std::uint32_t, Bytes>> expected = {
      {kDcsRequestCANFrame, {0x01, 0x07, 5, 0}},    {kDcsSendCANFrame, {0x81, 0x01, 4, 0, 9, 9, 9, 9}},
      {kDcsSendLSSFrame, {1, 2, 3, 4, 5, 6, 7, 8}}, {kDcsReadLSSFrame, {100, 0}},
      {kDcsSendNMTService, {0, 0, 1, 0}},
  };
  EXPECT_EQ(device_->frames, expected);
  // These commands name their own target or need none. An entry in the journal would mean that the
  // gateway had gone to the object dictionary for a frame that does not need it.
  EXPECT_TRUE(device_->TakeJournal().empty()) << "no node id was looked up on the device";

  // A refused LSS frame reports its code also in errorCode; without a manager nothing is sent.
  device_->lssAnswer.clear();
  auto refused = MakeCommand(0x10020, {Octets({1})}, {kTypeUInt32});
  EXPECT_FALSE(Run(drive_, *refused));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*refused, 0)), 0x0F00FFB9u);
  EXPECT_EQ(ErrorCodeOf(*refused), 0x0F00FFB9u);
  auto alone = MakeCommand(0x10013, {U16(0), U16(1)});
  EXPECT_FALSE(Run(drive_, *alone, false));
  EXPECT_EQ(alone->GetStatus(), 2);
  EXPECT_EQ(ErrorCodeOf(*alone), 0u);
}

TEST_F(LirakDrive, GettersReturnWhatTheyReadAndZeroAfterARefusal) {
  device_->SetNumber(0x2003, 1, 0x0111, 2);
  device_->SetNumber(0x2003, 2, 0x0222, 2);
  auto version = MakeCommand(0x21, {}, {kTypeUInt16, kTypeUInt16, kTypeUInt16, kTypeUInt16});
  ASSERT_TRUE(Run(drive_, *version));
  // The order of the return parameters differs from that of the sub-indexes: the first value comes
  // from sub-index 2 and the second from sub-index 1.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 0)), 0x0222u) << "hardware version is sub-index 2";
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 1)), 0x0111u);
  auto node = MakeCommand(0x30010, {}, {kTypeUInt32});
  ASSERT_TRUE(Run(drive_, *node));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*node, 0)), 5u);

  device_->SetNumber(0x6402, 0, 7, 2);
  device_->SetNumber(0x6410, 1, 8, 2);
  device_->SetNumber(0x6410, 2, 9, 2);
  device_->SetNumber(0x6410, 5, 10, 2);
  device_->refused[{0x6410, 3}] = 0x06020000;
  auto motor = MakeCommand(0x100020, {}, {kTypeUInt16, kTypeUInt16, kTypeUInt16, kTypeUInt8, kTypeUInt16});
  EXPECT_FALSE(Run(drive_, *motor));
  EXPECT_EQ(motor->GetStatus(), 2);
  EXPECT_EQ(ErrorCodeOf(*motor), 0x06020000u);
  // The chain reads 0x6402 and then sub-indexes 1, 2, 3 and 5 of 0x6410. It ends at the refused
  // sub-index 3, so the 10 stored in sub-index 5 is not fetched and the last two values stay 0,
  // while 7, 8 and 9 are kept although the command failed.
  const std::uint64_t expected[] = {7, 8, 9, 0, 0};
  for (std::uint32_t i = 0; i < 5; ++i)
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*motor, i)), expected[i]) << i;
  device_->refused.clear();

  // The error of a gateway-raised failure names the gateway.
  auto refused = MakeCommand(0x10001, {U16(0x2003), U8(1), U32(0xFFFFFFFF)}, {kTypeOctets, kTypeUInt32});
  EXPECT_FALSE(Run(drive2_, *refused));
  CErrorInfo error;
  refused->GetErrorInfo(&error);
  ASSERT_NE(error.GetProducer(), nullptr);
}

TEST_F(LirakDrive, RecorderTriggerWords) {
  // The type is used as a bit and added to the word already there: 4 on 0x0001 gives 0x0005. The
  // values 3, which is two bits at once, and 16 leave the word as it was, and the command still
  // succeeds.
  const struct {
    std::uint32_t type;
    WORD before;
    WORD after;
  } rows[] = {{3, 0x0001, 0x0001}, {4, 0x0001, 0x0005}, {8, 0x0000, 0x0008}, {16, 0x0002, 0x0002}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    device_->SetNumber(0x2011, 0, row.before, 2);
    auto enable = MakeCommand(0x20002, {U8(row.type)});
    EXPECT_TRUE(Run(drive2_, *enable));
    EXPECT_EQ(device_->Get(0x2011, 0), Le(row.after, 2));
  }
  // Bits are set beyond those the command clears, to show that it masks and does not write zero.
  // Of 0x001F the low four bits go and 0x0010 remains; of 0x0003 in 0x2010 bit 1 goes and bit 0
  // remains.
  device_->SetNumber(0x2011, 0, 0x001F, 2);
  device_->SetNumber(0x2010, 0, 0x0003, 2);
  auto disable = MakeCommand(0x20003, {});
  EXPECT_TRUE(Run(drive2_, *disable));
  EXPECT_EQ(device_->Get(0x2011, 0), Le(0x0010, 2));
  EXPECT_EQ(device_->Get(0x2010, 0), Le(0x0001, 2));
}

TEST_F(LirakDrive, ClonesKeepTheSettingsAndIdentity) {
  const BYTE value = 9;
  ASSERT_TRUE(drive_.AddParameter(u"Extra", &value, 1, kTypeUInt8));
  ASSERT_TRUE(drive_.SetParameterData(u"Extra", &value, 1, nullptr));
  // Clone hands over a raw pointer that the caller has to delete, so it goes into a unique_ptr at
  // once. The object made by CreateVirtualDeviceGateway further down is held the same way.
  std::unique_ptr<CGateway> copy(drive_.Clone());
  ASSERT_NE(dynamic_cast<CGatewayDriveToLirak*>(copy.get()), nullptr);
  BYTE read = 0;
  EXPECT_TRUE(copy->GetParameterData(u"Extra", &read, 1, nullptr));
  EXPECT_EQ(read, 9);
  ASSERT_NE(copy->GetErrorHandling(), nullptr);
  // The copy has an error handling object of its own, so it does not depend on the original
  // staying alive. The name it reports is the class name without the leading C.
  EXPECT_NE(copy->GetErrorHandling(), drive_.GetErrorHandling());
  EXPECT_EQ(copy->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayDriveToLirak"));
  std::unique_ptr<CGateway> made(CreateVirtualDeviceGateway(u"CGatewayDrive2ToLirak"));
  ASSERT_NE(dynamic_cast<CGatewayDrive2ToLirak*>(made.get()), nullptr);
  EXPECT_EQ(made->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayDrive2ToLirak"));
  EXPECT_EQ(made->GetErrorHandling()->GetProducer()->GetLayerCode(), 4);
}

}  // namespace
