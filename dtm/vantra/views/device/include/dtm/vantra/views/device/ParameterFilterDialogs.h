#pragma once
// The filter definition dialog (113): the user chooses the parameter filter to use and builds user filters
// from the parameters the user level may see, dragging or adding them from the selection list into the
// definition list; filters are created, renamed, deleted, saved to and loaded from "*.obf" files. Every
// change goes straight into the filter manager and into the dictionary's own filter, which always equals the
// filter shown (there is no cancel). The name dialog (114) asks for a new filter's name and description, or
// a new name for an existing one.
#include <string>
#include <vector>

#include "dtm/vantra/support_ui/ControlAnchors.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/views/device/ParameterListCtrl.h"
#include "platform/ui/controls.h"

class CParameterDictionary;
class CParameterEntry;
class CParameterFilterManager;
class CStructuredParameterEntry;

class CDefineParameterFilterDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  CDefineParameterFilterDlg();

  void SetTitle(const std::u16string& title) { m_sTitle = title; }
  void SetContext(CParameterDictionary* dictionary, CParameterFilterManager* manager, const std::u16string& userRole,
                  const std::u16string& userLevel);
  // The combined index of the filter shown first; 0 without a name or manager.
  void SetSelection(const std::u16string& name);
  // The filter shown last ("All Parameters" without a manager).
  std::u16string GetSelection() const;

  BOOL OnInitDialog() override;

  CParameterListCtrl& GetSelectionList() { return m_SelectionList; }
  CParameterListCtrl& GetDefinitionList() { return m_DefinitionList; }
  bool IsSelectionList(const CParameterListCtrl* list) const { return list == &m_SelectionList; }
  int GetSelectedIndex() const { return m_nSelectedIndex; }

  // The selection list's selected rows into the filter shown (button 320, a double click, a drop); "No item
  // selected." without a selected row. False when any row was not added.
  bool AddSelectedParameters(bool showMessages);
  // The definition list's focused row out of the filter (button 307).
  bool RemoveFocusedRow();

 protected:
  void OnSize(UINT type, int cx, int cy);
  void OnAddParameters() { AddSelectedParameters(true); }
  void OnRemoveParameter() { RemoveFocusedRow(); }
  void OnRemoveAllParameters();
  void OnFilterChanged();
  void OnNew();
  void OnRename();
  void OnDelete();
  void OnDeleteAll();
  void OnSave();
  void OnLoad();
  void OnGridNotify(UINT id, NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  // The filter names in the combined order, then "All Parameters", into `combo` (item 0 selected).
  void FillFilterCombo(CComboBox& combo);
  void FillParameterTree(CParameterListCtrl& list);
  void FillDefinitionList();
  void ApplySelectedFilter(const std::u16string& name);
  void UpdateState();
  // Refills the filter combo and selects `index` (limited to the items), or the item equal to `name`.
  void RefillAndSelect(int index);
  void RefillAndSelect(const std::u16string& name);
  std::u16string CurrentFilterName() const;
  bool AddRowToDefinition(HGRIDROW row, bool showMessages);
  HGRIDROW AddParameterToDefinition(HGRIDROW parent, const CParameterEntry& entry, bool showMessages);
  HGRIDROW AddStructuredToDefinition(const CStructuredParameterEntry& entry, bool showMessages);
  void RemoveDefinitionRow(HGRIDROW row);
  bool Admits(const CParameterEntry& entry) const;

  std::u16string m_sTitle;
  CParameterDictionary* m_pDictionary = nullptr;
  CParameterFilterManager* m_pManager = nullptr;
  std::u16string m_sRole = u"operator";
  std::u16string m_sLevel;
  int m_nSelectedIndex = 0;
  CParameterListCtrl m_SelectionList;
  CParameterListCtrl m_DefinitionList;
  CComboBox m_SourceCombo;
  CComboBox m_FilterCombo;
  CControlAnchors m_Anchors;
};

class CNewParameterFilterNameDlg : public CDialog {
 public:
  CNewParameterFilterNameDlg();

  void SetCaptionAndMode(const std::u16string& caption, bool newMode);
  void SetNameAndManager(const std::u16string& description, const std::u16string& initialName,
                         CParameterFilterManager* manager);
  void GetResult(std::u16string& name, std::u16string& description) const;

  BOOL OnInitDialog() override;
  // Only with a filter manager: a taken or reserved name is refused ("Name already used!") and the dialog
  // stays open.
  void OnOK() override;

 private:
  std::u16string m_sCaption;
  bool m_bNewMode = true;
  CParameterFilterManager* m_pManager = nullptr;
  std::u16string m_sInitialName;
  std::u16string m_sDescription;
  std::u16string m_sName;
};
