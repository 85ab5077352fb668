#pragma once
// The device access of a firmware download on the device DTM's communication model: objects through
// the virtual device "SERVO", the Vantra family's segmented write with the controller's node id, raw bytes
// over a serial ("RS232") interface, the connection's rate and time-out and the channels' time-out. Every
// command runs synchronously on the handle of the model's open device; every operation fails at once
// without a model. The wrapper keeps no connection state besides the address of an open segmented write,
// which its abort names.
//
// Inside the device DTM the parent channel does not hand out the interface layer, so the port's serial
// mode cannot be read or set there (GetPortMode and SetPortMode fail).
#include <memory>
#include <string>

#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"

class CCommandRoot;
class CLayerParameterStack;
class CVantraCommunicationModel;

class CVantraDownloadCommunicationWrapper : public CDownloadCommunicationWrapperBase {
 public:
  CVantraDownloadCommunicationWrapper();
  ~CVantraDownloadCommunicationWrapper() override;

  void SetCommunicationModel(CVantraCommunicationModel* model) { m_pModel = model; }
  CVantraCommunicationModel* GetCommunicationModel() const { return m_pModel; }
  // The layer parameters the wrapper addresses its commands with; empty (the default) takes the
  // model's device addressing.
  CLayerParameterStack& GetLayerParameterStack() { return *m_pLayerParameters; }

  int GetInterfaceName(std::u16string& name) override;
  int GetTransferRate(int* rate) override;
  int SetTransferRate(int rate) override;
  int GetTimeout(int* timeout) override;
  int SetTimeout(int timeout) override;
  int GetPortMode(WORD* mode) override;
  int SetPortMode(WORD mode) override;
  int SetChannelTimeout(DWORD value, BOOL flag) override;
  int ResetChannelTimeout() override;
  int CheckCommunication() override;
  int ReadObject(WORD index, BYTE subIndex, void* data, DWORD length) override;
  int WriteObject(WORD index, BYTE subIndex, const void* data, DWORD length) override;
  int InitiateSegmentedWrite(WORD index, BYTE subIndex, DWORD objectLength) override;
  int SegmentWrite(int toggle, int moreSegments, const void* data, DWORD length, int* lengthWritten) override;
  int ReadByte(char* byte, int* errorCode) override;
  int ReadData(void* buffer, DWORD count, int* errorCode) override;
  int WriteByte(char byte, int* errorCode) override;
  int WriteData(const void* data, DWORD count, int* errorCode) override;
  int AbortSegmentedTransfer() override;

  // The node id of the segmented write: the wrapper's or the model's device addressing, else the device
  // layer's "NodeId" of the handle, else 255.
  BYTE GetNodeId();

 private:
  struct Settings;
  bool ReadSettings(Settings& settings);
  int WriteSettings(const Settings& before, std::uint32_t rate, std::uint32_t timeout);
  bool GetDeviceHandle(std::uint32_t* handle) const;
  bool ApplyLayerParameters(CCommandRoot& command);
  bool Execute(CCommandRoot& command);
  bool IsSerialInterface();
  bool ExecuteInterfaceRead(void* buffer, DWORD count, DWORD* bytesRead, int* errorCode);
  bool ExecuteInterfaceWrite(const void* data, DWORD count, DWORD* bytesWritten, int* errorCode);

  CVantraCommunicationModel* m_pModel = nullptr;
  std::unique_ptr<CLayerParameterStack> m_pLayerParameters;
  // The object of the last segmented write opened, which its abort names.
  WORD m_wTransferIndex = 0;
  BYTE m_bTransferSubIndex = 0;
};
