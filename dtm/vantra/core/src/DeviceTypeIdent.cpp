#include "dtm/vantra/core/DeviceTypeIdent.h"

#include "comm/framework/core/CommConstants.h"
#include "fdt/documents/FdtXml.h"

namespace korvel::dtm_vantra {

namespace {

bool SetSlot(CDeviceIdentification& identification, int slot, CStdStr<WCHAR> protocolSpecificName,
             CStdStr<WCHAR> value) {
  CDeviceIdentValue* target = identification.GetFixedValue(slot);
  if (target == nullptr) return false;
  target->SetProtocolSpecificName(protocolSpecificName);
  target->SetValue(value);
  return true;
}

bool WriteRegExprXml(XML_PARSER& document, const CDeviceIdentRegExpr& regExpr) {
  if (!document.AddChildElement(u"ident:RegExpr")) return false;
  document.SetAttribute(u"match", regExpr.GetMatch());
  document.SetAttribute(u"nomatch", regExpr.GetNoMatch());
  document.GotoParent();
  return true;
}

// A value in its form: generic as "IdValue" with its name in an attribute, named as the element of its name.
bool WriteValueXml(XML_PARSER& document, const CDeviceIdentValue& value) {
  const bool generic = value.GetKind() == 1;
  if (!document.AddChildElement(generic ? CStdStr<WCHAR>(u"IdValue") : value.GetName())) return false;
  if (generic) document.SetAttribute(u"ident:name", value.GetName());
  document.SetAttribute(u"ident:value", value.GetValue());
  document.SetAttribute(u"ident:protocolSpecificName", value.GetProtocolSpecificName());
  for (const auto& regExpr : value.GetRegExprs()) WriteRegExprXml(document, *regExpr);
  document.GotoParent();
  return true;
}

bool WriteDeviceIdentificationXml(XML_PARSER& document, const CDeviceIdentification& identification) {
  if (!document.AddChildElement(u"DeviceIdentification")) return false;
  // Written under this name although the library's reader reads "ident:DTMSupportLevel".
  document.SetAttribute(u"ident:idDTMSupportLevel", u"genericSupport");
  for (int slot = 0; slot < CDeviceIdentification::kFixedValueCount; ++slot) {
    const CDeviceIdentValue* value = identification.GetFixedValue(slot);
    if (value != nullptr && !WriteValueXml(document, *value)) return false;
  }
  if (const CDeviceIdentValues* values = identification.GetIdValues(); values != nullptr) {
    if (!document.AddChildElement(u"IdValues")) return false;
    for (const auto& value : values->GetValues()) {
      if (!WriteValueXml(document, *value)) return false;
    }
    document.GotoParent();
  }
  document.GotoParent();
  return true;
}

}  // namespace

const SDeviceIdentRecord& DeviceIdentRecord() {
  static const SDeviceIdentRecord record{{
      u"VendorId",
      CStdStr<WCHAR>(std::u16string(korvel::comm::kUsbIdentification)),
      u"",
      u"",  //
      u"DeviceType",
      u"",
      u"",
      u"",  //
      u"DeviceName",
      u"VANTRA",
      u"",
      u"",  //
      u"ProductCode",
      u"",
      u"",
      u"",  //
      u"RevisionNumber",
      u"",
      u"",
      u"",
  }};
  return record;
}

bool SetBusProtocol(CDeviceIdentification& identification, CStdStr<WCHAR> protocolSpecificName, CStdStr<WCHAR> value) {
  return SetSlot(identification, CDeviceIdentification::kBusProtocol, protocolSpecificName, value);
}

bool SetManufacturer(CDeviceIdentification& identification, CStdStr<WCHAR> protocolSpecificName, CStdStr<WCHAR> value) {
  return SetSlot(identification, CDeviceIdentification::kManufacturer, protocolSpecificName, value);
}

bool SetTypeId(CDeviceIdentification& identification, CStdStr<WCHAR> protocolSpecificName, CStdStr<WCHAR> value) {
  return SetSlot(identification, CDeviceIdentification::kTypeId, protocolSpecificName, value);
}

bool AddRegExpr(CDeviceIdentValue& value, CStdStr<WCHAR> match, CStdStr<WCHAR> noMatch) {
  if (match.empty() && noMatch.empty()) return true;
  auto regExpr = std::make_unique<CDeviceIdentRegExpr>();
  regExpr->Set(match, noMatch);
  value.AppendRegExpr(std::move(regExpr));
  return true;
}

bool FillDeviceIdentification(const SDeviceIdentRecord& record, CDeviceIdentification& identification) {
  const auto& t = record.texts;
  SetManufacturer(identification, t[0], t[1]);
  if (CDeviceIdentValue* slot = identification.GetFixedValue(CDeviceIdentification::kManufacturer)) {
    AddRegExpr(*slot, t[2], t[3]);
  }
  SetTypeId(identification, t[4], t[5]);
  if (CDeviceIdentValue* slot = identification.GetFixedValue(CDeviceIdentification::kTypeId)) {
    AddRegExpr(*slot, t[6], t[7]);
  }
  static constexpr const WCHAR* kGeneric[] = {u"IdDeviceName", u"IdProductCode", u"IdRevision"};
  for (std::size_t group = 0; group < 3; ++group) {
    const std::size_t first = 8 + 4 * group;
    auto value = std::make_unique<CDeviceIdentValue>();
    value->SetKindAndName(1, kGeneric[group]);
    value->SetProtocolSpecificName(t[first]);
    value->SetValue(t[first + 1]);
    AddRegExpr(*value, t[first + 2], t[first + 3]);
    if (identification.GetIdValues() != nullptr) identification.GetIdValues()->Append(std::move(value));
  }
  return true;
}

void BuildDeviceIdentifications(CDtmDeviceType& deviceType, const CStdStr<WCHAR>& protocolSpecificName,
                                const SDeviceIdentRecord& record) {
  std::vector<CBusCategory*> categories;
  if (!deviceType.GetBusCategories(&categories, false)) return;
  for (CBusCategory* category : categories) {
    auto identification = std::make_unique<CDeviceIdentification>();
    if (category == nullptr || category->GetDeviceIdentifications() == nullptr ||
        !FillDeviceIdentification(record, *identification)) {
      continue;
    }
    SetBusProtocol(*identification, protocolSpecificName, category->GetBusCategoryName());
    category->GetDeviceIdentifications()->Append(std::move(identification));
  }
}

CBusCategory* FindBusCategoryByProtocolId(const CDtmDeviceType& deviceType, const CStdStr<WCHAR>& protocolId) {
  std::vector<CBusCategory*> categories;
  if (protocolId.empty() || !deviceType.GetBusCategories(&categories, false)) return nullptr;
  for (CBusCategory* category : categories) {
    if (category != nullptr && !category->GetBusCategory().empty() && category->GetBusCategory() == protocolId) {
      return category;
    }
  }
  return nullptr;
}

bool GetDeviceTypeIdentXml(const CStdStr<WCHAR>& protocolId, const CDtmDeviceType& deviceType, BSTR* out) {
  if (deviceType.GetBusCategories() == nullptr) return false;
  const CBusCategory* category = FindBusCategoryByProtocolId(deviceType, protocolId);
  if (category == nullptr || category->GetDeviceIdentifications() == nullptr) return false;
  return WriteDeviceTypeIdentXml(*category->GetDeviceIdentifications(), out);
}

bool WriteDeviceTypeIdentXml(const CDeviceIdentifications& identifications, BSTR* out) {
  return korvel::fdt::WriteDocument(out,
                                    {{u"xmlns", u"x-schema:DTMDeviceTypeIdentSchema.xml"},
                                     {u"xmlns:ident", u"x-schema:DTMIdentSchema.xml"},
                                     {u"xmlns:fdt", u"x-schema:FDTDataTypesSchema.xml"}},
                                    [&](XML_PARSER& document) {
                                      if (!document.AddChildElement(u"DeviceIdentifications")) return false;
                                      for (const auto& identification : identifications.GetIdentifications()) {
                                        if (!WriteDeviceIdentificationXml(document, *identification)) return false;
                                      }
                                      document.GotoParent();
                                      return true;
                                    });
}

}  // namespace korvel::dtm_vantra
