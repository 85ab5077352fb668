// Reading what is left in a stream: the same bytes a character iterator reads, in blocks.
#include "common/StreamText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "testing/support/TempFolder.h"

using korvel::common::ReadRemaining;

namespace {

std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
  return text;
}

}  // namespace

TEST(StreamText, ReadsTheRestAsACharacterIteratorDoesAndLeavesTheStreamsStateAlone) {
  // Around the block size, with bytes of every value, and a stream already read in part.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{200003}}) {
    for (const std::size_t skipped : {std::size_t{0}, std::size_t{3}}) {
      if (skipped > size) continue;
      SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(skipped) + " read before");
      const std::string text = Pattern(size);
      std::istringstream stream(text);
      stream.ignore(static_cast<std::streamsize>(skipped));
      EXPECT_EQ(ReadRemaining(stream), text.substr(skipped));
      EXPECT_FALSE(stream.eof());
      EXPECT_TRUE(stream.good());
      EXPECT_EQ(ReadRemaining(stream), "");
    }
  }
}

TEST(StreamText, AFileIsReadWholeAndAFileThatDidNotOpenGivesNothing) {
  korvel::testing::TempFolder folder;
  const std::string path = folder.Path() + "/bytes.bin";
  const std::string text = Pattern(150001);
  std::ofstream(path, std::ios::binary) << text;
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(ReadRemaining(file), text);
  EXPECT_TRUE(file.good());

  std::ifstream missing(folder.Path() + "/none.bin", std::ios::binary);
  EXPECT_EQ(ReadRemaining(missing), "");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(missing), std::istreambuf_iterator<char>()), "");
}

TEST(StreamText, TheWholeStreamIsReadFromItsStartWhateverWasReadBefore) {
  const std::string text = Pattern(70000);
  std::stringstream stream(text);
  EXPECT_EQ(ReadRemaining(stream), text);
  stream.get();  // at the end: the stream's state now says so
  ASSERT_FALSE(stream.good());
  EXPECT_EQ(korvel::common::ReadWhole(stream), text);
  EXPECT_TRUE(stream.good());
  stream << "more";  // still usable
  EXPECT_TRUE(stream.good());
}
