#pragma once
// Conversions between UTF-8, UTF-16 and Windows-1252. Invalid input never fails: every ill-formed
// sequence (truncated, overlong, surrogate halves, out of range) becomes U+FFFD.
#include <string>
#include <string_view>

#include "platform/text/wintypes.h"

namespace korvel::text {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Windows-1252 ("ANSI" texts from files of older versions and from controllers).
std::u16string Cp1252ToUtf16(std::string_view bytes);
// Characters that Windows-1252 cannot hold become `replacement`.
std::string Utf16ToCp1252(std::u16string_view utf16, char replacement = '?');

// Length of a zero-terminated wide string; 0 for a null pointer.
std::size_t WideLength(const WCHAR* s);

}  // namespace korvel::text
