#pragma once
// The window table behind handles: one record per window, owned by the table, removed when the widget
// is destroyed. Records are touched only on the UI thread; the handle set is guarded so that worker
// threads can test and post.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/wnd.h"

class QTimer;
class QPainter;
class QRect;
class QFont;
class QStyleOptionViewItem;

namespace korvel::ui {

enum class WindowKind {
  Generic,
  Dialog,
  Sheet,
  Button,
  Edit,
  Combo,
  ListBox,
  Static,
  Slider,
  Progress,
  UpDown,
  Tab,
  Tree,
  List,
  RichEdit,
  Custom
};

struct WindowRecord {
  HWND handle{};
  QPointer<QWidget> widget;
  WindowKind kind = WindowKind::Generic;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent{};  // logical parent: receives notifications
  CWnd* wnd = nullptr;
  std::unique_ptr<CWnd> permanent;
  std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
  int quiet = 0;  // >0 while the program changes the control: no notifications
  bool destroying = false;
  HWND buddy{};
  // Dialogs and sheets: the id Enter presses when the focus is not on a push button (DM_SETDEFID).
  int defId = 0;
  // The font the window was given (WM_SETFONT), answered by WM_GETFONT; a dialog owns the font of
  // its template and hands it to its controls.
  const CFont* font = nullptr;
  std::shared_ptr<CFont> ownFont;
  // The icons given with CWnd::SetIcon (small, large) and CButton::SetIcon.
  HICON smallIcon = nullptr;
  HICON largeIcon = nullptr;
  HICON buttonIcon = nullptr;
};

// A replaceable hook (the seams the test harness uses): Set gives back the hook it replaces, and a
// call works on a copy, so a hook may replace itself while it runs.
template <class Fn>
class HookSlot {
 public:
  Fn Set(Fn next) {
    Fn old = std::move(fn_);
    fn_ = std::move(next);
    return old;
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  Fn Get() const { return fn_; }

 private:
  Fn fn_;
};

struct WindowRecord;

// Everything the layer keeps for the whole process. Every module (the program and each in-process
// server) carries its own copy of this static library; the one state they all use hangs on the
// application object, which exists once per process, so a handle made in one module is valid in all
// and the test hooks reach dialogs of every module.
struct ProcessState {
  std::mutex handleMutex;  // guards liveHandles and nextHandle, which worker threads read
  std::unordered_set<std::uintptr_t> liveHandles;
  std::uintptr_t nextHandle = 0x10000;
  std::atomic<QObject*> dispatcher{nullptr};  // receives posted messages on the UI thread
  // UI thread only.
  std::unordered_map<std::uintptr_t, std::unique_ptr<WindowRecord>> records;
  int notifyDepth = 0;
  HookSlot<ModalHook> modalHook;
  HookSlot<MessageBoxPresenter> presenter;
  HookSlot<PopupMenuHook> popupHook;
  HookSlot<FileDialogHook> fileHook;
  std::map<std::u16string, ControlFactory> factories;
  // Registered window classes by upper-case name (their record's name points into the key).
  std::map<std::u16string, WNDCLASS> windowClasses;
  HWND capture{};  // the window that has the mouse capture
  // The modal windows whose loops run, outermost first, and whether every modal window is cancelled.
  std::vector<HWND> modalWindows;
  bool cancelModals = false;
};
// Numbers for registered names (window messages, clipboard formats), 0xC000-0xFFFF. The number comes from
// the name itself (case-insensitive), so every module gives a name the same number even before the
// application object exists; names that meet on one number move to the next free one.
class NameRegistry {
 public:
  UINT Register(std::u16string_view name);
  // The name in upper case, as every module spells it; empty for a number never registered here.
  std::u16string NameOf(UINT number) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::u16string, UINT> byName_;
  std::map<UINT, std::u16string> byNumber_;
};

// The process's state; null while no application object (and so no window) exists.
ProcessState* State();
// The state, made on first use (UI thread; creates the application object when there is none).
ProcessState& EnsureState();

// The widget a window's child windows go into: the window's own widget, or the content widget it named
// (a scroll view's content, which scrolls under its client area).
QWidget* ChildHost(const CWnd* parent);
void SetChildHost(QWidget* window, QWidget* host);

// UI-thread lookups.
WindowRecord* Record(HWND hWnd);
WindowRecord* RecordOf(const QWidget* widget);
HWND HandleOf(const QWidget* widget);
// Registers a widget as a window; the record dies with the widget.
WindowRecord* RegisterWindow(QWidget* widget, WindowKind kind, int id, DWORD style, DWORD exStyle, HWND parent);
// Every record whose widget is `root` or lies inside it, parents first.
std::vector<WindowRecord*> RecordsUnder(QWidget* root);

// Delivers a message to the window's object (or its permanent object); 0 for an invalid handle.
LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Notifications from a control to its logical parent, unless the program is changing the control.
void NotifyCommand(WindowRecord* control, UINT code);
LRESULT NotifyParent(WindowRecord* control, NMHDR* header);
void NotifyScroll(WindowRecord* control, UINT scrollCode, int pos);

// Suppresses notifications while the program changes a control.
class Quiet {
 public:
  explicit Quiet(WindowRecord* r) : r_(r) {
    if (r_) ++r_->quiet;
  }
  ~Quiet() {
    if (r_) --r_->quiet;
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  WindowRecord* r_;
};

// Creates the control for a class name of a dialog template (predefined or registered); the widget is
// registered with the logical parent. Null for an unknown class.
WindowRecord* CreateControl(const std::u16string& className, const std::u16string& text, int id, DWORD style,
                            DWORD exStyle, QWidget* qtParent, HWND logicalParent);
WindowRecord* CreateTreeControl(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner);
WindowRecord* CreateListControl(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner);
// The object class that fits a control kind (FromHandle's permanent objects).
std::unique_ptr<CWnd> MakeWrapper(WindowKind kind);
// Default processing of the control messages that code sends by number.
bool ControlDefProc(WindowRecord* r, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// What a tree control does of its own with its double-click and Enter (the parent's NM_DBLCLK and NM_RETURN,
// the double-clicked item opened or closed); false for any other message or window.
bool TreeDefaultProc(WindowRecord* r, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Text of windows (controls keep it in the Qt widget).
std::u16string WindowText(WindowRecord* r);
void SetWindowTextOf(WindowRecord* r, const std::u16string& text);

QString ToQ(std::u16string_view s);
std::u16string FromQ(const QString& s);

// Rows of report lists and grids: the font's line plus the platform's padding, enough for a check box or
// small icon; grid lines (when asked) along each cell's bottom and right edge.
int ListRowHeight(const QFont& font);
// The row height for a view's item: larger icons than the standard small ones make the row taller.
int ListRowHeight(const QStyleOptionViewItem& option);
void DrawGridLines(QPainter* painter, const QRect& cell);

// A combo box's open list as high as the template says (the height below the closed box).
void SetComboListHeight(WindowRecord* combo, int listHeight);

// Asks the parent for the colours and font of a control (WM_CTLCOLOR) and applies them.
void ApplyParentColors(HWND control);

// Creates a control window for a control object's Create (attached to `self`, placed at `rect`).
BOOL CreateControlWindow(CWnd* self, const char16_t* className, LPCWSTR text, DWORD style, const RECT& rect,
                         CWnd* parent, UINT id);

// Runs the test harness's hook for a modal dialog that is now shown.
void RunModalHook(CWnd& dialog);

// The dialog-unit conversion of templates (fixed base units 6 x 13, rounded like MulDiv).
int DluToPixelsX(int x);
int DluToPixelsY(int y);

}  // namespace korvel::ui
