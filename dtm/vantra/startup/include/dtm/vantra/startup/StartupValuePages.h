#pragma once
// The wizard's pages that choose where a value of the controller comes from: the set value, the current
// limit and the offset. Each offers the sources its view models can serve (an analog input, a PWM or
// RC-servo pin, two fixed values switched by a pin, a fixed value), shows the chosen one's controls and lets
// its model commit on Next. The pages serve the wizard and, embedded, the property pages of the properties
// view.
#include <memory>
#include <vector>

#include "dtm/vantra/startup/SetValueViewModels.h"
#include "dtm/vantra/startup/StartupWizardPage.h"

namespace korvel::dtm_vantra {

// The family's mechanics: the type combo of the sources, one model per source, the rows of controls the
// models share, validation, the inputs the models fix and release.
class CStartupWizardValuePage : public CStartupWizardPage {
 public:
  CStartupWizardValuePage(UINT templateId, bool embedded, int slotCount);
  ~CStartupWizardValuePage() override;

  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  // In the wizard the models' edits must hold valid values ("Range check error" with `report`).
  bool Validate(bool report) override;
  bool Initialize(bool refill) override;
  // Every model's inputs marked fixed or released.
  bool FixInputs(bool fix) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;

  // The model of a source; null when the source is not offered.
  CInputsOutputsViewModelBase* Model(int slot) const;
  // The source shown (the type combo's item data); -1 before the first fill.
  int SelectedType() const { return m_nSelectedType; }
  CComboBox& TypeCombo() { return m_TypeCombo; }

 protected:
  // The models of the sources still missing, made when the working copies they need are known.
  virtual void CreateModels() = 0;
  // The text of a source in the type combo.
  virtual std::u16string SlotText(int slot) const = 0;
  // Whether the page has anything to do for the working copies (the base: always).
  virtual bool PageApplies() { return true; }
  // The type combo refilled with the sources that can serve and the one in use selected.
  virtual void FillTypes();
  // The selected source's controls shown and its model activated; the others' assignments cleared (all
  // but the selected one's with `keepSelected`).
  virtual void SelectType(bool keepSelected);
  // Next with the selected source: its model's commit, every model's entries registered.
  virtual bool CommitSelected();
  // The input and state combos' changes for the selected source.
  virtual void OnInputChanged();
  virtual void OnStateChanged();
  void OnTypeChanged();
  LRESULT OnCommit(WPARAM wParam, LPARAM lParam);
  void PostNcDestroy() override;

  // A scaling model (0 analog, else PWM or RC servo with that pin function) on the rows' controls.
  void MakeScaling(int slot, std::int64_t pinFunction, CComboBox* selection, std::int64_t function,
                   const std::vector<EntryId>& mode1, const std::vector<EntryId>& otherModes, UINT captionMode1,
                   UINT captionOtherModes);
  void MakeTwoFixed(int slot, std::int64_t pinFunction, const std::vector<EntryId>& mode1,
                    const std::vector<EntryId>& otherModes);
  // A fixed-value model on `labels` and `edits` (0 to 3: the edits 438 to 441).
  void MakeFixed(int slot, const std::vector<int>& labels, const std::vector<int>& edits,
                 const std::vector<EntryId>& mode1, const std::vector<EntryId>& otherModes, bool caption);
  // Keeps the model when its Init succeeds.
  void Keep(int slot, std::unique_ptr<CInputsOutputsViewModelBase> model, bool needsInputsOutputs);
  void HideRows();
  bool Restrict();
  // The selected source's model commits and every model's entries are registered; false when it cannot.
  bool CommitModels();

  CExtComboBoxHelpContextMenuProvider m_TypeCombo;
  CExtComboBoxHelpContextMenuProvider m_InputCombo;
  CExtComboBoxHelpContextMenuProvider m_StateCombo;
  CStartupWizardEdit m_Edits[4];
  CInputsOutputs* m_pInputsOutputs = nullptr;
  std::vector<std::unique_ptr<CInputsOutputsViewModelBase>> m_Models;
  int m_nSelectedType = -1;
  // Back releases the models' fixed marks before their assignments (the ramp), else after them.
  bool m_bReleaseFirst = false;

  DECLARE_MESSAGE_MAP()
};

class CStartupWizardSetValue : public CStartupWizardValuePage {
 public:
  explicit CStartupWizardSetValue(bool embedded = false);
  // The set value type combo, while the page's window exists.
  CComboBox* GetTypeCombo() { return m_TypeCombo.m_hWnd != nullptr ? &m_TypeCombo : nullptr; }

 protected:
  BYTE HelpTopic() const override { return 12; }
  void CreateModels() override;
  std::u16string SlotText(int slot) const override;
};

class CStartupWizardCurrentLimit : public CStartupWizardValuePage {
 public:
  explicit CStartupWizardCurrentLimit(bool embedded = false);

 protected:
  BYTE HelpTopic() const override { return 13; }
  // Only in the speed modes: in current control the set value is the current.
  bool PageApplies() override;
  void CreateModels() override;
  std::u16string SlotText(int slot) const override;
};

class CStartupWizardOffset : public CStartupWizardValuePage {
 public:
  explicit CStartupWizardOffset(bool embedded = false);

 protected:
  BYTE HelpTopic() const override { return 14; }
  // Only while an analog input carries the set value; else any offset input is freed and the objects that
  // held it are registered.
  bool PageApplies() override;
  void CreateModels() override;
  std::u16string SlotText(int slot) const override;
  void OnInputChanged() override;
  void OnStateChanged() override {}

 private:
  void CleanUp();
};

// The speed ramp: scaled from an analog input, fixed acceleration and deceleration, or none. Only in the
// speed modes.
class CStartupWizardRamp : public CStartupWizardValuePage {
 public:
  explicit CStartupWizardRamp(bool embedded = false);
  // While a fixed ramp or none is shown.
  bool IsFixed() const { return m_bFixed; }

 protected:
  BYTE HelpTopic() const override { return 15; }
  bool PageApplies() override;
  void CreateModels() override;
  std::u16string SlotText(int slot) const override;
  // "No Ramp active" stands last and is preselected when both ramp values are 0.
  void FillTypes() override;
  void SelectType(bool keepSelected) override;
  // Without a model ("No Ramp active") the two ramp values are registered as they are.
  bool CommitSelected() override;
  void OnInputChanged() override;
  void OnStateChanged() override {}
  // The acceleration typed while the ramp is fixed: the deceleration follows.
  void OnAccelerationChanged();
  DECLARE_MESSAGE_MAP()

 private:
  CParameterEntry* m_pAcceleration = nullptr;
  CParameterEntry* m_pDeceleration = nullptr;
  bool m_bFixed = false;
};

}  // namespace korvel::dtm_vantra
