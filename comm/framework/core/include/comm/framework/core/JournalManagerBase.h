#pragma once
// The journal interface through which every executed command is timed and recorded, and through which
// journals and transactions are started and stopped. Ids and handles are the smallest positive number
// not in use; 0 names none.
#include <cstdint>

#include "common/StdString.h"

class CCommandRoot;
class CJournalTime;
struct IJournalEvents;

// The callback of a callback journal: the journal id and the journal XML text (zero-terminated UTF-16),
// valid only during the call.
using JournalCallback = void (*)(std::int32_t journalId, const WCHAR* journalXml);

class CJournalManagerBase {
 public:
  virtual int StopJournalTimer() { return 0; }
  virtual int StartJournalTimer() { return 0; }
  virtual int StartCommandTime(CJournalTime*) { return 0; }
  virtual int StopCommandTime(CJournalTime*) { return 0; }
  virtual int HasNoJournals() { return 0; }
  virtual int StopJournal(std::int32_t journalId) = 0;
  virtual std::int32_t StartEventJournal(std::int32_t key, IJournalEvents* listener) = 0;
  virtual std::int32_t StartFileJournal(std::int32_t key, CStdStr<WCHAR> fileName) = 0;
  virtual std::int32_t StartCallbackJournal(std::int32_t key, JournalCallback callback) = 0;
  virtual std::int32_t StartTransaction(std::int32_t, std::int32_t) { return 0; }
  virtual int StopTransaction(std::int32_t) { return 0; }
  virtual int RecordCommand_VCS(std::int32_t, CCommandRoot*) { return 0; }
  virtual int RecordCommandXml_VCS(std::int32_t, CStdStr<WCHAR>) { return 0; }
  virtual int RecordCommand_DCS(std::int32_t, CCommandRoot*) { return 0; }
  virtual int RecordCommandXml_DCS(std::int32_t, CStdStr<WCHAR>) { return 0; }
  virtual int RecordCommand_ProtocolStack(std::int32_t, CCommandRoot*) { return 0; }
  virtual int RecordCommandXml_ProtocolStack(std::int32_t, CStdStr<WCHAR>) { return 0; }
  virtual int RecordCommand_Interface(std::int32_t, CCommandRoot*) { return 0; }
  virtual int RecordCommandXml_Interface(std::int32_t, CStdStr<WCHAR>) { return 0; }
  virtual ~CJournalManagerBase() = default;

  // Records `command` under `transactionHandle` by its layer code; 0 for a code without a journal layer.
  int RecordCommand(CCommandRoot* command, std::int32_t transactionHandle, std::uint32_t layerCode);
};
