#pragma once
// Drawing with the Windows GDI conventions over QPainter: COLORREF is 0x00BBGGRR, rectangles exclude
// their right and bottom edges, LineTo does not draw its end point, pens, brushes, fonts and bitmaps are
// selected into the DC, a negative font height is the character height and a positive one the cell height.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

inline constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                     PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0xF;
// Geometric pens (ExtCreatePen): the width is in logical units, the ends and joins are the pen's own.
inline constexpr int PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000, PS_ENDCAP_ROUND = 0,
                     PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00, PS_JOIN_ROUND = 0,
                     PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000;
inline constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2;
inline constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                     HS_DIAGCROSS = 5;
inline constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                     NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
                     DEFAULT_GUI_FONT = 17;
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
// ExtTextOut: fill the rectangle with the background colour, clip the text to it.
inline constexpr UINT ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;
// DrawEdge: the borders (raised or sunken, outer and inner), the sides drawn and whether the rectangle
// shrinks by what was drawn.
inline constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
                      EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9;
inline constexpr UINT BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF, BF_ADJUST = 0x2000;
inline constexpr UINT TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
inline constexpr UINT DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
                      DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                      DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000,
                      DT_WORD_ELLIPSIS = 0x40000;
inline constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                       PATCOPY = 0x00F00021, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
inline constexpr ULONG GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1;
inline constexpr int FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
                     FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900;
inline constexpr int LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr int NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0;

using COLOR16 = USHORT;
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
struct GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  WCHAR lfFaceName[32] = {};
};

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
};

class CGdiObject {
 public:
  virtual ~CGdiObject() = default;
  // The object itself stands for its handle (what WM_CTLCOLOR handlers return).
  void* GetSafeHandle() const { return const_cast<CGdiObject*>(this); }
  bool IsValid() const { return m_valid; }
  BOOL DeleteObject() {
    m_valid = false;
    return TRUE;
  }

 protected:
  bool m_valid = false;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  // A pen of PS_COSMETIC or PS_GEOMETRIC with a style, end cap and join (ExtCreatePen) and the brush's
  // colour; a geometric pen's dashes scale with its width. A null brush draws nothing. User-defined dash
  // styles are not supported (FALSE).
  CPen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr) {
    CreatePen(style, width, brush, styleCount, styles);
  }
  BOOL CreatePen(int style, int width, COLORREF color);
  BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
  int m_style = PS_SOLID;
  int m_width = 1;
  COLORREF m_color = 0;
  bool m_geometric = false;
  int m_endCap = PS_ENDCAP_ROUND;
  int m_join = PS_JOIN_ROUND;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreateNullBrush();
  operator HBRUSH() const { return GetSafeHandle(); }
  COLORREF m_color = 0;
  int m_hatch = -1;  // -1: solid
  bool m_null = false;
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR face);
  BOOL CreateFontIndirect(const LOGFONT* logFont);
  // Size in tenths of a point.
  BOOL CreatePointFont(int pointSize10, LPCWSTR face, class CDC* dc = nullptr);
  // The description's height is in tenths of a point.
  BOOL CreatePointFontIndirect(const LOGFONT* logFont, class CDC* dc = nullptr);
  int GetLogFont(LOGFONT* logFont) const;
  // Tenths of a degree counter-clockwise at which text in this font is drawn.
  LONG GetEscapement() const { return m_valid ? m_log.lfEscapement : 0; }
  const QFont& GetQFont() const { return m_font; }
  void SetQFont(const QFont& font) {
    m_font = font;
    m_valid = true;
  }

 private:
  QFont m_font;
  LOGFONT m_log;
};

class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;
  // A bitmap that goes away while selected into a DC leaves the DC drawing into its own default bitmap.
  ~CBitmap() override;
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height);
  // PNG, JPEG, GIF (first frame), BMP or ICO bytes.
  BOOL LoadFromData(const BYTE* data, std::size_t size);
  // The picture LoadFromData keeps for these bytes; a null image when they cannot be read. Needs no
  // application object and may run on any thread, so a picture can be decoded before it is needed.
  static QImage DecodeData(const BYTE* data, std::size_t size);
  // Keeps a picture made by DecodeData; FALSE (and nothing kept) for a null one.
  BOOL SetImage(QImage image);
  BOOL LoadFromFile(const std::string& path);
  CSize GetBitmapSize() const { return {m_image.width(), m_image.height()}; }
  // Writes a PNG file (through a temporary name, so a failed write leaves no half file).
  BOOL SaveToPng(const std::string& path) const;
  QImage& Image() { return m_image; }
  const QImage& Image() const { return m_image; }

 private:
  friend class CDC;
  QImage m_image;
  class CDC* m_selectedIn = nullptr;
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRectRgnIndirect(LPCRECT rect) { return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL CreateEllipticRgn(int l, int t, int r, int b);
  // The rectangle with its corners rounded by an ellipse of width w and height h (each at most the
  // rectangle's own size).
  BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
  BOOL PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)) ? TRUE : FALSE; }
  const QRegion& Region() const { return m_region; }

 private:
  QRegion m_region;
};

struct HDC__;
using HDC = HDC__*;

class CDC {
  friend class CBitmap;

 public:
  CDC();
  // A DC stands for its own handle.
  static CDC* FromHandle(HDC dc) { return reinterpret_cast<CDC*>(dc); }
  HDC GetSafeHdc() const { return reinterpret_cast<HDC>(const_cast<CDC*>(this)); }
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A memory DC: it draws into the bitmap selected into it.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  // Draws through an existing painter (a paint event, a printer page).
  void AttachPainter(QPainter* painter);
  QPainter* GetPainter() const { return m_painter; }

  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectStockObject(int index);
  CFont* GetCurrentFont() const { return m_font; }

  int SaveDC();
  BOOL RestoreDC(int saved);

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return m_bkMode; }
  UINT SetTextAlign(UINT align);

  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint GetViewportOrg() const { return m_viewportOrg; }
  CPoint OffsetViewportOrg(int dx, int dy) { return SetViewportOrg(m_viewportOrg.x + dx, m_viewportOrg.y + dy); }
  CPoint SetWindowOrg(int x, int y);
  CPoint GetWindowOrg() const { return m_windowOrg; }

  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b);
  int ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  // Device coordinates; null removes the clipping.
  int SelectClipRgn(CRgn* region);
  int GetClipBox(LPRECT rect) const;

  // Lines of solid pens up to two pixels wide are drawn pixel by pixel: from the start up to but not
  // including the end, in whichever direction, their pixels a function of the two ends alone (a two-pixel
  // pen covers each pixel's right and lower neighbour too). Other pens draw through the painter.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const { return m_pos; }
  // Each segment as LineTo draws it, so with a solid pen the polyline is the union of its segments whatever
  // their order; other pens draw one figure whose dash pattern runs on across the joints. The current
  // position stays.
  BOOL Polyline(const POINT* points, int count);
  BOOL Polygon(const POINT* points, int count);
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Ellipse(int l, int t, int r, int b);
  BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h);
  void FillRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(LPCRECT rect, CBrush* brush);
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // The classic three-dimensional edge: an outer and an inner border (BDR_), on the sides BF_ names; with
  // BF_ADJUST the rectangle comes back shrunk by the borders drawn.
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
  COLORREF SetPixel(int x, int y, COLORREF color);
  // Only a memory DC can be read; others give CLR_INVALID.
  COLORREF GetPixel(int x, int y) const;

  // Text is drawn at the selected font's escapement, turned about its reference point.
  BOOL TextOut(int x, int y, const std::u16string& text);
  // TextOut with ETO_OPAQUE (the rectangle filled with the background colour first) and ETO_CLIPPED (the
  // text clipped to the rectangle); without a rectangle both do nothing.
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const std::u16string& text);
  int DrawText(const std::u16string& text, LPRECT rect, UINT format);
  CSize GetTextExtent(const std::u16string& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  DWORD rop);
  BOOL GradientFill(const TRIVERTEX* vertices, ULONG count, const void* mesh, ULONG meshCount, ULONG mode);
  int GetDeviceCaps(int index) const;

 protected:
  struct State {
    CPen* pen;
    CBrush* brush;
    CFont* font;
    COLORREF textColor, bkColor;
    int bkMode;
    UINT textAlign;
    CPoint viewportOrg, windowOrg, pos;
  };
  void BeginOn(QPaintDevice* device);
  void SetBitmap(CBitmap* bitmap);
  void End();
  void ApplyOrigin();
  QPen QtPen() const;
  QBrush QtBrush() const;
  QFont QtFont() const;
  QRect LogicalToDevice(const QRect& r) const;
  BOOL DrawTextRun(int x, int y, const std::u16string& text, const QRect* opaque, const QRect* clip);
  // The segments of a solid pen up to two pixels wide, pixel by pixel; FALSE (nothing drawn) for another pen.
  BOOL DrawSegments(const POINT* points, int count);

  QPainter* m_painter = nullptr;
  std::unique_ptr<QPainter> m_ownPainter;
  bool m_memory = false;
  CBitmap m_defaultBitmap;
  CBitmap* m_bitmap = nullptr;
  CPen m_defaultPen;
  CBrush m_defaultBrush;
  CFont m_defaultFont;
  CPen* m_pen = nullptr;
  CBrush* m_brush = nullptr;
  CFont* m_font = nullptr;
  COLORREF m_textColor = 0;
  COLORREF m_bkColor = RGB(255, 255, 255);
  int m_bkMode = OPAQUE;
  UINT m_textAlign = 0;
  CPoint m_viewportOrg, m_windowOrg, m_pos;
  std::vector<State> m_saved;
  QTransform m_base;  // the attached painter's own transform, under the origins
};

// The DC of a window's paint handler (OnPaint); valid only while the window paints.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  CRect m_rcPaint;
};

// Measuring DC of a window (text extents in its font); what it draws is not shown.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
};

namespace korvel::ui {
// Writes an image as PNG through a temporary file and a rename; false when the folder is not writable.
bool SavePng(const QImage& image, const std::string& path);
// Writes an image in the format the file name's extension names, without regard to case: ".png" PNG,
// ".jpg" and ".jpeg" JPEG, ".bmp" BMP. An unknown extension or a failed write leaves no file and answers
// false (the file is written through a temporary name).
bool SaveImage(const QImage& image, const std::string& path);
// The font for a face name: the dialog faces and the common Windows faces map to the metric-compatible
// Liberation fonts.
QString MapFontFace(std::u16string_view face);
}  // namespace korvel::ui
