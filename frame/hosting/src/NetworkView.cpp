#include "frame/hosting/NetworkView.h"

#include <cstdint>
#include <limits>

#include "frame/options/OptionsProvider.h"

LONG ControllerStateOf(LONG itemState) {
  return itemState >= kControllerDisconnected && itemState <= kControllerPaused ? itemState : kControllerOffline;
}

void CNetworkView::GetControlHost(IControlHost** host) {
  if (host) *host = m_pControlHost;
}

void CNetworkView::GetObserver(INetworkObserver** observer) {
  if (observer) *observer = this;
}

COptionsProvider* CNetworkView::OptionsProvider() const {
  COptionsProvider* provider = nullptr;
  return m_pFramework && m_pFramework->GetOptionsProvider(provider) ? provider : nullptr;
}

bool CNetworkView::GetOptions(IOptionsReader** options) {
  if (options == nullptr || OptionsProvider() == nullptr) return false;
  *options = this;
  return true;
}

bool CNetworkView::DeleteItem(CNetworkItem*) { return m_pFramework && m_pFramework->HasToolsBar(); }
bool CNetworkView::RenameItem(CNetworkItem*) { return m_pFramework && m_pFramework->HasToolsBar(); }

bool CNetworkView::IsDtmClassAllowed(const CLSID& clsid) { return m_pCatalog && m_pCatalog->IsCatalogClass(clsid); }

void CNetworkView::OnItemRemoved(CNetworkItem* parent, CNetworkItem* item) {
  if (m_pNoticeBoard) m_pNoticeBoard->ItemRemoved(parent, item);
}

void CNetworkView::OnItemAdded(CNetworkItem* parent, CNetworkItem* item) {
  if (m_pNoticeBoard) m_pNoticeBoard->ItemAdded(parent, item);
}

void CNetworkView::OnStateChanged(CNetworkItem* item, LONG state) {
  if (m_pNoticeBoard) m_pNoticeBoard->ControllerStateChanged(item, ControllerStateOf(state));
}

void CNetworkView::OnItemChanged(CNetworkItem* item) {
  if (m_pNoticeBoard) m_pNoticeBoard->ItemTextChanged(item);
}

bool CNetworkView::ReadNumberOption(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name, LONG* value) {
  COptionsProvider* provider = OptionsProvider();
  std::int64_t number = 0;
  if (value == nullptr || provider == nullptr || !provider->GetRangeValue(group, name, number) ||
      number < std::numeric_limits<LONG>::min() || number > std::numeric_limits<LONG>::max())
    return false;
  *value = static_cast<LONG>(number);
  return true;
}
