#pragma once
// printf-style formatting with the Windows rules the system's texts are written in, for WCHAR and char
// formats alike, on the heap and independent of the C locale:
//  - in a wide format %s is a wide string and %S/%hs a narrow one; in a narrow format %s is narrow and
//    %S/%ls/%ws wide (narrow arguments are UTF-8);
//  - %I64d/%I64u/%I64x/%I64X take 64 bits, %I32 32 bits, %I pointer width, %ll 64 bits, %l 32 bits, %h 16;
//  - %d %i %u %x %X %o %c %C %e %E %f %g %G %a %p %% %n(ignored), flags - + space # 0, width, precision, *.
// Numbers always use "." as the decimal point.
// A field width, and the precision of a number, above kMaxFormatField characters is taken as
// kMaxFormatField (formats may come from files); the precision of a string only limits what is read.
#include <cstdarg>
#include <string>

#include "platform/text/wintypes.h"

namespace korvel::text {

inline constexpr int kMaxFormatField = 65536;

std::u16string FormatV(const WCHAR* format, va_list args);
std::u16string Format(const WCHAR* format, ...);
std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...);

}  // namespace korvel::text
