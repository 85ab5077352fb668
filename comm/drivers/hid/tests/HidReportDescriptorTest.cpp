#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/drivers/hid/HidProvider.h"

namespace korvel::comm {
namespace {

struct DescriptorCase {
  std::string name;
  std::vector<BYTE> bytes;
  bool valid;
  HidReportLengths expected;
};

// Lengths count the report id byte in front, as the system reports them.
const DescriptorCase kCases[] = {
    // Vendor page, 64 bytes in and out without report ids: the bridge's and the controllers' descriptor.
    {"VendorSixtyFourBytes",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
      0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0},
     true,
     {1, 0xFF00, 65, 65, 0, false}},
    // Numbered reports: the longest report of a kind gives its length.
    {"NumberedReports",
     {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x07, 0x81, 0x02,
      0x85, 0x02, 0x95, 0x20, 0x81, 0x02, 0x85, 0x03, 0x95, 0x04, 0xB1, 0x02, 0xC0},
     true,
     {6, 0x01, 33, 0, 5, true}},
    // Push and pop of the global items.
    {"PushPop",
     {0x75, 0x08, 0x95, 0x10, 0xA4, 0x95, 0x02, 0x81, 0x02, 0xB4, 0x81, 0x02},
     true,
     {0, 0, 19, 0, 0, false}},
    // A long item is skipped whole; bit fields are rounded up to bytes.
    {"LongItemAndBits",
     {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x01, 0x95, 0x0C, 0x81, 0x02},
     true,
     {0, 0, 3, 0, 0, false}},
    {"EndsInsideAnItem", {0x06, 0x00}, false, {}},
    {"EndsInsideALongItem", {0xFE, 0x05, 0x10, 0x01}, false, {}},
};

class HidReportDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(HidReportDescriptorTest, GivesTheReportLengths) {
  const DescriptorCase& c = GetParam();
  HidReportLengths lengths;
  ASSERT_EQ(ParseHidReportDescriptor(c.bytes.data(), c.bytes.size(), lengths), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(lengths.usage, c.expected.usage);
  EXPECT_EQ(lengths.usagePage, c.expected.usagePage);
  EXPECT_EQ(lengths.inputLength, c.expected.inputLength);
  EXPECT_EQ(lengths.outputLength, c.expected.outputLength);
  EXPECT_EQ(lengths.featureLength, c.expected.featureLength);
  EXPECT_EQ(lengths.numberedReports, c.expected.numberedReports);
}

TEST_P(HidReportDescriptorTest, EveryTruncationIsRejectedOrShorter) {
  // A descriptor cut anywhere never reads past its end (checked by the sanitizers) and never reports
  // longer reports than the whole descriptor.
  const DescriptorCase& c = GetParam();
  HidReportLengths whole;
  ParseHidReportDescriptor(c.bytes.data(), c.bytes.size(), whole);
  for (std::size_t cut = 0; cut < c.bytes.size(); ++cut) {
    std::vector<BYTE> part(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    HidReportLengths lengths;
    if (ParseHidReportDescriptor(part.data(), part.size(), lengths)) {
      EXPECT_LE(lengths.inputLength, whole.inputLength) << cut;
      EXPECT_LE(lengths.outputLength, whole.outputLength) << cut;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, HidReportDescriptorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::comm
