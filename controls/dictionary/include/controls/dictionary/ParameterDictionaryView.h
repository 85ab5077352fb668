#pragma once
// The window of the parameter dictionary control: the header band with the controller state, the filter
// combo with its label, and the tree grid of the controller's parameters (index, subindex, name, type,
// access, live value). The view keeps its own copy of the DTM's dictionary, decides which rows are shown
// (filter and user level), and rotates the periodic reading over the visible rows with the control's
// update thread: the thread takes the requested entry and hands back the result under the view's lock,
// and posts WM_PARAMETER_VALUE_UPDATED; the grid is written only here, in the user-interface thread.
#include <atomic>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "controls/dictionary/ParameterEntryHelper.h"
#include "controls/framework/ControlShell.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/views.h"

class CParameterDictionaryControlImpl;
class CParameterDictionaryView;

// Messages private to the view's window class.
inline constexpr UINT WM_CONTROL_STATE_CHANGED = WM_USER + 59;    // 1083
inline constexpr UINT WM_PARAMETER_VALUE_UPDATED = WM_USER + 80;  // 1104

// The grid of parameters. Its columns follow the role: "developer" gives Index, SubIndex, Name, Type,
// Access, Value and the marker; every other role Name, Index and SubIndex (zero wide), Access, Value and
// the marker.
class CParameterListCtrl : public CExtTreeGridWndHelpProvider {
 public:
  explicit CParameterListCtrl(CParameterDictionaryView* owner);

  void SetUserRole(const std::u16string& role) { m_sRole = role; }
  bool IsDeveloperLayout() const;
  // Builds the columns of the layout for the grid's present width.
  void BuildColumns(bool showActiveUpdate);
  // Sets the widths again for the grid's present width.
  void ResizeColumns(bool showActiveUpdate);
  int GetIndexColumn() const { return IsDeveloperLayout() ? 0 : 1; }
  int GetSubIndexColumn() const { return IsDeveloperLayout() ? 1 : 2; }
  int GetNameColumn() const { return IsDeveloperLayout() ? 2 : 0; }
  int GetTypeColumn() const { return IsDeveloperLayout() ? 3 : -1; }
  int GetAccessColumn() const { return IsDeveloperLayout() ? 4 : 3; }
  int GetValueColumn() const { return IsDeveloperLayout() ? 5 : 4; }
  int GetMarkerColumn() const { return IsDeveloperLayout() ? 6 : 5; }
  bool IsSortable(int column) const;

  // Rows of an entry; a group row of a structured entry.
  HGRIDROW AddParameterRow(HGRIDROW parent, const CParameterEntry& entry);
  HGRIDROW AddGroupRow(const CParameterEntryBase& entry);
  // The row's index and subindex read back from its texts; false for a group row (no subindex).
  bool GetRowObject(HGRIDROW row, WORD& index, BYTE& subIndex) const;

  // Sorting: a click on a sortable header sorts by it (again: the other direction).
  void SortColumn(int column, bool ascending);
  int GetSortColumn() const { return m_nSortColumn; }
  bool IsSortAscending() const { return m_bSortAscending; }

  // Every row goes, with its help id.
  void ClearRows();

  void OnSize(UINT type, int cx, int cy);
  // The menu is the view's: a right click on the grid goes to it; Enter edits the selected row.
  void OnContextMenu(CWnd* wnd, CPoint point);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CParameterDictionaryView* m_pOwner;
  std::u16string m_sRole = u"operator";
  int m_nSortColumn = 0;
  bool m_bSortAscending = true;
  CImageList m_Images;
};

class CParameterDictionaryView : public CDtmControlView {
 public:
  CParameterDictionaryView();
  ~CParameterDictionaryView() override;

  CParameterDictionaryControlImpl* GetControl() const;
  CParameterListCtrl& GetList() { return m_List; }
  // The filter combo (control 113 of the dialog); null before the window exists.
  CComboBox* GetCombo();
  std::u16string GetComboText();
  CStatic& GetHeader() { return m_Header; }
  CParameterDictionary& GetDictionary() { return m_Dictionary; }

  BOOL OnInitDialog() override;
  // The control and the view know each other: the grid is filled and the repaint timer runs.
  void InitView() override;

  // The DTM's dictionary image (the class library's archive form); false, with the grid as it was, when it
  // does not load.
  bool LoadDictionary(const std::vector<BYTE>& image);
  // Every name in order, then "All Parameters"; the item equal to `selected` is selected (an empty name
  // selects "All Parameters"); then the grid is reloaded.
  bool FillFilterCombo(const std::vector<std::u16string>& names, const std::u16string& selected);
  // Stores role and level; when forced or either changed, the columns are rebuilt (and, unless forced, the
  // grid reloaded).
  void SetRoleAndLevel(const std::u16string& role, const std::u16string& level, bool force);
  const std::u16string& GetUserRole() const { return m_sRole; }
  const std::u16string& GetUserLevel() const { return m_sLevel; }
  bool ReloadGrid();

  // The header state the control computed (any thread); shown on WM_CONTROL_STATE_CHANGED.
  void SetNewHeaderState(int state) { m_nNewHeaderState.store(state); }
  int GetShownHeaderState() const { return m_nShownHeaderState; }
  std::u16string GetHeaderStateText() const;

  // "Show Active Update": the marker column is 10 pixels wide while it is on.
  void SetShowActiveUpdate(bool show);
  bool GetShowActiveUpdate() const { return m_bShowActiveUpdate; }

  // The update thread's side: the requested entry (the request flag cleared) and the result.
  void TakeRequest(CParameterEntry& entry);
  void HandResult(const CParameterEntry& entry, bool failed);

  // The rotation, for the user-interface thread.
  HGRIDROW GetCurrentRow();
  void SetCurrentRow(HGRIDROW row);
  // The entry of a row (null for a group row or an unknown object).
  CParameterEntry* EntryOfRow(HGRIDROW row);
  // Whether an entry is shown at a user level: an entry that names no level is shown at every one.
  static bool IsForLevel(const CParameterEntry& entry, const std::u16string& level);
  // The value text of an entry ("<value> <unit>"); empty for a Domain.
  static std::u16string ValueText(CParameterEntry& entry);

  // The operations on single rows.
  CParameterEntryListCtrlHelper& GetHelper() { return m_Helper; }
  // What the context menu offers at a point of the screen: kind 0 (no data row), 1 (a group row) or 2 (a
  // parameter row), with the row and its entry; the row is focused.
  int HitTestMenu(CPoint screen, HGRIDROW& row, CParameterEntry*& entry);
  // Builds the menu for the point, shows it and runs the chosen command.
  void ShowContextMenu(CPoint screen);
  // A command of the menu on the row (null and -1 when none); false when it did nothing or failed.
  bool RunMenuCommand(UINT command, CParameterEntry* entry, HGRIDROW row);
  // Every row's entry read without messages and without files; true only when each read succeeded.
  bool ReadAllValues();
  // Expands or collapses every group row.
  void ExpandAll(bool expand);
  // The recorded data with this dictionary into a file the user chooses, through the DTM.
  bool ExportRecordedData();
  // Whether the menu offers the export for this entry: 0x501C/0, for the role "developer".
  bool OffersExport(const CParameterEntry* entry) const;

  // The number of WM_PARAMETER_VALUE_UPDATED handled (for the tests' waits).
  int GetHandledUpdates() const { return m_nHandledUpdates; }

  LRESULT OnControlStateChanged(WPARAM, LPARAM);
  LRESULT OnParameterValueUpdated(WPARAM wParam, LPARAM);
  void OnFilterSelected();
  void OnSize(UINT type, int cx, int cy);
  void OnTimer(UINT_PTR id);
  void OnGridNotify(UINT id, NMHDR* header, LRESULT* result);
  void OnGridDoubleClick(UINT id, NMHDR* header, LRESULT* result);
  void OnContextMenu(CWnd* wnd, CPoint point);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void Layout(int cx, int cy);
  void FillRows() KORVEL_REQUIRES(m_lock);
  void ComputeVisibleRange() KORVEL_REQUIRES(m_lock);
  void StartRotation() KORVEL_REQUIRES(m_lock);
  void StepRotation() KORVEL_REQUIRES(m_lock);
  void Request(int shownRow) KORVEL_REQUIRES(m_lock);
  void ShowHeaderState();

  CParameterListCtrl m_List{this};
  CParameterEntryListCtrlHelper m_Helper{*this};
  CStatic m_Header;
  CParameterDictionary m_Dictionary;

  korvel::CRecursiveMutex m_lock;
  bool m_bRequestPending KORVEL_GUARDED_BY(m_lock) = false;
  CParameterEntry m_Requested KORVEL_GUARDED_BY(m_lock);
  CParameterEntry m_Result KORVEL_GUARDED_BY(m_lock);
  bool m_bReadFailed KORVEL_GUARDED_BY(m_lock) = false;
  int m_nFirstVisible KORVEL_GUARDED_BY(m_lock) = 0;
  int m_nLastVisible KORVEL_GUARDED_BY(m_lock) = 0;
  int m_nCurrentRow KORVEL_GUARDED_BY(m_lock) = -1;
  bool m_bHasValueRows KORVEL_GUARDED_BY(m_lock) = false;
  std::vector<HGRIDROW> m_ShownRows KORVEL_GUARDED_BY(m_lock);

  std::u16string m_sRole = u"operator";
  std::u16string m_sLevel;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nShownHeaderState = 7;
  std::atomic<int> m_nNewHeaderState{7};
  bool m_bShowActiveUpdate = true;
  int m_nHandledUpdates = 0;
};
