#include "frame/shell/AboutDlg.h"

#include <QWidget>

#include "common/about/ApplicationInformation.h"
#include "frame/shell/ShellResources.h"
#include "resource.h"

const char16_t* PlandekProductPageUrl() { return KORVEL_PLANDEK_PRODUCT_PAGE; }
const char16_t* PlandekSupportPageUrl() { return KORVEL_PLANDEK_SUPPORT_PAGE; }

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent), m_Link(nullptr, false) {}

void CAboutDlg::SetLinkAddress(LPCWSTR address) {
  m_LinkAddress = address != nullptr ? reinterpret_cast<const char16_t*>(address) : u"";
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CApplicationInformation information(m_ProgramFile);
  if (CWnd* version = GetDlgItem(IDC_VERSION_TEXT)) version->SetWindowText(information.GetVersionText(true, false));
  if (CWnd* legal = GetDlgItem(IDC_LEGAL_TEXT)) {
    legal->SetWindowText(information.GetLegalText());
  }
  m_Link.SetTarget(m_LinkAddress);
  m_Link.SubclassDlgItem(IDC_HOMEPAGE_LINK, this);
  if (QWidget* widget = GetWidget()) widget->setWindowIcon(ResourceIcon(IDR_MAINFRAME, 16));
  return TRUE;
}
