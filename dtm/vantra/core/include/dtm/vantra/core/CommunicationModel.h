#pragma once
// The device DTM's road to its controller: the virtual device "SERVO" on the device "VANTRA" built in
// process, whose protocol stack layer is a CProtocolStackManagerWrapper that forwards to the parent
// communication DTM's channel. Views, wizards and threads of the DTM reach the controller through one
// CCommunicationModel owned by the device type.
#include <memory>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/firmware/VantraCommunicationModel.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"

class CCommErrors;
class IDeviceAddressing;
class CDtmVantraDeviceTypeImpl;
class CJournalManagerBase;
class CProtocolStackManagerWrapper;

// The journal part: the parent channel's interface (not counted; the wrapper holds the reference).
class CDtmDeviceJournalCommunicationModel {
 public:
  virtual ~CDtmDeviceJournalCommunicationModel() = default;
  // A null pointer is ignored (false).
  bool SetCommunication(IPrivateCommunication* communication);
  IPrivateCommunication* GetCommunication() const { return m_pCommunication; }

 protected:
  IPrivateCommunication* m_pCommunication = nullptr;
};

class CCommunicationModel : public CVantraCommunicationModel, public CDtmDeviceJournalCommunicationModel {
 public:
  static constexpr const WCHAR* kVirtualDevice = u"SERVO";
  static constexpr const WCHAR* kDevice = u"VANTRA";
  static constexpr const WCHAR* kProtocolStack = u"KORVEL SERIAL V2";

  // Builds the layer managers; the model is complete even when that fails (its commands then fail).
  CCommunicationModel();
  ~CCommunicationModel() override;

  bool SetDeviceAddressing(IDeviceAddressing* addressing);
  bool SetDeviceType(CDtmVantraDeviceTypeImpl* deviceType);
  // Copies the entries; false for null.
  bool SetCommErrors(const CCommErrors* source);
  // The description's communication errors first, then the library's texts; an unknown code gives string
  // 235 ("Unknown Error") and false. False, the text untouched, for a null out-pointer.
  bool GetErrorText(std::uint32_t code, CStdStr<WCHAR>* text);

  // The wrapper of the device and protocol stack takes, gives or lets go of the parent's interface; false
  // when the layers hold no wrapper there. The interface given is a counted reference (empty without one), as
  // another thread may let go of it meanwhile.
  bool SetParentCommunication(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                              IPrivateCommunication* communication);
  bool GetParentCommunication(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                              korvel::com::CComPtr<IPrivateCommunication>* communication);
  bool ReleaseParentCommunication(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack);
  // The wrapper's cancel of the calls that `thread` (0: every other thread) has in the parent (see
  // CProtocolStackManagerWrapper::CancelCalls); false without a wrapper there.
  bool CancelParentCalls(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack, bool cancel, DWORD thread = 0);

  // The "NodeId" of the addressing mode (0: the stored mode) as the command's device-layer parameter;
  // false without addressing (the command unchanged).
  bool AddNodeIdParameter(CCommandRoot* command, DWORD mode);
  bool ConfirmNodeId(std::uint32_t ask) override;
  bool PrepareCommandFor(CCommandRoot* command, bool ask);

  // The device type's "Timeout" device parameter of the DTMs above; false without device type.
  bool SetTimeout(std::uint32_t timeout, bool backup) override;
  bool RestoreTimeout() override;
  // The "NodeId" of the stored addressing mode as a device-layer set; false without addressing.
  bool GetDeviceAddressing(CLayerParameterStack* stack) override;

  // An event journal of the held device with the sink; its id (0: failure). The journal manager is made on
  // first use: over the parent channel's journal when the parent offers one, else in process.
  std::int32_t StartJournal(IJournalEvents* sink);
  bool StopJournal(std::int32_t journalId);

 private:
  bool BuildLayerManagers();
  CProtocolStackManagerWrapper* FindWrapper(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack);

  IDeviceAddressing* m_pDeviceAddressing = nullptr;
  CDtmVantraDeviceTypeImpl* m_pDeviceType = nullptr;
  korvel::CMutex m_ErrorLock;
  std::unique_ptr<CCommErrors> m_pCommErrors KORVEL_GUARDED_BY(m_ErrorLock);
};
