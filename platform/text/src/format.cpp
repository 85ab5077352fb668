#include "platform/text/format.h"

#include <locale.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/text/codec.h"

namespace korvel::text {
namespace {

// Width of the integer argument a conversion reads.
enum class IntSize { k8, k16, k32, k64 };

// Which kind of string or character argument a %s/%c reads.
enum class ArgWidth { kFormat, kNarrow, kWide };

struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // -1: none given
  IntSize size = IntSize::k32;
  ArgWidth arg = ArgWidth::kFormat;
  bool long_double = false;
};

// Widths and numeric precisions come from format texts, some of them read from files: beyond this many
// characters they are taken as this many, so a format cannot make a field allocate gigabytes.
constexpr int kMaxField = kMaxFormatField;

// Number text always in the "C" locale, whatever the process or the thread has set.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

template <typename CharT>
class Formatter {
 public:
  using String = std::basic_string<CharT>;

  Formatter(const CharT* format, va_list* args) : format_(format), args_(args) {}

  String Run() {
    if (format_ == nullptr) return out_;
    const CharT* p = format_;
    while (*p != 0) {
      const CharT* literal = p;
      while (*p != 0 && *p != '%') ++p;
      out_.append(literal, p);
      if (*p == 0) break;
      p = Conversion(p);
    }
    return std::move(out_);
  }

 private:
  static constexpr bool kWideFormat = sizeof(CharT) == 2;

  static bool IsDigit(CharT c) { return c >= '0' && c <= '9'; }

  // Reads a decimal number; an absurd one saturates instead of overflowing.
  static int ReadNumber(const CharT*& p) {
    int value = 0;
    while (IsDigit(*p)) {
      const int digit = static_cast<int>(*p - '0');
      value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
      ++p;
    }
    return value;
  }

  // Parses and writes one conversion starting at '%'; returns the position after it.
  const CharT* Conversion(const CharT* start) {
    const CharT* p = start + 1;
    Spec spec;
    for (;; ++p) {
      if (*p == '-') {
        spec.left = true;
      } else if (*p == '+') {
        spec.plus = true;
      } else if (*p == ' ') {
        spec.space = true;
      } else if (*p == '#') {
        spec.alt = true;
      } else if (*p == '0') {
        spec.zero = true;
      } else {
        break;
      }
    }
    if (*p == '*') {
      ++p;
      const int width = va_arg(*args_, int);
      if (width < 0) {
        spec.left = true;
        spec.width = width == INT_MIN ? INT_MAX : -width;
      } else {
        spec.width = width;
      }
    } else {
      spec.width = ReadNumber(p);
    }
    if (spec.width > kMaxField) spec.width = kMaxField;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        const int precision = va_arg(*args_, int);
        spec.precision = precision < 0 ? -1 : precision;
      } else {
        spec.precision = ReadNumber(p);
      }
    }
    // Size prefixes with their Windows meanings: l is 32 bits as LONG is, I alone is pointer width.
    if (*p == 'h') {
      ++p;
      spec.size = IntSize::k16;
      spec.arg = ArgWidth::kNarrow;
      if (*p == 'h') {
        ++p;
        spec.size = IntSize::k8;
      }
    } else if (*p == 'l') {
      ++p;
      spec.size = IntSize::k32;
      spec.arg = ArgWidth::kWide;
      if (*p == 'l') {
        ++p;
        spec.size = IntSize::k64;
      }
    } else if (*p == 'w') {
      ++p;
      spec.arg = ArgWidth::kWide;
    } else if (*p == 'L') {
      ++p;
      spec.size = IntSize::k64;
      spec.long_double = true;
    } else if (*p == 'I') {
      ++p;
      if (p[0] == '6' && p[1] == '4') {
        p += 2;
        spec.size = IntSize::k64;
      } else if (p[0] == '3' && p[1] == '2') {
        p += 2;
        spec.size = IntSize::k32;
      } else {
        spec.size = sizeof(void*) == 8 ? IntSize::k64 : IntSize::k32;
      }
    } else if (*p == 'z' || *p == 't' || *p == 'j') {
      ++p;
      spec.size = IntSize::k64;
    }

    switch (*p) {
      case 'd':
      case 'i': Signed(spec); break;
      case 'u': Unsigned(spec, ReadUnsigned(spec.size), 10, false); break;
      case 'o': Unsigned(spec, ReadUnsigned(spec.size), 8, false); break;
      case 'x': Unsigned(spec, ReadUnsigned(spec.size), 16, false); break;
      case 'X': Unsigned(spec, ReadUnsigned(spec.size), 16, true); break;
      case 'p':
        // Windows writes a pointer as upper-case hex with all its digits.
        spec.precision = static_cast<int>(2 * sizeof(void*));
        Unsigned(spec, reinterpret_cast<std::uintptr_t>(va_arg(*args_, void*)), 16, true);
        break;
      case 'c':
      case 'C': Character(spec, *p == 'C'); break;
      case 's':
      case 'S': Text(spec, *p == 'S'); break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': Floating(spec, static_cast<char>(*p)); break;
      case 'n':
        // Writing through a pointer taken from a format is never done; the argument is skipped.
        (void)va_arg(*args_, void*);
        break;
      case '%': out_.push_back('%'); break;
      case 0:
        // A format that ends inside a conversion keeps its tail as text.
        out_.append(start, p);
        return p;
      default:
        // An unknown conversion is written as it stands.
        out_.append(start, p + 1);
        break;
    }
    return p + 1;
  }

  unsigned long long ReadUnsigned(IntSize size) {
    switch (size) {
      case IntSize::k8: return static_cast<unsigned char>(va_arg(*args_, unsigned int));
      case IntSize::k16: return static_cast<unsigned short>(va_arg(*args_, unsigned int));
      case IntSize::k32: return va_arg(*args_, unsigned int);
      case IntSize::k64: break;
    }
    return va_arg(*args_, unsigned long long);
  }

  long long ReadSigned(IntSize size) {
    switch (size) {
      case IntSize::k8: return static_cast<signed char>(va_arg(*args_, int));
      case IntSize::k16: return static_cast<short>(va_arg(*args_, int));
      case IntSize::k32: return va_arg(*args_, int);
      case IntSize::k64: break;
    }
    return va_arg(*args_, long long);
  }

  void Signed(Spec& spec) {
    const long long value = ReadSigned(spec.size);
    // Negate in unsigned arithmetic so that the most negative value survives.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const char* prefix = value < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    Integer(spec, prefix, magnitude, 10, false);
  }

  void Unsigned(Spec& spec, unsigned long long value, unsigned base, bool upper) {
    const char* prefix = "";
    if (spec.alt && base == 16 && value != 0) prefix = upper ? "0X" : "0x";
    Integer(spec, prefix, value, base, upper);
  }

  void Integer(Spec& spec, const char* prefix, unsigned long long value, unsigned base, bool upper) {
    const char* digit_set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[sizeof(value) * CHAR_BIT / 3 + 2];  // octal needs the most: 22 digits for 64 bits
    char* end = digits + sizeof(digits);
    char* first = end;
    while (value != 0) {
      *--first = digit_set[value % base];
      value /= base;
    }
    std::size_t count = static_cast<std::size_t>(end - first);
    std::size_t zeros = 0;
    if (spec.precision < 0) {
      if (count == 0) zeros = 1;  // zero with the default precision is "0"
    } else {
      // A precision turns the 0 flag off; a precision of 0 writes no digits for zero.
      spec.zero = false;
      const int precision = spec.precision > kMaxField ? kMaxField : spec.precision;
      if (static_cast<std::size_t>(precision) > count) zeros = precision - count;
    }
    if (spec.alt && base == 8 && zeros == 0 && (count == 0 || *first != '0')) zeros = 1;
    Field(spec, prefix, zeros + count, [&] {
      out_.append(zeros, CharT('0'));
      AppendAscii(first, count);
    });
  }

  // Writes `prefix` (sign or 0x) and a body of `length` characters, padded to the width. With the 0 flag
  // the padding is zeros between prefix and body for every conversion, strings included, as Windows does.
  template <typename Body>
  void Field(const Spec& spec, std::string_view prefix, std::size_t length, Body body) {
    length += prefix.size();
    const std::size_t padding =
        static_cast<std::size_t>(spec.width) > length ? static_cast<std::size_t>(spec.width) - length : 0;
    if (!spec.left && !spec.zero) out_.append(padding, CharT(' '));
    AppendAscii(prefix.data(), prefix.size());
    if (!spec.left && spec.zero) out_.append(padding, CharT('0'));
    body();
    if (spec.left) out_.append(padding, CharT(' '));
  }

  void AppendAscii(const char* s, std::size_t n) {
    if constexpr (kWideFormat) {
      for (std::size_t i = 0; i < n; ++i) out_.push_back(static_cast<CharT>(static_cast<unsigned char>(s[i])));
    } else {
      out_.append(s, n);
    }
  }

  // True when %s/%c of this spec reads the other width than the format's own.
  static bool OtherWidth(const Spec& spec, bool upper) {
    if (spec.arg == ArgWidth::kNarrow) return kWideFormat;
    if (spec.arg == ArgWidth::kWide) return !kWideFormat;
    return upper;
  }

  // A character argument arrives promoted to int; a precision does not apply to it.
  void Character(Spec spec, bool upper) {
    const unsigned int value = va_arg(*args_, unsigned int);
    spec.precision = -1;
    if (!OtherWidth(spec, upper)) {
      const CharT c = static_cast<CharT>(value);
      Field(spec, {}, 1, [&] { out_.push_back(c); });
    } else if constexpr (kWideFormat) {
      const char narrow = static_cast<char>(value);
      AppendConverted(spec, Utf8ToUtf16(std::string_view(&narrow, 1)));
    } else {
      const char16_t wide = static_cast<char16_t>(value);
      AppendConverted(spec, Utf16ToUtf8(std::u16string_view(&wide, 1)));
    }
  }

  void Text(const Spec& spec, bool upper) {
    static constexpr char kNull[] = "(null)";
    if (!OtherWidth(spec, upper)) {
      const CharT* s = va_arg(*args_, const CharT*);
      if (s == nullptr) {
        std::size_t n = sizeof(kNull) - 1;
        if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < n) n = spec.precision;
        Field(spec, {}, n, [&] { AppendAscii(kNull, n); });
        return;
      }
      // With a precision the argument need not be terminated: read no further than it allows.
      std::size_t n = 0;
      const std::size_t limit = spec.precision < 0 ? SIZE_MAX : static_cast<std::size_t>(spec.precision);
      while (n < limit && s[n] != 0) ++n;
      Field(spec, {}, n, [&] { out_.append(s, n); });
      return;
    }
    if constexpr (kWideFormat) {
      const char* s = va_arg(*args_, const char*);
      AppendConverted(spec, Utf8ToUtf16(s == nullptr ? std::string_view(kNull) : std::string_view(s)));
    } else {
      const char16_t* s = va_arg(*args_, const char16_t*);
      AppendConverted(spec, s == nullptr ? std::string(kNull) : Utf16ToUtf8(std::u16string_view(s, WideLength(s))));
    }
  }

  // Writes text converted from the other width, cut to the precision without splitting a character.
  void AppendConverted(const Spec& spec, String text) {
    if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision)) {
      std::size_t n = spec.precision;
      if constexpr (kWideFormat) {
        if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
      } else {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
      }
      text.resize(n);
    }
    Field(spec, {}, text.size(), [&] { out_.append(text); });
  }

  void Floating(const Spec& spec, char conversion) {
    // The C library writes the digits; the conversion is rebuilt for it from the parsed parts.
    char c_format[48];
    char* f = c_format;
    *f++ = '%';
    if (spec.left) *f++ = '-';
    if (spec.plus) *f++ = '+';
    if (spec.space) *f++ = ' ';
    if (spec.alt) *f++ = '#';
    if (spec.zero) *f++ = '0';
    if (spec.width > 0) f += std::snprintf(f, c_format + sizeof(c_format) - f, "%d", spec.width);
    if (spec.precision >= 0) {
      f += std::snprintf(f, c_format + sizeof(c_format) - f, ".%d",
                         spec.precision > kMaxField ? kMaxField : spec.precision);
    }
    if (spec.long_double) *f++ = 'L';
    *f++ = conversion;
    *f = 0;

    long double long_value = 0;
    double value = 0;
    if (spec.long_double) {
      long_value = va_arg(*args_, long double);
    } else {
      value = va_arg(*args_, double);
    }
    const locale_t previous = uselocale(CLocale());
    auto print = [&](char* buffer, std::size_t size) {
      return spec.long_double ? std::snprintf(buffer, size, c_format, long_value)
                              : std::snprintf(buffer, size, c_format, value);
    };
    char small[128];
    const int length = print(small, sizeof(small));
    if (length < 0) {
      uselocale(previous);
      return;
    }
    if (static_cast<std::size_t>(length) < sizeof(small)) {
      uselocale(previous);
      AppendAscii(small, length);
      return;
    }
    std::string large(static_cast<std::size_t>(length), '\0');
    print(large.data(), large.size() + 1);
    uselocale(previous);
    AppendAscii(large.data(), large.size());
  }

  const CharT* format_;
  va_list* args_;
  String out_;
};

// The formatter takes the list by address, which a va_list parameter (an array on some ABIs) does not
// give portably; a copy does, and leaves the caller's list unread for a second pass.
template <typename CharT>
std::basic_string<CharT> FormatCopy(const CharT* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::basic_string<CharT> result = Formatter<CharT>(format, &copy).Run();
  va_end(copy);
  return result;
}

}  // namespace

std::u16string FormatV(const WCHAR* format, va_list args) { return FormatCopy(format, args); }

std::u16string Format(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string result = Formatter<WCHAR>(format, &args).Run();
  va_end(args);
  return result;
}

std::string FormatV(const char* format, va_list args) { return FormatCopy(format, args); }

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = Formatter<char>(format, &args).Run();
  va_end(args);
  return result;
}

}  // namespace korvel::text
