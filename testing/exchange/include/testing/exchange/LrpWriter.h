#pragma once
// A writer of lrp files after the format's table, for the tests and the fuzz seeds (no other source of lrp
// files exists): the header, then one record per object; strings in the archive's narrow form (one
// Windows-1252 byte a character) or wide form (FF FE FF, then UTF-16LE), the length in one byte below
// 0xFF, else FF and 16 bits below 0xFFFE, else FF FFFF and 32 bits.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/codec.h"

namespace korvel::testing {

struct LrpRecord {
  std::uint16_t index;
  std::uint8_t subIndex;
  std::u16string name;
  std::uint16_t type;
  std::u16string access;
  std::u16string value;
};

struct LrpHeader {
  std::u16string tool = u"Lirak Tool 2.1";
  std::uint8_t node = 5;
  std::u16string date = u"05.03.2012 14:30";
  std::u16string second = u"unused";
  std::uint32_t number = 0x12345678;
  std::uint16_t versions[4] = {0x2110, 5, 2, 3};
  std::u16string author = u"Test Author";
  std::u16string description = u"Lirak parameters";
};

class LrpWriter {
 public:
  explicit LrpWriter(bool wide) : m_wide(wide) {}
  void Byte(std::uint8_t b) { m_bytes.push_back(static_cast<char>(b)); }
  void Word(std::uint16_t w) {
    Byte(static_cast<std::uint8_t>(w));
    Byte(static_cast<std::uint8_t>(w >> 8));
  }
  void Dword(std::uint32_t d) {
    Word(static_cast<std::uint16_t>(d));
    Word(static_cast<std::uint16_t>(d >> 16));
  }
  void Text(const std::u16string& text) {
    if (m_wide) {
      Byte(0xFF);
      Word(0xFFFE);
    }
    const std::size_t length = text.size();
    if (length < 0xFF) {
      Byte(static_cast<std::uint8_t>(length));
    } else if (length < 0xFFFE) {
      Byte(0xFF);
      Word(static_cast<std::uint16_t>(length));
    } else {
      Byte(0xFF);
      Word(0xFFFF);
      Dword(static_cast<std::uint32_t>(length));
    }
    if (m_wide) {
      for (char16_t c : text) Word(c);
    } else {
      m_bytes += korvel::text::Utf16ToCp1252(text);
    }
  }
  void Header(const LrpHeader& h) {
    Text(h.tool);
    Byte(h.node);
    Text(h.date);
    Text(h.second);
    Dword(h.number);
    for (std::uint16_t v : h.versions) Word(v);
    Text(h.author);
    Text(h.description);
  }
  void Record(const LrpRecord& r) {
    Word(r.index);
    Byte(r.subIndex);
    Text(r.name);
    Word(r.type);
    Text(r.access);
    Text(r.value);
  }
  const std::string& Bytes() const { return m_bytes; }

 private:
  bool m_wide;
  std::string m_bytes;
};

inline std::string LrpFile(const LrpHeader& header, const std::vector<LrpRecord>& records, bool wide) {
  LrpWriter writer(wide);
  writer.Header(header);
  for (const LrpRecord& record : records) writer.Record(record);
  return writer.Bytes();
}

}  // namespace korvel::testing
