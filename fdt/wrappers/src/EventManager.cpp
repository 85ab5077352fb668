#include "fdt/wrappers/EventManager.h"

#include <algorithm>

#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/ui/app.h"

namespace {

// The pause between two looks at the event lists.
constexpr DWORD kPollInterval = 10;

template <class T>
bool AddOnce(std::vector<T*>& list, T* entry) {
  if (entry && std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
  return true;
}

template <class T>
bool RemoveEntry(std::vector<T*>& list, const T* entry) {
  const auto found = std::find(list.begin(), list.end(), entry);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

bool SameKey(const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) { return CompareNoCase(a, b) == 0; }

}  // namespace

CEventManager::CEventManager(korvel::system::Clock& clock) : m_pClock(&clock) {}
CEventManager::~CEventManager() = default;

void CEventManager::RaiseEvent(EventKind kind, bool result, const CStdStr<WCHAR>& key) {
  std::vector<CDtmGuiWrapper*> ended;
  {
    std::lock_guard guard(m_Lock);
    auto& events = m_Events[kind];
    const auto found =
        std::find_if(events.begin(), events.end(), [&](const CDtmEvent& event) { return SameKey(event.m_sKey, key); });
    if (found != events.end()) {
      found->m_bResult = result;
    } else {
      events.push_back({key, result});
    }
    // The application instances of the invoke id have ended.
    if (kind == kApplicationClosed) {
      for (auto it = m_Applications.begin(); it != m_Applications.end();) {
        if (SameKey((*it)->GetInvokeId(), key)) {
          ended.push_back(*it);
          it = m_Applications.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  for (CDtmGuiWrapper* application : ended) application->OnApplicationClosed();
}

void CEventManager::RaisePreparedToRelease(bool result, const CStdStr<WCHAR>& systemTag) {
  RaiseEvent(kPreparedToRelease, result, systemTag);
}

void CEventManager::RaisePreparedToReleaseCommunication(bool result, const CStdStr<WCHAR>& systemTag) {
  RaiseEvent(kPreparedToReleaseCommunication, result, systemTag);
}

void CEventManager::RaiseInvokeFunctionFinished(bool result, const CStdStr<WCHAR>& invokeId) {
  RaiseEvent(kInvokeFunctionFinished, result, invokeId);
}

void CEventManager::RaiseApplicationClosed(bool result, const CStdStr<WCHAR>& invokeId) {
  RaiseEvent(kApplicationClosed, result, invokeId);
}

void CEventManager::RaisePrivateParameterChanged(const CStdStr<WCHAR>& systemTag) {
  RaiseEvent(kPrivateParameterChanged, true, systemTag);
}

bool CEventManager::CloseActiveXControl(const CStdStr<WCHAR>& invokeId) {
  CDtmGuiWrapper* control = nullptr;
  {
    std::lock_guard guard(m_Lock);
    const auto found = std::find_if(m_ActiveXControls.begin(), m_ActiveXControls.end(),
                                    [&](CDtmGuiWrapper* wrapper) { return SameKey(wrapper->GetInvokeId(), invokeId); });
    if (found == m_ActiveXControls.end()) return false;
    control = *found;
  }
  // Closing runs the control's own code (and may unregister it): outside the lock.
  if (!control->Close()) return false;
  UnregisterActiveXControl(control);
  return true;
}

bool CEventManager::SetOnlineState(const CStdStr<WCHAR>& systemTag, bool online) {
  CDtmWrapper* target = nullptr;
  {
    std::lock_guard guard(m_Lock);
    const auto found = std::find_if(m_DtmWrappers.begin(), m_DtmWrappers.end(),
                                    [&](CDtmWrapper* wrapper) { return wrapper->HasSystemTag(systemTag); });
    if (found == m_DtmWrappers.end()) return false;
    target = *found;
  }
  return target->SetOnlineState(online);
}

bool CEventManager::RemoveEvent(EventKind kind, const CStdStr<WCHAR>& key) {
  bool result = false;
  return TakeEvent(kind, key, result);
}

bool CEventManager::HasEvent(EventKind kind, const CStdStr<WCHAR>& key) {
  std::lock_guard guard(m_Lock);
  const auto& events = m_Events[kind];
  return std::any_of(events.begin(), events.end(), [&](const CDtmEvent& event) { return SameKey(event.m_sKey, key); });
}

bool CEventManager::TakeEvent(EventKind kind, const CStdStr<WCHAR>& key, bool& result) {
  std::lock_guard guard(m_Lock);
  auto& events = m_Events[kind];
  const auto found =
      std::find_if(events.begin(), events.end(), [&](const CDtmEvent& event) { return SameKey(event.m_sKey, key); });
  if (found == events.end()) return false;
  result = found->m_bResult;
  events.erase(found);
  return true;
}

void CEventManager::PumpWaitingMessages() {
  if (korvel::ui::IsUiThread()) korvel::ui::ProcessEventsUntil([] { return true; }, 0);
}

bool CEventManager::WaitForEvent(EventKind kind, const CStdStr<WCHAR>& key, DWORD timeout) {
  if (timeout == 0) timeout = m_dDefaultWaitTime;
  korvel::system::Clock& clock = *m_pClock;
  const std::uint64_t start = clock.Now();
  for (;;) {
    bool result = false;
    if (TakeEvent(kind, key, result)) return result;
    if (clock.Now() - start >= timeout) return false;
    // The events waiting now run (each once, with no pause between them), then the wait pauses; the time
    // is read afterwards, so a long pass over the events cannot carry the wait past its time-out.
    PumpWaitingMessages();
    clock.Sleep(kPollInterval);
  }
}

bool CEventManager::WaitForPreparedToRelease(const CStdStr<WCHAR>& systemTag, DWORD timeout) {
  return WaitForEvent(kPreparedToRelease, systemTag, timeout);
}

bool CEventManager::WaitForPreparedToReleaseCommunication(const CStdStr<WCHAR>& systemTag, DWORD timeout) {
  return WaitForEvent(kPreparedToReleaseCommunication, systemTag, timeout);
}

bool CEventManager::WaitForApplicationClosed(const CStdStr<WCHAR>& invokeId, DWORD timeout) {
  return WaitForEvent(kApplicationClosed, invokeId, timeout);
}

bool CEventManager::WaitForInvokeFunctionFinished(const CStdStr<WCHAR>& invokeId, DWORD timeout) {
  return WaitForEvent(kInvokeFunctionFinished, invokeId, timeout);
}

bool CEventManager::RegisterDtmWrapper(CDtmWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return AddOnce(m_DtmWrappers, wrapper);
}
bool CEventManager::UnregisterDtmWrapper(CDtmWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return RemoveEntry(m_DtmWrappers, wrapper);
}
bool CEventManager::IsDtmWrapperRegistered(const CDtmWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return std::find(m_DtmWrappers.begin(), m_DtmWrappers.end(), wrapper) != m_DtmWrappers.end();
}
bool CEventManager::RegisterActiveXControl(CDtmGuiWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return AddOnce(m_ActiveXControls, wrapper);
}
bool CEventManager::UnregisterActiveXControl(CDtmGuiWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return RemoveEntry(m_ActiveXControls, wrapper);
}
bool CEventManager::IsActiveXControlRegistered(const CDtmGuiWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return std::find(m_ActiveXControls.begin(), m_ActiveXControls.end(), wrapper) != m_ActiveXControls.end();
}
std::size_t CEventManager::CountActiveXControls() {
  std::lock_guard guard(m_Lock);
  return m_ActiveXControls.size();
}
bool CEventManager::RegisterApplication(CDtmGuiWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return AddOnce(m_Applications, wrapper);
}
bool CEventManager::UnregisterApplication(CDtmGuiWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return RemoveEntry(m_Applications, wrapper);
}
bool CEventManager::IsApplicationRegistered(const CDtmGuiWrapper* wrapper) {
  std::lock_guard guard(m_Lock);
  return std::find(m_Applications.begin(), m_Applications.end(), wrapper) != m_Applications.end();
}

// --- CInstanceManager -----------------------------------------------------------------------------------

bool CInstanceManager::AddInstance(CDtmWrapper* wrapper) { return AddOnce(m_Instances, wrapper); }
bool CInstanceManager::RemoveInstance(CDtmWrapper* wrapper) { return RemoveEntry(m_Instances, wrapper); }
bool CInstanceManager::Contains(const CDtmWrapper* wrapper) const {
  return std::find(m_Instances.begin(), m_Instances.end(), wrapper) != m_Instances.end();
}

CDtmWrapper* CInstanceManager::FindInstance(const CStdStr<WCHAR>& systemTag) const {
  for (CDtmWrapper* wrapper : m_Instances) {
    if (wrapper->HasSystemTag(systemTag)) return wrapper;
  }
  return nullptr;
}

void CInstanceManager::Assign(const CInstanceManager& other) {
  if (this == &other) return;
  for (CDtmWrapper* wrapper : other.m_Instances) AddOnce(m_Instances, wrapper);
}

bool CInstanceManager::GetDtm(const CStdStr<WCHAR>& systemTag, IDtm** dtm) const {
  if (dtm == nullptr) return false;
  CDtmWrapper* wrapper = FindInstance(systemTag);
  return wrapper != nullptr && wrapper->GetDtm(dtm);
}

bool CInstanceManager::ReleaseDtm(const CStdStr<WCHAR>& systemTag) const {
  CDtmWrapper* wrapper = FindInstance(systemTag);
  return wrapper != nullptr && wrapper->PutDtm();
}

bool CInstanceManager::WriteDtmInfoList(BSTR* list) const {
  using namespace korvel::fdt;
  return WriteDocument(list,
                       {{u"xmlns", u"x-schema:DTMInfoListSchema.xml"},
                        {u"xmlns:fdt", kSchemaDataTypes},
                        {u"xmlns:dtmInfo", u"x-schema:DTMInformationSchema.xml"}},
                       [this](XML_PARSER& document) {
                         document.AddChildElement(u"DtmInfoList");
                         for (CDtmWrapper* wrapper : m_Instances) wrapper->WriteInstanceList(&document);
                         ReturnToParent(document);
                         return true;
                       });
}

bool CInstanceManager::CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const {
  tags.clear();
  for (const CDtmWrapper* wrapper : m_Instances) tags.push_back(wrapper->GetSystemTag());
  return true;
}

// --- CContextManager ------------------------------------------------------------------------------------

CContextManager::CContextManager()
    : m_pUserInformation(std::make_unique<CUserInformation>()),
      m_pOperationPhase(std::make_unique<COperationPhase>()) {}

CContextManager& CContextManager::operator=(const CContextManager& other) {
  if (this == &other) return *this;
  m_pUserInformation =
      other.m_pUserInformation ? std::make_unique<CUserInformation>(*other.m_pUserInformation) : nullptr;
  m_pOperationPhase = other.m_pOperationPhase ? std::make_unique<COperationPhase>(*other.m_pOperationPhase) : nullptr;
  return *this;
}

bool CContextManager::PassUserInformation(IDtm* dtm) const {
  return dtm != nullptr && m_pUserInformation && CUserInformation::SendToDtm(m_pUserInformation.get(), dtm);
}

bool CContextManager::WriteOperationPhase(BSTR* out) const {
  return out != nullptr && m_pOperationPhase && m_pOperationPhase->GetXml(out);
}
