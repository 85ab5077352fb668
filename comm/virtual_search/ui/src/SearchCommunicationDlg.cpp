#include "comm/virtual_search/ui/SearchCommunicationDlg.h"

#include <QWidget>
#include <algorithm>

#include "common/MessageDialog.h"
#include "virtual_search_resource.h"

namespace {
constexpr int kRowLabels[kSearchRowCount] = {IDC_VCS_ROW0_LABEL, IDC_VCS_ROW1_LABEL, IDC_VCS_ROW2_LABEL,
                                             IDC_VCS_ROW3_LABEL, IDC_VCS_ROW4_LABEL, IDC_VCS_ROW5_LABEL};
constexpr int kRowColons[kSearchRowCount] = {IDC_VCS_ROW0_COLON, IDC_VCS_ROW1_COLON, IDC_VCS_ROW2_COLON,
                                             IDC_VCS_ROW3_COLON, IDC_VCS_ROW4_COLON, IDC_VCS_ROW5_COLON};
constexpr int kRowValues[kSearchRowCount] = {IDC_VCS_ROW0_VALUE, IDC_VCS_ROW1_VALUE, IDC_VCS_ROW2_VALUE,
                                             IDC_VCS_ROW3_VALUE, IDC_VCS_ROW4_VALUE, IDC_VCS_ROW5_VALUE};
constexpr int kMessageInformation = 3;
// The search dialog's progress range is 16 bits wide.
constexpr int kMaxSearchRange = 0xFFFF;

CStdStr<WCHAR> Text(UINT id, const CStdStr<WCHAR>& fallback) {
  CStdStr<WCHAR> text;
  return text.Load(id) ? text : fallback;
}
}  // namespace

CSearchCommunicationDlg::CSearchCommunicationDlg()
    : CSearchCommunicationDlg(std::make_unique<CSearchCommunicationThread>()) {}

CSearchCommunicationDlg::CSearchCommunicationDlg(std::unique_ptr<CSearchCommunicationThread> worker)
    : CDialog(IDD, nullptr), m_pWorker(std::move(worker)) {
  // Linked from the start, so that a search without manager or probe still ends its dialog.
  m_pWorker->SetDialog(this);
}

CSearchCommunicationDlg::~CSearchCommunicationDlg() { StopWorker(); }

CSearchCommunicationWholeCanIdRangeDlg::CSearchCommunicationWholeCanIdRangeDlg()
    : CSearchCommunicationDlg(std::make_unique<CSearchCommunicationWholeCanIdRangeThread>()) {}

BEGIN_MESSAGE_MAP(CSearchCommunicationDlg, CDialog)
ON_MESSAGE(WM_SEARCH_SHOW_CANDIDATE, &CSearchCommunicationDlg::OnShowCandidate)
ON_MESSAGE(WM_SEARCH_FINISHED, &CSearchCommunicationDlg::OnFinished)
ON_MESSAGE(WM_SEARCH_PROGRESS, &CSearchCommunicationDlg::OnProgress)
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CSearchCommunicationDlg::InitSearch(CSearchManagerAccess* manager, std::uint32_t startHandle,
                                         const CCommandRoot* probe, const CStdStr<WCHAR>& searchText,
                                         std::uint32_t searchMode) {
  m_pManager = manager;
  SetStartHandle(startHandle);
  SetSearchText(searchText);
  m_dSearchMode = searchMode;
  m_pWorker->SetManager(manager);
  m_pWorker->SetProbeCommand(probe);
  m_pWorker->SetDialog(this);
}

void CSearchCommunicationDlg::SetSearchSettings(const CStdStr<WCHAR>& /*virtualDevice*/, const CStdStr<WCHAR>& device,
                                                const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                                const CStdStr<WCHAR>& port) {
  m_Levels = CSearchLevels::FromNames(device, stack, interfaceName, port);
}

void CSearchCommunicationDlg::SetStartHandle(std::uint32_t handle) {
  m_pWorker->SetCurrentHandle(handle);
  m_pCurrentSetting = ReadHandleSetting(m_pManager, handle);
  {
    std::lock_guard<std::mutex> lock(m_ResultLock);
    m_dFoundHandle = 0;
  }
}

void CSearchCommunicationDlg::SetSearchText(const CStdStr<WCHAR>& text) {
  m_strSearchText = text;
  if (m_hWnd != nullptr) {
    SetDlgItemText(IDC_VCS_SEARCH_TEXT, text.IsEmpty() ? u"Searching communication ..." : text.c_str());
  }
}

std::uint32_t CSearchCommunicationDlg::GetFoundHandle() const {
  std::lock_guard<std::mutex> lock(m_ResultLock);
  return m_dFoundHandle;
}

bool CSearchCommunicationDlg::PostSearchMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND target = m_hPostTarget.load();
  return target != nullptr && ::PostMessage(target, message, wParam, lParam);
}

void CSearchCommunicationDlg::SetResult(const CCommunicationSetting* setting, std::uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_ResultLock);
  m_pFoundSetting = setting != nullptr ? std::make_unique<CCommunicationSetting>(*setting) : nullptr;
  m_dFoundHandle = handle;
}

BOOL CSearchCommunicationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Progress.SubclassDlgItem(IDC_VCS_SEARCH_PROGRESS, this);
  SetSearchText(m_strSearchText);
  if (m_pManager != nullptr) {
    BuildCandidateList(*m_pManager, m_pCurrentSetting.get(), m_Candidates);
  } else {
    m_Candidates.clear();
  }
  SetProgressRange();
  ShowCandidate(0);
  FitLayout();
  m_hPostTarget.store(m_hWnd);
  m_pWorker->SetCandidateList(&m_Candidates);
  m_pWorker->Start();
  return TRUE;
}

void CSearchCommunicationDlg::SetProgressRange() {
  m_Progress.SetRange32(0, static_cast<int>(std::min<std::size_t>(m_Candidates.size(), kMaxSearchRange)));
}

void CSearchCommunicationWholeCanIdRangeDlg::SetProgressRange() {
  m_Progress.SetRange32(0, static_cast<int>(WholeRangeSteps(m_Candidates)));
}

bool CSearchCommunicationDlg::HidesItself() const { return !SearchModeVisible(m_dSearchMode); }

void CSearchCommunicationDlg::ShowCandidate(std::size_t position) {
  const CCommunicationSetting* candidate = position < m_Candidates.size() ? m_Candidates[position].get() : nullptr;
  const CSearchRows rows = CandidateRows(m_Levels, candidate);
  for (int row = 0; row < kSearchRowCount; ++row) ShowRow(row, rows[row].label, rows[row].value);
}

void CSearchCommunicationDlg::ShowRow(int row, const CStdStr<WCHAR>& label, const CStdStr<WCHAR>& value) {
  CWnd* labelWnd = GetDlgItem(kRowLabels[row]);
  CWnd* colonWnd = GetDlgItem(kRowColons[row]);
  CWnd* valueWnd = GetDlgItem(kRowValues[row]);
  if (labelWnd == nullptr || colonWnd == nullptr || valueWnd == nullptr) return;
  if (label.IsEmpty()) {
    for (CWnd* w : {labelWnd, colonWnd, valueWnd}) w->ShowWindow(SW_HIDE);
    return;
  }
  if (labelWnd->GetWindowText() != std::u16string(label)) labelWnd->SetWindowText(label.c_str());
  if (valueWnd->GetWindowText() != std::u16string(value)) valueWnd->SetWindowText(value.c_str());
  for (CWnd* w : {labelWnd, colonWnd, valueWnd}) w->ShowWindow(SW_SHOW);
}

void CSearchCommunicationDlg::FitLayout() {
  const int shrink = FitLayoutShrink(m_Levels);
  if (shrink == 0) return;
  if (CWnd* exit = GetDlgItem(IDOK); exit != nullptr) {
    RECT r;
    exit->GetWindowRect(&r);
    ScreenToClient(&r);
    exit->MoveWindow(r.left, r.top - shrink, r.right - r.left, r.bottom - r.top);
  }
  // The dialog keeps the fixed size of its template, which MoveWindow does not change here: the fixed
  // height itself becomes shorter.
  if (QWidget* w = GetWidget(); w != nullptr) w->setFixedSize(w->width(), w->height() - shrink);
}

LRESULT CSearchCommunicationDlg::OnShowCandidate(WPARAM position, LPARAM) {
  if (HidesItself()) ShowWindow(SW_HIDE);
  if (dynamic_cast<CSearchCommunicationWholeCanIdRangeDlg*>(this) == nullptr) {
    m_Progress.SetPos(static_cast<int>(position));
  }
  ShowCandidate(position);
  return 0;
}

LRESULT CSearchCommunicationDlg::OnProgress(WPARAM tries, LPARAM) {
  m_Progress.SetPos(static_cast<int>(tries));
  return 0;
}

LRESULT CSearchCommunicationDlg::OnFinished(WPARAM found, LPARAM nodeId) {
  if (HidesItself()) ShowWindow(SW_HIDE);
  int lower = 0;
  int upper = 0;
  m_Progress.GetRange(lower, upper);
  m_Progress.SetPos(upper);
  m_bFound = found != 0;
  m_wFoundNodeId = static_cast<std::uint16_t>(nodeId);
  TellResult();
  EndDialog(IDOK);
  return 0;
}

void CSearchCommunicationDlg::TellResult() {
  if (!SearchModeTellsResult(m_dSearchMode)) return;
  const CSearchResultTexts defaults = CSearchResultTexts::Defaults();
  const CSearchResultTexts texts{Text(IDS_VCS_SEARCH_FOUND, defaults.found),
                                 Text(IDS_VCS_SEARCH_NOT_FOUND, defaults.notFound),
                                 Text(IDS_VCS_SEARCH_DEVICE, defaults.device),
                                 Text(IDS_VCS_SEARCH_PROTOCOL, defaults.protocol),
                                 Text(IDS_VCS_SEARCH_INTERFACE, defaults.interfaceName),
                                 Text(IDS_VCS_SEARCH_PORT, defaults.port),
                                 Text(IDS_VCS_SEARCH_BAUDRATE, defaults.baudrate),
                                 Text(IDS_VCS_SEARCH_TIMEOUT, defaults.timeout)};
  CStdStr<WCHAR> message;
  {
    std::lock_guard<std::mutex> lock(m_ResultLock);
    message = SearchResultMessage(texts, m_Levels, m_bFound, m_pFoundSetting.get());
  }
  ShowMessageDialog(kMessageInformation, message);
}

void CSearchCommunicationDlg::OnOK() { StopWorker(); }

void CSearchCommunicationDlg::StopWorker() {
  if (m_pWorker) m_pWorker->Stop();
}

void CSearchCommunicationDlg::OnDestroy() {
  // The worker stores its last handle before it ends; nothing is posted to the window from here on.
  StopWorker();
  m_hPostTarget.store(nullptr);
}

namespace {
template <typename Dialog>
bool RunSearch(Dialog& dialog, CSearchManagerAccess* manager, std::uint32_t startHandle, const CCommandRoot* probe,
               const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
               const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
               std::uint32_t* foundHandle, std::uint32_t mode, const std::function<void()>& settleWait) {
  if (manager == nullptr || probe == nullptr || foundHandle == nullptr) return false;
  if (settleWait) dialog.GetWorker().SetSettleWait(settleWait);
  dialog.InitSearch(manager, startHandle, probe, searchText, mode);
  dialog.SetSearchSettings(virtualDevice, device, stack, interfaceName, port);
  dialog.DoModal();
  // After Escape too: the window's end stopped the worker, which stored the handle it left open.
  *foundHandle = dialog.GetFoundHandle();
  return dialog.GetFound();
}
}  // namespace

bool RunSearchCommunication(CSearchManagerAccess* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                            const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                            const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                            const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port, std::uint32_t* foundHandle,
                            std::uint32_t mode, const std::function<void()>& settleWait) {
  CSearchCommunicationDlg dialog;
  return RunSearch(dialog, manager, startHandle, probe, searchText, virtualDevice, device, stack, interfaceName, port,
                   foundHandle, mode, settleWait);
}

bool RunSearchCommunicationWholeCanIdRange(CSearchManagerAccess* manager, std::uint32_t startHandle,
                                           const CCommandRoot* probe, const CStdStr<WCHAR>& searchText,
                                           const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                                           const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                           const CStdStr<WCHAR>& port, std::uint16_t* nodeId,
                                           std::uint32_t* foundHandle, std::uint32_t mode,
                                           const std::function<void()>& settleWait) {
  CSearchCommunicationWholeCanIdRangeDlg dialog;
  const bool found = RunSearch(dialog, manager, startHandle, probe, searchText, virtualDevice, device, stack,
                               interfaceName, port, foundHandle, mode, settleWait);
  if (nodeId != nullptr && foundHandle != nullptr && manager != nullptr && probe != nullptr) {
    *nodeId = dialog.GetFoundNodeId();
  }
  return found;
}
