#pragma once
// The device DTM's communication model as the parameter exchange reaches the controller: every operation
// goes to the model the device type holds at the time of the call (the model is made and released with the
// parent binding), so the adapter may outlive several bindings. The device handle is the model's held
// virtual device handle; commands carry the layer parameters the exchange gave them (its routing or the
// node id from AddDeviceLayerParameters) and run as they are.
#include "dtm/vantra/exchange/ExchangeCommunicationModel.h"

class CCommunicationModel;
class CDtmVantraDeviceTypeImpl;

class CExchangeCommunicationAdapter : public IExportImportCommunicationModel {
 public:
  explicit CExchangeCommunicationAdapter(CDtmVantraDeviceTypeImpl& deviceType) : m_DeviceType(deviceType) {}
  virtual ~CExchangeCommunicationAdapter() = default;

  // False, nothing run, without model or command, or for a handle other than the model's open one. A device
  // service named without an id runs under SERVO's id for it; an unknown name, or a service that fails
  // without an error code, fails with 0x10000010 (function not supported).
  bool ExecuteCommand(CCommandRoot* command, ExchangeDeviceHandle device) override;
  bool GetDeviceHandle(ExchangeDeviceHandle& device) override;
  bool GetVirtualDeviceName(CStdStr<WCHAR>& name) override;
  bool GetDeviceName(CStdStr<WCHAR>& name) override;
  bool GetProtocolStackName(CStdStr<WCHAR>& name) override;
  bool GetInterfaceName(CStdStr<WCHAR>& name) override;
  bool GetTransferRate(std::uint32_t& rate) override;
  bool GetLayerParameter(std::int32_t layerCode, ExchangeDeviceHandle device, const CStdStr<WCHAR>& name, void* buffer,
                         std::uint32_t size) override;
  // The addressing's node id (the mode the device type's own commands use); one addressing serves every
  // network of the controller.
  bool AddDeviceLayerParameters(CLayerParameterStack& stack, int network) override;
  bool GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) override;
  bool SearchDevice(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& virtualDeviceName,
                    const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& protocolStackName) override;
  bool CheckNodeId(bool showMessages, CLayerParameterStack* stack) override;

 private:
  CCommunicationModel* Model() const;
  // The model's open virtual device handle; 0 when none.
  std::uint32_t OpenHandle() const;

  CDtmVantraDeviceTypeImpl& m_DeviceType;
};
