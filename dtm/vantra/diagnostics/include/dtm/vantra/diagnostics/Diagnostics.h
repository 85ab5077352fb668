#pragma once
// The diagnostics engine: the data every test shares (a copy of the controller's parameters and the
// device access through it), the failures with their corrections, the tests, experiments and units, and
// the manager whose worker runs the tests of every unit in turn until one fails.
//
// Threads: the window's thread builds, starts, stops and finishes; the worker runs the units, tests and
// experiments and reports only through the window link. The flags one thread sets and the other polls
// are atomics; the current unit and test indices are guarded by their owners' locks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "common/ZubThread.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/system/clock.h"

class CParameterConnectionManagerBase;
class CParameterEntry;
class CMovementExperiment;

// Run notifications (the window's WM_DIAGNOSTICS_NOTIFY codes).
enum EDiagnosticsNotify : int {
  kNotifyTestStarted = 1,
  kNotifyTestEnded = 2,
  kNotifyAbortTests = 3,
  kNotifyRunPassed = 4,
  kNotifyRunEndedByAction = 5,
  kNotifyUnrecoverable = 6,
};
inline constexpr unsigned kDiagnosticsNotifyMessage = 0x0400 + 100;  // WM_USER + 100

// Where the run's notifications go: the diagnostics window posts them to itself. Called from any thread.
class IDiagnosticsWindow {
 public:
  virtual ~IDiagnosticsWindow() = default;
  virtual void PostDiagnosticsNotify(int code) = 0;
};

// The movement dialogs some experiments open while the user watches the shaft. The window's layer shows
// them modally on its own thread while the worker waits; an experiment without them measures nothing.
enum class EMovementDialog { kDcDirection, kEcDirection, kMovement360 };
class IMovementDialogs {
 public:
  virtual ~IMovementDialogs() = default;
  // Shows the dialog for `experiment` until the user closes it; `answer` and, for the DC dialog, `speed`
  // receive what it hands back. False when no dialog could be shown.
  virtual bool ShowMovementDialog(EMovementDialog kind, CMovementExperiment& experiment, std::int64_t& answer,
                                  std::int64_t& speed) = 0;
};

// An open movement dialog as the experiment that opened it reaches it.
class IMovementDialog {
 public:
  virtual ~IMovementDialog() = default;
  // Ends the dialog as if OK had been pressed (posted; a dialog that would start its movement on OK
  // closes instead).
  virtual void CloseAsOk() = 0;
};

class CDiagnosticsData {
 public:
  CDiagnosticsData() = default;
  CDiagnosticsData(const CDiagnosticsData&) = delete;
  CDiagnosticsData& operator=(const CDiagnosticsData&) = delete;
  virtual ~CDiagnosticsData() = default;

  // Copies the dictionary, checks communication, disable state and firmware version (each shows its
  // message; nothing is written when one fails), reads every readable entry, then holds the input function
  // objects at 0 and switches the controller into diagnostics mode. The result is that of the read.
  bool Initialize(CParameterConnectionManagerBase* connections, const CParameterDictionary* dictionary,
                  IDiagnosticsWindow* window);

  CParameterEntry* FindEntry(std::uint16_t index, std::uint16_t subIndex);
  // Refused once the communication is lost, without connection manager or entry, or when the
  // communication check fails; else read from / written to the controller.
  bool ReadEntry(CParameterEntry* entry);
  bool WriteEntry(CParameterEntry* entry);
  // The entry's value changed by a correction kind (0 toggles between 0 and 1, 3 keeps it, any other
  // kind is XORed) and written without the communication guards.
  bool ModifyEntry(CParameterEntry* entry, int kind);
  void Notify(int code);

  bool CheckCommunication(bool markLoss);
  bool CheckDisableState(bool showMessage);
  bool CheckFirmwareVersion();
  bool HoldObjects(bool restore);
  bool PrepareController(bool on);
  // Leaves diagnostics mode, gives the held objects back and writes every persistent entry of the copy.
  bool Finish();
  static std::u16string FormatVersionRequirement(const std::u16string& name, std::uint16_t version);

  bool IsCommunicationLost() const { return m_bCommunicationLost.load(); }
  CParameterDictionary& GetDictionary() { return m_Dictionary; }
  CParameterConnectionManagerBase* GetConnections() const { return m_pConnections; }

  // The configuration page's answers, read by the movement tests.
  void SetGearheadMounted(bool on) { m_bGearheadMounted = on; }
  bool GetGearheadMounted() const { return m_bGearheadMounted; }
  void SetSameSenseOfRotation(bool on) { m_bSameSenseOfRotation = on; }
  bool GetSameSenseOfRotation() const { return m_bSameSenseOfRotation; }
  void SetGearRatioValue(double value) { m_dGearRatio = value; }
  double GetGearRatioValue() const { return m_dGearRatio; }
  void SetGearRatioSecondValue(std::int16_t value) { m_nGearRatioSecond = value; }
  std::int16_t GetGearRatioSecondValue() const { return m_nGearRatioSecond; }
  void SetSpeedSetting(std::int64_t speed) { m_nSpeedSetting = speed; }
  std::int64_t GetSpeedSetting() const { return m_nSpeedSetting; }

  // The value text of a configured object of the copy (empty when missing), and the speed sensor setting
  // (false when missing).
  std::u16string GetValueText(std::uint16_t index, std::uint8_t subIndex);
  bool GetSpeedSensorSetting(std::int64_t& value);

  // The clock of the experiments' waits (not owned; null: the process clock).
  void SetClock(korvel::system::Clock* clock) {
    m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Process();
  }
  korvel::system::Clock& GetClock() const { return *m_pClock; }

  // The window's movement dialogs (not owned; null: none).
  void SetMovementDialogs(IMovementDialogs* dialogs) { m_pMovementDialogs = dialogs; }
  IMovementDialogs* GetMovementDialogs() const { return m_pMovementDialogs; }

 private:
  bool HoldOne(std::uint16_t index, std::uint8_t subIndex, std::int64_t& saved, bool restore);

  CParameterDictionary m_Dictionary;
  CParameterConnectionManagerBase* m_pConnections = nullptr;
  IDiagnosticsWindow* m_pWindow = nullptr;
  bool m_bGearheadMounted = false;
  bool m_bSameSenseOfRotation = true;
  double m_dGearRatio = 1.0;
  std::int16_t m_nGearRatioSecond = 1;
  std::int64_t m_nSaved4122 = 0;
  std::int64_t m_nSaved4131 = 0;
  std::int64_t m_nSpeedSetting = 200;
  double m_dSaved4141 = 0.0;
  std::atomic<bool> m_bCommunicationLost{false};
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Process();
  IMovementDialogs* m_pMovementDialogs = nullptr;
};

// One cause of a failure case with its action and, optionally, the correction it makes.
class CDiagnosticsFailure {
 public:
  CDiagnosticsFailure(std::u16string cause, std::u16string prompt, std::u16string action, bool selectable, bool restart,
                      bool continueAfter);
  virtual ~CDiagnosticsFailure() = default;

  void SetSelected(bool on) { m_bSelected = on; }
  // Binds the correction to an entry of the copy; false (nothing bound) when the entry is missing.
  bool SetCorrection(CDiagnosticsData* data, std::uint16_t index, std::uint16_t subIndex, int kind);
  // Hands the failure's continue flag to the run and makes its correction when selected.
  bool Apply(int& continueFlag);
  bool StoreCurrentValue();

  bool HasValue() const { return m_nKind == -1 || m_nKind == -2; }
  bool IsEditable() const { return m_nKind == -2; }
  const std::u16string& GetCauseText() const { return m_sCause; }
  const std::u16string& GetPromptText() const { return m_sPrompt; }
  const std::u16string& GetActionText() const { return m_sAction; }
  bool IsSelectable() const { return m_bSelectable; }
  bool IsRestart() const { return m_bRestart; }
  bool IsSelected() const { return m_bSelected; }
  bool GetContinue() const { return m_bContinue; }
  int GetKind() const { return m_nKind; }
  CParameterEntry* GetEntry() const { return m_pEntry; }
  std::int64_t GetValue() const { return m_nValue; }
  double GetValueAsDouble() const { return m_dValue; }

 private:
  std::u16string m_sCause;
  std::u16string m_sPrompt;
  std::u16string m_sAction;
  bool m_bSelectable;
  bool m_bRestart;
  bool m_bSelected = false;
  CDiagnosticsData* m_pData = nullptr;
  CParameterEntry* m_pEntry = nullptr;
  int m_nKind = -3;
  std::int64_t m_nValue = 0;
  double m_dValue = 0.0;
  bool m_bContinue;
};

using CFailureCase = std::vector<std::unique_ptr<CDiagnosticsFailure>>;

// A measurement the controller makes in diagnostics mode; its record stays valid for the following tests
// of the unit once a test has accepted it.
class CDiagnosticsExperiment {
 public:
  explicit CDiagnosticsExperiment(CDiagnosticsData* data) : m_pData(data) {}
  virtual ~CDiagnosticsExperiment() = default;

  virtual bool Run() = 0;
  virtual void Abort() { m_bAbort.store(true); }

  std::vector<std::int64_t> GetSamples() const { return m_Samples; }
  std::vector<double> GetValues() const { return m_Values; }
  void SetValid(bool valid) { m_bValid = valid; }
  bool IsValid() const { return m_bValid; }
  bool IsAbortRequested() const { return m_bAbort.load(); }
  CDiagnosticsData* GetData() const { return m_pData; }
  // The record, for tests of the evaluations.
  void SetSamples(std::vector<std::int64_t> samples) { m_Samples = std::move(samples); }
  void SetValues(std::vector<double> values) { m_Values = std::move(values); }

  // The device steps the experiments share.
  bool SetDiagnosticMode(bool on, bool retry);
  bool SetCommutationStep(std::int64_t step);
  bool AlignRotor();
  bool SelectBemfChannel(std::int64_t channel);
  bool ReadBemf(std::int64_t& out);
  bool ReadHallState(std::int64_t& out);
  bool ReadCurrent(std::uint8_t subIndex, double& out);
  bool SetDiagnosticSetValue(double value);

 protected:
  bool WriteInteger(std::uint16_t index, std::uint8_t subIndex, std::int64_t value);
  bool ReadInteger(std::uint16_t index, std::uint8_t subIndex, std::int64_t& out);
  void Wait(std::uint32_t milliseconds) { m_pData->GetClock().Sleep(milliseconds); }
  void ClearAbort() { m_bAbort.store(false); }

  std::vector<std::int64_t> m_Samples;
  std::vector<double> m_Values;
  bool m_bValid = false;
  CDiagnosticsData* m_pData;
  std::atomic<bool> m_bAbort{false};
};

class CDiagnosticsTest {
 public:
  enum EState { kNotRun = 0, kFailed = 1, kPassed = 2, kRunning = 3 };
  CDiagnosticsTest(std::u16string name, CDiagnosticsExperiment* experiment, CDiagnosticsData* data);
  virtual ~CDiagnosticsTest() = default;

  virtual bool Execute(int& continueFlag);
  virtual bool ApplySelectedActions(int& continueFlag);
  void Stop();
  void Reset();
  bool GetRestartRequest() const;
  const CFailureCase* GetDetectedCase() const;
  int GetDetectedCaseIndex() const { return m_nDetectedCase.load(); }

  const std::u16string& GetName() const { return m_sName; }
  int GetState() const { return m_nState.load(); }
  const std::vector<CFailureCase>& GetFailureCases() const { return m_Cases; }
  CDiagnosticsExperiment* GetExperiment() const { return m_pExperiment; }
  // Runs the evaluation on the experiment's present record (the tests' own rule).
  bool EvaluateRecord() { return Evaluate(); }

 protected:
  virtual bool Evaluate() = 0;
  // Each test class builds its cases once in its constructor.
  void AddCase(CFailureCase failures) { m_Cases.push_back(std::move(failures)); }
  bool Pass();
  bool Fail(int detectedCase);
  // A failure that names no case: the case found before and the record's validity stay.
  bool FailWithoutCase() {
    m_nState.store(kFailed);
    return false;
  }
  void NotifyStarted();
  void NotifyFinished();
  // The end of an Execute: an aborted test stands as not run with its record invalid and the run goes on
  // (true); the test's end is told either way.
  bool FinishExecute(bool result);
  std::vector<std::int64_t> Samples() const { return m_pExperiment->GetSamples(); }
  std::vector<double> Values() const { return m_pExperiment->GetValues(); }

  std::u16string m_sName;
  std::atomic<int> m_nState{kNotRun};
  CDiagnosticsExperiment* m_pExperiment;
  std::vector<CFailureCase> m_Cases;
  // Read by the window while the worker evaluates (a test stands as failed from the start of its evaluation).
  std::atomic<int> m_nDetectedCase{-1};
  CDiagnosticsData* m_pData;
  std::atomic<bool> m_bAbort{false};
};

class CDiagnosticsUnit {
 public:
  explicit CDiagnosticsUnit(std::u16string name) : m_sName(std::move(name)) {}
  virtual ~CDiagnosticsUnit();

  bool Initialize(CDiagnosticsData* data);
  bool RunTests(int& continueFlag);
  void Stop();
  CDiagnosticsTest* GetCurrentTest();

  const std::u16string& GetName() const { return m_sName; }
  int GetState() const { return m_nState.load(); }
  const std::vector<std::unique_ptr<CDiagnosticsTest>>& GetTests() const { return m_Tests; }
  const std::vector<std::unique_ptr<CDiagnosticsExperiment>>& GetExperiments() const { return m_Experiments; }

 protected:
  virtual bool CreateExperiments(CDiagnosticsData* data) = 0;
  virtual bool CreateTests(CDiagnosticsData* data) = 0;
  CDiagnosticsExperiment* Experiment(std::size_t n) const { return m_Experiments.at(n).get(); }
  // For CreateTests: a test with its name on the unit's n-th experiment.
  template <typename Test>
  void AddTest(std::u16string name, std::size_t experiment, CDiagnosticsData* data) {
    m_Tests.push_back(std::make_unique<Test>(std::move(name), Experiment(experiment), data));
  }

  std::u16string m_sName;
  std::atomic<int> m_nState{CDiagnosticsTest::kNotRun};
  std::vector<std::unique_ptr<CDiagnosticsTest>> m_Tests;
  std::size_t m_nCurrentTest KORVEL_GUARDED_BY(m_Lock) = 0;
  std::vector<std::unique_ptr<CDiagnosticsExperiment>> m_Experiments;
  mutable korvel::CMutex m_Lock;
  std::atomic<bool> m_bStop{false};
};

class CDiagnosticsManager : public CThreadBase {
 public:
  enum EState { kStopped = 0, kEnded = 1, kCompleted = 2, kRunning = 3 };
  CDiagnosticsManager() = default;
  ~CDiagnosticsManager() override;

  bool Initialize(CParameterConnectionManagerBase* connections, const CParameterDictionary* dictionary,
                  IDiagnosticsWindow* window);
  bool BuildUnits();
  // Requests the stop of a running worker and waits for its end (serving what the worker asks of this
  // thread meanwhile); nothing unless running.
  void Stop();
  // The stop request alone: the current test is aborted and the worker ends by itself (once).
  void RequestStop();
  bool Finish() { return m_Data.Finish(); }

  int GetState() const { return m_nState.load(); }
  const std::vector<std::unique_ptr<CDiagnosticsUnit>>& GetUnits() const { return m_Units; }
  int GetCurrentUnitIndex() const;
  // The unit at the current index; null for -1 and past the end.
  CDiagnosticsUnit* GetCurrentUnit() const;
  CDiagnosticsData& GetData() { return m_Data; }
  // Whether a run is at work; cleared before the run's end is posted.
  bool IsWorking() const { return m_bRunning.load() != FALSE; }

 protected:
  DWORD Run() override;
  void Work();

 private:
  std::atomic<int> m_nState{kStopped};
  std::vector<std::unique_ptr<CDiagnosticsUnit>> m_Units;
  int m_nCurrentUnit KORVEL_GUARDED_BY(m_UnitLock) = -1;
  CDiagnosticsData m_Data;
  mutable korvel::CMutex m_UnitLock;
  std::atomic<bool> m_bStopRequest{false};
};

namespace korvel::dtm_vantra::diagnostics {
// A text of the module's string table; with `numbers`, its "%i" places filled in order.
std::u16string Text(unsigned id, std::initializer_list<int> numbers = {});
}  // namespace korvel::dtm_vantra::diagnostics
