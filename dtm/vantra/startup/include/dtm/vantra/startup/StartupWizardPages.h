#pragma once
// The wizard's pages before the summary that take the controller over and the motor: the introduction (it
// names the controller, refuses to go on while the controller is enabled, and on Next reads the parameters,
// zeroes the input function masks and clears the controlword), the motor type, the motor data and the
// system data (rows of the motor record 0x4001 as label and edit, registered on Next).
#include <array>

#include "dtm/vantra/startup/StartupWizardPage.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "dtm/vantra/support_ui/Pictures.h"

namespace korvel::dtm_vantra {

// The safety instructions, unpacked into a folder of the page's own (made new, private to the user) and shown
// in the page's browser; Next once the user confirmed them. Not part of a remote-controlled run, whose caller
// shows its own.
class CStartupWizardSafetyInstructions : public CStartupWizardPage {
 public:
  explicit CStartupWizardSafetyInstructions(bool embedded = false);
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override { return 0; }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  const std::u16string& GetFolder() const { return m_sFolder; }
  CWebBrowserCtrl& Browser() { return m_Browser; }

 protected:
  BYTE HelpTopic() const override { return 4; }
  bool ChangesDictionary() const override { return false; }
  void OnConfirm();
  DECLARE_MESSAGE_MAP()

 private:
  bool ShowInstructions();
  void DeleteFolder();

  CWebBrowserCtrl m_Browser;
  std::u16string m_sFolder;
};

class CStartupWizardIntroduction : public CStartupWizardPage {
 public:
  explicit CStartupWizardIntroduction(bool embedded = false);
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  // Not remote-controlled: the previous page. Remote-controlled: back to the caller's wizard (outcome 0) once
  // the inputs are safe.
  LRESULT OnWizardBack() override;

 protected:
  BYTE HelpTopic() const override { return 3; }
  bool ChangesDictionary() const override { return false; }
  void OnHelpContents();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowProductPicture();

  CDeviceIdentity* m_pIdentity = nullptr;
  CZubExtPicture m_Picture;
};

class CStartupWizardMotorType : public CStartupWizardPage {
 public:
  explicit CStartupWizardMotorType(bool embedded = false);
  // Applies when the motor type offers a choice; else the next page is asked.
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;

 protected:
  BYTE HelpTopic() const override { return 5; }
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ShownEntries() override { return {{0x4000, 0}}; }
  std::vector<CGuiParameter*> Bindings() override { return {&m_Binding}; }

 private:
  CButton m_Ec;
  CButton m_Dc;
  CGuiParameterRadio m_Binding;
};

// The rows of a data page: up to six entries of the motor record, a label and an edit each.
class CStartupWizardDataPage : public CStartupWizardPage {
 public:
  CStartupWizardDataPage(UINT dialog, BYTE helpTopic, std::size_t rows, bool embedded);
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  CStartupWizardEdit& Edit(std::size_t row) { return m_Edits[row]; }

 protected:
  BYTE HelpTopic() const override { return m_nHelpTopic; }
  std::vector<CGuiParameter*> Bindings() override;

 private:
  BYTE m_nHelpTopic;
  std::size_t m_nRows;
  std::array<CStartupWizardEdit, 6> m_Edits;
  std::array<CGuiParameterEdit, 6> m_Bindings;
};

// Speed constant and thermal time constant, and the pole pairs for an EC motor.
class CStartupWizardMotorData : public CStartupWizardDataPage {
 public:
  explicit CStartupWizardMotorData(bool embedded = false);

 protected:
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ShownEntries() override;
};

// Maximum permissible speed, nominal current and output current limit.
class CStartupWizardSystemData : public CStartupWizardDataPage {
 public:
  explicit CStartupWizardSystemData(bool embedded = false);

 protected:
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ShownEntries() override {
    return {{0x4001, 4}, {0x4001, 1}, {0x4001, 2}};
  }
};

}  // namespace korvel::dtm_vantra
