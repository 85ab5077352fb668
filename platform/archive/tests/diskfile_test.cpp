// The disk file: reading and writing through one descriptor, length changes, its name, the simulated full
// disk, and the replacement of a stored file that leaves the old one whole until the new one is complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <set>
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

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A writer of `target` killed after it wrote part of the new content, before the rename.
void KillAWriterOf(const std::string& target) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CDiskFile file;
    if (file.CreateBeside(target)) file.Write("half of it", 10);
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

// Sets the umask for its lifetime.
class Umask {
 public:
  explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
  ~Umask() { ::umask(m_old); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t m_old;
};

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

TEST(DiskFile, TheNextWriteOfATargetRemovesWhatAKilledWriteLeft) {
  TempFolder folder;
  const std::string target = folder.Write("stored.txt", "old content");
  const std::string other = folder.Write("other.txt", "other");
  // Files of the user that only resemble the temporary form stay.
  const char* const lookalikes[] = {"stored.txt.Ab12cd",       ".stored.txt.Ab12cd",     ".stored.txt.Ab1.tmp",
                                    ".stored.txt.Ab12cd.tmp~", ".stored.txt.Ab_2cd.tmp", ".stored.txt.Ab12cdef.tmp",
                                    ".stored.txtAb12cd.tmp"};
  for (const char* name : lookalikes) folder.Write(name, "mine");
  KillAWriterOf(target);
  KillAWriterOf(target);
  KillAWriterOf(other);
  std::set<std::string> left;
  for (const std::string& name : NamesIn(folder.Path())) {
    if (CDiskFile::IsTemporaryNameOf(name, "stored.txt")) left.insert(name);
  }
  // The second killed write took away the first one's file; its own is left.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(ReadFile(target), "old content");

  CDiskFile file;
  ASSERT_TRUE(file.CreateBeside(target));
  file.Write("new content", 11);
  ASSERT_TRUE(file.CommitOver(target));
  EXPECT_EQ(ReadFile(target), "new content");
  std::set<std::string> expected{"stored.txt", "other.txt"};
  expected.insert(std::begin(lookalikes), std::end(lookalikes));
  std::set<std::string> names = NamesIn(folder.Path());
  // The other target's leftover waits for a write of that target.
  std::size_t others = 0;
  for (auto it = names.begin(); it != names.end();) {
    if (CDiskFile::IsTemporaryNameOf(*it, "other.txt")) {
      ++others;
      it = names.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(others, 1u);
  EXPECT_EQ(names, expected);
}

TEST(DiskFile, AWriteInProgressIsNoLeftoverForAnotherWriter) {
  TempFolder folder;
  const std::string target = folder.Write("stored.txt", "old");
  CDiskFile first;
  ASSERT_TRUE(first.CreateBeside(target));
  first.Write("first", 5);
  CDiskFile second;
  ASSERT_TRUE(second.CreateBeside(target));
  EXPECT_TRUE(std::filesystem::exists(first.GetFilePath())) << "the first writer's file is its own";
  EXPECT_NE(first.GetFilePath(), second.GetFilePath());
  second.Write("second", 6);
  ASSERT_TRUE(second.CommitOver(target));
  ASSERT_TRUE(first.CommitOver(target));
  EXPECT_EQ(ReadFile(target), "first");
  EXPECT_EQ(NamesIn(folder.Path()), std::set<std::string>{"stored.txt"});
}

TEST(DiskFile, ANewTargetTakesTheModeItsWriterAsksFor) {
  const Umask mask(022);
  TempFolder folder;
  const struct {
    const char* name;
    CDiskFile::Access access;
    mode_t mode;
  } rows[] = {{"shared.txt", CDiskFile::Access::Umask, 0644}, {"private.txt", CDiskFile::Access::Private, 0600}};
  for (const auto& row : rows) {
    const std::string target = folder.File(row.name);
    CDiskFile file;
    ASSERT_TRUE(file.CreateBeside(target, row.access));
    file.Write("x", 1);
    ASSERT_TRUE(file.CommitOver(target));
    EXPECT_EQ(ModeOf(target), row.mode) << row.name;
  }
  // A target that exists keeps its mode, private or not.
  const std::string existing = folder.Write("existing.txt", "old");
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  CDiskFile file;
  ASSERT_TRUE(file.CreateBeside(existing, CDiskFile::Access::Private));
  ASSERT_TRUE(file.CommitOver(existing));
  EXPECT_EQ(ModeOf(existing), 0640u);
}
