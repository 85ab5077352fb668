// The Vantra adjustment run: the controller's package found by its words (or browsed for), the parts
// reloading from it on the worker thread, the clients told, and what a failing part or client leaves behind;
// the package registrations of the private adjustment interface and the device description of a firmware.
#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "AdjustmentFakes.h"
#include "VantraAdjustmentFixture.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/firmware/FirmwareFile.h"
#include "platform/archive/archive.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::common::ScriptedMessagePresenter;
using korvel::testing::FirmwarePackageEntry;
using korvel::testing::FirmwarePackageVariant;
using korvel::testing::TempFolder;
using vantra_adjustment_fakes::Content;
using vantra_adjustment_fakes::FakeClient;
using vantra_adjustment_fakes::FakeServices;
using vantra_adjustment_fakes::Narrow;
using vantra_adjustment_fakes::RecordingStep;
using vantra_adjustment_fakes::VersionFileOf;
using vantra_adjustment_fakes::Wide;
using vantra_adjustment_fakes::Words;
using vantra_adjustment_fakes::WordsText;

// Sets access and modification time to the same whole second, which lets a test age or renew a
// package without waiting or changing its content.
void SetModified(const std::string& path, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

using VantraAdjustmentTest = vantra_adjustment_fakes::VantraAdjustmentFixture;

// DoAdjustment(true) is the conditional run: it reloads only if the words or the package's
// modification time differ from the last completed run. The fixed times make that comparison
// independent of the clock.
TEST_F(VantraAdjustmentTest, AConditionalRunAfterARunDoesNothingUntilThePackageIsRewritten) {
  const std::string path = Package("simulation.bin", FirmwarePackageVariant::SimulationIdentity);
  SetModified(path, 1000000);
  ASSERT_TRUE(Register(controller, path));
  FakeClient client;
  ASSERT_TRUE(adjustment.RegisterAdjustmentClient(&client));

  // Only while the controller still reports the words is an adjustment requested.
  services.controller = Words(0x0103, 3, 1, 0x100);
  // The offered words are 0102 while the controller now reports 0103, so the offer counts as
  // outdated and is declined.
  EXPECT_FALSE(adjustment.SetDeviceVersion(0x0102, 3, 1, 0x100));
  ASSERT_TRUE(Report(controller));
  EXPECT_EQ(adjustment.GetState(), AdjustmentPending);
  EXPECT_TRUE(adjustment.DoAdjustment(true));
  EXPECT_EQ(adjustment.GetState(), Adjusted);
  EXPECT_FALSE(adjustment.IsRunning());
  EXPECT_EQ(AdjustedWords(), "0102/0003/0001/0100");
  // The step sees the words and the path; the client is also given the name of the firmware entry
  // inside the package.
  EXPECT_EQ(step.runs, std::vector<std::string>{"0102/0003/0001/0100 " + path});
  EXPECT_EQ(client.calls, std::vector<std::string>{"0102/0003/0001/0100 " + path + " VantraFirmware1"});
  EXPECT_EQ(services.calls, (std::vector<std::string>{"identification 0102/0003/0001/0100", "adjusted"}));

  // The same controller and the same package: nothing to do.
  EXPECT_FALSE(Report(controller));
  // Having nothing to do counts as success, so the result alone does not tell whether the parts
  // reloaded. The unchanged sizes of the two call lists do.
  EXPECT_TRUE(adjustment.DoAdjustment(true));
  EXPECT_EQ(step.runs.size(), 1u);
  EXPECT_EQ(client.calls.size(), 1u);

  // The package rewritten on disk is loaded again.
  SetModified(path, 1000100);
  // The time moved from 1000000 to 1000100 with the same content, which is enough for one more
  // reload. The run after it adds none, since the new time has been remembered.
  EXPECT_TRUE(adjustment.DoAdjustment(true));
  EXPECT_EQ(step.runs.size(), 2u);
  EXPECT_EQ(adjustment.GetState(), Adjusted);
  EXPECT_TRUE(adjustment.DoAdjustment(true));
  EXPECT_EQ(step.runs.size(), 2u);
  EXPECT_TRUE(boxes.Requests().empty());
  // The client is a local of the test and is destroyed before the fixture's adjustment, so it has
  // to be taken out first.
  adjustment.UnregisterAdjustmentClient(&client);
}

// The module's firmware user interface as the run sees it: the progress window's texts and the wait cursor.
struct RecordingUserInterface : CFirmwareFileUserInterface {
  // Installs itself for the lifetime of the object and keeps the interface it replaced; the
  // destructor puts that one back, so that later tests do not call into a destroyed object.
  RecordingUserInterface() : previous(SetFirmwareFileUserInterface(this)) {}
  ~RecordingUserInterface() override { SetFirmwareFileUserInterface(previous); }
  // The choosers and viewers answer false without recording anything, so a run that needs a choice
  // from this interface gets none.
  bool ChooseFirmware(const std::u16string&, std::u16string&) override { return false; }
  bool ShowTextDocument(const std::u16string&, CFile&, const std::u16string&) override { return false; }
  bool ShowHtmlDocument(const std::u16string&, CFile&, const std::u16string&) override { return false; }
  bool ShowHtmlFile(const std::u16string&, const std::u16string&) override { return false; }
  bool SelectFolder(const std::u16string&, const std::u16string&, const std::u16string&, std::u16string&) override {
    return false;
  }
  void BeginWait() override { calls.push_back("begin wait"); }
  void EndWait() override { calls.push_back("end wait"); }
  // Records the texts and then hands over to the base class, which does the real work. Without
  // that call the parts would not be reloaded and the run count in the test would stay at 0.
  bool RunAdjustment(const std::u16string& title, const std::u16string& heading, const std::u16string& status,
                     const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware) override {
    calls.push_back("progress " + Narrow(title) + " | " + Narrow(heading) + " | " + Narrow(status));
    return CFirmwareFileUserInterface::RunAdjustment(title, heading, status, steps, firmware);
  }
  CFirmwareFileUserInterface* previous;
  std::vector<std::string> calls;
};

// The display name is set only after the controller's report, so the title must be built when the
// run starts. The wait cursor has to enclose the progress window, which the order of the three
// recorded calls shows.
TEST_F(VantraAdjustmentTest, TheRunShowsItsProgressUnderTheDtmsNameAndTheWaitCursor) {
  const std::string path = Package("simulation.bin", FirmwarePackageVariant::SimulationIdentity);
  ASSERT_TRUE(Register(controller, path));
  ASSERT_TRUE(Report(controller));
  services.displayName = u"Axis 1";
  RecordingUserInterface ui;
  EXPECT_TRUE(adjustment.DoAdjustment(false));
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"begin wait",
                                                "progress Application Adjustment - Axis 1 | Application Adjustment "
                                                "running ... | Reading firmware file ...",
                                                "end wait"}));
  EXPECT_EQ(step.runs.size(), 1u);
}

// Hardware only means that the hardware version is neither 0 nor 0xFFFF while the other three
// words are 0xFFFF. With 0x6010 alone the run succeeds without reloading the parts; once the
// software version is 0x0150 as well, it is a normal adjustment.
TEST_F(VantraAdjustmentTest, AControllerReportingOnlyItsHardwareVersionIsNotAdjusted) {
  struct Case {
    const char* what;
    CFirmwareInfo words;
    bool hardwareOnly;
  };
  const Case cases[] = {
      {"hardware version 0x6010 only", Words(0xFFFF, 0x6010, 0xFFFF, 0xFFFF), true},
      {"hardware version 0", Words(0xFFFF, 0, 0xFFFF, 0xFFFF), false},
      {"hardware version 0xFFFF", Words(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), false},
      {"a software version", Words(0x0150, 0x6010, 0xFFFF, 0xFFFF), false},
  };
  const std::string path = Package("reference.bin", FirmwarePackageVariant::Reference);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CDtmVantraApplicationAdjustment::ReportsHardwareVersionOnly(c.words), c.hardwareOnly);
    // Each case gets its own services, step and adjustment, because registered packages, the state
    // and the run count would otherwise carry over into the next case.
    FakeServices caseServices;
    RecordingStep caseStep;
    CDtmVantraApplicationAdjustment caseAdjustment;
    caseAdjustment.SetServices(&caseServices);
    caseAdjustment.RegisterAdjustableClass(&caseStep);
    caseServices.controller = c.words;
    // A package is registered for the hardware-only words too, so the skipped reload cannot be put
    // down to a missing package.
    ASSERT_TRUE(caseAdjustment.AddVersionFile(c.words.GetSoftwareVersion(), c.words.GetHardwareVersion(),
                                              c.words.GetApplicationNumber(), c.words.GetApplicationVersion(),
                                              Wide(path)));
    ASSERT_TRUE(caseAdjustment.SetDeviceVersion(c.words.GetSoftwareVersion(), c.words.GetHardwareVersion(),
                                                c.words.GetApplicationNumber(), c.words.GetApplicationVersion()));
    EXPECT_TRUE(caseAdjustment.DoAdjustment(false));
    EXPECT_FALSE(caseAdjustment.IsRunning());
    WORD w[4] = {};
    caseAdjustment.GetVersion(&w[0], &w[1], &w[2], &w[3]);
    // The reported words are taken over in all cases, even where no part was reloaded. Only the
    // state tells the difference: it stays AdjustmentPending for the hardware-only case.
    EXPECT_EQ(WordsText(Words(w[0], w[1], w[2], w[3])), WordsText(c.words));
    EXPECT_EQ(caseStep.runs.size(), c.hardwareOnly ? 0u : 1u);
    EXPECT_EQ(caseAdjustment.GetState(), c.hardwareOnly ? AdjustmentPending : Adjusted);
  }
}

TEST_F(VantraAdjustmentTest, WithoutAPackageTheUserIsAskedAndACancelLeavesTheDtmUnadjusted) {
  ASSERT_TRUE(Report(controller));
  // Drops what the report logged, so that the list below holds the calls of the run alone.
  services.calls.clear();
  EXPECT_TRUE(adjustment.DoAdjustment(false));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"stop refresh", "item action"}));
  // A cancel is not an error: the run returns true, but it switches adjustment off and leaves the
  // adjusted words at zero.
  EXPECT_FALSE(adjustment.IsAdjustmentEnabled());
  EXPECT_FALSE(adjustment.IsRunning());
  EXPECT_EQ(AdjustedWords(), "0000/0000/0000/0000");
  EXPECT_TRUE(step.runs.empty());
  // Declined, the offers of the update loop are declined too until the refresh starts again.
  EXPECT_FALSE(Report(controller));

  // The package the user chooses is kept for the controller's words.
  const std::string path = Package("chosen.bin", FirmwarePackageVariant::SimulationIdentity);
  // Stands for the user's choice in the file dialog; while it is empty the dialog counts as
  // cancelled.
  services.browsed = Wide(path);
  // Needed because the cancel switched adjustment off. The controller's words from the first
  // report are still held, so no new report comes before the run.
  adjustment.EnableAdjustment();
  EXPECT_TRUE(adjustment.DoAdjustment(false));
  EXPECT_EQ(adjustment.GetState(), Adjusted);
  EXPECT_EQ(step.runs, std::vector<std::string>{"0102/0003/0001/0100 " + path});
  EXPECT_EQ(VersionFileOf(adjustment, controller), path + " VantraFirmware1");
}

// A registration is filed under the words the caller passes, not under those in the package's
// manifest. The reference package carries 0150/6010/0000/0001 but is found here only under
// 0102/0003/0001/0100.
TEST_F(VantraAdjustmentTest, AddVersionFileKeysThePackageByTheCallersWords) {
  const std::string reference = Package("reference.bin", FirmwarePackageVariant::Reference);
  const std::string other = Package("other.bin", FirmwarePackageVariant::OtherHardware);
  ASSERT_TRUE(Register(controller, reference));
  EXPECT_EQ(VersionFileOf(adjustment, controller), reference + " VantraFirmware1");
  EXPECT_EQ(VersionFileOf(adjustment, Words(0x0150, 0x6010, 0, 1)), "none");  // the manifest's words
  // The same words again replace the package.
  ASSERT_TRUE(Register(controller, other));
  // The second registration under the same words takes the place of the first instead of adding an
  // entry, so the count stays 1.
  EXPECT_EQ(adjustment.GetVersionFileCount(), 1u);
  EXPECT_EQ(VersionFileOf(adjustment, controller), other + " VantraFirmware1");
  // The package's own words.
  WORD sw = 0, hw = 0, an = 9, av = 0;
  // The application number starts at 9 because the expected value is 0; a call that left the
  // output alone would show up.
  EXPECT_TRUE(adjustment.GetPackageVersion(Wide(reference), &sw, &hw, &an, &av));
  EXPECT_EQ(WordsText(Words(sw, hw, an, av)), "0150/6010/0000/0001");
  // The outputs are optional: with four null pointers the call still reports whether the package
  // can be read.
  EXPECT_TRUE(adjustment.GetPackageVersion(Wide(reference), nullptr, nullptr, nullptr, nullptr));

  // Packages that cannot be read are not registered.
  const struct {
    const char* what;
    FirmwarePackageVariant variant;
  } unreadable[] = {{"not a compound file", FirmwarePackageVariant::NotCompoundFile},
                    {"no description", FirmwarePackageVariant::WithoutDescription},
                    {"another family", FirmwarePackageVariant::OtherFamily}};
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.what);
    const std::string path = Package(std::string(c.what) + ".bin", c.variant);
    // The words are new and valid, so the refusal can come only from the package's content.
    EXPECT_FALSE(Register(Words(0x0200, 1, 2, 3), path));
    EXPECT_FALSE(adjustment.GetPackageVersion(Wide(path), &sw, &hw, &an, &av));
  }
  EXPECT_FALSE(Register(Words(0x0200, 1, 2, 3), temp.File("missing.bin")));
  // The failed registrations left no entry behind, and the one for the controller's words is still
  // there. They also fail silently, without a message box.
  EXPECT_EQ(adjustment.GetVersionFileCount(), 1u);
  EXPECT_TRUE(boxes.Requests().empty());
}

// An update takes effect only if the words are those of the adjusted firmware and the path differs
// from the stored one. A run has to come first, as there are no adjusted words before it.
TEST_F(VantraAdjustmentTest, UpdateVersionFileReplacesOnlyTheAdjustedFirmwaresPackage) {
  const std::string first = Package("first.bin", FirmwarePackageVariant::SimulationIdentity);
  const std::string second = Package("second.bin", FirmwarePackageVariant::Reference);
  ASSERT_TRUE(Register(controller, first));
  ASSERT_TRUE(Report(controller));
  ASSERT_TRUE(adjustment.DoAdjustment(true));
  services.calls.clear();

  // Other words, the same package: nothing changes.
  EXPECT_TRUE(adjustment.UpdateVersionFile(0x0150, 0x6010, 0, 1, Wide(second)));
  // Both calls return true although they change nothing: the first names words that are not
  // adjusted, the second the path already in use. Neither adds an entry or calls the services.
  EXPECT_TRUE(adjustment.UpdateVersionFile(0x0102, 3, 1, 0x100, Wide(first)));
  EXPECT_EQ(VersionFileOf(adjustment, controller), first + " VantraFirmware1");
  EXPECT_EQ(VersionFileOf(adjustment, Words(0x0150, 0x6010, 0, 1)), "none");
  EXPECT_EQ(adjustment.GetVersionFileCount(), 1u);
  EXPECT_TRUE(services.calls.empty());
  // A package that cannot be read.
  EXPECT_FALSE(adjustment.UpdateVersionFile(0x0102, 3, 1, 0x100, Wide(temp.File("missing.bin"))));
  // The unreadable package is refused before anything is replaced, so the DTM stays adjusted to
  // the first one.
  EXPECT_EQ(AdjustedWords(), "0102/0003/0001/0100");

  // Another package for the adjusted words: the controller's words are told again and the DTM adjusts to it.
  EXPECT_TRUE(adjustment.UpdateVersionFile(0x0102, 3, 1, 0x100, Wide(second)));
  EXPECT_EQ(VersionFileOf(adjustment, controller), second + " VantraFirmware1");
  // The update itself only tells the identification again; the parts reload in the conditional run
  // that follows, which goes ahead because the package is now another one.
  EXPECT_EQ(services.calls, std::vector<std::string>{"identification 0102/0003/0001/0100"});
  EXPECT_TRUE(adjustment.DoAdjustment(true));
  EXPECT_EQ(step.runs.back(), "0102/0003/0001/0100 " + second);
  EXPECT_EQ(adjustment.GetState(), Adjusted);
}

// When a part fails, the package itself is given up: it leaves the DTM's list and the frame's
// pool, the adjusted words go back to zero and adjustment is switched off. Clients hear nothing,
// since they are told only after the parts have succeeded.
TEST_F(VantraAdjustmentTest, AFailingPartForgetsThePackageHereAndInTheFramesPool) {
  const std::string path = Package("simulation.bin", FirmwarePackageVariant::SimulationIdentity);
  ASSERT_TRUE(Register(controller, path));
  ASSERT_TRUE(Report(controller));
  services.calls.clear();
  step.succeed = false;
  RecordingStep after;
  // Parts run in the order of registration. This one comes after the fixture's failing step, so
  // its empty list shows where the run ended.
  adjustment.RegisterAdjustableClass(&after);
  FakeClient client;
  ASSERT_TRUE(adjustment.RegisterAdjustmentClient(&client));

  EXPECT_FALSE(adjustment.DoAdjustment(false));
  EXPECT_EQ(step.runs.size(), 1u);
  EXPECT_TRUE(after.runs.empty());  // the run ends at the first failing part
  EXPECT_TRUE(client.calls.empty());
  // The order counts: the package is deleted from the pool before the refresh is stopped.
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"pool delete 0102/0003/0001/0100", "stop refresh", "item action"}));
  EXPECT_EQ(VersionFileOf(adjustment, controller), "none");
  EXPECT_EQ(AdjustedWords(), "0000/0000/0000/0000");
  EXPECT_FALSE(adjustment.IsAdjustmentEnabled());
  EXPECT_FALSE(adjustment.IsRunning());
  EXPECT_NE(adjustment.GetState(), Adjusted);
  adjustment.UnregisterAdjustmentClient(&client);
}

// The progress window runs a message loop: a request that arrives while the parts reload starts no
// second run, and the controller's report meanwhile is declined.
TEST_F(VantraAdjustmentTest, NoSecondRunStartsWhileOneRuns) {
  struct ReenteringStep : CAdjustableClass {
    bool Adjust(const CFirmwareInfo&, CProgressDlg*) override {
      // Called from inside a running adjustment, as a message handler of the progress window would
      // do it. Both answers are stored and checked after the run has ended.
      nested = adjustment->DoAdjustment(false);
      offered = adjustment->SetDeviceVersion(0x0103, 3, 1, 0x100);
      running = adjustment->IsRunning();
      return true;
    }
    CDtmVantraApplicationAdjustment* adjustment = nullptr;
    // The start values are the opposite of what the test expects, so the test also fails if this
    // part is never run.
    bool nested = true, offered = true, running = false;
  } reentering;
  reentering.adjustment = &adjustment;
  // Registered after the fixture's step, which has therefore already run when the nested request
  // arrives. A second run would bring its count to 2.
  adjustment.RegisterAdjustableClass(&reentering);
  const std::string path = Package("simulation.bin", FirmwarePackageVariant::SimulationIdentity);
  ASSERT_TRUE(Register(controller, path));
  ASSERT_TRUE(Report(controller));
  EXPECT_TRUE(adjustment.DoAdjustment(false));
  EXPECT_FALSE(reentering.nested);
  EXPECT_FALSE(reentering.offered);
  EXPECT_TRUE(reentering.running);
  EXPECT_EQ(step.runs.size(), 1u);
  EXPECT_EQ(adjustment.GetState(), Adjusted);
  EXPECT_FALSE(adjustment.IsRunning());
}

// Clients are told after the parts have reloaded, so their failure no longer undoes the
// adjustment. Unlike after a failing part, the words, the package and the enabled flag stay; only
// the result and the state show that the run was incomplete.
TEST_F(VantraAdjustmentTest, AFailingClientFailsTheRunAndKeepsTheAdjustedFirmware) {
  const std::string path = Package("simulation.bin", FirmwarePackageVariant::SimulationIdentity);
  ASSERT_TRUE(Register(controller, path));
  ASSERT_TRUE(Report(controller));
  FakeClient failing, working;
  failing.answer = E_FAIL;
  // The failing client is registered first; the call that reaches the other one shows that the
  // loop goes on after an error.
  ASSERT_TRUE(adjustment.RegisterAdjustmentClient(&failing));
  ASSERT_TRUE(adjustment.RegisterAdjustmentClient(&working));

  EXPECT_FALSE(adjustment.DoAdjustment(false));
  EXPECT_EQ(working.calls.size(), 1u);  // every client is told
  EXPECT_EQ(AdjustedWords(), "0102/0003/0001/0100");
  EXPECT_EQ(VersionFileOf(adjustment, controller), path + " VantraFirmware1");
  EXPECT_NE(adjustment.GetState(), Adjusted);
  EXPECT_FALSE(adjustment.IsRunning());
  EXPECT_TRUE(adjustment.IsAdjustmentEnabled());
  adjustment.UnregisterAdjustmentClient(&failing);
  adjustment.UnregisterAdjustmentClient(&working);
}

// The package for the words is looked for in three places in turn: the DTM's own registrations,
// the frame's pool and finally the user. Each stage below uses words that the earlier places do
// not know, so it reaches exactly the source it is meant to test.
TEST_F(VantraAdjustmentTest, TheDeviceDescriptionOfAFirmwareComesFromItsPackage) {
  const std::string description = korvel::testing::ReferenceDeviceDescription();
  const std::string reference = Package("reference.bin", FirmwarePackageVariant::Reference);
  FirmwarePackageEntry lowerCase = korvel::testing::VariantEntry(FirmwarePackageVariant::Reference);
  lowerCase.name = "vantrafirmware1";
  const std::string lowerCasePath = temp.File("lower.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(lowerCasePath, {lowerCase}));
  const std::string twoEntries = temp.File("two.bin");
  FirmwarePackageEntry second = korvel::testing::VariantEntry(FirmwarePackageVariant::OtherHardware);
  second.name = "VantraFirmware2";
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(
      twoEntries, {korvel::testing::VariantEntry(FirmwarePackageVariant::Reference), second}));

  // Starts each read with a sink that already holds 9 bytes. A failed read must leave them alone,
  // and a successful one must replace them, since the content is compared with the description as
  // a whole.
  const auto read = [&](const CFirmwareInfo& words, std::string& content) {
    CMemFile sink;
    sink.Write("untouched", 9);
    const bool result =
        adjustment.ReadDeviceDescription(words.GetSoftwareVersion(), words.GetHardwareVersion(),
                                         words.GetApplicationNumber(), words.GetApplicationVersion(), sink);
    content = Content(sink);
    return result;
  };
  std::string content;
  // The DTM's own package of the words.
  ASSERT_TRUE(Register(controller, reference));
  EXPECT_TRUE(read(controller, content));
  EXPECT_EQ(content, description);
  // The frame's package of the words.
  services.poolPath = Wide(reference);
  // These words were never registered with the DTM, so the answer has to come from the path in the
  // pool.
  EXPECT_TRUE(read(Words(0x0150, 0x6010, 0, 1), content));
  EXPECT_EQ(content, description);
  // Neither: the user is asked; Cancel gives nothing, a chosen package is registered here and in the pool.
  services.poolPath.clear();
  services.calls.clear();
  EXPECT_FALSE(read(Words(0x0160, 0x6010, 0, 1), content));
  EXPECT_EQ(content, "untouched");
  services.browsed = Wide(reference);
  EXPECT_TRUE(read(Words(0x0160, 0x6010, 0, 1), content));
  EXPECT_EQ(content, description);
  // The pool is asked in both reads before the user is; only the read with a chosen package adds
  // to it. The cancelled read leaves no entry, or the second would not have needed to ask again.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"pool get 0160/6010/0000/0001", "pool get 0160/6010/0000/0001",
                                                      "pool add 0160/6010/0000/0001 " + reference}));
  // Only the path was stored: no entry name follows the space, unlike with packages added through
  // AddVersionFile.
  EXPECT_EQ(VersionFileOf(adjustment, Words(0x0160, 0x6010, 0, 1)), reference + " ");
  // The entry is looked up with case: a lower-case entry is no firmware of the family.
  CFirmwareInfo lower = Words(0x0170, 0x6010, 0, 1);
  lower.SetPackagePath(Wide(lowerCasePath));
  // Stores the words and the path directly, so the wrong case of the entry name comes to light
  // only when the description is read.
  adjustment.StoreVersionFile(lower);
  EXPECT_FALSE(read(lower, content));
  EXPECT_EQ(content, "untouched");

  // By the package path: the one firmware of a package; a package of two needs the user's choice, and
  // without a chooser the choice is a Cancel.
  CMemFile sink;
  sink.Write("untouched", 9);
  // The same sink serves all three calls: the empty path and the ambiguous package must not write
  // to it, and the last call must replace its content completely.
  EXPECT_FALSE(adjustment.ReadDeviceDescriptionFile(u"", sink));
  EXPECT_FALSE(adjustment.ReadDeviceDescriptionFile(Wide(twoEntries), sink));
  EXPECT_EQ(Content(sink), "untouched");
  EXPECT_TRUE(adjustment.ReadDeviceDescriptionFile(Wide(reference), sink));
  EXPECT_EQ(Content(sink), description);
  EXPECT_TRUE(boxes.Requests().empty());
}

}  // namespace
