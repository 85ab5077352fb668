/*
 * Collects what a driver tells about itself: the FDT version, its own version information and a
 * list of the device types it owns. Data comes in by parsing the driver's text, with this object
 * as the visitor that gathers the elements. Where the driver offers the second interface, each
 * device type is then completed with identifications, which needs the parsed bus categories. The
 * finished list can be written out again or searched for a device type.
 */
#include "fdt/documents/DtmInformation.h"

CDtmInformation& CDtmInformation::operator=(const CDtmInformation& other) {
  if (this == &other) return *this;
  // The copies are made in a separate list first. If cloning throws, the present list is still
  // intact.
  korvel::fdt::OwnedList<CDtmDeviceType> copies;
  for (const auto& deviceType : other.m_DeviceTypes) copies.push_back(deviceType->Clone());
  m_DeviceTypes = std::move(copies);
  m_FdtVersion = other.m_FdtVersion;
  m_VersionInformation = other.m_VersionInformation;
  return *this;
}

void CDtmInformation::OnNode() {
  if (korvel::fdt::IsElement(*this, "DtmInfo")) {
    // Only the two version elements are read here. The device types below DtmInfo arrive as nodes
    // of their own during the same visit and take the other branch.
    korvel::fdt::WithFirstChild(*this, u"FDTVersion", [this] { m_FdtVersion.ReadXml(this); });
    korvel::fdt::WithFirstChild(*this, u"fdt:VersionInformation", [this] { m_VersionInformation.ReadXml(this); });
  } else if (korvel::fdt::IsElement(*this, "fdt:DtmDeviceType")) {
    auto deviceType = std::make_unique<CDtmDeviceType>();
    deviceType->ReadXml(this);
    m_DeviceTypes.push_back(std::move(deviceType));
  }
}

void CDtmInformation::Clear() {
  // Sets the FDT version to 1 and 2 and resets the version information. The device types stay in
  // the list.
  m_FdtVersion.Set(u"1", u"2");
  m_VersionInformation.Reset();
}

// The list owns the device type from here on, so the caller must not delete it. The return value
// is 1 on each call and does not give the position or the number of entries.
int CDtmInformation::AddDeviceType(CDtmDeviceType* deviceType) {
  m_DeviceTypes.emplace_back(deviceType);
  return 1;
}

bool CDtmInformation::GetXml(BSTR* out) const {
  using namespace korvel::fdt;
  return WriteDocument(
      out,
      {{u"xmlns", kSchemaDtmInformation}, {u"xmlns:fdt", kSchemaDataTypes}, {u"xmlns:fdtappid", kSchemaApplicationId}},
      [this](XML_PARSER& document) {
        document.AddChildElement(u"DtmInfo");
        if (!m_FdtVersion.WriteXml(&document)) return false;
        if (!m_VersionInformation.WriteXml(&document)) return false;
        document.AddChildElement(u"DtmDeviceTypes");
        for (const auto& deviceType : m_DeviceTypes) {
          if (!deviceType->WriteXml(&document)) return false;
        }
        // The first step leaves DtmDeviceTypes, the second DtmInfo.
        ReturnToParent(document);
        ReturnToParent(document);
        return true;
      });
}

// Writes the same elements as GetXml, but below the current element of a document the caller
// already has, and therefore without namespace attributes.
bool CDtmInformation::WriteDtmInfo(XML_PARSER* target) const {
  if (target == nullptr) return false;
  target->AddChildElement(u"DtmInfo");
  m_FdtVersion.WriteXml(target);
  m_VersionInformation.WriteXml(target);
  target->AddChildElement(u"DtmDeviceTypes");
  for (const auto& deviceType : m_DeviceTypes) deviceType->WriteXml(target);
  korvel::fdt::ReturnToParent(*target);
  korvel::fdt::ReturnToParent(*target);
  return true;
}

bool CDtmInformation::GetDeviceTypes(std::vector<CDtmDeviceType*>* list) const {
  if (list == nullptr) return false;
  // Adds to the caller's list without clearing it. The pointers are only lent and hold as long as
  // the device types stay in this object.
  for (const auto& deviceType : m_DeviceTypes) list->push_back(deviceType.get());
  return true;
}

bool CDtmInformation::SetDtmClassId(const CLSID& classId) {
  for (const auto& deviceType : m_DeviceTypes) deviceType->SetDtmClassId(classId);
  return true;
}

bool CDtmInformation::SetDtmKind(LONG kind) {
  for (const auto& deviceType : m_DeviceTypes) deviceType->SetDtmKind(kind);
  return true;
}

bool CDtmInformation::LoadFromDtm(IDtmInformation* dtm) {
  if (dtm == nullptr) return false;
  korvel::com::CComBSTR text;
  // The parser visits this object, so the device types are added behind those already held.
  if (FAILED(dtm->GetInformation(&text)) || !ParseXmlFromText(text, this)) return false;

  IDtmInformation2* identifications = nullptr;
  // The second interface is optional: a driver without it still loads successfully, only without
  // the extra identifications.
  if (SUCCEEDED(dtm->QueryInterface(&identifications)) && identifications != nullptr) {
    for (const auto& deviceType : m_DeviceTypes) {
      CBusCategories* categories = deviceType->GetBusCategories();
      if (categories == nullptr) continue;
      korvel::com::CComBSTR typeRequest;
      // A device type whose request text cannot be made is skipped, and the others are still
      // asked.
      if (!deviceType->GetTypeRequestXml(&typeRequest)) continue;
      categories->QueryIdentifications(identifications, CStdStr<WCHAR>(typeRequest));
    }
    // Gives back the reference that QueryInterface added.
    identifications->Release();
  }
  return true;
}

// Returns the first device type that does not contradict the pattern. As empty fields contradict
// nothing, a sparse pattern may fit several types, and then the list order decides.
CDtmDeviceType* CDtmInformation::FindMatchingDeviceType(const CDtmDeviceType* pattern) const {
  if (pattern == nullptr) return nullptr;
  for (const auto& deviceType : m_DeviceTypes) {
    if (CDtmDeviceType::Matches(pattern, deviceType.get())) return deviceType.get();
  }
  return nullptr;
}

// Stricter than the pattern search above: name and vendor must both be equal, even if empty. The
// version is not compared, so the same device type is found in version 1.0 and in 2.0.
CDtmDeviceType* CDtmInformation::FindDeviceType(const CDtmDeviceType* pattern) const {
  if (pattern == nullptr || pattern->GetVersionInformation() == nullptr) return nullptr;
  for (const auto& deviceType : m_DeviceTypes) {
    const CVersionInformation* version = deviceType->GetVersionInformation();
    if (version == nullptr) continue;
    if (version->GetName() == pattern->GetVersionInformation()->GetName() &&
        version->GetVendor() == pattern->GetVersionInformation()->GetVendor()) {
      return deviceType.get();
    }
  }
  return nullptr;
}

// Defined here, so that creating a document never clears its parser's memory block first.
CDtmInformation::CDtmInformation() = default;
