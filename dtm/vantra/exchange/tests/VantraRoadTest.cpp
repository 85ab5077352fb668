// The Vantra and Brontal road through the manager over the strict fake controller: the family catalog,
// the vtc export and import with the digital input check, the Brontal processes, runs without their
// preconditions, and failures at every command of an import.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "ExchangeRoadSupport.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ProfileContainerProcesses.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterFilter.h"
#include "testing/exchange/FakeCommunicationModel.h"
#include "testing/support/FastClock.h"

using namespace korvel::testing;
using korvel::common::ScriptedMessagePresenter;

namespace {

constexpr WORD kSoftware = 0x2100;
constexpr WORD kHardware = 0x0003;
constexpr WORD kApplication = 0x0001;
constexpr WORD kApplicationVersion = 0x0010;

std::vector<std::uint8_t> Le(std::uint32_t value, int size) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

std::string Text(const CStdStr<WCHAR>& text) { return Narrow(text); }

// The user-interface side the manager asks, scripted.
class FakeDialogs : public IExportImportDialogs {
 public:
  bool RunCommentDialog(bool editable, CStdStr<WCHAR>& createdBy, CStdStr<WCHAR>& description) override {
    commentEditable = editable;
    if (!confirmComment) return false;
    createdBy = u"Tester";
    description = u"Two lines";
    return true;
  }
  bool RunProgressDialog(CParameterExportImportManager& manager, ProcessKind kind, const CStdStr<WCHAR>& path,
                         const CStdStr<WCHAR>&, bool showMessages) override {
    ++progressRuns;
    const int started =
        kind == ProcessKind::Export ? manager.StartExport(path, showMessages) : manager.StartImport(path, showMessages);
    int result = 0;
    return started != 0 && manager.WaitForResult(result) != 0 && result == 1;
  }
  bool ChooseFile(bool save, const CStdStr<WCHAR>& filter, const CStdStr<WCHAR>& title,
                  const CStdStr<WCHAR>& defaultExtension, const CStdStr<WCHAR>& folder, CStdStr<WCHAR>& path) override {
    lastSave = save;
    lastFilter = filter;
    lastTitle = title;
    lastExtension = defaultExtension;
    lastFolder = folder;
    if (choice.empty()) return false;
    path = choice;
    return true;
  }

  bool confirmComment = true;
  bool commentEditable = false;
  int progressRuns = 0;
  CStdStr<WCHAR> choice;
  bool lastSave = false;
  CStdStr<WCHAR> lastFilter;
  CStdStr<WCHAR> lastTitle;
  CStdStr<WCHAR> lastExtension;
  CStdStr<WCHAR> lastFolder;
};

// A manager set up as the callers do, for the Vantra family over the fake controller.
class VantraRoad : public ExchangeRoad {
 protected:
  VantraRoad() {
    const WORD versions[4] = {kSoftware, kHardware, kApplication, kApplicationVersion};
    std::memcpy(model.Controller().versions, versions, sizeof versions);
    LoadController();
    adjustment.Serve(1, {kSoftware, kHardware, kApplication, kApplicationVersion},
                     ReadFile(DataFile("vantra_inputs.xdd")));
    manager.SetOption(0);
    manager.SetLabel(u"en");
    manager.SetReportKind(1);
    SetFamily(u"VANTRA");
    manager.SetContext(&adjustment);
    manager.SetDeviceOption(&model);
    manager.SetDialogs(&dialogs);
  }

  void SetFamily(const char16_t* family) { ASSERT_TRUE(UseFamily(family)); }

  void LoadController() {
    model.SetObject(0x2100, 0, Le(10000, 2));  // above its limit of 4000
    model.SetObject(0x2101, 0, Le(0xFFFB, 2));
    model.SetObject(0x2001, 0, Le(0, 2));
    model.SetObject(0x4120, 0, Le(0, 4));
    model.SetObject(0x4121, 0, Le(0, 4));
    model.SetObject(0x4122, 2, Le(1, 2));
    model.SetObject(0x3012, 0, {0});
    model.SetObject(0x2000, 0, {0});
    model.SetObject(0x2003, 1, {0});
  }

  std::vector<std::string> Messages() {
    std::vector<std::uint32_t> ids;
    manager.GetProcessMessageIds(ids);
    std::vector<std::string> texts;
    for (std::uint32_t id : ids) {
      CStdStr<WCHAR> text;
      bool isError = false;
      manager.GetProcessMessage(id, text, isError);
      texts.push_back((isError ? "error: " : "") + Text(text));
    }
    return texts;
  }

  std::thread::id uiThread = std::this_thread::get_id();
  FakeDialogs dialogs;
};

// The manager and its device made while a manual clock is the process's clock: nothing of the road may
// wait for that clock's time to pass.
class ManualProcessClock {
 protected:
  korvel::system::ManualClock clock;
  ProcessClockScope scope{clock};
};
class VantraRoadOnAManualClock : public ManualProcessClock, public VantraRoad {};

}  // namespace

// ---- the family catalog --------------------------------------------------------------------------------

TEST(FamilyCatalog, EachFamilyHasItsDeviceProcessesAndFiles) {
  struct Row {
    const char16_t* family;
    const char* device;
    std::vector<std::string> exportEndings;
    std::vector<std::string> importEndings;
    std::vector<std::string> fileEndings;
  };
  const Row rows[] = {
      {u"VANTRA", "-CVantraParameterDevice-CParameterDevice-", {"vtc"}, {"vtc"}, {"vtc"}},
      {u"vantra", "-CVantraParameterDevice-CParameterDevice-", {"vtc"}, {"vtc"}, {"vtc"}},
      {u"BRONTAL",
       "-CBrontalParameterDevice-CParameterDevice-",
       {"", "brcf", "braf"},
       {"", "brcf", "braf"},
       {"", "brcf", "braf"}},
      {u"Brontal",
       "-CBrontalParameterDevice-CParameterDevice-",
       {"", "brcf", "braf"},
       {"", "brcf", "braf"},
       {"", "brcf", "braf"}},
      {u"LIRAK2",
       "-CLirak2ParameterDevice-CCANopenParameterDevice-CParameterDevice-",
       {"dcf"},
       {"dcf", "lrp"},
       {"xdc", "dcf", "lrp"}},
      {u"LIRAK3",
       "-CLirak3ParameterDevice-CCANopenParameterDevice-CParameterDevice-",
       {"xdc", "dcf"},
       {"xdc", "dcf"},
       {"xdc", "dcf", "lrp"}},
      {u"LIRAK2 P",
       "-CTovix2ParameterDevice-CCANopenParameterDevice-CParameterDevice-",
       {"xdc"},
       {"xdc"},
       {"xdc", "dcf", "lrp"}},
      {u"Unknown family", "-CCANopenParameterDevice-CParameterDevice-", {"dcf"}, {"dcf", "lrp"}, {"xdc", "dcf", "lrp"}},
      {u"", "-CCANopenParameterDevice-CParameterDevice-", {"dcf"}, {"dcf", "lrp"}, {"xdc", "dcf", "lrp"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.family));
    CParameterExportImportFactory factory;
    ASSERT_TRUE(factory.SetDeviceFamily(row.family));
    EXPECT_EQ(Narrow(factory.GetParameterDevice()->GetClassText()), row.device);
    std::vector<CStdStr<WCHAR>> descriptions;
    std::vector<CStdStr<WCHAR>> endings;
    auto narrowed = [](const std::vector<CStdStr<WCHAR>>& list) {
      std::vector<std::string> out;
      for (const auto& e : list) out.push_back(Narrow(e));
      return out;
    };
    factory.GetExportFormats(descriptions, endings);
    EXPECT_EQ(narrowed(endings), row.exportEndings);
    factory.GetImportFormats(descriptions, endings);
    EXPECT_EQ(narrowed(endings), row.importEndings);
    std::vector<std::string> files;
    for (const auto& file : factory.GetFiles()) files.push_back(Narrow(file->GetFileEnding()));
    EXPECT_EQ(files, row.fileEndings);
    for (CParameterProcessBase* process : factory.GetAllProcesses()) EXPECT_EQ(process->GetFactory(), &factory);
  }
}

TEST(FamilyCatalog, PathsSelectTheProcessOfTheirEnding) {
  struct Row {
    const char16_t* family;
    const char16_t* path;
    const char* exportClass;  // empty: nothing selected
  };
  const Row rows[] = {
      {u"VANTRA", u"C:\\data\\params.vtc", "-CVtcParameterExport-"},
      {u"VANTRA", u"/data/params.VTC", "-CVtcParameterExport-"},
      {u"VANTRA", u"/data/params.xml", ""},
      {u"VANTRA", u"/data/params", ""},
      {u"VANTRA", u"/data/params.vtcx5", ""},
      {u"BRONTAL", u"C:\\p.brcf", "-CBrcfParameterExport-"},
      {u"BRONTAL", u"C:\\p.BRAF", "-CBrafParameterExport-"},
      {u"BRONTAL", u"C:\\p.xml", ""},
      {u"BRONTAL", u"C:\\p.", ""},
      {u"LIRAK2 P", u"C:\\p.vtc", ""},
      {u"LIRAK2", u"C:\\p.DCF", "-CDcfParameterExport-"},
      {u"LIRAK2 P", u"C:\\p.DCF", ""},
      {u"LIRAK", u"C:\\p.lrp", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.family) + " " + Narrow(row.path));
    CParameterExportImportFactory factory;
    ASSERT_TRUE(factory.SetDeviceFamily(row.family));
    const bool selected = factory.SelectExport(row.path) != 0;
    EXPECT_EQ(selected, std::strlen(row.exportClass) != 0);
    if (selected) {
      EXPECT_NE(Narrow(factory.GetCurrentExport()->GetClassText()).find(row.exportClass), std::string::npos);
      EXPECT_EQ(factory.GetCurrentProcess(), factory.GetCurrentExport());
    } else {
      EXPECT_EQ(factory.GetCurrentProcess(), nullptr);
    }
  }
  const std::pair<const char16_t*, const char*> endings[] = {
      {u"C:\\params.dcf", "dcf"}, {u"a.brcf", "brcf"}, {u"abc", ""},       {u".dcf", "dcf"}, {u"x.dc", ""},
      {u"x.abcde", ""},           {u"x.d.cf", ""},     {u"dir.x/file", ""}};
  for (const auto& [path, ending] : endings) {
    EXPECT_EQ(Narrow(CParameterExportImportFactory::FileEnding(path)), ending) << Narrow(path);
  }
}

TEST(FamilyCatalog, RestoreSelectionStatesAndFileClasses) {
  CParameterExportImportFactory factory;
  ASSERT_TRUE(factory.SetDeviceFamily(u"BRONTAL"));
  // Without a current import the first import of the list (the dictionary import) is the restore import.
  ASSERT_TRUE(factory.SelectRestoreImport());
  EXPECT_NE(Narrow(factory.GetCurrentImport()->GetClassText()).find("-CParameterDictionaryParameterImport-"),
            std::string::npos);
  // With the braf import current, the braf import.
  ASSERT_TRUE(factory.SelectImport(u"x.braf"));
  ASSERT_TRUE(factory.SelectRestoreImport());
  EXPECT_NE(Narrow(factory.GetCurrentImport()->GetClassText()).find("-CBrafParameterImport-"), std::string::npos);
  // States: with no process current the factory's own; with one, every current process takes it.
  factory.SelectExport(u"x.none");
  factory.SetAllStates(IPEI_STOPPED);
  std::int32_t state = 0;
  factory.GetCurrentState(state);
  EXPECT_EQ(state, IPEI_STOPPED);
  factory.SelectExport(u"x.brcf");
  factory.SetAllStates(IPEI_ERROR);
  factory.GetCurrentState(state);
  EXPECT_EQ(state, IPEI_ERROR);
  // File classes by the last three characters of a name.
  CParameterFile* file = nullptr;
  EXPECT_FALSE(factory.FindFileClass(u"Dummy.brcf", file));
  CParameterExportImportFactory vantra;
  vantra.SetDeviceFamily(u"VANTRA");
  ASSERT_TRUE(vantra.FindFileClass(u"Dummy.VTC", file));
  EXPECT_EQ(Narrow(file->GetDescription()), "Vantra Device Configuration");
  EXPECT_FALSE(vantra.FindFileClass(u"tc", file));
}

// ---- the manager's file dialogs and filters --------------------------------------------------------

TEST_F(VantraRoad, FiltersKeepTheirRulesAndTheSaveDialogCompletesTheEndingOnce) {
  CStdStr<WCHAR> filter;
  CStdStr<WCHAR> extension;
  ASSERT_TRUE(manager.BuildFilter({u"Vantra Device Configuration"}, {u"vtc"}, true, filter, extension));
  EXPECT_EQ(filter, CStdStr<WCHAR>(u"Vantra Device Configuration (*.vtc)\0*.vtc\0\0", 43));
  EXPECT_EQ(extension, CStdStr<WCHAR>(u"vtc"));
  // Lists of different lengths, and (ASCII only) four-character and empty endings, admit nothing.
  EXPECT_FALSE(manager.BuildFilter({u"a", u"b"}, {u"vtc"}, false, filter, extension));
  SetFamily(u"BRONTAL");
  EXPECT_FALSE(
      manager.BuildFilter({u"dictionary", u"brcf", u"braf"}, {u"", u"brcf", u"braf"}, true, filter, extension));
  ASSERT_TRUE(manager.BuildFilter({u"dictionary", u"brcf"}, {u"", u"brcf"}, false, filter, extension));
  EXPECT_EQ(extension, CStdStr<WCHAR>());
  // An entry that would not fit 400 characters is left out; the ones after it still count.
  const CStdStr<WCHAR> longText(380, u'x');
  ASSERT_TRUE(manager.BuildFilter({u"first", longText, u"third"}, {u"aaa", u"bbb", u"ccc"}, false, filter, extension));
  EXPECT_EQ(filter, CStdStr<WCHAR>(u"first (*.aaa)\0*.aaa\0third (*.ccc)\0*.ccc\0\0", 41));
  EXPECT_LE(filter.size(), 400u);

  SetFamily(u"VANTRA");
  char* previous = getcwd(nullptr, 0);
  struct Row {
    std::string chosen;
    std::string expected;
  };
  const Row rows[] = {{folder.File("params"), folder.File("params.vtc")},
                      {folder.File("params.vtc"), folder.File("params.vtc")},
                      {folder.File("my.txt"), folder.File("my.txt")}};
  for (const Row& row : rows) {
    dialogs.choice = Wide(row.chosen);
    CStdStr<WCHAR> path;
    ASSERT_TRUE(manager.SelectExportParameterFile(path, u"", false));
    EXPECT_EQ(Narrow(path), row.expected);
    EXPECT_EQ(Narrow(dialogs.lastExtension), "vtc");
    CStdStr<WCHAR> directory;
    ASSERT_TRUE(manager.GetParameterDirectory(directory));
    EXPECT_EQ(Narrow(directory), folder.Path());
    char* now = getcwd(nullptr, 0);
    EXPECT_EQ(std::filesystem::canonical(now), std::filesystem::canonical(folder.Path()));
    std::free(now);
  }
  // The open dialog: no default extension, no completion; a cancel keeps the path.
  dialogs.choice = Wide(folder.File("params"));
  CStdStr<WCHAR> path;
  ASSERT_TRUE(manager.SelectImportParameterFile(path, u"Open", false));
  EXPECT_EQ(Narrow(path), folder.File("params"));
  EXPECT_FALSE(dialogs.lastSave);
  EXPECT_EQ(Narrow(dialogs.lastExtension), "");
  dialogs.choice.clear();
  path = u"kept";
  EXPECT_FALSE(manager.SelectImportParameterFile(path, u"", false));
  EXPECT_EQ(Narrow(path), "kept");
  // A path without an ending of three characters is a folder.
  manager.SetParameterDirectory(Wide(folder.Path()));
  CStdStr<WCHAR> directory;
  manager.GetParameterDirectory(directory);
  EXPECT_EQ(Narrow(directory), folder.Path());
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
}

// ---- the vtc road ------------------------------------------------------------------------------------

TEST_F(VantraRoad, ExportTwiceThenImportBringsTheValuesBack) {
  const std::string path = folder.File("params.vtc");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RecordingCallback callback;
    ASSERT_EQ(Run(true, path, &callback), IPEI_SUCCEEDED) << [&] {
      CStdStr<WCHAR> text;
      manager.GetReportHandling()->BuildPlainText(text);
      return Narrow(text);
    }();
    EXPECT_EQ(callback.Notices().front(), (Notice{Notice::Start}));
    EXPECT_EQ(callback.Notices().back(), (Notice{Notice::End, 1, 0}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Parameters exported"}));
  }
  const std::string file = ReadFile(path);
  // The value above its limit is written as the limit; the status is not persistent.
  EXPECT_NE(file.find("<actualValue>4000</actualValue>"), std::string::npos);
  EXPECT_NE(file.find("<actualValue>-5</actualValue>"), std::string::npos);
  EXPECT_EQ(file.find("P_Status"), std::string::npos);
  EXPECT_NE(file.find("fileName=\"params.vtc\""), std::string::npos);

  // The controller changes; the import brings the file's values back and stores them once.
  model.SetObject(0x2100, 0, Le(7, 2));
  model.SetObject(0x2101, 0, Le(9, 2));
  model.SetObject(0x4122, 2, Le(3, 2));
  model.ClearLog();
  ASSERT_EQ(Run(false, path), IPEI_SUCCEEDED);
  EXPECT_EQ(*model.Value(0x2100, 0), Le(4000, 2));
  EXPECT_EQ(*model.Value(0x2101, 0), Le(0xFFFB, 2));
  EXPECT_EQ(*model.Value(0x4122, 2), Le(1, 2));
  EXPECT_EQ(model.Controller().stores, 1);
  EXPECT_EQ(model.Controller().restores, 1);
  // The enable object goes out as 0 before the check and again after the restore, then with the file's
  // value among the others.
  std::vector<std::string> enableWrites;
  for (const std::string& write : model.Writes()) {
    if (write.rfind("0x4122/0x02", 0) == 0 || write.rfind("0x2000", 0) == 0) enableWrites.push_back(write);
  }
  EXPECT_EQ(enableWrites, (std::vector<std::string>{"0x4122/0x02=0000", "0x2000/0x00=00", "0x2000/0x00=08",
                                                    "0x4122/0x02=0000", "0x4122/0x02=0100"}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Parameters imported"}));
}

TEST_F(VantraRoad, AParameterWhoseTextStandsBesideMarkupComesBackThroughExportAndImport) {
  // The description of the controller's firmware has a comment or an instruction in the offset's data type.
  const std::string description = ReadFile(DataFile("vantra_inputs.xdd"));
  const std::string type = "<type>INTEGER16";
  for (const char* markup : {"<!-- two bytes -->", "<?unit bytes?>"}) {
    SCOPED_TRACE(markup);
    std::string marked = description;
    marked.insert(marked.find(type) + type.size(), markup);
    adjustment.Serve(1, {kSoftware, kHardware, kApplication, kApplicationVersion}, marked);
    const std::string path = folder.File("marked.vtc");
    model.SetObject(0x2101, 0, Le(0xFFFB, 2));
    ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED) << Report();
    EXPECT_NE(ReadFile(path).find(type + markup + "</type>"), std::string::npos);
    model.SetObject(0x2101, 0, Le(9, 2));
    ASSERT_EQ(Run(false, path), IPEI_SUCCEEDED) << Report();
    EXPECT_EQ(*model.Value(0x2101, 0), Le(0xFFFB, 2));
    EXPECT_EQ(Report().find("Failed Reading Parameter"), std::string::npos) << Report();
  }
}

TEST_F(VantraRoad, ADescriptionWhoseMarkupNoFileCouldKeepIsRefusedAtTheExport) {
  // An instruction whose data follows its target after a "?": the export refuses the description instead
  // of storing a file that ends at the zero byte the parser made of it.
  std::string marked = ReadFile(DataFile("vantra_inputs.xdd"));
  marked.insert(marked.find("<type>INTEGER16") + 6, "<?x-y?data?>");
  adjustment.Serve(1, {kSoftware, kHardware, kApplication, kApplicationVersion}, marked);
  const std::string path = folder.File("refused.vtc");
  EXPECT_EQ(Run(true, path), IPEI_ERROR);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_NE(manager.GetReportHandling()->GetFileError(), nullptr);
  EXPECT_EQ(Narrow(manager.GetReportHandling()->GetFileError()->description), "Failed Parsing File");
}

TEST_F(VantraRoad, DigitalInputsThatWouldEnableTheDriveAreAskedAbout) {
  const std::string path = folder.File("inputs.vtc");
  // Inputs 1 and 3 have the functionality codes 1 and 2, input 2 code 4 (no enable); polarity bits 0.
  model.SetObject(0x4121, 0, Le(0x00000241, 4));
  ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED);
  struct Row {
    const char* name;
    std::uint8_t states;       // 0x3012
    std::uint8_t status;       // 0x2003 sub 1
    std::vector<int> answers;  // the user's buttons, in turn
    std::uint8_t statesAfterFirstQuestion;
    bool succeeds;
    int questions;
  };
  const Row rows[] = {
      {"inputs agree with the polarity", 0x00, 0x00, {}, 0x00, true, 0},
      {"status bit 1 passes whatever the inputs", 0x05, 0x02, {}, 0x05, true, 0},
      {"inputs 1 and 3 active, changed, OK", 0x05, 0x00, {1}, 0x00, true, 1},
      {"inputs 1 and 3 active, Cancel", 0x05, 0x00, {2}, 0x05, false, 1},
      {"OK without a change asks again", 0x04, 0x00, {1, 2}, 0x04, false, 2},
      {"input 2 has no enable function", 0x02, 0x00, {}, 0x02, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LoadController();
    model.SetObject(0x3012, 0, {row.states});
    model.SetObject(0x2003, 1, {row.status});
    model.SetObject(0x4122, 2, Le(6, 2));
    model.Controller().stores = 0;
    model.Controller().restores = 0;
    std::vector<std::string> asked;
    std::size_t answer = 0;
    auto* import = [&] {
      manager.GetFactory()->SelectImport(u"x.vtc");
      return static_cast<CVtcParameterImport*>(manager.GetFactory()->GetCurrentImport());
    }();
    import->SetInputsQuestion([&](const CStdStr<WCHAR>& text) {
      asked.push_back(Narrow(text));
    model.SetObject(0x3012, 0, {row.statesAfterFirstQuestion});
    return answer < row.answers.size() ? row.answers[answer++] : 2;
  });
  EXPECT_EQ(Run(false, path), row.succeeds ? IPEI_SUCCEEDED : IPEI_ERROR);
  EXPECT_EQ(static_cast<int>(asked.size()), row.questions);
  for (const std::string& text : asked) {
    EXPECT_EQ(text, row.states == 0x04 ? "- Digital Input 3" : "- Digital Input 3");
  }
  EXPECT_EQ(model.Controller().stores, row.succeeds ? 1 : 0);
  EXPECT_EQ(model.Controller().restores, row.succeeds ? 1 : 0);
  // A cancelled check writes the controller's own enable value back.
  if (!row.succeeds) {
    EXPECT_EQ(*model.Value(0x4122, 2), Le(6, 2));
  }
}
}

TEST(DigitalInputs, TheHighestInputIsNamedForEveryCombination) {
  // The input named is the highest set bit of H, counted from 1, for every H from 1 to 255.
  const std::pair<std::uint32_t, int> table[] = {{0x01, 1}, {0x02, 2}, {0x03, 2}, {0x04, 3}, {0x05, 3},
                                                 {0x08, 4}, {0x10, 5}, {0x20, 6}, {0x40, 7}, {0x7F, 7},
                                                 {0x80, 8}, {0xFF, 8}, {0x00, 0}};
  for (const auto& [bits, number] : table) EXPECT_EQ(korvel::exchange::HighestInputNumber(bits), number) << bits;
  for (std::uint32_t h = 1; h <= 255; ++h) {
    const int n = korvel::exchange::HighestInputNumber(h);
    EXPECT_TRUE(h >= (1u << (n - 1)) && h < (1u << n)) << h;
  }
}

TEST_F(VantraRoad, AFileThatCannotBeReadReachesNoController) {
  const std::string good = folder.File("good.vtc");
  ASSERT_EQ(Run(true, good), IPEI_SUCCEEDED);
  const std::string bytes = ReadFile(good);
  struct Row {
    const char* name;
    std::string content;
  };
  const Row rows[] = {
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"empty", ""},
      {"with an instruction the parser makes a zero byte of",
       [&] {
         std::string text = bytes;
         text.insert(text.find("<type>") + 6, "<?x-y?data?>");
         return text;
       }()},
      {"without the enable object",
       [&] {
         std::string text = bytes;
         const std::size_t at = text.find("<subIndex>2</subIndex>");
         text.replace(at, 22, "<subIndex>3</subIndex>");
         return text;
       }()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.Write("bad.vtc", row.content);
    model.ClearLog();
    EXPECT_EQ(Run(false, path), IPEI_ERROR);
    // Reading the versions for the conversion is all that may reach the controller.
    for (const LoggedCommand& command : model.Log()) {
      EXPECT_TRUE(command.name == u"GetVersion" || command.name == u"GetObject") << Narrow(command.name);
    }
    EXPECT_TRUE(model.Writes().empty());
    EXPECT_EQ(model.Controller().stores, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"error: Failed importing parameters"}));
  }
  EXPECT_EQ(manager.GetReportHandling()->GetFileError() != nullptr, false);
}

TEST_F(VantraRoad, FailingAtEveryCommandEndsTheImportAndNeverStoresAfterAFailedStep) {
  const std::string path = folder.File("params.vtc");
  ASSERT_NO_FATAL_FAILURE(ImportFailingEachCommand(
      path, 10, [&] { model.Controller().stores = 0; },
      [&](std::int32_t state) {
        // The command at n may be one whose failure the import tolerates (a read of the input check).
        EXPECT_TRUE(state == IPEI_ERROR || state == IPEI_SUCCEEDED) << state;
        if (state == IPEI_ERROR) {
          EXPECT_EQ(model.Controller().stores, 0);
        } else {
          EXPECT_EQ(model.Controller().stores, 1);
        }
      }));
  // The manager is usable after all of them.
  model.Controller().stores = 0;
  EXPECT_EQ(Run(false, path), IPEI_SUCCEEDED);
  EXPECT_EQ(model.Controller().stores, 1);
}

TEST_F(VantraRoad, AFailedRestoreOrWriteLeavesTheStoreAloneAndSaysSo) {
  const std::string path = folder.File("params.vtc");
  ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED);
  struct Row {
    const char* name;
    bool failRestore;
    bool failWrite;
  };
  for (const Row& row : {Row{"restore", true, false}, Row{"write", false, true}}) {
    SCOPED_TRACE(row.name);
    LoadController();
    model.Controller().restoreError = row.failRestore ? kErrorInjected : 0;
    model.Object(0x2101, 0).writeError = row.failWrite ? kAbortReadOnly : 0;
    model.Controller().stores = 0;
    EXPECT_EQ(Run(false, path), IPEI_ERROR);
    EXPECT_EQ(model.Controller().stores, 0);
    bool said = false;
    for (const auto& network : manager.GetReportHandling()->GetNetworks()) {
      for (const auto& error : network->objectErrors) {
        said = said || Narrow(error->errorDescription).find("Parameters not stored") != std::string::npos;
      }
    }
    EXPECT_TRUE(said);
  }
}

TEST_F(VantraRoad, StoppedRunsEndStoppedAndTheImportSummaryFollowsTheEnd) {
  const std::string path = folder.File("params.vtc");
  ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED);
  for (bool isExport : {true, false}) {
    SCOPED_TRACE(isExport);
    model.Controller().stores = 0;
    RecordingCallback callback;
    callback.OnFirst(Notice::Start, [&] { manager.GetFactory()->GetCurrentProcess()->GetRunningFlag()->store(FALSE); });
    EXPECT_EQ(Run(isExport, isExport ? folder.File("stopped.vtc") : path, &callback), IPEI_STOPPED);
    EXPECT_EQ(callback.Notices().back(), (Notice{Notice::End, 0, 1}));
    EXPECT_EQ(model.Controller().stores, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("stopped.vtc")));
    EXPECT_EQ(Messages(), (std::vector<std::string>{isExport ? "error: Failed exporting parameters"
                                                             : "error: Failed importing parameters"}));
  }
}

TEST(ProcessFrame, ARunWithoutItsPreconditionsEndsWithAnEndNoticeAndTheErrorState) {
  CVtcParameterExport vtcExport;
  CVtcParameterImport vtcImport;
  CBrcfParameterExport brcfExport;
  CParameterDictionaryParameterImport dictionaryImport;
  CBrafParameterImport brafImport;
  for (CParameterProcessBase* process : std::initializer_list<CParameterProcessBase*>{
           &vtcExport, &vtcImport, &brcfExport, &dictionaryImport, &brafImport}) {
    SCOPED_TRACE(Narrow(process->GetClassText()));
    RecordingCallback callback;
    process->SetCallback(&callback);
    ASSERT_TRUE(process->Start());
    EXPECT_EQ(callback.AwaitEnd(), (Notice{Notice::End, 0, 0}));
    process->Stop();
    std::int32_t state = 0;
    process->GetState(state);
    EXPECT_EQ(state, IPEI_ERROR);
    EXPECT_EQ(callback.Notices().front(), (Notice{Notice::Start}));
    EXPECT_EQ(process->GetCallback(), nullptr);
  }
}

// ---- the manager ---------------------------------------------------------------------------------------

TEST_F(VantraRoad, ASecondStartIsRefusedWithTheRunningTextOfEachMode) {
  const std::string path = folder.File("params.vtc");
  struct Row {
    int mode;
    const char* exportText;
    const char* importText;
  };
  const Row rows[] = {
      {0, "Process is running.\nParameter export can not be started.",
       "Process is running.\nParameter Import can not be started."},
      {1, "Process is running.\nParameter Upload can not be started.",
       "Process is running.\nParameter Download can not be started."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    manager.SetOption(row.mode);
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    RecordingCallback callback;
    callback.OnFirst(Notice::Start, [&] {
      std::unique_lock<std::mutex> lock(mutex);
      started = true;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
    ASSERT_TRUE(manager.StartExport(Wide(path), &callback, true));
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return started; });
    }
    EXPECT_TRUE(manager.IsProcessRunning());
    const std::size_t before = boxes.Requests().size();
    EXPECT_FALSE(manager.StartExport(Wide(path), true));
    EXPECT_FALSE(manager.StartImport(Wide(path), true));
    EXPECT_FALSE(manager.SetDeviceFamily(u"BRONTAL"));
    const auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(Narrow(requests[before].text), row.exportText);
    EXPECT_EQ(Narrow(requests[before + 1].text), row.importText);
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    changed.notify_all();
    int result = 0;
    ASSERT_TRUE(manager.WaitForResult(result));
    EXPECT_EQ(result, 1);
    // After its end: Stop answers 1, the texts of the run stay readable, unknown ids are refused.
    EXPECT_EQ(manager.StopExport(), 1);
    EXPECT_EQ(manager.StopImport(), 0);
    CStdStr<WCHAR> text;
    EXPECT_TRUE(manager.GetExportImportProcessText(1, text));
    EXPECT_FALSE(manager.GetExportImportProcessText(70000, text));
  }
}

TEST_F(VantraRoadOnAManualClock, TheWaitForTheResultEndsWithTheProcessItself) {
  const std::string path = folder.File("params.vtc");
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  RecordingCallback callback;
  callback.OnFirst(Notice::Start, [&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return release; });
  });
  ASSERT_TRUE(manager.StartExport(Wide(path), &callback, false));
  int waited = -1;
  int result = -1;
  std::thread waiter([&] { waited = manager.WaitForResult(result); });
  // The manager waits on the clock while the export works; the export's end wakes it, no time passes.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  waiter.join();
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(clock.Current(), 0u);
  std::int32_t state = -1;
  manager.GetExportImportState(state);
  EXPECT_EQ(state, IPEI_SUCCEEDED);
  EXPECT_FALSE(manager.IsProcessRunning());
}

TEST_F(VantraRoad, StartsWithoutAProcessAndTheQuestionsAnsweredByTheUser) {
  // No process selected yet: stopping and waiting have nothing to act on.
  EXPECT_EQ(manager.StopExport(), 0);
  int result = 7;
  EXPECT_FALSE(manager.WaitForResult(result));
  EXPECT_EQ(result, 7);
  // A path of another format: "File format is not supported."
  EXPECT_FALSE(manager.StartExport(u"/tmp/x.dcf", true));
  ASSERT_FALSE(boxes.Requests().empty());
  EXPECT_EQ(Narrow(boxes.Requests().back().text), "File format is not supported.");
  // The import question: No stops before anything happens.
  const std::string path = folder.File("params.vtc");
  ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED);
  model.ClearLog();
  boxes.Answer(korvel::common::IDNO);
  EXPECT_FALSE(manager.Import(Wide(path), false, false, true));
  std::int32_t state = 0;
  manager.GetExportImportState(state);
  EXPECT_EQ(state, IPEI_STOPPED);
  EXPECT_TRUE(model.Log().empty());
  EXPECT_NE(Narrow(boxes.Requests().back().text).find("overwritten with values from file"), std::string::npos);
  // Yes runs it to its end.
  boxes.Answer(korvel::common::IDYES);
  EXPECT_TRUE(manager.Import(Wide(path), false, false, true));
  // The restore question: No does nothing, Yes restores through the vtc import with its message.
  model.Controller().restores = 0;
  boxes.Answer(korvel::common::IDNO);
  EXPECT_FALSE(manager.RestoreDefault(false, true));
  EXPECT_EQ(model.Controller().restores, 0);
  boxes.Answer(korvel::common::IDYES);
  EXPECT_TRUE(manager.RestoreDefault(false, true));
  EXPECT_EQ(model.Controller().restores, 1);
  EXPECT_EQ(Messages().back(), "Default Parameters Restored");
  model.Controller().restoreError = kErrorInjected;
  EXPECT_FALSE(manager.RestoreDefault(false, false));
  EXPECT_EQ(Messages().back(), "error: Failed restoring default parameters.");
  // ClearProcessMessages empties the processes that are not current too.
  manager.GetFactory()->SelectExport(u"x.vtc");
  manager.ClearProcessMessages();
  manager.GetFactory()->SelectImport(u"x.vtc");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(VantraRoad, ExportWithDialogsAndACancelledComment) {
  const std::string path = folder.File("dialog.vtc");
  // A cancelled comment dialog: 1, nothing started, the state stopped.
  dialogs.confirmComment = false;
  EXPECT_EQ(manager.Export(Wide(path), true, true, true, true), 1);
  std::int32_t state = 0;
  manager.GetExportImportState(state);
  EXPECT_EQ(state, IPEI_STOPPED);
  EXPECT_EQ(dialogs.progressRuns, 0);
  EXPECT_TRUE(dialogs.commentEditable);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Confirmed: the texts go to the factory and the progress dialog runs the export.
  dialogs.confirmComment = true;
  EXPECT_EQ(manager.Export(Wide(path), true, true, false, true), 1);
  EXPECT_EQ(dialogs.progressRuns, 1);
  EXPECT_EQ(Narrow(manager.GetFactory()->GetCreatedBy()), "Tester");
  EXPECT_TRUE(std::filesystem::exists(path));
  // Without dialog the export waits for its end.
  EXPECT_EQ(manager.Export(Wide(folder.File("plain.vtc")), false, false, false, false), 1);
  EXPECT_EQ(dialogs.progressRuns, 1);
}

// ---- the Brontal processes ------------------------------------------------------------------------------

TEST_F(VantraRoad, BrontalProcessesWorkWithTheCallersDictionary) {
  SetFamily(u"BRONTAL");
  adjustment.Serve(1, {kSoftware, kHardware, kApplication, kApplicationVersion},
                   ReadFile(DataFile("brontal_like.xdd")));
  // With the empty filter every process starts with, the brcf and braf exports end with result 0 and the
  // dictionary export reads nothing.
  for (const char* name : {"empty.brcf", "empty.braf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(true, folder.File(name)), IPEI_ERROR);
  }
  CParameterDictionary dictionary;
  manager.GetFactory()->SelectExport(u"x.brcf");
  EXPECT_TRUE(manager.GetExportImportParameterDictionary(&dictionary));
  // The brcf import reads a file into the dictionary the caller takes; the controller is not touched.
  model.ClearLog();
  ASSERT_EQ(Run(false, DataFile("brontal_like.reduced.brcf")), IPEI_SUCCEEDED);
  EXPECT_TRUE(model.Log().empty());
  CParameterDictionary imported;
  EXPECT_TRUE(manager.GetExportImportParameterDictionary(&imported));
  EXPECT_GT(imported.GetCount(), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Parameters imported"}));
  // A missing file: result 0 with the file error.
  EXPECT_EQ(Run(false, folder.File("missing.brcf")), IPEI_ERROR);
  ASSERT_NE(manager.GetReportHandling()->GetFileError(), nullptr);
  // Restore: braf adds its message, brcf answers 0 without one.
  manager.GetFactory()->SelectImport(u"x.brcf");
  EXPECT_TRUE(manager.RestoreDefault(false, false) == 0);
  manager.GetFactory()->SelectImport(u"x.braf");
  model.Controller().restores = 0;
  EXPECT_TRUE(manager.RestoreDefault(false, false));
  EXPECT_EQ(Messages().back(), "Default Parameters Restored");
}

TEST_F(VantraRoad, ABrontalConfigurationGoesThroughItsFileIntoTheControllerInTheFamilysOrder) {
  SetFamily(u"BRONTAL");
  // The configuration file's objects and the values the controller holds after the import (each at zero
  // before): a receive PDO mapping and its sync manager assignment, digital input functions (whose count in
  // subindex 0 the family never writes), feedback and motor data, a plain value.
  struct Object {
    std::uint16_t index;
    std::uint8_t subIndex;
    std::vector<std::uint8_t> value;
  };
  const Object objects[] = {
      {0x2000, 0, Le(2500, 4)},       {0x1600, 0, Le(2, 1)},    {0x1600, 1, Le(0x60400010, 4)},
      {0x1600, 2, Le(0x607A0020, 4)}, {0x1C12, 0, Le(1, 1)},    {0x1C12, 1, Le(0x1600, 2)},
      {0x3142, 0, Le(0, 1)},          {0x3142, 1, Le(3, 1)},    {0x3142, 2, Le(5, 1)},
      {0x3000, 1, Le(2, 4)},          {0x3000, 2, Le(4096, 4)}, {0x6402, 0, Le(11, 4)},
      {0x6084, 0, Le(3000, 4)},
  };
  for (const Object& object : objects) {
    model.SetObject(object.index, object.subIndex, std::vector<std::uint8_t>(object.value.size(), 0));
  }
  // The brcf import reads the file into the dictionary the caller takes; nothing reaches the controller.
  model.ClearLog();
  ASSERT_EQ(Run(false, DataFile("brontal_configuration.brcf")), IPEI_SUCCEEDED);
  EXPECT_TRUE(model.Log().empty());
  CParameterDictionary dictionary;
  ASSERT_TRUE(manager.GetExportImportParameterDictionary(&dictionary));
  // A write pass takes the persistent entries: here every entry of the file is one.
  CParameterEntryIterator entries(dictionary);
  for (entries.First(); !entries.IsDone(); entries.Next()) entries.Current()->SetPersistent(true);

  // The dictionary import, with a filter that passes every parameter, writes it through the Brontal device,
  // stores once and reports the import.
  // With no process current, the restore import is the first of the list: the dictionary import.
  CParameterExportImportFactory& factory = *manager.GetFactory();
  EXPECT_FALSE(factory.SelectExport(u"x.none"));
  ASSERT_TRUE(factory.SelectRestoreImport());
  ASSERT_TRUE(manager.SetExportImportParameterDictionary(&dictionary));
  auto* import = factory.GetCurrentImport();
  ASSERT_NE(Narrow(import->GetClassText()).find("-CParameterDictionaryParameterImport-"), std::string::npos);
  CParameterFilter everything;
  everything.ShowAll();
  ASSERT_TRUE(import->SetParameterFilter(&everything));
  ASSERT_TRUE(import->SetParameterDevice(factory.GetParameterDevice()));
  RecordingCallback callback;
  import->SetCallback(&callback);
  ASSERT_TRUE(import->Start());
  EXPECT_EQ(callback.AwaitEnd(), (Notice{Notice::End, 1, 0}));
  import->Stop();
  for (const Object& object : objects) {
    EXPECT_EQ(*model.Value(object.index, object.subIndex), object.value)
        << std::hex << object.index << "/" << int{object.subIndex};
  }
  EXPECT_EQ(model.Controller().stores, 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Parameters imported"}));
  // The mapping and the assignment each go out as a group: the count 0, the entries, then the count.
  const auto writesOf = [this](const char* prefix) {
    std::vector<std::string> writes;
    for (const std::string& write : model.Writes()) {
      if (write.rfind(prefix, 0) == 0) writes.push_back(write);
    }
    return writes;
  };
  EXPECT_EQ(writesOf("0x1600/"), (std::vector<std::string>{"0x1600/0x00=00", "0x1600/0x01=10004060",
                                                           "0x1600/0x02=20007A60", "0x1600/0x00=02"}));
  EXPECT_EQ(writesOf("0x1C12/"), (std::vector<std::string>{"0x1C12/0x00=00", "0x1C12/0x01=0016", "0x1C12/0x00=01"}));
  // The input functions are parked at 0xFF first, then written with their values.
  EXPECT_EQ(writesOf("0x3142/"),
            (std::vector<std::string>{"0x3142/0x01=FF", "0x3142/0x02=FF", "0x3142/0x01=03", "0x3142/0x02=05"}));
}

TEST_F(VantraRoad, ADictionaryImportStoppedBeforeWritingReportsNothingImported) {
  SetFamily(u"BRONTAL");
  CParameterExportImportFactory& factory = *manager.GetFactory();
  ASSERT_TRUE(factory.SelectRestoreImport());  // the dictionary import, first of the list
  auto* import = factory.GetCurrentImport();
  ASSERT_TRUE(import->SetParameterDevice(factory.GetParameterDevice()));
  RecordingCallback callback;
  callback.OnFirst(Notice::Start, [&] { import->GetRunningFlag()->store(FALSE); });
  import->SetCallback(&callback);
  ASSERT_TRUE(import->Start());
  EXPECT_EQ(callback.AwaitEnd(), (Notice{Notice::End, 0, 1}));
  import->Stop();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"error: Failed importing parameters"}));
  EXPECT_EQ(model.Controller().stores, 0);
}

TEST_F(VantraRoad, StoppingAtEveryCommandEndsStoppedWithoutAStoreAndTheManagerStaysUsable) {
  const std::string path = folder.File("params.vtc");
  ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED);
  for (bool isExport : {true, false}) {
    SCOPED_TRACE(isExport ? "export" : "import");
    const std::string target = isExport ? folder.File("stopped.vtc") : path;
    model.ClearLog();
    ASSERT_EQ(Run(isExport, target), IPEI_SUCCEEDED);
    const int commands = static_cast<int>(model.Log().size());
    std::filesystem::remove(folder.File("stopped.vtc"));
    // The commands before the start (the versions the export's description needs) run on this thread.
    for (int n = 1; n <= commands; ++n) {
      SCOPED_TRACE(n);
      model.Controller().stores = 0;
      model.ClearLog();
      std::filesystem::remove(folder.File("stopped.vtc"));
      bool stoppedWorker = false;
      model.BeforeCommand(n, [&] {
        CParameterProcessBase* process = manager.GetFactory()->GetCurrentProcess();
        if (process != nullptr && process->IsRunning() && std::this_thread::get_id() != uiThread) {
          process->GetRunningFlag()->store(FALSE);
          stoppedWorker = true;
        }
      });
      const std::int32_t state = Run(isExport, target);
      model.BeforeCommand(0, nullptr);
      EXPECT_EQ(state, stoppedWorker ? IPEI_STOPPED : IPEI_SUCCEEDED);
      // A stop that arrives while the store itself is under way cannot take it back.
      const std::vector<LoggedCommand> log = model.Log();
      const bool duringStore = static_cast<int>(log.size()) >= n && log[n - 1].name == u"Store";
      if (stoppedWorker && !duringStore) {
        EXPECT_EQ(model.Controller().stores, 0);
        if (isExport) {
          EXPECT_FALSE(std::filesystem::exists(folder.File("stopped.vtc")));
        }
      }
    }
  }
  model.Controller().stores = 0;
  EXPECT_EQ(Run(false, path), IPEI_SUCCEEDED);
  EXPECT_EQ(model.Controller().stores, 1);
}
