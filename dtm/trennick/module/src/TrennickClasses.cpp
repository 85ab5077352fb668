// The registration data of Trennick's three COM classes and the implementation its DTM object makes.
#include "dtm/trennick/module/TrennickClasses.h"
#include "dtm/trennick/module/TrennickImpl.h"

namespace {

constexpr CATID kDtmCategories[] = {CATID_FdtDtm, CATID_KorvelDtmCommunication, CATID_KorvelFieldbusUsb};
constexpr CATID kChannelCategories[] = {CATID_FdtChannel, CATID_KorvelDtmCommunication, CATID_KorvelFieldbusUsb};

}  // namespace

const korvel::com::ClassRegistration& TrennickDtmTraits::Registration() {
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.Trennick.Dtm.1",
                                                           .versionIndependentProgId = u"korvel.Trennick.Dtm",
                                                           .description = u"korvel.Trennick.Dtm Class",
                                                           .implementedCategories = kDtmCategories};
  return registration;
}

CDtmImpl* TrennickDtmTraits::CreateImpl() { return new korvel::trennick::CTrennickImpl(); }

const korvel::com::ClassRegistration& TrennickFdtChannelTraits::Registration() {
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.Trennick.FdtChannel.1",
                                                           .versionIndependentProgId = u"korvel.Trennick.FdtChannel",
                                                           .description = u"korvel.Trennick.FdtChannel Class",
                                                           .implementedCategories = kChannelCategories};
  return registration;
}

const korvel::com::ClassRegistration& TrennickFdtChannelCollectionTraits::Registration() {
  static const korvel::com::ClassRegistration registration{
      .progId = u"korvel.Trennick.FdtChannelCollection.1",
      .versionIndependentProgId = u"korvel.Trennick.FdtChannelCollection",
      .description = u"korvel.Trennick.FdtChannelCollection Class"};
  return registration;
}
