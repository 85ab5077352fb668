#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "frame/shell/ComboBoxControl.h"
#include "platform/ui/frame.h"
#include "platform/uitest/harness.h"

namespace {

class ComboBoxControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame_.Create(reinterpret_cast<LPCWSTR>(u"Combo")));
    ASSERT_TRUE(box_.Create(0x50200023, CRect(0, 0, 150, 105), &frame_, 121));
  }
  // Draws item `index` into a picture of the item's size.
  QImage Draw(int index, UINT state, int width = 150) {
    QImage image(width, 18, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    CDC dc;
    dc.AttachPainter(&painter);
    DRAWITEMSTRUCT item{};
    item.itemID = static_cast<UINT>(index);
    item.itemState = state;
    item.rcItem = CRect(0, 0, width, 18);
    item.hDC = dc.GetSafeHdc();
    box_.DrawItem(&item);
    return image;
  }
  static QRgb Rgb(QPalette::ColorRole role) { return QApplication::palette().color(role).rgb(); }

  CFrameWnd frame_;
  CComboBoxControl box_;
};

TEST_F(ComboBoxControlTest, FindItemMatchesWholeTextsFromTheStart) {
  EXPECT_EQ(box_.FindItem(0, u"A"), -1);  // empty list
  for (const char16_t* text : {u"A", u"B", u"A", u"a"}) box_.AddItem(text, 0);
  struct Row {
    int start;
    std::u16string text;
    int found;
  };
  const Row rows[] = {{0, u"A", 0},  {1, u"A", 2},   {2, u"A", 2},  {3, u"A", -1}, {0, u"a", 3},  {0, u"C", -1},
                      {4, u"A", -1}, {10, u"B", -1}, {-1, u"B", 1}, {0, u"", -1},  {0, u"AB", -1}};
  for (const Row& row : rows) EXPECT_EQ(box_.FindItem(row.start, row.text), row.found) << row.start;
  EXPECT_EQ(box_.GetItemText(1), u"B");
  EXPECT_EQ(box_.GetItemText(4), u"");
  EXPECT_EQ(box_.GetItemText(-1), u"");
  EXPECT_EQ(box_.GetCount(), 4);

  box_.ResetContent();
  EXPECT_EQ(box_.GetCount(), 0);
  EXPECT_EQ(box_.FindItem(0, u"A"), -1);
  EXPECT_EQ(box_.GetItemText(0), u"");
}

TEST(ComboItemLayout, PlacesIconTextAndHighlight) {
  struct Row {
    CSize text, icon;
    bool hasIcon;
    CRect iconRect, textRect, highlight;
  };
  const CRect item(0, 0, 150, 18);
  const Row rows[] = {
      // Icon at the left margin, centred; text 3 pixels right of it; highlight text width + 6.
      {{40, 13}, {16, 16}, true, {3, 1, 19, 17}, {25, 1, 144, 17}, {22, 0, 68, 18}},
      // Without icon the text starts at the margin.
      {{40, 13}, {0, 0}, false, {0, 0, 0, 0}, {6, 1, 144, 17}, {3, 0, 49, 18}},
      // A text wider than the item: the highlight stops at the item's right edge.
      {{400, 13}, {16, 16}, true, {3, 1, 19, 17}, {25, 1, 144, 17}, {22, 0, 150, 18}},
      // An icon taller than the item is centred all the same.
      {{10, 13}, {16, 20}, true, {3, -1, 19, 19}, {25, 1, 144, 17}, {22, 0, 38, 18}},
  };
  for (const Row& row : rows) {
    const ComboItemLayout layout = LayoutComboItem(item, row.text, row.icon);
    EXPECT_EQ(layout.hasIcon, row.hasIcon);
    if (row.hasIcon) {
      EXPECT_EQ(layout.icon, row.iconRect);
    }
    EXPECT_EQ(layout.text, row.textRect);
    EXPECT_EQ(layout.highlight, row.highlight);
  }
}

TEST_F(ComboBoxControlTest, DrawsTheHighlightOnlyBehindTheTextOfAMarkedItem) {
  QImage dot(16, 16, QImage::Format_ARGB32);
  dot.fill(Qt::red);
  box_.AddIcon(QIcon(QPixmap::fromImage(dot)));
  box_.AddItem(u"Drive", 0);
  box_.AddItem(u"Drive", 7);  // no such icon: drawn without one, from the left margin
  const int textWidth = [&] {
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    CDC dc;
    dc.AttachPainter(&painter);
    return dc.GetTextExtent(u"Drive").cx;
  }();

  const QImage selected = Draw(0, ODS_SELECTED);
  EXPECT_EQ(selected.pixel(10, 9), qRgb(255, 0, 0));                      // the icon
  EXPECT_EQ(selected.pixel(23, 9), Rgb(QPalette::Highlight));             // inside the highlight, before the text
  EXPECT_EQ(selected.pixel(22 + textWidth + 8, 9), Rgb(QPalette::Base));  // past it: the window colour
  EXPECT_EQ(selected.pixel(1, 9), Rgb(QPalette::Base));

  const QImage plain = Draw(0, 0);
  EXPECT_EQ(plain.pixel(23, 9), Rgb(QPalette::Base));
  EXPECT_EQ(plain.pixel(10, 9), qRgb(255, 0, 0));

  const QImage withoutIcon = Draw(1, ODS_FOCUS);
  EXPECT_EQ(withoutIcon.pixel(4, 9), Rgb(QPalette::Highlight));
  EXPECT_EQ(withoutIcon.pixel(10, 9) == qRgb(255, 0, 0), false);

  // Items outside the list draw nothing.
  const QImage outside = Draw(2, ODS_SELECTED);
  EXPECT_EQ(outside.pixel(23, 9), qRgb(0, 0, 0));
}

}  // namespace
