#pragma once
// The scanning target on a communication DTM's own channel, in-process, and the scanning callback that
// passes a scan's notifications to a client's COM callback.
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/core/scanning/ScanningTarget.h"
#include "fdt/typelib/PrivateInterfaces.h"

class CDtmCommChannel;
class CScanIdentifications;

// Fills `document` with one identification per device; a device that does not give its identification is
// skipped. Without a source: false.
bool FillScanIdentifications(CScanResultSource* source, CScanIdentifications& document);

class CScanningFdtChannelWrapper : public CScanningTargetWrapper {
 public:
  explicit CScanningFdtChannelWrapper(CDtmCommChannel* channel) : m_pChannel(channel) {}

  void SetResultSource(CScanResultSource* source) override { m_pResultSource = source; }
  CDtmCommChannel* GetChannel() const { return m_pChannel; }

  std::uint32_t PS_OpenProtocolStack(Text stack, Text interfaceName, Text port, CErrorInfo* error) override;
  std::uint32_t PS_GetProtocolStack(Text stack, CErrorInfo* error) override;
  bool PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) override;
  bool PS_CloseAllProtocolStacks(CErrorInfo* error) override;
  bool PS_GetKeyHandle(Text stack, Text interfaceName, Text port, std::uint32_t* handle, CErrorInfo* error) override;
  bool GetChannelHandle(std::uint32_t* handle) override;
  // The channel offers nothing here.
  bool ReservedChannelOperation(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
  bool PS_GetDefaultProtocolStackSettings(Text stack, Text interfaceName, Text port, std::uint32_t* baudrate,
                                          std::uint32_t* timeout, CErrorInfo* error) override;
  bool PS_IsProtocolStackNameSupported(Text stack, CErrorInfo* error) override;
  bool PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) override;
  bool PS_GetProtocolStackModeSelection(Text stack, CNameList* names, CErrorInfo* error) override;
  bool PS_GetInterfaceNameSelection(Text stack, CNameList* names, CErrorInfo* error) override;
  bool PS_GetPortNameSelection(Text stack, Text interfaceName, CNameList* names, CErrorInfo* error) override;
  bool PS_GetBaudrateSelection(Text stack, Text interfaceName, Text port, CBaudrateList* baudrates,
                               CErrorInfo* error) override;
  bool PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate, std::uint32_t* timeout,
                                   CErrorInfo* error) override;
  bool PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate, std::uint32_t timeout, bool changeOnly,
                                   CErrorInfo* error) override;
  bool PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) override;
  bool PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) override;
  bool PS_GetProtocolStackName(std::uint32_t handle, Text* name, CErrorInfo* error) override;
  bool PS_GetInterfaceName(std::uint32_t handle, Text* name, CErrorInfo* error) override;
  bool PS_GetPortName(std::uint32_t handle, Text* name, CErrorInfo* error) override;
  bool PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) override;
  bool PS_GetCommands(std::uint32_t handle, std::int32_t layer, Text* text) override;
  bool PS_AbortCommands(std::uint32_t handle, bool active) override;
  bool NotifySettingsChanged() override;
  // A named result goes to the frame's scan events; an unnamed one to the private container events.
  bool SendScanResult(Text name) override;

 private:
  CScanResultSource* m_pResultSource = nullptr;
  CDtmCommChannel* m_pChannel;
};

// Calls the client's callback from the thread that notifies (no marshalling); without one every
// notification answers false. A new callback may be set while a scan notifies: each notification holds a
// reference to the callback it calls.
class CScanningFdtCallback : public CScanningCallback {
 public:
  CScanningFdtCallback() = default;
  CScanningFdtCallback(const CScanningFdtCallback&) = delete;
  CScanningFdtCallback& operator=(const CScanningFdtCallback&) = delete;
  ~CScanningFdtCallback() override;

  // Holds one reference to the new callback (also null); the same pointer again changes nothing.
  bool SetCallback(INetworkScanningCallback* callback);
  INetworkScanningCallback* GetCallback() const {
    korvel::CLockGuard<korvel::CMutex> lock(m_Lock);
    return m_pCallback;
  }

  bool OnScanningStarted() override;
  bool OnScanningFinished() override;
  bool OnShowRunning() override;
  bool OnHideRunning() override;
  bool OnDeviceAdded(std::int32_t deviceNumber) override;
  bool OnDeviceChanged(std::int32_t deviceNumber) override;
  bool OnSettingChanged() override;
  bool OnStatusText(std::int32_t textKey) override;
  bool OnProgress(std::int32_t permille) override;

 private:
  template <class Call>
  bool Notify(Call call);

  mutable korvel::CMutex m_Lock;
  INetworkScanningCallback* m_pCallback KORVEL_GUARDED_BY(m_Lock) = nullptr;
};
