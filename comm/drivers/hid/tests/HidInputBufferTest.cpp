/*
 * Checks the input buffer alone, with no handle or device: bytes appended in report-sized blocks
 * must come out in order for requests of other sizes. A running byte counter fills the blocks and
 * a second one checks the output, so a lost, doubled or moved byte shows as a mismatch.
 */
#include "comm/drivers/hid/HidInputBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::comm {
namespace {

// 64 data bytes of a report, continuing a running byte counter.
std::vector<BYTE> NextReport(BYTE& counter) {
  std::vector<BYTE> data(64);
  // The counter belongs to the caller and wraps from 255 to 0, so successive reports continue one
  // sequence.
  for (BYTE& b : data) b = counter++;
  return data;
}

TEST(HidInputBufferTest, ALongStreamStaysInsideTheBuffer) {
  CHidInputBuffer buffer;
  BYTE produced = 0;
  BYTE expected = 0;
  std::size_t taken = 0;
  // 200000 bytes are many times the capacity, so the space of taken bytes must be used again.
  for (std::size_t step = 0; taken < 200000; ++step) {
    const std::size_t count = 1 + step % 97;
    while (buffer.Available() < count) {
      const std::vector<BYTE> report = NextReport(produced);
      buffer.Append(report.data(), report.size());
    }
    std::vector<BYTE> out(count);
    ASSERT_TRUE(buffer.Take(out.data(), count));
    for (BYTE b : out) ASSERT_EQ(b, expected++) << "byte " << taken;
    taken += count;
    ASSERT_EQ(buffer.Capacity(), CHidInputBuffer::kCapacity);
  }
}

TEST(HidInputBufferTest, ARequestLongerThanTheBufferKeepsEveryByte) {
  CHidInputBuffer buffer;
  BYTE produced = 0;
  // 31 reports give 1984 bytes, so a 32nd is added and 2048 are held. After taking 2000, Reset has
  // to drop the remaining 48 and return to the normal capacity.
  while (buffer.Available() < 2000) {
    const std::vector<BYTE> report = NextReport(produced);
    buffer.Append(report.data(), report.size());
  }
  std::vector<BYTE> out(2000);
  ASSERT_TRUE(buffer.Take(out.data(), out.size()));
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<BYTE>(i));
  buffer.Reset();
  EXPECT_EQ(buffer.Capacity(), CHidInputBuffer::kCapacity);
  EXPECT_EQ(buffer.Available(), 0u);
}

TEST(HidInputBufferTest, TakeRefusesWhatItCannotHandOut) {
  CHidInputBuffer buffer;
  const BYTE data[3] = {1, 2, 3};
  buffer.Append(data, 3);
  BYTE out[4] = {};
  EXPECT_FALSE(buffer.Take(out, 4));
  EXPECT_FALSE(buffer.Take(out, 0));
  EXPECT_FALSE(buffer.Take(nullptr, 1));
  // The refused requests took nothing: all three bytes are still there.
  EXPECT_TRUE(buffer.Take(out, 3));
  EXPECT_EQ(out[2], 3);
}

}  // namespace
}  // namespace korvel::comm
