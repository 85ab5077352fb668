/*
 * Supplies the device view tests with a controller whose objects come from the views' factory,
 * plus helpers for packages, parameter groups and text conversion. The factory is installed
 * through a global test environment, created when the program's static objects are initialised,
 * before the tests run. A test starts the rig, adjusts it to a written package and reaches the
 * views' managers through checked casts. The recording dialog sits in the adjustment's place for
 * progress: its message map notes each progress message first and then hands it to the base
 * handler, so the dialog still behaves as usual.
 */
#include "ViewsTestRig.h"

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "dtm/vantra/views/device/DeviceViewsFactory.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace views_tests {

namespace {

// Every device type of the test program takes the views' objects, as the module's do.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new vantra_core_tests::ServicesEnvironment(DeviceViewsFactory()));

}  // namespace

std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }
std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }

// Takes the four words and the storage folder from the variant's entry, not from the file, so the
// caller must pass the variant the package was written with.
CFirmwareInfo FirmwareOf(const std::string& packagePath, korvel::testing::FirmwarePackageVariant variant) {
  const korvel::testing::FirmwarePackageEntry entry = korvel::testing::VariantEntry(variant);
  CFirmwareInfo firmware;
  firmware.SetPackagePath(Wide(packagePath));
  firmware.SetStoragePath(Wide(entry.name));
  firmware.SetVersions(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber, entry.applicationVersion);
  return firmware;
}

// --- the recording progress dialog ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(RecordingProgress, CProgressDlg)
ON_MESSAGE(WM_PROGRESS_HEADING, &RecordingProgress::OnRecordedHeading)
ON_MESSAGE(WM_PROGRESS_STATUS, &RecordingProgress::OnRecordedStatus)
ON_MESSAGE(WM_PROGRESS_RANGE, &RecordingProgress::OnRecordedRange)
ON_MESSAGE(WM_PROGRESS_POS, &RecordingProgress::OnRecordedPosition)
END_MESSAGE_MAP()

RecordingProgress::RecordingProgress() { Create(IDD_PROGRESS); }

// The window made in the constructor is destroyed here, while the recording handlers and their
// vectors still exist.
RecordingProgress::~RecordingProgress() { DestroyWindow(); }

std::vector<std::u16string> RecordingProgress::ErrorTexts() {
  // The error texts are guarded by the dialog's text lock, so the three are copied together under
  // it.
  korvel::CLockGuard lock(m_TextLock);
  return {m_sErrorText1, m_sErrorText2, m_sErrorText3};
}

bool RecordingProgress::AwaitMessages(std::size_t count) {
  // Counts with "at least", so messages beyond the expected number do not make the wait fail; a
  // test that needs an exact number compares the vector itself.
  return korvel::uitest::WaitFor([&] { return messages.size() >= count; });
}

LRESULT RecordingProgress::OnRecordedHeading(WPARAM wParam, LPARAM lParam) {
  messages.emplace_back(WM_PROGRESS_HEADING, wParam, lParam);
  return OnSetHeading(wParam, lParam);
}

LRESULT RecordingProgress::OnRecordedStatus(WPARAM wParam, LPARAM lParam) {
  messages.emplace_back(WM_PROGRESS_STATUS, wParam, lParam);
  // The base handler runs before the text is noted, because m_sStatus is read as that handler
  // leaves it.
  const LRESULT result = OnSetStatus(wParam, lParam);
  statusTexts.push_back(m_sStatus);
  return result;
}

LRESULT RecordingProgress::OnRecordedRange(WPARAM wParam, LPARAM lParam) {
  messages.emplace_back(WM_PROGRESS_RANGE, wParam, lParam);
  return OnSetRange(wParam, lParam);
}

LRESULT RecordingProgress::OnRecordedPosition(WPARAM wParam, LPARAM lParam) {
  messages.emplace_back(WM_PROGRESS_POS, wParam, lParam);
  return OnSetPos(wParam, lParam);
}

// --- the rig -------------------------------------------------------------------------------------------------

CConfigurationManager& ViewsRig::Configuration() {
  // The cast succeeds only if the device type holds the views' own class, so it also checks that
  // the views' factory was in use.
  auto* manager = dynamic_cast<CConfigurationManager*>(Device().GetConfigurationManager());
  EXPECT_NE(manager, nullptr);
  return *manager;
}

CDeviceParameterManager& ViewsRig::Parameters() {
  auto* manager = dynamic_cast<CDeviceParameterManager*>(Device().GetDeviceParameterManager());
  EXPECT_NE(manager, nullptr);
  return *manager;
}

CDeviceAddressing& ViewsRig::Addressing() {
  auto* addressing = dynamic_cast<CDeviceAddressing*>(Device().GetDeviceAddressing());
  EXPECT_NE(addressing, nullptr);
  return *addressing;
}

bool ViewsRig::AdjustTo(korvel::testing::FirmwarePackageVariant variant, CProgressDlg* progress,
                        const std::string& name) {
  const std::string path = temp_.File(name);
  // The same variant is used for the file and for the firmware info, which keeps the words asked
  // for equal to the words in the package.
  EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, variant));
  return Configuration().Adjust(FirmwareOf(path, variant), progress);
}

CParameterGroup Group(const std::u16string& label, std::initializer_list<const char16_t*> ids) {
  CParameterGroup group;
  group.Set(u"G_" + label, parameter_fixture::Label(label), u"Axis", u"Fixed");
  // Positions count from 0 in the order of the list: two ids become members 0 and 1.
  std::int32_t position = 0;
  for (const char16_t* id : ids) group.AddMemberReference(id, position++);
  return group;
}

}  // namespace views_tests
