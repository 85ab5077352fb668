// The readers of long lists read numbers (indexes, sub-indexes, sizes) straight from the document's UTF-8
// bytes, and the forms that start with a digit take a shorter way there: every such text must still read
// as the number rule reads its decoded form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/XmlReader.h"

namespace {

TEST(NumberText, DigitLedTextsReadAsTheirDecodedForm) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"0009", 9},
      {"0x2000", 0x2000},
      {"0X2000", 0x2000},
      {"0xfF", 0xFF},
      {"0xAbCdEf", 0xABCDEF},
      {"0x", 0},
      {"0X", 0},
      {"0xg1", 0},
      {"0x1g", 1},
      {"12ab", 12},
      {"12 3", 12},
      {"1x5", 1},
      {"1#2", 1},
      {"0#x1", 0},
      {"0b1", 0},
      {"12\xC3\xA9\x33", 12},
      {"0x1\xE2\x82\xAC\x32", 1},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"18446744073709551616", INT64_MAX},
      {"99999999999999999999999", INT64_MAX},
      {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
      {"0x8000000000000000", INT64_MAX},
      {"0xFFFFFFFFFFFFFFFF", INT64_MAX},
      {"0x10000000000000000", INT64_MAX},
      {"4294967295", 4294967295},
  };
  for (const Case& c : cases) {
    const std::string utf8(c.text);
    const std::int64_t read = korvel::common::ParseXmlNumber(std::string_view(utf8));
    EXPECT_EQ(read, c.value) << utf8;
    EXPECT_EQ(read, korvel::common::ParseXmlNumber(Utf8ToWide(CStdStr<char>(utf8)))) << utf8;
  }
}

}  // namespace
