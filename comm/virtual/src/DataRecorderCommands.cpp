#include "comm/virtual/DataRecorderCommands.h"

#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using P = ParameterDef;

constexpr P kRecorderParameters[] = {{u"samplingPeriod", kTypeUInt16, kParamNormal, 1, 10},
                                     {u"nbOfPrecedingSamples", kTypeUInt16}};
constexpr P kTriggerType[] = {{u"triggerType", kTypeUInt8}};
constexpr P kActivateChannel[] = {{u"channelNumber", kTypeUInt8},
                                  {u"objectIndex", kTypeUInt16},
                                  {u"objectSubIndex", kTypeUInt8},
                                  {u"objectSize", kTypeUInt8}};
constexpr P kRunning[] = {{u"running", kTypeBool}};
constexpr P kTriggered[] = {{u"triggered", kTypeBool}};
constexpr P kVectorSizeReturn[] = {{u"vectorSize", kTypeUInt32, kParamNormal, 1, 512}};
constexpr P kChannelDataVector[] = {{u"channelNumber", kTypeUInt8}, {u"vectorSize", kTypeUInt32}};
constexpr P kDataVector[] = {{u"dataVector", kTypeOctets}};
constexpr P kBufferSizeToRead[] = {{u"bufferSizeToRead", kTypeUInt32}};
constexpr P kDataBuffer[] = {{u"dataBuffer", kTypeOctets},
                             {u"bufferSizeRead", kTypeUInt32},
                             {u"vectorStartOffset", kTypeUInt16},
                             {u"maxNbOfSamples", kTypeUInt16},
                             {u"nbOfRecordedSamples", kTypeUInt16}};

constexpr CommandDef kDataRecorder[] = {
    {kVcsSetRecorderParameter, u"SetRecorderParameter", kRecorderParameters, {}},
    {kVcsGetRecorderParameter, u"GetRecorderParameter", {}, kRecorderParameters},
    {kVcsEnableTrigger, u"EnableTrigger", kTriggerType, {}},
    {kVcsDisableAllTrigger, u"DisableAllTrigger", {}, {}},
    {kVcsActivateChannel, u"ActivateChannel", kActivateChannel, {}},
    {kVcsDeactivateAllChannels, u"DeactivateAllChannels", {}, {}},
    {kVcsStartRecorder, u"StartRecorder", {}, {}},
    {kVcsStopRecorder, u"StopRecorder", {}, {}},
    {kVcsForceTrigger, u"ForceTrigger", {}, {}},
    {kVcsIsRecorderRunning, u"IsRecorderRunning", {}, kRunning},
    {kVcsIsRecorderTriggered, u"IsRecorderTriggered", {}, kTriggered},
    {kVcsReadChannelVectorSize, u"ReadChannelVectorSize", {}, kVectorSizeReturn},
    {kVcsReadChannelDataVector, u"ReadChannelDataVector", kChannelDataVector, kDataVector},
    {kVcsReadDataBuffer, u"ReadDataBuffer", kBufferSizeToRead, kDataBuffer},
};

}  // namespace

namespace korvel::comm {

std::span<const CommandDef> DataRecorderCommandDefs() { return kDataRecorder; }

}  // namespace korvel::comm

bool CCommand_VCS_DataRecorder::DefineCommand(std::uint32_t id) {
  if (FindCommandDef(kDataRecorder, id) == nullptr) return false;
  // A second definition replaces the first: nothing of the earlier parameters survives.
  if (CParameterInfo* info = GetParameterInfo(); info != nullptr) {
    info->DeleteParameters();
    info->DeleteReturnParameters();
  }
  return DefineVirtualCommand(*this, kDataRecorder, id);
}

CCommandSetDataRecording_VCS_DataRecorder::CCommandSetDataRecording_VCS_DataRecorder()
    : CCommandSetBase_VCS(u"DataRecording") {
  for (const std::uint32_t id : kDataRecordingMembers) {
    auto command = std::make_unique<CCommand_VCS_DataRecorder>();
    command->Reset();
    command->SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
    command->DefineCommand(id);
    Add(std::move(command));
  }
}
