#pragma once
// The in-memory form of a hive: a tree of keys, each with its values. Sub-keys are kept sorted by their
// folded (upper-cased) names, which is the order Windows enumerates them in; values keep the order they
// were created in, which is the order Windows enumerates them in as well.
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/wintypes.h"

namespace korvel::registry::detail {

// Upper-cases every UTF-16 unit on its own, the way registry names are compared.
std::u16string Fold(std::u16string_view name);

struct Value {
  std::u16string name;
  std::u16string folded;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string name;
  std::u16string folded;
  bool isVolatile = false;
  std::vector<Key> subkeys;   // sorted by `folded`
  std::vector<Value> values;  // creation order

  Key* FindSubkey(std::u16string_view foldedName);
  const Key* FindSubkey(std::u16string_view foldedName) const;
  // Inserts a new, empty sub-key; the name must not exist yet.
  Key& AddSubkey(std::u16string_view name, bool isVolatile);
  bool RemoveSubkey(std::u16string_view foldedName);

  Value* FindValue(std::u16string_view foldedName);
  const Value* FindValue(std::u16string_view foldedName) const;
  // Replaces the type and data of the value, or appends a new value; an existing value keeps its name.
  void SetValue(std::u16string_view name, DWORD type, std::vector<BYTE> data);
  bool RemoveValue(std::u16string_view foldedName);
};

// Walks `path` (folded names) down from `root`; null when a key on the way is missing.
Key* FindPath(Key& root, const std::vector<std::u16string>& path);

// Puts the volatile keys of `from` (kept in memory only) into `into`, a tree freshly read from the file.
// A volatile key whose parent is gone, or whose name the file now uses, is dropped.
void CarryVolatileKeys(const Key& from, Key& into);

}  // namespace korvel::registry::detail
