#pragma once
// The controller scan: every channel of a communication DTM is asked for its interfaces and ports; on each
// port the DTM is connected, its scanner runs (waited for on the clock, polling every 10 ms, at most
// 10 000 ms a port), the devices it found that the catalog's device DTM serves become online controllers,
// and the DTM is disconnected again in every case. The scan runs on a scratch network of its own topology
// (the frame's template container), never on the project's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/hosting/Controller.h"
#include "frame/hosting/DtmCatalog.h"
#include "frame/hosting/NetworkTopology.h"
#include "platform/system/clock.h"

// What the scan asks of one channel of a communication DTM: its scanner (the channel's network scanning
// interface) and the settings of a protocol stack (its private communication interface).
class IControllerScanner {
 public:
  struct Device {
    std::u16string protocolStack;
    std::u16string address;
    DWORD vendorId = 0;
    DWORD deviceType = 0;
    std::u16string name;
    DWORD productCode = 0;
    DWORD revisionNumber = 0;
    DWORD serialNumber = 0;
  };
  virtual ~IControllerScanner() = default;
  virtual bool GetInterfaceNames(std::vector<std::u16string>& names) = 0;
  virtual bool GetPortNames(std::vector<std::u16string>& names) = 0;
  virtual bool SelectInterface(const std::u16string& name) = 0;
  virtual bool SelectPort(const std::u16string& name) = 0;
  virtual bool ClearInterfaceSelection() = 0;
  virtual bool ClearPortSelection() = 0;
  virtual bool StartScan() = 0;
  virtual bool GetScanState(LONG& state) = 0;
  virtual bool GetScannedDeviceIds(std::vector<DWORD>& ids) = 0;
  virtual bool GetScannedDevice(DWORD id, Device& device) = 0;
  // The interface and port names, baudrate and time-out of the protocol stack of that name.
  virtual bool ReadCommunication(const std::u16string& protocolStack, std::u16string& interfaceName,
                                 std::u16string& port, DWORD& baudrate, DWORD& timeout) = 0;
};

// The scanner of a channel item; null when its channel offers none.
using ControllerScannerFactory = std::function<std::unique_ptr<IControllerScanner>(CNetworkFdtChannelItem&)>;
// The firmware pool's record of a controller's hardware and software identities; false when it holds none.
using FirmwareRecordLookup =
    std::function<bool(std::uint32_t hardwareIdentity, std::uint32_t softwareIdentity, CFirmwareInfo& record)>;

// The scanner of a communication DTM's channel: the channel object's network scanning interface, and its
// private communication interface for the settings. Null when the item has no channel object or the
// channel offers no network scanning. Name and id lists must come as arrays of texts and of 32-bit
// unsigned numbers; anything else fails the call.
std::unique_ptr<IControllerScanner> CreateChannelScanner(CNetworkFdtChannelItem& channel);

class CControllerScan {
 public:
  // The scan's time-out a port, and the pause between two looks at the scan state.
  static constexpr DWORD kScanTimeout = 10000, kPollInterval = 10;

  // `topology` is the scratch network (its items are replaced); none of the links is owned. The firmware
  // pool names the controllers it holds a package for; without it every controller is named by its device
  // type.
  CControllerScan(CNetworkTopology& topology, const CDtmCatalog& catalog, ControllerScannerFactory scanners,
                  korvel::system::Clock& clock = korvel::system::Clock::Real(), FirmwareRecordLookup firmware = {});

  // A communication driver item of the device type below a new host; each of its channels scanned; the
  // network removed again. Every controller found joins `controllers`, also one that another channel
  // reported as well. False without an item or when a step failed (the other steps still run).
  bool ScanCommDeviceType(const CDtmDeviceType& commDeviceType,
                          std::vector<std::unique_ptr<COnlineController>>& controllers);
  // False when the scan state did not reach 4 or 5 within the time-out, or a look at it failed.
  bool WaitForScan(IControllerScanner& scanner, DWORD timeout);

 private:
  bool ScanChannel(CNetworkDtmItem& item, IControllerScanner& scanner);
  bool ScanPort(CNetworkDtmItem& item, IControllerScanner& scanner, const std::u16string& interfaceName,
                const std::u16string& port);
  bool CollectScanResults(IControllerScanner& scanner);
  bool AddScannedController(IControllerScanner& scanner, DWORD id);
  // The pool's record of the identities names the controller (its package's device description); a
  // controller without one, or whose package's description cannot be read, is named by its device type.
  void FillControllerIdentity(const CDtmDeviceType& deviceType, DWORD hardwareIdentity, DWORD softwareIdentity,
                              COnlineController& controller);

  CNetworkTopology& m_Topology;
  const CDtmCatalog& m_Catalog;
  ControllerScannerFactory m_Scanners;
  korvel::system::Clock& m_Clock;
  FirmwareRecordLookup m_Firmware;
  const CDtmDeviceType* m_pCommDeviceType = nullptr;
  std::vector<std::unique_ptr<COnlineController>>* m_pControllers = nullptr;
};

class CFdtContainerManager;
class INetworkFramework;

// The controller scan of one kind over the template container manager's own network: kind 1 scans every
// hardware communication device type of the catalog, kind 2 every simulation one, in catalog order, each
// through its channels' own scanners, the controllers named from the firmware pool. True when the list
// could be read and every device type was scanned.
bool ScanControllersOfKind(CFdtContainerManager& manager, INetworkFramework* framework, int kind,
                           std::vector<std::unique_ptr<COnlineController>>& controllers,
                           FirmwareRecordLookup firmware = {});
