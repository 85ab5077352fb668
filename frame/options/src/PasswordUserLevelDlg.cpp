/*
 * Asks for the password of one user level and ends with IDOK once the level table accepts it.
 * SetUp has to come first: it hands over the table, which is kept as a plain pointer and must
 * outlive the dialog, the level name used in the check and the label shown. The typed text reaches
 * m_EnteredPassword through DoDataExchange, is checked and wiped in OnOK, and the destructor wipes
 * it again for the other ways out.
 */
#include "frame/options/PasswordUserLevelDlg.h"

#include <string.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "common/MessageDialog.h"
#include "dtm/vantra/description/UserLevels.h"
#include "platform/resources/resources.h"
#include "resource.h"

namespace {

// Icon 398 of the module, every size it holds.
QIcon UserLevelIcon() {
  const korvel::resources::FileResource* file = korvel::resources::FindFile(
      korvel::resources::kTypeIcon, korvel::resources::ResId(IDI_USER_LEVEL), korvel::resources::ThisModule());
  QIcon icon;
  QImage image;
  // Without the resource, or with data Qt cannot decode, the icon stays a null QIcon.
  if (file != nullptr && image.loadFromData(file->data.data(), static_cast<int>(file->data.size()), "ICO")) {
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace

CPasswordUserLevelDlg::CPasswordUserLevelDlg(CWnd* parent) : CDialog(IDD_USER_LEVEL_PASSWORD, parent) {
  SetResourceModule(korvel::resources::ThisModule());
}

CPasswordUserLevelDlg::~CPasswordUserLevelDlg() { WipeEnteredPassword(); }

bool CPasswordUserLevelDlg::SetUp(const CUserLevels* userLevels, const std::u16string& levelName,
                                  const std::u16string& levelLabel) {
  m_pUserLevels = userLevels;
  m_LevelName = levelName;
  m_LevelLabel = levelLabel;
  return true;
}

void CPasswordUserLevelDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_OK);
  DDX_Control(dx, IDCANCEL, m_Cancel);
  DDX_Control(dx, IDC_PASSWORD, m_Password);
  DDX_Control(dx, IDC_USER_LEVEL, m_Level);
  DDX_Text(dx, IDC_PASSWORD, m_EnteredPassword);
}

BOOL CPasswordUserLevelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (QWidget* widget = GetWidget()) widget->setWindowIcon(UserLevelIcon());
  m_Level.SetWindowText(m_LevelLabel);
  return TRUE;
}

void CPasswordUserLevelDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Without a level table nothing can be checked: the dialog stays open.
  if (m_pUserLevels == nullptr) {
    WipeEnteredPassword();
    return;
  }
  const bool opens = m_pUserLevels->CheckPassword(m_LevelName, m_EnteredPassword);
  // Wiped before the message box, which may stay open for as long as the user likes.
  WipeEnteredPassword();
  m_Password.SetWindowText(u"");
  if (opens) {
    EndDialog(IDOK);
    return;
  }
  ShowMessageDialog(0, CStdStr<WCHAR>(static_cast<unsigned>(IDS_WRONG_PASSWORD)));
  // The closed box gives the activation back to its owner, and the next attempt starts in the password
  // edit; whatever it holds is selected, so typing replaces it.
  if (QWidget* widget = GetWidget()) widget->activateWindow();
  GotoDlgCtrl(&m_Password);
  m_Password.SetSel(0, -1);
}

void CPasswordUserLevelDlg::WipeEnteredPassword() {
  // clear() alone would leave the characters in the buffer, and the compiler may not drop
  // explicit_bzero as it may a memset. The size is in bytes: 8 characters take 16.
  explicit_bzero(m_EnteredPassword.data(), m_EnteredPassword.size() * sizeof(char16_t));
  m_EnteredPassword.clear();
}
