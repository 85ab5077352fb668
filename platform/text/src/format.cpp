#include "platform/text/format.h"
// Placeholder until the formatter lands.
namespace korvel::text {
std::u16string FormatV(const WCHAR*, va_list) { return {}; }
std::u16string Format(const WCHAR*, ...) { return {}; }
std::string FormatV(const char*, va_list) { return {}; }
std::string Format(const char*, ...) { return {}; }
}  // namespace korvel::text
