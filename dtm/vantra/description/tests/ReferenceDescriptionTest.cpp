// The reference Vantra description loads into a linked dictionary that holds every object of its object
// table; damaged copies of it fail or load without harm.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/description/ProgressWindow.h"

namespace {

using namespace korvel::parameters;
using namespace korvel::description;

// One line of the object table. It may cover a range of sub-indices, with both ends included; for
// a single sub-index firstSub equals lastSub. The other fields stay text, as the table writes
// them, and are mapped or parsed where they are compared.
struct Row {
  int index;
  int firstSub;
  int lastSub;
  std::string id, label, labelDe, type, access, persistent, defaultValue;
};

// Splits at each comma without any quoting, so a cell must not contain one. An empty cell at the
// very end of a line is not counted, and lines with fewer than ten cells are skipped. The sixth
// cell is not used.
std::vector<Row> ReadTable() {
  std::istringstream table(vantra_test::ReadFile(VANTRA_OBJECT_TABLE));
  std::vector<Row> rows;
  std::string line;
  std::getline(table, line);  // header
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() < 10) continue;
    Row row;
    row.index = std::stoi(cells[0], nullptr, 16);
    // A cell "1-8" gives firstSub 1 and lastSub 8. With no dash, find returns npos, substr then
    // takes the whole cell, and "2" gives 2 for both. The numbers are decimal here, while the
    // index above is hexadecimal.
    const auto dash = cells[1].find('-');
    row.firstSub = std::stoi(cells[1].substr(0, dash));
    row.lastSub = dash == std::string::npos ? row.firstSub : std::stoi(cells[1].substr(dash + 1));
    row.id = cells[2];
    row.label = cells[3];
    row.labelDe = cells[4];
    row.type = cells[6];
    row.access = cells[7];
    row.persistent = cells[8];
    row.defaultValue = cells[9];
    rows.push_back(row);
  }
  return rows;
}

// Widens byte by byte, which is right for ASCII only: a UTF-8 umlaut would become two units. Table
// cells compared through it therefore have to be ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The three results stay false until their step succeeds, so a load that stops early shows how far
// it came.
struct Load {
  CEddFile reader;
  CApplicationProcess process;
  vantra_test::RecordingProgress progress;
  bool profile = false;
  bool read = false;
  bool linked = false;
};

// The loading steps of the description's users, for the application process.
void LoadFile(Load& load, const std::string& file, const std::u16string& language, IProgressWindow* progress) {
  // On a parse failure all flags stay false, which the test with cut files relies on.
  if (!vantra_test::Parse(load.reader, file)) return;
  load.profile = load.reader.ReadDeviceDescriptionProfile(language, progress, nullptr, nullptr, nullptr, &load.process);
  if (!load.profile) return;
  // Linking runs even if reading reported a failure, so the damaged copies also exercise the link
  // on a partly filled process.
  load.read = load.reader.ReadApplicationProcess(&load.process);
  load.linked = load.reader.LinkApplicationProcess(&load.process);
}

TEST(ReferenceDescription, LoadsEveryObjectOfTheTableLinked) {
  Load load;
  // German is chosen so that the labels can be compared with the table's German column; English
  // labels would not show that the language was used.
  LoadFile(load, vantra_test::ReadFile(VANTRA_DESCRIPTION), u"de", nullptr);
  ASSERT_TRUE(load.profile);
  EXPECT_TRUE(load.read);
  EXPECT_TRUE(load.linked);
  // Without a progress window no steps are counted. The progress test below expects the counter to
  // reach the announced total instead.
  EXPECT_EQ(load.reader.GetStepCounter(), 0u);
  CParameterDictionary& dictionary = *load.process.GetDictionary();
  // These counts describe the reference file itself, so adding a type, template or group to it
  // means adjusting them here.
  EXPECT_EQ(load.process.GetDataTypes()->GetArrayTypes().size(), 1u);
  EXPECT_EQ(load.process.GetDataTypes()->GetEnumTypes().size(), 17u);
  EXPECT_EQ(load.process.GetDataTypes()->GetStructTypes().size(), 9u);
  EXPECT_EQ(load.process.GetTemplates()->GetAllowedValues().size(), 10u);
  EXPECT_EQ(load.process.GetGroups()->GetEntryList().size(), 4u);

  // Maps the table's type names to type codes. Names starting with "@" refer to types defined in
  // the description, and these resolve to an enumeration or a structure. Lookups use at(), which
  // throws for an unknown name, so a type new to the table must be added here or the test fails.
  const std::map<std::string, int> codes = {
      {"UNSIGNED8", kTypeUnsigned8},
      {"UNSIGNED16", kTypeUnsigned16},
      {"UNSIGNED32", kTypeUnsigned32},
      {"UNSIGNED64", kTypeUnsigned64},
      {"INTEGER16", kTypeInteger16},
      {"VISIBLE_STRING", kTypeVisibleString},
      {"INTEGER32", kTypeInteger32},
      {"REAL32", kTypeReal},
      {"@T_OperationMode", kTypeEnum},
      {"DOMAIN", kTypeOctetString},
      {"@T_MotorType", kTypeEnum},
      {"@T_RotorPosition", kTypeEnum},
      {"@T_SpeedSensor", kTypeEnum},
      {"@T_ControlMode", kTypeEnum},
      {"@T_PinPolarity", kTypeEnum},
      {"@T_AiFunction", kTypeEnum},
      {"@T_AoFunction", kTypeEnum},
      {"@T_ErrorDetails", kTypeStruct},
      {"@T_SensorPolarity", kTypeStruct},
      {"@T_PinFunctions", kTypeStruct},
      {"@T_AnalogInputFunctions", kTypeStruct},
      {"@T_Comparator", kTypeStruct},
      {"@T_DigitalInOutStates", kTypeStruct},
      {"@T_DigitalInputFunctionStates", kTypeStruct},
      {"@T_InfoRegister", kTypeStruct},
  };
  const std::map<std::string, int> accesses = {
      {"ro", kAccessRead}, {"rw", kAccessReadWrite}, {"wo", kAccessWrite}, {"noAccess", kAccessNoAccess}};
  const std::vector<Row> rows = ReadTable();
  // Guards against a table that is empty or split wrongly. ReadTable drops short lines silently,
  // and with no rows the loop below would check nothing and pass.
  ASSERT_GE(rows.size(), 20u);
  for (const Row& row : rows) {
    for (int sub = row.firstSub; sub <= row.lastSub; ++sub) {
      const std::string what = row.id + "/" + std::to_string(sub);
      CParameterEntry* entry =
          dictionary.FindEntry(static_cast<std::uint16_t>(row.index), static_cast<std::uint16_t>(sub));
      if (entry == nullptr && sub == 0) {
        // A sub-index 0 followed by further sub-indices gives its identity to the object's structured
        // entry; its own value is not kept.
        auto* structured = dynamic_cast<CStructuredParameterEntry*>(
            dictionary.FindEntryByIndex(static_cast<std::uint16_t>(row.index)));
        ASSERT_NE(structured, nullptr) << what;
        EXPECT_EQ(structured->GetUniqueId(), Wide(row.id)) << what;
        EXPECT_EQ(structured->GetLabels().GetLabel(), Wide(row.labelDe)) << what;
        continue;
      }
      ASSERT_NE(entry, nullptr) << what;
      // For a row X covering sub-indices 1 to 8, sub-index 1 keeps the id X, sub-index 2 becomes
      // X_1 and sub-index 8 becomes X_7. The number counts from the start of the range and is not
      // the sub-index.
      const std::string suffix = row.firstSub == row.lastSub ? "" : "_" + std::to_string(sub - row.firstSub);
      EXPECT_EQ(entry->GetUniqueId(), Wide(row.id + (sub == row.firstSub ? "" : suffix))) << what;
      ASSERT_NE(entry->GetDataType(), nullptr) << what;
      EXPECT_EQ(entry->GetDataType()->GetTypeCode(), codes.at(row.type)) << what;
      EXPECT_EQ(entry->GetAccess(), accesses.at(row.access)) << what;
      EXPECT_EQ(entry->IsPersistent(), row.persistent == "true") << what;
      EXPECT_EQ(entry->DefaultValue().GetValueText(), Wide(row.defaultValue)) << what;
      // Strings and domains have no number to compare; the text check above covers them.
      if (row.type == "VISIBLE_STRING" || row.type == "DOMAIN") continue;
      if (row.type == "REAL32") {
        double real = 0.0;
        ASSERT_TRUE(entry->GetValueAsDouble(real)) << what;
        EXPECT_FLOAT_EQ(static_cast<float>(real), std::stof(row.defaultValue)) << what;
        continue;
      }
      std::uint64_t actual = 0;
      ASSERT_TRUE(entry->GetValueUInt64(actual)) << what;
      // Base 0 lets the table write decimal or 0x values, so "0x10" is 16. For a negative default
      // stoull wraps: "-1" becomes 0xFFFFFFFFFFFFFFFF, so signed entries must deliver their value
      // sign-extended to 64 bits.
      EXPECT_EQ(actual, static_cast<std::uint64_t>(std::stoull(row.defaultValue, nullptr, 0))) << what;
    }
  }
  // The language's label is shown, with the English one as its fallback.
  EXPECT_EQ(dictionary.FindEntry(0x2000, 0)->GetLabels().GetLabel(), u"Steuerwort");
}

TEST(ReferenceDescription, ProgressReportsEveryStepOfTheProcess) {
  Load load;
  LoadFile(load, vantra_test::ReadFile(VANTRA_DESCRIPTION), u"en", &load.progress);
  ASSERT_TRUE(load.read);
  const auto& posted = load.progress.posted;
  // At least seven messages are needed: the five opening ones, checked by position, and two or
  // more steps, so that counting up is really seen.
  ASSERT_GT(posted.size(), 6u);
  EXPECT_EQ(posted[0].message, kProgressTitle);
  EXPECT_EQ(posted[1].message, kProgressProcessing);
  EXPECT_EQ(posted[2].message, kProgressRange);
  const auto total = static_cast<std::uint32_t>(posted[2].lParam);
  EXPECT_EQ(posted[3].message, kProgressPosition);
  EXPECT_EQ(posted[3].wParam, 0u);
  // The section starts with its processing text, then its steps count up from 0.
  EXPECT_EQ(posted[4].message, kProgressProcessing);
  EXPECT_EQ(posted[4].processing, u"Reading application process");
  // Message 5 must report position 0, message 6 position 1 and so on, so a skipped or repeated
  // step shows at once. No other kind of message may follow, even while linking.
  for (std::size_t i = 5; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].message, kProgressPosition);
    EXPECT_EQ(posted[i].wParam, i - 5);
  }
  // The range announced before the work began must match the steps actually taken, or the bar
  // would stop short or overrun.
  EXPECT_EQ(load.reader.GetStepCounter(), total);
}

// Every variant of the reference description loads linked, and differs from it in what its name says.
TEST(ReferenceDescription, TheVariantsLoadLinkedWithTheirOneChange) {
  struct Object {
    std::uint16_t index;
    std::uint8_t subIndex;
  };
  // An empty "changed" has index 0, which marks a variant without a changed default; its value is
  // then ignored. Variants with neither missing nor changed objects are only checked to load and
  // link.
  const struct {
    const char* name;
    std::vector<Object> missing;  // objects of the reference that the variant lacks
    Object changed;               // an object whose default differs, with the value below
    std::uint64_t value;
  } variants[] = {
      {"single-motor-type", {}, {}, 0},
      {"dc-motor", {}, {0x4000, 0}, 1},
      {"no-analog-outputs", {{0x4132, 0}, {0x4133, 1}, {0x4134, 3}}, {}, 0},
      {"one-analog-output", {{0x4134, 1}, {0x4134, 3}}, {}, 0},
      {"one-candidate-pin", {}, {}, 0},
      {"speed-sensor-one-value", {}, {}, 0},
      {"speed-sensor-4", {}, {0x4010, 2}, 4},
      {"speed-sensor-4-without-error-details", {{0x2003, 3}}, {0x4010, 2}, 4},
      {"minimal-speed-unsupported", {}, {}, 0},
      {"no-tacho-input", {}, {}, 0},
      {"analog-inputs-in-4130", {}, {}, 0},
      {"minimal-speed-sensorless", {}, {}, 0},
      {"scaling-without-points", {{0x4133, 4}, {0x4133, 7}, {0x4140, 5}, {0x4141, 8}, {0x4144, 4}, {0x4145, 3}}, {}, 0},
      {"offset-without-decimals", {}, {}, 0},
  };
  for (const auto& variant : variants) {
    // Names the variant in each failure message. A fatal assertion ends the whole test, so
    // variants after the failing one are not tried.
    SCOPED_TRACE(variant.name);
    Load load;
    LoadFile(load, vantra_test::ReadFile(std::string(VANTRA_DESCRIPTION_VARIANTS) + "/" + variant.name + ".xdd"), u"en",
             nullptr);
    ASSERT_TRUE(load.profile);
    EXPECT_TRUE(load.read);
    EXPECT_TRUE(load.linked);
    CParameterDictionary& dictionary = *load.process.GetDictionary();
    for (const Object& object : variant.missing) {
      EXPECT_EQ(dictionary.FindEntry(object.index, object.subIndex), nullptr) << std::hex << object.index;
    }
    if (variant.changed.index != 0) {
      CParameterEntry* entry = dictionary.FindEntry(variant.changed.index, variant.changed.subIndex);
      ASSERT_NE(entry, nullptr);
      std::uint64_t value = 0;
      ASSERT_TRUE(entry->GetValueUInt64(value));
      EXPECT_EQ(value, variant.value);
    }
  }
}

// Truncated and garbled copies never crash or hang (the sanitizer build runs this too); whatever they
// load stays consistent enough to link.
TEST(ReferenceDescription, DamagedCopiesFailCleanly) {
  const std::string file = vantra_test::ReadFile(VANTRA_DESCRIPTION);
  // An empty file would make the rest meaningless: find_last_of returns npos, adding 1 gives 0 and
  // no cut is tried, and the modulo by the size further down would divide by zero.
  ASSERT_FALSE(file.empty());
  // Every cut short of the root element's end: what follows it is only the last line's end.
  const std::size_t whole = file.find_last_of('>') + 1;
  // Steps of 97 bytes spread the cuts over tags, attributes and text without loading the file once
  // per byte. The first cut is the empty text. With the last '>' at offset 998, whole is 999 and
  // the cuts run from 0 to 970.
  for (std::size_t cut = 0; cut < whole; cut += 97) {
    Load load;
    LoadFile(load, file.substr(0, cut), u"en", nullptr);
    EXPECT_FALSE(load.profile) << cut;
  }
  // The fixed seed makes each run garble the same places, so a failing round can be repeated. The
  // unsigned arithmetic wraps at 32 bits, which is well defined.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string garbled = file;
    for (int flips = 0; flips < 4; ++flips) {
      seed = seed * 1103515245u + 12345u;
      // The lowest bits of such a generator repeat after short periods, so they are shifted out
      // before the modulo.
      const std::size_t at = (seed >> 8) % garbled.size();
      seed = seed * 1103515245u + 12345u;
      // The 12 is the number of characters in the literal without its terminator, and the two must
      // change together. Besides markup characters there is a control character that XML 1.0
      // forbids and a UTF-8 lead byte, which is malformed before ASCII.
      garbled[at] = static_cast<char>("<>/='\" x0#\x01\xC3"[(seed >> 8) % 12]);
    }
    Load load;
    // No result is checked, since a garbled copy may still be valid; returning at all is what
    // counts. The progress window is passed so that reporting is exercised as well.
    LoadFile(load, garbled, u"en", &load.progress);
  }
}

}  // namespace
