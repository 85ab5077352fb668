/*
 * Turns the response to a bus scan into items of the network topology. StartScanning notes the
 * channel and the invoke id; OnScanResponse takes only a response with that id, finds the best
 * catalog type for each scanned device and keeps or creates the item at its address. Created and
 * kept devices are listed apart: the created ones are reported to the channel, and both lists
 * together decide which items count as unreported and may be deleted.
 */
#include "frame/hosting/NetworkScanningManager.h"

#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "fdt/documents/FdtXml.h"
#include "platform/com/bstr.h"
#include "resource.h"

namespace {

// Whether the channel has a protocol of one of the device type's bus categories.
bool SpeaksProtocolOf(const CNetworkFdtChannelItem& channel, const CDtmDeviceType& deviceType) {
  if (!deviceType.GetBusCategories()) return false;
  for (const auto& category : deviceType.GetBusCategories()->GetCategories()) {
    // One shared protocol is enough; a type without bus categories never gets this far and counts
    // as not spoken.
    if (channel.SupportsProtocol(category->GetBusCategory())) return true;
  }
  return false;
}

// The channel's one place when the channel takes a single device and the DTM item there keeps no node id
// (its DTM has none, so no address can name it): the device a scan finds on that channel is the one at
// that place. False otherwise.
bool FindUnaddressedOnlyChild(const CNetworkFdtChannelItem& channel, CStdStr<WCHAR>* tag, CNetworkDtmItem** item) {
  const CFdtChannelProtocol* protocol = channel.GetFirstProtocol();
  const CFdtChannelParameters* parameters = protocol ? protocol->GetChannelParameters() : nullptr;
  // Both conditions are needed: a channel limited to one child but still empty has no item to
  // match, and with a limit of 2 a lone child need not be the scanned device.
  if (parameters == nullptr || parameters->GetMaxNbOfChilds() != 1 || channel.GetChildren().size() != 1) return false;
  auto* only = dynamic_cast<CNetworkDtmItem*>(channel.GetChildren().front());
  if (only == nullptr || only->GetDtmWrapper() == nullptr || only->GetNodeId() != -1) return false;
  *tag = only->GetDtmWrapper()->GetSystemTag();
  *item = only;
  return true;
}

}  // namespace

CNetworkScanningManager::CNetworkScanningManager()
    : m_pScans(std::make_unique<CScanIdentifications>()),
      m_pCreated(std::make_unique<CDeviceList>()),
      m_pKept(std::make_unique<CDeviceList>()) {}

CNetworkScanningManager::~CNetworkScanningManager() = default;

bool CNetworkScanningManager::StartScanning(CNetworkFdtChannelItem* channel, const CStdStr<WCHAR>& invokeId) {
  // A further request replaces this one, so a late response carrying the earlier id no longer
  // matches.
  m_Request.m_pChannelItem = channel;
  m_Request.m_sInvokeId = invokeId;
  return true;
}

CNetworkFdtChannelItem* CNetworkScanningManager::ScanningChannel() const {
  // The channel may have gone with its driver since it asked for the scan.
  CNetworkFdtChannelItem* channel = m_Request.m_pChannelItem;
  // The noted pointer is handed out only while the topology still contains it, so callers fetch
  // the channel here each time and must expect null.
  return channel && m_pTopology && m_pTopology->ContainsItem(channel) ? channel : nullptr;
}

bool CNetworkScanningManager::OnScanResponse(const std::u16string& invokeId, const std::u16string& response) {
  // The results are emptied before the id is checked, so even a response that is turned down
  // clears those of the previous scan.
  m_pCreated = std::make_unique<CDeviceList>();
  m_pKept = std::make_unique<CDeviceList>();
  m_pScans = std::make_unique<CScanIdentifications>();
  // An empty noted id means that no scan was requested, and no response is accepted then.
  if (m_Request.m_sInvokeId.empty() || CompareNoCase(invokeId, m_Request.m_sInvokeId) != 0) return false;
  if (!ParseXmlFromText(response.c_str(), m_pScans.get()) || ScanningChannel() == nullptr) return false;

  bool all = true;
  for (int index = 0; index < m_pScans->GetCount(); ++index) {
    const CScanIdentification* scan = m_pScans->GetAt(index);
    CDtmDeviceType best;
    const bool created = scan && m_pCatalog && m_pCatalog->FindBestDeviceType(scan, &best) &&
                         CreateScannedDevice(best, scan->GetIdAddress());
    // One failure does not end the loop: if the second of three devices fails, the third is still
    // handled and `all` stays false.
    all = created && all;
  }
  if (!all) {
    // After a failure nothing is reported and nothing unreported is deleted, but items already
    // created stay in the topology.
    ShowMessageDialog(0, CStdStr<WCHAR>(static_cast<unsigned>(IDS_FAILED_CREATING_SCANNED_DEVICES)));
    return false;
  }
  const bool reported = SendDeviceList();
  // The deletion runs whether or not the report succeeded, and its own result does not enter the
  // answer.
  DeleteNonExistingDevices(true);
  return reported;
}

bool CNetworkScanningManager::FindDeviceType(const CDtmDeviceType& deviceType, const CScanIdentification& scan,
                                             CDtmDeviceType& found, bool& foundAny) {
  foundAny = false;
  if (m_pCatalog == nullptr || !m_pCatalog->FindBestDeviceType(&scan, &found)) return false;
  foundAny = true;
  // The types count as equal only when each matches the other. `foundAny` lets the caller tell a
  // differing type from a scan for which the catalog has none.
  return CDtmDeviceType::Matches(&deviceType, &found) && CDtmDeviceType::Matches(&found, &deviceType);
}

bool CNetworkScanningManager::CreateScannedDevice(const CDtmDeviceType& deviceType, const CStdStr<WCHAR>& address) {
  CNetworkFdtChannelItem* channel = ScanningChannel();
  if (channel == nullptr || !m_pCreated) return false;
  CNetworkDtmItem* existing = nullptr;
  CStdStr<WCHAR> tag;
  // The address decides first; only when it finds nothing is the single child without a node id
  // taken as the scanned device.
  if (channel->FindChildByAddress(address, &tag, &existing) || FindUnaddressedOnlyChild(*channel, &tag, &existing)) {
    // The item stays and is listed by tag as well as address, because an item without a node id
    // can later be recognised only by its tag (see IsKept).
    if (existing->MatchesDeviceType(&deviceType)) return m_pKept->Add(tag, address);
    // An item of another type must free the address before the new one is added; if it cannot be
    // removed, the device counts as failed.
    if (!m_pTopology->RemoveItem(existing)) return false;
  }
  // A device type the channel does not speak cannot be created: it must not cost an item first.
  if (!SpeaksProtocolOf(*channel, deviceType)) return false;
  const CFdtChannelProtocol* protocol = channel->GetFirstProtocol();
  const CFdtChannelParameters* parameters = protocol ? protocol->GetChannelParameters() : nullptr;
  // A full channel gives up its last child: with a limit of 4 and 4 children, the fourth goes. If
  // that removal is refused, AddDtmItem below still asks the channel whether it accepts the
  // device.
  if (parameters && !channel->GetChildren().empty() && channel->GetChildren().size() >= parameters->GetMaxNbOfChilds())
    m_pTopology->RemoveItem(channel->GetChildren().back());
  CNetworkDtmItem* created = nullptr;
  if (!m_pTopology->AddDtmItem(channel, deviceType, channel->InsertPositionForAddress(address), &tag, &created))
    return false;
  // The new item has to carry the scanned address, since DeleteNonExistingDevices compares node id
  // texts with the listed addresses.
  created->SetNodeIdText(address);
  return m_pCreated->Add(tag, address);
}

bool CNetworkScanningManager::SendDeviceList() {
  CNetworkFdtChannelItem* channel = ScanningChannel();
  korvel::com::CComBSTR document;
  // Only newly created devices are written; kept ones are left out of the report.
  if (channel == nullptr || !m_pCreated->WriteXml(&document)) return false;
  korvel::com::CComBSTR answer;
  return channel->ReportDeviceList(CStdStr<WCHAR>(document.Text()), &answer);
}

bool CNetworkScanningManager::IsKnownAddress(const CStdStr<WCHAR>& address) const {
  for (const CDeviceList* list : {m_pCreated.get(), m_pKept.get()}) {
    for (int index = 0; index < list->GetCount(); ++index) {
      if (CompareNoCase(list->GetAt(index)->GetBusAddress(), address) == 0) return true;
    }
  }
  return false;
}

bool CNetworkScanningManager::IsKept(const CNetworkDtmItem& item) const {
  if (item.GetDtmWrapper() == nullptr) return false;
  const CStdStr<WCHAR> tag = item.GetDtmWrapper()->GetSystemTag();
  for (int index = 0; index < m_pKept->GetCount(); ++index) {
    if (m_pKept->GetAt(index)->GetSystemTag() == tag) return true;
  }
  return false;
}

// Removes the channel's DTM items that are in neither list, by address or by kept tag. Children of
// other kinds are left alone.
bool CNetworkScanningManager::DeleteNonExistingDevices(bool ask) {
  CNetworkFdtChannelItem* channel = ScanningChannel();
  if (channel == nullptr) return false;
  // A removal changes the child list being walked, so the search starts over after each one until
  // no unreported item is left.
  for (;;) {
    CNetworkDtmItem* unreported = nullptr;
    for (CNetworkItem* child : channel->GetChildren()) {
      auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(child);
      if (dtmItem && !IsKnownAddress(dtmItem->GetNodeIdText()) && !IsKept(*dtmItem)) {
        unreported = dtmItem;
        break;
      }
    }
    if (unreported == nullptr) return true;
    if (ask) {
      const int answer = ShowMessageDialog(1, CStdStr<WCHAR>(), CStdStr<WCHAR>(), CStdStr<WCHAR>(),
                                           CStdStr<WCHAR>(static_cast<unsigned>(IDS_DELETE_NON_EXISTING_NODES)));
      // Declining leaves all the items in place and still counts as success. Agreeing covers every
      // further item, as `ask` is then cleared and the question comes only once.
      if (answer != IDYES) return true;
      ask = false;
    }
    // A removal the channel refuses would find the same item again: the walk ends.
    if (!m_pTopology->RemoveItem(unreported)) return true;
  }
}
