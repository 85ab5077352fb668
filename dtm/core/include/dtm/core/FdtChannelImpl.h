#pragma once
// One FDT channel of a DTM, behind its COM channel object: its protocols with their channel parameter
// documents, the child DTMs connected to it (the protocol in use is chosen from the first child whose bus
// categories the channel carries), its private parameters and functions, and its refresh state. It passes
// address assignments and device parameters on to its children through the frame. A communication
// channel derives from it and adds the protocol stacks. Every operation answers false for a missing part
// and never throws.
#include <memory>
#include <vector>

#include "dtm/core/PrivateParameters.h"
#include "fdt/documents/ChannelProtocols.h"
#include "fdt/documents/DeviceList.h"
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "platform/archive/archive.h"

class CDtmCommChannel;
class CDtmDeviceTypeImpl;
class CFdtContainerWrapper;
class CXmlReader;
struct IFdtChannel;

class CFdtChannelImpl : public CObject {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  CFdtChannelImpl();
  ~CFdtChannelImpl() override;
  CFdtChannelImpl(const CFdtChannelImpl&) = delete;
  CFdtChannelImpl& operator=(const CFdtChannelImpl&) = delete;

  void Serialize(CArchive&) override {}

  // The three questions of IPrivateFdtChannel.
  virtual void* GetAttachedObject() const { return m_pAttachedObject; }
  virtual bool QueryChannelFlag() { return false; }
  virtual bool IsCommunicationChannel() { return false; }
  // The channel as a communication channel (one that carries protocol stacks for the DTMs below it); null
  // here. Asked by the channel's COM object, which so needs no run-time type of its own.
  virtual CDtmCommChannel* AsCommunicationChannel() { return nullptr; }

  // A private parameter of the channel: stored in its entry (false without one, nothing reported); the
  // change goes to the frame when the channel has a path and a container.
  virtual bool SetParameter(const CStdStr<WCHAR>& name, const VARIANT& value);
  // A copy of the value; false for a null out or a name without entry (the out is then untouched).
  virtual bool GetParameter(const CStdStr<WCHAR>& name, VARIANT* value);

  // The sub-topology. A new child is listed once; at the first child while no protocol is current, the
  // first protocol that carries one of the child's bus categories becomes current. Removing the last child
  // leaves no protocol current.
  virtual bool OnAddChild(const CStdStr<WCHAR>& systemTag);
  virtual bool OnRemoveChild(const CStdStr<WCHAR>& systemTag);
  virtual bool ValidateAddChild(const CStdStr<WCHAR>& systemTag);
  virtual bool ValidateRemoveChild(const CStdStr<WCHAR>& systemTag);
  // Every device of the device list gets its address (SetChildAddress); a device that fails makes the
  // answer false and the walk goes on. A given out receives a copy of the list text. False for a list that
  // does not parse.
  virtual bool SetChildrenAddresses(const WCHAR* deviceList, BSTR* result);
  // "<system tag>/<channel id>"; false without a protocol that has a channel parameter document.
  virtual bool GetChannelPath(CStdStr<WCHAR>& path);
  // The channel parameter document of the protocol with that bus category (the first text has no effect);
  // its change is refused.
  virtual bool GetChannelParameters(const CStdStr<WCHAR>& parameterPath, const CStdStr<WCHAR>& protocolId,
                                    BSTR* parameters);
  virtual bool SetChannelParameters(const CStdStr<WCHAR>& parameterPath, const CStdStr<WCHAR>& protocolId,
                                    const CStdStr<WCHAR>& parameters);
  // The supported protocols document of the channel's protocols.
  virtual bool GetSupportedProtocols(BSTR* protocols);
  // A scan of the bus; none here.
  virtual bool Scan(const CStdStr<WCHAR>& /*protocolStack*/, const CStdStr<WCHAR>& /*text*/) { return false; }

  virtual bool AttachDeviceType(CDtmDeviceTypeImpl* /*deviceType*/) { return true; }
  virtual void SetContainer(CFdtContainerWrapper* container);
  virtual bool CreateCommunication() { return true; }
  virtual bool ReleaseCommunication() { return true; }
  virtual bool Connect(IUnknown* /*communication*/) { return true; }
  virtual bool Disconnect() { return true; }
  virtual bool IsConnected() { return false; }
  virtual bool StartRefresh();
  virtual bool StopRefresh();
  virtual bool SetStopping(bool /*stopping*/) { return true; }
  virtual bool SetRefreshRate(ULONG rate);
  virtual ULONG GetRefreshRate() { return m_nRefreshRate; }
  virtual bool IsStoppedRefresh() { return m_nRefreshing == 0; }
  virtual bool ShowCommunicationProperties(const CStdStr<WCHAR>& /*text*/) { return false; }
  virtual void SetSystemTag(const CStdStr<WCHAR>& systemTag) { m_sSystemTag = systemTag; }
  // Every protocol's channel parameter document gets the six values; false without protocols.
  virtual bool SetChannelData(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag, const CStdStr<WCHAR>& description,
                              const CStdStr<WCHAR>& version, LONG maximumChildren, LONG internal);
  // The channel's COM object; none here (a final channel class makes one).
  virtual bool GetDispatch(IDispatch** /*dispatch*/) { return false; }
  virtual bool QueryChannelInterface(IFdtChannel** /*channel*/) { return false; }
  // The private parameters in the configuration; true without manager.
  virtual bool SavePrivateParameters(CXmlReader* writer);
  // The private parameters at the reader's position (the index is not used), then OnParametersLoaded.
  virtual bool Load(CXmlReader* reader, int index);
  virtual bool OnParametersLoaded() { return true; }
  virtual CStdStr<WCHAR> GetChannelName() { return CStdStr<WCHAR>(); }
  // Deletes every private parameter; false without manager.
  virtual bool ResetParameters();
  // The name=value pairs of the address text, each set on the child DTM as a VT_I4 private parameter. A
  // value that is no decimal 32-bit number is not set and makes the answer false, as does a failed call or
  // a text that does not split; the other pairs are set all the same.
  virtual bool SetChildAddress(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& address);

  // Takes over the protocol (a null one is refused); with `makeCurrent` it becomes current (also null).
  bool AddProtocol(CFdtChannelProtocolImpl* protocol, bool makeCurrent);
  // "fdt:ChannelReference" with "idref" = the channel id (empty without one); false for a null document.
  bool WriteChannelReference(XML_PARSER* document) const;
  // The "fdt:id" of the current protocol's document, else the first protocol's; empty without.
  CStdStr<WCHAR> GetChannelId() const;
  bool IsFirstChild(const CStdStr<WCHAR>& systemTag) const;
  bool GetFirstChild(CStdStr<WCHAR>* systemTag) const;
  // Asks the frame for a child below the channel per device type offered for children; false without
  // container or path, or when a creation fails (the others are still asked for).
  bool CreateChildDtms(CFdtContainerWrapper* container);
  bool SendScanResponse(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& document);
  bool SendScanFinished(const CStdStr<WCHAR>& document);
  // A device parameter set or restored on every child DTM below the channel (not passed further down); a
  // child whose DTM the frame does not give is passed over, one whose call fails makes the answer false.
  // False without container or when the children cannot be listed.
  bool SetChildDeviceParameter(bool backup, const CStdStr<WCHAR>& name, const VARIANT& value);
  bool RestoreChildDeviceParameter(const CStdStr<WCHAR>& name);

  // Takes over a device type document offered for children.
  void AddDeviceType(CDtmDeviceType* deviceType);
  const korvel::fdt::OwnedList<CDtmDeviceType>& GetDeviceTypes() const { return m_DeviceTypes; }
  CFdtChannelProtocolsImpl* GetProtocols() const { return m_pProtocols.get(); }
  CFdtChannelProtocolImpl* GetCurrentProtocol() const { return m_pCurrentProtocol; }
  CDtmPrivateParameterManager* GetPrivateParameters() const { return m_pPrivateParameters.get(); }
  CDtmFunctionsImpl* GetFunctionsRoot() const { return m_pFunctionsRoot.get(); }
  const korvel::fdt::OwnedList<CChildDtm>& GetChildren() const { return m_Children; }
  CFdtContainerWrapper* GetContainer() const { return m_pContainer; }
  CStdStr<WCHAR> GetSystemTag() const { return m_sSystemTag; }
  bool IsVisible() const { return m_nVisible != 0; }
  void SetVisible(bool visible) { m_nVisible = visible ? 1 : 0; }

 protected:
  // The protocol whose document gives the channel id: the current one, else the first.
  CFdtChannelProtocolImpl* ProtocolOfChannel() const;
  template <class Call>
  bool ForEachChildDtm(Call call);

  CStdStr<WCHAR> m_sSystemTag;
  void* m_pAttachedObject = nullptr;
  std::unique_ptr<CFdtChannelProtocolsImpl> m_pProtocols;
  CFdtChannelProtocolImpl* m_pCurrentProtocol = nullptr;
  std::unique_ptr<CDtmPrivateParameterManager> m_pPrivateParameters;
  CFdtContainerWrapper* m_pContainer = nullptr;
  korvel::fdt::OwnedList<CChildDtm> m_Children;
  korvel::fdt::OwnedList<CDtmDeviceType> m_DeviceTypes;
  LONG m_nVisible = 1;
  std::unique_ptr<CDtmFunctionsImpl> m_pFunctionsRoot;
  ULONG m_nRefreshRate = 0;
  LONG m_nRefreshing = 0;
};
