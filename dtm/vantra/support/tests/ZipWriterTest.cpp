// The ZIP writer and reader: archives read back (names in Windows-1252, folder entries, the data), and a
// failed write leaving nothing cut behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/support/ZipWriter.h"
#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::TempFolder;

// Every entry's stored name (raw bytes) and data, in archive order.
std::vector<std::pair<std::string, std::string>> ReadArchive(const std::string& path) {
  std::vector<ZipWriterEntry> read;
  EXPECT_TRUE(ReadZipEntries(korvel::text::Utf8ToUtf16(path), read));
  std::vector<std::pair<std::string, std::string>> entries;
  for (const ZipWriterEntry& entry : read)
    entries.emplace_back(std::string(entry.name.begin(), entry.name.end()), entry.data);
  return entries;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ZipWriter, WritesItsEntriesWithTheirNamesInTheAnsiCodePage) {
  TempFolder folder;
  const std::string path = folder.File("rec.zip");
  const std::string big(200000, 'x');
  ASSERT_TRUE(WriteZipArchive(korvel::text::Utf8ToUtf16(path),
                              {{u"rec\\", ""}, {u"rec\\rec.csv", "Date:;1\r\n"}, {u"rec\\Mess\u00E9.png", big}}));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"rec\\", ""}, {"rec\\rec.csv", "Date:;1\r\n"}, {"rec\\Mess\xE9.png", big}};
  EXPECT_EQ(ReadArchive(path), expected);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"rec.zip"});
}

TEST(ZipWriter, AFailedWriteLeavesNoArchiveAndKeepsAnEarlierFile) {
  TempFolder folder;
  // A missing folder, and a folder in the archive's place.
  ASSERT_EQ(mkdir(folder.File("taken.zip").c_str(), 0755), 0);
  for (const std::string& path : {folder.File("missing/rec.zip"), folder.File("taken.zip")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(WriteZipArchive(korvel::text::Utf8ToUtf16(path), {{u"a.txt", "a"}}));
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken.zip")));
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"taken.zip"});
}

}  // namespace
