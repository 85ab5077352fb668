// The device DTM's functions: the functions document the frame reads, the rules of each function, and the
// invocations with their end reports to a fake frame.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "dtm/core/ContainerWrapper.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/guid.h"
#include "testing/fake_frame/FakeProject.h"

using namespace korvel::dtm_vantra;

namespace {

// Takes over the BSTR: the characters are copied first and the string is then freed, so a caller
// must not touch its pointer afterwards. Null gives an empty string, and SysFreeString accepts
// null as well.
std::u16string Text(BSTR text) {
  std::u16string result = text ? std::u16string(text) : std::u16string();
  SysFreeString(text);
  return result;
}

// One element line of a functions document ("\t\t<Function label=..."): its depth, tag and attributes.
struct SElement {
  // Starts at 0 and doubles as the index of the next character while the leading tabs are counted.
  int depth = 0;
  std::u16string tag;
  std::map<std::u16string, std::u16string> attributes;
  std::u16string group;  // "fdt:name" of the Functions element it is in
};

// A line reader rather than an XML parser: it relies on the writer putting one element on a line
// and keeps the elements in document order. Closing tags are not stored, so a Function is directly
// followed by its Status and Icon, which the icon check counts on. Attribute values are taken as
// written, without decoding entities.
std::vector<SElement> Elements(const std::u16string& document) {
  std::vector<SElement> elements;
  std::vector<std::u16string> groups;
  std::size_t start = 0;
  while (start < document.size()) {
    std::size_t end = document.find(u'\n', start);
    // The last line may lack a line feed. Its end is then the document's size, start becomes size
    // + 1 and the loop stops.
    if (end == std::u16string::npos) end = document.size();
    std::u16string line = document.substr(start, end - start);
    start = end + 1;
    SElement element;
    while (element.depth < static_cast<int>(line.size()) && line[element.depth] == u'\t') ++element.depth;
    line.erase(0, element.depth);
    // Blank lines and lines that do not begin with an element are passed over. The size test also
    // guards the read of line[1] below.
    if (line.size() < 2 || line[0] != u'<') continue;
    if (line[1] == u'/') {
      // rfind with position 0 is a prefix test. "</Function>" does not match it, because its
      // character after "Function" is '>' and not 's', so closing a single function leaves the
      // group open.
      if (line.rfind(u"</Functions", 0) == 0 && !groups.empty()) groups.pop_back();
      continue;
    }
    std::size_t position = 1;
    while (position < line.size() && line[position] != u' ' && line[position] != u'>' && line[position] != u'/') {
      ++position;
    }
    element.tag = line.substr(1, position - 1);
    while (true) {
      // Worked on <Function label="Diagnostics" ...: the '=' is at 15, the nearest space before it
      // at 9, so the name is 10 to 14, "label". The value starts at 17, its closing quote is at
      // 28, and the search goes on at 29. Searching backwards from '=' keeps spaces inside an
      // earlier value from being taken for the start of the name.
      const std::size_t equals = line.find(u"=\"", position);
      if (equals == std::u16string::npos) break;
      const std::size_t nameStart = line.rfind(u' ', equals) + 1;
      const std::size_t valueEnd = line.find(u'"', equals + 2);
      element.attributes[line.substr(nameStart, equals - nameStart)] = line.substr(equals + 2, valueEnd - equals - 2);
      position = valueEnd + 1;
    }
    // Read before the push below, so a Functions element carries the group around it and not its
    // own name. Outside all groups it is empty.
    element.group = groups.empty() ? std::u16string() : groups.back();
    const bool closed = line.size() >= 2 && line.substr(line.size() - 2) == u"/>";
    // A self-closed Functions element has no closing line that would pop it. Pushing it would put
    // the elements that follow into the wrong group.
    if (element.tag == u"Functions" && !closed) groups.push_back(element.attributes[u"fdt:name"]);
    elements.push_back(element);
  }
  return elements;
}

// The frame's events of a fake project as the functions' host.
class FrameHost {
 public:
  // EXPECT and not ASSERT, since the fatal form returns from the function and cannot be used in a
  // constructor. A failed attach therefore marks the test as failed but lets it go on.
  FrameHost() { EXPECT_TRUE(container_.Attach(project_.GetContainer())); }
  CFdtContainerWrapper* Host() { return &container_; }
  fdt_test::CFakeProject& Project() { return project_; }

 private:
  // Declared before the wrapper, which is attached to this project's container: members are built
  // in this order and destroyed in reverse, so the project outlives the wrapper.
  fdt_test::CFakeProject project_;
  CFdtContainerWrapper container_;
};

// Records each operation a function runs; `during` runs inside it (a second invocation, a frame request).
class RecordingTarget : public CDtmFunctionTarget {
 public:
  // The ask flag becomes part of the log entry, so a test that expects "Save ask" also checks that
  // the function asked for confirmation.
  bool SaveAllParameters(bool ask) override { return Run(ask ? u"Save ask" : u"Save"); }
  bool RestoreDefaultParameters(bool ask) override { return Run(ask ? u"RestoreDefaults ask" : u"RestoreDefaults"); }
  bool RestoreFactoryDefaultParameters(bool ask) override {
    return Run(ask ? u"RestoreFactory ask" : u"RestoreFactory");
  }
  bool ClearErrors() override { return Run(u"ClearErrors"); }
  bool ShowWiringOverview() override { return Run(u"WiringOverview"); }
  bool DownloadParameters() override { return Run(u"Download"); }
  bool UploadParameters() override { return Run(u"Upload"); }
  bool ShowPropertiesDialog(const CStdStr<WCHAR>& page) override { return Run(u"Properties '" + page + u"'"); }
  // Logged directly and not through Run, so `during` does not fire for the cursor and its entries
  // show whether it encloses the operation.
  void ShowWaitCursor(bool show) override { log.push_back(show ? u"cursor on" : u"cursor off"); }
  // An empty currentPath stands for "no package": the call is logged, answers false and leaves
  // *path as the caller had it.
  bool GetFirmwareFilePath(CStdStr<WCHAR>* path) override {
    log.push_back(u"GetPath");
    if (currentPath.empty()) return false;
    *path = currentPath;
    return true;
  }
  // The path goes both ways: on entry it is the package shown, which is logged, and on return the
  // one chosen. The choice is written even when answerOk is false, so a caller that ignored the
  // answer would be caught registering a cancelled package.
  bool ShowFirmwareProperties(CDtmFunctionBaseImpl*, CStdStr<WCHAR>* path) override {
    log.push_back(u"Properties " + *path);
    if (!chosenPath.empty()) *path = chosenPath;
    return answerOk;
  }
  bool RegisterFirmwarePackage(const CStdStr<WCHAR>& path) override {
    log.push_back(u"Register " + path);
    return true;
  }

  std::vector<std::u16string> log;
  // Answer of the operations that go through Run. The firmware calls have their own: currentPath,
  // answerOk and a fixed true.
  bool result = true;
  std::function<void()> during;
  std::u16string currentPath;
  std::u16string chosenPath;
  bool answerOk = true;

 private:
  // The entry is logged before `during` runs, so whatever a nested call logs comes after the
  // operation it interrupts.
  bool Run(const std::u16string& entry) {
    log.push_back(entry);
    if (during) during();
    return result;
  }
};

// Stands in for the wizard sheets: RunWizard returns at once, after `during`, which takes the
// place of the time a modal wizard would be open.
class RecordingWizards : public IWizardManager {
 public:
  bool SetRemoteControlData(const SRemoteWizardData&) override { return false; }
  bool RunWizard(Wizard wizard, const CStdStr<WCHAR>& title) override {
    // The wizard's enum value is written as one digit, which holds for values 0 to 9.
    // kRegulationTuning with the title "Tuning of Axis 1" gives "Wizard 1 Tuning of Axis 1".
    log.push_back(u"Wizard " + std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(wizard))) + u" " +
                  std::u16string(title));
    if (during) during();
    return result;
  }
  bool HasWizard(Wizard) const override { return has; }
  std::vector<std::u16string> log;
  std::function<void()> during;
  bool result = true;
  bool has = true;
};

// Null when the id finds nothing or finds a function of another class, as dynamic_cast passes null
// through; callers that are not sure of the id assert first. The pointer is borrowed from the
// device's function tree and should not be kept across a later GetFunctions, which may rebuild
// that tree.
CDtmFunctionImpl* Function(CDtmVantraDeviceTypeImpl& device, LONG functionId) {
  return dynamic_cast<CDtmFunctionImpl*>(device.GetFunctionsRoot()->FindByFunctionId(functionId));
}

}  // namespace

// Fifteen Function elements and one StandardFunction are expected: 8 + 1 in "functions", 3 in
// "tools" and 4 in "wizards". The attributes are checked on the parsed elements, the exact layout
// on the raw text.
TEST(FunctionsDocument, ListsNineFunctionsThreeToolsAndFourWizardsWithTheirAttributes) {
  CDtmVantraDeviceTypeImpl device;
  BSTR document = nullptr;
  ASSERT_TRUE(device.GetFunctions(u"", &document));
  const std::vector<SElement> elements = Elements(Text(document));

  struct Expected {
    const char16_t* name;
    const char16_t* label;
    const char16_t* group;
    const char16_t* functionId;
    const char16_t* helpId;
    const char16_t* hasGui;
    const char16_t* help;
  };
  // Two entries share the label "Restore Default Parameters", so the label cannot identify a
  // function. The lookup below goes by fdt:name.
  const Expected expected[] = {
      {u"saveParameters", u"Store Parameters", u"functions", u"2", u"0", u"0", u""},
      {u"restoreDefaultParameters", u"Restore Default Parameters", u"functions", u"3", u"0", u"0", u""},
      {u"restoreFactoryDefaultParameters", u"Restore Default Parameters", u"functions", u"4", u"0", u"0", u""},
      {u"clearErrors", u"Clear Errors", u"functions", u"6", u"0", u"0", u""},
      {u"wiringOverview", u"Wiring Overview", u"functions", u"9", u"0", u"0", u""},
      {u"downloadParameters", u"Download Parameters", u"functions", u"7", u"0", u"0", u""},
      {u"uploadParameters", u"Upload Parameters", u"functions", u"8", u"0", u"0", u""},
      {u"properties", u"Vantra Properties", u"functions", u"10", u"0", u"0", u""},
      {u"controllerMonitor", u"Controller Monitor", u"tools", u"102", u"537001984", u"1", u"Controller Monitor Access"},
      {u"parameterDictionary", u"Parameters", u"tools", u"101", u"536936448", u"1", u"Parameter Dictionary Access"},
      {u"dataRecorder", u"Data Recorder", u"tools", u"104", u"537067520", u"1", u"Data Recorder Access"},
      {u"startupWizard", u"Startup Wizard", u"wizards", u"201", u"805371904", u"1", u""},
      {u"regulationTuning", u"Regulation Tuning", u"wizards", u"202", u"805437440", u"1", u"Regulation Tuning Access"},
      {u"firmwareUpdateWizard", u"Firmware Update", u"wizards", u"203", u"805502976", u"1", u""},
      {u"diagnostics", u"Diagnostics", u"wizards", u"205", u"805568512", u"1", u""},
  };
  // The pointers refer into `elements`, which is const and outlives the map, so they stay valid.
  std::map<std::u16string, const SElement*> byName;
  std::map<std::u16string, int> perGroup;
  const SElement* standard = nullptr;
  for (const SElement& element : elements) {
    if (element.tag == u"Function" || element.tag == u"StandardFunction") ++perGroup[element.group];
    // at() throws when the attribute is absent, which fails the test, where operator[] on a
    // non-const map would quietly add an empty value.
    if (element.tag == u"Function") byName[element.attributes.at(u"fdt:name")] = &element;
    if (element.tag == u"StandardFunction") standard = &element;
  }
  EXPECT_EQ(perGroup[u"functions"], 9);
  EXPECT_EQ(perGroup[u"tools"], 3);
  EXPECT_EQ(perGroup[u"wizards"], 4);
  // Together with the lookup of each expected name below, the equal size proves that the document
  // has no further function names.
  ASSERT_EQ(byName.size(), std::size(expected));

  // The standard function, in the group "functions".
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->group, u"functions");
  EXPECT_EQ(standard->attributes.at(u"fdt:name"), u"About Vantra Controller");
  EXPECT_EQ(standard->attributes.at(u"help"), u"Vantra Properties");
  EXPECT_EQ(standard->attributes.at(u"functionId"), u"1");

  for (const Expected& entry : expected) {
    // Copies the UTF-16 name into a narrow string one character at a time, which is enough because
    // the names are plain ASCII.
    SCOPED_TRACE(std::string(entry.name, entry.name + std::char_traits<char16_t>::length(entry.name)));
    // Must be fatal: for a missing name the operator[] below would insert a null pointer and
    // dereference it.
    ASSERT_EQ(byName.count(entry.name), 1u);
    const SElement& element = *byName[entry.name];
    EXPECT_EQ(element.group, entry.group);
    EXPECT_EQ(element.attributes.at(u"label"), entry.label);
    EXPECT_EQ(element.attributes.at(u"functionId"), entry.functionId);
    EXPECT_EQ(element.attributes.at(u"helpId"), entry.helpId);
    EXPECT_EQ(element.attributes.at(u"hasGUI"), entry.hasGui);
    EXPECT_EQ(element.attributes.at(u"help"), entry.help);
    EXPECT_EQ(element.attributes.at(u"printable"), u"0");
    EXPECT_EQ(element.attributes.at(u"resizable"), u"0");
  }

  // Each function writes its status, then its icon: the wizards with their resource number, the others with
  // an empty path only.
  std::u16string text;
  // Text has freed the first document, so the pointer is cleared before it is passed again. The
  // second request returns a string of its own.
  document = nullptr;
  ASSERT_TRUE(device.GetFunctions(u"", &document));
  text = Text(document);
  // Compared as raw text because Elements loses the attribute order, the indentation and the
  // closing tags. The wizards' elements are indented one tab deeper than those of the group
  // "functions" in the next check.
  EXPECT_NE(text.find(u"<Function label=\"Diagnostics\" fdt:name=\"diagnostics\" help=\"\" helpId=\"805568512\" "
                      u"functionId=\"205\" hasGUI=\"1\" printable=\"0\" resizable=\"0\">\n"
                      u"\t\t\t\t<Status toggle=\"0\" checked=\"0\" enabled=\"1\" hidden=\"0\" separator=\"0\"/>\n"
                      u"\t\t\t\t<Icon path=\"\" ressourceId=\"666\"/>\n"
                      u"\t\t\t</Function>"),
            std::u16string::npos);
  EXPECT_NE(text.find(u"functionId=\"2\" hasGUI=\"0\" printable=\"0\" resizable=\"0\">\n"
                      u"\t\t\t<Status toggle=\"0\" checked=\"0\" enabled=\"1\" hidden=\"0\" separator=\"0\"/>\n"
                      u"\t\t\t<Icon path=\"\"/>\n"
                      u"\t\t</Function>"),
            std::u16string::npos);
  std::map<std::u16string, std::u16string> icons;
  // Pairs each Function with the Icon two elements on; the bounds assertion comes first because i
  // + 2 is used as an index. "-" records that the attribute is missing, which differs from an
  // attribute with an empty value.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].tag != u"Function") continue;
    ASSERT_LT(i + 2, elements.size());
    EXPECT_EQ(elements[i + 1].tag, u"Status");
    EXPECT_EQ(elements[i + 2].tag, u"Icon");
    const auto id = elements[i + 2].attributes.find(u"ressourceId");
    icons[elements[i].attributes.at(u"fdt:name")] = id == elements[i + 2].attributes.end() ? u"-" : id->second;
  }
  EXPECT_EQ(icons[u"startupWizard"], u"505");
  EXPECT_EQ(icons[u"regulationTuning"], u"521");
  EXPECT_EQ(icons[u"firmwareUpdateWizard"], u"485");
  EXPECT_EQ(icons[u"diagnostics"], u"666");
  EXPECT_EQ(icons[u"controllerMonitor"], u"-");
  EXPECT_EQ(icons[u"uploadParameters"], u"-");
}

// One table gives, for each function, the states it supports, offline use and its control, if it
// has one. The version rule, the status flags and the configuration function are then checked
// apart.
TEST(FunctionRules, UsableStatesOfflineUseControlsAndVersions) {
  CDtmVantraDeviceTypeImpl device;
  struct Case {
    LONG functionId;
    std::vector<LONG> usable;
    bool offline;
    const char16_t* progId;
    // Points to the class id constant, or is null together with progId for a function without a
    // control.
    const CLSID* clsid;
  };
  const Case cases[] = {
      {kFunctionSaveParameters, {4}, false, nullptr, nullptr},
      {kFunctionRestoreDefaultParameters, {4}, false, nullptr, nullptr},
      {kFunctionRestoreFactoryDefaultParameters, {4}, false, nullptr, nullptr},
      {kFunctionClearErrors, {4}, false, nullptr, nullptr},
      {kFunctionWiringOverview, {4}, false, nullptr, nullptr},
      {kFunctionDownloadParameters, {4}, false, nullptr, nullptr},
      {kFunctionUploadParameters, {4}, false, nullptr, nullptr},
      {kFunctionProperties, {4}, false, nullptr, nullptr},
      {kFunctionControllerMonitor, {0, 3, 4}, true, kProgIdControllerMonitorCtrl, &CLSID_ControllerMonitorCtrl},
      {kFunctionParameterDictionary, {0, 3, 4}, true, kProgIdParameterDictionaryCtrl, &CLSID_ParameterDictionaryCtrl},
      {kFunctionDataRecorder, {0, 3, 4}, true, kProgIdDataRecorderCtrl, &CLSID_DataRecorderCtrl},
      {kFunctionStartupWizard, {4}, false, nullptr, nullptr},
      {kFunctionRegulationTuning, {4}, false, nullptr, nullptr},
      {kFunctionFirmwareUpdate, {0, 2, 4}, false, nullptr, nullptr},
      {kFunctionDiagnostics, {4}, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.functionId);
    CDtmFunctionImpl* function = Function(device, c.functionId);
    ASSERT_NE(function, nullptr);
    // Runs one step past both ends of the states 0 to 4, so out-of-range values must be refused
    // too. For the firmware update, 0, 2 and 4 must give true and -1, 1, 3 and 5 false.
    for (LONG state = -1; state <= 5; ++state) {
      const bool usable = std::find(c.usable.begin(), c.usable.end(), state) != c.usable.end();
      EXPECT_EQ(function->IsSupported(state), usable) << "state " << state;
    }
    EXPECT_EQ(function->IsUsableOffline(), c.offline);
    LONG kind = 0;
    EXPECT_TRUE(function->GetKind(&kind));
    EXPECT_EQ(kind, 1);
    // A null output pointer is answered with false and must not be written through. The same holds
    // for the function id and the ProgID.
    EXPECT_FALSE(function->GetKind(nullptr));
    LONG id = 0;
    EXPECT_TRUE(function->GetFunctionId(&id));
    EXPECT_EQ(id, c.functionId);
    EXPECT_FALSE(function->GetFunctionId(nullptr));
    CStdStr<WCHAR> progId;
    CStdStr<WCHAR> clsid;
    EXPECT_EQ(function->GetActiveXProgId(&progId), c.progId != nullptr);
    EXPECT_EQ(function->GetActiveXGuid(&clsid), c.clsid != nullptr);
    if (c.progId != nullptr) {
      EXPECT_EQ(progId, c.progId);
      // The expected text comes from GuidToString, so this proves which class is returned without
      // fixing the text format here.
      EXPECT_EQ(clsid, korvel::com::GuidToString(*c.clsid));
      EXPECT_FALSE(function->GetActiveXProgId(nullptr));
      // The frame opens a control itself: invoking it fails and starts nothing.
      EXPECT_FALSE(function->InvokeFunction(u"Invoke-1"));
      EXPECT_FALSE(function->StartApplication(u"Invoke-1", u"Title"));
      EXPECT_FALSE(function->IsRunning());
    }
    WORD minimum = 0;
    const bool recorder = c.functionId == kFunctionDataRecorder;
    // Version 0x0001 is below the recorder's minimum, so it refuses and writes the version it
    // needs. The other functions accept it and leave `minimum` at 0.
    EXPECT_EQ(function->IsVersionSupported(0x0001, &minimum), !recorder) << "only the data recorder asks for one";
    EXPECT_EQ(minimum, recorder ? kDataRecorderMinimumVersion : 0);
  }
  // The configuration function is usable in every state and offline use is not its question.
  auto* configuration = dynamic_cast<CDtmConfigurationImpl*>(device.GetFunctionsRoot()->FindByFunctionId(1));
  ASSERT_NE(configuration, nullptr);
  for (LONG state = 0; state <= 4; ++state) EXPECT_TRUE(configuration->IsSupported(state));

  CDtmFunctionImpl* recorder = Function(device, kFunctionDataRecorder);
  WORD minimum = 0;
  // The two sides of the limit: 0x011F is refused and 0x0120, one higher, is accepted, so the
  // minimum itself counts as supported. The output pointer may be null when the version is
  // accepted.
  EXPECT_FALSE(recorder->IsVersionSupported(0x011F, &minimum));
  EXPECT_EQ(minimum, kDataRecorderMinimumVersion);
  EXPECT_TRUE(recorder->IsVersionSupported(0x0120, &minimum));
  EXPECT_TRUE(recorder->IsVersionSupported(0xFFFF, nullptr));

  // The flags of the status; nothing changes them unless asked.
  CDtmFunctionImpl* upload = Function(device, kFunctionUploadParameters);
  // Hidden and enabled are separate flags: each is set, read back and then reset, with the final
  // reads showing both restored.
  EXPECT_TRUE(upload->Hide());
  EXPECT_EQ(upload->GetStatus().m_nHidden, 1);
  EXPECT_TRUE(upload->Disable());
  EXPECT_EQ(upload->GetStatus().m_nEnabled, 0);
  EXPECT_TRUE(upload->Show());
  EXPECT_TRUE(upload->Enable());
  EXPECT_EQ(upload->GetStatus().m_nHidden, 0);
  EXPECT_EQ(upload->GetStatus().m_nEnabled, 1);
  // The name is the label shown to the user and not the fdt:name "uploadParameters".
  EXPECT_EQ(upload->GetName(), u"Upload Parameters");
}

// Each operation runs once with success and once with failure. Both must give the same log, so the
// wait cursor is switched off after a failure as well. Download and upload run without the cursor.
TEST(FunctionInvocation, EachImmediateFunctionRunsItsOperationAndReportsItsEnd) {
  struct Case {
    CDtmImmediateFunctionImpl::Operation operation;
    std::vector<std::u16string> log;
  };
  using Operation = CDtmImmediateFunctionImpl::Operation;
  const Case cases[] = {
      {Operation::kSaveParameters, {u"cursor on", u"Save ask", u"cursor off"}},
      {Operation::kRestoreDefaultParameters, {u"cursor on", u"RestoreDefaults ask", u"cursor off"}},
      {Operation::kRestoreFactoryDefaultParameters, {u"cursor on", u"RestoreFactory ask", u"cursor off"}},
      {Operation::kClearErrors, {u"cursor on", u"ClearErrors", u"cursor off"}},
      {Operation::kWiringOverview, {u"cursor on", u"WiringOverview", u"cursor off"}},
      {Operation::kDownloadParameters, {u"Download"}},
      {Operation::kUploadParameters, {u"Upload"}},
      {Operation::kProperties, {u"cursor on", u"Properties ''", u"cursor off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.operation));
    for (bool result : {true, false}) {
      // Built anew in each pass, so the calls recorded belong to this invocation alone. Frame and
      // target are declared before the function, which holds pointers to them and is therefore
      // destroyed first.
      FrameHost frame;
      RecordingTarget target;
      target.result = result;
      CDtmImmediateFunctionImpl function(c.operation);
      function.SetDtm(frame.Host());
      function.SetTarget(&target);
      EXPECT_EQ(function.InvokeFunction(u"Invoke-7"), result);
      EXPECT_EQ(target.log, c.log);
      // The comparison with a one-element list proves that the end is reported exactly once. The
      // report reads the same for both results; a failed operation shows in the return value of
      // InvokeFunction.
      EXPECT_EQ(frame.Project().Calls(u"OnInvokedFunctionFinished"),
                std::vector<std::u16string>{u"OnInvokedFunctionFinished Invoke-7 0"});
      EXPECT_FALSE(function.IsRunning());
    }
  }
}

TEST(FunctionInvocation, OneInvocationAtATimeAndAnUnreportedEndKeepsTheFunctionRunning) {
  FrameHost frame;
  RecordingTarget target;
  CDtmImmediateFunctionImpl upload(CDtmImmediateFunctionImpl::Operation::kUploadParameters);
  upload.SetDtm(frame.Host());
  upload.SetTarget(&target);

  // A second invocation while the first runs is refused and changes nothing.
  bool nested = true;
  target.during = [&] {
    nested = upload.InvokeFunction(u"Invoke-2");
    // The refused call must not replace the invoke id, or the end of the running invocation would
    // be reported under "Invoke-2".
    EXPECT_EQ(upload.GetInvokeId(), u"Invoke-1");
  };
  EXPECT_TRUE(upload.InvokeFunction(u"Invoke-1"));
  EXPECT_FALSE(nested);
  // Cleared before the next invocation, or Invoke-3 would start a nested call again and fail the
  // id check inside it.
  target.during = nullptr;
  // Finished, it runs again.
  EXPECT_TRUE(upload.InvokeFunction(u"Invoke-3"));
  EXPECT_EQ(target.log, (std::vector<std::u16string>{u"Upload", u"Upload"}));
  EXPECT_EQ(
      frame.Project().Calls(u"OnInvokedFunctionFinished"),
      (std::vector<std::u16string>{u"OnInvokedFunctionFinished Invoke-1 0", u"OnInvokedFunctionFinished Invoke-3 0"}));

  // Without target: false, and the end is still reported.
  CDtmImmediateFunctionImpl clear(CDtmImmediateFunctionImpl::Operation::kClearErrors);
  clear.SetDtm(frame.Host());
  EXPECT_FALSE(clear.InvokeFunction(u"Invoke-4"));
  EXPECT_FALSE(clear.IsRunning());
  EXPECT_EQ(frame.Project().Calls(u"OnInvokedFunctionFinished").back(), u"OnInvokedFunctionFinished Invoke-4 0");

  // A frame that does not take the report leaves the function running: it refuses until an end is reported.
  frame.Project().Fail(u"OnInvokedFunctionFinished");
  // True is the result of the upload itself. The lost report does not change it and shows only in
  // IsRunning.
  EXPECT_TRUE(upload.InvokeFunction(u"Invoke-5"));
  EXPECT_TRUE(upload.IsRunning());
  EXPECT_FALSE(upload.InvokeFunction(u"Invoke-6"));
  // The three uploads are Invoke-1, Invoke-3 and Invoke-5. Invoke-6 was refused before it reached
  // the target.
  EXPECT_EQ(target.log.size(), 3u);
  // Without frame the same.
  CDtmImmediateFunctionImpl save(CDtmImmediateFunctionImpl::Operation::kSaveParameters);
  save.SetTarget(&target);
  EXPECT_TRUE(save.InvokeFunction(u"Invoke-8"));
  EXPECT_TRUE(save.IsRunning());
}

// Time comes from a manual clock, so the delayed report can be seen first as pending and then as
// sent, without real waiting.
TEST(FunctionInvocation, AWizardRunsModallyAndItsEndIsReportedTenMillisecondsLater) {
  korvel::system::ManualClock clock(1000);
  FrameHost frame;
  RecordingWizards wizards;
  CDtmWizardFunctionImpl wizard(IWizardManager::Wizard::kRegulationTuning, clock);
  wizard.SetDtm(frame.Host());
  wizard.SetTarget(&wizards);

  bool nested = true;
  wizards.during = [&] {
    EXPECT_TRUE(wizard.IsRunning());
    nested = wizard.StartApplication(u"Invoke-2", u"Other");
  };
  EXPECT_TRUE(wizard.StartApplication(u"Invoke-1", u"Tuning of Axis 1"));
  EXPECT_FALSE(nested);
  EXPECT_EQ(wizards.log, std::vector<std::u16string>{u"Wizard 1 Tuning of Axis 1"});
  // The wizard is free as soon as RunWizard returns, while its report is still pending. An
  // immediate function, in contrast, stays running until the frame has taken its report.
  EXPECT_FALSE(wizard.IsRunning());
  // The report waits 10 ms on its own thread.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  // The clock started at 1000, so a delay of 10 ms gives 1010. The thread must already be waiting
  // on the clock before it is advanced, hence the await above.
  EXPECT_EQ(clock.NextDeadline(), 1010u);
  EXPECT_TRUE(frame.Project().Calls(u"OnApplicationClosed").empty());
  clock.Advance(10);
  // The report arrives from another thread, so the test waits for the call before it reads the
  // list.
  ASSERT_TRUE(frame.Project().AwaitCall(u"OnApplicationClosed"));
  EXPECT_EQ(frame.Project().Calls(u"OnApplicationClosed"),
            std::vector<std::u16string>{u"OnApplicationClosed Invoke-1"});

  // A wizard that fails still ends its invocation; EndInvocation of an idle wizard does nothing.
  wizards.during = nullptr;
  wizards.result = false;
  // True means that the wizard was started, not that it succeeded: RunWizard answers false here.
  EXPECT_TRUE(wizard.StartApplication(u"Invoke-3", u""));
  EXPECT_FALSE(wizard.IsRunning());
  EXPECT_TRUE(wizard.ExitApplication(true));
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(10);
  // Waits for the full entry with its id, because the name alone would already be satisfied by the
  // report of Invoke-1.
  ASSERT_TRUE(frame.Project().AwaitCall(u"OnApplicationClosed Invoke-3"));

  // A wizard the DTM has no sheet for does not start: the frame is told it did not run.
  wizards.has = false;
  // Emptied so that the check below shows that RunWizard was not called for Invoke-4.
  wizards.log.clear();
  EXPECT_FALSE(wizard.StartApplication(u"Invoke-4", u""));
  EXPECT_FALSE(wizard.IsRunning());
  EXPECT_TRUE(wizards.log.empty());
}

// A package is registered when the dialog is confirmed and the path differs from the current one.
// The four cases cover a changed path, an unchanged one, a cancelled dialog and a first package.
TEST(FunctionInvocation, TheConfigurationFunctionRegistersANewlyChosenPackage) {
  struct Case {
    const char16_t* name;
    std::u16string current;
    std::u16string chosen;
    bool ok;
    std::vector<std::u16string> log;
  };
  // The first GetPath in each log comes from the test's own GetFirmwareFile call, the second from
  // StartApplication. In the last case GetPath fails, so the dialog opens with an empty path and
  // the entry is "Properties " with nothing after the space.
  const Case cases[] = {
      {u"a new package",
       u"/fw/old.vfp",
       u"/fw/new.vfp",
       true,
       {u"GetPath", u"GetPath", u"Properties /fw/old.vfp", u"Register /fw/new.vfp"}},
      {u"the same package", u"/fw/old.vfp", u"", true, {u"GetPath", u"GetPath", u"Properties /fw/old.vfp"}},
      {u"cancelled", u"/fw/old.vfp", u"/fw/new.vfp", false, {u"GetPath", u"GetPath", u"Properties /fw/old.vfp"}},
      {u"no package yet", u"", u"/fw/new.vfp", true, {u"GetPath", u"GetPath", u"Properties ", u"Register /fw/new.vfp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    korvel::system::ManualClock clock;
    FrameHost frame;
    RecordingTarget target;
    target.currentPath = c.current;
    target.chosenPath = c.chosen;
    target.answerOk = c.ok;
    CDtmConfigurationImpl configuration(clock);
    configuration.SetDtm(frame.Host());
    // Refused before a device type is set, so no report is left waiting and the later await
    // concerns the second start.
    EXPECT_FALSE(configuration.StartApplication(u"Invoke-1", u"")) << "no device type";
    configuration.SetDeviceType(&target);
    EXPECT_EQ(configuration.GetFirmwareFile(), c.current);
    // True in the cancelled case as well: cancelling ends the invocation normally, and its close
    // is reported like the others.
    EXPECT_TRUE(configuration.StartApplication(u"Invoke-1", u""));
    EXPECT_EQ(target.log, c.log);
    EXPECT_FALSE(configuration.IsRunning());
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.Advance(10);
    ASSERT_TRUE(frame.Project().AwaitCall(u"OnApplicationClosed Invoke-1"));
  }
}

TEST(DeviceTypeFunctions, TheListIsRebuiltOnRequestButNotUnderARunningFunction) {
  // The end reports pass their 10 ms at once.
  korvel::system::ManualClock clock(0, korvel::system::ManualClock::Stepping{});
  CDtmVantraDeviceTypeImpl device;
  // The clock is declared before the device, so it is still there when the device and its
  // functions are destroyed.
  device.SetFunctionClock(clock);
  auto wizards = std::make_unique<RecordingWizards>();
  // Kept to reach the log and `during` after ownership has moved to the device. It must not be
  // used once another manager is set.
  RecordingWizards* manager = wizards.get();
  device.SetWizardManager(std::move(wizards));

  // Each request builds the functions anew.
  BSTR document = nullptr;
  ASSERT_TRUE(device.GetFunctions(u"", &document));
  SysFreeString(document);
  EXPECT_NE(device.GetFunctionsRoot()->FindByFunctionId(kFunctionDiagnostics), nullptr);

  // A frame that asks for the functions while a wizard runs gets them, and the running wizard stays.
  CDtmFunctionBaseImpl* running = device.GetFunctionsRoot()->FindByFunctionId(kFunctionStartupWizard);
  std::u16string during;
  manager->during = [&] {
    BSTR text = nullptr;
    EXPECT_TRUE(device.GetFunctions(u"", &text));
    during = Text(text);
    // The same address shows that the tree was not rebuilt. The wizard's StartApplication is still
    // on the call stack here, so replacing the function would destroy an object in use.
    EXPECT_EQ(device.GetFunctionsRoot()->FindByFunctionId(kFunctionStartupWizard), running);
  };
  EXPECT_TRUE(running->StartApplication(u"Invoke-1", u"Start"));
  EXPECT_NE(during.find(u"fdt:name=\"startupWizard\""), std::u16string::npos);
  EXPECT_EQ(manager->log, std::vector<std::u16string>{u"Wizard 0 Start"});

  // The wizards follow a new wizard manager.
  auto next = std::make_unique<RecordingWizards>();
  RecordingWizards* nextManager = next.get();
  device.SetWizardManager(std::move(next));
  // Found by id again instead of through a kept pointer, so the test does not depend on whether
  // setting a manager rebuilds the functions.
  EXPECT_TRUE(device.GetFunctionsRoot()->FindByFunctionId(kFunctionDiagnostics)->StartApplication(u"Invoke-2", u"D"));
  EXPECT_EQ(nextManager->log, std::vector<std::u16string>{u"Wizard 3 D"});
  // Without manager (the old one is deleted) the wizard runs nothing, and says it did not start.
  device.SetWizardManager(nullptr);
  EXPECT_FALSE(device.GetFunctionsRoot()->FindByFunctionId(kFunctionDiagnostics)->StartApplication(u"Invoke-3", u"D"));
}
