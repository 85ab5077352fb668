// The candidate list and the display model of the search dialogs, without any window.
#include <gtest/gtest.h>

#include "comm/virtual_search/SearchCandidates.h"
#include "testing/search_fakes/FakeSearchManager.h"

using korvel::test::FakeSearchManager;
using korvel::test::Setting;

namespace {

std::string Describe(const CCommunicationSetting& s) {
  return FakeSearchManager::Narrow(
             FakeSearchManager::Key({s.m_strVirtualDeviceName, s.m_strDeviceName, s.m_strProtocolStackName,
                                     s.m_strInterfaceName, s.m_strPortName})) +
         " " + std::to_string(s.m_dBaudrate) + " " + std::to_string(s.m_dTimeout);
}

std::vector<std::string> Describe(const CCommunicationSettingList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(Describe(*s));
  return out;
}

// Two virtual devices; SERVO has two devices, the second with two stacks, one of them with two ports.
void Tree(FakeSearchManager& m) {
  m.lists[u""] = {u"SERVO", u"PLC"};
  m.lists[u"SERVO"] = {u"VANTRA", u"BRONTAL"};
  m.lists[u"SERVO|VANTRA"] = {u"KORVEL SERIAL V2"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2"] = {u"RS232"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232"] = {u"COM1", u"COM2"};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1"] = {9600, 115200};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2"] = {9600};
  m.defaultTimeouts[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232"] = 500;
  m.lists[u"SERVO|BRONTAL"] = {u"CANopen"};
  m.lists[u"SERVO|BRONTAL|CANopen"] = {u"Board"};
  m.lists[u"SERVO|BRONTAL|CANopen|Board"] = {u"CAN0"};
  m.baudrates[u"SERVO|BRONTAL|CANopen|Board|CAN0"] = {1000000};
  // PLC: its device list cannot be read, so it contributes nothing.
}

TEST(SearchCandidateList, NestsDepthFirstInManagerOrderWithoutCurrentSetting) {
  FakeSearchManager m;
  Tree(m);
  CCommunicationSettingList list;
  BuildCandidateList(m, nullptr, list);
  EXPECT_EQ(Describe(list), (std::vector<std::string>{
                                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1 115200 500",
                                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1 9600 500",
                                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2 9600 500",
                                // No default time-out for this interface: 0.
                                "SERVO|BRONTAL|CANopen|Board|CAN0 1000000 0",
                            }));
  EXPECT_EQ(WholeRangeSteps(list), 3u + 127u);
}

TEST(SearchCandidateList, CurrentSettingComesFirstAtEveryLevelIgnoringCase) {
  FakeSearchManager m;
  Tree(m);
  const CCommunicationSetting current = Setting(u"servo", u"brontal", u"canopen", u"board", u"can0", 1000000, 200);
  CCommunicationSettingList list;
  BuildCandidateList(m, &current, list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Describe(*list[0]), "SERVO|BRONTAL|CANopen|Board|CAN0 1000000 200");
  // The other candidates take the current time-out too, and keep the manager's order behind it.
  EXPECT_EQ(Describe(*list[1]), "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1 115200 200");

  const CCommunicationSetting onCom2 = Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM2", 9600, 0);
  BuildCandidateList(m, &onCom2, list);
  // A current time-out of 0 gives the default; COM2 moves before COM1; 9600 first on COM1 too.
  EXPECT_EQ(Describe(list), (std::vector<std::string>{
                                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2 9600 500",
                                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1 9600 500",
                                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1 115200 500",
                                "SERVO|BRONTAL|CANopen|Board|CAN0 1000000 0",
                            }));
}

TEST(SearchCandidateList, UnreadableTopLevelGivesAnEmptyList) {
  FakeSearchManager m;
  CCommunicationSettingList list;
  list.push_back(std::make_unique<CCommunicationSetting>());
  BuildCandidateList(m, nullptr, list);
  EXPECT_TRUE(list.empty());
}

TEST(SearchCandidateOrder, MoveToFrontAndBaudrates) {
  struct NameCase {
    korvel::comm::NameList names;
    const char16_t* current;
    korvel::comm::NameList expected;
  };
  const NameCase names[] = {
      {{u"A", u"B", u"C"}, u"c", {u"C", u"A", u"B"}},
      {{u"A", u"b", u"B"}, u"B", {u"b", u"A", u"B"}},  // the first equal entry moves
      {{u"A", u"B"}, u"X", {u"A", u"B"}},
      {{}, u"A", {}},
  };
  for (const auto& c : names) {
    auto list = c.names;
    MoveToFront(list, c.current);
    EXPECT_EQ(list, c.expected) << FakeSearchManager::Narrow(std::u16string(c.current));
  }

  struct RateCase {
    korvel::comm::BaudrateList rates;
    std::uint32_t current;
    korvel::comm::BaudrateList expected;
  };
  const RateCase rates[] = {
      {{9600, 115200, 19200}, 19200, {19200, 115200, 9600}},
      {{9600, 115200, 19200}, 57600, {115200, 19200, 9600}},
      {{0, 9600, 0, 115200}, 0, {115200, 9600, 0, 0}},  // 0 goes behind every real rate, even as current
      {{9600, 9600, 115200}, 9600, {9600, 115200, 9600}},
  };
  for (const auto& c : rates) {
    auto list = c.rates;
    OrderBaudrates(list, c.current);
    EXPECT_EQ(list, c.expected) << c.current;
  }
}

TEST(SearchDisplay, LevelsDecideRowsLayoutAndMessageLines) {
  struct Case {
    const char16_t* device;
    const char16_t* stack;
    const char16_t* interfaceName;
    const char16_t* port;
    std::vector<std::u16string> labels;
    int shrink;
  };
  const Case cases[] = {
      {u"", u"X", u"X", u"X", {u"Device", u"ProtocolStack", u"Interface", u"Port", u"Baudrate", u"Timeout"}, 0},
      {u"D", u"", u"I", u"P", {u"ProtocolStack", u"Interface", u"Port", u"Baudrate", u"Timeout", u""}, 15},
      {u"D", u"S", u"", u"", {u"Interface", u"Port", u"Baudrate", u"Timeout", u"", u""}, 30},
      {u"D", u"S", u"I", u"", {u"Port", u"Baudrate", u"Timeout", u"", u"", u""}, 45},
      {u"D", u"S", u"I", u"P", {u"Baudrate", u"Timeout", u"", u"", u"", u""}, 60},
  };
  const CCommunicationSetting found = Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM1", 115200, 500);
  for (const auto& c : cases) {
    const CSearchLevels levels = CSearchLevels::FromNames(c.device, c.stack, c.interfaceName, c.port);
    const CSearchRows rows = CandidateRows(levels, &found);
    std::vector<std::u16string> labels;
    for (const auto& r : rows) labels.push_back(r.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(FitLayoutShrink(levels), c.shrink);
    const std::size_t baudRow = labels.size() - std::count(labels.begin(), labels.end(), u"") - 2;
    EXPECT_EQ(std::u16string(rows[baudRow].value), u"115200 bps");
    EXPECT_EQ(std::u16string(rows[baudRow + 1].value), u"500 ms");
  }

  // No candidate at the position: every value empty, numbers included.
  for (const auto& r : CandidateRows(CSearchLevels{}, nullptr)) EXPECT_TRUE(r.value.IsEmpty());

  const auto texts = CSearchResultTexts::Defaults();
  EXPECT_EQ(std::u16string(SearchResultMessage(texts, CSearchLevels::FromNames(u"D", u"", u"I", u"P"), true, &found)),
            u"Correct communication setting found.\n\n\tProtocol:\tKORVEL SERIAL V2\n\tInterface:\tRS232\n"
            u"\tPort:\t\tCOM1\n\tBaudrate:\t115200 bps\n\tTimeout:\t500 ms\n");
  CCommunicationSetting noNumbers = found;
  noNumbers.m_dBaudrate = 0;
  noNumbers.m_dTimeout = 0;
  EXPECT_EQ(
      std::u16string(SearchResultMessage(texts, CSearchLevels::FromNames(u"D", u"S", u"I", u"P"), true, &noNumbers)),
      u"Correct communication setting found.\n\n");
  EXPECT_EQ(std::u16string(SearchResultMessage(texts, CSearchLevels{}, false, &found)),
            u"No communication setting found.");
}

TEST(SearchDisplay, ModesDecideVisibilityAndResultMessage) {
  struct Case {
    std::uint32_t mode;
    bool visible;
    bool tells;
  };
  for (const Case c : {Case{0, true, false}, Case{1, true, true}, Case{2, false, true}, Case{3, false, false},
                       Case{0xFFFFFFFF, false, false}}) {
    EXPECT_EQ(SearchModeVisible(c.mode), c.visible) << c.mode;
    EXPECT_EQ(SearchModeTellsResult(c.mode), c.tells) << c.mode;
  }
}

}  // namespace
