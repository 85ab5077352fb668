#pragma once
// What a scan needs of the channel it scans through (its protocol stack operations, its current handle,
// the notice that the scanning settings changed and the delivery of the result to the frame), and the
// notifications a scanner gives whoever started it.
#include <cstdint>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "common/StdString.h"

class CCommandRoot;
class CNetworkScanningDevice;
struct CScannedDeviceIdentification;

// What a scan result is built from: the devices in the order the scanner lists them. False when there
// is no scanner (the result is then an empty list).
class CScanResultSource {
 public:
  virtual ~CScanResultSource() = default;
  virtual bool GetResultDevices(std::vector<const CNetworkScanningDevice*>& devices) = 0;
  // The identification the result reports of one of those devices, as the device gives it; a DTM whose
  // channel addresses its children otherwise completes it here (the bus address its channel takes back).
  virtual void CompleteIdentification(const CNetworkScanningDevice&, CScannedDeviceIdentification&) const {}
};

class CScanningTargetWrapper {
 public:
  using Text = CStdStr<WCHAR>;
  virtual ~CScanningTargetWrapper() = default;

  virtual std::uint32_t PS_OpenProtocolStack(Text stack, Text interfaceName, Text port, CErrorInfo* error) = 0;
  // The channel's handle when the name is the channel's protocol stack.
  virtual std::uint32_t PS_GetProtocolStack(Text stack, CErrorInfo* error) = 0;
  virtual bool PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) = 0;
  virtual bool PS_CloseAllProtocolStacks(CErrorInfo* error) = 0;
  virtual bool PS_GetKeyHandle(Text stack, Text interfaceName, Text port, std::uint32_t* handle, CErrorInfo* error) = 0;
  virtual bool GetChannelHandle(std::uint32_t* handle) = 0;
  virtual bool ReservedChannelOperation(std::uint32_t, std::uint32_t, std::uint32_t) = 0;
  virtual bool PS_GetDefaultProtocolStackSettings(Text stack, Text interfaceName, Text port, std::uint32_t* baudrate,
                                                  std::uint32_t* timeout, CErrorInfo* error) = 0;
  virtual bool PS_IsProtocolStackNameSupported(Text stack, CErrorInfo* error) = 0;
  virtual bool PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) = 0;
  virtual bool PS_GetProtocolStackModeSelection(Text stack, CNameList* names, CErrorInfo* error) = 0;
  virtual bool PS_GetInterfaceNameSelection(Text stack, CNameList* names, CErrorInfo* error) = 0;
  virtual bool PS_GetPortNameSelection(Text stack, Text interfaceName, CNameList* names, CErrorInfo* error) = 0;
  virtual bool PS_GetBaudrateSelection(Text stack, Text interfaceName, Text port, CBaudrateList* baudrates,
                                       CErrorInfo* error) = 0;
  virtual bool PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate, std::uint32_t* timeout,
                                           CErrorInfo* error) = 0;
  virtual bool PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate, std::uint32_t timeout,
                                           bool changeOnly, CErrorInfo* error) = 0;
  virtual bool PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) = 0;
  virtual bool PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) = 0;
  virtual bool PS_GetProtocolStackName(std::uint32_t handle, Text* name, CErrorInfo* error) = 0;
  virtual bool PS_GetInterfaceName(std::uint32_t handle, Text* name, CErrorInfo* error) = 0;
  virtual bool PS_GetPortName(std::uint32_t handle, Text* name, CErrorInfo* error) = 0;
  virtual bool PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) = 0;
  virtual bool PS_GetCommands(std::uint32_t handle, std::int32_t layer, Text* text) = 0;
  virtual bool PS_AbortCommands(std::uint32_t handle, bool active) = 0;
  // The scanning settings were changed and accepted: the frame's project is marked modified.
  virtual bool NotifySettingsChanged() = 0;
  // The accepted result goes to the frame as a scan identification document.
  virtual bool SendScanResult(Text name) = 0;
  // The manager that uses this target stores itself here (not owned).
  virtual void SetResultSource(CScanResultSource*) {}
};

// The nine notifications of a running scan; the arguments are device numbers, text keys or permille.
class CScanningCallback {
 public:
  virtual ~CScanningCallback() = default;
  virtual bool OnScanningStarted() = 0;
  virtual bool OnScanningFinished() = 0;
  virtual bool OnShowRunning() = 0;
  virtual bool OnHideRunning() = 0;
  virtual bool OnDeviceAdded(std::int32_t deviceNumber) = 0;
  virtual bool OnDeviceChanged(std::int32_t deviceNumber) = 0;
  virtual bool OnSettingChanged() = 0;
  virtual bool OnStatusText(std::int32_t textKey) = 0;
  virtual bool OnProgress(std::int32_t permille) = 0;
};
