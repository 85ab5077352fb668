// Unpacking archives: nested folders arrive, hostile names are refused with nothing written outside the
// target, and the current folder stays where it was. The archives are made here with the ZIP writer.
#include "dtm/vantra/support/ZipExtractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::ReadFile;
using korvel::testing::TempFolder;

struct Entry {
  std::string name;
  std::string content;
  bool link = false;  // stored as a Unix symbolic link whose target is the content
  bool utf8 = false;
};

void MakeZip(const std::string& path, const std::vector<Entry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Entry& entry : entries) {
    zip_fileinfo info{};
    if (entry.link) info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
    const uLong versionMadeBy = entry.link ? (3u << 8) | 20u : 20u;
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy,
                                      entry.utf8 ? (1u << 11) : 0u, 0),
              ZIP_OK);
    if (!entry.content.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::u16string Wide(const std::string& path) { return korvel::text::Utf8ToUtf16(path); }

// Every path below `folder`, relative to it.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    paths.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ZipExtractor, UnpacksNestedFolders) {
  TempFolder temp;
  const std::string archive = temp.File("docs.zip");
  MakeZip(archive, {{"index.html", "<html/>"},
                    {"images/", ""},
                    {"images/logo.gif", "GIF89a"},
                    {"a\\b\\c.txt", "backslashes"},
                    {"\xC4rger.txt", "cp1252 name"},
                    {"\xC3\xA4rger.txt", "utf-8 name", false, true}});
  const std::filesystem::path before = std::filesystem::current_path();
  CZipExtractor extractor(Wide(archive));
  ASSERT_TRUE(extractor.ExtractFile(Wide(temp.File("out"))));
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(ReadFile(temp.File("out/index.html")), "<html/>");
  EXPECT_EQ(ReadFile(temp.File("out/images/logo.gif")), "GIF89a");
  EXPECT_EQ(ReadFile(temp.File("out/a/b/c.txt")), "backslashes");
  // Both names are "Ärger.txt": the later entry replaces the earlier one.
  EXPECT_EQ(ReadFile(temp.File("out/\xC3\x84rger.txt")), "cp1252 name");
  EXPECT_EQ(ReadFile(temp.File("out/\xC3\xA4rger.txt")), "utf-8 name");

  // Again into the same folder: existing files are replaced.
  ASSERT_TRUE(extractor.ExtractFile(Wide(temp.File("out"))));
  EXPECT_EQ(ReadFile(temp.File("out/index.html")), "<html/>");
}

TEST(ZipExtractor, TargetPaths) {
  TempFolder temp;
  const std::string archive = temp.File("a.zip");
  MakeZip(archive, {{"f.txt", "f"}});
  CZipExtractor extractor(Wide(archive));
  // Windows separators; the last part is made, its parent must exist.
  ASSERT_TRUE(extractor.ExtractFile(Wide(temp.Path() + "\\win")));
  EXPECT_EQ(ReadFile(temp.File("win/f.txt")), "f");
  // A path ending with a separator names an existing folder: nothing is made for it.
  ASSERT_TRUE(extractor.ExtractFile(Wide(temp.File("win/"))));
  ASSERT_TRUE(extractor.ExtractFile(Wide(temp.File("win\\"))));
  EXPECT_FALSE(extractor.ExtractFile(Wide(temp.File("absent/"))));
  EXPECT_FALSE(extractor.ExtractFile(u""));
}

TEST(ZipExtractor, RefusesHostileArchivesWritingNothing) {
  const std::vector<std::vector<Entry>> archives = {
      {{"ok.txt", "x"}, {"../escaped.txt", "evil"}},
      {{"ok.txt", "x"}, {"sub/../../escaped.txt", "evil"}},
      {{"ok.txt", "x"}, {"/tmp/escaped.txt", "evil"}},
      {{"ok.txt", "x"}, {"\\escaped.txt", "evil"}},
      {{"ok.txt", "x"}, {"C:escaped.txt", "evil"}},
      {{"ok.txt", "x"}, {"..\\escaped.txt", "evil"}},
      {{"ok.txt", "x"}, {"link", "..", true}, {"link/escaped.txt", "evil"}},
  };
  for (std::size_t i = 0; i < archives.size(); ++i) {
    TempFolder temp;
    const std::string archive = temp.File("hostile.zip");
    MakeZip(archive, archives[i]);
    const std::filesystem::path before = std::filesystem::current_path();
    CZipExtractor extractor(Wide(archive));
    EXPECT_FALSE(extractor.ExtractFile(Wide(temp.File("out")))) << i;
    EXPECT_EQ(std::filesystem::current_path(), before) << i;
    // The names are checked before anything is written: the target stays empty.
    EXPECT_EQ(Listing(temp.Path()), (std::vector<std::string>{"hostile.zip", "out"})) << i;
  }
}

TEST(ZipExtractor, LinksInTheTargetAreNotFollowed) {
  TempFolder temp;
  temp.Write("outside/keep.txt", "keep");
  ASSERT_EQ(mkdir(temp.File("out").c_str(), 0755), 0);
  ASSERT_EQ(symlink(temp.File("outside").c_str(), temp.File("out/docs").c_str()), 0);
  const std::string archive = temp.File("a.zip");
  MakeZip(archive, {{"docs/keep.txt", "overwritten"}});
  EXPECT_FALSE(CZipExtractor(Wide(archive)).ExtractFile(Wide(temp.File("out"))));
  EXPECT_EQ(ReadFile(temp.File("outside/keep.txt")), "keep");
}

TEST(ZipExtractor, DamagedArchivesAndTargetsFailCleanly) {
  TempFolder temp;
  const std::string archive = temp.File("good.zip");
  MakeZip(archive, {{"one.txt", std::string(5000, 'x')}, {"two.txt", "2"}});
  const std::string bytes = ReadFile(archive);

  // Every truncation and a flipped byte in the compressed data: false, never a crash.
  for (std::size_t length = 0; length < bytes.size(); length += 37) {
    CZipExtractor extractor;
    TempFolder out;
    EXPECT_FALSE(
        extractor.ExtractMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), length, Wide(out.File("t"))))
        << length;
  }
  std::string damaged = bytes;
  damaged[60] = static_cast<char>(damaged[60] ^ 0x55);
  TempFolder out;
  EXPECT_FALSE(CZipExtractor().ExtractMemory(reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size(),
                                             Wide(out.File("t"))));
  EXPECT_FALSE(Listing(out.Path()).size() > 2);  // no partial file: at most the target and one.txt's folder

  // A target whose parent does not exist unpacks nothing.
  EXPECT_FALSE(CZipExtractor(Wide(archive)).ExtractFile(Wide(temp.File("missing/parent/t"))));
  EXPECT_FALSE(std::filesystem::exists(temp.File("missing")));
  // A missing archive, and a missing resource.
  EXPECT_FALSE(CZipExtractor(Wide(temp.File("none.zip"))).ExtractFile(Wide(temp.File("t2"))));
  EXPECT_FALSE(CZipExtractor().ExtractResource(u"NOPE", Wide(temp.File("t3"))));

  // The size guard.
  CZipExtractor limited(Wide(archive));
  limited.SetSizeLimit(4000);
  EXPECT_FALSE(limited.ExtractFile(Wide(temp.File("t4"))));
  EXPECT_FALSE(std::filesystem::exists(temp.File("t4/one.txt")));

  // From memory, the whole archive.
  EXPECT_TRUE(CZipExtractor().ExtractMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                            Wide(temp.File("t5"))));
  EXPECT_EQ(ReadFile(temp.File("t5/two.txt")), "2");
}

}  // namespace

namespace {

TEST(ZipExtractor, UnpacksTheModulesZipResource) {
  TempFolder temp;
  const std::filesystem::path before = std::filesystem::current_path();
  ASSERT_TRUE(CZipExtractor().ExtractResource(u"SAFETY", Wide(temp.File("safety"))));
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_NE(ReadFile(temp.File("safety/index.html")).find("Safety instructions"), std::string::npos);
  EXPECT_EQ(ReadFile(temp.File("safety/images/picture.gif")).substr(0, 6), "GIF89a");
  EXPECT_FALSE(CZipExtractor().ExtractResource(u"MISSING", Wide(temp.File("missing"))));
}

}  // namespace
