#pragma once
// The stored configuration of one user-interface control of a DTM, kept as two UTF-8 texts: the control's
// "Control" element without its "Configuration" child, and that "Configuration" element. It moves between
// those texts and the "Control" element of the DTM configuration file.
#include <memory>
#include <sstream>

#include "common/StdString.h"
#include "fdt/documents/PersistenceData.h"

class CXmlReader;

class CDtmXmlControlData : public CPersistenceData {
 public:
  // An empty invoke identifier and two empty texts.
  CDtmXmlControlData();
  CDtmXmlControlData(const CDtmXmlControlData&) = delete;
  // Replaces both texts by copies of the source's; the invoke identifier is not copied.
  CDtmXmlControlData& operator=(const CDtmXmlControlData& source);
  // A new object assigned from the source.
  static std::unique_ptr<CDtmXmlControlData> Create(const CDtmXmlControlData& source);

  // The text of the control text's "InvokeId" child; false when the control text does not parse or has no
  // such child (the invoke identifier then stays).
  bool ReadInvokeId();
  // Takes the "/Control" element of the reader's document: its copy without "Configuration" becomes the
  // control text, its "Configuration" element the configuration text, and its "InvokeId" the invoke
  // identifier. False when "/Control" or its "Configuration" is missing or "InvokeId" cannot be read; the
  // object then keeps what it held.
  bool LoadFromConfiguration(CXmlReader* reader);
  // Loads the control text into the reader and appends the configuration text's root under its "/Control":
  // the reader then holds the whole "Control" element. False when either text does not parse (empty texts
  // do not) or the copy fails.
  bool SaveToConfiguration(CXmlReader* reader);

  CStdStr<WCHAR> GetInvokeId() const { return m_sInvokeId; }
  std::string GetControlText() const { return m_pControl->str(); }
  std::string GetConfigurationText() const { return m_pConfiguration->str(); }

 private:
  CStdStr<WCHAR> m_sInvokeId;
  std::unique_ptr<std::stringstream> m_pControl;
  std::unique_ptr<std::stringstream> m_pConfiguration;
};
