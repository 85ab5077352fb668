#pragma once
// The wizard's page of the enable inputs: how the controller is enabled by its digital inputs (one enable
// input, enable and direction, a clockwise or counter-clockwise enable, or both), which pin serves each and at
// which level, with the wiring of the type chosen. A warning blinks when the first digital input is chosen,
// since that pin also reads a PWM signal. The page serves the wizard and, embedded, the Enable property page.
#include <vector>

#include "dtm/vantra/startup/SetValueViewModels.h"
#include "dtm/vantra/startup/StartupWizardPage.h"
#include "dtm/vantra/support_ui/Pictures.h"

namespace korvel::dtm_vantra {

class CStartupWizardEnable : public CStartupWizardPage, public CDigitalInputViewModel {
 public:
  // The blink of the warning: timer 1 of the page, four ticks.
  static constexpr UINT_PTR kBlinkTimer = 1;
  static constexpr UINT kBlinkPeriod = 165;

  explicit CStartupWizardEnable(bool embedded = false);
  ~CStartupWizardEnable() override;

  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  bool Initialize(bool refill) override;
  // The chosen pins' input functions marked fixed or released.
  bool FixInputs(bool fix) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  // Leaving the page ends the blink.
  BOOL OnKillActive() override;

  // The enable types 0 to 4 as pins may hold them.
  bool GetCandidateValues(std::vector<std::int64_t>& values) override;
  bool GetRowFunctionValues(std::vector<std::int64_t>& values) override;
  // The warning when a row's pin is "DI1": shown, its tooltip set, the blink started.
  void RefreshHints() override;
  bool MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) override;
  // The description's text of the function, or the page's name of it where the description gives only the
  // number.
  std::u16string RowText(std::int64_t value) override;

  CComboBox& TypeCombo() { return m_TypeCombo; }
  CZubExtPicture& Picture() { return m_Picture; }
  // The type the pins of the device hold (0 without one).
  int DetectType() const;
  bool IsBlinking() const { return m_bBlinking; }

 protected:
  BYTE HelpTopic() const override { return 11; }
  void OnTypeChanged();
  void OnFirstInputChanged();
  void OnSecondInputChanged();
  void OnFirstLevelChanged();
  void OnSecondLevelChanged();
  void OnTimer(UINT_PTR id);
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The pins and the function objects bound while a refill is pending.
  void BindEntries();
  // The types offered, the detected one selected, its wiring shown and the rows activated.
  void SelectDetectedType();
  void ShowTypePicture(int type);
  int SelectedType() const;
  void StopBlinking();

  CExtComboBoxHelpContextMenuProvider m_TypeCombo;
  CZubExtPicture m_Picture;
  CStatic m_Warning;
  CParameterEntry* m_pLineSetup = nullptr;
  int m_nBlinks = 0;
  bool m_bBlinking = false;
  bool m_bWarningPrepared = false;
};

}  // namespace korvel::dtm_vantra
