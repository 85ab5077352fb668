// Batch evaluation over fixture inputs: every composite operation leaves each selection as it found it,
// also when a write fails halfway; and the adjustment client.
#include <gtest/gtest.h>

#include <memory>

#include "dtm/vantra/online/AdjustmentClient.h"
#include "dtm/vantra/online/ParameterBatch.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace parameter_fixture;

namespace {

// Owns its four references and hands out their addresses, so a pointer the batch receives stays
// valid as long as the item lives. The selection is the one that can be absent: with an empty id
// its getter gives null, while the other three always return a reference.
struct TestItem : CParameterBatchItem {
  CParameterReference* GetSelection() override { return selection.GetUniqueId().empty() ? nullptr : &selection; }
  CParameterReference* GetDirection() override { return &direction; }
  CParameterReference* GetInputSide() override { return &input; }
  CParameterReference* GetOutputSide() override { return &output; }
  CParameterReference selection, direction, input, output;
};

// Three inputs. Item n (1-based) has "SelN" (its selection), "DirN", "InN" and "OutN"; the selections and
// input sides of items 1 and 3 choose from the enumeration 1, 2, 4, 8, those of item 2 from 1, 3, 4, 5, 7, 10.
class BatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const CParameterSimpleDataType usint = Simple(u"USINT");
    const CParameterEnumDataType choices = OptionEnum();
    CParameterEnumDataType functions;
    functions.SetNameAndSize(u"FunctionEnum", usint);
    for (const int n : {1, 3, 4, 5, 7, 10}) {
      // The one-character form ends at 9, since u'0' + 10 is a colon, so 10 gets its own
      // two-character text.
      const std::u16string name = u"f" + std::u16string(n == 10 ? u"10" : std::u16string(1, char16_t(u'0' + n)));
      functions.AddEnumEntry(name, Number(usint, n), Label(name));
    }
    for (int n = 1; n <= 3; ++n) {
      const std::u16string digit(1, static_cast<char16_t>(u'0' + n));
      const bool enumerated = n != 2;
      // Four consecutive indexes per item, in the order Sel, In, Dir, Out: item 1 takes 0x6010 to
      // 0x6013 and item 2 starts at 0x6020. Selections and input sides begin at 1, directions and
      // output sides at 0.
      std::uint16_t index = static_cast<std::uint16_t>(0x6000 + n * 0x10);
      for (const char16_t* role : {u"Sel", u"In"}) {
        const CParameterEntry entry = Plain(role + digit, index++, 0, enumerated ? choices : functions, u"1");
        dictionary.AddEntryCopy(&entry);
      }
      for (const char16_t* role : {u"Dir", u"Out"}) {
        const CParameterEntry entry = Plain(role + digit, index++, 0, usint, u"0");
        dictionary.AddEntryCopy(&entry);
      }
      auto item = std::make_unique<TestItem>();
      item->selection.SetIds(u"Sel" + digit, u"");
      item->direction.SetIds(u"Dir" + digit, u"");
      item->input.SetIds(u"In" + digit, u"");
      item->output.SetIds(u"Out" + digit, u"");
      items.push_back(std::move(item));
    }
    dictionary.ResolveReferences();
    for (auto& item : items) {
      // The lookup goes by id, so the entries must already be in the dictionary. A failure here
      // ends the setup, and the test body does not run.
      for (CParameterReference* reference : {&item->selection, &item->direction, &item->input, &item->output})
        ASSERT_TRUE(dictionary.ResolveReference(reference, nullptr));
      list.push_back(item.get());
    }
    batch.Attach(dictionary.FindParameterEntry(u"Sel1"), &list);
  }

  // Values go by position, values[0] to item 1. A shorter list leaves the later items alone; more
  // than three values would name entries that do not exist. The write is not held to the
  // enumeration: tests put 0 and 9 into inputs whose choices contain neither. A failed ASSERT
  // leaves this helper only, not the calling test.
  void Set(const char16_t* role, std::vector<std::int64_t> values) {
    for (std::size_t n = 0; n < values.size(); ++n) {
      const std::u16string id = role + std::u16string(1, static_cast<char16_t>(u'1' + n));
      ASSERT_TRUE(dictionary.FindParameterEntry(id)->SetValue(values[n])) << n;
    }
  }
  // Reads by id through the dictionary and not through the items' references, so it shows what the
  // entries hold even when an item is unbound or shares the entry of another.
  std::vector<std::int64_t> Get(const char16_t* role) {
    std::vector<std::int64_t> values;
    for (int n = 1; n <= 3; ++n) {
      // No test expects -99, so a read that sets nothing shows up in the comparison.
      std::int64_t value = -99;
      dictionary.FindParameterEntry(role + std::u16string(1, static_cast<char16_t>(u'0' + n)))->GetValue(value);
      values.push_back(value);
    }
    return values;
  }
  // Item `n`'s selection and input side stop reaching their entries (or reach them again).
  void Unbind(int n, bool unbound) {
    TestItem& item = *items[static_cast<std::size_t>(n - 1)];
    for (CParameterReference* reference : {&item.selection, &item.input}) {
      if (unbound) {
        // The entry and its value stay in the dictionary; just the item's way to it is cut.
        // Direction and output side remain bound, so the item fails partway and not as a whole.
        reference->Resolve(nullptr);
      } else {
        ASSERT_TRUE(dictionary.ResolveReference(reference, nullptr));
      }
    }
  }

  CParameterDictionary dictionary;
  std::vector<std::unique_ptr<TestItem>> items;
  std::vector<CParameterBatchItem*> list;
  // Declared last and therefore destroyed first, before the list it was given by address, the
  // items behind that list and the dictionary holding their entries.
  CParameterBatch batch;
};

TEST_F(BatchFixture, FindItemWithValueRestoresEverySelection) {
  Set(u"Sel", {1, 4, 8});
  CParameterBatchItem* found = nullptr;
  ASSERT_TRUE(batch.FindItemWithValue(4, found));
  EXPECT_EQ(found, list[1]);
  EXPECT_EQ(Get(u"Sel"), (std::vector<std::int64_t>{1, 4, 8}));
  // Items 1 and 3 could take 2, but no selection holds it: the search goes by the current value,
  // not by the allowed ones.
  EXPECT_FALSE(batch.FindItemWithValue(2, found));
  EXPECT_FALSE(batch.IsQuiet()) << "the quiet flag is back as it was";
}

TEST_F(BatchFixture, SelectionsComeBackWhenAnItemFailsHalfway) {
  Set(u"Sel", {2, 4, 8});
  Set(u"In", {2, 3, 8});
  Set(u"Dir", {0, 0, 0});
  for (int failing = 1; failing <= 3; ++failing) {
    Unbind(failing, true);
    CParameterBatchItem* found = nullptr;
    std::vector<CParameterBatchItem*> collected;
    std::vector<std::u16string> texts;
    // The results of the searches are ignored because they may depend on which item is broken;
    // what counts is the state left behind. The value 8 is held by item 3, the last in the list.
    batch.FindItemWithValue(8, found);
    EXPECT_FALSE(batch.CollectItemsAllowingValue(-1, collected)) << "the refused write is reported";
    batch.FindItemWithInputValue(3, found, true);
    batch.CollectItemsAllowingInputValue(-1, collected);
    batch.CollectInputValueTexts(texts);
    // Binding the item again keeps the rounds apart, so that exactly one item is broken in each.
    Unbind(failing, false);
    EXPECT_EQ(Get(u"Sel"), (std::vector<std::int64_t>{2, 4, 8})) << failing;
    EXPECT_EQ(Get(u"In"), (std::vector<std::int64_t>{2, 3, 8})) << failing;
    EXPECT_FALSE(batch.IsQuiet());
  }
}

// Inputs whose functions live in one shared object (the description gives each the same reference): every
// operation leaves the shared value as it found it.
TEST_F(BatchFixture, ItemsSharingOneReferenceKeepItsValue) {
  // Items 1 and 3 now reach the same entries. This is the hard case for saving and restoring: a
  // second save taken after the first item was cleared would hold the cleared value, and restoring
  // it last would lose the 4.
  items[2]->selection.SetIds(u"Sel1", u"");
  items[2]->input.SetIds(u"In1", u"");
  ASSERT_TRUE(dictionary.ResolveReference(&items[2]->selection, nullptr));
  ASSERT_TRUE(dictionary.ResolveReference(&items[2]->input, nullptr));
  Set(u"Sel", {4, 1});
  Set(u"In", {2, 3});
  Set(u"Dir", {0, 0, 0});
  CParameterBatchItem* found = nullptr;
  std::vector<CParameterBatchItem*> collected;
  std::vector<std::u16string> texts;
  EXPECT_TRUE(batch.FindItemWithValue(4, found));
  // Items 1 and 3 both show 4 through the shared entry; the first in the list is reported.
  EXPECT_EQ(found, list[0]);
  EXPECT_TRUE(batch.CollectItemsAllowingValue(8, collected));
  batch.FindItemWithInputValue(3, found, false);
  batch.CollectItemsAllowingInputValue(-1, collected);
  batch.CollectInputValueTexts(texts);
  EXPECT_EQ(Get(u"Sel"), (std::vector<std::int64_t>{4, 1, 1})) << "Sel3 is no item's now and keeps its default";
  EXPECT_EQ(Get(u"In"), (std::vector<std::int64_t>{2, 3, 1}));
}

TEST_F(BatchFixture, CollectItemsAllowingAValueOrAny) {
  Set(u"Sel", {1, 4, 8});
  const struct {
    std::int64_t value;
    std::vector<int> items;
  } cases[] = {{-1, {0, 1, 2}}, {4, {0, 1, 2}}, {8, {0, 2}}, {10, {1}}, {3, {1}}, {11, {}}};
  for (const auto& c : cases) {
    std::vector<CParameterBatchItem*> collected;
    EXPECT_TRUE(batch.CollectItemsAllowingValue(c.value, collected)) << c.value;
    std::vector<CParameterBatchItem*> expected;
    for (int n : c.items) expected.push_back(list[static_cast<std::size_t>(n)]);
    EXPECT_EQ(collected, expected) << c.value;
    EXPECT_EQ(Get(u"Sel"), (std::vector<std::int64_t>{1, 4, 8}));
  }
}

TEST_F(BatchFixture, FindItemWithInputValueTriesTheAlternatives) {
  // Item 3 is switched to its output side; items 1 and 2 stay on their input sides.
  Set(u"Dir", {0, 0, 1});
  const struct {
    std::vector<std::int64_t> inputs;
    std::int64_t value;
    bool alternatives;
    // With alternatives on, a held 1 answers a search for 2, a held 3 one for 1 or 4, and a held 4
    // one for 3. The same 1 does not answer for 2 once they are off. A held 9 matches itself
    // although no enumeration has it, while 5 is not found merely because item 2 could take it.
    int item;  // -1: none
  } cases[] = {
      {{1, 0, 0}, 2, true, 0},  {{1, 0, 0}, 2, false, -1}, {{0, 3, 0}, 1, true, 1}, {{0, 4, 0}, 3, true, 1},
      {{0, 0, 4}, 3, true, -1}, {{0, 3, 0}, 4, true, 1},   {{0, 9, 0}, 9, true, 1}, {{0, 0, 0}, 5, true, -1},
  };
  for (const auto& c : cases) {
    Set(u"In", c.inputs);
    CParameterBatchItem* found = nullptr;
    const bool ok = batch.FindItemWithInputValue(c.value, found, c.alternatives);
    EXPECT_EQ(ok, c.item >= 0) << c.value;
    if (c.item >= 0) {
      EXPECT_EQ(found, list[static_cast<std::size_t>(c.item)]) << c.value;
    }
    EXPECT_EQ(Get(u"In"), c.inputs);
  }
}

TEST_F(BatchFixture, FindFreeInputPrefersItemsOutsideTheAvoidList) {
  // Direction 1 makes the output side decide whether item 2 is free: its input holds 5, but its
  // output is 0. The reference handed back is the input side all the same.
  Set(u"Dir", {0, 1, 0});
  Set(u"In", {0, 5, 0});
  Set(u"Out", {0, 0, 0});
  CParameterReference* free = nullptr;
  ASSERT_TRUE(batch.FindFreeInput(free, {}));
  EXPECT_EQ(free, list[0]->GetInputSide());
  ASSERT_TRUE(batch.FindFreeInput(free, {list[0]}));
  EXPECT_EQ(free, list[1]->GetInputSide()) << "the output-side item is free by its output side";
  ASSERT_TRUE(batch.FindFreeInput(free, {list[0], list[1], list[2]}));
  EXPECT_EQ(free, list[2]->GetInputSide()) << "all avoided: the last free one";

  Set(u"In", {7, 5, 3});
  Set(u"Out", {0, 9, 0});
  EXPECT_FALSE(batch.FindFreeInput(free, {}));
  // Here an input is free when its value is not in the last list, so no zero is needed. Item 1
  // holds the listed 7; item 2 is on its output side and passes despite the 9 there.
  ASSERT_TRUE(batch.FindFreeInputAvoiding(free, {}, {7}));
  EXPECT_EQ(free, list[1]->GetInputSide()) << "an output-side item counts as free";
  Set(u"Dir", {0, 0, 0});
  ASSERT_TRUE(batch.FindFreeInputAvoiding(free, {}, {7}));
  EXPECT_EQ(free, list[1]->GetInputSide()) << "5 is none of the values";
  // With 7, 5 and 3 all listed, each of the three inputs holds a listed value and none is left.
  EXPECT_FALSE(batch.FindFreeInputAvoiding(free, {}, {7, 5, 3}));
}

TEST_F(BatchFixture, FreeItemForSevenAvoidsInputsThatCouldTakeSeven) {
  Set(u"Dir", {0, 0, 0});
  Set(u"In", {0, 0, 0});
  CParameterBatchItem* item = nullptr;
  ASSERT_TRUE(batch.FindFreeItemForSeven(item));
  EXPECT_EQ(item, list[0]) << "only the second input allows 7, so the first is taken";
  Set(u"In", {1, 0, 1});
  ASSERT_TRUE(batch.FindFreeItemForSeven(item));
  EXPECT_EQ(item, list[1]) << "the only free one, although it could take 7";
  EXPECT_EQ(Get(u"In"), (std::vector<std::int64_t>{1, 0, 1}));
}

TEST_F(BatchFixture, RestoringAnEmptySaveDiffersBetweenTheTwoForms) {
  EXPECT_FALSE(batch.RestoreSavedValues({}));
  // An empty save is a failure for one form and a success for the other, so a caller cannot read
  // the two results alike. The same split shows below on a batch that was never attached: clearing
  // the selections fails, setting the input sides succeeds.
  EXPECT_TRUE(batch.RestoreSelections({}));
  CParameterBatch unattached;
  CSavedSelections saved;
  EXPECT_FALSE(unattached.SaveAndClearSelections(saved));
  EXPECT_TRUE(unattached.SaveAndSetInputSides(0, saved));
  std::vector<std::u16string> texts;
  EXPECT_FALSE(unattached.CollectInputValueTexts(texts)) << "needs the context";
}

TEST_F(BatchFixture, InputValueTextsByPositionLaterItemsWinning) {
  Set(u"Dir", {0, 0, 0});
  std::vector<std::u16string> texts;
  ASSERT_TRUE(batch.CollectInputValueTexts(texts));
  // Item 1 fills positions 1 to 4, item 2 overwrites them and adds f7 and f10 at 5 and 6, then
  // item 3 writes 1 to 4 again. The shorter list of item 3 does not cut off the tail.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"opt1", u"opt2", u"opt4", u"opt8", u"f7", u"f10"}))
      << "item 3's texts replace item 2's at positions 1 to 4";
}

// Keeps the arguments of the latest call as its own copies, and returns whatever the test has put
// into answer.
class RecordingTarget : public CAdjustmentTarget {
 public:
  bool AdjustToFirmware(WORD sw, WORD hw, WORD number, WORD version, const std::u16string& path,
                        const std::u16string& name) override {
    words = {sw, hw, number, version};
    this->path = path;
    this->name = name;
    return answer;
  }
  std::vector<WORD> words;
  std::u16string path, name;
  bool answer = true;
};

TEST(AdjustmentClientTest, ForwardsToItsTargetAndFailsWithoutOne) {
  CComPtr<IPrivateAdjustmentClient> client;
  ASSERT_EQ(CAdjustmentClient::CreateInstance(&client), S_OK);
  BSTR path = SysAllocString(u"/packages/fw.zip");
  EXPECT_EQ(client->DoAdjustment(1, 2, 3, 4, path, nullptr), E_FAIL) << "made by the class factory: no target";

  RecordingTarget target;
  // SetTarget is reached through the class, not the interface. The downcast holds because
  // CreateInstance above made this very class.
  static_cast<CAdjustmentClient*>(client.p)->SetTarget(&target);
  EXPECT_EQ(client->DoAdjustment(1, 2, 3, 4, path, nullptr), S_OK);
  EXPECT_EQ(target.words, (std::vector<WORD>{1, 2, 3, 4}));
  EXPECT_EQ(target.path, u"/packages/fw.zip");
  // A null name reaches the target as an empty string.
  EXPECT_EQ(target.name, u"");
  // A refusal by the target and a missing target look the same to the caller: both give E_FAIL.
  target.answer = false;
  EXPECT_EQ(client->DoAdjustment(1, 2, 3, 4, path, nullptr), E_FAIL);
  SysFreeString(path);
  EXPECT_EQ(std::u16string(CAdjustmentClient::GetRegistration().threadingModel), u"Both");
}

}  // namespace
