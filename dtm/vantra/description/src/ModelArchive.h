#pragma once
// Archive primitives shared by the recorder, trigger and user level images: int32 counts and present
// flags, and string lists. Readers take stored counts as a bound of a loop that reads element by element
// (the archive throws at its end), never as a size to allocate.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive/archive.h"

namespace korvel::description::detail {

inline void StoreInt32(CArchive& ar, std::int32_t value) { ar << static_cast<LONG>(value); }

inline std::int32_t LoadInt32(CArchive& ar) {
  LONG value = 0;
  ar >> value;
  return static_cast<std::int32_t>(value);
}

// Writes or reads a present flag: 1 when the object follows; any nonzero value when read.
inline bool SerializeFlag(CArchive& ar, bool present) {
  if (ar.IsStoring()) {
    StoreInt32(ar, present ? 1 : 0);
    return present;
  }
  return LoadInt32(ar) != 0;
}

inline void SerializeInt32(CArchive& ar, std::int32_t& value) {
  if (ar.IsStoring()) {
    StoreInt32(ar, value);
  } else {
    value = LoadInt32(ar);
  }
}

inline void SerializeUInt32(CArchive& ar, std::uint32_t& value) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(value);
  } else {
    DWORD read = 0;
    ar >> read;
    value = read;
  }
}

inline void SerializeString(CArchive& ar, std::u16string& text) {
  if (ar.IsStoring()) {
    ar << text;
  } else {
    ar >> text;
  }
}

inline void SerializeStringList(CArchive& ar, std::vector<std::u16string>& list) {
  if (ar.IsStoring()) {
    StoreInt32(ar, static_cast<std::int32_t>(list.size()));
    for (const auto& text : list) ar << text;
    return;
  }
  list.clear();
  const std::int32_t count = LoadInt32(ar);
  for (std::int32_t i = 0; i < count; ++i) list.push_back(ar.ReadWideString());
}

// An owned list: a count, then each element's image. `make` creates an element to read into.
template <class T, class Make, class Each>
void SerializeOwnedList(CArchive& ar, std::vector<std::unique_ptr<T>>& list, Make&& make, Each&& each) {
  if (ar.IsStoring()) {
    StoreInt32(ar, static_cast<std::int32_t>(list.size()));
    for (auto& element : list) each(*element);
    return;
  }
  list.clear();
  const std::int32_t count = LoadInt32(ar);
  for (std::int32_t i = 0; i < count; ++i) {
    std::unique_ptr<T> element = make();
    each(*element);
    list.push_back(std::move(element));
  }
}

template <class T>
void CloneList(std::vector<std::unique_ptr<T>>& to, const std::vector<std::unique_ptr<T>>& from) {
  if (&to == &from) return;
  to.clear();
  for (const auto& element : from) to.emplace_back(element->Clone());
}

}  // namespace korvel::description::detail
