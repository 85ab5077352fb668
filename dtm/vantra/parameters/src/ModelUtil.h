#pragma once
// Helpers shared by the parameter model's classes: deep copies of owned lists, duplicate-free lists, and
// the readers that turn a value or an enumeration entry into one element of a typed list.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/archive/archive.h"

namespace korvel::parameters::detail {

// Equal with A-Z folded to a-z (class tags and names compare so).
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// While a dictionary image loads on this thread: elementary data types read one after the other that are
// equal share one held object (a type without member variables never changes while held, as the types an
// entry shares with its own values). Outside such a load every record reads into a type of its own.
class SharedTypeLoad {
 public:
  SharedTypeLoad();
  SharedTypeLoad(const SharedTypeLoad&) = delete;
  SharedTypeLoad& operator=(const SharedTypeLoad&) = delete;
  ~SharedTypeLoad();

 private:
  friend CDataTypeHandle ReadDataType(CArchive& ar, int code);
  SharedTypeLoad* m_outer;
  // The elementary type read last.
  std::shared_ptr<CParameterSimpleDataType> m_last;
};

// A data type record of the kind that the stored type code `code` names, read from `ar` (as NewDataType
// and its Serialize), shared as SharedTypeLoad says.
CDataTypeHandle ReadDataType(CArchive& ar, int code);

// A nesting guard while a record is read; writing what was built in memory is not limited.
class LoadNesting {
 public:
  explicit LoadNesting(CArchive& ar) {
    if (ar.IsLoading()) m_guard.emplace();
  }

 private:
  std::optional<NestingGuard> m_guard;
};

template <class T>
std::vector<std::unique_ptr<T>> DeepCopy(const std::vector<std::unique_ptr<T>>& source) {
  std::vector<std::unique_ptr<T>> copies;
  copies.reserve(source.size());
  for (const auto& item : source) copies.push_back(item ? std::make_unique<T>(*item) : nullptr);
  return copies;
}

template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& source) {
  return source ? std::make_unique<T>(*source) : nullptr;
}

template <class T>
void AppendUnique(std::vector<T>& list, const T& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
void UniteInto(std::vector<T>& list, const std::vector<T>& more) {
  for (const T& item : more) AppendUnique(list, item);
}

template <class T>
void IntersectWith(std::vector<T>& list, const std::vector<T>& other) {
  std::erase_if(list, [&](const T& item) { return std::find(other.begin(), other.end(), item) == other.end(); });
}

// One element of a typed list from a value, with the caller's scaling.
inline bool ReadItem(const CParameterValue& value, double factor, double offset, double& out) {
  return value.GetScaledDouble(factor, offset, out);
}
inline bool ReadItem(const CParameterValue& value, double factor, double offset, std::int64_t& out) {
  return value.GetScaledInt64(factor, offset, out);
}
inline bool ReadItem(const CParameterValue& value, double factor, double offset, std::uint64_t& out) {
  return value.GetScaledUInt64(factor, offset, out);
}

// The text of a value, or of an enumeration entry (its label for the own and the named form).
inline bool ReadText(const CParameterValue& value, int format, int decimals, double factor, double offset,
                     std::u16string& out) {
  return value.FormatText(format, decimals, out, factor, offset);
}
inline bool ReadEntryText(const CParameterEnumEntry& entry, int format, int decimals, double factor, double offset,
                          std::u16string& out) {
  if (format == kFormatOwn || format == kFormatNamed) {
    out = entry.GetLabelText();
    return true;
  }
  return entry.GetValue().FormatText(format, decimals, out, factor, offset);
}

// Owned list records: a count, then each element's record. Reading checks the count against the bytes
// left and guards the nesting.
template <class T>
void SerializeOwnedList(CArchive& ar, std::vector<std::unique_ptr<T>>& list) {
  if (ar.IsStoring()) {
    WriteInt32(ar, static_cast<std::int32_t>(list.size()));
    for (auto& item : list) item->Serialize(ar);
    return;
  }
  list.clear();
  const NestingGuard nesting;
  const std::int32_t count = ReadCount(ar, 4);
  for (std::int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<T>();
    item->Serialize(ar);
    list.push_back(std::move(item));
  }
}

void SerializeInt32List(CArchive& ar, std::vector<std::int32_t>& list);
// A present flag and, when set, the object's record.
template <class T>
void SerializeOptional(CArchive& ar, std::unique_ptr<T>& object) {
  if (ar.IsStoring()) {
    WriteInt32(ar, object ? 1 : 0);
    if (object) object->Serialize(ar);
    return;
  }
  object.reset();
  if (ReadInt32(ar) != 0) {
    auto created = std::make_unique<T>();
    created->Serialize(ar);
    object = std::move(created);
  }
}
void SerializeString(CArchive& ar, std::u16string& text);

}  // namespace korvel::parameters::detail
