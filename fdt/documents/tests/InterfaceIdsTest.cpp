// Every interface and class identifier that the deliverables share is distinct: a duplicate would let one
// module answer another's interface.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "comm/framework/core/JournalInterfaces.h"
#include "common/StdString.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"

namespace {

// Puts the interface, class and category identifiers into one array, turns each into its text form
// and inserts that text into a set. An identifier already seen makes the insertion fail, which
// fails the expectation. After the loop, the serial protocol's GUID is converted to its RPC string
// and compared with the constant that other code uses as text, so the two forms cannot drift
// apart.
TEST(SharedInterfaces, IdentifiersAreDistinct) {
  // The array is kept by hand, so an identifier is compared only once it is listed here; add new
  // shared ones. Interface, class and category identifiers are mixed on purpose, because a clash
  // between two kinds counts as well. The system's own, such as IID_IUnknown and IID_IStream, are
  // included so that a private identifier copied from one of them is caught.
  const GUID ids[] = {IID_IDtm,
                      IID_IDtmInformation,
                      IID_IDtmInformation2,
                      IID_IDtmChannel,
                      IID_IFdtEvents,
                      IID_IDtmParameter,
                      IID_IDtmActiveXInformation,
                      IID_IDtmApplication,
                      IID_IDtmOnlineDiagnosis,
                      IID_IDtmActiveXControl,
                      IID_IFdtChannel,
                      IID_IFdtChannelCollection,
                      IID_IFdtCommunication,
                      IID_IFdtChannelSubTopology,
                      IID_IFdtChannelScan,
                      IID_IFdtChannelSubTopology2,
                      IID_IFdtContainer,
                      IID_IDtmEvents,
                      IID_IDtmAuditTrailEvents,
                      IID_IFdtActiveX,
                      IID_IFdtBulkData,
                      IID_IFdtDialog,
                      IID_IFdtTopology,
                      IID_IDtmScanEvents,
                      IID_IPrivateDtm,
                      IID_IPrivateDtmActiveXControl,
                      IID_IPrivateDtmRefreshParameter,
                      IID_IPrivateDtmParameter,
                      IID_IDeviceParameter,
                      IID_ISafetyControl,
                      IID_IPrivateCommunication,
                      IID_IPrivateAdjustmentServer,
                      IID_IControllerSpecific,
                      IID_IDtmFunctionInstances,
                      IID_IFdtFunctionAccess,
                      IID_IPrivateDtmActiveXControlFunction,
                      IID_IPrivateDtmActiveXControlFunctionEvents,
                      CLSID_DtmActiveXControlEventsSource,
                      IID_IPrivateFdtContainer,
                      IID_IPrivateDtmEvents2,
                      IID_IPrivateVersionFilePool,
                      IID_IPrivateFirmwareFilePool,
                      IID_IHelp,
                      IID_IProject,
                      IID_IOptionsServer,
                      CLSID_FDTContainer,
                      GUID_BusCategorySerialV2,
                      IID_IJournal,
                      IID_IJournalTransaction,
                      IID_IJournalEvents,
                      IID_IParameterView,
                      IID_IParameterModel,
                      IID_IParameterModel2,
                      IID_IParameterDictionaryEvents,
                      IID_IPrivateAdjustmentClient,
                      IID_IPrivateDtmVantraOnlineDiagnosis,
                      IID_IDeviceDescription,
                      IID_IWizardRemoteControl,
                      CLSID_ParameterModel,
                      IID_IUnknown,
                      IID_IDispatch,
                      IID_IStream,
                      IID_IPersistStreamInit,
                      IID_IPersistStorage};
  // The text form serves as key because GUID has no ordering of its own for std::set, and the same
  // text can be printed when a check fails.
  std::set<std::u16string> seen;
  // insert returns a pair whose second member is false when the key is already there: if the fifth
  // entry equalled the first, the fifth would fail. EXPECT_TRUE lets the loop go on, so one run
  // reports each duplicate, by its GUID text and not by its constant's name.
  for (const GUID& id : ids)
    EXPECT_TRUE(seen.insert(korvel::com::GuidToString(id)).second) << WideToUtf8(korvel::com::GuidToString(id));
  // The text form of the serial protocol's identifier is its GUID.
  EXPECT_EQ(korvel::com::GuidToRpcString(GUID_BusCategorySerialV2), kBusCategorySerialV2);
}

}  // namespace
