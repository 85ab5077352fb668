#pragma once
// The frame's reading of another DTM's channel: the protocols the channel supports and, per protocol, the
// channel parameter document the channel gives out (its identifier, tag, description, whether it is
// internal, how many children it takes, its version information).
#include <memory>
#include <vector>

#include "fdt/documents/BusCategory.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/documents/VersionInformation.h"
#include "fdt/typelib/Fdt100.h"

class CFdtChannelParameters : public XML_PARSER {
 public:
  CFdtChannelParameters();

  // On "FDTChannel": "fdt:tag", "fdt:id", "description", "internal", "maxNbOfChilds", each when present; on
  // "FDTChannelType": its first "fdt:VersionInformation" child.
  void OnNode() override;
  // The document of these values (the text argument is not used); false for a null out or a failing part.
  virtual bool GetXml(const CStdStr<WCHAR>& text, BSTR* out);
  // Changes are not taken: false.
  virtual bool SetText(const CStdStr<WCHAR>& text);

  // Asks the channel for its path and its parameter document of the category's protocol and loads it. False
  // for a null channel or category, a failing call or a text that does not load.
  bool LoadFromChannel(IFdtChannel* channel, const CBusCategory* category);
  // The tag, or "Channel" when the identifier is empty.
  CStdStr<WCHAR> GetDisplayName() const;
  CStdStr<WCHAR> GetInternalText() const { return m_nInternal != 0 ? u"True" : u"False"; }
  // True only for "True" in any letter case.
  void SetInternalText(const CStdStr<WCHAR>& text);
  CStdStr<WCHAR> GetMaxNbOfChildsText() const;
  // A decimal number (else the conversion's message is shown and the value stays).
  void SetMaxNbOfChildsText(const CStdStr<WCHAR>& text);

  CStdStr<WCHAR> GetChannelPath() const { return m_sChannelPath; }
  CStdStr<WCHAR> GetProtocolId() const { return m_sProtocolId; }
  CStdStr<WCHAR> GetId() const { return m_sId; }
  CStdStr<WCHAR> GetTag() const { return m_sTag; }
  CStdStr<WCHAR> GetDescription() const { return m_sDescription; }
  bool IsInternal() const { return m_nInternal != 0; }
  DWORD GetMaxNbOfChilds() const { return m_dMaxNbOfChilds; }
  CVersionInformation* GetVersionInformation() const { return m_pVersionInformation.get(); }

 private:
  CStdStr<WCHAR> m_sChannelPath;
  CStdStr<WCHAR> m_sProtocolId;
  CStdStr<WCHAR> m_sId;
  CStdStr<WCHAR> m_sTag;
  CStdStr<WCHAR> m_sDescription;
  LONG m_nInternal = 0;
  DWORD m_dMaxNbOfChilds = 0;
  std::unique_ptr<CVersionInformation> m_pVersionInformation;
};

class CFdtChannelProtocol {
 public:
  CFdtChannelProtocol();
  virtual ~CFdtChannelProtocol();
  CFdtChannelProtocol(const CFdtChannelProtocol&) = delete;
  CFdtChannelProtocol& operator=(const CFdtChannelProtocol&) = delete;

  // Keeps a copy of the category and loads the channel's parameters of its protocol; false when either is
  // missing or the parameters do not load (the copy stays).
  bool Init(IFdtChannel* channel, const CBusCategory* category);
  // "Channel" without channel parameters, else their display name.
  CStdStr<WCHAR> GetDisplayName() const;
  // The parameters' channel path equals the text without regard to case.
  bool HasChannelPath(const CStdStr<WCHAR>& path) const;

  // The parameters' "maxNbOfChilds" (0 when the document gave none); false for a null out or without
  // parameters.
  bool GetMaxChildren(DWORD* maximum) const;
  // The category's protocol identifier; false for a null out or without category.
  bool GetProtocolId(CStdStr<WCHAR>* protocolId) const;

  CBusCategory* GetBusCategory() const { return m_pBusCategory.get(); }
  CFdtChannelParameters* GetChannelParameters() const { return m_pChannelParameters.get(); }

 private:
  std::unique_ptr<CBusCategory> m_pBusCategory;
  std::unique_ptr<CFdtChannelParameters> m_pChannelParameters;
};

class CFdtChannelProtocols : public XML_PARSER {
 public:
  CFdtChannelProtocols();

  // Reads "fdt:BusCategories" into the bus categories (which a second load does not empty).
  void OnNode() override;

  // Reads the channel's supported protocols and builds the channel protocols; false for a null interface, a
  // failing call, a text that does not load, or a channel without IFdtChannel.
  bool LoadFromChannel(IFdtCommunication* communication);
  // One channel protocol per bus category, in order, kept when its parameters load; false without a
  // channel.
  bool BuildProtocols(IFdtChannel* channel);
  void DeleteProtocols() { m_Protocols.clear(); }
  bool HasChannelPath(const CStdStr<WCHAR>& path) const;

  CBusCategories* GetBusCategories() const { return m_pBusCategories.get(); }
  const korvel::fdt::OwnedList<CFdtChannelProtocol>& GetProtocols() const { return m_Protocols; }
  // The first channel protocol; null when there is none.
  CFdtChannelProtocol* GetFirstProtocol() const { return m_Protocols.empty() ? nullptr : m_Protocols.front().get(); }

 private:
  std::unique_ptr<CBusCategories> m_pBusCategories;
  korvel::fdt::OwnedList<CFdtChannelProtocol> m_Protocols;
};

// The "busCategory" text of a category; false for a null out text.
bool GetBusCategoryText(const CBusCategory& category, CStdStr<WCHAR>* out);
