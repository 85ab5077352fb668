// The reading panel under the plotting area: columns as wide as the widest value a channel can show, the
// cursor column only with a cursor, the timebase and trigger blocks at the right end, unnamed series left out.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChartFixture.h"

namespace korvel::chart::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Text widths in the panel's fonts: its face at 12 pixels, bold for names and headings.
struct PanelFonts {
  // Face, height and weights must stay equal to the panel's own, or every width expected from them
  // is off. Measuring needs no bitmap in the DC.
  PanelFonts() {
    dc.CreateCompatibleDC(nullptr);
    bold.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg 2");
    normal.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg 2");
  }
  int Bold(const std::u16string& text) {
    dc.SelectObject(&bold);
    return dc.GetTextExtent(text).cx;
  }
  int Normal(const std::u16string& text) {
    dc.SelectObject(&normal);
    return dc.GetTextExtent(text).cx;
  }
  // A row is one text height plus 2 pixels of gap, which is why the scans below take Pitch() - 2
  // as a row's height.
  int Pitch() {
    dc.SelectObject(&normal);
    return dc.GetTextExtent(u"Scale").cy + 2;
  }
  CDC dc;
  CFont bold, normal;
};

// A channel of -1000 to 1000 mV with 0 decimals, shown at 5 mV per division.
CChartFixDivLineSerie* MillivoltChannel(ChartFixture& f, const std::u16string& name) {
  CChartFixDivLineSerie* s = f.AddSeries(name, Times(11, 1), Ramp(11, -10, 10));
  // Set after AddSeries, because SetPoints fits automatic scales to the points; the leading false
  // then keeps these fixed.
  s->ValueScale() = SChartScaleGroup{false, 5, 0, u"mV", 0};
  s->TimeScale() = SChartScaleGroup{false, 1, 0, u"ms", 0};
  // Far wider than the samples, which stay within -10 to 10, so a column sized by the data instead
  // of the range would come out too narrow.
  s->SetChannelRange(-1000, 1000);
  return s;
}

TEST(ChartLegend, ColumnsAreAsWideAsTheWidestValueTheChannelCanShow) {
  ChartFixture f;
  MillivoltChannel(f, u"Voltage");
  f.chart.Redraw();
  PanelFonts fonts;
  const CRect plot = f.chart.GetPlottingRect();
  const int names = fonts.Bold(u"Voltage") + 8;
  // The candidates are the heading, the present setting and both ends of the channel's range, all
  // in the unit; 8 pixels of padding follow.
  const int scale = std::max({fonts.Bold(u"Scale"), fonts.Normal(u"5 mV/div"), fonts.Normal(u"-1000 mV/div"),
                              fonts.Normal(u"1000 mV/div")}) +
                    8;
  const int offset = std::max({fonts.Bold(u"Offset"), fonts.Normal(u"0 mV"), fonts.Normal(u"-1000 mV")}) + 8;
  const SChartLegendTable& table = f.chart.GetFixDivLegend()->GetTable();
  // The edge lies 4 pixels inside the column's end: with names 60 and scale 90 wide it is
  // plot.left + 8 + 60 + 90 - 4 = plot.left + 154.
  EXPECT_EQ(table.scaleRight, plot.left + 8 + names + scale - 4);
  EXPECT_EQ(table.offsetRight, table.scaleRight + offset);
  EXPECT_GE(table.scaleRight - plot.left, fonts.Normal(u"-1000 mV/div"));
  // The heading and the row are written right-aligned at the column's edge.
  const CRect& box = f.chart.GetLegend()->GetRect();
  ASSERT_EQ(table.rowTops.size(), 1u);
  // The strip reaches 10 pixels past the edge, so text running over it is seen and fails the check
  // on heading.right().
  const QRect heading = InkOtherThan(f.Picture(), QRect(table.scaleRight - 60, box.top - 1, 70, 12), kWhite);
  ASSERT_FALSE(heading.isEmpty());
  EXPECT_LT(heading.right(), table.scaleRight);
  // Up to two blank columns before the edge are allowed, as a glyph's ink may end short of its
  // advance width.
  EXPECT_GE(heading.right(), table.scaleRight - 3);
  const QRect row =
      InkOtherThan(f.Picture(), QRect(table.scaleRight - 60, table.rowTops[0], 70, fonts.Pitch() - 2), kWhite);
  ASSERT_FALSE(row.isEmpty());
  EXPECT_GE(row.right(), table.scaleRight - 3);
  EXPECT_LT(row.right(), table.scaleRight);
}

TEST(ChartLegend, TheCursorColumnAndRowComeWithADragLineCursorOnly) {
  ChartFixture f;
  MillivoltChannel(f, u"Voltage");
  f.chart.Redraw();
  const auto cursorInk = [&] {
    // The table is fetched anew in each call, since every Redraw between the calls may lay the
    // panel out differently.
    const SChartLegendTable& table = f.chart.GetFixDivLegend()->GetTable();
    const CRect& box = f.chart.GetLegend()->GetRect();
    // When cursorRight equals offsetRight the width is -2, the scan visits no pixel and the result
    // is empty.
    return InkOtherThan(
        f.Picture(), QRect(table.offsetRight + 2, box.top - 1, table.cursorRight - table.offsetRight - 2, 40), kWhite);
  };
  const auto timebaseRows = [&] {
    const SChartLegendTable& table = f.chart.GetFixDivLegend()->GetTable();
    const CRect& box = f.chart.GetLegend()->GetRect();
    PanelFonts fonts;
    const int pitch = fonts.Pitch();
    // Looks only at the line three pitches below the block's top, the one expected to fill when a
    // cursor comes.
    const QRect third =
        InkOtherThan(f.Picture(), QRect(table.timebaseLeft, box.top + 3 * pitch, 120, pitch - 2), kWhite);
    return third;
  };
  EXPECT_TRUE(cursorInk().isEmpty());
  EXPECT_TRUE(timebaseRows().isEmpty());
  // The empty line above proves something only if the timebase block is there; a timebaseLeft of
  // -1 means it is not.
  ASSERT_GE(f.chart.GetFixDivLegend()->GetTable().timebaseLeft, 0);
  CChartXYDragLineCursor* cursor = f.chart.AddDragLineCursor();
  cursor->CentreInPlot();
  f.chart.Redraw();
  EXPECT_FALSE(cursorInk().isEmpty());
  EXPECT_FALSE(timebaseRows().isEmpty());
  f.chart.RemoveDragLineCursor(cursor->GetId());
  // Removing the cursor and clearing this flag are separate calls, and both are made before the
  // column is expected to go.
  f.chart.SetDragLineCursorsPresent(false);
  f.chart.Redraw();
  EXPECT_TRUE(cursorInk().isEmpty());
}

TEST(ChartLegend, TheTimebaseBlockGoesOnANarrowChartAndTheTriggerBlockMovesRight) {
  PanelFonts fonts;
  const std::u16string description = u"Voltage > 10 mV";
  struct Case {
    int width;
    bool timebase;
  } cases[] = {{ChartFixture::kWidth, true}, {330, false}};
  // Each width gets a fixture of its own, so nothing from the wide layout carries over to the
  // narrow one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ChartFixture f(c.width, 300);
    MillivoltChannel(f, u"U");
    f.chart.SetTriggerCursorActive(true);
    f.chart.AddTriggerCursor()->SetTriggerPosition(2, 0, 8);
    CChartFixDivLegend* legend = f.chart.GetFixDivLegend();
    legend->SetTriggerDescription(description);
    legend->SetTriggerVariableDescription(u"U");
    legend->AddTriggerCondition(u"Level: 10 mV");
    f.chart.Redraw();
    const SChartLegendTable& table = legend->GetTable();
    const CRect plot = f.chart.GetPlottingRect();
    const int x = plot.right - plot.left;
    // The block is as wide as its widest text, with the heading measured in bold and the rest in
    // normal.
    const int trigger = std::max(
        {fonts.Bold(u"Trigger"), fonts.Normal(description), fonts.Normal(u"U"), fonts.Normal(u"Level: 10 mV")});
    if (c.timebase) {
      EXPECT_EQ(table.timebaseLeft, x - 130);
      // The trigger block ends 10 pixels before the timebase block. With x = 700 and a trigger
      // width of 100, it runs from 460 to 560 and the timebase starts at 570.
      EXPECT_EQ(table.triggerLeft, x - trigger - 140);
    } else {
      // Checks the premise first: with x = 300, the timebase block is expected to go once
      // cursorRight is 162 or more.
      ASSERT_GE(table.cursorRight + 138, x);  // the case is narrow enough
      EXPECT_EQ(table.timebaseLeft, -1);
      // The trigger block takes the freed space: with x = 300 and a width of 100 it starts at 210,
      // where the wide formula would give 60.
      EXPECT_EQ(table.triggerLeft, x - trigger + 10);
    }
    const QRect heading = InkOtherThan(
        f.Picture(), QRect(table.triggerLeft, f.chart.GetLegend()->GetRect().top - 1, fonts.Bold(u"Trigger"), 12),
        kWhite);
    EXPECT_FALSE(heading.isEmpty());
  }
}

TEST(ChartLegend, SeriesWithoutANameHaveNoRowAndDoNotCountForThePanel) {
  ChartFixture f;
  f.AddSeries(u"", Times(11, 1), Ramp(11, 0, 1));
  f.chart.Redraw();
  // The only series so far has no name, so the panel takes no height at all and the plotting area
  // below reaches 552 - 3 - 6 = 543.
  EXPECT_EQ(f.chart.GetLegend()->GetRect().Height(), 0);
  EXPECT_EQ(f.chart.GetPlottingRect().bottom, ChartFixture::kHeight - 3 - 6);  // the full height
  f.AddSeries(u"named", Times(11, 1), Ramp(11, 0, 1));
  f.AddSeries(u"", Times(11, 1), Ramp(11, 1, 0));
  // This one has a name but is invisible, so of the four series only "named" is left to get a row.
  CChartFixDivLineSerie* hidden = f.AddSeries(u"hidden", Times(11, 1), Ramp(11, 1, 0));
  hidden->SetVisible(false);
  f.chart.Redraw();
  EXPECT_EQ(f.chart.GetLegend()->GetRect().Height(), 65);
  EXPECT_EQ(f.chart.GetFixDivLegend()->GetTable().rowTops.size(), 1u);
}

}  // namespace
}  // namespace korvel::chart::test
