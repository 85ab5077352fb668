#pragma once
// The last page of the startup wizard: the main results of the commissioning (operation mode, motor type,
// sensors, the set value's source and the two main digital input functions), the wiring overview, the two
// program-start options, and Finish: the digital inputs checked, the options stored, the registered entries
// written in index order, the masks of the new configuration written, the parameters stored permanently.
// Any failure keeps the page open and reports nothing as finished.
#include <array>

#include "dtm/vantra/startup/StartupWizardPage.h"

namespace korvel::dtm_vantra {

class CStartupWizardSummary : public CStartupWizardPage {
 public:
  static constexpr int kRows = 7;

  explicit CStartupWizardSummary(bool embedded = false);

  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override { return 0; }
  BOOL OnWizardFinish() override;
  // The base's, then the wiring overview button's icon.
  void ReadTitle() override;
  // The rows anew from the working dictionary and inputs/outputs; the rows left over empty.
  void FillSummary();

 protected:
  BYTE HelpTopic() const override { return 3; }
  bool ChangesDictionary() const override { return false; }
  void OnWiringOverview();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadOptions();
  void StoreOptions();
  // The row at the cursor, then the cursor one down; nothing past the last row.
  void FillRow(std::size_t& row, const std::u16string& caption, const std::u16string& value);
  void FillEntryRow(std::size_t& row, std::uint16_t index, std::uint8_t subIndex,
                    const std::u16string& caption = std::u16string());
  // Finish's sequence after the inputs check; its message and result.
  bool WriteConfiguration();

  CInputsOutputs* m_pInputsOutputs = nullptr;
};

}  // namespace korvel::dtm_vantra
