#pragma once
// The controller that the simulator plays: a parameter dictionary whose entries are the controller's
// objects, the objects a controller sets itself at start, and the simulator thread that carries out the
// store and restore jobs that writes of the store/restore object queue. The device lock guards the
// dictionary's entries and the job queue; every lookup and value access of the interpreter takes it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

#include "common/ThreadAnnotations.h"
#include "platform/system/clock.h"
#include "simulator/core/SimulatedObjects.h"

class CParameterDictionary;
class CParameterEntry;

namespace korvel::simulator {

inline constexpr std::uint16_t kVersionObject = 0x5002;
inline constexpr std::uint16_t kStatusWordObject = 0x2001;
inline constexpr std::uint16_t kStateObject = 0x2003;
inline constexpr std::uint16_t kStoreRestoreObject = 0x2005;
inline constexpr std::int64_t kInitialStatusWord = 0x1000;
inline constexpr std::int64_t kInitialState = 2;

enum class PersistenceJob : std::int32_t { kStore = 0, kRestoreDefaultsAndStore = 1 };

// The identity's four version numbers, which the controller reports in 0x5002 sub-indices 1 to 4.
struct DeviceVersions {
  std::uint16_t software = 0;
  std::uint16_t hardware = 0;
  std::uint16_t applicationNumber = 0;
  std::uint16_t applicationVersion = 0;
};

// Where the persistent values go when the controller is told to store them (the simulation file).
class IParameterStore {
 public:
  virtual ~IParameterStore() = default;
  // Takes the values to store from the dictionary, under the device lock (nothing is written meanwhile).
  virtual bool Update(CParameterDictionary& dictionary) = 0;
  // Makes what Update took lasting, without the lock. Nothing is lost when it fails.
  virtual bool Write() = 0;
};

class CSimulatedDevice : public ISimulatedObjects {
 public:
  CSimulatedDevice();
  // Carries out the jobs still queued, then stops the simulator thread.
  ~CSimulatedDevice() override;
  CSimulatedDevice(const CSimulatedDevice&) = delete;
  CSimulatedDevice& operator=(const CSimulatedDevice&) = delete;

  // Takes the loaded dictionary, sets the version objects and then the state objects, and starts the
  // simulator thread only when both steps were taken. `store` (not owned, may be null: stores fail)
  // receives the store jobs. The dictionary stays in use, whatever the result.
  bool Open(std::unique_ptr<CParameterDictionary> dictionary, const DeviceVersions& versions, IParameterStore* store)
      KORVEL_EXCLUDES(m_Lock);

  // 0 and the first entry answering to index and sub-index; 0x06020000 when none answers, 0x06010000
  // without a dictionary. The entry may be used only under the lock (see UseEntry).
  std::uint32_t FindEntry(std::uint16_t index, std::uint8_t subIndex, CParameterEntry*& entry) KORVEL_EXCLUDES(m_Lock);

  std::uint32_t UseEntry(std::uint16_t index, std::uint8_t subIndex,
                         const std::function<void(ISimulatedEntry&)>& use) override KORVEL_EXCLUDES(m_Lock);
  // Sub-index 1 of the store/restore object queues a store, 2 and 3 a restore of the defaults followed
  // by a store; then the caller is held for the pause a controller takes before answering.
  void QueuePersistenceJob(std::uint16_t index, std::uint8_t subIndex) override KORVEL_EXCLUDES(m_Lock);

  // The store: the persistent values taken under the lock, then written without it.
  bool SaveParameters() KORVEL_EXCLUDES(m_Lock);
  // Gives every persistent entry its default value back (in memory). The result of the last persistent
  // entry; false when none is persistent.
  bool RestorePersistentDefaults() KORVEL_EXCLUDES(m_Lock);

  // Takes no further jobs, carries out those already queued (a store confirmed to a client is not lost
  // when the program is told to end), and stops the simulator thread.
  void FinishJobs() KORVEL_EXCLUDES(m_Lock);
  bool IsThreadRunning() const { return m_Thread.joinable(); }

  // Runs `use` on the dictionary under the device lock (null when there is none).
  void WithDictionary(const std::function<void(CParameterDictionary*)>& use) KORVEL_EXCLUDES(m_Lock);

  // The pause after queueing a job; tests shorten it.
  void SetJobPause(std::chrono::milliseconds pause) { m_JobPause = pause; }
  // The clock of that pause (not owned; null puts the real clock back).
  void SetClock(korvel::system::Clock* clock) { m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real(); }

 private:
  CParameterEntry* FindEntryLocked(std::uint16_t index, std::uint8_t subIndex) KORVEL_REQUIRES(m_Lock);
  bool SetVersionObjects(const DeviceVersions& versions) KORVEL_EXCLUDES(m_Lock);
  bool SetInitialStates() KORVEL_EXCLUDES(m_Lock);
  void RunJobs() KORVEL_EXCLUDES(m_Lock);

  korvel::CMutex m_Lock;
  std::unique_ptr<CParameterDictionary> m_Dictionary KORVEL_GUARDED_BY(m_Lock);
  IParameterStore* m_Store = nullptr;
  std::deque<PersistenceJob> m_Jobs KORVEL_GUARDED_BY(m_Lock);
  bool m_Closing KORVEL_GUARDED_BY(m_Lock) = false;
  std::condition_variable_any m_JobQueued;
  std::chrono::milliseconds m_JobPause{100};
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
  std::thread m_Thread;
};

}  // namespace korvel::simulator
