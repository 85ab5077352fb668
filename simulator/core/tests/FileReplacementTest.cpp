#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace
}  // namespace korvel::simulator
