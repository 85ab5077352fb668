// The blinking label: one timer however often it is started, the period of the start in force, stopping
// leaves it hidden, nothing happens without a window, and a destroyed label keeps no timer.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "dtm/vantra/support_ui/BlinkingStatic.h"
#include "platform/uitest/harness.h"

namespace {

class Host : public CWnd {
 public:
  Host() {
    CWnd::Create(nullptr, u"Label host", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 300, 120), nullptr, 0);
    ShowWindow(SW_SHOW);
  }
};

struct Fixture {
  Host host;
  CBlinkingStatic label;
  Fixture() { label.Create(u"Do NOT interrupt", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &host, 247); }
  bool Hidden() { return label.GetWidget()->isHidden(); }
  void Tick() { label.SendMessage(WM_TIMER, CBlinkingStatic::kBlinkTimer, 0); }
};

TEST(BlinkingStatic, TwoStartsRunOneTimerWithThePeriodOfTheFirstAndAStopEndsItHidden) {
  Fixture f;
  EXPECT_EQ(f.label.GetBlinkPeriod(), CBlinkingStatic::kDefaultPeriod);
  f.label.SetBlinkPeriod(800);
  f.label.StartBlinking();
  f.label.SetBlinkPeriod(500);
  f.label.StartBlinking();
  ASSERT_TRUE(f.label.IsBlinking());
  EXPECT_EQ(f.label.GetRunningPeriod(), 800u) << "a running blink keeps its period";

  // Each period toggles the label's own visibility.
  EXPECT_FALSE(f.Hidden());
  f.Tick();
  EXPECT_TRUE(f.Hidden());
  f.Tick();
  EXPECT_FALSE(f.Hidden());

  f.label.StopBlinking();
  EXPECT_FALSE(f.label.IsBlinking());
  EXPECT_TRUE(f.Hidden());
  EXPECT_FALSE(f.label.KillTimer(CBlinkingStatic::kBlinkTimer)) << "no timer is left running";
  f.Tick();
  EXPECT_TRUE(f.Hidden()) << "a late tick after the stop changes nothing";

  // The next start takes the period set meanwhile.
  f.label.StartBlinking();
  EXPECT_EQ(f.label.GetRunningPeriod(), 500u);
}

TEST(BlinkingStatic, WithoutAWindowNothingStartsOrChanges) {
  korvel::uitest::EnsureApplication();
  CBlinkingStatic label;
  label.StopBlinking();
  label.StartBlinking();
  EXPECT_FALSE(label.IsBlinking());
  label.StopBlinking();
  EXPECT_FALSE(label.IsBlinking());
}

TEST(BlinkingStatic, ADestroyedLabelKeepsNoTimerAndALabelOutlivingItsPageIsSafe) {
  {
    Fixture f;
    f.label.StartBlinking();
    ASSERT_TRUE(f.label.IsBlinking());
    f.label.DestroyWindow();
    EXPECT_FALSE(f.label.IsBlinking());
    EXPECT_EQ(f.label.GetSafeHwnd(), nullptr);
  }
  // The page goes first while its label blinks: the label's window goes with it, and the label's own end
  // finds nothing left to stop.
  auto host = std::make_unique<Host>();
  auto label = std::make_unique<CBlinkingStatic>();
  label->Create(u"Running", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), host.get(), 247);
  label->StartBlinking();
  host->DestroyWindow();
  EXPECT_EQ(label->GetSafeHwnd(), nullptr);
  label.reset();
  host.reset();
}

}  // namespace
