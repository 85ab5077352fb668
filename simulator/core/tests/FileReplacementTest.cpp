// Replacing the simulation file whole: the mode and links kept, every failing step leaving the old file,
// and the temporary files of killed stores removed by the next store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "simulator/core/FileReplacement.h"
#include "testing/support/TempFolder.h"

namespace korvel::simulator {
namespace {

std::size_t FilesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(FileReplacement, ReplacesWholeAndKeepsTheMode) {
  korvel::testing::TempFolder temp;
  const std::string path = temp.Write("sim.xml", "old content that is longer than the new");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ::symlink(path.c_str(), temp.File("link.xml").c_str());
  ASSERT_TRUE(ReplaceFileContent(temp.File("link.xml"), "new"));
  EXPECT_EQ(korvel::testing::ReadFile(path), "new");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::lstat(temp.File("link.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link still names the file
  EXPECT_EQ(FilesIn(temp.Path()), 2u);
}

TEST(FileReplacement, AFailureAtAnyStepLeavesTheOldFileWhole) {
  for (ReplaceStep step :
       {ReplaceStep::kCreateTemporary, ReplaceStep::kWrite, ReplaceStep::kSync, ReplaceStep::kRename}) {
    korvel::testing::TempFolder temp;
    const std::string path = temp.Write("sim.xml", "old");
    EXPECT_FALSE(ReplaceFileContent(path, "new", [step](ReplaceStep at) { return at == step; }));
    EXPECT_EQ(korvel::testing::ReadFile(path), "old");
    EXPECT_EQ(FilesIn(temp.Path()), 1u);  // no temporary file left behind
  }
  korvel::testing::TempFolder temp;
  EXPECT_FALSE(ReplaceFileContent(temp.File("missing.xml"), "new"));
  EXPECT_FALSE(ReplaceFileContent(temp.Path(), "new"));  // a folder
  EXPECT_EQ(FilesIn(temp.Path()), 0u);
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A store killed after its temporary file was written and synced, before the rename.
void StoreKilledBeforeItsRename(const std::string& path) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ReplaceFileContent(path, "killed", [](ReplaceStep step) {
      if (step == ReplaceStep::kRename) ::raise(SIGKILL);
      return false;
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(FileReplacement, TheNextStoreRemovesWhatKilledStoresLeftBehind) {
  korvel::testing::TempFolder temp;
  const std::string path = temp.Write("sim.xml", "old");
  // Each killed store leaves its temporary file; the next store takes away those of the ones before.
  StoreKilledBeforeItsRename(path);
  StoreKilledBeforeItsRename(path);
  StoreKilledBeforeItsRename(path);
  EXPECT_EQ(korvel::testing::ReadFile(path), "old");
  EXPECT_EQ(FilesIn(temp.Path()), 2u);

  // A store in progress holds its temporary file locked; names that are no store's of this file stay.
  const std::string busy = temp.Write(".sim.xml.Busy01", "in progress");
  const int held = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::set<std::string> others = {".sim.xml.backup.1", ".other.xml.AbCdEf", "sim.xml.AbCdEf", ".sim.xml.Ab-dEf"};
  for (const std::string& name : others) temp.Write(name, "not a store's");
  ASSERT_TRUE(ReplaceFileContent(path, "new"));
  EXPECT_EQ(korvel::testing::ReadFile(path), "new");
  std::set<std::string> expected = others;
  expected.insert({"sim.xml", ".sim.xml.Busy01"});
  EXPECT_EQ(NamesIn(temp.Path()), expected);

  // Once that store has ended without its rename, its file goes too.
  ::close(held);
  ASSERT_TRUE(ReplaceFileContent(path, "newer"));
  expected.erase(".sim.xml.Busy01");
  EXPECT_EQ(NamesIn(temp.Path()), expected);
}

}  // namespace
}  // namespace korvel::simulator
