// The DRIVE 3 commands that are chains of object accesses (regulators, motor, sensors, homing, set and
// actual values, profile position), on the serial V2 road to a Lirak3 controller that records every
// object access. Each command is checked as a whole sequence of accesses with its returns, and then
// refused at each of its steps in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/JournalManager.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "common/MessageDialog.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/lirak3_controller/Lirak3Controller.h"
#include "testing/lirak3_controller/Lirak3Esc.h"

using namespace korvel::comm;
using namespace korvel::testing;
using Access = Lirak3Controller::Access;

namespace korvel::testing {
// Failures print an access as "W 0x2071/3 w2 0x8".
void PrintTo(const Lirak3Controller::Access& a, std::ostream* out) {
  *out << (a.write ? "W" : "R") << std::hex << " 0x" << a.index << "/" << int{a.subIndex} << " w" << a.width << " 0x"
       << a.value << std::dec;
}
}  // namespace korvel::testing

namespace {

// The error code a command must report once the test has taken its object out of the controller.
// In CANopen it is the abort code for an object that is not in the dictionary, so it comes from
// the device's side and differs from kErrorBadParameter, with which a command is refused before
// any access.
constexpr std::uint32_t kNoObject = 0x06020000;

// One entry of a command's parameter or return list. Signed values are held as their 32-bit
// pattern, so a target velocity of -123 is written 0xFFFFFF85. For a return just the name and type
// reach the command; width and value are then there to keep one type for both lists.
struct Param {
  const char16_t* name;
  std::uint32_t type;
  std::uint32_t width;
  std::uint32_t value = 0;
};

// Builds a command by hand from two lists. The position in a list becomes the parameter or return
// number, so the order of the entries has to match what the command with that id expects. The
// caller owns the result, and a new one is built for each run because status, error and returns
// stay in the object.
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, const std::vector<Param>& parameters,
                                          const std::vector<Param>& returns, const char16_t* name = u"Command") {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(name, 4, id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    command->AddParameter(i, parameters[i].name, parameters[i].type);
    // Passes the first width bytes of the 32-bit value, which are its low bytes on a little-endian
    // host. A width of 1 with 0xFF therefore sends the single byte of -1, and a width of 2 with
    // 0xFFFD sends -3 as a 16-bit number.
    command->SetParameterData(i, &parameters[i].value, parameters[i].width);
  }
  for (std::uint32_t i = 0; i < returns.size(); ++i) command->AddReturnParameter(i, returns[i].name, returns[i].type);
  return command;
}

// An expected read that succeeds. The width is the number of bytes of the object in the
// controller, and the value is zero-extended: the bytes FE FF of 0x2030 are expected as 0xFFFE,
// not as 0xFFFFFFFE.
Access R(std::uint16_t index, std::uint8_t sub, std::size_t width, std::uint32_t value) {
  return {false, index, sub, width, value};
}
// An expected write. A write to an object that does not exist is expected with width 0 but with
// the value that was sent, which is why several tests below call this with a width of 0.
Access W(std::uint16_t index, std::uint8_t sub, std::size_t width, std::uint32_t value) {
  return {true, index, sub, width, value};
}

// Read values, distinct per object and with the sign bit set where the return is signed.
const struct {
  std::uint16_t index;
  std::uint8_t sub;
  // Least significant byte first, and the number of bytes is the width of the object. {0xE8, 0x03,
  // 0, 0} is 1000 in four bytes and shows up in the cases as R(0x609A, 0, 4, 1000); {7} is a
  // one-byte object. Changing a value or a length here changes the expectations of the cases that
  // touch that object.
  Bytes value;
} kPreset[] = {
    {0x2030, 0, {0xFE, 0xFF}},
    {0x609A, 0, {0xE8, 0x03, 0, 0}},
    {0x6099, 1, {0xC8, 0, 0, 0}},
    {0x6099, 2, {0x14, 0, 0, 0}},
    {0x607C, 0, {0x9C, 0xFF, 0xFF, 0xFF}},
    {0x2080, 0, {0xF4, 0x01}},
    {0x2081, 0, {0x07, 0, 0, 0}},
    {0x6078, 0, {0x23, 0x81}},
    {0x6064, 0, {0x44, 0x33, 0x22, 0x11}},
    {0x606C, 0, {0xF6, 0xFF, 0xFF, 0xFF}},
    {0x2062, 0, {0x4D, 0, 0, 0}},
    {0x6081, 0, {0xE8, 0x03, 0, 0}},
    {0x6083, 0, {0x10, 0x27, 0, 0}},
    {0x6084, 0, {0x28, 0x23, 0, 0}},
    {0x607A, 0, {0x92, 0x10, 0, 0}},
    {0x6098, 0, {0}},
    {0x6067, 0, {0, 0, 0, 0}},
    {0x6068, 0, {0, 0}},
    {0x6040, 0, {0, 0}},
    {0x60FB, 1, {11, 0}},
    {0x60FB, 2, {12, 0}},
    {0x60FB, 3, {13, 0}},
    {0x60FB, 4, {14, 0}},
    {0x60FB, 5, {15, 0}},
    {0x60F9, 1, {21, 0}},
    {0x60F9, 2, {22, 0}},
    {0x60F9, 4, {24, 0}},
    {0x60F9, 5, {25, 0}},
    {0x60F6, 1, {31, 0}},
    {0x60F6, 2, {32, 0}},
    {0x6402, 0, {10, 0}},
    {0x6410, 1, {0x88, 0x13}},
    {0x6410, 2, {0x10, 0x27}},
    {0x6410, 3, {7}},
    {0x6410, 5, {0x90, 0x01}},
    {0x2210, 1, {0x00, 0x10, 0x01, 0}},
    {0x2210, 2, {3, 0}},
    {0x2210, 4, {0x07, 0x00}},
    {0x2211, 1, {0xE8, 0x03}},
    {0x2211, 2, {0x0D, 0x0C}},
    {0x60FF, 0, {0xF0, 0xFF, 0xFF, 0xFF}},
    {0x206B, 0, {0x2C, 0x01, 0, 0}},
    {0x207D, 0, {0x03, 0x00}},
    {0x2300, 2, {3, 0}},
    {0x2300, 3, {4, 0}},
    {0x2300, 4, {1}},
    {0x607F, 0, {0x40, 0x1F, 0, 0}},
    {0x60C5, 0, {0xA0, 0x86, 0x01, 0}},
    {0x606D, 0, {0, 0, 0, 0}},
    {0x606E, 0, {0, 0}},
    {0x207B, 1, {0, 0}},
    {0x2070, 2, {0, 0}},
    {0x2071, 1, {0x21, 0}},
    {0x2071, 2, {0x01, 0}},
    {0x2071, 3, {0x08, 0}},
    {0x2071, 4, {0x00, 0}},
    {0x2078, 1, {0x05, 0}},
    {0x2078, 2, {0x03, 0}},
    {0x2078, 3, {0x00, 0}},
    {0x2079, 1, {0, 0}},
    {0x207A, 1, {0x73, 0}},
    {0x207A, 2, {0, 0, 0, 0}},
    {0x207A, 3, {100, 0}},
    {0x207A, 4, {5, 0}},
    {0x207A, 5, {10, 0}},
    {0x207B, 2, {0, 0}},
    {0x207C, 2, {0x00, 0x04}},
    {0x207E, 0, {0, 0}},
    {0x2074, 1, {0x11, 0x11, 0x11, 0x11}},
    {0x2074, 2, {2}},
    {0x2074, 3, {1}},
    {0x2074, 4, {7, 0}},
    {0x2074, 5, {0x55, 0x55, 0x55, 0x55}},
    {0x2074, 6, {0x66, 0x66, 0x66, 0x66}},
    {0x20C4, 1, {0x02, 0x81}},
    {0x20C4, 2, {10, 0}},
    {0x20C4, 3, {200, 0}},
    {0x60C4, 1, {64, 0, 0, 0}},
    {0x60C4, 2, {32, 0, 0, 0}},
    {0x60C4, 6, {1}},
    {0x2010, 0, {0x03, 0}},
    {0x2011, 0, {0x11, 0}},
    {0x2012, 0, {10, 0}},
    {0x2013, 0, {20, 0}},
    {0x2017, 0, {0x02, 0}},
    {0x2018, 0, {16, 0}},
    {0x2019, 0, {12, 0}},
    {0x201A, 0, {3, 0}},
};

// One run of a command with its complete expected effect. The same entry serves the accepted run
// and the refused runs, so the accesses have to stand in the order the command makes them,
// including the read before a bit is changed and written back.
struct Case {
  // Shown in the trace of a failure, where it tells apart several cases with the same id, such as
  // the four of MoveToPosition.
  const char* what;
  std::uint32_t id;
  std::vector<Param> parameters;
  // Needs as many entries as returned. The tests read this many values from the command and
  // compare the two vectors whole.
  std::vector<Param> returns;
  std::vector<Access> accesses;
  // Raw bits without sign extension, since the returns are collected as unsigned 64-bit numbers. A
  // home offset of -100 in four bytes is 0xFFFFFF9C here.
  std::vector<std::uint64_t> returned;
  // The access each return comes from; empty: return i from access i.
  std::vector<std::size_t> from = {};
};

// A two-byte unsigned entry. The default value serves the return lists, where nothing is passed
// in.
Param U16(const char16_t* name, std::uint32_t value = 0) { return {name, kTypeUInt16, 2, value}; }
// A boolean entry, which takes four bytes on this interface and not one.
Param Flag(const char16_t* name, std::uint32_t value = 0) { return {name, kTypeBool, 4, value}; }

// The table both access tests run through, so a new entry is checked for success and for refusal
// at its steps. Expected writes that change one bit follow from kPreset. In
// DigitalInputConfiguration, functionality 3 stands for bit 3 (0x0008): the mask goes from 0x0001
// to 0x0009, the polarity from 0x0008 to 0 and the execution mask from 0 to 0x0008. An entry whose
// returns do not come one by one from accesses 0, 1, 2 and so on has to fill in from, with one
// index per return.
const std::vector<Case>& Cases() {
  // Several expected words are composed. Compare configuration 0x0072 is 1 shifted by one (0x02),
  // 2 shifted by three (0x10) and 3 shifted by five (0x60); bit 0 is the one that
  // EnablePositionCompare sets and DisablePositionCompare clears. A move writes control word
  // 0x000F before the word with bit 4, because a drive takes a new target on the rising edge of
  // that bit: 0x001F starts it, 0x0020 is added for immediately and 0x0040 for relative, which
  // gives 0x007F for both.
  static const std::vector<Case> cases = {
      // Regulators, motor data and sensors. Sub-index 1 of 0x2210 is 32 bits wide in the controller, so
      // its accesses show that width whatever the command sends; the value shows what was sent.
      {"SetPositionRegulatorGain",
       0x200001,
       {U16(u"P", 1), U16(u"I", 2), U16(u"D", 0xFFFF)},
       {},
       {W(0x60FB, 1, 2, 1), W(0x60FB, 2, 2, 2), W(0x60FB, 3, 2, 0xFFFF)},
       {}},
      {"GetPositionRegulatorGain",
       0x200002,
       {},
       {U16(u"P"), U16(u"I"), U16(u"D")},
       {R(0x60FB, 1, 2, 11), R(0x60FB, 2, 2, 12), R(0x60FB, 3, 2, 13)},
       {11, 12, 13}},
      {"SetPositionRegulatorFeedForward",
       0x200003,
       {U16(u"velocityFeedForward", 4), U16(u"accelerationFeedForward", 5)},
       {},
       {W(0x60FB, 4, 2, 4), W(0x60FB, 5, 2, 5)},
       {}},
      {"GetPositionRegulatorFeedForward",
       0x200004,
       {},
       {U16(u"velocityFeedForward"), U16(u"accelerationFeedForward")},
       {R(0x60FB, 4, 2, 14), R(0x60FB, 5, 2, 15)},
       {14, 15}},
      {"SetVelocityRegulatorGain",
       0x200010,
       {U16(u"P", 6), U16(u"I", 7)},
       {},
       {W(0x60F9, 1, 2, 6), W(0x60F9, 2, 2, 7)},
       {}},
      {"GetVelocityRegulatorGain",
       0x200011,
       {},
       {U16(u"P"), U16(u"I")},
       {R(0x60F9, 1, 2, 21), R(0x60F9, 2, 2, 22)},
       {21, 22}},
      {"SetVelocityRegulatorFeedForward",
       0x200012,
       {U16(u"velocityFeedForward", 8), U16(u"accelerationFeedForward", 9)},
       {},
       {W(0x60F9, 4, 2, 8), W(0x60F9, 5, 2, 9)},
       {}},
      {"GetVelocityRegulatorFeedForward",
       0x200013,
       {},
       {U16(u"velocityFeedForward"), U16(u"accelerationFeedForward")},
       {R(0x60F9, 4, 2, 24), R(0x60F9, 5, 2, 25)},
       {24, 25}},
      {"SetCurrentRegulatorGain",
       0x200015,
       {U16(u"P", 3), U16(u"I", 4)},
       {},
       {W(0x60F6, 1, 2, 3), W(0x60F6, 2, 2, 4)},
       {}},
      {"GetCurrentRegulatorGain",
       0x200016,
       {},
       {U16(u"P"), U16(u"I")},
       {R(0x60F6, 1, 2, 31), R(0x60F6, 2, 2, 32)},
       {31, 32}},
      {"GetMotorParameter: pole pairs before the thermal time constant",
       0x200030,
       {},
       {U16(u"motorType"),
        U16(u"continuousCurrent"),
        U16(u"peakCurrent"),
        {u"polePair", kTypeUInt8, 1},
        U16(u"thermalTimeConstant")},
       {R(0x6402, 0, 2, 10), R(0x6410, 1, 2, 5000), R(0x6410, 2, 2, 10000), R(0x6410, 3, 1, 7), R(0x6410, 5, 2, 400)},
       {10, 5000, 10000, 7, 400}},
      {"SetMotorParameter",
       0x200031,
       {U16(u"motorType", 11),
        U16(u"continuousCurrent", 1200),
        U16(u"peakCurrent", 2400),
        {u"polePair", kTypeUInt8, 1, 4},
        U16(u"thermalTimeConstant", 300)},
       {},
       {W(0x6402, 0, 2, 11), W(0x6410, 1, 2, 1200), W(0x6410, 2, 2, 2400), W(0x6410, 3, 1, 4), W(0x6410, 5, 2, 300)},
       {}},
      {"SetMotorType", 0x200032, {U16(u"motorType", 1)}, {}, {W(0x6402, 0, 2, 1)}, {}},
      {"GetMotorType", 0x200033, {}, {U16(u"motorType")}, {R(0x6402, 0, 2, 10)}, {10}},
      {"SetDcMotorParameter",
       0x200034,
       {U16(u"nominalCurrent", 100), U16(u"maxOutputCurrent", 200), U16(u"thermalTimeConstant", 30)},
       {},
       {W(0x6410, 1, 2, 100), W(0x6410, 2, 2, 200), W(0x6410, 5, 2, 30)},
       {}},
      {"GetDcMotorParameter",
       0x200035,
       {},
       {U16(u"nominalCurrent"), U16(u"maxOutputCurrent"), U16(u"thermalTimeConstant")},
       {R(0x6410, 1, 2, 5000), R(0x6410, 2, 2, 10000), R(0x6410, 5, 2, 400)},
       {5000, 10000, 400}},
      {"SetEcMotorParameter: pole pairs last, one byte",
       0x200036,
       {U16(u"nominalCurrent", 100),
        U16(u"maxOutputCurrent", 200),
        U16(u"thermalTimeConstant", 30),
        {u"nbOfPolePairs", kTypeUInt8, 1, 8}},
       {},
       {W(0x6410, 1, 2, 100), W(0x6410, 2, 2, 200), W(0x6410, 5, 2, 30), W(0x6410, 3, 1, 8)},
       {}},
      {"GetEcMotorParameter",
       0x200037,
       {},
       {U16(u"nominalCurrent"),
        U16(u"maxOutputCurrent"),
        U16(u"thermalTimeConstant"),
        {u"nbOfPolePairs", kTypeUInt8, 1}},
       {R(0x6410, 1, 2, 5000), R(0x6410, 2, 2, 10000), R(0x6410, 5, 2, 400), R(0x6410, 3, 1, 7)},
       {5000, 10000, 400, 7}},
      {"SetEncoderParameter: counts in 16 bits",
       0x200040,
       {U16(u"counts", 0xFFFF), U16(u"positionSensorType", 2)},
       {},
       {W(0x2210, 1, 4, 0xFFFF), W(0x2210, 2, 2, 2)},
       {}},
      {"GetEncoderParameter: counts in 16 bits",
       0x200041,
       {},
       {U16(u"counts"), U16(u"positionSensorType")},
       {R(0x2210, 1, 4, 0x011000), R(0x2210, 2, 2, 3)},
       {0x1000, 3}},
      {"SetSensorType", 0x200042, {U16(u"sensorType", 4)}, {}, {W(0x2210, 2, 2, 4)}, {}},
      {"GetSensorType", 0x200043, {}, {U16(u"sensorType")}, {R(0x2210, 2, 2, 3)}, {3}},
      {"SetIncEncoderParameter clears bit 0 of 0x0007",
       0x200044,
       {{u"encoderResolution", kTypeUInt32, 4, 0x00012345}, Flag(u"invertedPolarity", 0)},
       {},
       {W(0x2210, 1, 4, 0x00012345), R(0x2210, 4, 2, 7), W(0x2210, 4, 2, 6)},
       {}},
      {"GetIncEncoderParameter",
       0x200045,
       {},
       {{u"encoderResolution", kTypeUInt32, 4}, Flag(u"invertedPolarity")},
       {R(0x2210, 1, 4, 0x011000), R(0x2210, 4, 2, 7)},
       {0x011000, 1}},
      {"SetEncoderParameter (polarity) clears bit 1 only",
       0x200046,
       {Flag(u"invertedPolarity", 0)},
       {},
       {R(0x2210, 4, 2, 7), W(0x2210, 4, 2, 5)},
       {}},
      {"GetEncoderParameter (polarity)", 0x200047, {}, {Flag(u"invertedPolarity")}, {R(0x2210, 4, 2, 7)}, {1}},
      {"SetSsiAbsEncoderParameter: 12 and 13 bits as 0x0C0D, high bytes dropped",
       0x200048,
       {U16(u"dataRate", 1500), U16(u"nbOfMultiTurnDataBits", 0x010C), U16(u"nbOfSingleTurnDataBits", 13),
        Flag(u"invertedPolarity", 0)},
       {},
       {W(0x2211, 1, 2, 1500), W(0x2211, 2, 2, 0x0C0D), R(0x2210, 4, 2, 7), W(0x2210, 4, 2, 3)},
       {}},
      {"GetSsiAbsEncoderParameter splits 0x0C0D into 12 and 13",
       0x200049,
       {},
       {U16(u"dataRate"), U16(u"nbOfMultiTurnDataBits"), U16(u"nbOfSingleTurnDataBits"), Flag(u"invertedPolarity")},
       {R(0x2211, 1, 2, 1000), R(0x2211, 2, 2, 0x0C0D), R(0x2210, 4, 2, 7)},
       {1000, 12, 13, 1},
       {0, 1, 1, 2}},
      // Velocity, analog setpoint sources and the external encoder inputs; 0x207D starts as 0x0003.
      {"GetTargetVelocity",
       0x200130,
       {},
       {{u"targetVelocity", kTypeInt32, 4}},
       {R(0x60FF, 0, 4, 0xFFFFFFF0)},
       {0xFFFFFFF0}},
      {"GetVelocityProfile",
       0x200131,
       {},
       {{u"profileAcceleration", kTypeUInt32, 4}, {u"profileDeceleration", kTypeUInt32, 4}},
       {R(0x6083, 0, 4, 10000), R(0x6084, 0, 4, 9000)},
       {10000, 9000}},
      {"MoveWithVelocity clears the halt bit",
       0x200133,
       {{u"targetVelocity", kTypeInt32, 4, 0xFFFFFF85}},
       {},
       {W(0x60FF, 0, 4, 0xFFFFFF85), W(0x6040, 0, 2, 0x000F)},
       {}},
      {"SetVelocityProfile",
       0x200134,
       {{u"profileAcceleration", kTypeUInt32, 4, 5}, {u"profileDeceleration", kTypeUInt32, 4, 6}},
       {},
       {W(0x6083, 0, 4, 5), W(0x6084, 0, 4, 6)},
       {}},
      {"EnableVelocityWindow",
       0x200135,
       {{u"velocityWindow", kTypeUInt32, 4, 50}, U16(u"velocityWindowTime", 10)},
       {},
       {W(0x606D, 0, 4, 50), W(0x606E, 0, 2, 10)},
       {}},
      {"DisableVelocityWindow", 0x200136, {}, {}, {W(0x606D, 0, 4, 0xFFFFFFFF), W(0x606E, 0, 2, 0)}, {}},
      {"GetVelocityMust", 0x200200, {}, {{u"velocityMust", kTypeInt32, 4}}, {R(0x206B, 0, 4, 300)}, {300}},
      {"SetVelocityMust",
       0x200201,
       {{u"velocityMust", kTypeInt32, 4, 0xFFFFFFFF}},
       {},
       {W(0x206B, 0, 4, 0xFFFFFFFF)},
       {}},
      {"EnableAnalogCurrentSetpoint", 0x200054, {}, {}, {R(0x207D, 0, 2, 3), W(0x207D, 0, 2, 3)}, {}},
      {"DisableAnalogCurrentSetpoint", 0x200055, {}, {}, {R(0x207D, 0, 2, 3), W(0x207D, 0, 2, 2)}, {}},
      {"EnableAnalogVelocitySetpoint", 0x200204, {}, {}, {R(0x207D, 0, 2, 3), W(0x207D, 0, 2, 3)}, {}},
      {"DisableAnalogVelocitySetpoint", 0x200205, {}, {}, {R(0x207D, 0, 2, 3), W(0x207D, 0, 2, 1)}, {}},
      {"EnableAnalogPositionSetpoint", 0x200114, {}, {}, {R(0x207D, 0, 2, 3), W(0x207D, 0, 2, 7)}, {}},
      {"DisableAnalogPositionSetpoint", 0x200115, {}, {}, {R(0x207D, 0, 2, 3), W(0x207D, 0, 2, 3)}, {}},
      {"SetMasterEncoderParameter",
       0x200150,
       {U16(u"scalingNumerator", 2),
        U16(u"scalingDenominator", 3),
        {u"polarity", kTypeUInt8, 1, 1},
        {u"maxVelocity", kTypeUInt32, 4, 7000},
        {u"maxAcceleration", kTypeUInt32, 4, 90000}},
       {},
       {W(0x2300, 2, 2, 2), W(0x2300, 3, 2, 3), W(0x2300, 4, 1, 1), W(0x607F, 0, 4, 7000), W(0x60C5, 0, 4, 90000)},
       {}},
      {"SetStepDirectionParameter writes what the master encoder writes",
       0x200160,
       {U16(u"scalingNumerator", 2),
        U16(u"scalingDenominator", 3),
        {u"polarity", kTypeUInt8, 1, 1},
        {u"maxVelocity", kTypeUInt32, 4, 7000},
        {u"maxAcceleration", kTypeUInt32, 4, 90000}},
       {},
       {W(0x2300, 2, 2, 2), W(0x2300, 3, 2, 3), W(0x2300, 4, 1, 1), W(0x607F, 0, 4, 7000), W(0x60C5, 0, 4, 90000)},
       {}},
      {"GetMasterEncoderParameter",
       0x200151,
       {},
       {U16(u"scalingNumerator"),
        U16(u"scalingDenominator"),
        {u"polarity", kTypeUInt8, 1},
        {u"maxVelocity", kTypeUInt32, 4},
        {u"maxAcceleration", kTypeUInt32, 4}},
       {R(0x2300, 2, 2, 3), R(0x2300, 3, 2, 4), R(0x2300, 4, 1, 1), R(0x607F, 0, 4, 8000), R(0x60C5, 0, 4, 100000)},
       {3, 4, 1, 8000, 100000}},
      {"GetStepDirectionParameter",
       0x200161,
       {},
       {U16(u"scalingNumerator"),
        U16(u"scalingDenominator"),
        {u"polarity", kTypeUInt8, 1},
        {u"maxVelocity", kTypeUInt32, 4},
        {u"maxAcceleration", kTypeUInt32, 4}},
       {R(0x2300, 2, 2, 3), R(0x2300, 3, 2, 4), R(0x2300, 4, 1, 1), R(0x607F, 0, 4, 8000), R(0x60C5, 0, 4, 100000)},
       {3, 4, 1, 8000, 100000}},
      // Inputs and outputs. The words start as: inputs state 0x0021, mask 0x0001, polarity 0x0008, execution
      // mask 0; outputs state 0x0005, mask 0x0003, polarity 0; compare configuration 0x0073.
      {"DigitalInputConfiguration (2, 3, true, false, true)",
       0x200070,
       {U16(u"inputNb", 2), U16(u"configuration", 3), Flag(u"mask", 1), Flag(u"polarity", 0),
        Flag(u"executionMask", 1)},
       {},
       {W(0x2070, 2, 2, 3), R(0x2071, 2, 2, 1), W(0x2071, 2, 2, 9), R(0x2071, 3, 2, 8), W(0x2071, 3, 2, 0),
        R(0x2071, 4, 2, 0), W(0x2071, 4, 2, 8)},
       {}},
      {"DigitalInputConfiguration with a functionality beyond the word changes no bit",
       0x200070,
       {U16(u"inputNb", 2), U16(u"configuration", 16), Flag(u"mask", 1), Flag(u"polarity", 0),
        Flag(u"executionMask", 1)},
       {},
       {W(0x2070, 2, 2, 16), R(0x2071, 2, 2, 1), W(0x2071, 2, 2, 1), R(0x2071, 3, 2, 8), W(0x2071, 3, 2, 8),
        R(0x2071, 4, 2, 0), W(0x2071, 4, 2, 0)},
       {}},
      {"DigitalOutputConfiguration",
       0x200071,
       {U16(u"outputNb", 1), U16(u"configuration", 1), Flag(u"state", 1), Flag(u"mask", 0), Flag(u"polarity", 1)},
       {},
       {W(0x2079, 1, 2, 1), R(0x2078, 1, 2, 5), W(0x2078, 1, 2, 7), R(0x2078, 2, 2, 3), W(0x2078, 2, 2, 1),
        R(0x2078, 3, 2, 0), W(0x2078, 3, 2, 2)},
       {}},
      {"AnalogInputConfiguration",
       0x200072,
       {U16(u"inputNb", 2), U16(u"configuration", 1), Flag(u"executionMask", 0)},
       {},
       {W(0x207B, 2, 2, 1), R(0x207D, 0, 2, 3), W(0x207D, 0, 2, 1)},
       {}},
      {"GetAllDigitalInputs", 0x200073, {}, {U16(u"inputs")}, {R(0x2071, 1, 2, 0x21)}, {0x21}},
      {"GetAllDigitalOutputs", 0x200074, {}, {U16(u"outputs")}, {R(0x2078, 1, 2, 5)}, {5}},
      {"GetAnalogInput", 0x200075, {U16(u"number", 2)}, {U16(u"analog")}, {R(0x207C, 2, 2, 1024)}, {1024}},
      {"SetAllDigitalOutputs", 0x200076, {U16(u"outputs", 0xF0)}, {}, {W(0x2078, 1, 2, 0xF0)}, {}},
      {"SetAnalogOutput does not read its number",
       0x200077,
       {U16(u"number", 2), U16(u"outputValue", 3000)},
       {},
       {W(0x207E, 0, 2, 3000)},
       {}},
      {"SetPositionCompareParameter (1, 2, 3, 100, 5, 10) as 0x0072",
       0x200080,
       {{u"operationalMode", kTypeUInt8, 1, 1},
        {u"intervalMode", kTypeUInt8, 1, 2},
        {u"directionDependency", kTypeUInt8, 1, 3},
        U16(u"intervalWidth", 100),
        U16(u"intervalRepetitions", 5),
        U16(u"pulseWidth", 10)},
       {},
       {W(0x207A, 1, 2, 0x72), W(0x207A, 3, 2, 100), W(0x207A, 4, 2, 5), W(0x207A, 5, 2, 10)},
       {}},
      {"GetPositionCompareParameter on 0x0073",
       0x200081,
       {},
       {{u"operationalMode", kTypeUInt8, 1},
        {u"intervalMode", kTypeUInt8, 1},
        {u"directionDependency", kTypeUInt8, 1},
        U16(u"intervalWidth"),
        U16(u"intervalRepetitions"),
        U16(u"pulseWidth")},
       {R(0x207A, 1, 2, 0x73), R(0x207A, 3, 2, 100), R(0x207A, 4, 2, 5), R(0x207A, 5, 2, 10)},
       {1, 2, 3, 100, 5, 10},
       {0, 0, 0, 1, 2, 3}},
      {"ActivatePositionCompare",
       0x200082,
       {U16(u"number", 1), Flag(u"polarity", 1)},
       {},
       {W(0x2079, 1, 2, 1), R(0x2078, 3, 2, 0), W(0x2078, 3, 2, 2), R(0x2078, 2, 2, 3), W(0x2078, 2, 2, 3)},
       {}},
      {"DeactivatePositionCompare",
       0x200083,
       {U16(u"number", 1)},
       {},
       {W(0x2079, 1, 2, 15), R(0x2078, 2, 2, 3), W(0x2078, 2, 2, 1)},
       {}},
      {"EnablePositionCompare", 0x200084, {}, {}, {R(0x207A, 1, 2, 0x73), W(0x207A, 1, 2, 0x73)}, {}},
      {"DisablePositionCompare", 0x200085, {}, {}, {R(0x207A, 1, 2, 0x73), W(0x207A, 1, 2, 0x72)}, {}},
      {"SetPositionCompareReferencePosition",
       0x200086,
       {{u"referencePosition", kTypeInt32, 4, 0xFFFFFFFF}},
       {},
       {W(0x207A, 2, 4, 0xFFFFFFFF)},
       {}},
      {"SetPositionMarkerParameter does not read its number",
       0x200090,
       {U16(u"number", 1), {u"positionMarkerEdgeType", kTypeUInt8, 1, 2}, {u"positionMarkerMode", kTypeUInt8, 1, 0}},
       {},
       {W(0x2074, 2, 1, 2), W(0x2074, 3, 1, 0)},
       {}},
      {"GetPositionMarkerParameter",
       0x200091,
       {},
       {{u"positionMarkerEdgeType", kTypeUInt8, 1}, {u"positionMarkerMode", kTypeUInt8, 1}},
       {R(0x2074, 2, 1, 2), R(0x2074, 3, 1, 1)},
       {2, 1}},
      {"ActivatePositionMarker",
       0x200092,
       {U16(u"number", 2), Flag(u"polarity", 0)},
       {},
       {W(0x2070, 2, 2, 3), R(0x2071, 2, 2, 1), W(0x2071, 2, 2, 9), R(0x2071, 3, 2, 8), W(0x2071, 3, 2, 0),
        R(0x2071, 4, 2, 0), W(0x2071, 4, 2, 8)},
       {}},
      {"DeactivatePositionMarker",
       0x200093,
       {U16(u"number", 2)},
       {},
       {W(0x2070, 2, 2, 15), R(0x2071, 2, 2, 1), W(0x2071, 2, 2, 1)},
       {}},
      {"ReadPositionMarkerCounter", 0x200094, {}, {U16(u"counter")}, {R(0x2074, 4, 2, 7)}, {7}},
      {"ReadPositionMarkerCapturedPosition 0: the latest",
       0x200095,
       {U16(u"counterIndex", 0)},
       {{u"capturedPosition", kTypeInt32, 4}},
       {R(0x2074, 1, 4, 0x11111111)},
       {0x11111111}},
      {"ReadPositionMarkerCapturedPosition 1",
       0x200095,
       {U16(u"counterIndex", 1)},
       {{u"capturedPosition", kTypeInt32, 4}},
       {R(0x2074, 5, 4, 0x55555555)},
       {0x55555555}},
      {"ReadPositionMarkerCapturedPosition 2",
       0x200095,
       {U16(u"counterIndex", 2)},
       {{u"capturedPosition", kTypeInt32, 4}},
       {R(0x2074, 6, 4, 0x66666666)},
       {0x66666666}},
      {"ResetPositionMarkerCounter", 0x200096, {}, {}, {W(0x2074, 4, 2, 0)}, {}},
      // Interpolated position mode; the status word starts as 0x8102.
      {"SetIpmBufferParameter",
       0x200140,
       {U16(u"underflowWarningLimit", 5), U16(u"overflowWarningLimit", 250)},
       {},
       {W(0x20C4, 2, 2, 5), W(0x20C4, 3, 2, 250)},
       {}},
      {"GetIpmBufferParameter",
       0x200141,
       {},
       {U16(u"underflowWarningLimit"), U16(u"overflowWarningLimit"), {u"maxBufferSize", kTypeUInt32, 4}},
       {R(0x20C4, 2, 2, 10), R(0x20C4, 3, 2, 200), R(0x60C4, 1, 4, 64)},
       {10, 200, 64}},
      {"ClearIpmBuffer empties, then opens", 0x200142, {}, {}, {W(0x60C4, 6, 1, 0), W(0x60C4, 6, 1, 1)}, {}},
      {"GetFreeIpmBufferSize", 0x200143, {}, {{u"bufferSize", kTypeUInt32, 4}}, {R(0x60C4, 2, 4, 32)}, {32}},
      {"StartIpmTrajectory", 0x200145, {}, {}, {W(0x6040, 0, 2, 0x000F), W(0x6040, 0, 2, 0x001F)}, {}},
      {"GetIpmStatus on 0x8102: running, overflow warning, underflow error",
       0x200147,
       {},
       {Flag(u"trajectoryRunning"), Flag(u"isUnderflowWarning"), Flag(u"isOverflowWarning"), Flag(u"isVelocityWarning"),
        Flag(u"isAccelerationWarning"), Flag(u"isUnderflowError"), Flag(u"isOverflowError"), Flag(u"isVelocityError"),
        Flag(u"isAccelerationError")},
       {R(0x20C4, 1, 2, 0x8102)},
       {1, 0, 1, 0, 0, 1, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // The data recorder; control 0x0003, trigger configuration 0x0011, status 0x0002 (triggered).
      {"SetRecorderParameter",
       0x20000,
       {U16(u"samplingPeriod", 1), U16(u"nbOfPrecedingSamples", 2)},
       {},
       {W(0x2012, 0, 2, 1), W(0x2013, 0, 2, 2)},
       {}},
      {"GetRecorderParameter",
       0x20001,
       {},
       {U16(u"samplingPeriod"), U16(u"nbOfPrecedingSamples")},
       {R(0x2012, 0, 2, 10), R(0x2013, 0, 2, 20)},
       {10, 20}},
      {"EnableTrigger 2",
       0x20002,
       {{u"triggerType", kTypeUInt8, 1, 2}},
       {},
       {R(0x2011, 0, 2, 0x11), W(0x2011, 0, 2, 0x13)},
       {}},
      {"EnableTrigger 3 writes the word back unchanged",
       0x20002,
       {{u"triggerType", kTypeUInt8, 1, 3}},
       {},
       {R(0x2011, 0, 2, 0x11), W(0x2011, 0, 2, 0x11)},
       {}},
      {"DisableAllTrigger",
       0x20003,
       {},
       {},
       {R(0x2011, 0, 2, 0x11), W(0x2011, 0, 2, 0x10), R(0x2010, 0, 2, 3), W(0x2010, 0, 2, 1)},
       {}},
      {"ActivateChannel (2, 0x6064, 0, 4)",
       0x20004,
       {{u"channelNumber", kTypeUInt8, 1, 2},
        U16(u"objectIndex", 0x6064),
        {u"objectSubIndex", kTypeUInt8, 1, 0},
        {u"objectSize", kTypeUInt8, 1, 4}},
       {},
       {W(0x2015, 2, 2, 0x6064), W(0x2016, 2, 2, 0), W(0x2014, 0, 2, 2)},
       {}},
      {"DeactivateAllChannels: nine writes",
       0x20005,
       {},
       {},
       {W(0x2014, 0, 2, 0), W(0x2015, 1, 2, 0), W(0x2016, 1, 2, 0), W(0x2015, 2, 2, 0), W(0x2016, 2, 2, 0),
        W(0x2015, 3, 2, 0), W(0x2016, 3, 2, 0), W(0x2015, 4, 2, 0), W(0x2016, 4, 2, 0)},
       {}},
      {"StartRecorder", 0x20010, {}, {}, {W(0x2010, 0, 2, 1)}, {}},
      {"StopRecorder writes without reading", 0x20011, {}, {}, {W(0x2010, 0, 2, 0xFFFE)}, {}},
      {"ForceTrigger", 0x20012, {}, {}, {W(0x2010, 0, 2, 2)}, {}},
      {"IsRecorderRunning", 0x20013, {}, {Flag(u"running")}, {R(0x2017, 0, 2, 2)}, {0}},
      {"IsRecorderTriggered", 0x20014, {}, {Flag(u"triggered")}, {R(0x2017, 0, 2, 2)}, {1}},
      {"ReadChannelVectorSize", 0x20020, {}, {{u"vectorSize", kTypeUInt32, 4}}, {R(0x2018, 0, 2, 16)}, {16}},
      {"GetCurrentMust", 0x200050, {}, {{u"currentMust", kTypeInt16, 2}}, {R(0x2030, 0, 2, 0xFFFE)}, {0xFFFE}},
      {"SetCurrentMust", 0x200051, {{u"currentMust", kTypeInt16, 2, 0xFFFD}}, {}, {W(0x2030, 0, 2, 0xFFFD)}, {}},
      {"FindHome with method -1 as one byte",
       0x200060,
       {{u"homingMethod", kTypeInt8, 1, 0xFF}},
       {},
       {W(0x6098, 0, 1, 0xFF), W(0x6040, 0, 2, 0x000F), W(0x6040, 0, 2, 0x001F)},
       {}},
      {"GetHomingParameter",
       0x200061,
       {},
       {{u"homingAcceleration", kTypeUInt32, 4},
        {u"speedSwitch", kTypeUInt32, 4},
        {u"speedIndex", kTypeUInt32, 4},
        {u"homeOffset", kTypeInt32, 4},
        {u"currentThreshold", kTypeUInt16, 2},
        {u"homePosition", kTypeInt32, 4}},
       {R(0x609A, 0, 4, 1000), R(0x6099, 1, 4, 200), R(0x6099, 2, 4, 20), R(0x607C, 0, 4, 0xFFFFFF9C),
        R(0x2080, 0, 2, 500), R(0x2081, 0, 4, 7)},
       {1000, 200, 20, 0xFFFFFF9C, 500, 7}},
      {"SetHomingParameter",
       0x200062,
       {{u"homingAcceleration", kTypeUInt32, 4, 1500},
        {u"speedSwitch", kTypeUInt32, 4, 300},
        {u"speedIndex", kTypeUInt32, 4, 30},
        {u"homeOffset", kTypeInt32, 4, 0xFFFFFFFE},
        {u"currentThreshold", kTypeUInt16, 2, 0x8001},
        {u"homePosition", kTypeInt32, 4, 0x80000000}},
       {},
       {W(0x609A, 0, 4, 1500), W(0x6099, 1, 4, 300), W(0x6099, 2, 4, 30), W(0x607C, 0, 4, 0xFFFFFFFE),
        W(0x2080, 0, 2, 0x8001), W(0x2081, 0, 4, 0x80000000)},
       {}},
      {"StopHoming", 0x200063, {}, {}, {W(0x6040, 0, 2, 0x001F), W(0x6040, 0, 2, 0x000F)}, {}},
      {"DefinePosition only stores the home position",
       0x200064,
       {{u"homePosition", kTypeInt32, 4, 0xFFFFFFFB}},
       {},
       {W(0x2081, 0, 4, 0xFFFFFFFB)},
       {}},
      {"GetCurrentIs", 0x200100, {}, {{u"currentIs", kTypeInt16, 2}}, {R(0x6078, 0, 2, 0x8123)}, {0x8123}},
      {"GetPositionIs", 0x200102, {}, {{u"positionIs", kTypeInt32, 4}}, {R(0x6064, 0, 4, 0x11223344)}, {0x11223344}},
      {"GetVelocityIs", 0x200103, {}, {{u"velocityIs", kTypeInt32, 4}}, {R(0x606C, 0, 4, 0xFFFFFFF6)}, {0xFFFFFFF6}},
      {"GetPositionMust", 0x200110, {}, {{u"positionMust", kTypeInt32, 4}}, {R(0x2062, 0, 4, 77)}, {77}},
      {"SetPositionMust",
       0x200111,
       {{u"positionMust", kTypeInt32, 4, 0xFFFFFF00}},
       {},
       {W(0x2062, 0, 4, 0xFFFFFF00)},
       {}},
      {"GetPositionProfile",
       0x200120,
       {},
       {{u"profileVelocity", kTypeUInt32, 4},
        {u"profileAcceleration", kTypeUInt32, 4},
        {u"profileDeceleration", kTypeUInt32, 4}},
       {R(0x6081, 0, 4, 1000), R(0x6083, 0, 4, 10000), R(0x6084, 0, 4, 9000)},
       {1000, 10000, 9000}},
      {"GetTargetPosition", 0x200121, {}, {{u"targetPosition", kTypeInt32, 4}}, {R(0x607A, 0, 4, 4242)}, {4242}},
      {"SetPositionProfile",
       0x200124,
       {{u"profileVelocity", kTypeUInt32, 4, 1},
        {u"profileAcceleration", kTypeUInt32, 4, 2},
        {u"profileDeceleration", kTypeUInt32, 4, 3}},
       {},
       {W(0x6081, 0, 4, 1), W(0x6083, 0, 4, 2), W(0x6084, 0, 4, 3)},
       {}},
      {"EnablePositionWindow",
       0x200125,
       {{u"positionWindow", kTypeUInt32, 4, 500}, {u"positionWindowTime", kTypeUInt16, 2, 20}},
       {},
       {W(0x6067, 0, 4, 500), W(0x6068, 0, 2, 20)},
       {}},
      {"DisablePositionWindow", 0x200126, {}, {}, {W(0x6067, 0, 4, 0xFFFFFFFF), W(0x6068, 0, 2, 0)}, {}},
      // The three halts write the same and read no parameter, not even a node id that is given.
      {"HaltPositionMovement", 0x200122, {{u"nodeID", kTypeUInt16, 2, 5}}, {}, {W(0x6040, 0, 2, 0x010F)}, {}},
      {"HaltVelocityMovement", 0x200132, {}, {}, {W(0x6040, 0, 2, 0x010F)}, {}},
      {"StopIpmTrajectory", 0x200146, {}, {}, {W(0x6040, 0, 2, 0x010F)}, {}},
      {"MoveToPosition absolute, immediately",
       0x200123,
       {{u"targetPosition", kTypeInt32, 4, 0xFFFFFC18},
        {u"absolute", kTypeBool, 4, 1},
        {u"immediately", kTypeBool, 4, 1}},
       {},
       {W(0x607A, 0, 4, 0xFFFFFC18), W(0x6040, 0, 2, 0x000F), W(0x6040, 0, 2, 0x003F)},
       {}},
      {"MoveToPosition absolute, not immediately",
       0x200123,
       {{u"targetPosition", kTypeInt32, 4, 10}, {u"absolute", kTypeBool, 4, 1}, {u"immediately", kTypeBool, 4, 0}},
       {},
       {W(0x607A, 0, 4, 10), W(0x6040, 0, 2, 0x000F), W(0x6040, 0, 2, 0x001F)},
       {}},
      {"MoveToPosition relative, immediately",
       0x200123,
       {{u"targetPosition", kTypeInt32, 4, 10}, {u"absolute", kTypeBool, 4, 0}, {u"immediately", kTypeBool, 4, 1}},
       {},
       {W(0x607A, 0, 4, 10), W(0x6040, 0, 2, 0x000F), W(0x6040, 0, 2, 0x007F)},
       {}},
      {"MoveToPosition relative, not immediately",
       0x200123,
       {{u"targetPosition", kTypeInt32, 4, 10}, {u"absolute", kTypeBool, 4, 0}, {u"immediately", kTypeBool, 4, 0}},
       {},
       {W(0x607A, 0, 4, 10), W(0x6040, 0, 2, 0x000F), W(0x6040, 0, 2, 0x005F)},
       {}},
  };
  // The table is a function-local static, built at the first call and kept until the program ends.
  // The reference therefore stays valid, and tests may hold references into it, as the refusal
  // test does with its refused access.
  return cases;
}

// GoogleTest creates a new fixture for each test, so removed objects, write limits and changed
// values do not pass from one test to the next. Within one test the controller lives on through
// the loops over the rows, and what a row changes has to be set back or written again before the
// next row relies on it.
class Drive3AccessChains : public korvel::testing::GatewayOnV2Terminal<CGatewayDrive3ToLirak3> {
 protected:
  // The commands take the whole road, from gateway to serial terminal, and end in controller_. A
  // failed ASSERT here keeps the body of the test from running, so a road that did not open is
  // reported once and not as a failure of each command.
  void SetUp() override {
    esc_.Install();
    // The lambda answers from the controller_ of this fixture through this. A test can therefore
    // set, remove or limit an object between two commands, and the next request already sees the
    // change.
    ASSERT_TRUE(OpenRoad(u"LIRAK3", [this](const V2Message& request) { return controller_.Answer(request); }));
  }
  // Puts the listed objects back to their starting values and forgets what was recorded. Objects
  // that are not in kPreset, such as the recorder channels 0x2014 to 0x2016 or the PVT buffer
  // 0x20C1, are not touched and keep what the last command left there.
  void Preset() {
    for (const auto& object : kPreset) controller_.Set(object.index, object.sub, object.value);
    // Has to come last, so that the list which a test compares begins with the first access of the
    // command under test.
    controller_.ClearAccesses();
  }
  // Collects the first count returns in order. Shorter values are widened with zeros, so returns
  // of one, two and four bytes can be compared in one vector.
  std::vector<std::uint64_t> Returns(const CCommandRoot& command, std::size_t count) {
    std::vector<std::uint64_t> values;
    for (std::uint32_t i = 0; i < count; ++i) values.push_back(FromBytes<std::uint64_t>(GetReturnBytes(command, i)));
    return values;
  }

  korvel::testing::Lirak3Esc esc_;
  // Holds the object values and the list of accesses. The tests use it from both ends: they
  // prepare it before a command runs and look afterwards at what arrived.
  Lirak3Controller controller_;
};

// The accepted run. The access lists are compared whole, so an extra read, a write left out or two
// swapped steps fail just like a wrong value.
TEST_F(Drive3AccessChains, EachCommandIsItsSequenceOfAccesses) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Needed before each case, because earlier cases write to the same objects. SetMotorType
    // leaves 1 in 0x6402, and the next case, GetMotorType, expects the 10 from the table.
    Preset();
    auto command = MakeCommand(c.id, c.parameters, c.returns);
    // An EXPECT and not an ASSERT, so that one failing command does not hide the cases behind it.
    EXPECT_TRUE(Run(*command));
    // 1 is the status of a command that succeeded; the refused commands below end with 2.
    EXPECT_EQ(command->GetStatus(), 1);
    EXPECT_EQ(controller_.Accesses(), c.accesses);
    EXPECT_EQ(Returns(*command, c.returns.size()), c.returned);
  }
}

// The refused runs. A case is run once for each different object it touches: SetHomingParameter
// has six and runs six times, while FindHome makes three accesses to two objects and runs twice.
TEST_F(Drive3AccessChains, EachStepRefusedEndsTheCommandThere) {
  // The object of step k is missing: the accesses stop with it, the status carries the device's error,
  // the values read before it are returned and the rest are 0. A step on an object already touched
  // earlier cannot be refused alone and is left out (the first access covers it).
  for (const Case& c : Cases()) {
    // Belongs to one case and is keyed by index and sub-index alone. The direction is not part of
    // the key, because removing an object refuses reads and writes alike: a read of 0x2210/4
    // followed by a write of it gives one run, refused at the read.
    std::set<std::pair<std::uint16_t, std::uint8_t>> seen;
    for (std::size_t k = 0; k < c.accesses.size(); ++k) {
      const Access& refused = c.accesses[k];
      // insert reports false when the object was met at an earlier step of this case. Refusing it
      // would stop the command at that earlier step and not at k.
      if (!seen.insert({refused.index, refused.subIndex}).second) continue;
      SCOPED_TRACE(::testing::Message() << c.what << ", refused at step " << k);
      Preset();
      // Has to follow Preset, which would otherwise set the object again and undo the removal.
      controller_.Remove(refused.index, refused.subIndex);
      auto command = MakeCommand(c.id, c.parameters, c.returns);
      EXPECT_FALSE(Run(*command));
      EXPECT_EQ(command->GetStatus(), 2);
      CErrorInfo error;
      command->GetErrorInfo(&error);
      // The code has to be the one the device answered with, carried through the road unchanged,
      // and not a general failure code.
      EXPECT_EQ(error.GetErrorCode(), kNoObject);

      // The steps before k and step k itself, since the controller also records the attempt it
      // refuses. Nothing may follow it, apart from the give-back below.
      std::vector<Access> expected(c.accesses.begin(), c.accesses.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      // There is no object whose width could be recorded. A refused write still shows the value
      // that was sent, while a refused read has none and shows 0.
      expected.back().width = 0;
      if (!expected.back().write) expected.back().value = 0;
      // A refused give-back of a functionality tries every lower value before it fails.
      const bool givesBack = refused.write && refused.value == 15 &&
                             (refused.index == 0x2070 || refused.index == 0x2079 || refused.index == 0x207B);
      // With 0x2079/1 removed, DeactivatePositionCompare first tries 15 and then 14 down to 0,
      // sixteen attempts in all; the loop adds the fifteen after the first. The test recognizes
      // such a step by the value 15 on one of the three function objects, so a case that
      // configures functionality 15 directly would be taken for a give-back as well.
      if (givesBack)
        for (std::uint32_t value = 15; value-- > 0;) expected.push_back(W(refused.index, refused.subIndex, 0, value));
      EXPECT_EQ(controller_.Accesses(), expected);
      // Starts at 0 and keeps the returns whose access lies before step k. For
      // GetSsiAbsEncoderParameter, from is {0, 1, 1, 2}: refused at step 1 it returns 1000, 0, 0,
      // 0, and refused at step 2 it returns 1000, 12, 13, 0.
      std::vector<std::uint64_t> returned(c.returned.size(), 0);
      for (std::size_t i = 0; i < returned.size(); ++i)
        if ((c.from.empty() ? i : c.from[i]) < k) returned[i] = c.returned[i];
      EXPECT_EQ(Returns(*command, c.returns.size()), returned);
      controller_.Set(refused.index, refused.subIndex, Bytes(refused.width, 0));
    }
  }
}

// Three commands share the word 0x2210/4. From 0x0007, the cases above clear bit 0 for the
// incremental encoder (0x0006), bit 1 for the plain encoder (0x0005) and bit 2 for the SSI encoder
// (0x0003). Here the bits are set instead, and read back through the commands of the other
// encoders.
TEST_F(Drive3AccessChains, EachPolarityCommandOwnsOneBit) {
  // From a clear word, the plain encoder's bit is set alone and read back only by its own command.
  Preset();
  controller_.Set(0x2210, 4, {0, 0});
  auto set = MakeCommand(0x200046, {Flag(u"invertedPolarity", 1)}, {});
  ASSERT_TRUE(Run(*set));
  // Bit 1 alone, as the two bytes of 0x0002.
  EXPECT_EQ(*controller_.Get(0x2210, 4), (Bytes{0x02, 0x00}));
  const struct {
    std::uint32_t id;
    // The place of the polarity among the returns of that command. It comes first for the plain
    // encoder, second after the resolution for the incremental one and fourth for the SSI encoder,
    // after the data rate and the two bit counts.
    std::uint32_t position;
    // Just the plain encoder's command may report 1. The other two read the same word 0x0002 and
    // have to find their own bit clear.
    std::uint64_t inverted;
  } reads[] = {{0x200047, 0, 1}, {0x200045, 1, 0}, {0x200049, 3, 0}};
  for (const auto& read : reads) {
    SCOPED_TRACE(read.id);
    // Four returns are declared for all three commands, enough for the SSI command, which has the
    // most. The shorter commands leave the later ones alone, and the test looks at the one at
    // read.position.
    auto get = MakeCommand(
        read.id, {}, {{u"a", kTypeUInt32, 4}, {u"b", kTypeUInt32, 4}, {u"c", kTypeUInt32, 4}, {u"d", kTypeUInt32, 4}});
    ASSERT_TRUE(Run(*get));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, read.position)), read.inverted);
  }
  // Setting a bit keeps the bits of the word nobody here knows.
  controller_.Set(0x2210, 4, {0xF0, 0x80});
  // The parameters without a value are sent as 0; what counts here is the flag in the last place,
  // which makes the command set its bit.
  auto ssi = MakeCommand(0x200048, {U16(u"dataRate"), U16(u"m"), U16(u"s"), Flag(u"invertedPolarity", 1)}, {});
  ASSERT_TRUE(Run(*ssi));
  // 0x80F0 with bit 2 added is 0x80F4. A command that wrote its own bit without reading the word
  // first would leave 0x0004 here.
  EXPECT_EQ(*controller_.Get(0x2210, 4), (Bytes{0xF4, 0x80}));
}

// The IEEE pattern of a float, so that it fits the integer value of a Param: 1.5F becomes
// 0x3FC00000. A plain conversion would give 1, and memcpy reads the bytes without breaking the
// aliasing rules.
std::uint32_t FloatBits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The commands that connect an analog input to the current, velocity or position setpoint. They
// write the function of the input to 0x207B, then the exponent (sub-index 3), the mantissa (1) and
// the offset (2) of the setpoint's own object.
TEST_F(Drive3AccessChains, AnalogSetpointScaling) {
  // The factor is stored as mantissa * 10^exponent. A factor the parser refuses fails the command with
  // no error code after the input's function was written, and its message reaches the presenter.
  korvel::common::ScriptedMessagePresenter presenter;
  const struct {
    std::uint32_t id;
    std::uint16_t object;
    // The value written to 0x207B/1: 0 for current, 1 for velocity and 2 for position. It matches
    // the bit that the enable and disable cases above change in 0x207D: bit 0 for current, bit 1
    // for velocity and bit 2 for position.
    std::uint32_t function;
    // The current setpoint has a 16-bit offset and the other two a 32-bit one. The offset is -2 in
    // all rows, so the same pattern 0xFFFFFFFE is sent as 0xFFFE in two bytes and whole in four.
    std::size_t offsetWidth;
    // 0.125 is 125 * 10^-3, with the exponent -3 stored as the byte 0xFD. 65.535 gives the
    // mantissa 65535, the highest that 16 bits hold. 70000 is above that and is refused; it is not
    // rewritten as 7 * 10^4.
    float scaling;
    // Empty for the refused rows, where the write of the function is the one access made.
    std::vector<Access> tail;  // after the write of the function
    const char16_t* message;   // null: accepted
  } rows[] = {
      {0x200052, 0x2301, 0, 2, 1.5F, {W(0x2301, 3, 1, 0xFF), W(0x2301, 1, 2, 15), W(0x2301, 2, 2, 0xFFFE)}, nullptr},
      {0x200052, 0x2301, 0, 2, 0.125F, {W(0x2301, 3, 1, 0xFD), W(0x2301, 1, 2, 125), W(0x2301, 2, 2, 0xFFFE)}, nullptr},
      {0x200202, 0x2302, 1, 4, 2.0F, {W(0x2302, 3, 1, 0), W(0x2302, 1, 2, 2), W(0x2302, 2, 4, 0xFFFFFFFE)}, nullptr},
      {0x200112,
       0x2303,
       2,
       4,
       65.535F,
       {W(0x2303, 3, 1, 0xFD), W(0x2303, 1, 2, 65535), W(0x2303, 2, 4, 0xFFFFFFFE)},
       nullptr},
      {0x200052, 0x2301, 0, 2, 70000.0F, {}, u"Value is too large or has too many decimal places."},
      {0x200202, 0x2302, 1, 4, -1.0F, {}, u"Negative value is not allowed."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scaling);
    Preset();
    // The presenter keeps its messages over all rows, so a row can just be judged by how many were
    // added since this point.
    const std::size_t messages = presenter.Requests().size();
    auto command = MakeCommand(row.id,
                               {U16(u"analogInputNumber", 1),
                                {u"scaling", kTypeFloat, 4, FloatBits(row.scaling)},
                                {u"offset", kTypeInt32, static_cast<std::uint32_t>(row.offsetWidth), 0xFFFFFFFE}},
                               {});
    // Success is expected exactly for the rows without a message.
    EXPECT_EQ(Run(*command), row.message == nullptr);
    // Expected in the refused rows too, because the factor is parsed after this write. A refused
    // command therefore leaves the input with its new function.
    std::vector<Access> expected{W(0x207B, 1, 2, row.function)};
    expected.insert(expected.end(), row.tail.begin(), row.tail.end());
    EXPECT_EQ(controller_.Accesses(), expected);
    CErrorInfo error;
    command->GetErrorInfo(&error);
    // Holds for the refused rows as well: there a caller learns of the failure from the return
    // value and status 2, and the reason is found in the message alone.
    EXPECT_EQ(error.GetErrorCode(), 0u);
    const auto requests = presenter.Requests();
    if (row.message == nullptr) {
      EXPECT_EQ(command->GetStatus(), 1);
      EXPECT_EQ(requests.size(), messages);
    } else {
      EXPECT_EQ(command->GetStatus(), 2);
      // An ASSERT, because back() on an empty list in the next check would be undefined.
      ASSERT_EQ(requests.size(), messages + 1);
      // The message has to contain this sentence; text around it is allowed.
      EXPECT_NE(requests.back().text.find(row.message), CStdStr<WCHAR>::npos);
    }
  }
}

// Covers the three commands that set up an analog setpoint and the three that take it down. The
// number of the input becomes the sub-index of 0x207B, which has eight bits, and 256 cut to eight
// bits is 0.
TEST_F(Drive3AccessChains, AnalogInputNumberMustBeASubIndex) {
  // 256 would reach sub-index 0 of the function object; it is refused before any access.
  for (const std::uint32_t id : {0x200052u, 0x200202u, 0x200112u, 0x200053u, 0x200203u, 0x200113u}) {
    SCOPED_TRACE(id);
    Preset();
    // One parameter list serves all six ids. The three deactivating commands need just the number,
    // as the next test shows, and are refused for it in the same way.
    auto command = MakeCommand(
        id, {U16(u"analogInputNumber", 256), {u"scaling", kTypeFloat, 4, FloatBits(1.0F)}, {u"offset", kTypeInt32, 4}},
        {});
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(command->GetStatus(), 2);
    CErrorInfo error;
    command->GetErrorInfo(&error);
    EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
    // The check comes before the first access, so neither a function nor a scaling is left half
    // written in the device.
    EXPECT_TRUE(controller_.Accesses().empty());
  }
}

// Deactivating an input hands it the highest function value the device accepts, starting at 15 and
// going down by one after each refusal.
TEST_F(Drive3AccessChains, DeactivationGivesBackTheHighestAcceptedFunction) {
  for (const std::uint32_t id : {0x200053u, 0x200203u, 0x200113u}) {
    SCOPED_TRACE(id);
    Preset();
    // The controller now refuses values above 14 for this object but still has the object. The
    // refused 15 is therefore recorded with its normal width of 2, unlike the width of 0 for a
    // removed object.
    controller_.LimitWrites(0x207B, 1, 14);
    auto command = MakeCommand(id, {U16(u"analogInputNumber", 1)}, {});
    EXPECT_TRUE(Run(*command));
    // The search ends at the first accepted value; nothing below 14 is tried.
    EXPECT_EQ(controller_.Accesses(), (std::vector<Access>{W(0x207B, 1, 2, 15), W(0x207B, 1, 2, 14)}));
    // The accepted value really was stored, as the two bytes of 14.
    EXPECT_EQ(*controller_.Get(0x207B, 1), (Bytes{14, 0}));
    // Lifts the limit again, 0xFFFF being the highest value a 16-bit object can hold. The limit
    // belongs to the controller and would otherwise still be there for the part after the loop.
    controller_.LimitWrites(0x207B, 1, 0xFFFF);
  }
  // Refused down to 0: sixteen attempts, and the error of the last.
  Preset();
  // With the object gone no value can be accepted, which drives the search to its end.
  controller_.Remove(0x207B, 1);
  auto command = MakeCommand(0x200203, {U16(u"analogInputNumber", 1)}, {});
  EXPECT_FALSE(Run(*command));
  std::vector<Access> expected;
  // Counts from 15 down to 0: the condition compares first and then decrements, so the body sees
  // 15 in the first round and 0 in the last, and the unsigned counter is not used after it wraps.
  for (std::uint32_t value = 16; value-- > 0;) expected.push_back(W(0x207B, 1, 0, value));
  EXPECT_EQ(controller_.Accesses(), expected);
  CErrorInfo error;
  command->GetErrorInfo(&error);
  // After sixteen refusals the device's own code is still reported, not a general one.
  EXPECT_EQ(error.GetErrorCode(), kNoObject);
}

// The same rule as for the analog setpoints, for inputs, outputs, position compare and position
// marker. Cut to eight bits, 256 would become 0, 0x0101 would become 1 and 0xFFFF would become
// 255, so the output number 0x0101 would change output 1.
TEST_F(Drive3AccessChains, NumbersThatAreNoSubIndexAreRefusedBeforeAnyAccess) {
  // Cut to eight bits they would address another entry (counter index 252 would read sub-index 0).
  const struct {
    std::uint32_t id;
    // Lists no more than is needed to reach the check of the number; some rows leave out later
    // parameters of their command.
    std::vector<Param> parameters;
  } rows[] = {
      {0x200070, {U16(u"inputNb", 256), U16(u"configuration", 3), Flag(u"mask", 1)}},
      {0x200071, {U16(u"outputNb", 0x0101), U16(u"configuration", 1)}},
      {0x200072, {U16(u"inputNb", 0xFFFF), U16(u"configuration", 1)}},
      {0x200075, {U16(u"number", 256)}},
      {0x200082, {U16(u"number", 256), Flag(u"polarity", 1)}},
      {0x200083, {U16(u"number", 256)}},
      {0x200092, {U16(u"number", 256), Flag(u"polarity", 1)}},
      {0x200093, {U16(u"number", 256)}},
      {0x200095, {U16(u"counterIndex", 252)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    Preset();
    // One return is declared for all rows, including the commands that return nothing. The check
    // of the number fails before any value is read.
    auto command = MakeCommand(row.id, row.parameters, {{u"value", kTypeUInt32, 4}});
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(command->GetStatus(), 2);
    CErrorInfo error;
    command->GetErrorInfo(&error);
    EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
    // The list is empty although the objects exist, so the refusal comes from the command and not
    // from the controller.
    EXPECT_TRUE(controller_.Accesses().empty());
  }
  // The highest number that is one still goes through (the device refuses what it lacks).
  Preset();
  // Counter index 0 reads sub-index 1, and an index n from 1 on reads sub-index n + 4, as the
  // cases with 1 and 2 show (5 and 6). 251 therefore gives 255, the last sub-index there is, while
  // 252 would give 256, which is 0 in eight bits.
  auto last = MakeCommand(0x200095, {U16(u"counterIndex", 251)}, {{u"capturedPosition", kTypeInt32, 4}});
  EXPECT_FALSE(Run(*last));
  // The request went out and the controller refused it, since it has no such entry; hence one
  // recorded read with width 0 and value 0.
  EXPECT_EQ(controller_.Accesses(), (std::vector<Access>{R(0x2074, 255, 0, 0)}));
}

// Deactivating position compare or the position marker takes two steps: the give-back of the
// functionality, then a read and write of the mask word to clear the bit of the function that was
// given up.
TEST_F(Drive3AccessChains, GiveBackThenClearTheMaskBit) {
  // The device takes 14 but not 15; the mask bit is cleared after the accepted value.
  Preset();
  controller_.LimitWrites(0x2079, 1, 14);
  auto compare = MakeCommand(0x200083, {U16(u"number", 1)}, {});
  EXPECT_TRUE(Run(*compare));
  // The mask 0x0003 loses bit 1, which belongs to functionality 1 of position compare, and becomes
  // 0x0001. The read of the mask follows the accepted 14 directly, so the refused 15 did not end
  // the command.
  EXPECT_EQ(controller_.Accesses(),
            (std::vector<Access>{W(0x2079, 1, 2, 15), W(0x2079, 1, 2, 14), R(0x2078, 2, 2, 3), W(0x2078, 2, 2, 1)}));
  CErrorInfo error;
  compare->GetErrorInfo(&error);
  EXPECT_EQ(error.GetErrorCode(), 0u) << "the refused attempt leaves no error behind";

  Preset();
  // The preset mask 0x0001 has bit 3 clear already, so clearing it could not be seen. 0x000F has
  // the bit set, with neighbours on its lower side that have to survive.
  controller_.Set(0x2071, 2, {0x0F, 0});
  auto marker = MakeCommand(0x200093, {U16(u"number", 2)}, {});
  EXPECT_TRUE(Run(*marker));
  // The position marker is functionality 3, so bit 3 goes and 0x000F becomes 0x0007.
  EXPECT_EQ(*controller_.Get(0x2071, 2), (Bytes{0x07, 0}));
}

// The velocity is a signed number that has to lie between -8388608 and 8388607. The rows take both
// ends of that range, the first value beyond each end, and one far outside it.
TEST_F(Drive3AccessChains, PvtPointPacking) {
  // Position in bytes 0-3, the velocity in 24 bits, the time in byte 7. A velocity that does not fit
  // in 24 bits is refused before anything is sent: cut, it would be another velocity.
  const struct {
    // The 32-bit pattern of the signed velocity. 0xFFFFFFFF is -1 and packs to FF FF FF.
    // 0x00800000 is 8388608, one too high: its low 24 bits are the same as those of -8388608.
    // 0x01000005 would shrink to 5.
    std::uint32_t velocity;
    // The eight bytes of the object as the controller stores them. An empty value marks a refused
    // row, and the checks below branch on that.
    Bytes point;  // empty: refused
  } rows[] = {
      {0xFFFFFFFF, {0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x0A}},
      {0x007FFFFF, {0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x0A}},
      {0xFF800000, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x80, 0x0A}},
      {0x01000005, {}},
      {0x00800000, {}},
      {0xFF7FFFFF, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.velocity);
    // A filler that no row produces, so an untouched buffer can be told from one that was written.
    // It is set again for each row because accepted rows overwrite it.
    controller_.Set(0x20C1, 0, Bytes(8, 0xEE));
    // The peer's list also holds the requests of the rows before, so the count is taken right
    // before the command.
    const std::size_t before = peer_.Requests().size();
    // Position 0x1000 gives the bytes 00 10 00 00 and time 10 gives the last byte 0x0A in all
    // accepted rows; the three bytes between them are what varies.
    auto command = MakeCommand(0x200144,
                               {{u"position", kTypeUInt32, 4, 0x1000},
                                {u"velocity", kTypeUInt32, 4, row.velocity},
                                {u"time", kTypeUInt8, 1, 10}},
                               {});
    EXPECT_EQ(Run(*command), !row.point.empty());
    CErrorInfo error;
    command->GetErrorInfo(&error);
    if (row.point.empty()) {
      EXPECT_EQ(command->GetStatus(), 2);
      EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
      // Compares requests on the serial road, which is stricter than looking at the object: the
      // command may not even have asked the device.
      EXPECT_EQ(peer_.Requests().size(), before);
      EXPECT_EQ(*controller_.Get(0x20C1, 0), Bytes(8, 0xEE));
    } else {
      EXPECT_EQ(command->GetStatus(), 1);
      EXPECT_EQ(*controller_.Get(0x20C1, 0), row.point);
    }
  }
}

// The read-out returns the recorded bytes together with four numbers. Three of those come from
// objects read after the data, so the test follows a full run, a run refused in the middle and a
// run refused at the start.
TEST_F(Drive3AccessChains, RecorderReadOut) {
  // Builds the command for a given number of bytes to read. The data buffer is declared without a
  // length; its length after the run follows from the count that was asked for.
  const auto readOut = [](DWORD count) {
    auto command = MakeCommand(0x20030, {{u"bufferSizeToRead", kTypeUInt32, 4, count}},
                               {{u"dataBuffer", kTypeOctets, 0},
                                {u"bufferSizeRead", kTypeUInt32, 4},
                                {u"vectorStartOffset", kTypeUInt16, 2},
                                {u"maxNbOfSamples", kTypeUInt16, 2},
                                {u"nbOfRecordedSamples", kTypeUInt16, 2}});
    return command;
  };
  const auto data = [](const CCommandRoot& command) {
    // Asks the command for the length first, as it depends on the run: 100 after a read of 100
    // bytes, and 0 when the command was refused before it had a buffer.
    Bytes bytes(command.GetReturnParameterLength(0));
    // Skipped for an empty buffer, since data() of an empty vector need not point to anything.
    if (!bytes.empty()) command.GetParameterInfo()->GetReturnParameterData(0, bytes.data(), bytes.size());
    return bytes;
  };
  // bufferSizeRead, vectorStartOffset, maxNbOfSamples, nbOfRecordedSamples
  const auto Numbers = [](const CCommandRoot& command) {
    std::vector<std::uint64_t> values;
    // Starts at 1 because return 0 is the data buffer, which is of variable length and is compared
    // on its own.
    for (std::uint32_t i = 1; i < 5; ++i) values.push_back(FromBytes<std::uint64_t>(GetReturnBytes(command, i)));
    return values;
  };
  // The expected buffer: the bytes 1 to 60, then forty zeros. The delivered bytes are all
  // different from 0, so the border between data and padding shows.
  Bytes recorded(100, 0);
  for (std::size_t i = 0; i < 60; ++i) recorded[i] = static_cast<std::uint8_t>(i + 1);

  // 100 bytes asked, 60 delivered: the buffer keeps its asked length, the rest zero.
  Preset();
  auto command = readOut(100);
  EXPECT_TRUE(Run(*command));
  EXPECT_EQ(data(*command), recorded);
  // 60 is the number of bytes delivered and not the 100 asked for. The others are the values of
  // 0x201A, 0x2018 and 0x2019 in that order: 3, 16 and 12.
  EXPECT_EQ(Numbers(*command), (std::vector<std::uint64_t>{60, 3, 16, 12}));
  // The transfer of the recorded bytes does not appear in this list; the accesses to compare begin
  // with the start offset.
  EXPECT_EQ(controller_.Accesses(),
            (std::vector<Access>{R(0x201A, 0, 2, 3), R(0x2018, 0, 2, 16), R(0x2019, 0, 2, 12)}));

  // A refused sample count ends the command there; what was read is returned.
  Preset();
  // This is the second of the three reads, so the data and the start offset come before it and the
  // number of recorded samples after it.
  controller_.Remove(0x2018, 0);
  command = readOut(100);
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(command->GetStatus(), 2);
  EXPECT_EQ(data(*command), recorded);
  // The byte count and the offset had been read and are kept. The refused sample count and the one
  // that would have followed are 0.
  EXPECT_EQ(Numbers(*command), (std::vector<std::uint64_t>{60, 3, 0, 0}));
  controller_.Set(0x2018, 0, {16, 0});

  // A count beyond any buffer is refused before anything is allocated or sent.
  const std::size_t before = peer_.Requests().size();
  // One more than the longest value the framework takes, so the limit itself is what decides.
  command = readOut(kMaxValueLength + 1);
  EXPECT_FALSE(Run(*command));
  CErrorInfo error;
  command->GetErrorInfo(&error);
  EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
  EXPECT_EQ(peer_.Requests().size(), before);
  // No buffer of the asked size exists after the refusal; its length is 0.
  EXPECT_TRUE(data(*command).empty());
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 1)), 0u);
}

// At namespace scope because the journal gets a plain function pointer, which can carry no
// captured state. It outlives a single test run and is therefore emptied at the start of the test
// that uses it.
std::vector<std::u16string> journalTexts;
// Copies the text, so the list stays valid whatever happens to the pointer after the callback
// returns. The text has to end with a null character.
void CollectJournal(std::int32_t, const WCHAR* text) { journalTexts.emplace_back(text); }

// Runs commands of different shapes under a journal and expects one text per command, with the
// command's name and the names of its parameters in it.
TEST_F(Drive3AccessChains, JournalShowsEachCommandWithItsParameters) {
  CJournalManager journal;
  const std::int32_t journalId = journal.StartCallbackJournal(5, &CollectJournal);
  // Drops whatever was collected before, so the count at the end covers just the commands below.
  journalTexts.clear();
  // The whole road journals: the device, protocol and interface commands hang below each command.
  ASSERT_TRUE(manager_.InitJournalManager(handle_, &journal));
  // Declared after journal and so destroyed before it: the manager lets go of the journal while
  // the journal still exists. This also holds when an ASSERT leaves the test early.
  struct Detach {
    CDeviceCommandSetManager& manager;
    DWORD handle;
    ~Detach() { manager.ResetJournalManager(handle); }
  } detach{manager_, handle_};
  const struct {
    const char16_t* name;
    std::uint32_t id;
    std::vector<Param> parameters;
  } rows[] = {
      {u"FindHome", 0x200060, {{u"homingMethod", kTypeInt8, 1, 0xFF}}},
      {u"MoveToPosition",
       0x200123,
       {{u"targetPosition", kTypeInt32, 4, 1000}, Flag(u"absolute", 1), Flag(u"immediately", 0)}},
      {u"DigitalInputConfiguration",
       0x200070,
       {U16(u"inputNb", 2), U16(u"configuration", 3), Flag(u"mask", 1), Flag(u"polarity", 0),
        Flag(u"executionMask", 1)}},
      {u"AddPvtValueToIpmBuffer",
       0x200144,
       {{u"position", kTypeUInt32, 4, 0x1000}, {u"velocity", kTypeUInt32, 4, 5}, {u"time", kTypeUInt8, 1, 10}}},
      {u"DeactivateAllChannels", 0x20005, {}},
  };
  Preset();
  for (const auto& row : rows) {
    // The name is needed as a 16-bit string for the search in the journal text and as a narrow one
    // for the trace. The character by character copy works because the names are plain ASCII.
    const std::u16string name(row.name);
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    // Each command gets its own transaction, which is handed to Execute and closed right after it.
    const std::int32_t transaction = journal.StartTransaction(5, journalId);
    auto command = MakeCommand(row.id, row.parameters, {}, row.name);
    // The command is set up and executed directly and not through Run, because it needs the
    // journal and the number of the transaction.
    command->SetGateway(&gateway_);
    command->SetJournalManager(&journal);
    // The handle travels as a pointer argument. It is widened to the size of a pointer first, so
    // the cast does not go between integers and pointers of different sizes.
    EXPECT_EQ(command->Execute(&manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), transaction), 1);
    // Comes before the look at the collected texts: the finished text is expected once the
    // transaction has ended.
    journal.StopTransaction(transaction);
    // An ASSERT, since back() in the next line needs at least one element.
    ASSERT_FALSE(journalTexts.empty());
    const std::u16string& text = journalTexts.back();
    // Searches for the name in the form of an attribute with its quotes, so a longer name that
    // merely contains this one does not match.
    EXPECT_NE(text.find(u"Name=\"" + name + u"\""), std::u16string::npos);
    // Looks for the names of the parameters and not for their values. DeactivateAllChannels has
    // none, so there the command name is all that is checked.
    for (const Param& parameter : row.parameters) EXPECT_NE(text.find(parameter.name), std::u16string::npos);
  }
  // Five commands give five texts. The commands nested below them do not add texts of their own.
  EXPECT_EQ(journalTexts.size(), std::size(rows));
}

// The result is bit 10 (0x0400) of the status word 0x6041, which is target reached in the CiA 402
// profile. The rows 0x0437 and 0x0037 differ in that bit alone; 0x0400 has nothing else set, and
// 0xFBFF has everything but that bit.
TEST_F(Drive3AccessChains, MovementStateIsTheTargetReachedBit) {
  const struct {
    // Low byte first, so bit 10 of the word is the 0x04 in the second byte.
    Bytes statusword;
    std::uint64_t reached;
  } rows[] = {{{0x37, 0x04}, 1}, {{0x37, 0x00}, 0}, {{0x00, 0x04}, 1}, {{0xFF, 0xFB}, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.statusword[0] | (row.statusword[1] << 8));
    controller_.Set(0x6041, 0, row.statusword);
    // The status word is not in kPreset, so it is set directly and the list is cleared here in
    // place of a call to Preset.
    controller_.ClearAccesses();
    auto command = MakeCommand(0x200101, {}, {{u"targetReached", kTypeBool, 4}});
    EXPECT_TRUE(Run(*command));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.reached);
    EXPECT_EQ(controller_.Accesses(),
              (std::vector<Access>{R(0x6041, 0, 2, row.statusword[0] | (row.statusword[1] << 8))}));
  }
  controller_.Remove(0x6041, 0);
  auto command = MakeCommand(0x200101, {}, {{u"targetReached", kTypeBool, 4}});
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(command->GetStatus(), 2);
  // After a refused read the return is 0, so a caller that looks at the value alone does not take
  // the failure for a target reached.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), 0u);
}

}  // namespace
