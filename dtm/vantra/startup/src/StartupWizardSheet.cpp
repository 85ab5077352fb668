#include "dtm/vantra/startup/StartupWizardSheet.h"

#include <algorithm>

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/FunctionResources.h"
#include "platform/ui/app.h"
#include "platform/ui/image.h"

namespace korvel::dtm_vantra {

namespace {
// Posted to itself: the remote caller's rectangle is taken.
constexpr UINT kTakeRemoteRectangle = WM_APP + 1;
}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardSheet, CExtPropertySheetHelpProvider)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CStartupWizardSheet::CStartupWizardSheet(const std::u16string& caption, CWnd* parent, UINT firstPage,
                                         std::span<const StartupPageRow> pages)
    : CExtPropertySheetHelpProvider(caption.c_str(), parent, firstPage), m_Rows(pages), m_sTitleText(caption) {
  // The layer's dialog face at the title's height, bold.
  m_TitleFont.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, u"MS Shell Dlg 2");
  for (const StartupPageRow& row : m_Rows) m_Pages.push_back(Page{&row, row.create()});
}

CStartupWizardSheet::~CStartupWizardSheet() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void CStartupWizardSheet::SetRemoteControlData(const StartupRemoteRun& run) {
  m_Remote = run;
  m_bRemote = true;
}

bool CStartupWizardSheet::AttachDeviceType(CDtmVantraDeviceTypeImpl* deviceType) {
  if (deviceType == nullptr || !AttachModel(deviceType)) return false;
  m_RegisteredEntries.clear();
  for (const Page& page : m_Pages) {
    if (page.page == nullptr || (m_bRemote && page.row->number == kSafetyPageNumber)) continue;
    AddPage(page.page.get());
  }
  NextFrom(nullptr, false);
  return true;
}

CStartupWizardPage* CStartupWizardSheet::FindPage(int number) const {
  for (const Page& page : m_Pages) {
    if (page.row->number == number) return page.page.get();
  }
  return nullptr;
}

std::vector<CStartupWizardPage*> CStartupWizardSheet::AddedPages() const {
  std::vector<CStartupWizardPage*> pages;
  for (int i = 0; i < GetPageCount(); ++i) pages.push_back(static_cast<CStartupWizardPage*>(GetPage(i)));
  return pages;
}

int CStartupWizardSheet::PositionOf(const CWnd* page) const {
  for (std::size_t i = 0; i < m_Pages.size(); ++i) {
    if (m_Pages[i].page.get() == page) return static_cast<int>(i);
  }
  return -1;
}

bool CStartupWizardSheet::Offer(std::size_t position) {
  CStartupWizardPage* page = m_Pages[position].page.get();
  if (page == nullptr || GetPageIndex(page) < 0) return false;
  if (!page->Applies(this, &GetDictionary(), &GetInputsOutputs(), m_Pages[position].row->key)) return false;
  return Activate(page);
}

bool CStartupWizardSheet::Activate(CPropertyPage* page) {
  // The page counts as the current step while it becomes active: its OnSetActive asks for its step.
  const int previous = m_nCurrent;
  m_nCurrent = GetPageIndex(page);
  if (SetActivePage(page)) return true;
  m_nCurrent = previous;
  return false;
}

void CStartupWizardSheet::NextFrom(CWnd* page, bool addToHistory) {
  if (addToHistory && page != nullptr) m_History.push_back(page);
  // The successor: the first page for none, the next row after a page of the table, and the summary after
  // the last row before it and for a page the table does not hold.
  std::size_t next = m_Pages.size();
  const int position = page == nullptr ? -1 : PositionOf(page);
  if (page == nullptr) {
    for (std::size_t i = 0; i < m_Pages.size(); ++i) {
      if (GetPageIndex(m_Pages[i].page.get()) >= 0) {
        next = i;
        break;
      }
    }
  } else if (position >= 0 && static_cast<std::size_t>(position) + 1 < m_Pages.size()) {
    next = static_cast<std::size_t>(position) + 1;
  } else if (position < 0) {
    for (std::size_t i = 0; i < m_Pages.size(); ++i) {
      if (m_Pages[i].row->number == kSummaryPageNumber) next = i;
    }
  }
  if (next >= m_Pages.size()) return;
  if (Offer(next)) return;
  // A page that does not pass the navigation on by itself: the sheet asks the one after it.
  if (m_Pages[next].row->sheetAsksNext && next + 1 < m_Pages.size()) Offer(next + 1);
}

int CStartupWizardSheet::Back() {
  if (m_History.empty()) return 0;
  CWnd* page = m_History.back();
  m_History.pop_back();
  Activate(static_cast<CPropertyPage*>(page));
  return static_cast<int>(m_History.size());
}

int CStartupWizardSheet::GetStepNumber() { return std::max(m_nCurrent, 0) + (m_bRemote ? m_Remote.stepOffset : 1); }

void CStartupWizardSheet::SetResultCode(int code) {
  // Once 0 (left backwards) is written, no later outcome replaces it.
  if (m_Remote.result != nullptr && *m_Remote.result != 0) *m_Remote.result = code;
}

void CStartupWizardSheet::SetWizardButtons(int flags) {
  // Before the window is built (the start page's activation) the buttons are set as they are built.
  if (m_hWnd == nullptr) {
    CPropertySheet::SetWizardButtons(static_cast<DWORD>(flags));
    return;
  }
  PostMessage(PSM_SETWIZBUTTONS, 0, flags);
}

void CStartupWizardSheet::PressButton(int button) {
  if (m_hWnd == nullptr) return;
  SendMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

int CStartupWizardSheet::WriteRegisteredEntries(std::uint32_t* errorCode, CParameterEntry** failed) {
  if (!CheckCommunication(true)) return 0;
  return CPropertiesManagerBase::WriteRegisteredEntries(errorCode, failed);
}

bool CStartupWizardSheet::GetShowStartupWizard() {
  return CPropertiesManagerBase::GetOwner() != nullptr && CPropertiesManagerBase::GetOwner()->GetShowStartupWizard();
}

bool CStartupWizardSheet::GetShowRegulationTuning() {
  return CPropertiesManagerBase::GetOwner() != nullptr && CPropertiesManagerBase::GetOwner()->GetShowRegulationTuning();
}

int CStartupWizardSheet::SetShowStartupWizard(bool on) {
  return CPropertiesManagerBase::GetOwner() != nullptr && CPropertiesManagerBase::GetOwner()->SetShowStartupWizard(on)
             ? 1
             : 0;
}

int CStartupWizardSheet::SetShowRegulationTuning(bool on) {
  return CPropertiesManagerBase::GetOwner() != nullptr &&
                 CPropertiesManagerBase::GetOwner()->SetShowRegulationTuning(on)
             ? 1
             : 0;
}

int CStartupWizardSheet::ShowWiringOverview(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs) {
  IDeviceParameterManager* parameters = CPropertiesManagerBase::GetOwner() != nullptr
                                            ? CPropertiesManagerBase::GetOwner()->GetDeviceParameterManager()
                                            : nullptr;
  if (parameters != nullptr) parameters->ShowWiringOverview(dictionary, inputsOutputs);
  return 0;
}

int CStartupWizardSheet::TakeSnapshot() {
  m_pSnapshot = GetDictionary().CreateMemento();
  return m_pSnapshot != nullptr ? 1 : 0;
}

int CStartupWizardSheet::RestoreSnapshot() {
  if (m_pSnapshot == nullptr) return 0;
  GetDictionary().RestoreFromMemento(m_pSnapshot.get());
  m_pSnapshot.reset();
  return 1;
}

HWND CStartupWizardSheet::LiveWindowToHide() const {
  return m_bRemote && m_Remote.windowToHide != nullptr && ::IsWindow(m_Remote.windowToHide) ? m_Remote.windowToHide
                                                                                            : nullptr;
}

BOOL CStartupWizardSheet::OnInitDialog() {
  CExtPropertySheetHelpProvider::OnInitDialog();
  {
    CWaitCursor cursor;
    if (!CheckCommunication(false)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
  }
  // The caller's rectangle once the window shows (a modal window is placed when it is shown).
  if (m_bRemote) PostMessage(kTakeRemoteRectangle);
  SetIcon(korvel::ui::LoadSharedIcon(nullptr, IDI_FUNCTION_STARTUP_WIZARD, 16, 16), FALSE);
  ApplyTitle();
  if (HWND hide = LiveWindowToHide()) CWnd::FromHandle(hide)->ShowWindow(SW_HIDE);
  return TRUE;
}

bool CStartupWizardSheet::MayClose() { return !AreInputsOutputsDisabled() || CheckDigitalInputStates(true); }

BOOL CStartupWizardSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == kTakeRemoteRectangle) {
    WINDOWPLACEMENT placement{};
    if (GetWindowPlacement(&placement)) {
      placement.rcNormalPosition = m_Remote.rectangle;
      placement.showCmd = SW_SHOW;
      SetWindowPlacement(&placement);
    }
    return TRUE;
  }
  // The close box: the layer's sheet cancels unless the inputs would enable the controller.
  if (message == WM_CLOSE) {
    if (!MayClose()) return TRUE;
    SetResultCode(1);
  }
  return CExtPropertySheetHelpProvider::OnWndMsg(message, wParam, lParam, result);
}

BOOL CStartupWizardSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Cancel and Escape: the same check as the close box.
  if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
    if (!MayClose()) return TRUE;
    SetResultCode(1);
  }
  return CExtPropertySheetHelpProvider::OnCommand(wParam, lParam);
}

void CStartupWizardSheet::RestoreMasks() {
  SetMasks(GetSavedDigitalMask(), GetSavedAnalogMask());
  WriteInputOutputMasks(true);
}

void CStartupWizardSheet::OnDestroy() {
  if (m_Remote.rectangleBack != nullptr) {
    WINDOWPLACEMENT placement{};
    if (GetWindowPlacement(&placement)) {
      m_Remote.rectangleBack[0] = placement.rcNormalPosition.left;
      m_Remote.rectangleBack[1] = placement.rcNormalPosition.top;
      m_Remote.rectangleBack[2] = placement.rcNormalPosition.right;
      m_Remote.rectangleBack[3] = placement.rcNormalPosition.bottom;
    }
  }
  // Closed without Finish after the masks were zeroed (Back from the introduction, Cancel, the close box):
  // the controller gets its input functions back, in every run.
  if (AreInputsOutputsDisabled() && CheckCommunication(true)) RestoreMasks();
  if (HWND hidden = LiveWindowToHide()) CWnd::FromHandle(hidden)->ShowWindow(SW_SHOW);
  m_pSnapshot.reset();
  Default();
}

}  // namespace korvel::dtm_vantra
