/*
 * Lays out and draws a chart's legend: either a box of names and colour samples, or a panel that
 * adds a table of channel values with timebase and trigger blocks. ClipArea comes first: it has
 * UpdateLayout measure the series and store the box in m_rect, then takes the box's room from the
 * caller's area. Draw later paints at the stored m_rect without measuring the box again, so a
 * changed name or font alters the box only after another layout. Both steps go through
 * ListedSeries and so see the series in the same order.
 */
#include "controls/chart/ChartLegend.h"

#include <algorithm>

#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivLineSerie.h"
#include "controls/chart/ChartResources.h"
#include "platform/resources/resources.h"

namespace {
// The heading texts of the reading panel (empty when the module has no such string).
std::u16string Heading(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

// Draws a text with the DC's alignment and answers its extent.
CSize Write(CDC* dc, int x, int y, const std::u16string& text) {
  dc->TextOut(x, y, text);
  return dc->GetTextExtent(text);
}
}  // namespace

CChartLegend::CChartLegend(CChartCtrl* chart) : m_chart(chart), m_shadowColour(CChartSerie::kShadowColour) {
  CChartLegend::PrependTypeName();
}

void CChartLegend::SetBackColour(COLORREF colour) {
  m_backColour = colour;
  if (m_chart) m_chart->Redraw();
}

void CChartLegend::SetTextColour(COLORREF colour) {
  m_textColour = colour;
  if (m_chart) m_chart->Redraw();
}

// Null, hidden and unnamed series are left out, and without a chart the list is empty. The
// pointers are borrowed from the chart.
std::vector<CChartSerie*> CChartLegend::ListedSeries() const {
  std::vector<CChartSerie*> listed;
  if (!m_chart) return listed;
  for (std::size_t i = 0; i < m_chart->GetSeriesCount(); ++i) {
    CChartSerie* series = m_chart->GetSeriesAt(i);
    if (series && series->IsVisible() && !series->GetName().empty()) listed.push_back(series);
  }
  return listed;
}

void CChartLegend::MakeFont(CFont& font, bool bold) const {
  font.CreateFont(m_fontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, m_fontFace.c_str());
}

void CChartLegend::ClipArea(CRect& area, CDC* dc) {
  UpdateLayout(dc, area);
  TakeRoom(area, 2);
}

// Relies on the m_rect that UpdateLayout has just stored; an empty or undocked box takes nothing.
// A box docked right with its left edge at 294 sets area.right to 296, an overlap of 2 pixels,
// while a box at the top leaves 2 pixels free below it.
void CChartLegend::TakeRoom(CRect& area, int bottomGap) const {
  if (m_rect.IsRectEmpty() || !m_docked) return;
  if (m_dockSide == 0)
    area.right = m_rect.left + 2;
  else if (m_dockSide == 1)
    area.left = m_rect.right - 2;
  else if (m_dockSide == 2)
    area.top = m_rect.bottom + 2;
  else if (m_dockSide == 3)
    area.bottom = m_rect.top - bottomGap;
}

namespace {
// The box of a legend of size W x H in the chart area, docked at a side; `bottomTop` and `bottomLeft` place
// it at the bottom, as each kind of legend has it there.
CRect Dock(const CRect& area, int side, int w, int h, int bottomTop, int bottomLeft) {
  const int top = (area.bottom - area.top) / 2 - (h + 2) / 2;
  int left = 0, y = top;
  if (side == 0) {
    left = area.right - w - 6;
  } else if (side == 1) {
    left = area.left + 3;
  } else if (side == 2) {
    y = area.top + 3;
    left = (area.right - area.left) / 2 - w / 2;
  } else {
    y = bottomTop;
    left = bottomLeft;
  }
  return CRect(left, y, left + w, y + h);
}
}  // namespace

void CChartLegend::UpdateLayout(CDC* dc, const CRect& area) {
  // An empty rectangle stands for "no legend": TakeRoom and CChartLegend::Draw both return on it.
  if (!m_visible || !dc) {
    m_rect.SetRectEmpty();
    return;
  }
  CFont font;
  // The names are measured in bold although Draw writes them in the normal weight, which usually
  // leaves the box a little room to spare.
  MakeFont(font, true);
  CFont* oldFont = dc->SelectObject(&font);
  int total = 0, largest = 0, count = 0;
  for (const CChartSerie* series : ListedSeries()) {
    const CSize e = dc->GetTextExtent(series->GetName());
    ++count;
    // `total` adds up along the row or column of entries, `largest` is the extent across it. The
    // gaps of 14 and 2 pixels are the steps by which Draw moves its sample, so both places have to
    // change together.
    if (m_horizontal) {
      total += m_sampleWidth + e.cx + 14;
      largest = std::max<int>(largest, e.cy);
    } else {
      total += m_sampleHeight < e.cy ? e.cy + 2 : m_sampleHeight + 2;
      largest = std::max<int>(largest, e.cx);
    }
  }
  dc->SelectObject(oldFont);
  if (count == 0) {
    m_rect.SetRectEmpty();
    return;
  }
  // With samples 20 wide and 12 high and two names of 30 x 16 and 50 x 16, a horizontal legend
  // gets w = 64 + 84 - 6 = 142 and h = 16 + 8 = 24; a vertical one gets w = 20 + 50 + 12 = 82 and
  // h = 18 + 18 + 6 = 42.
  const int w = m_horizontal ? total - 6 : m_sampleWidth + largest + 12;
  const int h = m_horizontal ? std::max(largest, m_sampleHeight) + 8 : total + 6;
  if (!m_docked) {
    m_rect = CRect(m_x, m_y, m_x + w, m_y + h + 2);
    return;
  }
  m_rect = Dock(area, m_dockSide, w, h, area.bottom - h - 2, (area.right - area.left) / 2 - w / 2);
}

void CChartLegend::FillBox(CDC* dc) const {
  // The shadow goes first so that the box covers all but its offset edge; with a transparent box
  // the whole shadow stays in view.
  if (m_shadow) {
    CRect shadow = m_rect;
    shadow.OffsetRect(m_shadowDepth, m_shadowDepth);
    CBrush brush(m_shadowColour);
    dc->FillRect(&shadow, &brush);
  }
  if (!m_transparent) {
    CBrush brush(m_backColour);
    dc->FillRect(&m_rect, &brush);
  }
}

void CChartLegend::Draw(CDC* dc) {
  if (!dc || !dc->GetPainter() || !m_visible || m_rect.IsRectEmpty()) return;
  // The matching RestoreDC undoes every setting made below and also deselects the local font
  // before its destructor runs.
  dc->SaveDC();
  FillBox(dc);
  CBrush white(RGB(255, 255, 255));
  dc->FrameRect(&m_rect, &white);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_textColour);
  CFont font;
  MakeFont(font, false);
  dc->SelectObject(&font);
  CRect sample(m_rect.left + 2, m_rect.top + 5, m_rect.left + 2 + m_sampleWidth, m_rect.top + 6 + m_sampleHeight);
  for (CChartSerie* series : ListedSeries()) {
    const CSize e = dc->GetTextExtent(series->GetName());
    if (m_sampleHeight < e.cy) {
      dc->TextOut(sample.right + 4, sample.top, series->GetName());
      // The text is higher than the sample, so the sample moves down to the text's middle: for a
      // text height of 16 and a sample rectangle 10 high, by 8 - 5 = 3 pixels.
      CRect moved = sample;
      moved.OffsetRect(0, e.cy / 2 - (sample.bottom - sample.top) / 2);
      series->DrawLegendSample(dc, moved);
    } else {
      dc->TextOut(sample.right + 4, (sample.top + sample.bottom) / 2 - e.cy / 2, series->GetName());
      series->DrawLegendSample(dc, sample);
    }
    if (m_horizontal)
      sample.OffsetRect(e.cx + m_sampleWidth + 14, 0);
    else
      sample.OffsetRect(0, std::max<int>(e.cy, m_sampleHeight) + 2);
  }
  dc->RestoreDC(-1);
}

CChartFixDivLegend::CChartFixDivLegend(CChartCtrl* chart) : CChartLegend(chart) {
  CChartFixDivLegend::PrependTypeName();
  m_visible = true;
  m_dockSide = 3;
  m_shadow = false;
}

// The box has to be stored before its room can be taken. Docked at the bottom of an area ending at
// 500, it runs from 415 to 480, and the area then ends at 400.
void CChartFixDivLegend::ClipArea(CRect& area, CDC* dc) {
  UpdateLayout(dc, area);
  TakeRoom(area, 15);  // the panel's headings stand above its box
}

void CChartFixDivLegend::UpdateLayout(CDC* dc, const CRect& area) {
  if (!m_visible || !dc) {
    m_rect.SetRectEmpty();
    return;
  }
  CFont font;
  MakeFont(font, true);
  CFont* oldFont = dc->SelectObject(&font);
  int total = 0, largest = 0;
  // The height is not summed from the rows as in the base class: any listed series gives the fixed
  // 65, and none gives 0, which makes a docked box empty so that TakeRoom cuts nothing.
  const std::vector<CChartSerie*> listed = ListedSeries();
  for (const CChartSerie* series : listed) {
    const CSize e = dc->GetTextExtent(series->GetName());
    if (m_horizontal)
      total += e.cx + m_sampleWidth + 14;
    else
      largest = std::max<int>(largest, e.cx);
  }
  dc->SelectObject(oldFont);
  // The box's width comes from the names only: the table drawn into it reaches as far right as it needs.
  const int h = listed.empty() ? 0 : 65;
  const int w = m_horizontal ? total - 6 : largest + m_sampleWidth + 12;
  if (!m_docked) {
    m_rect = CRect(m_x, m_y, m_x + w, m_y + h + 2);
    return;
  }
  m_rect = Dock(area, m_dockSide, w, h, area.bottom - h - 20, area.left);
}

namespace {
// The texts a line series shows in the panel, with its value decimals and unit.
struct ChannelTexts {
  std::u16string scale, offset, cursor, minimum, maximum, minimumPerDivision, maximumPerDivision;
};

ChannelTexts TextsOf(const CChartSerie& series) {
  ChannelTexts t;
  // Other kinds of series keep empty texts, so their rows carry only the name and the sample. This
  // test is also what makes the static_cast below valid.
  if (!series.IsKindOf(u"CChartFixDivLineSerie")) return t;
  const auto& line = static_cast<const CChartFixDivLineSerie&>(series);
  const SChartScaleGroup& value = line.ValueScale();
  double perDivision = 0;
  std::u16string perDivisionUnit;
  line.GetValueScale(perDivision, perDivisionUnit);
  t.scale = ChartValueText(perDivision, value.decimals, perDivisionUnit);
  t.offset = ChartValueText(value.origin, value.decimals, value.unit);
  t.cursor = ChartValueText(line.GetValueAtCursor(), value.decimals, value.unit);
  t.minimum = ChartValueText(line.GetChannelMinimum(), value.decimals, value.unit);
  t.maximum = ChartValueText(line.GetChannelMaximum(), value.decimals, value.unit);
  // These two are not drawn; Draw only measures them to size the scale column.
  t.minimumPerDivision = ChartValueText(line.GetChannelMinimum(), value.decimals, perDivisionUnit);
  t.maximumPerDivision = ChartValueText(line.GetChannelMaximum(), value.decimals, perDivisionUnit);
  return t;
}

int WidthOf(CDC* dc, const std::u16string& text) { return dc->GetTextExtent(text).cx; }
}  // namespace

void CChartFixDivLegend::Draw(CDC* dc) {
  if (!dc || !dc->GetPainter() || !m_visible || !m_chart) return;
  // Cleared first, so that a block left out this time does not keep its position from an earlier
  // drawing. The early return above leaves the old table as it was.
  m_table = SChartLegendTable();
  const bool cursors = m_chart->HasDragLineCursors();
  const bool trigger = m_chart->IsTriggerCursorActive();
  const std::u16string scaleHeading = Heading(IDS_CHART_SCALE), offsetHeading = Heading(IDS_CHART_OFFSET),
                       cursorText = Heading(IDS_CHART_CURSOR), timebaseHeading = Heading(IDS_CHART_TIMEBASE),
                       triggerHeading = Heading(IDS_CHART_TRIGGER);
  // The column heading "Cursor" stays empty while there is no drag-line cursor.
  const std::u16string cursorHeading = cursors ? cursorText : std::u16string();
  dc->SaveDC();
  dc->SetBkMode(TRANSPARENT);
  const CRect& box = m_rect;
  const CRect& plot = m_chart->GetPlottingRect();
  FillBox(dc);
  if (m_border) {
    dc->MoveTo(box.left, box.top);
    dc->LineTo(box.right, box.top);
    dc->LineTo(box.right, box.bottom);
    dc->LineTo(box.left, box.bottom);
    dc->LineTo(box.left, box.top);
  }
  CFont bold, normal;
  MakeFont(bold, true);
  MakeFont(normal, false);
  dc->SelectObject(&normal);
  // The row step of the blocks at the right end: a text height of 14 gives 16, so their rows start
  // at box.top + 16, + 32 and + 48.
  const int pitch = dc->GetTextExtent(scaleHeading).cy + 2;
  dc->SetTextColor(m_textColour);

  // The names with their colour samples, aligned to the plotting rectangle.
  dc->SelectObject(&bold);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  const std::vector<CChartSerie*> listed = ListedSeries();
  CRect sample(plot.left, box.top + 14, plot.left + m_sampleWidth, box.top + 13 + m_sampleHeight);
  int widestName = 0;
  for (CChartSerie* series : listed) {
    const CSize e = dc->GetTextExtent(series->GetName());
    const bool tall = m_sampleHeight < e.cy;
    const int y = tall ? sample.top : (sample.top + sample.bottom) / 2;
    dc->TextOut(sample.right + 4, y, series->GetName());
    // One entry for each listed series, in list order; the loop that writes the values reads it
    // with the same index as `texts`.
    m_table.rowTops.push_back(y);
    series->DrawLegendSample(dc, sample);
    widestName = std::max<int>(widestName, e.cx);
    if (m_horizontal)
      sample.OffsetRect(e.cx + m_sampleWidth + 14, 0);
    else
      sample.OffsetRect(0, tall ? e.cy + 2 : m_sampleHeight + 2);
  }
  // Without series only the background and border are drawn. This way out needs its own RestoreDC,
  // or the saved state would stay open and the local fonts would be destroyed while selected.
  if (listed.empty()) {
    dc->RestoreDC(-1);
    return;
  }

  // Each column as wide as the largest value its channel can show, so the table keeps still.
  std::vector<ChannelTexts> texts;
  for (const CChartSerie* series : listed) texts.push_back(TextsOf(*series));
  // Bold is still selected here, and the headings are drawn in bold, so their widths have to be
  // taken before the switch to normal.
  const int scaleHeadingWidth = WidthOf(dc, scaleHeading), offsetHeadingWidth = WidthOf(dc, offsetHeading),
            cursorHeadingWidth = WidthOf(dc, cursorHeading);
  dc->SelectObject(&normal);
  int s = scaleHeadingWidth, o = offsetHeadingWidth, c = cursorHeadingWidth;
  for (const ChannelTexts& t : texts) {
    s = std::max({s, WidthOf(dc, t.scale), WidthOf(dc, t.minimumPerDivision), WidthOf(dc, t.maximumPerDivision)});
    o = std::max({o, WidthOf(dc, t.offset), WidthOf(dc, t.minimum), WidthOf(dc, t.maximum)});
    // The values count even while there is no cursor, so the column keeps its room.
    c = std::max({c, WidthOf(dc, t.cursor), WidthOf(dc, t.minimum), WidthOf(dc, t.maximum)});
  }
  s += 8, o += 8;
  if (c > 0) c += 8;
  // These are right edges, because the table is written with TA_RIGHT. With plot.left 50, a sample
  // 20 wide, a widest name of 60 and s = 48, x1 is 50 + 20 + 60 + 8 + 48 - 4 = 182; o = 50 then
  // puts x2 at 232.
  const int x1 = plot.left + m_sampleWidth + widestName + 8 + s - 4, x2 = x1 + o, x3 = x2 + c;
  m_table.scaleRight = x1, m_table.offsetRight = x2, m_table.cursorRight = x3;

  dc->SetTextAlign(TA_RIGHT | TA_TOP);
  dc->SelectObject(&bold);
  dc->TextOut(x1, box.top - 1, scaleHeading);
  dc->TextOut(x2, box.top - 1, offsetHeading);
  if (cursors) dc->TextOut(x3, box.top - 1, cursorHeading);
  dc->SelectObject(&normal);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int y = m_table.rowTops[i];
    dc->TextOut(x1, y, texts[i].scale);
    dc->TextOut(x2, y, texts[i].offset);
    if (cursors) dc->TextOut(x3, y, texts[i].cursor);
  }

  // The trigger block's width, and where the blocks at the right end go.
  int triggerWidth = 0;
  if (trigger) {
    dc->SelectObject(&bold);
    triggerWidth = WidthOf(dc, triggerHeading);
    dc->SelectObject(&normal);
    triggerWidth = std::max({triggerWidth, WidthOf(dc, m_triggerDescription), WidthOf(dc, m_triggerVariable)});
    for (const std::u16string& line : m_triggerConditions) triggerWidth = std::max(triggerWidth, WidthOf(dc, line));
  }
  // The trigger block's distance from the right end. With a description and a triggerWidth of 90,
  // k is 230: the block runs from width - 230 to width - 140 and ends 10 pixels before the
  // timebase block.
  int k = trigger && !m_triggerDescription.empty() ? triggerWidth + 140 : 140;
  const int width = plot.right - plot.left;  // used as an x coordinate, as the panel always placed its blocks
  // The timebase block starts at width - 130 and is drawn only if that lies more than 8 pixels to
  // the right of the table.
  if (x3 + 138 < width) {
    const auto* reference = listed.front()->IsKindOf(u"CChartFixDivLineSerie")
                                ? static_cast<const CChartFixDivLineSerie*>(listed.front())
                                : nullptr;
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SelectObject(&bold);
    dc->TextOut(width - 130, box.top - 1, timebaseHeading);
    dc->SelectObject(&normal);
    dc->TextOut(width - 130, box.top + pitch, scaleHeading + u":");
    dc->TextOut(width - 130, box.top + 2 * pitch, offsetHeading + u":");
    if (cursors) dc->TextOut(width - 130, box.top + 3 * pitch, cursorText + u":");
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    if (trigger) dc->TextOut(width, box.top - 1, m_triggerTimeText);
    // The time values come from the first listed series alone; if that is not a line series, the
    // labels stand without them.
    if (reference) {
      const SChartScaleGroup& time = reference->TimeScale();
      double perDivision = 0;
      std::u16string perDivisionUnit;
      reference->GetTimeScale(perDivision, perDivisionUnit);
      dc->TextOut(width, box.top + pitch, ChartValueText(perDivision, time.decimals, perDivisionUnit));
      dc->TextOut(width, box.top + 2 * pitch, ChartValueText(time.origin, time.decimals, time.unit));
      if (cursors)
        dc->TextOut(width, box.top + 3 * pitch, ChartValueText(reference->GetCursorTime(), time.decimals, time.unit));
    }
    m_table.timebaseLeft = width - 130;
  } else {
    k = triggerWidth - 10;  // without the timebase block the trigger block moves to the right end
  }
  // The trigger block needs the same gap of more than 8 pixels: with x3 = 232 and k = 230 it
  // appears only if the width exceeds 470.
  if (trigger && k + x3 + 8 < width) {
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SelectObject(&bold);
    dc->TextOut(width - k, box.top - 1, triggerHeading);
    dc->SelectObject(&normal);
    dc->TextOut(width - k, box.top + pitch, m_triggerDescription);
    dc->TextOut(width - k, box.top + 2 * pitch, m_triggerVariable);
    int y = box.top + 3 * pitch;
    for (const std::u16string& line : m_triggerConditions) y += Write(dc, width - k, y, line).cy + 2;
    m_table.triggerLeft = width - k;
  }
  dc->RestoreDC(-1);
}
