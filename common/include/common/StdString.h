#pragma once
// The system's string type: the standard string with the additions the whole library relies on.
// CStdStr<WCHAR> holds UTF-16 code units (lengths and positions count code units); CStdStr<char> holds
// UTF-8. Neither adds data to the standard string.
#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/text/wintypes.h"

namespace korvel::common {

// A text pointer whose value is below 0x10000 carries the id of a string resource, not a text.
template <typename CT>
inline bool IsResourceId(const CT* text) {
  const auto value = reinterpret_cast<std::uintptr_t>(text);
  return value != 0 && value < 0x10000;
}
template <typename CT>
inline unsigned ResourceIdOf(const CT* text) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(text));
}

// Characters of the formatter's tries: the text is cut to the first count that holds it, and to the last
// (43008) when none does.
inline constexpr int kFormatTries = 6;
inline constexpr int kFormatCounts[kFormatTries] = {2048, 6144, 12288, 20480, 30720, 43008};
// The count of the first try that holds `length` characters, or the last count.
int FormatCountFor(std::size_t length);

// Loads string resource `id` of `module` (0: the current resource module). False when there is none.
bool LoadStringResource(unsigned id, std::u16string& out, void* module = nullptr);

// A resource text into a string of either width (narrow strings hold UTF-8).
void AssignResourceText(std::u16string& target, const std::u16string& text);
void AssignResourceText(std::string& target, const std::u16string& text);
// A narrow (UTF-8) text into a string of either width; the wide form ends where the first byte sequence
// that is not UTF-8 begins.
void AssignNarrowText(std::u16string& target, const char* text);
void AssignNarrowText(std::string& target, const char* text);

}  // namespace korvel::common

template <typename CT>
class CStdStr : public std::basic_string<CT> {
 public:
  using Base = std::basic_string<CT>;
  using Base::Base;

  CStdStr() = default;
  CStdStr(const CStdStr&) = default;
  CStdStr(CStdStr&&) noexcept = default;
  CStdStr(const Base& other) : Base(other) {}
  CStdStr(Base&& other) noexcept : Base(std::move(other)) {}
  // Null gives the empty string; a resource id loads that resource.
  CStdStr(const CT* text) { AssignPointer(text); }
  // Wide strings only: a narrow (UTF-8) text, or a resource id carried in a narrow pointer.
  template <typename Narrow, typename = std::enable_if_t<std::is_same_v<Narrow, char> && !std::is_same_v<CT, char>>>
  CStdStr(const Narrow* text) {
    if (korvel::common::IsResourceId(text)) {
      Load(korvel::common::ResourceIdOf(text));
    } else {
      AssignNarrow(text);
    }
  }
  // Always loads the resource; empty when there is none.
  explicit CStdStr(unsigned resourceId) { Load(resourceId); }

  CStdStr& operator=(const CStdStr&) = default;
  CStdStr& operator=(CStdStr&&) noexcept = default;
  using Base::operator=;
  // Null empties the string; a resource id is not recognised here.
  CStdStr& operator=(const CT* text) {
    if (text == nullptr) {
      this->clear();
    } else {
      Base::assign(text);
    }
    return *this;
  }

  // Converts UTF-8; null or empty empties the string. The string ends where the first byte sequence
  // that is not UTF-8 begins.
  void AssignNarrow(const char* text) {
    if (text == nullptr || *text == '\0') {
      this->clear();
    } else {
      korvel::common::AssignNarrowText(*this, text);
    }
  }

  // Loads string resource `id` of `module` (0: the current resource module); the string is left as it
  // was when there is no such resource.
  bool Load(unsigned id, void* module = nullptr) {
    std::u16string text;
    if (!korvel::common::LoadStringResource(id, text, module)) return false;
    korvel::common::AssignResourceText(*this, text);
    return true;
  }

  // printf-style formatting with the Windows rules (%s is a string of this width, %S the other width).
  CStdStr& Format(const CT* format, ...);
  CStdStr& FormatV(const CT* format, va_list args);
  CStdStr& FormatFloat(const CT* format, float value) { return Format(format, static_cast<double>(value)); }
  CStdStr& FormatInt64(const CT* format, std::int64_t value) { return Format(format, value); }

  CStdStr Left(int count) const { return CStdStr(Base::substr(0, Clamp(count))); }
  CStdStr Right(int count) const {
    const std::size_t n = Clamp(count);
    return CStdStr(Base::substr(this->size() - n, n));
  }
  CStdStr Mid(int first, int count) const {
    const std::size_t from = first < 0 ? 0 : static_cast<std::size_t>(first);
    if (from >= this->size()) return CStdStr();
    return CStdStr(Base::substr(from, count < 0 ? 0 : static_cast<std::size_t>(count)));
  }
  int Compare(const CT* text) const { return Base::compare(text == nullptr ? EmptyText() : text); }
  // Position of the last occurrence of the first `count` characters of `text` (the whole text when
  // `count` is negative); the length for an empty pattern, -1 when there is none.
  int ReverseFind(const CT* text, int count = -1) const;
  // Replaces every occurrence, resuming after the inserted text; returns the number of replacements.
  int Replace(const CT* pattern, const CT* replacement);

  // Lengthens the string to `length` with NULs when shorter; the caller writes into the characters and
  // then calls ReleaseBuffer, which cuts the string at the first NUL.
  CT* GetBuffer(int length) {
    if (length > 0 && this->size() < static_cast<std::size_t>(length)) this->resize(length, CT(0));
    return this->data();
  }
  void ReleaseBuffer() { this->resize(std::char_traits<CT>::length(this->c_str())); }

  // Sets the length after the buffer was written directly: a negative length takes the text up to the
  // first NUL; a longer one pads with NULs, a shorter one cuts.
  void ReleaseBuffer(int length) {
    if (length < 0) {
      ReleaseBuffer();
    } else {
      this->resize(static_cast<std::size_t>(length), CT(0));
    }
  }

  // Lower-cases A-Z (the "C" locale's rule; every other character stays); returns the string.
  CStdStr& MakeLower() {
    for (CT& c : *this) {
      if (c >= CT('A') && c <= CT('Z')) c = static_cast<CT>(c - CT('A') + CT('a'));
    }
    return *this;
  }
  // Replaces every `from` by `to`; returns how many were replaced.
  int ReplaceChar(CT from, CT to) {
    int count = 0;
    for (CT& c : *this) {
      if (c == from) {
        c = to;
        ++count;
      }
    }
    return count;
  }
  // Position of the first occurrence of `text` (an empty text is found at 0), -1 when there is none.
  int Find(const CT* text) const {
    const auto pos = Base::find(text == nullptr ? EmptyText() : text);
    return pos == Base::npos ? -1 : static_cast<int>(pos);
  }
  // Inserts `text` before the character at `position`; a position outside the string appends it.
  // Returns the new length.
  int Insert(int position, const CT* text) {
    if (text != nullptr) {
      if (static_cast<unsigned>(position) < this->size()) {
        Base::insert(static_cast<std::size_t>(position), text);
      } else {
        Base::append(text);
      }
    }
    return GetLength();
  }
  // Appends `text`; null changes nothing. A text inside this string's own buffer is appended correctly
  // also when the buffer must grow.
  CStdStr& Append(const CT* text) {
    if (text != nullptr) Base::append(CStdStr(Base(text)));
    return *this;
  }
  // Exactly the characters of `text` (case-sensitive); null counts as the empty text.
  bool EqualsText(const CT* text) const { return Compare(text) == 0; }

  int GetLength() const { return static_cast<int>(this->size()); }
  bool IsEmpty() const { return this->empty(); }

 private:
  static const CT* EmptyText() {
    static const CT empty[1] = {CT(0)};
    return empty;
  }
  std::size_t Clamp(int count) const {
    if (count <= 0) return 0;
    return static_cast<std::size_t>(count) < this->size() ? static_cast<std::size_t>(count) : this->size();
  }
  void AssignPointer(const CT* text) {
    if (text == nullptr) return;
    if (korvel::common::IsResourceId(text)) {
      Load(korvel::common::ResourceIdOf(text));
    } else {
      Base::assign(text);
    }
  }
};

using CStdStringW = CStdStr<WCHAR>;
using CStdStringA = CStdStr<char>;

template <typename CT>
CStdStr<CT> operator+(const CStdStr<CT>& left, const CStdStr<CT>& right) {
  CStdStr<CT> result(left);
  result.append(right);
  return result;
}
template <typename CT>
CStdStr<CT> operator+(const CStdStr<CT>& left, const CT* right) {
  CStdStr<CT> result(left);
  if (right != nullptr) result.append(right);
  return result;
}
template <typename CT>
CStdStr<CT> operator+(const CT* left, const CStdStr<CT>& right) {
  CStdStr<CT> result(left == nullptr ? CStdStr<CT>() : CStdStr<CT>(std::basic_string<CT>(left)));
  result.append(right);
  return result;
}
template <typename CT>
CStdStr<CT> operator+(const CStdStr<CT>& left, CT right) {
  CStdStr<CT> result(left);
  result.push_back(right);
  return result;
}
// The narrow operand is first made a wide string (so it may carry a resource id).
CStdStr<WCHAR> operator+(const CStdStr<WCHAR>& left, const char* right);
CStdStr<WCHAR> operator+(const char* left, const CStdStr<WCHAR>& right);

template <typename CT>
bool EqualsText(const CT* text, const CStdStr<CT>& string) {
  return string.EqualsText(text);
}
template <typename CT>
bool NotEqualsText(const CStdStr<CT>& string, const CT* text) {
  return !string.EqualsText(text);
}
// A new string: `string` followed by `c`.
template <typename CT>
CStdStr<CT> AppendChar(const CStdStr<CT>& string, CT c) {
  CStdStr<CT> result(string);
  result.push_back(c);
  return result;
}
// One character per byte: ASCII as it is, bytes above 0x7F through Windows-1252. Null or empty: no change.
void AppendNarrowToWide(CStdStr<WCHAR>& wide, const char* narrow);
// One byte per character, the reverse mapping; a character Windows-1252 cannot hold becomes '?'. Null or
// empty empties the narrow string.
void AssignWideToNarrow(CStdStr<char>& narrow, const WCHAR* wide);
// Appends the wide text to the narrow string as UTF-8 (the narrow form of our own texts).
void AppendWideToNarrow(CStdStr<char>& narrow, const CStdStr<WCHAR>& wide);

// UTF-8 <-> UTF-16. The wide result ends at the first NUL.
CStdStr<WCHAR> Utf8ToWide(const CStdStr<char>& utf8);
CStdStr<char> WideToUtf8(const CStdStr<WCHAR>& wide);

extern template class CStdStr<WCHAR>;
extern template class CStdStr<char>;
