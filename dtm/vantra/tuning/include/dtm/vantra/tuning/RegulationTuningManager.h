#pragma once
// The tuning run manager: for a tuning type it builds the ordered list of regulator steps, and a run
// executes the list on its worker thread, driving the controller through its tuning objects (the access
// flag 0x4020/1, the on/off flag 0x2000/0, the command word 0x4300/0, the status word 0x3300/0 and the error
// code 0x3301/0). Everything it writes goes through the dictionary's entries and the parameter connection
// manager. After each regulator it shows the controller's tuning error in a box (shown by the presenter and
// waited for), and when a run ends it posts WM_TUNING_FINISHED to the window; the steps post
// WM_TUNING_STEP_STARTED when a regulator changes its state.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "common/ZubThread.h"
#include "dtm/vantra/tuning/TuningSteps.h"
#include "platform/system/clock.h"

class CParameterConnectionManagerBase;
class CParameterDictionary;
class CParameterEntry;

namespace korvel::tuning {

inline constexpr unsigned WM_TUNING_FINISHED = 1124;
inline constexpr unsigned WM_TUNING_STEP_STARTED = 1125;

// Command word values.
inline constexpr std::int64_t kCommandReset = 0x0102;
inline constexpr std::int64_t kCommandAbort = 0x0103;
inline constexpr std::int64_t kCommandPrepareAuto = 0x0301;

// The device type as the manager uses it: the texts of communication error codes.
class CTuningDeviceType {
 public:
  virtual ~CTuningDeviceType() = default;
  virtual bool GetErrorText(std::uint32_t code, std::u16string& text) = 0;
};

// The window that receives the run's messages (any thread may post).
class CTuningWindow {
 public:
  virtual ~CTuningWindow() = default;
  virtual bool Post(unsigned message) = 0;
};

class CRegulationTuningManager : public CThreadBase {
 public:
  CRegulationTuningManager();
  // Waits for a running worker, then deletes the steps.
  ~CRegulationTuningManager() override;

  // Stores the three (false when one is null), then ReadConfiguration and, after it, LookupProtocolEntries.
  bool Init(CTuningDeviceType* deviceType, CParameterDictionary* dictionary,
            CParameterConnectionManagerBase* connectionManager);
  // The capability value (0x5002/1, which must be readable) and the motor type and sensor configuration
  // from the dictionary, as the sheet last read it.
  bool ReadConfiguration();
  // The entries of the on/off flag, the command, the status and the error code; true only with all four.
  bool LookupProtocolEntries();
  bool HasStartupLoop() const { return m_bStartupLoop; }
  // Read by the views and the expert page; changed only by BuildStepList while no run goes.
  const std::vector<std::unique_ptr<CRegulator>>& GetSteps() const { return m_Steps; }
  std::int32_t GetTuningType() const { return m_nTuningType; }
  // Builds the list of tuning type 0 to 4; a larger type (also -1 as unsigned) changes nothing.
  bool BuildStepList(std::uint32_t type);
  void ClearSteps() { m_Steps.clear(); }
  // Starts the worker that runs the step list; false while it runs or when it cannot start.
  bool Start(CTuningWindow* window);
  bool IsRunActive() const { return m_bRunActive.load(); }

  // Sets every step's abort flag, then writes the abort command.
  bool SetAbort(bool flag);
  bool SendCommand(std::int64_t value);
  bool SetOnOffFlag(bool on);
  bool ReadState(std::int64_t& value);
  bool ReadStatusFlags(std::int64_t& value);
  // One online write or read; a failure shows its box.
  bool WriteEntry(CParameterEntry* entry);
  bool ReadEntry(CParameterEntry* entry);
  // Reads the controller's tuning error after a step and shows it.
  void ReportError(const CRegulator& step);
  bool SendCommand0301();

  // The controller polls: one poll interval of the clock. False when the worker is being stopped, so that a
  // wait ends within one poll whatever the controller answers.
  bool WaitPoll();
  // Posts to the run's window.
  void Post(unsigned message);
  CParameterDictionary* GetDictionary() const { return m_pDictionary; }
  // The clock of the polls (not owned; null: the process clock). Set while no run goes.
  void SetClock(korvel::system::Clock* clock) {
    m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Process();
  }

  std::int64_t GetMotorType() const { return m_nMotorType; }
  std::int64_t GetRotorSensor() const { return m_nRotorSensor; }
  std::int64_t GetSpeedSensor() const { return m_nSpeedSensor; }

 protected:
  DWORD Run() override;
  // The worker's COM apartment; a failure skips the run but still posts the finish.
  virtual bool InitializeCom();
  virtual void UninitializeCom();

 private:
  bool IsSensorless() const { return m_nMotorType == 0 && m_nRotorSensor == 1; }
  bool IsSpeedSensor3() const { return m_nSpeedSensor == 3; }
  bool SetAccessFlag(std::int64_t value);
  bool BuildSteps(std::uint32_t type);
  bool ShowAccessFailure(bool writing, CParameterEntry* entry, std::uint32_t errorCode);
  // The box's second part: label, value and unit, and the error text.
  std::u16string FailureDetail(CParameterEntry* entry, std::uint32_t errorCode);

  CTuningDeviceType* m_pDeviceType = nullptr;
  CParameterDictionary* m_pDictionary = nullptr;
  CParameterConnectionManagerBase* m_pConnectionManager = nullptr;
  std::int32_t m_nTuningType = 0;
  std::vector<std::unique_ptr<CRegulator>> m_Steps;
  std::int64_t m_nMotorType = 0;
  std::int64_t m_nRotorSensor = 0;
  std::int64_t m_nSpeedSensor = 0;
  bool m_bStartupLoop = true;
  CParameterEntry* m_pOnOffEntry = nullptr;
  CParameterEntry* m_pCommandEntry = nullptr;
  // Held while the command entry is set and written (the worker and the user's abort).
  korvel::CMutex m_CommandLock;
  CParameterEntry* m_pStatusEntry = nullptr;
  CParameterEntry* m_pErrorEntry = nullptr;
  std::atomic<CTuningWindow*> m_pWindow{nullptr};
  // Set from Start until the worker's body ends: a cleared running flag meanwhile is a stop.
  std::atomic<bool> m_bRunActive{false};
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Process();
};

}  // namespace korvel::tuning
