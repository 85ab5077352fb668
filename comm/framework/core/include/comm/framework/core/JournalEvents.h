#pragma once
// The events of a running journal transaction. Every command recorded under the transaction becomes an
// event of its layer; an event of a higher layer adopts the pending events of the layers below it, so a
// finished transaction is a tree: a virtual-device command with the device commands it caused, each with
// its protocol-stack commands, each with the interface commands that carried them. The tree is rendered
// as journal XML text and handed to callback journals and, through a delivery thread, to the listeners
// of event journals.
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

#include "comm/framework/core/JournalInterfaces.h"
#include "common/StdString.h"
#include "common/XXMLFile.h"
#include "common/ZubThread.h"

class CCommandRoot;

// One event: a text and its owned child events. The base carries no command and writes nothing.
class CTransactionEventData {
 public:
  CTransactionEventData() = default;
  CTransactionEventData(const CTransactionEventData&) = delete;
  CTransactionEventData& operator=(const CTransactionEventData&) = delete;
  virtual ~CTransactionEventData();

  virtual void SetXml(const WCHAR* text);
  virtual void AttachCommand(const CCommandRoot*) {}
  virtual CCommandRoot* GetCommand() const { return nullptr; }
  virtual CXXMLFile::CElement* WriteJournalRecord(CXXMLFile*, CXXMLFile::CElement*) const { return nullptr; }

  // Replaces the children by the non-null events of `events`, in order; `events` is left empty.
  void AdoptChildren(std::list<CTransactionEventData*>& events);
  // This event's record under `parent`, then each child's tree under that record; the record or null.
  CXXMLFile::CElement* WriteTree(CXXMLFile* document, CXXMLFile::CElement* parent) const;
  // A copy of the text and of the whole tree of children as plain events (no commands).
  CTransactionEventData* CopyTree() const;

  const CStdStr<WCHAR>& GetText() const { return m_sText; }
  const std::list<CTransactionEventData*>& GetChildren() const { return m_Children; }

 private:
  CStdStr<WCHAR> m_sText;
  std::list<CTransactionEventData*> m_Children;  // owned
};

// An event with its own copy of the recorded command; its record is the command's "Command" element.
class CTransactionCommandEventData : public CTransactionEventData {
 public:
  // Loads the attached command from a journal XML text.
  void SetXml(const WCHAR* text) override;
  void AttachCommand(const CCommandRoot* command) override;
  // Owned by the event.
  CCommandRoot* GetCommand() const override { return m_pCommand.get(); }
  CXXMLFile::CElement* WriteJournalRecord(CXXMLFile* document, CXXMLFile::CElement* parent) const override;

 private:
  std::unique_ptr<CCommandRoot> m_pCommand;
};

class CTransactionEventData_VCS : public CTransactionCommandEventData {};
class CTransactionEventData_DCS : public CTransactionCommandEventData {};
class CTransactionEventData_ProtocolStack : public CTransactionCommandEventData {};
class CTransactionEventData_Interface : public CTransactionCommandEventData {};

// The pending events of a running transaction, one list per layer.
class CTransactionEventHandler {
 public:
  CTransactionEventHandler() = default;
  CTransactionEventHandler(const CTransactionEventHandler&) = delete;
  CTransactionEventHandler& operator=(const CTransactionEventHandler&) = delete;
  virtual ~CTransactionEventHandler();

  // 0 for a null command, else 1 (also when the rules drop the event).
  int Add_VCS(const CCommandRoot* command);
  int Add_DCS(const CCommandRoot* command);
  int Add_ProtocolStack(const CCommandRoot* command);
  int Add_Interface(const CCommandRoot* command);

  // Removes and returns the last event of the highest layer that has one; null when all are empty.
  CTransactionEventData* TakeRootEvent();
  void Clear();

 private:
  std::list<CTransactionEventData*> m_VirtualDeviceEvents;
  std::list<CTransactionEventData*> m_DeviceEvents;
  std::list<CTransactionEventData*> m_ProtocolStackEvents;
  std::list<CTransactionEventData*> m_InterfaceEvents;
};

// One finished transaction: its root event and the tree below it.
class CTransaction {
 public:
  // Takes ownership of `root`.
  explicit CTransaction(CTransactionEventData* root = nullptr) : m_pRoot(root) {}
  // The copy holds plain copies of the events (texts and children, no commands).
  CTransaction(const CTransaction& other) : m_pRoot(other.m_pRoot != nullptr ? other.m_pRoot->CopyTree() : nullptr) {}
  CTransaction& operator=(const CTransaction&) = delete;
  ~CTransaction() = default;

  const CTransactionEventData* GetRoot() const { return m_pRoot.get(); }

 private:
  std::unique_ptr<CTransactionEventData> m_pRoot;
};

// The journal XML text of a transaction; false when there is no root event or it carries no command.
bool RenderTransaction(const CTransaction& transaction, CStdStr<WCHAR>& text);

// The worker that hands journal texts to a listener through IJournalEvents::CommandDone. Every text
// given to it is delivered, in the order given: texts that arrive while a delivery runs wait in a queue.
class CEventJournalHandlingThread : public CZubThread {
 public:
  ~CEventJournalHandlingThread() override;
  // Queues one delivery (the listener is held until it has been called) and starts the thread.
  void SetDelivery(IJournalEvents* listener, std::int32_t journalId, const CStdStr<WCHAR>& text);

 protected:
  DWORD Run() override;

 private:
  struct Delivery {
    IJournalEvents* listener;
    std::int32_t journalId;
    CStdStr<WCHAR> text;
  };
  std::mutex m_QueueLock;
  std::deque<Delivery> m_Queue;
};

// The delivery of one event journal: its listener (a reference held) and the delivery thread.
class CEventJournalHandling {
 public:
  CEventJournalHandling() = default;
  CEventJournalHandling(const CEventJournalHandling&) = delete;
  CEventJournalHandling& operator=(const CEventJournalHandling&) = delete;
  // Waits until every queued text has been delivered, then releases the listener.
  virtual ~CEventJournalHandling();

  void SetListener(IJournalEvents* listener);
  IJournalEvents* GetListener() const { return m_pListener; }
  // 0 without a listener; otherwise queues the text for the delivery thread and returns 1.
  int Deliver(std::int32_t journalId, const CStdStr<WCHAR>& text);

 private:
  IJournalEvents* m_pListener = nullptr;
  CEventJournalHandlingThread m_Thread;
};
