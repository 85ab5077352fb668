// The application adjustment's state: the controller's versions against the adjusted firmware, a package
// rewritten on disk, the version files, the adjustment clients, the usability and version checks with their
// messages, and another DTM's request to adjust to a package (a damaged package changes nothing).
#include "dtm/vantra/core/DtmApplicationAdjustment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "AdjustmentFakes.h"
#include "common/MessageDialog.h"
#include "platform/com/oleauto.h"
#include "platform/text/codec.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/ManualTime.h"
#include "testing/support/TempFolder.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace {

using korvel::common::ScriptedMessagePresenter;
using korvel::testing::FirmwarePackageVariant;
using korvel::testing::TempFolder;

using vantra_adjustment_fakes::FakeClient;
using vantra_adjustment_fakes::FakeFunction;
using vantra_adjustment_fakes::FakeServices;
using vantra_adjustment_fakes::Narrow;
using vantra_adjustment_fakes::Wide;
using vantra_adjustment_fakes::Words;
using vantra_adjustment_fakes::WordsText;

// The Vantra rule: an adjustment is required when the controller still reports the given words.
class TestAdjustment : public CDtmApplicationAdjustment {
 public:
  // The services are handed to the base as well as kept here, so the object passed in has to
  // outlive the adjustment.
  explicit TestAdjustment(FakeServices& services) : m_Services(services) { SetServices(&services); }
  // Asks the controller anew on each call instead of trusting the reported words. With a
  // controller at 0102/0003/0001/0100, a report of 0103/0003/0001/0100 gives false, and so does a
  // controller that can't be read.
  bool IsAdjustmentRequired(std::uint16_t sw, std::uint16_t hw, std::uint16_t an, std::uint16_t av) override {
    CFirmwareInfo now;
    return m_Services.ReadControllerVersions(now) && now.IsSameVersion(Words(sw, hw, an, av));
  }

 private:
  // Not owned; it is the same object the base received through SetServices.
  FakeServices& m_Services;
};

// The member order matters: `adjustment` is built from `services`, so `services` has to be
// declared before it and is destroyed after it. The message presenter is not passed to the
// adjustment; being alive is enough for it to collect the boxes.
class ApplicationAdjustmentTest : public ::testing::Test {
 protected:
  // The controller answers with 0102/0003/0001/0100 unless a test builds services of its own.
  ApplicationAdjustmentTest() { services.controller = Words(0x0102, 3, 1, 0x100); }

  TempFolder temp;
  ScriptedMessagePresenter boxes;
  FakeServices services;
  TestAdjustment adjustment{services};
};

// Each row sets up one reason to accept or decline a report. Only the row with an enabled, idle
// adjustment, differing adjusted firmware and a controller that confirms the reported words moves
// on to AdjustmentPending.
TEST_F(ApplicationAdjustmentTest, ReportedVersionsMoveTheStateOnlyWhenAllowedAndNotRunning) {
  struct Case {
    const char* what;
    CFirmwareInfo adjusted;
    bool enabled;
    bool running;
    CFirmwareInfo reported;
    bool result;
    std::uint32_t state;
    std::vector<std::string> calls;
    // Whether the report is kept as the device firmware. A declined report can still be kept: the
    // rows for equal words and for words the controller no longer gives return false but store
    // them, while a disabled or running adjustment ignores the report altogether.
    bool deviceStored;
  };
  const CFirmwareInfo controller = Words(0x0102, 3, 1, 0x100);
  const Case cases[] = {
      {"already adjusted", controller, true, false, controller, false, Adjusted, {}, true},
      {"needs adjusting",
       Words(0x0101, 3, 1, 0x100),
       true,
       false,
       controller,
       true,
       AdjustmentPending,
       {"identification 0102/0003/0001/0100"},
       true},
      {"a report during a run", Words(0x0101, 3, 1, 0x100), true, true, controller, false, NotAdjusted, {}, false},
      {"disabled", Words(0x0101, 3, 1, 0x100), false, false, controller, false, NotAdjusted, {}, false},
      {"versions the controller no longer reports",
       Words(0x0101, 3, 1, 0x100),
       true,
       false,
       Words(0x0103, 3, 1, 0x100),
       false,
       NotAdjusted,
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Services and adjustment are new for each row, so neither state nor recorded calls carry over
    // to the next one.
    FakeServices caseServices;
    caseServices.controller = controller;
    TestAdjustment caseAdjustment(caseServices);
    caseAdjustment.SetAdjustedFirmwareInfo(c.adjusted);
    if (!c.enabled) caseAdjustment.DisableAdjustment();
    // Set before the report, because the running flag is one of the conditions under which the
    // report is declined.
    caseAdjustment.SetRunning(c.running);
    EXPECT_EQ(caseAdjustment.SetDeviceVersion(c.reported.GetSoftwareVersion(), c.reported.GetHardwareVersion(),
                                              c.reported.GetApplicationNumber(), c.reported.GetApplicationVersion()),
              c.result);
    EXPECT_EQ(caseAdjustment.GetState(), c.state);
    EXPECT_EQ(caseServices.calls, c.calls);
    EXPECT_EQ(caseAdjustment.GetDeviceFirmwareInfo().IsSameVersion(c.reported), c.deviceStored);
    // An accepted report leaves the adjustment marked as running, even though the row began with
    // the flag off. A declined report leaves the flag as it was.
    EXPECT_EQ(caseAdjustment.IsRunning(), c.running || c.result);
  }
  // The refresh started again allows the adjustment again.
  adjustment.DisableAdjustment();
  EXPECT_FALSE(adjustment.IsAdjustmentEnabled());
  adjustment.EnableAdjustment();
  // No adjusted firmware has been set on this adjustment, so the controller's words count as a
  // difference and the report is accepted.
  EXPECT_TRUE(adjustment.SetDeviceVersion(0x0102, 3, 1, 0x100));
}

// The words stay the same throughout; only the package's file time changes. This separates a
// rewritten package from a changed controller, and the manual clock measures the delay without
// real waiting.
TEST_F(ApplicationAdjustmentTest, APackageRewrittenOnDiskIsReportedOneSecondAfterTheNextReport) {
  const std::string path = temp.File("package.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, FirmwarePackageVariant::SimulationIdentity));
  // Fixed access and modification times, so the later change is a clear 100 seconds and does not
  // depend on how fast the test runs or how finely the file system keeps time.
  const timespec before[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), before, 0), 0);
  CFirmwareInfo adjusted = Words(0x0102, 3, 1, 0x100);
  // Has to follow the utimensat call: the file's status is taken here and compared later, so
  // taking it earlier would record the time of writing instead of the fixed one.
  adjusted.SetFileStatus(Wide(path));
  adjustment.SetAdjustedFirmwareInfo(adjusted);
  korvel::system::ManualClock clock(5000);
  adjustment.SetClock(&clock);

  // Reported and adjusted words are equal and the file is untouched, so the report only confirms
  // the state Adjusted.
  EXPECT_FALSE(adjustment.SetDeviceVersion(0x0102, 3, 1, 0x100));
  EXPECT_EQ(adjustment.GetState(), Adjusted);
  EXPECT_FALSE(adjustment.IsAdjustmentNeeded());
  // Called directly, with nothing advancing the clock: without a changed file there is no delay to
  // wait out.
  EXPECT_FALSE(adjustment.ReportUnadjustedDevice(0x0102, 3, 1, 0x100));
  EXPECT_TRUE(services.calls.empty());

  // Moves the file time on by 100 seconds and leaves the content alone. The time by itself is
  // enough for the package to count as rewritten.
  const timespec after[2] = {{1000100, 0}, {1000100, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), after, 0), 0);
  EXPECT_TRUE(adjustment.IsAdjustmentNeeded());
  // Not while an adjustment runs.
  adjustment.SetRunning(true);
  EXPECT_FALSE(adjustment.ReportUnadjustedDevice(0x0102, 3, 1, 0x100));
  adjustment.SetRunning(false);
  // The call waits on the adjustment's clock, so it runs inside RunAdvancing, which moves the
  // manual clock forward until the call can finish.
  EXPECT_TRUE(
      korvel::testing::RunAdvancing(clock, [&] { return adjustment.ReportUnadjustedDevice(0x0102, 3, 1, 0x100); }));
  // 5000 plus one delay of 1000. The calls declined earlier added nothing to it.
  EXPECT_EQ(clock.Now(), 6000u);
  EXPECT_EQ(adjustment.GetState(), AdjustmentPending);
  // A rewritten package is reported by the second identification method, recorded as
  // "identification2". Changed controller words are reported as plain "identification".
  EXPECT_EQ(services.calls, std::vector<std::string>{"identification2 0102/0003/0001/0100"});
  // A package that has gone is no change.
  std::remove(path.c_str());
  EXPECT_FALSE(adjustment.ReportUnadjustedDevice(0x0102, 3, 1, 0x100));
  // The clock is a local of this test and is destroyed before the fixture's adjustment, so the
  // adjustment must let go of it here.
  adjustment.SetClock(nullptr);
}

// Follows two records through lookup, single removal, a vanished file, removal of all and
// browsing. Each step builds on the list left by the one before, so the order of the blocks
// matters.
TEST_F(ApplicationAdjustmentTest, VersionFilesAreFoundByTheirWordsAndForgetTheAdjustedFirmwareWithThem) {
  // Real files are needed, though their content is not a package: the refresh further down checks
  // whether they still exist on disk.
  const std::string first = temp.Write("first.bin", "1");
  const std::string second = temp.Write("second.bin", "2");
  CFirmwareInfo a = Words(0x0150, 0x6010, 0, 1);
  a.SetFileStatus(Wide(first));
  a.SetStoragePath(u"VantraFirmware1");
  CFirmwareInfo b = Words(0x0151, 0x6010, 0, 1);
  b.SetFileStatus(Wide(second));
  adjustment.StoreVersionFile(a);
  adjustment.StoreVersionFile(b);

  std::u16string path, name;
  // The lookup returns two strings: the path given to SetFileStatus and, as the name, the storage
  // path.
  EXPECT_TRUE(adjustment.GetVersionFile(0x0150, 0x6010, 0, 1, &path, &name));
  EXPECT_EQ(path, Wide(first));
  EXPECT_EQ(name, u"VantraFirmware1");
  // All four words have to match. Here only the last differs, 2 instead of 1, and the record is
  // not found.
  EXPECT_FALSE(adjustment.GetVersionFile(0x0150, 0x6010, 0, 2, &path, &name));
  // FindVersionFile takes the words from the record it is given and completes that same record
  // with the package path.
  CFirmwareInfo wanted = Words(0x0151, 0x6010, 0, 1);
  ASSERT_TRUE(adjustment.FindVersionFile(&wanted));
  EXPECT_EQ(wanted.GetPackagePath(), Wide(second));
  EXPECT_FALSE(adjustment.FindVersionFile(nullptr));

  // Removing the adjusted firmware's record clears the adjusted firmware; an unknown record is no error.
  adjustment.SetAdjustedFirmwareInfo(a);
  // The adjusted firmware has the same words as this record, so it is cleared along with it.
  EXPECT_TRUE(adjustment.DeleteVersionFile(0x0150, 0x6010, 0, 1));
  // Starts at a value other than the expected 0, which proves that GetVersion wrote it. The words
  // a caller doesn't want may be null.
  WORD sw = 0xFFFF;
  adjustment.GetVersion(&sw, nullptr, nullptr, nullptr);
  EXPECT_EQ(sw, 0);
  EXPECT_TRUE(adjustment.DeleteVersionFile(0x0999, 0, 0, 0));
  // Only the record of `b` is left.
  EXPECT_EQ(adjustment.GetVersionFileCount(), 1u);

  // A vanished package drops its record.
  adjustment.StoreVersionFile(a);
  // Deletes the file behind `b`, while the file behind `a` stays. The count goes from two to one,
  // and the lookup below shows that it is `a` that survived.
  std::remove(second.c_str());
  EXPECT_TRUE(adjustment.RefreshVersionFiles());
  EXPECT_EQ(adjustment.GetVersionFileCount(), 1u);
  EXPECT_TRUE(adjustment.GetVersionFile(0x0150, 0x6010, 0, 1, &path, nullptr));

  adjustment.SetAdjustedFirmwareInfo(a);
  EXPECT_TRUE(adjustment.DeleteAllVersionFiles());
  EXPECT_EQ(adjustment.GetVersionFileCount(), 0u);
  CFirmwareInfo adjusted;
  // Having no adjusted firmware is not a failure: the getter returns true and fills in an invalid
  // record. It returns false when there is no place to put the answer.
  ASSERT_TRUE(adjustment.GetAdjustedFirmwareInfo(&adjusted));
  EXPECT_FALSE(adjusted.IsValid());
  EXPECT_FALSE(adjustment.GetAdjustedFirmwareInfo(nullptr));

  // A browsed package becomes a version file.
  services.browsed = Wide(first);
  std::u16string chosen;
  // The list was emptied above, so the one record counted afterwards is the browsed package.
  EXPECT_TRUE(adjustment.BrowseFirmwareFile(0x0150, 0x6010, 0, 1, &chosen));
  EXPECT_EQ(chosen, Wide(first));
  EXPECT_EQ(adjustment.GetVersionFileCount(), 1u);
  // With no package to hand out, the fake answers as if the dialog had been cancelled, and the
  // browse reports false.
  services.browsed.clear();
  EXPECT_FALSE(adjustment.BrowseFirmwareFile(0x0150, 0x6010, 0, 1, &chosen));
}

// The clients are declared outside the inner scope because they have to outlive the adjustment
// that holds references to them. The failing one is registered first, so a call reaching the
// second shows that the notification doesn't stop at the first error.
TEST_F(ApplicationAdjustmentTest, EveryClientIsToldOfTheAdjustmentAndOneFailureFailsTheWhole) {
  FakeClient failing, working;
  failing.answer = E_FAIL;
  {
    FakeServices scoped;
    TestAdjustment local(scoped);
    EXPECT_FALSE(local.RegisterAdjustmentClient(nullptr));
    EXPECT_TRUE(local.RegisterAdjustmentClient(&failing));
    // Registering a client again succeeds but adds no second entry: the count stays at 2, its own
    // reference plus one of the adjustment's, and the client is later called once.
    EXPECT_TRUE(local.RegisterAdjustmentClient(&failing));
    EXPECT_TRUE(local.RegisterAdjustmentClient(&working));
    EXPECT_EQ(failing.references, 2u);
    CFirmwareInfo adjusted = Words(0x0150, 0x6010, 0, 1);
    adjusted.SetPackagePath(u"/pool/a.bin");
    adjusted.SetStoragePath(u"VantraFirmware1");
    local.SetAdjustedFirmwareInfo(adjusted);
    // Both clients are called, and the result is false because one of them returned E_FAIL.
    EXPECT_FALSE(local.NotifyAdjustmentClients());
    EXPECT_EQ(failing.calls, std::vector<std::string>{"0150/6010/0000/0001 /pool/a.bin VantraFirmware1"});
    EXPECT_EQ(working.calls, failing.calls);
    EXPECT_TRUE(local.UnregisterAdjustmentClient(&failing));
    // The single entry is already gone, so a second removal reports false and releases nothing.
    EXPECT_FALSE(local.UnregisterAdjustmentClient(&failing));
    EXPECT_EQ(failing.references, 1u);
    // With the failing client removed, the remaining one answers S_OK and the whole notification
    // succeeds.
    EXPECT_TRUE(local.NotifyAdjustmentClients());
    EXPECT_EQ(working.references, 2u);
  }
  // The adjustment gives its references back when it goes.
  EXPECT_EQ(working.references, 1u);
}

TEST_F(ApplicationAdjustmentTest, AFunctionOutsideItsUsableStatesIsRefusedWithTheStatesAdvice) {
  // Usable only in the state Adjusted, so every row below is a refusal.
  const FakeFunction tuning(u"Regulation Tuning", {Adjusted});
  struct Case {
    std::uint32_t state;
    const char* text;
  };
  const Case cases[] = {
      {NotAdjusted, "GUI is not adjusted.\n'Regulation Tuning' can not be used."},
      {AdjustmentPending, "GUI is not adjusted.\n'Regulation Tuning' can not be used."},
      {DriverIncompatible,
       "Controller driver is not compatible with connected hardware.\n'Regulation Tuning' can not be used."},
      {SoftwareIncompatible,
       "GUI version is not compatible with connected hardware.\n'Regulation Tuning' can not be used."},
  };
  // Indexed by the numeric value of the state, not by the order of the rows above, so a change to
  // the state values has to be followed here. Adjusted has no entry and is checked on its own
  // after the loop.
  const char* advice[] = {"Please start controller refreshing in order to adjust GUI.",
                          "Please connect correct hardware and start refreshing.",
                          "Please start controller refreshing in order to adjust GUI.",
                          "Please update GUI to the latest version."};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    adjustment.SetState(c.state);
    // A presenter for this row alone, so the count of one box below isn't disturbed by earlier
    // rows.
    ScriptedMessagePresenter caseBoxes;
    // With the second argument false the answer is the same but no box is shown.
    EXPECT_FALSE(adjustment.CheckUsable(tuning, false));
    EXPECT_TRUE(caseBoxes.Requests().empty());
    EXPECT_FALSE(adjustment.CheckUsable(tuning, true));
    ASSERT_EQ(caseBoxes.Requests().size(), 1u);
    // Copied into a local so that the reference `box` stays valid for all the checks that follow.
    const auto requests = caseBoxes.Requests();
    const auto& box = requests.front();
    // The box contains both the reason, which names the function, and the advice for the state.
    // Both are searched for as parts of the text, so the layout between them is left open.
    EXPECT_NE(Narrow(box.text).find(c.text), std::string::npos) << Narrow(box.text);
    EXPECT_NE(Narrow(box.text).find(advice[c.state]), std::string::npos) << Narrow(box.text);
    EXPECT_EQ(Narrow(box.caption), "Application Adjustment");
    EXPECT_EQ(box.Icon(), korvel::common::MB_ICONHAND);
    EXPECT_EQ(Narrow(adjustment.GetAdviceText(c.state)), advice[c.state]);
  }
  adjustment.SetState(Adjusted);
  EXPECT_TRUE(adjustment.CheckUsable(tuning, true));
  EXPECT_TRUE(adjustment.GetAdviceText(Adjusted).empty());
}

TEST_F(ApplicationAdjustmentTest, TheDataRecorderNeedsSoftwareVersion0x0120OnceAdjusted) {
  // The last argument is the lowest supported software version. The fake compares it as a number,
  // so 0x011F is refused and 0x0120 is accepted.
  const FakeFunction recorder(u"Data Recorder", {0, 3, 4}, 0x0120);
  struct Case {
    std::uint32_t state;
    std::uint16_t software;
    bool supported;
  };
  // The last two rows use versions below 0x0120 and still pass, because outside the state Adjusted
  // the firmware version isn't held against the function.
  const Case cases[] = {{Adjusted, 0x011F, false},
                        {Adjusted, 0x0120, true},
                        {Adjusted, 0x0200, true},
                        {NotAdjusted, 0x011F, true},
                        {AdjustmentPending, 0x0100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.software);
    adjustment.SetAdjustedFirmwareInfo(Words(c.software, 3, 1, 0x100));
    adjustment.SetState(c.state);
    ScriptedMessagePresenter caseBoxes;
    std::uint16_t minimum = 0;
    EXPECT_EQ(adjustment.CheckVersionSupported(recorder, &minimum, true), c.supported);
    // Once adjusted, the minimum is passed out for supported versions too. In the other states the
    // variable keeps its initial 0.
    EXPECT_EQ(minimum, c.state == Adjusted ? 0x0120 : 0);
    if (c.supported) {
      EXPECT_TRUE(caseBoxes.Requests().empty());
    } else {
      ASSERT_EQ(caseBoxes.Requests().size(), 1u);
      const std::string text = Narrow(caseBoxes.Requests().front().text);
      EXPECT_NE(text.find("Firmware version is not compatible with Data Recorder (Required version >= 0x0120)"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("Please update firmware."), std::string::npos) << text;
    }
  }
}

// Combines three functions with different minimums and varies which of their controls are open.
// Only functions with an open control matter: 104 and 105 are unsupported by the firmware in every
// row, yet the first two rows pass.
TEST_F(ApplicationAdjustmentTest, OpenControlsOfUnsupportedFunctionsAreListedAndTheItemAsked) {
  const FakeFunction recorder(u"Data Recorder", {4}, 0x0120);
  const FakeFunction chart(u"Chart", {4}, 0x0130);
  // No minimum is given, so this function supports every version.
  const FakeFunction monitor(u"Controller Monitor", {4});
  services.functions = {{104, &recorder}, {105, &chart}, {102, &monitor}};
  // 0x011F lies just below the recorder's 0x0120 and well below the chart's 0x0130, so both are
  // unsupported.
  adjustment.SetAdjustedFirmwareInfo(Words(0x011F, 3, 1, 0x100));
  struct Case {
    std::vector<std::uint32_t> open;
    bool supported;
    const char* text;
  };
  // One unsupported function is named within the sentence, while two or more turn the message into
  // a list with a line for each. The supported monitor in the third row is left out of the
  // message.
  const Case cases[] = {
      {{}, true, nullptr},
      {{102}, true, nullptr},
      {{102, 104}, false, "Firmware version is not compatible with Data Recorder (Required version >= 0x0120)"},
      {{104, 105},
       false,
       "Firmware version is not compatible with\n\n- Data Recorder (Required version >= 0x0120)\n- Chart (Required "
       "version >= 0x0130)"},
  };
  for (const Case& c : cases) {
    services.openControls = c.open;
    // Cleared once per row and not once per pass, so the count checked after the inner loop covers
    // both passes.
    services.calls.clear();
    for (const bool show : {false, true}) {
      // Set again for each pass, so that the second check starts from Adjusted whatever the first
      // one left behind.
      adjustment.SetState(Adjusted);
      ScriptedMessagePresenter caseBoxes;
      EXPECT_EQ(adjustment.CheckFirmwareVersions(show), c.supported);
      EXPECT_EQ(caseBoxes.Requests().size(), show && c.text != nullptr ? 1u : 0u);
      if (show && c.text != nullptr) {
        EXPECT_NE(Narrow(caseBoxes.Requests().front().text).find(c.text), std::string::npos)
            << Narrow(caseBoxes.Requests().front().text);
      }
    }
    // A failed check makes one request to the services whether or not a box is shown, which gives
    // two over both passes. A passed check makes none.
    EXPECT_EQ(services.calls.size(), c.supported ? 0u : 2u);
  }
  // Outside the adjusted state nothing is checked.
  adjustment.SetState(AdjustmentPending);
  // The open controls are still 104 and 105 from the last row, so it is the state alone that makes
  // this pass.
  EXPECT_TRUE(adjustment.CheckFirmwareVersions(true));
}

TEST_F(ApplicationAdjustmentTest, AFirmwareNeedingANewerDtmStopsTheRefreshAndForgetsTheFirmware) {
  CFirmwareInfo compatible = Words(0x0150, 0x6010, 0, 1);
  // The fake services accept a minimum of up to 2, so 2 is the highest value that passes and the 3
  // used below is the first that fails.
  compatible.SetMinGuiCompatibilityVersion(2);
  adjustment.SetAdjustedFirmwareInfo(compatible);
  EXPECT_TRUE(adjustment.CheckSoftwareVersion(true));
  EXPECT_TRUE(services.calls.empty());

  CFirmwareInfo newer = compatible;
  newer.SetMinGuiCompatibilityVersion(3);
  adjustment.SetAdjustedFirmwareInfo(newer);
  EXPECT_FALSE(adjustment.CheckSoftwareVersion(true));
  EXPECT_EQ(adjustment.GetState(), SoftwareIncompatible);
  // A failed check also switches the adjustment off, so further version reports are ignored until
  // it is enabled again.
  EXPECT_FALSE(adjustment.IsAdjustmentEnabled());
  CFirmwareInfo adjusted;
  adjustment.GetAdjustedFirmwareInfo(&adjusted);
  EXPECT_FALSE(adjusted.IsValid());
  // The order is part of the check: the refresh is stopped before the action on the item is
  // requested.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"stop refresh", "item action"}));
  ASSERT_EQ(boxes.Requests().size(), 1u);
  const std::string text = Narrow(boxes.Requests().front().text);
  EXPECT_NE(
      text.find("GUI version is not compatible with connected hardware.\nYou will not be able to use the controller."),
      std::string::npos);
  EXPECT_NE(text.find("Please update GUI to the latest version."), std::string::npos);
}

TEST_F(ApplicationAdjustmentTest, TitleNamesTheDtmAndTheHelpGetsTheAdjustedWords) {
  // The display name is still empty here, so the title has no suffix and no dangling dash.
  EXPECT_EQ(adjustment.GetTitle(), u"Application Adjustment");
  services.displayName = u"Axis 1";
  EXPECT_EQ(adjustment.GetTitle(), u"Application Adjustment - Axis 1");
  EXPECT_EQ(adjustment.GetDeviceName(), u"Axis 1");
  adjustment.SetAdjustedFirmwareInfo(Words(0x0150, 0x6010, 0, 1));
  EXPECT_TRUE(adjustment.ReportVersionToHelp());
  EXPECT_EQ(services.calls, std::vector<std::string>{"help 0150/6010/0000/0001"});
  // `an` starts at 9 because its expected value is 0; starting from 0 would not show that
  // GetVersion wrote it.
  WORD sw = 0, hw = 0, an = 9, av = 0;
  EXPECT_TRUE(adjustment.GetVersion(&sw, &hw, &an, &av));
  EXPECT_EQ(WordsText(Words(sw, hw, an, av)), "0150/6010/0000/0001");
}

// Another DTM asks this one to adjust to a package: the package's words decide, and a package that is not
// one, or lacks its description, changes nothing.
TEST_F(ApplicationAdjustmentTest, AnAdjustmentRequestWithAPackageReadsThePackageItself) {
  struct Case {
    const char* what;
    FirmwarePackageVariant variant;
    // Empty stands for a controller that doesn't answer.
    std::optional<CFirmwareInfo> controller;
    bool addVersionFile;
    std::vector<std::string> calls;
    std::uint32_t state;
  };
  const CFirmwareInfo simulation = Words(0x0102, 3, 1, 0x100);
  // The Reference package carries 0150/6010/0000/0001, the SimulationIdentity package
  // 0102/0003/0001/0100. A package is added as a version file if its words match the controller's
  // or the controller is silent. A controller that answers is then reported to the frame and the
  // state becomes AdjustmentPending; a silent one leaves the state alone. The run request comes
  // last and is left out if the version file is refused.
  const Case cases[] = {
      {"not a compound file", FirmwarePackageVariant::NotCompoundFile, simulation, true, {}, NotAdjusted},
      {"no description", FirmwarePackageVariant::WithoutDescription, simulation, true, {}, NotAdjusted},
      {"controller with other words",
       FirmwarePackageVariant::Reference,
       simulation,
       true,
       {"identification 0102/0003/0001/0100", "run conditional"},
       AdjustmentPending},
      {"controller with the package's words",
       FirmwarePackageVariant::SimulationIdentity,
       simulation,
       true,
       {"add version file 0102/0003/0001/0100", "identification 0102/0003/0001/0100", "run conditional"},
       AdjustmentPending},
      {"silent controller",
       FirmwarePackageVariant::Reference,
       std::nullopt,
       true,
       {"add version file 0150/6010/0000/0001", "run conditional"},
       NotAdjusted},
      {"version file refused",
       FirmwarePackageVariant::Reference,
       std::nullopt,
       false,
       {"add version file 0150/6010/0000/0001"},
       NotAdjusted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's description names the file, so each row writes a package of its own.
    const std::string path = temp.File(std::string(c.what) + ".bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, c.variant));
    FakeServices caseServices;
    caseServices.controller = c.controller;
    caseServices.addVersionFile = c.addVersionFile;
    TestAdjustment caseAdjustment(caseServices);
    // True even for a damaged package or a refused version file. The outcome shows only in the
    // recorded calls and the state.
    EXPECT_TRUE(caseAdjustment.AdjustToPackage(Wide(path)));
    EXPECT_EQ(caseServices.calls, c.calls);
    EXPECT_EQ(caseAdjustment.GetState(), c.state);
  }
  EXPECT_TRUE(boxes.Requests().empty());
}

}  // namespace

namespace vantra_core_tests {
namespace {

// The device type's adjustment over a controller of the simulation's versions, in the fake frame's project.
using DeviceTypeAdjustment = CoreRig;

// Holds the same four words, 0102, 0003, 0001 and 0100, that the fake services report in the tests
// above.
const char kSimulationVersions[] = "5002/01=2:0102\n5002/02=2:0003\n5002/03=2:0001\n5002/04=2:0100\n";

TEST_F(DeviceTypeAdjustment, TheDeviceTypeReadsTheControllerAndReportsToTheFrame) {
  Start(kSimulationVersions);
  // A fatal failure inside Start ends only that function, so the test has to stop itself before it
  // uses a device that was not set up.
  if (HasFatalFailure()) return;
  CDtmApplicationAdjustment& adjustment = *Device().GetApplicationAdjustment();
  ScriptedMessagePresenter boxes;

  // Another DTM's request with a package of the controller's own words: kept as a version file, the
  // controller's words become the device firmware and the DTM adjusts to the package.
  const std::string package = temp_.File("simulation.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(package, FirmwarePackageVariant::SimulationIdentity));
  // Called through the interface that another DTM would use, not through the concrete class.
  CAdjustmentTarget& target = adjustment;
  // The words are passed as zeros. The adjusted version checked below is nevertheless
  // 0102/0003/0001/0100, because it is read from the package.
  EXPECT_TRUE(target.AdjustToFirmware(0, 0, 0, 0, Wide(package), u"VantraFirmware1"));
  EXPECT_EQ(adjustment.GetState(), Adjusted);
  // The run has ended by the time the call returns, so the test needs no waiting.
  EXPECT_FALSE(adjustment.IsRunning());
  WORD adjusted[4] = {};
  adjustment.GetVersion(&adjusted[0], &adjusted[1], &adjusted[2], &adjusted[3]);
  EXPECT_EQ(WordsText(Words(adjusted[0], adjusted[1], adjusted[2], adjusted[3])), "0102/0003/0001/0100");
  EXPECT_EQ(project_.Calls(u"SetItemIdentification").size(), 1u);
  std::u16string path;
  std::u16string name;
  EXPECT_TRUE(adjustment.GetVersionFile(0x0102, 3, 1, 0x100, &path, &name));
  EXPECT_EQ(path, Wide(package));
  EXPECT_EQ(name, u"VantraFirmware1");
  EXPECT_TRUE(adjustment.GetDeviceFirmwareInfo().IsSameVersion(Words(0x0102, 3, 1, 0x100)));
  // Another package of the same words replaces the first: a lookup finds the newer one.
  const std::string rewritten = temp_.File("simulation-2.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(rewritten, FirmwarePackageVariant::SimulationIdentity));
  EXPECT_TRUE(target.AdjustToFirmware(0, 0, 0, 0, Wide(rewritten), u"VantraFirmware1"));
  // Records are kept by their words, so a second package with equal words takes the place of the
  // first instead of adding an entry.
  EXPECT_EQ(adjustment.GetVersionFileCount(), 1u);
  std::u16string newerPath;
  EXPECT_TRUE(adjustment.GetVersionFile(0x0102, 3, 1, 0x100, &newerPath, nullptr));
  EXPECT_EQ(newerPath, Wide(rewritten));
  EXPECT_EQ(adjustment.GetState(), Adjusted);

  // The update loop's link: declined while the watch is off.
  CParameterAdjustmentLink& link = adjustment;
  // The watch switch acts on the same flag as DisableAdjustment and EnableAdjustment.
  link.SetVersionWatch(false);
  EXPECT_FALSE(adjustment.IsAdjustmentEnabled());
  link.SetVersionWatch(true);
  adjustment.SetAdjustedFirmwareInfo(Words(0x0102, 3, 1, 0x100));
  // The watch is on again at this point; the offer is declined because the offered words equal the
  // adjusted ones set just above.
  EXPECT_FALSE(link.OfferFirmwareVersion(0x0102, 3, 1, 0x100));
  EXPECT_EQ(adjustment.GetState(), Adjusted);

  // A firmware that needs a newer DTM: the frame is asked to stop and to act on the item.
  project_.ClearCalls();
  CFirmwareInfo newer = Words(0x0102, 3, 1, 0x100);
  newer.SetMinGuiCompatibilityVersion(3);
  adjustment.SetAdjustedFirmwareInfo(newer);
  // Runs with messages off: the frame still gets both requests, but no box appears.
  EXPECT_FALSE(adjustment.CheckSoftwareVersion(false));
  EXPECT_EQ(project_.Calls(u"RequestStopRefresh").size(), 1u);
  EXPECT_EQ(project_.Calls(u"RequestItemAction").size(), 1u);
  EXPECT_TRUE(boxes.Requests().empty());
  CFirmwareInfo compatible = newer;
  compatible.SetMinGuiCompatibilityVersion(2);
  adjustment.SetAdjustedFirmwareInfo(compatible);
  EXPECT_TRUE(adjustment.CheckSoftwareVersion(false));
}

}  // namespace
}  // namespace vantra_core_tests
