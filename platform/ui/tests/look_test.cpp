// How controls are drawn, checked on grabbed images: group boxes, report list rows and grid lines, the
// tab control's panel, a sheet's framed page area and a wizard's margins; fonts, SS_NOPREFIX and icon
// statics. Every dialog shown is written as a PNG for review when KORVEL_UI_REVIEW_DIR names a folder.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/grid.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/views.h"
#include "platform/uitest/harness.h"
#include "ui_look_ids.h"

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

// Writes the window for review (only when the build asks for it).
void Review(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(korvel::uitest::GrabToPng(window, (std::filesystem::path(dir) / (name + ".png")).string()));
}

QRect Geometry(Driver& d, int id) {
  CWnd* c = d.Control(id);
  return c ? c->GetWidget()->geometry() : QRect();
}

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
const QRgb kShadow = qRgb(160, 160, 160) & 0xFFFFFF;
const QRgb kLight = qRgb(255, 255, 255) & 0xFFFFFF;
const QRgb kDarkShadow = qRgb(105, 105, 105) & 0xFFFFFF;
const QRgb kGridLine = qRgb(0xF0, 0xF0, 0xF0) & 0xFFFFFF;

bool IsDark(QRgb c) { return qGray(c) < 128; }

TEST(GroupBoxLook, TopLineRunsThroughTheCaptionAboveTheLabelsInside) {
  CDialog dlg(IDD_SIMULATOR);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    Review(d.Window(), "simulator-102");
    const QImage image = korvel::uitest::Grab(d.Window());
    const QRgb background = Pixel(image, 2, 2);
    const QRect box = Geometry(d, IDC_S_GROUP);
    const QFontMetrics fm(d.Control(IDC_S_GROUP)->GetWidget()->font());
    const int line = box.top() + fm.height() / 2;  // through the middle of the caption
    const int captionRight = box.left() + 7 + fm.horizontalAdvance(QStringLiteral("Connection"));
    // The line: left of the caption, broken behind it, on again to the right edge.
    EXPECT_EQ(Pixel(image, box.left() + 2, line), kShadow);
    EXPECT_EQ(Pixel(image, captionRight + 1, line), background);
    EXPECT_EQ(Pixel(image, captionRight + 6, line), kShadow);
    EXPECT_EQ(Pixel(image, box.right() - 5, line), kShadow);
    EXPECT_EQ(Pixel(image, box.right() - 5, line + 1), kLight);  // etched: a light line below
    EXPECT_EQ(Pixel(image, box.left(), box.bottom() - 5), kShadow);
    // The caption is drawn in the gap from about 7 px in, within the first text line.
    bool captionInk = false;
    for (int y = box.top(); y < box.top() + fm.height(); ++y)
      for (int x = box.left() + 7; x < captionRight; ++x) captionInk = captionInk || IsDark(Pixel(image, x, y));
    EXPECT_TRUE(captionInk);
    // "Port" 10 dialog units below the box top lies clear below the line, and nothing fills the box.
    const QRect port = Geometry(d, IDC_S_PORT_LABEL);
    EXPECT_GT(port.top(), line + 1);
    for (int x = port.left(); x <= port.right(); ++x) EXPECT_NE(Pixel(image, x, port.top()), kShadow);
    EXPECT_EQ(Pixel(image, box.left() + box.width() * 2 / 3, box.bottom() - 4), background);
    // The template's minimise box reaches the window.
    EXPECT_TRUE(d.Window().GetWidget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(d.Window().GetWidget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dlg.DoModal();
}

// Rows found on an image: the y of each row of grid line pixels down column x.
std::vector<int> GridRows(const QImage& image, int x) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y)
    if (Pixel(image, x, y) == kGridLine) rows.push_back(y);
  return rows;
}

TEST(ListLook, ReportRowsTakeThePlatformsPitchAndGridLinesWhenAsked) {
  CDialog dlg(IDD_SIMULATOR);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_S_LIST));
    list->InsertColumn(0, u"Node", LVCFMT_LEFT, 120);
    list->InsertColumn(1, u"Device", LVCFMT_LEFT, 160);
    for (int i = 0; i < 3; ++i)
      list->InsertItem(i, (u"Node " + std::u16string(1, static_cast<char16_t>(u'1' + i))).c_str());
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    auto* view = static_cast<QTreeWidget*>(list->GetWidget());
    QApplication::processEvents();
    const int pitch =
        view->visualItemRect(view->topLevelItem(1)).top() - view->visualItemRect(view->topLevelItem(0)).top();
    EXPECT_EQ(pitch, 17);  // the font's line plus the platform's padding
    EXPECT_TRUE(GridRows(view->viewport()->grab().toImage(), 60).empty());  // no lines unless asked

    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    Review(d.Window(), "simulator-102-list");
    const QImage image = view->viewport()->grab().toImage();
    const std::vector<int> rows = GridRows(image, 60);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1] - rows[0], pitch);
    EXPECT_EQ(rows[2] - rows[1], pitch);
    // A vertical line closes each cell on the right.
    const int y = view->visualItemRect(view->topLevelItem(0)).center().y();
    EXPECT_EQ(Pixel(image, 119, y), kGridLine);
    d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dlg.DoModal();
}

TEST(ListLook, GridRowsFollowTheFontAndDrawLinesWithTheirStyle) {
  CDialog dlg(IDD_ABOUT);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    korvel::ui::GridWnd grid;
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 300, 180), &d.Window(), 4000,
                            korvel::ui::kGridNoHeader | korvel::ui::kGridLines));
    grid.SetColumns({{u"Parameter", 150}, {u"Value", 100}});
    HGRIDROW a = grid.InsertRow();
    grid.SetCellText(a, 0, u"Speed");
    grid.SetCellText(grid.InsertRow(), 0, u"Torque");
    QApplication::processEvents();
    auto* view = static_cast<QTreeWidget*>(grid.GetWidget());
    EXPECT_EQ(view->visualItemRect(view->topLevelItem(1)).top() - view->visualItemRect(view->topLevelItem(0)).top(),
              17);
    const std::vector<int> rows = GridRows(view->viewport()->grab().toImage(), 60);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1] - rows[0], 17);
    EXPECT_NE(a, nullptr);
    d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  dlg.DoModal();
}

TEST(TabLook, TabControlDrawsItsPanelBelowTheStrip) {
  CDialog dlg(IDD_SCANNING);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* tabs = static_cast<CTabCtrl*>(d.Control(IDC_SC_TABS));
    tabs->InsertItem(0, u"Node Range");
    tabs->InsertItem(1, u"Options");
    tabs->SetCurSel(0);
    QApplication::processEvents();
    Review(d.Window(), "scanning-settings");
    const QImage image = tabs->GetWidget()->grab().toImage();
    const QImage dialogImage = korvel::uitest::Grab(d.Window());
    const QRgb background = Pixel(dialogImage, 2, 2);
    const int w = image.width(), h = image.height();
    CRect display(0, 0, w, h);
    tabs->AdjustRect(FALSE, &display);
    ASSERT_GT(display.top, 10);
    ASSERT_LT(display.top, 40);
    // The frame: light on the left, shadows on the right and bottom, around the display area.
    for (int y : {display.top + 2, (display.top + h) / 2, h - 6}) {
      EXPECT_EQ(Pixel(image, 0, y), kLight) << y;
      EXPECT_EQ(Pixel(image, w - 1, y), kDarkShadow) << y;
      EXPECT_EQ(Pixel(image, w - 2, y), kShadow) << y;
    }
    for (int x : {4, w / 2, w - 6}) EXPECT_EQ(Pixel(image, x, h - 1), kDarkShadow) << x;
    // Inside, below the strip, the dialog shows through: no tab's fill hangs down.
    for (int y = display.top + 2; y < h - 3; y += 7) EXPECT_EQ(Pixel(image, 3, y), background) << y;
    d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dlg.DoModal();
}

TEST(SheetLook, PagesSitInAFramedAreaWithThePlatformsMargins) {
  CPropertyPage general(IDD_SHEET_GENERAL), limits(IDD_SHEET_LIMITS);
  CPropertySheet sheet(u"Axis Properties");
  sheet.AddPage(&general);
  sheet.AddPage(&limits);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    Review(d.Window(), "property-sheet");
    const QImage image = korvel::uitest::Grab(d.Window());
    const QRect tabs = Geometry(d, 0x3020);
    const QRect page = general.GetWidget()->geometry();
    EXPECT_EQ(tabs.topLeft(), QPoint(11, 11));  // 7 dialog units from the sheet's edges
    EXPECT_EQ(page.size(), QSize(300, 146));    // the page's template size
    // The page lies inside the tab control's frame with room on every side.
    EXPECT_GE(page.left() - tabs.left(), 2);
    EXPECT_GE(tabs.right() - page.right(), 2);
    EXPECT_GE(tabs.bottom() - page.bottom(), 2);
    for (int y : {page.top() + 5, page.center().y(), page.bottom() - 5}) {
      EXPECT_EQ(Pixel(image, tabs.left(), y), kLight) << y;
      EXPECT_EQ(Pixel(image, tabs.right(), y), kDarkShadow) << y;
    }
    for (int x : {page.left() + 5, page.center().x(), page.right() - 5})
      EXPECT_EQ(Pixel(image, x, tabs.bottom()), kDarkShadow) << x;
    // The buttons keep the margin below the frame and to the right.
    const QRect ok = Geometry(d, IDOK), apply = Geometry(d, ID_APPLY_NOW);
    EXPECT_EQ(ok.top() - tabs.bottom() - 1, 11);
    EXPECT_EQ(d.Window().GetWidget()->width() - apply.right() - 1, 11);
    EXPECT_LT(ok.left(), Geometry(d, IDCANCEL).left());
    EXPECT_LT(Geometry(d, IDCANCEL).left(), apply.left());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST(SheetLook, WizardPagesKeepTheMarginsAboveAnInsetSeparator) {
  CPropertyPage inout(IDD_PAGE_INOUT), output(IDD_PAGE_OUTPUT), speed(IDD_PAGE_SPEED);
  CPropertySheet sheet(u"Startup Wizard");
  sheet.AddPage(&inout);
  sheet.AddPage(&output);
  sheet.AddPage(&speed);
  sheet.SetWizardMode();
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* list = static_cast<CListCtrl*>(inout.GetDlgItem(IDC_P_GRID));
    list->InsertColumn(0, u"Input", LVCFMT_LEFT, 150);
    list->InsertColumn(1, u"Function", LVCFMT_LEFT, 150);
    list->InsertItem(0, u"Digital input 1");
    list->InsertItem(1, u"Digital input 2");
    Review(d.Window(), "wizard-550");
    EXPECT_EQ(inout.GetWidget()->geometry().topLeft(), QPoint(11, 11));
    const int width = d.Window().GetWidget()->width();
    EXPECT_EQ(width, 461 + 22);  // the page's 307 dialog units and a margin on each side
    const QImage image = korvel::uitest::Grab(d.Window());
    const QRgb background = Pixel(image, 2, 2);
    // The separator stops at the margins.
    const int lineY = inout.GetWidget()->geometry().bottom() + 12;
    EXPECT_TRUE(IsDark(Pixel(image, width / 2, lineY)) || Pixel(image, width / 2, lineY) != background);
    EXPECT_EQ(Pixel(image, 5, lineY), background);
    EXPECT_EQ(Pixel(image, width - 5, lineY), background);
    // The buttons in their order left to right: Back, Next, Cancel.
    EXPECT_LT(Geometry(d, ID_WIZBACK).right(), Geometry(d, ID_WIZNEXT).left());
    EXPECT_LT(Geometry(d, ID_WIZNEXT).right(), Geometry(d, IDCANCEL).left());
    EXPECT_EQ(width - Geometry(d, IDCANCEL).right() - 1, 11);
    d.Click(ID_WIZNEXT);
    Review(d.Window(), "wizard-555");
    d.Click(ID_WIZNEXT);
    Review(d.Window(), "wizard-637");
    EXPECT_EQ(speed.GetWidget()->geometry().topLeft(), QPoint(11, 11));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST(FontsAndTexts, SetFontAndGetFontRoundTripFromTheTemplateFont) {
  CDialog dlg(IDD_KEYS);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    Review(d.Window(), "keys");
    CWnd* label = d.Control(IDC_K_NAME_LABEL);
    // Controls of a template answer the dialog's font, from which a title font can be made.
    CFont* dialogFont = d.Window().GetFont();
    ASSERT_NE(dialogFont, nullptr);
    EXPECT_EQ(label->GetFont(), dialogFont);
    LOGFONT lf;
    ASSERT_GT(dialogFont->GetLogFont(&lf), 0);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg 2");
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(dialogFont->GetQFont().pixelSize(), d.Window().GetWidget()->font().pixelSize());
    lf.lfWeight = FW_BOLD;
    lf.lfHeight = -16;
    CFont title;
    title.CreateFontIndirect(&lf);
    label->SetFont(&title);
    EXPECT_EQ(reinterpret_cast<CFont*>(label->SendMessage(WM_GETFONT)), &title);
    EXPECT_EQ(label->GetFont(), &title);
    EXPECT_TRUE(label->GetWidget()->font().bold());
    EXPECT_EQ(label->GetWidget()->font().pixelSize(), 16);
    EXPECT_EQ(d.Control(IDC_K_NAME)->GetFont(), dialogFont);  // the others keep theirs
    Review(d.Window(), "keys-title-font");
    label->SetFont(dialogFont);
    EXPECT_FALSE(label->GetWidget()->font().bold());
    d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dlg.DoModal();
}

TEST(FontsAndTexts, NoPrefixStaticShowsItsAmpersand) {
  CDialog dlg(IDD_KEYS);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(static_cast<QLabel*>(d.Control(IDC_K_BUILD)->GetWidget())->text(), QStringLiteral("R&D Build"));
    EXPECT_EQ(static_cast<QLabel*>(d.Control(IDC_K_NAME_LABEL)->GetWidget())->text(), QStringLiteral("Name:"));
    d.Control(IDC_K_BUILD)->SetWindowText(u"Q&A && more");
    EXPECT_EQ(static_cast<QLabel*>(d.Control(IDC_K_BUILD)->GetWidget())->text(), QStringLiteral("Q&A && more"));
    EXPECT_EQ(d.Text(IDC_K_BUILD), u"Q&A && more");
    d.Control(IDC_K_NAME_LABEL)->SetWindowText(u"R&&D &Name:");
    EXPECT_EQ(static_cast<QLabel*>(d.Control(IDC_K_NAME_LABEL)->GetWidget())->text(), QStringLiteral("R&D Name:"));
    // A template combo box's open list is as high as the template says (80 dialog units, 130 pixels,
    // with the closed box), not as tall as all its items.
    auto* box = static_cast<CComboBox*>(d.Control(IDC_K_COMBO));
    for (int i = 0; i < 40; ++i) box->AddString(u"Item");
    box->ShowDropDown(TRUE);
    QApplication::processEvents();
    auto* combo = static_cast<QComboBox*>(box->GetWidget());
    const int list = combo->view()->height();
    box->ShowDropDown(FALSE);
    EXPECT_LE(list, 130 - combo->height() + 4);
    EXPECT_GE(list, 130 - combo->height() - 16);
    d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dlg.DoModal();
}

// A 32 x 32 icon file with a 16 x 16 image before it.
QByteArray IconFile() {
  auto png = [](int size, QColor color) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  };
  const QByteArray small = png(16, Qt::red), large = png(32, Qt::blue);
  QByteArray file;
  auto u16 = [&file](int v) { file.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF)); };
  auto u32 = [&](int v) { u16(v & 0xFFFF), u16((v >> 16) & 0xFFFF); };
  u16(0), u16(1), u16(2);
  const int first = 6 + 2 * 16;
  for (auto [size, data, offset] :
       {std::tuple{16, &small, first}, std::tuple{32, &large, first + static_cast<int>(small.size())}}) {
    file.append(static_cast<char>(size)).append(static_cast<char>(size)).append('\0').append('\0');
    u16(1), u16(32), u32(static_cast<int>(data->size())), u32(offset);
  }
  return file + small + large;
}

TEST(FontsAndTexts, IconStaticTakesTheSizeOfItsIcon) {
  CDialog dlg(IDD_ABOUT);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* icon = static_cast<CStatic*>(d.Control(IDC_A_ICON));
    EXPECT_EQ(icon->GetWidget()->size(), QSize(30, 33));  // 20 x 20 dialog units until it has an icon
    const QByteArray file = IconFile();
    ASSERT_TRUE(icon->SetImageData(reinterpret_cast<const BYTE*>(file.data()), static_cast<std::size_t>(file.size())));
    EXPECT_EQ(icon->GetWidget()->size(), QSize(32, 32));
    EXPECT_EQ(icon->GetWidget()->pos(), QPoint(30, 29));
    const QImage image = icon->GetWidget()->grab().toImage();
    EXPECT_EQ(Pixel(image, 31, 31), qRgb(0, 0, 255) & 0xFFFFFF);  // the 32 x 32 image, whole
    QImage decoded(20, 20, QImage::Format_ARGB32_Premultiplied);  // an image already decoded
    decoded.fill(Qt::green);
    ASSERT_TRUE(icon->SetImage(decoded));
    EXPECT_EQ(icon->GetWidget()->size(), QSize(20, 20));
    EXPECT_EQ(Pixel(icon->GetWidget()->grab().toImage(), 19, 19), qRgb(0, 255, 0) & 0xFFFFFF);
    EXPECT_FALSE(icon->SetImage(QImage()));
    EXPECT_EQ(icon->GetWidget()->size(), QSize(20, 20));
    Review(d.Window(), "about-100");
    d.Click(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST(Review, DeviceDialogsAsANewUserSeesThem) {
  for (int id : {IDD_EXPORT, IDD_INFO}) {
    CDialog dlg(static_cast<UINT>(id));
    UiScript script;
    script.OnDialog([&](Driver& d) {
      if (id == IDD_EXPORT) static_cast<CProgressCtrl*>(d.Control(IDC_E_PROGRESS))->SetPos(60);
      if (id == IDD_INFO) d.Type(IDC_I_CREATED, u"Service");
      Review(d.Window(), id == IDD_EXPORT ? "parameter-export-9220" : "additional-information-9218");
      d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    dlg.DoModal();
  }
}

}  // namespace
