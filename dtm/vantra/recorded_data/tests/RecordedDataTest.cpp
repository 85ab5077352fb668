// The recorded-data file against the reference description's dictionary and recorder: the export of the
// simulated controller's recording is the hand-written golden file, the golden file imports back into the
// recorder's memory, and damaged or hostile files end with their status and never a fault.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/recorded_data/RecordedData.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

using korvel::testing::ReadFile;
using korvel::testing::TempFolder;
using namespace korvel::recorded_data;

namespace {

// The tests drive one export and import manager against a real dictionary and recorder, and judge
// it by the bytes of files and by the controller memory held in object 0x2400. Recording builds
// that pair, SimulatedRecording fills the memory as a controller would, and Sample reads it back
// after an import. Files come from the fixtures folder or are assembled by SmallFile, so a case
// can damage one part of an otherwise good file. Each test builds its own Recording, because an
// import changes the dictionary.
const std::string kFixtures = RECORDED_DATA_FIXTURES;
// 2026-12-20 06:00:00 UTC, the date line of the fixtures.
constexpr std::time_t kExportTime = 1797746400;

// The image list starts with a 4-byte length, least significant byte first, followed by that many
// bytes of the first image. The loop runs from byte 3 down to byte 0, so 10 02 00 00 gives 0x210,
// or 528 bytes. A list shorter than the length field gives an empty string, and substr shortens a
// length that runs past the end.
std::string FirstRecorderImage() {
  const std::string list = ReadFile(REFERENCE_RECORDER_IMAGES);
  if (list.size() < 4) return {};
  std::uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(list[static_cast<std::size_t>(i)]);
  return list.substr(4, size);
}

// The reference description's dictionary and its recorder bound to it.
struct Recording {
  // The order matters: the dictionary is loaded and its references resolved before the recorder is
  // bound to it by Resolve. EXPECT is used because gtest's fatal assertions cannot stand in a
  // constructor, so a failed load is reported and the construction goes on.
  Recording() {
    const std::string image = ReadFile(REFERENCE_DICTIONARY_IMAGE);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    EXPECT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { dictionary->Serialize(ar); }));
    dictionary->ResolveReferences();
    const std::string recorderImage = FirstRecorderImage();
    EXPECT_TRUE(korvel::description::ReadDataRecorderImage(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(recorderImage.data()),
                                      recorderImage.size()),
        *recorder));
    recorder->Relink();
    recorder->Resolve(dictionary.get());
  }

  CParameterEntry* Entry(WORD index) { return dictionary->FindEntry(index, 0); }
  // The value is laid out least significant byte first and the entry takes as many bytes as its
  // own size, so 512 becomes 00 02 00 00 and a two-byte entry uses 00 02. Entries written here
  // must be at most 4 bytes long. The ASSERT leaves only this helper; the calling test continues.
  void Set(WORD index, std::uint32_t value) {
    CParameterEntry* entry = Entry(index);
    ASSERT_NE(entry, nullptr);
    const int size = entry->GetSize(korvel::parameters::kUnitBytes);
    std::uint8_t bytes[4] = {};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    entry->SetValueFromData(bytes, size);
  }
  std::uint32_t Get(WORD index) {
    std::uint64_t value = 0;
    EXPECT_TRUE(Entry(index)->GetValueUInt64(value));
    return static_cast<std::uint32_t>(value);
  }
  // What the simulated controller holds after its recording, laid out as the controller lays its memory:
  // channel 1 (profile velocity) a ramp of 10 per sample, channel 2 (maximum current) a square wave of 0
  // and 1000 with a period of 64 samples, sample k in the 4-byte slot (k + 100) mod 512 of its block.
  void SimulatedRecording() {
    // The upper 16 bits hold the index of the recorded object: 0x60810000 belongs to 0x6081, the
    // index that SmallFile writes for channel 1.
    Set(0x2410, 0x60810000);
    Set(0x2411, 0x60730000);
    Set(0x2401, 1);
    // Sample depends on these objects: 0x2403 is the length of a channel's block in samples and
    // 0x2405 the slot of the oldest sample. 0x2404 is the number of recorded samples, which the
    // import tests check.
    Set(0x2403, 512);
    Set(0x2404, 512);
    Set(0x2405, 100);
    // Two channels of 512 samples with 4 bytes each fill the 4096 bytes exactly.
    std::vector<std::uint8_t> memory(4096);
    for (std::uint32_t k = 0; k < 512; ++k) {
      // The block is a ring that starts at slot 100: sample 0 lies in slot 100, sample 411 in slot
      // 511 and sample 412 in slot 0. An export that ignored the start would give the samples in
      // the wrong order.
      const std::uint32_t slot = (k + 100) % 512;
      const std::uint32_t values[2] = {k * 10, (k / 32) % 2 != 0 ? 1000U : 0U};
      for (int c = 0; c < 2; ++c) {
        // The channels' blocks follow one another. Sample 0 of the second channel starts at byte
        // (1 * 512 + 100) * 4 = 2448.
        for (int b = 0; b < 4; ++b) memory[(c * 512 + slot) * 4 + b] = static_cast<std::uint8_t>(values[c] >> (8 * b));
      }
    }
    ASSERT_TRUE(Entry(0x2400)->GetActualValue()->SetData(4096, memory.data()));
  }
  // The value of sample `n` of recorder channel `channel` as the controller's memory holds it.
  std::uint32_t Sample(int channel, std::uint32_t n) {
    const std::uint8_t* data = nullptr;
    int size = 0;
    EXPECT_TRUE(Entry(0x2400)->GetActualValue()->GetData(data, size));
    // Start and block length are read from the dictionary, not assumed to be 100 and 512, so the
    // check also holds if an import places its samples from another slot. With start 100, sample 1
    // of channel 0 is in slot 101, at byte 404.
    const std::uint32_t slot = (n + Get(0x2405)) % Get(0x2403);
    const std::size_t at = (static_cast<std::size_t>(channel) * Get(0x2403) + slot) * 4;
    // Missing or short memory gives a value that no test expects, so it shows as a failed
    // comparison and not as a read past the end.
    if (data == nullptr || at + 4 > static_cast<std::size_t>(size)) return 0xFFFFFFFF;
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
  }

  // The manager is given a plain pointer to the recorder, so the Recording must outlive it. The
  // fixed clock and the version text make the header lines repeatable; with the real time the
  // export could not be compared byte for byte.
  CDataRecorderExportImportManager Manager() {
    CDataRecorderExportImportManager manager;
    manager.SetDataRecorder(recorder.get());
    manager.SetExportContext({[] { return kExportTime; }, u"1.1"});
    return manager;
  }

  std::unique_ptr<CParameterDictionary> dictionary = std::make_unique<CParameterDictionary>();
  // Declared after the dictionary, so it is destroyed first, while the dictionary it was resolved
  // against still exists.
  std::unique_ptr<CDataRecorder> recorder = std::make_unique<CDataRecorder>();
};

const CFirmwareInfo kFirmware = CFirmwareInfo::OfVersions(0x0102, 0x0003, 0x0001, 0x0100);

// Names of files and subfolders directly in the folder; one that cannot be opened gives an empty
// list. readdir promises no order, so a caller expecting several names must sort them.
std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

class RecordedData : public ::testing::Test {
 protected:
  void SetUp() override {
    // The date line is text made from a time value, so the time zone is pinned to keep it at
    // 06:00:00 on every machine. tzset makes the C library take up the changed variable, which
    // holds for the whole process.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(RecordedData, TheSimulatedRecordingExportsAsTheGoldenFileAndNothingElseIsLeftInTheFolder) {
  Recording recording;
  recording.SimulatedRecording();
  TempFolder folder;
  const std::string path = folder.File("recording.csv");
  std::int32_t status = -1;
  EXPECT_TRUE(recording.Manager().RecordedDataExport(korvel::text::Utf8ToUtf16(path), kFirmware, &status));
  EXPECT_EQ(status, kStatusOk);
  EXPECT_EQ(ReadFile(path), ReadFile(kFixtures + "/recording.csv"));
  // Comparing the whole listing also catches a working file left beside the result.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"recording.csv"});
}

TEST_F(RecordedData, TheGoldenFileImportsIntoTheRecorderAndExportsBackUnchanged) {
  Recording recording;
  std::int32_t status = -1;
  CDataRecorderExportImportManager manager = recording.Manager();
  // SimulatedRecording is not called here, so the samples checked below must come from the file.
  // The ASSERT keeps a failed import from being exported again.
  ASSERT_TRUE(manager.RecordedDataImport(korvel::text::Utf8ToUtf16(kFixtures + "/recording.csv"), &status));
  EXPECT_EQ(status, kStatusOk);
  EXPECT_EQ(recording.Get(0x2410), 0x60810000u);
  EXPECT_EQ(recording.Get(0x2411), 0x60730000u);
  EXPECT_EQ(recording.Get(0x2404), 512u);
  EXPECT_EQ(recording.Get(0x2401), 1u);
  for (std::uint32_t n = 0; n < 512; ++n) {
    ASSERT_EQ(recording.Sample(0, n), n * 10) << n;
    ASSERT_EQ(recording.Sample(1, n), (n / 32) % 2 != 0 ? 1000u : 0u) << n;
  }
  TempFolder folder;
  const std::string path = folder.File("again.csv");
  EXPECT_TRUE(manager.RecordedDataExport(korvel::text::Utf8ToUtf16(path), kFirmware, &status));
  EXPECT_EQ(ReadFile(path), ReadFile(kFixtures + "/recording.csv"));
}

// A small file of the two channels: the header lines after the first three, then the rows as given.
std::string SmallFile(const std::string& index, const std::string& recorded, const std::vector<std::string>& rows,
                      const std::string& firstLine = "Date:;2026-12-20 06:00:00") {
  // The header has ten lines, each ended by CR LF. The recorded count is passed apart from the
  // rows, so a case can announce more samples than it supplies.
  std::string text = firstLine + "\r\nFirmware Version:;0x0102;0x0003;0x0001;0x0100\r\nVantra Plandek Version:;1.1\r\n";
  text += index + "\r\nSubindex:;0x00;0x00\r\nMax. samples:;512\r\nRecorded samples:;" + recorded +
          "\r\nSampling period:;1.000\r\nTime;Profile velocity;Maximum current\r\nms;rpm;mA\r\n";
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

const std::string kIndex = "Index:;0x6081;0x6073";
// The middle row has a different, nonzero value in each channel, so swapped columns or a shifted
// row would show in the check of sample 1.
const std::vector<std::string> kRows = {"0.000;0;0", "1.000;10;1000", "2.000;20;0"};

TEST_F(RecordedData, ImportStatusByFileContent) {
  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t status;
    std::uint32_t secondSampleOfChannel1;  // checked on success
  };
  const std::string cutLastLine = SmallFile(kIndex, "3", kRows);
  // Header statuses come from files that end before the header is complete: 200 bytes stop inside
  // the sampling period line, which covers bytes 186 to 209. The accepted cases show the
  // tolerance: time column and first line are not interpreted, "10,9" reads as 10, and a surplus
  // value after the last row is ignored. A separator at the end of a middle row, an empty line or
  // a last row without its line end is refused as content.
  const Case cases[] = {
      {"the golden cut after seven lines", ReadFile(kFixtures + "/header_cut.csv"), kStatusHeader, 0},
      {"index and subindex counts differ", ReadFile(kFixtures + "/index_counts_differ.csv"), kStatusContent, 0},
      {"a value that does not parse", ReadFile(kFixtures + "/value_not_a_number.csv"), kStatusContent, 0},
      {"an empty file", "", kStatusHeader, 0},
      {"a last header line without its line end", SmallFile(kIndex, "3", {}).substr(0, 200), kStatusHeader, 0},
      {"three rows of two values", SmallFile(kIndex, "3", kRows), kStatusOk, 10},
      {"a byte-order mark before the date",
       SmallFile(kIndex, "3", kRows,
                 "\xEF\xBB\xBF"
                 "Date:;x"),
       kStatusOk, 10},
      {"times and labels edited", SmallFile(kIndex, "3", {"a;0;0", "b;10;1000", "c;20;0"}, "nothing"), kStatusOk, 10},
      {"a decimal comma read up to the comma", SmallFile(kIndex, "3", {"0;0;0", "1;10,9;1000", "2;20;0"}), kStatusOk,
       10},
      {"a quoted value", SmallFile(kIndex, "3", {"0;0;0", "1;\"10\";1000", "2;20;0"}), kStatusOk, 10},
      {"one surplus value", SmallFile(kIndex, "3", {"0;0;0", "1;10;1000", "2;20;0;5"}), kStatusOk, 10},
      {"a missing row", SmallFile(kIndex, "3", {"0;0;0", "1;10;1000"}), kStatusContent, 0},
      {"a trailing separator", SmallFile(kIndex, "3", {"0;0;0", "1;10;1000;", "2;20;0"}), kStatusContent, 0},
      {"an empty line among the rows", SmallFile(kIndex, "3", {"0;0;0", "", "1;10;1000", "2;20;0"}), kStatusContent, 0},
      {"a last row without its line end", cutLastLine.substr(0, cutLastLine.size() - 2), kStatusContent, 0},
      {"an index line without channels", SmallFile("Index:", "3", kRows), kStatusContent, 0},
      {"an index beyond 16 bits", SmallFile("Index:;0x16081;0x6073", "3", kRows), kStatusContent, 0},
      {"an index that is no hexadecimal number", SmallFile("Index:;0x60G1;0x6073", "3", kRows), kStatusContent, 0},
      {"zero recorded samples", SmallFile(kIndex, "0", {}), kStatusContent, 0},
      {"recorded samples that do not start with a digit", SmallFile(kIndex, "-3", kRows), kStatusContent, 0},
      {"recorded samples beyond 64 bits", SmallFile(kIndex, "99999999999999999999999", kRows), kStatusContent, 0},
      {"more recorded samples than the memory holds", SmallFile(kIndex, "600", {}), kStatusContent, 0},
      {"a value that is infinite", SmallFile(kIndex, "3", {"0;0;0", "1;1e999;1000", "2;20;0"}), kStatusContent, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Recording for each case, so samples imported by one case cannot make the next one
    // pass.
    Recording recording;
    std::int32_t status = -1;
    const bool imported = recording.Manager().ImportBytes(c.bytes, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(imported, c.status == kStatusOk);
    if (imported) {
      EXPECT_EQ(recording.Sample(0, 1), c.secondSampleOfChannel1);
      EXPECT_EQ(recording.Sample(1, 1), 1000u);
      EXPECT_EQ(recording.Get(0x2404), 3u);
    }
  }
}

TEST_F(RecordedData, FilesThatCannotBeOpenedOrWrittenLeaveNothingBehind) {
  TempFolder folder;
  Recording recording;
  recording.SimulatedRecording();
  std::int32_t status = -1;
  // A folder in the file's place and a path in a missing folder: status 2, the folder untouched.
  ASSERT_EQ(mkdir(folder.File("taken").c_str(), 0755), 0);
  // The file inside makes it visible if the export replaced or emptied the folder that stands in
  // its way.
  folder.Write("taken/inside.txt", "kept");
  for (const std::string& path : {folder.File("taken"), folder.File("missing/rec.csv")}) {
    SCOPED_TRACE(path);
    status = -1;
    EXPECT_FALSE(recording.Manager().RecordedDataExport(korvel::text::Utf8ToUtf16(path), kFirmware, &status));
    EXPECT_EQ(status, kStatusCannotOpen);
    status = -1;
    EXPECT_FALSE(recording.Manager().RecordedDataImport(korvel::text::Utf8ToUtf16(path), &status));
    EXPECT_EQ(status, kStatusCannotOpen);
  }
  EXPECT_EQ(ReadFile(folder.File("taken/inside.txt")), "kept");

  // No samples recorded: the export stays incomplete (status 1) and an earlier file of that name stays.
  recording.Set(0x2404, 0);
  const std::string earlier = folder.Write("rec.csv", "earlier");
  status = -1;
  EXPECT_FALSE(recording.Manager().RecordedDataExport(korvel::text::Utf8ToUtf16(earlier), kFirmware, &status));
  EXPECT_EQ(status, kStatusIncomplete);
  // The old content must survive, so the export may not truncate the target before it knows that
  // it can complete.
  EXPECT_EQ(ReadFile(earlier), "earlier");
  std::vector<std::string> entries = FolderEntries(folder.Path());
  std::sort(entries.begin(), entries.end());
  // "missing" is not in the list either: the export does not create absent parent folders.
  EXPECT_EQ(entries, (std::vector<std::string>{"rec.csv", "taken"}));

  // Without a recorder nothing is written either.
  CDataRecorderExportImportManager empty;
  EXPECT_FALSE(empty.RecordedDataExport(korvel::text::Utf8ToUtf16(folder.File("none.csv")), kFirmware, &status));
  EXPECT_EQ(status, kStatusIncomplete);
  // These are the same bytes that import with success into a bound recorder, so the content status
  // here comes from the absent recorder.
  EXPECT_FALSE(empty.ImportBytes(ReadFile(kFixtures + "/recording.csv"), &status));
  EXPECT_EQ(status, kStatusContent);
}

TEST(RecordedDataLines, SplitLineTakesTheFieldsAfterTheLabel) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> fields;
  };
  // The text before the first separator is dropped as the label, but a line without a separator
  // comes back whole as its only field, so "Index:" yields one field and not none. A separator at
  // the end yields an empty last field. Quotes count only at the start of a field: there they
  // protect separators and a doubled quote stands for one, while the quote in b"c is kept as it
  // is. An unclosed quote runs to the end of the line.
  const Case cases[] = {
      {u"Index:;0x6081;0x6073\r\n", {u"0x6081", u"0x6073"}},
      {u"Index:\r\n", {u"Index:"}},
      {u"a;1;\r\n", {u"1", u""}},
      {u"a;\"x;\"\"y\"\"\";z", {u"x;\"y\"", u"z"}},
      {u"a;b\"c;d", {u"b\"c", u"d"}},
      {u"a;\"open", {u"open"}},
      {u"", {u""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLine(c.line), c.fields) << korvel::text::Utf16ToUtf8(c.line);
}

}  // namespace
