#include "comm/virtual/VirtualCommands.h"

namespace korvel::comm {

namespace {

constexpr std::uint32_t kUInt8 = 5;
constexpr std::uint32_t kUInt16 = 6;
constexpr std::uint32_t kUInt32 = 7;
constexpr std::uint32_t kVoid = 10;

constexpr ParameterDef kGetObjectParameters[] = {
    {u"objectIndex", kUInt16}, {u"objectSubIndex", kUInt8}, {u"nbOfBytesToRead", kUInt32}};
constexpr ParameterDef kGetObjectReturns[] = {{u"data", kVoid}, {u"nbOfBytesRead", kUInt32}};
constexpr ParameterDef kSetObjectParameters[] = {
    {u"objectIndex", kUInt16}, {u"objectSubIndex", kUInt8}, {u"data", kVoid}, {u"nbOfBytesToWrite", kUInt32}};
constexpr ParameterDef kSetObjectReturns[] = {{u"nbOfBytesWritten", kUInt32}};

constexpr CommandDef kObjectDictionary[] = {
    {kVcsGetObject, u"GetObject", kGetObjectParameters, kGetObjectReturns},
    {kVcsSetObject, u"SetObject", kSetObjectParameters, kSetObjectReturns},
    {kVcsRestore, u"Restore", {}, {}},
    {kVcsStore, u"Store", {}, {}},
    {kVcsRestoreFactory, u"RestoreFactory", {}, {}},
};

constexpr ParameterDef kFrameParameters[] = {{u"cobId", kUInt16}, {u"length", kUInt16}};
constexpr ParameterDef kSendFrameParameters[] = {{u"cobId", kUInt16}, {u"length", kUInt16}, {u"data", kVoid}};
constexpr ParameterDef kReadFrameParameters[] = {{u"cobId", kUInt16}, {u"length", kUInt16}, {u"timeout", kUInt32}};
constexpr ParameterDef kDataReturn[] = {{u"data", kVoid}};
constexpr ParameterDef kNmtParameters[] = {{u"nodeIdentifier", kUInt16}, {u"commandSpecifier", kUInt16}};

constexpr CommandDef kGeneralGateway[] = {
    {kVcsRequestCANFrame, u"RequestCANFrame", kFrameParameters, kDataReturn},
    {kVcsSendCANFrame, u"SendCANFrame", kSendFrameParameters, {}},
    {kVcsReadCANFrame, u"ReadCANFrame", kReadFrameParameters, kDataReturn},
    {kVcsSendNMTService, u"SendNMTService", kNmtParameters, {}},
};

constexpr ParameterDef kDataParameter[] = {{u"data", kVoid}};
constexpr ParameterDef kErrorCodeReturn[] = {{u"errorCode", kUInt32}};
// Without a time-out of its own, a read of an LSS frame waits 10 ms.
constexpr ParameterDef kReadLssParameters[] = {{u"timeout", kUInt16, kParamNormal, 1, 10}};
constexpr ParameterDef kReadLssReturns[] = {{u"errorCode", kUInt32}, {u"data", kVoid}};

constexpr CommandDef kLayerSettingServices[] = {
    {kVcsSendLSSFrame, u"SendLSSFrame", kDataParameter, kErrorCodeReturn},
    {kVcsReadLSSFrame, u"ReadLSSFrame", kReadLssParameters, kReadLssReturns},
};

constexpr ParameterDef kVersionReturns[] = {{u"hardwareVersion", kUInt16},
                                            {u"softwareVersion", kUInt16},
                                            {u"applicationNumber", kUInt16},
                                            {u"applicationVersion", kUInt16}};
constexpr ParameterDef kDeviceTypeReturn[] = {{u"deviceType", kUInt32}};

constexpr CommandDef kVersion[] = {
    {kVcsGetVersion, u"GetVersion", {}, kVersionReturns},
    {kVcsGetDeviceType, u"GetDeviceType", {}, kDeviceTypeReturn},
};

}  // namespace

std::span<const CommandDef> ObjectDictionaryCommandDefs() { return kObjectDictionary; }
std::span<const CommandDef> GeneralGatewayCommandDefs() { return kGeneralGateway; }
std::span<const CommandDef> LayerSettingServicesCommandDefs() { return kLayerSettingServices; }
std::span<const CommandDef> VersionCommandDefs() { return kVersion; }

bool DefineVirtualCommand(CCommandRoot& command, std::span<const CommandDef> table, std::uint32_t id) {
  const CommandDef* def = FindCommandDef(table, id);
  if (def == nullptr) return false;
  command.SetCommand(def->name, kLayerVirtualDevice, def->id);
  std::uint32_t index = 0;
  for (const ParameterDef& parameter : def->parameters) {
    command.AddParameter(index, parameter.name, parameter.type);
    ResetParameterValue(command, index, parameter, false);
    ++index;
  }
  index = 0;
  for (const ParameterDef& parameter : def->returnParameters) {
    command.AddReturnParameter(index, parameter.name, parameter.type);
    ResetParameterValue(command, index, parameter, true);
    ++index;
  }
  return true;
}

}  // namespace korvel::comm

using namespace korvel::comm;

bool CCommand_VCS_CanOpen::InitObjectDictionaryCommand(std::uint32_t id) {
  return DefineVirtualCommand(*this, ObjectDictionaryCommandDefs(), id);
}
bool CCommand_VCS_CanOpen::InitGeneralGatewayCommand(std::uint32_t id) {
  return DefineVirtualCommand(*this, GeneralGatewayCommandDefs(), id);
}
bool CCommand_VCS_CanOpen::InitLayerSettingServicesCommand(std::uint32_t id) {
  return DefineVirtualCommand(*this, LayerSettingServicesCommandDefs(), id);
}
bool CCommand_VCS_Common::InitVersionCommand(std::uint32_t id) {
  return DefineVirtualCommand(*this, VersionCommandDefs(), id);
}
