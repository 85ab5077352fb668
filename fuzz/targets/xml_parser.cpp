// The XML document class of the utility library (rapidxml underneath) through the reader the modules load
// their files with: parse, visit every element, print again.
#include <cstdint>
#include <sstream>
#include <string>

#include "common/XmlReader.h"
#include "fuzz_util.h"

namespace {

// Visits every node after a successful parse, as the document classes deriving from XML_PARSER do.
class CVisitor : public XML_PARSER {
 public:
  void OnNode() override {
    ++m_nodes;
    (void)GetElementName();
    (void)GetElementText();
  }
  int m_nodes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto* document = new CVisitor;  // holds its pool's first block: on the heap, as the class asks
  CXmlReader reader(document, false);
  std::istringstream stream(std::string(korvel::fuzz::Text(data, size)));
  if (reader.LoadStream(&stream)) {
    CStdStr<WCHAR> text;
    (void)document->GetXmlText(text);
    if (reader.GotoChild(u"a")) {
      std::uint32_t value = 0;
      (void)reader.ReadElementValue(u"b", 0, value);
      (void)reader.CountChildElements();
    }
  }
  // The device documents' reading of the same bytes (comments, document type and instructions kept).
  if (document->ParseString(std::string(korvel::fuzz::Text(data, size)))) {
    CStdStr<WCHAR> text;
    (void)document->GetXmlText(text);
    if (document->SelectPath(u"//a/b", 1)) {
      std::uint8_t hex = 0;
      (void)reader.ReadAttributeHex8(u"c", hex);
      (void)reader.CountChildEntries(u"b", u"c");
    }
  }
  return 0;
}
