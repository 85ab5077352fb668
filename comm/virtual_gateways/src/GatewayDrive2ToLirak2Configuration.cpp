// The configuration of a DRIVE 2: regulator gains and feed forward, profile and following-error limits,
// velocity units, motor data, position sensor data and the master encoder and step direction scaling.
// Each command is a fixed list of objects read into its return parameters, or written from its
// parameters, in the list's order; the lists are rows of one table looked up by the command id.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "NodeCommandSteps.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"
#include "platform/dispatch/DispatchTable.h"

using namespace korvel::comm;
using korvel::comm::node_command::OnNode;

namespace {

struct Object {
  WORD index;
  BYTE subIndex;
  BYTE width;  // bytes: 1, 2 or 4
};

// The longest list: the homing parameters.
constexpr std::size_t kMostObjects = 6;

struct Objects {
  std::size_t count;
  std::array<Object, kMostObjects> objects;
};
using ObjectList = DispatchRow<std::uint32_t, Objects>;

constexpr Object kMaxProfileVelocity{0x607F, 0, 4};
constexpr Object kMaxAcceleration{0x60C5, 0, 4};
// The master encoder and the step direction input share their scaling and the two profile limits.
constexpr std::array<Object, kMostObjects> kScaling{
    {{0x2300, 2, 2}, {0x2300, 3, 2}, {0x2300, 4, 1}, kMaxProfileVelocity, kMaxAcceleration}};

// Parameter i (setters) or return parameter i (getters) goes with object i of its row.
constexpr auto kLists = DispatchTableOf<ObjectList>({
    // The recorder's sampling period and preceding samples.
    {kVcsSetRecorderParameter, {2, {{{0x2012, 0, 2}, {0x2013, 0, 2}}}}},
    {kVcsGetRecorderParameter, {2, {{{0x2012, 0, 2}, {0x2013, 0, 2}}}}},
    {kVcsDrive2SetPositionRegulatorGain, {3, {{{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}}}}},
    {kVcsDrive2GetPositionRegulatorGain, {3, {{{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}}}}},
    {kVcsDrive2SetPositionRegulatorFeedForward, {2, {{{0x60FB, 4, 2}, {0x60FB, 5, 2}}}}},
    {kVcsDrive2GetPositionRegulatorFeedForward, {2, {{{0x60FB, 4, 2}, {0x60FB, 5, 2}}}}},
    {kVcsDrive2SetVelocityRegulatorGain, {2, {{{0x60F9, 1, 2}, {0x60F9, 2, 2}}}}},
    {kVcsDrive2GetVelocityRegulatorGain, {2, {{{0x60F9, 1, 2}, {0x60F9, 2, 2}}}}},
    {kVcsDrive2SetVelocityRegulatorFeedForward, {2, {{{0x60F9, 4, 2}, {0x60F9, 5, 2}}}}},
    {kVcsDrive2GetVelocityRegulatorFeedForward, {2, {{{0x60F9, 4, 2}, {0x60F9, 5, 2}}}}},
    {kVcsDrive2SetCurrentRegulatorGain, {2, {{{0x60F6, 1, 2}, {0x60F6, 2, 2}}}}},
    {kVcsDrive2GetCurrentRegulatorGain, {2, {{{0x60F6, 1, 2}, {0x60F6, 2, 2}}}}},
    {kVcsDrive2SetMaxFollowingError, {1, {{{0x6065, 0, 4}}}}},
    {kVcsDrive2GetMaxFollowingError, {1, {{{0x6065, 0, 4}}}}},
    {kVcsDrive2SetMaxProfileVelocity, {1, {{kMaxProfileVelocity}}}},
    {kVcsDrive2GetMaxProfileVelocity, {1, {{kMaxProfileVelocity}}}},
    {kVcsDrive2SetMaxAcceleration, {1, {{kMaxAcceleration}}}},
    {kVcsDrive2GetMaxAcceleration, {1, {{kMaxAcceleration}}}},
    {kVcsDrive2SetVelocityUnits, {2, {{{0x608C, 0, 1}, {0x608B, 0, 1}}}}},
    {kVcsDrive2GetVelocityUnits, {2, {{{0x608C, 0, 1}, {0x608B, 0, 1}}}}},
    {kVcsDrive2GetMotorParameter,
     {5, {{{0x6402, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}}}}},
    {kVcsDrive2SetMotorParameter,
     {5, {{{0x6402, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}}}}},
    {kVcsDrive2SetMotorType, {1, {{{0x6402, 0, 2}}}}},
    {kVcsDrive2GetMotorType, {1, {{{0x6402, 0, 2}}}}},
    {kVcsDrive2SetDcMotorParameter, {3, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}}}}},
    {kVcsDrive2GetDcMotorParameter, {3, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}}}}},
    {kVcsDrive2SetEcMotorParameter, {4, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}, {0x6410, 3, 1}}}}},
    {kVcsDrive2GetEcMotorParameter, {4, {{{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}, {0x6410, 3, 1}}}}},
    {kVcsDrive2SetEncoderParameter, {2, {{{0x2210, 1, 2}, {0x2210, 2, 2}}}}},
    {kVcsDrive2GetEncoderParameter, {2, {{{0x2210, 1, 2}, {0x2210, 2, 2}}}}},
    {kVcsDrive2SetSensorType, {1, {{{0x2210, 2, 2}}}}},
    {kVcsDrive2GetSensorType, {1, {{{0x2210, 2, 2}}}}},
    // Set values, actual values, profiles, windows and homing parameters.
    {kVcsDrive2GetCurrentMust, {1, {{{0x2030, 0, 2}}}}},
    {kVcsDrive2SetCurrentMust, {1, {{{0x2030, 0, 2}}}}},
    {kVcsDrive2SetHomingParameter,
     {6, {{{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x607C, 0, 4}, {0x2080, 0, 2}, {0x2081, 0, 4}}}}},
    {kVcsDrive2DefinePosition, {1, {{{0x2081, 0, 4}}}}},
    // Inputs and outputs: the function states, the compare reference and the marker.
    {kVcsDrive2GetAllDigitalInputs, {1, {{{0x2071, 1, 2}}}}},
    {kVcsDrive2GetAllDigitalOutputs, {1, {{{0x2078, 1, 2}}}}},
    {kVcsDrive2SetAllDigitalOutputs, {1, {{{0x2078, 1, 2}}}}},
    {kVcsDrive2SetPositionCompareReferencePosition, {1, {{{0x207A, 2, 4}}}}},
    {kVcsDrive2GetPositionMarkerParameter, {2, {{{0x2074, 2, 1}, {0x2074, 3, 1}}}}},
    {kVcsDrive2ReadPositionMarkerCounter, {1, {{{0x2074, 4, 2}}}}},
    {kVcsDrive2GetCurrentIs, {1, {{{0x6078, 0, 2}}}}},
    {kVcsDrive2GetPositionIs, {1, {{{0x6064, 0, 4}}}}},
    {kVcsDrive2GetVelocityIs, {1, {{{0x606C, 0, 4}}}}},
    {kVcsDrive2GetVelocityIsAveraged, {1, {{{0x2028, 0, 4}}}}},
    {kVcsDrive2GetCurrentIsAveraged, {1, {{{0x2027, 0, 2}}}}},
    {kVcsDrive2GetPositionMust, {1, {{{0x2062, 0, 4}}}}},
    {kVcsDrive2SetPositionMust, {1, {{{0x2062, 0, 4}}}}},
    {kVcsDrive2GetPositionProfile, {3, {{{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}}}}},
    {kVcsDrive2GetTargetPosition, {1, {{{0x607A, 0, 4}}}}},
    {kVcsDrive2SetPositionProfile, {3, {{{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}}}}},
    {kVcsDrive2EnablePositionWindow, {2, {{{0x6067, 0, 4}, {0x6068, 0, 2}}}}},
    {kVcsDrive2GetTargetVelocity, {1, {{{0x60FF, 0, 4}}}}},
    {kVcsDrive2GetVelocityProfile, {2, {{{0x6083, 0, 4}, {0x6084, 0, 4}}}}},
    {kVcsDrive2SetVelocityProfile, {2, {{{0x6083, 0, 4}, {0x6084, 0, 4}}}}},
    {kVcsDrive2EnableVelocityWindow, {2, {{{0x606D, 0, 4}, {0x606E, 0, 2}}}}},
    // The interpolation buffer's warning limits and sizes.
    {kVcsDrive2SetIpmBufferParameter, {2, {{{0x20C4, 2, 2}, {0x20C4, 3, 2}}}}},
    {kVcsDrive2GetIpmBufferParameter, {3, {{{0x20C4, 2, 2}, {0x20C4, 3, 2}, {0x60C4, 1, 4}}}}},
    {kVcsDrive2GetFreeIpmBufferSize, {1, {{{0x60C4, 2, 4}}}}},
    {kVcsDrive2SetMasterEncoderParameter, {5, kScaling}},
    {kVcsDrive2GetMasterEncoderParameter, {5, kScaling}},
    {kVcsDrive2SetStepDirectionParameter, {5, kScaling}},
    {kVcsDrive2GetStepDirectionParameter, {5, kScaling}},
    {kVcsDrive2GetVelocityMust, {1, {{{0x206B, 0, 4}}}}},
    {kVcsDrive2SetVelocityMust, {1, {{{0x206B, 0, 4}}}}},
});

std::span<const Object> ListOf(std::uint32_t id) {
  const ObjectList* list = FindRow(kLists.Rows(), id);
  if (list == nullptr) return {};
  return std::span<const Object>(list->target.objects.data(), list->target.count);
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
      StoreReturnNumber<BYTE>(*command, position, static_cast<BYTE>(values[i]));
    } else if (objects[i].width == 2) {
      StoreReturnNumber<WORD>(*command, position, static_cast<WORD>(values[i]));
    } else {
      StoreReturnNumber<DWORD>(*command, position, values[i]);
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
      result =
          WriteObject8(address, object.index, object.subIndex, FromBytes<BYTE>(GetBytes(*command, position)), &error);
    } else if (object.width == 2) {
      result =
          WriteObject16(address, object.index, object.subIndex, FromBytes<WORD>(GetBytes(*command, position)), &error);
    } else {
      result =
          WriteObject32(address, object.index, object.subIndex, FromBytes<DWORD>(GetBytes(*command, position)), &error);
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
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle, [&](const Address& address, CErrorInfo* error) {
        return WriteObject32(address, kSensor, kSensorPulses, FromBytes<DWORD>(GetBytes(*command, 0)), error) &&
               WritePolarity(address, kIncrementalPolarity, FromBytes<DWORD>(GetBytes(*command, 1)) != 0, error);
      });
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
  StoreReturnNumber<DWORD>(*command, 0, resolution);
  StoreReturnNumber<BYTE>(*command, 1, result && (bits & kIncrementalPolarity) != 0 ? 1 : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::SetEncoderPolarity(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WritePolarity(address, kEncoderPolarity, FromBytes<DWORD>(GetBytes(*command, 0)) != 0, error);
                });
}

bool CGatewayDrive2ToLirak2::GetEncoderPolarity(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  WORD bits = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) {
        return ReadObject16(address, kSensor, kSensorPolarity, &bits, error);
      },
      [&](bool result) { StoreReturnNumber<BYTE>(*command, 0, result && (bits & kEncoderPolarity) != 0 ? 1 : 0); });
}

bool CGatewayDrive2ToLirak2::SetSsiAbsEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                       DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // Multi-turn bits in the high byte, single-turn bits in the low byte.
  const auto dataBits = static_cast<WORD>(((FromBytes<WORD>(GetBytes(*command, 1)) & 0xFF) << 8) |
                                          (FromBytes<WORD>(GetBytes(*command, 2)) & 0xFF));
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject16(address, kSsi, 1, FromBytes<WORD>(GetBytes(*command, 0)), error) &&
                         WriteObject16(address, kSsi, 2, dataBits, error) &&
                         WritePolarity(address, kSsiPolarity, FromBytes<DWORD>(GetBytes(*command, 3)) != 0, error);
                });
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
  StoreReturnNumber<WORD>(*command, 0, rate);
  StoreReturnNumber<WORD>(*command, 1, static_cast<WORD>(dataBits >> 8));
  StoreReturnNumber<WORD>(*command, 2, static_cast<WORD>(dataBits & 0xFF));
  StoreReturnNumber<BYTE>(*command, 3, result && (bits & kSsiPolarity) != 0 ? 1 : 0);
  return result;
}
