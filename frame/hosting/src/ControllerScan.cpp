#include "frame/hosting/ControllerScan.h"

#include <algorithm>

#include "fdt/documents/ScanIdentification.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/ChannelWrappers.h"
#include "frame/hosting/FdtContainerManager.h"
#include "frame/hosting/NetworkView.h"
#include "platform/com/bstr.h"

using korvel::com::CComBSTR;

namespace {

bool SetTextParameter(CNetworkDtmItem& item, const WCHAR* name, const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = korvel::com::NewBstr(text);
  const bool set = item.SetPrivateParameter(name, value);
  VariantClear(&value);
  return set;
}

// The elements of a one-dimensional array VARIANT of element type `type`, each read by `read`; false for
// any other VARIANT.
template <class Read>
bool ReadArray(const VARIANT& value, VARTYPE type, Read read) {
  if (value.vt != (VT_ARRAY | type) || value.parray == nullptr || SafeArrayGetDim(value.parray) != 1) return false;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(value.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(value.parray, 1, &upper))) {
    return false;
  }
  for (LONG index = lower; index <= upper; ++index) {
    if (!read(index)) return false;
  }
  return true;
}

// Clears the VARIANT an array call filled, whatever the outcome.
class CArrayAnswer {
 public:
  CArrayAnswer() { VariantInit(&m_Value); }
  ~CArrayAnswer() { VariantClear(&m_Value); }
  CArrayAnswer(const CArrayAnswer&) = delete;
  CArrayAnswer& operator=(const CArrayAnswer&) = delete;
  VARIANT* Out() { return &m_Value; }
  const VARIANT& Get() const { return m_Value; }

 private:
  VARIANT m_Value;
};

bool ReadTexts(const VARIANT& value, std::vector<std::u16string>& texts) {
  texts.clear();
  return ReadArray(value, VT_BSTR, [&](LONG index) {
    CComBSTR text;
    if (FAILED(SafeArrayGetElement(value.parray, &index, &text))) return false;
    texts.push_back(text.Text());
    return true;
  });
}

// The channel object and its network scanning interface, each held with a reference; the private
// communication interface is asked for at each reading of settings.
class CChannelControllerScanner : public IControllerScanner {
 public:
  CChannelControllerScanner(korvel::com::CComPtr<IFdtChannel> channel, korvel::com::CComPtr<INetworkScanning2> scanning)
      : m_pChannel(std::move(channel)), m_pScanning(std::move(scanning)) {}

  bool GetInterfaceNames(std::vector<std::u16string>& names) override {
    CArrayAnswer answer;
    return SUCCEEDED(m_pScanning->GetInterfaceNames(answer.Out())) && ReadTexts(answer.Get(), names);
  }
  bool GetPortNames(std::vector<std::u16string>& names) override {
    CArrayAnswer answer;
    return SUCCEEDED(m_pScanning->GetPortNames(answer.Out())) && ReadTexts(answer.Get(), names);
  }
  bool SelectInterface(const std::u16string& name) override {
    return SUCCEEDED(m_pScanning->SelectInterface(CComBSTR(name)));
  }
  bool SelectPort(const std::u16string& name) override { return SUCCEEDED(m_pScanning->SelectPort(CComBSTR(name))); }
  bool ClearInterfaceSelection() override { return SUCCEEDED(m_pScanning->SelectAllInterfaces()); }
  bool ClearPortSelection() override { return SUCCEEDED(m_pScanning->SelectAllPorts()); }
  // As the frame starts a scan: protocol stack "-", no callback, flag false.
  bool StartScan() override { return SUCCEEDED(m_pScanning->StartScanning(CComBSTR(u"-"), nullptr, VARIANT_FALSE)); }
  bool GetScanState(LONG& state) override { return SUCCEEDED(m_pScanning->GetScannerValue(&state)); }
  bool GetScannedDeviceIds(std::vector<DWORD>& ids) override {
    ids.clear();
    CArrayAnswer answer;
    if (FAILED(m_pScanning->GetDeviceNumbers(answer.Out()))) return false;
    const VARIANT& value = answer.Get();
    return ReadArray(value, VT_UI4, [&](LONG index) {
      ULONG id = 0;
      if (FAILED(SafeArrayGetElement(value.parray, &index, &id))) return false;
      ids.push_back(id);
      return true;
    });
  }
  bool GetScannedDevice(DWORD id, Device& device) override {
    CComBSTR stack, address, name;
    LONG vendorId = 0, deviceType = 0, productCode = 0, revisionNumber = 0, serialNumber = 0;
    const HRESULT hr = m_pScanning->GetDevice(static_cast<LONG>(id), &stack, &address, &vendorId, &deviceType, &name,
                                              &productCode, &revisionNumber, &serialNumber);
    // The texts are the caller's, also when the call failed after filling some.
    device.protocolStack = stack.Text();
    device.address = address.Text();
    device.name = name.Text();
    if (FAILED(hr)) return false;
    device.vendorId = static_cast<DWORD>(vendorId);
    device.deviceType = static_cast<DWORD>(deviceType);
    device.productCode = static_cast<DWORD>(productCode);
    device.revisionNumber = static_cast<DWORD>(revisionNumber);
    device.serialNumber = static_cast<DWORD>(serialNumber);
    return true;
  }
  // The protocol stack of that name gives its interface, port, baudrate and time-out; the first call that
  // fails or reports an error ends the reading.
  bool ReadCommunication(const std::u16string& protocolStack, std::u16string& interfaceName, std::u16string& port,
                         DWORD& baudrate, DWORD& timeout) override {
    korvel::com::CComPtr<IPrivateCommunication> communication;
    if (FAILED(m_pChannel->QueryInterface(IID_IPrivateCommunication, reinterpret_cast<void**>(&communication))) ||
        !communication) {
      return false;
    }
    ULONG error = 0;
    LONG handle = 0;
    const bool opened = SUCCEEDED(communication->PS_GetProtocolStack(CComBSTR(protocolStack), &error, &handle));
    if (!opened || error != 0) return false;
    CComBSTR text;
    HRESULT hr = communication->PS_GetInterfaceName(handle, &text, &error);
    interfaceName = text.Text();
    if (FAILED(hr) || error != 0) return false;
    hr = communication->PS_GetPortName(handle, &text, &error);
    port = text.Text();
    if (FAILED(hr) || error != 0) return false;
    ULONG rate = 0, wait = 0;
    if (FAILED(communication->PS_GetProtocolStackSettings(handle, &rate, &wait, &error)) || error != 0) return false;
    baudrate = rate;
    timeout = wait;
    return true;
  }

 private:
  korvel::com::CComPtr<IFdtChannel> m_pChannel;
  korvel::com::CComPtr<INetworkScanning2> m_pScanning;
};

}  // namespace

std::unique_ptr<IControllerScanner> CreateChannelScanner(CNetworkFdtChannelItem& channel) {
  CFdtChannelWrapper* wrapper = channel.GetChannelWrapper();
  korvel::com::CComPtr<IFdtChannel> object = wrapper ? wrapper->GetChannel() : nullptr;
  if (!object) return nullptr;
  korvel::com::CComPtr<INetworkScanning2> scanning;
  if (FAILED(object->QueryInterface(IID_INetworkScanning2, reinterpret_cast<void**>(&scanning))) || !scanning) {
    return nullptr;
  }
  return std::make_unique<CChannelControllerScanner>(std::move(object), std::move(scanning));
}

CControllerScan::CControllerScan(CNetworkTopology& topology, const CDtmCatalog& catalog,
                                 ControllerScannerFactory scanners, korvel::system::Clock& clock,
                                 FirmwareRecordLookup firmware)
    : m_Topology(topology),
      m_Catalog(catalog),
      m_Scanners(std::move(scanners)),
      m_Clock(clock),
      m_Firmware(std::move(firmware)) {}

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
  FillControllerIdentity(deviceType, device.productCode, device.revisionNumber, *controller);
  // Each report is a controller of its own: one that two channels report is listed twice, once with each.
  m_pControllers->push_back(std::move(controller));
  return true;
}

void CControllerScan::FillControllerIdentity(const CDtmDeviceType& deviceType, DWORD hardwareIdentity,
                                             DWORD softwareIdentity, COnlineController& controller) {
  CFirmwareInfo record;
  if (m_Firmware && m_Firmware(hardwareIdentity, softwareIdentity, record)) {
    // The package's names; a package gone from its place leaves the record and the device type's names, so
    // the controller is still offered.
    if (!controller.SetIdentity(deviceType, hardwareIdentity, softwareIdentity, record))
      controller.SetNamesFromDeviceType();
    return;
  }
  controller.SetIdentityFromDeviceType(deviceType, hardwareIdentity, softwareIdentity);
}

bool ScanControllersOfKind(CFdtContainerManager& manager, INetworkFramework* framework, int kind,
                           std::vector<std::unique_ptr<COnlineController>>& controllers,
                           FirmwareRecordLookup firmware) {
  std::vector<CDtmDeviceType*> types;
  const bool listed = kind == 1 ? manager.GetHardwareCommDeviceTypes(&types)
                                : kind == 2 && manager.GetSimulationCommDeviceTypes(&types);
  if (!listed || manager.GetCatalog() == nullptr) return false;
  // The scratch network: a topology of its own in the template container, never the project's.
  CNetworkView view;
  view.SetCatalog(manager.GetCatalog());
  view.SetFramework(framework);
  CNetworkTopology topology;
  topology.SetContext({manager.GetEventManager(), manager.GetInstanceManager(), manager.GetContextManager(), nullptr,
                       manager.GetContainerWrapper()});
  topology.SetView(&view);
  CControllerScan scan(topology, *manager.GetCatalog(), CreateChannelScanner, korvel::system::Clock::Real(),
                       std::move(firmware));
  bool ok = true;
  for (CDtmDeviceType* type : types) ok = type != nullptr && scan.ScanCommDeviceType(*type, controllers) && ok;
  return ok;
}
