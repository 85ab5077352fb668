#include "controls/recorder/RecorderThreads.h"

#include <mutex>

#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/RecorderMessages.h"
#include "controls/recorder/RecorderViewModel.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "platform/com/oleauto.h"

using namespace korvel::recorder;

bool CRecorderThreadBase::StartOnce() {
  if (m_bRunning.load()) return false;
  // A body that ended by itself leaves its thread to be joined before the next run.
  Stop();
  if (m_pControl != nullptr) m_pControl->OnRecordingStarted();
  return Start() != 0;
}

void CRecorderThreadBase::StopIfRunning() {
  if (IsRunning()) Stop();
}

bool CRecorderThreadBase::WriteControl(WORD value) {
  CParameterViewConnectionManager* connections = m_pControl->GetConnectionManager();
  if (connections == nullptr || !m_pControl->IsOnlineNow()) return false;
  const BYTE bytes[2] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>(value >> 8)};
  ULONG errorCode = 0;
  return connections->WriteObject(kRecorderControlObject, 0, bytes, 2, &errorCode, false);
}

bool CRecorderThreadBase::PollRecorderStatus() {
  bool result = true;
  bool finished = false;
  while (Running() && !finished) {
    CParameterViewConnectionManager* connections = m_pControl->GetConnectionManager();
    if (!m_pControl->IsOnlineNow() || connections == nullptr) break;
    BYTE bytes[2] = {0, 0};
    ULONG errorCode = 0;
    if (!connections->ReadObject(kRecorderStatusObject, 0, bytes, 2, &errorCode, false)) return false;
    if (!Running()) break;
    const auto status = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    CRecorderViewModel* view = m_pControl->GetRecorderView();
    if (status != (m_pControl->GetLastRecorderStatus() & 0xFFFF)) {
      m_pControl->SetLastRecorderStatus(status);
      if (view != nullptr) {
        view->SetStatusSlot(m_pControl->GetLastRecorderStatus());
        view->Post(kRecorderUpdate, 1, 0);
      }
    }
    finished = (status & kStatusAcquiring) == 0;
    if (!Running()) break;
    if (m_pControl->IsOnlineNow() && view != nullptr && !view->ReadRecordedData()) return false;
    if (!Running()) break;
    if (view != nullptr) {
      view->SetStatusSlot(m_pControl->GetLastRecorderStatus());
      view->Post(kRecorderUpdate, 1, 1);
    }
    WaitFor(finished ? kFinishedPause : kPollPeriod);
  }
  return result;
}

void CRecorderThreadBase::PostFinalStatus() {
  CRecorderViewModel* view = m_pControl != nullptr ? m_pControl->GetRecorderView() : nullptr;
  if (view == nullptr) return;
  view->SetStatusSlot(m_pControl->GetLastRecorderStatus());
  view->Post(kRecorderUpdate, 1, 1);
}

bool CContinuousModeThread::SaveRecorderParameters() {
  CRecorderViewModel* view = m_pControl->GetRecorderView();
  CParameterViewConnectionManager* connections = m_pControl->GetConnectionManager();
  if (view == nullptr || connections == nullptr) return false;
  korvel::CLockGuard guard(view->DataLock());
  CDataRecorder* recorder = view->GetCurrentRecorder();
  if (recorder == nullptr) return false;
  std::vector<CParameterEntry*> collected;
  recorder->CollectTriggerConditionEntries(collected);
  if (CRecorderBuffer* buffer = recorder->GetBuffer()) {
    if (CParameterEntry* ratio = buffer->Get(CRecorderBuffer::kPrecedingSamplesRatio).GetEntry())
      collected.push_back(ratio);
  }
  auto& backup = m_pControl->GetParameterBackup();
  backup.clear();
  for (CParameterEntry* entry : collected) {
    std::unique_ptr<CParameterEntry> copy(static_cast<CParameterEntry*>(entry->Clone()));
    if (!copy) return false;
    backup.push_back(std::move(copy));
  }
  return connections->WriteParameters(collected);
}

DWORD CContinuousModeThread::Run() {
  if (m_pControl == nullptr) {
    m_bRunning.store(FALSE);
    return 0;
  }
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (com && Running() && m_pControl->IsOnlineNow() && SaveRecorderParameters()) {
    while (Running()) {
      // A failed start or poll (the control went offline, the controller does not answer) waits one poll
      // period before the next cycle rather than calling the DTM as fast as it can.
      if (!WriteControl(kRecorderStartNow) || !PollRecorderStatus()) WaitFor(kPollPeriod);
    }
  }
  PostFinalStatus();
  if (com) CoUninitialize();
  m_bRunning.store(FALSE);
  return 0;
}

DWORD CSingleTriggerModeThread::Run() {
  if (m_pControl == nullptr) {
    m_bRunning.store(FALSE);
    return 0;
  }
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (com && m_pControl->GetConnectionManager() != nullptr && WriteControl(kRecorderStartOnTrigger)) {
    PollRecorderStatus();
  }
  PostFinalStatus();
  if (com) CoUninitialize();
  m_bRunning.store(FALSE);
  return 0;
}
