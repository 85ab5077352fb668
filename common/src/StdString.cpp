/*
 * Supplies the string class's formatting, searching and replacing, and the conversions between
 * wide and narrow text. The template bodies are instantiated here for both character types.
 * FormatV limits its result through FormatCountFor, and Replace builds a new string and swaps it
 * in. Narrow text comes in two encodings: AppendNarrowToWide and AssignWideToNarrow use code page
 * 1252, while the other conversions between the two use UTF-8.
 */
#include "common/StdString.h"

#include "platform/text/codec.h"
#include "platform/text/format.h"

namespace korvel::common {

// Returns the first count that holds the length, so the table must be in ascending order. A longer
// text gets the last count, which tells FormatV to cut it.
int FormatCountFor(std::size_t length) {
  for (int count : kFormatCounts) {
    if (length <= static_cast<std::size_t>(count)) return count;
  }
  return kFormatCounts[kFormatTries - 1];
}

namespace {

// Length of the longest prefix of `text` that is well-formed UTF-8.
std::size_t ValidUtf8Prefix(const std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    // These limits apply to the first byte after the lead only; later ones may be 80 to BF. The
    // tighter limits below reject overlong forms and values above U+10FFFF: E0 80 80 fails because
    // 80 is below A0.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      extra = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // C0 and C1 could start only overlong forms, so the range begins at C2.
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogate halves
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    // A sequence cut off by the end does not count: with 3 bytes and a three-byte lead at index 1,
    // 1 + 2 >= 3 gives a prefix of 1.
    if (extra != 0 && i + extra >= text.size()) return i;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (c < lo || c > hi) return i;
    }
    i += extra + 1;
  }
  return i;
}

}  // namespace

// The target's type picks the overload, so the same call works for wide and narrow strings.
void AssignResourceText(std::u16string& target, const std::u16string& text) { target = text; }
void AssignResourceText(std::string& target, const std::u16string& text) { target = korvel::text::Utf16ToUtf8(text); }

// Text is kept up to the first malformed byte: "ab", FF, "cd" gives "ab". The pointer must not be
// null.
void AssignNarrowText(std::u16string& target, const char* text) {
  const std::string_view bytes(text);
  target = korvel::text::Utf8ToUtf16(bytes.substr(0, ValidUtf8Prefix(bytes)));
}
void AssignNarrowText(std::string& target, const char* text) { target = text; }

}  // namespace korvel::common

template <typename CT>
CStdStr<CT>& CStdStr<CT>::FormatV(const CT* format, va_list args) {
  if (format == nullptr) {
    this->clear();
    return *this;
  }
  // Formatting uses up an argument list, so it works on a copy and the caller's list stays usable.
  va_list copy;
  va_copy(copy, args);
  Base text = korvel::text::FormatV(format, copy);
  va_end(copy);
  // The counted tries of the formatter grow by 2048 more characters each time; a text that none of them
  // holds is cut to the last one. The text is formatted once on the heap and cut the same way.
  const auto count = static_cast<std::size_t>(korvel::common::FormatCountFor(text.size()));
  if (text.size() > count) text.resize(count);
  // The string changes only now, so arguments may point into its old content.
  Base::assign(std::move(text));
  return *this;
}

template <typename CT>
CStdStr<CT>& CStdStr<CT>::Format(const CT* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

// A negative count uses the whole search text; otherwise at most that many characters. In
// "abcabc", "bc" with count 1 searches for "b" and gives 4. An empty search text gives the
// string's length.
template <typename CT>
int CStdStr<CT>::ReverseFind(const CT* text, int count) const {
  std::size_t n = text == nullptr ? 0 : std::char_traits<CT>::length(text);
  if (count >= 0 && static_cast<std::size_t>(count) < n) n = static_cast<std::size_t>(count);
  if (n == 0) return static_cast<int>(this->size());
  if (n > this->size()) return -1;
  const std::size_t pos = Base::rfind(text, Base::npos, n);
  return pos == Base::npos ? -1 : static_cast<int>(pos);
}

// Returns the number of replacements; a null replacement deletes the matches. Matches do not
// overlap: replacing "aa" by "b" in "aaa" gives "ba" and 1. An empty pattern is refused, as it
// would match without moving forward.
template <typename CT>
int CStdStr<CT>::Replace(const CT* pattern, const CT* replacement) {
  if (pattern == nullptr || *pattern == CT(0)) return 0;
  const std::size_t patternLength = std::char_traits<CT>::length(pattern);
  const Base with = replacement == nullptr ? Base() : Base(replacement);
  // The result is built in one pass: the search goes on after each occurrence in the original text, which
  // is what follows the inserted replacement in the result, so inserted text is never searched again.
  int replaced = 0;
  // Marks the first character not yet copied to the result.
  std::size_t from = 0;
  std::size_t pos = Base::find(pattern, 0, patternLength);
  if (pos == Base::npos) return 0;
  Base result;
  result.reserve(this->size());
  for (; pos != Base::npos; pos = Base::find(pattern, from, patternLength)) {
    result.append(*this, from, pos - from);
    result.append(with);
    from = pos + patternLength;
    ++replaced;
  }
  result.append(*this, from, Base::npos);
  // The old content stays in place until here, so the pattern may point into this string.
  Base::swap(result);
  return replaced;
}

// The bodies are visible only in this source file, so a further character type would need its own
// line here.
template class CStdStr<WCHAR>;
template class CStdStr<char>;

CStdStr<WCHAR> operator+(const CStdStr<WCHAR>& left, const char* right) { return left + CStdStr<WCHAR>(right); }

CStdStr<WCHAR> operator+(const char* left, const CStdStr<WCHAR>& right) { return CStdStr<WCHAR>(left) + right; }

CStdStr<WCHAR> Utf8ToWide(const CStdStr<char>& utf8) {
  CStdStr<WCHAR> wide(korvel::text::Utf8ToUtf16(utf8));
  // The result ends at the first NUL, so its counted length agrees with its length as a C string.
  const auto nul = wide.find(u'\0');
  if (nul != CStdStr<WCHAR>::npos) wide.resize(nul);
  return wide;
}

CStdStr<char> WideToUtf8(const CStdStr<WCHAR>& wide) { return CStdStr<char>(korvel::text::Utf16ToUtf8(wide)); }

void AppendNarrowToWide(CStdStr<WCHAR>& wide, const char* narrow) {
  if (narrow == nullptr || *narrow == '\0') return;
  wide.append(korvel::text::Cp1252ToUtf16(narrow));
}

// Writes UTF-8, so one wide character may add several bytes: U+00E9 adds C3 A9.
void AppendWideToNarrow(CStdStr<char>& narrow, const CStdStr<WCHAR>& wide) {
  narrow.append(korvel::text::Utf16ToUtf8(wide));
}

void AssignWideToNarrow(CStdStr<char>& narrow, const WCHAR* wide) {
  // Null is caught here because the converter needs a text to read; the target is then emptied and
  // does not keep its old content.
  if (wide == nullptr || *wide == 0) {
    narrow.clear();
    return;
  }
  narrow.assign(korvel::text::Utf16ToCp1252(wide, '?'));
}
