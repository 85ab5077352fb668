#pragma once
// The text form of a hive file. See hive_format.cpp for the grammar.
#include <string>
#include <string_view>

#include "key_tree.h"

namespace korvel::registry::detail {

// The whole file for the tree below `root`; volatile keys (and everything below them) are left out.
std::string WriteHiveText(const Key& root);

// Reads a whole file into `root` (which must be empty). False, with the line and reason in `error`, for
// anything that is not what WriteHiveText writes (blank lines aside): a hive is never half read.
bool ReadHiveText(std::string_view text, Key& root, std::string& error);

}  // namespace korvel::registry::detail
