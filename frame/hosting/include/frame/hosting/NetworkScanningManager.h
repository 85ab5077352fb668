#pragma once
// The frame's side of a bus scan. A channel item that scans records itself and the invoke id of its scan
// request in the manager's scan request (handed to the topology's items as their context); when the
// communication DTM's scan response arrives through the FDT container, each scanned device gets the
// catalog device type that serves it best: a device item at its address that runs that type stays, another
// one is replaced, and new items are created through the topology. On a channel that takes one device, the
// item there whose DTM keeps no node id counts as the item at the scanned address. The devices created are
// reported to the channel in a device list document, and the user may delete the DTM items the scan no
// longer found.
//
// The scan belongs to the user-interface thread.
#include <memory>
#include <string>

#include "fdt/documents/DeviceList.h"
#include "fdt/documents/ScanIdentification.h"
#include "frame/hosting/DtmCatalog.h"
#include "frame/hosting/NetworkTopology.h"

class CNetworkScanningManager : public INetworkScanningManager {
 public:
  CNetworkScanningManager();
  virtual ~CNetworkScanningManager();
  CNetworkScanningManager(const CNetworkScanningManager&) = delete;
  CNetworkScanningManager& operator=(const CNetworkScanningManager&) = delete;

  // Links (not owned).
  void SetTopology(CNetworkTopology* topology) { m_pTopology = topology; }
  void SetCatalog(const CDtmCatalog* catalog) { m_pCatalog = catalog; }
  // The record a scanning channel item writes its scan into (the items' context).
  CScanRequest* GetScanRequest() { return &m_Request; }

  // Records the channel item and the invoke id of its scan request; true.
  bool StartScanning(CNetworkFdtChannelItem* channel, const CStdStr<WCHAR>& invokeId);
  // The response of the recorded scan (the invoke id compared without regard to case): every scanned
  // device handled, then the created devices reported to the channel and the unreported DTM items offered
  // for deletion. False for another invoke id, a response that does not parse, a channel no longer in the
  // tree, or when a device failed ("Failed creating scanned devices!" is shown; the items created for the
  // others stay, nothing is reported or deleted). Otherwise the channel's answer to the report.
  bool OnScanResponse(const std::u16string& invokeId, const std::u16string& response) override;
  // The catalog device type that best serves the scanned device, copied into `found` (`foundAny`); true
  // when it matches `deviceType` both ways. False without a catalog or when none serves it.
  bool FindDeviceType(const CDtmDeviceType& deviceType, const CScanIdentification& scan, CDtmDeviceType& found,
                      bool& foundAny) override;

  // One scanned device at its address (see the class comment); false when nothing could be kept or made.
  bool CreateScannedDevice(const CDtmDeviceType& deviceType, const CStdStr<WCHAR>& address);
  // The device list document of the created devices to the channel; the channel's answer.
  bool SendDeviceList();
  // Walks the channel's DTM items whose node id is no reported address: the first one asks the user (when
  // `ask`), and after a Yes every such item is removed. A removal the channel refuses ends the walk (the
  // same item would be found again); true at the end, false without a scanning channel.
  bool DeleteNonExistingDevices(bool ask);
  // Whether a created or kept device has the address (without regard to case).
  bool IsKnownAddress(const CStdStr<WCHAR>& address) const;
  // Whether the scan kept the item (its system tag is a kept device's): also an item that keeps no node id.
  bool IsKept(const CNetworkDtmItem& item) const;

  const CDeviceList& GetCreatedDevices() const { return *m_pCreated; }
  const CDeviceList& GetKeptDevices() const { return *m_pKept; }

 private:
  // The recorded channel when it is still in the tree.
  CNetworkFdtChannelItem* ScanningChannel() const;

  std::unique_ptr<CScanIdentifications> m_pScans;
  CNetworkTopology* m_pTopology = nullptr;
  const CDtmCatalog* m_pCatalog = nullptr;
  std::unique_ptr<CDeviceList> m_pCreated;
  std::unique_ptr<CDeviceList> m_pKept;
  CScanRequest m_Request;
};
