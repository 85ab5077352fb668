#pragma once
// The wizard's pages that choose how the controller learns the rotor position and the speed, and its mode of
// operation. Every choice is a combo of the allowed values the device description gives; what the choice
// needs (a polarity, a pulse number, the analog input of a DC tacho, the variant of a mode) appears below it
// and a picture shows the chosen sensor's signals or the resulting control loop. The pages serve the wizard
// and, embedded, the property pages of the properties view.
#include <memory>
#include <vector>

#include "dtm/vantra/online/ParameterBatch.h"
#include "dtm/vantra/startup/StartupWizardPage.h"
#include "dtm/vantra/support_ui/Pictures.h"

namespace korvel::dtm_vantra {

// A page whose content sits under a prompt: embedded, it drops the wizard's frame (side picture, group box,
// title) and moves its content to the top left of the panel, once.
class CStartupWizardChoicePage : public CStartupWizardPage {
 public:
  using CStartupWizardPage::CStartupWizardPage;
  CZubExtPicture& Picture() { return m_Picture; }
  // The title read, the controls refilled when `refill` (and the page applies), the title placed.
  bool Initialize(bool refill) override;
  // The standard buttons, the snapshot, then the refill when one is pending.
  BOOL OnSetActive() override;

 protected:
  // The controls filled from the working dictionary while a refill is pending.
  virtual void Refill() = 0;
  // Before an activation's refill.
  virtual void BeforeRefill() {}
  // Whether Next may go on: a host, the page applies and its input is valid.
  bool MayGoOn();
  // The binding's control into its entry, the entry registered; nothing for an unbound binding.
  void Commit(CGuiParameter& binding);
  // The frame dropped and the content moved when the page is embedded; the picture control taken over.
  void PrepareControls();
  // `id` on the picture, 0 clears it.
  void ShowPicture(WORD id);

  CZubExtPicture m_Picture;
  CExtComboBoxHelpContextMenuProvider m_TypeCombo;

 private:
};

class CStartupWizardSensorRotor : public CStartupWizardChoicePage {
 public:
  explicit CStartupWizardSensorRotor(bool embedded = false);
  // Applies for an EC motor; else the next page is asked.
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;

 protected:
  BYTE HelpTopic() const override { return 8; }
  void OnTypeChanged();
  void OnPolarityClicked();
  DECLARE_MESSAGE_MAP()

 private:
  void Refill() override;
  void ShowHallPicture();

  CGuiParameterCombo m_Sensor;
  CGuiStructParameterRadio m_HallPolarity;
  CButton m_Radios[2];
};

// An analog input as the functionality batch sees it: its functionality selection.
class CAnalogInputBatchItem : public CParameterBatchItem {
 public:
  explicit CAnalogInputBatchItem(CAnalogInput* input) : m_pInput(input) {}
  CParameterReference* GetSelection() override { return m_pInput->GetParameterReference(); }
  CParameterReference* GetDirection() override { return nullptr; }
  CParameterReference* GetInputSide() override { return nullptr; }
  CParameterReference* GetOutputSide() override { return nullptr; }
  CAnalogInput* Input() const { return m_pInput; }

 private:
  CAnalogInput* m_pInput;
};

class CStartupWizardSensorSpeed : public CStartupWizardChoicePage {
 public:
  explicit CStartupWizardSensorSpeed(bool embedded = false);
  ~CStartupWizardSensorSpeed() override;
  // Applies when the speed sensor offers a choice; else the next page is asked.
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  // The analog input chosen for the DC tacho marked fixed (kept for Back) or released.
  bool FixInputs(bool fix) override;
  bool ValueChanged(CParameterEntry* entry) override;
  const std::vector<CParameterReference*>& FixedInputs() const { return m_FixedInputs; }
  CStartupWizardEdit& PulseEdit() { return m_Edits[0]; }

 protected:
  BYTE HelpTopic() const override { return 9; }
  void BeforeRefill() override { FixInputs(false); }
  std::vector<CGuiParameter*> Bindings() override;
  void OnTypeChanged();
  void OnPolarityClicked();
  void OnTachoInputChanged();
  void OnPulseChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void Refill() override;
  void PrepareTacho();
  // Writes `value` into `reference` with the batch's notifications on.
  void WriteLoud(CParameterReference* reference, std::int64_t value);
  void ReleaseFixedInputs();
  void ShowPolarityPicture(int member, WORD normal, WORD inverted);

  CGuiParameterCombo m_Sensor;
  CGuiAnaInCombo m_TachoInput;
  CGuiStructParameterRadio m_EncoderPolarity;
  CGuiStructParameterRadio m_TachoPolarity;
  CGuiParameterEdit m_Pulses;
  CGuiParameterEdit m_TachoConstant;
  CStartupWizardEdit m_Edits[2];
  CExtComboBoxHelpContextMenuProvider m_InputCombo;
  CButton m_Radios[4];
  int m_nPreviousTachoItem = -1;
  CParameterBatch m_Batch;
  std::vector<std::unique_ptr<CAnalogInputBatchItem>> m_Items;
  std::vector<CParameterBatchItem*> m_ItemList;
  std::vector<CAnalogInput*> m_Candidates;
  std::vector<CParameterReference*> m_FixedInputs;
  CInputsOutputs* m_pInputsOutputs = nullptr;
};

class CStartupWizardOperationMode : public CStartupWizardChoicePage {
 public:
  explicit CStartupWizardOperationMode(bool embedded = false);
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  LRESULT OnWizardNext() override;
  // The entry the variant radios are bound to (null: none).
  CParameterEntry* VariantEntry() const { return m_Variant.GetEntry(); }

 protected:
  BYTE HelpTopic() const override { return 10; }
  void OnModeChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void Refill() override;
  std::int64_t Read(std::uint16_t index, std::uint8_t subIndex) const;
  // The entry set to its first allowed value, when it has any.
  void SetFirstAllowed(std::uint16_t index, std::uint8_t subIndex);
  void BindVariant(std::uint16_t subIndex, bool markDefault);

  CGuiParameterCombo m_Mode;
  CGuiParameterRadio m_Variant;
  CButton m_Radios[2];
};

// The minimal speed and, for a speed sensor of type 4, whether the controller recovers by itself from a
// stalled motor.
class CStartupWizardMinimalSpeed : public CStartupWizardChoicePage {
 public:
  explicit CStartupWizardMinimalSpeed(bool embedded = false);
  // Applies when the minimal speed exists and is supported; with a sensor of type 4 the stall behaviour must
  // be there too.
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  LRESULT OnWizardNext() override;
  // With the stall behaviour: "/" and its name after the template's title.
  void ReadTitle() override;
  bool ValueChanged(CParameterEntry* entry) override;
  CParameterEntry* StallEntry() const { return m_Stall.GetEntry(); }

 protected:
  BYTE HelpTopic() const override { return 35; }
  void BeforeRefill() override;
  std::vector<CGuiParameter*> Bindings() override { return {&m_MinimalSpeed, &m_Stall}; }
  LRESULT OnCommit(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Both bindings show their entries once a refill is pending.
  void Refill() override;
  void ShowEntries();

  CGuiParameterEdit m_MinimalSpeed;
  CGuiStructParameterRadio m_Stall;
  CStartupWizardEdit m_Edit;
  CButton m_Radios[2];
  std::u16string m_sTemplateTitle;
  bool m_bStall = false;
};

}  // namespace korvel::dtm_vantra
