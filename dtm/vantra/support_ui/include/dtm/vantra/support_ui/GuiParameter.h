#pragma once
// Bindings between one parameter entry and ordinary dialog controls: UpdateControl fills the control
// from the entry, StoreValue writes the user's choice back. A binding owns neither the entry nor the
// windows.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/support_ui/AnalogInput.h"
#include "dtm/vantra/support_ui/ZubExtEdit.h"
#include "platform/ui/controls.h"

class CGuiParameter {
 public:
  virtual ~CGuiParameter() = default;
  virtual void UpdateControl() = 0;
  virtual bool StoreValue() = 0;
  virtual void Hide();
  virtual void Show();

  void SetEntry(CParameterEntry* entry) { m_pEntry = entry; }
  CParameterEntry* GetEntry() const { return m_pEntry; }
  void SetControl(CWnd* control) { m_pControl = control; }
  bool IsControl(const CWnd* window) const { return window && window == m_pControl; }
  void SetLabel(CWnd* label) {
    m_pLabel = label;
    m_sLabelText.clear();
  }
  void SetLabelAndText(CWnd* label, const std::u16string& text) {
    m_pLabel = label;
    m_sLabelText = text;
  }
  bool IsValueValid() const;

 protected:
  // Shows the label with `text` and a colon.
  void ShowLabel(const std::u16string& text);
  void HideLabel();
  std::u16string EntryLabel() const;

  CWnd* m_pLabel = nullptr;
  std::u16string m_sLabelText;
  CParameterEntry* m_pEntry = nullptr;
  CWnd* m_pControl = nullptr;
};

class CGuiParameterEdit : public CGuiParameter {
 public:
  void UpdateControl() override;
  bool StoreValue() override;
  void Hide() override;
  void Show() override;
  // The edit kind for the entry's value: 0 decimal, 1 hexadecimal, 2 floating point, 3 text.
  int EditKind(int* decimals = nullptr) const;

 private:
  CZubExtEdit* Edit() const { return dynamic_cast<CZubExtEdit*>(m_pControl); }
};

class CGuiParameterCombo : public CGuiParameter {
 public:
  void UpdateControl() override;
  bool StoreValue() override;

 private:
  CComboBox* Combo() const { return dynamic_cast<CComboBox*>(m_pControl); }
};

class CGuiParameterRadio : public CGuiParameter {
 public:
  void AddButton(CWnd* button);
  void AddRadioButton(CWnd* button) { AddButton(button); }
  void SetMarkFirstAsDefault(bool mark) { m_bMarkFirstAsDefault = mark; }
  void SetMarkDefault(bool mark) { SetMarkFirstAsDefault(mark); }
  void UpdateControl() override;
  bool StoreValue() override;

 private:
  bool m_bMarkFirstAsDefault = false;
  // The buttons in the order they were added (the pages add them in the order of the allowed values).
  std::vector<std::pair<CWnd*, std::u16string>> m_Buttons;
};

class CGuiStructParameterRadio : public CGuiParameter {
 public:
  void AddButton(CWnd* button);
  void AddRadioButton(CWnd* button) { AddButton(button); }
  void SetMemberIndex(int index) { m_nMemberIndex = index; }
  bool HasButton(const CWnd* window) const;
  bool OwnsButton(const CWnd* window) const { return HasButton(window); }
  void UpdateControl() override;
  bool StoreValue() override;

 private:
  std::vector<CWnd*> m_Buttons;
  int m_nMemberIndex = -1;
};

class CGuiAnaInCombo : public CGuiParameter {
 public:
  void SetItems(const std::vector<CAnalogInput*>& inputs) { m_Inputs = inputs; }
  void SetInputs(const std::vector<CAnalogInput*>& inputs) { SetItems(inputs); }
  void SetFunctionValue(std::int64_t value) { m_nFunctionValue = value; }
  void SetLabelText(const std::u16string& text) { m_sLabelOverride = text; }
  void UpdateControl() override;
  bool StoreValue() override;

 private:
  CComboBox* Combo() const { return dynamic_cast<CComboBox*>(m_pControl); }
  std::vector<CAnalogInput*> m_Inputs;
  std::int64_t m_nFunctionValue = -1;
  std::u16string m_sLabelOverride;
};
