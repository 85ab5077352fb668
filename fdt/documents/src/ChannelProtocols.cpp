/*
 * Keeps the protocols a channel supports, each pairing a bus category with a set of channel
 * parameters, and turns both into XML documents. Requests enter at the protocol list, which looks
 * up an entry by protocol id and forwards the call to that entry's parameters. Settings take
 * another path: they go to all entries at once and end up in the parameter fields and their
 * version information. A later request for the parameter text is written from those fields, so
 * settings must be applied before the text is fetched.
 */
#include "fdt/documents/ChannelProtocols.h"

CFdtChannelParametersImpl::CFdtChannelParametersImpl()
    : m_pVersionInformation(std::make_unique<CVersionInformation>()) {
  // The channel's version information starts without any text.
  m_pVersionInformation->Set(u"", u"", u"", u"");
  m_pVersionInformation->SetAccess(u"", u"");
}

namespace korvel::fdt {

// Builds the document from a plain set of values, so it needs no channel object. Without version
// information the FDTChannelType element is still written, just empty. If the version information
// cannot be written, the callback gives up before the FDTChannel element is begun.
bool WriteChannelParameterDocument(const ChannelParameterValues& values, BSTR* out) {
  return WriteDocument(out, {{u"xmlns", kSchemaChannelParameter}, {u"xmlns:fdt", kSchemaDataTypes}},
                       [&values](XML_PARSER& document) {
                         document.AddChildElement(u"FDTChannelType");
                         if (values.versionInformation && !values.versionInformation->WriteXml(&document)) {
                           return false;
                         }
                         // Leaves FDTChannelType, so that FDTChannel becomes its sibling and not
                         // its child.
                         ReturnToParent(document);
                         document.AddChildElement(u"FDTChannel");
                         document.SetAttribute(u"fdt:id", values.id);
                         document.SetAttribute(u"fdt:tag", values.tag);
                         document.SetAttribute(u"description", values.description);
                         document.SetAttribute(u"internal", values.internal ? u"True" : u"False");
                         CStdStr<WCHAR> children;
                         // Attributes take text, so the number is formatted as decimal first: 4
                         // becomes "4".
                         children.Format(u"%i", values.maximumChildren);
                         document.SetAttribute(u"maxNbOfChilds", children);
                         ReturnToParent(document);
                         return true;
                       });
}

}  // namespace korvel::fdt

bool CFdtChannelParametersImpl::IsChannelElement() { return korvel::fdt::IsElement(*this, "FDTChannel"); }

bool CFdtChannelParametersImpl::GetText(const CStdStr<WCHAR>& /*protocolId*/, BSTR* out) {
  // Any non-zero internal flag counts as true here and is written as "True". The version
  // information is only lent for the duration of the call and stays owned by this object.
  return korvel::fdt::WriteChannelParameterDocument(
      {m_sId, m_sTag, m_sDescription, m_nInternal != 0, m_nMaximumChildren, m_pVersionInformation.get()}, out);
}

// Returns false whatever the text is, and changes no field.
bool CFdtChannelParametersImpl::SetText(const CStdStr<WCHAR>& /*text*/) { return false; }

// Replaces all settings together. The tag also serves as the name in the version information and
// the description as its descriptor, while the vendor is fixed to kVendor, so the two elements of
// the document agree with each other.
void CFdtChannelParametersImpl::SetData(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag,
                                        const CStdStr<WCHAR>& description, const CStdStr<WCHAR>& version,
                                        LONG maximumChildren, LONG internal) {
  m_sId = id;
  m_sTag = tag;
  m_sDescription = description;
  m_nMaximumChildren = maximumChildren;
  m_nInternal = internal;
  if (m_pVersionInformation) m_pVersionInformation->Set(tag, kVendor, version, description);
}

// Both objects are held by owning members from here on, so the caller must not delete them.
CFdtChannelProtocolImpl::CFdtChannelProtocolImpl(CBusCategory* busCategory, CFdtChannelParametersImpl* parameters)
    : m_pParameters(parameters), m_pBusCategory(busCategory) {}

CFdtChannelProtocolImpl::~CFdtChannelProtocolImpl() {
  // The explicit resets fix the order, bus category first and parameters second, whatever the
  // order in which the members are declared.
  m_pBusCategory.reset();
  m_pParameters.reset();
}

// An entry without a bus category matches no protocol id, so lookups pass over it.
bool CFdtChannelProtocolImpl::MatchesProtocol(const CStdStr<WCHAR>& protocolId) const {
  return m_pBusCategory && m_pBusCategory->HasBusCategory(protocolId);
}

bool CFdtChannelProtocolImpl::ForwardFirst(const CStdStr<WCHAR>& text, BSTR* out) {
  return m_pParameters && m_pParameters->GetText(text, out);
}

bool CFdtChannelProtocolImpl::ForwardSecond(const CStdStr<WCHAR>& text) {
  return m_pParameters && m_pParameters->SetText(text);
}

bool CFdtChannelProtocolImpl::ApplySettings(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag,
                                            const CStdStr<WCHAR>& description, const CStdStr<WCHAR>& version,
                                            LONG maximumChildren, LONG internal) {
  // The only failure is an entry that has no parameters to fill.
  if (!m_pParameters) return false;
  m_pParameters->SetData(id, tag, description, version, maximumChildren, internal);
  return true;
}

bool CFdtChannelProtocolsImpl::GetXml(BSTR* out) const {
  using namespace korvel::fdt;
  return WriteDocument(out, {{u"xmlns", kSchemaProtocols}, {u"xmlns:fdt", kSchemaDataTypes}},
                       [this](XML_PARSER& document) {
                         document.AddChildElement(u"fdt:BusCategories");
                         for (const auto& protocol : m_Protocols) {
                           const CBusCategory* category = protocol->GetBusCategory();
                           // One protocol without a bus category fails the whole list; it is not
                           // left out silently.
                           if (category == nullptr || !category->WriteXml(&document)) return false;
                         }
                         ReturnToParent(document);
                         return true;
                       });
}

// The first match in list order wins. The result still belongs to the list and must not be deleted
// by the caller.
CFdtChannelProtocolImpl* CFdtChannelProtocolsImpl::FindProtocol(const CStdStr<WCHAR>& protocolId) const {
  for (const auto& protocol : m_Protocols) {
    if (protocol->MatchesProtocol(protocolId)) return protocol.get();
  }
  return nullptr;
}

// Walks the caller's categories on the outside, so their order sets the preference and not the
// order of the protocols. With categories A, B and protocols B, A the result is A. Null entries
// are skipped. The output is written only on success, and a null output turns the call into a
// plain test.
bool CFdtChannelProtocolsImpl::FindCommonProtocol(const std::vector<CBusCategory*>* categories,
                                                  CFdtChannelProtocolImpl** out) const {
  if (categories == nullptr) return false;
  for (const CBusCategory* category : *categories) {
    if (category == nullptr) continue;
    if (CFdtChannelProtocolImpl* protocol = FindProtocol(category->GetBusCategory())) {
      if (out != nullptr) *out = protocol;
      return true;
    }
  }
  return false;
}

bool CFdtChannelProtocolsImpl::ApplySettings(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag,
                                             const CStdStr<WCHAR>& description, const CStdStr<WCHAR>& version,
                                             LONG maximumChildren, LONG internal) {
  // The results of the single entries are ignored: one without parameters does not keep the others
  // from being set, and an empty list counts as success.
  for (const auto& protocol : m_Protocols)
    protocol->ApplySettings(id, tag, description, version, maximumChildren, internal);
  return true;
}

// The protocol id picks the entry; the text is only handed on to that entry's parameters. An
// unknown id gives false and leaves the output alone.
bool CFdtChannelProtocolsImpl::GetParameters(const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& protocolId, BSTR* out) {
  CFdtChannelProtocolImpl* protocol = FindProtocol(protocolId);
  return protocol != nullptr && protocol->ForwardFirst(text, out);
}

bool CFdtChannelProtocolsImpl::SetParameters(const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& protocolId) {
  CFdtChannelProtocolImpl* protocol = FindProtocol(protocolId);
  return protocol != nullptr && protocol->ForwardSecond(text);
}
