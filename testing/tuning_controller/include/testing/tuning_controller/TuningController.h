#pragma once
// A controller that answers the tuning protocol as a device does, behind the online parameters' device
// access: the access flag 0x4020/1, the on/off flag 0x2000/0, the command word 0x4300/0, the status word
// 0x3300/0 (process state in bits 0-3, dimensioning flags in bits 8-15), the error code 0x3301/0 and the
// recorder objects. Each process command runs for a scripted number of status polls and then ends in its
// scripted state; each query command answers its scripted flags. It is strict: a process or the auto tuning's
// preparation while the access flag is clear, an identification or verification without the on/off flag, a new command
// while a process runs (the abort aside), an unknown command, a write to a read-only object and any unknown object are
// refused. Every read and write is logged. Safe to call from several threads.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dtm/vantra/online/ConnectionCommunication.h"

class CParameterDictionary;

namespace tuning_controller {

inline constexpr std::uint32_t kUnknownObject = 0x06020000;
inline constexpr std::uint32_t kReadOnly = 0x06010002;
inline constexpr std::uint32_t kRefused = 0x08000022;

using Address = std::pair<std::uint16_t, std::uint8_t>;

// The tuning objects of the controller with the entries' types. `omit` leaves objects out.
struct DictionaryOptions {
  std::int64_t capability = 0x0150;  // 0x5002/1
  std::int64_t motorType = 1;        // 0x4000/0
  std::int64_t rotorSensor = 2;      // 0x4010/1
  std::int64_t speedSensor = 1;      // 0x4010/2
  std::set<Address> omit;
};
void BuildTuningDictionary(CParameterDictionary& dictionary, const DictionaryOptions& options = {});

class ScriptedTuningController : public CParameterConnectionCommunicationWrapperBase {
 public:
  // Holds every object of the dictionary, zero-filled in its size, with the values the dictionary has.
  explicit ScriptedTuningController(CParameterDictionary& dictionary);

  // A process command (0x01ks) runs `busyPolls` status reads, then ends in `finalState`, with `errorCode`
  // in 0x3301/0. Unscripted process commands run one poll and end in state 0.
  void ScriptProcess(std::int64_t command, int busyPolls, int finalState = 0, std::int64_t errorCode = 0);
  // A query command (0x02k3) answers `flags` after `busyPolls` reads with only the family's busy bit.
  // Unscripted queries answer 0.
  void ScriptQuery(std::int64_t command, std::int64_t flags, int busyPolls = 0);
  // Every process stays busy from now on, whatever is written (a controller that never ends).
  void SetStayBusy(bool stay);
  // A recording: both channels' samples as 32-bit words, the rings one ring length apart.
  void SetRecording(const std::vector<std::uint32_t>& first, const std::vector<std::uint32_t>& second, double period,
                    std::uint16_t ringLength, std::uint16_t count, std::uint16_t startIndex, Address firstSource,
                    Address secondSource);
  void Set(Address address, std::vector<std::uint8_t> bytes);
  void SetNumber(Address address, std::int64_t value);
  std::int64_t GetNumber(Address address);
  // The Nth access from now (1: the next) fails; 0 never.
  void FailAccess(int n);
  // Accesses from any thread but the caller's wait until `ReleaseOtherThreads` (a worker held before its
  // first access while the caller acts).
  void HoldOtherThreads();
  void ReleaseOtherThreads();

  // "R 3300/0" and "W 4300/0=0102" (hex of the written value), in order.
  std::vector<std::string> Log();
  void ClearLog();
  // Only the writes, without the reads.
  std::vector<std::string> Writes();
  // The refusals, each with the reason.
  std::vector<std::string> Refusals();
  int StatusReads();
  // Awaits the count of status reads since the log was cleared (false after a long time without them).
  bool WaitForStatusReads(int count);

  bool IsOnline() override { return true; }
  bool ProbeDevice() override { return true; }
  bool ReadObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
                  std::uint32_t& sizeRead, std::uint32_t* errorCode) override;
  bool WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
                   std::uint32_t& sizeWritten, std::uint32_t* errorCode) override;
  bool GetErrorText(std::uint32_t errorCode, std::u16string& text) override;

 private:
  struct Process {
    int busyPolls = 1;
    int finalState = 0;
    std::int64_t errorCode = 0;
  };
  struct Query {
    std::int64_t flags = 0;
    int busyPolls = 0;
  };
  std::int64_t NumberLocked(Address address) const;
  void SetNumberLocked(Address address, std::int64_t value);
  bool Refuse(const std::string& reason, std::uint32_t* errorCode);
  bool Command(std::int64_t command, std::uint32_t* errorCode);
  std::uint16_t StatusWord();
  // Waits while other threads are held (without the object lock).
  void PassGate();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<Address, std::vector<std::uint8_t>> m_objects;
  std::set<Address> m_readOnly;
  std::map<std::int64_t, Process> m_processes;
  std::map<std::int64_t, Query> m_queries;
  std::vector<std::string> m_log;
  std::vector<std::string> m_refusals;
  int m_failIn = 0;
  bool m_stayBusy = false;
  // The running process: its busy state and the polls left; the flags of the last query.
  int m_busyState = 0;
  int m_pollsLeft = 0;
  int m_endState = 0;
  std::int64_t m_endError = 0;
  std::int64_t m_queryBusyFlags = 0;
  int m_queryPollsLeft = 0;
  std::int64_t m_pendingFlags = 0;
  int m_statusReads = 0;
  std::mutex m_gateMutex;
  std::condition_variable m_gateOpened;
  bool m_holding = false;
  std::thread::id m_holder;
};

}  // namespace tuning_controller
