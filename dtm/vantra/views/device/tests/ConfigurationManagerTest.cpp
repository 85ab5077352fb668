// The configuration manager: the device model of the package's description taken over in place (the
// sections and their parts keep their addresses), the security code checked above software version 0x0100
// with its three texts on the progress dialog, a refused description keeping the previous model, the group
// filters rebuilt with their progress, and the device type taking over the reloaded model after a whole
// adjustment. A reload racing the deep copies of the model is clean under the thread sanitizer.
#include <atomic>
#include <fstream>
#include <span>
#include <sstream>
#include <thread>

#include "ViewsTestRig.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "dtm/vantra/description/UserLevels.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterGroups.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/archive/archive.h"
#include "platform/com/bstr.h"

using korvel::testing::FirmwarePackageVariant;

namespace views_tests {
namespace {

std::string ReferenceBytes() {
  std::ifstream file(VANTRA_TEST_DATA "/DeviceDescription.xdd", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int Load(CConfigurationManager& manager, const std::string& bytes) {
  CMemFile file(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  return manager.LoadDeviceDescription(file, u"en", false, nullptr);
}

// What the tests compare of a model: sizes and names of its parts.
struct ModelFacts {
  int parameters = 0;
  std::u16string product;
  std::size_t groups = 0;
  std::size_t userLevels = 0;
  bool recorder = false;
  bool inputsOutputs = false;
  bool operator==(const ModelFacts&) const = default;
};

ModelFacts Facts(CConfigurationManager& manager) {
  ModelFacts facts;
  manager.WithModel([&](const CConfigurationModel& model) {
    facts.parameters = model.dictionary->GetCount();
    facts.product = model.identity->productName;
    facts.groups = model.groups->GetEntryList().size();
    facts.userLevels = model.userLevels->GetLevels().size();
    facts.recorder = model.dataRecorder != nullptr;
    facts.inputsOutputs = model.inputsOutputs != nullptr;
  });
  return facts;
}

class ConfigurationManagerTest : public ViewsRig {
 protected:
  void SetUp() override { Start("5002/01=2:0102\n", false); }
};

TEST_F(ConfigurationManagerTest, BeforeTheFirstLoadTheAccessorsGiveEmptySections) {
  if (HasFatalFailure()) return;
  CConfigurationManager& manager = Configuration();
  ASSERT_NE(manager.GetParameterDictionary(), nullptr);
  EXPECT_EQ(manager.GetParameterDictionary()->GetCount(), 0);
  ASSERT_NE(manager.GetDeviceIdentity(), nullptr);
  EXPECT_TRUE(manager.GetDeviceIdentity()->productName.empty());
  ASSERT_NE(manager.GetUserLevels(), nullptr);
  EXPECT_TRUE(manager.GetUserLevels()->GetLevels().empty());
  EXPECT_NE(manager.GetCommErrors(), nullptr);
  EXPECT_NE(manager.GetDeviceErrors(), nullptr);
  EXPECT_EQ(manager.GetDataRecorder(), nullptr);
  EXPECT_EQ(manager.GetInputsOutputs(), nullptr);
  // Nothing for the summary and no filters to offer.
  CParameterDictionary copy;
  EXPECT_FALSE(manager.CopyParameterDictionary(copy));
  EXPECT_FALSE(manager.HasDeviceIdentity());
  std::vector<std::u16string> names{u"stale"};
  EXPECT_TRUE(manager.GetFilterNames(names));
  EXPECT_TRUE(names.empty());
  // The device type's images: a dictionary with no entries, no user levels and no recorder yet.
  BSTR image = nullptr;
  EXPECT_FALSE(Device().GetDataRecorderImage(&image));
  EXPECT_FALSE(Device().GetParameterImage(0x5002, 1, &image));
}

TEST_F(ConfigurationManagerTest, DescriptionsWithAndWithoutAByteOrderMarkLoadAlikeAndShortOnesAreRefused) {
  if (HasFatalFailure()) return;
  CConfigurationManager& manager = Configuration();
  const std::string reference = ReferenceBytes();
  ASSERT_EQ(Load(manager, reference), 1);
  const ModelFacts plain = Facts(manager);
  EXPECT_GT(plain.parameters, 50);
  EXPECT_EQ(plain.product, u"Vantra");
  EXPECT_TRUE(plain.recorder && plain.inputsOutputs);
  ASSERT_EQ(Load(manager, "\xEF\xBB\xBF" + reference), 1);
  EXPECT_EQ(Facts(manager), plain);
  // No mark test below three bytes: a description of zero, one or two bytes is parsed, refused, and the
  // model stays as it was.
  for (const std::string& bytes : {std::string(), std::string("<"), std::string("\xEF\xBB"), std::string("<P")}) {
    EXPECT_EQ(Load(manager, bytes), 0) << bytes.size();
    EXPECT_EQ(Facts(manager), plain);
  }
}

TEST_F(ConfigurationManagerTest, TheSecurityCodeIsCheckedAboveSoftwareVersion0x0100AndARefusalKeepsTheModel) {
  if (HasFatalFailure()) return;
  // Version 0x0100 loads a description whose code does not match.
  RecordingProgress older;
  ASSERT_TRUE(AdjustTo(FirmwarePackageVariant::OldVersionWrongCode, &older, "old.bin"));
  EXPECT_EQ(older.ErrorTexts(), (std::vector<std::u16string>{u"", u"", u""}));
  const ModelFacts loaded = Facts(Configuration());
  EXPECT_EQ(loaded.product, u"Vantra");

  RecordingProgress refused;
  EXPECT_FALSE(AdjustTo(FirmwarePackageVariant::WrongCode, &refused, "wrong.bin"));
  EXPECT_EQ(refused.ErrorTexts(),
            (std::vector<std::u16string>{u"Device description file is not valid and can not be used.",
                                         u"The file is manually modified.",
                                         u"Use a standard korvel firmware file for application adjustment."}));
  EXPECT_EQ(Facts(Configuration()), loaded);
  // The package was opened: the firmware copy is the refused one's.
  EXPECT_EQ(Configuration().GetFirmwareInfo().GetSoftwareVersion(), 0x0101u);
}

TEST_F(ConfigurationManagerTest, PackagesThatGiveNoModelKeepThePreviousOne) {
  if (HasFatalFailure()) return;
  ASSERT_TRUE(AdjustTo(FirmwarePackageVariant::Reference));
  const ModelFacts loaded = Facts(Configuration());
  const struct {
    const char* what;
    FirmwarePackageVariant variant;
    bool copiesFirmware;
  } cases[] = {
      {"no description in the package", FirmwarePackageVariant::WithoutDescription, true},
      {"a section that cannot be read", FirmwarePackageVariant::HardwareSectionFails, true},
      {"no package at all", FirmwarePackageVariant::NotCompoundFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy shows which package the manager opened last: the reference's before this case.
    ASSERT_TRUE(AdjustTo(FirmwarePackageVariant::Reference));
    const std::string path = temp_.File(std::string(c.what) + ".bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, c.variant));
    EXPECT_FALSE(Configuration().Adjust(FirmwareOf(path, c.variant), nullptr));
    EXPECT_EQ(Facts(Configuration()), loaded);
    EXPECT_EQ(Configuration().GetFirmwareInfo().GetPackagePath() == Wide(path), c.copiesFirmware);
  }
  // A package path that names nothing changes nothing either.
  EXPECT_FALSE(
      Configuration().Adjust(FirmwareOf(temp_.File("missing.bin"), FirmwarePackageVariant::Reference), nullptr));
}

TEST_F(ConfigurationManagerTest, SectionsAndTheirPartsKeepTheirAddressesAcrossReloads) {
  if (HasFatalFailure()) return;
  CConfigurationModel before;
  Configuration().WithModel([&](const CConfigurationModel& model) { before = model; });
  ASSERT_TRUE(AdjustTo(FirmwarePackageVariant::Reference));
  ASSERT_TRUE(AdjustTo(FirmwarePackageVariant::OldVersionWrongCode, nullptr, "second.bin"));
  CConfigurationModel after;
  Configuration().WithModel([&](const CConfigurationModel& model) { after = model; });
  EXPECT_EQ(after.identity, before.identity);
  EXPECT_EQ(after.dictionary, before.dictionary);
  EXPECT_EQ(after.groups, before.groups);
  EXPECT_EQ(after.userLevels, before.userLevels);
  EXPECT_EQ(after.commErrors, before.commErrors);
  EXPECT_EQ(after.deviceErrors, before.deviceErrors);
  EXPECT_EQ(Configuration().GetParameterDictionary(), before.dictionary);
  // The parts hold the new model: its entries reach the dictionary's own filter and each other.
  ASSERT_GT(after.dictionary->GetCount(), 0);
  CParameterEntry* version = after.dictionary->FindEntry(0x5002, 1);
  ASSERT_NE(version, nullptr);
  EXPECT_TRUE(version->IsVisible());
  CParameterFilter none;
  none.SetName(u"Nothing");
  after.dictionary->SetFilter(none);
  EXPECT_FALSE(version->IsVisible());
  after.dictionary->ShowAllParameters();
}

TEST_F(ConfigurationManagerTest, TheGroupFiltersAreRebuiltWithTheirProgressInOrder) {
  if (HasFatalFailure()) return;
  RecordingProgress progress;
  ASSERT_TRUE(AdjustTo(FirmwarePackageVariant::Reference, &progress));
  CConfigurationModel model;
  Configuration().WithModel([&](const CConfigurationModel& m) { model = m; });
  const auto groups = static_cast<LPARAM>(model.groups->GetEntryList().size());
  ASSERT_GT(groups, 0);
  // The rebuild's messages come last: the range, the start, then per group its label and its position.
  const std::size_t expected = 2 + 2 * static_cast<std::size_t>(groups);
  ASSERT_TRUE(progress.AwaitMessages(expected));
  auto last = progress.messages.end() - static_cast<std::ptrdiff_t>(expected);
  EXPECT_EQ(*last++, std::make_tuple(WM_PROGRESS_RANGE, WPARAM{0}, groups));
  EXPECT_EQ(*last++, std::make_tuple(WM_PROGRESS_POS, WPARAM{0}, LPARAM{0}));
  for (WPARAM done = 1; done <= static_cast<WPARAM>(groups); ++done) {
    EXPECT_EQ(*last++, std::make_tuple(WM_PROGRESS_STATUS, WPARAM{0}, LPARAM{0}));
    EXPECT_EQ(*last++, std::make_tuple(WM_PROGRESS_POS, done, LPARAM{0}));
  }
  // The statuses are set before their messages are posted, so each message shows the latest label: the
  // last group's once they all arrived.
  ASSERT_FALSE(progress.statusTexts.empty());
  EXPECT_EQ(progress.statusTexts.back(), model.groups->GetEntryList().back()->GetLabel());
}

// A reload on the adjustment's worker while another thread deeply copies the model (as the hosts and the
// configuration summary do) and while the parameter connections take their copy: each copy goes through the
// manager's scoped access and sees one whole model.
TEST_F(ConfigurationManagerTest, AReloadRacingTheDeepCopiesOfTheModelLeavesEveryCopyWhole) {
  if (HasFatalFailure()) return;
  const std::string first = temp_.File("first.bin");
  const std::string second = temp_.File("second.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(first, FirmwarePackageVariant::Reference));
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(second, FirmwarePackageVariant::OldVersionWrongCode));
  ASSERT_TRUE(Configuration().Adjust(FirmwareOf(first, FirmwarePackageVariant::Reference), nullptr));
  const int entries = Configuration().GetParameterDictionary()->GetCount();

  std::atomic<bool> reloading{true};
  std::atomic<int> reloads{0};
  std::thread worker([&] {
    for (int i = 0; i < 6; ++i) {
      const bool odd = i % 2 != 0;
      EXPECT_TRUE(
          Configuration().Adjust(FirmwareOf(odd ? second : first, odd ? FirmwarePackageVariant::OldVersionWrongCode
                                                                      : FirmwarePackageVariant::Reference),
                                 nullptr));
      ++reloads;
    }
    reloading = false;
  });
  int copies = 0;
  while (reloading || copies < 3) {
    CParameterDictionary copy;
    ASSERT_TRUE(Configuration().CopyParameterDictionary(copy));
    EXPECT_EQ(copy.GetCount(), entries);
    CSummaryInputsOutputs io;
    EXPECT_TRUE(Configuration().CopyInputsOutputs(io));
    // The connection manager's copy, as the device type takes it after an adjustment.
    Device().TakeOverAdjustedModel();
    ASSERT_NE(Device().GetParameterConnections()->GetParameterDictionary(), nullptr);
    EXPECT_EQ(Device().GetParameterConnections()->GetParameterDictionary()->GetCount(), entries);
    // The image the parameter dictionary's clients read loads back whole.
    BSTR image = nullptr;
    ASSERT_TRUE(Device().GetParameterDictionaryImage(&image));
    const std::span<const BYTE> span = korvel::com::BstrBytes(image);
    const std::vector<BYTE> bytes(span.begin(), span.end());
    SysFreeString(image);
    CParameterDictionary loaded;
    EXPECT_TRUE(LoadDictionaryImage(bytes, loaded));
    EXPECT_EQ(loaded.GetCount(), entries);
    ++copies;
  }
  worker.join();
  EXPECT_EQ(reloads.load(), 6);
}

// A whole adjustment run through the device type: the controller reports the package's words, the steps
// run in their order on the adjustment's worker, and the device type takes over what was reloaded.
class ConfigurationAdjustment : public ViewsRig {};

TEST_F(ConfigurationAdjustment, TheDeviceTypeTakesOverTheReloadedModel) {
  Start("5002/01=2:0150\n5002/02=2:6010\n5002/03=2:0000\n5002/04=2:0001\n");
  if (HasFatalFailure()) return;
  CDtmVantraDeviceTypeImpl& device = Device();
  CDtmVantraApplicationAdjustment* adjustment = device.GetVantraApplicationAdjustment();
  const std::string path = temp_.File("package.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, FirmwarePackageVariant::Reference));
  ASSERT_TRUE(adjustment->AddVersionFile(0x0150, 0x6010, 0x0000, 0x0001, Wide(path)));
  // The steps in their order: the addressing, the configuration manager, the error manager.
  ASSERT_EQ(adjustment->GetAdjustableClasses().size(), 3u);
  EXPECT_EQ(adjustment->GetAdjustableClasses()[0], device.GetDeviceAddressing());
  EXPECT_EQ(adjustment->GetAdjustableClasses()[1], device.GetConfigurationManager());
  ASSERT_TRUE(adjustment->SetDeviceVersion(0x0150, 0x6010, 0x0000, 0x0001));
  project_.ClearCalls();
  ASSERT_TRUE(adjustment->DoAdjustment(false));

  // The connections hold their own copy of the dictionary, the error manager the device errors, the model
  // the communication errors, and the frame was asked to import the user levels.
  CParameterDictionary* hub = device.GetConfigurationManager()->GetParameterDictionary();
  CParameterDictionary* cache = device.GetParameterConnections()->GetParameterDictionary();
  ASSERT_NE(cache, nullptr);
  EXPECT_NE(cache, hub);
  EXPECT_EQ(cache->GetCount(), hub->GetCount());
  EXPECT_EQ(device.GetErrorManager().GetDefinitionCount(), 3u);
  CStdStr<WCHAR> text;
  EXPECT_TRUE(device.GetErrorText(0x10, &text));
  EXPECT_EQ(text, u"No answer");
  EXPECT_EQ(project_.Calls(u"ImportDtmUserLevels"),
            (std::vector<std::u16string>{u"ImportDtmUserLevels Advanced SetUserLevel Dtm1"}));
  // The images the controls and the frame read are the reloaded model's.
  korvel::com::CComBSTR levels;
  ASSERT_TRUE(device.GetUserLevelsImage(&levels));
  CUserLevels read;
  ASSERT_TRUE(korvel::archive::LoadFromBytes(levels.Bytes(), [&](CArchive& ar) { read.Serialize(ar); }));
  EXPECT_EQ(read.GetLevels().size(), 3u);
  korvel::com::CComBSTR recorder;
  EXPECT_TRUE(device.GetDataRecorderImage(&recorder));
  korvel::com::CComBSTR entry;
  ASSERT_TRUE(device.GetParameterImage(0x5002, 1, &entry));
  CParameterEntry version;
  ASSERT_TRUE(korvel::archive::LoadFromBytes(entry.Bytes(), [&](CArchive& ar) { version.Serialize(ar); }));
  EXPECT_EQ(version.GetIndex(), 0x5002);
  EXPECT_EQ(version.GetSubIndex(), 1);
  // The group filters are offered.
  std::vector<std::u16string> names;
  EXPECT_TRUE(device.GetParameterFilterNames(&names));
  EXPECT_FALSE(names.empty());
}

}  // namespace
}  // namespace views_tests
