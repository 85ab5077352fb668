// The configuration summary: its documents for fixture configurations, section by section, and the
// shared memory block that carries it to the controls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/mman.h>

#include <cstring>
#include <functional>

#include "OnlineTestSupport.h"
#include "dtm/vantra/online/ConfigurationSummary.h"
#include "platform/text/codec.h"

using namespace online_fakes;
using namespace online_test;

namespace {

// The controller's configuration objects as the summary reads them.
void BuildConfiguration(CParameterDictionary& dictionary) {
  using namespace parameter_fixture;
  // Whatever the dictionary held before is dropped, so the summary can draw only on the entries
  // added here.
  dictionary.DeleteAllEntries();
  const CParameterSimpleDataType usint = Simple(u"USINT"), uint16 = Simple(u"UINT");
  auto add = [&](const CParameterEntry& entry) { dictionary.AddEntryCopy(&entry); };
  add(Plain(u"MotorType", 0x4000, 0, usint, u"0"));
  const char16_t* motorData[] = {u"ContinuousCurrent",   u"PeakCurrent", u"PolePairs", u"MaximumSpeed",
                                 u"ThermalTimeConstant", u"Reserved6",   u"Reserved7", u"SpeedConstant"};
  // Sub-indices start at 1 and the array at 0, so sub-index 8 is SpeedConstant. These names come
  // back as the labels in the expected tooltip lines.
  for (std::uint8_t sub = 1; sub <= 8; ++sub) add(Plain(motorData[sub - 1], 0x4001, sub, uint16, u"0"));
  add(Plain(u"SensorType", 0x4010, 2, usint, u"0"));
  add(Plain(u"PulseNumber", 0x4010, 3, uint16, u"0"));
  add(Plain(u"TachoConstant", 0x4010, 4, uint16, u"0"));
  // Borrows the fixture's motor record as a structure with several members. Its member names have
  // nothing to do with polarity; the tests care only about the member positions.
  add(Plain(u"SensorPolarity", 0x4010, 5, MotorRecord(), u""));
  CParameterStructDataType pwm;
  pwm.SetName(u"PwmConfiguration");
  // Eight members m0 to m7 of one byte each, so the record is eight bytes long and a byte's
  // position in the controller's data is its member number.
  for (char16_t m = u'0'; m <= u'7'; ++m) pwm.AddVariable(std::u16string(u"m") + m, Label(u"m"), &usint, u"", u"");
  add(Plain(u"AnalogConfiguration", 0x4130, 0, pwm, u""));
  // Comes last, when the entries that references may point to are all present.
  dictionary.ResolveReferences();
}

// The objects the input and output tooltips read, in controller units without display units.
void AddInputOutputObjects(CParameterDictionary& dictionary) {
  using namespace parameter_fixture;
  const CParameterSimpleDataType usint = Simple(u"USINT"), uint16 = Simple(u"UINT"), int16 = Simple(u"INT"),
                                 sint = Simple(u"SINT");
  auto add = [&](const CParameterEntry& entry) { dictionary.AddEntryCopy(&entry); };
  // Adds a 16-bit entry with a single allowed range. The analog tests depend on these limits,
  // because points computed from gain and offset are moved until they lie inside them.
  auto ranged = [&](const std::u16string& id, std::uint16_t index, std::uint8_t sub, double low, double high) {
    CParameterEntry entry = Plain(id, index, sub, int16, u"0");
    CParameterAllowedValues allowed;
    allowed.SetFromDescription(id + u"Range", u"", nullptr, u"");
    allowed.AddRange(Range(int16, low, high));
    entry.AddAllowedValues(allowed);
    add(entry);
  };
  add(Plain(u"OperatingMode", 0x4020, 2, sint, u"1"));
  // The digit serves both as the end of the name and, less '0', as the sub-index: n = '2' gives
  // DinFunction2 at 0x2200/2.
  for (char16_t n = u'1'; n <= u'3'; ++n) {
    add(Plain(std::u16string(u"DinFunction") + n, 0x2200, static_cast<std::uint8_t>(n - u'0'), usint, u"0"));
    add(Plain(std::u16string(u"DoutFunction") + n, 0x2201, static_cast<std::uint8_t>(n - u'0'), usint, u"0"));
    add(Plain(std::u16string(u"AinFunction") + n, 0x2202, static_cast<std::uint8_t>(n - u'0'), usint, u"0"));
    add(Plain(std::u16string(u"AoutFunction") + n, 0x2203, static_cast<std::uint8_t>(n - u'0'), usint, u"0"));
  }
  add(Plain(u"DigitalPolarity", 0x2208, 0, MotorRecord(), u""));
  add(Plain(u"Deceleration", 0x4110, 3, uint16, u"0"));
  add(Plain(u"RampUnit", 0x4110, 1, uint16, u"0"));
  // The relation of the set value: gain, offset, stored points, and the ranges of x and y.
  add(Plain(u"Gain", 0x4140, 1, int16, u"0"));
  add(Plain(u"Offset", 0x4140, 2, int16, u"0"));
  ranged(u"SetValue", 0x4140, 3, 0, 5000);
  add(Plain(u"Active", 0x4140, 4, int16, u"0"));
  // Two stored points as x and y pairs: 5 and 6 are the low point, 7 and 8 the high one. While
  // they read 0 the summary computes the points from gain and offset.
  for (std::uint8_t sub = 5; sub <= 8; ++sub)
    add(Plain(u"Point" + std::u16string(1, static_cast<char16_t>(u'0' + sub)), 0x4140, sub, int16, u"0"));
  add(Plain(u"OutGain", 0x4133, 1, int16, u"0"));
  add(Plain(u"OutOffset", 0x4133, 2, int16, u"0"));
  ranged(u"OutQuantity", 0x4133, 3, 0, 10000);
  for (std::uint8_t sub = 4; sub <= 7; ++sub)
    add(Plain(u"OutPoint" + std::u16string(1, static_cast<char16_t>(u'0' + sub)), 0x4133, sub, int16, u"0"));
  ranged(u"Voltage", 0x3100, 0, -10000, 10000);
  ranged(u"PwmDuty", 0x3004, 0, 0, 1000);
  ranged(u"PwmDuty2", 0x3014, 0, 0, 1000);
  ranged(u"Current", 0x3000, 0, -3000, 3000);
  // The speed comparator: its configuration record (mode, direction selection) and three limits.
  CParameterEnumDataType modes;
  modes.SetNameAndSize(u"ComparatorModes", usint);
  const char16_t* modeNames[] = {u"off", u"above", u"inRange", u"below"};
  // The names are numbered 0 to 3 in array order: off, above, inRange, below. The comparator test
  // uses 4 as a mode without a name.
  for (int m = 0; m < 4; ++m) modes.AddEnumEntry(modeNames[m], Number(usint, m), Label(modeNames[m]));
  CParameterStructDataType comparator;
  comparator.SetName(u"Comparator");
  comparator.AddVariable(u"mode", Label(u"Mode"), &modes, u"", u"");
  comparator.AddVariable(u"selection", Label(u"Selection"), &usint, u"", u"");
  add(Plain(u"SpeedComparator", 0x4125, 4, comparator, u""));
  add(Plain(u"LowerSpeed", 0x4125, 1, int16, u"0"));
  add(Plain(u"UpperSpeed", 0x4125, 2, int16, u"0"));
  add(Plain(u"SpeedLimit", 0x4125, 3, int16, u"0"));
  dictionary.ResolveReferences();
}

// The digit n chooses the function entries and the polarity member together. Input 1 takes its
// polarity from polePairs, the third byte of 0x2208/0, and any other digit takes it from
// thermalClass, the fourth byte.
CSummaryInputOutput Digital(const std::u16string& name, char16_t n) {
  CSummaryInputOutput item;
  item.name = name;
  item.inputFunction.SetIds(std::u16string(u"DinFunction") + n, u"");
  item.outputFunction.SetIds(std::u16string(u"DoutFunction") + n, u"");
  item.polarity.SetIds(u"DigitalPolarity", n == u'1' ? u"polePairs" : u"thermalClass");
  return item;
}

CSummaryInputOutput Analog(const std::u16string& name, const char16_t* function, const char16_t* quantity) {
  CSummaryInputOutput item;
  item.name = name;
  item.function.SetIds(function, u"");
  // Without a quantity the item keeps the default reference, as the analog output test needs it.
  if (quantity) item.quantity.SetIds(quantity, u"");
  return item;
}

// Stands in for the device configuration. Clearing identity or inputsOutputs, or setting the
// dictionary pointer to null, makes the matching request fail. The dictionary is not owned and is
// copied when asked for, so a test can change it after the summary object exists and see the
// change in the next build.
class FakeConfiguration : public CConfigurationSource {
 public:
  explicit FakeConfiguration(CParameterDictionary* dictionary) : dictionary(dictionary) {}
  bool CopyParameterDictionary(CParameterDictionary& copy) override {
    if (!dictionary) return false;
    copy = *dictionary;
    return true;
  }
  bool HasDeviceIdentity() override { return identity; }
  bool CopyInputsOutputs(CSummaryInputsOutputs& copy) override {
    if (!inputsOutputs) return false;
    copy = io;
    return true;
  }

  CParameterDictionary* dictionary;
  bool identity = true;
  bool inputsOutputs = true;
  CSummaryInputsOutputs io;
};

class SummaryTest : public OnlineTest {
 protected:
  // The order matters: the base creates the controller and the manager, then the dictionary is
  // filled, then the controller gets objects to match it, and last the manager is pointed at it.
  void SetUp() override {
    OnlineTest::SetUp();
    BuildConfiguration(configurationDictionary);
    Populate(controller, configurationDictionary);
    manager->SetParameterDictionary(&configurationDictionary);
  }
  void SetU8(std::uint16_t index, std::uint8_t sub, std::uint8_t value) { controller.Set(index, sub, {value}); }
  // The sensor polarity record: ratedCurrent (2 bytes), polePairs, thermalClass as members 0, 1 and 2.
  void SetPolarities(std::uint8_t member1, std::uint8_t member2) {
    // The first two bytes are member 0, a 16-bit value, so member 1 is the third byte and member 2
    // the fourth.
    controller.Set(0x4010, 5, {0, 0, member1, member2});
  }

  CParameterDictionary configurationDictionary;
  // Initialised with the address of the member above, which therefore has to be declared first.
  FakeConfiguration configuration{&configurationDictionary};
};

// The tooltip of that id as printed, from its opening tag to its closing tag; empty when absent.
std::string Tooltip(const std::u16string& document, const std::string& id) {
  const std::string text = korvel::text::Utf16ToUtf8(document);
  // The closing quote is part of the search text, so an id that merely begins with the wanted one
  // does not match.
  const std::size_t start = text.find("<tooltip id=\"" + id + "\"");
  if (start == std::string::npos) return {};
  const std::size_t end = text.find("</tooltip>", start);
  // The 10 is the length of the closing tag, which is kept in the result.
  return text.substr(start, end + 10 - start);
}

// Builds a line element with the indentation the summary prints. A null label or text leaves that
// child element out, and with both null the element closes itself.
std::string Line(const char* key, const char* label, const char* text) {
  std::string line = std::string("\t\t<line description=\"") + key + "\"";
  if (!label && !text) return line + "/>\n";
  line += ">\n";
  if (label) line += "\t\t\t<label>" + std::string(label) + "</label>\n";
  if (text) line += "\t\t\t<text>" + std::string(text) + "</text>\n";
  return line + "\t\t</line>\n";
}

// The opening tag has no indentation because Tooltip cuts the document exactly there, while the
// closing tag keeps its tab. The type is used as the description too, which fits the motor and
// sensor sections but not the input and output tooltips.
std::string ExpectedTooltip(const char* id, const char* type, const std::vector<std::string>& lines) {
  std::string text = std::string("<tooltip id=\"") + id + "\" type=\"" + type + "\" description=\"" + type + "\">\n";
  for (const std::string& line : lines) text += line;
  return text + "\t</tooltip>";
}

TEST_F(SummaryTest, MotorSectionListsPolePairsAndRotorPositionOnlyForMotorTypeZero) {
  controller.SetU16(0x4001, 1, 1200);
  controller.SetU16(0x4001, 2, 3600);
  controller.SetU16(0x4001, 3, 4);
  controller.SetU16(0x4001, 4, 9000);
  controller.SetU16(0x4001, 5, 41);
  controller.SetU16(0x4001, 8, 250);
  // Only member 2 is set, so the text "inverted" in the rotor position section has to come from
  // that member.
  SetPolarities(0, 1);
  const std::vector<std::string> common = {
      Line("SUBINDEX_SPEED_CONSTANT", "SpeedConstant", "250"),
      Line("SUBINDEX_THERMAL_TIME_CONSTANT_WINDING", "ThermalTimeConstant", "41"),
  };
  const std::vector<std::string> limits = {
      Line("SUBINDEX_MAXIMUM_SPEED", "MaximumSpeed", "9000"),
      Line("SUBINDEX_CONTINOUS_CURRENT_LIMIT", "ContinuousCurrent", "1200"),
      Line("SUBINDEX_PEAK_CURRENT_LIMIT", "PeakCurrent", "3600"),
  };
  CConfigurationSummary summary(&configuration, manager.get());
  for (std::uint8_t type : {0, 1}) {
    SetU8(0x4000, 0, type);
    const std::u16string document = summary.BuildXml(false);
    std::vector<std::string> lines = common;
    // The pole pair line stands between the two constants and the limits, not at the end. The
    // comparison is of whole text, so the order counts.
    if (type == 0) lines.push_back(Line("SUBINDEX_POLE_PAIR_NUMBER", "PolePairs", "4"));
    lines.insert(lines.end(), limits.begin(), limits.end());
    const char* typeText = type == 0 ? "0" : "1";
    EXPECT_EQ(Tooltip(document, "tt_motor"), ExpectedTooltip("tt_motor", typeText, lines)) << int(type);
    // For motor type 1 the section must be missing altogether; Tooltip then returns an empty
    // string.
    EXPECT_EQ(Tooltip(document, "tt_rotorPosition"),
              type == 0 ? ExpectedTooltip("tt_rotorPosition", "0",
                                          {Line("SUBINDEX_SENSOR_POLARITY", "SensorPolarity", "inverted")})
                        : "")
        << int(type);
  }
}

TEST_F(SummaryTest, SpeedSensorSectionFollowsTheSensorType) {
  SetU8(0x4000, 0, 1);
  controller.SetU16(0x4010, 3, 2048);
  controller.SetU16(0x4010, 4, 6);
  // The opposite of the motor test: members 0 and 1 are set and member 2 is 0, so "inverted"
  // cannot come from the member that the rotor position uses.
  controller.Set(0x4010, 5, {1, 0, 1, 0});  // member 0 reads 1, member 1 reads 1
  const struct {
    std::uint8_t type;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {Line("SUBINDEX_SENSOR_POLARITY", "SensorPolarity", "inverted")}},
      {1,
       {Line("SUBINDEX_ENCODER_PULSE_NUMBER", "PulseNumber", "2048"),
        Line("SUBINDEX_SENSOR_POLARITY", "SensorPolarity", "inverted")}},
      {2,
       {Line("SUBINDEX_ANALOG_INPUTS_CONFIGURATION", nullptr, nullptr),
        Line("SUBINDEX_TACHO_CONSTANT", "TachoConstant", "6"),
        Line("SUBINDEX_SENSOR_POLARITY", "SensorPolarity", "inverted")}},
      {3, {}},
  };
  CConfigurationSummary summary(&configuration, manager.get());
  for (const auto& c : cases) {
    SetU8(0x4010, 2, c.type);
    // Sensor types 0 to 2 have a section, type 3 has none. The type attribute stays "1" for all
    // three, so it does not carry the sensor type. Type 2 begins with an empty element because
    // this configuration has no analog input to name.
    const std::string expected = c.type <= 2 ? ExpectedTooltip("tt_speedSensor", "1", c.lines) : "";
    EXPECT_EQ(Tooltip(summary.BuildXml(false), "tt_speedSensor"), expected) << int(c.type);
  }
  // Type 0 needs the polarity record.
  SetU8(0x4010, 2, 0);
  // Nothing but the polarity line was printed for type 0, so without its entry the section
  // disappears instead of staying empty.
  configurationDictionary.RemoveEntry(configurationDictionary.FindEntry(0x4010, 5));
  EXPECT_EQ(Tooltip(summary.BuildXml(false), "tt_speedSensor"), "");
}

TEST_F(SummaryTest, RootNamesWhyTheSummaryWasBuilt) {
  CConfigurationSummary summary(&configuration, manager.get());
  const std::string adjust = korvel::text::Utf16ToUtf8(summary.BuildXml(true));
  const std::string update = korvel::text::Utf16ToUtf8(summary.BuildXml(false));
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // document begins with the text.
  EXPECT_EQ(adjust.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration type=\"adjust\">", 0), 0u);
  EXPECT_EQ(update.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration type=\"update\">", 0), 0u);
}

// A controller that answers gives every value; one that does not answer its statusword (left in its download
// mode after a failed firmware update, say) is asked for nothing more, and the summary is built from the
// values the DTM holds.
TEST_F(SummaryTest, AControllerThatDoesNotAnswerItsStatuswordIsNotAskedForTheRest) {
  const CParameterEntry statusword =
      parameter_fixture::Plain(u"Statusword", 0x2001, 0, parameter_fixture::Simple(u"UINT"), u"0");
  configurationDictionary.AddEntryCopy(&statusword);
  configurationDictionary.ResolveReferences();
  // The statusword entry was added after SetUp, so the manager is given the dictionary again.
  manager->SetParameterDictionary(&configurationDictionary);
  controller.SetU16(0x2001, 0, 0x0037);
  CConfigurationSummary summary(&configuration, manager.get());
  for (const bool reachable : {true, false}) {
    SCOPED_TRACE(reachable ? "answering" : "not answering");
    controller.SetReachable(reachable);
    controller.ResetCounts();
    // Both cases must give a document: an unreachable controller does not prevent the summary.
    EXPECT_FALSE(summary.BuildXml(false).empty());
    // The first read is a probe. If it is answered, the statusword is read a second time along
    // with the other objects, giving 2; if not, the count stays 1 and the motor objects below stay
    // at 0.
    EXPECT_EQ(controller.ReadCount(0x2001, 0), reachable ? 2 : 1) << "first alone, then with the rest";
    EXPECT_EQ(controller.ReadCount(0x4000, 0), reachable ? 1 : 0);
    EXPECT_EQ(controller.ReadCount(0x4001, 8), reachable ? 1 : 0);
  }
}

TEST_F(SummaryTest, NothingIsBuiltWithoutItsPrerequisites) {
  CConfigurationSummary summary(&configuration, manager.get());
  ASSERT_TRUE(summary.Update(false));
  // Kept for the end of the test, where the shared block must still hold exactly this text after
  // all the failed updates.
  const std::u16string published = summary.GetText();
  const struct {
    const char* what;
    std::function<void()> remove, restore;
  } cases[] = {
      {"identity", [&] { configuration.identity = false; }, [&] { configuration.identity = true; }},
      {"inputs and outputs", [&] { configuration.inputsOutputs = false; }, [&] { configuration.inputsOutputs = true; }},
      {"dictionary", [&] { configuration.dictionary = nullptr; },
       [&] { configuration.dictionary = &configurationDictionary; }},
      {"entry 0x4130/0", [&] { configurationDictionary.RemoveEntry(configurationDictionary.FindEntry(0x4130, 0)); },
       [] {}},
  };
  // The conditions are removed one at a time and put back afterwards. The missing entry 0x4130/0
  // is not put back, so that case has to stay last.
  for (const auto& c : cases) {
    c.remove();
    EXPECT_FALSE(summary.Update(false)) << c.what;
    // A failed update clears the object's own text, while the block keeps the earlier one, as
    // checked at the end.
    EXPECT_TRUE(summary.GetText().empty()) << c.what;
    c.restore();
  }
  CConfigurationSummary unconnected(&configuration, nullptr);
  EXPECT_FALSE(unconnected.Update(false));

  korvel::system::FileMapping reader;
  ASSERT_EQ(reader.Open(CConfigurationSummary::MappingName(static_cast<std::uint32_t>(getpid())),
                        korvel::system::FileMapping::Access::ReadOnly),
            korvel::system::Status::Ok);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(reader.Data())), published)
      << "the block keeps the last summary";
}

// Reads the block of process `pid` as a reader in another process does: 8192 units cut at the first zero.
std::u16string ReadBlock(std::uint32_t pid) {
  korvel::system::FileMapping reader;
  if (reader.Open(CConfigurationSummary::MappingName(pid), korvel::system::FileMapping::Access::ReadOnly) !=
      korvel::system::Status::Ok)
    return u"<none>";
  std::u16string text;
  const auto* bytes = static_cast<const std::uint8_t*>(reader.Data());
  // Reads two bytes per unit, low byte first, and never past the end of the block even if no zero
  // is found. The bytes 3C 00 give the unit 0x003C, which is '<'.
  for (std::size_t i = 0; i + 1 < CConfigurationSummary::kMappingSize; i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

TEST_F(SummaryTest, AnotherProcessReadsTheSummaryByTheBlocksName) {
  CConfigurationSummary summary(&configuration, manager.get());
  ASSERT_TRUE(summary.Update(true));
  // Taken before the fork: the block's name carries the id of the process that publishes, and in
  // the child getpid would give another one.
  const auto pid = static_cast<std::uint32_t>(getpid());
  EXPECT_EQ(CConfigurationSummary::MappingName(pid).rfind("Local\\D54CC344-E8C7-45E8-BA77-", 0), 0u);
  // The child gets its own copy of this text through the fork, so it can compare without any
  // further exchange.
  const std::u16string expected = summary.GetText();
  const pid_t child = fork();
  // Leaves with _exit so that the child runs neither the rest of the test nor the destructors,
  // which belong to the parent. The comparison travels back as the exit status.
  if (child == 0) _exit(ReadBlock(pid) == expected ? 0 : 1);
  int status = -1;
  // Waiting here makes sure the child has finished reading before the second summary overwrites
  // the block.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A second device DTM of the process writes into the same block.
  CConfigurationSummary second(&configuration, manager.get());
  // Built with false where the first used true, so the two documents differ in their root element
  // and the block shows which was written last.
  ASSERT_TRUE(second.Update(false));
  EXPECT_EQ(ReadBlock(pid), second.GetText());
}

TEST_F(SummaryTest, ASummaryTooLongForTheBlockIsRefused) {
  CConfigurationSummary summary(&configuration, manager.get());
  ASSERT_TRUE(summary.Update(false));
  const std::u16string published = summary.GetText();
  // The label is printed in the motor section, so 9000 extra characters alone take the document
  // past the 8192 units of the block.
  configurationDictionary.FindEntry(0x4001, 8)->AppendToLabels(std::u16string(9000, u'x'));
  EXPECT_FALSE(summary.Update(true));
  // The object keeps the long text although the update failed, unlike the case of a missing
  // prerequisite, where the text is empty.
  EXPECT_GT(summary.GetText().size(), CConfigurationSummary::kMaximumLength);
  // The block is not touched at all: neither a shortened document nor an empty one replaces the
  // last good text.
  EXPECT_EQ(ReadBlock(static_cast<std::uint32_t>(getpid())), published);
}

TEST_F(SummaryTest, ABlockThatAnotherUserCouldReachIsNotUsed) {
  std::string shmName;
  // Yields the system's name for the block, so that the test can create the object itself before a
  // summary does.
  ASSERT_EQ(korvel::system::SharedObjectName(CConfigurationSummary::MappingName(static_cast<std::uint32_t>(getpid())),
                                             "map", shmName),
            korvel::system::Status::Ok);
  const struct {
    const char* what;
    bool needsRoot;
    std::function<int(int)> spoil;
  } cases[] = {
      {"readable by others", false, [](int fd) { return fchmod(fd, 0644); }},
      {"owned by another user", true, [](int fd) { return fchown(fd, 4242, 4242); }},
  };
  for (const auto& c : cases) {
    // Giving a file to another user needs root, so that case is left out for ordinary users.
    if (c.needsRoot && geteuid() != 0) continue;
    // The name carries this process's id: a block left by an ended process that had the same id is no one's.
    shm_unlink(shmName.c_str());
    // O_EXCL makes sure the object is this test's own new one. It starts with access for the owner
    // alone, so the change made by spoil is the only thing wrong with it.
    const int fd = shm_open(shmName.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0) << c.what;
    // The block gets its full size, so the size cannot be the reason for the refusal.
    ASSERT_EQ(ftruncate(fd, CConfigurationSummary::kMappingSize), 0);
    ASSERT_EQ(c.spoil(fd), 0) << c.what;
    // The object outlives its descriptor and remains under its name until it is unlinked.
    close(fd);
    // The constructor already opens the block and decides whether to use it; Update can then only
    // fail.
    CConfigurationSummary summary(&configuration, manager.get());
    EXPECT_FALSE(summary.IsMappingCreated()) << c.what;
    EXPECT_FALSE(summary.Update(false)) << c.what;
    // Removes the spoiled block, since later summaries of this process would look for the same
    // name.
    shm_unlink(shmName.c_str());
  }
}

class InputOutputSummaryTest : public SummaryTest {
 protected:
  // The base has already filled the controller and set the dictionary, but the entries added here
  // came later, so both steps are repeated. Values set before Populate could be lost, so the
  // single values follow it.
  void SetUp() override {
    SummaryTest::SetUp();
    AddInputOutputObjects(configurationDictionary);
    Populate(controller, configurationDictionary);
    manager->SetParameterDictionary(&configurationDictionary);
    SetU8(0x4020, 2, 1);  // operating mode 1
    controller.SetU16(0x4110, 3, 77);
    controller.Set(0x2208, 0, {0, 0, 1, 0});  // polarity members: polePairs 1, thermalClass 0
  }
  // Uses a fresh summary object per call, so a build cannot depend on anything left from the one
  // before.
  std::u16string Build() { return CConfigurationSummary(&configuration, manager.get()).BuildXml(false); }

  static std::string TypeOf(const std::string& tooltip) {
    const std::size_t at = tooltip.find("type=\"");
    // The 6 is the length of the text before the value. An absent tooltip gives an empty type, so
    // the tables can write "" for "no tooltip".
    return at == std::string::npos ? "" : tooltip.substr(at + 6, tooltip.find('"', at + 6) - at - 6);
  }
};

TEST_F(InputOutputSummaryTest, DigitalInputFunctionsChooseTheirTooltip) {
  configuration.io.digital = {Digital(u"DigIn 1/Enable", u'1'), Digital(u"DigIn2", u'2')};
  controller.Set(0x4130, 0, {0, 0, 1, 0, 0, 0, 0, 2});  // PWM functions: member 2 set value, member 7 current
  const struct {
    std::uint8_t function;
    const char* type;
  } cases[] = {
      {0, ""},         {1, "DIF_ENABLE"},    {2, "DIF_ENABLE"},    {3, "DIF_ENABLE"},        {4, "DIF_DIRECTION"},
      {5, "DIF_STOP"}, {6, "AIF_SET_VALUE"}, {7, "AIF_SET_VALUE"}, {8, "AIF_CURRENT_LIMIT"}, {9, "AIF_CURRENT_LIMIT"},
      {10, ""}};
  // Only the function of input 1 changes, while input 2 keeps function 0. Function 3 therefore
  // counts as enabling here, as no other input does so.
  for (const auto& c : cases) {
    SetU8(0x2200, 1, c.function);
    // The space and the slash of the name become underscores in the id; the description keeps the
    // name as it is.
    EXPECT_EQ(TypeOf(Tooltip(Build(), "tt_DigIn_1_Enable")), c.type) << int(c.function);
  }
  SetU8(0x2200, 1, 3);
  // Now input 2 enables, so the unchanged function 3 of input 1 means direction.
  SetU8(0x2200, 2, 2);
  EXPECT_EQ(TypeOf(Tooltip(Build(), "tt_DigIn_1_Enable")), "DIF_DIRECTION") << "another input enables";

  SetU8(0x2200, 1, 5);
  // Compared as a whole this time: polarity 1 comes from the third byte of 0x2208/0 and 77 from
  // the deceleration entry, both set in SetUp.
  EXPECT_EQ(Tooltip(Build(), "tt_DigIn_1_Enable"),
            "<tooltip id=\"tt_DigIn_1_Enable\" type=\"DIF_STOP\" description=\"DigIn 1/Enable\">\n" +
                Line("INDEX_DIGITAL_IO_CONFIGURATION", "Polarity", "1") + Line("DIF_STOP", "Deceleration", "77") +
                "\t</tooltip>");
}

TEST_F(InputOutputSummaryTest, ComparatorTooltipFollowsItsMode) {
  configuration.io.digital = {Digital(u"DigOut", u'2')};
  SetU8(0x2201, 2, 2);  // speed comparator
  // Both limits are negative, yet the tooltips show 100 and 300: the sign is dropped. By magnitude
  // the entry for the lower speed is the larger number, and the labels still follow the entries,
  // not the size.
  controller.SetU16(0x4125, 1, static_cast<std::uint16_t>(-300));
  controller.SetU16(0x4125, 2, static_cast<std::uint16_t>(-100));
  controller.SetU16(0x4125, 3, 50);
  auto expected = [](const std::vector<std::string>& lines) {
    std::string text = "<tooltip id=\"tt_DigOut\" type=\"DOF_SPEED_COMPARATOR\" description=\"DigOut\">\n";
    for (const std::string& line : lines) text += line;
    return text + "\t</tooltip>";
  };
  // Mode 1 prints the upper speed, mode 2 both speeds, and mode 3 the separate limit of 50 without
  // a direction. Selection 0 prints CW, selection 1 both directions, with the ampersand escaped
  // for XML. Polarity 2 has no text, so its line is left out, and the unnamed mode 4 gives no
  // tooltip at all.
  const struct {
    std::uint8_t mode, selection, polarity;
    std::string tooltip;
  } cases[] = {
      {0, 0, 0, expected({Line("INDEX_DIGITAL_IO_CONFIGURATION", "Mode", "off")})},
      {1, 0, 0,
       expected({Line("INDEX_DIGITAL_IO_CONFIGURATION", "Mode", "above"),
                 Line("INDEX_DIGITAL_IO_CONFIGURATION", "Polarity", "High - Above Limit"),
                 Line("UPPER_LIMIT", "Direction", "CW"), Line("UPPER_LIMIT", "Limit", "100")})},
      {2, 0, 1,
       expected({Line("INDEX_DIGITAL_IO_CONFIGURATION", "Mode", "inRange"),
                 Line("INDEX_DIGITAL_IO_CONFIGURATION", "Polarity", "Low - In Range"),
                 Line("UPPER_LIMIT", "Direction", "CW"), Line("UPPER_LIMIT", "Upper Limit", "100"),
                 Line("LOWER_LIMIT", "Lower Limit", "300")})},
      {2, 1, 2,
       expected({Line("INDEX_DIGITAL_IO_CONFIGURATION", "Mode", "inRange"),
                 Line("UPPER_LIMIT", "Direction", "CCW &amp; CW"), Line("UPPER_LIMIT", "Upper Limit", "100"),
                 Line("LOWER_LIMIT", "Lower Limit", "300")})},
      {3, 0, 0,
       expected({Line("INDEX_DIGITAL_IO_CONFIGURATION", "Mode", "below"),
                 Line("INDEX_DIGITAL_IO_CONFIGURATION", "Polarity", "High - Below Limit"),
                 Line("UPPER_LIMIT", "Limit", "50")})},
      {4, 0, 0, ""},
  };
  for (const auto& c : cases) {
    controller.Set(0x4125, 4, {c.mode, c.selection});
    // The polarity goes into the fourth byte because the item was made with digit 2.
    controller.Set(0x2208, 0, {0, 0, 0, c.polarity});
    EXPECT_EQ(Tooltip(Build(), "tt_DigOut"), c.tooltip) << int(c.mode) << " " << int(c.polarity);
  }
}

TEST_F(InputOutputSummaryTest, AnalogPointsAreStoredOrComputedFromGainAndOffset) {
  configuration.io.analogInputs = {Analog(u"AnIn1", u"AinFunction1", u"Voltage")};
  SetU8(0x2202, 1, 1);  // set value, mode 1: relation 0x4140
  // Gain 2 and offset -1000 make y = 2x - 1000. With y limited to 0 .. 5000, the low end needs x =
  // (0 + 1000) / 2 = 500 and the high end x = (5000 + 1000) / 2 = 3000.
  controller.SetU16(0x4140, 1, 2);
  controller.SetU16(0x4140, 2, static_cast<std::uint16_t>(-1000));
  auto expected = [](const char* lowLabel, const char* low, const char* highLabel, const char* high) {
    return "<tooltip id=\"tt_AnIn1\" type=\"AIF_SET_VALUE\" description=\"AnIn1\">\n" +
           Line("PWM_DIGIN1_LOW", lowLabel, low) + Line("PWM_DIGIN1_HIGH", highLabel, high) + "\t</tooltip>";
  };
  // x from 0 (raised from -10000) gives y -1000, below y's range: x moves to 500; 10000 moves to 3000.
  EXPECT_EQ(Tooltip(Build(), "tt_AnIn1"), expected("Current at 500", "0", "Current at 3000", "5000"));
  // Once the stored points are set they take precedence: gain and offset are unchanged, but the
  // tooltip shows 100/200 and 900/1800 exactly as stored.
  controller.SetU16(0x4140, 5, 100);
  controller.SetU16(0x4140, 6, 200);
  controller.SetU16(0x4140, 7, 900);
  controller.SetU16(0x4140, 8, 1800);
  EXPECT_EQ(Tooltip(Build(), "tt_AnIn1"), expected("Current at 100", "200", "Current at 900", "1800"));
  SetU8(0x4020, 2, 0);
  EXPECT_EQ(Tooltip(Build(), "tt_AnIn1"), "") << "no set value without an operating mode";
}

TEST_F(InputOutputSummaryTest, AnalogOutputWithoutGainLeavesTheUncomputableValueOut) {
  configuration.io.analogOutputs = {Analog(u"AnOut1", u"AoutFunction1", nullptr)};
  SetU8(0x2203, 1, 2);  // current set value: relation 0x4133, x is 0x3000/0 (-3000 .. 3000)
  // The gain is still 0, so y is 1000 for any x and no x can be worked out from y.
  controller.SetU16(0x4133, 2, 1000);
  auto expected = [](const char* lowLabel, const char* low, const char* highLabel, const char* high) {
    return "<tooltip id=\"tt_AnOut1\" type=\"AOF_CURRENT_SET\" description=\"AnOut1\">\n" +
           Line("PWM_DIGIN1_LOW", lowLabel, low) + Line("PWM_DIGIN1_HIGH", highLabel, high) + "\t</tooltip>";
  };
  const std::u16string document = Build();
  // Both points sit at y = 1000 and have a label but no text, since a division by the zero gain
  // has no usable result.
  EXPECT_EQ(Tooltip(document, "tt_AnOut1"), expected("Current at 1000", nullptr, "Current at 1000", nullptr));
  const std::string printed = korvel::text::Utf16ToUtf8(document);
  // The tooltip comparison covers one element; this looks for such a printed number in the whole
  // document.
  EXPECT_EQ(printed.find("nan"), std::string::npos);
  EXPECT_EQ(printed.find("inf"), std::string::npos);

  // With gain 2 the relation is y = 2x + 1000 and can be turned round. The highest x of 3000 gives
  // y = 7000, which replaces the upper limit of 10000.
  controller.SetU16(0x4133, 1, 2);
  // y from 0 gives x -500; y 10000 needs x 4500, beyond 3000: y moves to 7000.
  EXPECT_EQ(Tooltip(Build(), "tt_AnOut1"), expected("Current at 0", "-500", "Current at 7000", "3000"));
}

TEST_F(InputOutputSummaryTest, SpeedSensorNamesTheAnalogInputThatMeasuresIt) {
  // Both inputs get the same function and quantity below. They differ in name and in the
  // potentiometer flag, so that flag must be why AnIn2 is named and not the first match.
  CSummaryInputOutput withPotentiometer = Analog(u"AnIn1", u"AinFunction1", u"Voltage");
  withPotentiometer.hasPotentiometers = true;
  configuration.io.analogInputs = {withPotentiometer, Analog(u"AnIn2", u"AinFunction2", u"Voltage")};
  SetU8(0x2202, 1, 3);
  SetU8(0x2202, 2, 3);
  // Sensor type 2 is the one whose section begins with the analog input line. That line was an
  // empty element in the earlier test without inputs and now carries a label and a name.
  SetU8(0x4010, 2, 2);
  controller.SetU16(0x4010, 4, 6);
  const std::string tooltip = Tooltip(Build(), "tt_speedSensor");
  EXPECT_NE(tooltip.find(Line("SUBINDEX_ANALOG_INPUTS_CONFIGURATION", "Input", "AnIn2")), std::string::npos) << tooltip;
}

}  // namespace
