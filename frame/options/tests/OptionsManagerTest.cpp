// The options manager over the built-in default settings document (resource 382 of this program): the key
// table's 21 options with their defaults, the entry format read and written, its failure paths, typed
// access by kind, and documents that nest deeper than any settings file can.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/XmlReader.h"
#include "frame/options/OptionsManager.h"
#include "platform/text/codec.h"

namespace {

using korvel::text::Utf16ToUtf8;

// A reader on "Container" holding `entries` inside "Options".
std::unique_ptr<CXmlReader> Container(const std::string& entries) {
  // The entries go into the text as they are, without escaping, so they have to be well-formed XML
  // themselves. The returned reader stands on "Container", because reading looks for "Options"
  // below the current element. A parse failure is recorded here but does not stop the calling
  // test.
  auto reader = std::make_unique<CXmlReader>();
  EXPECT_TRUE(
      reader->GetDocument()->ParseText(CStdStr<char>("<Container><Options>" + entries + "</Options></Container>")));
  reader->GotoRootElement();
  return reader;
}

// `more` goes in after the name, so it can hold value elements, whole nested entries built by
// another call, or nothing at all. Nesting is therefore written from the inside out. As above,
// nothing is escaped.
std::string Entry(const std::string& type, const std::string& group, const std::string& name, const std::string& more,
                  const std::string& userLevels = "USR_Internal") {
  return "<Option type=\"" + type + "\" userLevels=\"" + userLevels + "\"><Group>" + group + "</Group><Name>" + name +
         "</Name>" + more + "</Option>";
}

// Gives the manager's whole tree as one UTF-8 string, so that tests can search it with ordinary
// literals or compare two managers at once. Each call starts an empty document, so nothing of an
// earlier call shows up in the text.
std::string Written(COptionsManager& manager) {
  CXmlReader writer;
  EXPECT_TRUE(writer.AddElement(u"Container"));
  EXPECT_TRUE(manager.WriteOptions(writer));
  EXPECT_TRUE(writer.GetDocument()->IsElementName(u"<Container>"));  // back where it started
  CStdStr<WCHAR> text;
  writer.GetDocument()->GetXmlText(text);
  return Utf16ToUtf8(text);
}

// Registration hands over the bare address of such an object, and registering already calls it
// once. The counts expected below therefore start at one, not at zero.
class CountingObserver : public CObserver {
 public:
  void OnOptionChanged() override { ++calls; }
  int calls = 0;
};

TEST(OptionsManager, DefaultsAreTheKeyTable) {
  COptionsManager manager;
  EXPECT_EQ(manager.GetOptionCount(), 21u);
  // The user levels are one attribute text with spaces between the names. They are compared as a
  // whole, so the order of the three names counts too.
  const char16_t* all = u"USR_Internal USR_Expert USR_Standard";
  struct Default {
    const char16_t* group;
    const char16_t* name;
    const char16_t* type;
    const char16_t* userLevels;
    const char16_t* value;  // the text, "true"/"false", or the number
  };
  // Together with the count above, these 21 rows pin the defaults completely: a missing option
  // fails the lookup, and an additional one fails the count.
  const Default defaults[] = {
      {u"Paths", u"Parameter", u"so", all, u"<personal_path>"},
      {u"Paths", u"Firmware", u"so", all, u"<app_path>\\.."},
      {u"Paths", u"DataRecorder", u"so", all, u"<personal_path>"},
      {u"ProgramStart", u"ShowStartupWizard", u"bo", all, u"true"},
      {u"ProgramStart", u"ShowRegulationTuning", u"bo", all, u"true"},
      {u"ProgramStart", u"ScanControllersAtStart", u"bo", all, u"true"},
      {u"ProgramStart", u"ShowStartPage", u"bo", all, u"true"},
      {u"ProgramStart", u"CheckNews", u"bo", all, u"true"},
      {u"Language", u"ActiveLanguage", u"eo", all, u"en"},
      {u"Language", u"LanguageFolderFormat", u"so", u"USR_Internal", u"_<langCode>"},
      {u"Language", u"LanguageResourceExtension", u"so", u"USR_Internal", u"_<langCode>.dll"},
      {u"Online", u"RefreshRate", u"ro", u"USR_Internal", u"100"},
      {u"Online", u"StartRefreshOnConnect", u"bo", u"USR_Internal", u"true"},
      {u"Online", u"ConnectControllerAtStart", u"bo", u"USR_Internal", u"true"},
      {u"Online", u"ConnectControllerOnSelect", u"bo", u"USR_Internal", u"true"},
      {u"Controller", u"ScanControllers", u"bo", all, u"true"},
      {u"VirtualController", u"ScanVirtualControllers", u"bo", all, u"false"},
      {u"Advanced", u"SetUserLevel", u"eo", all, u"USR_Standard"},
      {u"Advanced", u"SetUserRole", u"eo", all, u"operator"},
      {u"FirmwareRegistration", u"AutoScanPath", u"so", u"USR_Internal", u"<app_path>\\.."},
      {u"DataRecorder", u"BlackBackground", u"bo", all, u"false"},
  };
  for (const Default& d : defaults) {
    SCOPED_TRACE(Utf16ToUtf8(d.group) + "/" + Utf16ToUtf8(d.name));
    COptionBase* option = nullptr;
    // An assertion and not an expectation, since the lines after it dereference the option.
    ASSERT_TRUE(manager.FindOption(d.group, d.name, option));
    std::u16string type, userLevels, value;
    option->GetType(type);
    option->GetUserLevels(userLevels);
    EXPECT_EQ(type, d.type);
    EXPECT_EQ(userLevels, d.userLevels);
    bool flag = false;
    std::int64_t number = 0;
    // On the option itself the getter returns false for another kind, whereas the manager's getter
    // of the same name returns true. That makes the chain a test of the kind: a boolean stops
    // here, the refresh rate falls through to the number and becomes "100", and texts and
    // enumerations end in the last branch.
    if (option->GetBool(flag)) {
      value = flag ? u"true" : u"false";
    } else if (option->GetValue(number)) {
      value = korvel::text::Utf8ToUtf16(std::to_string(number));
    } else {
      option->GetString(value);
    }
    EXPECT_EQ(value, d.value);
  }
  std::int64_t minimum = 0, maximum = 0;
  EXPECT_TRUE(manager.GetMinimum(u"Online", u"RefreshRate", minimum));
  EXPECT_TRUE(manager.GetMaximum(u"Online", u"RefreshRate", maximum));
  EXPECT_EQ(minimum, 100);
  EXPECT_EQ(maximum, 2500);
  std::vector<std::u16string> entries;
  EXPECT_TRUE(manager.GetEnumEntries(u"Language", u"ActiveLanguage", entries));
  EXPECT_EQ(entries, std::vector<std::u16string>{u"en"});

  std::u16string group, name, type;
  // The three outputs together are the key and kind of the enclosing option. False is returned
  // both for an option that has no parent and for a key that does not exist, so the result alone
  // does not tell the two apart.
  EXPECT_TRUE(manager.GetParentKey(u"ProgramStart", u"CheckNews", group, name, type));
  EXPECT_EQ(group + u"/" + name + u"/" + type, u"ProgramStart/ShowStartPage/bo");
  EXPECT_FALSE(manager.GetParentKey(u"ProgramStart", u"ShowStartPage", group, name, type));
  EXPECT_FALSE(manager.GetParentKey(u"ProgramStart", u"Missing", group, name, type));
}

TEST(OptionsManager, WritesNestedOptionsInsideTheirParentAndReadsThemBack) {
  COptionsManager manager;
  // 3000000000 - 4294967296 = -1294967296, which is the number looked for in the text below. The
  // call succeeds although the value lies outside the option's limits of 100 and 2500, so setting
  // does not clamp to them.
  ASSERT_TRUE(manager.SetValue(u"Online", u"RefreshRate", 3000000000));  // beyond 32 bits: the low ones
  const std::string text = Written(manager);
  CXmlReader reader;
  ASSERT_TRUE(reader.GetDocument()->ParseText(CStdStr<char>(text)));
  reader.GotoRootElement();
  ASSERT_TRUE(reader.GotoChild(u"Options"));
  // Twenty of the 21 options: "CheckNews" is written inside "ShowStartPage" and so is not a direct
  // child of "Options".
  EXPECT_EQ(reader.CountChildren(u"Option"), 20);
  int found = 0;
  // Going to a child moves the reader, so every step down needs its step back up before the next
  // index is asked for; otherwise the index would count below the wrong element. The loop ends
  // when there is no child with that index.
  for (int i = 0; reader.GotoChild(u"Option", i); ++i) {
    CStdStr<WCHAR> name;
    reader.ReadElementText(u"Name", 0, name);
    EXPECT_NE(name, u"CheckNews");  // never top-level
    if (name == u"ShowStartPage") {
      ASSERT_TRUE(reader.GotoChild(u"Option"));
      reader.ReadElementText(u"Name", 0, name);
      EXPECT_EQ(name, u"CheckNews");
      reader.GotoParent();
      ++found;
    }
    reader.GotoParent();
  }
  EXPECT_EQ(found, 1);
  const auto min = text.find("<ValueMin>100</ValueMin>");
  EXPECT_NE(min, std::string::npos);
  EXPECT_LT(min, text.find("<ValueMax>2500</ValueMax>"));
  EXPECT_NE(text.find("<Value>-1294967296</Value>"), std::string::npos);
  EXPECT_NE(text.find("<Value>true</Value>"), std::string::npos);
  // The whole start tag is compared, which fixes the order of the two attributes as well as their
  // texts.
  EXPECT_NE(text.find("<Option type=\"eo\" userLevels=\"USR_Internal USR_Expert USR_Standard\">"), std::string::npos);

  // Read back into a tree that holds other values: every value comes back, the nesting too.
  COptionsManager again;
  // Without different values beforehand, an entry that was skipped while reading would go
  // unnoticed for these two options. The refresh rate differs anyway: it is still 100 here.
  again.SetBool(u"ProgramStart", u"CheckNews", false);
  again.SetString(u"Paths", u"Firmware", u"/elsewhere");
  // The loop above left the reader on "Options", but reading expects the element that contains it.
  reader.GotoRootElement();
  ASSERT_TRUE(again.ReadOptions(reader));
  // Comparing the complete texts covers values, limits, user levels, nesting and the order of the
  // options in one step.
  EXPECT_EQ(Written(again), text);
}

TEST(OptionsManager, EntryTextsAndTheirReading) {
  struct Case {
    std::string entry;
    bool read;
    // Has no meaning when `read` is false, because the loop leaves such a case before it looks at
    // a value.
    std::int64_t expected;  // the value (booleans as 0 and 1)
  };
  // Booleans accept the words in any case shown here but not "1". Numbers may be hexadecimal with
  // either prefix: 0x9C4 is 9*256 + 12*16 + 4 = 2500, and #x64 is 6*16 + 4 = 100. A number too
  // large stops at 2147483647, unlike a value set by call, which keeps its low 32 bits. Trailing
  // letters are ignored, and no digits at all give 0. The limits of 0 and 0 do not hold back a
  // value of 2500, but both limit elements have to be present.
  const Case cases[] = {
      {Entry("bo", "Test", "Flag", "<Value>TRUE</Value>"), true, 1},
      {Entry("bo", "Test", "Flag", "<Value>False</Value>"), true, 0},
      {Entry("bo", "Test", "Flag", "<Value>1</Value>"), false, 0},
      {Entry("ro", "Test", "Range", "<Value>0x9C4</Value><ValueMin>0</ValueMin><ValueMax>0</ValueMax>"), true, 2500},
      {Entry("ro", "Test", "Range", "<Value>#x64</Value><ValueMin>0</ValueMin><ValueMax>0</ValueMax>"), true, 100},
      {Entry("ro", "Test", "Range", "<Value>-5</Value><ValueMin>0</ValueMin><ValueMax>0</ValueMax>"), true, -5},
      {Entry("ro", "Test", "Range", "<Value>99999999999</Value><ValueMin>0</ValueMin><ValueMax>0</ValueMax>"), true,
       2147483647},
      {Entry("ro", "Test", "Range", "<Value>12abc</Value><ValueMin>0</ValueMin><ValueMax>0</ValueMax>"), true, 12},
      {Entry("ro", "Test", "Range", "<Value>abc</Value><ValueMin>0</ValueMin><ValueMax>0</ValueMax>"), true, 0},
      // Elements are found by name: the order does not matter.
      {Entry("ro", "Test", "Range", "<ValueMax>9</ValueMax><ValueMin>1</ValueMin><Value>5</Value>"), true, 5},
      {Entry("ro", "Test", "Range", "<Value>5</Value><ValueMax>9</ValueMax>"), false, 0},
      {Entry("so", "Test", "Text", ""), false, 0},
      {"<Option userLevels=\"x\"><Group>Test</Group><Name>Flag</Name><Value>true</Value></Option>", false, 0},
      {"<Option type=\"bo\"><Group>Test</Group><Name>Flag</Name><Value>true</Value></Option>", false, 0},
      {"<Option type=\"bo\" userLevels=\"\"><Name>Flag</Name><Value>true</Value></Option>", false, 0},
      {"<Option type=\"bo\" userLevels=\"\"><Group>Test</Group><Value>true</Value></Option>", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // A fresh manager for each case, because the cases share their keys; an option left by an
    // earlier one would make the count and the kind depend on the order of the table.
    COptionsManager manager;
    const std::size_t before = manager.GetOptionCount();
    auto reader = Container(c.entry);
    EXPECT_EQ(manager.ReadOptions(*reader), c.read);
    EXPECT_EQ(manager.GetOptionCount(), before + (c.read ? 1 : 0));  // a new option that failed is discarded
    if (!c.read) continue;
    bool flag = false;
    // No case expects -1, so a getter that returned true without writing the number would be
    // noticed.
    std::int64_t value = -1;
    // The kind is taken from the entry's text as well as from the lookup, so that a boolean case
    // is compared as 0 or 1 and every other successful case goes through the number.
    if (manager.GetBool(u"Test", u"Flag", flag) && c.entry.find("\"bo\"") != std::string::npos) {
      EXPECT_EQ(flag ? 1 : 0, c.expected);
    } else {
      ASSERT_TRUE(manager.GetValue(u"Test", u"Range", value));
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST(OptionsManager, AFailedEntryStopsTheRestButKeepsWhatWasRead) {
  COptionsManager manager;
  // The second entry lacks its minimum and is the one that fails. The entries on either side of it
  // are complete, which shows that the stop comes from their position and not from their content.
  auto reader = Container(Entry("bo", "Test", "First", "<Value>true</Value>") +
                          Entry("ro", "Online", "RefreshRate", "<Value>200</Value><ValueMax>2500</ValueMax>") +
                          Entry("bo", "Test", "Last", "<Value>true</Value>") +
                          Entry("xx", "Test", "Unknown", "<Value>?</Value>"));
  EXPECT_FALSE(manager.ReadOptions(*reader));
  bool flag = false;
  EXPECT_TRUE(manager.GetBool(u"Test", u"First", flag));
  EXPECT_TRUE(flag);
  std::int64_t rate = 0;
  manager.GetValue(u"Online", u"RefreshRate", rate);
  EXPECT_EQ(rate, 200);  // set before its minimum was found missing
  // This entry stands behind the failing one, so its key was never created.
  EXPECT_FALSE(manager.GetBool(u"Test", u"Last", flag));

  // An unknown kind reads nothing and counts as read.
  COptionsManager other;
  // The unknown entry has no value element and still does not fail the reading, so the option
  // after it is reached. In the list above the same kind stood behind the failure and was not
  // reached.
  auto unknown = Container(Entry("xx", "Test", "Unknown", "") + Entry("bo", "Test", "After", "<Value>false</Value>"));
  EXPECT_TRUE(other.ReadOptions(*unknown));
  EXPECT_TRUE(other.GetBool(u"Test", u"After", flag));
  COptionBase* option = nullptr;
  EXPECT_FALSE(other.FindOption(u"Test", u"Unknown", option));
  // Without "Options" there is nothing to read.
  CXmlReader empty;
  // The current element exists but has no "Options" child; that is reported as a failure and not
  // as an empty list.
  ASSERT_TRUE(empty.GetDocument()->ParseText("<Container/>"));
  empty.GotoRootElement();
  EXPECT_FALSE(other.ReadOptions(empty));
}

TEST(OptionsManager, AKindClashKeepsKindAndValueButTakesTheUserLevels) {
  COptionsManager manager;
  // The key belongs to a number option, while the entry brings a text. The reading fails, yet the
  // entry's user levels are already in place by then, so a failed entry can leave an existing
  // option partly changed.
  auto reader = Container(Entry("so", "Online", "RefreshRate", "<Value>fast</Value>", "USR_Expert"));
  EXPECT_FALSE(manager.ReadOptions(*reader));
  COptionBase* option = nullptr;
  ASSERT_TRUE(manager.FindOption(u"Online", u"RefreshRate", option));
  EXPECT_TRUE(option->IsType(u"ro"));
  std::int64_t rate = 0;
  option->GetValue(rate);
  EXPECT_EQ(rate, 100);
  std::u16string userLevels;
  option->GetUserLevels(userLevels);
  EXPECT_EQ(userLevels, u"USR_Expert");
}

TEST(OptionsManager, TypedAccessByKind) {
  COptionsManager manager;
  bool flag = true;
  // Through the manager, the result only says whether the key exists. The output is written when
  // the kind fits as well, so a caller has to give the variable a sensible value beforehand.
  EXPECT_TRUE(manager.GetBool(u"Online", u"RefreshRate", flag));  // another kind: true, untouched
  EXPECT_TRUE(flag);
  EXPECT_TRUE(manager.SetBool(u"Online", u"RefreshRate", false));
  EXPECT_FALSE(manager.GetBool(u"Online", u"Missing", flag));
  EXPECT_FALSE(manager.SetValue(u"Missing", u"RefreshRate", 1));
  std::int64_t number = 7;
  EXPECT_TRUE(manager.GetValue(u"Paths", u"Firmware", number));
  EXPECT_EQ(number, 7);
  std::vector<std::u16string> entries{u"kept"};
  EXPECT_TRUE(manager.GetEnumEntries(u"Paths", u"Firmware", entries));
  EXPECT_EQ(entries, std::vector<std::u16string>{u"kept"});
  // Texts of both text kinds.
  std::u16string text;
  // One pair of calls serves both the plain text and the enumeration; for a boolean, further down,
  // the text is left as it was.
  EXPECT_TRUE(manager.SetString(u"Paths", u"Firmware", u"/opt/firmware"));
  EXPECT_TRUE(manager.SetString(u"Advanced", u"SetUserLevel", u"USR_Expert"));
  EXPECT_TRUE(manager.GetString(u"Paths", u"Firmware", text));
  EXPECT_EQ(text, u"/opt/firmware");
  EXPECT_TRUE(manager.GetString(u"Advanced", u"SetUserLevel", text));
  EXPECT_EQ(text, u"USR_Expert");
  text = u"kept";
  EXPECT_TRUE(manager.GetString(u"ProgramStart", u"CheckNews", text));
  EXPECT_EQ(text, u"kept");

  CountingObserver observer;
  EXPECT_FALSE(manager.AddObserver(u"Online", u"Missing", &observer));
  EXPECT_TRUE(manager.AddObserver(u"Online", u"RefreshRate", &observer));
  EXPECT_TRUE(manager.SetValue(u"Online", u"RefreshRate", 200));
  EXPECT_TRUE(manager.RemoveObserver(u"Online", u"RefreshRate", &observer));
  EXPECT_FALSE(manager.RemoveObserver(u"Online", u"Missing", &observer));
  // One call comes from registering and one from the change to 200. The attempt with the missing
  // key adds none.
  EXPECT_EQ(observer.calls, 2);
}

TEST(OptionsManager, KeysDifferingInCaseAreDifferentKeys) {
  COptionsManager manager;
  // If case were ignored, both entries would meet the existing number option and fail as a kind
  // clash. Instead each makes an option of its own, 21 + 2 = 23.
  auto reader = Container(Entry("bo", "online", "RefreshRate", "<Value>true</Value>") +
                          Entry("bo", "Online", "refreshRate", "<Value>false</Value>"));
  EXPECT_TRUE(manager.ReadOptions(*reader));
  EXPECT_EQ(manager.GetOptionCount(), 23u);
  COptionBase* option = nullptr;
  ASSERT_TRUE(manager.FindOption(u"Online", u"RefreshRate", option));
  EXPECT_TRUE(option->IsType(u"ro"));
  bool flag = false;
  EXPECT_TRUE(manager.GetBool(u"online", u"RefreshRate", flag));
  EXPECT_TRUE(flag);
}

TEST(OptionsManager, LoadingTheDefaultsAgainUpdatesInPlace) {
  COptionsManager manager;
  COptionBase* option = nullptr;
  ASSERT_TRUE(manager.FindOption(u"Online", u"RefreshRate", option));
  CountingObserver observer;
  manager.AddObserver(u"Online", u"RefreshRate", &observer);
  manager.SetValue(u"Online", u"RefreshRate", 500);
  // The defaults go into the existing objects. Pointers obtained earlier and registered observers
  // therefore stay valid, and the observer hears about the value going from 500 back to 100.
  ASSERT_TRUE(manager.LoadDefaults());
  COptionBase* after = nullptr;
  manager.FindOption(u"Online", u"RefreshRate", after);
  EXPECT_EQ(after, option);  // the same object
  std::int64_t rate = 0;
  manager.GetValue(u"Online", u"RefreshRate", rate);
  EXPECT_EQ(rate, 100);
  EXPECT_EQ(observer.calls, 3);  // registration, the change to 500, the way back
  EXPECT_EQ(manager.GetOptionCount(), 21u);
  // The observer is declared after the manager and so is destroyed before it; its address is taken
  // out while it still exists.
  manager.RemoveObserver(u"Online", u"RefreshRate", &observer);
}

TEST(OptionsManager, NestingDeeperThanTheXmlLayerIsRefused) {
  // Built element by element, so that no parser stands in front of the reading.
  CXmlReader reader;
  ASSERT_TRUE(reader.AddElement(u"Container"));
  ASSERT_TRUE(reader.AddElement(u"Options"));
  // Each new element becomes the current one, so every turn puts its option inside the one of the
  // turn before. The depth serves as the name, which keeps all 10000 keys different: the refusal
  // cannot come from a key that repeats.
  for (int depth = 0; depth < 10000; ++depth) {
    ASSERT_TRUE(reader.AddElement(u"Option"));
    reader.SetAttribute(u"type", u"bo");
    reader.SetAttribute(u"userLevels", u"");
    reader.AddElementWithText(u"Group", u"Deep");
    reader.AddElementWithText(u"Name", korvel::text::Utf8ToUtf16(std::to_string(depth)));
    reader.AddElementWithText(u"Value", u"true");
  }
  reader.GotoRootElement();
  COptionsManager manager;
  EXPECT_FALSE(manager.ReadOptions(reader));
  EXPECT_EQ(manager.GetOptionCount(), 21u);  // nothing of the failed nesting stays

  // The same as a settings text is refused by the XML layer before any option is read.
  std::string text = "<Container><Options>";
  for (int depth = 0; depth < 10000; ++depth) {
    text += "<Option type=\"bo\" userLevels=\"\"><Group>Deep</Group><Name>n</Name><Value>true</Value>";
  }
  // As many closing tags as opening ones, so the text is well-formed and its depth is the only
  // thing left to refuse.
  for (int depth = 0; depth < 10000; ++depth) text += "</Option>";
  text += "</Options></Container>";
  CXmlReader parsed;
  EXPECT_FALSE(parsed.GetDocument()->ParseText(CStdStr<char>(text)));
}

TEST(OptionsManager, AnOptionNestedInsideItselfIsRefused) {
  // Options of the tree nested into a loop: "ShowStartPage" inside its own nested "CheckNews".
  COptionsManager manager;
  const std::string loop = Entry("bo", "ProgramStart", "ShowStartPage", "<Value>true</Value>");
  const std::string news = Entry("bo", "ProgramStart", "CheckNews", "<Value>true</Value>" + loop);
  auto reader = Container(Entry("bo", "ProgramStart", "ShowStartPage", "<Value>true</Value>" + news));
  // Both options already exist in the tree, so accepting the innermost entry would make
  // "ShowStartPage" a child of its own child. It keeps its place without a parent instead.
  EXPECT_FALSE(manager.ReadOptions(*reader));
  std::u16string group, name, type;
  EXPECT_FALSE(manager.GetParentKey(u"ProgramStart", u"ShowStartPage", group, name, type));
  // Writing ends, with every option once.
  std::string text = Written(manager);
  // The first and the last match are at the same position only when the name occurs at most once.
  // With a loop in the tree, writing would not come to an end at all.
  EXPECT_EQ(text.find("<Name>ShowStartPage</Name>"), text.rfind("<Name>ShowStartPage</Name>"));
  EXPECT_EQ(text.find("<Name>CheckNews</Name>"), text.rfind("<Name>CheckNews</Name>"));

  // New options nested the same way: the inner one is replaced by the outer one when that is stored.
  COptionsManager other;
  // The inner "A" is false and the outer one true, under the same key. Unlike above, neither
  // option exists beforehand, and this reading succeeds.
  const std::string inner = Entry("bo", "Loop", "A", "<Value>false</Value>");
  auto again = Container(
      Entry("bo", "Loop", "A", "<Value>true</Value>" + Entry("bo", "Loop", "B", "<Value>true</Value>" + inner)));
  EXPECT_TRUE(other.ReadOptions(*again));
  EXPECT_TRUE(other.GetParentKey(u"Loop", u"B", group, name, type));
  // "B" hangs below the outer "A", and "A" itself has no parent, so the chain has a clear top.
  EXPECT_EQ(name, u"A");
  EXPECT_FALSE(other.GetParentKey(u"Loop", u"A", group, name, type));
  text = Written(other);
  EXPECT_EQ(text.find("<Name>A</Name>"), text.rfind("<Name>A</Name>"));
  EXPECT_NE(text.find("<Name>B</Name>"), std::string::npos);
}

TEST(OptionsManager, AnOptionNestedElsewhereLeavesItsOldPlace) {
  // "X" nested first in "A", then in "C", then read as a top-level option: no option keeps a link to a
  // place X left, so nothing points at an option that is gone when the tree is destroyed.
  auto manager = std::make_unique<COptionsManager>();
  const std::string x = Entry("bo", "T", "X", "<Value>true</Value>");
  // The same entry is read three times under one key. Each time the option gets a new place, and
  // the link from the previous place has to be cut at both ends.
  auto reader = Container(Entry("bo", "T", "A", "<Value>true</Value>" + x) +
                          Entry("bo", "T", "C", "<Value>true</Value>" + x) + x);
  ASSERT_TRUE(manager->ReadOptions(*reader));
  COptionBase* a = nullptr;
  COptionBase* c = nullptr;
  ASSERT_TRUE(manager->FindOption(u"T", u"A", a));
  ASSERT_TRUE(manager->FindOption(u"T", u"C", c));
  // Starts as something other than null, so that the null below proves the call wrote its output.
  // The same goes for the second call, which would otherwise still find what the first one left.
  COptionBase* child = a;
  a->GetChild(child);
  EXPECT_EQ(child, nullptr);
  c->GetChild(child);
  EXPECT_EQ(child, nullptr);
  std::u16string group, name, type;
  EXPECT_FALSE(manager->GetParentKey(u"T", u"X", group, name, type));
  const std::string text = Written(*manager);
  EXPECT_EQ(text.find("<Name>X</Name>"), text.rfind("<Name>X</Name>"));
  // Destroyed here on purpose, as a step of the test: a link left over would be followed now. `a`
  // and `c` point into the tree and must not be used after this.
  manager.reset();
}

TEST(OptionsManager, ReplacingAnOptionDropsItsLinks) {
  COptionsManager manager;
  // The key is taken, so the new object replaces the old one, which was the parent of "CheckNews".
  // The manager takes ownership through the unique pointer.
  ASSERT_TRUE(manager.AddOption(std::make_unique<COptionBoolean>(), u"ProgramStart", u"ShowStartPage"));
  COptionBase* news = nullptr;
  ASSERT_TRUE(manager.FindOption(u"ProgramStart", u"CheckNews", news));
  // Again a value other than null, so that an output left unwritten cannot pass for "no parent".
  COptionBase* parent = news;
  news->GetParent(parent);
  EXPECT_EQ(parent, nullptr);
  std::u16string group, name, type;
  EXPECT_FALSE(manager.GetParentKey(u"ProgramStart", u"CheckNews", group, name, type));
  // The child outlives its parent: only one object was exchanged, and "CheckNews" still counts as
  // an option of its own.
  EXPECT_EQ(manager.GetOptionCount(), 21u);
}

}  // namespace
