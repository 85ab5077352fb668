// The dictionary: lookups, iteration under a filter, the archive image, mementos and callbacks to all.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterGroups.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace korvel::parameters;
namespace fx = parameter_fixture;

namespace {

// Notes the entries reported as changed, in the order of the calls and without owning them. The
// list of observed entries that a later test reads is kept by the base class.
class Recorder : public CParameterEntryCallback {
 public:
  bool ValueChanged(CParameterEntry* entry) override {
    changed.push_back(entry);
    return true;
  }
  std::vector<CParameterEntry*> changed;
};

// Goes through the iterator and not the entry list, so the result depends on the filter in force
// and holds members of structured entries, but not those entries themselves.
std::vector<std::u16string> VisitedIds(CParameterDictionary& dictionary) {
  std::vector<std::u16string> ids;
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    // Current may give null, and such a position is passed over.
    if (CParameterEntry* entry = it.Current()) ids.push_back(entry->GetUniqueId());
  }
  return ids;
}

// Everything a stored dictionary must keep, entry by entry, as text.
std::vector<std::string> Describe(CParameterDictionary& dictionary) {
  // Works in two passes. The entry list gives every top-level entry with its class and member
  // count, and the iterator then gives the parameters, members included, with their values.
  std::vector<std::string> lines;
  for (const auto& base : dictionary.GetEntryList()) {
    const std::u16string tag = base->GetClassName();
    lines.push_back(std::string(tag.begin(), tag.end()) + " " + std::to_string(base->GetIndex()) + " " +
                    std::to_string(base->GetMemberCount()));
  }
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    if (entry == nullptr) continue;
    const auto bytes = param_test::Bytes(entry->ActualValue());
    const auto defaults = param_test::Bytes(entry->DefaultValue());
    const std::u16string id = entry->GetUniqueId();
    std::string line(id.begin(), id.end());
    // Units and allowed value sets enter by number only. Their contents are covered where the
    // stored images are compared byte by byte.
    line += " " + std::to_string(entry->GetSubIndex()) + " " + std::to_string(entry->GetAccess()) + " " +
            std::to_string(entry->GetSize(kUnitBits)) + " " + std::to_string(entry->GetUnits().size()) + " " +
            std::to_string(entry->GetAllowedValueSets().size()) + " " + std::to_string(entry->IsPersistent());
    for (const auto b : bytes) line += " " + std::to_string(b);
    // Separates the actual value from the default, so that bytes cannot slip from one to the other
    // unnoticed: 1 2 | 3 and 1 | 2 3 stay different.
    line += " |";
    for (const auto b : defaults) line += " " + std::to_string(b);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(ParameterDictionary, FixtureSurvivesArchiveAndReadBack) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 300);
  ASSERT_EQ(dictionary.GetCount(), fx::kFixedEntryCount + 300);
  const std::vector<BYTE> image = StoreDictionaryImage(dictionary);

  CParameterDictionary loaded;
  ASSERT_TRUE(LoadDictionaryImage(image, loaded));
  // The text comparison comes first because its lines show which entry differs. Storing again then
  // catches whatever the text leaves out.
  EXPECT_EQ(Describe(loaded), Describe(dictionary));
  EXPECT_EQ(StoreDictionaryImage(loaded), image);
  // References are linked again after reading: the option's choices still follow the mode.
  std::vector<double> options;
  // Without the link to the mode, both configurations would apply and the answer would be 1, 2, 4,
  // 8, as it is further down once Mode has been removed.
  ASSERT_TRUE(loaded.FindParameterEntry(u"Option")->GetAllowedValuesDouble(options));
  EXPECT_EQ(options, (std::vector<double>{1, 2}));
}

TEST(ParameterDictionary, EmptyImageVersionAndClassNames) {
  CParameterDictionary empty;
  // Two little-endian 32-bit integers, the version 1 and the entry count 0.
  EXPECT_EQ(StoreDictionaryImage(empty), (std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0, 0}));

  // Another version is refused with the bad-schema cause, and the dictionary stays empty.
  CParameterDictionary dictionary;
  // Filled beforehand, so the count of 0 at the end shows that a refused reading also drops the
  // earlier entries.
  fx::BuildPlain(dictionary, 2);
  CArchiveException::Cause cause = CArchiveException::none;
  // Reads through the archive helper and not LoadDictionaryImage, because the helper hands back
  // the cause of the failure.
  EXPECT_FALSE(korvel::archive::LoadFromBytes(
      std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0}, [&](CArchive& ar) { dictionary.Serialize(ar); }, &cause));
  EXPECT_EQ(cause, CArchiveException::badSchema);
  EXPECT_EQ(dictionary.GetCount(), 0);
}

namespace {

// An entry record of a plain entry with its class tag, as the dictionary writes it.
std::vector<BYTE> TaggedRecord(const std::u16string& tag, CParameterEntryBase& entry) {
  // The tag is given apart from the entry, so a test can put a wrong or oddly cased class name
  // before a sound record.
  std::vector<BYTE> bytes = param_test::StringBytes(tag);
  param_test::Append(bytes, param_test::Store(entry));
  return bytes;
}

// Writes the version 1, the count and then the records. The count is written as given and not
// checked against the number of records.
std::vector<BYTE> Image(std::int32_t count, const std::vector<std::vector<BYTE>>& records) {
  std::vector<BYTE> bytes;
  param_test::AppendInt32(bytes, 1);
  param_test::AppendInt32(bytes, count);
  for (const auto& record : records) param_test::Append(bytes, record);
  return bytes;
}

}  // namespace

TEST(ParameterDictionary, DamagedImagesReportFailureAndKeepWhatWasRead) {
  CParameterEntry a = fx::Plain(u"A", 0x2000, 0, fx::Simple(u"UINT"), u"1");
  CParameterEntry b = fx::Plain(u"B", 0x2001, 0, fx::Simple(u"UINT"), u"2");
  // Class names are compared without regard to case.
  CParameterDictionary dictionary;
  ASSERT_TRUE(LoadDictionaryImage(Image(2, {TaggedRecord(u"cparameterentry", a), TaggedRecord(u"CPARAMETERENTRY", b)}),
                                  dictionary));
  EXPECT_EQ(dictionary.GetCount(), 2);

  // A third entry of an unknown class: the first two stay, and the reading is reported as failed.
  CArchiveException::Cause cause = CArchiveException::none;
  // The third record holds a proper entry and only its tag is wrong, so the failure comes from the
  // class name and not from unreadable contents.
  const std::vector<BYTE> unknown = Image(3, {TaggedRecord(u"CParameterEntry", a), TaggedRecord(u"CParameterEntry", b),
                                              TaggedRecord(u"CParameterGroup", a)});
  EXPECT_FALSE(korvel::archive::LoadFromBytes(
      unknown, [&](CArchive& ar) { dictionary.Serialize(ar); }, &cause));
  EXPECT_EQ(cause, CArchiveException::badClass);
  EXPECT_EQ(dictionary.GetCount(), 2);
  EXPECT_NE(dictionary.FindParameterEntry(u"B"), nullptr);

  // An image cut at any byte fails cleanly.
  CParameterDictionary standard;
  fx::BuildStandard(standard, 3);
  const std::vector<BYTE> image = StoreDictionaryImage(standard);
  // Tries each proper prefix, from no bytes up to one byte short of the whole. The complete image
  // is left out because it loads.
  for (std::size_t n = 0; n < image.size(); ++n) {
    CParameterDictionary cut;
    EXPECT_FALSE(LoadDictionaryImage(std::vector<BYTE>(image.begin(), image.begin() + n), cut)) << n;
    // A cut image may leave some entries behind, but never more than the whole one held.
    EXPECT_LE(cut.GetCount(), standard.GetCount());
  }
}

TEST(ParameterDictionary, ResolveReferencesLinksWhatItCanAndReportsTheRest) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 1);
  CParameterEntry orphan = fx::Plain(u"Orphan", 0x2400, 0, fx::Simple(u"UINT"), u"0");
  CParameterConditionalSupportCase supportCase;
  // One condition names an entry that does not exist and the other names Mode. The two together
  // show that a failed reference does not keep the next one from being linked.
  supportCase.AddCondition(fx::Condition(u"Nobody", fx::Simple(u"UINT"), {{u"equal", 1}}));
  supportCase.AddCondition(fx::Condition(u"Mode", fx::Simple(u"SINT"), {{u"equal", 1}}));
  CParameterConditionalSupport support;
  support.SetTexts(u"orphanSupport", u"");
  support.AddCase(supportCase);
  orphan.SetConditionalSupport(&support);
  dictionary.AddEntryCopy(&orphan);
  EXPECT_FALSE(dictionary.ResolveReferences());
  // The resolvable condition is linked, and its support depends on Mode.
  CParameterEntry& mode = *dictionary.FindParameterEntry(u"Mode");
  // Fetched from the stored entry, because the dictionary was given a copy and the local support
  // object is not the one that gets linked.
  CParameterConditionalSupport* linked = dictionary.FindParameterEntry(u"Orphan")->GetConditionalSupport();
  const auto& dependents = mode.GetDependents();
  EXPECT_NE(std::find(dependents.begin(), dependents.end(), linked), dependents.end());
  // The unresolved condition adds nothing to the list, not even a null, so Mode stands there
  // alone.
  EXPECT_EQ(linked->GetDependencyEntries(), (std::vector<CParameterEntry*>{&mode}));
  // Removing the entry detaches its support from Mode.
  ASSERT_TRUE(dictionary.RemoveEntry(dictionary.FindEntryByUniqueId(u"Orphan")));
  // The entry that held the support is gone by now, so the old pointer serves as an address to
  // compare and must not be dereferenced.
  EXPECT_EQ(std::find(mode.GetDependents().begin(), mode.GetDependents().end(), linked), mode.GetDependents().end());
  EXPECT_TRUE(mode.SetValue(3));

  // Removing an entry that others refer to leaves their references unresolved, not dangling.
  CParameterEntry& option = *dictionary.FindParameterEntry(u"Option");
  ASSERT_TRUE(dictionary.RemoveEntry(&mode));
  std::vector<double> numbers;
  ASSERT_TRUE(option.GetAllowedValuesDouble(numbers));
  EXPECT_EQ(numbers, (std::vector<double>{1, 2, 4, 8}));  // no selector left: both configurations apply
  // Orphan has already been removed, so this failure comes from references to Mode that can no
  // longer be linked.
  EXPECT_FALSE(dictionary.ResolveReferences());
}

TEST(ParameterDictionary, LookupsFirstAddedWins) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 2);
  // The twin has the id and the address of P0000, so both lookups have two candidates and must
  // settle on the same one.
  const CParameterEntry twin = fx::Plain(u"P0000", fx::kPlainBaseIndex, 0, fx::Simple(u"UINT"), u"5");
  dictionary.AddEntryCopy(&twin);
  const CParameterEntry* first = dictionary.FindEntry(fx::kPlainBaseIndex, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, dictionary.FindParameterEntry(u"P0000"));
  // The copy just added stands at the back of the list, so the answer being another entry proves
  // that the earlier one won.
  EXPECT_NE(first, dictionary.GetEntryList().back().get());
  // 0x100 has the low byte 0. It must not be taken for sub-index 0, which exists at this index.
  EXPECT_EQ(dictionary.FindEntry(fx::kPlainBaseIndex, 0x100), nullptr);
  // Members of structured entries are found by index and unique id; the structured entry itself only
  // by the dictionary's own unique id test.
  EXPECT_EQ(dictionary.FindEntry(fx::kLimitsIndex, 2)->GetUniqueId(), u"Limits_Min");
  // The id belongs to a structured entry, which this lookup cannot return as a parameter.
  EXPECT_EQ(dictionary.FindParameterEntry(u"Limits"), nullptr);
  ASSERT_NE(dictionary.FindEntryByUniqueId(u"Limits"), nullptr);
  EXPECT_TRUE(dictionary.FindEntryByUniqueId(u"Limits")->IsKindOf(u"cstructuredparameterentry"));
  EXPECT_EQ(dictionary.FindEntryByIndex(fx::kLimitsIndex), dictionary.FindEntryByUniqueId(u"Limits"));
  EXPECT_TRUE(dictionary.RemoveEntry(dictionary.GetEntryList().back().get()));
  // Removal goes by identity and not by content. The local twin equals an entry that was held, but
  // the dictionary never held this object.
  EXPECT_FALSE(dictionary.RemoveEntry(&twin));
}

TEST(ParameterDictionary, IterationClampMementoAndChecksFollowTheFilter) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 2);
  // Follows the order of the list, with the two members in the place of their structured entry,
  // whose own id does not appear.
  EXPECT_EQ(VisitedIds(dictionary), (std::vector<std::u16string>{u"UnitMode", u"Velocity", u"Mode", u"Option", u"Motor",
                                                                 u"Limits_Max", u"Limits_Min", u"P0000", u"P0001"}));
  CParameterFilter filter;
  filter.SetName(u"only P0000 and the second limit");
  // The filter names P0000 first, yet the visit yields Limits_Min first. The filter selects and
  // the dictionary sets the order.
  filter.AddVisibleParameter(u"P0000", fx::kPlainBaseIndex, 0);
  filter.AddVisibleParameter(u"Limits_Min", fx::kLimitsIndex, 2);
  ASSERT_TRUE(dictionary.SetFilter(filter));
  EXPECT_EQ(VisitedIds(dictionary), (std::vector<std::u16string>{u"Limits_Min", u"P0000"}));

  CParameterEntry& visible = *dictionary.FindParameterEntry(u"P0000");
  CParameterEntry& hidden = *dictionary.FindParameterEntry(u"P0001");
  // SetValue accepts a number outside the allowed range, which gives ClampAllValues something to
  // correct.
  ASSERT_TRUE(visible.SetValue(5000));  // outside 0 .. 1000
  // Must be taken before the clamping, so that it holds 5000 and the restoring can be told from
  // the clamped 1000.
  const std::unique_ptr<CParameterDictionaryMemento> memento = dictionary.CreateMemento();
  // One value for each visible parameter; the other seven are not saved.
  EXPECT_EQ(memento->GetValues().size(), 2u);
  ASSERT_TRUE(dictionary.ClampAllValues());
  std::int64_t n = 0;
  ASSERT_TRUE(visible.GetValue(n));
  EXPECT_EQ(n, 1000);
  ASSERT_TRUE(dictionary.SetCheckWritesToAll(1));
  EXPECT_EQ(visible.GetValueCheck(), 1);
  // The hidden entry keeps its check setting, as calls to all entries reach only what the filter
  // shows.
  EXPECT_EQ(hidden.GetValueCheck(), 0);
  // Restoring puts the saved value back without telling anyone.
  Recorder recorder;
  visible.AddCallback(&recorder);
  ASSERT_TRUE(dictionary.RestoreFromMemento(memento.get()));
  ASSERT_TRUE(visible.GetValue(n));
  EXPECT_EQ(n, 5000);
  EXPECT_TRUE(recorder.changed.empty());
  EXPECT_FALSE(dictionary.RestoreFromMemento(nullptr));

  ASSERT_TRUE(dictionary.ShowAllParameters());
  // The five single parameters, the two limits and the two plain entries.
  EXPECT_EQ(VisitedIds(dictionary).size(), 9u);
  // A saved value that the entry cannot take fails, while the others are restored.
  CParameterDictionaryMemento second;
  // The capture has to come before both changes below. It then holds the old value of P0001 and
  // bytes for Motor that no longer fit its new type.
  second.Capture(dictionary);
  ASSERT_TRUE(hidden.SetValue(77));
  CParameterEntry& motor = *dictionary.FindParameterEntry(u"Motor");
  motor.SetDataType(CParameterStructDataType());  // a record without members holds no bytes
  EXPECT_FALSE(second.Restore(dictionary));
  // Motor comes before P0001 in the visiting order, so the return from 77 to 1 shows that
  // restoring goes on after a failure and reports it at the end.
  ASSERT_TRUE(hidden.GetValue(n));
  EXPECT_EQ(n, 1);
}

TEST(ParameterDictionary, CallbacksToAll) {
  CParameterDictionary empty;
  Recorder recorder;
  // Adding to an empty dictionary counts as a failure because nothing was registered, while
  // removing from it succeeds.
  EXPECT_FALSE(empty.AddCallbackToAll(&recorder));
  EXPECT_TRUE(empty.RemoveCallbackFromAll(&recorder));
  EXPECT_TRUE(empty.RemoveAllCallbacksFromAll());
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 1);
  ASSERT_TRUE(dictionary.AddCallbackToAll(&recorder));
  ASSERT_TRUE(dictionary.AddCallbackToAll(&recorder));  // registered once
  // The nine parameters listed in the previous test, less one plain entry, as only one is built
  // here. The members of the structured entry are registered one by one.
  EXPECT_EQ(recorder.GetObservedEntries().size(), 8u);
  dictionary.FindParameterEntry(u"Limits_Max")->SetValue(7);
  // One change gives one call although the callback was added twice. The changed entry is a
  // member, so the registration does reach into structured entries.
  EXPECT_EQ(recorder.changed.size(), 1u);
  ASSERT_TRUE(dictionary.RemoveCallbackFromAll(&recorder));
  EXPECT_TRUE(recorder.GetObservedEntries().empty());
  // Both lists of the callback must be emptied. A leftover pointer would outlive the registration.
  EXPECT_TRUE(recorder.GetObservedMembers().empty());
}

TEST(StructuredParameterEntry, VisibilitySizesAndRecords) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 0);
  auto& limits = static_cast<CStructuredParameterEntry&>(*dictionary.FindEntryByUniqueId(u"Limits"));
  EXPECT_EQ(limits.GetSize(kUnitBytes), 4);
  EXPECT_EQ(limits.GetMemberCount(), 2);
  CParameterFilter filter;
  filter.SetName(u"f");
  filter.AddVisibleParameter(u"", fx::kLimitsIndex, 2);
  dictionary.SetFilter(filter);
  // One visible member is enough to make the structured entry visible.
  EXPECT_TRUE(limits.IsVisible());
  EXPECT_EQ(limits.FindByIndex(fx::kLimitsIndex, 2)->GetUniqueId(), u"Limits_Min");
  filter.Clear();
  // The other way round: the filter now names the structured entry and none of its members. The
  // entry counts as visible, but this does not pass down to the members.
  filter.AddStructuredParameter(u"Limits", fx::kLimitsIndex);
  dictionary.SetFilter(filter);
  EXPECT_TRUE(limits.IsVisible());
  EXPECT_TRUE(VisitedIds(dictionary).empty());  // the members themselves are not listed
  CStructuredParameterEntry loose;
  // This entry has no members yet and belongs to no dictionary.
  EXPECT_FALSE(loose.IsVisible());
  // A structured entry of a 2-byte and a 4-byte member has 6 bytes.
  const CParameterEntry two = fx::Plain(u"two", 0x3000, 1, fx::Simple(u"UINT"), u"1");
  const CParameterEntry four = fx::Plain(u"four", 0x3000, 2, fx::Simple(u"UDINT"), u"2");
  loose.AddMemberCopy(&two);
  loose.AddMemberCopy(&four);
  // The size is the plain sum 2 + 4. There is no padding to align the 4-byte member, as a C struct
  // would usually have.
  EXPECT_EQ(loose.GetSize(kUnitBytes), 6);

  // Member class names are compared without regard to case; another class is a damaged record.
  std::vector<BYTE> record = param_test::Store(loose);
  CStructuredParameterEntry loaded;
  ASSERT_TRUE(param_test::Load(record, loaded));
  EXPECT_EQ(loaded.GetMemberCount(), 2);
  const std::vector<BYTE> upper = param_test::StringBytes(u"CParameterEntry");
  const std::vector<BYTE> lower = param_test::StringBytes(u"cparameterentry");
  const std::vector<BYTE> other = param_test::StringBytes(u"CParameterGroup");
  // Finds the first class name in the record, and the patches below change that one alone. The
  // three names are all 15 characters long, so overwriting one with another leaves the rest of the
  // record in place.
  const auto at = std::search(record.begin(), record.end(), upper.begin(), upper.end());
  ASSERT_NE(at, record.end());
  std::copy(lower.begin(), lower.end(), at);
  ASSERT_TRUE(param_test::Load(record, loaded));
  // The second reading goes into the same object and still gives two members, not four, so reading
  // replaces what was there.
  EXPECT_EQ(loaded.GetMemberCount(), 2);
  std::copy(other.begin(), other.end(), at);
  EXPECT_FALSE(param_test::Load(record, loaded));
}

// The refusing class counts how often it is asked. This shows where the call stops, which the
// return value alone could not.
TEST(StructuredParameterEntry, CallbacksStopAtTheFirstRefusingMember) {
  class RefusingEntry : public CParameterEntry {
   public:
    bool AddCallback(CParameterEntryCallback*) override {
      ++asked;
      return false;
    }
    // Hands out the object itself, so the test keeps a pointer to the very member that is held.
    // Such an object must live on the heap and be added just once, since its holder takes
    // ownership and a second one would delete it again.
    CParameterEntryBase* Clone() const override { return const_cast<RefusingEntry*>(this); }
    int asked = 0;
  };
  // Members are held as clones; a member that refuses is planted through a clone that is itself.
  CStructuredParameterEntry structured;
  const CParameterEntry first = fx::Plain(u"m1", 0x3000, 1, fx::Simple(u"UINT"), u"1");
  structured.AddMemberCopy(&first);
  // There is no matching delete, because the structured entry owns the object once it has been
  // added.
  auto* refusing = new RefusingEntry;
  structured.AddMemberCopy(refusing);
  auto* third = new RefusingEntry;
  structured.AddMemberCopy(third);
  Recorder recorder;
  EXPECT_FALSE(structured.AddCallback(&recorder));
  // The ordinary first member accepts, the second refuses after being asked once, and the third is
  // not reached.
  EXPECT_EQ(refusing->asked, 1);
  EXPECT_EQ(third->asked, 0);
}

TEST(StructVariable, DisplayFormatsAndRecord) {
  CParameterStructVariable variable;
  EXPECT_TRUE(variable.SetDisplayFormatText(u"dec"));
  EXPECT_FALSE(variable.SetDisplayFormatText(u"hex"));
  // The refused text leaves the format that was set before it.
  EXPECT_EQ(variable.GetDisplayFormat(), kFormatDecimal);
  // Without a format text, the data type decides: a record is shown in hex and a visible string as
  // text.
  const std::pair<int, int> formats[] = {{kTypeStruct, kFormatHex}, {kTypeVisibleString, kFormatString}};
  for (const auto& [code, format] : formats) {
    CParameterStructVariable typed;
    std::unique_ptr<CParameterDataType> type(CreateDataType(code));
    type->SetTypeCode(code);
    // The variable is handed a bare pointer and does not take ownership; the unique_ptr still
    // frees the type at the end of each pass.
    ASSERT_TRUE(typed.SetDataType(type.get()));
    EXPECT_EQ(typed.GetDisplayFormat(), format);
  }
  CParameterStructVariable none;
  // A null type is refused and the variable stays without one.
  EXPECT_FALSE(none.SetDataType(nullptr));
  EXPECT_EQ(none.GetDataType(), nullptr);
  // Without data type: unique id, labels, display format, int32 0, type reference, empty callback list.
  CParameterStructVariable plain;
  plain.Set(u"v", CLabels(), nullptr, u"T", u"");
  // The expected record is put together by hand, field by field, so a field added, widened or
  // moved in the stored form shows up as a difference.
  std::vector<BYTE> expected = param_test::StringBytes(u"v");
  param_test::Append(expected, param_test::Store(*std::make_unique<CLabels>()));
  param_test::AppendInt32(expected, 0);
  param_test::AppendInt32(expected, 0);
  param_test::Append(expected, param_test::StringBytes(u"T"));
  param_test::AppendInt32(expected, 0);
  EXPECT_EQ(param_test::Store(plain), expected);
}

TEST(ParameterGroup, MembershipByIdAndRange) {
  CParameterGroup group;
  // A kind text that is not accepted makes Set fail and leaves the group without a kind.
  EXPECT_FALSE(group.Set(u"g", CLabels(), u"axisstartup", u""));
  EXPECT_EQ(group.GetKind(), CParameterGroup::kKindNone);
  // The fixed mark is compared with regard to case. The lower-case text is no error, as Set
  // succeeds, but the group does not count as fixed.
  EXPECT_TRUE(group.Set(u"g", fx::Label(u"Group"), u"Controller", u"fixed"));
  EXPECT_FALSE(group.IsFixed());
  EXPECT_TRUE(group.Set(u"g", fx::Label(u"Group"), u"Controller", u"Fixed"));
  EXPECT_TRUE(group.IsFixed());
  CParameterGroupRange range;
  range.Set(u"r", 0x3000, 0, 0x30FF, 255);
  group.AddRange(range, 1);
  CParameterGroupRange inner;
  // This range is never added to the group. It serves to show that the sub-index takes part in the
  // comparison with the bounds.
  inner.Set(u"inner", 0x2100, 2, 0x2100, 5);
  EXPECT_FALSE(inner.Contains(0x2100));  // (0x2100, 0) lies below the start
  group.AddMemberReference(u"Mode", 0);
  std::vector<std::u16string> ids;
  ASSERT_TRUE(group.GetParameterUniqueIds(ids));
  // Until the group is resolved against a dictionary, it can name just its direct references; the
  // range adds nothing yet.
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"Mode"}));

  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 2);
  CParameterGroups groups;
  groups.AddGroupCopy(group);
  ASSERT_TRUE(groups.ResolveAll(dictionary));
  ASSERT_TRUE(groups.GetEntryList()[0]->GetParameterUniqueIds(ids));
  // After resolving, the entries whose addresses fall in the range follow the one named directly.
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"Mode", u"P0000", u"P0001"}));
  // A hidden entry is not listed even when the group names it.
  CParameterFilter filter;
  filter.SetName(u"f");
  filter.AddVisibleParameter(u"P0001", fx::kPlainBaseIndex + 1, 0);
  dictionary.SetFilter(filter);
  // Resolving again after the filter change rebuilds the list. Mode is named directly and P0000
  // lies in the range, yet both drop out because they are hidden.
  ASSERT_TRUE(groups.GetEntryList()[0]->ResolveMembers(dictionary));
  ASSERT_TRUE(groups.GetEntryList()[0]->GetParameterUniqueIds(ids));
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"P0001"}));
  CParameterGroups copies;
  copies.AssignCopies(groups.GetEntryList());
  // A copied group keeps its definition, such as its ranges, but not the pointers to resolved
  // entries. It has to be resolved before it lists the entries of a range.
  EXPECT_TRUE(copies.GetEntryList()[0]->GetResolvedEntries().empty());
  EXPECT_EQ(copies.GetEntryList()[0]->GetRanges().size(), 1u);
}

TEST(ParameterCatalogues, Lookups) {
  CParameterDataTypes types;
  CParameterArrayDataType array;
  const auto element = fx::Simple(u"UINT");
  array.SetArray(u"Shared", 1, 4, u"", &element);
  CParameterStructDataType record = fx::MotorRecord();
  record.SetName(u"Shared");
  // The record goes in before the array of the same name, and the array is still the one found.
  // Between kinds of types the order of adding does not decide.
  types.AddStructTypeCopy(record);
  types.AddArrayTypeCopy(array);
  types.AddEnumTypeCopy(fx::OptionEnum());
  ASSERT_NE(types.FindType(u"Shared"), nullptr);
  EXPECT_EQ(types.FindType(u"Shared")->GetTypeCode(), kTypeArray);
  EXPECT_EQ(types.FindType(u""), nullptr);
  // The search goes into the record types and finds one of their variables; the next line does the
  // same for an entry of an enumeration.
  EXPECT_NE(types.FindStructVariable(u"polePairs"), nullptr);
  EXPECT_NE(types.FindEnumEntry(u"opt4"), nullptr);
  const CParameterDataTypes copy = types;
  // Copying the catalogue copies the types too, so the same name leads to another object in each.
  EXPECT_NE(copy.FindType(u"OptionEnum"), types.FindType(u"OptionEnum"));

  CParameterTemplates templates;
  CParameterConfigurationSet set;
  // The same set is added twice, which gives two separate objects. Equal names are allowed, and
  // the first one added answers.
  set.SetName(u"S");
  templates.AddConfigurationSetCopy(set);
  templates.AddConfigurationSetCopy(set);
  EXPECT_NE(templates.GetConfigurationSets()[0].get(), templates.GetConfigurationSets()[1].get());
  EXPECT_EQ(templates.FindConfigurationSet(u"S"), templates.GetConfigurationSets()[0].get());
  CParameterAllowedValues allowed;
  allowed.SetFromDescription(u"AV", u"", nullptr, u"");
  templates.AddAllowedValuesCopy(allowed);
  EXPECT_NE(templates.FindAllowedValues(u"AV"), nullptr);
  // Assigning a list replaces the old one, so an empty list removes what was added before.
  templates.AssignAllowedValuesList({});
  EXPECT_EQ(templates.FindAllowedValues(u"AV"), nullptr);
  CParameterFlags flags;
  flags.SetName(u"F");
  templates.AddFlagsCopy(flags);
  EXPECT_NE(templates.FindFlags(u"F"), nullptr);
  CParameterConditionalSupport support;
  support.SetTexts(u"CS", u"");
  templates.AddConditionalSupportCopy(support);
  EXPECT_NE(templates.FindConditionalSupport(u"CS"), nullptr);
  // Names in the catalogue are compared with regard to case, unlike class names in an archive.
  EXPECT_EQ(templates.FindConditionalSupport(u"cs"), nullptr);
}

// A loaded image shares an elementary type between holders only where the types are equal in every field
// of their record (code, size unit and count); each holder still reads its own type as stored.
TEST(ParameterDictionary, LoadedElementaryTypesAreSharedOnlyWhenEqual) {
  // Equal types must stand next to each other, because the check below compares each case with the
  // one before it. A and B match in full, C differs from B in its record although 16 bits and 2
  // bytes are the same width, and F differs from E in the count alone.
  const struct {
    const char16_t* id;
    CParameterSimpleDataType type;
  } cases[] = {
      {u"A", param_test::SimpleSized(kTypeUnsigned16, kUnitBits, 16)},
      {u"B", param_test::SimpleSized(kTypeUnsigned16, kUnitBits, 16)},
      {u"C", param_test::SimpleSized(kTypeUnsigned16, kUnitBytes, 2)},
      {u"D", param_test::SimpleSized(kTypeInteger16, kUnitBytes, 2)},
      {u"E", param_test::SimpleSized(kTypeVisibleString, kUnitBytes, 4)},
      {u"F", param_test::SimpleSized(kTypeVisibleString, kUnitBytes, 8)},
      {u"G", param_test::SimpleSized(kTypeVisibleString, kUnitBytes, 8)},
  };
  CParameterDictionary dictionary;
  std::uint16_t index = 0x4000;
  for (const auto& c : cases) {
    const CParameterEntry entry = fx::Plain(c.id, index++, 0, c.type, u"1");
    ASSERT_TRUE(dictionary.AddEntryCopy(&entry));
  }
  // A record type between them is never shared (its members carry marks of their own).
  const CParameterEntry motorEntry = fx::Plain(u"Motor", index, 0, fx::MotorRecord(), u"");
  ASSERT_TRUE(dictionary.AddEntryCopy(&motorEntry));
  const std::vector<BYTE> image = StoreDictionaryImage(dictionary);

  CParameterDictionary loaded;
  ASSERT_TRUE(LoadDictionaryImage(image, loaded));
  // Sharing must not show in the stored form: the loaded dictionary writes the same bytes as the
  // one whose entries were built separately.
  EXPECT_EQ(StoreDictionaryImage(loaded), image);
  const CParameterDataType* previous = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id, c.id + 1));
    const CParameterEntry* entry = loaded.FindParameterEntry(c.id);
    ASSERT_NE(entry, nullptr);
    const auto* type = dynamic_cast<const CParameterSimpleDataType*>(entry->GetDataType());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetTypeCode(), c.type.GetTypeCode());
    EXPECT_EQ(type->GetSizeRecord().GetUnit(), c.type.GetSizeRecord().GetUnit());
    EXPECT_EQ(type->GetSizeRecord().GetCount(), c.type.GetSizeRecord().GetCount());
    // Within one entry, the default and the actual value also point to the entry's own type object
    // and not to equal copies.
    EXPECT_EQ(entry->DefaultValue().GetDataType(), type);
    EXPECT_EQ(entry->ActualValue().GetDataType(), type);
    // The loop variable is a reference into the array, so index -1 from its address is the
    // previous case. The test against the first element has to come first, or it would read before
    // the array.
    const bool equalToPrevious = &c != &cases[0] && (&c)[-1].type.GetTypeCode() == c.type.GetTypeCode() &&
                                 (&c)[-1].type.GetSizeRecord().GetUnit() == c.type.GetSizeRecord().GetUnit() &&
                                 (&c)[-1].type.GetSizeRecord().GetCount() == c.type.GetSizeRecord().GetCount();
    // Checks both directions: B and G must share the object of the case before them, and the other
    // five must not.
    EXPECT_EQ(type == previous, equalToPrevious);
    previous = type;
  }
  const CParameterEntry* motor = loaded.FindParameterEntry(u"Motor");
  ASSERT_NE(motor, nullptr);
  // For a record type, both values hold a type object other than the entry's own, in contrast to
  // the elementary types above.
  EXPECT_NE(motor->DefaultValue().GetDataType(), motor->GetDataType());
  EXPECT_NE(motor->ActualValue().GetDataType(), motor->GetDataType());
}
