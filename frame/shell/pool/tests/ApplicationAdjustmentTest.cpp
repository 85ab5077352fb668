// The frame's firmware file pool over packages written by the package builder: the pool operations with
// their edge cases, the settings fragment with malformed input, the installation scan over a folder tree
// (default setting, plain folder, Skip, directory links) and the exchange with a device item's DTM.
#include "frame/shell/pool/ApplicationAdjustment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "common/XmlReader.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::frame::CApplicationAdjustment;
using korvel::frame::CFirmwareScanFinder;
using korvel::frame::FirmwareVersionWords;
using korvel::frame::IFirmwareDeviceItem;
using korvel::testing::FirmwarePackageEntry;
using korvel::testing::FirmwarePackageVariant;

std::u16string Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text)); }
std::string Narrow(const std::u16string& text) { return WideToUtf8(CStdStr<WCHAR>(text)); }

// Builds a package entry from the four version words and leaves the other fields at the builder's
// defaults. The default name belongs to the family that the installation scan accepts; a test that
// needs another family passes its own name, as the scan test does with "TovixFirmware1".
FirmwarePackageEntry Entry(FirmwareVersionWords words, const std::string& name = "VantraFirmware1") {
  FirmwarePackageEntry entry;
  entry.name = name;
  entry.softwareVersion = words.softwareVersion;
  entry.hardwareVersion = words.hardwareVersion;
  entry.applicationNumber = words.applicationNumber;
  entry.applicationVersion = words.applicationVersion;
  return entry;
}

// Collects a record's words so that tests can compare them in one expectation. The initialisation
// is positional: software, hardware, application number, application version. That order has to
// match the members of the struct and the constants kA to kD.
FirmwareVersionWords Words(const CFirmwareInfo& info) {
  return {info.GetSoftwareVersion(), info.GetHardwareVersion(), info.GetApplicationNumber(),
          info.GetApplicationVersion()};
}

// A folder of packages; every path is made below the temporary folder.
struct Packages {
  korvel::testing::TempFolder temp;

  // Creates the parent folders first, so names such as "pool/c.bin" work without preparation. A
  // failed write is recorded as a non-fatal failure and the path is still returned, so the test
  // goes on and may report follow-up failures.
  std::u16string Write(const std::string& name, const std::vector<FirmwarePackageEntry>& entries) const {
    const std::string path = temp.File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, entries)) << path;
    return Wide(path);
  }
  std::u16string Write(const std::string& name, FirmwareVersionWords words) const {
    return Write(name, {Entry(words)});
  }
  // Gives the path below the temporary folder without creating anything there. Tests use it to
  // name files that are meant to be missing, or that are made later by other means.
  std::u16string Path(const std::string& name) const { return Wide(temp.File(name)); }
};

// The words of every record, in pool order.
std::vector<FirmwareVersionWords> PoolWords(const CApplicationAdjustment& pool) {
  std::vector<FirmwareVersionWords> words;
  for (const auto& record : pool.GetRecords()) words.push_back(Words(*record));
  return words;
}

// kA and kB share hardware version 0x6010 and differ in the other words, while kC has 0x7020 to
// itself. The counting test depends on this: two records for 0x6010 and one for 0x7020. As whole
// sets the four constants differ, so their records never replace each other in a pool.
constexpr FirmwareVersionWords kA{0x0150, 0x6010, 0x0000, 0x0001};
constexpr FirmwareVersionWords kB{0x0151, 0x6010, 0x0002, 0x0003};
constexpr FirmwareVersionWords kC{0x3100, 0x7020, 0x0001, 0x0100};
constexpr FirmwareVersionWords kD{0x0102, 0x0003, 0x0001, 0x0100};

// A true result does not mean that a record was added: the pool also returns true for a package it
// cannot read. Tests therefore check the records after calling this.
bool Add(CApplicationAdjustment& pool, FirmwareVersionWords w, const std::u16string& path) {
  return pool.AddVersionFile(w.softwareVersion, w.hardwareVersion, w.applicationNumber, w.applicationVersion, path);
}

// Looks a record up by all four words. On failure the pool leaves `path` as it was, which the test
// of the empty pool checks with a marker text.
bool GetFile(CApplicationAdjustment& pool, FirmwareVersionWords w, std::u16string& path) {
  return pool.GetVersionFile(w.softwareVersion, w.hardwareVersion, w.applicationNumber, w.applicationVersion, path);
}

// --- pool operations ---------------------------------------------------------------------------------------

TEST(FirmwarePool, AnEmptyPoolHasNothingToGiveOrWrite) {
  CApplicationAdjustment pool;
  // Starts at a value no count can have, so the check for 0 proves that the pool wrote the result.
  int count = -1;
  EXPECT_TRUE(pool.CountFirmwareFiles(0x6010, count));
  EXPECT_EQ(count, 0);
  std::u16string path = u"untouched";
  EXPECT_FALSE(pool.GetFirmwareFile(0x6010, 0, path));
  EXPECT_FALSE(GetFile(pool, kA, path));
  EXPECT_EQ(path, u"untouched");
  EXPECT_FALSE(
      pool.DeleteVersionFile(kA.softwareVersion, kA.hardwareVersion, kA.applicationNumber, kA.applicationVersion));
  EXPECT_FALSE(pool.UpdateVersionFile(kA.softwareVersion, kA.hardwareVersion, kA.applicationNumber,
                                      kA.applicationVersion, u"/x.bin"));
  // Filled beforehand to show that the pool replaces the content of the vector. If it merely
  // appended, an empty pool would leave 1 and 2 in place.
  std::vector<std::uint16_t> hardware{1, 2};
  EXPECT_TRUE(pool.GetHardwareVersions(hardware));
  EXPECT_TRUE(hardware.empty());

  // Saving an empty pool succeeds but adds no element below the container, not even an empty
  // "RegisteredFirmware".
  CXmlReader settings;
  ASSERT_TRUE(settings.AddElement(u"Container"));
  EXPECT_TRUE(pool.Save(settings));
  EXPECT_EQ(settings.CountChildElements(), 0);
}

TEST(FirmwarePool, ARegisteredPackageCarriesItsOwnWords) {
  Packages packages;
  const std::u16string path = packages.Write("one.bin", kA);
  CApplicationAdjustment pool;
  // Registered for other words: the record has the package's words, the words passed find nothing.
  EXPECT_TRUE(Add(pool, kC, path));
  EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kA});
  std::u16string found;
  EXPECT_FALSE(GetFile(pool, kC, found));
  ASSERT_TRUE(GetFile(pool, kA, found));
  EXPECT_EQ(found, path);
  // Refers to the record inside the pool, so it may be used only while the pool is not changed.
  const CFirmwareInfo& record = *pool.GetRecords().front();
  // The storage path of the record is the name the package builder gave the firmware entry, here
  // the default name of Entry().
  EXPECT_EQ(record.GetStoragePath(), u"VantraFirmware1");
  EXPECT_FALSE(record.GetProductName().empty());
  EXPECT_EQ(record.GetFileStatus().m_size, std::filesystem::file_size(Narrow(path)));
}

TEST(FirmwarePool, ThePackageRegisteredFirstKeepsItsWords) {
  Packages packages;
  // Both packages carry kA, so the pool can tell them apart only by path. That makes the path
  // returned for kA show which registration took effect last.
  const std::u16string first = packages.Write("first.bin", kA);
  const std::u16string second = packages.Write("second.bin", kA);
  CApplicationAdjustment pool;
  EXPECT_TRUE(Add(pool, kA, first));
  // A later registration of the same words only moves the record to the new path; the second package is
  // not read again.
  EXPECT_TRUE(Add(pool, kA, second));
  ASSERT_EQ(pool.GetRecords().size(), 1u);
  std::u16string found;
  ASSERT_TRUE(GetFile(pool, kA, found));
  EXPECT_EQ(found, second);
  EXPECT_EQ(pool.GetRecords().front()->GetFileStatus().m_szFullName.empty(), false);
  // Updating moves it back.
  EXPECT_TRUE(pool.UpdateVersionFile(kA.softwareVersion, kA.hardwareVersion, kA.applicationNumber,
                                     kA.applicationVersion, first));
  ASSERT_TRUE(GetFile(pool, kA, found));
  EXPECT_EQ(found, first);
}

// Every case is tried in two ways. Registration returns true yet leaves the pool empty, and direct
// reading returns false without touching the caller's record. A package that is only partly
// readable must not leave some of its data behind in either place.
TEST(FirmwarePool, PackagesThatCannotBeReadAreNotRegistered) {
  Packages packages;
  FirmwarePackageEntry cutDescription = Entry(kA);
  // The text ends in the middle of a tag, so the description is present in the package but is not
  // complete XML.
  cutDescription.descriptionText = "<?xml version=\"1.0\"?><ISO15745ProfileContainer><ISO15745Profile><Profile";
  FirmwarePackageEntry noProductName = Entry(kA);
  // The tags are closed properly here, but the device identity has a vendor name and no product
  // name. This separates a missing value from broken XML.
  noProductName.descriptionText =
      "<ISO15745ProfileContainer><Profile><ProfileBody><DeviceIdentity><vendorName>x</vendorName>"
      "</DeviceIdentity></ProfileBody></Profile></ISO15745ProfileContainer>";
  FirmwarePackageEntry noDescription = Entry(kA);
  noDescription.description = false;
  FirmwarePackageEntry noWord = Entry(kA);
  // Three of the four words are given and ApplicationVersion is left out. One missing word is
  // enough to refuse the package; it is not taken as 0.
  noWord.manifest =
      "[Header]\r\nDate=07.03.2012 14:05\r\nVisum=QA\r\nMeaning=Release\r\n[Version]\r\n"
      "SoftwareVersion=0150\r\nHardwareVersion=6010\r\nApplicationNumber=0000\r\n"
      "SampleNumber=S-1\r\n";
  FirmwarePackageEntry wordTooWide = Entry(kA);
  // Manifest words are hexadecimal without a prefix. 10150 is thus 0x10150, and cutting it to 16
  // bits would give 0x0150, the valid software version of kA. The case shows that a word that is
  // too wide is refused rather than shortened.
  wordTooWide.manifest =
      "[Header]\r\nDate=07.03.2012 14:05\r\nVisum=QA\r\nMeaning=Release\r\n[Version]\r\n"
      "SoftwareVersion=10150\r\nHardwareVersion=6010\r\nApplicationNumber=0000\r\n"
      "ApplicationVersion=0001\r\nSampleNumber=S-1\r\n";

  // A complete package whose bytes serve as the source for the shortened files below, so those
  // differ from a readable package only in their length.
  const std::u16string whole = packages.Write("whole.bin", kA);
  const std::string bytes = korvel::testing::ReadFile(Narrow(whole));
  // With more than 1024 bytes, half of the package is at least as long as the 512 bytes of the
  // "header only" case, so the cuts run from short to nearly complete.
  ASSERT_GT(bytes.size(), 1024u);

  struct Case {
    const char* what;
    std::u16string path;
  };
  // The files are written while this array is initialised. The entry for the pipe only names a
  // path, because the pipe itself is created after the array.
  const Case cases[] = {
      {"missing file", packages.Path("missing.bin")},
      {"not a compound file", Wide(packages.temp.Write("text.bin", "Summary.txt\r\n"))},
      {"empty file", Wide(packages.temp.Write("empty.bin", ""))},
      {"header only", Wide(packages.temp.Write("header.bin", bytes.substr(0, 512)))},
      {"half a package", Wide(packages.temp.Write("half.bin", bytes.substr(0, bytes.size() / 2)))},
      {"last byte cut", Wide(packages.temp.Write("cut.bin", bytes.substr(0, bytes.size() - 1)))},
      {"no device description", packages.Write("nodescription.bin", {noDescription})},
      {"cut device description", packages.Write("cutdescription.bin", {cutDescription})},
      {"description without product name", packages.Write("noproduct.bin", {noProductName})},
      {"manifest without a word", packages.Write("noword.bin", {noWord})},
      {"manifest word wider than 16 bits", packages.Write("wide.bin", {wordTooWide})},
      {"two firmwares and nobody to choose", packages.Write("two.bin", {Entry(kA), Entry(kB, "VantraFirmware2")})},
      {"a folder", packages.Path("")},
      {"a pipe nobody writes to", packages.Path("pipe.bin")},
      {"a device", u"/dev/zero"},
  };
  // Has to come before the loop, otherwise the pipe case would be just another missing file.
  // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero never reaches
  // an end, so a reader that does not check the kind of file first would hang this test.
  ASSERT_EQ(mkfifo(packages.temp.File("pipe.bin").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new pool for each case keeps an unexpected record from one case out of the checks of the
    // next.
    CApplicationAdjustment pool;
    EXPECT_TRUE(Add(pool, kA, c.path));
    EXPECT_TRUE(pool.GetRecords().empty());
    CFirmwareInfo info;
    // A marker that has to survive the failed read. It shows that the reader fills the caller's
    // record only once the whole package has been accepted.
    info.SetProductName(u"kept");
    EXPECT_FALSE(pool.ReadFirmwarePackage(c.path, info));
    EXPECT_EQ(info.GetProductName(), u"kept");
    EXPECT_FALSE(info.IsValid());
  }
}

TEST(FirmwarePool, RecordsOfOneHardwareVersionAreCountedInPoolOrder) {
  Packages packages;
  // The records are added in the order a, c, b, so the two with hardware version 0x6010 are not
  // neighbours. An index within a hardware version therefore differs from the position in the
  // pool.
  const std::u16string a = packages.Write("a.bin", kA), c = packages.Write("c.bin", kC),
                       b = packages.Write("b.bin", kB);
  CApplicationAdjustment pool;
  for (const auto& path : {a, c, b}) {
    CFirmwareInfo info;
    ASSERT_TRUE(pool.ReadFirmwarePackage(path, info));
    // `info` ends with each pass of the loop, so the pool has to keep a copy of its own; the
    // lookups below run after the originals are gone.
    pool.AddCopy(&info);
  }
  // A null record is ignored. It must not appear in the counts or the word lists checked below.
  pool.AddCopy(nullptr);
  int count = 0;
  EXPECT_TRUE(pool.CountFirmwareFiles(0x6010, count));
  EXPECT_EQ(count, 2);
  std::u16string path;
  // The index counts only records with the requested hardware version. In the pool kA, kC, kB,
  // index 0 of 0x6010 is a.bin and index 1 is b.bin, although b.bin is third in the pool. Index 2
  // and index -1 are out of range and give false.
  ASSERT_TRUE(pool.GetFirmwareFile(0x6010, 0, path));
  EXPECT_EQ(path, a);
  ASSERT_TRUE(pool.GetFirmwareFile(0x6010, 1, path));
  EXPECT_EQ(path, b);
  EXPECT_FALSE(pool.GetFirmwareFile(0x6010, 2, path));
  EXPECT_FALSE(pool.GetFirmwareFile(0x6010, -1, path));

  RegisteredFirmwareInfo shown;
  ASSERT_TRUE(pool.GetFirmwareInfo(0x6010, 1, shown));
  // The name is the file name alone, while the path is the complete path including that name. The
  // settings fragment differs here, as it stores the folder without the name.
  EXPECT_EQ(shown.name, u"b.bin");
  EXPECT_EQ(shown.path, b);
  EXPECT_EQ((FirmwareVersionWords{shown.softwareVersion, shown.hardwareVersion, shown.applicationNumber,
                                  shown.applicationVersion}),
            kB);
  CFirmwareInfo record;
  ASSERT_TRUE(pool.GetFirmwareInfo(0x7020, 0, record));
  EXPECT_EQ(Words(record), kC);
  EXPECT_FALSE(pool.GetFirmwareInfo(0x7020, 1, record));

  std::vector<std::uint16_t> hardware;
  EXPECT_TRUE(pool.GetHardwareVersions(hardware));
  // 0x6010 is listed once although two records carry it.
  EXPECT_EQ(hardware, (std::vector<std::uint16_t>{0x6010, 0x7020}));

  // Identities: hardware << 16 | application number, software << 16 | application version.
  ASSERT_TRUE(pool.FindByIdentification(0x70200001u, 0x31000100u, record));
  EXPECT_EQ(record.GetPackagePath(), c);
  // The same words as above with the halves of each number exchanged: 0x7020 and 0x0001 become
  // 0x00017020. Nothing may be found, which proves that the position of each word counts.
  EXPECT_FALSE(pool.FindByIdentification(0x00017020u, 0x01003100u, record));

  EXPECT_TRUE(
      pool.DeleteVersionFile(kA.softwareVersion, kA.hardwareVersion, kA.applicationNumber, kA.applicationVersion));
  // Deleting takes out the one record whose four words match and keeps the order of the rest. kB
  // stays even though it shares its hardware version with the deleted kA.
  EXPECT_EQ(PoolWords(pool), (std::vector<FirmwareVersionWords>{kC, kB}));
  EXPECT_TRUE(pool.DeleteAllVersionFiles());
  EXPECT_TRUE(pool.GetRecords().empty());
}

TEST(FirmwarePool, AddingARecordDropsThePackagesThatVanished) {
  Packages packages;
  const std::u16string a = packages.Write("a.bin", kA), b = packages.Write("b.bin", kB);
  CApplicationAdjustment pool;
  EXPECT_TRUE(Add(pool, kA, a));
  EXPECT_TRUE(Add(pool, kB, b));
  // Deletes the file behind the first record without telling the pool. The record stays until an
  // operation checks the disk again.
  ASSERT_EQ(std::remove(Narrow(a).c_str()), 0);

  CFirmwareInfo c;
  c.SetSoftwareVersion(kC.softwareVersion);
  c.SetHardwareVersion(kC.hardwareVersion);
  c.SetApplicationNumber(kC.applicationNumber);
  c.SetApplicationVersion(kC.applicationVersion);
  // A copy rather than a reference, because the next call changes the pool's records.
  CFirmwareInfo sameAsB = *pool.GetRecords().back();
  // False, since the words of kB are already registered. The vanished a.bin is dropped all the
  // same, so the cleaning up does not depend on whether the new record is accepted.
  EXPECT_FALSE(pool.AddFirmwareInfo(sameAsB));
  EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kB});
  // A record whose package is not on disk is dropped the next time.
  EXPECT_TRUE(pool.AddFirmwareInfo(c));
  EXPECT_EQ(PoolWords(pool), (std::vector<FirmwareVersionWords>{kB, kC}));
  EXPECT_TRUE(pool.RemoveMissingFiles());
  EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kB});

  // The probe has only the four words and no path. Contains() and Find() match by these words
  // alone, and Find() then fills the probe from the registered record, which is where the path
  // checked below comes from.
  CFirmwareInfo probe;
  probe.SetSoftwareVersion(kB.softwareVersion);
  probe.SetHardwareVersion(kB.hardwareVersion);
  probe.SetApplicationNumber(kB.applicationNumber);
  probe.SetApplicationVersion(kB.applicationVersion);
  EXPECT_TRUE(pool.Contains(probe));
  ASSERT_TRUE(pool.Find(probe));
  EXPECT_EQ(probe.GetPackagePath(), b);
}

TEST(FirmwarePool, PackagePathsSplitAtTheLastSeparatorOfEitherKind) {
  struct Case {
    std::u16string path, folder, name, joined;
  };
  // The last separator is dropped by the split and the join puts '/' in its place, whichever kind
  // it was. Separators further to the left stay as written, as in "/opt\\mixed/dir". An empty
  // folder joins to the bare name, so "/a.bin" comes back as "a.bin".
  const Case cases[] = {
      {u"/opt/app/a.bin", u"/opt/app", u"a.bin", u"/opt/app/a.bin"},
      {u"C:\\Program Files\\Vantra\\a.bin", u"C:\\Program Files\\Vantra", u"a.bin", u"C:\\Program Files\\Vantra/a.bin"},
      {u"/opt\\mixed/dir\\a.bin", u"/opt\\mixed/dir", u"a.bin", u"/opt\\mixed/dir/a.bin"},
      {u"a.bin", u"", u"a.bin", u"a.bin"},
      {u"/a.bin", u"", u"a.bin", u"a.bin"},
  };
  for (const Case& c : cases) {
    const auto [folder, name] = korvel::frame::SplitPackagePath(c.path);
    EXPECT_EQ(folder, c.folder) << Narrow(c.path);
    EXPECT_EQ(name, c.name) << Narrow(c.path);
    EXPECT_EQ(korvel::frame::JoinPackagePath(folder, name), c.joined) << Narrow(c.path);
  }
  // A folder that already ends in a separator does not get a second one.
  EXPECT_EQ(korvel::frame::JoinPackagePath(u"/opt/", u"a.bin"), u"/opt/a.bin");
}

// --- settings fragment -------------------------------------------------------------------------------------

std::u16string ChildText(CXmlReader& reader, std::u16string_view name) {
  // Reads the first child of that name below the current element. A missing child is a non-fatal
  // failure, so the remaining fields are still compared.
  CStdStr<WCHAR> text;
  EXPECT_TRUE(reader.ReadElementText(name, 0, text)) << Narrow(std::u16string(name));
  return text;
}

TEST(FirmwarePoolSettings, RegisteredPackagesAreWrittenInPoolOrderAndReadBack) {
  Packages packages;
  // kC is registered before kA, so the order of registration differs from the order of file names
  // and of words. If saving sorted the records, the checks below would fail.
  const std::u16string c = packages.Write("pool/c.bin", kC), a = packages.Write("pool/a.bin", kA);
  CApplicationAdjustment pool;
  EXPECT_TRUE(Add(pool, kC, c));
  EXPECT_TRUE(Add(pool, kA, a));

  CXmlReader settings;
  ASSERT_TRUE(settings.AddElement(u"Container"));
  // Remembers the position in the document. Save() and Load() both have to leave the reader where
  // they found it, so that the caller can go on with its own elements.
  XML_PARSER::Node* container = settings.GetDocument()->GetCurrentNode();
  ASSERT_TRUE(pool.Save(settings));
  EXPECT_EQ(settings.GetDocument()->GetCurrentNode(), container);

  ASSERT_TRUE(settings.GotoChild(u"RegisteredFirmware"));
  EXPECT_EQ(settings.CountChildren(u"Firmware"), 2);
  ASSERT_TRUE(settings.GotoChild(u"Firmware", 0));
  const char16_t* order[] = {
      u"Name", u"Path", u"SoftwareVersion", u"HardwareVersion", u"ApplicationNumber", u"ApplicationVersion"};
  // Checked before the loop so that an additional element is noticed too; the loop itself looks
  // only at the first six.
  ASSERT_EQ(settings.CountChildElements(), 6);
  for (int i = 0; i < 6; ++i) {
    CStdStr<WCHAR> name;
    ASSERT_TRUE(settings.GetChildNameAt(i, name));
    EXPECT_EQ(name, order[i]);
  }
  EXPECT_EQ(ChildText(settings, u"Name"), u"c.bin");
  EXPECT_EQ(ChildText(settings, u"Path"), Wide(packages.temp.File("pool")));
  // The words are written as decimal numbers: 0x3100 is 12544, 0x7020 is 28704 and 0x0100 is 256.
  EXPECT_EQ(ChildText(settings, u"SoftwareVersion"), u"12544");
  EXPECT_EQ(ChildText(settings, u"HardwareVersion"), u"28704");
  EXPECT_EQ(ChildText(settings, u"ApplicationNumber"), u"1");
  EXPECT_EQ(ChildText(settings, u"ApplicationVersion"), u"256");
  // The checks moved the reader down into the first "Firmware" element. Loading starts from the
  // container, so the position has to be restored first.
  settings.GetDocument()->SetCurrentNode(container);

  CApplicationAdjustment loaded;
  EXPECT_TRUE(loaded.Load(settings));
  EXPECT_EQ(settings.GetDocument()->GetCurrentNode(), container);
  EXPECT_EQ(PoolWords(loaded), (std::vector<FirmwareVersionWords>{kC, kA}));
  std::u16string path;
  ASSERT_TRUE(GetFile(loaded, kA, path));
  EXPECT_EQ(path, a);
}

// Builds a "Container" with the given "Firmware" elements, each a list of (element, text).
using Fields = std::vector<std::pair<std::u16string, std::u16string>>;
// Returns void because the ASSERT macros need that. A failed assertion leaves only this helper and
// not the calling test, which then continues with an incomplete fragment.
void BuildSettings(CXmlReader& settings, const std::vector<Fields>& firmwares) {
  ASSERT_TRUE(settings.AddElement(u"Container"));
  XML_PARSER::Node* container = settings.GetDocument()->GetCurrentNode();
  ASSERT_TRUE(settings.AddElement(u"RegisteredFirmware"));
  for (const Fields& fields : firmwares) {
    ASSERT_TRUE(settings.AddElement(u"Firmware"));
    for (const auto& [name, text] : fields) ASSERT_TRUE(settings.AddElementWithText(name, text));
    // AddElement() makes the new element the current one, while AddElementWithText() stays on the
    // parent. One step up for each "Firmware" therefore puts the next one beside it and not inside
    // it.
    ASSERT_TRUE(settings.GotoParent());
  }
  settings.GetDocument()->SetCurrentNode(container);
}

// Describes a package the way Save() writes it: file name and folder apart, words in decimal, so
// 0x6010 becomes "24592". Tests change single fields by index (0 name, 1 folder, 2 software
// version, 3 hardware version), so the order must stay as it is.
Fields FieldsOf(const std::u16string& path, FirmwareVersionWords w) {
  const auto [folder, name] = korvel::frame::SplitPackagePath(path);
  auto text = [](std::uint16_t word) { return Wide(std::to_string(word)); };
  return {{u"Name", name},
          {u"Path", folder},
          {u"SoftwareVersion", text(w.softwareVersion)},
          {u"HardwareVersion", text(w.hardwareVersion)},
          {u"ApplicationNumber", text(w.applicationNumber)},
          {u"ApplicationVersion", text(w.applicationVersion)}};
}

TEST(FirmwarePoolSettings, AFaultyEntryEndsLoadingAndKeepsTheEntriesBefore) {
  Packages packages;
  const std::u16string a = packages.Write("a.bin", kA), b = packages.Write("b.bin", kB);
  // Takes the fields by value, as does `with` below, so every case starts from an unchanged
  // `good`.
  auto without = [](Fields fields, std::u16string_view name) {
    std::erase_if(fields, [&](const auto& field) { return field.first == name; });
    return fields;
  };
  auto with = [](Fields fields, std::u16string_view name, std::u16string text) {
    for (auto& field : fields) {
      if (field.first == name) field.second = text;
    }
    return fields;
  };
  struct Case {
    const char* what;
    Fields faulty;
  };
  const Fields good = FieldsOf(b, kB);
  // The numbers are picked so that careless conversion would accept them. Cut to 16 bits, 65536
  // becomes 0 and -1 becomes 65535; 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits. The
  // last one does not even fit into 64 bits.
  const Case cases[] = {
      {"no ApplicationVersion", without(good, u"ApplicationVersion")},
      {"no SoftwareVersion", without(good, u"SoftwareVersion")},
      {"no Name", without(good, u"Name")},
      {"no Path", without(good, u"Path")},
      {"a word above 16 bits", with(good, u"HardwareVersion", u"65536")},
      {"a negative word", with(good, u"ApplicationNumber", u"-1")},
      {"a word wrapping at 32 bits", with(good, u"SoftwareVersion", u"4294967297")},
      {"a huge word", with(good, u"SoftwareVersion", u"99999999999999999999999")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CXmlReader settings;
    // The faulty entry stands between two good ones. Only kA may be registered afterwards: a
    // loader that skipped the fault and went on would also pick up kB from the third entry.
    BuildSettings(settings, {FieldsOf(a, kA), c.faulty, FieldsOf(b, kB)});
    CApplicationAdjustment pool;
    EXPECT_FALSE(pool.Load(settings));
    EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kA});
  }
}

TEST(FirmwarePoolSettings, LoadingTakesWhatTheSettingsReaderTakes) {
  Packages packages;
  const std::u16string a = packages.Write("a.bin", kA);
  {
    // No fragment: nothing to load.
    CXmlReader settings;
    ASSERT_TRUE(settings.AddElement(u"Container"));
    CApplicationAdjustment pool;
    EXPECT_TRUE(pool.Load(settings));
    EXPECT_TRUE(pool.GetRecords().empty());
  }
  {
    // Hexadecimal words as the reader's number rule reads them; a missing package registers nothing.
    CXmlReader settings;
    // Indices 2 and 3 are the software and hardware version. One uses the prefix "0x" and the
    // other "#x", and both have to pass as numbers.
    Fields hex = FieldsOf(a, kA);
    hex[2].second = u"0x0150";
    hex[3].second = u"#x6010";
    BuildSettings(settings, {hex, FieldsOf(packages.Path("gone.bin"), kB)});
    CApplicationAdjustment pool;
    // An entry that is well formed but points to a missing package is no error for loading, unlike
    // a missing or unusable field. The call returns true and the entry simply adds no record.
    EXPECT_TRUE(pool.Load(settings));
    EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kA});
  }
  {
    // A folder written with backslashes is joined with '/'.
    const std::string folder = packages.temp.File("win\\dir");
    ASSERT_TRUE(std::filesystem::create_directories(folder + "/sub"));
    const std::string path = folder + "/sub/a.bin";
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, {Entry(kA)}));
    CXmlReader settings;
    Fields fields = FieldsOf(Wide(path), kA);
    fields[0].second = u"a.bin";
    fields[1].second = Wide(folder + "/sub");
    BuildSettings(settings, {fields});
    CApplicationAdjustment pool;
    EXPECT_TRUE(pool.Load(settings));
    std::u16string found;
    ASSERT_TRUE(GetFile(pool, kA, found));
    EXPECT_EQ(found, Wide(path));
  }
}

// --- installation scan -------------------------------------------------------------------------------------

// The installation: root/app/bin is the program folder, root the folder above it.
struct Installation : Packages {
  std::map<std::string, FirmwareVersionWords> placed;
  // Goes into the software version: the first package placed gets 1, the second 2. Every placed
  // package thus has words of its own. With equal words the scan would keep just one of them, and
  // the pool could not show which files were found.
  std::uint16_t next = 1;

  std::u16string Place(const std::string& name) {
    const FirmwareVersionWords words{next++, 0x6010, 0, 1};
    placed[name] = words;
    return Write(name, words);
  }
  std::vector<FirmwareVersionWords> WordsOf(std::initializer_list<const char*> names) {
    std::vector<FirmwareVersionWords> words;
    // A name that was never placed makes at() throw, so a misspelt expectation fails the test
    // instead of comparing with zero words.
    for (const char* name : names) words.push_back(placed.at(name));
    return words;
  }
};

TEST(FirmwarePoolScan, TheDefaultSettingSearchesTheProgramFolderAndTheVantraFoldersAboveIt) {
  Installation install;
  // The files are deliberately not created in the expected order, so the result shows the order of
  // the scan and not that of creation.
  for (const char* name :
       {"root/bin/b.bin", "root/bin/sub/deep/d.bin", "root/bin/a.bin", "root/top.bin", "root/VANTRA Firmware/x/f.bin",
        "root/vantra-extra/e.bin", "root/Other/o.bin", "root/Other/VANTRA/n.bin"}) {
    install.Place(name);
  }
  install.temp.Write("root/VANTRA Firmware/readme.txt", "not a package");
  // This name matches both the "VANTRA*" pattern and the package extension, so it is tried as a
  // package of the upper folder, cannot be read and adds nothing.
  install.temp.Write("root/VantraFile.bin", "a file, not a folder, and no package");

  // The program folder with all its subfolders, then the folder above: its own packages and those of
  // its "VANTRA*" folders (any letter case), in name order.
  const std::vector<FirmwareVersionWords> fromDefault =
      install.WordsOf({"root/bin/sub/deep/d.bin", "root/bin/a.bin", "root/bin/b.bin", "root/top.bin",
                       "root/VANTRA Firmware/x/f.bin", "root/vantra-extra/e.bin"});
  // A plain folder is searched with all its subfolders whatever their names, again with the deeper
  // package first.
  const std::vector<FirmwareVersionWords> fromOther = install.WordsOf({"root/Other/VANTRA/n.bin", "root/Other/o.bin"});
  struct Case {
    const char* what;
    std::string folder;
    std::vector<FirmwareVersionWords> expected;
  };
  // The first three spellings all lead to "root", yet a plain scan of "root" would also enter
  // "root/Other". The ".." at the end selects the default search, so it has to be recognised with
  // either separator, with a trailing one and with "." steps in between.
  const Case cases[] = {
      {"default", install.temp.File("root/bin/.."), fromDefault},
      {"default with a separator and a dot step", install.temp.File("root/./bin/../"), fromDefault},
      {"default with backslashes", install.temp.File("root\\bin\\.."), fromDefault},
      {"plain folder", install.temp.File("root/Other"), fromOther},
      {"plain folder with backslashes", install.temp.File("root\\Other\\"), fromOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CApplicationAdjustment pool;
    EXPECT_TRUE(pool.ScanInstallation(Wide(c.folder), nullptr, nullptr));
    EXPECT_EQ(PoolWords(pool), c.expected);
  }
}

TEST(FirmwarePoolScan, OnlyNewFirmwaresOfTheFamilyAreRegistered) {
  Installation install;
  // The number at the start of each file name fixes the order in which the scan meets the
  // packages, so the first one is certain to be registered before its duplicate.
  const FirmwareVersionWords family{0x0200, 0x6010, 0, 1};
  install.Write("dir/1-first.bin", family);
  install.Write("dir/2-same-words.bin", family);
  install.Write("dir/3-other-family.bin", {Entry(kC, "TovixFirmware1")});
  // The scan is given nobody to choose between two firmwares, so a package holding two is passed
  // over, although each entry would be acceptable by itself.
  install.Write("dir/4-two-firmwares.bin", {Entry(kA), Entry(kB, "VantraFirmware2")});
  FirmwarePackageEntry noDescription = Entry(kB);
  noDescription.description = false;
  install.Write("dir/5-no-description.bin", {noDescription});
  install.temp.Write("dir/6-text.bin", "text");
  install.Write("dir/7-upper.BIN", kD);

  CApplicationAdjustment pool;
  EXPECT_TRUE(pool.ScanInstallation(Wide(install.temp.File("dir")), nullptr, nullptr));
  ASSERT_EQ(PoolWords(pool), (std::vector<FirmwareVersionWords>{family, kD}));
  // During a scan the first package with given words stays. This differs from AddVersionFile(),
  // which moves an existing record to the later path.
  EXPECT_EQ(Narrow(pool.GetRecords().front()->GetPackagePath()), install.temp.File("dir/1-first.bin"));

  // The other family's package is registered when asked for by path.
  EXPECT_TRUE(Add(pool, kC, install.Path("dir/3-other-family.bin")));
  EXPECT_EQ(PoolWords(pool), (std::vector<FirmwareVersionWords>{family, kD, kC}));
}

TEST(FirmwarePoolScan, AFolderThatCannotBeMadeCanonicalIsRefused) {
  CApplicationAdjustment pool;
  // An empty path names no folder, and the other two climb above their starting point: in
  // "relative/../../above" the first ".." cancels "relative" and the second has nothing left to
  // remove. Such paths are refused before anything is searched.
  EXPECT_FALSE(pool.ScanInstallation(u"", nullptr, nullptr));
  EXPECT_FALSE(pool.ScanInstallation(u"../..", nullptr, nullptr));
  EXPECT_FALSE(pool.ScanInstallation(u"relative/../../above", nullptr, nullptr));
  // A folder that does not exist is searched and holds nothing.
  EXPECT_TRUE(pool.ScanInstallation(u"/nonexistent-korvel-folder/bin/..", nullptr, nullptr));
  EXPECT_TRUE(pool.GetRecords().empty());
}

// Passed to the scan as the context pointer of RecordProgress(). It has to outlive the scan, which
// holds for the local variables used here.
struct Progress {
  std::vector<std::string> folders;
  std::size_t cancelAfter = 0;  // 0: never
};

void RecordProgress(CFirmwareScanFinder* finder, int event, void* context) {
  auto* progress = static_cast<Progress*>(context);
  EXPECT_EQ(event, korvel::frame::kFirmwareScanListingFiles);
  progress->folders.push_back(Narrow(finder->GetCurrentPath()));
  // The size is compared after the folder was added, so it is at least 1 and a cancelAfter of 0
  // never matches. Cancelling happens when a folder has been announced but its files have not been
  // listed yet.
  if (progress->folders.size() == progress->cancelAfter) finder->Cancel();
}

TEST(FirmwarePoolScan, ProgressNamesEachFolderBeforeItsFilesAndSkipKeepsWhatWasFound) {
  Installation install;
  for (const char* name : {"root/bin/a.bin", "root/bin/sub/s.bin", "root/top.bin", "root/VANTRA/v.bin"}) {
    install.Place(name);
  }
  const std::string base = install.temp.File("root");
  {
    Progress progress;
    CApplicationAdjustment pool;
    EXPECT_TRUE(pool.ScanInstallation(Wide(base + "/bin/.."), RecordProgress, &progress));
    // In the program folder the subfolder is announced before the folder itself. Above it the
    // order is reversed: first the folder's own packages, then its VANTRA folders.
    EXPECT_EQ(progress.folders, (std::vector<std::string>{base + "/bin/sub", base + "/bin", base, base + "/VANTRA"}));
    EXPECT_EQ(pool.GetRecords().size(), 4u);
  }
  {
    // Skip pressed while the program folder's files come next: its subfolder's package stays registered.
    Progress progress;
    // The first report is for "bin/sub", whose s.bin is then registered. The second is for "bin"
    // and cancels, so a.bin is not reached and the folder above is never announced. The scan still
    // returns true, because skipping is not a failure.
    progress.cancelAfter = 2;
    CApplicationAdjustment pool;
    EXPECT_TRUE(pool.ScanInstallation(Wide(base + "/bin/.."), RecordProgress, &progress));
    EXPECT_EQ(progress.folders.size(), 2u);
    EXPECT_EQ(PoolWords(pool), install.WordsOf({"root/bin/sub/s.bin"}));
  }
}

TEST(FirmwarePoolScan, DirectoryLinksAreFollowedButNotIntoALoop) {
  Installation install;
  install.Place("root/app/bin/a.bin");
  install.Place("root/elsewhere/l.bin");
  const std::string root = install.temp.File("root");
  // Three links with different effects. This one leads from the program folder up to the root and
  // closes a loop, the next is a second way to "app", and the last is a second way to "elsewhere",
  // whose package still has to be registered just once.
  ASSERT_EQ(symlink(root.c_str(), (root + "/app/bin/loop").c_str()), 0);
  ASSERT_EQ(symlink((root + "/app").c_str(), (root + "/VANTRA-loop").c_str()), 0);
  ASSERT_EQ(symlink((root + "/elsewhere").c_str(), (root + "/VANTRA-linked").c_str()), 0);

  CApplicationAdjustment plain;
  EXPECT_TRUE(plain.ScanInstallation(Wide(root), nullptr, nullptr));
  EXPECT_EQ(PoolWords(plain), install.WordsOf({"root/app/bin/a.bin", "root/elsewhere/l.bin"}));

  Progress progress;
  CApplicationAdjustment fromDefault;
  EXPECT_TRUE(fromDefault.ScanInstallation(Wide(root + "/app/bin/.."), RecordProgress, &progress));
  // The program folder's link up to the installation is walked first, down to the program folder itself.
  EXPECT_EQ(PoolWords(fromDefault), install.WordsOf({"root/elsewhere/l.bin", "root/app/bin/a.bin"}));
  // A loose limit on purpose: it shows that the walk does not go round the loop again and again,
  // without fixing the exact number of folders visited.
  EXPECT_LT(progress.folders.size(), 20u);
}

TEST(FirmwarePoolScan, ALinkToAPackageIsAPackageAndFoldersOrPipesNamedLikeOneAreNot) {
  Installation install;
  // The real package lies outside the scanned folder, so it can be found only through the link.
  install.Place("store/real.bin");
  install.Place("dir/folder.bin/inside.bin");
  const std::string dir = install.temp.File("dir");
  ASSERT_EQ(symlink(install.temp.File("store/real.bin").c_str(), (dir + "/linked.bin").c_str()), 0);
  // A pipe with the name of a package. The scan has to look at the kind of file before opening it,
  // since opening the pipe would wait for a writer.
  ASSERT_EQ(mkfifo((dir + "/pipe.bin").c_str(), 0600), 0);

  CApplicationAdjustment pool;
  EXPECT_TRUE(pool.ScanInstallation(Wide(dir), nullptr, nullptr));
  // The folder "folder.bin" is walked and its package found, then the package behind the file link.
  EXPECT_EQ(PoolWords(pool), install.WordsOf({"dir/folder.bin/inside.bin", "store/real.bin"}));
  std::vector<std::string> paths;
  for (const auto& record : pool.GetRecords()) paths.push_back(Narrow(record->GetPackagePath()));
  // The record keeps the path of the link and not that of its target, while its words come from
  // the target's content.
  EXPECT_EQ(paths, (std::vector<std::string>{dir + "/folder.bin/inside.bin", dir + "/linked.bin"}));
}

// --- exchange with a device item ---------------------------------------------------------------------------

class RecordingDevice : public IFirmwareDeviceItem {
 public:
  // When the device is not identified, both outputs stay untouched. Like the other methods, this
  // one logs its call first, so that failed calls appear in the sequence as well.
  bool GetIdentification(FirmwareVersionWords& words, bool& adjustConditionally) override {
    calls.push_back("GetIdentification");
    if (!identified) return false;
    words = identity;
    adjustConditionally = conditional;
    return true;
  }
  bool GetVersionFile(const FirmwareVersionWords& words, std::u16string& path) override {
    calls.push_back("GetVersionFile");
    // The pool has to ask with exactly the words it received from GetIdentification().
    EXPECT_EQ(words, identity);
    if (versionFiles.empty()) return false;
    path = versionFiles.front();
    // Consumes an answer only while another one follows, which makes the last answer repeat for
    // later calls.
    if (versionFiles.size() > 1) versionFiles.erase(versionFiles.begin());
    return true;
  }
  bool AddVersionFile(const FirmwareVersionWords& words, const std::u16string& path) override {
    calls.push_back("AddVersionFile");
    EXPECT_EQ(words, identity);
    given.push_back(path);
    return true;
  }
  bool DoAdjustment(bool adjustConditionally) override {
    // The flag goes into the logged name, so comparing the calls also checks that the pool passed
    // on the value it got from GetIdentification().
    calls.push_back(adjustConditionally ? "DoAdjustment(conditional)" : "DoAdjustment");
    return adjusts;
  }
  bool CloseAllNonValidControls() override {
    calls.push_back("CloseAllNonValidControls");
    return true;
  }

  bool identified = true;
  FirmwareVersionWords identity = kA;
  bool conditional = true;
  bool adjusts = true;
  // Answers of GetVersionFile in turn (the last one repeats); none: the DTM knows no file.
  std::vector<std::u16string> versionFiles;
  std::vector<std::u16string> given;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(FirmwarePoolDevice, TheDtmsPackageIsRegisteredAndItsAdjustmentDecides) {
  Packages packages;
  const std::u16string a = packages.Write("a.bin", kA);
  // The result of the adjustment is the result of the registration, but it changes nothing else:
  // in both passes the flag is set and the package registered.
  for (const bool adjusts : {true, false}) {
    SCOPED_TRACE(adjusts);
    RecordingDevice device;
    device.versionFiles = {a};
    device.adjusts = adjusts;
    CApplicationAdjustment pool;
    EXPECT_EQ(pool.RegisterDeviceFirmware(&device), adjusts);
    EXPECT_TRUE(pool.IsAdjusted());
    // There is no second GetVersionFile, because the DTM named its file before the adjustment, and
    // no AddVersionFile, because it needs none from the pool.
    EXPECT_EQ(device.calls, (Calls{"GetIdentification", "GetVersionFile", "DoAdjustment(conditional)"}));
    EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kA});
    pool.ClearAdjustedFlag();
    EXPECT_FALSE(pool.IsAdjusted());
  }
}

TEST(FirmwarePoolDevice, APackageTheDtmNamesButThatCannotBeReadAddsNoRecord) {
  Packages packages;
  for (const std::u16string& bad : {packages.Path("missing.bin"), Wide(packages.temp.Write("text.bin", "x"))}) {
    RecordingDevice device;
    device.versionFiles = {bad};
    device.conditional = false;
    CApplicationAdjustment pool;
    EXPECT_TRUE(pool.RegisterDeviceFirmware(&device));
    // The DTM did name a file, so the pool neither offers one nor asks again, even though the file
    // cannot be read. The adjustment still runs and decides the result. With `conditional` off,
    // the plain "DoAdjustment" is logged.
    EXPECT_EQ(device.calls, (Calls{"GetIdentification", "GetVersionFile", "DoAdjustment"}));
    EXPECT_TRUE(pool.GetRecords().empty());
  }
}

TEST(FirmwarePoolDevice, ThePoolsPackageIsGivenToADtmThatKnowsNone) {
  Packages packages;
  const std::u16string a = packages.Write("a.bin", kA);
  CApplicationAdjustment pool;
  EXPECT_TRUE(Add(pool, kA, a));
  RecordingDevice device;
  EXPECT_TRUE(pool.RegisterDeviceFirmware(&device));
  // The device knows no file, so the pool finds a.bin by the identity kA and hands it over before
  // the adjustment. Afterwards it asks once more, gets no file again, and the pool stays as it
  // was.
  EXPECT_EQ(device.calls, (Calls{"GetIdentification", "GetVersionFile", "AddVersionFile", "DoAdjustment(conditional)",
                                 "GetVersionFile"}));
  EXPECT_EQ(device.given, std::vector<std::u16string>{a});
  EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kA});

  // The adjustment fails: false, the flag set all the same.
  device = RecordingDevice();
  device.adjusts = false;
  pool.ClearAdjustedFlag();
  EXPECT_FALSE(pool.RegisterDeviceFirmware(&device));
  EXPECT_TRUE(pool.IsAdjusted());
}

TEST(FirmwarePoolDevice, AFileTheDtmChoseDuringItsAdjustmentIsRegistered) {
  Packages packages;
  const std::u16string d = packages.Write("d.bin", kD);
  RecordingDevice device;
  device.identity = kD;
  // None before the adjustment, the user's choice after it.
  device.versionFiles = {u"", d};
  CApplicationAdjustment pool;
  EXPECT_TRUE(pool.RegisterDeviceFirmware(&device));
  // AddVersionFile is absent because the pool is empty and has nothing to offer for kD. The record
  // comes from the second question alone.
  EXPECT_EQ(device.calls,
            (Calls{"GetIdentification", "GetVersionFile", "DoAdjustment(conditional)", "GetVersionFile"}));
  EXPECT_TRUE(device.given.empty());
  EXPECT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{kD});
}

TEST(FirmwarePoolDevice, AnItemWithoutIdentificationOrNoneAtAllOnlySetsTheFlag) {
  CApplicationAdjustment pool;
  // The cast selects the overload; a bare nullptr would be ambiguous between the two pointer
  // types. Without an item the result is false, but the flag is set, so the attempt counts as
  // made.
  EXPECT_FALSE(pool.RegisterDeviceFirmware(static_cast<IFirmwareDeviceItem*>(nullptr)));
  EXPECT_TRUE(pool.IsAdjusted());
  pool.ClearAdjustedFlag();
  EXPECT_FALSE(pool.RegisterDeviceFirmware(static_cast<CNetworkDtmItem*>(nullptr)));
  EXPECT_TRUE(pool.IsAdjusted());

  RecordingDevice device;
  device.identified = false;
  pool.ClearAdjustedFlag();
  EXPECT_FALSE(pool.RegisterDeviceFirmware(&device));
  EXPECT_TRUE(pool.IsAdjusted());
  // Without an identity there are no words to look up, so the exchange ends after the first call
  // and no adjustment is started.
  EXPECT_EQ(device.calls, Calls{"GetIdentification"});

  EXPECT_FALSE(pool.CloseAllNonValidControls(static_cast<IFirmwareDeviceItem*>(nullptr)));
  EXPECT_FALSE(pool.CloseAllNonValidControls(static_cast<CNetworkDtmItem*>(nullptr)));
  EXPECT_TRUE(pool.CloseAllNonValidControls(&device));
  EXPECT_EQ(device.calls.back(), "CloseAllNonValidControls");
}

// --- the simulated controller's package ---------------------------------------------------------------------

// The default value of object 0x5002 at `subIndex` in the shipped simulation file.
std::uint16_t SimulatedVersionWord(const std::string& simulation, int subIndex) {
  // "[^]*?" matches any characters including line breaks, and as few as possible, so the value
  // taken is the first defaultValue after the sub-index. Plain "." would stop at the end of the
  // line.
  const std::regex parameter("<index>0x5002</index>\\s*<subIndex>" + std::to_string(subIndex) +
                             "</subIndex>[^]*?<defaultValue>(0x[0-9A-Fa-f]+|[0-9]+)</defaultValue>");
  std::smatch match;
  if (!std::regex_search(simulation, match, parameter)) {
    // The ASSERT macros cannot be used in a function that returns a value, so the failure is
    // recorded by hand and 0 is returned.
    ADD_FAILURE() << "no 0x5002 sub-index " << subIndex;
    return 0;
  }
  // Base 0 lets the prefix decide, as the pattern admits both forms: "0x0150" and "336" give the
  // same word.
  return static_cast<std::uint16_t>(std::stoul(match[1].str(), nullptr, 0));
}

TEST(SimulatorFirmwarePackage, CarriesTheVersionWordsTheSimulatorReportsAndIsFoundByTheDefaultScan) {
  const std::string simulation = korvel::testing::ReadFile(SHIPPED_SIMULATION_FILE);
  ASSERT_FALSE(simulation.empty());
  // Sub-indices 1 to 4 supply the words in the order of the struct's members. The expectation thus
  // comes from the shipped simulation file, and the test fails if that file and the package drift
  // apart.
  const FirmwareVersionWords reported{SimulatedVersionWord(simulation, 1), SimulatedVersionWord(simulation, 2),
                                      SimulatedVersionWord(simulation, 3), SimulatedVersionWord(simulation, 4)};

  // Reading a package does not register it, so the same pool is still empty when the scan below
  // starts, and exactly one record is expected after it.
  CApplicationAdjustment pool;
  CFirmwareInfo info;
  ASSERT_TRUE(pool.ReadFirmwarePackage(Wide(SIMULATOR_FIRMWARE_PACKAGE), info));
  EXPECT_EQ(Words(info), reported);
  EXPECT_EQ(info.GetProductName(), u"Vantra");

  // Laid out as beside an installed program: the package's folder next to the program folder.
  Packages install;
  // "bin" stays empty and serves only as the program folder. The package can therefore be found
  // solely through the VANTRA folder beside it, which the ".." at the end of the scanned path
  // brings into the search.
  std::filesystem::create_directories(install.temp.File("bin"));
  std::filesystem::create_directories(install.temp.File("VANTRA Firmware"));
  std::filesystem::copy_file(SIMULATOR_FIRMWARE_PACKAGE, install.temp.File("VANTRA Firmware/VantraSimulator.bin"));
  EXPECT_TRUE(pool.ScanInstallation(Wide(install.temp.File("bin/..")), nullptr, nullptr));
  ASSERT_EQ(PoolWords(pool), std::vector<FirmwareVersionWords>{reported});
  std::u16string path;
  ASSERT_TRUE(GetFile(pool, reported, path));
  EXPECT_EQ(Narrow(path), install.temp.File("VANTRA Firmware/VantraSimulator.bin"));
}

}  // namespace
