#pragma once
// The device layer's API (layer code 3) as the protocol layer reaches it: a protocol stack that runs
// behind a gateway device opens that device through the device manager it owns. Every operation answers
// with its failure value here (0, no error); the device command set manager overrides them. It is
// declared below the device layer so that the protocol stacks can own device managers without linking
// the layer above; a process that has a device layer installs the factory that makes its managers.
#include <cstdint>
#include <functional>

#include "comm/framework/core/LayerManagerBase.h"
#include "comm/interfaces/core/InterfaceTypes.h"

class CDeviceCommandSetManagerBase : public CLayerManagerBase {
 public:
  using CLayerManagerBase::CLayerManagerBase;

  virtual bool DCS_HasDevice(CStdStr<WCHAR>) { return false; }
  // The device set up for the protocol stack; the interface name may be empty (a gateway device).
  virtual bool DCS_InitDevice(CStdStr<WCHAR>, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) { return false; }
  // A device handle on the open protocol stack handle, 0 on failure.
  virtual DWORD DCS_OpenSubDevice(CStdStr<WCHAR>, DWORD, CErrorInfo*) { return 0; }
  // Releases the device handle and leaves the protocol stack handle it ran on open.
  virtual bool DCS_CloseSubDevice(DWORD, DWORD, CErrorInfo*) { return false; }
  virtual bool DCS_GetDeviceName(DWORD, CStdStr<WCHAR>*, CErrorInfo*) { return false; }
  virtual bool DCS_GetProtocolStackHandle(DWORD, DWORD*, CErrorInfo*) { return false; }
  virtual bool DCS_GetDeviceNameSelection(korvel::comm::NameList*, CErrorInfo*) { return false; }
  virtual bool DCS_GetProtocolStackNameSelection(CStdStr<WCHAR>, korvel::comm::NameList*, CErrorInfo*) { return false; }
  virtual bool DCS_GetProtocolStackSettings(DWORD, DWORD*, DWORD*, CErrorInfo*) { return false; }
  virtual bool DCS_SetProtocolStackSettings(DWORD, DWORD, DWORD, bool, CErrorInfo*) { return false; }
  // Adds a protocol stack manager (owned by the device afterwards) to the device / names the one it uses
  // for the stack.
  virtual bool DCS_AddProtocolStackManager(CStdStr<WCHAR>, CLayerManagerBase*) { return false; }
  virtual bool DCS_GetProtocolStackManager(CStdStr<WCHAR>, CStdStr<WCHAR>, CLayerManagerBase**) { return false; }
};

namespace korvel::comm {

// Makes the device managers of gateway devices (owned by the caller); without a factory none are made.
using DeviceManagerFactory = std::function<CDeviceCommandSetManagerBase*(OwnerKey ownerKey)>;
void SetDeviceManagerFactory(DeviceManagerFactory factory);
CDeviceCommandSetManagerBase* NewDeviceManager(OwnerKey ownerKey);

}  // namespace korvel::comm
