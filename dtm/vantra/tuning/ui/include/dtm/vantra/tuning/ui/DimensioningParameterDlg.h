#pragma once
// The dimensioning parameter dialog of an expert column: the regulator's calculated parameters (at most seven
// rows) with their values and units; "Dimension Manually" puts the regulator into manual dimensioning and lets
// the user edit the values, OK writes them to the controller (stopping at the first failure), Cancel gives
// the values and the state from before back without writing anything.
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "dtm/vantra/support_ui/GuiParameter.h"
#include "dtm/vantra/support_ui/HelpProviders.h"

class CParameterEntry;

namespace korvel::tuning {

class CExpertRegulator;
class CRegulationTuningSheet;

class CDimensioningParameterDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  // The rows' controls: label and edit.
  static constexpr std::array<std::pair<int, int>, 7> kRows = {
      {{430, 438}, {431, 439}, {434, 440}, {435, 441}, {436, 442}, {437, 443}, {432, 445}}};

  CDimensioningParameterDlg();
  ~CDimensioningParameterDlg() override;
  void SetContext(CExpertRegulator* column, CRegulationTuningSheet* sheet);
  BOOL OnInitDialog() override;
  bool IsManual() const { return m_nManual != 0; }

 protected:
  void OnShown();
  void OnDimensionManually();
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  void EnableRows();

  CExpertRegulator* m_pColumn = nullptr;
  CRegulationTuningSheet* m_pSheet = nullptr;
  std::int32_t m_nManual = 0;
  std::int32_t m_nSavedState = -1;
  std::map<std::int32_t, std::unique_ptr<CParameterEntry>> m_Backup;
  std::array<CGuiParameterEdit, 7> m_Rows;
  std::array<CExtEditHelpContextMenuProvider, 7> m_Edits;
  bool m_bShortened = false;
};

}  // namespace korvel::tuning
