#pragma once
// The journal of a communication model that lives in another COM object (the parent communication
// DTM's channel): every journal operation is forwarded through IJournal and IJournalTransaction, and
// recorded commands travel as the command archive in a byte BSTR.
#include "comm/framework/core/JournalInterfaces.h"
#include "comm/framework/core/JournalManagerBase.h"

class CJournalManagerWrapper : public CJournalManagerBase {
 public:
  CJournalManagerWrapper() = default;
  CJournalManagerWrapper(const CJournalManagerWrapper&) = delete;
  CJournalManagerWrapper& operator=(const CJournalManagerWrapper&) = delete;
  ~CJournalManagerWrapper() override;

  // Queries `object` for IJournal and IJournalTransaction; 1 only when both are there.
  int Attach(IUnknown* object);

  int StartCommandTime(CJournalTime* record) override;
  int StopCommandTime(CJournalTime* record) override;
  int StopJournal(std::int32_t journalId) override;
  std::int32_t StartEventJournal(std::int32_t key, IJournalEvents* listener) override;
  std::int32_t StartFileJournal(std::int32_t, CStdStr<WCHAR>) override { return 0; }
  std::int32_t StartCallbackJournal(std::int32_t, JournalCallback) override { return 0; }
  std::int32_t StartTransaction(std::int32_t key, std::int32_t journalId) override;
  int StopTransaction(std::int32_t transactionHandle) override;
  int RecordCommand_VCS(std::int32_t transactionHandle, CCommandRoot* command) override;
  int RecordCommand_DCS(std::int32_t transactionHandle, CCommandRoot* command) override;
  int RecordCommand_ProtocolStack(std::int32_t transactionHandle, CCommandRoot* command) override;
  int RecordCommand_Interface(std::int32_t transactionHandle, CCommandRoot* command) override;

 private:
  void ReleaseAll();
  using CommandDone = HRESULT (IJournalTransaction::*)(LONG, BSTR);
  int Record(CommandDone method, std::int32_t transactionHandle, CCommandRoot* command);

  IJournal* m_pJournal = nullptr;
  IJournalTransaction* m_pTransaction = nullptr;
};
