#include <gtest/gtest.h>

#include "platform/text/codec.h"

using namespace korvel::text;

TEST(Codec, Utf8RoundTrip) {
  const std::string s = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(Utf8ToUtf16(s), u"a\u00E4\u20AC\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
}
