// The registration data of Saldrow's three COM classes (no component categories) and the implementation
// its DTM object makes.
#include "dtm/saldrow/SaldrowClasses.h"

#include "dtm/saldrow/SaldrowImpl.h"

// The record is a function-local static: built on the first call and shared by later ones, so the
// returned reference stays valid after the call.
const korvel::com::ClassRegistration& SaldrowDtmTraits::Registration() {
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.Saldrow.Dtm.1",
                                                           .versionIndependentProgId = u"korvel.Saldrow.Dtm",
                                                           .description = u"korvel.Saldrow.Dtm Class"};
  return registration;
}

// Has to be defined here and not in the header: SaldrowImpl.h itself includes SaldrowClasses.h,
// which therefore cannot know CSaldrowImpl. Each call makes a new object and keeps no pointer to
// it.
CDtmImpl* SaldrowDtmTraits::CreateImpl() { return new korvel::saldrow::CSaldrowImpl(); }

const korvel::com::ClassRegistration& SaldrowFdtChannelTraits::Registration() {
  // The two ProgIDs differ only in the ending ".1"; a new name has to go into both.
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.Saldrow.FdtChannel.1",
                                                           .versionIndependentProgId = u"korvel.Saldrow.FdtChannel",
                                                           .description = u"korvel.Saldrow.FdtChannel Class"};
  return registration;
}

const korvel::com::ClassRegistration& SaldrowFdtChannelCollectionTraits::Registration() {
  static const korvel::com::ClassRegistration registration{
      .progId = u"korvel.Saldrow.FdtChannelCollection.1",
      .versionIndependentProgId = u"korvel.Saldrow.FdtChannelCollection",
      .description = u"korvel.Saldrow.FdtChannelCollection Class"};
  return registration;
}
