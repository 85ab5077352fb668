#pragma once
// The protocols a communication channel offers, as the channel keeps them: each protocol pairs a bus
// category with the channel parameter document of that protocol. The list writes the channel's supported
// protocols document and finds the protocol a child DTM and the channel have in common.
#include <memory>
#include <vector>

#include "fdt/documents/BusCategory.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/documents/VersionInformation.h"

namespace korvel::fdt {
// The values of a channel parameter document.
struct ChannelParameterValues {
  CStdStr<WCHAR> id;
  CStdStr<WCHAR> tag;
  CStdStr<WCHAR> description;
  bool internal = false;
  LONG maximumChildren = 0;
  const CVersionInformation* versionInformation = nullptr;
};
// The channel parameter document of these values (both its writer, the channel, and the frame's reader
// write it): root "FDT", "FDTChannelType" with the version information (when there is one), then
// "FDTChannel" with "fdt:id", "fdt:tag", "description", "internal" ("True"/"False") and "maxNbOfChilds"
// ("%i"), all always written. False, with *out untouched, for a null out or a failing part.
bool WriteChannelParameterDocument(const ChannelParameterValues& values, BSTR* out);
}  // namespace korvel::fdt

// The channel parameter document of one protocol: the channel's identifier, tag, description, whether it is
// internal, how many children it takes, and its version information. It refuses every change from outside.
class CFdtChannelParametersImpl : public XML_PARSER {
 public:
  // The vendor of the channel's version information: the maker.
  static constexpr WCHAR kVendor[] = u"Korvel";

  CFdtChannelParametersImpl();

  // Whether the cursor stands on "FDTChannel".
  virtual bool IsChannelElement();
  // Writes the document into a new BSTR (the protocol identifier is not used): root "FDT", "FDTChannelType"
  // with the version information, then "FDTChannel" with "fdt:id", "fdt:tag", "description", "internal"
  // ("True"/"False") and "maxNbOfChilds", all always written. False, with *out untouched, for a null out or a
  // failing part.
  virtual bool GetText(const CStdStr<WCHAR>& protocolId, BSTR* out);
  // Always false: the channel parameters are not changed through the document.
  virtual bool SetText(const CStdStr<WCHAR>& text);

  // Stores the values; the version information gets the tag as name, the maker as vendor, the version and
  // the description as descriptor.
  void SetData(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag, const CStdStr<WCHAR>& description,
               const CStdStr<WCHAR>& version, LONG maximumChildren, LONG internal);
  CStdStr<WCHAR> GetId() const { return m_sId; }
  CVersionInformation* GetVersionInformation() const { return m_pVersionInformation.get(); }

 private:
  CStdStr<WCHAR> m_sId;
  CStdStr<WCHAR> m_sTag;
  CStdStr<WCHAR> m_sDescription;
  LONG m_nInternal = 0;
  LONG m_nMaximumChildren = 0;
  std::unique_ptr<CVersionInformation> m_pVersionInformation;
};

class CFdtChannelProtocolImpl {
 public:
  // Takes over both (either may be null).
  CFdtChannelProtocolImpl(CBusCategory* busCategory, CFdtChannelParametersImpl* parameters);
  virtual ~CFdtChannelProtocolImpl();
  CFdtChannelProtocolImpl(const CFdtChannelProtocolImpl&) = delete;
  CFdtChannelProtocolImpl& operator=(const CFdtChannelProtocolImpl&) = delete;

  // Whether the bus category's protocol identifier is `protocolId`; false without bus category.
  bool MatchesProtocol(const CStdStr<WCHAR>& protocolId) const;
  // The channel parameter document's text (its first text operation) and its change (the second, which
  // refuses); false without channel parameters.
  bool ForwardFirst(const CStdStr<WCHAR>& text, BSTR* out);
  bool ForwardSecond(const CStdStr<WCHAR>& text);
  // Hands the channel's settings to the channel parameters; false without them.
  bool ApplySettings(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag, const CStdStr<WCHAR>& description,
                     const CStdStr<WCHAR>& version, LONG maximumChildren, LONG internal);

  CBusCategory* GetBusCategory() const { return m_pBusCategory.get(); }
  CFdtChannelParametersImpl* GetParameters() const { return m_pParameters.get(); }

 private:
  std::unique_ptr<CFdtChannelParametersImpl> m_pParameters;
  std::unique_ptr<CBusCategory> m_pBusCategory;
};

class CFdtChannelProtocolsImpl {
 public:
  CFdtChannelProtocolsImpl() = default;
  virtual ~CFdtChannelProtocolsImpl() = default;
  CFdtChannelProtocolsImpl(const CFdtChannelProtocolsImpl&) = delete;
  CFdtChannelProtocolsImpl& operator=(const CFdtChannelProtocolsImpl&) = delete;

  // Takes over the protocol.
  void Add(CFdtChannelProtocolImpl* protocol) { m_Protocols.emplace_back(protocol); }
  const korvel::fdt::OwnedList<CFdtChannelProtocolImpl>& GetProtocols() const { return m_Protocols; }

  // The supported protocols document: root "FDT" with "fdt:BusCategories" holding each protocol's bus
  // category in order. False, with *out untouched, for a null out, a protocol without bus category or a
  // failing write.
  bool GetXml(BSTR* out) const;
  // The first protocol whose bus category has the identifier; null when none.
  CFdtChannelProtocolImpl* FindProtocol(const CStdStr<WCHAR>& protocolId) const;
  // The first protocol of this channel that carries a category of `categories`, tried in the order of
  // `categories` (their order decides between several common protocols). False for a null list or when
  // nothing matches.
  bool FindCommonProtocol(const std::vector<CBusCategory*>* categories, CFdtChannelProtocolImpl** out) const;
  // The same settings to every protocol's channel parameters; true.
  bool ApplySettings(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag, const CStdStr<WCHAR>& description,
                     const CStdStr<WCHAR>& version, LONG maximumChildren, LONG internal);
  // The channel parameter document of a protocol (its text, or its refused change); false when no protocol
  // or no channel parameters are found.
  bool GetParameters(const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& protocolId, BSTR* out);
  bool SetParameters(const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& protocolId);

 private:
  korvel::fdt::OwnedList<CFdtChannelProtocolImpl> m_Protocols;
};
