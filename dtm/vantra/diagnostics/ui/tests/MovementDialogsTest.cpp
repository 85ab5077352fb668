// The movement dialogs over the drive plant, headless and driven by control id: the steps and set values
// their movement threads write, the gear cases, the answers, "Abort Tests", an abort of the experiment
// closing the dialog, and no dialog going while its thread still runs.
#include "dtm/vantra/diagnostics/ui/MovementDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ReviewPictures.h"
#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "platform/ui/controls.h"
#include "platform/uitest/harness.h"
#include "testing/diagnostics_rig/DiagnosticsRig.h"

namespace {

using diagnostics_test::Configuration;
using diagnostics_test::DiagnosticsRig;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using korvel::uitest::WaitFor;

// Keeps one drive plant and one experiment in diagnostic mode, so that a test can run a dialog
// directly on them. The movement itself is judged mainly by what reached the plant, which the
// helpers below read back from the recorded writes.
class MovementDialogsTest : public ::testing::Test {
 protected:
  // Builds everything afresh, so a test can call it again inside a loop: the second polarity gets
  // a new plant and an empty record of writes. The order matters, as data points into the rig's
  // manager and the experiment is built on data. Motor type 0 gives the experiment the EC
  // direction dialog, other values the DC one.
  void Prepare(const Configuration& configuration = Configuration()) {
    korvel::uitest::EnsureApplication();
    rig = std::make_unique<DiagnosticsRig>(configuration);
    ASSERT_TRUE(rig->Initialize());
    data = &rig->manager->GetData();
    const EMovementDialog kind =
        configuration.motorType != 0 ? EMovementDialog::kDcDirection : EMovementDialog::kEcDirection;
    experiment = std::make_unique<CExperimentEcMovement>(data, kind);
    ASSERT_TRUE(experiment->SetDiagnosticMode(true, false));
    // Comes after diagnostic mode was set, so that whatever that wrote is dropped and the record
    // begins with the dialog's own writes.
    rig->plant.ClearWrites();
  }
  // Gives the step numbers in the order written, as a snapshot: a running movement thread may add
  // more, so a waiting test has to call this again.
  std::vector<std::int64_t> Steps() {
    std::vector<std::int64_t> steps;
    for (const auto& write : rig->WritesTo(0x3005, 2)) steps.push_back(write.value);
    return steps;
  }
  std::vector<std::int64_t> SetValues() {
    std::vector<std::int64_t> values;
    for (const auto& write : rig->WritesTo(0x4141, 3)) values.push_back(write.value);
    return values;
  }
  // Declared before the experiment, so it is destroyed after it: the experiment works on data held
  // by the rig's manager.
  std::unique_ptr<DiagnosticsRig> rig;
  CDiagnosticsData* data = nullptr;
  std::unique_ptr<CExperimentEcMovement> experiment;
};

TEST_F(MovementDialogsTest, ShrinkingDwellsStopAtTheirFloor) {
  const struct {
    // The next dwell is four fifths of the last, rounded down, but not below the floor: 1000 gives
    // 800, 120 gives 96 and is raised to 100, and 3 gives 2.4 and so 2. A dwell equal to its floor
    // stays as it is, as with 3000.
    std::uint32_t dwell, floor, next;
  } cases[] = {{1000, 100, 800}, {800, 100, 640}, {120, 100, 100},   {100, 100, 100},
               {3, 1, 2},        {2, 1, 1},       {3000, 3000, 3000}};
  for (const auto& c : cases) EXPECT_EQ(ShrinkDwell(c.dwell, c.floor), c.next) << c.dwell;
}

TEST_F(MovementDialogsTest, EcDirectionStepsTurnAfterTurnAndGivesTheChosenAnswer) {
  for (const std::int64_t polarity : {0, 1}) {
    Prepare();
    // Polarity 0 steps upwards from 1 to 6, polarity 1 downwards from 6 to 1.
    data->FindEntry(0x4001, 0x0B)->SetValue(polarity);
    CEcDirectionOfRotation dialog;
    dialog.SetExperiment(experiment.get());
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Window().IsDlgButtonChecked(IDC_MOVEMENT_CLOCKWISE), BST_CHECKED);
      // Twelve steps are two turns of six, enough to show the wrap between 6 and 1. More may
      // follow before OK is handled, so the comparison at the end takes just the first twelve.
      ASSERT_TRUE(WaitFor([&] { return Steps().size() >= 12; }, 20000));
      if (polarity == 0) GrabForReview(d.Window(), "ec_direction");
      d.Click(IDC_MOVEMENT_COUNTERCLOCKWISE);
      d.Click(IDC_MOVEMENT_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.IsMoving());
    EXPECT_EQ(dialog.GetAnswer(), 2);
    const std::vector<std::int64_t> steps = Steps();
    const std::vector<std::int64_t> forward{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
    const std::vector<std::int64_t> backward{6, 5, 4, 3, 2, 1, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<std::int64_t>(steps.begin(), steps.begin() + 12), polarity != 0 ? backward : forward);
  }
}

TEST_F(MovementDialogsTest, Movement360StepsOneRevolutionOfThePolePairs) {
  for (const std::int64_t polarity : {0, 1}) {
    Prepare();
    // Four pole pairs of six steps each make the 24 steps expected below.
    data->FindEntry(0x4001, 3)->SetValue(4);
    data->FindEntry(0x4001, 0x0B)->SetValue(polarity);
    CMovement360Degree dialog;
    dialog.SetExperiment(experiment.get());
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Text(IDC_MOVEMENT_TEXT),
                u"To verify pole pair number, the system will try to perform a 360° movement.");
      EXPECT_FALSE(d.Window().GetDlgItem(IDC_MOVEMENT_EXACT)->IsWindowVisible());
      if (polarity == 0) GrabForReview(d.Window(), "movement_360_before");
      EXPECT_TRUE(Steps().empty());
      d.Click(IDC_MOVEMENT_OK);  // starts the movement
      // Waits for the thread's end and the enabled button together, because the next OK has to
      // close the dialog with the answer, where the first one started the movement.
      ASSERT_TRUE(WaitFor([&] { return !dialog.IsMoving() && d.Control(IDC_MOVEMENT_OK)->IsWindowEnabled(); }, 20000));
      EXPECT_EQ(d.Text(IDC_MOVEMENT_EXACT), u" 360°");
      EXPECT_EQ(d.Text(IDC_MOVEMENT_TEXT),
                u"Observe motor/gear shaft movement and report rotating distance.\nA distance > 360° can be reported "
                u"before movement finishes.");
      EXPECT_FALSE(d.Window().GetDlgItem(IDC_MOVEMENT_MARK_TEXT)->IsWindowVisible());
      if (polarity == 0) GrabForReview(d.Window(), "movement_360_after");
      d.Click(IDC_MOVEMENT_LESS);
      d.Click(IDC_MOVEMENT_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetAnswer(), 1);
    const std::vector<std::int64_t> steps = Steps();
    ASSERT_EQ(steps.size(), 24u);
    // The movement starts from step 1, so the first write is its neighbour: 2 going up, 6 going
    // down. After 24 steps both directions are back on 1.
    EXPECT_EQ(steps.front(), polarity != 0 ? 6 : 2);
    EXPECT_EQ(steps[1], polarity != 0 ? 5 : 3);
    EXPECT_EQ(steps.back(), 1);
  }
}

TEST_F(MovementDialogsTest, MoreThanDuringTheMovementEnablesOkAndATransmissionDwellsConstantly) {
  Prepare();
  // From here time passes only when the test advances the clock, so the steps can be counted dwell
  // by dwell.
  rig->clock.SetStepping(false);
  data->SetGearheadMounted(true);
  data->SetGearRatioValue(1.0);
  data->SetGearRatioSecondValue(3);
  CMovement360Degree dialog;
  dialog.SetExperiment(experiment.get());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_MOVEMENT_MORE), u"More than 3 x 360°");
    EXPECT_EQ(d.Text(IDC_MOVEMENT_TEXT),
              u"To verify pole pair number, the system will try to perform a 3 x 360° movement.");
    d.Click(IDC_MOVEMENT_OK);
    for (std::size_t step = 1; step <= 3; ++step) {
      ASSERT_TRUE(rig->clock.AwaitWaiters(1));
      EXPECT_EQ(Steps().size(), step);
      // One tick short of the 3000 dwell no new step may appear; the single tick that follows
      // brings it. The same length in all three rounds shows that the dwell does not shrink with
      // this transmission.
      rig->clock.Advance(2999);
      ASSERT_TRUE(rig->clock.AwaitWaiters(1));
      EXPECT_EQ(Steps().size(), step);
      rig->clock.Advance(1);
      ASSERT_TRUE(WaitFor([&] { return Steps().size() == step + 1; }, 20000));
    }
    ASSERT_TRUE(dialog.IsMoving());
    EXPECT_FALSE(d.Control(IDC_MOVEMENT_OK)->IsWindowEnabled());
    EXPECT_FALSE(d.Control(IDC_MOVEMENT_EXACT)->IsWindowEnabled());
    GrabForReview(d.Window(), "movement_360_moving");
    // A distance beyond the target can be reported before the movement ends, so this choice alone
    // enables OK while the thread still runs.
    d.Click(IDC_MOVEMENT_MORE);
    EXPECT_TRUE(d.Control(IDC_MOVEMENT_OK)->IsWindowEnabled());
    EXPECT_EQ(d.Window().IsDlgButtonChecked(IDC_MOVEMENT_EXACT), BST_UNCHECKED);
    // OK while the thread waits in its dwell: the window goes only after the thread has ended.
    d.Click(IDC_MOVEMENT_OK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(dialog.IsMoving());
  EXPECT_EQ(dialog.GetAnswer(), 2);
  // One step at the start and one after each of the three full dwells. The clock stood still in
  // the fourth, so the closing had to end the thread's wait without a further step.
  EXPECT_EQ(Steps().size(), 4u);
}

TEST_F(MovementDialogsTest, DcDirectionTurnsAtTheGearedSpeedAndFollowsTheSlider) {
  Prepare(Configuration{1, 0, 3});
  data->SetGearheadMounted(true);
  data->SetGearRatioValue(3.7);
  CDcDirectionOfRotation dialog;
  dialog.SetExperiment(experiment.get());
  EXPECT_EQ(dialog.GetSpeed(), 200);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* slider = dynamic_cast<CSliderCtrl*>(d.Control(IDC_MOVEMENT_SPEED));
    ASSERT_NE(slider, nullptr);
    // The speed is 200 before the dialog opens and 600 once it runs with the gearhead, three times
    // as much, although 200 x 3.7 would be 740.
    ASSERT_TRUE(WaitFor([&] { return slider->GetPos() == 600; }, 20000));
    EXPECT_EQ(SetValues().front(), 600);
    GrabForReview(d.Window(), "dc_direction");
    d.Click(IDC_MOVEMENT_OK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetAnswer(), 1);
  EXPECT_EQ(dialog.GetSpeed(), 600);
  // The motor stops when the window goes.
  EXPECT_EQ(SetValues().back(), 0);
}

TEST_F(MovementDialogsTest, AbortTestsPostsTheAbortAndKeepsTheInitialAnswer) {
  Prepare();
  CEcDirectionOfRotation dialog;
  dialog.SetExperiment(experiment.get());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    // Chosen first to show that the abort discards it: the answer stays 1, the initial clockwise.
    d.Click(IDC_MOVEMENT_NO_MOVEMENT);
    d.Click(IDC_MOVEMENT_ABORT_TESTS);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetAnswer(), 1);
  // DoModal returns IDOK here as well, so the posted code is what tells an abort from an answer.
  EXPECT_EQ(rig->window.Codes(), std::vector<int>{kNotifyAbortTests});
}

// The experiment's abort (from the window, while the worker waits in the dialog) closes each dialog as if
// OK had been pressed; the 360° dialog closes instead of starting its movement.
TEST_F(MovementDialogsTest, AnAbortOfTheExperimentClosesTheDialogAsOk) {
  for (const EMovementDialog kind : {EMovementDialog::kEcDirection, EMovementDialog::kMovement360}) {
    Prepare();
    experiment = std::make_unique<CExperimentEcMovement>(data, kind);
    CMovementDialogs dialogs;
    // No dialog answers -1 here, so a change of this value shows that the call has delivered its
    // answer.
    std::int64_t answer = -1, speed = 0;
    bool shown = false;
    UiScript script;
    script.OnDialog([&](Driver& d) {
      if (kind == EMovementDialog::kEcDirection) d.Click(IDC_MOVEMENT_COUNTERCLOCKWISE);
      experiment->Abort();
      ASSERT_TRUE(WaitFor([&] { return dynamic_cast<CDialog&>(d.Window()).IsEnding(); }, 20000));
    });
    std::thread worker([&] { shown = dialogs.ShowMovementDialog(kind, *experiment, answer, speed); });
    // The dialog needs this thread to run its window, so the test waits here before joining; a
    // join straight away would block the thread the worker depends on.
    ASSERT_TRUE(WaitFor([&] { return answer != -1; }, 20000));
    worker.join();
    EXPECT_TRUE(shown);
    // The direction dialog keeps the counterclockwise choice made before the abort (2), while the
    // untouched 360° dialog gives its initial 0.
    EXPECT_EQ(answer, kind == EMovementDialog::kEcDirection ? 2 : 0);
    EXPECT_EQ(script.Pending(), 0u);
    if (kind == EMovementDialog::kMovement360) {
      EXPECT_TRUE(Steps().empty());
    }
  }
}

}  // namespace
