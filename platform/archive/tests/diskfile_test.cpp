// The disk file: reading and writing through one descriptor, length changes, its name, the simulated full
// disk, and the replacement of a stored file that leaves the old one whole until the new one is complete.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/archive/DiskFile.h"
#include "testing/support/TempFolder.h"

using korvel::testing::ReadFile;
using korvel::testing::TempFolder;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace

TEST(DiskFile, ReadsWritesSeeksAndChangesItsLength) {
  TempFolder folder;
  const std::string path = folder.File("data.bin");
  CDiskFile file;
  ASSERT_TRUE(file.Open(path, CDiskFile::modeCreate));
  EXPECT_EQ(file.GetFileName(), u"data.bin");
  file.Write("abcdef", 6);
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
  char two[3] = {};
  EXPECT_EQ(file.Read(two, 2), 2u);
  EXPECT_STREQ(two, "cd");
  file.SetLength(3);
  EXPECT_EQ(file.GetLength(), 3u);
  EXPECT_EQ(file.Seek(0, CFile::end), 3u);
  char rest[4] = {};
  EXPECT_EQ(file.Read(rest, 4), 0u);
  EXPECT_THROW(file.Seek(-10, CFile::current), CFileException);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), "abc");

  CDiskFile missing;
  EXPECT_FALSE(missing.Open(folder.File("none"), CDiskFile::modeRead));
  EXPECT_FALSE(missing.Open(folder.Path(), CDiskFile::modeRead));
}

TEST(DiskFile, AFullDiskStopsTheWriteWhereTheSpaceEnds) {
  TempFolder folder;
  CDiskFile file;
  ASSERT_TRUE(file.Open(folder.File("full.bin"), CDiskFile::modeCreate));
  file.SetSpaceLimit(4);
  try {
    file.Write("123456", 6);
    FAIL() << "the write went beyond the space";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
  }
  EXPECT_EQ(file.GetLength(), 4u);
  EXPECT_THROW(file.SetLength(5), CFileException);
  file.Close();
  EXPECT_EQ(ReadFile(folder.File("full.bin")), "1234");
}

TEST(DiskFile, ReplacesAStoredFileOnlyWhenTheNewOneIsComplete) {
  TempFolder folder;
  const std::string target = folder.Write("stored.txt", "old content");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  {
    // Abandoned: the old file stays and nothing else is left in the folder.
    CDiskFile file;
    ASSERT_TRUE(file.CreateBeside(target));
    file.Write("half", 4);
  }
  EXPECT_EQ(ReadFile(target), "old content");
  {
    CDiskFile file;
    ASSERT_TRUE(file.CreateBeside(target));
    EXPECT_EQ(ModeOf(file.GetFilePath()), 0640u);
    file.Write("new content", 11);
    ASSERT_TRUE(file.CommitOver(target));
  }
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_EQ(ModeOf(target), 0640u);
  // Neither the abandoned nor the committed new file is left beside it.
  const auto entries = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
  EXPECT_EQ(entries, 1);
}
