#include "comm/framework/core/JournalManager.h"

#include "comm/framework/core/CommandRoot.h"
#include "common/ParameterSet.h"

namespace korvel::comm {

namespace {
// Ids and handles: the smallest positive number that no element uses; 0 when none is left below 0x7FFFFFFF.
template <class Item, class IdOf>
std::int32_t AllocateId(const std::list<std::unique_ptr<Item>>& items, IdOf idOf) {
  for (std::int32_t candidate = 1; candidate < 0x7FFFFFFF; ++candidate) {
    bool used = false;
    for (const auto& item : items) {
      if (idOf(item.get()) == candidate) {
        used = true;
        break;
      }
    }
    if (!used) return candidate;
  }
  return 0;
}
}  // namespace

}  // namespace korvel::comm

void CJournal::AddTransaction(const CTransaction& transaction) {
  m_Transactions.push_back(std::make_unique<CTransaction>(transaction));
}

void CCallbackJournal::AddTransaction(const CTransaction& transaction) {
  CJournal::AddTransaction(transaction);
  CStdStr<WCHAR> text;
  if (m_pCallback != nullptr && RenderTransaction(transaction, text)) m_pCallback(m_nJournalId, text.c_str());
}

void CEventJournal::AddTransaction(const CTransaction& transaction) {
  CJournal::AddTransaction(transaction);
  CStdStr<WCHAR> text;
  if (m_pHandling != nullptr && m_pHandling->GetListener() != nullptr && RenderTransaction(transaction, text)) {
    m_pHandling->Deliver(m_nJournalId, text);
  }
}

CJournalManager::CJournalManager() : m_pTimeHandler(std::make_unique<CJournalTimeHandler>()) {}

CJournalManager::~CJournalManager() {
  // Running transactions end undelivered; event journals stop their delivery threads.
  m_Transactions.clear();
  m_Journals.clear();
}

int CJournalManager::StartJournalTimer() {
  if (m_pTimeHandler == nullptr) return 0;
  if (!m_pTimeHandler->m_bRunning) {
    m_pTimeHandler->m_Timer.Start();
    m_pTimeHandler->m_bRunning = true;
  }
  return 1;
}

int CJournalManager::StopJournalTimer() {
  if (m_pTimeHandler == nullptr) return 0;
  m_pTimeHandler->m_Timer.Reset();
  m_pTimeHandler->m_bRunning = false;
  return 1;
}

int CJournalManager::StartCommandTime(CJournalTime* record) {
  if (record == nullptr || m_pTimeHandler == nullptr || !m_pTimeHandler->m_bRunning) return 0;
  record->m_dStartStamp = korvel::comm::JournalClockMicroseconds();
  record->m_dDuration = 0;
  record->m_dRunTime =
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_pTimeHandler->m_Timer.ElapsedMicroseconds()));
  return 1;
}

int CJournalManager::StopCommandTime(CJournalTime* record) {
  if (record == nullptr || m_pTimeHandler == nullptr || !m_pTimeHandler->m_bRunning) return 0;
  // Unsigned arithmetic keeps the true duration across a wrap of the 32-bit stamp.
  record->m_dDuration = korvel::comm::JournalClockMicroseconds() - record->m_dStartStamp;
  return 1;
}

std::int32_t CJournalManager::AddJournal(std::unique_ptr<CJournal> journal, std::int32_t key) {
  const std::int32_t id = korvel::comm::AllocateId(m_Journals, [](const CJournal* j) { return j->m_nJournalId; });
  if (id == 0) return 0;
  journal->m_nKey = key;
  journal->m_nJournalId = id;
  journal->m_bActive = true;
  m_Journals.push_back(std::move(journal));
  return id;
}

std::int32_t CJournalManager::StartEventJournal(std::int32_t key, IJournalEvents* listener) {
  auto journal = std::make_unique<CEventJournal>();
  journal->m_pHandling->SetListener(listener);
  return AddJournal(std::move(journal), key);
}

std::int32_t CJournalManager::StartFileJournal(std::int32_t key, CStdStr<WCHAR> fileName) {
  auto journal = std::make_unique<CFileJournal>();
  journal->m_sFileName = std::move(fileName);
  return AddJournal(std::move(journal), key);
}

std::int32_t CJournalManager::StartCallbackJournal(std::int32_t key, JournalCallback callback) {
  auto journal = std::make_unique<CCallbackJournal>();
  journal->m_pCallback = callback;
  return AddJournal(std::move(journal), key);
}

int CJournalManager::StopJournal(std::int32_t journalId) {
  for (const auto& transaction : m_Transactions) {
    for (const CJournal* journal : transaction->m_Journals) {
      if (journal->m_nJournalId == journalId) return 0;
    }
  }
  for (auto it = m_Journals.begin(); it != m_Journals.end(); ++it) {
    if ((*it)->m_nJournalId != journalId) continue;
    (*it)->m_bActive = false;
    m_Journals.erase(it);
    return 1;
  }
  return 0;
}

std::int32_t CJournalManager::StartTransaction(std::int32_t key, std::int32_t journalId) {
  const std::int32_t handle =
      korvel::comm::AllocateId(m_Transactions, [](const CRunningTransaction* t) { return t->m_nHandle; });
  if (handle == 0) return 0;
  auto transaction = std::make_unique<CRunningTransaction>();
  transaction->m_nHandle = handle;
  for (const auto& journal : m_Journals) {
    if (journal->m_nKey == key && journal->m_nJournalId == journalId) transaction->m_Journals.push_back(journal.get());
  }
  if (transaction->m_Journals.empty()) return 0;
  m_Transactions.push_back(std::move(transaction));
  return handle;
}

CRunningTransaction* CJournalManager::FindTransaction(std::int32_t handle) const {
  for (const auto& transaction : m_Transactions) {
    if (transaction->m_nHandle == handle) return transaction.get();
  }
  return nullptr;
}

int CJournalManager::StopTransaction(std::int32_t transactionHandle) {
  CRunningTransaction* running = FindTransaction(transactionHandle);
  if (running == nullptr) return 0;
  if (CTransactionEventData* root = running->m_EventHandler.TakeRootEvent()) {
    const CTransaction transaction(root);
    for (CJournal* journal : running->m_Journals) journal->AddTransaction(transaction);
  }
  m_Transactions.remove_if([running](const auto& transaction) { return transaction.get() == running; });
  return 1;
}

int CJournalManager::Record(std::int32_t transactionHandle, CCommandRoot* command,
                            int (CTransactionEventHandler::*add)(const CCommandRoot*)) {
  CRunningTransaction* running = FindTransaction(transactionHandle);
  return running != nullptr ? (running->m_EventHandler.*add)(command) : 0;
}

int CJournalManager::RecordCommand_VCS(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(transactionHandle, command, &CTransactionEventHandler::Add_VCS);
}

int CJournalManager::RecordCommand_DCS(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(transactionHandle, command, &CTransactionEventHandler::Add_DCS);
}

int CJournalManager::RecordCommand_ProtocolStack(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(transactionHandle, command, &CTransactionEventHandler::Add_ProtocolStack);
}

int CJournalManager::RecordCommand_Interface(std::int32_t transactionHandle, CCommandRoot* command) {
  return Record(transactionHandle, command, &CTransactionEventHandler::Add_Interface);
}
