#pragma once
// The communication DTM Trennick's COM classes: the bodies of the DTM objects with Trennick's class
// identifiers, registration data and channel interface map. The module's object map names them.
#include "dtm/core/com/ChannelObjects.h"
#include "dtm/core/com/DtmObject.h"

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
    return korvel::dtm::ScanningCommunicationChannelEntries<T>();
  }
};

struct TrennickFdtChannelCollectionTraits {
  static constexpr const CLSID* kClsid = &CLSID_TrennickFdtChannelCollection;
  static const korvel::com::ClassRegistration& Registration();
};

using CTrennickDtm = CDtmT<TrennickDtmTraits>;
using CTrennickFdtChannel = CFdtChannelT<TrennickFdtChannelTraits>;
using CTrennickFdtChannelCollection = CFdtChannelCollectionT<TrennickFdtChannelCollectionTraits>;
