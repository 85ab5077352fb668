// The dictionary's lookups against what they are defined to answer, a walk of the list from the front,
// after every step of a table of additions, removals, duplicate addresses and ids, and renumbering (through
// the dictionary and behind its back, on entries and on members).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterDictionary.h"

namespace {

// Builds a plain entry on the heap with empty labels. The sub-index is a byte here, while the
// lookups take sixteen bits, so no entry of these tests can sit at a sub-index above 255.
std::unique_ptr<CParameterEntry> Plain(const std::u16string& id, std::uint16_t index, std::uint8_t subIndex) {
  auto entry = std::make_unique<CParameterEntry>();
  entry->Set(id, index, CLabels());
  entry->SetSubIndex(subIndex);
  return entry;
}

std::unique_ptr<CStructuredParameterEntry> Structured(const std::u16string& id, std::uint16_t index,
                                                      std::vector<std::unique_ptr<CParameterEntry>> members) {
  auto entry = std::make_unique<CStructuredParameterEntry>();
  entry->Set(id, index, CLabels());
  for (auto& member : members) entry->AdoptMember(std::move(member));
  return entry;
}

// Takes the members by value and moves them one by one, because a braced list of unique_ptr offers
// const elements that cannot be moved from. The comma fold runs from left to right, so the members
// keep the order of the arguments.
template <class... Members>
std::vector<std::unique_ptr<CParameterEntry>> List(Members... members) {
  std::vector<std::unique_ptr<CParameterEntry>> list;
  (list.push_back(std::move(members)), ...);
  return list;
}

// The lookups as the dictionary defines them: the top-level entries asked in list order.
CParameterEntry* WalkEntry(const CParameterDictionary& dictionary, std::uint16_t index, std::uint16_t subIndex) {
  for (const auto& entry : dictionary.GetEntryList()) {
    // The first entry that answers ends the walk, so the list position alone decides between equal
    // addresses, whether the answer is the entry itself or one of its members.
    if (CParameterEntry* found = entry->FindByIndex(index, subIndex)) return found;
  }
  return nullptr;
}
CParameterEntryBase* WalkIndex(const CParameterDictionary& dictionary, std::uint16_t index) {
  for (const auto& entry : dictionary.GetEntryList()) {
    // Compares the top-level entry's own index and asks no members. With member Q at 0x2002/0
    // inside the entry 0x2001, the answer for 0x2002 is still the plain entry E.
    if (entry->GetIndex() == index) return entry.get();
  }
  return nullptr;
}
CParameterEntryBase* WalkUniqueId(const CParameterDictionary& dictionary, const std::u16string& id) {
  for (const auto& entry : dictionary.GetEntryList()) {
    // Both tests are made on one entry before the next is looked at. A member of an earlier entry
    // therefore beats a later top-level entry of the same id.
    if (entry->GetUniqueId() == id) return entry.get();
    if (CParameterEntryBase* found = entry->FindByUniqueId(id)) return found;
  }
  return nullptr;
}
CParameterEntry* WalkParameter(const CParameterDictionary& dictionary, const std::u16string& id) {
  for (const auto& entry : dictionary.GetEntryList()) {
    // The first hit ends the walk even when it is not a parameter entry. The answer is then null
    // and the later entries are not asked; the kind test also has to come before the cast.
    if (CParameterEntryBase* found = entry->FindByUniqueId(id))
      return found->IsKindOf(u"CParameterEntry") ? static_cast<CParameterEntry*>(found) : nullptr;
  }
  return nullptr;
}

// Compares pointers, not contents, so a lookup that returns an equal twin from further down the
// list fails. The keys are fixed and include some that a given step does not hold, which checks
// the null answers as well.
void ExpectLookupsAsTheWalk(const CParameterDictionary& dictionary) {
  for (std::uint16_t index = 0x2000; index <= 0x2004; ++index) {
    EXPECT_EQ(dictionary.FindEntryByIndex(index), WalkIndex(dictionary, index)) << std::hex << index;
    // 256 + 1 has the low byte 1. A lookup that cut the sub-index to a byte would answer it with
    // the entry at sub-index 1, where the walk finds nothing.
    for (std::uint16_t subIndex : {0, 1, 2, 3, 7, 256 + 1}) {
      EXPECT_EQ(dictionary.FindEntry(index, subIndex), WalkEntry(dictionary, index, subIndex))
          << std::hex << index << "/" << subIndex;
    }
  }
  // A step that brings in a new id has it checked by id only if the id stands in this list.
  for (const std::u16string id : {u"", u"A", u"B", u"D", u"E", u"S", u"S_1", u"S_2", u"Q", u"T", u"T_1", u"Z"}) {
    EXPECT_EQ(dictionary.FindEntryByUniqueId(id), WalkUniqueId(dictionary, id)) << std::string(id.begin(), id.end());
    EXPECT_EQ(dictionary.FindParameterEntry(id), WalkParameter(dictionary, id)) << std::string(id.begin(), id.end());
  }
}

// The position must be below the entry count, since nothing checks it. The returned pointer does
// not own the entry.
CParameterEntryBase* Top(CParameterDictionary& dictionary, std::size_t position) {
  auto it = dictionary.GetEntryList().begin();
  std::advance(it, position);
  return it->get();
}

// Neither the lookup's answer nor the cast is checked: the first top-level entry at this index
// must exist and be a structured one.
CStructuredParameterEntry& StructuredAt(CParameterDictionary& dictionary, std::uint16_t index) {
  return static_cast<CStructuredParameterEntry&>(*dictionary.FindEntryByIndex(index));
}

TEST(DictionaryIndex, LookupsAnswerAsAWalkOfTheListAfterEveryChange) {
  struct Step {
    const char* what;
    std::function<void(CParameterDictionary&)> apply;
  };
  // Each step notes who must answer afterwards, where the walk makes a point of it.
  const std::vector<Step> steps = {
      {"a copy at 0x2000/1", [](auto& d) { d.AddEntryCopy(Plain(u"A", 0x2000, 1).get()); }},
      {"a second entry at 0x2000/1 (the first wins)", [](auto& d) { d.AdoptEntry(Plain(u"B", 0x2000, 1)); }},
      {"a structured entry 0x2001 with members 1 and 2",
       [](auto& d) {
         d.AdoptEntry(Structured(u"S", 0x2001, List(Plain(u"S_1", 0x2001, 1), Plain(u"S_2", 0x2001, 2))));
       }},
      {"a plain entry at a member's address, after it", [](auto& d) { d.AdoptEntry(Plain(u"D", 0x2001, 1)); }},
      {"a plain entry 0x2002/0", [](auto& d) { d.AdoptEntry(Plain(u"E", 0x2002, 0)); }},
      {"a member at 0x2002/0 added to the earlier structured entry wins over E",
       [](auto& d) {
         // S stands before E in the list, so its new member takes over 0x2002/0 although it was
         // added last. Position counts, not the time of adding.
         ASSERT_TRUE(d.AdoptMember(StructuredAt(d, 0x2001), Plain(u"Q", 0x2002, 0)));
         EXPECT_EQ(d.FindEntry(0x2002, 0)->GetUniqueId(), u"Q");
       }},
      {"the id A a second time, at another address", [](auto& d) { d.AdoptEntry(Plain(u"A", 0x2003, 3)); }},
      {"the first A removed: B answers at 0x2000/1, the second A by id",
       [](auto& d) {
         // Removes by position because two entries now carry the id A.
         ASSERT_TRUE(d.RemoveEntry(Top(d, 0)));
         EXPECT_EQ(d.FindEntry(0x2000, 1)->GetUniqueId(), u"B");
         EXPECT_EQ(d.FindEntryByUniqueId(u"A")->GetIndex(), 0x2003);
       }},
      {"B renumbered to 0x2004/2",
       [](auto& d) {
         auto& b = static_cast<CParameterEntry&>(*d.FindEntryByUniqueId(u"B"));
         b.SetIndex(0x2004);
         b.SetSubIndex(2);
         // The first A is gone and B has moved away, so nothing is left at the old address. An
         // index that kept B's former key would still answer here.
         EXPECT_EQ(d.FindEntry(0x2000, 1), nullptr);
       }},
      {"member S_1 renumbered to 7: D answers at 0x2001/1",
       [](auto& d) {
         // The lookup yields the member S_1, which is then changed directly, without a call to the
         // dictionary.
         d.FindEntry(0x2001, 1)->SetSubIndex(7);
         EXPECT_EQ(d.FindEntry(0x2001, 1)->GetUniqueId(), u"D");
       }},
      {"D renamed S_2: the member of the earlier entry still answers",
       [](auto& d) { d.FindParameterEntry(u"D")->SetUniqueId(u"S_2"); }},
      {"E given the id S (a structured entry's)", [](auto& d) { d.FindParameterEntry(u"E")->SetUniqueId(u"S"); }},
      {"a member copied into S behind the dictionary's back",
       [](auto& d) { StructuredAt(d, 0x2001).AddMemberCopy(Plain(u"S_3", 0x2001, 3).get()); }},
      {"a structured entry as a member (the lookups walk)",
       [](auto& d) {
         StructuredAt(d, 0x2001).AddMemberCopy(Structured(u"T", 0x2003, List(Plain(u"T_1", 0x2003, 3))).get());
       }},
      {"S emptied behind the dictionary's back", [](auto& d) { StructuredAt(d, 0x2001).Reset(); }},
      {"S removed", [](auto& d) { ASSERT_TRUE(d.RemoveEntry(d.FindEntryByUniqueId(u"S"))); }},
      {"read back from its image", [](auto& d) { ASSERT_TRUE(LoadDictionaryImage(StoreDictionaryImage(d), d)); }},
      {"exchanged with a dictionary of other entries, and back",
       [](auto& d) {
         // The swap has to carry the lookup state along with the entries, so both sides are
         // compared while exchanged. The second swap comes before other goes out of scope and
         // takes the entries with it.
         CParameterDictionary other;
         other.AdoptEntry(Plain(u"Z", 0x2000, 0));
         d.Swap(other);
         ExpectLookupsAsTheWalk(d);
         ExpectLookupsAsTheWalk(other);
         EXPECT_EQ(d.FindEntry(0x2000, 0)->GetUniqueId(), u"Z");
         d.Swap(other);
       }},
      {"emptied and filled again",
       [](auto& d) {
         d.DeleteAllEntries();
         // Checked within the step, because the loop below looks only after the dictionary has
         // been filled again.
         ExpectLookupsAsTheWalk(d);
         d.AdoptEntry(Plain(u"A", 0x2000, 1));
         // The structured entry and its member reuse index 0x2000 and address 0x2000/1, both
         // already held by A. A stands first and must answer for both.
         d.AdoptEntry(Structured(u"S", 0x2000, List(Plain(u"S_1", 0x2000, 1))));
       }},
  };
  CParameterDictionary dictionary;
  for (const Step& step : steps) {
    // The comparison is shared by all steps, so the step's name is attached to its failure
    // messages.
    SCOPED_TRACE(step.what);
    step.apply(dictionary);
    ExpectLookupsAsTheWalk(dictionary);
  }
}

TEST(DictionaryIndex, MembersAreAddedOnlyToStructuredEntriesItHoldsAtItsTop) {
  CParameterDictionary dictionary;
  CParameterDictionary other;
  other.AdoptEntry(Structured(u"S", 0x2001, List(Plain(u"S_1", 0x2001, 1))));
  // An entry that no dictionary holds. The next calls use one that another dictionary holds, and
  // both kinds must be refused.
  CStructuredParameterEntry loose;
  EXPECT_FALSE(dictionary.AdoptMember(loose, Plain(u"M", 0x2001, 2)));
  EXPECT_FALSE(dictionary.AdoptMember(StructuredAt(other, 0x2001), Plain(u"M", 0x2001, 2)));
  EXPECT_FALSE(dictionary.AdoptMember(StructuredAt(other, 0x2001), nullptr));
  EXPECT_FALSE(dictionary.RemoveEntry(other.FindEntryByIndex(0x2001)));
  // S_1 can be found through the dictionary but is not a top-level entry, so RemoveEntry leaves it
  // where it is.
  EXPECT_FALSE(other.RemoveEntry(other.FindEntry(0x2001, 1)));
  // The refused calls must leave the holder as it was, with one member and one entry.
  EXPECT_EQ(StructuredAt(other, 0x2001).GetMemberCount(), 1);
  EXPECT_EQ(other.GetCount(), 1);
}

// Thousands of keys, so that the lookup tables grow many times and their keys share places, with every
// third id and every fifth address given twice and removals in a scattered order (each freed place is
// filled from the entries after it): every lookup still answers as the walk, down to the empty dictionary.
TEST(DictionaryIndex, ManyKeysAddedAndRemovedInScatteredOrderAnswerAsTheWalk) {
  constexpr int kCount = 3000;
  const auto id = [](int n) {
    // For n = 100 this gives P, w, an underscore and the character 0x121, from 100 % 26 = 22 and
    // 100 / 3 = 33. The last character ends at 0x4E7 for n = 2999, so it fits one UTF-16 unit.
    return u"P" + std::u16string(1, static_cast<char16_t>(u'a' + n % 26)) + u"_" +
           std::u16string(1, static_cast<char16_t>(0x100 + n / 3));
  };
  // Five numbers in a row share an index, and the next five lie 7 higher. From n = 2930 the offset
  // wraps: 586 * 7 = 4102 gives 0x3006, which falls between indexes used earlier.
  const auto index = [](int n) { return static_cast<std::uint16_t>(0x3000 + (n / 5) * 7 % 4096); };
  CParameterDictionary dictionary;
  std::vector<const CParameterEntryBase*> added;
  for (int n = 0; n < kCount; ++n) {
    // Five entries share three sub-indexes, so addresses repeat within each group: n = 0 to 4 get
    // 0, 1, 2, 0, 1.
    auto entry = Plain(id(n), index(n), static_cast<std::uint8_t>(n % 5 == 0 ? 0 : n % 3));
    // The raw pointer has to be noted before the move empties the unique_ptr. The dictionary owns
    // the entry from then on.
    added.push_back(entry.get());
    dictionary.AdoptEntry(std::move(entry));
  }
  const auto expectAsTheWalk = [&](int probe) {
    // Samples every 37th number, since each walk is linear in the list. The probe shifts the start
    // by up to 6, so that successive checks look at different keys.
    for (int n = probe % 7; n < kCount; n += 37) {
      const std::uint16_t at = index(n);
      ASSERT_EQ(dictionary.FindEntryByIndex(at), WalkIndex(dictionary, at)) << n;
      for (std::uint16_t subIndex = 0; subIndex < 3; ++subIndex) {
        ASSERT_EQ(dictionary.FindEntry(at, subIndex), WalkEntry(dictionary, at, subIndex)) << n;
      }
      ASSERT_EQ(dictionary.FindEntryByUniqueId(id(n)), WalkUniqueId(dictionary, id(n))) << n;
      ASSERT_EQ(dictionary.FindParameterEntry(id(n)), WalkParameter(dictionary, id(n))) << n;
    }
  };
  expectAsTheWalk(0);
  // 7919 is prime to the count: every entry comes up once, far from the one before.
  for (int k = 0; k < kCount; ++k) {
    // The order begins 0, 1919, 838. Each pointer must be used just once, as it is no longer valid
    // after its removal, and the largest product, 2999 * 7919, still fits an int.
    ASSERT_TRUE(dictionary.RemoveEntry(added[static_cast<std::size_t>(k * 7919 % kCount)]));
    if (k % 250 == 0) expectAsTheWalk(k);
  }
  EXPECT_EQ(dictionary.GetCount(), 0);
  expectAsTheWalk(1);
}

}  // namespace
