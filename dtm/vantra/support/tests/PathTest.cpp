// Paths as the device code splits and composes them: texts stored by Windows versions, command lines
// with quoted program paths, names without extension and hidden names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/Path.h"
#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

// Checks how CPath takes a text apart and puts it together again, whether it finds files, and how
// it reads the command line of a process. The first two tests work inside this process. The
// command line needs a known set of arguments, so the last test starts this same program again
// with a filter for OwnCommandLineChild, which prints what CPath sees, and then searches the
// child's error output for the expected text.
TEST(DevicePath, SplitsAndComposes) {
  struct Case {
    const char16_t* text;
    bool withArguments;
    const char16_t* drive;
    const char16_t* directory;
    const char16_t* name;
    const char16_t* extension;
    const char16_t* arguments;
    const char16_t* composed;
  };
  // The parts and the composed path use forward slashes, whichever kind the text had. The composed
  // path leaves out quotes and arguments, and "docs/manual." loses its final dot. A leading dot,
  // as in ".hidden", belongs to the name and starts no extension.
  const Case cases[] = {
      {u"\"C:\\Program Files\\Korvel Suite\\Vantra.exe\" /embedding \"a b\"", true, u"C:",
       u"/Program Files/Korvel Suite/", u"Vantra", u".exe", u"/embedding \"a b\"",
       u"C:/Program Files/Korvel Suite/Vantra.exe"},
      {u"C:/Data/Parameters/set.xml", false, u"C:", u"/Data/Parameters/", u"set", u".xml", u"",
       u"C:/Data/Parameters/set.xml"},
      {u"C:\\Data\\Parameters\\set.xml", false, u"C:", u"/Data/Parameters/", u"set", u".xml", u"",
       u"C:/Data/Parameters/set.xml"},
      {u"/opt/korvel/README", false, u"", u"/opt/korvel/", u"README", u"", u"", u"/opt/korvel/README"},
      {u"docs/manual.", false, u"", u"docs/", u"manual", u"", u"", u"docs/manual"},
      {u"/tmp/.hidden", false, u"", u"/tmp/", u".hidden", u"", u"", u"/tmp/.hidden"},
      {u"", false, u"", u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    CPath path;
    path.SetPath(c.text, c.withArguments);
    const std::string where = korvel::text::Utf16ToUtf8(c.text);
    EXPECT_EQ(path.GetDrive(), c.drive) << where;
    EXPECT_EQ(path.GetDirectory(), c.directory) << where;
    // Title and extension are compared joined together, so this line does not check where the
    // split between them lies.
    EXPECT_EQ(path.GetFileTitle() + path.GetExtension(), std::u16string(c.name) + c.extension) << where;
    EXPECT_EQ(path.GetArguments(), c.arguments) << where;
    EXPECT_EQ(std::u16string(path.GetPathText()), c.composed) << where;
    // With these arguments the text comes back exactly as it was given, backslashes, quotes and
    // arguments included.
    EXPECT_EQ(path.GetPath(false, true), c.text) << where;
  }
}

TEST(DevicePath, FileExists) {
  korvel::testing::TempFolder temp;
  const std::u16string file = korvel::text::Utf8ToUtf16(temp.Write("present.txt", "x"));
  CPath path;
  path = file.c_str();
  EXPECT_TRUE(path.FileExists());
  path = korvel::text::Utf8ToUtf16(temp.File("absent.txt")).c_str();
  EXPECT_FALSE(path.FileExists());
  // The folder itself exists, but a path that ends in a slash names no file, so the answer is no.
  path = korvel::text::Utf8ToUtf16(temp.Path() + "/").c_str();  // no file name
  EXPECT_FALSE(path.FileExists());
  EXPECT_FALSE(CPath().FileExists());
}

}  // namespace

#include <cstdio>
#include <cstdlib>

#include "testing/support/ChildProcess.h"

namespace {

// Run by CommandLineOfTheProcess in a child of its own: writes the child's command line as CPath sees it.
TEST(DevicePath, OwnCommandLineChild) {
  // The variable is set just for the child; in an ordinary run this test ends here and passes
  // without output.
  if (std::getenv("KORVEL_PRINT_COMMAND_LINE") == nullptr) return;
  const CPath own(0);
  // The bar separates the program name from the arguments. The text goes to the error stream
  // because the parent looks for it in result.errors.
  std::fprintf(stderr, "%s|%s", korvel::text::Utf16ToUtf8(own.GetFileName()).c_str(),
               korvel::text::Utf16ToUtf8(own.GetArguments()).c_str());
}

TEST(DevicePath, CommandLineOfTheProcessFollowsTheWindowsQuoting) {
  // readlink writes no terminator, so the buffer starts as zeros and one byte of it is held back.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const auto result = korvel::testing::RunChild(
      {exe, "--gtest_filter=DevicePath.OwnCommandLineChild", "plain", "a b", "say \"hi\"", "C:\\dir\\", "x y\\", ""},
      {"KORVEL_PRINT_COMMAND_LINE=1"});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const std::string expected = korvel::text::Utf16ToUtf8(CPath(1).GetFileName()) +
                               "|--gtest_filter=DevicePath.OwnCommandLineChild plain \"a b\" \"say \\\"hi\\\"\" "
                               "C:\\dir\\ \"x y\\\\\" \"\"";  // backslashes doubled only before a quote
  // A search and not a comparison, so other output on the child's error stream does no harm.
  EXPECT_NE(result.errors.find(expected), std::string::npos) << result.errors;
}

}  // namespace
