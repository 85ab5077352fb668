/*
 * Implements GDI-style drawing objects and device contexts on top of Qt painting. Pens, brushes
 * and fonts hold plain state that a CDC converts to QPen, QBrush and QFont when a drawing call
 * needs it, so selecting one does no painter work. Drawing goes through m_painter, which is either
 * owned (opened by BeginOn on a widget or bitmap image) or lent through AttachPainter; without it
 * drawing calls fail or do nothing. Coordinates are logical, with both origins folded into the
 * painter's transform. A memory DC and its selected CBitmap point at each other, so either can be
 * destroyed first.
 */
#include "platform/ui/dc.h"

#include <QFile>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QSaveFile>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/ui/app.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {
// COLORREF keeps red in its low byte while QRgb keeps it high, so the channels are moved one by
// one rather than casting the number.
QColor Qc(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF Cr(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

}  // namespace

// The match is exact, case included. The Liberation families share the advance widths of Arial,
// Times New Roman and Courier New, so layouts sized for those faces keep their line lengths; the
// remaining names get a near substitute.
QString MapFontFace(std::u16string_view face) {
  // "MS Shell 2 Dlg" is the face the chart's captions and title name; it is the dialog font too.
  if (face.empty() || face == u"MS Shell Dlg 2" || face == u"MS Shell Dlg" || face == u"MS Shell 2 Dlg" ||
      face == u"MS Sans Serif" || face == u"Arial" || face == u"Tahoma" || face == u"Segoe UI" ||
      face == u"Microsoft Sans Serif" || face == u"Verdana")
    return QStringLiteral("Liberation Sans");
  if (face == u"Times New Roman" || face == u"MS Serif") return QStringLiteral("Liberation Serif");
  if (face == u"Courier New" || face == u"Courier" || face == u"Consolas" || face == u"Lucida Console")
    return QStringLiteral("Liberation Mono");
  // An unlisted face goes to Qt under its own name, and Qt picks a fallback if it is not
  // installed.
  return ToQ(face);
}

namespace {
// QSaveFile writes to a temporary file and renames it on commit, so a failure part way leaves a
// file already at the path with its old contents.
bool WriteImage(const QImage& image, const std::string& path, const char* format) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image.save(&file, format)) {
    file.cancelWriting();
    return false;
  }
  // Flushing and renaming can still fail here, for example on a full disk, so this result decides
  // the outcome.
  return file.commit();
}

// The image formats written by file name extension.
constexpr std::pair<std::string_view, const char*> kImageFormats[] = {
    {".png", "PNG"}, {".jpg", "JPEG"}, {".jpeg", "JPEG"}, {".bmp", "BMP"}};
}  // namespace

bool SavePng(const QImage& image, const std::string& path) { return WriteImage(image, path, "PNG"); }

// The format follows the extension without regard to ASCII case: "a.PNG" is written as PNG. A
// missing or unlisted extension returns false before the disk is touched.
bool SaveImage(const QImage& image, const std::string& path) {
  // Looking for the last dot or slash keeps a dot in a directory name from passing as an
  // extension: in "out.d/chart" the hit is the slash, and the path is refused.
  const std::size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return false;
  std::string extension = path.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [name, format] : kImageFormats)
    if (extension == name) return WriteImage(image, path, format);
  return false;
}

}  // namespace korvel::ui

using korvel::ui::Cr;
using korvel::ui::Qc;

// ---------------------------------------------------------------------------------------------------------
// GDI objects

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  m_style = style;
  m_width = width;
  m_color = color;
  // A pen made this way gets the cosmetic or plain wide treatment in QtPen, which does not read
  // the cap and join. They are still reset, so a reused pen carries nothing over from an earlier
  // geometric one.
  m_geometric = false;
  m_endCap = PS_ENDCAP_ROUND;
  m_join = PS_JOIN_ROUND;
  m_valid = true;
  return TRUE;
}

// The style word packs pen type, dash style, end cap and join, taken apart here by their masks.
// Custom dash arrays and the user and alternate styles are refused with FALSE, leaving the pen as
// it was. From the brush just the colour and the null style count, so a hatched brush gives a line
// in its plain colour.
BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles) {
  constexpr int kUserStyle = 7, kAlternate = 8;
  const int dashes = style & PS_STYLE_MASK;
  if (!brush || dashes == kUserStyle || dashes == kAlternate || styleCount != 0 || styles != nullptr) return FALSE;
  m_geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // A null brush becomes a null pen, which QtPen turns into Qt::NoPen.
  m_style = brush->lbStyle == BS_NULL ? PS_NULL : dashes;
  m_width = m_geometric ? std::max(1, width) : 1;  // a cosmetic pen is one pixel wide
  m_color = brush->lbColor;
  m_endCap = style & PS_ENDCAP_MASK;
  m_join = style & PS_JOIN_MASK;
  m_valid = true;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  m_color = color;
  // Minus one marks a brush without a hatch; QtBrush looks for indexes from zero up.
  m_hatch = -1;
  m_null = false;
  m_valid = true;
  return TRUE;
}

// The index is stored unchecked; QtBrush draws one outside its table as a solid brush.
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
  m_color = color;
  m_hatch = hatch;
  m_null = false;
  m_valid = true;
  return TRUE;
}

// Colour and hatch can keep their old values because QtBrush tests m_null before it looks at them.
BOOL CBrush::CreateNullBrush() {
  m_null = true;
  m_valid = true;
  return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCWSTR face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (face) {
    std::u16string_view f(face);
    // At most 31 characters are copied, which leaves the last of the 32 places in a GDI face name
    // for the terminator.
    std::copy_n(f.begin(), std::min<std::size_t>(f.size(), 31), lf.lfFaceName);
  }
  return CreateFontIndirect(&lf);
}

// The other font creation methods end here. The LOGFONT is kept for GetLogFont, and the sign of
// its height picks the rule: negative is the em size, positive the cell height, and zero takes a
// default of 10 pixels.
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  m_log = *lf;
  QFont f(korvel::ui::MapFontFace(lf->lfFaceName));
  int h = lf->lfHeight;
  if (h < 0) {
    f.setPixelSize(-h);  // character height
  } else if (h > 0) {
    // Cell height: scale the em so that ascent plus descent comes to the height asked for.
    f.setPixelSize(h);
    // The metrics describe the font as it stands at this moment, so the trial size must be set
    // first. If height 20 gives a cell of 23, the em becomes 20 * 20 / 23 = 17 pixels.
    QFontMetrics m(f);
    int cell = m.ascent() + m.descent();
    f.setPixelSize(std::max(1, cell > 0 ? h * h / cell : h));
  } else {
    f.setPixelSize(10);
  }
  // Weight zero means no preference and becomes FW_NORMAL; other values are held to 100 through
  // 900, so 1000 is stored as 900.
  f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf->lfWeight ? lf->lfWeight : FW_NORMAL, 100, 900)));
  f.setItalic(lf->lfItalic != 0);
  f.setUnderline(lf->lfUnderline != 0);
  f.setStrikeOut(lf->lfStrikeOut != 0);
  f.setStyleStrategy(lf->lfQuality == 3 /* NONANTIALIASED_QUALITY */ ? QFont::NoAntialias : QFont::PreferDefault);
  m_font = f;
  m_valid = true;
  return TRUE;
}

// lfHeight carries tenths of a point on this path, and CreatePointFontIndirect turns them into
// pixels.
BOOL CFont::CreatePointFont(int pointSize10, LPCWSTR face, CDC* dc) {
  LOGFONT lf;
  lf.lfHeight = pointSize10;
  if (face) {
    std::u16string_view f(face);
    std::copy_n(f.begin(), std::min<std::size_t>(f.size(), 31), lf.lfFaceName);
  }
  return CreatePointFontIndirect(&lf, dc);
}

// For 9 points the height comes in as 90, and (90 * 96 + 360) / 720 gives 12. The minus sign makes
// CreateFontIndirect read it as an em size rather than a cell height. The DC is ignored because
// the resolution is fixed at the 96 that GetDeviceCaps reports.
BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC*) {
  if (!logFont) return FALSE;
  // A copy is changed, so the caller's structure still holds tenths of a point afterwards.
  LOGFONT lf = *logFont;
  // Tenths of a point at 96 pixels per inch, rounded: the character height.
  lf.lfHeight = -((logFont->lfHeight * 96 + 360) / 720);
  return CreateFontIndirect(&lf);
}

// Returns the structure's size on success and zero for a font not yet created. A font made from a
// point size reports its height in negative pixels, since that is what CreateFontIndirect stored.
int CFont::GetLogFont(LOGFONT* lf) const {
  if (!lf || !m_valid) return 0;
  *lf = m_log;
  return static_cast<int>(sizeof(LOGFONT));
}

// The DC may have a painter open on m_image. SetBitmap(nullptr) closes it and moves the DC to its
// own default bitmap before the image is freed.
CBitmap::~CBitmap() {
  if (m_selectedIn) m_selectedIn->SetBitmap(nullptr);
}

// The DC has no influence because CreateBitmap makes 32-bit images whatever the target is.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateBitmap(width, height); }

// A size of zero or less returns FALSE and keeps the image the bitmap already had.
BOOL CBitmap::CreateBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return FALSE;
  m_image = QImage(width, height, QImage::Format_RGB32);
  m_image.fill(Qt::black);  // a new compatible bitmap is black
  m_valid = true;
  return TRUE;
}

// Returns a null image when the data is missing or cannot be decoded, which SetImage then refuses.
// Pictures with transparency become premultiplied ARGB, a format QPainter blends quickly; the
// others drop the alpha channel.
QImage CBitmap::DecodeData(const BYTE* data, std::size_t size) {
  QImage img;
  if (!data || !img.loadFromData(data, static_cast<int>(size))) return {};
  return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// The image is taken in the format it comes in, without conversion, and a null image leaves the
// present one in place.
BOOL CBitmap::SetImage(QImage image) {
  if (image.isNull()) return FALSE;
  m_image = std::move(image);
  m_valid = true;
  return TRUE;
}

BOOL CBitmap::LoadFromData(const BYTE* data, std::size_t size) { return SetImage(DecodeData(data, size)); }

// Decodes into a local image first, so a file that cannot be read leaves the current picture
// alone. The format choice matches DecodeData.
BOOL CBitmap::LoadFromFile(const std::string& path) {
  QImage img;
  if (!img.load(QString::fromStdString(path))) return FALSE;
  m_image = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  m_valid = true;
  return TRUE;
}

BOOL CBitmap::SaveToPng(const std::string& path) const {
  return m_valid && korvel::ui::SavePng(m_image, path) ? TRUE : FALSE;
}

// Right and bottom are exclusive: from 2 to 10 covers columns 2 through 9. Reversed edges are not
// swapped but give an empty region that still counts as valid.
BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
  m_region = QRegion(QRect(l, t, std::max(0, r - l), std::max(0, b - t)));
  m_valid = true;
  return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) {
  m_region = QRegion(QRect(l, t, std::max(0, r - l), std::max(0, b - t)), QRegion::Ellipse);
  m_valid = true;
  return TRUE;
}

// The corner sizes are full ellipse diameters, not radii. For a 20 by 10 box with 6 by 4 corners,
// one band covers rows 2 to 7 across the full width, the other columns 3 to 16 down the full
// height, and the ellipses fill in the corners.
BOOL CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  const int width = std::max(0, r - l), height = std::max(0, b - t);
  // Holding the corner to the box keeps the band sizes below from turning negative and the
  // ellipses inside the box.
  w = std::clamp(w, 0, width);
  h = std::clamp(h, 0, height);
  // The middle band across the full width, the one down the full height, and a quarter ellipse in each
  // corner (a whole ellipse of the corner size placed in the corner covers it).
  QRegion region(QRect(l, t + h / 2, width, height - 2 * (h / 2)));
  // Halving before doubling keeps the band centred for odd sizes: a corner width of 5 takes 2
  // columns off either side.
  region += QRegion(QRect(l + w / 2, t, width - 2 * (w / 2), height));
  // With either corner size zero, one of the two bands already covers the whole rectangle.
  if (w > 0 && h > 0) {
    region += QRegion(QRect(l, t, w, h), QRegion::Ellipse);
    region += QRegion(QRect(l + width - w, t, w, h), QRegion::Ellipse);
    region += QRegion(QRect(l, t + height - h, w, h), QRegion::Ellipse);
    region += QRegion(QRect(l + width - w, t + height - h, w, h), QRegion::Ellipse);
  }
  m_region = region;
  m_valid = true;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// CDC

CDC::CDC() {
  // Starting on the DC's own objects gives SelectObject something to hand back on its first call.
  // There is no painter yet; BeginOn or AttachPainter supplies one.
  m_defaultPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  m_defaultBrush.CreateSolidBrush(RGB(255, 255, 255));
  m_defaultFont.SetQFont(korvel::ui::DialogFont());
  m_pen = &m_defaultPen;
  m_brush = &m_defaultBrush;
  m_font = &m_defaultFont;
}

CDC::~CDC() {
  // The default bitmap is a member and is destroyed after this body, so a painter open on it has
  // to finish first.
  End();
  // Clearing the back pointer keeps the bitmap's destructor from calling into a DC that no longer
  // exists.
  if (m_bitmap) m_bitmap->m_selectedIn = nullptr;
}

// Moves the DC to another bitmap: painting on the old image ends before the links change, and null
// selects the DC's own default bitmap. Origins and selected objects stay, since BeginOn applies
// the origins again to the new painter.
void CDC::SetBitmap(CBitmap* bitmap) {
  End();
  if (m_bitmap) m_bitmap->m_selectedIn = nullptr;
  m_bitmap = bitmap ? bitmap : &m_defaultBitmap;
  // The default bitmap gets no back pointer. Its destructor runs while the DC is being torn down
  // and would otherwise call SetBitmap on it.
  if (m_bitmap != &m_defaultBitmap) m_bitmap->m_selectedIn = this;
  if (m_bitmap->IsValid()) BeginOn(&m_bitmap->Image());
}

// Ends a painter the DC opened itself. One that came through AttachPainter is merely forgotten, as
// it belongs to the caller.
void CDC::End() {
  if (m_ownPainter && m_ownPainter->isActive()) m_ownPainter->end();
  m_ownPainter.reset();
  m_painter = nullptr;
}

void CDC::BeginOn(QPaintDevice* device) {
  End();
  // An earlier attached painter may have left its transform here, and a painter opened by the DC
  // starts from identity.
  m_base = QTransform();
  m_ownPainter = std::make_unique<QPainter>(device);
  m_painter = m_ownPainter.get();
  // GDI lines have hard edges on whole pixels, so smoothing is turned off for shapes and kept for
  // text.
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  m_painter->setRenderHint(QPainter::TextAntialiasing, true);
  // This comes last because it needs both the new painter and the reset base transform.
  ApplyOrigin();
}

// The painter is borrowed and must stay alive until another call or End lets go of it; passing
// null detaches it.
void CDC::AttachPainter(QPainter* painter) {
  End();
  m_painter = painter;
  if (m_painter) {
    // The caller's transform has to be read before ApplyOrigin overwrites it, so that logical
    // coordinates are placed on top of whatever offset or scale was already set.
    m_base = m_painter->transform();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    ApplyOrigin();
  }
}

BOOL CDC::CreateCompatibleDC(CDC*) {
  m_memory = true;
  // The 1 by 1 bitmap must exist before SetBitmap, which opens a painter just for a valid bitmap.
  // With it the DC has a painter straight away, before a real bitmap is selected.
  m_defaultBitmap.CreateBitmap(1, 1);
  SetBitmap(nullptr);
  return TRUE;
}

// After this the DC accepts no bitmap and cannot be a blit source until CreateCompatibleDC runs
// again; the pen, brush and font stay selected.
BOOL CDC::DeleteDC() {
  End();
  if (m_bitmap) m_bitmap->m_selectedIn = nullptr;
  m_memory = false;
  m_bitmap = nullptr;
  return TRUE;
}

// The full transform is rebuilt from m_base, so repeated calls do not add up. Qt applies the left
// factor first: with viewport origin 10 and window origin 3, logical x 3 moves to 10 and then goes
// through m_base.
void CDC::ApplyOrigin() {
  if (m_painter)
    m_painter->setTransform(
        QTransform::fromTranslate(m_viewportOrg.x - m_windowOrg.x, m_viewportOrg.y - m_windowOrg.y) * m_base);
}

// Applies the same shift as ApplyOrigin but without m_base. That suits its callers, which read
// memory bitmaps, where BeginOn has set the base to identity.
QRect CDC::LogicalToDevice(const QRect& r) const {
  return r.translated(m_viewportOrg.x - m_windowOrg.x, m_viewportOrg.y - m_windowOrg.y);
}

namespace {
// Dash patterns of geometric pens, in pen widths.
QList<qreal> GeometricDashes(int style) {
  // Qt counts dash entries in pen widths, so {3, 1} on a 4-pixel pen means 12 on and 4 off before
  // caps are added. An empty list stands for a solid line.
  switch (style) {
    case PS_DASH: return {3, 1};
    case PS_DOT: return {1, 1};
    case PS_DASHDOT: return {3, 1, 1, 1};
    case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
    default: return {};
  }
}

QPen GeometricPen(const CPen& pen, const QColor& color) {
  QPen p(color);
  p.setWidth(pen.m_width);
  // Cap and join fall back to round when neither of the other two forms matches.
  p.setCapStyle(pen.m_endCap == PS_ENDCAP_FLAT     ? Qt::FlatCap
                : pen.m_endCap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                   : Qt::RoundCap);
  p.setJoinStyle(pen.m_join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                 : pen.m_join == PS_JOIN_MITER ? Qt::MiterJoin
                                               : Qt::RoundJoin);
  // Setting a pattern switches the pen to a custom dash style, so a solid pen must skip the call.
  if (QList<qreal> dashes = GeometricDashes(pen.m_style); !dashes.isEmpty()) p.setDashPattern(dashes);
  return p;
}
}  // namespace

// Translates the selected pen anew for each call. Geometric pens bring their own caps, joins and
// width-scaled dashes; the rest of the method covers the simple pens.
QPen CDC::QtPen() const {
  if (!m_pen || m_pen->m_style == PS_NULL) return QPen(Qt::NoPen);
  if (m_pen->m_geometric) return GeometricPen(*m_pen, Qc(m_pen->m_color));
  QPen p(Qc(m_pen->m_color));
  int w = std::max(1, m_pen->m_width);
  p.setWidth(m_pen->m_width <= 1 ? 0 : w);  // width 0 and 1 are the one-pixel cosmetic pen
  p.setCapStyle(m_pen->m_width <= 1 ? Qt::FlatCap : Qt::RoundCap);
  p.setJoinStyle(m_pen->m_width <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
  // The dash patterns of cosmetic GDI pens, in pixels.
  switch (m_pen->m_style) {
    // With a one-pixel pen Qt's dash unit is one pixel, so these numbers can be read directly as
    // lengths on and off.
    case PS_DASH: p.setDashPattern({18, 6}); break;
    case PS_DOT: p.setDashPattern({3, 3}); break;
    case PS_DASHDOT: p.setDashPattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: p.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
  }
  // GDI draws a simple dashed pen wider than one pixel as solid, and setting the style drops the
  // pattern chosen above. The range test relies on the four dash styles having consecutive values.
  if (m_pen->m_style >= PS_DASH && m_pen->m_style <= PS_DASHDOTDOT && w > 1) p.setStyle(Qt::SolidLine);
  return p;
}

QBrush CDC::QtBrush() const {
  if (!m_brush || m_brush->m_null) return QBrush(Qt::NoBrush);
  static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                               Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  // m_hatch indexes the table directly, so the table needs an entry for each value up to
  // HS_DIAGCROSS. The test also keeps out the -1 of a solid brush.
  if (m_brush->m_hatch >= 0 && m_brush->m_hatch <= HS_DIAGCROSS)
    return QBrush(Qc(m_brush->m_color), hatches[m_brush->m_hatch]);
  return QBrush(Qc(m_brush->m_color));
}

// Measuring and drawing both take their font from here, which keeps computed extents in step with
// the drawn text.
QFont CDC::QtFont() const { return m_font ? m_font->GetQFont() : korvel::ui::DialogFont(); }

// The DC stores the bare pointer and does not own the object, so the object must outlive its
// selection. Null changes nothing and returns the current pen; the brush and font forms work
// alike.
CPen* CDC::SelectObject(CPen* pen) {
  CPen* old = m_pen;
  if (pen) m_pen = pen;
  return old;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* old = m_brush;
  if (brush) m_brush = brush;
  return old;
}
CFont* CDC::SelectObject(CFont* font) {
  CFont* old = m_font;
  if (font) m_font = font;
  return old;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  // Window DCs have no bitmap to exchange, and an invalid bitmap has no image to paint on; in both
  // cases the selection stays.
  if (!m_memory || !bitmap || !bitmap->IsValid()) return nullptr;
  CBitmap* old = m_bitmap;
  SetBitmap(bitmap);
  // On the first selection this is the DC's own default bitmap; selecting it again later releases
  // the caller's bitmap.
  return old;
}

// The stock objects are static and shared by the DCs, so a pointer to one stays good after the DC
// is gone. Returns the object that was selected before, or null for an index not handled here.
CGdiObject* CDC::SelectStockObject(int index) {
  static CBrush brushes[6];
  static CPen pens[3];
  static CFont guiFont;
  // The initialiser of a static local runs once, on the first call, which makes this the single
  // place where the stock objects are filled.
  static bool made = [] {
    const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                               RGB(0, 0, 0)};
    for (int i = 0; i < 5; ++i) brushes[i].CreateSolidBrush(colors[i]);
    brushes[5].CreateNullBrush();
    pens[0].CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    pens[1].CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    pens[2].CreatePen(PS_NULL, 1, RGB(0, 0, 0));
    guiFont.SetQFont(korvel::ui::DialogFont());
    return true;
  }();
  (void)made;
  // Brush indexes start at zero with WHITE_BRUSH and serve as array positions directly, whereas
  // the pens need WHITE_PEN subtracted. The arrays must keep the order of the stock constants.
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return SelectObject(&brushes[index]);
  if (index >= WHITE_PEN && index <= NULL_PEN) return SelectObject(&pens[index - WHITE_PEN]);
  if (index == DEFAULT_GUI_FONT) return SelectObject(&guiFont);
  return nullptr;
}

// Returns the new depth, counted from 1, for use with RestoreDC. The clip lives in the painter
// rather than in State, so the painter's own stack is pushed alongside and the two must stay in
// step. The selected bitmap is not saved.
int CDC::SaveDC() {
  m_saved.push_back(
      State{m_pen, m_brush, m_font, m_textColor, m_bkColor, m_bkMode, m_textAlign, m_viewportOrg, m_windowOrg, m_pos});
  if (m_painter) m_painter->save();
  return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved) {
  // A negative value counts back from the top: with three states saved, -1 gives level 3 and
  // undoes one save, while -3 gives level 1 and undoes them all. Zero falls outside the range and
  // is refused.
  int level = saved < 0 ? static_cast<int>(m_saved.size()) + saved + 1 : saved;
  if (level < 1 || level > static_cast<int>(m_saved.size())) return FALSE;
  while (static_cast<int>(m_saved.size()) >= level) {
    // This is a reference into the stack, so its fields must be read before pop_back destroys the
    // entry.
    const State& s = m_saved.back();
    m_pen = s.pen, m_brush = s.brush, m_font = s.font;
    m_textColor = s.textColor, m_bkColor = s.bkColor, m_bkMode = s.bkMode, m_textAlign = s.textAlign;
    m_viewportOrg = s.viewportOrg, m_windowOrg = s.windowOrg, m_pos = s.pos;
    m_saved.pop_back();
    if (m_painter) m_painter->restore();
  }
  ApplyOrigin();
  return TRUE;
}

// This and the next three setters change DC state alone. The values are read when text or a
// background is drawn, so what is already painted is unaffected.
COLORREF CDC::SetTextColor(COLORREF color) {
  COLORREF old = m_textColor;
  m_textColor = color;
  return old;
}
COLORREF CDC::SetBkColor(COLORREF color) {
  COLORREF old = m_bkColor;
  m_bkColor = color;
  return old;
}
int CDC::SetBkMode(int mode) {
  int old = m_bkMode;
  m_bkMode = mode;
  return old;
}
UINT CDC::SetTextAlign(UINT align) {
  UINT old = m_textAlign;
  m_textAlign = align;
  return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
  CPoint old = m_viewportOrg;
  m_viewportOrg = CPoint(x, y);
  ApplyOrigin();
  return old;
}
// The window origin is subtracted: setting it to (5, 0) makes logical x 5 land where 0 did before,
// moving later drawing 5 units left.
CPoint CDC::SetWindowOrg(int x, int y) {
  CPoint old = m_windowOrg;
  m_windowOrg = CPoint(x, y);
  ApplyOrigin();
  return old;
}

// Can narrow an existing clip but not widen it; with no clip set, the rectangle becomes the clip.
// Reversed edges give an empty clip and NULLREGION.
int CDC::IntersectClipRect(int l, int t, int r, int b) {
  if (!m_painter) return RGN_ERROR;
  QRect rect(l, t, std::max(0, r - l), std::max(0, b - t));
  m_painter->setClipRect(rect, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  return m_painter->clipRegion().isEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
  if (!m_painter) return RGN_ERROR;
  // Qt has no clip operation that subtracts, so the remaining area is computed as a region.
  // Without a clip the start is the whole device, mapped back into logical coordinates to match
  // the rectangle.
  QRegion current = m_painter->hasClipping() ? m_painter->clipRegion()
                                             : QRegion(m_painter->transform().inverted().mapRect(QRect(
                                                   0, 0, m_painter->device()->width(), m_painter->device()->height())));
  m_painter->setClipRegion(current.subtracted(QRegion(QRect(l, t, std::max(0, r - l), std::max(0, b - t)))));
  return m_painter->clipRegion().isEmpty() ? NULLREGION : COMPLEXREGION;
}

int CDC::SelectClipRgn(CRgn* region) {
  if (!m_painter) return RGN_ERROR;
  // A null region lifts clipping altogether, and drawing may then reach the whole device.
  if (!region) {
    m_painter->setClipping(false);
    return SIMPLEREGION;
  }
  QTransform t = m_painter->transform();
  // The region is in device coordinates, but Qt maps a clip through the transform in force when it
  // is set. The transform is therefore put aside for that one call.
  m_painter->resetTransform();
  m_painter->setClipRegion(region->Region());
  m_painter->setTransform(t);
  return region->Region().isEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::GetClipBox(LPRECT rect) const {
  if (!m_painter || !rect) return RGN_ERROR;
  // The result is in logical coordinates, with the clip rounded outward to whole units.
  // QRect::right() names the last column inside, so the exclusive GDI edges are built from left
  // plus width.
  QRect r = m_painter->hasClipping() ? m_painter->clipBoundingRect().toAlignedRect()
                                     : m_painter->transform().inverted().mapRect(
                                           QRect(0, 0, m_painter->device()->width(), m_painter->device()->height()));
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return SIMPLEREGION;
}

CPoint CDC::MoveTo(int x, int y) {
  CPoint old = m_pos;
  m_pos = CPoint(x, y);
  return old;
}

namespace {
// C++ division truncates toward zero, which would bend lines with a negative slope: -7 / 2 gives
// -3, where the floor is -4. The numerator is 128 bits wide because twice the product of two
// 33-bit differences can exceed 64.
long long FloorDiv(__int128 numerator, long long denominator) {
  __int128 q = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --q;
  return static_cast<long long>(q);
}

// The pixels of one segment of a solid pen one or two pixels wide, from its start up to but not including
// its end, as runs along the segment's major axis (a two-pixel pen covers each pixel's right and lower
// neighbour too). A segment's pixels depend on its two ends alone, so a polyline draws the union of its
// segments whatever comes before or after them. Only the steps inside `box` are visited.
void SegmentRuns(QPoint from, QPoint to, int thickness, const QRect& box, QVarLengthArray<QRect, 16>& runs) {
  // Widened before subtracting, since two int coordinates can lie further apart than an int can
  // hold.
  const long long dx = static_cast<long long>(to.x()) - from.x(), dy = static_cast<long long>(to.y()) - from.y();
  if (dx == 0 && dy == 0) return;
  // The longer axis advances by one pixel per step, so the line has no gaps; an exact diagonal
  // counts as x-major.
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const long long steps = std::llabs(major);
  const long long sign = major > 0 ? 1 : -1;
  const long long majorStart = xMajor ? from.x() : from.y(), minorStart = xMajor ? from.y() : from.x();
  // A two-pixel pen also covers the pixel after its position, so a run starting one before the box
  // can still show inside it.
  const long long boxLow = (xMajor ? box.left() : box.top()) - (thickness - 1);
  const long long boxHigh = xMajor ? box.right() : box.bottom();
  const long long minorLow = (xMajor ? box.top() : box.left()) - (thickness - 1);
  const long long minorHigh = xMajor ? box.bottom() : box.right();
  // Steps run from 0 to steps - 1, which leaves out the end point. From x -1000 to 50 in a box of
  // 0 to 99, this becomes steps 1000 to 1049, so a long line costs no more than its visible part.
  long long first = 0, last = steps - 1;
  if (sign > 0) {
    first = std::max(first, boxLow - majorStart);
    last = std::min(last, boxHigh - majorStart);
  } else {
    // Going left or up, step i lies at majorStart - i, so the box's high edge limits the first
    // step and its low edge the last.
    first = std::max(first, majorStart - boxHigh);
    last = std::min(last, majorStart - boxLow);
  }
  if (first > last) return;
  // Turns the steps i0 through i1, both included, at one minor position into a rectangle, or drops
  // them when that position is outside the box.
  const auto addRun = [&](long long i0, long long i1, long long at) {
    if (at < minorLow || at > minorHigh) return;
    const long long a = majorStart + sign * i0, b = majorStart + sign * i1;
    // The steps were already cut to the box, so the values fit an int again after this cast.
    const int low = static_cast<int>(std::min(a, b)), length = static_cast<int>(std::llabs(b - a) + 1);
    const QRect run = xMajor ? QRect(low, static_cast<int>(at), length + thickness - 1, thickness)
                             : QRect(static_cast<int>(at), low, thickness, length + thickness - 1);
    // A run that continues the one before along the same column or row joins it (a polyline going up and
    // down one column is one rectangle).
    if (!runs.isEmpty()) {
      QRect& previous = runs.last();
      // The added 1 lets runs that touch without overlapping join: rows 0 to 4 and 5 to 9 become 0
      // to 9. Testing from both sides covers a line that turns back.
      const bool column = run.left() == previous.left() && run.width() == previous.width() &&
                          run.top() <= previous.bottom() + 1 && previous.top() <= run.bottom() + 1;
      const bool row = run.top() == previous.top() && run.height() == previous.height() &&
                       run.left() <= previous.right() + 1 && previous.left() <= run.right() + 1;
      if (column || row) {
        previous |= run;
        return;
      }
    }
    runs.append(run);
  };
  if (minor == 0) {  // along an axis: one run
    addRun(first, last, minorStart);
    return;
  }
  // The minor coordinate of step i is the segment's, rounded half up: minorStart + floor(n(i) / d) with
  // n(i) = 2 i minor + steps and d = 2 steps, kept as quotient and remainder from step to step.
  const long long d = 2 * steps;
  // Starting at the first visible step avoids walking the hidden ones. From (0, 0) to (4, 2), d is
  // 8 and n starts at 4; the remainder grows by 4 per step, giving y values 0, 1, 1, 2 and so
  // three runs.
  const __int128 n0 = static_cast<__int128>(2) * first * minor + steps;
  long long q = FloorDiv(n0, d);
  long long r = static_cast<long long>(n0 - static_cast<__int128>(q) * d);
  long long runStart = first, runMinor = minorStart + q;
  for (long long i = first + 1; i <= last; ++i) {
    r += 2 * minor;  // |2 minor| <= d: one correction at most
    if (r >= d) {
      r -= d, ++q;
    } else if (r < 0) {
      r += d, --q;
    }
    const long long m = minorStart + q;
    if (m != runMinor) {
      addRun(runStart, i - 1, runMinor);
      runStart = i, runMinor = m;
    }
  }
  // The loop closes a run when the minor position changes, so the last one is still open here.
  addRun(runStart, last, runMinor);
}
}  // namespace

// Returns FALSE when the pen or transform does not suit pixel runs, and LineTo and Polyline then
// draw through Qt. TRUE also covers a line that is wholly outside the clip. The callers must have
// checked m_painter.
BOOL CDC::DrawSegments(const POINT* points, int count) {
  if (!m_pen || (m_pen->m_style != PS_SOLID && m_pen->m_style != PS_INSIDEFRAME) || m_pen->m_width > 2) return FALSE;
  const QTransform& transform = m_painter->transform();
  // Runs are worked out in whole pixels, which holds under a shift but not under scaling or
  // rotation.
  if (transform.type() > QTransform::TxTranslate) return FALSE;
  // Only what lies in the clip is visited.
  const QPaintDevice* device = m_painter->device();
  // The device area is moved into logical coordinates to match the points: with a shift of 10,
  // device column 0 is logical -10.
  QRect box = QRect(0, 0, device->width(), device->height())
                  .translated(-static_cast<int>(transform.dx()), -static_cast<int>(transform.dy()));
  if (m_painter->hasClipping()) box &= m_painter->clipBoundingRect().toAlignedRect();
  const int thickness = m_pen->m_width >= 2 ? 2 : 1;
  QVarLengthArray<QRect, 16> runs;
  for (int i = 1; i < count; ++i)
    SegmentRuns(QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y), thickness, box, runs);
  if (runs.isEmpty()) return TRUE;
  // The runs are filled shapes in the pen's colour. An outline would add a pixel to their width
  // and height.
  m_painter->setPen(Qt::NoPen);
  m_painter->setBrush(Qc(m_pen->m_color));
  m_painter->drawRects(runs.constData(), static_cast<int>(runs.size()));
  return TRUE;
}

BOOL CDC::LineTo(int x, int y) {
  if (!m_painter) return FALSE;
  const POINT segment[] = {{m_pos.x, m_pos.y}, {x, y}};
  // The position advances before the early returns, so a null pen or a zero-length line still
  // leaves the next LineTo starting from the right place.
  m_pos = CPoint(x, y);
  if (segment[0].x == x && segment[0].y == y) return TRUE;
  if (DrawSegments(segment, 2)) return TRUE;
  QPen pen = QtPen();
  if (pen.style() == Qt::NoPen) return TRUE;
  m_painter->setPen(pen);
  // A one-pixel pen with flat caps leaves out the end point, as LineTo does.
  m_painter->drawLine(QPoint(segment[0].x, segment[0].y), QPoint(x, y));
  return TRUE;
}

// Neither reads nor moves the current position, unlike LineTo.
BOOL CDC::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  if (!m_painter) return FALSE;
  if (DrawSegments(points, count)) return TRUE;
  QPen pen = QtPen();
  if (pen.style() == Qt::NoPen) return TRUE;
  // Other pens draw one figure: a dash pattern runs on across the joints.
  QPolygon polygon(count);
  for (int i = 0; i < count; ++i) polygon[i] = QPoint(points[i].x, points[i].y);
  m_painter->setPen(pen);
  m_painter->drawPolyline(polygon);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
  if (!m_painter || !points || count < 2) return FALSE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  m_painter->setPen(QtPen());
  m_painter->setBrush(QtBrush());
  // Odd-even filling is GDI's default alternate mode: areas enclosed twice stay unfilled.
  m_painter->drawPolygon(poly, Qt::OddEvenFill);
  return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  if (!m_painter) return FALSE;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  QPen pen = QtPen();
  if (pen.style() == Qt::NoPen) {
    // Without a pen the filled area is one pixel smaller on the right and bottom, as in GDI.
    if (QBrush br = QtBrush(); br.style() != Qt::NoBrush && r - l > 1 && b - t > 1)
      m_painter->fillRect(QRect(l, t, r - l - 1, b - t - 1), br);
    return TRUE;
  }
  m_painter->setPen(pen);
  m_painter->setBrush(QtBrush());
  if (r - l < 1 || b - t < 1) return TRUE;
  // The cosmetic pen reports width 0 and is counted as one pixel.
  int w = std::max(1, pen.width());
  if (w <= 1) {
    // Qt's one-pixel outline extends one past the given width, so the size is cut by one: 0 to 10
    // becomes width 9 and covers columns 0 through 9.
    m_painter->drawRect(QRect(l, t, r - l - 1, b - t - 1));
  } else {
    // Wide pens stay inside the rectangle.
    QPen inside = pen;
    // Simple wide pens carry a round join, which would round off the rectangle's corners.
    inside.setJoinStyle(Qt::MiterJoin);
    m_painter->setPen(inside);
    double h = w / 2.0;
    // Qt centres the stroke on the path, hence the inset of half the pen: a 4-pixel pen on 0 to 20
    // follows 2 to 18 and paints 0 to 20.
    m_painter->drawRect(QRectF(l + h, t + h, r - l - w, b - t - w));
  }
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
  if (!m_painter) return FALSE;
  m_painter->setPen(QtPen());
  m_painter->setBrush(QtBrush());
  m_painter->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
  if (!m_painter) return FALSE;
  m_painter->setPen(QtPen());
  m_painter->setBrush(QtBrush());
  // The corner arguments are ellipse diameters while Qt takes radii, so 10 becomes 5.
  m_painter->drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
  return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  if (!m_painter || !rect) return;
  CBrush* old = m_brush;
  // The given brush is put in place briefly so that QtBrush can convert it, and the selection is
  // restored before painting. A null brush means the selected one.
  if (brush) m_brush = brush;
  QBrush b = QtBrush();
  m_brush = old;
  if (b.style() != Qt::NoBrush && rect->right > rect->left && rect->bottom > rect->top)
    m_painter->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), b);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (rect) FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  if (!m_painter || cx <= 0 || cy <= 0) return;
  m_painter->fillRect(QRect(x, y, cx, cy), Qc(color));
  m_bkColor = color;  // as in GDI, which fills through the background colour
}

// Draws a one-pixel frame just inside the exclusive right and bottom edges, in the brush's colour
// without its hatch, and ignores the selected pen.
void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  if (!m_painter || !rect || !brush) return;
  int l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
  if (r <= l || b <= t) return;
  QColor c = Qc(brush->m_color);
  m_painter->fillRect(QRect(l, t, r - l, 1), c);
  m_painter->fillRect(QRect(l, b - 1, r - l, 1), c);
  m_painter->fillRect(QRect(l, t, 1, b - t), c);
  m_painter->fillRect(QRect(r - 1, t, 1, b - t), c);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  if (rect) Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  // The top and left lines stop one short, giving the top-right and bottom-left corners to the
  // second colour. On a 10-wide box the top covers columns 0 to 8 and the right line has column 9.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

namespace {
// The classic three-dimensional colours: button shadow and highlight, dark shadow and light.
constexpr COLORREF kEdgeShadow = RGB(160, 160, 160), kEdgeHighlight = RGB(255, 255, 255),
                   kEdgeDarkShadow = RGB(105, 105, 105), kEdgeLight = RGB(227, 227, 227);
// One border of an edge: the flag that asks for it and its top-left and bottom-right colours.
struct EdgeBorder {
  UINT flag;
  COLORREF topLeft, bottomRight;
};
// Outer borders first, then inner ones, each one pixel in from the one before.
constexpr EdgeBorder kEdgeBorders[2][2] = {
    {{BDR_RAISEDOUTER, kEdgeLight, kEdgeDarkShadow}, {BDR_SUNKENOUTER, kEdgeShadow, kEdgeHighlight}},
    {{BDR_RAISEDINNER, kEdgeHighlight, kEdgeShadow}, {BDR_SUNKENINNER, kEdgeDarkShadow, kEdgeLight}}};
}  // namespace

// Draws up to two nested one-pixel rings, then with BF_ADJUST hands back what is left inside.
// Raised outer and inner borders on all four sides turn a rectangle of 0 to 20 into 2 to 18.
BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  const COLORREF background = m_bkColor;  // the fills below leave the DC's background colour alone
  CRect r(*rect);
  for (const auto& ring : kEdgeBorders) {
    for (const EdgeBorder& border : ring) {
      if (!(edge & border.flag) || r.IsRectEmpty()) continue;
      // As Draw3dRect: the top-left lines stop one pixel short, the bottom-right ones cover the corners.
      if (flags & BF_TOP) FillSolidRect(r.left, r.top, r.Width() - 1, 1, border.topLeft);
      if (flags & BF_LEFT) FillSolidRect(r.left, r.top, 1, r.Height() - 1, border.topLeft);
      if (flags & BF_RIGHT) FillSolidRect(r.right - 1, r.top, 1, r.Height(), border.bottomRight);
      if (flags & BF_BOTTOM) FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, border.bottomRight);
      // Sides that were not asked for do not move inward, so the inner ring lines up with the open
      // edge.
      r = CRect(r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
                r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0));
      break;  // a ring has one border
    }
  }
  m_bkColor = background;
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  if (!m_painter) return CLR_INVALID;
  m_painter->fillRect(QRect(x, y, 1, 1), Qc(color));
  return color;
}

COLORREF CDC::GetPixel(int x, int y) const {
  // Reading back needs an image, which a memory DC has and a widget does not; other DCs and points
  // outside the bitmap give CLR_INVALID.
  if (!m_memory || !m_bitmap) return CLR_INVALID;
  QPoint p = LogicalToDevice(QRect(x, y, 1, 1)).topLeft();
  const QImage& img = m_bitmap->Image();
  if (!img.valid(p)) return CLR_INVALID;
  // The painter may hold drawing not yet in the image; QImage painting is immediate for raster devices.
  return Cr(img.pixel(p));
}

BOOL CDC::TextOut(int x, int y, const std::u16string& text) { return DrawTextRun(x, y, text, nullptr, nullptr); }

// The rectangle serves as background, clip, both or neither, depending on the options. It does not
// position the text, which still hangs from x and y.
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const std::u16string& text) {
  if (!rect) return DrawTextRun(x, y, text, nullptr, nullptr);
  const QRect r(rect->left, rect->top, std::max(0, static_cast<int>(rect->right - rect->left)),
                std::max(0, static_cast<int>(rect->bottom - rect->top)));
  return DrawTextRun(x, y, text, (options & ETO_OPAQUE) ? &r : nullptr, (options & ETO_CLIPPED) ? &r : nullptr);
}

BOOL CDC::DrawTextRun(int x, int y, const std::u16string& text, const QRect* opaque, const QRect* clip) {
  if (!m_painter) return FALSE;
  // Filled before the clip and rotation are set, so the rectangle stays upright even under slanted
  // text.
  if (opaque) m_painter->fillRect(*opaque, Qc(m_bkColor));
  QFont f = QtFont();
  QFontMetrics m(f);
  QString s = korvel::ui::ToQ(text);
  int w = m.horizontalAdvance(s);
  int h = m.height();
  int left = 0;
  // TA_CENTER contains the bit of TA_RIGHT, so it has to be compared in full and tested first.
  if ((m_textAlign & TA_CENTER) == TA_CENTER)
    left = -w / 2;
  else if (m_textAlign & TA_RIGHT)
    left = -w;
  int top = 0;
  // TA_BASELINE likewise contains the bit of TA_BOTTOM.
  if ((m_textAlign & TA_BASELINE) == TA_BASELINE)
    top = -m.ascent();
  else if (m_textAlign & TA_BOTTOM)
    top = -h;
  m_painter->save();
  if (clip) m_painter->setClipRect(*clip, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  // The text and its cell turn about the reference point, counter-clockwise by the escapement.
  m_painter->translate(x, y);
  // Escapement counts tenths of a degree and positive angles turn clockwise in Qt, so 900 becomes
  // a rotation by -90. Full turns are skipped.
  if (const LONG escapement = m_font ? m_font->GetEscapement() : 0; escapement % 3600 != 0)
    m_painter->rotate(-escapement / 10.0);
  if (m_bkMode == OPAQUE) m_painter->fillRect(QRect(left, top, w, h), Qc(m_bkColor));
  m_painter->setFont(f);
  m_painter->setPen(Qc(m_textColor));
  // Qt places text by its baseline, so the ascent is added to the cell's top. Under TA_BASELINE
  // the two cancel and the baseline falls on y itself.
  m_painter->drawText(QPoint(left, top + m.ascent()), s);
  m_painter->restore();
  return TRUE;
}

// Measures the text and, unless DT_CALCRECT is given, draws it; the return value is the measured
// height. The calculation works without a painter.
int CDC::DrawText(const std::u16string& text, LPRECT rect, UINT format) {
  if (!rect) return 0;
  QFont f = QtFont();
  QFontMetrics m(f);
  QString s = korvel::ui::ToQ(text);
  if (!(format & DT_NOPREFIX)) {
    QString stripped;
    for (qsizetype i = 0; i < s.size(); ++i) {
      // A single ampersand is dropped and a doubled one kept once: "&File" gives "File" and "A &&
      // B" gives "A & B". One at the very end has nothing to mark and stays.
      if (s[i] == u'&' && i + 1 < s.size()) ++i;
      stripped += s[i];
    }
    s = stripped;
  }
  QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical centring and bottom alignment apply to a single line alone, as in GDI; other text
  // starts at the top.
  if (format & DT_SINGLELINE) {
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
    // Shortening happens before measuring, so the bounds and returned height belong to the text
    // that is shown.
    s = m.elidedText(s, mode, r.width());
  }
  // An empty rectangle would constrain the measurement, so a very large one stands in for it,
  // keeping a positive width so that wrapping still happens there.
  QRect bounds = m.boundingRect(
      r.isEmpty() && (format & DT_CALCRECT) ? QRect(r.left(), r.top(), r.width() > 0 ? r.width() : 100000, 100000) : r,
      flags, s);
  // The rectangle grows or shrinks to the text from its top-left corner. With word break a given
  // width is an upper limit; without it, text 350 wide in a 200-wide rectangle sets the width to
  // 350.
  if (format & DT_CALCRECT) {
    rect->right =
        rect->left + ((format & DT_WORDBREAK) && r.width() > 0 ? std::min(bounds.width(), r.width()) : bounds.width());
    rect->bottom = rect->top + bounds.height();
    return bounds.height();
  }
  if (!m_painter) return bounds.height();
  m_painter->save();
  if (!(format & DT_NOCLIP)) m_painter->setClipRect(r, Qt::IntersectClip);
  // The background covers just the text's bounds within the rectangle, not the whole rectangle.
  if (m_bkMode == OPAQUE) m_painter->fillRect(bounds.intersected(r), Qc(m_bkColor));
  m_painter->setFont(f);
  m_painter->setPen(Qc(m_textColor));
  m_painter->drawText(r, flags, s);
  m_painter->restore();
  return bounds.height();
}

CSize CDC::GetTextExtent(const std::u16string& text) const {
  QFontMetrics m(QtFont());
  return CSize(m.horizontalAdvance(korvel::ui::ToQ(text)), m.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  if (!tm) return FALSE;
  QFontMetrics m(QtFont());
  tm->tmAscent = m.ascent();
  tm->tmDescent = m.descent();
  tm->tmHeight = m.height();
  // Internal leading is the part of the cell beyond the em: a height of 15 with a 12-pixel font
  // gives 3. Fields not assigned in this method keep the caller's values.
  tm->tmInternalLeading = std::max(0, m.height() - QtFont().pixelSize());
  tm->tmExternalLeading = m.leading();
  tm->tmAveCharWidth = m.averageCharWidth();
  tm->tmMaxCharWidth = m.maxWidth();
  return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
  return StretchBlt(x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop) {
  if (!m_painter) return FALSE;
  QRect target(x, y, width, height);
  // These three need no source DC, so they are handled before the source is checked.
  switch (rop) {
    case BLACKNESS: m_painter->fillRect(target, Qt::black); return TRUE;
    case WHITENESS: m_painter->fillRect(target, Qt::white); return TRUE;
    case PATCOPY: m_painter->fillRect(target, QtBrush()); return TRUE;
    default: break;
  }
  m_painter->save();
  if (rop == DSTINVERT) {
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    // The raster operation inverts what is already there and ignores the source colour, so black
    // is just a filler.
    m_painter->fillRect(target, Qt::black);
    m_painter->restore();
    return TRUE;
  }
  if (!src || !src->m_memory || !src->m_bitmap) {
    // The failing path must also undo the save above, or the painter's stack would fall out of
    // step with SaveDC.
    m_painter->restore();
    return FALSE;
  }
  // Source pixels are read from the image directly, so its DC's origins are applied by hand; the
  // target needs no such step because the painter's transform covers it.
  QRect from = src->LogicalToDevice(QRect(xSrc, ySrc, srcWidth, srcHeight));
  switch (rop) {
    case SRCAND: m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: m_painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SRCINVERT: m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    // SRCCOPY and codes not listed copy the pixels as they are, replacing the target, alpha
    // included, rather than blending over it.
    default: m_painter->setCompositionMode(QPainter::CompositionMode_Source); break;
  }
  m_painter->drawImage(target, src->m_bitmap->Image(), from);
  m_painter->restore();
  return TRUE;
}

BOOL CDC::GradientFill(const TRIVERTEX* v, ULONG count, const void* mesh, ULONG meshCount, ULONG mode) {
  if (!m_painter || !v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) return FALSE;
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < meshCount; ++i) {
    // Indexes are checked as each rectangle is reached, so a bad one stops the call with the
    // earlier rectangles already painted.
    if (rects[i].UpperLeft >= count || rects[i].LowerRight >= count) return FALSE;
    TRIVERTEX a = v[rects[i].UpperLeft], b = v[rects[i].LowerRight];
    int l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
    bool horizontal = mode == GRADIENT_FILL_RECT_H;
    // Colours run from the vertex with the smaller coordinate to the other.
    const TRIVERTEX& c0 = (horizontal ? a.x <= b.x : a.y <= b.y) ? a : b;
    const TRIVERTEX& c1 = &c0 == &a ? b : a;
    // When the extent is zero the loop does not run, which also keeps n from being a zero divisor.
    int n = horizontal ? r - l : bt - t;
    for (int k = 0; k < n; ++k) {
      // Channels are 16 bits wide, and the shift brings them to 8. From 0 to 0xFF00 over 256
      // strips, strip 128 gets 32640 >> 8 = 127; the last strip stops just short of the second
      // colour.
      auto mix = [&](COLOR16 p, COLOR16 q) { return (static_cast<int>(p) + (static_cast<int>(q) - p) * k / n) >> 8; };
      QColor c(mix(c0.Red, c1.Red), mix(c0.Green, c1.Green), mix(c0.Blue, c1.Blue));
      m_painter->fillRect(horizontal ? QRect(l + k, t, 1, bt - t) : QRect(l, t + k, r - l, 1), c);
    }
  }
  return TRUE;
}

int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX:
    // Font sizing in CreatePointFontIndirect assumes the same 96, so the two must change together.
    case LOGPIXELSY: return 96;
    case HORZRES: return m_painter && m_painter->device() ? m_painter->device()->width() : 0;
    case VERTRES: return m_painter && m_painter->device() ? m_painter->device()->height() : 0;
    case BITSPIXEL: return 32;
    default: return 0;
  }
}

CPaintDC::CPaintDC(CWnd* wnd) {
  QWidget* w = wnd ? wnd->GetWidget() : nullptr;
  if (w) {
    // Qt lets a painter open on a widget during its paint event, so this object has to be created
    // inside the paint handler. Without a widget the DC has no painter and drawing does nothing.
    BeginOn(w);
    // The paint rectangle is the widget's whole area, not just the part that needs repainting.
    m_rcPaint = CRect(0, 0, w->width(), w->height());
    // m_font already points at this default font, so the widget's font takes effect without a
    // selection.
    if (wnd && wnd->GetWidget()) m_defaultFont.SetQFont(w->font());
  }
}

// The base destructor ends the painter, so the object must be gone before the paint event returns.
CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* wnd) {
  // The DC works on its own 1 by 1 bitmap rather than on the window, as a widget cannot be painted
  // outside its paint event. It serves for measuring text in the window's font; what is drawn on
  // it does not reach the screen.
  CreateCompatibleDC(nullptr);
  if (QWidget* w = wnd ? wnd->GetWidget() : nullptr) m_defaultFont.SetQFont(w->font());
}
