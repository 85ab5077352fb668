/*
 * Holds the in-memory tree of registry keys: case-insensitive lookup, insertion and removal of
 * sub-keys and values, and the merge of volatile keys from one tree into another. Names match by
 * their folded form, stored beside the original spelling. Sub-keys stay sorted by it so that
 * binary search works, while values keep creation order and are searched linearly. Finders and
 * removers expect a name already passed through Fold; the adding and setting methods fold it
 * themselves.
 */
#include "key_tree.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

namespace korvel::registry::detail {

namespace {

// The C.UTF-8 locale gives the Unicode upper-case mapping; without it only ASCII letters fold.
locale_t UnicodeLocale() {
  // Created once, on first use, and kept for the life of the process; a failed creation is
  // remembered as null too.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char16_t FoldUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // Half of a surrogate pair is no character by itself, so characters beyond the basic plane stay
  // case-sensitive.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return c;
  const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
  // A mapping that leaves the basic plane would not fit in one unit; keep the character then.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

template <typename Vec>
auto LowerBound(Vec& keys, std::u16string_view folded) {
  // Compares folded units, so "ab" sorts before "a_": B is 0x42 and _ is 0x5F.
  return std::lower_bound(keys.begin(), keys.end(), folded,
                          [](const Key& k, std::u16string_view f) { return std::u16string_view(k.folded) < f; });
}

template <typename Vec>
auto FindValueIn(Vec& values, std::u16string_view folded) {
  return std::find_if(values.begin(), values.end(), [&](const Value& v) { return v.folded == folded; });
}

}  // namespace

std::u16string Fold(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = FoldUnit(c);
  return out;
}

Key* Key::FindSubkey(std::u16string_view foldedName) {
  auto it = LowerBound(subkeys, foldedName);
  return (it != subkeys.end() && it->folded == foldedName) ? &*it : nullptr;
}

const Key* Key::FindSubkey(std::u16string_view foldedName) const {
  auto it = LowerBound(subkeys, foldedName);
  return (it != subkeys.end() && it->folded == foldedName) ? &*it : nullptr;
}

// Does not look for a duplicate: the caller must first check that FindSubkey finds nothing, as
// ReadKeyLine does.
Key& Key::AddSubkey(std::u16string_view subName, bool makeVolatile) {
  Key key;
  key.name = subName;
  key.folded = Fold(subName);
  key.isVolatile = makeVolatile;
  auto it = LowerBound(subkeys, key.folded);
  return *subkeys.insert(it, std::move(key));
}

bool Key::RemoveSubkey(std::u16string_view foldedName) {
  auto it = LowerBound(subkeys, foldedName);
  if (it == subkeys.end() || it->folded != foldedName) return false;
  subkeys.erase(it);
  return true;
}

Value* Key::FindValue(std::u16string_view foldedName) {
  auto it = FindValueIn(values, foldedName);
  return it == values.end() ? nullptr : &*it;
}

const Value* Key::FindValue(std::u16string_view foldedName) const {
  auto it = FindValueIn(values, foldedName);
  return it == values.end() ? nullptr : &*it;
}

void Key::SetValue(std::u16string_view valueName, DWORD type, std::vector<BYTE> data) {
  std::u16string folded = Fold(valueName);
  // An existing value keeps its place and first spelling: setting "PATH" over "Path" leaves the
  // name "Path".
  if (Value* existing = FindValue(folded)) {
    existing->type = type;
    existing->data = std::move(data);
    return;
  }
  values.push_back(Value{std::u16string(valueName), std::move(folded), type, std::move(data)});
}

bool Key::RemoveValue(std::u16string_view foldedName) {
  auto it = FindValueIn(values, foldedName);
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

// Each part must be folded already; an empty path gives the root itself.
Key* FindPath(Key& root, const std::vector<std::u16string>& path) {
  Key* key = &root;
  for (const std::u16string& part : path) {
    key = key->FindSubkey(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

void CarryVolatileKeys(const Key& from, Key& into) {
  for (const Key& sub : from.subkeys) {
    Key* there = into.FindSubkey(sub.folded);
    if (sub.isVolatile) {
      if (there == nullptr) {
        // The copy brings the whole subtree, inserted at its sorted place. Where the target
        // already has that name, its own key wins.
        auto it = LowerBound(into.subkeys, sub.folded);
        into.subkeys.insert(it, sub);
      }
    } else if (there != nullptr) {
      // Descends only through keys present in both trees, so volatile keys below a key gone from
      // the target are dropped with it.
      CarryVolatileKeys(sub, *there);
    }
  }
}

}  // namespace korvel::registry::detail
