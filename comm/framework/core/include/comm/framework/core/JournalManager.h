#pragma once
// The in-process command journal: journals registered by listeners, the transactions that run for them,
// and the clock that times every command. The manager holds no lock; the callers of one manager
// serialise their calls. The only threads are the delivery threads of the event journals.
#include <cstdint>
#include <list>
#include <memory>

#include "comm/framework/core/JournalEvents.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "common/ParameterSet.h"
#include "common/ZubHiResTimer.h"

// The journal's stopwatch (on the monotonic clock) and whether it runs.
class CJournalTimeHandler {
 public:
  CZubHiResTimer m_Timer;
  bool m_bRunning = false;
};

class CJournal {
 public:
  CJournal() = default;
  CJournal(const CJournal&) = delete;
  CJournal& operator=(const CJournal&) = delete;
  virtual ~CJournal() = default;
  // Keeps a copy of the transaction; the kinds pass its text on.
  virtual void AddTransaction(const CTransaction& transaction);

  bool m_bActive = false;
  std::int32_t m_nKey = 0;
  std::int32_t m_nJournalId = 0;
  std::list<std::unique_ptr<CTransaction>> m_Transactions;
};

// Keeps its file name and its transactions; it writes no file.
class CFileJournal : public CJournal {
 public:
  CStdStr<WCHAR> m_sFileName;
};

class CCallbackJournal : public CJournal {
 public:
  void AddTransaction(const CTransaction& transaction) override;
  JournalCallback m_pCallback = nullptr;
};

class CEventJournal : public CJournal {
 public:
  CEventJournal() : m_pHandling(std::make_unique<CEventJournalHandling>()) {}
  void AddTransaction(const CTransaction& transaction) override;
  std::unique_ptr<CEventJournalHandling> m_pHandling;  // owned: its delivery thread ends with the journal
};

class CRunningTransaction {
 public:
  std::int32_t m_nHandle = 0;
  CTransactionEventHandler m_EventHandler;
  std::list<CJournal*> m_Journals;  // not owned
};

class CJournalManager : public CJournalManagerBase {
 public:
  CJournalManager();
  ~CJournalManager() override;

  int StopJournalTimer() override;
  int StartJournalTimer() override;
  int StartCommandTime(CJournalTime* record) override;
  int StopCommandTime(CJournalTime* record) override;
  int HasNoJournals() override { return m_Journals.empty() ? 1 : 0; }
  int StopJournal(std::int32_t journalId) override;
  std::int32_t StartEventJournal(std::int32_t key, IJournalEvents* listener) override;
  std::int32_t StartFileJournal(std::int32_t key, CStdStr<WCHAR> fileName) override;
  std::int32_t StartCallbackJournal(std::int32_t key, JournalCallback callback) override;
  std::int32_t StartTransaction(std::int32_t key, std::int32_t journalId) override;
  int StopTransaction(std::int32_t transactionHandle) override;
  int RecordCommand_VCS(std::int32_t transactionHandle, CCommandRoot* command) override;
  int RecordCommand_DCS(std::int32_t transactionHandle, CCommandRoot* command) override;
  int RecordCommand_ProtocolStack(std::int32_t transactionHandle, CCommandRoot* command) override;
  int RecordCommand_Interface(std::int32_t transactionHandle, CCommandRoot* command) override;

 private:
  // Takes the journal; 0 (dropping it) when no id is left.
  std::int32_t AddJournal(std::unique_ptr<CJournal> journal, std::int32_t key);
  CRunningTransaction* FindTransaction(std::int32_t handle) const;
  // Hands `command` to the event list of its layer in the running transaction; 0 for an unknown handle.
  int Record(std::int32_t transactionHandle, CCommandRoot* command,
             int (CTransactionEventHandler::*add)(const CCommandRoot*));

  std::unique_ptr<CJournalTimeHandler> m_pTimeHandler;
  std::list<std::unique_ptr<CJournal>> m_Journals;
  // Declared last so that running transactions, which point at journals, go first.
  std::list<std::unique_ptr<CRunningTransaction>> m_Transactions;
};

namespace korvel::comm {
// The performance counter in microseconds, low 32 bits: the journal's start and stop stamps.
std::uint32_t JournalClockMicroseconds();
}  // namespace korvel::comm
