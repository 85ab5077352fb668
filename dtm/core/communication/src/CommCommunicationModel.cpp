#include "dtm/core/communication/CommCommunicationModel.h"

#include "comm/framework/core/JournalInterfaces.h"
#include "comm/framework/core/JournalManager.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "common/FileVersion.h"
#include "common/XmlReader.h"
#include "platform/system/folders.h"

CDtmCommCommunicationModel::CDtmCommCommunicationModel(const CDtmDeviceType* deviceType) : m_pDeviceType(deviceType) {}

bool CDtmCommCommunicationModel::WriteCommunicationSettings(CXmlReader* writer) {
  if (writer == nullptr) return false;
  if (m_sTracingFile.empty()) return true;
  if (!writer->AddElement(u"Communication")) return false;
  const bool written = writer->AddElementWithText(u"TracingFile", m_sTracingFile);
  writer->GotoParent();
  return written;
}

bool CDtmCommCommunicationModel::ReadCommunicationSettings(CXmlReader* reader) {
  if (reader == nullptr) return false;
  if (!reader->GotoChild(u"Communication")) return true;
  CStdStr<WCHAR> path;
  if (!reader->ReadElementText(u"TracingFile", 0, path)) path.clear();
  m_sTracingFile = path;
  reader->GotoParent();
  return true;
}

CProtocolStackManager* CDtmCommCommunicationModel::GetInProcessManager() const {
  return dynamic_cast<CProtocolStackManager*>(m_pManager.get());
}

bool CDtmCommCommunicationModel::GetProxyProgId(CStdStr<WCHAR>* progId) const {
  if (progId == nullptr) return false;
  *progId = m_sProxyProgId;
  return true;
}

bool CDtmCommCommunicationModel::SetProxyProgId(const CStdStr<WCHAR>& progId) {
  m_sProxyProgId = progId;
  return true;
}

void CDtmCommCommunicationModel::StartTracing(std::uint32_t handle) {
  auto* manager = dynamic_cast<CProtocolStackManager*>(m_pManager.get());
  if (manager != nullptr && !m_sTracingFile.empty()) manager->StartDataTracing(handle, m_sTracingFile, nullptr);
}

void CDtmCommCommunicationModel::StopTracing(std::uint32_t handle) {
  auto* manager = dynamic_cast<CProtocolStackManager*>(m_pManager.get());
  if (manager != nullptr) manager->StopDataTracing(handle, nullptr);
}

CDtmCommCommunicationModel::LayerWalk CDtmCommCommunicationModel::WalkPhysicalLayers(const CDtmDeviceType* deviceType,
                                                                                     const DeclareLayer& declare) {
  if (deviceType == nullptr || deviceType->GetBusCategories() == nullptr) return LayerWalk::kNoList;
  for (const auto& category : deviceType->GetBusCategories()->GetCategories()) {
    const CStdStr<WCHAR> stack = category->GetBusCategoryName();
    if (stack.empty() || category->GetPhysicalLayers().empty()) return LayerWalk::kFailed;
    for (const auto& layer : category->GetPhysicalLayers()) {
      const CStdStr<WCHAR> text = layer->GetName();
      if (text.empty()) return LayerWalk::kFailed;
      const std::size_t blank = text.find(u' ');
      const CStdStr<WCHAR> interfaceName = blank == CStdStr<WCHAR>::npos ? text : CStdStr<WCHAR>(text.substr(0, blank));
      const CStdStr<WCHAR> filter =
          blank == CStdStr<WCHAR>::npos ? CStdStr<WCHAR>() : CStdStr<WCHAR>(text.substr(blank + 1));
      if (!declare(stack, interfaceName, filter)) return LayerWalk::kFailed;
    }
  }
  return LayerWalk::kDone;
}

bool CDtmCommCommunicationModel::DeclarePhysicalLayers() {
  auto* manager = dynamic_cast<CProtocolStackManager*>(m_pManager.get());
  if (manager == nullptr) return false;
  return WalkPhysicalLayers(m_pDeviceType, [&](const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                               const CStdStr<WCHAR>& filter) {
           return filter.empty() ? manager->AddInterfaceToOpenStack(stack, interfaceName, nullptr)
                                 : manager->AddInterfaceDeviceToOpenStack(stack, interfaceName, filter, nullptr);
         }) == LayerWalk::kDone;
}

// --- journal ------------------------------------------------------------------------------------------

bool CDtmCommCommunicationModel::EnsureJournalManager() {
  if (m_pJournalManager) return true;
  m_pJournalManager = std::make_unique<CJournalManager>();
  return true;
}

bool CDtmCommCommunicationModel::DeleteJournalManager() {
  m_pJournalManager.reset();
  return true;
}

bool CDtmCommCommunicationModel::StartJournal(IUnknown* sink, std::uint32_t handle, std::int32_t* journalId) {
  if (sink == nullptr || journalId == nullptr || !EnsureJournalManager()) return false;
  IJournalEvents* events = nullptr;
  if (FAILED(sink->QueryInterface(IID_IJournalEvents, reinterpret_cast<void**>(&events))) || events == nullptr) {
    return false;
  }
  std::int32_t id = 0;
  // A manager that takes the journal manager for the handle records its commands there; the in-process
  // manager has no journal of its own for a handle it refuses.
  if (m_pManager != nullptr && m_pManager->InitJournalManager(handle, m_pJournalManager.get())) {
    id = m_pJournalManager->StartEventJournal(static_cast<std::int32_t>(handle), events);
  }
  events->Release();
  if (id == 0) return false;
  m_pJournalManager->StartJournalTimer();
  *journalId = id;
  return true;
}

bool CDtmCommCommunicationModel::StopJournal(std::uint32_t handle, std::int32_t journalId) {
  if (!m_pJournalManager || !m_pJournalManager->StopJournal(journalId)) return false;
  if (!m_pJournalManager->HasNoJournals()) return true;
  m_pJournalManager->StopJournalTimer();
  if (m_pManager == nullptr || m_pManager->ResetJournalManager(handle)) DeleteJournalManager();
  return true;
}

bool CDtmCommCommunicationModel::ReadModuleDriverInfo(const CStdStr<WCHAR>& originalFilename, CStdStr<WCHAR>* name,
                                                      CStdStr<WCHAR>* version) {
  if (name == nullptr || version == nullptr) return false;
  const CStdStr<WCHAR> path = Utf8ToWide(CStdStr<char>(korvel::system::OwnModulePath()));
  const CStdStr<WCHAR> original = path.empty() ? CStdStr<WCHAR>() : GetFileOriginalFilename(path);
  *name = CompareNoCase(original, originalFilename) == 0 ? GetFileProductName(path) : CStdStr<WCHAR>();
  if (name->empty()) return false;
  *version = GetFileVersionNumber(path);
  return !version->empty();
}
