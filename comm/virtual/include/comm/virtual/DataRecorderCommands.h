#pragma once
// The data recorder vocabulary of the drive-like kinds: sampling period and preceding samples, triggers,
// channels (each samples one device object), start, stop, forced trigger, status queries and the read-out
// of the recorded data (ids 0x20000-0x20030). The set "DataRecording" holds thirteen of the fourteen
// commands; "ReadChannelDataVector" is defined by id only and listed in no catalog.
#include <array>
#include <cstdint>
#include <span>

#include "comm/virtual/CommandGroup_VCS.h"

namespace korvel::comm {

inline constexpr std::uint32_t kVcsSetRecorderParameter = 0x20000;
inline constexpr std::uint32_t kVcsGetRecorderParameter = 0x20001;
inline constexpr std::uint32_t kVcsEnableTrigger = 0x20002;
inline constexpr std::uint32_t kVcsDisableAllTrigger = 0x20003;
inline constexpr std::uint32_t kVcsActivateChannel = 0x20004;
inline constexpr std::uint32_t kVcsDeactivateAllChannels = 0x20005;
inline constexpr std::uint32_t kVcsStartRecorder = 0x20010;
inline constexpr std::uint32_t kVcsStopRecorder = 0x20011;
inline constexpr std::uint32_t kVcsForceTrigger = 0x20012;
inline constexpr std::uint32_t kVcsIsRecorderRunning = 0x20013;
inline constexpr std::uint32_t kVcsIsRecorderTriggered = 0x20014;
inline constexpr std::uint32_t kVcsReadChannelVectorSize = 0x20020;
inline constexpr std::uint32_t kVcsReadChannelDataVector = 0x20021;
inline constexpr std::uint32_t kVcsReadDataBuffer = 0x20030;

// The set's commands in creation order, which is also its catalog order.
inline constexpr std::array<std::uint32_t, 13> kDataRecordingMembers{
    kVcsGetRecorderParameter, kVcsSetRecorderParameter,  kVcsEnableTrigger,       kVcsDisableAllTrigger,
    kVcsActivateChannel,      kVcsDeactivateAllChannels, kVcsStartRecorder,       kVcsStopRecorder,
    kVcsForceTrigger,         kVcsIsRecorderRunning,     kVcsIsRecorderTriggered, kVcsReadChannelVectorSize,
    kVcsReadDataBuffer};

// The fourteen definitions, in id order.
std::span<const CommandDef> DataRecorderCommandDefs();

}  // namespace korvel::comm

class CCommand_VCS_DataRecorder : public CCommand_VCS {
 public:
  // One of the fourteen ids: name, layer 4, id, parameters at their starting values; true. Any other id:
  // false, the command as it was.
  bool DefineCommand(std::uint32_t id);
};

// "DataRecording".
class CCommandSetDataRecording_VCS_DataRecorder : public CCommandSetBase_VCS {
 public:
  CCommandSetDataRecording_VCS_DataRecorder();
};
