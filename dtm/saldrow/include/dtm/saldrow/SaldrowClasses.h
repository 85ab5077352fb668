#pragma once
// The communication DTM Saldrow's COM classes: the bodies of the DTM objects with Saldrow's class
// identifiers, registration data and channel interface map. The module's object map names them.
#include "dtm/core/com/ChannelObjects.h"
#include "dtm/core/com/DtmObject.h"

struct SaldrowDtmTraits {
  static constexpr const CLSID* kClsid = &CLSID_SaldrowDtm;
  static const korvel::com::ClassRegistration& Registration();
  static CDtmImpl* CreateImpl();
};

// The channel object answers the FDT channel interfaces, the journal, the private communication and the
// bus scan; it has no private parameters (no proxy setting) and no extended scanning interface.
struct SaldrowFdtChannelTraits {
  static constexpr const CLSID* kClsid = &CLSID_SaldrowFdtChannel;
  static const korvel::com::ClassRegistration& Registration();
  template <class T>
  static const korvel::com::InterfaceMapEntry* Entries() {
    using _ComMapClass = T;
    static const korvel::com::InterfaceMapEntry entries[] = {COM_INTERFACE_ENTRY(IFdtChannel)              //
                                                             COM_INTERFACE_ENTRY2(IDispatch, IFdtChannel)  //
                                                             COM_INTERFACE_ENTRY(IFdtCommunication)        //
                                                             COM_INTERFACE_ENTRY(IFdtChannelSubTopology)   //
                                                             COM_INTERFACE_ENTRY(IFdtChannelScan)          //
                                                             COM_INTERFACE_ENTRY(IFdtChannelSubTopology2)  //
                                                             COM_INTERFACE_ENTRY(IJournal)                 //
                                                             COM_INTERFACE_ENTRY(IJournalTransaction)      //
                                                             COM_INTERFACE_ENTRY(IPrivateCommunication)    //
                                                             COM_INTERFACE_ENTRY(IPrivateFdtChannel)       //
                                                             COM_INTERFACE_ENTRY(INetworkScanning2){nullptr, nullptr}};
    return entries;
  }
};

struct SaldrowFdtChannelCollectionTraits {
  static constexpr const CLSID* kClsid = &CLSID_SaldrowFdtChannelCollection;
  static const korvel::com::ClassRegistration& Registration();
};

using CSaldrowDtm = CDtmT<SaldrowDtmTraits>;
using CSaldrowFdtChannel = CFdtChannelT<SaldrowFdtChannelTraits>;
using CSaldrowFdtChannelCollection = CFdtChannelCollectionT<SaldrowFdtChannelCollectionTraits>;
