#include "controls/recorder/DataRecorderView.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls/framework/FrameworkResources.h"
#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/RecorderMessages.h"
#include "controls/recorder/RecorderResources.h"
#include "dtm/vantra/support/FolderHelpers.h"
#include "dtm/vantra/support/ZipWriter.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/shell.h"

using namespace korvel::recorder;

// The context menu's commands.
struct RecorderMenu {
  using Row = korvel::DispatchRow<UINT, void (CDataRecorderView::*)()>;
  static constexpr auto kCommands = korvel::DispatchTableOf<Row>({
      {ID_RECORDER_LOAD_DATA, &CDataRecorderView::ImportRecordingFromFile},
      {ID_RECORDER_EXPORT_DATA, &CDataRecorderView::ExportRecording},
      {ID_RECORDER_SETTINGS, &CDataRecorderView::OpenSettings},
      {ID_RECORDER_SWAP_BACKGROUND, &CDataRecorderView::ToggleBackground},
  });
};

BEGIN_MESSAGE_MAP(CDataRecorderView, CDtmControlView)
ON_WM_SIZE()
ON_WM_CONTEXTMENU()
ON_MESSAGE(kControlStateChanged, &CDataRecorderView::OnPrivateMessage<kControlStateChanged>)
ON_MESSAGE(kHeaderStateUpdate, &CDataRecorderView::OnPrivateMessage<kHeaderStateUpdate>)
ON_MESSAGE(kRecorderUpdate, &CDataRecorderView::OnPrivateMessage<kRecorderUpdate>)
ON_MESSAGE(kRecordingEnded, &CDataRecorderView::OnPrivateMessage<kRecordingEnded>)
ON_MESSAGE(kReadRecordedData, &CDataRecorderView::OnPrivateMessage<kReadRecordedData>)
END_MESSAGE_MAP()

namespace {
constexpr int kHeaderHeight = 42;

std::u16string Text(UINT id) { return CRecorderViewModel::ResourceText(id); }
}  // namespace

CDataRecorderView::CDataRecorderView() : CDtmControlView(IDD_DATARECORDER_VIEW) {
  SetPoster([this](UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = GetSafeHwnd();
    return window != nullptr && ::PostMessage(window, message, wParam, lParam) != FALSE;
  });
}

CDataRecorderView::~CDataRecorderView() {
  // The control and its threads went before the view (the shell lets the implementation go first).
  if (m_pChart && m_pChart->GetSafeHwnd() != nullptr) m_pChart->DestroyWindow();
}

BOOL CDataRecorderView::OnInitDialog() {
  CDtmControlView::OnInitDialog();
  std::u16string title;
  korvel::resources::LoadString(IDS_RECORDER_TITLE, title);
  m_title.Create(title.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(8, 4, 300, 22), this, IDC_RECORDER_HEADER_TITLE);
  m_state.Create(u"", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(8, 24, 300, 42), this, IDC_RECORDER_HEADER_STATE);
  OnHeaderState(GetHeaderStateShown());
  return TRUE;
}

void CDataRecorderView::InitView() {
  auto* control = dynamic_cast<CDataRecorderControlImpl*>(GetImplementation());
  SetRecorderControl(control);
  if (control != nullptr) control->SetRecorderView(this);
  if (!m_pChart) {
    m_pChart = std::make_unique<CDataRecorderDlg>(this, control);
    if (m_pChart->Create(IDD_RECORDER_CHART, this)) m_pChart->ShowWindow(SW_SHOW);
  }
  CRect client;
  GetClientRect(&client);
  m_lastClient = CRect();  // the chart window is new: placed whatever size the view had before
  Layout(client.Width(), client.Height());
}

void CDataRecorderView::Layout(int cx, int cy) {
  const CRect now(0, 0, cx, cy);
  if (now == m_lastClient) return;
  m_lastClient = now;
  if (CWnd* title = GetDlgItem(IDC_RECORDER_HEADER_TITLE)) title->MoveWindow(8, 4, std::max(cx - 16, 0), 18);
  if (CWnd* state = GetDlgItem(IDC_RECORDER_HEADER_STATE)) state->MoveWindow(8, 24, std::max(cx - 16, 0), 18);
  if (m_pChart && m_pChart->GetSafeHwnd() != nullptr) {
    m_pChart->MoveWindow(4, kHeaderHeight + 4, std::max(cx - 8, 0), std::max(cy - kHeaderHeight - 4, 0));
  }
}

void CDataRecorderView::OnSize(UINT, int cx, int cy) { Layout(cx, cy); }

void CDataRecorderView::OnHeaderState(int state) {
  std::u16string text;
  korvel::resources::LoadString(IDS_RECORDER_STATE_FIRST + static_cast<UINT>(state >= 0 && state <= 6 ? state : 0),
                                text);
  SetDlgItemText(IDC_RECORDER_HEADER_STATE, text.c_str());
  Invalidate();
  if (m_pChart && IsRecorderLoaded()) m_pChart->UpdateButtons();
}

void CDataRecorderView::OnRecorderStatus(std::uint32_t status, bool updateButtons, bool reloadCurves) {
  if (m_pChart) m_pChart->OnRecorderStatus(status, updateButtons, reloadCurves);
}

void CDataRecorderView::OnRecordingEnded() {
  if (!m_pChart) return;
  m_pChart->StopRecording();
  m_pChart->RebuildCurves();
}

void CDataRecorderView::OnRecorderLoaded() {
  if (!m_pChart) return;
  m_pChart->RebuildCurves();
  m_pChart->OnRecorderStatus(GetLastStatus(), true, false);
  m_pChart->ReloadCurves();
}

void CDataRecorderView::SetBlackBackground(bool black) {
  CRecorderViewModel::SetBlackBackground(black);
  if (m_pChart) m_pChart->SetColourScheme(black);
}

void CDataRecorderView::OnImportShown() {
  if (m_pChart) m_pChart->ShowImportChart();
}

void CDataRecorderView::OnContextMenu(CWnd*, CPoint point) { ShowContextMenu(point); }

void CDataRecorderView::ShowContextMenu(CPoint screen) {
  CDataRecorderControlImpl* control = GetRecorderControl();
  const bool idle = control == nullptr || !control->IsAcquiring();
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING | (idle ? 0U : MF_GRAYED), ID_RECORDER_LOAD_DATA, Text(IDS_RECORDER_MENU_LOAD).c_str());
  menu.AppendMenu(MF_STRING | (idle ? 0U : MF_GRAYED), ID_RECORDER_EXPORT_DATA, Text(IDS_RECORDER_MENU_EXPORT).c_str());
  menu.AppendMenu(MF_SEPARATOR);
  const bool online = control != nullptr && control->IsOnline();
  menu.AppendMenu(MF_STRING | (online ? 0U : MF_GRAYED), ID_RECORDER_SETTINGS,
                  Text(IDS_RECORDER_MENU_SETTINGS).c_str());
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_RECORDER_SWAP_BACKGROUND, Text(IDS_RECORDER_MENU_SWAP_BACKGROUND).c_str());
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, nullptr);
  korvel::Dispatch(RecorderMenu::kCommands.Rows(), command, *this);
}

void CDataRecorderView::OpenSettings() {
  if (m_pChart) m_pChart->OpenSettings();
}

void CDataRecorderView::ToggleBackground() {
  if (CDataRecorderControlImpl* control = GetRecorderControl()) control->ToggleBackground();
}

void CDataRecorderView::ExportRecording() {
  if (!m_pChart) return;
  const std::u16string filter = Text(IDS_RECORDER_FILTER_ZIP) + u" (*.zip)|*.zip|" + Text(IDS_RECORDER_FILTER_CSV) +
                                u" (*.csv)|*.csv|" + Text(IDS_RECORDER_FILTER_PNG) + u" (*.png)|*.png||";
  CFileDialog dialog(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT, filter.c_str(), this);
  if (dialog.DoModal() != IDOK) return;
  const std::u16string path = dialog.GetPathName();
  CWaitCursor wait;
  switch (dialog.m_ofn.nFilterIndex) {
    case 2: ExportCsv(path); break;
    case 3: ExportPng(path); break;
    default: ExportZip(path); break;
  }
}

void CDataRecorderView::ImportRecordingFromFile() {
  if (!m_pChart || GetRecorderControl() == nullptr) return;
  const std::u16string filter = Text(IDS_RECORDER_FILTER_DATA_FILES) + u" (*.csv)|*.csv||";
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter.c_str(), this);
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  ImportRecording(dialog.GetPathName());
}

bool CDataRecorderView::ExportPng(const std::u16string& path) {
  const bool written =
      m_pChart != nullptr && m_pChart->GetActiveChart().ExportImage(CRect(), WithExtension(path, u"png"));
  ReportExport(written, 0, IDS_RECORDER_SAVED_PNG);
  return written;
}

namespace {
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

bool CDataRecorderView::ExportZip(const std::u16string& path) {
  const std::u16string archive = WithExtension(path, u"zip");
  const std::u16string base =
      korvel::text::Utf8ToUtf16(std::filesystem::path(korvel::text::Utf16ToUtf8(archive)).stem().string());
  // The files go into a new private folder (never one of the user's), which goes again with everything in it.
  std::string work = (std::filesystem::temp_directory_path() / "korvel-recorder-XXXXXX").string();
  LONG code = 0;
  bool written = false;
  if (::mkdtemp(work.data()) != nullptr) {
    const std::string csv = work + "/" + korvel::text::Utf16ToUtf8(base) + ".csv";
    const std::string png = work + "/" + korvel::text::Utf16ToUtf8(base) + ".png";
    written = WriteCsv(korvel::text::Utf8ToUtf16(csv), &code) && m_pChart != nullptr &&
              m_pChart->GetActiveChart().ExportImage(CRect(), korvel::text::Utf8ToUtf16(png));
    if (written) {
      std::vector<ZipWriterEntry> entries(2);
      entries[0].name = base + u"\\" + base + u".csv";
      entries[0].data = FileBytes(csv);
      entries[1].name = base + u"\\" + base + u".png";
      entries[1].data = FileBytes(png);
      written = WriteZipArchive(archive, entries);
    }
    DeleteFolderRecursive(korvel::text::Utf8ToUtf16(work).c_str());
  }
  ReportExport(written, code, IDS_RECORDER_SAVED_ZIP);
  return written;
}
