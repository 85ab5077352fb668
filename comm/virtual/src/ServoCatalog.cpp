#include "comm/virtual/ServoCatalog.h"

#include <vector>

#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using P = ParameterDef;

constexpr P kDisabled[] = {{u"disabled", kTypeBool}};
constexpr P kEnabled[] = {{u"enabled", kTypeBool}};
constexpr P kIsInFault[] = {{u"isInFault", kTypeBool}};
constexpr P kIsStopping[] = {{u"isStoppingState", kTypeBool}};

constexpr CommandDef kStateMachine[] = {
    {kVcsServoGetFaultState, u"GetFaultState", {}, kIsInFault},
    {kVcsServoGetDisableState, u"GetDisableState", {}, kDisabled},
    {kVcsServoGetEnableState, u"GetEnableState", {}, kEnabled},
    {kVcsServoGetStoppingState, u"GetStoppingState", {}, kIsStopping},
    {kVcsServoFaultReset, u"FaultReset", {}, {}},
    {kVcsServoSetDisableState, u"SetDisableState", {}, {}},
    {kVcsServoSetEnableState, u"SetEnableState", {}, {}},
    {kVcsServoSetStoppingState, u"SetStoppingState", {}, {}},
};

constexpr P kGetObject[] = {
    {u"objectIndex", kTypeUInt16}, {u"objectSubIndex", kTypeUInt8}, {u"nbOfBytesToRead", kTypeUInt32}};
constexpr P kGetObjectReturns[] = {{u"data", kTypeOctets}, {u"nbOfBytesRead", kTypeUInt32}};
constexpr P kSetObject[] = {{u"objectIndex", kTypeUInt16},
                            {u"objectSubIndex", kTypeUInt8},
                            {u"data", kTypeOctets},
                            {u"nbOfBytesToWrite", kTypeUInt32}};
constexpr P kSetObjectReturns[] = {{u"nbOfBytesWritten", kTypeUInt32}};

constexpr CommandDef kObjectDictionary[] = {
    {kVcsServoGetObject, u"GetObject", kGetObject, kGetObjectReturns},
    {kVcsServoSetObject, u"SetObject", kSetObject, kSetObjectReturns},
    {kVcsServoSaveParameters, u"SaveParameters", {}, {}},
    {kVcsServoRestoreDefaultParameters, u"RestoreDefaultParameters", {}, {}},
    {kVcsServoRestoreFactoryDefaultParameters, u"RestoreFactoryDefaultParameters", {}, {}},
};

constexpr P kWaitForReboot[] = {{u"waitForReboot", kTypeBool}};
constexpr P kNbOfDeviceError[] = {{u"nbOfDeviceError", kTypeUInt8}};
constexpr P kErrorNumber[] = {{u"errorNumber", kTypeUInt8}};
constexpr P kDeviceErrorCode[] = {{u"deviceErrorCode", kTypeUInt32}};

constexpr CommandDef kErrorHandling[] = {
    {kVcsResetDevice, u"ResetDevice", kWaitForReboot, {}},
    {kVcsClearDeviceErrors, u"ClearDeviceErrors", {}, {}},
    {kVcsGetNbOfDeviceErrors, u"GetNbOfDeviceErrors", {}, kNbOfDeviceError},
    {kVcsGetDeviceErrorCode, u"GetDeviceErrorCode", kErrorNumber, kDeviceErrorCode},
    {kVcsGotoSafeState, u"GotoSafeState", {}, {}},
};

// A command of the set's class, reset, layer 4, defined by `define`.
template <class Command, class Define>
std::unique_ptr<CCommand_VCS> Make(Define define) {
  auto command = std::make_unique<Command>();
  command->Reset();
  command->SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  define(*command);
  return command;
}

template <std::size_t N>
std::vector<std::size_t> Positions(const std::array<std::size_t, N>& order) {
  return std::vector<std::size_t>(order.begin(), order.end());
}

}  // namespace

namespace korvel::comm {

std::span<const CommandDef> ServoStateMachineCommandDefs() { return kStateMachine; }
std::span<const CommandDef> ServoObjectDictionaryCommandDefs() { return kObjectDictionary; }
std::span<const CommandDef> ErrorHandlingCommandDefs() { return kErrorHandling; }

}  // namespace korvel::comm

bool CCommand_VCS_Servo::InitObjectDictionaryCommand(std::uint32_t id) {
  return DefineVirtualCommand(*this, kObjectDictionary, id);
}

bool CCommand_VCS_Servo::InitStateMachineCommand(std::uint32_t id) {
  return DefineVirtualCommand(*this, kStateMachine, id);
}

CCommandSetStateMachine_VCS_Servo::CCommandSetStateMachine_VCS_Servo() : CCommandSetBase_VCS(u"StateMachine") {
  for (const std::uint32_t id : kServoStateMachineMembers)
    Add(Make<CCommand_VCS_Servo>([id](CCommand_VCS_Servo& c) { c.InitStateMachineCommand(id); }));
  SetCatalogOrder(Positions(kServoStateMachineCatalog));
}

CCommandSetObjectDictionary_VCS_Servo::CCommandSetObjectDictionary_VCS_Servo()
    : CCommandSetBase_VCS(u"ObjectDictionary") {
  for (const std::uint32_t id : kServoObjectDictionaryMembers)
    Add(Make<CCommand_VCS_Servo>([id](CCommand_VCS_Servo& c) { c.InitObjectDictionaryCommand(id); }));
}

CCommandSetErrorHandling_VCS_Common::CCommandSetErrorHandling_VCS_Common() : CCommandSetBase_VCS(u"ErrorHandling") {
  for (const std::uint32_t id : kErrorHandlingMembers)
    Add(Make<CCommand_VCS_Common>([id](CCommand_VCS_Common& c) { DefineVirtualCommand(c, kErrorHandling, id); }));
  SetCatalogOrder(Positions(kErrorHandlingCatalog));
}

CCommandGroupStandard_VCS_Servo::CCommandGroupStandard_VCS_Servo() : CCommandGroupStandard_VCS(Sets::None) {
  AddSet(std::make_unique<CCommandSetStateMachine_VCS_Servo>());
  AddSet(std::make_unique<CCommandSetObjectDictionary_VCS_Servo>());
  AddSet(std::make_unique<CCommandSetErrorHandling_VCS_Common>());
  AddSet(std::make_unique<CCommandSetVersion_VCS_Common>());
}
