#include "dtm/vantra/views/properties/PageBase.h"

#include "dtm/vantra/startup/StartupResources.h"
#include "platform/ui/taborder.h"

namespace korvel::dtm_vantra {

CPageBase::CPageBase(UINT templateId, CWnd* host) : CExtPropertyPageHelpProvider(templateId), m_pHostWindow(host) {
  m_pHost = dynamic_cast<CPropertiesManagerBase*>(host);
}

CPageBase::~CPageBase() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void CPageBase::SetPlacement(int left, int top, int right, int bottom) {
  if (!m_Placement.IsRectEmpty()) return;
  m_Placement = CRect(left, top, right, bottom);
  if (m_hWnd != nullptr) MoveWindow(&m_Placement, TRUE);
}

bool CPageBase::AttachModel(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs) {
  if (m_bModelAttached) return true;
  m_pDictionary = dictionary;
  m_pInputsOutputs = inputsOutputs;
  m_bModelAttached = true;
  return true;
}

bool CPageBase::AttachHost(CPropertiesManagerBase* host, CWnd* hostWindow) {
  m_pHost = host;
  if (hostWindow != nullptr) m_pHostWindow = hostWindow;
  if (host == nullptr) return false;
  // The controls' context help goes where the host's goes.
  SetHelpSink(host->GetHelpSink());
  const std::u16string title = GetTitle();
  if (m_TitleLabel.m_hWnd != nullptr) {
    m_TitleLabel.SetWindowText(title.c_str());
    if (CFont* font = host->GetTitleFont()) m_TitleLabel.SetFont(font);
  }
  return true;
}

std::u16string CPageBase::GetTitle() {
  if (m_sTitle.empty()) {
    if (m_pEmbeddedPage != nullptr) {
      m_sTitle = m_pEmbeddedPage->GetTitle();
    } else if (m_TitleLabel.m_hWnd != nullptr) {
      m_sTitle = m_TitleLabel.GetWindowText();
    }
  }
  return m_sTitle;
}

void CPageBase::InsertIntoTabOrder(CWnd* control) {
  if (m_bInTabOrder || control == nullptr || m_hWnd == nullptr) return;
  m_bInTabOrder = true;
  ModifyStyle(0, WS_TABSTOP);
  MoveBeforeSibling(this, control);
}

void CPageBase::ShowPage() {
  if (m_hWnd == nullptr) return;
  ShowWindow(SW_SHOW);
  OnShowPage();
}

void CPageBase::HidePage() {
  if (m_hWnd == nullptr) return;
  ShowWindow(SW_HIDE);
  OnHidePage();
}

bool CPageBase::CreateEmbedded(CStartupWizardPage* panel, UINT dialog, int left, int top, int width, int height) {
  if (panel == nullptr || !panel->Create(dialog, this)) return false;
  panel->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  if (m_pHost != nullptr) panel->SetHelpSink(m_pHost->GetHelpSink());
  panel->MoveWindow(left, top, width, height, FALSE);
  panel->ShowWindow(SW_HIDE);
  return true;
}

void CPageBase::CommitEmbedded(CStartupWizardPage* panel) {
  if (panel == nullptr || panel->m_hWnd == nullptr) return;
  panel->SetReportErrors(m_bReportErrors);
  static_cast<CPropertyPage*>(panel)->OnWizardNext();
}

void CPageBase::DestroyEmbedded(CStartupWizardPage*& panel) {
  if (panel == nullptr) return;
  CStartupWizardPage* gone = panel;
  panel = nullptr;
  if (gone->m_hWnd == nullptr) {
    // Never made a window: nothing deletes it but us.
    delete gone;
    return;
  }
  gone->ShowWindow(SW_HIDE);
  gone->DestroyWindow();  // the panel deletes itself with its window
}

BOOL CPageBase::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  ModifyStyleEx(0, WS_EX_CONTROLPARENT | WS_EX_TRANSPARENT);
  m_TitleLabel.SubclassDlgItem(IDC_STARTUP_TITLE, this);
  InvokeCreateContent();
  // A page shows only when the host selects its topic.
  ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CPageBase::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_IO_FUNCTION_CHANGED || message == WM_IO_ROW_SELECTED) {
    const int row = static_cast<int>(wParam);
    const LRESULT answer = message == WM_IO_FUNCTION_CHANGED ? OnIoFunctionChanged(row, lParam) : OnIoRowSelected(row);
    if (result != nullptr) *result = answer;
    return TRUE;
  }
  return CExtPropertyPageHelpProvider::OnWndMsg(message, wParam, lParam, result);
}

}  // namespace korvel::dtm_vantra
