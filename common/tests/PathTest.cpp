/*
 * Checks how CPath splits a text into drive, directory, title, extension and arguments, how paths
 * are cleaned and made absolute, and what CFileFinder collects from a folder tree. Windows and
 * Linux spellings are handled as text on the same machine, so the folders they name need not
 * exist. Only the finder tests work on real files, which their fixture creates anew for each test.
 */
#include "common/Path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/support/TempFolder.h"

namespace {

using W = CStdStr<WCHAR>;

TEST(Path, SplitsWindowsAndLinuxPaths) {
  // Backslashes become slashes in the parts, and the second flag of GetPath turns them back. Title
  // and extension part at the last dot, which stays with the extension: file.tar and .gz.
  const CPath windows(W(u"C:\\Data\\file.tar.gz"));
  EXPECT_EQ(windows.GetDrive(), u"C:");
  EXPECT_EQ(windows.GetDirectory(), u"/Data/");
  EXPECT_EQ(windows.GetFileTitle(), u"file.tar");
  EXPECT_EQ(windows.GetExtension(), u".gz");
  EXPECT_EQ(windows.GetFileName(), u"file.tar.gz");
  EXPECT_FALSE(windows.IsRelative());
  EXPECT_EQ(windows.GetPath(false, true), u"C:\\Data\\file.tar.gz");
  EXPECT_EQ(windows.GetPath(), u"C:/Data/file.tar.gz");

  const CPath relative(W(u"sub/dir/name"));
  EXPECT_EQ(relative.GetDirectory(), u"sub/dir/");
  EXPECT_TRUE(relative.IsRelative());
  EXPECT_EQ(relative.GetExtension(), u"");

  // The closing separator makes the whole text a directory, so the dot in x.d starts no extension.
  const CPath folder(W(u"/opt/x.d/"));
  EXPECT_EQ(folder.GetLocation(), u"/opt/x.d/");
  EXPECT_EQ(folder.GetFileName(), u"");
  EXPECT_EQ(folder.GetExtension(), u"");

  // A dot at the start belongs to the name; it does not make an extension with an empty title.
  const CPath hidden(W(u"/home/u/.profile"));
  EXPECT_EQ(hidden.GetFileName(), u".profile");
  EXPECT_EQ(hidden.GetExtension(), u"");

  const CPath quoted(W(u"\"/tmp/with space/a b.xml\""));
  EXPECT_EQ(quoted.GetDirectory(), u"/tmp/with space/");
  EXPECT_EQ(quoted.GetFileName(), u"a b.xml");
}

TEST(Path, CommandLines) {
  CPath line(W(u""));
  line.Parse(u"prog.exe -cleanup", true);
  EXPECT_EQ(line.GetFileTitle(), u"prog");
  EXPECT_EQ(line.GetExtension(), u".exe");
  EXPECT_EQ(line.GetArguments(), u"-cleanup");
  EXPECT_EQ(line.GetPath(true), u"prog.exe -cleanup");
  // The quotes let the path contain a space, and the spaces between path and arguments belong to
  // neither.
  line.Parse(u"\"/a b/run\"  -showGui x", true);
  EXPECT_EQ(line.GetFileName(), u"run");
  EXPECT_EQ(line.GetArguments(), u"-showGui x");

  // A number selects a path instead of giving a text: 0 and 1 both lead to the running program and
  // 2 gives an empty path. The expected name ties these checks to the name of the test program.
  const CPath own(0);
  EXPECT_EQ(own.GetFileName(), u"common_tests");
  const CPath program(1);
  EXPECT_EQ(program.GetFileName(), u"common_tests");
  EXPECT_FALSE(program.IsRelative());
  EXPECT_TRUE(CPath(2).GetPath().empty());
}

TEST(Path, AppendPathSeparator) {
  EXPECT_EQ(AppendPathSeparator(u"C:\\"), u"C:\\");
  EXPECT_EQ(AppendPathSeparator(u"C:/"), u"C:/");
  EXPECT_EQ(AppendPathSeparator(u"/tmp"), u"/tmp/");
  // Empty text stays empty, since a lone separator would turn it into the root folder.
  EXPECT_EQ(AppendPathSeparator(u""), u"");
}

TEST(Path, CanonicalizeIsLexical) {
  // Each .. takes away the name before it. At the root there is nothing to take, so /opt/../../x
  // becomes /x, but a relative path keeps what is left over, so a/b/../../.. becomes a single ..
  // entry. A closing separator stays after a name, yet ./ shrinks to a dot.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"/opt/korvel/bin/..", u"/opt/korvel"},
      {u"/opt/korvel/bin\\..", u"/opt/korvel"},
      {u"/opt//korvel/./bin/", u"/opt/korvel/bin/"},
      {u"/opt/../../x", u"/x"},
      {u"/..", u"/"},
      {u"C:\\Prog\\Bin\\..\\Help\\x.chm", u"C:/Prog/Help/x.chm"},
      {u"a/b/../../..", u".."},
      {u"../x/./y", u"../x/y"},
      {u"./", u"."},
      {u"", u""},
      {u"/missing/folder/../file", u"/missing/file"},  // never asks the file system
  };
  for (const auto& [text, canonical] : cases) EXPECT_EQ(CPath::Canonicalize(text), canonical) << WideToUtf8(W(text));
}

TEST(Path, MakeAbsolute) {
  struct Case {
    const char16_t* path;
    const char16_t* base;
    const char16_t* absolute;
  };
  // The path is put behind the base and then cleaned: ..\Help\x.chm in C:\Prog\Bin drops Bin and
  // gives C:/Prog/Help/x.chm. An absolute path, an empty base or an empty path gives empty text.
  const Case cases[] = {
      {u"..\\Help\\x.chm", u"C:\\Prog\\Bin", u"C:/Prog/Help/x.chm"},
      {u"../Help/x.chm", u"/opt/prog/bin/", u"/opt/prog/Help/x.chm"},
      {u"x.chm", u"/opt/prog", u"/opt/prog/x.chm"},
      {u"sub/./x.chm", u"/opt\\", u"/opt/sub/x.chm"},
      {u"C:\\Doc\\x.chm", u"C:\\Prog", u""},
      {u"/doc/x.chm", u"/opt", u""},
      {u"x.chm", u"", u""},
      {u"", u"/opt", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CPath(W(c.path)).MakeAbsolute(c.base), c.absolute)
        << WideToUtf8(W(c.path)) << " in " << WideToUtf8(W(c.base));
  }
  CPath withArguments;
  withArguments.Parse(u"help/x.chm -topic 5", true);
  // The arguments are left out of the absolute path.
  EXPECT_EQ(withArguments.MakeAbsolute(u"/opt"), u"/opt/help/x.chm");
  EXPECT_EQ(CPath(W(u"../Help/x.chm")).GetFileTitle(), u"x");
}

class FileFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must stop the setup: with an empty root the files below would be created in the current
    // folder.
    ASSERT_FALSE(temp_.Path().empty());
    root_ = temp_.Path();
    std::filesystem::create_directories(root_ / "B" / "C");
    Touch(root_ / "a.txt");
    Touch(root_ / "Z.TXT");
    Touch(root_ / "other.xml");
    Touch(root_ / ".hidden.txt");
    Touch(root_ / "B" / "b.txt");
    Touch(root_ / "B" / "C" / "c.txt");
    // The link leads back to the root, so a search that followed it would meet the same files
    // again and spoil the counts.
    std::filesystem::create_directory_symlink(root_, root_ / "B" / "loop");
  }
  static void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }
  W Root() const { return Utf8ToWide(CStdStr<char>(root_.string())); }

  korvel::testing::TempFolder temp_;
  std::filesystem::path root_;
};

TEST_F(FileFinderTest, SubfolderHitsComeFirstAndResultsAccumulate) {
  CFileFinder finder;
  // The five hits are c.txt, b.txt, .hidden.txt, a.txt and Z.TXT, so the pattern ignores case and
  // covers hidden files. Within a folder the order ignores case too; by character code Z.TXT would
  // come before a.txt.
  EXPECT_EQ(finder.FindFiles(Root(), u"*.txt", true), 5);
  const W base = Root() + u"/";
  EXPECT_EQ(finder.GetFilePath(0).GetPath(), base + u"B/C/c.txt");
  EXPECT_EQ(finder.GetFilePath(1).GetPath(), base + u"B/b.txt");
  EXPECT_EQ(finder.GetFilePath(2).GetPath(), base + u".hidden.txt");
  EXPECT_EQ(finder.GetFilePath(3).GetPath(), base + u"a.txt");
  EXPECT_EQ(finder.GetFilePath(4).GetPath(), base + u"Z.TXT");
  // An index outside the hits gives an empty path, not an error.
  EXPECT_TRUE(finder.GetFilePath(-1).GetPath().empty());
  EXPECT_TRUE(finder.GetFilePath(5).GetPath().empty());
  // Without subfolders, every file of the folder itself; folders are not hits.
  EXPECT_EQ(finder.FindFiles(Root() + u"/", u"*.*", false), 9);
  // The second search adds the four files of the root to the five earlier hits, and the returned 9
  // is the total. The last hit therefore has index 8.
  EXPECT_EQ(finder.GetFilePath(8).GetFileName(), u"Z.TXT");
}

TEST_F(FileFinderTest, AMissingFolderFindsNothing) {
  CFileFinder finder;
  EXPECT_EQ(finder.FindFiles(Root() + u"/missing", u"*.*", true), 0);
}

}  // namespace
