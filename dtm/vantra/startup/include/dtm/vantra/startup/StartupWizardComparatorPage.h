#pragma once
// The wizard's comparator page: a digital output that switches on the speed (key 2) or the current (key 4)
// lying above a limit, within a range or below a limit. The page sets the comparison mode, the output's
// polarity, the direction of rotation or the sign the limits hold for, and the limits themselves. It takes
// part only while some pin carries the key on its output side; the last such pin of the list is the one
// shown.
#include <string>

#include "dtm/vantra/startup/StartupWizardPage.h"

namespace korvel::dtm_vantra {

class CStartupWizardSpeedCurrentComparator : public CStartupWizardPage {
 public:
  explicit CStartupWizardSpeedCurrentComparator(bool embedded = false);
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  void OnCancel() override;
  bool Validate(bool report) override;
  bool Initialize(bool refill) override;

  CDigitalInputOutput* GetSelectedIo() const { return m_pSelected; }
  CComboBox& Mode() { return m_Mode; }
  CComboBox& Polarity() { return m_Polarity; }
  CComboBox& Direction() { return m_Direction; }
  CStartupWizardEdit& FirstValue() { return m_First; }
  CStartupWizardEdit& SecondValue() { return m_Second; }

 protected:
  BYTE HelpTopic() const override { return m_nKey == 4 ? 36 : m_nKey == 2 ? 20 : 0; }
  void OnModeChanged();
  // A limit the user finished typing, written when the fields it is made of hold valid values.
  LRESULT OnValueCommit(WPARAM, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void InitializeControls();
  void Show(int id, bool show);
  // The limit `target` (X/1, X/2 or X/3) from the fields of the selected mode; false when the mode does
  // not write it or a field it is made of is invalid.
  bool WriteLimit(CParameterEntry* target);
  // Member 0 (the mode) or 1 (the both-directions flag) of the configuration; 0 without one.
  std::int64_t ConfigurationMember(const std::u16string& member) const;

  CDigitalInputOutput* m_pSelected = nullptr;
  int m_nKey = 0;
  std::u16string m_sSideLabel;
  std::u16string m_sFunctionText;
  CExtComboBoxHelpContextMenuProvider m_Mode;
  CExtComboBoxHelpContextMenuProvider m_Polarity;
  CExtComboBoxHelpContextMenuProvider m_Direction;
  CStartupWizardEdit m_First;
  CStartupWizardEdit m_Second;
  // X/4 (configuration), X/1 (lower limit), X/2 (limit above which, upper limit), X/3 (limit below which).
  CParameterEntry* m_pConfiguration = nullptr;
  CParameterEntry* m_pLower = nullptr;
  CParameterEntry* m_pUpper = nullptr;
  CParameterEntry* m_pBelow = nullptr;
  std::u16string m_sModeMember;
  std::u16string m_sBothMember;
};

}  // namespace korvel::dtm_vantra
