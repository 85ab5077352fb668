// An expert column over the expert page's dialog and a regulator of the run manager's list, the manager over
// the scripted tuning controller: which controls the column enables and what it exchanges with its regulator.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/tuning/RegulationTuningManager.h"
#include "dtm/vantra/tuning/ui/ExpertRegulator.h"
#include "dtm/vantra/tuning/ui/TuningResources.h"
#include "platform/ui/dialog.h"
#include "testing/online_fakes/OnlineFakes.h"
#include "testing/support/ManualTime.h"
#include "testing/tuning_controller/TuningController.h"

namespace tuning_test {
namespace {

using korvel::tuning::CExpertRegulator;
using korvel::tuning::kExpertColumns;

// The run manager over the tuning dictionary (a DC motor with an encoder) and the scripted controller.
class TuningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tuning_controller::BuildTuningDictionary(dictionary);
    connections = std::make_unique<online_fakes::FakeManager>();
    connections->SetCommunication(std::make_unique<tuning_controller::ScriptedTuningController>(dictionary));
    connections->SetParameterDictionary(&dictionary);
    clock.SetStepping(true);
    manager = std::make_unique<korvel::tuning::CRegulationTuningManager>();
    manager->SetClock(&clock);
    ASSERT_TRUE(manager->Init(&deviceType, &dictionary, connections.get()));
  }
  void TearDown() override {
    manager.reset();
    connections.reset();
  }

  struct NoErrorTexts : korvel::tuning::CTuningDeviceType {
    bool GetErrorText(std::uint32_t, std::u16string&) override { return false; }
  } deviceType;
  korvel::system::ManualClock clock{1000};
  CParameterDictionary dictionary;
  std::unique_ptr<online_fakes::FakeManager> connections;
  std::unique_ptr<korvel::tuning::CRegulationTuningManager> manager;
};

class ExpertColumn : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    if (HasFatalFailure()) return;
    // Closed-loop speed control with the current limiter: the speed regulator in column 1 identifies with an
    // amplitude and calculates its stiffness (key 1), two gains (2, 3), the IxR compensation (4) and one more (5).
    ASSERT_TRUE(manager->BuildStepList(2));
    for (const auto& step : manager->GetSteps()) {
      if (step->GetColumn() == 1) regulator = step.get();
    }
    ASSERT_NE(regulator, nullptr);
    ASSERT_TRUE(page.Create(IDD_TUNING_EXPERT, nullptr));
    column.Bind(&page, kExpertColumns[0]);
    column.SetRegulator(regulator);
  }
  void TearDown() override {
    page.DestroyWindow();
    TuningTest::TearDown();
  }
  bool Enabled(int id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  std::int64_t Value(std::uint16_t index, std::uint8_t subIndex) {
    std::int64_t value = -1;
    dictionary.FindEntry(index, subIndex)->GetValue(value);
    return value;
  }

  CDialog page{IDD_TUNING_EXPERT};
  CExpertRegulator column;
  korvel::tuning::CRegulator* regulator = nullptr;
};

// An undimensioned regulator that identifies loads with "Identify" ticked and fixed and the amplitude open; a
// dimensioned one the other way round; links take the sliders from the user.
TEST_F(ExpertColumn, EnablesWhatTheStateAndTheLinksLeaveToTheUser) {
  struct Case {
    const char* name;
    int state;
    bool stiffnessLink, ixrLink;
    bool identify, amplitude, stiffness, ixr;
  };
  const Case cases[] = {
      {"undimensioned", 0, false, false, false, true, true, true},
      {"dimensioned", 3, false, false, true, false, true, true},
      {"manually dimensioned", 4, false, false, true, false, true, true},
      {"stiffness from an input", 0, true, false, false, true, false, true},
      {"IxR from an input", 3, false, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    regulator->SetState(c.state);
    regulator->GetIdentification()->SetPending(1);
    column.SetStiffnessLink(c.stiffnessLink);
    column.SetIxrLink(c.ixrLink);
    column.Exchange(1);
    EXPECT_EQ(column.GetIdentify(), c.state == 0 ? 1 : 0);
    EXPECT_EQ(Enabled(118), c.identify);
    EXPECT_EQ(Enabled(130), c.amplitude);
    EXPECT_EQ(Enabled(139), c.stiffness);
    EXPECT_EQ(Enabled(141), c.stiffness);
    EXPECT_EQ(Enabled(136), c.ixr);
    EXPECT_EQ(Enabled(164), true);
    column.EnableControls(false);
    for (const int id : {118, 130, 139, 136, 164}) EXPECT_FALSE(Enabled(id)) << id;
  }
}

// Loading lists the calculated parameters (never the stiffness, the IxR compensation only without its link);
// storing writes the stiffness (100 with a link), the IxR compensation without its link, the state and
// whether the next run identifies.
TEST_F(ExpertColumn, ExchangesTheSettingsWithItsRegulator) {
  struct Case {
    const char* name;
    bool stiffnessLink, ixrLink;
    std::vector<std::int32_t> listed;
    std::int64_t stiffness, ixr;
  };
  const Case cases[] = {
      {"no links", false, false, {2, 3, 4, 5}, 150, 1200},
      {"stiffness link", true, false, {2, 3, 4, 5}, 100, 1200},
      {"IxR link", false, true, {2, 3, 5}, 150, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dictionary.FindEntry(0x4302, 3)->SetValue(0);
    dictionary.FindEntry(0x4203, 1)->SetValue(0);
    regulator->SetState(3);
    column.SetStiffnessLink(c.stiffnessLink);
    column.SetIxrLink(c.ixrLink);
    column.Exchange(1);
    std::vector<std::int32_t> listed;
    for (const auto& [key, entry] : column.GetParameters()) listed.push_back(key);
    EXPECT_EQ(listed, c.listed);
    // The user's choices, as the sliders and the check box hold them.
    column.SetupSliders();
    dynamic_cast<CSliderCtrl*>(page.GetDlgItem(139))->SetRange(0, 200);
    dynamic_cast<CSliderCtrl*>(page.GetDlgItem(139))->SetPos(150);
    dynamic_cast<CSliderCtrl*>(page.GetDlgItem(136))->SetRange(1, 2000);
    dynamic_cast<CSliderCtrl*>(page.GetDlgItem(136))->SetPos(1200);
    column.SetSavedState(0);
    column.SetIdentify(1);
    column.Exchange(0);
    EXPECT_EQ(Value(0x4302, 3), c.stiffness);
    EXPECT_EQ(Value(0x4203, 1), c.ixr);
    EXPECT_EQ(regulator->GetState(), 0);
    EXPECT_TRUE(regulator->GetIdentification()->IsPending());
  }
}

}  // namespace
}  // namespace tuning_test
