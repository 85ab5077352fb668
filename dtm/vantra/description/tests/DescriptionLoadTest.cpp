// The one load of a device description: the reference description and the shipped simulation file load
// with every default holding what its text says (strings included), and descriptions that cannot be taken
// as they are written are refused with the reason, among them values that do not fit their types.
#include <gtest/gtest.h>
#include <cstring>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/ProgressWindow.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/text/codec.h"

namespace {

using namespace korvel::parameters;
using namespace korvel::description;
using Bytes = std::vector<std::uint8_t>;

// Cuts each UTF-16 unit down to one char, which keeps the text only for plain ASCII. It serves for
// messages and for number and string texts.
std::string Narrow(const std::u16string& wide) { return std::string(wide.begin(), wide.end()); }

// Collects six bits per character and gives out a byte as soon as eight are there. "AQ==" brings 0
// and 16, twelve bits in all, of which the upper eight make the byte 1; the four left over are
// dropped. Characters outside the alphabet, the "=" padding included, are skipped.
Bytes Base64(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto at = alphabet.find(c);
    if (at == std::string::npos) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(at);
    // The inner subtraction happens first, so the shift is by the number of bits that stay behind.
    // Bits already given out remain above them and are cut off by the cast to one byte.
    if ((count += 6) >= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> (count -= 8)));
  }
  return bytes;
}

// The bytes a value text stands for in a type of `width` bytes, worked out here without the model: a
// number (decimal or "0x") little-endian, a string's characters padded with zeros, base64 as its bytes.
Bytes Expected(int code, int width, const std::string& text, bool base64) {
  Bytes bytes(static_cast<std::size_t>(width), 0);
  if (base64) {
    // Decoded bytes beyond the width are cut off, and missing ones stay zero.
    const Bytes decoded = Base64(text);
    std::copy_n(decoded.begin(), std::min(decoded.size(), bytes.size()), bytes.begin());
  } else if (code == kTypeVisibleString || code == kTypeOctetString) {
    std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
  } else if (code == kTypeReal && (width == 4 || width == 8)) {
    const double number = std::stod(text);
    // A four-byte real has to be rounded to float first, since the leading bytes of a double are
    // not the same number as a float.
    const float single = static_cast<float>(number);
    std::memcpy(bytes.data(), width == 4 ? static_cast<const void*>(&single) : static_cast<const void*>(&number),
                bytes.size());
  } else {
    // Base 0 lets stoll take both "10" and "0x0A". A negative number becomes its two's complement,
    // so -5 in two bytes is FB FF. A text that is no number throws and fails the test.
    const auto number = static_cast<std::uint64_t>(std::stoll(text, nullptr, 0));
    for (int i = 0; i < width; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(number >> (8 * i));
  }
  return bytes;
}

// A value without data gives an empty result, which cannot equal the full-width bytes that
// Expected builds for a type of at least one byte.
Bytes Data(const CParameterValue& value) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!value.GetData(data, size)) return {};
  return Bytes(data, data + size);
}

// Loads with English labels. The caller may leave out the error text if it does not need the
// reason.
std::unique_ptr<CDeviceDescription> LoadPath(const std::string& path, std::u16string* error = nullptr) {
  DescriptionLoadOptions options;
  options.language = u"en";
  return LoadDeviceDescription(path, options, error);
}

// Every parameter entry of the description, members of structured entries included.
std::vector<CParameterEntry*> Parameters(CParameterDictionary& dictionary) {
  std::vector<CParameterEntry*> entries;
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) entries.push_back(it.Current());
  return entries;
}

// Each default (and each actual value the file gives) holds the bytes of its own text.
void ExpectValuesHoldTheirTexts(CParameterDictionary& dictionary) {
  for (CParameterEntry* entry : Parameters(dictionary)) {
    const std::string what = Narrow(entry->GetUniqueId());
    ASSERT_NE(entry->GetDataType(), nullptr) << what;
    const int code = entry->GetDataType()->GetTypeCode();
    // The width is the entry's, not the type's usual one, as a description can state a size of its
    // own.
    const int width = entry->GetSize(kUnitBytes);
    for (const CParameterValue* value : {&entry->DefaultValue(), &entry->ActualValue()}) {
      // Only an empty actual value is passed over. An empty default is still checked, and for a
      // string it must give all zeros.
      if (value->GetValueText().empty() && value == &entry->ActualValue()) continue;  // the default's copy
      EXPECT_EQ(Data(*value), Expected(code, width, Narrow(value->GetValueText()), value->GetEncoding() == u"base64"))
          << what << " \"" << Narrow(value->GetValueText()) << "\"";
    }
  }
}

// One line of the object table. The sub-indexes run from firstSub to lastSub, both included, and
// are equal for a single object.
struct Row {
  std::uint16_t index;
  int firstSub;
  int lastSub;
  std::string id;
  std::string type;
  std::string defaultValue;
};

std::vector<Row> ObjectTable() {
  std::istringstream table(vantra_test::ReadFile(VANTRA_OBJECT_TABLE));
  std::vector<Row> rows;
  std::string line;
  // The first line holds the column titles and is thrown away.
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    // The tenth cell is read below, so shorter lines are skipped. That includes a line that ends
    // right after its ninth comma, because getline returns no empty last cell.
    if (cells.size() < 10) continue;
    // "1-4" gives the sub-indexes 1 to 4. With "3" there is no dash, find returns npos, substr
    // takes the whole cell, and both ends are 3.
    const auto dash = cells[1].find('-');
    const int first = std::stoi(cells[1].substr(0, dash));
    rows.push_back({static_cast<std::uint16_t>(std::stoi(cells[0], nullptr, 16)), first,
                    dash == std::string::npos ? first : std::stoi(cells[1].substr(dash + 1)), cells[2], cells[6],
                    cells[9]});
  }
  return rows;
}

// Two independent checks are made: each value against its own text in the description, then each
// default against the object table. The second would catch a wrong text that the first takes at
// its word.
TEST(DescriptionLoad, EveryDefaultOfTheReferenceDescriptionHoldsWhatItsTextSays) {
  std::u16string error;
  const auto description = LoadPath(VANTRA_DESCRIPTION, &error);
  ASSERT_NE(description, nullptr) << Narrow(error);
  EXPECT_TRUE(description->linked);
  EXPECT_EQ(description->identity.productName, u"Vantra");
  CParameterDictionary& dictionary = *description->process.GetDictionary();
  ExpectValuesHoldTheirTexts(dictionary);

  // The object table the description is written from, object by object.
  const std::vector<Row> rows = ObjectTable();
  // Guards against a table that was not read, with which the loop below would pass without
  // comparing anything.
  ASSERT_GE(rows.size(), 20u);
  int checked = 0;
  for (const Row& row : rows) {
    // A row with a range stands for several objects that share one type and default, so each of
    // them is looked up and compared.
    for (int sub = row.firstSub; sub <= row.lastSub; ++sub) {
      CParameterEntry* entry = dictionary.FindEntry(row.index, static_cast<std::uint16_t>(sub));
      if (entry == nullptr && sub == 0) continue;  // a record's sub-index 0 is the structured entry
      ASSERT_NE(entry, nullptr) << row.id << "/" << sub;
      const int width = entry->GetSize(kUnitBytes);
      const int code = entry->GetDataType()->GetTypeCode();
      EXPECT_EQ(Data(entry->DefaultValue()), Expected(code, width, row.defaultValue, false)) << row.id;
      // Right after loading, the actual value must start as the default.
      EXPECT_EQ(Data(entry->ActualValue()), Data(entry->DefaultValue())) << row.id;
      ++checked;
    }
  }
  // Rows skipped at sub-index 0 are not counted, so this fails if too many objects were passed
  // over.
  EXPECT_GE(checked, static_cast<int>(rows.size()));
  const Bytes name = Data(dictionary.FindEntry(0x5000, 0)->DefaultValue());
  // The string is 16 bytes wide: six characters and ten zeros of padding.
  EXPECT_EQ(std::string(name.begin(), name.end()), std::string("Vantra") + std::string(10, '\0'));
}

// The objects whose default the simulation file states itself (the simulator's value table), by index
// and sub-index.
std::set<std::pair<std::uint16_t, int>> SimulatorDefaults() {
  std::istringstream table(vantra_test::ReadFile(SIMULATOR_VALUE_TABLE));
  std::set<std::pair<std::uint16_t, int>> objects;
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    // The size is tested before the fourth cell is read. An empty fourth cell means that the
    // simulator states no default for the object.
    if (cells.size() < 4 || cells[3].empty()) continue;
    objects.insert({static_cast<std::uint16_t>(std::stoi(cells[0], nullptr, 16)), std::stoi(cells[1])});
  }
  return objects;
}

// The simulation file may place an object at another address than the table does, so the
// comparison goes by identifier instead of index and sub-index.
TEST(DescriptionLoad, EveryValueOfTheShippedSimulationFileHoldsWhatItsTextSays) {
  std::u16string error;
  const auto description = LoadPath(VANTRA_SIMULATION_FILE, &error);
  ASSERT_NE(description, nullptr) << Narrow(error);
  CParameterDictionary& dictionary = *description->process.GetDictionary();
  ExpectValuesHoldTheirTexts(dictionary);
  // The table's objects that the file takes over keep their defaults (found by id, whatever their address),
  // unless the simulator's value table gives the file a default of its own.
  const auto ownDefaults = SimulatorDefaults();
  int found = 0;
  for (const Row& row : ObjectTable()) {
    CParameterEntry* entry = dictionary.FindParameterEntry(korvel::text::Utf8ToUtf16(row.id));
    // The exception set is asked with the address the entry has in this file, not with the one in
    // the table row. Objects that the file does not contain are passed over.
    if (entry == nullptr || ownDefaults.count({entry->GetIndex(), entry->GetSubIndex()}) != 0) continue;
    ++found;
    EXPECT_EQ(Data(entry->DefaultValue()),
              Expected(entry->GetDataType()->GetTypeCode(), entry->GetSize(kUnitBytes), row.defaultValue, false))
        << row.id;
  }
  // Since rows may be skipped for two reasons, a minimum of matches keeps the loop from passing
  // with nothing compared.
  EXPECT_GE(found, 20);
  CParameterEntry* name = dictionary.FindParameterEntry(u"P_DeviceName");
  ASSERT_NE(name, nullptr);
  const Bytes bytes = Data(name->ActualValue());
  // Only the first seven bytes are looked at, the six letters and the zero after them, so the
  // width of the string does not matter here.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).substr(0, 7), std::string("Vantra") + '\0');
}

// A small description around one parameter whose type, default and actual value are given.
std::string WithParameter(const std::string& type, const std::string& values) {
  return "<ProfileContainer><Profile><ProfileBody><DeviceIdentity/><DeviceManager><userLevelList/></DeviceManager>"
         "<DeviceHardware/>"
         "<ApplicationProcess><parameterList><parameter uniqueID='P_X'><index>0x2000</index><subIndex>0</subIndex>"
         "<dataType>" +
         type + "</dataType><access>rw</access>" + values +
         "</parameter></parameterList></ApplicationProcess></ProfileBody></Profile></ProfileContainer>";
}

// The cases stand on both sides of the limits: 65535 loads into UNSIGNED16 and 65536 does not, and
// -5 is refused because the type has no sign. A string without a size is refused too, while the
// same text with eight bytes loads. The actual value is judged as strictly as the default.
TEST(DescriptionLoad, ValuesTheirTypeCannotHoldRefuseTheDescription) {
  const std::string u16 = "<type>UNSIGNED16</type>";
  const struct {
    std::string type;
    std::string values;
    const char16_t* reason;  // empty: loads
  } cases[] = {
      {u16, "<defaultValue>65535</defaultValue>", u""},
      {u16, "<defaultValue>0xFFFF</defaultValue><actualValue>7</actualValue>", u""},
      {u16, "<defaultValue>-5</defaultValue>",
       u"The default value \"-5\" of parameter P_X (0x2000/0) does not fit its data type."},
      {u16, "<defaultValue>65536</defaultValue>",
       u"The default value \"65536\" of parameter P_X (0x2000/0) does not fit its data type."},
      {u16, "<defaultValue>" + std::string(1000000, '9') + "</defaultValue>", u"The default value \""},
      {u16, "<defaultValue>twelve</defaultValue>", u"The default value \"twelve\""},
      {u16, "<defaultValue>1</defaultValue><actualValue>70000</actualValue>",
       u"The actual value of parameter P_X (0x2000/0) does not fit its data type."},
      {"<type>UNSIGNED8</type>", "<defaultValue>1</defaultValue><actualValue>256</actualValue>",
       u"The actual value of parameter P_X (0x2000/0) does not fit its data type."},
      {"<type>VISIBLE_STRING</type><size unit='byte'>8</size>", "<defaultValue>Name</defaultValue>", u""},
      {"<type>VISIBLE_STRING</type><size unit='byte'>8</size>", "<defaultValue></defaultValue>", u""},
      {"<type>VISIBLE_STRING</type>", "<defaultValue>Name</defaultValue>", u"The default value \"Name\""},
      {"<type>DOMAIN</type><size unit='byte'>4</size>", "<defaultValue encoding='base64'>AQIDBA==</defaultValue>", u""},
  };
  for (const auto& c : cases) {
    // One case has a default of a million digits, so the text is cut to keep a failure message
    // readable.
    const std::string what = c.type + c.values.substr(0, 80);
    std::u16string error;
    const auto description = LoadDeviceDescriptionBytes(WithParameter(c.type, c.values), {}, &error);
    if (std::u16string(c.reason).empty()) {
      ASSERT_NE(description, nullptr) << what << ": " << Narrow(error);
      EXPECT_TRUE(error.empty()) << what;
      // Loading is not enough: the accepted values must also hold the right bytes.
      ExpectValuesHoldTheirTexts(*description->process.GetDictionary());
    } else {
      EXPECT_EQ(description, nullptr) << what;
      // rfind from position 0 asks whether the error begins with the reason. Some cases therefore
      // give only the start of the message, which spares them the long quoted value.
      EXPECT_EQ(error.rfind(c.reason, 0), 0u) << what << ": " << Narrow(error.substr(0, 120));
    }
  }
}

// Each way of refusing is tested with both its message and its kind. The last cases use altered
// copies of the reference description to show what the security code covers.
TEST(DescriptionLoad, FilesThatAreNoDescriptionsAreRefusedWithTheReason) {
  const std::string good = vantra_test::ReadFile(VANTRA_DESCRIPTION);
  const std::string body =
      "<ProfileContainer><Profile><ProfileBody><DeviceIdentity/><DeviceManager><userLevelList/></DeviceManager>"
      "<DeviceHardware/><ApplicationProcess/></ProfileBody></Profile></ProfileContainer>";
  std::string forged = good;
  // Replaces the six letters of "Vantra" in a text outside the profile body. If the text were not
  // found, replace would throw, so the test cannot go on with an unchanged copy.
  forged.replace(forged.find("Vantra device profile"), 6, "Forged");  // outside the body: still loads
  std::string edited = good;
  // The 19 characters are the 13 of the tag and the six of the name. Only one letter changes, so
  // the document stays well formed and nothing but the security code can tell the difference.
  edited.replace(edited.find("<productName>Vantra"), 19, "<productName>Vantrb");
  using R = DescriptionRefusal;
  // The edited copy appears twice: it loads when the code is not checked and is refused when it
  // is. The case that begins with a byte order mark must load like the plain body. The erased 17
  // characters are the whole DeviceHardware element.
  const struct {
    std::string bytes;
    bool checkCode;
    const char16_t* reason;
    DescriptionRefusal kind;
  } cases[] = {
      {"", false, u"The device description is no well-formed XML document.", R::kNotXml},
      {"<ProfileContainer><Profile>", false, u"The device description is no well-formed XML document.", R::kNotXml},
      {"<ProfileContainer/>", false, u"The device description has no profile.", R::kNoProfile},
      {"<ProfileContainer><Profile/></ProfileContainer>", false,
       u"The device description has no readable DeviceIdentity section.", R::kSection},
      {"\xEF\xBB\xBF" + body, false, u"", R::kNone},
      {std::string(body).erase(body.find("<DeviceHardware/>"), 17), false,
       u"The device description has no readable DeviceHardware section.", R::kSection},
      {good, true, u"", R::kNone},
      {forged, true, u"", R::kNone},
      {edited, false, u"", R::kNone},
      {edited, true, u"The security code of the device description does not match its content.", R::kSecurityCode},
  };
  for (const auto& c : cases) {
    DescriptionLoadOptions options;
    options.checkSecurityCode = c.checkCode;
    std::u16string error;
    // Starts with a kind that no case in the table expects, so a loader that forgot to set it
    // would be noticed, on success too.
    DescriptionRefusal kind = R::kUnreadable;
    const auto description = LoadDeviceDescriptionBytes(c.bytes, options, &error, &kind);
    // A null description and a non-empty reason must always come together.
    EXPECT_EQ(description == nullptr, *c.reason != u'\0') << c.bytes.substr(0, 60);
    EXPECT_EQ(error, c.reason) << c.bytes.substr(0, 60);
    EXPECT_EQ(kind, c.kind) << c.bytes.substr(0, 60);
  }
  // The kind can be asked for without the error text, as the null pointer here shows. 256 is one
  // more than UNSIGNED8 holds.
  DescriptionRefusal kind = R::kNone;
  EXPECT_EQ(LoadDeviceDescriptionBytes(WithParameter("<type>UNSIGNED8</type>", "<defaultValue>256</defaultValue>"), {},
                                       nullptr, &kind),
            nullptr);
  EXPECT_EQ(kind, R::kValueDoesNotFit);
  // The variable still holds the kind of the previous refusal, so this also shows that it is
  // written anew.
  EXPECT_EQ(LoadDeviceDescription("/nonexistent/DeviceDescription.xdd", {}, nullptr, &kind), nullptr);
  EXPECT_EQ(kind, R::kUnreadable);
  std::u16string error;
  EXPECT_EQ(LoadPath("/nonexistent/DeviceDescription.xdd", &error), nullptr);
  EXPECT_EQ(error, u"The device description /nonexistent/DeviceDescription.xdd cannot be read.");
  // A caller that wants no reason gives no place for one.
  EXPECT_EQ(LoadDeviceDescriptionBytes("<ProfileContainer/>", {}), nullptr);
}

// Checks that the options get through to the reader: the language by a label in German, the
// progress receiver by the messages it recorded.
TEST(DescriptionLoad, ProgressAndLanguageReachTheReader) {
  vantra_test::RecordingProgress progress;
  DescriptionLoadOptions options;
  options.language = u"de";
  // The options hold only a pointer, so the receiver has to live until the load has returned.
  options.progress = &progress;
  const auto description = LoadDeviceDescriptionBytes(vantra_test::ReadFile(VANTRA_DESCRIPTION), options);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->process.GetDictionary()->FindEntry(0x2000, 0)->GetLabels().GetLabel(), u"Steuerwort");
  // Asserted first because the elements 0 and 2 are read below.
  ASSERT_GT(progress.posted.size(), 4u);
  EXPECT_EQ(progress.posted[0].message, kProgressTitle);
  EXPECT_EQ(progress.posted[2].message, kProgressRange);
  std::vector<std::u16string> sections;
  for (const auto& posted : progress.posted) {
    // Messages of other kinds and those with an empty text are left out, so what remains is the
    // sequence of section titles.
    if (posted.message == kProgressProcessing && !posted.processing.empty()) sections.push_back(posted.processing);
  }
  // The whole list is compared, which fixes the order of the sections and allows no title to be
  // missing or repeated.
  EXPECT_EQ(sections, (std::vector<std::u16string>{u"Reading device identity", u"Reading device manager",
                                                   u"Reading device hardware", u"Reading application process"}));
}

// The minimal speed is supported only under the encoder speed sensor: its support compares the
// enumerated speed sensor with a plain number of the description.
TEST(DescriptionLoad, MinimalSpeedFollowsTheSpeedSensor) {
  const auto description = LoadDeviceDescriptionBytes(vantra_test::ReadFile(VANTRA_DESCRIPTION), {});
  ASSERT_NE(description, nullptr);
  CParameterDictionary& dictionary = *description->process.GetDictionary();
  CParameterEntry* sensor = dictionary.FindEntry(0x4010, 2);
  CParameterEntry* minimalSpeed = dictionary.FindEntry(0x4111, 0);
  ASSERT_NE(sensor, nullptr);
  ASSERT_NE(minimalSpeed, nullptr);
  // The sensor goes to 1, then 2, then back to 1. The last step shows that the support is worked
  // out from the current value each time and does not stay off once it was lost.
  const struct {
    std::int64_t sensor;
    bool supported;
  } cases[] = {{1, true}, {2, false}, {1, true}};
  for (const auto& c : cases) {
    // Adds the sensor value to any failure message, since the same two checks run for three cases.
    SCOPED_TRACE(c.sensor);
    ASSERT_TRUE(sensor->SetValue(c.sensor));
    EXPECT_EQ(minimalSpeed->IsSupported(), c.supported);
  }
}

}  // namespace

// The reference description loads to the dictionary and data recorder images that the reader stored
// before it read parameters in one pass, shared their types and moved its recorders instead of copying
// them (testing/data/vantra/reference_description.*); the recorder file holds each image after its
// 32-bit length.
TEST(DescriptionLoad, TheReferenceDescriptionLoadsToTheStoredImages) {
  const std::string text = vantra_test::ReadFile(VANTRA_DESCRIPTION);
  std::u16string error;
  const auto description = LoadDeviceDescriptionBytes(text, DescriptionLoadOptions{}, &error);
  ASSERT_TRUE(description) << Narrow(error);

  const Bytes dictionary = StoreDictionaryImage(*description->process.GetDictionary());
  const std::string storedDictionary = vantra_test::ReadFile(REFERENCE_DICTIONARY_IMAGE);
  // Comparing inside EXPECT_TRUE reports only that the images differ, without printing the binary
  // contents.
  EXPECT_TRUE(std::string(dictionary.begin(), dictionary.end()) == storedDictionary);

  std::string recorders;
  int count = 0;
  // The manager has no count to ask here: the index runs until it gives a null pointer, and count
  // is then the number of recorders.
  for (; description->manager.GetDataRecorder(count) != nullptr; ++count) {
    const Bytes image = WriteDataRecorderImage(*description->manager.GetDataRecorder(count));
    const auto size = static_cast<std::uint32_t>(image.size());
    // Writes the length with the lowest byte first, whatever the machine's own order. A length of
    // 300, which is 0x12C, becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) recorders.push_back(static_cast<char>(size >> shift));
    recorders.append(image.begin(), image.end());
  }
  // Without this, a description with no recorders would match an empty file.
  EXPECT_GT(count, 0);
  EXPECT_TRUE(recorders == vantra_test::ReadFile(REFERENCE_RECORDER_IMAGES));
}
