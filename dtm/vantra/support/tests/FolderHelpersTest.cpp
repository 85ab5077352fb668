// Deleting folders: read-only content goes, links are removed without touching what they point to.
#include "dtm/vantra/support/FolderHelpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::TempFolder;

// Builds small trees in a temporary folder, deletes them through the helpers, and then looks at
// what is gone and what must still be there. Paths are made as UTF-8, and Wide turns them into the
// UTF-16 that the path-based functions take; the variant working from an open folder takes a
// descriptor and a narrow name.
std::u16string Wide(const std::string& path) { return korvel::text::Utf8ToUtf16(path); }
// lstat looks at the entry itself, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

TEST(FolderHelpers, DeletesReadOnlyContentAndNeverFollowsLinks) {
  TempFolder temp;
  const std::string outside = temp.Write("outside/keep.txt", "keep");
  const std::string doomed = temp.File("doomed");
  temp.Write("doomed/a.txt", "a");
  temp.Write("doomed/sub/deeper/b.txt", "b");
  // Paths far longer than the old 260-character limit.
  temp.Write("doomed/" + std::string(200, 'l') + "/" + std::string(200, 'm') + "/long.txt", "long");
  // The modes are changed after all files are written, because a folder with mode 0555 would
  // refuse new entries to an ordinary user.
  chmod((doomed + "/a.txt").c_str(), 0444);
  chmod((doomed + "/sub/deeper/b.txt").c_str(), 0444);
  // Removing an entry needs write permission on its folder, not on the file, so b.txt can go only
  // once this folder has been made writable.
  chmod((doomed + "/sub/deeper").c_str(), 0555);  // a read-only folder too
  // One link leads to a folder and the next to a file. Both targets lie outside the doomed tree
  // and must survive.
  ASSERT_EQ(symlink(temp.File("outside").c_str(), (doomed + "/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (doomed + "/sub/filelink").c_str()), 0);

  EXPECT_TRUE(DeleteFolderRecursive(Wide(doomed).c_str()));
  EXPECT_FALSE(Exists(doomed));
  EXPECT_EQ(korvel::testing::ReadFile(outside), "keep");
  EXPECT_TRUE(Exists(temp.File("outside")));
}

TEST(FolderHelpers, RefusesWhatIsNoFolder) {
  TempFolder temp;
  temp.Write("target/keep.txt", "keep");
  ASSERT_EQ(symlink(temp.File("target").c_str(), temp.File("link").c_str()), 0);
  EXPECT_FALSE(DeleteFolderRecursive(Wide(temp.File("link")).c_str()));  // a link to a folder is no folder
  EXPECT_EQ(korvel::testing::ReadFile(temp.File("target/keep.txt")), "keep");
  EXPECT_FALSE(DeleteFolderRecursive(Wide(temp.File("missing")).c_str()));
  EXPECT_FALSE(DeleteFolderRecursive(nullptr));
  EXPECT_FALSE(DeleteFolderRecursive(u""));
}

TEST(FolderHelpers, DeletesInsideAnOpenFolder) {
  TempFolder temp;
  temp.Write("parent/doomed/sub/a.txt", "a");
  temp.Write("target/keep.txt", "keep");
  ASSERT_EQ(symlink(temp.File("target").c_str(), temp.File("parent/link").c_str()), 0);
  temp.Write("parent/file.txt", "file");
  // O_DIRECTORY makes open fail on anything but a folder.
  const int parent = open(temp.File("parent").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(parent, 0);
  // The name must be that of a real folder directly inside the open one. "doomed/sub" exists but
  // is a path of two parts, and "." and ".." would reach the open folder itself or its parent.
  for (const char* refused : {"link", "file.txt", "missing", "", ".", "..", "doomed/sub"}) {
    EXPECT_FALSE(DeleteFolderRecursiveAt(parent, refused)) << refused;
  }
  EXPECT_EQ(korvel::testing::ReadFile(temp.File("target/keep.txt")), "keep");
  // The refused "doomed/sub" must not have lost content before the call returned false.
  EXPECT_TRUE(Exists(temp.File("parent/doomed/sub/a.txt")));
  EXPECT_TRUE(DeleteFolderRecursiveAt(parent, "doomed"));
  EXPECT_FALSE(Exists(temp.File("parent/doomed")));
  close(parent);
}

TEST(FolderHelpers, MakeFileWritable) {
  TempFolder temp;
  const std::string file = temp.Write("ro.txt", "x");
  chmod(file.c_str(), 0444);
  EXPECT_TRUE(MakeFileWritable(Wide(file)));
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask removes the file type bits. Owner write is added and the rest stays: 0444 with 0200
  // gives 0644.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_FALSE(MakeFileWritable(Wide(temp.File("missing.txt"))));
}

}  // namespace
