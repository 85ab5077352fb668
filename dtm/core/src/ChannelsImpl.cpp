#include "dtm/core/ChannelsImpl.h"

#include "common/XmlReader.h"
#include "dtm/core/DeviceTypeImpl.h"
#include "dtm/core/VariantEnumerator.h"

void CDtmChannelsImpl::SetDeviceType(CDtmDeviceTypeImpl* deviceType) {
  if (deviceType) m_pDeviceType = deviceType;
  for (auto& channel : m_Channels) channel->AttachDeviceType(deviceType);
}

void CDtmChannelsImpl::SetEnvironment(const CStdStr<WCHAR>& systemTag, CFdtContainerWrapper* container) {
  for (auto& channel : m_Channels) {
    channel->SetSystemTag(systemTag);
    channel->SetContainer(container);
  }
}

bool CDtmChannelsImpl::AddChannel(CFdtChannelImpl* channel) {
  if (channel == nullptr) return false;
  m_Channels.emplace_back(channel);
  return true;
}

LONG CDtmChannelsImpl::GetVisibleCount() const {
  LONG count = 0;
  for (const auto& channel : m_Channels) {
    if (channel->IsVisible()) ++count;
  }
  return count;
}

CFdtChannelImpl* CDtmChannelsImpl::VisibleChannel(LONG index) const {
  if (index < 0) return nullptr;
  for (const auto& channel : m_Channels) {
    if (!channel->IsVisible()) continue;
    if (index-- == 0) return channel.get();
  }
  return nullptr;
}

bool CDtmChannelsImpl::GetVisibleChannelInterface(LONG index, IFdtChannel** channel) const {
  CFdtChannelImpl* visible = VisibleChannel(index);
  return visible != nullptr && visible->QueryChannelInterface(channel);
}

bool CDtmChannelsImpl::GetVisibleChannelDispatch(LONG index, IDispatch** dispatch) const {
  CFdtChannelImpl* visible = VisibleChannel(index);
  return visible != nullptr && visible->GetDispatch(dispatch);
}

bool CDtmChannelsImpl::GetVisibleChannels(std::vector<CFdtChannelImpl*>& channels) const {
  channels.clear();
  for (const auto& channel : m_Channels) {
    if (channel->IsVisible()) channels.push_back(channel.get());
  }
  return true;
}

bool CDtmChannelsImpl::CreateEnumerator(IUnknown** enumerator) const {
  if (enumerator == nullptr) return false;
  std::vector<VariantPtr> items;
  const LONG count = GetVisibleCount();
  for (LONG index = 0; index < count; ++index) {
    IDispatch* dispatch = nullptr;
    if (!GetVisibleChannelDispatch(index, &dispatch) || dispatch == nullptr) return false;
    VariantPtr item(new VARIANT);
    VariantInit(item.get());
    item->vt = VT_DISPATCH;
    item->pdispVal = dispatch;  // the item holds the reference given
    items.push_back(std::move(item));
  }
  IEnumVARIANT* created = CVariantEnumerator::Create(items);
  if (created == nullptr) return false;
  const HRESULT hr = created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(enumerator));
  created->Release();
  return SUCCEEDED(hr);
}

namespace {
template <class Call>
bool AllOf(const korvel::fdt::OwnedList<CFdtChannelImpl>& channels, Call call) {
  bool all = true;
  for (const auto& channel : channels) {
    if (!call(*channel)) all = false;
  }
  return all;
}
}  // namespace

bool CDtmChannelsImpl::CreateCommunication() {
  return AllOf(m_Channels, [](CFdtChannelImpl& channel) { return channel.CreateCommunication(); });
}

bool CDtmChannelsImpl::ReleaseCommunication() {
  return AllOf(m_Channels, [](CFdtChannelImpl& channel) { return channel.ReleaseCommunication(); });
}

bool CDtmChannelsImpl::SetParentCommunication(IUnknown* communication) {
  return AllOf(m_Channels, [communication](CFdtChannelImpl& channel) { return channel.Connect(communication); });
}

bool CDtmChannelsImpl::CloseCommunication() {
  return AllOf(m_Channels, [](CFdtChannelImpl& channel) { return !channel.IsConnected() || channel.Disconnect(); });
}

bool CDtmChannelsImpl::IsCommunicationOpen() {
  for (auto& channel : m_Channels) {
    if (channel->IsConnected()) return true;
  }
  return false;
}

bool CDtmChannelsImpl::StartRefresh() {
  for (auto& channel : m_Channels) {
    if (!channel->StartRefresh()) {
      StopRefresh();
      return false;
    }
  }
  return true;
}

bool CDtmChannelsImpl::StopRefresh() {
  return AllOf(m_Channels, [](CFdtChannelImpl& channel) { return channel.StopRefresh(); });
}

bool CDtmChannelsImpl::SetStopping(bool stopping) {
  return AllOf(m_Channels, [stopping](CFdtChannelImpl& channel) { return channel.SetStopping(stopping); });
}

bool CDtmChannelsImpl::SetRefreshRate(ULONG rate) {
  return AllOf(m_Channels, [rate](CFdtChannelImpl& channel) { return channel.SetRefreshRate(rate); });
}

bool CDtmChannelsImpl::IsStoppedRefresh() {
  for (auto& channel : m_Channels) {
    if (!channel->IsStoppedRefresh()) return false;
  }
  return true;
}

bool CDtmChannelsImpl::ShowCommunicationProperties(const CStdStr<WCHAR>& text) {
  return !m_Channels.empty() && m_Channels.front()->ShowCommunicationProperties(text);
}

bool CDtmChannelsImpl::SavePrivateParameters(CXmlReader* writer) {
  return AllOf(m_Channels, [writer](CFdtChannelImpl& channel) { return channel.SavePrivateParameters(writer); });
}

bool CDtmChannelsImpl::OnPrivateParametersLoaded() {
  bool any = false;
  for (auto& channel : m_Channels) {
    if (channel->OnParametersLoaded()) any = true;
  }
  return any;
}

bool CDtmChannelsImpl::LoadChannels(CXmlReader* reader) {
  if (reader == nullptr) return false;
  const int stored = reader->CountChildren(u"Channel");
  if (stored > static_cast<int>(m_Channels.size())) {
    DeleteAll();
    int index = 0;
    while (static_cast<int>(m_Channels.size()) < stored) {
      CFdtChannelImpl* created = nullptr;
      if (m_pDeviceType == nullptr || !m_pDeviceType->CreateChannel(&created) || created == nullptr) break;
      std::unique_ptr<CFdtChannelImpl> channel(created);
      if (!channel->Load(reader, index++)) break;
      m_Channels.push_back(std::move(channel));
    }
    return true;
  }
  bool loaded = true;
  int index = 0;
  for (auto& channel : m_Channels) {
    if (!channel->Load(reader, index++)) loaded = false;
  }
  return loaded;
}

bool CDtmChannelsImpl::WriteChannelReferences(XML_PARSER* document) const {
  if (document == nullptr || !document->AddChildElement(u"fdt:ChannelReferences")) return false;
  for (const auto& channel : m_Channels) {
    if (!channel->WriteChannelReference(document)) return false;
  }
  korvel::fdt::ReturnToParent(*document);
  return true;
}
