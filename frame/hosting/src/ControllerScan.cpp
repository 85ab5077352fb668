#include "frame/hosting/ControllerScan.h"

#include <algorithm>

#include "fdt/documents/ScanIdentification.h"

namespace {

bool SetTextParameter(CNetworkDtmItem& item, const WCHAR* name, const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  const bool set = item.SetPrivateParameter(name, value);
  VariantClear(&value);
  return set;
}

}  // namespace

CControllerScan::CControllerScan(CNetworkTopology& topology, const CDtmCatalog& catalog,
                                 ControllerScannerFactory scanners, korvel::system::Clock& clock)
    : m_Topology(topology), m_Catalog(catalog), m_Scanners(std::move(scanners)), m_Clock(clock) {}

bool CControllerScan::ScanCommDeviceType(const CDtmDeviceType& commDeviceType,
                                         std::vector<std::unique_ptr<COnlineController>>& controllers) {
  m_pCommDeviceType = &commDeviceType;
  m_pControllers = &controllers;
  m_Topology.RemoveAll();
  CNetworkDtmItem* item = nullptr;
  bool result = m_Topology.CreateLocalHost() &&
                m_Topology.AddDtmItem(m_Topology.GetHost(), commDeviceType, -1, nullptr, &item) && item;
  if (result) {
    for (CNetworkItem* child : std::vector<CNetworkItem*>(item->GetChildren())) {
      auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(child);
      std::unique_ptr<IControllerScanner> scanner = channel && m_Scanners ? m_Scanners(*channel) : nullptr;
      result = (scanner && ScanChannel(*item, *scanner)) && result;
    }
  }
  // The communication DTM goes with its item (a simulator it started ends with it).
  m_Topology.RemoveAll();
  m_pControllers = nullptr;
  m_pCommDeviceType = nullptr;
  return result;
}

bool CControllerScan::ScanChannel(CNetworkDtmItem& item, IControllerScanner& scanner) {
  std::vector<std::u16string> interfaces;
  if (!scanner.GetInterfaceNames(interfaces)) return false;
  bool result = true;
  for (const std::u16string& interfaceName : interfaces) {
    std::vector<std::u16string> ports;
    if (!scanner.GetPortNames(ports)) {
      result = false;
      continue;
    }
    for (const std::u16string& port : ports) result = ScanPort(item, scanner, interfaceName, port) && result;
  }
  return result;
}

bool CControllerScan::ScanPort(CNetworkDtmItem& item, IControllerScanner& scanner, const std::u16string& interfaceName,
                               const std::u16string& port) {
  if (!scanner.SelectInterface(interfaceName) || !scanner.SelectPort(port)) return false;
  bool result = true;
  SetTextParameter(item, u"Interface", interfaceName);
  SetTextParameter(item, u"Port", port);
  if (item.Connect(false)) {
    if (scanner.StartScan() && WaitForScan(scanner, kScanTimeout)) result = CollectScanResults(scanner);
    // Disconnected in every case: no simulator outlives the scan of its port.
    if (!item.Disconnect()) result = false;
  } else {
    result = false;
  }
  scanner.ClearInterfaceSelection();
  scanner.ClearPortSelection();
  return result;
}

bool CControllerScan::WaitForScan(IControllerScanner& scanner, DWORD timeout) {
  LONG state = 1;
  bool ok = true;
  const std::uint64_t start = m_Clock.Now();
  while (state != 4 && state != 5 && ok) {
    ok = scanner.GetScanState(state);
    const std::uint64_t elapsed = m_Clock.Now() - start;
    m_Clock.Sleep(kPollInterval);
    if (elapsed >= timeout) return false;
  }
  return ok;
}

bool CControllerScan::CollectScanResults(IControllerScanner& scanner) {
  std::vector<DWORD> ids;
  if (!scanner.GetScannedDeviceIds(ids)) return false;
  bool result = true;
  for (DWORD id : ids) result = AddScannedController(scanner, id) && result;
  return result;
}

bool CControllerScan::AddScannedController(IControllerScanner& scanner, DWORD id) {
  IControllerScanner::Device device;
  if (!scanner.GetScannedDevice(id, device)) return false;
  CScanIdentification scan;
  scan.SetScannedDevice(device.protocolStack, device.address, device.vendorId, device.deviceType, device.name,
                        CStdStr<WCHAR>(), device.productCode, device.revisionNumber, device.serialNumber);
  CDtmDeviceType deviceType;
  // A device no device DTM of the catalog serves is no controller of this frame.
  if (!m_Catalog.FindBestDeviceType(&scan, &deviceType)) return false;
  std::u16string interfaceName, port;
  DWORD baudrate = 0, timeout = 0;
  if (!scanner.ReadCommunication(device.protocolStack, interfaceName, port, baudrate, timeout)) return false;
  auto controller = std::make_unique<COnlineController>();
  controller->SetCommunication(*m_pCommDeviceType, device.protocolStack, interfaceName, port, baudrate, timeout);
  controller->SetIdentityFromDeviceType(deviceType, device.productCode, device.revisionNumber);
  // A controller two channels report is listed once.
  const bool known = std::any_of(m_pControllers->begin(), m_pControllers->end(),
                                 [&](const auto& listed) { return listed->IsSameController(*controller); });
  if (!known) m_pControllers->push_back(std::move(controller));
  return true;
}
