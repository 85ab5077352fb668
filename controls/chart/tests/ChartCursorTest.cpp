// Cursors: grabbing the drag line, the pictures a drag rebuilds, the markers of the series, the trigger mark's
// place and the ids.
#include <gtest/gtest.h>

#include "ChartFixture.h"

namespace korvel::chart::test {
namespace {

// The line can be grabbed up to 5 pixels to either side and up to 10 above the plotting area, both
// limits included. Each case presses and releases without moving, so nothing is zoomed or shifted
// for the next one.
TEST(ChartCursors, APressWithin5PixelsOrUpTo10AboveThePlottingAreaGrabsTheLine) {
  ChartFixture f;
  f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  CChartXYDragLineCursor* cursor = f.chart.AddDragLineCursor();
  cursor->CentreInPlot();
  const CRect plot = f.chart.GetPlottingRect();
  const int x = cursor->GetPosition(), middle = plot.top + plot.Height() / 2;
  EXPECT_EQ(x, plot.left + plot.Width() / 2);
  struct Case {
    const char* what;
    CPoint press;
    bool grabs;
  } cases[] = {
      {"5 left of the line", CPoint(x - 5, middle), true},
      {"5 right", CPoint(x + 5, middle), true},
      {"6 left: a zoom rectangle instead", CPoint(x - 6, middle), false},
      {"1 above the plotting area", CPoint(x, plot.top - 1), true},
      {"the handle, 7 above", CPoint(x, plot.top - 7), true},
      {"10 above", CPoint(x, plot.top - 10), true},
      {"11 above", CPoint(x, plot.top - 11), false},
      {"below the plotting area", CPoint(x, plot.bottom), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.Press(c.press);
    EXPECT_EQ(cursor->IsDragging(), c.grabs);
    // A grabbed line forbids the zoom rectangle until the release, so that one drag never does
    // both.
    EXPECT_EQ(f.chart.IsZoomRectangleAllowed(), !c.grabs);
    // The mouse is captured for a grabbed line, or for a zoom rectangle begun inside the plotting
    // area. 6 pixels to the left it is captured without a grab; 11 above, or on the bottom row,
    // which PtInRect leaves out, it is not captured at all.
    EXPECT_EQ(CWnd::GetCapture() == &f.chart, c.grabs || plot.PtInRect(c.press));
    f.Release(c.press);
    EXPECT_FALSE(cursor->IsDragging());
    EXPECT_TRUE(f.chart.IsZoomRectangleAllowed());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  }
}

TEST(ChartCursors, DraggingRebuildsThePictureEveryTenthMoveAndAtTheRelease) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  CChartXYDragLineCursor* cursor = f.chart.AddDragLineCursor();
  cursor->CentreInPlot();
  const CRect plot = f.chart.GetPlottingRect();
  const int x = cursor->GetPosition(), y = plot.top + 100;
  f.Press(CPoint(x, y));
  ASSERT_TRUE(cursor->IsDragging());
  // Read after the press, so that only the moves and the release are counted.
  const int redraws = f.chart.GetRedrawCount(), repaints = f.chart.GetRepaintCount();
  // 25 moves of 2 pixels to the left: moves 10 and 20 rebuild the picture, the other 23 only
  // repaint, and the line ends 50 pixels from its start.
  for (int i = 1; i <= 25; ++i) f.Move(CPoint(x - 2 * i, y));
  EXPECT_EQ(f.chart.GetRedrawCount() - redraws, 2);
  EXPECT_EQ(f.chart.GetRepaintCount() - repaints, 23);
  EXPECT_EQ(cursor->GetPosition(), x - 50);
  // The series follows the line: the time under it and its value there.
  EXPECT_DOUBLE_EQ(s->GetCursorTime(), s->PixelToValueX(x - 50));
  double value = 0;
  ASSERT_TRUE(s->ValueAt(s->GetCursorTime(), value));
  EXPECT_DOUBLE_EQ(s->GetValueAtCursor(), value);
  f.Release(CPoint(x - 50, y));
  // The release adds one rebuild to the two, although the last five moves had not reached the next
  // tenth.
  EXPECT_EQ(f.chart.GetRedrawCount() - redraws, 3);
  EXPECT_FALSE(f.chart.IsZoomed());  // the drag did not zoom
}

TEST(ChartCursors, MarkersStandOnlyWhereASeriesHasAValueInsideThePlottingArea) {
  ChartFixture f;
  CChartFixDivLineSerie* shown = f.AddSeries(u"shown", Times(101, 0.1), Ramp(101, 0, 8));
  CChartFixDivLineSerie* above = f.AddSeries(u"above", Times(101, 0.1), Ramp(101, 0, 8));
  CChartFixDivLineSerie* hidden = f.AddSeries(u"hidden", Times(101, 0.1), Ramp(101, 0, 8));
  shown->ValueScale() = SChartScaleGroup{false, 1, -4, u"", 0};
  // At 1 per division the window spans only 8 units, so an origin of -40 moves it well away from
  // the ramp's 0 to 8.
  above->ValueScale() = SChartScaleGroup{false, 1, -40, u"", 0};  // its values lie below the window
  hidden->SetVisible(false);
  // One second per division from 0 for all three, so division 5 on the axis is 5 s in each series.
  for (auto* s : {shown, above, hidden}) s->TimeScale() = SChartScaleGroup{false, 1, 0, u"", 0};
  shown->SetColour(RGB(0, 0, 255));
  above->SetColour(RGB(0, 255, 0));
  hidden->SetColour(RGB(255, 0, 0));
  CChartXYDragLineCursor* cursor = f.chart.AddDragLineCursor();
  f.chart.Redraw();
  cursor->SetPositionValue(5);  // 5 s, where the ramp is at 4
  EXPECT_EQ(cursor->GetPosition(), f.bottom->ValueToPixel(5));
  Canvas canvas;
  CDC& dc = canvas.dc;
  // The cursor is drawn alone on a blank canvas: ink in a series' colour can only be its marker,
  // not its curve.
  cursor->Draw(&dc);
  const QImage& image = canvas.Image();
  const int x = cursor->GetPosition(), y = shown->ValueToPixel(5, 4).y;
  // The marker reaches 3 pixels from its centre on every side, 3 + 1 + 3 = 7.
  EXPECT_EQ(InkOf(image, image.rect(), RGB(0, 0, 255)), QRect(x - 3, y - 3, 7, 7));
  EXPECT_TRUE(InkOf(image, image.rect(), RGB(0, 255, 0)).isEmpty());
  EXPECT_TRUE(InkOf(image, image.rect(), RGB(255, 0, 0)).isEmpty());
  // The line across the plotting area and the handle above it.
  const CRect plot = f.chart.GetPlottingRect();
  EXPECT_EQ(At(image, x, plot.top + 20), RGB(0, 0, 0));
  // The handle's top row is 7 above the plotting area; the row above that, checked next, is still
  // blank.
  EXPECT_EQ(At(image, x - 4, plot.top - 7), RGB(0, 0, 0));
  EXPECT_EQ(At(image, x, plot.top - 8), RGB(255, 255, 255));
}

TEST(ChartCursors, TheTriggerMarkStandsAtItsShareOfTheRecording) {
  ChartFixture f;
  f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  CChartTriggerCursor* trigger = f.chart.AddTriggerCursor();
  // The arguments are the trigger's time and the recording's start and end: (2 - 0) / (8 - 0) =
  // 0.25 of 10 divisions is 2.5.
  trigger->SetTriggerPosition(2, 0, 8);
  EXPECT_EQ(trigger->GetPosition(), f.bottom->ValueToPixel(2.5));
  // A recording whose start equals its end has no share to compute; the mark then stands in the
  // middle, at division 5.
  trigger->SetTriggerPosition(3, 4, 4);
  EXPECT_EQ(trigger->GetPosition(), f.bottom->ValueToPixel(5));
  // The triangle under the plotting area points up at it.
  trigger->SetTriggerPosition(2, 0, 8);
  Canvas canvas;
  CDC& dc = canvas.dc;
  trigger->Draw(&dc);
  const CRect plot = f.chart.GetPlottingRect();
  const int x = trigger->GetPosition();
  // Nine lines to the tip, each leaving out its end: the tip itself stays open.
  EXPECT_EQ(InkOf(canvas.Image(), canvas.Image().rect(), RGB(0, 0, 0)), QRect(x - 4, plot.bottom + 2, 9, 7));
}

TEST(ChartCursors, CursorsOfEitherKindTakeConsecutiveIds) {
  ChartFixture f;
  // The later ids are compared with this one, so the test does not depend on where the count
  // starts.
  const std::uint32_t first = f.chart.AddDragLineCursor()->GetId();
  EXPECT_EQ(f.chart.AddTriggerCursor()->GetId(), first + 1);
  EXPECT_EQ(f.chart.AddDragLineCursor()->GetId(), first + 2);
  // The last line cursor by order of adding, although a trigger cursor was made between the two.
  EXPECT_EQ(f.chart.GetLastDragLineCursor()->GetId(), first + 2);
  EXPECT_TRUE(f.chart.RemoveTriggerCursor(first + 1));
  // The id is gone after the first removal, so a second one finds nothing and returns false.
  EXPECT_FALSE(f.chart.RemoveTriggerCursor(first + 1));
}

}  // namespace
}  // namespace korvel::chart::test
