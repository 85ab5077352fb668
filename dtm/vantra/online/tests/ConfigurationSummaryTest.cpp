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
  dictionary.DeleteAllEntries();
  const CParameterSimpleDataType usint = Simple(u"USINT"), uint16 = Simple(u"UINT");
  auto add = [&](const CParameterEntry& entry) { dictionary.AddEntryCopy(&entry); };
  add(Plain(u"MotorType", 0x4000, 0, usint, u"0"));
  const char16_t* motorData[] = {u"ContinuousCurrent",   u"PeakCurrent", u"PolePairs", u"MaximumSpeed",
                                 u"ThermalTimeConstant", u"Reserved6",   u"Reserved7", u"SpeedConstant"};
  for (std::uint8_t sub = 1; sub <= 8; ++sub) add(Plain(motorData[sub - 1], 0x4001, sub, uint16, u"0"));
  add(Plain(u"SensorType", 0x4010, 2, usint, u"0"));
  add(Plain(u"PulseNumber", 0x4010, 3, uint16, u"0"));
  add(Plain(u"TachoConstant", 0x4010, 4, uint16, u"0"));
  add(Plain(u"SensorPolarity", 0x4010, 5, MotorRecord(), u""));
  add(Plain(u"AnalogConfiguration", 0x4130, 0, uint16, u"0"));
  dictionary.ResolveReferences();
}

class FakeConfiguration : public CConfigurationSource {
 public:
  explicit FakeConfiguration(CParameterDictionary* dictionary) : dictionary(dictionary) {}
  bool CopyParameterDictionary(CParameterDictionary& copy) override {
    if (!dictionary) return false;
    copy = *dictionary;
    return true;
  }
  bool HasDeviceIdentity() override { return identity; }
  bool HasInputsOutputs() override { return inputsOutputs; }

  CParameterDictionary* dictionary;
  bool identity = true;
  bool inputsOutputs = true;
};

class SummaryTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    BuildConfiguration(configurationDictionary);
    Populate(controller, configurationDictionary);
    manager->SetParameterDictionary(&configurationDictionary);
  }
  void SetU8(std::uint16_t index, std::uint8_t sub, std::uint8_t value) { controller.Set(index, sub, {value}); }
  // The sensor polarity record: ratedCurrent (2 bytes), polePairs, thermalClass as members 0, 1 and 2.
  void SetPolarities(std::uint8_t member1, std::uint8_t member2) {
    controller.Set(0x4010, 5, {0, 0, member1, member2});
  }

  CParameterDictionary configurationDictionary;
  FakeConfiguration configuration{&configurationDictionary};
};

// The tooltip of that id as printed, from its opening tag to its closing tag; empty when absent.
std::string Tooltip(const std::u16string& document, const std::string& id) {
  const std::string text = korvel::text::Utf16ToUtf8(document);
  const std::size_t start = text.find("<tooltip id=\"" + id + "\"");
  if (start == std::string::npos) return {};
  const std::size_t end = text.find("</tooltip>", start);
  return text.substr(start, end + 10 - start);
}

std::string Line(const char* key, const char* label, const char* text) {
  std::string line = std::string("\t\t<line description=\"") + key + "\"";
  if (!label) return line + "/>\n";
  line += ">\n\t\t\t<label>" + std::string(label) + "</label>\n";
  if (text) line += "\t\t\t<text>" + std::string(text) + "</text>\n";
  return line + "\t\t</line>\n";
}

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
    if (type == 0) lines.push_back(Line("SUBINDEX_POLE_PAIR_NUMBER", "PolePairs", "4"));
    lines.insert(lines.end(), limits.begin(), limits.end());
    const char* typeText = type == 0 ? "0" : "1";
    EXPECT_EQ(Tooltip(document, "tt_motor"), ExpectedTooltip("tt_motor", typeText, lines)) << int(type);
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
    const std::string expected = c.type <= 2 ? ExpectedTooltip("tt_speedSensor", "1", c.lines) : "";
    EXPECT_EQ(Tooltip(summary.BuildXml(false), "tt_speedSensor"), expected) << int(c.type);
  }
  // Type 0 needs the polarity record.
  SetU8(0x4010, 2, 0);
  configurationDictionary.RemoveEntry(configurationDictionary.FindEntry(0x4010, 5));
  EXPECT_EQ(Tooltip(summary.BuildXml(false), "tt_speedSensor"), "");
}

TEST_F(SummaryTest, RootNamesWhyTheSummaryWasBuilt) {
  CConfigurationSummary summary(&configuration, manager.get());
  const std::string adjust = korvel::text::Utf16ToUtf8(summary.BuildXml(true));
  const std::string update = korvel::text::Utf16ToUtf8(summary.BuildXml(false));
  EXPECT_EQ(adjust.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration type=\"adjust\">", 0), 0u);
  EXPECT_EQ(update.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration type=\"update\">", 0), 0u);
}

TEST_F(SummaryTest, NothingIsBuiltWithoutItsPrerequisites) {
  CConfigurationSummary summary(&configuration, manager.get());
  ASSERT_TRUE(summary.Update(false));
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
  for (const auto& c : cases) {
    c.remove();
    EXPECT_FALSE(summary.Update(false)) << c.what;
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
  const auto pid = static_cast<std::uint32_t>(getpid());
  EXPECT_EQ(CConfigurationSummary::MappingName(pid).rfind("Local\\D54CC344-E8C7-45E8-BA77-", 0), 0u);
  const std::u16string expected = summary.GetText();
  const pid_t child = fork();
  if (child == 0) _exit(ReadBlock(pid) == expected ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A second device DTM of the process writes into the same block.
  CConfigurationSummary second(&configuration, manager.get());
  ASSERT_TRUE(second.Update(false));
  EXPECT_EQ(ReadBlock(pid), second.GetText());
}

TEST_F(SummaryTest, ASummaryTooLongForTheBlockIsRefused) {
  CConfigurationSummary summary(&configuration, manager.get());
  ASSERT_TRUE(summary.Update(false));
  const std::u16string published = summary.GetText();
  configurationDictionary.FindEntry(0x4001, 8)->AppendToLabels(std::u16string(9000, u'x'));
  EXPECT_FALSE(summary.Update(true));
  EXPECT_GT(summary.GetText().size(), CConfigurationSummary::kMaximumLength);
  EXPECT_EQ(ReadBlock(static_cast<std::uint32_t>(getpid())), published);
}

TEST_F(SummaryTest, ABlockThatAnotherUserCouldReachIsNotUsed) {
  std::string shmName;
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
    if (c.needsRoot && geteuid() != 0) continue;
    const int fd = shm_open(shmName.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0) << c.what;
    ASSERT_EQ(ftruncate(fd, CConfigurationSummary::kMappingSize), 0);
    ASSERT_EQ(c.spoil(fd), 0) << c.what;
    close(fd);
    CConfigurationSummary summary(&configuration, manager.get());
    EXPECT_FALSE(summary.IsMappingCreated()) << c.what;
    EXPECT_FALSE(summary.Update(false)) << c.what;
    shm_unlink(shmName.c_str());
  }
}

}  // namespace
