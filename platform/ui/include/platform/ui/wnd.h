#pragma once
// CWnd, window handles, message maps and message passing.
//
// A window is a Qt widget with a handle that stays valid in the whole process until the window is
// destroyed (handles are never reused, so a stale handle is simply invalid). The C++ object that
// handles its messages (a CWnd) is attached to the handle; a window may also have no object of its own.
// The logical parent (who receives notifications, what GetParent gives) is kept apart from Qt's parent.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

class QWidget;
class CWnd;
class CDC;
class CScrollBar;
class CCmdUI;

struct GUID;
struct IUnknown;

namespace korvel::ui {

struct WindowAccess;
class COleControlSite;

// One entry of a message map: a message (or WM_COMMAND/WM_NOTIFY with a notification code and a range
// of control ids) and the thunk that calls the handler. The thunk returns false to let the message go
// on to the default processing.
using MessageThunk = bool (*)(CWnd* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
struct MessageMapEntry {
  UINT message;
  UINT code;
  UINT idFirst;
  UINT idLast;
  MessageThunk thunk;
};
struct MessageMap {
  const MessageMap* (*base)();
  const MessageMapEntry* entries;  // ends with an entry whose thunk is null
};

// Command-update notification code (menu and toolbar enabling), matched like a notification of
// WM_COMMAND.
inline constexpr UINT kUpdateCommandUi = 0xFFFFFFFF;

template <class M>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};
template <auto F>
using MemberClass = typename MemberOf<decltype(F)>::Class;

template <auto F>
bool ThunkVoid(CWnd* w, UINT, WPARAM, LPARAM, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)();
  return true;
}
template <auto F>
bool ThunkRange(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(LOWORD(wp));
  return true;
}
template <auto F>
bool ThunkNotify(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT* r) {
  (static_cast<MemberClass<F>*>(w)->*F)(reinterpret_cast<NMHDR*>(lp), r);
  return true;
}
template <auto F>
bool ThunkNotifyRange(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT* r) {
  auto* nm = reinterpret_cast<NMHDR*>(lp);
  (static_cast<MemberClass<F>*>(w)->*F)(static_cast<UINT>(nm->idFrom), nm, r);
  return true;
}
template <auto F>
bool ThunkMessage(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  *r = (static_cast<MemberClass<F>*>(w)->*F)(wp, lp);
  return true;
}
template <auto F>
bool ThunkTimer(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(static_cast<UINT_PTR>(wp));
  return true;
}
template <auto F>
bool ThunkSize(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
  return true;
}
template <auto F>
bool ThunkScroll(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT*);
template <auto F>
bool ThunkUpdateUi(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(reinterpret_cast<CCmdUI*>(lp));
  return true;
}
template <auto F>
bool ThunkCtlColor(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r);
template <auto F>
bool ThunkCreate(CWnd* w, UINT, WPARAM, LPARAM lp, LRESULT* r) {
  *r = (static_cast<MemberClass<F>*>(w)->*F)(reinterpret_cast<LPCREATESTRUCT>(lp));
  return true;
}
inline CPoint PointOf(LPARAM lp) {
  return CPoint(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))),
                static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))));
}
template <auto F>
bool ThunkMouse(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(static_cast<UINT>(wp), PointOf(lp));
  return true;
}
template <auto F>
bool ThunkWheel(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  *r = (static_cast<MemberClass<F>*>(w)->*F)(LOWORD(wp), static_cast<short>(HIWORD(wp)), PointOf(lp));
  return true;
}
template <auto F>
bool ThunkContextMenu(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT*);
template <auto F>
bool ThunkKey(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(static_cast<UINT>(wp), LOWORD(static_cast<DWORD_PTR>(lp)),
                                        HIWORD(static_cast<DWORD_PTR>(lp)));
  return true;
}
template <auto F>
bool ThunkFocus(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT*);
template <auto F>
bool ThunkDrawItem(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (static_cast<MemberClass<F>*>(w)->*F)(static_cast<int>(wp), reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
  *r = TRUE;
  return true;
}
template <auto F>
bool ThunkMeasureItem(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  (static_cast<MemberClass<F>*>(w)->*F)(static_cast<int>(wp), reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
  *r = TRUE;
  return true;
}

}  // namespace korvel::ui

#define DECLARE_MESSAGE_MAP()                                 \
 protected:                                                   \
  static const ::korvel::ui::MessageMap* GetThisMessageMap(); \
  const ::korvel::ui::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                    \
  const ::korvel::ui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const ::korvel::ui::MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                                  \
    using TheBaseClass = baseClass;                                                               \
    static const ::korvel::ui::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                               \
  { 0, 0, 0, 0, nullptr }                                                               \
  }                                                                                     \
  ;                                                                                     \
  static const ::korvel::ui::MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                                          \
  }

#define KORVEL_MAP_ENTRY(msg, code, id1, id2, thunk) \
  {msg, static_cast<UINT>(code), static_cast<UINT>(id1), static_cast<UINT>(id2), thunk},

#define ON_COMMAND(id, fn) KORVEL_MAP_ENTRY(WM_COMMAND, 0, id, id, ::korvel::ui::ThunkVoid<fn>)
#define ON_COMMAND_RANGE(id1, id2, fn) KORVEL_MAP_ENTRY(WM_COMMAND, 0, id1, id2, ::korvel::ui::ThunkRange<fn>)
#define ON_CONTROL(code, id, fn) KORVEL_MAP_ENTRY(WM_COMMAND, code, id, id, ::korvel::ui::ThunkVoid<fn>)
#define ON_CONTROL_RANGE(code, id1, id2, fn) KORVEL_MAP_ENTRY(WM_COMMAND, code, id1, id2, ::korvel::ui::ThunkRange<fn>)
#define ON_UPDATE_COMMAND_UI(id, fn) \
  KORVEL_MAP_ENTRY(WM_COMMAND, ::korvel::ui::kUpdateCommandUi, id, id, ::korvel::ui::ThunkUpdateUi<fn>)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
// A control's own handler of a notification it sends its parent: the control's map answers it first (the
// parent's handlers of that notification then do not run).
#define WM_REFLECT_BASE 0xBC00
#define ON_CONTROL_REFLECT(code, fn) \
  KORVEL_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, ::korvel::ui::ThunkVoid<fn>)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_NOTIFY(code, id, fn) KORVEL_MAP_ENTRY(WM_NOTIFY, code, id, id, ::korvel::ui::ThunkNotify<fn>)
#define ON_NOTIFY_RANGE(code, id1, id2, fn) \
  KORVEL_MAP_ENTRY(WM_NOTIFY, code, id1, id2, ::korvel::ui::ThunkNotifyRange<fn>)
#define ON_MESSAGE(msg, fn) KORVEL_MAP_ENTRY(msg, 0, 0, 0, ::korvel::ui::ThunkMessage<fn>)
#define ON_REGISTERED_MESSAGE(var, fn) KORVEL_MAP_ENTRY(var, 0, 0, 0, ::korvel::ui::ThunkMessage<fn>)
#define ON_WM_TIMER() KORVEL_MAP_ENTRY(WM_TIMER, 0, 0, 0, ::korvel::ui::ThunkTimer<&ThisClass::OnTimer>)
#define ON_WM_DESTROY() KORVEL_MAP_ENTRY(WM_DESTROY, 0, 0, 0, ::korvel::ui::ThunkVoid<&ThisClass::OnDestroy>)
#define ON_WM_CLOSE() KORVEL_MAP_ENTRY(WM_CLOSE, 0, 0, 0, ::korvel::ui::ThunkVoid<&ThisClass::OnClose>)
#define ON_WM_PAINT() KORVEL_MAP_ENTRY(WM_PAINT, 0, 0, 0, ::korvel::ui::ThunkVoid<&ThisClass::OnPaint>)
#define ON_WM_SIZE() KORVEL_MAP_ENTRY(WM_SIZE, 0, 0, 0, ::korvel::ui::ThunkSize<&ThisClass::OnSize>)
#define ON_WM_HSCROLL() KORVEL_MAP_ENTRY(WM_HSCROLL, 0, 0, 0, ::korvel::ui::ThunkScroll<&ThisClass::OnHScroll>)
#define ON_WM_VSCROLL() KORVEL_MAP_ENTRY(WM_VSCROLL, 0, 0, 0, ::korvel::ui::ThunkScroll<&ThisClass::OnVScroll>)
#define ON_WM_CREATE() KORVEL_MAP_ENTRY(WM_CREATE, 0, 0, 0, ::korvel::ui::ThunkCreate<&ThisClass::OnCreate>)
#define ON_WM_LBUTTONDOWN() \
  KORVEL_MAP_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, ::korvel::ui::ThunkMouse<&ThisClass::OnLButtonDown>)
#define ON_WM_LBUTTONUP() KORVEL_MAP_ENTRY(WM_LBUTTONUP, 0, 0, 0, ::korvel::ui::ThunkMouse<&ThisClass::OnLButtonUp>)
#define ON_WM_LBUTTONDBLCLK() \
  KORVEL_MAP_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, ::korvel::ui::ThunkMouse<&ThisClass::OnLButtonDblClk>)
#define ON_WM_RBUTTONDOWN() \
  KORVEL_MAP_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, ::korvel::ui::ThunkMouse<&ThisClass::OnRButtonDown>)
#define ON_WM_RBUTTONUP() KORVEL_MAP_ENTRY(WM_RBUTTONUP, 0, 0, 0, ::korvel::ui::ThunkMouse<&ThisClass::OnRButtonUp>)
#define ON_WM_MOUSEMOVE() KORVEL_MAP_ENTRY(WM_MOUSEMOVE, 0, 0, 0, ::korvel::ui::ThunkMouse<&ThisClass::OnMouseMove>)
#define ON_WM_MOUSEWHEEL() KORVEL_MAP_ENTRY(WM_MOUSEWHEEL, 0, 0, 0, ::korvel::ui::ThunkWheel<&ThisClass::OnMouseWheel>)
#define ON_WM_CONTEXTMENU() \
  KORVEL_MAP_ENTRY(WM_CONTEXTMENU, 0, 0, 0, ::korvel::ui::ThunkContextMenu<&ThisClass::OnContextMenu>)
#define ON_WM_KEYDOWN() KORVEL_MAP_ENTRY(WM_KEYDOWN, 0, 0, 0, ::korvel::ui::ThunkKey<&ThisClass::OnKeyDown>)
#define ON_WM_SETFOCUS() KORVEL_MAP_ENTRY(WM_SETFOCUS, 0, 0, 0, ::korvel::ui::ThunkFocus<&ThisClass::OnSetFocus>)
#define ON_WM_KILLFOCUS() KORVEL_MAP_ENTRY(WM_KILLFOCUS, 0, 0, 0, ::korvel::ui::ThunkFocus<&ThisClass::OnKillFocus>)
#define ON_WM_DRAWITEM() KORVEL_MAP_ENTRY(WM_DRAWITEM, 0, 0, 0, ::korvel::ui::ThunkDrawItem<&ThisClass::OnDrawItem>)
#define ON_WM_MEASUREITEM() \
  KORVEL_MAP_ENTRY(WM_MEASUREITEM, 0, 0, 0, ::korvel::ui::ThunkMeasureItem<&ThisClass::OnMeasureItem>)
#define ON_WM_CTLCOLOR() KORVEL_MAP_ENTRY(WM_CTLCOLOR, 0, 0, 0, ::korvel::ui::ThunkCtlColor<&ThisClass::OnCtlColor>)

// Kinds of control a WM_CTLCOLOR asks about (OnCtlColor's third argument).
inline constexpr UINT CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3, CTLCOLOR_DLG = 4, CTLCOLOR_STATIC = 6;

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object attached to a handle; a window without an object of its own gets a permanent one of the
  // class that fits its control kind (so casting GetDlgItem's result to the control class is sound).
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWnd);
  HWND Detach();
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  BOOL SubclassWindow(HWND hWnd) { return Attach(hWnd); }

  // A plain child window (views, panels, custom controls drawn by their owner).
  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  virtual BOOL DestroyWindow();

  // An in-process control of the class `clsid` as a child of `parent` (platform/ui/olecontrol.h): the
  // control makes its window inside `parent` at `rect`; this object then names that window (its messages
  // stay with the control's own window object). DestroyWindow and the destructor end the control.
  BOOL CreateControl(const GUID& clsid, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The control's IUnknown (no reference added); null when this object holds no control.
  IUnknown* GetControlUnknown() const;
  korvel::ui::COleControlSite* GetControlSite() const { return m_pCtrlSite; }

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Looks up WM_COMMAND-style handlers (notification code, or kUpdateCommandUi with a CCmdUI*).
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default();
  bool HasHandler(UINT message) const;
  // True when the message map has an ON_COMMAND (or BN_CLICKED) handler for the command.
  bool HasCommandHandler(UINT id) const;

  // Tree of windows.
  CWnd* GetParent() const;
  CWnd* GetOwner() const { return GetParent(); }
  CWnd* SetParent(CWnd* newParent);
  CWnd* GetDlgItem(int id) const;
  // The first window with the id at any depth below this one (children before their children's children
  // as the records list them); null when none.
  CWnd* GetDescendantWindow(int id) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT cmd) const;
  CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;
  BOOL IsChild(const CWnd* wnd) const;

  // State.
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void SetWindowText(LPCWSTR text);
  // The window's icons (WM_SETICON): the small one (`bigIcon` FALSE) and the large one, both shown as the
  // top-level window's icon; the answer is the icon of that kind it replaces. A null icon removes it.
  HICON SetIcon(HICON icon, BOOL bigIcon);
  HICON GetIcon(BOOL bigIcon) const;
  void SetWindowText(const std::u16string& text) { SetWindowText(text.c_str()); }
  int GetWindowText(LPWSTR buffer, int maxCount) const;
  std::u16string GetWindowText() const;
  void GetWindowText(std::u16string& text) const { text = GetWindowText(); }
  int GetWindowTextLength() const;
  void SetDlgItemText(int id, LPCWSTR text);
  std::u16string GetDlgItemText(int id) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  int GetCheckedRadioButton(int firstId, int lastId) const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

  // Geometry (screen coordinates for window rectangles, as on Windows).
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  // The window's rectangle when neither minimised nor maximised (what placement saving stores).
  BOOL GetNormalPosition(LPRECT rect) const;

  // Mouse capture: the window gets the mouse until ReleaseCapture, wherever the pointer goes. Answers the
  // window that had it (null for none); the window losing it gets WM_CAPTURECHANGED. A window that is
  // destroyed gives the capture up.
  CWnd* SetCapture();
  static CWnd* GetCapture();

  // Painting.
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  void RedrawWindow();
  // The redraw switch (WM_SETREDRAW): while off, the window does not repaint.
  void SetRedraw(BOOL redraw = TRUE);
  // Clips the window to a region in its own coordinates; null gives the whole window back.
  int SetWindowRgn(const class CRgn* region, BOOL redraw);
  // Placement as the profile keeps it: the normal rectangle and whether the window is shown
  // minimised, maximised or normal.
  BOOL GetWindowPlacement(struct WINDOWPLACEMENT* placement) const;
  BOOL SetWindowPlacement(const struct WINDOWPLACEMENT* placement);
  // Colour and font a control gets from its parent (what WM_CTLCOLOR chooses on Windows).
  void SetControlColors(COLORREF text, COLORREF background);
  // The window's font (WM_SETFONT); the font object must outlive its use by the window.
  void SetFont(const class CFont* font, BOOL redraw = TRUE);
  // The font last given (WM_GETFONT): a dialog's and its controls' is the template's font; null for
  // the default font.
  class CFont* GetFont() const;

  // Timers (WM_TIMER to this window; at least USER_TIMER_MINIMUM ms).
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
  BOOL KillTimer(UINT_PTR id);
  // The interval in ms the timer runs at (after the minimum is applied); 0 when it does not run.
  UINT GetTimerInterval(UINT_PTR id) const;

  // Tooltip of this window, with an optional title and how long it stays (-1: as long as the text needs).
  void SetToolTip(const std::u16string& text, const std::u16string& title = {}, int durationMs = -1);

  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = 0);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(class CDataExchange* dx);

  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  // A key message offered before it is delivered (a module's key pre-translation, platform/ui/keyhook.h):
  // TRUE when the window did what the message asks, so that it goes no further. The default handles nothing.
  virtual BOOL PreTranslateMessage(MSG* message);
  // Offers `message` to the window it is for and then to each of its parents up to `stop` (included),
  // innermost first: TRUE at the first that handles it. FALSE, offering nothing, when the message's window is
  // neither `stop` nor inside it.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* message);

  // The Qt widget behind the window (null without a window).
  QWidget* GetWidget() const;

  // Handlers that message map macros name; the defaults do the window's default processing.
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void OnClose();
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  int OnCreate(LPCREATESTRUCT create);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  void OnContextMenu(CWnd* wnd, CPoint point);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnSetFocus(CWnd* oldWnd);
  void OnKillFocus(CWnd* newWnd);
  void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);

 protected:
  static const korvel::ui::MessageMap* GetThisMessageMap();
  virtual const korvel::ui::MessageMap* GetMessageMap() const;

 private:
  friend struct korvel::ui::WindowAccess;
  bool DestroyControl();

  korvel::ui::COleControlSite* m_pCtrlSite = nullptr;
  UINT m_currentMessage = 0;
  WPARAM m_currentWParam = 0;
  LPARAM m_currentLParam = 0;
};

// Enabling and checking of a command's menu item or toolbar button (ON_UPDATE_COMMAND_UI).
class CCmdUI {
 public:
  UINT m_nID = 0;
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE) { m_enabled = on != FALSE; }
  virtual void SetCheck(int check = 1) { m_checked = check; }
  virtual void SetText(LPCWSTR text) { m_text = text ? text : u""; }
  bool m_enabled = true;
  int m_checked = 0;
  std::u16string m_text;
};

namespace korvel::ui {
template <auto F>
bool ThunkScroll(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT*) {
  // As in the class library, the control (a slider or up-down as often as a scroll bar) arrives typed as a
  // scroll bar; handlers compare it or cast it back to its own class.
  (static_cast<MemberClass<F>*>(w)->*F)(LOWORD(wp), HIWORD(wp),
                                        reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lp))));
  return true;
}
template <auto F>
bool ThunkContextMenu(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(wp)), PointOf(lp));
  return true;
}
template <auto F>
bool ThunkFocus(CWnd* w, UINT, WPARAM wp, LPARAM, LRESULT*) {
  (static_cast<MemberClass<F>*>(w)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(wp)));
  return true;
}
// The CTLCOLOR_ kind of a control.
UINT CtlColorKind(HWND control);
template <auto F>
bool ThunkCtlColor(CWnd* w, UINT, WPARAM wp, LPARAM lp, LRESULT* r) {
  // wParam carries the CDC*, lParam the control.
  HWND control = reinterpret_cast<HWND>(lp);
  *r = reinterpret_cast<LRESULT>((static_cast<MemberClass<F>*>(w)->*F)(
      reinterpret_cast<CDC*>(wp), CWnd::FromHandle(control), CtlColorKind(control)));
  return true;
}
}  // namespace korvel::ui

// Window classes by name: a child window created with a registered class name (CWnd::Create) is a plain
// window painted and driven by the object attached to it, as a window of the default window procedure. Names
// compare without case; a registration holds for the whole process, and registering a name again changes
// nothing and succeeds. The class's background brush and cursor are kept for GetClassInfo: the window's
// object paints all of it.
inline constexpr UINT CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8;
struct WNDCLASS {
  UINT style;
  void* lpfnWndProc;  // the default window procedure (unused)
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
// FALSE without a record or a name.
BOOL AfxRegisterClass(const WNDCLASS* wndClass);
// TRUE and the registration (its name pointer valid while the process lives) for a registered name.
BOOL GetClassInfo(HINSTANCE instance, LPCWSTR className, WNDCLASS* wndClass);
// Ends the capture (see CWnd::SetCapture); FALSE when no window had it.
BOOL ReleaseCapture();

// Process-wide handle functions; PostMessage may be called from any thread.
BOOL IsWindow(HWND hWnd);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// A message sent to a window from another thread, as SendMessage sends it, that the sender may withdraw as long
// as the window's thread has not taken it up: a withdrawn message is dropped unhandled. Made on the window's own
// thread, the message is handled at once.
class CWithdrawableSend {
 public:
  // Queues the message.
  CWithdrawableSend(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  ~CWithdrawableSend();
  CWithdrawableSend(const CWithdrawableSend&) = delete;
  CWithdrawableSend& operator=(const CWithdrawableSend&) = delete;

  // Waits until the message is handled (true, its result in *result when given), or withdrawn, or dropped
  // because it could not be delivered (false).
  bool Wait(LRESULT* result = nullptr);
  // From any thread: withdraws the message unless the window's thread has taken it up, and ends a Wait.
  void Withdraw();

  struct State;

 private:
  std::shared_ptr<State> m_pState;
};
BOOL DestroyWindow(HWND hWnd);
UINT RegisterWindowMessage(LPCWSTR name);
CWnd* AfxGetMainWnd();
