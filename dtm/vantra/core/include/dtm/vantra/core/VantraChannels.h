#pragma once
// The channels of the device DTM: it places no DTM below the controller, so its channel list stays empty and
// the collection it hands to the frame has no entry. Its channel class exists to be registered under the
// device DTM's own class identifier; no channel implementation of this DTM is ever made, so every object of
// it answers as a channel without implementation.
#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/com/ChannelObjects.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"

struct DtmVantraFdtChannelCollectionTraits {
  static constexpr const CLSID* kClsid = &CLSID_DtmVantraFdtChannelCollection;
  static const korvel::com::ClassRegistration& Registration();
};
using CDtmVantraFdtChannelCollection = CFdtChannelCollectionT<DtmVantraFdtChannelCollectionTraits>;

// IFdtChannel, IFdtCommunication, IFdtChannelSubTopology, IFdtChannelScan, IFdtChannelSubTopology2, IJournal,
// IJournalTransaction, IPrivateCommunication and IPrivateFdtChannel, in this order; IUnknown and IDispatch are
// its IFdtChannel. Every operation fails (E_FAIL, E_NOTIMPL where the interface is not offered at all) and
// writes no out argument.
class CDtmVantraFdtChannel : public korvel::com::CComObjectRootEx<korvel::com::CComSingleThreadModel>,
                             public korvel::com::CComCoClass<CDtmVantraFdtChannel, &CLSID_DtmVantraFdtChannel>,
                             public korvel::com::IDispatchImpl<IFdtChannel>,
                             public korvel::com::IDispatchImpl<IFdtCommunication>,
                             public korvel::com::IDispatchImpl<IFdtChannelSubTopology>,
                             public korvel::com::IDispatchImpl<IFdtChannelScan>,
                             public korvel::com::IDispatchImpl<IFdtChannelSubTopology2>,
                             public korvel::com::IDispatchImpl<IJournal>,
                             public korvel::com::IDispatchImpl<IJournalTransaction>,
                             public IPrivateCommunication,
                             public IPrivateFdtChannel {
 public:
  static const korvel::com::ClassRegistration& GetRegistration();

  BEGIN_COM_MAP(CDtmVantraFdtChannel)
  COM_INTERFACE_ENTRY(IFdtChannel)
  COM_INTERFACE_ENTRY2(IDispatch, IFdtChannel)
  COM_INTERFACE_ENTRY(IFdtCommunication)
  COM_INTERFACE_ENTRY(IFdtChannelSubTopology)
  COM_INTERFACE_ENTRY(IFdtChannelScan)
  COM_INTERFACE_ENTRY(IFdtChannelSubTopology2)
  COM_INTERFACE_ENTRY(IJournal)
  COM_INTERFACE_ENTRY(IJournalTransaction)
  COM_INTERFACE_ENTRY(IPrivateCommunication)
  COM_INTERFACE_ENTRY(IPrivateFdtChannel)
  END_COM_MAP()

  // IFdtChannel
  STDMETHOD(GetChannelPath)(BSTR*) override { return E_FAIL; }
  STDMETHOD(GetChannelParameters)(BSTR, BSTR, BSTR*) override { return E_FAIL; }
  STDMETHOD(SetChannelParameters)(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_FAIL; }
  // IFdtCommunication
  STDMETHOD(UnusedCommunication1)(BSTR) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication2)(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication3)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication4)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(GetSupportedProtocols)(BSTR*) override { return E_FAIL; }
  STDMETHOD(UnusedCommunication6)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication7)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication8)(BSTR, BSTR*) override { return E_NOTIMPL; }
  // IFdtChannelSubTopology
  STDMETHOD(UnusedSubTopology1)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(ValidateAddChild)(BSTR, VARIANT_BOOL*) override { return E_FAIL; }
  STDMETHOD(ValidateRemoveChild)(BSTR, VARIANT_BOOL*) override { return E_FAIL; }
  STDMETHOD(OnAddChild)(BSTR) override { return E_FAIL; }
  STDMETHOD(OnRemoveChild)(BSTR) override { return E_FAIL; }
  // IFdtChannelScan, IFdtChannelSubTopology2
  STDMETHOD(ScanRequest)(BSTR, BSTR, VARIANT_BOOL*) override { return E_FAIL; }
  STDMETHOD(UnusedScan2)(BSTR, BSTR* second) override { return second == nullptr ? E_POINTER : E_NOTIMPL; }
  STDMETHOD(SetChildrenAddresses)(BSTR, BSTR*) override { return E_FAIL; }
  // IJournal, IJournalTransaction
  STDMETHOD(StartJournal)(IJournalEvents*, LONG*) override { return E_FAIL; }
  STDMETHOD(StopJournal)(LONG) override { return E_FAIL; }
  STDMETHOD(StartTransaction)(LONG, LONG*) override { return E_FAIL; }
  STDMETHOD(StopTransaction)(LONG) override { return E_FAIL; }
  STDMETHOD(GetJournalTime)(ULONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(GetCommandDuration)(ULONG, ULONG, ULONG*) override { return E_FAIL; }
  STDMETHOD(CommandDone_VCS)(LONG, BSTR) override { return E_FAIL; }
  STDMETHOD(CommandDone_DCS)(LONG, BSTR) override { return E_FAIL; }
  STDMETHOD(CommandDone_ProtocolStack)(LONG, BSTR) override { return E_FAIL; }
  STDMETHOD(CommandDone_Interface)(LONG, BSTR) override { return E_FAIL; }
  // IPrivateCommunication
  STDMETHOD(PS_GetProtocolStack)(BSTR, ULONG*, LONG*) override { return E_FAIL; }
  STDMETHOD(PS_OpenProtocolStack)(BSTR, BSTR, BSTR, ULONG*, LONG*) override { return E_FAIL; }
  STDMETHOD(PS_CloseProtocolStack)(LONG, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_CloseAllProtocolStacks)(ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetKeyHandle)(BSTR, BSTR, BSTR, ULONG*, LONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetDefaultProtocolStackSettings)(BSTR, BSTR, BSTR, ULONG*, ULONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_IsProtocolStackNameSupported)(BSTR, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetErrorInfo)(ULONG, BSTR*) override { return E_FAIL; }
  STDMETHOD(PS_GetDriverInfo)(BSTR*, BSTR*) override { return E_FAIL; }
  STDMETHOD(PS_GetProtocolStackNameSelection)(LONG, BSTR*, LONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetInterfaceNameSelection)(BSTR, LONG, BSTR*, LONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetPortNameSelection)(BSTR, BSTR, LONG, BSTR*, LONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetBaudrateSelection)(BSTR, BSTR, BSTR, LONG, ULONG*, LONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetProtocolStackModeSelection)(BSTR, LONG, BSTR*, LONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetProtocolStackSettings)(LONG, ULONG*, ULONG*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_SetProtocolStackSettings)(LONG, ULONG, ULONG, LONG, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetProtocolStackMode)(LONG, USHORT*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_SetProtocolStackMode)(LONG, USHORT, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetProtocolStackName)(LONG, BSTR*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetInterfaceName)(LONG, BSTR*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_GetPortName)(LONG, BSTR*, ULONG*) override { return E_FAIL; }
  STDMETHOD(PS_ExecuteCommand)(BSTR*, LONG, LONG) override { return E_FAIL; }
  STDMETHOD(PS_GetCommands)(LONG, LONG, BSTR*) override { return E_FAIL; }
  STDMETHOD(PS_AbortCommands)(LONG, VARIANT_BOOL) override { return E_FAIL; }
  // IPrivateFdtChannel
  STDMETHOD(IsAttached)(VARIANT_BOOL*) override { return E_FAIL; }
  STDMETHOD(QueryChannelFlag)(VARIANT_BOOL*) override { return E_FAIL; }
  STDMETHOD(IsCommunicationChannel)(VARIANT_BOOL*) override { return E_FAIL; }
};

// The DTM's channels: an empty list and the collection object made with it. The collection outlives the
// channels object when the frame still holds it; it then answers E_FAIL.
class CDtmVantraChannelsImpl : public CDtmChannelsImpl {
 public:
  CDtmVantraChannelsImpl() : m_Collection(this) {}
  // False when the collection could not be made.
  bool GetChannelCollection(IFdtChannelCollection** collection) override { return m_Collection.Query(collection); }

 private:
  korvel::dtm::CComFace<CDtmVantraFdtChannelCollection, const CDtmChannelsImpl> m_Collection;
};
