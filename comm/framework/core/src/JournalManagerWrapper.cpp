#include "comm/framework/core/JournalManagerWrapper.h"

#include "comm/framework/core/CommandBstr.h"
#include "platform/com/bstr.h"

CJournalManagerWrapper::~CJournalManagerWrapper() { ReleaseAll(); }

void CJournalManagerWrapper::ReleaseAll() {
  if (m_pJournal != nullptr) m_pJournal->Release();
  if (m_pTransaction != nullptr) m_pTransaction->Release();
  m_pJournal = nullptr;
  m_pTransaction = nullptr;
}

int CJournalManagerWrapper::Attach(IUnknown* object) {
  ReleaseAll();
  if (object == nullptr) return 0;
  if (FAILED(object->QueryInterface(&m_pJournal))) {
    m_pJournal = nullptr;
    return 0;
  }
  if (FAILED(object->QueryInterface(&m_pTransaction))) {
    m_pTransaction = nullptr;
    return 0;
  }
  return 1;
}

int CJournalManagerWrapper::StartCommandTime(CJournalTime* record) {
  if (record == nullptr || m_pTransaction == nullptr) return 0;
  ULONG start = 0, runTime = 0;
  if (FAILED(m_pTransaction->GetJournalTime(&start, &runTime))) return 0;
  record->m_dStartStamp = start;
  record->m_dRunTime = runTime;
  return 1;
}

int CJournalManagerWrapper::StopCommandTime(CJournalTime* record) {
  if (record == nullptr || m_pTransaction == nullptr) return 0;
  ULONG duration = 0;
  if (FAILED(m_pTransaction->GetCommandDuration(record->m_dStartStamp, record->m_dRunTime, &duration))) return 0;
  record->m_dDuration = duration;
  return 1;
}

int CJournalManagerWrapper::StopJournal(std::int32_t journalId) {
  return m_pJournal != nullptr && SUCCEEDED(m_pJournal->StopJournal(journalId)) ? 1 : 0;
}

std::int32_t CJournalManagerWrapper::StartEventJournal(std::int32_t, IJournalEvents* listener) {
  LONG id = 0;
  if (m_pJournal == nullptr || FAILED(m_pJournal->StartJournal(listener, &id))) return 0;
  return id;
}

std::int32_t CJournalManagerWrapper::StartTransaction(std::int32_t, std::int32_t journalId) {
  LONG handle = 0;
  if (m_pTransaction == nullptr || FAILED(m_pTransaction->StartTransaction(journalId, &handle))) return 0;
  return handle;
}

int CJournalManagerWrapper::StopTransaction(std::int32_t transactionHandle) {
  return m_pTransaction != nullptr && SUCCEEDED(m_pTransaction->StopTransaction(transactionHandle)) ? 1 : 0;
}

int CJournalManagerWrapper::Record(CommandDone method, std::int32_t transactionHandle, CCommandRoot* command) {
  if (m_pTransaction == nullptr || command == nullptr) return 0;
  const auto archive = korvel::com::CComBSTR::Adopt(korvel::comm::StoreCommandToBstr(*command));
  if (!archive) return 0;
  const HRESULT hr = (m_pTransaction->*method)(transactionHandle, archive);
  return SUCCEEDED(hr) ? 1 : 0;
}

int CJournalManagerWrapper::RecordCommand_VCS(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(&IJournalTransaction::CommandDone_VCS, transactionHandle, command);
}

int CJournalManagerWrapper::RecordCommand_DCS(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(&IJournalTransaction::CommandDone_DCS, transactionHandle, command);
}

int CJournalManagerWrapper::RecordCommand_ProtocolStack(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(&IJournalTransaction::CommandDone_ProtocolStack, transactionHandle, command);
}

int CJournalManagerWrapper::RecordCommand_Interface(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(&IJournalTransaction::CommandDone_Interface, transactionHandle, command);
}
