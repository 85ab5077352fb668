#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtm/core/scanning/CommSetting.h"

namespace {

CCommSetting Make(const char16_t* stack, const char16_t* anInterface, const char16_t* port, std::int32_t rate,
                  std::uint32_t timeout = 100) {
  CCommSetting setting;
  setting.Set(stack, anInterface, port, rate, timeout);
  return setting;
}

// "stack/interface/port/rate" of every entry, in list order.
std::vector<std::u16string> Entries(const CCommSettingList& list) {
  std::vector<std::u16string> entries;
  for (std::size_t i = 0; i < list.GetCount(); ++i) {
    const CCommSetting* s = list.GetAt(i);
    const std::string rate = std::to_string(s->GetTransferRate());
    entries.push_back(s->GetProtocolStackName() + u"/" + s->GetInterfaceName() + u"/" + s->GetPortName() + u"/" +
                      std::u16string(rate.begin(), rate.end()));
  }
  return entries;
}

void Fill(CCommSettingList& list, const std::vector<CCommSetting>& settings) {
  for (const CCommSetting& setting : settings) ASSERT_NE(list.Add(setting), nullptr);
}

TEST(CommSetting, ANewSettingIsEmptyAndIncompleteUntilThreeNamesAndATimeoutAreSet) {
  CCommSetting setting;
  EXPECT_TRUE(setting.GetProtocolStackName().empty());
  EXPECT_EQ(setting.GetTransferRate(), 0);
  EXPECT_EQ(setting.GetTimeout(), 0u);
  EXPECT_FALSE(setting.IsComplete());
  setting.Set(u"KORVEL SERIAL V2", u"USB", u"USB0", 1000000, 0);
  EXPECT_FALSE(setting.IsComplete());
  setting.SetTimeout(500);
  EXPECT_TRUE(setting.IsComplete());
  setting.SetPortName(u"");
  EXPECT_FALSE(setting.IsComplete());
  EXPECT_TRUE(setting.Clear());
  EXPECT_EQ(setting, CCommSetting());
  EXPECT_EQ(setting.GetTimeout(), 0u);
}

TEST(CommSetting, TextsOfRateAndTimeout) {
  EXPECT_EQ(Make(u"S", u"I", u"P", -1).GetTransferRateText(), u"Auto Bitrate");
  EXPECT_EQ(Make(u"S", u"I", u"P", 1000000).GetTransferRateText(), u"1000000 Bit/s");
  EXPECT_EQ(Make(u"S", u"I", u"P", 0).GetTransferRateText(), u"0 Bit/s");
  EXPECT_EQ(Make(u"S", u"I", u"P", 1, 500).GetTimeoutText(), u"500 ms");
}

TEST(CommSettingList, AddKeepsOneEntryPerNamesAndRateWhateverTheTimeout) {
  struct Case {
    const char* what;
    CCommSetting second;
    bool added;
  } const cases[] = {
      {"same setting", Make(u"S", u"I", u"P", 250, 100), false},
      {"other timeout only", Make(u"S", u"I", u"P", 250, 999), false},
      {"other stack", Make(u"T", u"I", u"P", 250), true},
      {"other interface", Make(u"S", u"J", u"P", 250), true},
      {"other port", Make(u"S", u"I", u"Q", 250), true},
      {"other rate", Make(u"S", u"I", u"P", 500), true},
      {"letter case", Make(u"s", u"I", u"P", 250), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCommSettingList list;
    CCommSetting* first = list.Add(Make(u"S", u"I", u"P", 250, 100));
    ASSERT_NE(first, nullptr);
    CCommSetting* second = list.Add(c.second);
    EXPECT_EQ(second != nullptr, c.added);
    EXPECT_EQ(list.GetCount(), c.added ? 2u : 1u);
    EXPECT_EQ(first->GetTimeout(), 100u);
    EXPECT_TRUE(list.Contains(&c.second));
  }
  CCommSettingList list;
  EXPECT_FALSE(list.Contains(nullptr));
  EXPECT_EQ(list.GetAt(0), nullptr);
}

TEST(CommSettingList, SortOrdersInterfaceAndPortUpRateDownWithAutomaticFirstAndZeroLast) {
  struct Case {
    const char* what;
    std::vector<CCommSetting> input;
    std::vector<std::u16string> sorted;
  } const cases[] = {
      {"rates of one port",
       {Make(u"S", u"I", u"P", 0), Make(u"S", u"I", u"P", 1), Make(u"S", u"I", u"P", -1), Make(u"S", u"I", u"P", 5)},
       {u"S/I/P/-1", u"S/I/P/5", u"S/I/P/1", u"S/I/P/0"}},
      {"interface before port before rate",
       {Make(u"S", u"J", u"A", 9), Make(u"S", u"I", u"B", 9), Make(u"S", u"I", u"A", 1), Make(u"S", u"I", u"A", 2)},
       {u"S/I/A/2", u"S/I/A/1", u"S/I/B/9", u"S/J/A/9"}},
      {"two stacks keep the order they were added in",
       {Make(u"Z", u"I", u"P", 1), Make(u"A", u"I", u"P", 1), Make(u"M", u"I", u"A", 1)},
       {u"M/I/A/1", u"Z/I/P/1", u"A/I/P/1"}},
      {"upper case sorts before lower case",
       {Make(u"S", u"i", u"P", 1), Make(u"S", u"I", u"P", 1)},
       {u"S/I/P/1", u"S/i/P/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCommSettingList list;
    Fill(list, c.input);
    EXPECT_TRUE(list.Sort());
    EXPECT_EQ(Entries(list), c.sorted);
  }
}

TEST(CommSetting, MatchesPatternTreatsEmptyNamesAndRateZeroAsAnything) {
  const CCommSetting setting = Make(u"S", u"I", u"P", 250, 100);
  struct Case {
    CCommSetting pattern;
    bool matches;
  } const cases[] = {
      {Make(u"", u"", u"", 0, 0), true}, {Make(u"S", u"I", u"P", 250, 7), true}, {Make(u"", u"I", u"", 0), true},
      {Make(u"", u"", u"P", 250), true}, {Make(u"T", u"", u"", 0), false},       {Make(u"", u"I", u"Q", 0), false},
      {Make(u"", u"", u"", 500), false}, {Make(u"", u"", u"", -1), false},       {Make(u"s", u"", u"", 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.pattern.GetProtocolStackName() + u"/" +
                                                       c.pattern.GetInterfaceName() + u"/" + c.pattern.GetPortName())));
    EXPECT_EQ(setting.MatchesPattern(c.pattern), c.matches) << c.pattern.GetTransferRate();
  }
}

TEST(CommSettingList, PrioritizeInBuildsFiveGroupsEachInListOrder) {
  const std::vector<CCommSetting> input = {
      Make(u"X", u"J", u"P", 1),  // rest
      Make(u"T", u"I", u"Q", 2),  // group 4: same interface
      Make(u"T", u"I", u"P", 3),  // group 3: same interface and port
      Make(u"T", u"I", u"P", 1),  // group 2: same interface, port, rate
      Make(u"S", u"I", u"P", 1),  // group 1: the setting itself
      Make(u"S", u"I", u"P", 2),  // group 3
      Make(u"X", u"K", u"P", 1),  // rest
      Make(u"U", u"I", u"P", 1),  // group 2
  };
  struct Case {
    const char* what;
    CCommSetting around;
    std::vector<std::u16string> order;
  } const cases[] = {
      {"a setting with a rate",
       Make(u"S", u"I", u"P", 1),
       {u"S/I/P/1", u"T/I/P/1", u"U/I/P/1", u"T/I/P/3", u"S/I/P/2", u"T/I/Q/2", u"X/J/P/1", u"X/K/P/1"}},
      {"rate 0: the own stack's port first, then the other stacks' same port",
       Make(u"S", u"I", u"P", 0),
       {u"S/I/P/1", u"S/I/P/2", u"T/I/P/3", u"T/I/P/1", u"U/I/P/1", u"T/I/Q/2", u"X/J/P/1", u"X/K/P/1"}},
      {"an empty setting keeps the order",
       CCommSetting(),
       {u"X/J/P/1", u"T/I/Q/2", u"T/I/P/3", u"T/I/P/1", u"S/I/P/1", u"S/I/P/2", u"X/K/P/1", u"U/I/P/1"}},
      {"nothing matches: the order stays",
       Make(u"N", u"N", u"N", 7),
       {u"X/J/P/1", u"T/I/Q/2", u"T/I/P/3", u"T/I/P/1", u"S/I/P/1", u"S/I/P/2", u"X/K/P/1", u"U/I/P/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCommSettingList list;
    Fill(list, input);
    EXPECT_TRUE(c.around.PrioritizeIn(list));
    EXPECT_EQ(Entries(list), c.order);
  }
}

TEST(CommSettingList, ExtractAndAppendMoveEntriesInOrder) {
  CCommSettingList list;
  Fill(list, {Make(u"S", u"I", u"A", 1), Make(u"S", u"J", u"B", 1), Make(u"S", u"I", u"C", 1)});
  CCommSettingList taken;
  list.ExtractMatching(taken, Make(u"", u"I", u"", 0));
  EXPECT_EQ(Entries(taken), (std::vector<std::u16string>{u"S/I/A/1", u"S/I/C/1"}));
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"S/J/B/1"}));
  list.AppendAll(taken);
  EXPECT_EQ(taken.GetCount(), 0u);
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"S/J/B/1", u"S/I/A/1", u"S/I/C/1"}));
  list.AppendAll(list);
  EXPECT_EQ(list.GetCount(), 3u);
}

}  // namespace
