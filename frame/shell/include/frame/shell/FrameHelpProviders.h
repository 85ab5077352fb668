#pragma once
// Context help of the frame's own windows, beside the suite's shared help providers (fdt/ui): the bars,
// the icon combo box, the toolbars, the MDI main window and its document tabs. Each turns the help
// messages into one request to the application's help sink: ShowHelp opens the topic, ShowHelpTopic
// refreshes the dynamic help pane.
#include <QMetaObject>
#include <QPointer>
#include <QTabBar>
#include <map>
#include <string>
#include <vector>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/frame.h"
#include "platform/ui/help.h"

inline constexpr UINT ID_CONTEXT_HELP = 57669, ID_DEFAULT_HELP = 57671;

namespace korvel::frame {

// The three-part help id: type in bits 24-31, the low 16 bits of the target in bits 8-23, the low 8 bits
// of the sub-target in bits 0-7.
constexpr DWORD PackItemHelpId(BYTE type, unsigned target, unsigned subTarget) {
  return static_cast<DWORD>(type) << 24 | (target & 0xFFFFu) << 8 | (subTarget & 0xFFu);
}
// Stores the three-part id under `key` (a grid cell, a tree item's key or another object).
inline void SetItemHelpId(CHelpIdDisposer& disposer, DWORD_PTR key, BYTE type, unsigned target, unsigned subTarget) {
  disposer.SetKeyHelpId(key, PackItemHelpId(type, target, subTarget));
}

// F1 as the main window handles it: WM_COMMANDHELP to `start` and then to its parents, until one
// answers non-zero; that answer (0 when none did).
LRESULT SendCommandHelpOutwards(CWnd* start);

// The window's own id to the sink: ShowHelp (help id, empty texts, zero numbers, command 0); 0 when the
// id is 0 or there is no sink.
LRESULT ShowWindowHelp(const CHelpIdDisposer& disposer);

// The help-id mixin of the frame's providers: also the own id of a provider without a window of its own
// (a toolbar, the tab area), which has no help button to carry it.
class FrameHelpIdDisposer : public CHelpIdDisposer {
 public:
  using CHelpIdDisposer::CHelpIdDisposer;
  void SetWindowHelpId(DWORD helpId) { m_dwWindowHelpId = helpId; }
};

}  // namespace korvel::frame

// A bar's window (a docking bar's content, the status bar's container): its help id for F1 and the help
// mode; the dynamic help shows that id when a control in it takes the focus.
class CExtControlBarHelpProvider : public CWnd, public korvel::frame::FrameHelpIdDisposer {
 public:
  CExtControlBarHelpProvider() : FrameHelpIdDisposer(this) {}
  void OnControlFocus() override;
  LRESULT OnCommandHelp(WPARAM, LPARAM) { return korvel::frame::ShowWindowHelp(*this); }
  LRESULT OnHelpHitTest(WPARAM, LPARAM) { return korvel::frame::ShowWindowHelp(*this); }

 protected:
  DECLARE_MESSAGE_MAP()
};
class CExtStatusControlBarHelpProvider : public CExtControlBarHelpProvider {};

// A resizable dialog inside a bar (the status window's container): its help as the stand-alone
// help-aware dialog's (F1, command help, the help mode, clicks on empty spots, the shortcut menu).
class CExtResizableDialogHelpProvider : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CExtResizableDialogHelpProvider(UINT templateId, CWnd* parent = nullptr)
      : CExtStandaloneResizableDialogHelpProvider(templateId, parent) {}
};

// The combo box: F1 and the help mode give the selected item's id (with the product texts of
// GetItemHelpInfo), else the box's own; the help shortcut menu; the parent's dynamic help on focus.
class CExtComboBoxHelpProvider : public korvel::fdt::HelpMenuControl<CComboBox>,
                                 public korvel::frame::FrameHelpIdDisposer {
 public:
  CExtComboBoxHelpProvider() : FrameHelpIdDisposer(this) {}
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Removes the help ids stored under the items' data, then the items.
  void ResetContent();
  // The texts and numbers of a request for an item's data; nothing here.
  virtual void GetItemHelpInfo(DWORD_PTR /*data*/, std::u16string& /*product*/, std::u16string& /*version*/,
                               int& /*number1*/, int& /*number2*/, int& /*number3*/, int& /*number4*/) {}
  LRESULT OnCommandHelp(WPARAM, LPARAM);
  LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam) { return OnCommandHelp(wParam, lParam); }

 protected:
  DECLARE_MESSAGE_MAP()
};

// A toolbar of the main window (the layer's toolbars are the frame's, not windows of their own): in the
// help mode the button under the point gives its command's id, a child control its own, the bar its id.
// The layer's help mode keeps the click that ends it from the button.
class CExtToolControlBarHelpProvider : public korvel::frame::FrameHelpIdDisposer {
 public:
  CExtToolControlBarHelpProvider(CFrameWnd* frame, UINT barId)
      : FrameHelpIdDisposer(nullptr), m_pFrame(frame), m_nBarId(barId) {}
  UINT GetBarId() const { return m_nBarId; }
  // Whether the screen point lies on this toolbar (shown).
  bool Contains(POINT screen) const;
  // The command of the button under the screen point; 0 for none.
  UINT ButtonAt(POINT screen) const;
  // The help of the point as the help mode asks for it; 0 when there is none or no sink.
  LRESULT OnHelpHitTest(POINT screen);

 private:
  CFrameWnd* m_pFrame;
  UINT m_nBarId;
};

// The MDI main window: F1 (ID_HELP) asks the focused window and its parents; Shift+F1 (ID_CONTEXT_HELP)
// starts the help mode, whose clicks on the toolbars reach their providers; WM_HELP is answered as
// handled without anything else (the frame's F1 is ID_HELP).
class CMDIFrameWndHelpProvider : public CMDIFrameWnd, public korvel::frame::FrameHelpIdDisposer {
 public:
  CMDIFrameWndHelpProvider() : FrameHelpIdDisposer(this) {}
  // A toolbar provider to ask in the help mode (not owned).
  void AddToolbarHelpProvider(CExtToolControlBarHelpProvider* provider) { m_Toolbars.push_back(provider); }
  void RemoveToolbarHelpProvider(const CExtToolControlBarHelpProvider* provider);

  void OnHelp();
  void OnContextHelp();
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<CExtToolControlBarHelpProvider*> m_Toolbars;
};

// The document tabs of an MDI main window: a tab whose text has a help id shows it in the dynamic help
// when it is selected or clicked; other tabs show the tab area's own id.
class CExtTabMdiWndHelpProvider : public korvel::frame::FrameHelpIdDisposer {
 public:
  CExtTabMdiWndHelpProvider() : FrameHelpIdDisposer(nullptr) {}
  ~CExtTabMdiWndHelpProvider() override;
  // Follows the tabs of `frame`'s document area; false when it has none.
  bool Attach(CMDIFrameWnd* frame);
  // Stores the id under the tab text; 0 is ignored.
  void SetTabHelpId(const std::u16string& text, DWORD helpId);
  // The id stored under a tab text; 0 for none.
  DWORD GetTabHelpId(const std::u16string& text) const {
    const auto found = m_TabHelpIds.find(text);
    return found == m_TabHelpIds.end() ? 0 : found->second;
  }
  void ShowTabDynamicHelp(int index);
  // The texts, numbers and flag of a tab's request; nothing here.
  virtual void GetTabHelpInfo(int /*index*/, std::u16string& /*product*/, std::u16string& /*version*/, int& /*number1*/,
                              int& /*number2*/, int& /*number3*/, int& /*number4*/, int& /*flag*/) {}
  QTabBar* GetTabBar() const { return m_pTabBar; }

 private:
  std::map<std::u16string, DWORD> m_TabHelpIds;
  // The area's tab bar, which goes while its windows are arranged as windows of their own.
  QPointer<QTabBar> m_pTabBar;
  std::vector<QMetaObject::Connection> m_Connections;
};
