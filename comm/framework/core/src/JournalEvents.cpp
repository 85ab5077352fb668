#include "comm/framework/core/JournalEvents.h"

#include <thread>

#include "comm/framework/core/CommandRoot.h"
#include "common/ParameterSet.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"

using korvel::common::DeleteAllOwned;

CTransactionEventData::~CTransactionEventData() { DeleteAllOwned(m_Children); }

void CTransactionEventData::SetXml(const WCHAR* text) {
  if (text != nullptr) m_sText = text;
}

void CTransactionEventData::AdoptChildren(std::list<CTransactionEventData*>& events) {
  DeleteAllOwned(m_Children);
  for (CTransactionEventData* event : events) {
    if (event != nullptr) m_Children.push_back(event);
  }
  events.clear();
}

CXXMLFile::CElement* CTransactionEventData::WriteTree(CXXMLFile* document, CXXMLFile::CElement* parent) const {
  if (document == nullptr || parent == nullptr) return nullptr;
  CXXMLFile::CElement* record = WriteJournalRecord(document, parent);
  for (const CTransactionEventData* child : m_Children) child->WriteTree(document, record);
  return record;
}

CTransactionEventData* CTransactionEventData::CopyTree() const {
  auto* copy = new CTransactionEventData;
  copy->m_sText = m_sText;
  for (const CTransactionEventData* child : m_Children) copy->m_Children.push_back(child->CopyTree());
  return copy;
}

void CTransactionCommandEventData::SetXml(const WCHAR* text) {
  if (m_pCommand != nullptr && text != nullptr) m_pCommand->ReadJournalXmlFromDocument(text);
}

void CTransactionCommandEventData::AttachCommand(const CCommandRoot* command) {
  m_pCommand.reset();
  if (command == nullptr) return;
  m_pCommand = std::make_unique<CCommandRoot>();
  *m_pCommand = *command;
  // Secrets (passwords) never reach the journal in the clear.
  if (const CParameterInfo* info = m_pCommand->GetParameterInfo(); info != nullptr) {
    for (CParameter* parameter : info->GetParameters()) {
      if (parameter->IsSecret()) parameter->MaskValue();
    }
    for (CReturnParameter* parameter : info->GetReturnParameters()) {
      if (parameter->IsSecret()) parameter->MaskValue();
    }
  }
}

CXXMLFile::CElement* CTransactionCommandEventData::WriteJournalRecord(CXXMLFile* document,
                                                                      CXXMLFile::CElement* parent) const {
  return m_pCommand != nullptr ? m_pCommand->WriteJournalXml(parent, document, false) : nullptr;
}

CTransactionEventHandler::~CTransactionEventHandler() { Clear(); }

void CTransactionEventHandler::Clear() {
  DeleteAllOwned(m_VirtualDeviceEvents);
  DeleteAllOwned(m_DeviceEvents);
  DeleteAllOwned(m_ProtocolStackEvents);
  DeleteAllOwned(m_InterfaceEvents);
}

namespace {
// A new event of the layer's class with a copy of `command`, appended to `list`; it first adopts
// `children` when given.
template <class Event>
void AddEvent(std::list<CTransactionEventData*>& list, const CCommandRoot* command,
              std::list<CTransactionEventData*>* children) {
  auto* event = new Event;
  event->AttachCommand(command);
  if (children != nullptr) event->AdoptChildren(*children);
  list.push_back(event);
}
}  // namespace

int CTransactionEventHandler::Add_Interface(const CCommandRoot* command) {
  if (command == nullptr) return 0;
  AddEvent<CTransactionEventData_Interface>(m_InterfaceEvents, command, nullptr);
  return 1;
}

int CTransactionEventHandler::Add_ProtocolStack(const CCommandRoot* command) {
  if (command == nullptr) return 0;
  if (!m_InterfaceEvents.empty()) {
    AddEvent<CTransactionEventData_ProtocolStack>(m_ProtocolStackEvents, command, &m_InterfaceEvents);
  }
  return 1;
}

int CTransactionEventHandler::Add_DCS(const CCommandRoot* command) {
  if (command == nullptr) return 0;
  // A device command without a protocol-stack command since the last device command is dropped.
  if (!m_DeviceEvents.empty() && m_ProtocolStackEvents.empty()) return 1;
  std::list<CTransactionEventData*>* children = !m_ProtocolStackEvents.empty() ? &m_ProtocolStackEvents
                                                : !m_InterfaceEvents.empty()   ? &m_InterfaceEvents
                                                                               : nullptr;
  if (children != nullptr) AddEvent<CTransactionEventData_DCS>(m_DeviceEvents, command, children);
  return 1;
}

int CTransactionEventHandler::Add_VCS(const CCommandRoot* command) {
  if (command == nullptr) return 0;
  std::list<CTransactionEventData*>* children = !m_DeviceEvents.empty()          ? &m_DeviceEvents
                                                : !m_ProtocolStackEvents.empty() ? &m_ProtocolStackEvents
                                                : !m_InterfaceEvents.empty()     ? &m_InterfaceEvents
                                                                                 : nullptr;
  if (children != nullptr) AddEvent<CTransactionEventData_VCS>(m_VirtualDeviceEvents, command, children);
  return 1;
}

CTransactionEventData* CTransactionEventHandler::TakeRootEvent() {
  for (std::list<CTransactionEventData*>* list :
       {&m_VirtualDeviceEvents, &m_DeviceEvents, &m_ProtocolStackEvents, &m_InterfaceEvents}) {
    if (list->empty()) continue;
    CTransactionEventData* root = list->back();
    list->pop_back();
    return root;
  }
  return nullptr;
}

bool RenderTransaction(const CTransaction& transaction, CStdStr<WCHAR>& text) {
  const CTransactionEventData* root = transaction.GetRoot();
  if (root == nullptr) return false;
  CXXMLFile document;
  if (root->WriteTree(&document, document.GetRoot()) == nullptr) return false;
  return document.Write(&text);
}

CEventJournalHandlingThread::~CEventJournalHandlingThread() {
  Stop();
  // Texts left when no thread could be started still hold their listeners.
  for (const Delivery& delivery : m_Queue) {
    if (delivery.listener != nullptr) delivery.listener->Release();
  }
}

void CEventJournalHandlingThread::SetDelivery(IJournalEvents* listener, std::int32_t journalId,
                                              const CStdStr<WCHAR>& text) {
  if (listener != nullptr) listener->AddRef();
  {
    std::lock_guard<std::mutex> guard(m_QueueLock);
    m_Queue.push_back({listener, journalId, text});
  }
  // Does nothing while the thread runs: the running thread takes the text from the queue.
  Start();
}

DWORD CEventJournalHandlingThread::Run() {
  const bool comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  for (;;) {
    Delivery delivery;
    {
      std::lock_guard<std::mutex> guard(m_QueueLock);
      if (m_Queue.empty()) {
        // Cleared under the queue's lock, so a text queued after this point starts a new run.
        m_bRunning.store(FALSE);
        break;
      }
      delivery = std::move(m_Queue.front());
      m_Queue.pop_front();
    }
    if (comReady && delivery.listener != nullptr) {
      delivery.listener->CommandDone(delivery.journalId, korvel::com::CComBSTR(delivery.text));
    }
    if (delivery.listener != nullptr) delivery.listener->Release();
  }
  if (comReady) CoUninitialize();
  return 0;
}

CEventJournalHandling::~CEventJournalHandling() {
  m_Thread.Stop();
  SetListener(nullptr);
}

void CEventJournalHandling::SetListener(IJournalEvents* listener) {
  if (listener != nullptr) listener->AddRef();
  if (m_pListener != nullptr) m_pListener->Release();
  m_pListener = listener;
}

int CEventJournalHandling::Deliver(std::int32_t journalId, const CStdStr<WCHAR>& text) {
  if (m_pListener == nullptr) return 0;
  m_Thread.SetDelivery(m_pListener, journalId, text);
  return 1;
}
