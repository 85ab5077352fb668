// The firmware record: versions compared word by word, the clear that keeps what names the entry, a copy
// that carries every field, and the package file's change seen through its modification time.
#include "dtm/vantra/support/FirmwareInfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::TempFolder;

// Exercises the firmware record from two builders: Versions makes one with nothing but the four
// version words, FullRecord starts from that and fills the other fields. The comparison, clear and
// copy tests use these two, while the file test works on a real file in a temporary folder. There
// SetModificationTime pins the time, so that a change does not depend on how finely the file
// system keeps time. Versions takes plain unsigned values so that tests can pass more than 16
// bits.
CFirmwareInfo Versions(unsigned sw, unsigned hw, unsigned an, unsigned av) {
  return CFirmwareInfo::OfVersions(sw, hw, an, av);
}

// The versions equal those of the base record in the comparison test, which relies on that to show
// that the remaining fields do not count. The values are not zero or empty, apart from one version
// word, so a field that is cleared or lost in a copy can be told from one that was kept.
CFirmwareInfo FullRecord() {
  CFirmwareInfo info = Versions(0x0150, 0x6010, 0, 1);
  info.SetPackagePath(u"/packages/a.bin");
  info.SetAuxiliaryText(u"aux");
  info.SetFlags(7);
  info.SetProductName(u"Vantra");
  info.SetStoragePath(u"VantraFirmware1");
  info.SetMeaning(u"Release");
  info.SetSampleNumber(u"S1");
  info.SetVisum(u"QA");
  info.SetImageFiles({u"VantraCode.msdc"});
  info.SetDocFiles({u"ReadMe.txt"});
  info.SetParameterFiles({u"DeviceDescription.xdd"});
  info.SetVariousFiles({u"Notes.txt"});
  info.SetDate(1331129100);
  info.SetBaseVersion(0x0100);
  info.SetMinGuiCompatibilityVersion(2);
  return info;
}

void SetModificationTime(const std::string& path, time_t seconds) {
  // The first entry is the access time, the second the modification time; both are set to a whole
  // second.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // A failing ASSERT leaves just this helper; the calling test goes on with that failure recorded.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FirmwareInfo, VersionsAreComparedWordByWordAndAnyNonZeroWordMakesItValid) {
  const CFirmwareInfo base = Versions(0x0150, 0x6010, 0, 1);
  struct Case {
    CFirmwareInfo other;
    bool same;
  };
  // After the equal row, each row changes exactly one of the four words, so a word left out of the
  // comparison makes its row fail.
  const Case cases[] = {
      {Versions(0x0150, 0x6010, 0, 1), true},  {Versions(0x0151, 0x6010, 0, 1), false},
      {Versions(0x0150, 0x6011, 0, 1), false}, {Versions(0x0150, 0x6010, 1, 1), false},
      {Versions(0x0150, 0x6010, 0, 2), false},
  };
  for (const Case& c : cases) EXPECT_EQ(base.IsSameVersion(c.other), c.same);
  // Paths, texts and base versions take no part.
  CFirmwareInfo full = FullRecord();
  EXPECT_TRUE(full.IsSameVersion(base));
  EXPECT_TRUE(full.IsSameVersion(full));

  EXPECT_FALSE(CFirmwareInfo().IsValid());
  EXPECT_TRUE(Versions(0, 0, 0, 1).IsValid());
  EXPECT_TRUE(Versions(1, 0, 0, 0).IsValid());
  // Only the low 16 bits are kept.
  EXPECT_EQ(Versions(0x12345, 0x10000, 0x1FFFF, 0x20001).GetSoftwareVersion(), 0x2345);
  // Each word is cut to 16 bits before the check: 0x10000 becomes 0, so this record is as invalid
  // as an empty one.
  EXPECT_FALSE(Versions(0x10000, 0x10000, 0x10000, 0x10000).IsValid());
}

TEST(FirmwareInfo, ClearZeroesTheWordsAndPathButKeepsWhatNamesTheEntry) {
  CFirmwareInfo info = FullRecord();
  info.Clear();
  EXPECT_FALSE(info.IsValid());
  EXPECT_EQ(info.GetBaseVersion(), 0);
  EXPECT_EQ(info.GetMinGuiCompatibilityVersion(), 0);
  EXPECT_TRUE(info.GetPackagePath().empty());
  EXPECT_TRUE(info.GetAuxiliaryText().empty());
  EXPECT_EQ(info.GetFlags(), 0u);
  // From here on come the fields that must survive Clear, with the values FullRecord gave them.
  EXPECT_EQ(info.GetStoragePath(), u"VantraFirmware1");
  EXPECT_EQ(info.GetProductName(), u"Vantra");
  EXPECT_EQ(info.GetImageFiles().size(), 1u);
  EXPECT_EQ(info.GetDate(), 1331129100);

  // Assignment to an existing record is tested here, compared with a second, separately built one.
  CFirmwareInfo copy;
  copy = FullRecord();
  EXPECT_TRUE(copy == FullRecord());
}

TEST(FirmwareInfo, FamilyStoragePathsFollowTypeAndVariant) {
  CFirmwareInfo info;
  info.SetStoragePath(u"Root");
  struct Case {
    int type;
    int variant;
    const char16_t* path;
  };
  // The family folder is appended to the stored path with a backslash. The variant matters for
  // types 4 and 5: type 4 gets its folder with 2 but not with 4, type 5 with 3 but not with 2. A
  // pair without a folder of its own gives back the stored path unchanged.
  const Case cases[] = {{2, 0, u"Root\\TovixFirmware1"},
                        {3, 9, u"Root\\Tovix2Firmware1"},
                        {4, 2, u"Root\\LirakFirmware1"},
                        {5, 3, u"Root\\Lirak2Firmware1"},
                        {4, 4, u"Root"},
                        {5, 2, u"Root"},
                        {1, 0, u"Root"},
                        {8, 2, u"Root"}};
  for (const Case& c : cases) EXPECT_EQ(info.GetFamilyStoragePath(c.type, c.variant), c.path) << c.type << c.variant;
}

TEST(FirmwareInfo, APackageCountsAsChangedOnlyWhileItExistsWithAnotherModificationTime) {
  TempFolder temp;
  const std::string path = temp.Write("package.bin", "first");
  SetModificationTime(path, 1000000);
  CFirmwareInfo info;
  EXPECT_FALSE(info.HasFileChanged());  // no package path
  info.SetFileStatus(korvel::text::Utf8ToUtf16(path));
  EXPECT_EQ(info.GetPackagePath(), korvel::text::Utf8ToUtf16(path));
  EXPECT_EQ(info.GetFileStatus().m_size, 5u);
  // The time is held in nanoseconds: 1,000,000 seconds are 10^15, which needs the 64-bit type on
  // the first factor.
  EXPECT_EQ(info.GetFileStatus().m_mtime, std::int64_t{1000000} * 1000000000);
  EXPECT_FALSE(info.HasFileChanged());

  temp.Write("package.bin", "rewritten");
  // One second later than recorded. It is set after the write, because writing would put the
  // current time there.
  SetModificationTime(path, 1000001);
  EXPECT_TRUE(info.HasFileChanged());

  std::remove(path.c_str());
  // A missing file does not count as changed, although its last known time differed from the
  // recorded one.
  EXPECT_FALSE(info.HasFileChanged());
  // A path that cannot be queried keeps the status recorded before.
  info.SetFileStatus(korvel::text::Utf8ToUtf16(path));
  EXPECT_EQ(info.GetPackagePath(), korvel::text::Utf8ToUtf16(path));
  // Still the 5 bytes of "first", not the 9 of "rewritten": the second write was never recorded,
  // and the file was gone at the last call.
  EXPECT_EQ(info.GetFileStatus().m_size, 5u);
}

}  // namespace
