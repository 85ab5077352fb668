// The binary resource table a language pack file holds (and every module embeds): strings, dialogs,
// menus, accelerators, files and the version block. What decodes must encode to a table that decodes to
// the same encoding.
#include <cstdint>
#include <span>

#include "platform/resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvel::resources::ResourceTable table;
  if (!korvel::resources::DecodeTable(std::span<const BYTE>(data, size), table)) return 0;
  const std::vector<BYTE> encoded = korvel::resources::EncodeTable(table);
  korvel::resources::ResourceTable again;
  if (!korvel::resources::DecodeTable(encoded, again)) __builtin_trap();
  if (korvel::resources::EncodeTable(again) != encoded) __builtin_trap();
  return 0;
}
