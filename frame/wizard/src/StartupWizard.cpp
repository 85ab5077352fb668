#include "frame/wizard/StartupWizard.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFontMetrics>
#include <cstdio>

#include "StartupWizardResource.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/support/FolderHelpers.h"
#include "dtm/vantra/support/ZipExtractor.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/resources/resources.h"
#include "platform/system/clock.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/propsheet.h"

namespace {

// The help ids of the pages: 48, 1, topic, 0.
constexpr BYTE kHelpSelection = 1, kHelpCable = 2, kHelpSafety = 4;
constexpr BYTE kFamilySwiss = 0x20;

std::u16string LoadText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

}  // namespace

std::u16string WizardRunIdText(const GUID& guid) {
  bool zero = guid.Data1 == 0 && guid.Data2 == 0 && guid.Data3 == 0;
  for (BYTE b : guid.Data4) zero = zero && b == 0;
  if (zero) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return korvel::text::Utf8ToUtf16(text);
}

std::u16string StartupWizardFunctionCall() {
  return u"<FDT xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
         u"<FDTFunctionCall fdt:nodeId=\"1\" func:functionId=\"201\"/></FDT>";
}

namespace {

std::u16string NewRunId() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  return WizardRunIdText(guid);
}

}  // namespace

// --- pages ---------------------------------------------------------------------------------------------------

CStartupWizardPage::CStartupWizardPage(CStartupWizardSheet& sheet, UINT templateId, BYTE helpTopic)
    : CExtPropertyPageHelpProvider(templateId), m_Sheet(sheet), m_HelpTopic(helpTopic) {}

BOOL CStartupWizardPage::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  AttachHelpButton(48, 1, m_HelpTopic, 0);
  SetPicture(IDC_WIZARD_BANNER, IDB_WIZARD_BANNER);
  // The title line at the title origin, as large as its text in the title font and 10 pixels more.
  if (CWnd* title = GetDlgItem(IDC_WIZARD_TITLE)) {
    title->SetFont(&m_Sheet.TitleFont());
    const QFontMetrics metrics(m_Sheet.TitleFont().GetQFont());
    const QSize size = metrics.size(Qt::TextSingleLine, QString::fromStdU16String(title->GetWindowText()));
    title->MoveWindow(CStartupWizardSheet::kTitleLeft, CStartupWizardSheet::kTitleTop, size.width() + 10,
                      size.height() + 10);
  }
  return TRUE;
}

void CStartupWizardPage::SetButtons(DWORD buttons) { m_Sheet.SetWizardButtons(buttons); }

void CStartupWizardPage::EnableCancel(bool enable) {
  if (CWnd* cancel = m_Sheet.GetDlgItem(IDCANCEL)) cancel->EnableWindow(enable ? TRUE : FALSE);
}

void CStartupWizardPage::SetPicture(int controlId, UINT bitmapId) {
  auto* picture = static_cast<CStatic*>(GetDlgItem(controlId));
  const auto* file = korvel::resources::FindFile(korvel::resources::kTypeBitmap,
                                                 korvel::resources::ResId(static_cast<WORD>(bitmapId)));
  if (picture != nullptr && file != nullptr) picture->SetImageData(file->data.data(), file->data.size());
}

void CStartupWizardPage::SetTextOf(int controlId, UINT stringId) {
  SetDlgItemText(controlId, stringId == 0 ? u"" : LoadText(stringId).c_str());
}

// --- pages with a worker thread ------------------------------------------------------------------------------

CStartupWizardThreadPage::~CStartupWizardThreadPage() { StopThread(); }

void CStartupWizardThreadPage::StartThread() {
  StopThread();
  m_hPage = GetSafeHwnd();
  m_bWorking.store(true);
  if (!Start()) m_bWorking.store(false);
}

void CStartupWizardThreadPage::StopThread() {
  // A new run number first: what the old run posted from now on is dropped.
  m_Run.fetch_add(1);
  Stop();
  m_bBusy.store(false);
  m_pWaitCursor.reset();
}

DWORD CStartupWizardThreadPage::Run() {
  const unsigned run = m_Run.load();
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Work(run);
  if (m_bBusy.load()) SetBusy(run, false);
  m_bWorking.store(false);
  if (com) CoUninitialize();
  return 0;
}

void CStartupWizardThreadPage::Post(UINT message, unsigned run, LPARAM value) {
  if (m_hPage != nullptr) ::PostMessage(m_hPage, message, static_cast<WPARAM>(run), value);
}

bool CStartupWizardThreadPage::Pause() {
  // In short steps, so that a stop request is seen at once.
  korvel::system::Clock& clock = korvel::system::Clock::Process();
  const std::uint64_t end = clock.DeadlineAfter(kWizardPollMs);
  while (ToRun() && clock.Now() < end) clock.Sleep(5);
  return ToRun();
}

void CStartupWizardThreadPage::SetBusy(unsigned run, bool busy) {
  m_bBusy.store(busy);
  Post(WM_WIZARD_THREAD_FINDING, run, busy ? kFindingBusy : kFindingIdle);
}

bool CStartupWizardThreadPage::WaitForAdjustment(unsigned run) {
  IWizardControllers* controllers = m_Sheet.Controllers();
  SetBusy(run, true);
  bool done = false;
  while (ToRun() && controllers != nullptr) {
    if (controllers->IsAdjustmentDone()) {
      done = true;
      break;
    }
    if (!Pause()) break;
  }
  SetBusy(run, false);
  return done;
}

BOOL CStartupWizardThreadPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_WIZARD_THREAD_DONE || message == WM_WIZARD_THREAD_FINDING) {
    if (result) *result = 0;
    if (static_cast<unsigned>(wParam) != m_Run.load()) return TRUE;  // a run that was stopped
    if (message == WM_WIZARD_THREAD_FINDING && (lParam == kFindingBusy || lParam == kFindingIdle)) {
      if (lParam == kFindingIdle) {
        m_pWaitCursor.reset();
      } else if (!m_pWaitCursor) {
        m_pWaitCursor = std::make_unique<CWaitCursor>();
      }
    } else if (message == WM_WIZARD_THREAD_FINDING) {
      OnFinding(static_cast<WizardFinding>(lParam));
    } else {
      // The thread is done: Next moves on (a disabled button is not pressed, so it is enabled first).
      SetButtons(PSWIZB_NEXT);
      m_Sheet.PressButton(PSBTN_NEXT);
    }
    return TRUE;
  }
  return CStartupWizardPage::OnWndMsg(message, wParam, lParam, result);
}

// --- safety instructions -------------------------------------------------------------------------------------

CStartupWizardSafetyInstructions::CStartupWizardSafetyInstructions(CStartupWizardSheet& sheet)
    : CStartupWizardPage(sheet, IDD_WIZARD_SAFETY_INSTRUCTIONS, kHelpSafety) {}

CStartupWizardSafetyInstructions::~CStartupWizardSafetyInstructions() { DeleteTemporaryFolder(); }

BOOL CStartupWizardSafetyInstructions::OnInitDialog() {
  CStartupWizardPage::OnInitDialog();
  if (CWnd* frame = GetDlgItem(IDC_WIZARD_FRAME)) {
    CRect area;
    frame->GetWindowRect(&area);
    ScreenToClient(&area);
    const CRect place(area.left + 5, area.top + 10, area.left + 5 + area.Width() - 10,
                      area.top + 10 + area.Height() - 40);
    if (m_Browser.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, this, 0)) ShowInstructions();
  }
  return TRUE;
}

bool CStartupWizardSafetyInstructions::ShowInstructions() {
  if (m_TempFolder.empty()) {
    const std::string folder =
        korvel::system::TemporaryFolder() + "/VantraSafetyInstructions" + korvel::text::Utf16ToUtf8(NewRunId());
    // A new folder of our own: an existing path (planted or left over) is never used.
    if (mkdir(folder.c_str(), 0700) != 0) return false;
    m_TempFolder = korvel::text::Utf8ToUtf16(folder);
  }
  const auto* archive = korvel::resources::FindFile(korvel::resources::ResId::Named(u"ZIP"),
                                                    korvel::resources::ResId(IDR_SAFETY_INSTRUCTIONS));
  if (archive == nullptr) return false;
  CZipExtractor extractor;
  if (!extractor.ExtractMemory(archive->data.data(), archive->data.size(), m_TempFolder)) return false;
  return m_Browser.Navigate(u"file://" + m_TempFolder + u"/SafetyInstructions.htm") != FALSE;
}

void CStartupWizardSafetyInstructions::DeleteTemporaryFolder() {
  if (m_TempFolder.empty()) return;
  DeleteFolderRecursive(reinterpret_cast<const WCHAR*>(m_TempFolder.c_str()));
  m_TempFolder.clear();
}

BOOL CStartupWizardSafetyInstructions::OnSetActive() {
  SetButtons(IsDlgButtonChecked(IDC_CONFIRM_READ) == BST_CHECKED ? PSWIZB_NEXT : 0);
  return CStartupWizardPage::OnSetActive();
}

BOOL CStartupWizardSafetyInstructions::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_CONFIRM_READ && HIWORD(wParam) == BN_CLICKED) {
    // The confirmation cannot be withdrawn.
    if (IsDlgButtonChecked(IDC_CONFIRM_READ) == BST_CHECKED) {
      if (CWnd* box = GetDlgItem(IDC_CONFIRM_READ)) box->EnableWindow(FALSE);
      SetButtons(PSWIZB_NEXT);
    }
    return TRUE;
  }
  return CStartupWizardPage::OnCommand(wParam, lParam);
}

LRESULT CStartupWizardSafetyInstructions::OnWizardNext() {
  m_Sheet.Navigate(this);
  m_Sheet.ClearRunId();
  return -1;
}

BOOL CStartupWizardSafetyInstructions::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DESTROY) DeleteTemporaryFolder();
  return CStartupWizardPage::OnWndMsg(message, wParam, lParam, result);
}

// --- cable connection ----------------------------------------------------------------------------------------

CStartupWizardCableConnection::CStartupWizardCableConnection(CStartupWizardSheet& sheet)
    : CStartupWizardThreadPage(sheet, IDD_WIZARD_CABLE_CONNECTION, kHelpCable) {}

CStartupWizardCableConnection::~CStartupWizardCableConnection() { StopThread(); }

bool CStartupWizardCableConnection::Prepare() {
  IWizardControllers* controllers = m_Sheet.Controllers();
  if (m_Sheet.IsControllerChosen() || controllers == nullptr) return false;
  CWaitCursor wait;
  std::vector<std::u16string> names;
  controllers->GetControllerNames(names, 0);
  return names.empty();
}

BOOL CStartupWizardCableConnection::OnInitDialog() {
  CStartupWizardThreadPage::OnInitDialog();
  if (CWnd* picture = GetDlgItem(IDC_SCAN_PICTURE)) picture->SetControlColors(CLR_INVALID, RGB(255, 255, 255));
  return TRUE;
}

BOOL CStartupWizardCableConnection::OnSetActive() {
  SetButtons(0);
  const BOOL shown = CStartupWizardThreadPage::OnSetActive();
  SetPicture(IDC_SCAN_PICTURE, IDB_SCAN_CONTROLLERS);
  if (m_bAwaitKnown) {
    m_bAwaitKnown = false;
    SetTextOf(IDC_SCAN_STATUS, IDS_SCANNING_FINISHED);
    m_bScanPhase.store(false);
    m_bOneController.store(true);
    ConnectAndWait();
    return shown;
  }
  SetTextOf(IDC_SCAN_STATUS, IDS_SCANNING_CONTROLLERS);
  m_bScanPhase.store(true);
  StartThread();
  return shown;
}

void CStartupWizardCableConnection::Work(unsigned run) {
  Post(WM_WIZARD_THREAD_FINDING, run, kFindingClearFound);
  if (m_bScanPhase.load()) {
    Scan(run);
  } else if (WaitForAdjustment(run)) {
    Post(WM_WIZARD_THREAD_DONE, run);
  }
}

void CStartupWizardCableConnection::Scan(unsigned run) {
  IWizardControllers* controllers = m_Sheet.Controllers();
  const int kind = m_Kind.load();
  bool found = false;
  bool searched = false;
  while (ToRun() && controllers != nullptr) {
    if (kind == kVirtualControllers && found) break;  // the search ends at the first virtual controller
    if (kind == kVirtualControllers) SetBusy(run, true);
    controllers->ScanControllers(kind);
    std::vector<std::u16string> names;
    controllers->GetControllerNames(names, kind);
    if (kind == kVirtualControllers) SetBusy(run, false);
    if (!names.empty() && !found) {
      found = true;
      Post(WM_WIZARD_THREAD_FINDING, run, kFindingFound);
    } else if (names.empty() && found) {
      found = false;
      Post(WM_WIZARD_THREAD_FINDING, run, kFindingLost);
    } else if (names.empty() && !searched) {
      // The search goes on (a controller may still be plugged in), but the user learns that nothing is there.
      Post(WM_WIZARD_THREAD_FINDING, run, kFindingNothing);
    }
    searched = true;
    m_bOneController.store(names.size() == 1);
    if (!Pause()) break;
  }
}

void CStartupWizardCableConnection::OnFinding(WizardFinding finding) {
  switch (finding) {
    case kFindingClearFound: SetTextOf(IDC_SCAN_FOUND, 0); break;
    case kFindingFound:
      SetButtons(PSWIZB_NEXT);
      SetTextOf(IDC_SCAN_FOUND, IDS_CONTROLLER_FOUND);
      break;
    case kFindingLost:
      SetButtons(0);
      SetTextOf(IDC_SCAN_FOUND, 0);
      break;
    case kFindingNothing:
      // The status line tells it: the found text is for a controller that was found.
      SetTextOf(IDC_SCAN_STATUS,
                m_Kind.load() == kVirtualControllers ? IDS_NO_VIRTUAL_CONTROLLER_FOUND : IDS_NO_CONTROLLER_FOUND);
      break;
    default: break;
  }
}

void CStartupWizardCableConnection::BeginScan() {
  m_bScanPhase.store(true);
  EnableCancel(true);
  SetButtons(PSWIZB_NEXT);
  StartThread();
}

BOOL CStartupWizardCableConnection::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_USE_VIRTUAL_CONTROLLER && HIWORD(wParam) == BN_CLICKED) {
    SetButtons(0);
    StopThread();
    SetTextOf(IDC_SCAN_STATUS, IDS_SCANNING_FINISHED);
    m_Sheet.SetControllerChosen(false);
    m_bScanPhase.store(true);
    const bool useVirtual = IsDlgButtonChecked(IDC_USE_VIRTUAL_CONTROLLER) == BST_CHECKED;
    m_Kind.store(useVirtual ? kVirtualControllers : kCableControllers);
    SetPicture(IDC_SCAN_PICTURE, useVirtual ? IDB_SCAN_VIRTUAL_CONTROLLERS : IDB_SCAN_CONTROLLERS);
    SetTextOf(IDC_SCAN_STATUS, useVirtual ? IDS_SCANNING_VIRTUAL_CONTROLLERS : IDS_SCANNING_CONTROLLERS);
    StartThread();
    return TRUE;
  }
  return CStartupWizardThreadPage::OnCommand(wParam, lParam);
}

LRESULT CStartupWizardCableConnection::OnWizardNext() {
  IWizardControllers* controllers = m_Sheet.Controllers();
  if (m_bScanPhase.load()) {
    StopThread();
    SetTextOf(IDC_SCAN_STATUS, IDS_SCANNING_FINISHED);
    m_bScanPhase.store(false);
    if (!m_bOneController.load() || controllers == nullptr) return Leave();
    ConnectAndWait();
    return -1;
  }
  // After the wait: the controller counts as chosen once it reported its versions.
  if (m_bOneController.load() && controllers != nullptr) {
    if (!controllers->HasActiveControllerVersion()) {
      BeginScan();
      return -1;
    }
    m_Sheet.SetControllerChosen(true);
  }
  return Leave();
}

void CStartupWizardCableConnection::ConnectAndWait() {
  IWizardControllers* controllers = m_Sheet.Controllers();
  if (controllers == nullptr) return;
  EnableCancel(false);
  SetButtons(0);
  std::vector<std::u16string> names;
  controllers->GetControllerNames(names, 0);
  const bool selected = !names.empty() && controllers->SelectControllerByName(names.front());
  if (selected && (controllers->IsOnlineControllerConnected() || controllers->ConnectOnlineController())) {
    if (m_Kind.load() == kVirtualControllers) controllers->KeepVirtualControllers();
    StartThread();  // now it waits for the adjustment
    // The wait ends only when the device's DTM reports the controller's identification: Cancel stays the
    // way out of a wait that never ends.
    EnableCancel(true);
  } else {
    EnableCancel(true);
    SetButtons(PSWIZB_NEXT);
  }
}

LRESULT CStartupWizardCableConnection::Leave() {
  EnableCancel(true);
  SetButtons(PSWIZB_NEXT);
  m_Sheet.SetUseVirtual(IsDlgButtonChecked(IDC_USE_VIRTUAL_CONTROLLER) == BST_CHECKED);
  m_Sheet.Navigate(this);
  return -1;
}

BOOL CStartupWizardCableConnection::OnQueryCancel() {
  StopThread();
  SetTextOf(IDC_SCAN_STATUS, IDS_SCANNING_FINISHED);
  // A controller that was connected and adjusted stays online (the user may cancel after a failed
  // hand-over); one still being searched for or connected is dropped.
  IWizardControllers* controllers = m_Sheet.Controllers();
  if (controllers != nullptr && !m_Sheet.IsControllerChosen()) {
    controllers->ClearOnlineController();
    controllers->NotifyObservers();
  }
  return TRUE;
}

// --- controller selection ------------------------------------------------------------------------------------

CStartupWizardControllerSelection::CStartupWizardControllerSelection(CStartupWizardSheet& sheet,
                                                                     bool virtualControllers)
    : CStartupWizardThreadPage(sheet, IDD_WIZARD_CONTROLLER_SELECTION, kHelpSelection),
      m_bVirtual(virtualControllers) {}

CStartupWizardControllerSelection::~CStartupWizardControllerSelection() { StopThread(); }

bool CStartupWizardControllerSelection::Prepare() {
  IWizardControllers* controllers = m_Sheet.Controllers();
  if (m_Sheet.IsControllerChosen() || controllers == nullptr) return false;
  CWaitCursor wait;
  m_Names.clear();
  controllers->GetControllerNames(m_Names, m_bVirtual ? kVirtualControllers : kCableControllers);
  return m_Names.size() > 1;
}

BOOL CStartupWizardControllerSelection::OnInitDialog() {
  CStartupWizardThreadPage::OnInitDialog();
  CRect area;
  if (CWnd* frame = GetDlgItem(IDC_WIZARD_FRAME)) {
    frame->GetWindowRect(&area);
    ScreenToClient(&area);
  }
  // Below the page's prompt, inside the group frame.
  const CRect place(area.left + 8, area.top + 34, area.right - 8, area.bottom - 8);
  m_pGrid = std::make_unique<CControllerGridWnd>(*this);
  m_pGrid->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, place, this, IDC_CONTROLLER_GRID);
  return TRUE;
}

BOOL CStartupWizardControllerSelection::OnSetActive() {
  m_bReady.store(false);
  if (m_pGrid) m_pGrid->Fill(m_Names);
  const BOOL shown = CStartupWizardThreadPage::OnSetActive();
  SetButtons(PSWIZB_NEXT);
  return shown;
}

void CStartupWizardControllerSelection::SetSelection(const std::u16string& name) {
  m_Selected = name;
  m_bReady.store(false);
}

BOOL CStartupWizardControllerSelection::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == IDC_CONTROLLER_GRID && header->code == GRIDN_SELCHANGED && m_pGrid) {
    const auto* grid = reinterpret_cast<const NMGRID*>(lParam);
    if (grid->row != nullptr) SetSelection(m_pGrid->GetCellText(grid->row, 0));
    return TRUE;
  }
  return CStartupWizardThreadPage::OnNotify(wParam, lParam, result);
}

void CStartupWizardControllerSelection::Work(unsigned run) {
  if (WaitForAdjustment(run)) {
    m_bReady.store(true);
    Post(WM_WIZARD_THREAD_DONE, run);
  }
}

LRESULT CStartupWizardControllerSelection::OnWizardNext() {
  IWizardControllers* controllers = m_Sheet.Controllers();
  if (controllers == nullptr) return -1;
  if (!m_bReady.load()) {
    EnableCancel(false);
    SetButtons(0);
    if (controllers->SelectControllerByName(m_Selected) &&
        (controllers->IsOnlineControllerConnected() || controllers->ConnectOnlineController())) {
      if (m_bVirtual) controllers->KeepVirtualControllers();
      StartThread();
      EnableCancel(true);  // as on the cable page: the wait may never end
      return -1;
    }
    EnableCancel(true);
    SetButtons(PSWIZB_NEXT);
    return -1;
  }
  // Cancel comes back before the hand-over: the DTM's result 1 presses it.
  EnableCancel(true);
  SetButtons(PSWIZB_NEXT);
  if (controllers->HasActiveControllerVersion()) {
    m_Sheet.SetControllerChosen(true);
    m_Sheet.Navigate(this);
  } else {
    m_bReady.store(false);
  }
  return -1;
}

BOOL CStartupWizardControllerSelection::OnQueryCancel() {
  StopThread();
  IWizardControllers* controllers = m_Sheet.Controllers();
  if (controllers != nullptr && !m_Sheet.IsControllerChosen()) {
    CWaitCursor wait;
    controllers->ClearOnlineController();
    controllers->NotifyObservers();
  }
  return TRUE;
}

void CControllerGridWnd::Fill(const std::vector<std::u16string>& names) {
  CRect client;
  GetClientRect(&client);
  korvel::ui::GridColumn column;
  column.title = LoadText(m_Page.IsVirtual() ? IDS_VIRTUAL_CONTROLLERS : IDS_ONLINE_CONTROLLERS);
  column.width = client.Width() - 4;  // inside the border, so no horizontal scroll bar shows
  SetColumns({column});
  DeleteAllRows();
  for (const std::u16string& name : names) {
    HGRIDROW row = InsertRow();
    SetCellText(row, 0, name);
    SetCellKind(row, 0, korvel::ui::CellKind::ReadOnly);
  }
  // The first row has the focus.
  if (HGRIDROW first = GetRow(0)) {
    SelectRow(first);
    m_Page.SetSelection(GetCellText(first, 0));
  }
}

// --- the sheet -----------------------------------------------------------------------------------------------

CStartupWizardSheet::CStartupWizardSheet(const std::u16string& title, CWnd* parent)
    : CExtPropertySheetHelpProvider(reinterpret_cast<LPCWSTR>(title.c_str()), parent),
      m_Safety(*this),
      m_Cable(*this),
      m_CableSelection(*this, false),
      m_VirtualSelection(*this, true),
      m_Title(title) {
  m_TitleFont.CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, kFamilySwiss, u"MS Shell Dlg 2");
}

CStartupWizardSheet::~CStartupWizardSheet() {
  // The threads end while everything they reach through the sheet is still there.
  m_Cable.StopThread();
  m_CableSelection.StopThread();
  m_VirtualSelection.StopThread();
}

void CStartupWizardSheet::Init(IWizardControllers* controllers, bool atStart) {
  m_pControllers = controllers;
  int online = -1;
  if (controllers != nullptr && controllers->GetOnlineControllerIndex(online) && !atStart) m_bControllerChosen = true;
  AddPage(&m_Safety);
  AddPage(&m_Cable);
  AddPage(&m_CableSelection);
  AddPage(&m_VirtualSelection);
  SetWizardMode();
  Navigate(nullptr);
}

BOOL CStartupWizardSheet::OnInitDialog() {
  CExtPropertySheetHelpProvider::OnInitDialog();
  if (m_pControllers != nullptr && m_pApplicationSink != nullptr) SetHelpSink(m_pApplicationSink);
  SetWindowText(m_Title);
  return TRUE;
}

bool CStartupWizardSheet::Navigate(CPropertyPage* left) {
  if (left == nullptr) {
    SetActivePage(&m_Safety);
    return true;
  }
  bool cableSkipped = false;
  if (left == &m_Safety) {
    if (m_Cable.Prepare()) {
      SetActivePage(&m_Cable);
      return true;
    }
    left = &m_Cable;
    cableSkipped = true;
  }
  if (left == &m_Cable) {
    CStartupWizardControllerSelection& selection = m_bUseVirtual ? m_VirtualSelection : m_CableSelection;
    if (selection.Prepare()) {
      SetActivePage(&selection);
      return true;
    }
    // A controller the start-up search connected may still be adjusting: the device's wizard cannot come up
    // before its DTM knows the firmware, so the cable page waits for it as after its own search.
    if (cableSkipped && !m_bControllerChosen && m_pControllers != nullptr && !m_pControllers->IsAdjustmentDone()) {
      m_Cable.AwaitKnownController();
      SetActivePage(&m_Cable);
      return true;
    }
  }
  return RunDeviceWizard();
}

bool CStartupWizardSheet::RunDeviceWizard() {
  m_RunId = NewRunId();
  if (m_pControllers == nullptr) return false;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(&placement);
  WINDOWPLACEMENT copy = placement;
  const RECT normal = placement.rcNormalPosition;
  LONG result = -1;
  LONG rectangle[4] = {normal.left, normal.top, normal.right, normal.bottom};
  const int current = GetActiveIndex();

  SRemoteWizardRun run;
  run.runId = m_RunId;
  run.functionCall = StartupWizardFunctionCall();
  run.title = m_Title;
  run.nextPage = current + 2;
  run.currentPage = current + 1;
  run.result = &result;
  run.left = normal.left;
  run.top = normal.top;
  run.right = normal.right;
  run.bottom = normal.bottom;
  run.rectangle = rectangle;
  run.hideWindow = reinterpret_cast<ULONG_PTR>(GetSafeHwnd());
  const bool called = m_pControllers->RunDeviceWizard(run);
  if (called) {
    copy.rcNormalPosition = RECT{rectangle[0], rectangle[1], rectangle[2], rectangle[3]};
    SetWindowPlacement(&copy);
  }
  ShowWindow(SW_SHOW);
  if (!called) {
    // The device's part of the wizard is missing: the user learns why nothing moves on, and how to go on.
    ShowMessageDialog(3, LoadText(IDS_DEVICE_WIZARD_UNAVAILABLE));
    return false;
  }
  if (result == 1) {
    SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
  } else if (result == 2) {
    EndDialog(static_cast<int>(ID_WIZFINISH));
  }
  return true;
}

// --- the manager ---------------------------------------------------------------------------------------------

bool CWizardManager::RunStartupWizard(const std::u16string& title, bool atStart) {
  if (m_pControllers == nullptr) return false;
  auto sheet = std::make_unique<CStartupWizardSheet>(title, m_pParent);
  sheet->SetApplicationHelpSink(m_pHelpSink);
  sheet->Init(m_pControllers, atStart);
  return sheet->DoModal() == static_cast<INT_PTR>(ID_WIZFINISH);
}
