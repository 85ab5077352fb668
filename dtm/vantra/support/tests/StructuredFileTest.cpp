// Firmware packages as compound files: storages found by prefix, streams listed and copied, and damaged
// files refused. The package is written here through the storage layer.
#include "dtm/vantra/support/StructuredFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::com::CComPtr;
using korvel::testing::ReadFile;
using korvel::testing::TempFolder;

std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }

void AddStream(IStorage* storage, const char16_t* name, const std::string& content) {
  CComPtr<IStream> stream;
  ASSERT_EQ(storage->CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
  ULONG written = 0;
  if (!content.empty()) {
    ASSERT_EQ(stream->Write(content.data(), static_cast<ULONG>(content.size()), &written), S_OK);
  }
}

CComPtr<IStorage> AddStorage(IStorage* parent, const char16_t* name) {
  CComPtr<IStorage> storage;
  EXPECT_EQ(parent->CreateStorage(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &storage), S_OK);
  return storage;
}

// VantraFirmware1 (Summary.txt, Parameter with streams of 0, 100 and 101 bytes), vantrafirmware2, Other.
std::string MakePackage(const TempFolder& temp) {
  const std::string path = temp.File("package.cfb");
  CComPtr<IStorage> root;
  EXPECT_EQ(StgCreateDocfile(Wide(path).c_str(), STGM_READWRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  {
    CComPtr<IStorage> first = AddStorage(root, u"VantraFirmware1");
    AddStream(first, u"Summary.txt", "[Header]\r\nVisum=ABC\r\n");
    CComPtr<IStorage> parameter = AddStorage(first, u"Parameter");
    AddStream(parameter, u"Empty", "");
    AddStream(parameter, u"Hundred", std::string(100, 'h'));
    AddStream(parameter, u"HundredOne", std::string(101, 'o'));
    CComPtr<IStorage> second = AddStorage(root, u"vantrafirmware2");
    AddStream(second, u"SUMMARY.TXT", "second");
    CComPtr<IStorage> other = AddStorage(root, u"Other");
    AddStorage(other, u"VantraFirmware3");
  }
  AddStream(root, u"Top", "top");
  root->Commit(0);
  return path;
}

TEST(StructuredFile, FindsStoragesAndStreams) {
  TempFolder temp;
  const std::string path = MakePackage(temp);
  CStructuredFile file;
  ASSERT_TRUE(file.Open(Wide(path), 0));
  EXPECT_EQ(file.GetFilePath(), Wide(path));

  std::vector<std::u16string> found;
  ASSERT_TRUE(file.FindStorages(u"Root", u"VantraFirmware", found));
  EXPECT_EQ(found, (std::vector<std::u16string>{u"Root\\VantraFirmware1", u"Root\\vantrafirmware2"}));

  found.clear();
  ASSERT_TRUE(file.FindStoragesDeep(u"Root", u"vantra", found, true));
  EXPECT_EQ(found,
            (std::vector<std::u16string>{u"\\VantraFirmware1", u"\\vantrafirmware2", u"\\Other\\VantraFirmware3"}));

  found.clear();
  ASSERT_TRUE(file.FindStreams(u"Root\\VantraFirmware1\\Parameter", u"", found, false));
  EXPECT_EQ(found, (std::vector<std::u16string>{u"Root\\VantraFirmware1\\Parameter\\Empty",
                                                u"Root\\VantraFirmware1\\Parameter\\Hundred",
                                                u"Root\\VantraFirmware1\\Parameter\\HundredOne"}));

  found.clear();
  ASSERT_TRUE(file.FindStreams(u"Root", u"summary.txt", found, true));
  EXPECT_EQ(found, (std::vector<std::u16string>{u"Root\\VantraFirmware1\\Summary.txt",
                                                u"Root\\vantrafirmware2\\SUMMARY.TXT"}));

  // With or without "Root\" and a trailing backslash, the same storage.
  for (const char16_t* storagePath : {u"Root\\VantraFirmware1", u"VantraFirmware1", u"VantraFirmware1\\",
                                      u"Root\\VantraFirmware1\\", u"Root\\Vantra:Firmware1"}) {
    EXPECT_TRUE(file.OpenStoragePath(storagePath)) << korvel::text::Utf16ToUtf8(storagePath);
  }
  EXPECT_TRUE(file.OpenStoragePath(u""));
  EXPECT_FALSE(file.OpenStoragePath(u"Root\\Missing"));
  found.clear();
  EXPECT_FALSE(file.FindStreams(u"Root\\Missing", u"", found, false));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(file.FindStorages(u"Root", u"", found));
}

TEST(StructuredFile, CopiesStreams) {
  TempFolder temp;
  const std::string path = MakePackage(temp);
  CStructuredFile file;
  ASSERT_TRUE(file.Open(Wide(path), 0));
  struct Case {
    const char16_t* name;
    std::string content;
  };
  for (const Case& c :
       {Case{u"Empty", ""}, Case{u"Hundred", std::string(100, 'h')}, Case{u"HundredOne", std::string(101, 'o')}}) {
    CMemFile sink;
    ASSERT_TRUE(file.ReadStream(u"Root\\VantraFirmware1\\Parameter", c.name, sink));
    EXPECT_EQ(sink.GetPosition(), 0u);  // ready to be read
    const auto bytes = sink.GetData();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
  }
  CMemFile sink;
  EXPECT_FALSE(file.ReadStream(u"Root\\VantraFirmware1\\Parameter", u"Missing", sink));
  EXPECT_FALSE(file.ReadStream(u"Root\\Missing", u"Hundred", sink));

  const std::string target = temp.File("summary.txt");
  ASSERT_TRUE(file.ExtractStreamToFile(u"Root\\VantraFirmware1", u"Summary.txt", Wide(target)));
  EXPECT_EQ(ReadFile(target), "[Header]\r\nVisum=ABC\r\n");
  EXPECT_FALSE(file.ExtractStreamToFile(u"Root\\VantraFirmware1", u"Missing", Wide(target)));
  EXPECT_EQ(ReadFile(target), "[Header]\r\nVisum=ABC\r\n");  // the file from before stays
  EXPECT_FALSE(file.ExtractStreamToFile(u"Root\\VantraFirmware1", u"Summary.txt", Wide(temp.File("no/such/x"))));
  file.Close();
  EXPECT_FALSE(file.ExtractStreamToFile(u"Root\\VantraFirmware1", u"Summary.txt", Wide(target)));
}

TEST(StructuredFile, ReadWriteModeKeepsTheFile) {
  TempFolder temp;
  const std::string path = MakePackage(temp);
  const std::string before = ReadFile(path);
  CStructuredFile file;
  ASSERT_TRUE(file.Open(Wide(path), 2));
  std::vector<std::u16string> found;
  ASSERT_TRUE(file.FindStorages(u"Root", u"", found));
  EXPECT_EQ(found.size(), 3u);
  ASSERT_TRUE(file.Close());
  ASSERT_TRUE(file.Open(Wide(path), 0));
  CMemFile sink;
  EXPECT_TRUE(file.ReadStream(u"Root", u"Top", sink));
  EXPECT_EQ(ReadFile(path).size(), before.size());
}

TEST(StructuredFile, DamagedFilesFailCleanly) {
  TempFolder temp;
  const std::string good = ReadFile(MakePackage(temp));
  std::vector<std::string> damaged = {"", "not a compound file", good.substr(0, 512), good.substr(0, good.size() / 2)};
  std::string garbled = good;
  for (std::size_t i = 512; i < garbled.size(); i += 61) garbled[i] = static_cast<char>(garbled[i] ^ 0xA5);
  damaged.push_back(garbled);
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    const std::string path = temp.Write("damaged" + std::to_string(i) + ".cfb", damaged[i]);
    CStructuredFile file;
    if (!file.Open(Wide(path), 0)) continue;  // refused at once: the normal case
    // Whatever opens must still answer every walk without crashing.
    std::vector<std::u16string> found;
    (void)file.FindStreams(u"Root", u"", found, true);
    CMemFile sink;
    (void)file.ReadStream(u"Root\\VantraFirmware1\\Parameter", u"Hundred", sink);
    file.Close();
  }
  CStructuredFile file;
  EXPECT_FALSE(file.Open(Wide(temp.File("missing.cfb")), 0));
  EXPECT_FALSE(file.Open(Wide(temp.Write("damaged-header.cfb", good.substr(0, 100))), 0));
}

}  // namespace
