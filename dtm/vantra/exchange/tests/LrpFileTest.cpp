// The lrp file: a writer of its own format (after the format table: header, then records up to the end,
// strings in the archive's narrow or wide form with every length escape) produces the files; the reader
// takes them record by record, across the archive's buffer at every alignment, and every truncation of a
// file fails with "Failed Loading Binary Format" or ends at a record boundary.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "testing/exchange/DictionaryPrinter.h"
#include "testing/exchange/LrpWriter.h"

using namespace korvel::testing;

namespace {

const std::vector<LrpRecord>& SampleRecords() {
  static const std::vector<LrpRecord> records = {
      {0x1000, 0, u"Device Type", 7, u"RO", u"0x00020192"},
      {0x2003, 1, u"Software Version", 6, u"ro", u"0x2110"},
      {0x6040, 0, u"Controlword", 6, u"rw", u"6"},
      {0x6060, 0, u"Modes of Operation", 2, u"RWW", u"-3"},
      {0x607A, 0, u"Target Position", 4, u"rwr", u"-1000"},
      {0x2200, 0, u"Motor \u00C4\u20AC", 9, u"RW", u"Servo \u00D6"},
      {0x2300, 0, u"Octets", 16, u"Const", u"0102"},
      {0x2400, 0, u"Unknown access", 5, u"xyz", u"200"},
  };
  return records;
}

const char kSampleDictionary[] =
    "0x1000/0x00 plain 'Device Type' obj=0 type=UInt32 access=RO pdo=0 flags=0 low= high= default= value=0x00020192 "
    "dcf=ro hex\n"
    "0x2003/0x01 plain 'Software Version' obj=0 type=UInt16 access=RO pdo=0 flags=0 low= high= default= value=0x2110 "
    "dcf=ro hex\n"
    "0x6040/0x00 plain 'Controlword' obj=0 type=UInt16 access=RW pdo=0 flags=0 low= high= default= value=0x0006 "
    "dcf=rw hex\n"
    "0x6060/0x00 plain 'Modes of Operation' obj=0 type=Int8 access=RW pdo=0 flags=0 low= high= default= value=0xFD "
    "dcf=rww hex\n"
    "0x607A/0x00 plain 'Target Position' obj=0 type=Int32 access=RW pdo=0 flags=0 low= high= default= "
    "value=0xFFFFFC18 dcf=rwr hex\n"
    "0x2200/0x00 plain 'Motor \u00C4\u20AC' obj=0 type=String access=RW pdo=0 flags=0 low= high= default= "
    "value=Servo \u00D6 dcf=rw hex\n"
    "0x2300/0x00 plain 'Octets' obj=0 type=Unknown access=Const pdo=0 flags=0 low= high= default= value=<none> "
    "dcf=const hex\n"
    "0x2400/0x00 plain 'Unknown access' obj=0 type=UInt8 access=RO pdo=0 flags=0 low= high= default= value=0xC8 "
    "dcf=ro hex\n";

struct Loaded {
  int result = 0;
  std::string dictionary;
  std::string fileError;
};

Loaded Load(CLrpParameterFile& file, const std::string& bytes, RunningFlag* running = nullptr) {
  CParameterExportImportReportHandling report;
  file.SetReportHandling(&report);
  Loaded loaded;
  loaded.result = LoadBytes(file, bytes, running);
  CObjectDictionary dictionary;
  if (file.ReadObjectDictionary(nullptr, &dictionary, nullptr)) loaded.dictionary = PrintAllEntries(dictionary);
  if (report.GetFileError() != nullptr) loaded.fileError = Narrow(report.GetFileError()->description);
  file.SetReportHandling(nullptr);
  return loaded;
}

}  // namespace

TEST(LrpFile, ReadsTheHeaderAndEveryRecordInBothStringForms) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    CLrpParameterFile file;
    const Loaded loaded = Load(file, LrpFile(LrpHeader(), SampleRecords(), wide));
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.dictionary, kSampleDictionary);
    EXPECT_EQ(Narrow(file.GetSecondText()), "unused");
    EXPECT_EQ(file.GetNumber(), 0x12345678u);
    EXPECT_EQ(file.GetSoftwareVersion(), 0x2110);
    EXPECT_EQ(file.GetApplicationVersion(), 3);
    CFileInfo info;
    ASSERT_TRUE(file.ReadFileInfo(nullptr, &info, nullptr));
    EXPECT_EQ(Narrow(info.Description), "Lirak parameters");
    EXPECT_EQ(Narrow(info.CreatedBy + u"/" + info.ModifiedBy), "Test Author/Test Author");
    for (const auto time : {info.CreationTime, info.ModificationTime}) {
      EXPECT_EQ(Narrow(korvel::exchange::FormatLocalTime(time, "%Y-%m-%d %H:%M")), "2012-03-05 14:30");
    }
    CToolInfos tool;
    ASSERT_TRUE(file.ReadToolInfos(nullptr, &tool, nullptr));
    EXPECT_EQ(Narrow(tool.ToolVersion), "Lirak Tool 2.1");
    CDeviceCommissioning commissioning;
    ASSERT_TRUE(file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));
    EXPECT_EQ(commissioning.NodeID, 5);
    // Nothing is written into an lrp file.
    EXPECT_FALSE(file.WriteFileInfo(nullptr, &info, nullptr));
    EXPECT_FALSE(file.WriteToFile(nullptr, nullptr, nullptr));
  }
}

TEST(LrpFile, HeaderCasesAndTheRunningFlag) {
  // A file that ends right after its header has no objects; a date text that is no date fails the file
  // information (the description stays set).
  LrpHeader header;
  header.date = u"5.3.2012";
  CLrpParameterFile file;
  const Loaded loaded = Load(file, LrpFile(header, {}, false));
  EXPECT_EQ(loaded.result, 1);
  EXPECT_EQ(loaded.dictionary, "");
  CFileInfo info;
  EXPECT_FALSE(file.ReadFileInfo(nullptr, &info, nullptr));
  EXPECT_EQ(Narrow(info.Description), "Lirak parameters");
  // Before any reading there are no objects: 0 and the dictionary as it was.
  CLrpParameterFile unread;
  CObjectDictionary dictionary;
  CObjectEntry kept;
  kept.SetIndex(0x1000);
  dictionary.AddEntry(&kept);
  EXPECT_FALSE(unread.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  EXPECT_EQ(dictionary.GetCount(), 1u);
  // A process that is not running reads nothing and answers 1; a stopped copy answers 0.
  RunningFlag stopped{FALSE};
  CLrpParameterFile idle;
  EXPECT_EQ(LoadBytes(idle, LrpFile(LrpHeader(), SampleRecords(), false), &stopped), 1);
  EXPECT_EQ(Narrow(idle.GetToolText()), "");
  EXPECT_FALSE(idle.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  CLrpParameterFile full;
  ASSERT_TRUE(LoadBytes(full, LrpFile(LrpHeader(), SampleRecords(), false)));
  EXPECT_FALSE(full.ReadObjectDictionary(nullptr, &dictionary, &stopped));
}

TEST(LrpFile, StringsOfEveryLengthEscape) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{254}, std::size_t{255}, std::size_t{0xFFFD},
                                   std::size_t{0xFFFE}, std::size_t{0xFFFF}, std::size_t{70000}}) {
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (wide ? " wide" : " narrow"));
      std::u16string name(length, u'n');
      if (length > 0) name.back() = u'\u00E9';
      LrpHeader header;
      header.description = name;
      CLrpParameterFile file;
      const Loaded loaded = Load(file, LrpFile(header, {{0x2000, 1, name, 5, u"rw", u"7"}}, wide));
      ASSERT_EQ(loaded.result, 1);
      EXPECT_EQ(file.GetFileDescriptionText(), name);
      ASSERT_EQ(file.GetObjectDictionary()->GetCount(), 1u);
      EXPECT_EQ(file.GetObjectDictionary()->GetEntries().front()->GetName(), name);
    }
  }
}

TEST(LrpFile, RecordsAcrossTheArchiveBufferAtEveryAlignment) {
  // Records of varied sizes fill several 4096-byte blocks; the header's description shifts them so that
  // every field of a record meets a block boundary in one of the files.
  std::vector<LrpRecord> records;
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    const auto index = static_cast<std::uint16_t>(0x2000 + i);
    const std::u16string name(static_cast<std::size_t>(1 + i % 13), static_cast<char16_t>(u'a' + i % 26));
    records.push_back({index, static_cast<std::uint8_t>(i % 7), name, 7, u"rw", std::u16string(u"0x") + u"0000ABCD"});
  }
  for (int shift = 0; shift < 24; ++shift) {
    SCOPED_TRACE(shift);
    LrpHeader header;
    header.description = std::u16string(static_cast<std::size_t>(shift), u'd');
    CLrpParameterFile file;
    const Loaded loaded = Load(file, LrpFile(header, records, shift % 2 == 1));
    ASSERT_EQ(loaded.result, 1);
    ASSERT_EQ(file.GetObjectDictionary()->GetCount(), records.size());
    std::size_t n = 0;
    for (const auto& entry : file.GetObjectDictionary()->GetEntries()) {
      const auto& plain = static_cast<const CObjectEntry&>(*entry);
      CStdStr<WCHAR> value;
      ASSERT_TRUE(plain.GetValueText(value));
      EXPECT_EQ(plain.GetIndex(), records[n].index);
      EXPECT_EQ(plain.GetSubIndex(), records[n].subIndex);
      EXPECT_EQ(plain.GetName(), records[n].name);
      EXPECT_EQ(Narrow(value), "0x0000ABCD");
      ++n;
    }
  }
}

TEST(LrpFile, EveryTruncationFailsOrEndsAtARecordBoundary) {
  for (const bool wide : {false, true}) {
    const std::string bytes = LrpFile(LrpHeader(), SampleRecords(), wide);
    // The offsets at which a record ends (the header's end included).
    std::vector<std::size_t> boundaries = {LrpFile(LrpHeader(), {}, wide).size()};
    for (std::size_t n = 1; n <= SampleRecords().size(); ++n) {
      boundaries.push_back(
          LrpFile(LrpHeader(), std::vector<LrpRecord>(SampleRecords().begin(), SampleRecords().begin() + n), wide)
              .size());
    }
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      CLrpParameterFile file;
      const Loaded loaded = Load(file, bytes.substr(0, length));
      const auto at = std::find(boundaries.begin(), boundaries.end(), length);
      if (at == boundaries.end()) {
        EXPECT_EQ(loaded.result, 0);
        EXPECT_EQ(loaded.fileError, "Failed Loading Binary Format");
      } else {
        EXPECT_EQ(loaded.result, 1);
        EXPECT_EQ(file.GetObjectDictionary()->GetCount(), static_cast<std::size_t>(at - boundaries.begin()));
      }
    }
  }
}

TEST(LrpFile, HostileLengthsFailWithoutAllocatingThem) {
  // Lengths far beyond the bytes present, in every escape, in the header and in a record.
  const std::string lengths[] = {
      std::string("\xFF\xFE\xFF", 3),                               // a wide mark and nothing after it
      std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7),               // 32-bit narrow length 0x7FFFFFFF
      std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10),  // the same wide
      std::string("\xFF\xFD\xFF", 3) + "abc",                       // 16-bit length 0xFFFD, three characters
  };
  for (const std::string& text : lengths) {
    SCOPED_TRACE(text.size());
    const auto start = std::chrono::steady_clock::now();
    CLrpParameterFile header;
    EXPECT_EQ(Load(header, text + std::string(32, '\0')).fileError, "Failed Loading Binary Format");
    LrpWriter writer(false);
    writer.Header(LrpHeader());
    writer.Word(0x2000);
    writer.Byte(0);
    std::string record = writer.Bytes() + text;
    CLrpParameterFile file;
    EXPECT_EQ(Load(file, record).fileError, "Failed Loading Binary Format");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}
