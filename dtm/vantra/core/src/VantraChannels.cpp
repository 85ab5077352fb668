#include "dtm/vantra/core/VantraChannels.h"

const korvel::com::ClassRegistration& DtmVantraFdtChannelCollectionTraits::Registration() {
  static const korvel::com::ClassRegistration registration{
      .progId = u"korvel.DtmVantra.FdtChannelCollection.1",
      .versionIndependentProgId = u"korvel.DtmVantra.FdtChannelCollection",
      .description = u"korvel.DtmVantra.FdtChannelCollection Class"};
  return registration;
}

const korvel::com::ClassRegistration& CDtmVantraFdtChannel::GetRegistration() {
  static const korvel::com::ClassRegistration registration{.progId = u"korvel.DtmVantra.FdtChannel.1",
                                                           .versionIndependentProgId = u"korvel.DtmVantra.FdtChannel",
                                                           .description = u"korvel.DtmVantra.FdtChannel Class"};
  return registration;
}
