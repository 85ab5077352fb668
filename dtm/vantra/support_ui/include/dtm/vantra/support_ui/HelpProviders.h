#pragma once
// Context help for the device DTM's windows. Every help-aware window carries a CHelpIdDisposer: its own
// help id, a map from the keys of its elements (control ids, grid rows, tree items) to help ids, a hidden
// help button that takes the focus when the user clicks an empty spot, and the sink that shows help.
// F1, the sheet's Help button, the shortcut menu's "Help" and the help mode's click all end in one
// request carrying a 32-bit help id: a << 24 | b << 16 | c << 8 | d.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "dtm/vantra/support_ui/ZubExtEdit.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/grid.h"
#include "platform/ui/help.h"
#include "platform/ui/propsheet.h"

constexpr DWORD PackHelpId(BYTE a, BYTE b, BYTE c, BYTE d) {
  return static_cast<DWORD>(a) << 24 | static_cast<DWORD>(b) << 16 | static_cast<DWORD>(c) << 8 | d;
}

// Whoever shows help: the device type implementation in the device DTM, the application in the frame.
class CHelpSinkProvider {
 public:
  // An explicit help request; the result is what the requesting window answers.
  virtual int ShowHelp(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2, int value3,
                       int value4, int value5, int value6) = 0;
  // The topic of what now has the focus or the selection (a help pane that follows the focus).
  virtual int ShowHelpTopic(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2,
                            int value3, int value4, int value5) = 0;
  // The name other parts use for the topic update.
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
  explicit CHelpIdDisposer(CWnd* window);
  virtual ~CHelpIdDisposer();
  CHelpIdDisposer(const CHelpIdDisposer&) = delete;
  CHelpIdDisposer& operator=(const CHelpIdDisposer&) = delete;

  // Called by a child control that took the focus; only the grid does something with it.
  virtual void OnChildFocus() {}
  // The names other parts use for the same hook.
  void OnControlFocus() { OnChildFocus(); }
  void ShowDynamicHelp() { OnChildFocus(); }
  // Lets `child` deliver its help where `parent` delivers its own (the same sink).
  static void AttachToParent(CHelpIdDisposer* child, const CHelpIdDisposer* parent) {
    if (child && parent) child->SetHelpSink(parent->GetHelpSink());
  }

  // Sets the window's own help id and (re)creates the hidden help button; nothing without a window.
  void AttachHelpButton(BYTE a, BYTE b, BYTE c, BYTE d);
  // The one-byte form of the communication DTM's pages: 0x70, 0x01, topic, 0x00.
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
  CButtonHelpContextMenuProvider* GetHelpButton() const { return m_pHelpButton; }

  // The second hit region (a control, its help id and the window that takes the focus there).
  void SetSecondRegion(int controlId, DWORD helpId, CWnd* focusWindow);
  DWORD HelpProviderHitTest(POINT screen) const;
  void HelpProviderFocusTarget(POINT screen);

 protected:
  // Steps 2 to 4 of a request: the key's id (when `haveKey` and it is mapped), else the window's id,
  // then the sink. 0 when there is no id or no sink.
  LRESULT ResolveAndShow(bool haveKey, DWORD_PTR key);
  // Only the topic: the key's id or the window's id to the sink's topic update.
  void ResolveAndShowTopic(bool haveKey, DWORD_PTR key);
  virtual CHelpSinkProvider* RequestSink() const { return m_pHelpSink; }

  CWnd* m_pWindow;
  DWORD m_dwWindowHelpId = 0;
  std::unordered_map<DWORD_PTR, DWORD> m_HelpIds;
  CButtonHelpContextMenuProvider* m_pHelpButton = nullptr;
  CHelpSinkProvider* m_pHelpSink = nullptr;
  int m_nSecondControlId = 0;
  DWORD m_dwSecondHelpId = 0;
  CWnd* m_pSecondFocus = nullptr;
};

// The help shortcut menu: one item, "Help" (F1). Picking it asks the owner for command help.
class CExtHelpContextMenu {
 public:
  explicit CExtHelpContextMenu(CWnd* owner);
  // Shows the menu at a screen point and runs the request when "Help" is picked; true then.
  bool Track(int x, int y);

 private:
  CWnd* m_pOwner;
  CHelpIdDisposer* m_pDisposer;
};

// The shortcut menu of a control: the control takes the focus first, so that "Help" gives its id.
void HelpControlOnContextMenu(CWnd* control, CPoint screen);
// The shortcut menu of a help-aware window, owned by the window itself.
void HelpWindowOnContextMenu(CWnd* window, CPoint screen);
// Lets the parent (when help-aware) know that `control` took the focus.
void HelpControlWatchFocus(CWnd* control);

// The hidden help button of a help-aware window (id 1066).
class CButtonHelpContextMenuProvider : public CButton {
 public:
  void OnContextMenu(CWnd*, CPoint point) { HelpControlOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override { HelpControlWatchFocus(this); }
  DECLARE_MESSAGE_MAP()
};

// Controls with the help shortcut menu and the focus news.
class CExtButtonHelpContextMenuProvider : public CButton {
 public:
  void OnContextMenu(CWnd*, CPoint point) { HelpControlOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override { HelpControlWatchFocus(this); }
  DECLARE_MESSAGE_MAP()
};

class CExtSliderCtrlHelpContextMenuProvider : public CSliderCtrl {
 public:
  void OnContextMenu(CWnd*, CPoint point) { HelpControlOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override { HelpControlWatchFocus(this); }
  DECLARE_MESSAGE_MAP()
};

// The combo box also passes its selection changes on to the parent (which hears of them anyway here).
class CExtComboBoxHelpContextMenuProvider : public CComboBox {
 public:
  void OnContextMenu(CWnd*, CPoint point) { HelpControlOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override { HelpControlWatchFocus(this); }
  DECLARE_MESSAGE_MAP()
};

class CExtEditHelpContextMenuProvider : public CZubExtEdit {
 public:
  void OnContextMenu(CWnd*, CPoint point) { HelpControlOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override {
    CZubExtEdit::PreSubclassWindow();
    HelpControlWatchFocus(this);
  }
  DECLARE_MESSAGE_MAP()
};

// The help-enabled dialog: control ids in the map, F1, command help, the help mode and clicks on empty
// spots. The base of the device DTM's dialogs, diagnostics and tuning views and file viewers.
class CExtStandaloneResizableDialogHelpProvider : public CDialog, public CHelpIdDisposer {
 public:
  explicit CExtStandaloneResizableDialogHelpProvider(UINT templateId, CWnd* parent = nullptr);

  LRESULT OnHelpInfoMessage(WPARAM, LPARAM lParam);
  LRESULT OnCommandHelp(WPARAM, LPARAM);
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnContextMenu(CWnd*, CPoint point) { HelpWindowOnContextMenu(this, point); }

 protected:
  DECLARE_MESSAGE_MAP()
};

class CExtPropertySheetHelpProvider;

class CExtPropertyPageHelpProvider : public CPropertyPage, public CHelpIdDisposer {
 public:
  explicit CExtPropertyPageHelpProvider(UINT templateId, UINT captionId = 0);

  CSize GetInitialSize() const { return m_InitialSize; }
  void SetInitialSize(int width, int height) { m_InitialSize = CSize(width, height); }
  CSize SetInitialSizeFromRect(int left, int top, int right, int bottom) {
    m_InitialSize = CSize(right - left, bottom - top);
    return m_InitialSize;
  }

  LRESULT OnHelpInfoMessage(WPARAM, LPARAM lParam);
  LRESULT OnCommandHelp(WPARAM, LPARAM);
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnContextMenu(CWnd*, CPoint point) { HelpWindowOnContextMenu(this, point); }

 protected:
  // A page in a help-enabled sheet asks the sheet's sink.
  CHelpSinkProvider* RequestSink() const override;
  CSize m_InitialSize;
  DECLARE_MESSAGE_MAP()
};

class CExtPropertySheetHelpProvider : public CPropertySheet, public CHelpIdDisposer {
 public:
  explicit CExtPropertySheetHelpProvider(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  BOOL OnInitDialog() override;

  void OnHelpCommand();
  LRESULT OnHelpInfoMessage(WPARAM, LPARAM lParam);

 protected:
  DECLARE_MESSAGE_MAP()
};

// The tree control: items keyed by their item data; the selection's topic follows the focus.
class CExtTreeCtrlHelpProvider : public CTreeCtrl, public CHelpIdDisposer {
 public:
  CExtTreeCtrlHelpProvider();
  // Maps `data` to the packed id (when item, data and `a` are all non-zero), then sets the item's data.
  BOOL SetItemDataWithHelpId(HTREEITEM item, DWORD_PTR data, BYTE a, BYTE b, BYTE c, BYTE d);
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data) { return CTreeCtrl::SetItemData(item, data); }
  // Fills the texts and numbers of a request for an item's data; nothing here.
  virtual void GetItemHelpInfo(DWORD_PTR /*data*/, std::u16string& /*text1*/, std::u16string& /*text2*/,
                               int& /*value1*/, int& /*value2*/, int& /*value3*/, int& /*value4*/, int& /*value5*/) {}

  LRESULT OnCommandHelp(WPARAM, LPARAM);
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);
  void OnContextMenu(CWnd*, CPoint point) { HelpWindowOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override;
  // Steps 1 to 4 for `item`, as a request or as a topic update.
  LRESULT ShowItem(HTREEITEM item, bool topic);
  DECLARE_MESSAGE_MAP()
};

// The tree grid (the parameter list): rows keyed by their row handle.
class CExtTreeGridWndHelpProvider : public korvel::ui::GridWnd, public CHelpIdDisposer {
 public:
  CExtTreeGridWndHelpProvider();
  bool SetRowHelpId(int row, DWORD_PTR key, BYTE top, WORD middle, BYTE low);
  bool ClearRowHelpIds();
  // Fills the texts and numbers of a request for `row`; nothing here.
  virtual void GetItemHelpInfo(HGRIDROW /*row*/, std::u16string& /*text1*/, std::u16string& /*text2*/, int& /*value1*/,
                               int& /*value2*/, int& /*value3*/, int& /*value4*/) {}

  LRESULT OnCommandHelp(WPARAM, LPARAM);
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);
  void OnContextMenu(CWnd*, CPoint point) { HelpWindowOnContextMenu(this, point); }

 protected:
  void PreSubclassWindow() override;
  DECLARE_MESSAGE_MAP()
};

// The grid (I/O grids): rows keyed by their row handle; the focus sends the window's topic.
class CExtGridWndHelpProvider : public korvel::ui::GridWnd, public CHelpIdDisposer {
 public:
  CExtGridWndHelpProvider();
  void OnChildFocus() override;
  virtual void ShowHelpContextMenu(HGRIDROW row, int column, int x, int y);
  // Fills the texts and numbers of a request for the cell's user value; nothing here.
  virtual void GetItemHelpInfo(DWORD_PTR /*item*/, std::u16string& /*text1*/, std::u16string& /*text2*/,
                               int& /*value1*/, int& /*value2*/, int& /*value3*/, int& /*value4*/, int& /*value5*/) {}

  LRESULT OnCommandHelp(WPARAM, LPARAM);
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam);
  void OnContextMenu(CWnd*, CPoint point);

 protected:
  void PreSubclassWindow() override;
  DECLARE_MESSAGE_MAP()
};
