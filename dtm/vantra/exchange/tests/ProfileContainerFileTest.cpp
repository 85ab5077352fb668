// The XML parameter files of the Vantra and Brontal controllers: the reductions of both families against
// the expected documents, the file header with its date rules, the values written into the reduced
// description and read back, the reading of a file into a linked parameter dictionary (data types,
// flags, structured entries, malformed parameters in the report), and the versions of a vtc file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/exchange/BrafParameterFile.h"
#include "dtm/vantra/exchange/BrcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"

using namespace korvel::testing;

namespace {

// The entries of a dictionary, depth first, one line each: index/subindex, class, label, persistent mark,
// access and the actual value as text.
std::string Entries(CParameterDictionary& dictionary) {
  std::string text;
  for (const auto& top : dictionary.GetEntryList()) {
    if (top->IsKindOf(u"CStructuredParameterEntry")) {
      CStdStr<WCHAR> line;
      line.Format(u"0x%.4X structured, %i members\n", static_cast<unsigned>(top->GetIndex()), top->GetMemberCount());
      text += Narrow(line);
    }
  }
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    std::u16string value;
    std::u16string unit;
    std::u16string label;
    entry->GetValueText(value, unit, korvel::parameters::kFormatOwn);
    entry->GetLabel(label);
    CStdStr<WCHAR> line;
    line.Format(u"0x%.4X/%i '%s' persistent=%i access=%i value=%s\n", static_cast<unsigned>(entry->GetIndex()),
                static_cast<int>(entry->GetSubIndex()), label.c_str(), entry->IsPersistent() ? 1 : 0,
                entry->GetAccess(), value.c_str());
    text += Narrow(line);
  }
  return text;
}

CParameterFilter FilterOf(std::initializer_list<const char16_t*> ids) {
  CParameterFilter filter;
  filter.SetName(u"Export");
  for (const char16_t* id : ids) filter.AddVisibleParameter(id, 0, 0);
  return filter;
}

std::string Date(korvel::exchange::TimeValue time) {
  return Narrow(korvel::exchange::FormatLocalTime(time, "%Y-%m-%d"));
}

}  // namespace

TEST(ProfileContainerFile, EachFamilyReducesTheDescriptionToItsParameters) {
  CVtcParameterFile vtc;
  ASSERT_TRUE(LoadDataFile(vtc, "vantra_like.xdd"));
  EXPECT_EQ(StoreBytes(vtc), ReadFile(DataFile("vantra_like.reduced.vtc")));
  // Without its filter a brcf file keeps what the flags keep.
  CBrcfParameterFile brcf;
  ASSERT_TRUE(LoadDataFile(brcf, "brontal_like.xdd"));
  const std::string brontal = StoreBytes(brcf);
  EXPECT_EQ(brontal, ReadFile(DataFile("brontal_like.reduced.brcf")));
  // The filter takes out what it does not name; the flags still decide about the rest.
  struct Case {
    const char* name;
    CParameterFile* file;
    std::optional<CParameterFilter> filter;
    std::vector<const char*> kept;
  };
  CBrafParameterFile braf;
  CParameterDictionaryParameterFile dictionaryFile;
  CParameterDictionaryParameterFile unfiltered;
  CBrcfParameterFile emptyFilter;
  const Case cases[] = {
      {"braf with a filter", &braf, FilterOf({u"P_Speed", u"P_Temporary", u"P_Brake"}), {"P_Speed", "P_Brake"}},
      {"dictionary file with a filter", &dictionaryFile, FilterOf({u"P_Axis"}), {"P_Axis"}},
      {"dictionary file without a filter", &unfiltered, std::nullopt, {}},
      {"an empty filter", &emptyFilter, CParameterFilter(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& file = static_cast<CFlagsParameterFile&>(*c.file);
    if (c.filter) file.SetFilter(*c.filter);
    ASSERT_TRUE(LoadDataFile(file, "brontal_like.xdd"));
    const std::string text = StoreBytes(file);
    std::vector<const char*> kept;
    for (const char* id :
         {"P_Speed", "P_Temporary", "P_Unmarked", "P_NoFlags", "P_UnknownFlags", "P_Brake", "P_Axis"}) {
      if (text.find(std::string("uniqueID=\"") + id + "\"") != std::string::npos) kept.push_back(id);
    }
    EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end()),
              std::vector<std::string>(c.kept.begin(), c.kept.end()));
    // The comment after a kept parameter stays with it.
    EXPECT_EQ(text.find("kept with the speed") != std::string::npos,
              std::find(kept.begin(), kept.end(), std::string("P_Speed")) != kept.end());
    EXPECT_EQ(text.find("removed with the temporary"), std::string::npos);
  }
  // A description without a template list keeps nothing in the flags family.
  std::string noTemplates = ReadFile(DataFile("brontal_like.xdd"));
  noTemplates.replace(noTemplates.find("<templateList>"),
                      noTemplates.find("</templateList>") + 15 - noTemplates.find("<templateList>"), "");
  CBrcfParameterFile bare;
  ASSERT_TRUE(LoadBytes(bare, noTemplates));
  EXPECT_EQ(StoreBytes(bare).find("<parameter "), std::string::npos);
  // A file that starts with a byte-order mark loads alike; none is ever stored.
  CVtcParameterFile marked;
  ASSERT_TRUE(LoadBytes(marked, "\xEF\xBB\xBF" + ReadFile(DataFile("vantra_like.xdd"))));
  EXPECT_EQ(StoreBytes(marked), ReadFile(DataFile("vantra_like.reduced.vtc")));
}

// A description that gives a section the files leave out twice loses both copies: the file stored loads again
// to the same bytes.
TEST(ProfileContainerFile, ASectionGivenTwiceIsLeftOutWhole) {
  const auto twice = [](std::string text, const std::string& element) {
    const std::size_t start = text.find("<" + element);
    const std::string closing = "</" + element + ">";
    std::size_t end = text.find(closing, start);
    end = end == std::string::npos ? text.find("/>", start) + 2 : end + closing.size();
    text.insert(end, text.substr(start, end - start));
    return text;
  };
  CVtcParameterFile vtc;
  CBrcfParameterFile brcf;
  const struct {
    const char* name;
    CParameterFile* file;
    const char* description;
  } cases[] = {{"vtc", &vtc, "vantra_like.xdd"}, {"brcf", &brcf, "brontal_like.xdd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = ReadFile(DataFile(c.description));
    for (const char* element : {"SecurityCode", "DeviceManager", "DeviceHardware"}) text = twice(text, element);
    ASSERT_TRUE(LoadBytes(*c.file, text));
    const std::string stored = StoreBytes(*c.file);
    for (const char* element : {"<SecurityCode", "<DeviceManager", "<DeviceHardware"})
      EXPECT_EQ(stored.find(element), std::string::npos) << element;
    ASSERT_TRUE(LoadBytes(*c.file, stored));
    EXPECT_EQ(StoreBytes(*c.file), stored);
  }
}

TEST(ProfileContainerFile, TheHeaderCarriesCreatorNameAndDate) {
  CVtcParameterFile file;
  ASSERT_TRUE(LoadDataFile(file, "vantra_like.xdd"));
  CEddFileInfo info;
  ASSERT_TRUE(file.ReadFileHeader(info));
  EXPECT_EQ(Narrow(info.FileCreator), "Description Author");
  EXPECT_EQ(Narrow(info.FileName), "vantra_like.xdd");
  EXPECT_EQ(Date(info.CreationTime), "2012-03-05");
  // Written twice: one set of attributes with the last values.
  info.FileName = u"export.vtc";
  ASSERT_TRUE(file.WriteFileHeader(info));
  info.FileCreator = u"Exporter";
  ASSERT_TRUE(file.WriteFileHeader(info));
  const std::string text = StoreBytes(file);
  EXPECT_NE(text.find("<ProfileBody fileCreator=\"Exporter\" fileName=\"export.vtc\" fileCreationDate=\"05.03.2012\">"),
            std::string::npos);
  // Dates: a day beyond its month rolls over; anything unreadable becomes today.
  const std::string today = Date(korvel::exchange::CurrentTime());
  struct Case {
    const char* attribute;
    std::string date;
  };
  const Case cases[] = {{" fileCreationDate=\"31.02.2010\"", "2010-03-03"}, {" fileCreationDate=\"1.1.1800\"", today},
                        {" fileCreationDate=\"2010-01-01\"", today},        {" fileCreationDate=\"\"", today},
                        {" fileCreationDate=\"5.13.2010\"", today},         {"", today}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    CVtcParameterFile dated;
    ASSERT_TRUE(LoadBytes(dated, std::string("<ProfileContainer><Profile><ProfileBody") + c.attribute +
                                     "/></Profile></ProfileContainer>"));
    CEddFileInfo read;
    ASSERT_TRUE(dated.ReadFileHeader(read));
    EXPECT_EQ(Date(read.CreationTime), c.date);
  }
  CVtcParameterFile bodiless;
  ASSERT_TRUE(LoadBytes(bodiless, "<ProfileContainer><Profile/></ProfileContainer>"));
  EXPECT_FALSE(bodiless.ReadFileHeader(info));
  EXPECT_FALSE(bodiless.WriteFileHeader(info));
}

TEST(ProfileContainerFile, ReadsTheLoadedDocumentIntoALinkedDictionary) {
  CParameterExportImportReportHandling report;
  CVtcParameterFile vtc;
  vtc.SetReportHandling(&report);
  vtc.SetLabelLanguage(u"en");
  ASSERT_TRUE(LoadDataFile(vtc, "vantra_like.xdd"));
  CParameterDictionary dictionary;
  ASSERT_TRUE(vtc.GetDictionary(dictionary, false));
  // Subindexes 0 and 1 of one index become one structured entry; 1 and 0 stay two plain entries. The
  // enumeration's label in the actual value becomes its value; without an actual value the value is 0.
  EXPECT_EQ(Entries(dictionary),
            "0x3000 structured, 2 members\n"
            "0x2000/0 'Current limit' persistent=1 access=4 value=0\n"
            "0x3000/0 'Window' persistent=1 access=2 value=0\n"
            "0x3000/1 'Window width' persistent=1 access=4 value=0\n"
            "0x3100/1 'Offset one' persistent=1 access=4 value=0\n"
            "0x3100/0 'Offset zero' persistent=1 access=4 value=0\n"
            "0x6060/0 'Mode' persistent=1 access=4 value=3\n"
            "0x4150/0 'Position window' persistent=1 access=4 value=0 0\n"
            "0x4160/0 'Bytes' persistent=1 access=4 value=0 0 0 0\n"
            "0x4170/0 'Inline before reference' persistent=1 access=4 value=0\n"
            "0x4180/0 'Flags instead of access' persistent=1 access=0 value=0\n"
            "0x4200/1 'Gain' persistent=1 access=4 value=0\n"
            "0x5000/0 'Name' persistent=1 access=4 value=0\n");
  // The parameter that could not be read is left out and named in the report.
  EXPECT_EQ(ObjectErrors(report),
            (std::vector<std::string>{"kind 4 0xFFFF/0xFF 'P_NoIndex' '' Failed Reading Parameter"}));
  EXPECT_EQ(dictionary.FindEntry(0x4180, 0)->GetFlagsId(), u"F_Access");

  // The flags family links its flags: the backup mark becomes the persistent mark, the access follows.
  CBrcfParameterFile brcf;
  brcf.SetLabelLanguage(u"en");
  ASSERT_TRUE(LoadDataFile(brcf, "brontal_like.xdd"));
  ASSERT_TRUE(brcf.ReadDictionary(dictionary));
  EXPECT_EQ(Entries(dictionary),
            "0x2000/0 'Speed' persistent=1 access=4 value=0x00000000\n"
            "0x2005/0 'Brake' persistent=1 access=2 value=1\n"
            "0x2006/0 'Axis' persistent=1 access=4 value=0\n");
  // A type reference that no type answers fails the reading and leaves the dictionary as it was.
  std::string broken = ReadFile(DataFile("brontal_like.xdd"));
  broken.replace(broken.find("uniqueIDRef=\"T_Brake\""), 21, "uniqueIDRef=\"T_Gone\"");
  CBrcfParameterFile unlinked;
  ASSERT_TRUE(LoadBytes(unlinked, broken));
  EXPECT_FALSE(unlinked.ReadDictionary(dictionary));
  EXPECT_EQ(dictionary.GetCount(), 3);
  // A flags-family parameter without its flags reference is left out; a template missing from the list
  // fails the linking.
  std::string unreferenced = ReadFile(DataFile("brontal_like.xdd"));
  unreferenced.replace(unreferenced.find("<flagsIDRef uniqueIDRef=\"F_Backup\"/>"), 36, "");
  CBrcfParameterFile withoutFlags;
  withoutFlags.SetFilter(FilterOf({u"P_Speed", u"P_Axis"}));
  ASSERT_TRUE(LoadDataFile(withoutFlags, "brontal_like.xdd"));
  CParameterDictionary filtered;
  ASSERT_TRUE(withoutFlags.ReadDictionary(filtered));
  EXPECT_EQ(filtered.GetCount(), 2);
  EXPECT_TRUE(withoutFlags.GetFilter(filtered));
  EXPECT_FALSE(filtered.GetFilter().PassesAll());
  CBrcfParameterFile noFilter;
  EXPECT_FALSE(noFilter.GetFilter(filtered));
  // Nothing to read without a document or without its application process.
  CVtcParameterFile empty;
  EXPECT_FALSE(empty.GetDictionary(dictionary, false));
  EXPECT_FALSE(empty.GetDictionary(dictionary, true));
  CVtcParameterFile processless;
  ASSERT_TRUE(LoadBytes(processless, "<ProfileContainer><Profile><ProfileBody/></Profile></ProfileContainer>"));
  EXPECT_FALSE(processless.GetDictionary(dictionary, false));
}

TEST(ProfileContainerFile, VersionsOfTheDeviceIdentity) {
  CVtcParameterFile file;
  ASSERT_TRUE(LoadDataFile(file, "vantra_like.xdd"));
  std::uint16_t words[4] = {1, 1, 1, 1};
  ASSERT_TRUE(file.ReadDeviceVersions(words[0], words[1], words[2], words[3]));
  EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{0x2100, 3, 1, 0x10}));
  // A last version without its type makes the answer 0, the values read before it stay.
  CVtcParameterFile untyped;
  ASSERT_TRUE(LoadBytes(untyped,
                        "<ProfileContainer><Profile><ProfileBody><DeviceIdentity>"
                        "<version versionType=\"SW\">0x0102</version><version>7</version>"
                        "</DeviceIdentity></ProfileBody></Profile></ProfileContainer>"));
  EXPECT_FALSE(untyped.ReadDeviceVersions(words[0], words[1], words[2], words[3]));
  EXPECT_EQ(words[0], 0x0102);
}

namespace {

// Every persistent entry of the dictionary gets a value other than its own: numbers one more (or one
// less), a fraction added to floating-point values, and every byte of other values changed.
int ChangeValues(CParameterDictionary& dictionary) {
  int changed = 0;
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    if (!entry->IsPersistent()) continue;
    int code = 0;
    entry->GetDataTypeCode(code);
    double number = 0;
    std::int64_t whole = 0;
    if (code == korvel::parameters::kTypeReal && entry->GetValueAsDouble(number)) {
      changed += entry->SetValueDouble(number + 0.375) ? 1 : 0;
    } else if (code != korvel::parameters::kTypeVisibleString && entry->GetValue(whole)) {
      changed += entry->SetValue(whole + 1) || entry->SetValue(whole - 1) ? 1 : 0;
    } else {
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (!entry->GetValueData(data, size) || size == 0) continue;
      std::vector<std::uint8_t> bytes(data, data + size);
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(b == 0 ? 'K' : b + 1);
      changed += entry->SetValueFromData(bytes.data(), size) ? 1 : 0;
    }
  }
  return changed;
}

// The values of `dictionary` written into the file loaded from `description`, stored, loaded into a new
// file of the same kind and read back: the number of persistent entries whose value came back equal and
// the number that did not.
template <class File>
std::pair<int, int> WriteAndReadBack(const std::string& description, CParameterDictionary& dictionary) {
  File file;
  file.SetLabelLanguage(u"en");
  EXPECT_TRUE(LoadBytes(file, description));
  EXPECT_TRUE(file.WriteActualValues(dictionary, nullptr));
  File reread;
  reread.SetLabelLanguage(u"en");
  EXPECT_TRUE(LoadBytes(reread, StoreBytes(file)));
  CParameterDictionary back;
  if constexpr (std::is_same_v<File, CVtcParameterFile>) {
    EXPECT_TRUE(reread.GetDictionary(back, false));
  } else {
    EXPECT_TRUE(reread.ReadDictionary(back));
  }
  std::pair<int, int> counts;
  CParameterEntryIterator written(dictionary);
  for (written.First(); !written.IsDone(); written.Next()) {
    CParameterEntry* entry = written.Current();
    if (!entry->IsPersistent()) continue;
    CParameterEntry* kept = back.FindEntry(entry->GetIndex(), entry->GetSubIndex());
    const bool equal = kept != nullptr && kept->ActualValue().HasEqualData(entry->ActualValue());
    (equal ? counts.first : counts.second) += 1;
    EXPECT_TRUE(equal) << Narrow(entry->GetUniqueId());
  }
  return counts;
}

}  // namespace

TEST(ProfileContainerFile, ValuesWrittenIntoTheReducedDescriptionReadBackEqual) {
  // The shipped simulation file as the controller's description: its dictionary (the model, read once),
  // new values for every persistent entry, written into the reduced document whose parameters carry actual
  // values already, stored and read again.
  const std::string simulation = ReadFile(SHIPPED_SIMULATION_FILE);
  CVtcParameterFile file;
  file.SetLabelLanguage(u"en");
  CMemFile stream(reinterpret_cast<const BYTE*>(simulation.data()), simulation.size());
  ASSERT_TRUE(file.ReadTemplate(nullptr, &stream, true));
  EXPECT_FALSE(file.ReadDescriptionModel(simulation));
  CParameterDictionary model;
  ASSERT_TRUE(file.GetDictionary(model, true));
  EXPECT_GT(ChangeValues(model), 10);
  const auto simulated = WriteAndReadBack<CVtcParameterFile>(simulation, model);
  EXPECT_GT(simulated.first, 10);
  EXPECT_EQ(simulated.second, 0);

  // Floating-point, string, structure and array values of the Vantra-like description, and the backup
  // parameters of the Brontal-like one.
  const std::string vantra = ReadFile(DataFile("vantra_like.xdd"));
  CVtcParameterFile like;
  like.SetLabelLanguage(u"en");
  ASSERT_TRUE(LoadBytes(like, vantra));
  CParameterDictionary dictionary;
  ASSERT_TRUE(like.GetDictionary(dictionary, false));
  ASSERT_TRUE(dictionary.FindEntry(0x4200, 1)->SetValueDouble(0.125));
  EXPECT_GT(ChangeValues(dictionary), 8);
  std::string reachable = vantra;
  const auto from = reachable.find("<parameter uniqueID=\"P_NoIndex\"");
  reachable.erase(from, reachable.find("</parameter>", from) + 12 - from);
  EXPECT_EQ(WriteAndReadBack<CVtcParameterFile>(reachable, dictionary).second, 0);
  const std::string brontal = ReadFile(DataFile("brontal_like.xdd"));
  CBrcfParameterFile brcf;
  brcf.SetLabelLanguage(u"en");
  ASSERT_TRUE(LoadBytes(brcf, brontal));
  ASSERT_TRUE(brcf.ReadDictionary(dictionary));
  EXPECT_EQ(ChangeValues(dictionary), 3);
  EXPECT_EQ(WriteAndReadBack<CBrcfParameterFile>(brontal, dictionary), std::make_pair(3, 0));
}

TEST(ProfileContainerFile, ActualValuesFindTheirParameterInAnyOrder) {
  // The description without its parameter that has no index (an element without index or subindex ends
  // every search that reaches it).
  std::string description = ReadFile(DataFile("vantra_like.xdd"));
  const auto from = description.find("<parameter uniqueID=\"P_NoIndex\"");
  description.erase(from, description.find("</parameter>", from) + 12 - from);
  CVtcParameterFile file;
  ASSERT_TRUE(LoadBytes(file, description));
  CParameterDictionary dictionary;
  ASSERT_TRUE(file.GetDictionary(dictionary, false));
  // The dictionary in reverse order of the file.
  CParameterDictionary reversed;
  for (auto it = dictionary.GetEntryList().rbegin(); it != dictionary.GetEntryList().rend(); ++it) {
    reversed.AddEntryCopy(it->get());
  }
  ASSERT_TRUE(reversed.FindEntry(0x2000, 0)->SetValue(3000));
  ASSERT_TRUE(reversed.FindEntry(0x3100, 1)->SetValue(-7));
  ASSERT_TRUE(reversed.FindEntry(0x4200, 1)->SetValueDouble(0.375));
  ASSERT_TRUE(file.WriteActualValues(reversed, nullptr));
  const std::string text = StoreBytes(file);
  EXPECT_NE(text.find("<defaultValue>2500</defaultValue>\n\t\t\t\t\t\t<actualValue>3000</actualValue>"),
            std::string::npos);
  EXPECT_NE(text.find("<defaultValue>-5</defaultValue>\n\t\t\t\t\t\t<actualValue>-7</actualValue>"), std::string::npos);
  EXPECT_NE(text.find("<defaultValue>0.125</defaultValue>\n\t\t\t\t\t\t<actualValue>0.375</actualValue>"),
            std::string::npos);
  // The enumeration's value is written as its number, the template's own actual value stays before it.
  EXPECT_NE(text.find("<actualValue>Profile velocity</actualValue>\n\t\t\t\t\t\t<actualValue>3</actualValue>"),
            std::string::npos);
  // A persistent entry without its element: "Internal Error" and 0.
  CParameterExportImportReportHandling report;
  file.SetReportHandling(&report);
  CParameterDictionary foreign;
  CParameterEntry missing;
  CParameterEntry::Description record;
  record.uniqueId = u"P_Foreign";
  record.persistentText = u"true";
  record.index = 0x7000;
  CLabels labels;
  labels.SetLabel(u"en", u"Foreign", false);
  labels.SetLanguage(u"en");
  ASSERT_TRUE(missing.InitFromDescription(labels, record));
  foreign.AddEntryCopy(&missing);
  EXPECT_FALSE(file.WriteActualValues(foreign, nullptr));
  EXPECT_EQ(ObjectErrors(report), (std::vector<std::string>{"kind 3 0x7000/0x00 'Foreign' '' Internal Error"}));
  // Stopped before the first value.
  RunningFlag stopped{FALSE};
  EXPECT_FALSE(file.WriteActualValues(dictionary, &stopped));
  // A parameter element without "subIndex" ends the search.
  CVtcParameterFile subless;
  ASSERT_TRUE(LoadBytes(subless,
                        "<ProfileContainer><Profile><ProfileBody><ApplicationProcess><parameterList>"
                        "<parameter uniqueID=\"A\" persistent=\"true\"><index>0x2000</index></parameter>"
                        "</parameterList></ApplicationProcess></ProfileBody></Profile></ProfileContainer>"));
  CParameterDictionary one;
  one.AddEntryCopy(dictionary.FindEntry(0x2000, 0));
  EXPECT_FALSE(subless.WriteActualValues(one, nullptr));
  // An empty parameter list: nothing to write.
  CVtcParameterFile listless;
  ASSERT_TRUE(LoadBytes(listless,
                        "<ProfileContainer><Profile><ProfileBody><ApplicationProcess><parameterList/>"
                        "</ApplicationProcess></ProfileBody></Profile></ProfileContainer>"));
  EXPECT_TRUE(listless.WriteActualValues(dictionary, nullptr));
}

TEST(ProfileContainerFile, EachSubIndexOfARangeGetsAParameterOfItsOwn) {
  // A parameter standing for sub-indexes 1 to 3 between two plain ones, and one with a lone lower bound: the
  // controller's description gives one entry per sub-index, and each of them gets its value written, stored
  // and read back like the plain entries around them.
  const auto parameter = [](const char* id, const char* index, const char* subIndexes, const char* type) {
    return std::string("<parameter uniqueID=\"") + id + "\" persistent=\"true\"><index>" + index + "</index>" +
           subIndexes + "<label lang=\"en\">" + id + "</label><label lang=\"de\">" + id + "-de</label>" +
           "<description lang=\"en\">about " + id + "</description><dataType><type>" + type +
           "</type></dataType><access>rw</access><defaultValue>0</defaultValue></parameter>";
  };
  const std::string description =
      "<ProfileContainer><Profile><ProfileHeader><ProfileIdentification>Ranges</ProfileIdentification>"
      "</ProfileHeader><ProfileBody><DeviceIdentity><version versionType=\"SW\">0x0102</version></DeviceIdentity>"
      "<DeviceManager><userLevelList/></DeviceManager><DeviceHardware><potentiometers/></DeviceHardware>"
      "<ApplicationProcess><dataTypeList/><parameterList>" +
      parameter("Mask", "0x2003", "<subIndex>2</subIndex>", "UNSIGNED32") +
      parameter("Offset", "0x4300", "<minSubIndex>1</minSubIndex><maxSubIndex>3</maxSubIndex>", "INTEGER16") +
      parameter("Lone", "0x4301", "<minSubIndex>5</minSubIndex>", "INTEGER8") +
      parameter("Name", "0x5000", "<subIndex>0</subIndex>", "UNSIGNED8") +
      "</parameterList></ApplicationProcess></ProfileBody></Profile></ProfileContainer>";
  CVtcParameterFile file;
  file.SetLabelLanguage(u"en");
  CMemFile stream(reinterpret_cast<const BYTE*>(description.data()), description.size());
  ASSERT_TRUE(file.ReadTemplate(nullptr, &stream, true));
  CParameterDictionary model;
  ASSERT_TRUE(file.GetDictionary(model, true));
  const std::pair<std::pair<int, int>, int> values[] = {{{0x2003, 2}, 17185}, {{0x4300, 1}, -1}, {{0x4300, 2}, 2},
                                                        {{0x4300, 3}, -300},  {{0x4301, 5}, 9},  {{0x5000, 0}, 7}};
  for (const auto& [at, value] : values) {
    CParameterEntry* entry =
        model.FindEntry(static_cast<std::uint16_t>(at.first), static_cast<std::uint8_t>(at.second));
    ASSERT_NE(entry, nullptr) << at.first << "/" << at.second;
    ASSERT_TRUE(entry->SetValue(value));
  }
  CParameterExportImportReportHandling report;
  file.SetReportHandling(&report);
  ASSERT_TRUE(file.WriteActualValues(model, nullptr));
  EXPECT_TRUE(ObjectErrors(report).empty());
  const std::string stored = StoreBytes(file);
  // The sub-indexes carry the ids and labels the description's entries have; no bound is left.
  for (const char* part :
       {"uniqueID=\"Offset\"", "uniqueID=\"Offset_1\"", "uniqueID=\"Offset_2\"",
        "<label lang=\"de\">Offset-de [2]</label>", "<description lang=\"en\">about Offset</description>",
        "<index>0x4300</index>\n\t\t\t\t\t\t<subIndex>3</subIndex>"}) {
    EXPECT_NE(stored.find(part), std::string::npos) << part << "\n" << stored;
  }
  EXPECT_EQ(stored.find("SubIndex>"), std::string::npos) << stored;

  CVtcParameterFile reread;
  reread.SetLabelLanguage(u"en");
  ASSERT_TRUE(LoadBytes(reread, stored));
  CParameterDictionary back;
  ASSERT_TRUE(reread.GetDictionary(back, false));
  EXPECT_EQ(Entries(back),
            "0x2003/2 'Mask' persistent=1 access=4 value=17185\n"
            "0x4300/1 'Offset [0]' persistent=1 access=4 value=-1\n"
            "0x4300/2 'Offset [1]' persistent=1 access=4 value=2\n"
            "0x4300/3 'Offset [2]' persistent=1 access=4 value=-300\n"
            "0x4301/5 'Lone' persistent=1 access=4 value=9\n"
            "0x5000/0 'Name' persistent=1 access=4 value=7\n");

  // A range with its bounds the wrong way round stands for no parameter: it goes, and the search for the
  // entries around it passes where it stood.
  std::string reversed = description;
  reversed.replace(reversed.find("<maxSubIndex>3"), 14, "<maxSubIndex>0");
  CVtcParameterFile empty;
  ASSERT_TRUE(LoadBytes(empty, reversed));
  CParameterDictionary around;
  around.AddEntryCopy(model.FindEntry(0x5000, 0));
  around.AddEntryCopy(model.FindEntry(0x2003, 2));
  EXPECT_TRUE(empty.WriteActualValues(around, nullptr));
  EXPECT_EQ(StoreBytes(empty).find("0x4300"), std::string::npos);
}

TEST(ProfileContainerFile, ATextBesideACommentOrAnInstructionIsStoredAndReadBack) {
  // A parameter's data type with markup beside its text: the stored file keeps the text where it stood, and
  // the file read back has every parameter the description has.
  struct Kind {
    const char* name;
    std::function<std::unique_ptr<CProfileContainerParameterFile>()> make;
    const char* description;
    const char* type;
  };
  const auto count = [](CProfileContainerParameterFile& file) {
    CParameterDictionary dictionary;
    const bool read = IsKindOfClassText(file.GetClassText(), u"CVtcParameterFile")
                          ? static_cast<CVtcParameterFile&>(file).GetDictionary(dictionary, false)
                          : static_cast<CFlagsParameterFile&>(file).ReadDictionary(dictionary);
    return read ? dictionary.GetCount() : -1;
  };
  const Kind kinds[] = {
      {"vtc", [] { return std::make_unique<CVtcParameterFile>(); }, "vantra_inputs.xdd", "INTEGER16"},
      {"brcf", [] { return std::make_unique<CBrcfParameterFile>(); }, "brontal_like.xdd", "INTEGER32"},
      {"braf", [] { return std::make_unique<CBrafParameterFile>(); }, "brontal_like.xdd", "INTEGER32"},
  };
  for (const Kind& kind : kinds) {
    for (const char* markup : {"<!-- four bytes -->", "<?unit bytes?>", "<!---->"}) {
      SCOPED_TRACE(std::string(kind.name) + " " + markup);
      const std::string description = ReadFile(DataFile(kind.description));
      auto plain = kind.make();
      ASSERT_TRUE(LoadBytes(*plain, description));
      const int parameters = count(*plain);
      ASSERT_GT(parameters, 0);
      const std::string type = std::string("<type>") + kind.type;
      std::string marked = description;
      marked.insert(marked.find(type) + type.size(), markup);
      auto file = kind.make();
      ASSERT_TRUE(LoadBytes(*file, marked));
      const std::string stored = StoreBytes(*file);
      EXPECT_NE(stored.find(type + markup + "</type>"), std::string::npos);
      auto reread = kind.make();
      ASSERT_TRUE(LoadBytes(*reread, stored));
      EXPECT_EQ(count(*reread), parameters);
      EXPECT_EQ(StoreBytes(*reread), stored);
    }
  }
}

// The application process gives each of its lists once: with one given twice only the first would be read
// and the file written back other than it was read, so such a file is refused, whatever the list.
TEST(ProfileContainerFile, AnApplicationProcessGivingOneOfItsListsTwiceIsRefused) {
  const std::string description = ReadFile(DataFile("vantra_inputs.xdd"));
  for (const char* list : {"<dataTypeList/>", "<templateList/>", "<parameterList/>"}) {
    SCOPED_TRACE(list);
    std::string twice = description;
    twice.insert(twice.find("</ApplicationProcess>"), list);
    CVtcParameterFile file;
    EXPECT_EQ(LoadFailure(file, twice), "Failed Parsing File");
  }
  CVtcParameterFile file;
  EXPECT_TRUE(LoadBytes(file, description));
}

TEST(ProfileContainerFile, ADocumentWithAZeroByteInItsMarkupIsRefused) {
  // An instruction whose data follows its target after a "?" and a reference to character 0: the parser
  // makes a zero byte of them, which no stored file could keep.
  const std::string description = ReadFile(DataFile("vantra_inputs.xdd"));
  for (const char* markup : {"<?x-y?data?>", "<!-- -->&#0;", "&#x0;"}) {
    SCOPED_TRACE(markup);
    std::string marked = description;
    marked.insert(marked.find("<type>INTEGER16") + 6, markup);
    CVtcParameterFile file;
    EXPECT_EQ(LoadFailure(file, marked), "Failed Parsing File");
  }
}
