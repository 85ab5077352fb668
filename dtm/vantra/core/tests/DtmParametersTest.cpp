// The device DTM's own settings: its private parameters and the node name, the connection defaults, the
// time-out it applies on going online, and the texts of error codes.
#include "RecordingDeviceParameters.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace vantra_core_tests {
namespace {

const char kController[] = "5002/01=2:0102\n3000/00=2:0001\n";

VARIANT I4(LONG number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  return value;
}

std::u16string Record(CDtmVantraDeviceTypeImpl& device, const std::u16string& name) {
  VARIANT value;
  VariantInit(&value);
  if (!device.GetPrivateParameter(name, &value)) return u"none";
  std::u16string text = fdt_test::VariantRecord(value);
  VariantClear(&value);
  return text;
}

using DtmParameters = CoreRig;

TEST_F(DtmParameters, ANewInstanceHasItsNameIdentifierLanguageAndConnectionDefaults) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Record(Device(), u"Name"), u"BSTR:VANTRA");
  EXPECT_EQ(Record(Device(), u"Identifier"), u"BSTR:");
  EXPECT_EQ(Record(Device(), u"ActiveLanguage"), u"BSTR:");
  EXPECT_EQ(Record(Device(), u"DefaultTransferRate"), u"UI4:1000000");
  EXPECT_EQ(Record(Device(), u"DefaultTimeout"), u"UI4:500");
  // Only the name is kept in the configuration.
  const CDtmPrivateParameterManager* parameters = Device().GetPrivateParameters();
  ASSERT_NE(parameters, nullptr);
  for (const auto& entry : parameters->GetEntries()) {
    EXPECT_EQ(entry->IsPersistent(), entry->GetName() == u"Name")
        << std::string(entry->GetName().begin(), entry->GetName().end());
  }
}

TEST_F(DtmParameters, TheNodeIdNamesTheNodeAndOtherNamesMustExist) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  project_.ClearCalls();
  VARIANT five = I4(5);
  EXPECT_TRUE(Device().SetPrivateParameter(u"NodeId", five));
  EXPECT_EQ(Record(Device(), u"Identifier"), u"BSTR:Node 5");
  // "NodeId" itself is not one of the DTM's parameters: nothing stored under it.
  EXPECT_EQ(Record(Device(), u"NodeId"), u"none");
  EXPECT_EQ(project_.Calls(u"OnPrivateParameterChanged"),
            (std::vector<std::u16string>{u"OnPrivateParameterChanged Dtm1 Identifier BSTR:Node 5"}));

  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"five");
  EXPECT_FALSE(Device().SetPrivateParameter(u"NodeId", text));
  VariantClear(&text);

  project_.ClearCalls();
  EXPECT_FALSE(Device().SetPrivateParameter(u"Unknown", five));
  EXPECT_TRUE(project_.Calls(u"OnPrivateParameterChanged").empty());
  // A number for the language is stored and loads nothing.
  EXPECT_TRUE(Device().SetPrivateParameter(u"ActiveLanguage", five));
  EXPECT_EQ(Record(Device(), u"ActiveLanguage"), u"I4:5");
  CStdStr<WCHAR> language;
  EXPECT_FALSE(Device().GetPrivateParameterText(&language));
}

TEST_F(DtmParameters, GoingOnlineAppliesNinetyFivePercentOfTheTimeOutWithAFloor) {
  Start(kController);
  if (HasFatalFailure()) return;
  Device().SetDeviceParameterManager(std::make_unique<RecordingDeviceParameters>(&log_));
  EXPECT_EQ(log_,
            (std::vector<std::u16string>{
                u"RemoveAllEntries", u"AddEntry SoftwareVersion 20482/1 I4:0", u"AddEntry HardwareVersion 20482/2 I4:0",
                u"AddEntry ApplicationNumber 20482/3 I4:0", u"AddEntry ApplicationVersion 20482/4 I4:0"}));
  EXPECT_TRUE(Device().ApplyTimingDefault());  // off until the defaults are set: nothing applied
  ASSERT_TRUE(Device().ApplyDefaultSettings());
  ASSERT_TRUE(Device().IsTimingDefaultActive());
  CCommunicationModel* model = Device().GetCommunicationModel();
  ASSERT_NE(model, nullptr);
  struct Row {
    std::uint32_t timeout;
    const char16_t* applied;
  };
  for (const Row& row : {Row{500, u"474"}, Row{1000, u"949"}, Row{40, u"50"}, Row{53, u"50"}}) {
    SCOPED_TRACE(row.timeout);
    std::uint32_t rate = 0;
    std::uint32_t timeout = 0;
    ASSERT_TRUE(model->GetProtocolStackSettings(&rate, &timeout, nullptr));
    ASSERT_TRUE(model->SetProtocolStackSettings(rate, row.timeout, false, nullptr));
    log_.clear();
    EXPECT_TRUE(Device().ApplyTimingDefault());
    EXPECT_EQ(log_, (std::vector<std::u16string>{std::u16string(u"Set Timeout=UI4:") + row.applied}));
  }
}

TEST_F(DtmParameters, ErrorTextsFromTheDescriptionThenTheLibraryElseUnknownError) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  CStdStr<WCHAR> text;
  // The description's communication errors come first, also for a code the library knows.
  CCommErrors description;
  CLabels labels;
  labels.SetLabel(u"en", u"Described timeout", false);
  CParameterCommError entry;
  entry.Init(u"E_Timeout", 0x10000021, labels);
  description.AddCommError(entry);
  CCommunicationModel& model = *Device().GetCommunicationModel();
  EXPECT_FALSE(model.SetCommErrors(nullptr));
  ASSERT_TRUE(model.SetCommErrors(&description));
  EXPECT_TRUE(Device().GetErrorText(0x10000021, &text));
  EXPECT_EQ(text, u"Described timeout");
  const CCommErrors none;
  model.SetCommErrors(&none);
  EXPECT_TRUE(Device().GetErrorText(0x10000021, &text));
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text, u"Unknown Error");
  EXPECT_FALSE(Device().GetErrorText(0x7EADBEEF, &text));
  EXPECT_EQ(text, u"Unknown Error");
  EXPECT_FALSE(Device().GetErrorText(0x10000021, nullptr));
}

TEST_F(DtmParameters, TheActiveLanguageLoadsOnlyAPackOfTheModulesOwnFolder) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  project_.SetStringOption(u"Language", u"LanguageFolderFormat", u"Languages\\<langCode>");
  project_.SetStringOption(u"Language", u"LanguageResourceExtension", u".lng");
  Boxes boxes;
  auto language = [&](const std::u16string& code) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(code.data(), static_cast<UINT>(code.size()));
    const bool stored = Device().SetPrivateParameter(u"ActiveLanguage", value);
    VariantClear(&value);
    return stored;
  };
  // Not a language: refused before any option or file is looked at.
  const std::vector<std::u16string> refused = {u"../x", u"de/../../etc", u"", u"de\\x", std::u16string(36, u'a')};
  for (const std::u16string& code : refused) {
    project_.ClearCalls();
    EXPECT_TRUE(language(code));
    EXPECT_TRUE(project_.Calls(u"GetStringOption").empty()) << std::string(code.begin(), code.end());
    EXPECT_FALSE(Device().LoadLanguage(code));
  }
  EXPECT_TRUE(boxes.texts.empty());
  // A folder option that leads out of the module's folder is refused too.
  project_.SetStringOption(u"Language", u"LanguageFolderFormat", u"../../<langCode>");
  EXPECT_FALSE(Device().LoadLanguage(u"de"));
  EXPECT_TRUE(boxes.texts.empty());
  project_.SetStringOption(u"Language", u"LanguageFolderFormat", u"Languages/<langCode>");

  // A missing pack: one error dialog, the texts unchanged.
  EXPECT_FALSE(Device().LoadLanguage(u"xx"));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find(u"The desired language could not be loaded."), std::u16string::npos);
  EXPECT_NE(boxes.texts[0].find(u"File not found: dtm_vantra_core_tests.lng"), std::u16string::npos);
  CStdStr<WCHAR> text;
  Device().GetErrorText(0x7EADBEEF, &text);
  EXPECT_EQ(text, u"Unknown Error");

  // The test pack changes one text.
  EXPECT_TRUE(language(u"de"));
  EXPECT_EQ(boxes.texts.size(), 1u);
  Device().GetErrorText(0x7EADBEEF, &text);
  EXPECT_EQ(text, u"Unbekannter Fehler");

  // English is the module's own language: the pack goes, nothing is looked for or reported.
  EXPECT_TRUE(Device().LoadLanguage(u"en"));
  EXPECT_EQ(boxes.texts.size(), 1u);
  Device().GetErrorText(0x7EADBEEF, &text);
  EXPECT_EQ(text, u"Unknown Error");
}

}  // namespace
}  // namespace vantra_core_tests
