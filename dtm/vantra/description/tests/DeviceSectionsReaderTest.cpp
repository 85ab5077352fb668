// Readers of the device identity, hardware and manager sections and of the inputs and outputs, as
// tables of small description fragments.
#include <gtest/gtest.h>

#include <string>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"

namespace {

std::string Ref(const std::string& element, const std::string& id) {
  return "<" + element + "><paramIDRef uniqueIDRef=\"" + id + "\"/></" + element + ">";
}

std::string Label(const std::string& text) { return "<label lang=\"en\">" + text + "</label>"; }

// The one user level list every loadable device manager needs, with the parts under test.
std::string Manager(const std::string& parts, const std::string& levels = "<userLevelList/>") {
  return "<DeviceManager>" + parts + levels + "</DeviceManager>";
}

struct ManagerRead {
  CEddFile reader;
  CDeviceManager manager;
  bool result = false;
  explicit ManagerRead(const std::string& fragment) {
    EXPECT_TRUE(vantra_test::Open(reader, fragment));
    result = reader.ReadDeviceManager(&manager);
  }
};

TEST(DeviceManagerReader, DeviceErrorsAndWizards) {
  const std::string bitfieldWithout = "<deviceErrorBitfield>" + Ref("errorRegister", "ErrReg") +
                                      Ref("warningMask", "WarnMask") + "</deviceErrorBitfield>";
  const std::string bitfield =
      "<deviceErrorBitfield>" + Ref("errorRegister", "ErrReg") + Ref("warningMask", "WarnMask") +
      "<deviceError bit=\"3\">" + Label("Overcurrent") +
      "<wizard type=\"diagnostic\"/><wizard type=\"Tuning\"/><wizard type=\"tuning\"/></deviceError>"
      "<deviceError bit=\"0x1F\">" +
      Label("Overvoltage") + "</deviceError></deviceErrorBitfield>";
  // One error without "bit" drops its whole bit field.
  const std::string bitfieldBad = "<deviceErrorBitfield>" + Ref("errorRegister", "ErrReg2") +
                                  Ref("warningMask", "WarnMask2") + "<deviceError bit=\"1\">" + Label("Good") +
                                  "</deviceError><deviceError>" + Label("No bit") +
                                  "</deviceError></deviceErrorBitfield>";
  ManagerRead read(Manager("<deviceErrors>" + bitfieldWithout + bitfield + bitfieldBad + "</deviceErrors>"));
  EXPECT_TRUE(read.result);
  const auto& bitfields = read.manager.GetDeviceErrors()->GetBitfields();
  ASSERT_EQ(bitfields.size(), 1u);  // the bit fields without errors or with a bad error are dropped
  EXPECT_EQ(bitfields[0]->GetErrorRegister().GetUniqueId(), u"ErrReg");
  EXPECT_EQ(bitfields[0]->GetWarningMask().GetUniqueId(), u"WarnMask");
  const auto& errors = bitfields[0]->GetErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]->GetCode(), 3);
  // "Tuning" is no kind: the error keeps the solutions that are.
  EXPECT_EQ(errors[0]->GetSolutions(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(errors[1]->GetCode(), 31);
  EXPECT_TRUE(errors[1]->GetSolutions().empty());
}

TEST(DeviceManagerReader, DiagnosisSolutionsAndHistories) {
  const std::string solutions =
      "<deviceErrorSolution><wizard type=\"diagnostic\"/><enumEntryIDRef uniqueIDRef=\"e1\"/>"
      "<enumEntryIDRef uniqueIDRef=\"e2\"/></deviceErrorSolution>"
      "<deviceErrorSolution><enumEntryIDRef uniqueIDRef=\"e3\"/></deviceErrorSolution>"  // no wizard
      "<deviceErrorSolution><wizard type=\"tuning\"/><enumEntryIDRef uniqueIDRef=\"e4\"/></deviceErrorSolution>"
      "<deviceErrorSolution><wizard type=\"tuning\"/></deviceErrorSolution>";  // no entry
  const auto history = [](const std::string& id, bool withLast) {
    return "<deviceDiagnosisHistory uniqueID=\"" + id + "\">" + Ref("paramMaximumMessages", "DiagMax") +
           Ref("paramNewestMessage", "DiagNew") + (withLast ? Ref("paramLastMessage", "DiagLast") : "") +
           Ref("paramFirstMessageBuffer", "DiagBuf") + "</deviceDiagnosisHistory>";
  };
  ManagerRead read(Manager("<deviceDiagnosis>" + solutions + history("h1", true) + history("h2", false) +
                           history("h3", true) + "</deviceDiagnosis>"));
  EXPECT_TRUE(read.result);
  const auto& histories = read.manager.GetDiagnosis()->GetHistories();
  ASSERT_EQ(histories.size(), 2u);
  EXPECT_EQ(histories[0]->GetUniqueId(), u"h1");
  EXPECT_EQ(histories[1]->GetUniqueId(), u"h3");
  for (const auto& h : histories) {
    ASSERT_EQ(h->GetSolutions().size(), 2u);
    EXPECT_EQ(h->GetSolutions()[0]->GetKind(), CEddDeviceErrorSolution::kDiagnostic);
    EXPECT_EQ(h->GetSolutions()[0]->GetEnumEntryIds(), (std::vector<std::u16string>{u"e1", u"e2"}));
    EXPECT_EQ(h->GetSolutions()[1]->GetKind(), CEddDeviceErrorSolution::kTuning);
    EXPECT_EQ(h->GetLastMessage().GetUniqueId(), u"DiagLast");
  }
}

TEST(DeviceManagerReader, EtherCatSlaveInformation) {
  struct Case {
    const char* name;
    std::string type;
    std::uint32_t productCode, revision;
  };
  for (const Case& c : {Case{"both", "<Type ProductCode=\"#x1234\" RevisionNo=\"5\"/>", 0x1234, 5},
                        Case{"revision without product code", "<Type RevisionNo=\"5\"/>", 0, 0},
                        Case{"product code without revision", "<Type ProductCode=\"7\"/>", 7, 0}}) {
    const std::string esi =
        "<ethercatSlaveInformation><esiDevice>" + c.type +
        "<Fmmu>Outputs</Fmmu><Fmmu>Inputs</Fmmu><Fmmu>MBoxState</Fmmu>"
        "<Sm StartAddress=\"#x1000\" DefaultSize=\"128\" ControlByte=\"#x26\" Enable=\"1\">MBoxOut</Sm>"
        "<Sm StartAddress=\"#x1080\" MinSize=\"2\" MaxSize=\"64\" ControlByte=\"#x22\" Enable=\"1\">MBoxIn</Sm>"
        "<Sm StartAddress=\"#x1100\" DefaultSize=\"8\">Sm</Sm></esiDevice></ethercatSlaveInformation>";
    CEddFile reader;
    ASSERT_TRUE(vantra_test::Open(reader, Manager(esi)));
    CEsiDevice device;
    ASSERT_TRUE(reader.GotoChild(u"DeviceManager"));
    EXPECT_EQ(reader.ReadEsiDevice(device), c.revision != 0) << c.name;
    EXPECT_EQ(device.GetProductCode(), c.productCode) << c.name;
    EXPECT_EQ(device.GetRevisionNumber(), c.revision) << c.name;
    EXPECT_EQ(device.GetSyncManager(CEsiDevice::kMailboxOut),
              (CEsiDevice::SyncManager{0x00, 0x10, 0x80, 0x00, 0x26, 0x00, 0x01, 0x00}));
    // No "DefaultSize": length 0.
    EXPECT_EQ(device.GetSyncManager(CEsiDevice::kMailboxIn),
              (CEsiDevice::SyncManager{0x80, 0x10, 0x00, 0x00, 0x22, 0x00, 0x01, 0x00}));
    EXPECT_EQ(device.GetSyncManager(CEsiDevice::kSyncOutputs), CEsiDevice::SyncManager{});
    EXPECT_EQ(device.GetFmmu(CEsiDevice::kFmmuOutputs),
              (CEsiDevice::Fmmu{0x00, 0x00, 0x01, 0x00, 20, 0, 0, 7, 0x00, 0x18, 0, 2, 1, 0, 0, 0}));
    EXPECT_EQ(device.GetFmmu(CEsiDevice::kFmmuInputs),
              (CEsiDevice::Fmmu{0x00, 0x00, 0x01, 0x00, 20, 0, 0, 7, 0x00, 0x1C, 0, 1, 1, 0, 0, 0}));
  }
}

TEST(DeviceManagerReader, CommunicationErrorsAndUserLevels) {
  const std::string comm =
      "<communicationErrors>"
      "<communicationError uniqueID=\"ce1\">" +
      Label("Timeout") +
      "<errorCode>#x10</errorCode></communicationError>"
      "<communicationError uniqueID=\"ce2\">" +
      Label("Again") +
      "<errorCode>16</errorCode></communicationError>"
      "<communicationError uniqueID=\"ce3\">" +
      Label("No code") + "</communicationError></communicationErrors>";
  const std::string levels =
      "<userLevels><userLevel uniqueID=\"ul1\">" + Label("Operator") + "<role>operator</role><password>" +
      std::string(64, 'a') + "</password></userLevel><userLevel uniqueID=\"ul2\">" + Label("Service") +
      "<role>service</role></userLevel><userLevel uniqueID=\"ul3\">" + Label("No role") + "</userLevel></userLevels>";
  ManagerRead read(Manager(comm, levels));
  EXPECT_FALSE(read.result);  // the level without role is dropped, and the user levels decide
  const CCommErrors& errors = *read.manager.GetCommErrors();
  ASSERT_EQ(errors.GetErrors().size(), 2u);
  std::u16string text = u"unchanged";
  ASSERT_TRUE(errors.GetErrorText(16, text));
  EXPECT_EQ(text, u"Timeout");  // the first of two entries with the code
  EXPECT_FALSE(errors.GetErrorText(99, text));
  EXPECT_EQ(text, u"Timeout");
  EXPECT_EQ(errors.FindCommError(u"ce2")->GetErrorCode(), 16);
  EXPECT_EQ(errors.FindCommError(u""), nullptr);

  const auto& list = read.manager.GetUserLevels()->GetLevels();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].password, std::u16string(64, u'a'));
  EXPECT_EQ(list[1].uniqueId, u"ul2");
  EXPECT_EQ(list[1].password, u"");

  // Without a user level container the section fails; the lists are read all the same.
  ManagerRead none("<DeviceManager>" + comm + "</DeviceManager>");
  EXPECT_FALSE(none.result);
  EXPECT_EQ(none.manager.GetCommErrors()->GetErrors().size(), 2u);
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Open(reader, "<Other/>"));
  CDeviceManager manager;
  EXPECT_FALSE(reader.ReadDeviceManager(&manager));
  EXPECT_FALSE(reader.ReadDeviceManager(nullptr));
}

std::string DigitalInput(const std::string& kind, const std::string& id, bool mask) {
  return "<" + kind + " uniqueID=\"" + id + "\" id=\"" + id + "\">" + Label(id) +
         Ref("functionalitySelection", id + "Sel") + Ref("functionalityState", id + "Fn") +
         Ref("polarity", id + "Pol") + (mask ? Ref("mask", id + "Mask") : "") + Ref("state", id + "State") + "</" +
         kind + ">";
}

std::string InputOutput(const std::string& id, bool mask, const std::string& direction) {
  return "<digitalInputOutput uniqueID=\"" + id + "\" id=\"" + id + "\">" + (mask ? Ref("mask", "DioMask") : "") +
         Ref("polarity", "DioPol") + direction + "</digitalInputOutput>";
}

const std::string kDirection =
    "<direction><paramIDRef uniqueIDRef=\"DioDir\"/>"
    "<inputDirection>" +
    Label("Input") + "<value>0</value><enumEntryIDRef uniqueIDRef=\"fnIn\"/>" + Ref("functionalitySelection", "DioFn") +
    "</inputDirection>"
    "<outputDirection>" +
    Label("Output") + "<enumEntryIDRef uniqueIDRef=\"fnOut\"/>" + Ref("functionalitySelection", "DioFn") +
    "</outputDirection></direction>";

TEST(InputsOutputsReader, ElementsSetsAndContainers) {
  const std::string good = "<inputsOutputs>" + InputOutput("DI1", true, kDirection) + InputOutput("DI2", true, "") +
                           DigitalInput("digitalInput", "IN1", false) + DigitalInput("digitalOutput", "OUT1", true) +
                           "<analogInput uniqueID=\"AI1\" id=\"AI1\"><potentiometerIDRef uniqueIDRef=\"pot1\"/>"
                           "<potentiometerIDRef uniqueIDRef=\"potX\"/>" +
                           Ref("functionalitySelection", "AiSel") + Ref("state", "AiState") +
                           "</analogInput><analogOutput uniqueID=\"AO1\" id=\"AO1\">" +
                           Ref("functionalitySelection", "AoSel") + Ref("state", "AoState") +
                           "</analogOutput></inputsOutputs>";
  const std::string bad = "<inputsOutputs>" + InputOutput("DI3", false, "") +
                          DigitalInput("digitalInput", "IN2", true) + "</inputsOutputs>";
  for (const std::string& fragment :
       {Manager("<inputsOutputsList>" + good + bad + "</inputsOutputsList>"), Manager(good + bad),
        Manager("<inputsOutputsList>" + good + "</inputsOutputsList>" + bad)}) {
    ManagerRead read(fragment);
    ASSERT_EQ(read.manager.GetInputsOutputsList()->GetSets().size(), 1u) << fragment;
    EXPECT_EQ(read.manager.GetInputsOutputs(1), nullptr);
    CInputsOutputs& set = *read.manager.GetInputsOutputs(0);
    ASSERT_EQ(set.GetDigitalInputOutputs().size(), 2u);
    CDigitalInputOutput& dio = *set.GetDigitalInputOutputs()[0];
    EXPECT_EQ(dio.GetDirection().GetUniqueId(), u"DioDir");
    // "value" wins over "enumEntryIDRef".
    EXPECT_EQ(dio.GetInputDirection().GetValueText(), u"0");
    EXPECT_EQ(dio.GetInputDirection().GetModeValueId(), u"");
    EXPECT_EQ(dio.GetOutputDirection().GetModeValueId(), u"fnOut");
    EXPECT_EQ(dio.GetOutputDirection().GetParameter().GetUniqueId(), u"DioFn");
    EXPECT_EQ(set.GetDigitalInputOutputs()[1]->GetDirection().GetUniqueId(), u"");  // no direction: no error
    ASSERT_EQ(set.GetDigitalInputs().size(), 1u);
    EXPECT_EQ(set.GetDigitalInputs()[0]->GetMask().GetUniqueId(), u"");  // no mask: accepted
    EXPECT_EQ(set.GetDigitalOutputs()[0]->GetMask().GetUniqueId(), u"OUT1Mask");
    ASSERT_EQ(set.GetAnalogInputs().size(), 1u);
    EXPECT_TRUE(set.GetAnalogInputs()[0]->GetLabels().Labels().empty());
    EXPECT_EQ(set.GetAnalogInputs()[0]->GetPotentiometers().size(), 2u);
    EXPECT_EQ(set.GetAnalogOutputs()[0]->GetState().GetUniqueId(), u"AoState");
  }
}

TEST(DeviceIdentityReader, FieldsVersionsAndSteps) {
  struct Case {
    const char* name;
    std::string body;
    std::int32_t order;
    std::uint32_t software, hardware, applicationNumber;
  };
  const Case cases[] = {
      {"empty", "", 0, 0, 0, 0},
      {"order number in hexadecimal", "<orderNumber>#x10</orderNumber>", 16, 0, 0, 0},
      {"hardware version in hexadecimal", "<version versionType=\"HW\">0x0201</version>", 0, 0, 513, 0},
      {"the later of two of a type stays",
       "<version versionType=\"SW\">1</version><version versionType=\"SW\">2</version>", 0, 2, 0, 0},
      {"type in lower case stores nothing", "<version versionType=\"sw\">3</version>", 0, 0, 0, 0},
      {"no number stores 0", "<version versionType=\"APPNB\">one</version>", 0, 0, 0, 0},
      {"too large for 16 bits stores 0", "<version versionType=\"APPNB\">70000</version>", 0, 0, 0, 0},
      {"only the first four versions",
       "<version versionType=\"SW\">1</version><version versionType=\"HW\">2</version>"
       "<version versionType=\"APPVER\">3</version><version versionType=\"APPNB\">4</version>"
       "<version versionType=\"SW\">9</version>",
       0, 1, 2, 4},
  };
  for (const Case& c : cases) {
    CEddFile reader;
    ASSERT_TRUE(vantra_test::Parse(reader, "<ProfileContainer><Profile><ProfileBody><DeviceIdentity>" + c.body +
                                               "</DeviceIdentity></ProfileBody></Profile></ProfileContainer>"));
    vantra_test::RecordingProgress progress;
    CDeviceIdentity identity;
    ASSERT_TRUE(reader.ReadDeviceDescriptionProfile(u"en", &progress, &identity, nullptr, nullptr, nullptr));
    const std::uint32_t before = reader.GetStepCounter();
    ASSERT_TRUE(reader.ReadDeviceIdentity(&identity)) << c.name;
    EXPECT_EQ(reader.GetStepCounter() - before, 10u) << c.name;
    EXPECT_EQ(identity.orderNumber, c.order) << c.name;
    EXPECT_EQ(identity.softwareVersion, c.software) << c.name;
    EXPECT_EQ(identity.hardwareVersion, c.hardware) << c.name;
    EXPECT_EQ(identity.applicationNumber, c.applicationNumber) << c.name;
  }
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Open(reader, "<DeviceIdentity><vendorName>Korvel</vendorName><deviceFamily>" +
                                            Label("Servo") +
                                            "</deviceFamily><productName>Vantra</productName></DeviceIdentity>"));
  CDeviceIdentity identity;
  ASSERT_TRUE(reader.ReadDeviceIdentity(&identity));
  EXPECT_EQ(identity.vendorName, u"Korvel");
  EXPECT_EQ(identity.deviceFamily.GetLabel(), u"Servo");
  EXPECT_EQ(identity.productName, u"Vantra");
  CDeviceIdentity copy;
  copy.Assign(identity);
  EXPECT_EQ(copy.deviceFamily.GetLabel(), u"Servo");
  EXPECT_FALSE(reader.ReadDeviceIdentity(nullptr));
}

TEST(DeviceHardwareReader, PotentiometersAndConnectorGroups) {
  const auto connectors = [](const std::string& kind, const std::string& type) {
    return "<connectors uniqueID=\"g" + kind + "\" kindOfAccess=\"" + kind +
           "\"><connector uniqueID=\"x1\" id=\"X1\" type=\"" + type + "\" index=\"2\">" + Label("Encoder") +
           Ref("functionalitySelection", "X1Fn") + "</connector></connectors>";
  };
  struct Case {
    const char* name;
    std::string body;
    bool result;
    std::size_t groups, potentiometers;
  };
  const Case cases[] = {
      {"nothing", "", true, 0, 0},
      {"two groups",
       "<connectorsList>" + connectors("Controller", "General") + connectors("Axis", "Sensor") + "</connectorsList>",
       true, 2, 0},
      {"access kind in lower case",
       "<connectorsList>" + connectors("axis", "Sensor") + connectors("Axis", "General") + "</connectorsList>", false,
       1, 0},
      {"connector type unknown", "<connectorsList>" + connectors("Axis", "Other") + "</connectorsList>", false, 0, 0},
      {"potentiometers",
       "<potentiometers><potentiometer uniqueID=\"pot1\" id=\"P1\"/>"
       "<potentiometer uniqueID=\"pot1\" id=\"P2\"/><potentiometer id=\"P3\"/></potentiometers>",
       false, 0, 2},
  };
  for (const Case& c : cases) {
    CEddFile reader;
    ASSERT_TRUE(vantra_test::Open(reader, "<DeviceHardware>" + c.body + "</DeviceHardware>"));
    CDeviceHardware hardware;
    EXPECT_EQ(reader.ReadDeviceHardware(&hardware), c.result) << c.name;
    EXPECT_EQ(hardware.GetConnectorsList()->GetGroups().size(), c.groups) << c.name;
    EXPECT_EQ(hardware.GetPotentiometers().size(), c.potentiometers) << c.name;
    if (c.potentiometers > 0) {
      EXPECT_EQ(hardware.FindPotentiometer(u"pot1")->GetId(), u"P1");
    }
  }
}

TEST(DeviceManagerLink, InputsOutputsTakeEnumEntriesAndPotentiometers) {
  const std::string description =
      "<DeviceManager><inputsOutputs>" + InputOutput("DI1", true, kDirection) +
      "<analogInput uniqueID=\"AI1\" id=\"AI1\"><potentiometerIDRef uniqueIDRef=\"pot1\"/>"
      "<potentiometerIDRef uniqueIDRef=\"potX\"/>" +
      Ref("functionalitySelection", "AiSel") + Ref("state", "AiState") +
      "</analogInput></inputsOutputs><userLevelList/></DeviceManager>"
      "<DeviceHardware><potentiometers><potentiometer uniqueID=\"pot1\" id=\"P1\"/></potentiometers></DeviceHardware>"
      "<ApplicationProcess><dataTypeList><enum uniqueID=\"FnEnum\"><dataType><type>UNSIGNED16</type></dataType>"
      "<enumEntry uniqueID=\"fnIn\"><value>1</value>" +
      Label("In") +
      "</enumEntry>"
      "<enumEntry uniqueID=\"fnOut\"><value>2</value>" +
      Label("Out") +
      "</enumEntry></enum></dataTypeList>"
      "</ApplicationProcess>";
  CEddFile reader;
  CDeviceIdentity identity;
  CDeviceManager manager;
  CDeviceHardware hardware;
  CApplicationProcess process;
  ASSERT_TRUE(vantra_test::Open(reader, description));
  ASSERT_TRUE(reader.ReadDeviceManager(&manager));
  ASSERT_TRUE(reader.ReadDeviceHardware(&hardware));
  ASSERT_TRUE(reader.ReadApplicationProcess(&process));
  reader.LinkParts(&identity, &manager, &hardware, &process);
  CInputsOutputs& set = *manager.GetInputsOutputs(0);
  CDigitalInputOutputDirection& output = set.GetDigitalInputOutputs()[0]->GetOutputDirection();
  ASSERT_NE(output.GetModeValue(), nullptr);
  EXPECT_EQ(output.GetModeValue()->GetName(), u"fnOut");
  EXPECT_EQ(set.GetDigitalInputOutputs()[0]->GetInputDirection().GetModeValue(), nullptr);
  const auto& potentiometers = set.GetAnalogInputs()[0]->GetPotentiometers();
  ASSERT_NE(potentiometers[0]->GetPotentiometer(), nullptr);
  EXPECT_EQ(potentiometers[0]->GetPotentiometer()->GetId(), u"P1");
  EXPECT_EQ(potentiometers[1]->GetPotentiometer(), nullptr);  // names no potentiometer: accepted, unlinked
}

}  // namespace
