#pragma once
// The question for the password of a protected user level (template 397, "User Level Selection"). OK
// ends the dialog only when the entered password opens the level; a wrong one is reported and may be
// retried at will; Cancel or the close box end it with IDCANCEL. The entered password lives only for the
// check: the dialog's copy, the edit's text and the converted bytes are wiped right after it, and it is
// never logged or stored.
#include <string>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CUserLevels;

class CPasswordUserLevelDlg : public CDialog {
 public:
  explicit CPasswordUserLevelDlg(CWnd* parent = nullptr);
  ~CPasswordUserLevelDlg() override;

  // The provider's level list (not owned; it outlives the dialog), the level asked for and its label
  // (shown in the read-only edit). True.
  bool SetUp(const CUserLevels* userLevels, const std::u16string& levelName, const std::u16string& levelLabel);

  BOOL OnInitDialog() override;
  // Checks the password; without a level list set up it does nothing and the dialog stays open.
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void WipeEnteredPassword();

  CExtButtonHelpContextMenuProvider m_OK;
  CExtButtonHelpContextMenuProvider m_Cancel;
  CEdit m_Password;
  CEdit m_Level;
  const CUserLevels* m_pUserLevels = nullptr;
  std::u16string m_LevelName;
  std::u16string m_LevelLabel;
  std::u16string m_EnteredPassword;
};
