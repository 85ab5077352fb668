#pragma once
// The wizard's polarity pages: the polarity of the digital pin that carries one function (the page's key),
// as an input (with the stop input's deceleration) or as an output. A page takes part only while some pin
// carries the key on that side; the last such pin of the description's list is the one shown.
#include <string>

#include "dtm/vantra/startup/StartupWizardPage.h"

namespace korvel::dtm_vantra {

class CStartupWizardPolarityPage : public CStartupWizardPage {
 public:
  CStartupWizardPolarityPage(UINT dialog, bool outputSide, bool embedded);
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  bool Initialize(bool refill) override;
  CDigitalInputOutput* GetSelectedIo() const { return m_pSelected; }
  CComboBox& Polarity() { return m_Polarity; }

 protected:
  BYTE HelpTopic() const override { return m_nHelpTopic; }
  // The help topic of a pin found for `key`.
  virtual BYTE TopicFor(int key) const = 0;
  // The page's own controls refilled (after the title and the polarity list).
  virtual void InitializeOwnControls() {}
  void InitializeControls();
  void WritePolarity();

  CDigitalInputOutput* m_pSelected = nullptr;
  int m_nKey = 0;
  std::u16string m_sSideLabel;
  std::u16string m_sFunctionText;
  CExtComboBoxHelpContextMenuProvider m_Polarity;

 private:
  bool m_bOutputSide;
  BYTE m_nHelpTopic = 21;
};

// The input page; with key 5 (the stop input) also the deceleration the stop input brakes with.
class CStartupWizardDigitalInputPolarity : public CStartupWizardPolarityPage {
 public:
  explicit CStartupWizardDigitalInputPolarity(bool embedded = false);
  BOOL OnInitDialog() override;
  CParameterEntry* GetDecelerationEntry() const { return m_pDeceleration; }

 protected:
  BYTE TopicFor(int key) const override { return key == 5 ? 17 : 21; }
  void InitializeOwnControls() override;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ShownEntries() override;
  std::vector<CGuiParameter*> Bindings() override { return {&m_Binding}; }
  // The deceleration the user finished typing, written only when it is valid.
  LRESULT OnDecelerationCommit(WPARAM, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CParameterEntry* m_pDeceleration = nullptr;
  CStartupWizardEdit m_Deceleration;
  CGuiParameterEdit m_Binding;
};

class CStartupWizardDigitalOutputPolarity : public CStartupWizardPolarityPage {
 public:
  explicit CStartupWizardDigitalOutputPolarity(bool embedded = false);

 protected:
  BYTE TopicFor(int key) const override { return key == 1 ? 18 : key == 3 ? 19 : 21; }
};

}  // namespace korvel::dtm_vantra
