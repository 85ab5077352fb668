#include "dtm/vantra/support/XmlTransform.h"

#include "platform/archive/archive.h"
#include "platform/resources/resources.h"

void CreateXmlDocumentParser(CXmlWinDocumentFile& document) { document.SetParser(new CXmlWinParser, false); }

bool LoadXmlDocumentText(const CStdStr<WCHAR>& text, CXmlWinDocumentFile& document) {
  CXmlWinParser* parser = document.GetParser();
  if (parser == nullptr || !parser->Reset()) return false;
  return parser->LoadXml(text);
}

bool LoadXslResourceDocument(CXmlWinDocumentFile& document) {
  using korvel::resources::ResId;
  const auto* resource = korvel::resources::FindFile(ResId::Named(u"XSL"), ResId(IDR_XSL_PARAMETER_REPORT));
  if (resource == nullptr) return false;
  CMemFile file(1024);
  for (const BYTE b : resource->data) file.Write(&b, 1);
  if (document.GetParser() == nullptr) return false;
  return document.LoadFromFile(&file);
}

bool TransformXmlDocument(CXmlWinDocumentFile& source, CXmlWinDocumentFile& stylesheet, CXmlWinDocumentFile& result,
                          CStdStr<WCHAR>& out) {
  if (result.GetParser() == nullptr || source.GetParser() == nullptr || stylesheet.GetParser() == nullptr) {
    return false;
  }
  CStdStr<WCHAR> text;
  source.GetParser()->TransformNode(*stylesheet.GetParser(), text);
  out = text;
  return true;
}
