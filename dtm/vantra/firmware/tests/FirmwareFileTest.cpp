// The package readers over packages written by the test builder: the manifest key by key, the product
// name from the description, the choice among several entries, the completeness check, the read-me
// documents and the export of the description, and packages that are damaged or not packages at all.
#include <dirent.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/firmware/FirmwareFile.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::common::ScriptedMessagePresenter;
using korvel::testing::FirmwarePackageEntry;
using korvel::testing::FirmwarePackageVariant;
using korvel::testing::ReadFile;
using korvel::testing::TempFolder;
using korvel::testing::WriteFirmwarePackage;

std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }
std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

// The length sizes the buffer and the rewind comes before the read, so the result is the whole
// file wherever the caller left the position. Afterwards the position stands at the end of what
// was read.
std::string Content(CFile& file) {
  std::string text(static_cast<std::size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(text.data(), static_cast<UINT>(text.size()));
  return text;
}

// Gives back the archive's bytes, not its path. Each call writes the same readme.zip in the given
// folder, so only the returned string outlives the next call. Names go into the archive verbatim,
// which is how a test can plant an entry such as "../x.html".
std::string ZipArchive(const TempFolder& temp, const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string path = temp.File("readme.zip");
  // APPEND_STATUS_CREATE starts a new archive over whatever an earlier call left under that name,
  // so entries don't add up from call to call.
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
  }
  // Closing writes the archive's central directory at its end. The file must not be read back
  // before this, or the bytes would be an archive without a directory.
  zipClose(zip, nullptr);
  return ReadFile(path);
}

// Folders of the temporary folder whose names begin with `prefix`.
std::vector<std::string> TemporaryFolders(const std::string& prefix) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(korvel::system::TemporaryFolder().c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    // rfind with position 0 can match only at the start of the name, so this is a "begins with"
    // test that does not search the rest. The entry's type is not looked at, so a plain file with
    // such a name counts too.
    if (std::string(entry->d_name).rfind(prefix, 0) == 0) found.push_back(entry->d_name);
  }
  ::closedir(dir);
  return found;
}

// The user-interface side as a script: what was asked and shown, and the answers to give.
class ScriptedUserInterface : public CFirmwareFileUserInterface {
 public:
  // Construction installs the object as the current user interface and keeps the one that was
  // there; destruction puts that one back. Instances must therefore end in the reverse order of
  // their creation.
  ScriptedUserInterface() { m_pPrevious = SetFirmwareFileUserInterface(this); }
  ~ScriptedUserInterface() override { SetFirmwareFileUserInterface(m_pPrevious); }
  // A copy would carry the same m_pPrevious without having been installed, and its destructor
  // would take the original out of service early.
  ScriptedUserInterface(const ScriptedUserInterface&) = delete;
  ScriptedUserInterface& operator=(const ScriptedUserInterface&) = delete;

  bool ChooseFirmware(const std::u16string& packagePath, std::u16string& chosen) override {
    // The path is recorded before the answer is decided, so a cancelled question still shows up in
    // choosePaths.
    choosePaths.push_back(packagePath);
    // Sampled at the moment of the question, because by the time the test can look, the reader may
    // have opened the package again. Without a watched reader the flag is false.
    packageOpenWhileChoosing = watched != nullptr && watched->IsOpen();
    // An empty choice plays the Cancel button: false is returned and `chosen` is left as the
    // caller passed it.
    if (!choice) return false;
    chosen = *choice;
    return true;
  }
  bool ShowTextDocument(const std::u16string& name, CFile& file, const std::u16string& caption) override {
    // The content is copied during the call, since the file belongs to the caller and need not
    // live until the test compares it.
    shown.push_back({"text", Narrow(name), Content(file), Narrow(caption)});
    return true;
  }
  bool ShowHtmlDocument(const std::u16string& name, CFile& file, const std::u16string& caption) override {
    shown.push_back({"html", Narrow(name), Content(file), Narrow(caption)});
    return true;
  }
  bool ShowHtmlFile(const std::u16string& path, const std::u16string& caption) override {
    // The file has to be read now: it lies in an unpacking folder that the tests expect to be gone
    // once ShowReadMe has returned.
    shown.push_back({"html file", Narrow(path), ReadFile(Narrow(path)), Narrow(caption)});
    return true;
  }
  bool SelectFolder(const std::u16string& caption, const std::u16string& instruction, const std::u16string& start,
                    std::u16string& folder) override {
    // The three strings are joined with "|" so that one comparison covers caption, instruction and
    // start folder. The question is recorded even when the scripted answer is Cancel.
    folderQuestions.push_back(Narrow(caption) + "|" + Narrow(instruction) + "|" + Narrow(start));
    if (!folderAnswer) return false;
    folder = *folderAnswer;
    return true;
  }
  // waitDepth goes up and down and must end at 0 when the calls are paired; waits only goes up and
  // shows that a wait took place at all.
  void BeginWait() override { ++waitDepth, ++waits; }
  void EndWait() override { --waitDepth; }

  struct Shown {
    std::string kind, name, content, caption;
  };
  std::optional<std::u16string> choice;
  std::optional<std::u16string> folderAnswer;
  // Set by a test that wants to know whether this reader holds its package open while the user
  // chooses. Not owned; it must outlive the questions asked.
  const CFirmwareFile* watched = nullptr;
  std::vector<std::u16string> choosePaths;
  bool packageOpenWhileChoosing = false;
  std::vector<Shown> shown;
  std::vector<std::string> folderQuestions;
  int waitDepth = 0;
  int waits = 0;

 private:
  CFirmwareFileUserInterface* m_pPrevious;
};

// The presenter's requests reduced to their texts, in the order shown, so that a single comparison
// checks both the wording and the number of boxes.
std::vector<std::string> Texts(const ScriptedMessagePresenter& boxes) {
  std::vector<std::string> texts;
  for (const auto& request : boxes.Requests()) texts.push_back(Narrow(request.text));
  return texts;
}

// Shared setting of the package tests: a folder, recorded message boxes and the scripted user
// interface. Members are destroyed in reverse order, so the user interface is taken out first and
// the folder goes last.
class FirmwarePackageTest : public ::testing::Test {
 protected:
  // Without a name the package is always package.bin, so a second call in the same test overwrites
  // the first package. A test that needs both at once must name one of them.
  std::u16string Write(const std::vector<FirmwarePackageEntry>& entries, const std::string& name = "package.bin") {
    const std::string path = temp.File(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a string.
    EXPECT_TRUE(WriteFirmwarePackage(path, entries));
    return Wide(path);
  }
  // The vector type is spelled out so that the call selects the overload above. A bare braced
  // entry could be taken as a single entry again and lead back here.
  std::u16string Write(const FirmwarePackageEntry& entry) { return Write(std::vector<FirmwarePackageEntry>{entry}); }

  TempFolder temp;
  ScriptedMessagePresenter boxes;
  ScriptedUserInterface ui;
};

// Turns a wall-clock time into seconds in the time zone of the machine running the test. A
// manifest date such as "07.03.2012 14:05" carries no zone, so a fixed number would match in one
// zone only.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0: 7 March 2012 becomes tm_year 112, tm_mon 2,
  // tm_mday 7.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // A negative value lets mktime work out whether daylight saving time applied on that date. A 0
  // would shift summer dates by an hour in zones that have it.
  parts.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&parts));
}

// Apart from the two document lists set here, the expected values are the test builder's defaults.
// Changing a default there breaks this test, and also the export test, whose file name is built
// from the same version numbers.
TEST_F(FirmwarePackageTest, TheSummaryFillsEveryFieldOfTheRecord) {
  FirmwarePackageEntry entry;
  entry.docFiles = {"ReadMe.txt", "Manual.pdf"};
  entry.variousFiles = {"Notes.txt"};
  const std::u16string path = Write(entry);
  CVantraFirmwareFile file;
  ASSERT_TRUE(file.Open(path));
  CFirmwareInfo info;
  ASSERT_TRUE(file.ReadSummary(u"VantraFirmware1", &info));
  EXPECT_EQ(info.GetPackagePath(), path);
  EXPECT_EQ(info.GetFileStatus().m_szFullName, path);
  EXPECT_GT(info.GetFileStatus().m_size, 0u);
  EXPECT_EQ(info.GetStoragePath(), u"VantraFirmware1");
  EXPECT_EQ(info.GetDate(), LocalTime(2012, 3, 7, 14, 5));
  EXPECT_EQ(info.GetVisum(), u"QA");
  EXPECT_EQ(info.GetMeaning(), u"Release");
  EXPECT_EQ(info.GetSoftwareVersion(), 0x0150);
  EXPECT_EQ(info.GetHardwareVersion(), 0x6010);
  EXPECT_EQ(info.GetApplicationNumber(), 0);
  EXPECT_EQ(info.GetApplicationVersion(), 1);
  EXPECT_EQ(info.GetBaseVersion(), 0x0100);
  EXPECT_EQ(info.GetSampleNumber(), u"S-0001");
  EXPECT_EQ(info.GetMinGuiCompatibilityVersion(), 2);
  EXPECT_EQ(info.GetImageFiles(), std::vector<std::u16string>{u"VantraCode.msdc"});
  EXPECT_EQ(info.GetParameterFiles(), std::vector<std::u16string>{u"DeviceDescription.xdd"});
  EXPECT_EQ(info.GetDocFiles(), (std::vector<std::u16string>{u"ReadMe.txt", u"Manual.pdf"}));
  EXPECT_EQ(info.GetVariousFiles(), std::vector<std::u16string>{u"Notes.txt"});
  EXPECT_EQ(info.GetProductName(), u"Vantra");
  EXPECT_TRUE(info.IsValid());
  // A leading backslash names the same entry.
  CFirmwareInfo again;
  EXPECT_TRUE(file.ReadSummary(u"\\VantraFirmware1", &again));
  EXPECT_TRUE(again.IsSameVersion(info));
  // A missing record is refused while the package is open, and a good record is refused below once
  // the package is closed, so each precondition fails on its own.
  EXPECT_FALSE(file.ReadSummary(u"VantraFirmware1", nullptr));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.ReadSummary(u"VantraFirmware1", &again));
}

// One manifest line changed at a time: what the reading gives, and the words it keeps when it fails.
TEST_F(FirmwarePackageTest, ManifestKeysAreReadInOrderWithTheirOwnRules) {
  // The two version fields show how far the reading came before it stopped. A key read before
  // SoftwareVersion that fails leaves both at 0; one that fails after ApplicationVersion leaves
  // both filled.
  struct Case {
    const char* what;
    std::string from, to;  // a replacement in the manifest's text
    bool read;
    std::uint16_t softwareVersion;
    std::uint16_t applicationVersion;
  };
  // The numbers are hexadecimal with or without 0x, so "150" gives 0x0150 and not 150. More than
  // four digits fail. BaseVersion and MinGuiCompatibilityVersion may be absent. A missing
  // SampleNumber fails with 0x0150 and 1 already stored, so it is read after both versions,
  // whereas the date and the visum come before them.
  const Case cases[] = {
      {"0x prefix", "SoftwareVersion=0x0150", "SoftwareVersion=0x0150", true, 0x0150, 1},
      {"no prefix", "SoftwareVersion=0x0150", "SoftwareVersion=150", true, 0x0150, 1},
      {"leading zero", "SoftwareVersion=0x0150", "SoftwareVersion=0150", true, 0x0150, 1},
      {"five digits", "SoftwareVersion=0x0150", "SoftwareVersion=12345", false, 0, 0},
      {"not hex", "SoftwareVersion=0x0150", "SoftwareVersion=xyz", false, 0, 0},
      {"no sample number", "SampleNumber=S-0001\r\n", "", false, 0x0150, 1},
      {"no base version", "BaseVersion=0x0100\r\n", "", true, 0x0150, 1},
      {"no minimum GUI version", "MinGuiCompatibilityVersion=0x0002\r\n", "", true, 0x0150, 1},
      {"short date", "Date=07.03.2012 14:05", "Date=7.3.2012 14:05", false, 0, 0},
      {"no visum", "Visum=QA\r\n", "", false, 0, 0},
      {"no application version", "ApplicationVersion=0x0001\r\n", "", false, 0x0150, 0},
      {"no version section", "[Version]", "[Versions]", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirmwarePackageEntry entry;
    std::string manifest = korvel::testing::FirmwareManifest(entry);
    const auto at = manifest.find(c.from);
    // The text to replace must occur in the builder's manifest. If it did not, `at` would be npos
    // and the replace below would throw instead of naming the case.
    ASSERT_NE(at, std::string::npos);
    manifest.replace(at, c.from.size(), c.to);
    entry.manifest = manifest;
    CFirmwareFile file;
    ASSERT_TRUE(file.Open(Write(entry)));
    CFirmwareInfo info;
    EXPECT_EQ(file.ReadSummary(u"VantraFirmware1", &info), c.read);
    EXPECT_EQ(info.GetSoftwareVersion(), c.softwareVersion);
    EXPECT_EQ(info.GetApplicationVersion(), c.applicationVersion);
    if (c.read) {
      // The expected value follows from the changed text itself: a key that was taken out reads as
      // 0, and a key still present gives the builder's value. This is checked after a successful
      // reading only, as a failed one may have stopped before these keys.
      EXPECT_EQ(info.GetBaseVersion(), manifest.find("BaseVersion") == std::string::npos ? 0 : 0x0100);
      EXPECT_EQ(info.GetMinGuiCompatibilityVersion(), manifest.find("MinGui") == std::string::npos ? 0 : 2);
    }
    file.Close();
  }
}

TEST_F(FirmwarePackageTest, FileListsStartAtIndexZeroAndEndAtTheFirstGap) {
  FirmwarePackageEntry entry;
  std::string manifest = korvel::testing::FirmwareManifest(entry);
  // The 12 characters are "BinaryFile0=". Renumbering the only image to 1 makes the gap fall at
  // index 0, so the list comes out empty although an entry follows, and the summary still counts
  // as read.
  manifest.replace(manifest.find("BinaryFile0="), 12, "BinaryFile1=");
  // The 16 characters are the section line with its line end, so the new keys land directly inside
  // the section. Index 2 is absent: a and b are taken, and d at index 3 is never reached.
  manifest.replace(manifest.find("[VariousFiles]\r\n"), 16,
                   "[VariousFiles]\r\nVariousFile0=a\r\nVariousFile1=b\r\nVariousFile3=d\r\n");
  entry.manifest = manifest;
  CFirmwareFile file;
  ASSERT_TRUE(file.Open(Write(entry)));
  CFirmwareInfo info;
  ASSERT_TRUE(file.ReadSummary(u"VantraFirmware1", &info));
  EXPECT_TRUE(info.GetImageFiles().empty());
  EXPECT_EQ(info.GetVariousFiles(), (std::vector<std::u16string>{u"a", u"b"}));
  file.Close();
}

TEST_F(FirmwarePackageTest, TheProductNameComesFromTheDescriptionWithOrWithoutByteOrderMark) {
  struct Case {
    const char* what;
    FirmwarePackageEntry entry;
    bool read;
    const char16_t* productName;
  };
  FirmwarePackageEntry plain;
  FirmwarePackageEntry marked;
  marked.descriptionByteOrderMark = true;
  FirmwarePackageEntry none;
  // Leaves the description out of the package altogether, unlike the later case with an empty one.
  none.description = false;
  FirmwarePackageEntry noName;
  // Well-formed XML that has a DeviceIdentity but no product name in it, so the failure comes from
  // the lookup and not from parsing.
  noName.descriptionText =
      "<ProfileContainer><Profile><ProfileBody><DeviceIdentity/></ProfileBody></Profile></ProfileContainer>";
  FirmwarePackageEntry notXml;
  // Two elements are opened and neither is closed, so the parser has to reject the text.
  notXml.descriptionText = "<ProfileContainer><Profile>";
  FirmwarePackageEntry empty;
  empty.descriptionText = "";
  const Case cases[] = {{"plain", plain, true, u"Vantra"},    {"byte-order mark", marked, true, u"Vantra"},
                        {"no description", none, false, u""}, {"no product name", noName, false, u""},
                        {"cut XML", notXml, false, u""},      {"empty", empty, false, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVantraFirmwareFile file;
    ASSERT_TRUE(file.Open(Write(c.entry)));
    CFirmwareInfo info;
    // A failing description makes the whole summary fail, yet the record keeps what the manifest
    // gave. Callers can't take a filled record as a sign of success.
    EXPECT_EQ(file.ReadSummary(u"VantraFirmware1", &info), c.read);
    EXPECT_EQ(info.GetProductName(), c.productName);
    // The manifest was read either way.
    EXPECT_EQ(info.GetSoftwareVersion(), 0x0150);
    // The plain reader does not look at the description.
    CFirmwareInfo manifestOnly;
    // The qualified name calls the base version on the same open package. It succeeds in every
    // case, even without a description, which pins the failure above on the derived reader.
    EXPECT_TRUE(file.CFirmwareFile::ReadSummary(u"VantraFirmware1", &manifestOnly));
    file.Close();
  }
}

TEST_F(FirmwarePackageTest, ASummaryOnlyInASubStorageIsNotFound) {
  FirmwarePackageEntry entry;
  entry.name = "Outer";
  const std::u16string path = Write(entry);
  CFirmwareFile file;
  ASSERT_TRUE(file.Open(path));
  CFirmwareInfo info;
  EXPECT_TRUE(file.ReadSummary(u"Outer", &info));
  // Parameter is a storage that exists inside the entry, but it has no summary of its own. The
  // reader must not fall back to the one in the parent.
  EXPECT_FALSE(file.ReadSummary(u"Outer\\Parameter", &info));
  EXPECT_FALSE(file.ReadSummary(u"Missing", &info));
  file.Close();
}

TEST_F(FirmwarePackageTest, OpenRefusesWhatIsNoIntactPackageAndLeavesNothingOpen) {
  const std::u16string good = Write(FirmwarePackageEntry());
  // The bytes of an intact package are the source of the cut ones, so those differ from a good
  // package only in their length.
  const std::string bytes = ReadFile(Narrow(good));
  ASSERT_TRUE(WriteFirmwarePackage(temp.File("text.bin"), FirmwarePackageVariant::NotCompoundFile));
  // The cuts go from coarse to fine. 512 bytes are just the header of a compound file, with the
  // sectors it refers to absent; the last case lacks one single byte and must be refused all the
  // same.
  std::vector<std::pair<std::string, std::u16string>> bad = {
      {"missing", Wide(temp.File("missing.bin"))},
      {"not a compound file", Wide(temp.File("text.bin"))},
      {"empty", Wide(temp.Write("empty.bin", ""))},
      {"header only", Wide(temp.Write("header.bin", bytes.substr(0, 512)))},
      {"half", Wide(temp.Write("half.bin", bytes.substr(0, bytes.size() / 2)))},
      {"last byte cut", Wide(temp.Write("cut.bin", bytes.substr(0, bytes.size() - 1)))},
  };
  for (const auto& [what, path] : bad) {
    SCOPED_TRACE(what);
    CFirmwareFile file;
    // Opening a good package first gives the failing call something to close; with a fresh reader
    // the check below would hold trivially.
    ASSERT_TRUE(file.Open(good));
    // A failed open closes the one that was open before.
    EXPECT_FALSE(file.Open(path));
    EXPECT_FALSE(file.IsOpen());
    // The path is not a sign of an open package: after the failure it still names the last one
    // opened successfully. IsOpen is what tells.
    EXPECT_EQ(file.GetPackagePath(), good);
    CMemFile sink;
    EXPECT_FALSE(file.ReadFile(u"VantraFirmware1\\", u"Summary.txt", sink));
    // The failed open has already closed the file, so there is nothing left to close and the
    // result is false.
    EXPECT_FALSE(file.Close());
  }
  CFirmwareFile file;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Close());
  ASSERT_TRUE(file.Open(good));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetPackagePath(), good);
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
}

TEST_F(FirmwarePackageTest, ReadFileCopiesOneStreamAndFindStorageWalksDepthFirst) {
  FirmwarePackageEntry first;
  first.name = "Alpha";
  FirmwarePackageEntry second;
  second.name = "VantraFirmware1";
  second.documents = {{"ReadMe.txt", "read me\r\n"}};
  const std::u16string path = Write({first, second});
  CFirmwareFile file;
  // A closed reader answers with an empty path, the same answer as for a name that is not found.
  EXPECT_TRUE(file.FindStorage(u"Parameter").empty());
  ASSERT_TRUE(file.Open(path));
  CMemFile sink;
  ASSERT_TRUE(file.ReadFile(u"VantraFirmware1\\DocFiles\\", u"ReadMe.txt", sink));
  // ReadFile leaves the target at its beginning, so a caller can read on at once without seeking.
  EXPECT_EQ(sink.GetPosition(), 0u);
  EXPECT_EQ(Content(sink), "read me\r\n");
  CMemFile other;
  // Storage and stream names are matched without regard to case here, and the leading backslash is
  // optional. FindStorage below is stricter about case.
  EXPECT_TRUE(file.ReadFile(u"\\vantrafirmware1\\docfiles\\", u"readme.TXT", other));
  CMemFile missing;
  EXPECT_FALSE(file.ReadFile(u"VantraFirmware1\\DocFiles\\", u"Missing.txt", missing));
  EXPECT_FALSE(file.ReadFile(u"VantraFirmware1\\Nowhere\\", u"ReadMe.txt", missing));

  EXPECT_EQ(file.FindStorage(u"VantraFirmware1"), u"\\VantraFirmware1");
  // Both entries have a Parameter storage. The walk goes down into Alpha before it turns to
  // VantraFirmware1, so Alpha's is the one returned.
  EXPECT_EQ(file.FindStorage(u"Parameter"), u"\\Alpha\\Parameter");
  // The text looked for may span several levels and need not start at a separator:
  // "Firmware1\DocFiles" matches within "\VantraFirmware1\DocFiles". The result is the full path,
  // not the part asked for.
  EXPECT_EQ(file.FindStorage(u"Firmware1\\DocFiles"), u"\\VantraFirmware1\\DocFiles");
  EXPECT_TRUE(file.FindStorage(u"parameter").empty());  // with case
  EXPECT_TRUE(file.FindStorage(u"Nothing").empty());
  file.Close();
}

TEST_F(FirmwarePackageTest, OneFirmwareIsTakenAtOnceAndListingNarrowsToItsName) {
  FirmwarePackageEntry entry;
  const std::u16string path = Write(entry);
  CFirmwareFile file;
  std::u16string name;
  EXPECT_FALSE(file.SelectFirmware(&name, true));
  ASSERT_TRUE(file.Open(path));
  // Without a place for the name the call fails even though the package is open and has exactly
  // one entry.
  EXPECT_FALSE(file.SelectFirmware(nullptr, true));
  ASSERT_TRUE(file.SelectFirmware(&name, true));
  EXPECT_EQ(name, u"VantraFirmware1");
  EXPECT_EQ(file.GetCurrentFirmware(), u"VantraFirmware1");
  // With a single entry there is nothing to choose: the user interface is not asked, and the
  // package stays open throughout.
  EXPECT_TRUE(ui.choosePaths.empty());
  EXPECT_TRUE(file.IsOpen());
  // Three calls had messages switched on, and one box in total is expected from them.
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Error opening firmware file."});
  file.Close();

  // After the choice, only entries whose names begin with it are listed (without regard to case).
  FirmwarePackageEntry longer;
  longer.name = "vantrafirmware12";
  FirmwarePackageEntry other;
  other.name = "Other";
  // The same reader object is used again on purpose: its current firmware survives Close and the
  // next Open, and that is what narrows the listing. "Other" drops out, while the longer name in
  // lower case still begins with the choice.
  ASSERT_TRUE(file.Open(Write({entry, longer, other}, "three.bin")));
  std::vector<std::u16string> names;
  EXPECT_TRUE(file.ListFirmwares(names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"VantraFirmware1", u"vantrafirmware12"}));
  CFirmwareFile fresh;
  // A reader without an earlier choice lists everything, though the first reader still has the
  // same package open.
  ASSERT_TRUE(fresh.Open(Wide(temp.File("three.bin"))));
  names.clear();
  EXPECT_TRUE(fresh.ListFirmwares(names));
  // The order is not that of writing: "Other" was written last and is listed first.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Other", u"VantraFirmware1", u"vantrafirmware12"}));
  fresh.Close();
  file.Close();
}

TEST_F(FirmwarePackageTest, APackageWithoutFirmwareSaysSoOnlyWhenAsked) {
  const std::u16string path = Write(std::vector<FirmwarePackageEntry>{});
  for (const bool showErrors : {false, true}) {
    CFirmwareFile file;
    ASSERT_TRUE(file.Open(path));
    std::u16string name = u"untouched";
    EXPECT_FALSE(file.SelectFirmware(&name, showErrors));
    EXPECT_EQ(name, u"untouched");
    // Finding no firmware leaves the package open, unlike a cancelled choice among several, which
    // leaves it closed.
    EXPECT_TRUE(file.IsOpen());
    file.Close();
  }
  // One text for two rounds: the round with showErrors false stayed silent.
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"No firmware for this controller in tis firmware file."});
  EXPECT_EQ(boxes.Requests().front().Icon(), korvel::common::MB_ICONHAND);
}

TEST_F(FirmwarePackageTest, SeveralFirmwaresAreOfferedWithThePackageClosed) {
  FirmwarePackageEntry first;
  first.name = "VantraFirmware2";
  FirmwarePackageEntry second;
  second.name = "VantraFirmware10";
  const std::u16string path = Write({first, second});
  CFirmwareFile file;
  // Lets the scripted user interface note whether this reader was open at the time of the
  // question.
  ui.watched = &file;

  // Cancel: false, the package stays closed.
  ASSERT_TRUE(file.Open(path));
  std::u16string name = u"untouched";
  EXPECT_FALSE(file.SelectFirmware(&name, true));
  EXPECT_EQ(ui.choosePaths, std::vector<std::u16string>{path});
  EXPECT_FALSE(ui.packageOpenWhileChoosing);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(name, u"untouched");

  // OK: opened again at the same path, the choice current.
  ui.choice = u"VantraFirmware10";
  // The cancelled choice left the reader closed, so it has to be opened again before the second
  // attempt.
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.SelectFirmware(&name, true));
  EXPECT_EQ(name, u"VantraFirmware10");
  EXPECT_EQ(file.GetCurrentFirmware(), u"VantraFirmware10");
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetPackagePath(), path);
  CFirmwareInfo info;
  // Reading the summary proves that the package was really opened again, not merely that IsOpen
  // says so.
  EXPECT_TRUE(file.ReadSummary(name, &info));
  file.Close();

  // Without a user interface nobody can choose.
  SetFirmwareFileUserInterface(nullptr);
  CFirmwareFile other;
  ASSERT_TRUE(other.Open(path));
  // Without a user interface the outcome equals Cancel: false, and the package is closed.
  EXPECT_FALSE(other.SelectFirmware(&name, false));
  EXPECT_FALSE(other.IsOpen());
  // Puts the fixture's object back in place before the fixture itself is taken down.
  SetFirmwareFileUserInterface(&ui);
  // Cancel is not an error, so no box appears even though the calls above had messages on.
  EXPECT_TRUE(Texts(boxes).empty());
}

TEST_F(FirmwarePackageTest, TheCheckNamesTheFirstMandatoryFileThatIsNotListed) {
  struct Case {
    const char* what;
    std::vector<std::string> images, parameters, documents;
    const char16_t* path;
    bool complete;
    const char* message;  // shown with messages on; null for none
  };
  const std::vector<std::string> image{"VantraCode.msdc"}, description{"DeviceDescription.xdd"}, readMe{"ReadMe.txt"};
  // Image, description and read-me are tested in that order, so an entry that lists nothing is
  // reported by its image alone. File names are compared without case, and "readme_de.txt" will do
  // as a read-me. The entry's own name is compared with case, and that mismatch gives false with
  // no message at all.
  const Case cases[] = {
      {"complete", image, description, readMe, u"VantraFirmware1", true, nullptr},
      {"any letter case",
       {"vantracode.MSDC"},
       {"devicedescription.XDD"},
       {"readme_de.txt"},
       u"VantraFirmware1",
       true,
       nullptr},
      {"leading backslash", image, description, readMe, u"\\VantraFirmware1", true, nullptr},
      {"entry named in lower case", image, description, readMe, u"vantrafirmware1", false, nullptr},
      {"uncompressed image only",
       {"VantraCode.msd"},
       description,
       readMe,
       u"VantraFirmware1",
       false,
       "File 'VantraCode.msdc' is missing."},
      {"no description listed",
       image,
       {},
       readMe,
       u"VantraFirmware1",
       false,
       "File 'DeviceDescription.xdd' is missing."},
      {"manual only", image, description, {"Manual.pdf"}, u"VantraFirmware1", false, "File 'README' is missing."},
      {"nothing listed", {}, {}, {}, u"VantraFirmware1", false, "File 'VantraCode.msdc' is missing."},
      {"no such entry", image, description, readMe, u"VantraFirmware2", false, "Error reading firmware info."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirmwarePackageEntry entry;
    entry.binaryFiles = c.images;
    entry.parameterFiles = c.parameters;
    entry.docFiles = c.documents;
    CVantraFirmwareFile file;
    ASSERT_TRUE(file.Open(Write(entry)));
    for (const bool showMessages : {false, true}) {
      // A presenter for each round keeps the boxes of one round out of the next, so the expected
      // list is either empty or exactly one text.
      ScriptedMessagePresenter caseBoxes;
      EXPECT_EQ(file.CheckFirmware(c.path, showMessages), c.complete);
      const std::vector<std::string> expected =
          showMessages && c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{};
      EXPECT_EQ(Texts(caseBoxes), expected);
      if (!expected.empty()) {
        EXPECT_EQ(caseBoxes.Requests().front().Icon(), korvel::common::MB_ICONASTERISK);
      }
    }
    // Every wait that was begun has also ended, including on the paths where the check fails.
    EXPECT_EQ(ui.waitDepth, 0);
    file.Close();
  }
  // Without this, the zero depth above would also hold if no wait had ever begun.
  EXPECT_GT(ui.waits, 0);
  // The plain reader checks nothing.
  CFirmwareFile plain;
  ASSERT_TRUE(plain.Open(Write(FirmwarePackageEntry())));
  // The package is complete and the Vantra reader would accept it; the base class still answers
  // false.
  EXPECT_FALSE(plain.CheckFirmware(u"VantraFirmware1", true));
  EXPECT_FALSE(plain.ExportDeviceDescription(nullptr, true));
  plain.Close();
}

TEST_F(FirmwarePackageTest, TheReadMeIsShownInTheFirstFormFoundForTheLanguage) {
  TempFolder archives;
  // The page is neither the first entry nor at the top level, so showing it requires a search by
  // file type through the subfolders.
  const std::string zip = ZipArchive(archives, {{"docs/style.css", "body{}"}, {"docs/index.html", "<html>zip</html>"}});
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> documents;
    bool shown;
    const char* kind;
    const char* content;
  };
  // The order of preference is txt, html, htm, zip. In the first two cases the less preferred
  // document is listed first, so taking the first one stored would fail. The damaged archive is
  // cut in half, which loses the directory at its end.
  const Case cases[] = {
      {"text first", {{"ReadMe_en.html", "<p/>"}, {"ReadMe_en.txt", "text"}}, true, "text", "text"},
      {"html", {{"ReadMe_en.htm", "<i/>"}, {"ReadMe_en.html", "<p/>"}}, true, "html", "<p/>"},
      {"htm", {{"ReadMe_en.htm", "<i/>"}, {"ReadMe_de.txt", "deutsch"}}, true, "html", "<i/>"},
      {"zip", {{"ReadMe_en.zip", zip}}, true, "html file", "<html>zip</html>"},
      {"zip without html", {{"ReadMe_en.zip", ZipArchive(archives, {{"a.txt", "a"}})}}, false, nullptr, nullptr},
      {"zip that escapes", {{"ReadMe_en.zip", ZipArchive(archives, {{"../x.html", "<p/>"}})}}, false, nullptr, nullptr},
      {"damaged zip", {{"ReadMe_en.zip", zip.substr(0, zip.size() / 2)}}, false, nullptr, nullptr},
      {"other language only", {{"ReadMe_de.txt", "deutsch"}}, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.shown.clear();
    FirmwarePackageEntry entry;
    entry.documents = c.documents;
    CVantraFirmwareFile file;
    // Asked before the package is open, so the answer is false. It stands ahead of caseBoxes, so
    // any box from it would not count in the comparison below.
    EXPECT_FALSE(file.ShowReadMe(u"VantraFirmware1", u"en", u"Read me"));
    ASSERT_TRUE(file.Open(Write(entry)));
    ScriptedMessagePresenter caseBoxes;
    EXPECT_EQ(file.ShowReadMe(u"VantraFirmware1", u"en", u"Read me"), c.shown);
    if (c.kind != nullptr) {
      // ASSERT because the lines below index the first element, which must exist.
      ASSERT_EQ(ui.shown.size(), 1u);
      EXPECT_EQ(ui.shown[0].kind, c.kind);
      EXPECT_EQ(ui.shown[0].content, c.content);
      EXPECT_EQ(ui.shown[0].caption, "Read me");
    } else {
      EXPECT_TRUE(ui.shown.empty());
    }
    // A box is shown only when no document exists for the language. An archive that exists but
    // can't be used gives false without one.
    const bool missing = std::string(c.what) == "other language only";
    EXPECT_EQ(Texts(caseBoxes),
              missing ? std::vector<std::string>{"The file 'ReadMe' does not exist."} : std::vector<std::string>{});
    // The unpacking folder is gone whatever happened.
    EXPECT_TRUE(TemporaryFolders("ReadMe_en_").empty());
    file.Close();
  }
  // A language code that would climb out of the temporary folder names a folder inside it (element names
  // lose their separators, so the stream is "ReadMe_..x.zip").
  FirmwarePackageEntry entry;
  entry.documents = {{"ReadMe_..x.zip", zip}};
  CVantraFirmwareFile file;
  ASSERT_TRUE(file.Open(Write(entry)));
  ui.shown.clear();
  EXPECT_TRUE(file.ShowReadMe(u"VantraFirmware1", u"/../x", u"Read me"));
  ASSERT_EQ(ui.shown.size(), 1u);
  // Each slash of "/../x" becomes an underscore, giving "_.._x"; with "ReadMe_" before and "_"
  // after it the folder is "ReadMe__.._x_" plus a varying rest. The search from position 0 proves
  // that it lies directly in the temporary folder.
  EXPECT_EQ(ui.shown[0].name.rfind(korvel::system::TemporaryFolder() + "/ReadMe__.._x_", 0), 0u) << ui.shown[0].name;
  file.Close();
}

TEST_F(FirmwarePackageTest, TheDescriptionIsExportedUnchangedUnderItsVersionName) {
  const std::u16string path = Write(FirmwarePackageEntry());
  CVantraFirmwareFile reader;
  ASSERT_TRUE(reader.Open(path));
  CFirmwareInfo info;
  ASSERT_TRUE(reader.ReadSummary(u"VantraFirmware1", &info));
  // The export needs the record only: it takes the package path from there and opens the file
  // itself, so no reader has to stay open.
  reader.Close();

  TempFolder target;
  // The name is built from the record as four hexadecimal digits each: software version 0x0150,
  // hardware version 0x6010, application number 0, application version 1.
  const std::string expected = target.File("DeviceDescription_0150h_6010h_0000h_0001h.xdd");
  // The chosen folder may come with no separator at its end, with a slash or with a backslash; all
  // three must lead to the same file.
  for (const std::string& answer : {target.Path(), target.Path() + "/", target.Path() + "\\"}) {
    SCOPED_TRACE(answer);
    // Puts a file under the target name before each export, so that success also means replacing
    // what was there.
    target.Write("DeviceDescription_0150h_6010h_0000h_0001h.xdd", "an older, longer export of something else");
    ui.folderAnswer = Wide(answer);
    ScriptedMessagePresenter caseBoxes;
    CVantraFirmwareFile file;
    EXPECT_TRUE(file.ExportDeviceDescription(&info, true));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile(expected), korvel::testing::ReferenceDeviceDescription());
    EXPECT_EQ(Texts(caseBoxes), std::vector<std::string>{"XML file successfully exported."});
  }
  // The chooser starts in the package's folder.
  ASSERT_FALSE(ui.folderQuestions.empty());
  EXPECT_EQ(ui.folderQuestions.front(), "Select directory|Select directory for XML File Export!|" + temp.Path() + "/");

  // Cancel: nothing written, nothing said.
  ui.folderAnswer.reset();
  {
    ScriptedMessagePresenter caseBoxes;
    CVantraFirmwareFile file;
    // With folderAnswer empty, SelectFolder returns false. That counts as the user's decision, so
    // no box appears although messages are on; the missing record below is treated as quietly.
    EXPECT_FALSE(file.ExportDeviceDescription(&info, true));
    EXPECT_FALSE(file.ExportDeviceDescription(nullptr, true));
    EXPECT_TRUE(Texts(caseBoxes).empty());
  }
  // A package that has gone, or a folder that does not exist: the failure box, when asked for.
  CFirmwareInfo gone = info;
  // Changed in a copy, since the second failure needs a record whose package still exists.
  gone.SetPackagePath(Wide(temp.File("gone.bin")));
  const std::pair<const CFirmwareInfo*, std::string> failures[] = {{&gone, target.Path()},
                                                                   {&info, target.File("no/such/folder")}};
  for (const auto& [record, folder] : failures) {
    ui.folderAnswer = Wide(folder);
    ScriptedMessagePresenter caseBoxes;
    CVantraFirmwareFile file;
    EXPECT_FALSE(file.ExportDeviceDescription(record, false));
    EXPECT_TRUE(Texts(caseBoxes).empty());
    // The second call repeats the first with messages on, so the single box recorded afterwards
    // can only come from this one.
    EXPECT_FALSE(file.ExportDeviceDescription(record, true));
    EXPECT_EQ(Texts(caseBoxes), std::vector<std::string>{"XML file export failed."});
    EXPECT_EQ(caseBoxes.Requests().front().Icon(), korvel::common::MB_ICONHAND);
  }
}

TEST(ReadMemoryFileText, GivesTheWholeFileZeroTerminatedAndSkipsAByteOrderMark) {
  struct Case {
    std::string bytes;
    std::size_t start;
  };
  // Only a complete three-byte mark is skipped: the first two bytes alone count as text, with
  // start 0. For a file holding nothing but the mark, start is 3, the index of the closing zero,
  // so the text is empty.
  const Case cases[] = {{"<a/>", 0}, {"\xEF\xBB\xBF<a/>", 3}, {"\xEF\xBB", 0}, {"", 0}, {"\xEF\xBB\xBF", 3}};
  for (const Case& c : cases) {
    CMemFile file(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size());
    // Leaves the position at the end, so the function has to go back to the beginning by itself.
    file.Seek(0, CFile::end);
    // The old content and the 99 below must both be replaced; a function that appended, or left
    // start alone when there is no mark, would be noticed.
    std::vector<char> text{'x'};
    std::size_t start = 99;
    ASSERT_TRUE(ReadMemoryFileText(&file, text, start));
    // The mark stays in the buffer, and start merely points past it. "<a/>" with a mark is 7
    // bytes, so the buffer holds 8 characters and the text begins at 3.
    ASSERT_EQ(text.size(), c.bytes.size() + 1);
    EXPECT_EQ(std::string(text.data(), c.bytes.size()), c.bytes);
    EXPECT_EQ(text.back(), '\0');
    EXPECT_EQ(start, c.start);
  }
  std::vector<char> text;
  std::size_t start = 0;
  EXPECT_FALSE(ReadMemoryFileText(nullptr, text, start));
}

}  // namespace
