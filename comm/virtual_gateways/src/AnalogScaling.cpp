#include "AnalogScaling.h"

#include <charconv>
#include <cstring>
#include <string>

#include "comm/framework/core/CommandParameters.h"
#include "common/ZubDataConversion.h"

namespace korvel::comm::analog_scaling {

bool ScalingFraction(float scaling, WORD* mantissa, WORD* divisor) {
  char digits[64];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(scaling), std::chars_format::fixed, 3);
  std::u16string text;
  if (end.ec == std::errc{})
    for (const char* c = digits; c != end.ptr; ++c) text.push_back(static_cast<char16_t>(*c));
  else
    text = u"?";  // no number fits: the conversion refuses it as not decimal
  CZubDataConversion conversion;
  return conversion.DecTextToFraction(CStdStr<WCHAR>(text.c_str()), mantissa, divisor, true);
}

signed char ExponentOf(WORD divisor) {
  signed char exponent = 0;
  while (divisor >= 10 && divisor % 10 == 0) {
    divisor = static_cast<WORD>(divisor / 10);
    --exponent;
  }
  return exponent;
}

float ScalingParameter(const CCommandRoot& command) {
  const DWORD bits = FromBytes<DWORD>(GetBytes(command, 1));
  float scaling = 0;
  std::memcpy(&scaling, &bits, sizeof scaling);
  return scaling;
}

}  // namespace korvel::comm::analog_scaling
