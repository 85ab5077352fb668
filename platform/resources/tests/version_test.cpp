// Version blocks: the VS_VERSIONINFO layout, the Win32-shaped queries, reading the ELF section of a built
// library, and "no data" for files without it or damaged ones.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/resources/resources.h"
#include "platform/version/version.h"
#include "test_support.h"

extern "C" HINSTANCE AlphaModule();

namespace korvel::version {
namespace {

using resources::test::TempDir;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

WORD At16(const std::vector<BYTE>& b, std::size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }

VersionInfo SmallRecord() {
  VersionInfo info;
  const WORD v[4] = {1, 2, 3, 4};
  std::copy(v, v + 4, info.fileVersion);
  std::copy(v, v + 4, info.productVersion);
  info.stringTables.push_back({u"040904b0", {{u"A", u"B"}}});
  info.translations.emplace_back(0x0409, 1200);
  return info;
}

TEST(VersionBlock, LayoutFollowsTheWindowsRecord) {
  const std::vector<BYTE> b = BuildVersionBlock(SmallRecord());
  // Offsets of each block: header, key, 32-bit padding, value, children on 32-bit boundaries.
  ASSERT_EQ(b.size(), 236u);
  const struct {
    std::size_t at;
    WORD length, valueLength, type;
  } blocks[] = {
      {0, 236, 52, 0},  // VS_VERSION_INFO, the fixed info at 40
      {92, 76, 0, 1},   // StringFileInfo
      {128, 40, 0, 1},  // 040904b0
      {152, 16, 2, 1},  // A = "B" (characters with the NUL)
      {168, 68, 0, 1},  // VarFileInfo
      {200, 36, 4, 0},  // Translation (bytes)
  };
  for (const auto& blk : blocks) {
    SCOPED_TRACE(blk.at);
    EXPECT_EQ(At16(b, blk.at), blk.length);
    EXPECT_EQ(At16(b, blk.at + 2), blk.valueLength);
    EXPECT_EQ(At16(b, blk.at + 4), blk.type);
  }
  EXPECT_EQ(std::memcmp(&b[6], u"VS_VERSION_INFO", 32), 0);
  const BYTE fixed[] = {0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x04, 0x00, 0x03, 0x00};
  EXPECT_EQ(std::memcmp(&b[40], fixed, sizeof fixed), 0);
  const BYTE tail[] = {0x09, 0x04, 0xB0, 0x04};
  EXPECT_EQ(std::memcmp(&b[232], tail, sizeof tail), 0);
}

TEST(VersionBlock, QueriesLikeVerQueryValue) {
  const std::vector<BYTE> b = BuildVersionBlock(SmallRecord());
  LPVOID value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(b.data(), u"\\", &value, &len));
  EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(value)->dwProductVersionLS, 0x00030004u);
  ASSERT_TRUE(VerQueryValueW(b.data(), u"\\VarFileInfo\\Translation", &value, &len));
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(static_cast<WORD*>(value)[1], 1200);
  ASSERT_TRUE(VerQueryValueW(b.data(), u"\\StringFileInfo\\040904B0\\a", &value, &len));
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(std::u16string(static_cast<WCHAR*>(value)), u"B");
  for (const char16_t* missing : {u"\\StringFileInfo\\040904b0\\C", u"\\StringFileInfo\\04070000\\A", u"\\Nope"}) {
    EXPECT_FALSE(VerQueryValueW(b.data(), missing, &value, &len));
    EXPECT_EQ(value, nullptr);
  }
}

TEST(VersionBlock, DamagedBlocksNeverReadOutside) {
  const std::vector<BYTE> good = BuildVersionBlock(SmallRecord());
  const char16_t* paths[] = {u"\\", u"\\StringFileInfo\\040904b0\\A", u"\\VarFileInfo\\Translation"};
  // Every shorter length in the root, with the buffer cut to match: only whole values are answered.
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    if (n >= 2) cut[0] = static_cast<BYTE>(n), cut[1] = static_cast<BYTE>(n >> 8);
    for (const char16_t* path : paths) {
      const auto v = QueryValue(cut, path);
      if (v) {
        EXPECT_LE(v->data() + v->size(), cut.data() + cut.size());
      }
    }
  }
  // A child claiming more than its parent holds is refused.
  std::vector<BYTE> bad = good;
  bad[152] = 0xFF;
  EXPECT_FALSE(QueryValue(bad, u"\\StringFileInfo\\040904b0\\A"));
}

TEST(VersionSection, ReadBackFromABuiltLibrary) {
  const std::u16string path = Wide(RES_TEST_ALPHA);
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  // Twice the size, as the readers allocate; a buffer too small is refused.
  std::vector<BYTE> block(size * 2);
  EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));

  LPVOID value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &len));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00030001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0004000Fu);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00040007u);
  EXPECT_EQ(fixed->dwFileOS, 0x00040004u);
  EXPECT_EQ(fixed->dwFileType, 2u);
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
  ASSERT_EQ(len, 4u);
  EXPECT_EQ(static_cast<WORD*>(value)[0], 0x0407);
  EXPECT_EQ(static_cast<WORD*>(value)[1], 1252);
  const std::pair<const char16_t*, const char16_t*> strings[] = {
      {u"ProductName", u"Alpha Product"},  {u"FileDescription", u"Alpha test module"},
      {u"OriginalFilename", u"Alpha.dll"}, {u"InternalName", u"alpha"},
      {u"CompanyName", u"Korvel Test"},
  };
  for (const auto& [name, text] : strings) {
    const std::u16string query = std::u16string(u"\\StringFileInfo\\040704e4\\") + name;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), &value, &len));
    EXPECT_EQ(std::u16string(static_cast<WCHAR*>(value)), text);
    EXPECT_EQ(len, std::u16string(text).size() + 1);
  }
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704e4\\LegalCopyright", &value, &len));

  // The module's run-time view is the same block.
  const auto embedded = resources::FindVersionBlock(AlphaModule());
  EXPECT_EQ(std::vector<BYTE>(embedded.begin(), embedded.end()),
            std::vector<BYTE>(block.begin(), block.begin() + size));
}

// A minimal ELF file: header, the section name table, one named section, the section header table.
std::vector<BYTE> MakeElf(bool is64, const std::vector<BYTE>& payload, const std::string& name = kSectionName) {
  std::vector<BYTE> f(is64 ? 64 : 52, 0);
  const auto put = [&](std::size_t at, std::uint64_t v, int bytes) {
    if (f.size() < at + static_cast<std::size_t>(bytes)) f.resize(at + static_cast<std::size_t>(bytes), 0);
    for (int i = 0; i < bytes; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  std::memcpy(f.data(),
              "\x7F"
              "ELF",
              4);
  f[4] = is64 ? 2 : 1;
  f[5] = 1;
  f[6] = 1;
  const std::string names = std::string("\0.shstrtab\0", 11) + name + std::string(1, '\0');
  const std::size_t namesAt = f.size();
  f.insert(f.end(), names.begin(), names.end());
  f.resize((f.size() + 3) & ~std::size_t{3}, 0);
  const std::size_t dataAt = f.size();
  f.insert(f.end(), payload.begin(), payload.end());
  f.resize((f.size() + 7) & ~std::size_t{7}, 0);
  const std::size_t shoff = f.size();
  const std::size_t ent = is64 ? 64 : 40;
  f.resize(shoff + 3 * ent, 0);
  const auto section = [&](int index, std::uint32_t nameAt, std::size_t offset, std::size_t size, std::uint32_t type) {
    const std::size_t at = shoff + static_cast<std::size_t>(index) * ent;
    put(at, nameAt, 4);
    put(at + 4, type, 4);
    put(at + (is64 ? 24 : 16), offset, is64 ? 8 : 4);
    put(at + (is64 ? 32 : 20), size, is64 ? 8 : 4);
  };
  section(1, 1, namesAt, names.size(), 3);
  section(2, 11, dataAt, payload.size(), 1);
  put(is64 ? 0x28 : 0x20, shoff, is64 ? 8 : 4);
  put(is64 ? 0x3A : 0x2E, ent, 2);
  put(is64 ? 0x3C : 0x30, 3, 2);
  put(is64 ? 0x3E : 0x32, 1, 2);
  return f;
}

TEST(VersionSection, SyntheticElfFilesOfBothClasses) {
  TempDir dir;
  const std::vector<BYTE> block = BuildVersionBlock(SmallRecord());
  for (bool is64 : {false, true}) {
    SCOPED_TRACE(is64);
    const std::vector<BYTE> elf = MakeElf(is64, block);
    const std::string path = dir.Write("lib.so", std::string(elf.begin(), elf.end()));
    const auto read = ReadVersionSection(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, block);
    // Every truncation loses the section header table at the end of the file: no data.
    for (std::size_t n = 0; n < elf.size(); ++n) {
      dir.Write("cut.so", std::string(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(n)));
      ASSERT_FALSE(ReadVersionSection(dir.Path("cut.so"))) << n;
    }
  }
}

TEST(VersionSection, DamagedHeadersGiveNoData) {
  TempDir dir;
  const std::vector<BYTE> good = MakeElf(true, BuildVersionBlock(SmallRecord()));
  const std::size_t shoff = good.size() - 3 * 64;
  struct Patch {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    int bytes;
  };
  const Patch patches[] = {
      {"32-bit class flag on a 64-bit layout", 4, 3, 1},
      {"big-endian data", 5, 2, 1},
      {"section table beyond the file", 0x28, 0xFFFFFFFFFFFF0000ull, 8},
      {"many sections", 0x3C, 0xFFFE, 2},
      {"tiny section entries", 0x3A, 8, 2},
      {"name table index out of range", 0x3E, 9, 2},
      {"name table beyond the file", shoff + 64 + 24, 0x7FFFFFFF, 8},
      {"section offset beyond the file", shoff + 128 + 24, 0x7FFFFFFF, 8},
      {"section size beyond the file", shoff + 128 + 32, 0xFFFFFFFFFFull, 8},
      {"name offset beyond the name table", shoff + 128, 0xFFFF, 4},
      {"version block length beyond the section", good.size() - 3 * 64 - 236 - 4, 0xFFFF, 2},
      {"no signature in the fixed info", 64 + 28 + 40, 0, 4},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    std::vector<BYTE> bad = good;
    for (int i = 0; i < p.bytes; ++i) bad[p.at + static_cast<std::size_t>(i)] = static_cast<BYTE>(p.value >> (8 * i));
    EXPECT_FALSE(ReadVersionSection(dir.Write("bad.so", std::string(bad.begin(), bad.end()))));
  }
}

TEST(VersionSection, FilesWithoutTheSectionGiveNoData) {
  TempDir dir;
  const std::string library = resources::test::ReadAll(RES_TEST_ALPHA);
  ASSERT_GT(library.size(), 1000u);
  const std::string cases[] = {
      "/proc/self/exe",  // the test program: an ELF file without a version record
      dir.Path("absent.so"),
      dir.Write("text.so", "just some text that is long enough to hold an ELF header, but it is not one at all"),
      dir.Path(""),  // a folder
      dir.Write("cut0.so", library.substr(0, 4)),
      dir.Write("cut1.so", library.substr(0, 64)),
      dir.Write("cut2.so", library.substr(0, library.size() / 2)),
      dir.Write("cut3.so", library.substr(0, library.size() - 1)),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    const std::u16string wide = Wide(path);
    EXPECT_EQ(GetFileVersionInfoSizeW(wide.c_str(), nullptr), 0u);
    BYTE buffer[1024];
    EXPECT_FALSE(GetFileVersionInfoW(wide.c_str(), 0, sizeof buffer, buffer));
  }
  EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, nullptr), 0u);
}

// The resource table of another module, read from its file as data (without loading it).
TEST(ResourceSection, ReadBackFromABuiltLibraryAsData) {
  resources::ResourceTable table;
  ASSERT_TRUE(resources::ReadModuleTable(RES_TEST_ALPHA, table));
  EXPECT_EQ(table.strings.at(100), u"Alpha greeting");
  EXPECT_NE(resources::FindFileIn(table, resources::kTypeIcon, 401), nullptr);
  EXPECT_EQ(resources::FindFileIn(table, resources::kTypeIcon, 400), nullptr);
  // The file's table is the one the loaded module answers from.
  EXPECT_EQ(*resources::FindString(101, AlphaModule()), table.strings.at(101));
  // A program's file too.
  ASSERT_TRUE(resources::ReadModuleTable("/proc/self/exe", table));
  EXPECT_EQ(table.strings.at(100), u"Program greeting");
}

TEST(ResourceSection, DamagedOrForeignFilesGiveNoTable) {
  TempDir dir;
  resources::ResourceTable small;
  small.strings[7] = u"seven";
  const std::vector<BYTE> encoded = resources::EncodeTable(small);
  const auto section = [&](std::uint64_t length, std::size_t keep) {
    std::vector<BYTE> bytes(8);
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<BYTE>(length >> (8 * i));
    bytes.insert(bytes.end(), encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(keep));
    return MakeElf(true, bytes, resources::kResourceSectionName);
  };
  resources::ResourceTable table;
  const std::vector<BYTE> good = section(encoded.size(), encoded.size());
  ASSERT_TRUE(resources::ReadModuleTable(dir.Write("good.so", std::string(good.begin(), good.end())), table));
  EXPECT_EQ(table.strings.at(7), u"seven");
  struct Case {
    const char* what;
    std::vector<BYTE> file;
  } cases[] = {
      {"a length beyond the section", section(encoded.size() + 1, encoded.size())},
      {"a huge length", section(~std::uint64_t{0}, encoded.size())},
      {"a table cut short", section(encoded.size() - 3, encoded.size() - 3)},
      {"a section shorter than its length field", MakeElf(true, {1, 2, 3}, resources::kResourceSectionName)},
      {"only the version section", MakeElf(true, BuildVersionBlock(SmallRecord()))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table.strings[1] = u"stale";
    EXPECT_FALSE(resources::ReadModuleTable(dir.Write("bad.so", std::string(c.file.begin(), c.file.end())), table));
    EXPECT_TRUE(table.strings.empty());
  }
  for (std::size_t n = 0; n < good.size(); n += 7) {
    dir.Write("cut.so", std::string(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    ASSERT_FALSE(resources::ReadModuleTable(dir.Path("cut.so"), table)) << n;
  }
  EXPECT_FALSE(resources::ReadModuleTable(dir.Path("absent.so"), table));
}

}  // namespace
}  // namespace korvel::version
