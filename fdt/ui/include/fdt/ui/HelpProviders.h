#pragma once
// Context help for the dialogs and controls of the suite. Every help-aware window carries a
// CHelpIdDisposer: its own help id, a map from the keys of its elements (control ids here; grid rows and
// tree items in the device DTM's windows) to help ids, a hidden help button that takes the focus when the
// user clicks an empty spot, one special control with its own help id and focus window, and the sink that
// shows help. F1, the shortcut menu's "Help" and the help mode's click all end in one request carrying a
// 32-bit help id: a << 24 | b << 16 | c << 8 | d. Every module that builds this in includes
// resources/fdt.rc in its resource script (the menu's text and icon).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/archive/archive.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/help.h"

namespace korvel::fdt {
// The hidden help button's control id, the menu entry's text and its 16 x 16 icon (resources/fdt.rc).
inline constexpr UINT kHelpButtonId = 1066, kHelpTextId = 1082, kHelpIconId = 1077;

// Whether F1 is down with Shift, Ctrl and Alt up (a WM_HELP that asks for help).
bool HelpKeyAlone();
// Where F1 in `window` goes: the child named by the help information's control id when it is help-aware
// itself, else the window.
CWnd* HelpTargetOf(CWnd* window, const HELPINFO* info);
// Runs `onFocus` whenever `window` takes the keyboard focus (after the window's own handling).
void WatchFocus(CWnd* window, std::function<void()> onFocus);
}  // namespace korvel::fdt

constexpr DWORD PackHelpId(BYTE a, BYTE b, BYTE c, BYTE d) {
  return static_cast<DWORD>(a) << 24 | static_cast<DWORD>(b) << 16 | static_cast<DWORD>(c) << 8 | d;
}

// Whoever shows help: the application object in the frame, the device type implementation in a DTM.
class CHelpSinkProvider {
 public:
  // An explicit help request; the result is what the requesting window answers.
  virtual int ShowHelp(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2, int value3,
                       int value4, int value5, int value6) = 0;
  // The topic of what now has the focus or the selection (a help pane that follows the focus).
  virtual int ShowHelpTopic(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2,
                            int value3, int value4, int value5) = 0;
  // The name the dialogs use for the topic update.
  int ShowFocusHelp(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2, int value3,
                    int value4, int value5) {
    return ShowHelpTopic(helpId, std::move(text1), std::move(text2), value1, value2, value3, value4, value5);
  }

 protected:
  ~CHelpSinkProvider() = default;
};

class CButtonHelpContextMenuProvider;

class CHelpIdDisposer {
 public:
  // `window` is the window that carries the disposer (null: none, and the window operations do nothing).
  explicit CHelpIdDisposer(CWnd* window);
  // Deletes the help button and the second focus window and empties the map.
  virtual ~CHelpIdDisposer();
  CHelpIdDisposer(const CHelpIdDisposer&) = delete;
  CHelpIdDisposer& operator=(const CHelpIdDisposer&) = delete;

  // Called when a child control took the focus; nothing here.
  virtual void OnControlFocus() {}
  // The names the device DTM's windows and the frame use for the same hook.
  void OnChildFocus() { OnControlFocus(); }
  void ShowDynamicHelp() { OnControlFocus(); }
  // Lets `child` deliver its help where `parent` delivers its own (the same sink).
  static void AttachToParent(CHelpIdDisposer* child, const CHelpIdDisposer* parent) {
    if (child && parent) child->SetHelpSink(parent->GetHelpSink());
  }

  // Sets the window's own help id and (re)creates the hidden help button; nothing without a window.
  void AttachHelpButton(BYTE a, BYTE b, BYTE c, BYTE d);
  // The one-byte form of the communication DTMs' dialogs: 0x70, 0x01, topic, 0x00.
  void AttachHelpButton(BYTE topic) { AttachHelpButton(0x70, 0x01, topic, 0x00); }
  void AttachHelpButtonId(DWORD helpId);
  DWORD& SetControlHelpId(DWORD_PTR key, BYTE a, BYTE b, BYTE c, BYTE d);
  void SetKeyHelpId(DWORD_PTR key, DWORD helpId);
  bool LookupHelpId(DWORD_PTR key, DWORD& helpId) const;
  void RemoveKeyHelpId(DWORD_PTR key) { m_HelpIds.erase(key); }
  DWORD GetWindowHelpId() const { return m_dwWindowHelpId; }
  // WM_COMMANDHELP to the focused window, and to this window when there is none or it answers 0.
  void SendCommandHelp();
  void SetHelpSink(CHelpSinkProvider* sink) { m_pHelpSink = sink; }
  CHelpSinkProvider* GetHelpSink() const { return m_pHelpSink; }
  CWnd* GetHelpWindow() const { return m_pWindow; }
  CButtonHelpContextMenuProvider* GetHelpButton() const { return m_pHelpButton.get(); }

  // The special control: its help id in the help mode, and the window (owned from now on) that takes the
  // focus when it is clicked.
  void SetSecondRegion(int controlId, DWORD helpId, std::unique_ptr<CWnd> focusWindow);
  CWnd* GetSecondFocusWindow() const { return m_pSecondFocus.get(); }
  // The special help id when the screen point lies inside the special control (edges included), else 0.
  DWORD HelpProviderHitTest(POINT screen) const;
  // A click at a screen point: the second focus window takes the focus inside the special control, the
  // help button elsewhere (each only when it exists).
  void HelpProviderFocusTarget(POINT screen);

 protected:
  // The request of a dialog: the key's id (when `haveKey` and it is mapped), else the window's id, then
  // the sink. 0 when there is no id or no sink.
  LRESULT ResolveAndShow(bool haveKey, DWORD_PTR key);
  // Only the topic: the key's id or the window's id to the sink's topic update.
  void ResolveAndShowTopic(bool haveKey, DWORD_PTR key);
  virtual CHelpSinkProvider* RequestSink() const { return m_pHelpSink; }

  // The message handlers the help-aware dialogs and pages share.
  // WM_HELP: F1 alone sends WM_COMMANDHELP to the control named in the help information when it is
  // help-aware itself, else to the window; true then. Anything else is the default handling's.
  bool RouteHelpInfo(LPARAM lParam);
  // WM_COMMANDHELP: the id of the focused control (the window's own when it has none) to the sink.
  LRESULT ShowFocusedControlHelp();
  // WM_HELPHITTEST with a screen point: the id of the control under it, else of the special control, else
  // the window's own, to the sink.
  LRESULT ShowHelpAtPoint(LPARAM lParam);
  // WM_LBUTTONDOWN and WM_RBUTTONDOWN at a client point: HelpProviderFocusTarget.
  void FocusOnClick(CPoint client);

  CWnd* m_pWindow;
  DWORD m_dwWindowHelpId = 0;
  DWORD m_dwSecondHelpId = 0;
  int m_nSecondControlId = 0;
  struct WindowDeleter {
    void operator()(CWnd* window) const;
  };
  std::unique_ptr<CButtonHelpContextMenuProvider, WindowDeleter> m_pHelpButton;
  std::unique_ptr<CWnd, WindowDeleter> m_pSecondFocus;
  CHelpSinkProvider* m_pHelpSink = nullptr;
  std::unordered_map<DWORD_PTR, DWORD> m_HelpIds;
};

// The help shortcut menu: "Help" with "F1" and the help icon, after the entries of the window's own (none
// unless it adds them). Picking "Help" asks the window it was made for, when that is help-aware, for
// command help.
class CExtHelpContextMenu {
 public:
  explicit CExtHelpContextMenu(CWnd* owner);
  // Shows the menu at a screen point; true when "Help" was picked and the owner asked.
  bool Track(int x, int y);
  // The window's own entries, which the menu shows in front of "Help" (a separator between them); their
  // commands are the window's to carry out.
  CMenu& Entries();
  // Shows the menu at a screen point: the command chosen (ID_HELP once the owner was asked for help), 0 for
  // none.
  UINT TrackCommand(int x, int y);

 private:
  CWnd* m_pOwner;
  CHelpIdDisposer* m_pDisposer;
  CMenu m_Menu;  // its own entries made on first use, "Help" added by the first Track
};

// The shortcut menu of a control: the menu is its parent's, and the control takes the focus first, so
// that "Help" gives the control's id.
void HelpControlOnContextMenu(CWnd* control, CPoint screen);
// The shortcut menu of a help-aware window, owned by the window itself.
void HelpWindowOnContextMenu(CWnd* window, CPoint screen);
// Lets the parent (when help-aware) know whenever `control` takes the focus.
void HelpControlWatchFocus(CWnd* control);

namespace korvel::fdt {
// A control of the class library's kind `Control` with the help shortcut menu and the focus news.
template <class Control>
class HelpMenuControl : public Control {
 public:
  void OnContextMenu(CWnd*, CPoint point) { HelpControlOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override {
    Control::PreSubclassWindow();
    HelpControlWatchFocus(this);
  }
  static const ::korvel::ui::MessageMap* GetThisMessageMap() {
    using ThisClass [[maybe_unused]] = HelpMenuControl;
    static const ::korvel::ui::MessageMapEntry entries[] = {ON_WM_CONTEXTMENU(){0, 0, 0, 0, nullptr}};
    static const ::korvel::ui::MessageMap map{&Control::GetThisMessageMap, entries};
    return &map;
  }
  const ::korvel::ui::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
};
}  // namespace korvel::fdt

// The four controls with the help shortcut menu; each is created by class name.
class CButtonHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CButton>, public CObject {
  KORVEL_DECLARE_SERIAL(CButtonHelpContextMenuProvider)
};
class CEditHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CEdit>, public CObject {
  KORVEL_DECLARE_SERIAL(CEditHelpContextMenuProvider)
};
class CComboBoxHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CComboBox>, public CObject {
  KORVEL_DECLARE_SERIAL(CComboBoxHelpContextMenuProvider)
};
class CRichEditCtrlHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CRichEditCtrl>, public CObject {
  KORVEL_DECLARE_SERIAL(CRichEditCtrlHelpContextMenuProvider)
};

namespace korvel::fdt {
// What the help-aware dialogs share: control ids in the map, command help, the help mode, clicks on empty
// spots and the shortcut menu. F1 (OnHelpInfoMessage) is in the maps of the dialogs that take it.
class HelpDialog : public CDialog, public CHelpIdDisposer {
 public:
  HelpDialog() : CHelpIdDisposer(this) {}
  explicit HelpDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent), CHelpIdDisposer(this) {}

  LRESULT OnHelpInfoMessage(WPARAM, LPARAM lParam) { return RouteHelpInfo(lParam) ? TRUE : Default(); }
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam) { return ShowHelpAtPoint(lParam); }
  LRESULT OnCommandHelp(WPARAM, LPARAM) { return ShowFocusedControlHelp(); }
  void OnLButtonDown(UINT, CPoint point) { FocusOnClick(point); }
  void OnRButtonDown(UINT, CPoint point) { FocusOnClick(point); }
  void OnContextMenu(CWnd*, CPoint point) { HelpWindowOnContextMenu(this, point); }

 protected:
  DECLARE_MESSAGE_MAP()
};
}  // namespace korvel::fdt

// A help-aware dialog of its own: F1 besides what every help-aware dialog does; its initialisation adds
// the system menu to its style.
class CStandaloneDialogHelpProvider : public korvel::fdt::HelpDialog, public CObject {
  KORVEL_DECLARE_SERIAL(CStandaloneDialogHelpProvider)

 public:
  CStandaloneDialogHelpProvider() = default;
  explicit CStandaloneDialogHelpProvider(UINT templateId, CWnd* parent = nullptr) : HelpDialog(templateId, parent) {}
  BOOL OnInitDialog() override;

 protected:
  DECLARE_MESSAGE_MAP()
};

// A help-aware dialog shown inside another window: F1 is left to the windows around it, and a control
// taking the focus updates the help topic with the dialog's id.
class CEmbeddedDialogHelpProvider : public korvel::fdt::HelpDialog, public CObject {
  KORVEL_DECLARE_SERIAL(CEmbeddedDialogHelpProvider)

 public:
  CEmbeddedDialogHelpProvider() = default;
  explicit CEmbeddedDialogHelpProvider(UINT templateId, CWnd* parent = nullptr) : HelpDialog(templateId, parent) {}
  void OnControlFocus() override;
};
