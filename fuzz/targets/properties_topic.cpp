// A topic path from another module, as the properties view takes it: arbitrary bytes read as UTF-16 (a
// trailing odd byte dropped), parsed, then the first selection against the tree of a view with every topic.
// The path selects a known page and row or nothing, and an item of that tree or none; the work is bounded
// by the path's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dtm/vantra/views/properties/PropertiesManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel::dtm_vantra;
  std::u16string path;
  path.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) path.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const PropertiesTopic topic = ParsePropertiesTopic(path);
  if (topic.topic < 0 || topic.topic >= kPropertyPageCount || topic.row < -1 || topic.row > 5) std::abort();
  static const std::vector<TopicTreeItem> tree = TopicTreeOf(PropertyPageTable());
  const int item = FindTopicItem(tree, topic);
  if (item < -1 || item >= static_cast<int>(tree.size())) std::abort();
  if (item >= 0 && tree[static_cast<std::size_t>(item)].page != topic.topic) std::abort();
  return 0;
}
