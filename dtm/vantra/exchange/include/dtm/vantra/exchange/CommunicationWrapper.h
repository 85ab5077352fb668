#pragma once
// The one road of the parameter exchange to the connected controller: each request becomes one virtual
// command with the layer parameters that address the controller (the routing to a sub-network when
// set, else the wrapper's own, else the model's node id), executed synchronously on the worker thread
// of the running process. An error code out-parameter may be null; it receives the command's error code
// (0 on success) once a command was executed, and is left alone when nothing was executed.
#include <cstdint>
#include <memory>

#include "comm/framework/core/LayerParameterStack.h"
#include "common/StdString.h"
#include "dtm/vantra/exchange/ExchangeCommunicationModel.h"

class CObjectEntry;
class CParameterEntry;

class CExportImportCommunicationWrapperBase {
 public:
  virtual ~CExportImportCommunicationWrapperBase() = default;

  virtual bool GetDeviceName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetProtocolStackName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetInterfaceName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetNodeId(std::uint16_t& nodeId) = 0;
  virtual bool GetRemoteNetworkId(std::uint16_t& networkId) = 0;
  virtual bool GetNetworkName(CStdStr<WCHAR>& name) = 0;
  virtual bool GetTransferRate(std::uint32_t& rate) = 0;
  virtual bool SetRoutingParameters(const CLayerParameterStack& stack) = 0;
  virtual bool ClearRoutingParameters() = 0;
  virtual bool ReadObject(CObjectEntry* entry, std::uint32_t* errorCode) = 0;
  virtual bool WriteObject(CObjectEntry* entry, std::uint32_t* errorCode) = 0;
  virtual bool ReadObjectData(std::uint16_t index, std::uint8_t subIndex, void* buffer, std::uint32_t size,
                              std::uint32_t* errorCode) = 0;
  virtual bool WriteObjectData(std::uint16_t index, std::uint8_t subIndex, const void* buffer, std::uint32_t size,
                               std::uint32_t* errorCode) = 0;
  virtual bool ReadParameter(CParameterEntry* entry, std::uint32_t* errorCode) = 0;
  virtual bool WriteParameter(CParameterEntry* entry, std::uint32_t* errorCode) = 0;
  virtual bool RestoreDefaultParameters(std::uint32_t* errorCode) = 0;
  virtual bool StoreParameters(std::uint32_t* errorCode) = 0;
  virtual bool ResetDevice(std::uint32_t* errorCode) = 0;
  virtual bool ClearDeviceErrors(std::uint32_t* errorCode) = 0;
  virtual bool GotoSafeState(std::uint32_t* errorCode) = 0;
  virtual bool GetVersion(std::uint16_t* softwareVersion, std::uint16_t* hardwareVersion,
                          std::uint16_t* applicationNumber, std::uint16_t* applicationVersion,
                          std::uint32_t* errorCode) = 0;
  virtual bool GetHardwareVersion(std::uint16_t* hardwareVersion, std::uint32_t* errorCode) = 0;
  virtual bool SearchCommunication(bool showMessages) = 0;
  virtual bool GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) = 0;

  const CStdStr<WCHAR>& GetDisplayText() const { return m_sDisplayText; }
  void SetDisplayText(const CStdStr<WCHAR>& text) { m_sDisplayText = text; }

 protected:
  CStdStr<WCHAR> m_sDisplayText;
};

class CExportImportCommunicationWrapper : public CExportImportCommunicationWrapperBase {
 public:
  CExportImportCommunicationWrapper();
  ~CExportImportCommunicationWrapper() override;

  void SetCommunicationModel(IExportImportCommunicationModel* model) { m_pModel = model; }
  IExportImportCommunicationModel* GetCommunicationModel() const { return m_pModel; }
  // The wrapper's own layer parameters (used when no routing is set).
  CLayerParameterStack& GetOwnParameters() { return *m_pOwnParameters; }

  bool GetDeviceName(CStdStr<WCHAR>& name) override;
  bool GetProtocolStackName(CStdStr<WCHAR>& name) override;
  bool GetInterfaceName(CStdStr<WCHAR>& name) override;
  // The 1-byte "NodeId" of the device layer; the whole lookup is tried twice.
  bool GetNodeId(std::uint16_t& nodeId) override;
  // "RemoteNetworkId"; 0 when found nowhere. Always true.
  bool GetRemoteNetworkId(std::uint16_t& networkId) override;
  // "Network %i" of the remote network id. Always true.
  bool GetNetworkName(CStdStr<WCHAR>& name) override;
  bool GetTransferRate(std::uint32_t& rate) override;
  bool SetRoutingParameters(const CLayerParameterStack& stack) override;
  bool ClearRoutingParameters() override;
  bool HasRoutingParameters() const { return m_pRoutingParameters != nullptr; }
  // Reads one object entry into its value; true without transfer for an entry that refuses reading on
  // scan or is write-only. A failed read leaves the entry as it was.
  bool ReadObject(CObjectEntry* entry, std::uint32_t* errorCode) override;
  // Writes one object entry's value; true without transfer for an entry that refuses writing, is not
  // writable or has no value. A value whose size is not its type's is never sent: false, no transfer.
  bool WriteObject(CObjectEntry* entry, std::uint32_t* errorCode) override;
  // "GetObject" of the CANopen kind: at most `size` bytes, never more than the answer holds.
  bool ReadObjectData(std::uint16_t index, std::uint8_t subIndex, void* buffer, std::uint32_t size,
                      std::uint32_t* errorCode) override;
  // Like ReadObjectData; `read` receives the count the controller reported.
  bool ReadObjectData(std::uint16_t index, std::uint8_t subIndex, void* buffer, std::uint32_t size,
                      std::uint32_t* errorCode, std::uint32_t* read);
  bool WriteObjectData(std::uint16_t index, std::uint8_t subIndex, const void* buffer, std::uint32_t size,
                       std::uint32_t* errorCode) override;
  bool ReadParameter(CParameterEntry* entry, std::uint32_t* errorCode) override;
  bool WriteParameter(CParameterEntry* entry, std::uint32_t* errorCode) override;
  bool RestoreDefaultParameters(std::uint32_t* errorCode) override;
  bool StoreParameters(std::uint32_t* errorCode) override;
  bool ResetDevice(std::uint32_t* errorCode) override;
  bool ClearDeviceErrors(std::uint32_t* errorCode) override;
  bool GotoSafeState(std::uint32_t* errorCode) override;
  bool GetVersion(std::uint16_t* softwareVersion, std::uint16_t* hardwareVersion, std::uint16_t* applicationNumber,
                  std::uint16_t* applicationVersion, std::uint32_t* errorCode) override;
  bool GetHardwareVersion(std::uint16_t* hardwareVersion, std::uint32_t* errorCode) override;
  bool SearchCommunication(bool showMessages) override;
  bool GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) override;

 private:
  // Adds the addressing layer parameters, executes, and passes the error code back.
  bool Execute(CCommandRoot& command, std::uint32_t* errorCode);
  bool ExecuteNamed(const char16_t* name, std::uint32_t* errorCode);
  bool ReadRaw(std::uint32_t kind, std::uint16_t index, std::uint8_t subIndex, void* buffer, std::uint32_t size,
               std::uint32_t* errorCode, std::uint32_t* read);
  bool WriteRaw(std::uint32_t kind, std::uint16_t index, std::uint8_t subIndex, const void* buffer, std::uint32_t size,
                std::uint32_t* errorCode);
  bool FindDeviceParameter(const CStdStr<WCHAR>& name, void* buffer, std::uint32_t size);

  IExportImportCommunicationModel* m_pModel = nullptr;
  std::unique_ptr<CLayerParameterStack> m_pOwnParameters;
  std::unique_ptr<CLayerParameterStack> m_pRoutingParameters;
};
