// Compound files written by libgsf and by our own writer read back in Windows order; damaged files fail
// with an STG_E_* code.
#include <gsf/gsf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com/atl.h"
#include "platform/storage/storage.h"
#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

using korvel::com::CComPtr;

namespace {

constexpr CLSID kPackageClass = {0x1A2B3C4D, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    folder_ = temp_.Path();
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }
  static std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }

  static std::vector<char> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static void WriteFile(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Writes a compound file with libgsf alone: streams and a storage in an order unlike Windows order.
  static void WriteWithGsf(const std::string& path) {
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    g_object_unref(sink);
    auto stream = [](GsfOutfile* parent, const char* name, const char* content) {
      GsfOutput* child = gsf_outfile_new_child(parent, name, FALSE);
      gsf_output_write(child, std::strlen(content), reinterpret_cast<const guint8*>(content));
      gsf_output_close(child);
      g_object_unref(child);
    };
    stream(ole, "Summary.txt", "Version=1.2.3.4");
    GsfOutput* folder = gsf_outfile_new_child(ole, "Parameter", TRUE);
    stream(GSF_OUTFILE(folder), "DeviceDescription.xdd", "<xdd/>");
    gsf_output_close(folder);
    g_object_unref(folder);
    for (const char* name : {"Zz", "ab", "b", "AA", "a1"}) stream(ole, name, name);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
  }

  // Names and kinds of a storage's elements in enumeration order.
  static std::vector<std::pair<std::u16string, DWORD>> Elements(IStorage* storage) {
    std::vector<std::pair<std::u16string, DWORD>> elements;
    CComPtr<IEnumSTATSTG> enumerator;
    EXPECT_EQ(storage->EnumElements(0, nullptr, 0, &enumerator), S_OK);
    if (!enumerator) return elements;
    STATSTG stat{};
    while (enumerator->Next(1, &stat, nullptr) == S_OK) {
      elements.emplace_back(stat.pwcsName, stat.type);
      CoTaskMemFree(stat.pwcsName);
    }
    return elements;
  }

  // The root of the compound file `path` opened with `mode`, or null (a test failure) when it fails.
  static CComPtr<IStorage> OpenRoot(const std::string& path, DWORD mode) {
    CComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, mode, nullptr, 0, &root), S_OK);
    return root;
  }

  // The stream `name` of `storage` opened for reading and writing, or null (a test failure).
  static CComPtr<IStream> OpenForWriting(IStorage* storage, const char16_t* name) {
    CComPtr<IStream> stream;
    if (!storage) return stream;
    EXPECT_EQ(storage->OpenStream(name, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    return stream;
  }

  // The path of a package written by libgsf (WriteWithGsf) in the test's folder.
  std::string Package() const {
    const std::string path = Path("package.fw");
    WriteWithGsf(path);
    return path;
  }

  static std::string Content(IStorage* storage, const char16_t* name) {
    CComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    if (!stream) return "<none>";
    char buffer[256] = {};
    ULONG got = 0;
    stream->Read(buffer, sizeof buffer, &got);
    return std::string(buffer, got);
  }

  korvel::testing::TempFolder temp_;
  std::string folder_;
};

const std::vector<std::pair<std::u16string, DWORD>> kWindowsOrder = {
    {u"b", STGTY_STREAM},  {u"a1", STGTY_STREAM},         {u"AA", STGTY_STREAM},          {u"ab", STGTY_STREAM},
    {u"Zz", STGTY_STREAM}, {u"Parameter", STGTY_STORAGE}, {u"Summary.txt", STGTY_STREAM},
};

TEST_F(StorageTest, ReadsFileWrittenByLibgsfInWindowsOrder) {
  const std::string path = Path("package.fw");
  WriteWithGsf(path);
  EXPECT_EQ(StgIsStorageFile(Wide(path).c_str()), S_OK);
  CComPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root), S_OK);
  EXPECT_EQ(Elements(root), kWindowsOrder);
  EXPECT_EQ(Content(root, u"summary.TXT"), "Version=1.2.3.4");  // names compare without case

  CComPtr<IStorage> parameter;
  ASSERT_EQ(root->OpenStorage(u"Parameter", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &parameter), S_OK);
  EXPECT_EQ(Content(parameter, u"DeviceDescription.xdd"), "<xdd/>");
  STATSTG stat{};
  ASSERT_EQ(parameter->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"Parameter");
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STORAGE));
  CoTaskMemFree(stat.pwcsName);

  CComPtr<IStream> missing;
  EXPECT_EQ(root->OpenStream(u"Nothing", nullptr, STGM_READ, 0, &missing), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->OpenStream(u"Parameter", nullptr, STGM_READ, 0, &missing), STG_E_FILENOTFOUND);
  CComPtr<IStorage> notStorage;
  EXPECT_EQ(root->OpenStorage(u"Summary.txt", nullptr, STGM_READ, nullptr, 0, &notStorage), STG_E_FILENOTFOUND);
  // Opened for reading: no changes.
  EXPECT_EQ(root->CreateStream(u"New", STGM_CREATE | STGM_READWRITE, 0, 0, &missing), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->OpenStream(u"b", nullptr, STGM_READWRITE, 0, &missing), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
}

// A stream opened for reading refuses changes, also in a file opened for writing, and its element
// keeps its content.
TEST_F(StorageTest, StreamOpenedForReadingRefusesChanges) {
  const std::string path = Path("package.fw");
  WriteWithGsf(path);
  for (const DWORD fileMode : {STGM_READ, STGM_READWRITE}) {
    CComPtr<IStorage> root = OpenRoot(path, fileMode | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(root);
    CComPtr<IStream> stream;
    ASSERT_EQ(root->OpenStream(u"Summary.txt", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    ULONG written = 1;
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_ACCESSDENIED) << fileMode;
    EXPECT_EQ(written, 0u);
    ULARGE_INTEGER empty{};
    EXPECT_EQ(stream->SetSize(empty), STG_E_ACCESSDENIED);
    CComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    char buffer[8] = {};
    ULONG got = 0;
    ASSERT_EQ(stream->Read(buffer, 7, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), "Version");
    EXPECT_EQ(Content(root, u"Summary.txt"), "Version=1.2.3.4");
  }
}

TEST_F(StorageTest, OurWriterReadBackByUsAndByLibgsf) {
  const std::string path = Path("written.stg");
  {
    CComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
              S_OK);
    ASSERT_EQ(root->SetClass(kPackageClass), S_OK);
    for (const char16_t* name : {u"Zz", u"ab", u"b", u"AA", u"a1", u"Summary.txt"}) {
      CComPtr<IStream> stream;
      ASSERT_EQ(root->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
      const std::string content = korvel::text::Utf16ToUtf8(name);
      ASSERT_EQ(stream->Write(content.data(), static_cast<ULONG>(content.size()), nullptr), S_OK);
    }
    CComPtr<IStorage> parameter;
    ASSERT_EQ(root->CreateStorage(u"Parameter", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &parameter),
              S_OK);
    CComPtr<IStream> description;
    ASSERT_EQ(
        parameter->CreateStream(u"DeviceDescription.xdd", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &description),
        S_OK);
    ASSERT_EQ(description->Write("<xdd/>", 6, nullptr), S_OK);
    CComPtr<IStream> again;
    EXPECT_EQ(root->CreateStream(u"AB", STGM_READWRITE, 0, 0, &again), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->CreateStream(u"bad/name", STGM_READWRITE, 0, 0, &again), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream(u"a-name-longer-than-thirty-one-chars", STGM_READWRITE, 0, 0, &again),
              STG_E_INVALIDNAME);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // Only the file itself is left in the folder: it was written under a temporary name and renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);

  CComPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_READ, nullptr, 0, &root), S_OK);
  EXPECT_EQ(Elements(root), kWindowsOrder);
  EXPECT_EQ(Content(root, u"Summary.txt"), "Summary.txt");
  STATSTG stat{};
  ASSERT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_TRUE(IsEqualCLSID(stat.clsid, kPackageClass));
  CComPtr<IStorage> parameter;
  ASSERT_EQ(root->OpenStorage(u"PARAMETER", nullptr, STGM_READ, nullptr, 0, &parameter), S_OK);
  EXPECT_EQ(Content(parameter, u"DeviceDescription.xdd"), "<xdd/>");

  // libgsf reads the same file.
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
  ASSERT_NE(input, nullptr);
  GsfInfile* ole = gsf_infile_msole_new(input, &error);
  g_object_unref(input);
  ASSERT_NE(ole, nullptr);
  GsfInput* child = gsf_infile_child_by_vname(ole, "Parameter", "DeviceDescription.xdd", nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(gsf_input_size(child), 6);
  g_object_unref(child);
  g_object_unref(ole);
}

TEST_F(StorageTest, ChangesOfAnOpenedFile) {
  const std::string path = Package();
  {
    CComPtr<IStorage> root = OpenRoot(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    CComPtr<IStream> stream = OpenForWriting(root, u"b");
    ASSERT_TRUE(stream);
    ULARGE_INTEGER empty{};
    ASSERT_EQ(stream->SetSize(empty), S_OK);
    ASSERT_EQ(stream->Write("changed", 7, nullptr), S_OK);
    ASSERT_EQ(root->DestroyElement(u"Zz"), S_OK);
    EXPECT_EQ(root->DestroyElement(u"Zz"), STG_E_FILENOTFOUND);
    ASSERT_EQ(root->RenameElement(u"ab", u"Renamed"), S_OK);
    EXPECT_EQ(root->RenameElement(u"a1", u"AA"), STG_E_FILEALREADYEXISTS);
    // Not committed: released without transactions, the root writes its changes.
  }
  CComPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_READ, nullptr, 0, &root), S_OK);
  const std::vector<std::pair<std::u16string, DWORD>> expected = {
      {u"b", STGTY_STREAM},       {u"a1", STGTY_STREAM},         {u"AA", STGTY_STREAM},
      {u"Renamed", STGTY_STREAM}, {u"Parameter", STGTY_STORAGE}, {u"Summary.txt", STGTY_STREAM}};
  EXPECT_EQ(Elements(root), expected);
  EXPECT_EQ(Content(root, u"b"), "changed");

  // A new file must not overwrite an existing one unless asked to.
  CComPtr<IStorage> created;
  EXPECT_EQ(StgCreateDocfile(Wide(path).c_str(), STGM_READWRITE, 0, &created), STG_E_FILEALREADYEXISTS);
}

// Without transactions every change reaches the file when the root goes, also what a stream opened
// before an explicit Commit writes after it.
TEST_F(StorageTest, WritesAfterACommitReachTheFile) {
  const std::string path = Package();
  {
    CComPtr<IStorage> root = OpenRoot(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    CComPtr<IStream> stream = OpenForWriting(root, u"b");
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Write("first", 5, nullptr), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Write("later", 5, nullptr), S_OK);
  }
  CComPtr<IStorage> root = OpenRoot(path, STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(Content(root, u"b"), "later");
}

// A new compound file is on disk as soon as it is created, so a folder that is missing or cannot be
// written is reported there and not lost when the root is released.
TEST_F(StorageTest, CreatedFileIsWrittenAtOnce) {
  const std::string path = Path("new.stg");
  CComPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  EXPECT_EQ(StgIsStorageFile(Wide(path).c_str()), S_OK);

  CComPtr<IStorage> lost;
  EXPECT_EQ(StgCreateDocfile(Wide(Path("missing/new.stg")).c_str(), STGM_CREATE | STGM_READWRITE, 0, &lost),
            STG_E_PATHNOTFOUND);
  EXPECT_EQ(lost.p, nullptr);
}

// Saving replaces the file under a temporary name and keeps the permissions the file had.
TEST_F(StorageTest, SavingKeepsTheFilePermissions) {
  const std::string path = Path("private.stg");
  WriteWithGsf(path);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  {
    CComPtr<IStorage> root = OpenRoot(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->DestroyElement(u"Zz"), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(StorageTest, DamagedFilesGiveErrors) {
  const std::string good = Path("good.fw");
  WriteWithGsf(good);
  const std::vector<char> bytes = ReadFile(good);
  ASSERT_GT(bytes.size(), 1536u);
  const std::string bad = Path("bad.fw");
  auto open = [&](const std::vector<char>& content) {
    WriteFile(bad, content);
    CComPtr<IStorage> root;
    const HRESULT hr = StgOpenStorage(Wide(bad).c_str(), nullptr, STGM_READ, nullptr, 0, &root);
    EXPECT_EQ(root.p == nullptr, FAILED(hr));
    return hr;
  };

  CComPtr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(Wide(Path("missing.fw")).c_str(), nullptr, STGM_READ, nullptr, 0, &root),
            STG_E_FILENOTFOUND);
  EXPECT_EQ(StgIsStorageFile(Wide(Path("missing.fw")).c_str()), STG_E_FILENOTFOUND);
  EXPECT_EQ(open({}), STG_E_INVALIDHEADER);
  EXPECT_EQ(open({'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}), STG_E_INVALIDHEADER);
  EXPECT_EQ(StgIsStorageFile(Wide(bad).c_str()), S_FALSE);

  // Cut anywhere: the file fails to open (or, cut after its last used byte, opens whole).
  for (std::size_t cut = 8; cut < bytes.size(); cut += 61) {
    const HRESULT hr = open(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    EXPECT_TRUE(hr == STG_E_DOCFILECORRUPT || hr == S_OK) << cut << " " << std::hex << hr;
  }
  EXPECT_EQ(open(std::vector<char>(bytes.begin(), bytes.begin() + 512)), STG_E_DOCFILECORRUPT);

  // Header fields and every byte of the first sectors overwritten with hostile values.
  for (std::size_t at = 8; at < 1536; ++at) {
    for (char value : {'\xFF', '\x7F', '\x00'}) {
      std::vector<char> damaged = bytes;
      damaged[at] = value;
      const HRESULT hr = open(damaged);
      EXPECT_TRUE(hr == STG_E_DOCFILECORRUPT || hr == S_OK) << at << " " << std::hex << hr;
    }
  }
}

// Streams whose directory entries share one chain of sectors would each load the whole chain: a small
// hostile file could then claim any amount of memory. Streams together cannot hold more than the file.
// A path naming no regular file is refused before it is opened: a FIFO without a writer would block the
// open for ever, a folder or a device node is no compound file. A link to a compound file still opens.
TEST_F(StorageTest, PathsOfOtherKindsAreRefusedWithoutWaiting) {
  const std::string fifo = Path("pipe.fw");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = Path("folder.fw");
  std::filesystem::create_directory(folder);
  const std::string good = Path("good.fw");
  WriteWithGsf(good);
  const std::string link = Path("link.fw");
  std::filesystem::create_symlink(good, link);
  const struct {
    std::string path;
    HRESULT expected;
  } cases[] = {
      {fifo, STG_E_ACCESSDENIED}, {folder, STG_E_ACCESSDENIED}, {"/dev/null", STG_E_ACCESSDENIED}, {link, S_OK}};
  for (const auto& c : cases) {
    CComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(Wide(c.path).c_str(), nullptr, STGM_READ, nullptr, 0, &root), c.expected) << c.path;
    EXPECT_EQ(root.p != nullptr, SUCCEEDED(c.expected)) << c.path;
  }
}

TEST_F(StorageTest, StreamsSharingSectorsAreDamage) {
  const std::string path = Path("shared.fw");
  {
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    g_object_unref(sink);
    const std::vector<guint8> big(8192, 'x');
    for (const char* name : {"Big", "s1", "s2", "s3"}) {
      GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
      gsf_output_write(child, name[0] == 'B' ? big.size() : 10, big.data());
      gsf_output_close(child);
      g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
  }
  std::vector<char> bytes = ReadFile(path);
  // Directory entries: 128 bytes, the name in UTF-16 with its byte length at 64, the first sector at
  // 116 and the size at 120.
  auto entryOf = [&](const char* name) -> std::size_t {
    const std::u16string wide = Wide(name);
    for (std::size_t at = 512; at + 128 <= bytes.size(); at += 128) {
      if (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 64])) != (wide.size() + 1) * 2) continue;
      if (std::memcmp(&bytes[at], wide.data(), wide.size() * 2) == 0) return at;
    }
    ADD_FAILURE() << name;
    return 0;
  };
  const std::size_t source = entryOf("Big");
  ASSERT_NE(source, 0u);
  for (const char* name : {"s1", "s2", "s3"}) {
    const std::size_t entry = entryOf(name);
    ASSERT_NE(entry, 0u);
    std::memcpy(&bytes[entry + 116], &bytes[source + 116], 12);
  }
  ASSERT_LT(bytes.size(), 4 * 8192u);
  WriteFile(path, bytes);
  CComPtr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_READ, nullptr, 0, &root), STG_E_DOCFILECORRUPT);
  EXPECT_EQ(root.p, nullptr);
}

}  // namespace
