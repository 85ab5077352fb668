#pragma once
// The communication DTM Trennick's COM classes: the bodies of the DTM objects with Trennick's class
// identifiers, registration data and channel interface map. The module's object map names them.
#include "dtm/trennick/com/ChannelObjects.h"
#include "dtm/trennick/com/DtmObject.h"

struct TrennickDtmTraits {
  static constexpr const CLSID* kClsid = &CLSID_TrennickDtm;
  static const korvel::com::ClassRegistration& Registration();
  // Trennick's DTM implementation; none until the DTM has one (every call then answers as a DTM without
  // implementation).
  static CDtmImpl* CreateImpl();
};

struct TrennickFdtChannelTraits {
  static constexpr const CLSID* kClsid = &CLSID_TrennickFdtChannel;
  static const korvel::com::ClassRegistration& Registration();
  template <class T>
  static const korvel::com::InterfaceMapEntry* Entries() {
    using _ComMapClass = T;
    static const korvel::com::InterfaceMapEntry entries[] = {
        COM_INTERFACE_ENTRY(IFdtChannel)              //
        COM_INTERFACE_ENTRY2(IDispatch, IFdtChannel)  //
        COM_INTERFACE_ENTRY(IFdtCommunication)        //
        COM_INTERFACE_ENTRY(IFdtChannelSubTopology)   //
        COM_INTERFACE_ENTRY(IFdtChannelScan)          //
        COM_INTERFACE_ENTRY(IFdtChannelSubTopology2)  //
        COM_INTERFACE_ENTRY(IPrivateFdtChannel)       //
        COM_INTERFACE_ENTRY(IPrivateDtmParameter){nullptr, nullptr}};
    return entries;
  }
};

struct TrennickFdtChannelCollectionTraits {
  static constexpr const CLSID* kClsid = &CLSID_TrennickFdtChannelCollection;
  static const korvel::com::ClassRegistration& Registration();
};

using CTrennickDtm = CDtmT<TrennickDtmTraits>;
using CTrennickFdtChannel = CFdtChannelT<TrennickFdtChannelTraits>;
using CTrennickFdtChannelCollection = CFdtChannelCollectionT<TrennickFdtChannelCollectionTraits>;
