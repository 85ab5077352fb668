// The configuration of a DRIVE 2: regulator gains and feed forward, profile and following-error limits,
// velocity units, motor data, position sensor data and the master encoder and step direction scaling.
// Each command is a fixed list of objects read into its return parameters, or written from its
// parameters, in the list's order; the lists are rows of one table looked up by the command id.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "GatewayParameters.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

using namespace korvel::comm;
using korvel::comm::drive2::Parameter;
using korvel::comm::drive2::Return;

namespace {

struct Object {
  WORD index;
  BYTE subIndex;
  BYTE width;  // bytes: 1, 2 or 4
};

// The longest list: the homing parameters.
constexpr std::size_t kMostObjects = 6;

struct ObjectList {
  std::uint32_t id;
  std::size_t count;
  std::array<Object, kMostObjects> objects;
};

constexpr Object kMaxProfileVelocity{0x607F, 0, 4};
constexpr Object kMaxAcceleration{0x60C5, 0, 4};
// The master encoder and the step direction input share their scaling and the two profile limits.
constexpr std::array<Object, kMostObjects> kScaling{
    {{0x2300, 2, 2}, {0x2300, 3, 2}, {0x2300, 4, 1}, kMaxProfileVelocity, kMaxAcceleration}};

// Parameter i (setters) or return parameter i (getters) goes with object i of its row.
constexpr ObjectList kLists[] = {
    // The recorder's sampling period and preceding samples.
    {0x20000, 2, {{{0x2012, 0, 2}, {0x2013, 0, 2}}}},
    {0x20001, 2, {{{0x2012, 0, 2}, {0x2013, 0, 2}}}},
    {0x200001, 3, {{{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}}}},
    {0x200002, 3, {{{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}}}},
    {0x200003, 2, {{{0x60FB, 4, 2}, {0x60FB, 5, 2}}}},
    {0x200004, 2, {{{0x60FB, 4, 2}, {0x60FB, 5, 2}}}},
    {0x200010, 2, {{{0x60F9, 1, 2}, {0x60F9, 2, 2}}}},
    {0x200011, 2, {{{0x60F9, 1, 2}, {0x60F9, 2, 2}}}},
    {0x200012, 2, {{{0x60F9, 4, 2}, {0x60F9, 5, 2}}}},
    {0x200013, 2, {{{0x60F9, 4, 2}, {0x60F9, 5, 2}}}},
    {0x200015, 2, {{{0x60F6, 1, 2}, {0x60F6, 2, 2}}}},
    {0x200016, 2, {{{0x60F6, 1, 2}, {0x60F6, 2, 2}}}},
    {0x200020, 1, {{{0x6065, 0, 4}}}},
    {0x200021, 1, {{{0x6065, 0, 4}}}},
    {0x200022, 1, {{kMaxProfileVelocity}}},
    {0x200023, 1, {{kMaxProfileVelocity}}},
    {0x200024, 1, {{kMaxAcceleration}}},
    {0x200025, 1, {{kMaxAcceleration}}},
    {0x200028, 2, {{{0x608C, 0, 1}, {0x608B, 0, 1}}}},
    {0x200029, 2, {{{0x608C, 0, 1}, {0x608B, 0, 1}}}},
    {0x200030, 5, {{{0x6402, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}}}},
    {0x200031, 5, {{{0x6402, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}}}},
    {0x200032, 1, {{{0x6402, 0, 2}}}},
    {0x200033, 1, {{{0x6402, 0, 2}}}},
    {0x200034, 3, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}}}},
    {0x200035, 3, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}}}},
    {0x200036, 4, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}, {0x6410, 3, 1}}}},
    {0x200037, 4, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}, {0x6410, 3, 1}}}},
    {0x200040, 2, {{{0x2210, 1, 2}, {0x2210, 2, 2}}}},
    {0x200041, 2, {{{0x2210, 1, 2}, {0x2210, 2, 2}}}},
    {0x200042, 1, {{{0x2210, 2, 2}}}},
    {0x200043, 1, {{{0x2210, 2, 2}}}},
    // Set values, actual values, profiles, windows and homing parameters.
    {0x200050, 1, {{{0x2030, 0, 2}}}},
    {0x200051, 1, {{{0x2030, 0, 2}}}},
    {0x200062, 6, {{{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x607C, 0, 4}, {0x2080, 0, 2}, {0x2081, 0, 4}}}},
    {0x200064, 1, {{{0x2081, 0, 4}}}},
    // Inputs and outputs: the function states, the compare reference and the marker.
    {0x200073, 1, {{{0x2071, 1, 2}}}},
    {0x200074, 1, {{{0x2078, 1, 2}}}},
    {0x200076, 1, {{{0x2078, 1, 2}}}},
    {0x200086, 1, {{{0x207A, 2, 4}}}},
    {0x200091, 2, {{{0x2074, 2, 1}, {0x2074, 3, 1}}}},
    {0x200094, 1, {{{0x2074, 4, 2}}}},
    {0x200100, 1, {{{0x6078, 0, 2}}}},
    {0x200102, 1, {{{0x6064, 0, 4}}}},
    {0x200103, 1, {{{0x606C, 0, 4}}}},
    {0x200104, 1, {{{0x2028, 0, 4}}}},
    {0x200105, 1, {{{0x2027, 0, 2}}}},
    {0x200110, 1, {{{0x2062, 0, 4}}}},
    {0x200111, 1, {{{0x2062, 0, 4}}}},
    {0x200120, 3, {{{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}}}},
    {0x200121, 1, {{{0x607A, 0, 4}}}},
    {0x200124, 3, {{{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}}}},
    {0x200125, 2, {{{0x6067, 0, 4}, {0x6068, 0, 2}}}},
    {0x200130, 1, {{{0x60FF, 0, 4}}}},
    {0x200131, 2, {{{0x6083, 0, 4}, {0x6084, 0, 4}}}},
    {0x200134, 2, {{{0x6083, 0, 4}, {0x6084, 0, 4}}}},
    {0x200135, 2, {{{0x606D, 0, 4}, {0x606E, 0, 2}}}},
    // The interpolation buffer's warning limits and sizes.
    {0x200140, 2, {{{0x20C4, 2, 2}, {0x20C4, 3, 2}}}},
    {0x200141, 3, {{{0x20C4, 2, 2}, {0x20C4, 3, 2}, {0x60C4, 1, 4}}}},
    {0x200143, 1, {{{0x60C4, 2, 4}}}},
    {0x200150, 5, kScaling},
    {0x200151, 5, kScaling},
    {0x200160, 5, kScaling},
    {0x200161, 5, kScaling},
    {0x200200, 1, {{{0x206B, 0, 4}}}},
    {0x200201, 1, {{{0x206B, 0, 4}}}},
};

constexpr bool Ascending() {
  for (std::size_t i = 1; i < std::size(kLists); ++i)
    if (kLists[i - 1].id >= kLists[i].id) return false;
  return true;
}
static_assert(Ascending(), "the object lists are looked up by binary search");

std::span<const Object> ListOf(std::uint32_t id) {
  const auto found = std::lower_bound(std::begin(kLists), std::end(kLists), id,
                                      [](const ObjectList& list, std::uint32_t key) { return list.id < key; });
  if (found == std::end(kLists) || found->id != id) return {};
  return std::span<const Object>(found->objects.data(), found->count);
}

}  // namespace

bool CGatewayDrive2ToLirak2::ReadObjects(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const std::span<const Object> objects = ListOf(command->GetCommandId());
  CErrorInfo error;
  Address address;
  std::array<DWORD, kMostObjects> values{};
  bool result = !objects.empty() && Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (std::size_t i = 0; i < objects.size() && result; ++i) {
    const Object& object = objects[i];
    if (object.width == 1) {
      BYTE value = 0;
      result = ReadObject8(address, object.index, object.subIndex, &value, &error);
      if (result) values[i] = value;
    } else if (object.width == 2) {
      WORD value = 0;
      result = ReadObject16(address, object.index, object.subIndex, &value, &error);
      if (result) values[i] = value;
    } else {
      DWORD value = 0;
      result = ReadObject32(address, object.index, object.subIndex, &value, &error);
      if (result) values[i] = value;
    }
  }
  command->SetStatus(result, &error);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto position = static_cast<std::uint32_t>(i);
    if (objects[i].width == 1) {
      Return<BYTE>(*command, position, static_cast<BYTE>(values[i]));
    } else if (objects[i].width == 2) {
      Return<WORD>(*command, position, static_cast<WORD>(values[i]));
    } else {
      Return<DWORD>(*command, position, values[i]);
    }
  }
  return result;
}

bool CGatewayDrive2ToLirak2::WriteObjects(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const std::span<const Object> objects = ListOf(command->GetCommandId());
  CErrorInfo error;
  Address address;
  bool result = !objects.empty() && Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (std::size_t i = 0; i < objects.size() && result; ++i) {
    const Object& object = objects[i];
    const auto position = static_cast<std::uint32_t>(i);
    if (object.width == 1) {
      result = WriteObject8(address, object.index, object.subIndex, Parameter<BYTE>(*command, position), &error);
    } else if (object.width == 2) {
      result = WriteObject16(address, object.index, object.subIndex, Parameter<WORD>(*command, position), &error);
    } else {
      result = WriteObject32(address, object.index, object.subIndex, Parameter<DWORD>(*command, position), &error);
    }
  }
  command->SetStatus(result, &error);
  return result;
}

// ---- position sensors: the polarity bits of 0x2210/4 and the SSI data bits ----

namespace {

constexpr WORD kSensor = 0x2210;
constexpr BYTE kSensorPulses = 1;
constexpr BYTE kSensorPolarity = 4;
constexpr WORD kSsi = 0x2211;
constexpr WORD kIncrementalPolarity = 0x0001;
constexpr WORD kEncoderPolarity = 0x0002;
constexpr WORD kSsiPolarity = 0x0004;

bool Flag(const CCommandRoot& command, std::uint32_t index) { return Parameter<DWORD>(command, index) != 0; }

}  // namespace

bool CGatewayDrive2ToLirak2::WritePolarity(const Address& address, WORD bit, bool inverted, CErrorInfo* error) {
  // Read, change the one bit, write back: the other sensors' polarities stay as the device has them.
  WORD bits = 0;
  if (!ReadObject16(address, kSensor, kSensorPolarity, &bits, error)) return false;
  bits = inverted ? static_cast<WORD>(bits | bit) : static_cast<WORD>(bits & ~bit);
  return WriteObject16(address, kSensor, kSensorPolarity, bits, error);
}

bool CGatewayDrive2ToLirak2::SetIncEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject32(address, kSensor, kSensorPulses, Parameter<DWORD>(*command, 0), &error) &&
                      WritePolarity(address, kIncrementalPolarity, Flag(*command, 1), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetIncEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  DWORD resolution = 0;
  WORD bits = 0;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                ReadObject32(address, kSensor, kSensorPulses, &resolution, &error);
  if (!result) resolution = 0;
  result = result && ReadObject16(address, kSensor, kSensorPolarity, &bits, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, resolution);
  Return<BYTE>(*command, 1, result && (bits & kIncrementalPolarity) != 0 ? 1 : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::SetEncoderPolarity(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WritePolarity(address, kEncoderPolarity, Flag(*command, 0), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetEncoderPolarity(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD bits = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject16(address, kSensor, kSensorPolarity, &bits, &error);
  command->SetStatus(result, &error);
  Return<BYTE>(*command, 0, result && (bits & kEncoderPolarity) != 0 ? 1 : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::SetSsiAbsEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                       DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  // Multi-turn bits in the high byte, single-turn bits in the low byte.
  const auto dataBits =
      static_cast<WORD>(((Parameter<WORD>(*command, 1) & 0xFF) << 8) | (Parameter<WORD>(*command, 2) & 0xFF));
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject16(address, kSsi, 1, Parameter<WORD>(*command, 0), &error) &&
                      WriteObject16(address, kSsi, 2, dataBits, &error) &&
                      WritePolarity(address, kSsiPolarity, Flag(*command, 3), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetSsiAbsEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                       DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD rate = 0;
  WORD dataBits = 0;
  WORD bits = 0;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                ReadObject16(address, kSsi, 1, &rate, &error);
  if (!result) rate = 0;
  result = result && ReadObject16(address, kSsi, 2, &dataBits, &error);
  if (!result) dataBits = 0;
  result = result && ReadObject16(address, kSensor, kSensorPolarity, &bits, &error);
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, rate);
  Return<WORD>(*command, 1, static_cast<WORD>(dataBits >> 8));
  Return<WORD>(*command, 2, static_cast<WORD>(dataBits & 0xFF));
  Return<BYTE>(*command, 3, result && (bits & kSsiPolarity) != 0 ? 1 : 0);
  return result;
}
