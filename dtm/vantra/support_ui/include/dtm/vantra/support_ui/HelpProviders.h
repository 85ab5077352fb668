#pragma once
// Context help for the device DTM's windows, on top of the suite's help providers (fdt/ui): the
// help-aware dialog, property page and sheet, the tree control, tree grid and grid keyed by their items,
// and the controls with the help shortcut menu. F1, the sheet's Help button, the shortcut menu's "Help"
// and the help mode's click all end in one request carrying a 32-bit help id.
#include <string>

#include "dtm/vantra/support_ui/ZubExtEdit.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/grid.h"
#include "platform/ui/help.h"
#include "platform/ui/propsheet.h"

// Controls with the help shortcut menu and the focus news.
class CExtButtonHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CButton> {};
class CExtSliderCtrlHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CSliderCtrl> {};
// The combo box also passes its selection changes on to the parent (which hears of them anyway here).
class CExtComboBoxHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CComboBox> {};
class CExtEditHelpContextMenuProvider : public korvel::fdt::HelpMenuControl<CZubExtEdit> {};

// The help-enabled dialog: control ids in the map, F1, command help, the help mode and clicks on empty
// spots. The base of the device DTM's dialogs, diagnostics and tuning views and file viewers.
class CExtStandaloneResizableDialogHelpProvider : public korvel::fdt::HelpDialog {
 public:
  explicit CExtStandaloneResizableDialogHelpProvider(UINT templateId, CWnd* parent = nullptr)
      : HelpDialog(templateId, parent) {}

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
  LRESULT OnCommandHelp(WPARAM, LPARAM) { return ShowFocusedControlHelp(); }
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam) { return ShowHelpAtPoint(lParam); }
  void OnLButtonDown(UINT, CPoint point) { FocusOnClick(point); }
  void OnRButtonDown(UINT, CPoint point) { FocusOnClick(point); }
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
  void OnControlFocus() override;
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
