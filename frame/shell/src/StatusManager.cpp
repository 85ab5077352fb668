/*
 * Passes notices about network items to registered windows, and keeps the list of device errors
 * and warnings for the status window. PushStatus fills a working collection, IsUnchanged compares
 * it with the published list, and Publish copies it over and tells the status window, which can be
 * served through CopyPublished. The published list is touched only under m_Lock; the working
 * collection has no lock, so filling, comparing and publishing belong on one thread at a time.
 */
#include "frame/shell/StatusManager.h"

#include <cstdio>
#include <cstring>

#include "common/StdString.h"

namespace {

// The label or description of an error in a language (the labels fall back as they do for any language).
CLabels LabelsIn(const CEddDeviceError& error, const std::u16string& language) {
  CLabels labels = error.GetLabels();
  labels.SetLanguage(language);
  return labels;
}

}  // namespace

// --- CStatusEntry ---------------------------------------------------------------------------------------

bool CStatusEntry::operator==(const CStatusEntry& other) const {
  // The source is not compared directly; it counts only where GetDescription works it into its
  // substitute text.
  return m_nKind == other.m_nKind && m_sLanguage == other.m_sLanguage && m_Error.GetCode() == other.m_Error.GetCode() &&
         GetDescription() == other.GetDescription();
}

std::u16string CStatusEntry::GetKindText() const {
  CStdStr<WCHAR> text;
  // A kind other than these two gives an empty text.
  if (m_nKind == kError) text.Load(IDS_STATUS_ERROR);
  if (m_nKind == kWarning) text.Load(IDS_STATUS_WARNING);
  return text;
}

namespace {
std::u16string CodeText(std::int32_t code) {
  char text[16];
  // Only the low 16 bits are shown, with at least four digits: 26 gives 0x001A, and -1 gives
  // 0xFFFF.
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code) & 0xFFFFu);
  return std::u16string(text, text + std::strlen(text));
}
}  // namespace

std::u16string CStatusEntry::GetLabel() const {
  std::u16string label = LabelsIn(m_Error, m_sLanguage).GetLabel();
  return label.empty() ? CodeText(m_Error.GetCode()) : label;
}

std::u16string CStatusEntry::GetDescription() const {
  std::u16string description = LabelsIn(m_Error, m_sLanguage).GetDescription();
  // An empty description is returned as it is when the error has a label; the substitute text is
  // only for errors with neither.
  if (!description.empty() || !LabelsIn(m_Error, m_sLanguage).GetLabel().empty()) return description;
  CStdStr<WCHAR> text;
  text.Load(IDS_STATUS_WITHOUT_TEXT);
  for (const std::u16string& part :
       {CodeText(m_Error.GetCode()), m_sSource.empty() ? std::u16string(u"?") : m_sSource}) {
    // Each round fills the first %s still left, so the code must come before the source. Code 26
    // without a source puts in 0x001A, then ?. A text with fewer placeholders simply drops the
    // rest.
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, part);
  }
  return text;
}

// --- notice board ---------------------------------------------------------------------------------------

bool CStatusManager::RegisterClient(CWnd* window) {
  if (!window) return false;
  for (CWnd* client : m_Clients) {
    // A second registration succeeds without a second entry, which would make the window get each
    // notice twice.
    if (client == window) return true;
  }
  m_Clients.push_back(window);
  return true;
}

bool CStatusManager::PostToAll(UINT message, WPARAM wParam, LPARAM lParam) {
  for (CWnd* client : m_Clients) {
    const HWND handle = client->GetSafeHwnd();
    // Posting only queues the message, so the windows handle it after this call has moved on.
    // Clients without a window handle are passed over.
    if (handle) ::PostMessage(handle, message, wParam, lParam);
  }
  return true;
}

bool CStatusManager::PostItemAdded(WPARAM parent, LPARAM item) {
  PostToAll(WM_ITEM_ADDED, parent, item);
  // Adding and removing items change the project; state and text notices do not mark it.
  MarkProjectModified();
  return true;
}

bool CStatusManager::PostToClients(WPARAM parent, LPARAM item) {
  PostToAll(WM_ITEM_REMOVED, parent, item);
  MarkProjectModified();
  return true;
}

bool CStatusManager::PostItemState(WPARAM item, LPARAM state) { return PostToAll(WM_ITEM_STATE, item, state); }

bool CStatusManager::PostItemTextChanged(WPARAM item) { return PostToAll(WM_ITEM_TEXT_CHANGED, item, 0); }

bool CStatusManager::MarkProjectModified() {
  // Gives false without a project manager; the notices above are posted regardless.
  return m_pProjectManager && m_pProjectManager->MarkCurrentProjectModified();
}

void CStatusManager::ItemAdded(CNetworkItem* parent, CNetworkItem* item) {
  PostItemAdded(reinterpret_cast<WPARAM>(parent), reinterpret_cast<LPARAM>(item));
}
void CStatusManager::ItemRemoved(CNetworkItem* parent, CNetworkItem* item) {
  PostToClients(reinterpret_cast<WPARAM>(parent), reinterpret_cast<LPARAM>(item));
}
void CStatusManager::ControllerStateChanged(CNetworkItem* item, LONG state) {
  PostItemState(reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(state));
}
void CStatusManager::ItemTextChanged(CNetworkItem* item) { PostItemTextChanged(reinterpret_cast<WPARAM>(item)); }

// --- status list ----------------------------------------------------------------------------------------

bool CStatusManager::BeginCollection(const std::u16string& language, std::int32_t word1, std::int32_t word2) {
  m_Collection.clear();
  m_sLanguage = language;
  m_nWord1 = word1;
  m_nWord2 = word2;
  return true;
}

bool CStatusManager::AddEntry(std::int32_t kind, const CEddDeviceError& error) {
  auto entry = std::make_unique<CStatusEntry>();
  entry->SetLanguage(m_sLanguage);
  entry->SetError(error);
  entry->SetKind(kind);
  m_Collection.push_back(std::move(entry));
  return true;
}

bool CStatusManager::PushStatus(const CStatusInformation& status) {
  BeginCollection(status.GetLanguage(), status.GetStatusWord1(), status.GetStatusWord2());
  for (const auto& error : status.GetErrors()) AddEntry(CStatusEntry::kError, *error);
  for (const auto& warning : status.GetWarnings()) AddEntry(CStatusEntry::kWarning, *warning);
  // BeginCollection emptied the list, so these are the entries of this status alone. Errors stand
  // before warnings, and IsUnchanged relies on a steady order because it compares by position.
  for (const auto& entry : m_Collection) entry->SetSource(status.GetSource());
  return true;
}

bool CStatusManager::ClearCollection() {
  m_Collection.clear();
  return true;
}

bool CStatusManager::IsUnchanged() {
  bool same = m_nWord1 == m_nPublishedWord1 && m_nWord2 == m_nPublishedWord2;
  if (same) {
    korvel::CLockGuard guard(m_Lock);
    same = m_Collection.size() == m_Published.size();
    // The sizes were compared first, so the index is valid in both lists; the loop ends at the
    // first difference.
    for (std::size_t i = 0; same && i < m_Collection.size(); ++i) same = *m_Collection[i] == *m_Published[i];
  }
  if (same) return true;
  // A difference is recorded at once: with words 1 and 0 published and 1 and 4 collected, this
  // stores 1 and 4 and returns false. The caller is then expected to publish, as the entries
  // themselves are not copied here.
  m_nPublishedWord1 = m_nWord1;
  m_nPublishedWord2 = m_nWord2;
  return false;
}

void CStatusManager::TellStatusWindow() {
  // Posted, not sent: the callers hold m_Lock, and waiting for a window that wants the list could
  // block both sides.
  if (const HWND handle = m_pStatusWindow ? m_pStatusWindow->GetSafeHwnd() : nullptr)
    ::PostMessage(handle, WM_STATUS_PUBLISHED, 0, 0);
}

bool CStatusManager::Publish() {
  korvel::CLockGuard guard(m_Lock);
  m_Published.clear();
  // Clones keep the two lists independent, so the collection can be refilled while others read the
  // published entries. The lock spans clearing and filling, so no reader sees half a list.
  for (const auto& entry : m_Collection) m_Published.push_back(entry->Clone());
  TellStatusWindow();
  return true;
}

bool CStatusManager::ClearPublished() {
  korvel::CLockGuard guard(m_Lock);
  m_Published.clear();
  TellStatusWindow();
  return true;
}

bool CStatusManager::CopyPublished(StatusEntries* entries) {
  if (!entries) return false;
  korvel::CLockGuard guard(m_Lock);
  entries->clear();
  // The caller gets clones that it can use after the lock is released, in place of whatever the
  // list held before.
  for (const auto& entry : m_Published) entries->push_back(entry->Clone());
  return true;
}
