// The stored configurations of version 1.20, binary archives written by make_stg120.py in the data folder:
// what each converts to (the 1.30 document, and through the next converter the current layout), what a
// cut or damaged archive gives, and that the same data set inside a compound file converts alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/XmlParser.h"
#include "dtm/trennick/persistence/StgConverter.h"
#include "dtm/trennick/persistence/XsltConverter.h"
#include "platform/archive/archive.h"
#include "platform/com/atl.h"
#include "platform/storage/storage.h"

namespace {

using korvel::trennick::CStgToXmlConverter120To130;

// Binary mode keeps zero bytes and carriage returns as stored. A file that cannot be opened gives
// an empty string rather than an error.
std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(TRENNICK_PERSISTENCE_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text without the white space between elements and with line feeds only, so that documents that
// differ only in indentation compare equal.
std::string Canonical(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '>') {
      out += '>';
      std::size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) ++j;
      // White space is dropped only when a tag follows it: "<A> <B>" becomes "<A><B>", while "<A>
      // x" keeps its blank. An element holding only blanks thus equals an empty one. White space
      // at the very end meets no tag and is left to the trimming loop below.
      if (j < text.size() && text[j] == '<') {
        i = j;
        continue;
      }
      ++i;
      continue;
    }
    if (text[i] != '\r') out += text[i];
    ++i;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The stored bytes as a storage file, converted by the 1.20 reader.
struct Converted {
  // The stream is declared before the file made from it, so the file is destroyed first. Keeping
  // the stream on the heap gives it a fixed address when the struct is moved.
  bool ok = false;
  std::unique_ptr<std::stringstream> stream;
  std::unique_ptr<CDtmConfigurationFile> file;
  // The cast is unchecked. It holds only after a successful conversion, when the converter has put
  // an XML file in place of the archive file, so test ok first.
  CDtmXmlConfigurationFile* Xml() const { return static_cast<CDtmXmlConfigurationFile*>(file.get()); }
};

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. The pointer is passed by reference, which lets the converter exchange the object
// for one of another class.
Converted Convert(CStgToXmlConverter120To130& converter, const std::string& bytes) {
  Converted result;
  result.stream = std::make_unique<std::stringstream>(bytes);
  result.file = CDtmConfigurationFileFactory().CreateConfigurationFile(*result.stream);
  EXPECT_TRUE(result.file->IsKindOf(&CDtmStgConfigurationFile::thisClass)) << "a binary archive is no XML";
  EXPECT_TRUE(converter.CanConvert(*result.file));
  result.ok = converter.Convert(result.file);
  return result;
}

// Trennick's chain: 1.20 to 1.30, then 1.30 to the current layout.
std::unique_ptr<CDtmPersistenceManager> TrennickChain() {
  auto manager = std::make_unique<CDtmPersistenceManager>();
  manager->RemoveAllConverters();
  manager->AddConverter(new CStgToXmlConverter120To130());
  manager->AddConverter(new korvel::trennick::CXsltConverter130To140());
  return manager;
}

// The offset right after the version information's third string ("0120h") of the fixtures: up to there a
// cut archive fails, after it whatever was read converts.
constexpr std::size_t kAfterThirdVersionString = 74;

// The same offset in a fixture: the plain version "1.20" is one byte shorter.
std::size_t AfterThirdVersionString(const std::string& fixture) {
  return fixture == "stg120_plain_version.bin" ? kAfterThirdVersionString - 1 : kAfterThirdVersionString;
}

// Each name needs two expected documents beside it, with the endings _130.xml and _140.xml. A new
// entry also takes part in the cutting test, so AfterThirdVersionString must give the right offset
// for it.
const char* const kFixtures[] = {"stg120_complete.bin",       "stg120_cut_version.bin",  "stg120_cut_channel.bin",
                                 "stg120_cut_parameters.bin", "stg120_double.bin",       "stg120_absent.bin",
                                 "stg120_code22.bin",         "stg120_plain_version.bin"};

TEST(StgConverter120To130, EachDataSetGivesItsDocumentOfVersion130AndOfTheCurrentLayout) {
  for (const char* fixture : kFixtures) {
    // Drops the four characters of ".bin": stg120_absent.bin leads to stg120_absent_130.xml and
    // stg120_absent_140.xml.
    const std::string name(fixture, std::string(fixture).size() - 4);
    CStgToXmlConverter120To130 converter;
    const Converted converted = Convert(converter, Fixture(fixture));
    // Must stop here on failure, as Xml() below would otherwise cast an archive file to the XML
    // class.
    ASSERT_TRUE(converted.ok) << fixture;
    ASSERT_TRUE(converted.file->IsKindOf(&CDtmXmlConfigurationFile::thisClass));
    EXPECT_FALSE(converted.file->GetReadFlag()) << "the content is in memory";
    EXPECT_EQ(converted.Xml()->GetFileName(), u"Trennick.dll");
    EXPECT_EQ(converted.Xml()->GetVersion(), u"1.30.0.0");
    EXPECT_EQ(Canonical(converted.Xml()->GetConfigurationData()), Canonical(Fixture(name + "_130.xml"))) << fixture;

    // The chain starts again from the stored bytes, not from the 1.30 document just made, so both
    // steps are covered together.
    std::stringstream stream(Fixture(fixture));
    std::unique_ptr<CDtmConfigurationFile> file = CDtmConfigurationFileFactory().CreateConfigurationFile(stream);
    // The manager is a temporary that is gone after this statement, while the file is still used
    // below. The converted file must not depend on it.
    ASSERT_TRUE(TrennickChain()->RunConverters(file)) << fixture;
    auto& current = static_cast<CDtmXmlConfigurationFile&>(*file);
    EXPECT_EQ(current.GetVersion(), u"1.40.0.0");
    EXPECT_EQ(Canonical(current.GetConfigurationData()), Canonical(Fixture(name + "_140.xml"))) << fixture;
  }
}

// Size 0 is the empty archive and the last size the whole one. With the usual offset of 74, a cut
// at 73 must fail and a cut at 74 must convert; for the plain version the limit is 73. One
// converter serves all the cuts of a fixture, so an earlier failed or partial run must not change
// a later outcome.
TEST(StgConverter120To130, AnArchiveCutAtAnyByteFailsBeforeTheThirdVersionStringAndConvertsAfterIt) {
  for (const char* fixture : kFixtures) {
    const std::string whole = Fixture(fixture);
    CStgToXmlConverter120To130 converter;
    for (std::size_t size = 0; size <= whole.size(); ++size) {
      const Converted converted = Convert(converter, whole.substr(0, size));
      ASSERT_EQ(converted.ok, size >= AfterThirdVersionString(fixture)) << fixture << " cut at " << size;
      if (!converted.ok) {
        // A failed conversion must leave the caller's archive file in place, with the flag set so
        // that it would be read again.
        EXPECT_TRUE(converted.file->IsKindOf(&CDtmStgConfigurationFile::thisClass)) << fixture << " cut at " << size;
        EXPECT_TRUE(converted.file->GetReadFlag());
        continue;
      }
      // What the document holds depends on where the cut fell, so only its being well-formed XML
      // is checked.
      XML_PARSER document;
      EXPECT_TRUE(document.ParseText(converted.Xml()->GetConfigurationData())) << fixture << " cut at " << size;
    }
  }
}

TEST(StgConverter120To130, HostileLengthsAndCountsFailOrEndTheirRecordWithoutReadingBeyondTheData) {
  const std::string head = Fixture("stg120_cut_version.bin");
  // The third string takes six bytes, one for its length and five for "0120h". Cutting at 74 - 6 =
  // 68 lets a case put its own length there.
  const std::string third = head.substr(0, kAfterThirdVersionString - 6);  // before the third string
  // The rest of the version information, both object lists and the closing record, all empty.
  const std::string rest(26, '\0');
  // Writes the lowest byte first: 0x7FFFFFFF becomes FF FF FF 7F.
  const auto i32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const auto bytes = [](std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); };
  // Where the damage lies decides the outcome. A bad length in the third version string fails the
  // whole conversion. A later count or length that the data cannot cover only ends its record, and
  // what was read before it still converts. The last case is intact as data but fails, because "1
  // x" begins with a digit and holds a blank, so it cannot name an XML element.
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"a version string of 0x7FFFFFFF wide characters",
       third + bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "0120h", false},
      {"a 64-bit string length",
       third + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       false},
      {"a channel count of 0x7FFFFFFF without records", head + rest + i32(0x7FFFFFFF), true},
      {"a private parameter count of 0x7FFFFFFF", head + rest + i32(0) + i32(0x7FFFFFFF), true},
      {"a text variant of 0xFFFFFFF0 bytes",
       head + rest + i32(0) + i32(1) + bytes({1, 'N'}) + i32(1) + bytes({8, 0}) + i32(0xFFFFFFF0), true},
      {"a class name longer than 64 bytes",
       head + std::string(13, '\0') + bytes({0}) + i32(2) + bytes({0xFF, 0xFF, 1, 0, 0xFF, 0}) + std::string(255, 'C'),
       true},
      {"a private parameter name that is no element name",
       head + rest + i32(0) + i32(1) + bytes({3, '1', ' ', 'x'}) + i32(1) + bytes({3, 0}) + i32(7), false},
  };
  for (const auto& c : cases) {
    // A new converter for each case keeps private parameters of one case out of the next.
    CStgToXmlConverter120To130 converter;
    const Converted converted = Convert(converter, c.bytes);
    EXPECT_EQ(converted.ok, c.ok) << c.what;
  }
}

TEST(StgConverter120To130, VariantsAndVersionsBecomeTheirTexts) {
  // The type decides which field becomes the text, the integer or the real, and a real gets six
  // decimals: 1.5 gives 1.500000. The integer has 64 bits because 4000000000 does not fit a signed
  // 32-bit one. For rejected types the text column is not looked at.
  const struct {
    std::uint16_t type;
    std::int64_t integer;
    double real;
    const char16_t* text;
    bool accepted;
  } variants[] = {
      {2, -2, 0, u"-2", true},        {3, 5, 0, u"5", true},
      {11, -1, 0, u"-1", true},       {16, -3, 0, u"-3", true},
      {22, 0, 0, u"0", true},         {17, 200, 0, u"200", true},
      {18, 65535, 0, u"65535", true}, {19, 4000000000, 0, u"4000000000", true},
      {23, 0, 0, u"0", true},         {4, 0, 1.5, u"1.500000", true},
      {5, 0, 2.5, u"", false},        {7, 0, 0, u"", false},
      {9, 0, 0, u"", false},          {0x2003, 0, 0, u"", false},
      {1, 0, 0, u"", false},
  };
  CStgToXmlConverter120To130 converter;
  for (const auto& v : variants) {
    // The converter is shared by all rows and its list keeps growing, so each row is judged by the
    // change in size: one more entry if accepted, none if rejected.
    const std::size_t before = converter.PrivateParameters().size();
    CStgToXmlConverter120To130::Variant value;
    value.type = v.type;
    value.integer = v.integer;
    value.real = v.real;
    EXPECT_EQ(converter.AddPrivateParameterVariant(u"P", value), v.accepted) << v.type;
    if (v.accepted) {
      ASSERT_EQ(converter.PrivateParameters().size(), before + 1);
      EXPECT_EQ(converter.PrivateParameters().back().second, v.text) << v.type;
    } else {
      EXPECT_EQ(converter.PrivateParameters().size(), before) << v.type;
    }
  }
  // A version that ends in h loses every trailing h and gains 0x in front: 12hh gives 0x12, and hh
  // alone gives 0x. Without an h at the end the text stays as it is, so h1 and 1.20 pass through
  // unchanged.
  for (const auto& [text, formatted] :
       {std::pair{u"0123h", u"0x0123"}, std::pair{u"hh", u"0x"}, std::pair{u"12hh", u"0x12"},
        std::pair{u"1.20", u"1.20"}, std::pair{u"h1", u"h1"}, std::pair{u"", u""}}) {
    EXPECT_EQ(CStgToXmlConverter120To130::FormatHexVersion(text), formatted) << CStdStr<char>(WideToUtf8(text));
  }
}

TEST(StgConverter120To130, EachVariantCodeConsumesItsValueBytes) {
  // Each value is followed by a marker byte 0x5A: what the variant leaves must start there.
  const struct {
    std::vector<BYTE> bytes;
    std::size_t consumed;
    std::int64_t integer;
    std::u16string text;
  } cases[] = {
      {{0, 0, 0x5A}, 2, 0, u""},
      {{2, 0, 0xFE, 0xFF, 0x5A}, 4, -2, u""},
      {{11, 0, 0xFF, 0xFF, 0x5A}, 4, -1, u""},
      {{18, 0, 0xFF, 0xFF, 0x5A}, 4, 65535, u""},
      {{3, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0x5A}, 6, -5, u""},
      {{19, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0x5A}, 6, 0xFFFFFFFB, u""},
      {{16, 0, 0x80, 0x5A}, 3, -128, u""},
      {{17, 0, 0x80, 0x5A}, 3, 128, u""},
      {{6, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x5A}, 10, 0, u""},
      {{21, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x5A}, 10, 0, u""},
      {{8, 0, 4, 0, 0, 0, 'o', 0, 'k', 0, 0x5A}, 10, 0, u"ok"},
      {{8, 0, 0, 0, 0, 0, 0x5A}, 6, 0, u""},
      {{22, 0, 0x5A}, 2, 0, u""},
      {{0x03, 0x20, 0x5A}, 2, 0, u""},  // an array carries no value here
  };
  for (const auto& c : cases) {
    korvel::archive::ByteViewFile file(c.bytes);
    CArchive ar(&file, CArchive::load);
    const auto value = CStgToXmlConverter120To130::ReadVariant(ar);
    BYTE marker = 0;
    // Read from the same archive straight after the variant. One byte too many or too few taken
    // before would yield another value here or run past the end.
    ar >> marker;
    EXPECT_EQ(marker, 0x5A) << value.type;
    // Length minus what is left is what has been used so far, and the marker accounts for the
    // extra one.
    EXPECT_EQ(file.GetLength() - ar.GetBytesLeft(), c.consumed + 1) << value.type;
    EXPECT_EQ(value.integer, c.integer) << value.type;
    EXPECT_EQ(value.text, c.text) << value.type;
  }
  // Embedded objects and cut values raise the archive's error.
  for (const std::vector<BYTE>& bytes : {std::vector<BYTE>{9, 0, 0}, std::vector<BYTE>{13, 0},
                                         std::vector<BYTE>{3, 0, 1}, std::vector<BYTE>{8, 0, 9, 0, 0, 0, 'x', 0}}) {
    // The last two inputs are cut: type 3 needs four value bytes and has one, and the text
    // announces nine bytes but holds two.
    korvel::archive::ByteViewFile file(bytes);
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(CStgToXmlConverter120To130::ReadVariant(ar), CArchiveException) << int(bytes[0]);
  }
}

TEST(StgConverter120To130, EmptyOrMissingStoredDataFailsAndOnlyStorageFilesAreTaken) {
  CStgToXmlConverter120To130 converter;
  EXPECT_FALSE(Convert(converter, std::string()).ok);
  // White space alone is no XML document: an archive that begins with a blank is read as one.
  EXPECT_FALSE(Convert(converter, std::string(" \n")).ok);
  // No stream was ever set on this file, so there is nothing to read and Convert has to report
  // failure.
  std::unique_ptr<CDtmConfigurationFile> noStream = std::make_unique<CDtmStgConfigurationFile>();
  EXPECT_FALSE(converter.Convert(noStream));
  // The wrong class is refused by both methods, so Convert may be called without asking CanConvert
  // first. A null pointer is refused as well.
  std::unique_ptr<CDtmConfigurationFile> xml = std::make_unique<CDtmXmlConfigurationFile>();
  EXPECT_FALSE(converter.CanConvert(*xml));
  EXPECT_FALSE(converter.Convert(xml));
  std::unique_ptr<CDtmConfigurationFile> none;
  EXPECT_FALSE(converter.Convert(none));
}

TEST(StgConverter120To130, TheDataSetAsTheContentsOfACompoundFileConvertsLikeThePlainOne) {
  const std::u16string path =
      Utf8ToWide(CStdStr<char>(std::string(TRENNICK_PERSISTENCE_DATA) + "/stg120_complete.stg"));
  CComPtr<IStorage> storage;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
  CComPtr<IStream> contents;
  // A stream inside a storage can only be opened with exclusive sharing; other modes are rejected.
  ASSERT_EQ(storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents), S_OK);
  // Read may deliver fewer bytes than asked for and still return S_OK, so the buffer is cut to the
  // reported count. The stream must fit into 4096 bytes, or the comparison with the plain file
  // below fails.
  std::string bytes(4096, '\0');
  ULONG read = 0;
  ASSERT_EQ(contents->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
  bytes.resize(read);
  EXPECT_EQ(bytes, Fixture("stg120_complete.bin"));
  CStgToXmlConverter120To130 converter;
  const Converted converted = Convert(converter, bytes);
  ASSERT_TRUE(converted.ok);
  EXPECT_EQ(Canonical(converted.Xml()->GetConfigurationData()), Canonical(Fixture("stg120_complete_130.xml")));
}

}  // namespace
