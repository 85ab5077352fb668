#pragma once
// What the DCF file's reading and writing share: the names of the sections of objects and sub-objects,
// the list an index belongs to, the numbers of keys by the files' number rules, and the numbered lines of
// a compact object's values and names.
#include <cstdint>
#include <map>
#include <type_traits>

#include "common/StdString.h"
#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/exchange/IniFileParser.h"

namespace korvel::exchange::dcf {

using CSection = CIniFileParser::CSection;

inline CStdStr<WCHAR> ObjectName(std::uint16_t index) {
  CStdStr<WCHAR> name;
  name.Format(u"%.4X", static_cast<unsigned>(index));
  return name;
}

inline CStdStr<WCHAR> SubObjectName(std::uint16_t index, std::uint8_t subIndex) {
  CStdStr<WCHAR> name;
  name.Format(u"%.4Xsub%X", static_cast<unsigned>(index), static_cast<unsigned>(subIndex));
  return name;
}

// A section's name as the report shows it: "[1018sub3]".
inline CStdStr<WCHAR> Place(const CStdStr<WCHAR>& section) { return u"[" + section + u"]"; }

// The list of an index: 0 mandatory, 1 optional, 2 manufacturer.
inline int ListOf(std::uint16_t index) {
  if (index == 0x1000 || index == 0x1001 || index == 0x1018) return 0;
  if (index >= 0x2000 && index <= 0x5FFF) return 2;
  return 1;
}

// The number of a key of the section by the files' number rules; `fallback` when the key is missing or
// its text is no number.
template <class Number>
Number KeyNumber(CSection* section, const char16_t* key, std::type_identity_t<Number> fallback,
                 bool (*convert)(const CStdStr<WCHAR>&, Number&)) {
  CStdStr<WCHAR> text;
  Number value = 0;
  return CIniFileParser::GetValue(section, key, text) && convert(text, value) ? value : fallback;
}

// The decimal number a key names exactly as "%u" writes it; false for any other text.
inline bool KeyNumber(const CStdStr<WCHAR>& key, std::uint32_t& number) {
  if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == u'0')) return false;
  std::uint64_t value = 0;
  for (char16_t c : key) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  if (value > 0xFFFFFFFFu) return false;
  number = static_cast<std::uint32_t>(value);
  return true;
}

// The lines of a compact object's "Value" or "Name" section by their sub-indexes 1 to 255 (other keys, such
// as "NrOfEntries", left out; of a sub-index given twice, the first line); none without a section.
inline std::map<int, const CIniFileParser::CSectionLine*> NumberedLines(const CSection* section) {
  std::map<int, const CIniFileParser::CSectionLine*> lines;
  if (section == nullptr) return lines;
  for (const auto& element : section->GetElements()) {
    std::uint8_t sub = 0;
    if (element->IsLine() && CAsciiDataConversion::TextToUInt8(element->GetText(), sub) && sub > 0) {
      lines.emplace(sub, static_cast<const CIniFileParser::CSectionLine*>(element.get()));
    }
  }
  return lines;
}

}  // namespace korvel::exchange::dcf
