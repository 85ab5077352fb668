#pragma once
// The first byte of an FDT fuzz input picks what the rest is read as; the seed writer prefixes the samples
// and golden images of fdt/documents/tests/data, and the samples of the wrappers' and items' tests, with
// the same bytes.

namespace korvel::fuzz {

enum FdtDocumentKind : unsigned char {
  kDtmInformation,
  kDeviceType,
  kDeviceIdentifications,
  kSupportedProtocols,
  kScanIdentifications,
  kDeviceList,
  kControlData,
  kSystemTagList,
  kOperationPhase,
  kUserInformation,
  kFdtDocumentKinds
};

enum FdtArchiveKind : unsigned char {
  kEnumeratorList,
  kBusCategory,
  kCommunicationTypeEntry,
  kLanguage,
  kPhysicalLayer,
  kChannelReference,
  kFdtArchiveKinds
};

enum FdtFunctionsKind : unsigned char { kFunctionsDocument, kFunctionCall, kFdtFunctionsKinds };

enum FdtNetworkKind : unsigned char { kNetworkSection, kDeviceParameters, kFdtNetworkKinds };

struct FdtSeed {
  unsigned char kind;
  const char* file;  // in fdt/documents/tests/data
};

inline constexpr FdtSeed kFdtDocumentSeeds[] = {
    {kDtmInformation, "dtm_information_foreign.xml"},
    {kDtmInformation, "golden/dtm_information_own.xml"},
    {kDtmInformation, "golden/dtm_information_new.xml"},
    {kDeviceType, "golden/dtm_init.xml"},
    {kDeviceType, "golden/type_request.xml"},
    {kDeviceType, "golden/device_type_reset.xml"},
    {kDeviceIdentifications, "device_identifications.xml"},
    {kSupportedProtocols, "supported_protocols.xml"},
    {kSupportedProtocols, "golden/supported_protocols_channel.xml"},
    {kScanIdentifications, "scan_identifications.xml"},
    {kScanIdentifications, "golden/scan_identification_filled.xml"},
    {kDeviceList, "device_list.xml"},
    {kControlData, "control_with_configuration.xml"},
    {kControlData, "control_without_configuration.xml"},
    {kSystemTagList, "parent_list.xml"},
    {kSystemTagList, "child_list.xml"},
    {kSystemTagList, "dtm_parameters.xml"},
    {kOperationPhase, "golden/operation_phase.xml"},
    {kUserInformation, "golden/user_information.xml"},
};

inline constexpr FdtSeed kFdtArchiveSeeds[] = {
    {kEnumeratorList, "enumerator_list.bin"},
    {kEnumeratorList, "enumerator_empty.bin"},
    {kBusCategory, "bus_category.bin"},
    {kCommunicationTypeEntry, "communication_type_entry.bin"},
};

// Samples of the source tree (paths from its root).
inline constexpr FdtSeed kFdtFunctionsSeeds[] = {
    {kFunctionsDocument, "fdt/wrappers/tests/data/functions_korvel.xml"},
    {kFunctionsDocument, "fdt/wrappers/tests/data/functions_foreign.xml"},
    {kFunctionsDocument, "fdt/items/tests/data/device_functions.xml"},
    {kFunctionsDocument, "fdt/items/tests/data/tools_and_configuration.xml"},
};

inline constexpr FdtSeed kFdtNetworkSeeds[] = {
    {kNetworkSection, "fdt/items/tests/data/network_host.xml"},
    {kNetworkSection, "fdt/items/tests/data/network_broken.xml"},
    {kNetworkSection, "fdt/items/tests/data/network_two_kinds.xml"},
};

}  // namespace korvel::fuzz
