// The value texts of the parameter files: numbers by base and width, dates and times as the DCF files
// write them, and every data type's value set from a file's text. What a text gives is turned back into
// text and read again: a value set from text must come back the same.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "fuzz_util.h"

using namespace korvel::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CStdStr<WCHAR> text(korvel::fuzz::Wide(data, size));
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  (void)CAsciiDataConversion::GetNumberBase(text);
  const bool ok8 = CAsciiDataConversion::TextToUInt8(text, u8);
  const bool ok16 = CAsciiDataConversion::TextToUInt16(text, u16);
  if (CAsciiDataConversion::TextToUInt32(text, u32)) {
    // A narrower width never accepts what the wider one refuses, nor a different value.
    if (ok16 && u16 != u32) __builtin_trap();
    if (ok8 && u8 != u32) __builtin_trap();
  } else if (ok16 || ok8) {
    __builtin_trap();
  }
  TimeValue time = 0;
  CStdStr<WCHAR> back;
  if (CAsciiDataConversion::TextToDate(text, time)) {
    CAsciiDataConversion::DateToText(time, back);
    TimeValue again = 0;
    if (!CAsciiDataConversion::TextToDate(back, again) || again != time) __builtin_trap();
  }
  if (CAsciiDataConversion::TextToTime(text, time)) {
    CAsciiDataConversion::TimeToText(time, back);
    TimeValue again = 0;
    if (!CAsciiDataConversion::TextToTime(back, again) || again != time) __builtin_trap();
  }
  CStdStr<WCHAR> literal;
  (void)GetWildcardLiteral(text, &literal);
  // Every code of the basic types, and the reserved ones between them (which hold no value).
  for (std::int32_t type = kTypeUnknown; type <= kTypeUInt64; ++type) {
    for (std::int32_t format : {kNumberFormatDecimal, kNumberFormatHex}) {
      CObjectEntry entry;
      entry.SetDataTypeFromCode(type);
      entry.SetNumberFormat(format);
      if (!entry.SetValueFromText(text)) continue;
      CStdStr<WCHAR> written;
      if (!entry.GetValueText(written)) __builtin_trap();
      CObjectEntry reread;
      reread.SetDataTypeFromCode(type);
      reread.SetNumberFormat(format);
      // Infinities and NaN have no number text; every other value comes back with the same bytes.
      float f = 0;
      if (type == kTypeFloat && entry.GetValueData(4, &f) && !std::isfinite(f)) continue;
      if (!reread.SetValueFromText(written) || !reread.IsSameValue(entry)) __builtin_trap();
    }
  }
  CObjectEntry names;
  names.SetDataTypeFromName(text);
  names.SetAccessTypeFromText(text);
  names.SetPdoMappingFromText(text);
  names.SetNumberFormatFromText(text);
  names.SetObjFlags(text);
  (void)names.GetObjFlagsValue();
  return 0;
}
