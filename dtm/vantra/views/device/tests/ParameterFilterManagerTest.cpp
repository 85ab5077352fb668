// The parameter filter manager: the combined order of predefined filters, user filters and "All Parameters",
// lookups that ignore case, the predefined filters rebuilt from the parameter groups, the filter files read
// and written byte for byte (hostile ones refused), and the user filters in the configuration document.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

#include "ViewsTestRig.h"
#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/parameters/ParameterGroups.h"
#include "dtm/vantra/views/device/ParameterFilterManager.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace fx = parameter_fixture;

namespace views_tests {
namespace {

using Status = CParameterFilterManager::FileStatus;

// Binary mode keeps the bytes free of line-end translation, which the byte-for-byte comparisons
// depend on. A file that cannot be opened gives an empty vector and no error, so a caller has to
// tell a missing fixture from a short one itself.
std::vector<BYTE> FileBytes(const std::string& name) {
  std::ifstream file(std::string(FILTER_FILES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The standard fixture with four groups: plain parameters, the structured "Limits", parameters the
// dictionary does not hold (no filter), and one more plain one.
class FilterManagerTest : public ::testing::Test {
 protected:
  // Runs before each test, so no test sees another's filters. Only the groups and the dictionary
  // are prepared here; the manager stays empty until a test calls Fill or RebuildGroupFilters.
  void SetUp() override {
    fx::BuildStandard(dictionary, 4);
    for (const CParameterGroup& group : {Group(u"Motion", {u"Velocity", u"Mode"}), Group(u"Limits", {u"Limits"}),
                                         Group(u"Missing", {u"Nowhere", u"Neither"}), Group(u"Plain", {u"P0002"})}) {
      groups.AddGroupCopy(group);
    }
  }
  // Three predefined filters (Motion, Limits, Plain) and two user filters.
  void Fill() {
    ASSERT_TRUE(manager.RebuildGroupFilters(groups, dictionary, nullptr));
    ASSERT_TRUE(manager.AddUserFilter(u"Motor", u"first"));
    ASSERT_TRUE(manager.AddUserFilter(u"Encoder", u"second"));
  }
  CParameterDictionary dictionary;
  CParameterGroups groups;
  // Holds no reference handed over in SetUp: groups and dictionary are passed in on each rebuild,
  // so a change to the groups shows only after the next one.
  CParameterFilterManager manager;
};

TEST_F(FilterManagerTest, TheCombinedIndexRunsOverPredefinedThenUserFiltersThenAllParameters) {
  Fill();
  std::vector<std::u16string> names;
  // The list holds real filters only. "All Parameters" is left out although it has an index, so an
  // index equal to the size of this list is still a valid answer from GetFilterIndex.
  ASSERT_TRUE(manager.GetFilterNames(&names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Motion", u"Limits", u"Plain", u"Motor", u"Encoder"}));
  EXPECT_FALSE(manager.GetFilterNames(nullptr));
  const struct {
    const char16_t* name;
    int index;
  } indexes[] = {{u"Motion", 0},
                 {u"limits", 1},
                 {u"PLAIN", 2},
                 {u"motor", 3},
                 {u"Encoder", 4},
                 {u"All Parameters", 5},
                 {u"nothing of that name", 5},
                 {u"", 5}};
  // Three predefined filters take 0 to 2 and two user filters 3 and 4, which leaves 5 for "All
  // Parameters". Unknown and empty names give 5 as well, so that index does not prove that the
  // name exists.
  for (const auto& row : indexes) EXPECT_EQ(manager.GetFilterIndex(row.name), row.index) << Narrow(row.name);
  const struct {
    int index;
    const char16_t* name;
  } names_at[] = {{0, u"Motion"},         {2, u"Plain"},           {3, u"Motor"},         {4, u"Encoder"},
                  {5, u"All Parameters"}, {-1, u"All Parameters"}, {9, u"All Parameters"}};
  // The reverse lookup has no failure value: -1 and 9 lie outside 0 to 5 and still give "All
  // Parameters".
  for (const auto& row : names_at) EXPECT_EQ(manager.GetFilterNameAt(row.index), row.name) << row.index;
}

TEST_F(FilterManagerTest, AllParametersIsNoFilterInAnyCase) {
  Fill();
  ASSERT_TRUE(manager.SelectFilter(u"limits"));
  std::u16string selected;
  ASSERT_TRUE(manager.GetSelectedFilter(selected));
  EXPECT_EQ(selected, u"limits");  // the case given is kept
  for (const char16_t* name : {u"All Parameters", u"all parameters", u"ALL PARAMETERS"}) {
    // The name counts as predefined although no filter object stands behind it, so true here is no
    // promise that GetFilter succeeds.
    EXPECT_TRUE(manager.IsPredefinedFilter(name)) << Narrow(name);
    EXPECT_FALSE(manager.GetFilter(name)) << Narrow(name);
    EXPECT_FALSE(manager.DeleteUserFilter(name)) << Narrow(name);
    // A real selection is made again on each pass. Without it the second and third names would
    // start from a selection that is already empty, and the check below would show nothing.
    ASSERT_TRUE(manager.SelectFilter(u"Motion"));
    // False does not mean that nothing changed: choosing "All Parameters" drops the earlier
    // selection, which then reads as an empty string.
    EXPECT_FALSE(manager.SelectFilter(name)) << Narrow(name);
    manager.GetSelectedFilter(selected);
    EXPECT_EQ(selected, u"");
  }
  EXPECT_FALSE(manager.SelectFilter(u"nothing of that name"));
  std::u16string xml;
  EXPECT_FALSE(manager.GetFilterXml(u"all parameters", xml));
  EXPECT_TRUE(manager.IsPredefinedFilter(u"MOTION"));
  EXPECT_FALSE(manager.IsPredefinedFilter(u"Motor"));
}

TEST_F(FilterManagerTest, UserFilterNamesAreUniqueExactlyWhileLookupsIgnoreCase) {
  // Collects the message boxes raised by refused additions, so it has to exist before the first
  // AddUserFilter call.
  korvel::common::ScriptedMessagePresenter boxes;
  ASSERT_TRUE(manager.AddUserFilter(u"Motor", u"first"));
  ASSERT_TRUE(manager.AddUserFilter(u"MOTOR", u"second"));
  EXPECT_TRUE(boxes.Requests().empty());
  EXPECT_FALSE(manager.AddUserFilter(u"Motor", u"third"));
  CParameterFilter copy;
  copy.SetName(u"MOTOR");
  EXPECT_FALSE(manager.AddUserFilterCopy(copy));
  // One box for each refusal, whether the filter came in by name or as a ready-made copy. Both
  // refused names match a stored one in exact case.
  ASSERT_EQ(boxes.Requests().size(), 2u);
  EXPECT_EQ(boxes.Requests()[0].text, u"Filter name already existed!");
  EXPECT_EQ(boxes.Requests()[0].caption, u"Parameter Filter");
  EXPECT_EQ(manager.GetUserCount(), 2u);
  // Either name reaches the first of the two.
  for (const char16_t* name : {u"Motor", u"MOTOR", u"motor"}) {
    CParameterFilter found;
    ASSERT_TRUE(manager.GetFilter(name, &found));
    EXPECT_EQ(found.GetDescription(), u"first") << Narrow(name);
  }
  // With false as the second argument the comparison is exact: MOTOR is stored in that spelling,
  // motor is not.
  EXPECT_TRUE(manager.UserFilterExists(u"MOTOR", false));
  EXPECT_FALSE(manager.UserFilterExists(u"motor", false));
  // Renames and deletions reach the first as well; the second keeps its name.
  EXPECT_TRUE(manager.RenameUserFilter(u"motor", u"Drive", u"renamed"));
  // No rebuild has run in this test, so Motion is a name that no user filter carries. The refusal
  // adds nothing under the new name either, as the list below shows.
  EXPECT_FALSE(manager.RenameUserFilter(u"Motion", u"X", u""));
  // The first filter is now called Drive, so motor reaches the one stored as MOTOR. The same
  // lookup name thus hits two different filters in two successive calls, and only Drive remains.
  EXPECT_TRUE(manager.DeleteUserFilter(u"motor"));
  std::vector<std::u16string> names;
  manager.GetFilterNames(&names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Drive"}));
  EXPECT_TRUE(manager.DeleteAllUserFilters());
  EXPECT_EQ(manager.GetUserCount(), 0u);
}

TEST_F(FilterManagerTest, APredefinedAndAUserFilterOfOneNameAnswerLookupsAndContentApart) {
  ASSERT_TRUE(manager.RebuildGroupFilters(groups, dictionary, nullptr));
  // The uniqueness check does not look at the predefined filters, so a user filter may share a
  // name with one of them.
  ASSERT_TRUE(manager.AddUserFilter(u"motion", u"the user's"));
  CParameterFilter found;
  ASSERT_TRUE(manager.GetFilter(u"Motion", &found));
  EXPECT_TRUE(found.IsVisibleParameter(fx::kVelocityIndex, 0));  // the predefined one
  std::u16string xml;
  ASSERT_TRUE(manager.GetFilterXml(u"MOTION", xml));
  // The user's filter is still empty at this point, so an Index element in the text can only come
  // from the predefined one.
  EXPECT_NE(xml.find(u"<Index>0x2011</Index>"), std::u16string::npos);
  // The content operations change the user filter.
  EXPECT_FALSE(manager.HasParameter(u"Motion", fx::kVelocityIndex, 0));
  EXPECT_TRUE(manager.AddParameter(u"Motion", u"P0001", 0x3001, 0));
  EXPECT_TRUE(manager.HasParameter(u"motion", 0x3001, 0));
  // The filter is fetched again because found holds the state from before AddParameter.
  ASSERT_TRUE(manager.GetFilter(u"Motion", &found));
  EXPECT_FALSE(found.IsVisibleParameter(0x3001, 0));
  EXPECT_TRUE(manager.ClearFilter(u"Motion"));
  EXPECT_FALSE(manager.HasParameter(u"motion", 0x3001, 0));
  EXPECT_FALSE(manager.AddParameter(u"nothing of that name", u"P0001", 0x3001, 0));
}

TEST_F(FilterManagerTest, GroupsBecomePredefinedFiltersOfTheEntriesTheDictionaryHolds) {
  // Added before the rebuild, to show that rebuilding leaves user filters alone even when they
  // came first.
  ASSERT_TRUE(manager.AddUserFilter(u"Kept", u""));
  ASSERT_TRUE(manager.RebuildGroupFilters(groups, dictionary, nullptr));
  EXPECT_EQ(manager.GetPredefinedCount(), 3u);  // "Missing" lists nothing the dictionary holds
  CParameterFilter limits;
  ASSERT_TRUE(manager.GetFilter(u"Limits", &limits));
  // The group lists only the id "Limits". Because that entry is structured, the filter takes in
  // the structured index and also its subentries 1 and 2 with their own unique ids.
  EXPECT_TRUE(limits.IsStructuredIndex(fx::kLimitsIndex));
  EXPECT_TRUE(limits.ContainsStructuredUniqueId(u"Limits"));
  EXPECT_TRUE(limits.IsVisibleParameter(fx::kLimitsIndex, 1));
  EXPECT_TRUE(limits.IsVisibleParameter(fx::kLimitsIndex, 2));
  EXPECT_TRUE(limits.ContainsVisibleUniqueId(u"Limits_Max"));
  EXPECT_EQ(limits.GetName(), u"Limits");
  CParameterFilter motion;
  ASSERT_TRUE(manager.GetFilter(u"Motion", &motion));
  EXPECT_TRUE(motion.IsVisible(fx::kModeIndex, 0));
  EXPECT_FALSE(motion.IsVisible(fx::kLimitsIndex, 1));
  // A rebuild replaces the predefined filters and leaves the user's.
  groups.GetEntryList().erase(groups.GetEntryList().begin());
  // With Motion gone, Limits moves from index 1 to 0 and Plain from 2 to 1. A combined index
  // obtained before a rebuild therefore must not be used after it.
  ASSERT_TRUE(manager.RebuildGroupFilters(groups, dictionary, nullptr));
  std::vector<std::u16string> names;
  manager.GetFilterNames(&names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Limits", u"Plain", u"Kept"}));
}

TEST(FilterManagerReference, TheReferenceGroupsGiveOneFilterPerGroupThatListsAnEntry) {
  std::ifstream file(VANTRA_TEST_DATA "/DeviceDescription.xdd", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const auto description = korvel::description::LoadDeviceDescriptionBytes(text.str(), {});
  ASSERT_NE(description, nullptr);
  CParameterFilterManager manager;
  ASSERT_TRUE(
      manager.RebuildGroupFilters(*description->process.GetGroups(), *description->process.GetDictionary(), nullptr));
  // The expected names are worked out from the groups and the dictionary themselves, so the test
  // does not need changing when the reference description gains or loses groups.
  std::vector<std::u16string> expected;
  for (const auto& group : description->process.GetGroups()->GetEntryList()) {
    std::vector<std::u16string> ids;
    group->GetParameterUniqueIds(ids);
    // One id found in the dictionary is enough for a group to become a filter; the other ids may
    // be unknown.
    const bool listsAnEntry = std::any_of(ids.begin(), ids.end(), [&](const std::u16string& id) {
      return description->process.GetDictionary()->FindEntryByUniqueId(id) != nullptr;
    });
    if (listsAnEntry) expected.push_back(group->GetLabel());
  }
  std::vector<std::u16string> names;
  manager.GetFilterNames(&names);
  EXPECT_EQ(names, expected);
  // Two empty lists would compare equal, so this makes sure that the reference data really
  // produced filters.
  EXPECT_GE(names.size(), 2u);
}

// --- filter files ---------------------------------------------------------------------------------------------

TEST(FilterFiles, TheGoldenFilesAreReadAndWrittenByteForByte) {
  const std::vector<BYTE> golden = FileBytes("two_structured_two_map.obf");
  ASSERT_FALSE(golden.empty());
  CParameterFilter filter;
  ASSERT_EQ(CParameterFilterManager::LoadFilterFile(golden, filter), Status::kLoaded);
  EXPECT_EQ(filter.GetName(), u"Commissioning");
  EXPECT_EQ(filter.GetDescription(), u"Motor and sensors");
  EXPECT_EQ(filter.GetStructuredIndexes(), (std::vector<std::uint16_t>{0x2003, 0x4010}));
  EXPECT_EQ(filter.GetStructuredUniqueIds(), (std::vector<std::u16string>{u"P_ErrorRecord", u"P_SensorRecord"}));
  EXPECT_EQ(filter.GetVisibleParameters(),
            (std::map<std::uint16_t, std::vector<std::uint8_t>>{{0x4001, {1, 2}}, {0x4110, {3}}}));
  // Two ids for subindexes 1 and 2 of 0x4001 and one for subindex 3 of 0x4110. The ids of
  // structured parameters are kept in their own list and are not counted here.
  EXPECT_EQ(filter.GetVisibleUniqueIds().size(), 3u);
  EXPECT_FALSE(filter.PassesAll());
  // Equal bytes show that loading loses nothing and that the order of the entries survives the
  // round trip.
  EXPECT_EQ(CParameterFilterManager::StoreFilterFile(filter), golden);

  // A filter with nothing in it reads back as one that passes everything, and writes the same bytes.
  const std::vector<BYTE> empty = FileBytes("empty.obf");
  CParameterFilter nothing;
  nothing.SetName(u"Empty");
  nothing.SetDescription(u"Nothing listed");
  EXPECT_EQ(CParameterFilterManager::StoreFilterFile(nothing), empty);
  CParameterFilter read;
  ASSERT_EQ(CParameterFilterManager::LoadFilterFile(empty, read), Status::kLoaded);
  EXPECT_TRUE(read.PassesAll());
  EXPECT_EQ(read.GetName(), u"Empty");
}

TEST(FilterFiles, DamagedFilesAndOtherVersionsAreRefusedAndReadNothing) {
  std::vector<std::pair<std::string, Status>> cases = {{"negative_count.obf", Status::kDamaged},
                                                       {"huge_count.obf", Status::kDamaged},
                                                       {"huge_string.obf", Status::kDamaged},
                                                       {"other_version.obf", Status::kOtherVersion}};
  for (int field = 1; field <= 10; ++field)
    cases.emplace_back("cut_after_" + std::to_string(field) + ".obf", Status::kDamaged);
  // Filled beforehand so that a reader which stores fields as it goes would be caught: a late
  // failure would already have replaced the name.
  CParameterFilter before;
  before.SetName(u"Untouched");
  before.AddVisibleParameter(u"P_X", 0x2000, 1);
  for (const auto& [name, status] : cases) {
    const std::vector<BYTE> bytes = FileBytes(name);
    // Empty input is itself refused as damaged, so without this check a missing fixture would pass
    // for a correctly refused one.
    ASSERT_FALSE(bytes.empty()) << name;
    CParameterFilter filter = before;
    EXPECT_EQ(CParameterFilterManager::LoadFilterFile(bytes, filter), status) << name;
    EXPECT_EQ(filter.GetName(), u"Untouched") << name;
    EXPECT_TRUE(filter.IsVisibleParameter(0x2000, 1)) << name;
  }
  // Cut at any byte, the good file is refused.
  const std::vector<BYTE> golden = FileBytes("two_structured_two_map.obf");
  // The loop stops one byte short of the full size, since the whole file does load. Length 0 is
  // included, and a cut inside the leading fields also has to give kDamaged, not kOtherVersion.
  for (std::size_t length = 0; length < golden.size(); ++length) {
    CParameterFilter filter;
    const Status status = CParameterFilterManager::LoadFilterFile(std::span<const BYTE>(golden.data(), length), filter);
    EXPECT_EQ(status, Status::kDamaged) << length;
  }
}

TEST(FilterFiles, ASaveWritesTheWholeFileOrLeavesTheEarlierOne) {
  korvel::testing::TempFolder folder;
  CParameterFilter filter;
  filter.SetName(u"Saved");
  filter.AddStructuredParameter(u"P_S", 0x4010);
  const std::string target = folder.File("saved.obf");
  ASSERT_TRUE(CParameterFilterManager::SaveFilterFile(Wide(target), filter));
  CParameterFilter read;
  EXPECT_EQ(CParameterFilterManager::ReadFilterFile(Wide(target), read), Status::kLoaded);
  EXPECT_EQ(read.GetStructuredIndexes(), filter.GetStructuredIndexes());
  // A name so long that no temporary file's name fits the folder beside it: the save fails and the earlier
  // file stays as it was.
  const std::string tooLong = folder.File(std::string(251, 'g'));
  { std::ofstream(tooLong) << "earlier"; }
  EXPECT_FALSE(CParameterFilterManager::SaveFilterFile(Wide(tooLong), filter));
  std::ifstream earlier(tooLong);
  std::string content;
  std::getline(earlier, content);
  EXPECT_EQ(content, "earlier");
  // A file that is not there has its own status, apart from kDamaged for one that was read but
  // made no sense.
  EXPECT_EQ(CParameterFilterManager::ReadFilterFile(Wide(folder.File("none.obf")), read), Status::kUnreadable);
}

// --- the configuration document -----------------------------------------------------------------------------

class FilterSettingsTest : public ViewsRig {};

TEST_F(FilterSettingsTest, UserFiltersAndTheSelectionTravelInTheConfigurationDocument) {
  Start("5002/01=2:0102\n", false);
  // A fatal failure inside Start returns from Start alone, so the test has to leave by itself
  // before it uses the configuration.
  if (HasFatalFailure()) return;
  CParameterFilterManager& filters = Configuration().GetFilterManager();
  ASSERT_TRUE(filters.AddUserFilter(u"Motor", u"motor data"));
  ASSERT_TRUE(filters.AddStructuredParameter(u"Motor", u"P_MotorRecord", 0x4001));
  ASSERT_TRUE(filters.AddParameter(u"Motor", u"P_MotorType", 0x4000, 0));
  ASSERT_TRUE(filters.AddUserFilter(u"Empty", u""));
  ASSERT_TRUE(filters.SelectFilter(u"motor"));
  CXmlReader writer;
  ASSERT_TRUE(writer.AddDeclaration());
  ASSERT_TRUE(writer.AddElement(u"DeviceTypeSettings"));
  ASSERT_TRUE(Device().SavePrivateParameters(&writer));

  // The manager is given different contents before loading, so the names found afterwards can only
  // come from the document.
  filters.DeleteAllUserFilters();
  filters.AddUserFilter(u"Replaced", u"");
  CXmlReader reader(writer.GetDocument());
  ASSERT_TRUE(reader.GotoRootElement());
  ASSERT_TRUE(Device().LoadPrivateParameters(&reader));
  std::vector<std::u16string> names;
  filters.GetFilterNames(&names);
  // Loading replaces the user filters and does not append to them: Replaced is gone. A filter
  // without parameters survives the trip too.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Motor", u"Empty"}));
  std::u16string selected;
  filters.GetSelectedFilter(selected);
  EXPECT_EQ(selected, u"motor");
  EXPECT_TRUE(filters.HasStructuredParameter(u"Motor", 0x4001));
  EXPECT_TRUE(filters.HasParameter(u"Motor", 0x4000, 0));

  // A document without the element keeps what the manager holds.
  CXmlReader bare;
  ASSERT_TRUE(bare.AddDeclaration());
  ASSERT_TRUE(bare.AddElement(u"DeviceTypeSettings"));
  ASSERT_TRUE(Configuration().LoadParameterFilters(&bare));
  filters.GetFilterNames(&names);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_FALSE(Configuration().LoadParameterFilters(nullptr));
  EXPECT_TRUE(Configuration().SaveParameterFilters(nullptr));
}

TEST_F(FilterSettingsTest, ReadingStopsAtTheFirstFilterElementThatCannotBeRead) {
  Start("5002/01=2:0102\n", false);
  if (HasFatalFailure()) return;
  // The second filter's structured parameter has no Index element, which makes it unreadable,
  // while the selection at the top names that very filter.
  const std::string document =
      "<DeviceTypeSettings><ParameterFilters><SelectedParameterFilter>Second</SelectedParameterFilter>"
      "<ParameterFilter><Name>First</Name><Description>ok</Description>"
      "<VisibleParameter><UniqueId>P_A</UniqueId><Index>0x4001</Index><SubIndex>0x01</SubIndex></VisibleParameter>"
      "</ParameterFilter>"
      "<ParameterFilter><Name>Second</Name><Description>no index</Description>"
      "<StructuredParameter><UniqueId>P_S</UniqueId></StructuredParameter></ParameterFilter>"
      "<ParameterFilter><Name>Third</Name><Description>after</Description></ParameterFilter>"
      "</ParameterFilters></DeviceTypeSettings>";
  CXmlReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(document.data(), static_cast<int>(document.size())));
  ASSERT_TRUE(reader.GotoRootElement());
  // Stopping early still returns true, so the result does not tell whether every filter was read.
  ASSERT_TRUE(Configuration().LoadParameterFilters(&reader));
  std::vector<std::u16string> names;
  Configuration().GetFilterNames(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"First"}));
  std::u16string selected;
  Configuration().GetSelectedFilter(selected);
  // The selection is taken over although no filter of that name was kept, so a selected name may
  // have no filter behind it.
  EXPECT_EQ(selected, u"Second");
}

// The adjustment's worker rebuilds the predefined filters while the user-interface thread asks for them.
TEST_F(FilterManagerTest, ARebuildOnTheWorkerRacesTheLookupsCleanly) {
  std::atomic<bool> rebuilding{true};
  // The rebuilds start once the lookups run: a worker done before the first lookup would race nothing.
  std::latch looking(1);
  std::thread worker([&] {
    looking.wait();
    for (int i = 0; i < 200; ++i) manager.RebuildGroupFilters(groups, dictionary, nullptr);
    rebuilding = false;
  });
  std::size_t seen = 0;
  do {
    std::vector<std::u16string> names;
    manager.GetFilterNames(&names);
    // Empty is allowed only because the first rebuild may not have finished. Any other size would
    // mean that a lookup saw a half-built set, so a rebuild has to swap in its result as a whole.
    EXPECT_TRUE(names.empty() || names.size() == 3u);
    CParameterFilter copy;
    // The filter may not exist yet, hence a condition and not an assertion. An ASSERT that
    // returned from here would destroy a joinable thread, which ends the program.
    if (manager.GetFilter(u"Limits", &copy)) {
      EXPECT_TRUE(copy.IsStructuredIndex(fx::kLimitsIndex));
    }
    manager.GetFilterIndex(u"Plain");
    // Counted down on the first pass only, because a latch must not go below zero. The do-while
    // guarantees that pass; without it the worker would wait forever and the join would hang.
    if (++seen == 1) looking.count_down();
  } while (rebuilding);
  worker.join();
  EXPECT_GT(seen, 0u);
  EXPECT_EQ(manager.GetPredefinedCount(), 3u);
}

}  // namespace
}  // namespace views_tests
