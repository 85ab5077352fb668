/*
 * Gives the rest of the layer plain value types, small inline helpers and numeric constants, and
 * holds no state of its own. Colours and message parameters are packed into integers by constexpr
 * functions and taken apart by matching ones. CPoint, CSize and CRect derive from the plain
 * structs and add only functions, so values pass between a raw message structure and the class
 * form in either direction. The constants are grouped by the field or parameter they travel in,
 * and equal numbers recur between groups, so a number has meaning only together with its control,
 * message or style word.
 */
#pragma once
// Window-system types and numbers the dialogs, pages and views are written against: handles, geometry,
// colours, message and notification numbers, window and control styles. Values are the Windows ones,
// because resource scripts and persisted settings carry them as numbers.
#include <cstdint>

#include "platform/text/wintypes.h"

// Declared but given no body, which makes HWND a pointer type of its own that the compiler keeps
// apart from others. The handles that are plain void* convert into one another silently, so mixing
// up an HICON and an HBRUSH compiles.
struct HWND__;
using HWND = HWND__*;
using HINSTANCE = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;

using COLORREF = DWORD;
// Red sits in the lowest byte, the reverse of the usual web notation: RGB(0x12, 0x34, 0x56) is
// 0x563412. Each part is masked, not clamped, so 256 turns into 0 and -1 into 255; clamp computed
// values before the call.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The three getters ignore the top byte, so CLR_NONE comes apart as 255, 255, 255, just like
// white. Compare with CLR_NONE before splitting a colour that may be unset.
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// Cannot collide with a real colour, because RGB leaves the top byte zero.
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

// Both halves come back unsigned. A packed coordinate of -1 reads as 65535, so cast the result to
// a signed 16-bit type before widening it when negative values can occur.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The high word is widened before the shift; as a promoted int, a value from 0x8000 up would be
// shifted into the sign bit. MAKELONG(2, 1) gives 0x00010002.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
// The value is still unsigned when it is converted, so where LPARAM is wider than DWORD the upper
// bits are zero, not copies of the sign.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;
using LPCRECT = const RECT*;

// Adds no data and no virtual functions, so a CPoint can be handed over as a POINT, by pointer or
// by copy, without losing anything. Keep it that way when extending it.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
  // Not explicit on purpose of use: a POINT converts by itself as an argument or right-hand
  // operand, as in point - msg.pt. The operators are members, so the left operand has to be a
  // CPoint already.
  CPoint(POINT p) : POINT(p) {}
  // The braces reject narrowing conversions, so this compiles only while every LONG value fits an
  // int. The same holds for the other braced returns and constructors here.
  CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
  CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx, int cy) : SIZE{cx, cy} {}
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

// Right and bottom are exclusive, as everywhere in this layer.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // The far corner is position plus size: point (10, 20) with size (30, 40) gives 10, 20, 40, 60,
  // and Width() returns 30 again.
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  // Not clamped: a rectangle with its edges swapped, such as left 5 and right 3, reports a width
  // of -2.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return {Width(), Height()}; }
  CPoint TopLeft() const { return {left, top}; }
  CPoint BottomRight() const { return {right, bottom}; }
  // Integer division drops the fraction towards zero: edges 10 and 15 give 12, while -15 and -10
  // give -12. Odd sizes therefore round left at positive coordinates and right at negative ones.
  CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // Also true for swapped edges, so it is the test to make before using a computed area.
  // IsRectNull is narrower: 5, 5, 5, 9 is empty but not null.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // With edges 0 and 10, 0 and 9 are inside and 10 is not, so of two rectangles sharing an edge
  // only one claims a point on it. An empty rectangle contains no point.
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  // Moves both opposite edges, so the size changes by twice the argument: 10 to 20 inflated by 3
  // becomes 7 to 23, and the width goes from 10 to 16.
  void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
  // Nothing stops at zero size: a width of 10 deflated by 6 becomes -2, which IsRectEmpty reports.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void NormalizeRect();
  BOOL IntersectRect(const RECT& a, const RECT& b);
  BOOL UnionRect(const RECT& a, const RECT& b);
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  // The pointer leads into this object and is valid only as long as it lives. A const CRect offers
  // only the LPCRECT form, so it cannot be passed to a function that writes through an LPRECT.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// Window messages.
inline constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
                      WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B,
                      WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F,
                      WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018,
                      WM_CTLCOLOR = 0x0019, WM_SETCURSOR = 0x0020, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
                      WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_CONTEXTMENU = 0x007B, WM_NCDESTROY = 0x0082,
                      WM_NOTIFY = 0x004E, WM_HELP = 0x0053, WM_KEYFIRST = 0x0100, WM_KEYDOWN = 0x0100,
                      WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
                      WM_SYSCHAR = 0x0106, WM_KEYLAST = 0x0109, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111,
                      WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
                      WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135,
                      WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEMOVE = 0x0200,
                      WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
                      WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MOUSEWHEEL = 0x020A,
                      WM_CAPTURECHANGED = 0x0215, WM_USER = 0x0400, WM_APP = 0x8000;
// The dialog's default push button (what Enter presses when the focus is not on a push button).
inline constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
// On Windows the DM_GETDEFID reply carries this mark in the high word and the button id in the low
// word, so IDOK comes back as 0x534B0001. Check HIWORD before trusting LOWORD.
inline constexpr WORD DC_HASDEFID = 0x534B;

// A message as a message loop retrieves it (what pre-translation sees): the window it is for, its number and
// parameters, when and where.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// The declaration alone is enough for the pointer in DRAWITEMSTRUCT, so this header need not
// include the one for device contexts.
struct HDC__;
// Owner drawing of list box (and combo box) items: WM_MEASUREITEM and WM_DRAWITEM.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC__* hDC;  // CDC::FromHandle gives the DC
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
// Carries no window handle, unlike DRAWITEMSTRUCT, so a handler serving several controls tells
// them apart by CtlID. It answers by writing itemWidth and itemHeight.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
// ODT_ values are compared whole, while ODA_ and ODS_ values are bits for itemAction and
// itemState. The two sets overlap: 4 is ODA_FOCUS in one field and ODS_DISABLED in the other.
inline constexpr UINT ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4,
                      ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10;

// Key and button state of mouse messages.
inline constexpr UINT MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;
// Virtual keys (letters and digits are their upper-case characters).
inline constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                      VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
                      VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
                      VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F11 = 0x7A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D;

inline constexpr UINT SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3,
                      SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9;
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

// Size comes before position and height before width, so a positional initialiser has to run cy,
// cx, y, x.
struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed, although the WS_ constants are DWORD: a style with WS_POPUP is negative here. Test
  // bits with &, not by comparing magnitudes.
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Control messages that code sends by number.
inline constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_CLICK = 0x00F5, CB_GETCURSEL = 0x0147,
                      CB_SETCURSEL = 0x014E, LB_GETCURSEL = 0x0188, LB_SETCURSEL = 0x0186;

// Command and notification codes.
inline constexpr UINT BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;
inline constexpr UINT EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
                      EN_MAXTEXT = 0x0501;
inline constexpr UINT CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
                      CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
// Codes are unique only within one kind of control: 4 is LBN_SETFOCUS here but CBN_KILLFOCUS for a
// combo box. Know the sender before interpreting the code.
inline constexpr UINT LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
inline constexpr UINT STN_CLICKED = 0, STN_DBLCLK = 1;
// Cast because NMHDR::code is unsigned; with a 32-bit UINT, NM_CLICK is 0xFFFFFFFE. Keep the code
// in a UINT, since widening it to a 64-bit signed type gives a large positive number, not -2.
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2), NM_DBLCLK = static_cast<UINT>(-3),
                      NM_RETURN = static_cast<UINT>(-4), NM_RCLICK = static_cast<UINT>(-5),
                      NM_SETFOCUS = static_cast<UINT>(-7), NM_KILLFOCUS = static_cast<UINT>(-8);
inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551), TCN_SELCHANGING = static_cast<UINT>(-552);
inline constexpr UINT TVN_SELCHANGINGW = static_cast<UINT>(-450), TVN_SELCHANGEDW = static_cast<UINT>(-451),
                      TVN_ITEMEXPANDEDW = static_cast<UINT>(-455);
// Plain aliases, so a switch cannot have a case for both the suffixed and the unsuffixed name.
inline constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGW, TVN_SELCHANGED = TVN_SELCHANGEDW,
                      TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDW;
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101), LVN_COLUMNCLICK = static_cast<UINT>(-108);

// Scroll codes of WM_HSCROLL/WM_VSCROLL (sliders and up-down controls report through them).
inline constexpr UINT SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                      SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
// Number for number the same as the SB_ codes, so a scroll handler may test either set, but not
// both names in one switch.
inline constexpr UINT TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                      TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

// Dialog results and standard control ids.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDCLOSE = 8,
                     IDHELP = 9, IDC_STATIC = -1;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                       WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                       WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
                       WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                       WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                       WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                       WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000, WS_OVERLAPPEDWINDOW = 0x00CF0000;
// These belong in the extended style word only. In the ordinary one the same bits mean something
// else: WS_EX_NOACTIVATE equals WS_DISABLED, and WS_EX_CONTROLPARENT equals WS_TABSTOP.
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200, WS_EX_STATICEDGE = 0x00020000, WS_EX_TRANSPARENT = 0x00000020,
                       WS_EX_CONTROLPARENT = 0x00010000, WS_EX_NOACTIVATE = 0x08000000;
inline constexpr DWORD DS_MODALFRAME = 0x80, DS_SETFONT = 0x40, DS_CONTROL = 0x0400, DS_CENTER = 0x0800;

// Button styles (low four bits are the type).
inline constexpr DWORD BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3,
                       BS_RADIOBUTTON = 4, BS_3STATE = 5, BS_AUTO3STATE = 6, BS_GROUPBOX = 7, BS_AUTORADIOBUTTON = 9,
                       BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20, BS_ICON = 0x40, BS_BITMAP = 0x80,
                       BS_PUSHLIKE = 0x1000, BS_MULTILINE = 0x2000, BS_FLAT = 0x8000;
// Compare with BST_CHECKED; a plain nonzero test would also accept BST_INDETERMINATE.
inline constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2;

// Edit styles.
inline constexpr DWORD ES_LEFT = 0, ES_CENTER = 1, ES_RIGHT = 2, ES_MULTILINE = 4, ES_UPPERCASE = 8, ES_PASSWORD = 0x20,
                       ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000,
                       ES_NUMBER = 0x2000;

// Static styles (low five bits are the type).
inline constexpr DWORD SS_LEFT = 0, SS_CENTER = 1, SS_RIGHT = 2, SS_ICON = 3, SS_BLACKRECT = 4, SS_BLACKFRAME = 7,
                       SS_LEFTNOWORDWRAP = 0xC, SS_BITMAP = 0xE, SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11,
                       SS_ETCHEDFRAME = 0x12, SS_TYPEMASK = 0x1F, SS_REALSIZECONTROL = 0x40, SS_NOPREFIX = 0x80,
                       SS_NOTIFY = 0x100, SS_CENTERIMAGE = 0x200, SS_SUNKEN = 0x1000;

// Combo box and list box styles.
inline constexpr DWORD CBS_SIMPLE = 1, CBS_DROPDOWN = 2, CBS_DROPDOWNLIST = 3, CBS_OWNERDRAWFIXED = 0x10,
                       CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200;
// Similar names do not share bits with the combo box set: LBS_SORT is 2, which in a combo box
// style is CBS_DROPDOWN, while CBS_SORT is 0x100.
inline constexpr DWORD LBS_NOTIFY = 1, LBS_SORT = 2, LBS_MULTIPLESEL = 8, LBS_OWNERDRAWFIXED = 0x10,
                       LBS_OWNERDRAWVARIABLE = 0x20, LBS_HASSTRINGS = 0x40, LBS_EXTENDEDSEL = 0x800,
                       LBS_NOINTEGRALHEIGHT = 0x100;

// Trackbar, up-down and progress styles.
inline constexpr DWORD TBS_AUTOTICKS = 1, TBS_VERT = 2, TBS_HORZ = 0, TBS_NOTICKS = 0x10, TBS_BOTH = 8, TBS_TOP = 4,
                       TBS_LEFT = 4;
// Horizontal is the set bit here and vertical its absence, the other way round from the trackbar,
// where TBS_VERT is the bit and TBS_HORZ is 0.
inline constexpr DWORD UDS_WRAP = 1, UDS_SETBUDDYINT = 2, UDS_ALIGNRIGHT = 4, UDS_ALIGNLEFT = 8, UDS_AUTOBUDDY = 0x10,
                       UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80;
inline constexpr DWORD PBS_SMOOTH = 1, PBS_VERTICAL = 4;

// Result codes of list, combo and list box operations.
inline constexpr int CB_ERR = -1, LB_ERR = -1, CB_ERRSPACE = -2, LB_ERRSPACE = -2;

// Timers shorter than this run at this period, as on Windows.
inline constexpr UINT USER_TIMER_MINIMUM = 10;
