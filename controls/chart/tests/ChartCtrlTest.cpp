// The chart control: its palette, one picture per change, the layout of title, legend and plotting area, a
// chart without axes, zooming with the left button and undoing it with the right, the colour schemes and
// the export of its picture.
#include <gtest/gtest.h>

#include <QImageReader>
#include <filesystem>

#include "ChartFixture.h"
#include "platform/ui/app.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"

namespace korvel::chart::test {
namespace {

// Colours are compared exactly in the pictures, so each expected one is a plain RGB value.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kGrey = RGB(128, 128, 128);

TEST(ChartSeries, NewSeriesTakeThePaletteInTurnTheEleventhAsTheFirst) {
  ChartFixture f;
  // COLORREF holds red in the low byte and blue in the high one, so 0x0000FF is pure red and
  // 0xFF0000 pure blue. The order of the entries is part of what is tested.
  const COLORREF palette[] = {0x0000FF, 0x009600, 0xFF0000, 0x00FFFF, 0xFFFF00,
                              0x0080FF, 0x800080, 0x008080, 0xFF00FF, 0x808040};
  // The index wraps with the remainder: i = 10 gives palette[0], so the eleventh series repeats
  // the first colour.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(f.chart.AddSeries()->GetColour(), palette[i % 10]) << i;
  EXPECT_EQ(f.chart.GetSeriesCount(), 11u);
  EXPECT_EQ(f.chart.GetSeriesAt(10)->GetColour(), f.chart.GetSeriesAt(0)->GetColour());
  // With eleven series the last index is 10; one past it gives null instead of a series.
  EXPECT_EQ(f.chart.GetSeriesAt(11), nullptr);
  EXPECT_LT(f.chart.GetSeriesAt(0)->GetSerieId(), f.chart.GetSeriesAt(1)->GetSerieId());
  // IsKindOf also accepts the name of a base class, while GetTypeName gives the object's own type;
  // the legend is checked the same way below.
  EXPECT_TRUE(f.chart.GetSeriesAt(0)->IsKindOf(u"CChartXYSerie"));
  EXPECT_EQ(f.chart.GetSeriesAt(0)->GetTypeName(), u"CChartFixDivLineSerie");
  EXPECT_TRUE(f.chart.GetLegend()->IsKindOf(u"CChartLegend"));
  EXPECT_EQ(f.chart.GetLegend()->GetTypeName(), u"CChartFixDivLegend");
  f.chart.RemoveAllSeries();
  EXPECT_EQ(f.chart.GetSeriesCount(), 0u);
  EXPECT_TRUE(f.bottom->GetSeries().empty());  // the axes let go of them as well
}

// Counts full redraws around each change. A change made of several inner steps must still end in
// one picture, neither none nor one per step.
TEST(ChartRedraw, EachChangeOfSeveralStepsDrawsOnePicture) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.chart.AddSeries();
  const std::vector<double> t = Times(100, 0.1), v = Ramp(100, 0, 5);
  struct Step {
    const char* what;
    // The lambdas capture by reference and run later, in the order of the table, on one chart. The
    // points set by the second step are therefore still there when the automatic scale is
    // refreshed.
    std::function<void()> change;
  } steps[] = {
      {"a series added", [&] { f.chart.AddSeries(); }},
      {"points set, with the automatic scales", [&] { s->SetPoints(t.data(), v.data(), 100); }},
      {"a colour scheme applied", [&] { f.chart.ApplyColourScheme(); }},
      {"the zoom undone", [&] { f.chart.UndoZoom(); }},
      {"the automatic scale refreshed", [&] { s->RefreshAutoScale(true); }},
      {"a name", [&] { s->SetName(u"speed"); }},
  };
  for (const Step& step : steps) {
    // Taken anew for every step, so that a surplus redraw is reported against the step that caused
    // it and not against the ones after it.
    const int before = f.chart.GetRedrawCount();
    step.change();
    EXPECT_EQ(f.chart.GetRedrawCount() - before, 1) << step.what;
  }
  // While suspended, the changes wait for the resume and draw once then.
  const int before = f.chart.GetRedrawCount();
  // Until the resume even an explicit Redraw only leaves a picture pending: the three requests
  // below, a colour, a width and a redraw, add nothing to the count and then come out as one.
  f.chart.SuspendRedraw();
  s->SetColour(RGB(1, 2, 3));
  s->SetPenWidth(2);
  f.chart.Redraw();
  EXPECT_EQ(f.chart.GetRedrawCount(), before);
  f.chart.ResumeRedraw();
  EXPECT_EQ(f.chart.GetRedrawCount(), before + 1);
  f.chart.ResumeRedraw();  // a resume with nothing pending draws nothing
  EXPECT_EQ(f.chart.GetRedrawCount(), before + 1);
  // The test ends with redrawing suspended, so the chart is also destroyed in that state.
  f.chart.SuspendRedraw();
}

// Rebuilds the vertical layout by hand, from the measured title at the top and the fixed legend
// panel at the bottom, and compares it with the rectangles the chart reports.
TEST(ChartLayout, TitleOnTopLegendBandBelowAndThePlottingAreaBetween) {
  ChartFixture f;
  f.chart.GetTitle()->AddLine(u"Recording");
  f.AddSeries(u"speed", Times(50, 1), Ramp(50, 0, 1));
  f.AddSeries(u"torque", Times(50, 1), Ramp(50, 1, 0));
  f.chart.Redraw();
  CDC dc;
  // A memory context compatible with the screen, used only for measuring text.
  dc.CreateCompatibleDC(nullptr);
  CFont titleFont;
  // CreatePointFont counts in tenths of a point: 100 is 10 point. The font must be selected before
  // measuring, or the extent would be that of the context's default font.
  titleFont.CreatePointFont(100, u"MS Shell 2 Dlg");
  dc.SelectObject(&titleFont);
  const CSize line = dc.GetTextExtent(u"Recording");
  // The title's band is its line with 4 pixels above and 2 below. The area for the axes starts 6
  // below the band, and inside the chart's 3 pixel edge at the bottom.
  const int titleHeight = 4 + line.cy + 2;
  const int areaTop = 3 + titleHeight + 6, areaBottom = ChartFixture::kHeight - 3;
  // The panel: 65 pixels high, 20 above the area's bottom; the area for the axes ends 15 above it.
  const CRect& box = f.chart.GetLegend()->GetRect();
  // Counted from the chart's height H: the area ends at H - 3, so the panel's top is at H - 3 - 65
  // - 20 = H - 88.
  EXPECT_EQ(box.top, areaBottom - 65 - 20);
  EXPECT_EQ(box.Height(), 65);
  EXPECT_EQ(box.left, 3);
  const CRect plot = f.chart.GetPlottingRect();
  // The left axis takes 10 pixels beside the 3 of the edge, the bottom axis 6 above the gap of 15.
  // With the panel's top at H - 88 the plotting area ends at H - 88 - 21 = H - 109.
  EXPECT_EQ(plot, CRect(3 + 10, areaTop + 3, ChartFixture::kWidth - 6, box.top - 15 - 6));
  // The title's text centred in its band.
  const QRect title = InkOtherThan(f.Picture(), QRect(3, 3, ChartFixture::kWidth - 6, titleHeight), kWhite);
  // Without ink there is no centre to compare, so the test stops here.
  ASSERT_FALSE(title.isEmpty());
  // Two pixels of tolerance, as the ink of the letters need not fill the measured width evenly.
  EXPECT_NEAR(title.center().x(), ChartFixture::kWidth / 2, 2);
  EXPECT_GE(title.top(), 3 + 4);
  // The edge round the chart, sunken; the border round the plotting area.
  EXPECT_EQ(At(f.Picture(), 100, 0), RGB(160, 160, 160));
  EXPECT_EQ(At(f.Picture(), 100, 1), RGB(105, 105, 105));
  EXPECT_EQ(At(f.Picture(), 100, ChartFixture::kHeight - 1), kWhite);
  EXPECT_EQ(At(f.Picture(), plot.left + 7, plot.top), kBlack);
  // The right and bottom of a CRect lie just outside it, and the border runs on exactly that
  // column and row; on the left and top it runs on the first ones inside.
  EXPECT_EQ(At(f.Picture(), plot.right, plot.top + 7), kBlack);
  EXPECT_EQ(At(f.Picture(), plot.left + 7, plot.bottom), kBlack);
}

TEST(ChartLayout, AChartWithoutAxesDrawsBackgroundTitleLegendBorderAndSeries) {
  // The third argument leaves the fixture's axes out.
  ChartFixture f(400, 300, false);
  f.chart.GetTitle()->AddLine(u"No axes");
  CChartFixDivLineSerie* s = f.AddSeries(u"speed", Times(50, 1), Ramp(50, 0, 1));
  f.chart.Redraw();
  // The whole window less the 3 pixel edge: 400 - 3 = 397 and 300 - 3 = 297. Without axes neither
  // title nor legend takes room from the plotting area.
  EXPECT_EQ(f.chart.GetPlottingRect(), CRect(3, 3, 397, 297));
  EXPECT_EQ(At(f.Picture(), 3, 150), kBlack);
  EXPECT_EQ(At(f.Picture(), 397, 150), kBlack);
  EXPECT_FALSE(f.chart.GetLegend()->GetRect().IsRectEmpty());
  // Without axes the series has no windows: its points all fall on one pixel and draw nothing (its colour
  // shows only in the legend's sample).
  EXPECT_EQ(s->GetPointPixel(10), CPoint(0, 0));
  // The picture is split at the legend's top, so that the sample below, which does have the
  // series' colour, is not mistaken for a curve above.
  const int legendTop = f.chart.GetLegend()->GetRect().top;
  EXPECT_TRUE(InkOf(f.Picture(), QRect(0, 0, 400, legendTop), s->GetColour()).isEmpty());
  EXPECT_FALSE(InkOf(f.Picture(), QRect(0, legendTop, 400, 300 - legendTop), s->GetColour()).isEmpty());
}

// The zoom rectangle is dragged in any direction; the same rectangle zooms the same, and the right button
// undoes it.
TEST(ChartZoom, ARectangleDraggedInAnyDirectionZoomsAndTheRightButtonUndoesIt) {
  ChartFixture f;
  // Samples from 0 to 10 s in steps of 0.1 s, rising from 0 to 8.
  CChartFixDivLineSerie* s = f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  // Copies of the scales before any zoom, against which each undo is compared.
  const SChartScaleGroup time = s->TimeScale(), value = s->ValueScale();
  const CRect plot = f.chart.GetPlottingRect();
  // The rectangle's upper left and lower right corners, 300 pixels apart across and 250 down. Its
  // edges in time are read before the first drag, because a zoom changes what a pixel stands for.
  const CPoint a(plot.left + 100, plot.top + 50), b(plot.left + 400, plot.top + 300);
  // The window becomes what lay under the rectangle.
  const double left = s->PixelToValueX(a.x), right = s->PixelToValueX(b.x);
  struct Drag {
    const char* what;
    CPoint from, to;
  } drags[] = {{"down right", a, b},
               {"up left", b, a},
               {"down left", CPoint(b.x, a.y), CPoint(a.x, b.y)},
               {"up right", CPoint(a.x, b.y), CPoint(b.x, a.y)}};
  // Filled by the first drag and kept outside the loop, so that the other three directions are
  // compared with it.
  double origin = 0, perDivision = 0, offset = 0, valuePerDivision = 0;
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.what);
    // Emptied before each gesture, so that the count of 1 below belongs to that gesture alone.
    f.host.messages.clear();
    f.Press(d.from);
    // A stop halfway, as a real drag passes through points between its ends.
    f.Move(CPoint((d.from.x + d.to.x) / 2, (d.from.y + d.to.y) / 2));
    f.Move(d.to);
    f.Release(d.to);
    // The fixture is drained before the host's messages are counted, here and after the right
    // click.
    f.Drain();
    EXPECT_TRUE(f.chart.IsZoomed());
    EXPECT_EQ(f.host.Count(CChartCtrl::kZoomChangedMessage), 1);
    // True for the first drag only; the others start from the three remaining corners.
    if (d.from == a) {
      origin = s->TimeScale().origin, perDivision = s->TimeScale().perDivision;
      offset = s->ValueScale().origin, valuePerDivision = s->ValueScale().perDivision;
      EXPECT_DOUBLE_EQ(origin, left);
      // The time axis has 10 divisions, so the window ends at origin + 10 * perDivision. That must
      // be the time under the rectangle's right edge, but for rounding.
      EXPECT_NEAR(origin + 10 * perDivision, right, 1e-9);
    }
    EXPECT_DOUBLE_EQ(s->TimeScale().perDivision, perDivision);
    EXPECT_DOUBLE_EQ(s->TimeScale().origin, origin);
    EXPECT_DOUBLE_EQ(s->ValueScale().perDivision, valuePerDivision);
    EXPECT_DOUBLE_EQ(s->ValueScale().origin, offset);
    // A smaller step per division means magnified: 300 pixels out of a plotting area 500 wide
    // would give 0.6 of the former step.
    EXPECT_LT(perDivision, time.perDivision);
    f.host.messages.clear();
    // On a zoomed chart the right button undoes the zoom and reports the change, without asking
    // for the menu. The next drag then starts from the original scales again.
    f.RightClick(b);
    f.Drain();
    EXPECT_FALSE(f.chart.IsZoomed());
    EXPECT_EQ(f.host.Count(CChartCtrl::kZoomChangedMessage), 1);
    EXPECT_EQ(f.host.Count(CChartCtrl::kContextMenuMessage), 0);
    EXPECT_DOUBLE_EQ(s->TimeScale().perDivision, time.perDivision);
    EXPECT_DOUBLE_EQ(s->TimeScale().origin, time.origin);
    EXPECT_DOUBLE_EQ(s->ValueScale().origin, value.origin);
  }
  // Zooming changes the scales of the series, not the axis, which still runs from 0 to 10
  // divisions.
  EXPECT_EQ(f.bottom->GetMinimum(), 0);  // the axes keep their divisions
  EXPECT_EQ(f.bottom->GetMaximum(), 10);
}

// A zoom needs a rectangle with both width and height; a right click on a chart that is not zoomed
// asks the host for a context menu instead of undoing.
TEST(ChartZoom, AClickWithoutDragDoesNotZoomAndARightClickAsksForTheMenu) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  const double origin = s->TimeScale().origin, perDivision = s->TimeScale().perDivision;
  const CRect plot = f.chart.GetPlottingRect();
  const CPoint p(plot.left + 200, plot.top + 100);
  f.Press(p);
  f.Release(p);
  // A drag only across or only along does not zoom either.
  f.Press(p);
  // 80 pixels across and none down: a rectangle without height.
  f.Move(CPoint(p.x + 80, p.y));
  f.Release(CPoint(p.x + 80, p.y));
  f.Drain();
  EXPECT_FALSE(f.chart.IsZoomed());
  EXPECT_EQ(f.host.Count(CChartCtrl::kZoomChangedMessage), 0);
  EXPECT_DOUBLE_EQ(s->TimeScale().origin, origin);
  EXPECT_DOUBLE_EQ(s->TimeScale().perDivision, perDivision);
  f.RightClick(CPoint(321, 123));
  f.Drain();
  ASSERT_EQ(f.host.Count(CChartCtrl::kContextMenuMessage), 1);
  // The message carries the position of the click, x in WPARAM and y in LPARAM. The casts give the
  // tuple the exact types of those parameters.
  EXPECT_EQ(f.host.messages.back(), std::make_tuple(CChartCtrl::kContextMenuMessage, WPARAM(321), LPARAM(123)));
  // A zoom undone by the owner (as before its settings) leaves the chart unzoomed: the next right click asks
  // for the menu again.
  f.Press(p);
  // 80 by 60 pixels, so this drag does zoom.
  f.Move(CPoint(p.x + 80, p.y + 60));
  f.Release(CPoint(p.x + 80, p.y + 60));
  ASSERT_TRUE(f.chart.IsZoomed());
  f.chart.UndoZoom();
  EXPECT_FALSE(f.chart.IsZoomed());
  f.RightClick(p);
  f.Drain();
  // The messages are not cleared in this test: one request from the first right click and one from
  // this.
  EXPECT_EQ(f.host.Count(CChartCtrl::kContextMenuMessage), 2);
}

TEST(ChartSeries, AnAxisReplacedUnderItsSeriesTakesThemOver) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  // A horizontal axis with 5 divisions in place of the fixture's 10. From here on the test reads
  // the new axis, not f.bottom.
  CChartFixDivAxis* replacement = AddFixDivAxis(f.chart, true, 5);
  EXPECT_EQ(s->GetHorizontalAxis(), replacement);
  EXPECT_EQ(replacement->GetSeries(), std::vector<CChartSerie*>{s});
  // The 10 s of samples over 5 divisions make 2 s for each, so the window is still 0 to 10.
  s->RefreshAutoScale(true);  // five divisions now: the time window keeps the points
  double low = 0, high = 0;
  ASSERT_TRUE(s->GetTimeWindow(low, high));
  EXPECT_DOUBLE_EQ(low, 0);
  EXPECT_DOUBLE_EQ(high, 10);
  // Five divisions have six ticks, as both ends count.
  EXPECT_EQ(replacement->GetGrid()->GetTicks().size(), 6u);
}

TEST(ChartSchemes, LightAndDarkColourTheChartAndOnlyUncolouredCursorsFollow) {
  ChartFixture f;
  f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  // Gets no colour of its own, so it follows the scheme and is white in the dark one, whatever the
  // variable is called.
  CChartXYDragLineCursor* black = f.chart.AddDragLineCursor();
  CChartXYDragLineCursor* red = f.chart.AddDragLineCursor();
  red->SetColour(RGB(255, 0, 0));
  CChartTriggerCursor* trigger = f.chart.AddTriggerCursor();
  const CRect plot = f.chart.GetPlottingRect();
  struct Case {
    int scheme;
    // Dark comes first, so the second case also checks the way back to light.
    COLORREF background, foreground;
  } cases[] = {{CChartCtrl::kDarkScheme, kBlack, kWhite}, {CChartCtrl::kLightScheme, kWhite, kBlack}};
  for (const Case& c : cases) {
    // Setting the scheme and applying it are separate calls; the colours below are read after
    // both.
    f.chart.SetColourScheme(c.scheme);
    f.chart.ApplyColourScheme();
    const QImage& picture = f.Picture();
    EXPECT_EQ(At(picture, 10, 10), c.background);
    EXPECT_EQ(At(picture, plot.left + 7, plot.top), c.foreground);              // the border
    EXPECT_EQ(At(picture, plot.left - 1, plot.top + 5), c.foreground);          // the left axis line
    // The bottom row of a grid line is always the start of a dash; a few rows higher the pixel
    // could fall into a gap and show the background.
    EXPECT_EQ(At(picture, f.bottom->ValueToPixel(1), plot.bottom - 1), kGrey);  // the grid in both
    EXPECT_EQ(f.chart.GetLegend()->GetBackColour(), c.background);
    EXPECT_EQ(f.chart.GetLegend()->GetTextColour(), c.foreground);
    EXPECT_EQ(f.bottom->GetLineColour(), c.foreground);
    EXPECT_EQ(black->GetColour(), c.foreground);
    EXPECT_EQ(trigger->GetColour(), c.foreground);
    EXPECT_EQ(red->GetColour(), RGB(255, 0, 0));
  }
  // A cursor made while the scheme is dark starts white.
  f.chart.SetColourScheme(CChartCtrl::kDarkScheme);
  f.chart.ApplyColourScheme();
  EXPECT_EQ(f.chart.AddTriggerCursor()->GetColour(), kWhite);
}

// Exports from a dark chart and expects a light picture in the file, while the window and its
// scheme stay dark afterwards.
TEST(ChartExport, ThePictureIsWrittenInTheLightSchemeByExtensionAndTheWindowKeepsItsOwn) {
  ChartFixture f;
  f.AddSeries(u"speed", Times(101, 0.1), Ramp(101, 0, 8));
  f.chart.AddDragLineCursor()->CentreInPlot();
  f.chart.SetColourScheme(CChartCtrl::kDarkScheme);
  f.chart.ApplyColourScheme();
  const korvel::testing::TempFolder temp;
  const CRect plot = f.chart.GetPlottingRect();
  // The extension picks the format whatever its case: chart.JPG gives a jpeg. An extension that is
  // not supported, or none, returns false and leaves no file behind.
  struct Case {
    const char* name;
    bool written;
    const char* format;
  } cases[] = {{"chart.png", true, "png"},
               {"chart.JPG", true, "jpeg"},
               {"chart.bmp", true, "bmp"},
               {"chart.gif", false, nullptr},
               {"chart", false, nullptr}};
  for (const Case& c : cases) {
    const std::string path = temp.File(c.name);
    // An empty rectangle stands for the whole window, hence the full width and height below.
    EXPECT_EQ(f.chart.ExportImage(CRect(), std::u16string(path.begin(), path.end())), c.written) << c.name;
    EXPECT_EQ(std::filesystem::exists(path), c.written) << c.name;
    if (!c.written) continue;
    QImageReader reader(QString::fromStdString(path));
    EXPECT_EQ(reader.format(), QByteArray(c.format));
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(ChartFixture::kWidth, ChartFixture::kHeight));
    // JPEG compression is lossy and may shift a colour slightly, so exact pixels are compared only
    // for the other formats. The std::string makes this a comparison of text, not of pointers.
    if (std::string(c.format) != "jpeg") {
      EXPECT_EQ(At(image, 10, 10), kWhite) << c.name;
      EXPECT_EQ(At(image, plot.left + 7, plot.top), kBlack) << c.name;
      // The cursor is in the picture: its line down the middle.
      EXPECT_EQ(At(image, plot.left + plot.Width() / 2, plot.top + 100), kBlack) << c.name;
    }
  }
  EXPECT_EQ(f.chart.GetColourScheme(), CChartCtrl::kDarkScheme);
  EXPECT_EQ(At(f.Picture(), 10, 10), kBlack);
  EXPECT_EQ(f.chart.GetLegend()->GetBackColour(), kBlack);
  // A part of the window: the rectangle's size.
  const std::string part = temp.File("part.png");
  // 300 - 100 by 250 - 50 gives 200 by 200 pixels.
  ASSERT_TRUE(f.chart.ExportImage(CRect(100, 50, 300, 250), std::u16string(part.begin(), part.end())));
  EXPECT_EQ(QImage(QString::fromStdString(part)).size(), QSize(200, 200));
}

// Pictures for review: two named channels with the cursor and the trigger mark, light and dark, zoomed and
// not, and a million samples of a noisy sine.
TEST(ChartReview, PicturesOfTheRecordersChart) {
  // 2001 samples 1 ms apart cover 0 to 2 s, and 0.2 s per division fills the 10 divisions with
  // exactly that.
  ChartFixture f;
  CChartFixDivLineSerie* speed = f.AddSeries(u"Speed Set Value", Times(2001, 1e-3), NoisySine(2001, 3, 0.03, 5));
  CChartFixDivLineSerie* current = f.AddSeries(u"Current", Times(2001, 1e-3), Square(2001, 400));
  for (auto* s : {speed, current}) {
    s->TimeScale() = SChartScaleGroup{false, 0.2, 0, u"ms", 1};
    s->ValueScale().unit = s == speed ? u"rpm" : u"A";
    s->SetChannelRange(-1000, 1000);
    s->SetTriggerTime(0.5);
  }
  speed->SetColour(RGB(255, 216, 0));
  current->SetColour(RGB(255, 0, 0));
  f.chart.AddDragLineCursor()->CentreInPlot();
  f.chart.SetTriggerCursorActive(true);
  CChartTriggerCursor* trigger = f.chart.AddTriggerCursor();
  // The trigger at 0.5 s of a recording from 0 to 2 s stands at a quarter of it, which is division
  // 2.5.
  trigger->SetTriggerPosition(0.5, 0, 2);
  CChartFixDivLegend* legend = f.chart.GetFixDivLegend();
  legend->SetTriggerDescription(u"Speed Set Value > 100 rpm");
  legend->SetTriggerVariableDescription(u"Speed Set Value");
  legend->AddTriggerCondition(u"Level: 100 rpm");
  legend->SetTriggerTimeText(u"500 ms");
  for (int scheme : {CChartCtrl::kLightScheme, CChartCtrl::kDarkScheme}) {
    f.chart.SetColourScheme(scheme);
    f.chart.ApplyColourScheme();
    const std::string name = scheme == CChartCtrl::kDarkScheme ? "dark" : "light";
    Review(korvel::uitest::Grab(f.chart), "two-channels-" + name);
    const CRect plot = f.chart.GetPlottingRect();
    // Starts well away from the cursor in the middle, which would otherwise take the press for
    // itself and be dragged instead of a zoom.
    f.Press(CPoint(plot.left + 150, plot.top + 60));
    f.Move(CPoint(plot.left + 400, plot.top + 300));
    f.Release(CPoint(plot.left + 400, plot.top + 300));
    ASSERT_TRUE(f.chart.IsZoomed());
    Review(korvel::uitest::Grab(f.chart), "two-channels-" + name + "-zoomed");
    // Undoes the zoom, so that the next scheme starts from the full window.
    f.RightClick(CPoint(plot.left + 10, plot.top + 10));
  }
  f.chart.SetColourScheme(CChartCtrl::kLightScheme);
  f.chart.ApplyColourScheme();
  // A chart of its own: a million samples 10 microseconds apart, 10 s in all, many for each pixel
  // column.
  ChartFixture million;
  million.AddSeries(u"Noisy sine", Times(1000000, 1e-5), NoisySine(1000000, 5, 0.05, 7));
  Review(korvel::uitest::Grab(million.chart), "million-samples");
  EXPECT_FALSE(korvel::uitest::Grab(million.chart).isNull());
}

}  // namespace
}  // namespace korvel::chart::test
