// The picture buttons' tooltip from the configuration summary another module publishes: the mapping's
// bytes as any process could have written them. The tooltip is either empty or a well-formed table whose
// cells hold the summary's texts as text only: nothing in the summary becomes an element or an attribute.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/XmlParser.h"
#include "controls/schema/SchemaWidgets.h"
#include "platform/text/codec.h"

namespace {

using Node = rapidxml::xml_node<char>;

std::string_view NameOf(const Node* node) { return {node->name(), node->name_size()}; }

// Only the table's own elements and attributes, each cell holding text and nothing else.
void CheckTooltip(const std::u16string& html) {
  if (html.empty()) return;
  auto parser = std::make_unique<XML_PARSER>();
  if (!parser->ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(html).c_str()))) std::abort();
  const Node* page = parser->GetDocument().first_node();
  if (page == nullptr || NameOf(page) != "html" || page->next_sibling() != nullptr) std::abort();
  const Node* table = page->first_node();
  if (table == nullptr || NameOf(table) != "table" || table->next_sibling() != nullptr) std::abort();
  const Node* row = table->first_node();
  if (row == nullptr) std::abort();
  for (; row != nullptr; row = row->next_sibling()) {
    if (row->type() != rapidxml::node_element || NameOf(row) != "tr" || row->first_attribute() != nullptr) std::abort();
    int cells = 0;
    for (const Node* cell = row->first_node(); cell != nullptr; cell = cell->next_sibling()) {
      if (cell->type() != rapidxml::node_element || NameOf(cell) != "td") std::abort();
      for (const Node* inner = cell->first_node(); inner != nullptr; inner = inner->next_sibling()) {
        if (inner->type() != rapidxml::node_data) std::abort();
      }
      if (cell->value_size() == 0) std::abort();
      const rapidxml::xml_attribute<char>* attribute = cell->first_attribute();
      if (attribute != nullptr && attribute->next_attribute() != nullptr) std::abort();
      ++cells;
    }
    if (cells != 1 && cells != 2) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string summary = korvel::schema::SummaryFromBytes(data, size);
  CheckTooltip(korvel::schema::BuildSummaryTooltip(summary, u"AIF_SET_VALUE", false));
  CheckTooltip(korvel::schema::BuildSummaryTooltip(summary, u"tt_speedSensor", true));
  return 0;
}
