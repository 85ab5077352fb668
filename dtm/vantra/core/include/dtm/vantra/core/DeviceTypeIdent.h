#pragma once
// The device type identification document ("x-schema:DTMDeviceTypeIdentSchema.xml"): the identification
// values the device DTM attaches to every bus category of its device type, and the document a frame asks
// for with a device type and a protocol identifier.
#include <array>

#include "fdt/documents/DtmDeviceType.h"

// Twenty texts in five groups of four (protocol-specific name, value, match pattern, nomatch pattern):
// manufacturer, type, device name, product code, revision.
struct SDeviceIdentRecord {
  std::array<CStdStr<WCHAR>, 20> texts;
};

namespace korvel::dtm_vantra {

// The device DTM's record: "VendorId" with the maker's vendor identification, "DeviceType", "DeviceName"
// "VANTRA", "ProductCode" and "RevisionNumber"; no patterns.
const SDeviceIdentRecord& DeviceIdentRecord();

// The slots' setters: false when the slot is missing.
bool SetBusProtocol(CDeviceIdentification& identification, CStdStr<WCHAR> protocolSpecificName, CStdStr<WCHAR> value);
bool SetManufacturer(CDeviceIdentification& identification, CStdStr<WCHAR> protocolSpecificName, CStdStr<WCHAR> value);
bool SetTypeId(CDeviceIdentification& identification, CStdStr<WCHAR> protocolSpecificName, CStdStr<WCHAR> value);
// Appends a regular expression when one of the texts is not empty; true.
bool AddRegExpr(CDeviceIdentValue& value, CStdStr<WCHAR> match, CStdStr<WCHAR> noMatch);
// The manufacturer and type slots and the generic values "IdDeviceName", "IdProductCode", "IdRevision" from the
// record; true.
bool FillDeviceIdentification(const SDeviceIdentRecord& record, CDeviceIdentification& identification);
// Every bus category of the device type gets one more identification from the record, its bus protocol slot
// the protocol-specific name and the category's name.
void BuildDeviceIdentifications(CDtmDeviceType& deviceType, const CStdStr<WCHAR>& protocolSpecificName,
                                const SDeviceIdentRecord& record);
// The first bus category whose identifier equals the text exactly; none for an empty text.
CBusCategory* FindBusCategoryByProtocolId(const CDtmDeviceType& deviceType, const CStdStr<WCHAR>& protocolId);
// The document of the bus category of the protocol; false (out untouched) without one.
bool GetDeviceTypeIdentXml(const CStdStr<WCHAR>& protocolId, const CDtmDeviceType& deviceType, BSTR* out);
// The whole document for an identification list; false (out untouched) for a null out or a failed write.
bool WriteDeviceTypeIdentXml(const CDeviceIdentifications& identifications, BSTR* out);

}  // namespace korvel::dtm_vantra
