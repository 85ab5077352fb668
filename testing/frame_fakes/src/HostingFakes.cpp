#include "testing/frame_fakes/HostingFakes.h"

#include <algorithm>

#include "fdt/documents/ScanIdentification.h"
#include "platform/text/codec.h"

namespace korvel::testing {

namespace {

std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

std::u16string VariantText(const VARIANT& value) {
  if (value.vt == VT_BSTR && value.bstrVal) return std::u16string(value.bstrVal, SysStringLen(value.bstrVal));
  if (value.vt == VT_I4) {
    const std::string number = std::to_string(value.lVal);
    return std::u16string(number.begin(), number.end());
  }
  return u"?";
}

}  // namespace

RecordingWindow::RecordingWindow() { Create(nullptr, u"Main window", 0, CRect(0, 0, 10, 10), nullptr, 0); }

LRESULT RecordingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= kMessageCloseNonValidControls) messages.push_back({message, wParam, lParam});
  return CWnd::WindowProc(message, wParam, lParam);
}

FakeTopology::Item& FakeTopology::AddItem(const std::u16string& systemTag) {
  items.push_back(std::make_unique<Item>());
  items.back()->systemTag = systemTag;
  return *items.back();
}

FakeTopology::Item* FakeTopology::Find(const std::u16string& systemTag) {
  for (const auto& item : items) {
    if (item->systemTag == systemTag) return item.get();
  }
  return nullptr;
}

bool FakeTopology::Post(const std::u16string& systemTag, UINT message, LPARAM lParam) {
  Item* item = Find(systemTag);
  if (item == nullptr || mainWindow == nullptr) return false;
  return ::PostMessage(mainWindow, message, reinterpret_cast<WPARAM>(item), lParam) != FALSE;
}

INetworkDtmItem* FakeTopology::FindNetworkDtmItem(const std::u16string& systemTag) {
  calls.push_back("FindNetworkDtmItem " + Narrow(systemTag));
  return Find(systemTag);
}

bool FakeTopology::MarkFunctionsChanged(const std::u16string& systemTag) {
  calls.push_back("MarkFunctionsChanged " + Narrow(systemTag));
  Item* item = Find(systemTag);
  if (item == nullptr) return false;
  item->functionsStale = true;
  return true;
}

bool FakeTopology::MarkChannelFunctionsChanged(const std::u16string& systemTag, const std::u16string& channelId) {
  calls.push_back("MarkChannelFunctionsChanged " + Narrow(systemTag) + " " + Narrow(channelId));
  Item* item = Find(systemTag);
  if (item == nullptr) return false;
  item->staleChannels[channelId] = true;
  return true;
}

bool FakeTopology::UpdateItemState(const std::u16string& systemTag) {
  calls.push_back("UpdateItemState " + Narrow(systemTag));
  Item* item = Find(systemTag);
  if (item == nullptr) return false;
  ++item->stateUpdates;
  return true;
}

bool FakeTopology::OpenUserInterface(const std::u16string& systemTag, const std::u16string& functionCall) {
  calls.push_back("OpenUserInterface " + Narrow(systemTag) + " " + Narrow(functionCall));
  return Find(systemTag) != nullptr;
}

bool FakeTopology::GetParentListXml(const std::u16string& systemTag, std::u16string& text) {
  calls.push_back("GetParentListXml " + Narrow(systemTag));
  if (Find(systemTag) == nullptr) return false;
  text = u"<FDT><DtmParentList>" + systemTag + u"</DtmParentList></FDT>";
  return true;
}

bool FakeTopology::GetChildListXml(const std::u16string& systemTag, const std::u16string& channelPath,
                                   std::u16string& text) {
  calls.push_back("GetChildListXml " + Narrow(systemTag) + " " + Narrow(channelPath));
  if (!systemTag.empty() &&
      (Find(systemTag) == nullptr || std::find(channels.begin(), channels.end(), channelPath) == channels.end()))
    return false;
  text = u"<FDT><DtmChildList>" + systemTag + u"</DtmChildList></FDT>";
  return true;
}

bool FakeTopology::AddDtmItem(const CDtmDeviceType& deviceType, const std::u16string& channelPath,
                              std::u16string& systemTag) {
  calls.push_back("AddDtmItem " + Narrow(deviceType.GetDeviceTypeId()) + " kind " +
                  std::to_string(deviceType.GetDtmKind()) + " " + Narrow(channelPath));
  if (std::find(channels.begin(), channels.end(), channelPath) == channels.end()) return false;
  const std::string tag = "created-" + std::to_string(++created_);
  systemTag = std::u16string(tag.begin(), tag.end());
  AddItem(systemTag);
  return true;
}

bool FakeTopology::RemoveItem(const std::u16string& systemTag) {
  calls.push_back("RemoveItem " + Narrow(systemTag));
  if (std::find(keep.begin(), keep.end(), systemTag) != keep.end()) return false;
  const auto found =
      std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->systemTag == systemTag; });
  if (found == items.end()) return false;
  items.erase(found);
  return true;
}

bool FakeTopology::MoveItem(const std::u16string& systemTag, const std::u16string& channelPath) {
  calls.push_back("MoveItem " + Narrow(systemTag) + " " + Narrow(channelPath));
  return Find(systemTag) != nullptr && std::find(channels.begin(), channels.end(), channelPath) != channels.end();
}

bool FakeTopology::PostParameterChange(const std::u16string& systemTag, const std::u16string& name,
                                       const VARIANT& value) {
  calls.push_back("PostParameterChange " + Narrow(systemTag) + " " + Narrow(name) + "=" + Narrow(VariantText(value)));
  Item* item = Find(systemTag);
  if (item == nullptr) return false;
  const int key = nextKey_++;
  item->parameterChanges[key] = {name, VariantText(value)};
  return Post(systemTag, kMessageParameterChanged, key);
}

bool FakeTopology::SendItemIdentification(const std::u16string& systemTag, std::uint16_t softwareVersion,
                                          std::uint16_t hardwareVersion, std::uint16_t applicationNumber,
                                          std::uint16_t applicationVersion, int adjust) {
  calls.push_back("SendItemIdentification " + Narrow(systemTag) + " " + std::to_string(adjust));
  Item* item = Find(systemTag);
  if (item == nullptr) return false;
  item->versions[0] = softwareVersion;
  item->versions[1] = hardwareVersion;
  item->versions[2] = applicationNumber;
  item->versions[3] = applicationVersion;
  item->adjust = adjust;
  if (mainWindow == nullptr) return false;
  ::SendMessage(mainWindow, kMessageItemIdentified, reinterpret_cast<WPARAM>(item), 0);
  return true;
}

bool FakeTopology::PostItemCatalogDtm(const std::u16string& systemTag, const CDtmDeviceType& deviceType) {
  calls.push_back("PostItemCatalogDtm " + Narrow(systemTag) + " " + Narrow(deviceType.GetDeviceTypeId()));
  Item* item = Find(systemTag);
  if (item == nullptr) return false;
  item->replacement = deviceType.Clone();
  return Post(systemTag, kMessageRecreateItem);
}

bool FakeTopology::PostStartRefresh(const std::u16string& systemTag) {
  calls.push_back("PostStartRefresh " + Narrow(systemTag));
  return Post(systemTag, kMessageStartRefresh);
}

bool FakeTopology::PostStopRefresh(const std::u16string& systemTag) {
  calls.push_back("PostStopRefresh " + Narrow(systemTag));
  return Post(systemTag, kMessageStopRefresh);
}

bool FakeTopology::PostCloseNonValidControls(const std::u16string& systemTag) {
  calls.push_back("PostCloseNonValidControls " + Narrow(systemTag));
  return Post(systemTag, kMessageCloseNonValidControls);
}

bool FakeScanningManager::OnScanResponse(const std::u16string& invokeId, const std::u16string& response) {
  responses.emplace_back(invokeId, response);
  return accept;
}

bool FakeScanningManager::FindDeviceType(const CDtmDeviceType&, const CScanIdentification& scan, CDtmDeviceType& found,
                                         bool& foundAny) {
  scannedProtocols.push_back(scan.GetIdBusProtocol());
  foundAny = best != nullptr;
  if (best == nullptr) return false;
  found = *best;
  return equal;
}

namespace {
std::string ItemText(CNetworkItem* item) { return item ? Narrow(item->GetText()) : "-"; }
}  // namespace

void RecordingNoticeBoard::ItemAdded(CNetworkItem* parent, CNetworkItem* item) {
  log.push_back("Added " + ItemText(parent) + " " + ItemText(item));
}
void RecordingNoticeBoard::ItemRemoved(CNetworkItem* parent, CNetworkItem* item) {
  log.push_back("Removed " + ItemText(parent) + " " + ItemText(item));
}
void RecordingNoticeBoard::ControllerStateChanged(CNetworkItem* item, LONG state) {
  log.push_back("State " + ItemText(item) + " " + std::to_string(state));
}
void RecordingNoticeBoard::ItemTextChanged(CNetworkItem* item) { log.push_back("Text " + ItemText(item)); }

std::vector<std::string> RecordingNoticeBoard::Entries(const std::string& prefix) const {
  std::vector<std::string> entries;
  for (const std::string& entry : log) {
    if (entry.rfind(prefix, 0) == 0) entries.push_back(entry);
  }
  return entries;
}

bool FakeNetworkFramework::GetOptionsProvider(COptionsProvider*& provider) {
  provider = options;
  return options != nullptr;
}

bool FakeNetworkFramework::EnterBusySection() {
  if (refuseBusy) return false;
  ++busy;
  ++busyEntries;
  if (onBusyEntered) onBusyEntered();
  return true;
}

}  // namespace korvel::testing
