// The DOM reader (libxml2) the configuration converter loads documents with: load, walk, indent, print.
// Loading must never resolve external resources.
#include <cstdint>

#include "common/XmlWinParser.h"
#include "fuzz_util.h"

namespace {

class CVisitor : public CXmlWinParser {
 public:
  void OnNode() override { m_length += GetTagPath().size() + GetValue().size() + GetAttributeValues().size(); }
  std::size_t m_length = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVisitor parser;
  if (parser.LoadXml(korvel::fuzz::Wide(data, size))) {
    parser.Indent();
    (void)parser.GetXml();
  }
  return 0;
}
