#pragma once
// The communication DTM Saldrow over the generic communication classes: the DTM implementation with its
// DTM information (one device type "IPC" on "KORVEL SERIAL V2" without physical layers), the device type
// that makes Saldrow's communication model, the channel collection and the one IPC channel with its COM
// object and its "Channel" element in the configuration.
#include <memory>

#include "dtm/communication/com/CommDeviceType.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/core/PersistenceManager.h"
#include "dtm/core/communication/CommChannel.h"
#include "dtm/core/communication/CommDeviceTypeImpl.h"
#include "dtm/core/scanning/ScanningFdtAdapters.h"
#include "dtm/saldrow/NetworkScanningManager.h"
#include "dtm/saldrow/SaldrowClasses.h"

namespace korvel::saldrow {

// The device type record of the DTM information (also the device type a new Saldrow is made for).
void FillIpcDeviceType(CDtmDeviceType& deviceType);

class CIpcChannel : public CDtmCommChannel {
 public:
  // The COM object and the protocol "KORVEL SERIAL V2".
  CIpcChannel();
  ~CIpcChannel() override;

  bool GetDispatch(IDispatch** dispatch) override { return m_Object.Query(dispatch); }
  bool QueryChannelInterface(IFdtChannel** channel) override { return m_Object.Query(channel); }
  // "Channel" with the attribute "Name" (the port) and the private parameters; false for a null writer or
  // when the element, its attribute or the parameters cannot be written.
  bool SavePrivateParameters(CXmlReader* writer) override;
  // The index-th "Channel" element's parameters (anything else inside it is ignored).
  bool Load(CXmlReader* reader, int index) override;
  // The whole bus address is the child's node id: a signed 32-bit decimal number (nothing else in the
  // text) set as the child's private parameter "NodeId". False without container, for any other text,
  // without a DTM of that system tag or when the DTM refuses it.
  bool SetChildAddress(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& address) override;
  // "NodeId" = value (VT_I4) through the DTM's private parameters; false without them or when refused.
  static bool SetNodeIdParameter(IDtm* dtm, std::int32_t value);

  CSaldrowFdtChannel* GetObject() const { return m_Object.Get(); }

  // The base's attachment, then, once, the network scanning manager with a scanning target on this channel
  // and the COM scanning callback. The scanning settings are not stored: every load starts from defaults.
  bool AttachDeviceType(CDtmDeviceTypeImpl* deviceType) override;
  korvel::saldrow::CNetworkScanningManager* GetScanningManager() const { return m_pScanningManager.get(); }
  CNetworkScanningManagerBase* GetNetworkScanningManager() const override { return m_pScanningManager.get(); }
  CScanningFdtCallback* GetScanningFdtCallback() const override { return m_pScanningCallback.get(); }
  // The scan entry: the scanning dialog without its "&Settings" button.
  bool Scan(const CStdStr<WCHAR>& protocolStack, const CStdStr<WCHAR>& text) override;

 private:
  korvel::dtm::CComFace<CSaldrowFdtChannel, CFdtChannelImpl> m_Object{this};
  // Declared after the COM face: they go first (a running scan ends), then the face lets go of the object.
  std::unique_ptr<korvel::saldrow::CNetworkScanningManager> m_pScanningManager;
  std::unique_ptr<CScanningFdtCallback> m_pScanningCallback;
};

using CSaldrowChannelsImpl = korvel::dtm::CCommChannelsT<CSaldrowFdtChannelCollection>;

class CSaldrowDeviceTypeImpl : public korvel::dtm::CCommDeviceTypeT<CIpcChannel, CSaldrowChannelsImpl> {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  // The channel collection and the IPC channel (id "0", tag "IPC"), then PostInit ("ActiveLanguage" is
  // defined with an empty text; setting it changes no text).
  CSaldrowDeviceTypeImpl();
  ~CSaldrowDeviceTypeImpl() override;

  // A new communication model; the channels get the device type.
  bool CreateCommunication() override;

  CIpcChannel* GetIpcChannel() const { return GetOwnChannel(); }
};

// Saldrow's persistence: no converters; a stored document is read as it is.
class CPersistenceManager : public CDtmPersistenceManager {
 public:
  CPersistenceManager();
};

class CSaldrowImpl : public CDtmImpl {
 public:
  // Saldrow's persistence manager and the DTM information with the IPC device type.
  CSaldrowImpl();
  ~CSaldrowImpl() override;

  CDtmDeviceTypeImpl* CreateDeviceTypeImpl(const CDtmDeviceType* deviceType) override;
};

}  // namespace korvel::saldrow
