#include "dtm/vantra/diagnostics/Diagnostics.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

// --- failures -------------------------------------------------------------------------------------------

CDiagnosticsFailure::CDiagnosticsFailure(std::u16string cause, std::u16string prompt, std::u16string action,
                                         bool selectable, bool restart, bool continueAfter)
    : m_sCause(std::move(cause)),
      m_sPrompt(std::move(prompt)),
      m_sAction(std::move(action)),
      m_bSelectable(selectable),
      m_bRestart(restart),
      m_bContinue(continueAfter) {}

bool CDiagnosticsFailure::SetCorrection(CDiagnosticsData* data, std::uint16_t index, std::uint16_t subIndex, int kind) {
  CParameterEntry* entry = data != nullptr ? data->FindEntry(index, subIndex) : nullptr;
  if (entry == nullptr) return false;
  m_pData = data;
  m_pEntry = entry;
  m_nKind = kind;
  return true;
}

bool CDiagnosticsFailure::Apply(int& continueFlag) {
  continueFlag = m_bContinue ? 1 : 0;
  if (!m_bSelected || m_pEntry == nullptr) return true;
  if (m_nKind == -2) return m_pData->WriteEntry(m_pEntry);
  if (m_nKind == 0 || m_nKind == 1 || m_nKind == 2 || m_nKind == 4) return m_pData->ModifyEntry(m_pEntry, m_nKind);
  return false;
}

bool CDiagnosticsFailure::StoreCurrentValue() {
  if (m_pData == nullptr || m_pEntry == nullptr) return false;
  int decimals = 0;
  if (m_pEntry->GetUnitDecimalPlaces(decimals) && decimals > 0) return m_pEntry->GetValueAsDouble(m_dValue);
  return m_pEntry->GetValue(m_nValue);
}

// --- experiments ----------------------------------------------------------------------------------------

bool CDiagnosticsExperiment::WriteInteger(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
  CParameterEntry* entry = m_pData != nullptr ? m_pData->FindEntry(index, subIndex) : nullptr;
  if (entry == nullptr) return false;
  entry->SetValue(value);
  return m_pData->WriteEntry(entry);
}

bool CDiagnosticsExperiment::ReadInteger(std::uint16_t index, std::uint8_t subIndex, std::int64_t& out) {
  CParameterEntry* entry = m_pData != nullptr ? m_pData->FindEntry(index, subIndex) : nullptr;
  if (entry == nullptr || !m_pData->ReadEntry(entry)) return false;
  return entry->GetValue(out);
}

bool CDiagnosticsExperiment::SetDiagnosticMode(bool on, bool retry) {
  const bool written = WriteInteger(0x2000, 0, on ? 1 : 0);
  if (written && on && m_pData->CheckDisableState(false)) {
    // The controller did not leave its disable state: once more, then give up with the unrecoverable code.
    if (retry) {
      SetDiagnosticMode(on, false);
    } else {
      m_pData->Notify(kNotifyUnrecoverable);
    }
  }
  return written;
}

bool CDiagnosticsExperiment::SetCommutationStep(std::int64_t step) { return WriteInteger(0x3005, 2, step); }

bool CDiagnosticsExperiment::AlignRotor() {
  for (std::int64_t step = 3; step >= 1; --step) {
    if (!SetCommutationStep(step)) return false;
    Wait(1000);
    if (m_bAbort.load()) return false;
  }
  return true;
}

bool CDiagnosticsExperiment::SelectBemfChannel(std::int64_t channel) { return WriteInteger(0x3402, 3, channel); }

bool CDiagnosticsExperiment::ReadBemf(std::int64_t& out) { return ReadInteger(0x3402, 1, out); }

bool CDiagnosticsExperiment::ReadHallState(std::int64_t& out) { return ReadInteger(0x3005, 1, out); }

bool CDiagnosticsExperiment::ReadCurrent(std::uint8_t subIndex, double& out) {
  CParameterEntry* entry = m_pData != nullptr ? m_pData->FindEntry(0x3401, subIndex) : nullptr;
  if (entry == nullptr || !m_pData->ReadEntry(entry)) return false;
  return entry->GetValueAsDouble(out);
}

bool CDiagnosticsExperiment::SetDiagnosticSetValue(double value) {
  CParameterEntry* entry = m_pData != nullptr ? m_pData->FindEntry(0x4141, 3) : nullptr;
  if (entry == nullptr) return false;
  if (!entry->SetValueDouble(value)) {
    double minimum = 0.0, maximum = 0.0;
    entry->GetRange(minimum, maximum);
    entry->SetValueDouble(value >= 0.0 ? maximum : minimum);
  }
  return m_pData->WriteEntry(entry);
}

// --- tests ----------------------------------------------------------------------------------------------

CDiagnosticsTest::CDiagnosticsTest(std::u16string name, CDiagnosticsExperiment* experiment, CDiagnosticsData* data)
    : m_sName(std::move(name)), m_pExperiment(experiment), m_pData(data) {}

void CDiagnosticsTest::NotifyStarted() {
  if (m_pData != nullptr) m_pData->Notify(kNotifyTestStarted);
}

void CDiagnosticsTest::NotifyFinished() {
  if (m_pData != nullptr) m_pData->Notify(kNotifyTestEnded);
}

bool CDiagnosticsTest::Execute(int& continueFlag) {
  m_nState.store(kRunning);
  NotifyStarted();
  bool result = false;
  if (!m_bAbort.load() && m_nDetectedCase >= 0) result = ApplySelectedActions(continueFlag);
  if (!m_bAbort.load() && continueFlag != 0 && m_pExperiment != nullptr && m_pExperiment->Run() && !m_bAbort.load()) {
    result = Evaluate();
  }
  return FinishExecute(result);
}

bool CDiagnosticsTest::FinishExecute(bool result) {
  if (m_bAbort.exchange(false)) {
    m_nState.store(kNotRun);
    if (m_pExperiment != nullptr) m_pExperiment->SetValid(false);
    result = true;
  }
  NotifyFinished();
  return result;
}

bool CDiagnosticsTest::ApplySelectedActions(int& continueFlag) {
  const CFailureCase* detected = GetDetectedCase();
  if (detected == nullptr || detected->empty()) return true;
  bool result = true;
  for (const auto& failure : *detected) {
    if (failure->IsSelected()) result = failure->Apply(continueFlag);
  }
  return result;
}

void CDiagnosticsTest::Stop() {
  m_bAbort.store(true);
  if (m_pExperiment != nullptr) m_pExperiment->Abort();
}

void CDiagnosticsTest::Reset() {
  m_nState.store(kNotRun);
  if (m_pExperiment != nullptr) m_pExperiment->SetValid(false);
}

bool CDiagnosticsTest::GetRestartRequest() const {
  const CFailureCase* detected = GetDetectedCase();
  if (m_nState.load() != kFailed || detected == nullptr) return false;
  bool restart = false;
  for (const auto& failure : *detected) {
    if (failure->IsSelected()) restart = failure->IsRestart();
  }
  return restart;
}

const CFailureCase* CDiagnosticsTest::GetDetectedCase() const {
  const int detected = m_nDetectedCase.load();
  if (detected < 0 || static_cast<std::size_t>(detected) >= m_Cases.size()) return nullptr;
  return &m_Cases[static_cast<std::size_t>(detected)];
}

bool CDiagnosticsTest::Pass() {
  m_nDetectedCase.store(-1);
  m_nState.store(kPassed);
  if (m_pExperiment != nullptr) m_pExperiment->SetValid(true);
  return true;
}

bool CDiagnosticsTest::Fail(int detectedCase) {
  m_nDetectedCase.store(detectedCase);
  m_nState.store(kFailed);
  if (m_pExperiment != nullptr) m_pExperiment->SetValid(false);
  return false;
}

// --- units ----------------------------------------------------------------------------------------------

CDiagnosticsUnit::~CDiagnosticsUnit() {
  // The tests point at the experiments: the experiments go first, as the tests never use them again.
  m_Experiments.clear();
  m_Tests.clear();
}

bool CDiagnosticsUnit::Initialize(CDiagnosticsData* data) {
  if (data == nullptr) return false;
  return CreateExperiments(data) && CreateTests(data);
}

CDiagnosticsTest* CDiagnosticsUnit::GetCurrentTest() {
  korvel::CLockGuard<korvel::CMutex> guard(m_Lock);
  return m_nCurrentTest < m_Tests.size() ? m_Tests[m_nCurrentTest].get() : nullptr;
}

void CDiagnosticsUnit::Stop() {
  korvel::CLockGuard<korvel::CMutex> guard(m_Lock);
  m_bStop.store(true);
  if (m_nCurrentTest < m_Tests.size()) m_Tests[m_nCurrentTest]->Stop();
}

bool CDiagnosticsUnit::RunTests(int& continueFlag) {
  m_nState.store(CDiagnosticsTest::kRunning);
  bool result = true;
  for (;;) {
    CDiagnosticsTest* test = nullptr;
    {
      korvel::CLockGuard<korvel::CMutex> guard(m_Lock);
      if (m_nCurrentTest >= m_Tests.size()) break;
      test = m_Tests[m_nCurrentTest].get();
    }
    if (m_bStop.load() || continueFlag == 0) break;
    if (test->GetRestartRequest()) {
      for (const auto& each : m_Tests) each->Reset();
      korvel::CLockGuard<korvel::CMutex> guard(m_Lock);
      m_nCurrentTest = 0;
      test = m_Tests.front().get();
    }
    result = test->Execute(continueFlag);
    if (!result) break;
    if (!m_bStop.load() && continueFlag != 0) {
      korvel::CLockGuard<korvel::CMutex> guard(m_Lock);
      ++m_nCurrentTest;
    }
  }
  if (m_bStop.exchange(false)) {
    m_nState.store(CDiagnosticsTest::kNotRun);
  } else if (result && continueFlag != 0) {
    m_nState.store(CDiagnosticsTest::kPassed);
  } else {
    m_nState.store(CDiagnosticsTest::kFailed);
  }
  return result;
}
