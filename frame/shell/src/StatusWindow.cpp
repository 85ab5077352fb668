/*
 * Shows published errors and warnings in a grid, with counts above it and icons that open a wizard
 * for the problem. A WM_STATUS_PUBLISHED message makes the container reload the list, which copies
 * the status manager's entries, rebuilds its rows and hands back the counts for the labels. The
 * rows point into the list's own copy of the entries, so both are replaced together under the
 * list's lock. Solution clicks and the clear command reach the device through the project
 * interface, which must be set for them to work. The bar hosts the container and passes its size
 * on.
 */
#include "frame/shell/StatusWindow.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "fdt/items/NetworkDtmItem.h"
#include "frame/shell/ShellResources.h"
#include "frame/shell/ThinFrame.h"
#include "platform/ui/dc.h"
#include "platform/ui/help.h"

namespace {

// The device DTM's function that clears the controller's errors.
constexpr LONG kClearErrorsFunction = 6;
// The side of the status window's icons.
constexpr int kIcon = 16;
// Image indexes of the fixed images.
constexpr int kErrorImage = 0, kWarningImage = 1, kDiagnosticsImage = 2, kTuningImage = 3, kOtherSolutionImage = 4;

// The result is used twice, as an index into the image list and into m_FixedIcons. CreateList adds
// the icons in the order of these constants, so a new fixed icon must keep both in step.
int SolutionImage(std::int32_t kind) {
  if (kind == CEddDeviceError::kSolutionDiagnostic) return kDiagnosticsImage;
  if (kind == CEddDeviceError::kSolutionTuning) return kTuningImage;
  return kOtherSolutionImage;
}

// The wizard that solves a kind; 0 for kinds without one.
LONG SolutionWizard(std::int32_t kind) {
  if (kind == CEddDeviceError::kSolutionDiagnostic) return kDiagnosticsWizardId;
  if (kind == CEddDeviceError::kSolutionTuning) return kTuningWizardId;
  return 0;
}

// "%i %s" of a count with the singular or plural text.
std::u16string CountText(WORD count, UINT singular, UINT plural) {
  // The digits of to_string are plain ASCII, so each char can be widened by a cast. A count of 1
  // takes the singular text; 0 and 2 both take the plural one.
  std::u16string text;
  for (char c : std::to_string(count)) text.push_back(static_cast<char16_t>(c));
  return text + u" " + ResourceString(count == 1 ? singular : plural);
}

}  // namespace

// --- the project as the status window sees it ---------------------------------------------------------------

int ClearItemErrors(CNetworkItem* item) {
  // Works on the item first and then on its children, depth first, and adds up how many functions
  // opened successfully. A DTM without the function, or one whose call fails, adds 0 and does not
  // stop the walk.
  if (item == nullptr) return 0;
  int cleared = 0;
  if (auto* dtm = dynamic_cast<CNetworkDtmItem*>(item); dtm != nullptr && dtm->HasFunction(kClearErrorsFunction)) {
    VARIANT none{};
    if (dtm->OpenFunctionWithValue(kClearErrorsFunction, CStdStr<WCHAR>(), none)) ++cleared;
  }
  // The loop runs over a copy of the child list, so a call that changes the list does not
  // invalidate the iteration.
  for (CNetworkItem* child : std::vector<CNetworkItem*>(item->GetChildren())) cleared += ClearItemErrors(child);
  return cleared;
}

// No device is a normal answer: without a manager, a project or an active device the result is
// null, and the list then treats the wizards as not available.
CNetworkItem* CProjectStatusAccess::GetFirstDeviceItem() {
  CProject* project = m_pProjects ? m_pProjects->GetProject() : nullptr;
  return project ? project->GetActiveDeviceItem() : nullptr;
}

bool CProjectStatusAccess::ClearErrors() {
  // The network lock is held during the whole walk, and each path after a successful LockNetwork
  // reaches UnlockNetwork. A failed lock changes nothing and returns false.
  if (!m_pProjects || !m_pProjects->LockNetwork()) return false;
  CProject* project = m_pProjects->GetProject();
  if (CNetworkTopology* topology = project ? project->GetTopology() : nullptr) {
    for (CNetworkItem* top : std::vector<CNetworkItem*>(topology->GetItems())) ClearItemErrors(top);
  }
  m_pProjects->UnlockNetwork();
  // True means that there was a project to walk, not that an error was cleared; the counts of
  // ClearItemErrors are dropped.
  return project != nullptr;
}

// --- the shortcut menu --------------------------------------------------------------------------------------

UINT CStatusContextMenu::Track(CStatusListCtrl& list, CPoint screen) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return 0;
  const std::u16string clear = ResourceString(IDS_STATUS_CLEAR_ALL);
  // In a menu text the part after the tab is displayed as the shortcut; it does not bind the key.
  const std::u16string help = ResourceString(IDS_STATUS_HELP) + u"\tF1";
  menu.AppendMenu(MF_STRING, kClearAll, reinterpret_cast<LPCWSTR>(clear.c_str()));
  menu.AppendMenu(MF_STRING, kHelp, reinterpret_cast<LPCWSTR>(help.c_str()));
  // Help was appended last, so the last action is the one that gets the icon.
  if (QMenu* shown = menu.GetQMenu(); shown != nullptr && !shown->actions().isEmpty())
    shown->actions().back()->setIcon(ResourceIcon(IDI_SOLUTION_OTHER));
  // The command is carried out here, not sent: nothing asks the list for its enabling.
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, nullptr);
  if (command == kClearAll && m_pProjects) m_pProjects->ClearErrors();
  if (command == kHelp) list.SendCommandHelp();
  return command;
}

// --- the list -----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusListCtrl, CExtGridWndHelpProvider)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CStatusListCtrl::CStatusListCtrl() = default;

CStatusListCtrl::~CStatusListCtrl() = default;

// A null manager is refused and leaves the earlier one in place. Setting one does not fill the
// list; that waits for Reload.
bool CStatusListCtrl::SetStatusManager(CStatusManager* status) {
  if (!status) return false;
  m_pStatus = status;
  return true;
}

// Create comes first, and its failure ends the setup. The column widths given here are starting
// values that ResizeColumns replaces once the list gets a size.
bool CStatusListCtrl::CreateList(CWnd* parent, const RECT& rect, UINT id) {
  if (!Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, id)) return false;
  SetColumns({{ResourceString(IDS_STATUS_COLUMN_TYPE), 90},
              {ResourceString(IDS_STATUS_COLUMN_NAME), 90},
              {ResourceString(IDS_STATUS_COLUMN_DESCRIPTION), 300},
              {ResourceString(IDS_STATUS_COLUMN_SOLUTION), 90}});
  AttachHelpButtonId(kStatusWindowHelpId);
  // Emptied first, so that creating the list again does not append a second set and leave
  // m_FixedIcons longer than the constants expect.
  m_FixedIcons.clear();
  for (WORD icon :
       {IDI_STATUS_ERROR, IDI_STATUS_WARNING, IDI_SOLUTION_DIAGNOSTICS, IDI_SOLUTION_TUNING, IDI_SOLUTION_OTHER})
    m_FixedIcons.push_back(ResourceIcon(icon));
  m_Images.Create(kIcon, kIcon);
  for (const QIcon& icon : m_FixedIcons) m_Images.Add(icon);
  SetImageList(&m_Images);
  return true;
}

// Fetches into a local copy first. Without a window or a manager, or when the copy fails, the
// entries and rows from before stay as they are and the caller gets false.
bool CStatusListCtrl::Reload() {
  korvel::CLockGuard lock(m_Lock);
  if (!GetSafeHwnd() || !m_pStatus) return false;
  StatusEntries copies;
  if (!m_pStatus->CopyPublished(&copies)) return false;
  // The rows point at the entries: they go with them.
  m_Entries = std::move(copies);
  // Must follow at once under the same lock, as m_Rows still refers to the replaced entries until
  // then. The clearing step in Rebuild uses only the row handles, not those entry pointers.
  Rebuild();
  return true;
}

// Filters the entries already copied, without asking the status manager again. Before the list has
// a window the flag is just stored for the next Rebuild.
void CStatusListCtrl::SetShowWarnings(bool show) {
  korvel::CLockGuard lock(m_Lock);
  m_bShowWarnings = show;
  if (GetSafeHwnd() && m_pStatus) Rebuild();
}

// Both counts come from the last Rebuild and include warnings that are hidden at the moment.
void CStatusListCtrl::GetCounts(WORD& errors, WORD& warnings) const {
  errors = m_nErrors;
  warnings = m_nWarnings;
}

// Keeps the order of the entry's solutions and drops a kind whose wizard the active device does
// not offer. A kind without a wizard stays, so with no device only such kinds remain.
std::vector<std::int32_t> CStatusListCtrl::StripKinds(const CStatusEntry& entry) const {
  CNetworkItem* device = m_pProjects ? m_pProjects->GetFirstDeviceItem() : nullptr;
  std::vector<std::int32_t> kinds;
  for (std::int32_t kind : entry.GetSolutions()) {
    const LONG wizard = SolutionWizard(kind);
    if (wizard != 0 && (device == nullptr || !device->HasFunction(wizard))) continue;
    kinds.push_back(kind);
  }
  return kinds;
}

// Callers hold m_Lock and have checked the window. The new rows are gathered in a local vector and
// become m_Rows at the end, when their handles are known.
void CStatusListCtrl::Rebuild() {
  // 1. A new image list with the fixed images; the rows, their help ids and the counters go.
  const int top = GetTopRowIndex();
  // The help ids are keyed by row handle, so they are removed while the old handles are still
  // known.
  for (const Row& row : m_Rows) RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(row.row));
  DeleteAllRows();
  m_Rows.clear();
  m_nErrors = m_nWarnings = 0;

  // 2. One row per entry shown; strips are drawn first, since the image list's size is the widest image.
  std::vector<Row> rows;
  int widest = kIcon;
  for (const auto& entry : m_Entries) {
    const std::int32_t kind = entry->GetKind();
    // Counted before the filter below, so hidden warnings still show in the label's number.
    if (kind == CStatusEntry::kError) ++m_nErrors;
    if (kind == CStatusEntry::kWarning) ++m_nWarnings;
    if (kind == CStatusEntry::kWarning && !m_bShowWarnings) continue;
    Row row;
    row.entry = entry.get();
    if (!entry->GetSolutions().empty()) {
      row.strip = StripKinds(*entry);
      // The last icon has no gap after it, hence the 2 pixels less.
      if (!row.strip.empty()) row.stripWidth = static_cast<int>(row.strip.size()) * kStripStep - 2;
    }
    widest = std::max(widest, row.stripWidth);
    rows.push_back(std::move(row));
  }
  // The fixed images go in first so that they take indexes 0 to 4 again; a strip added later is
  // addressed by the index that Add returns.
  m_Images = CImageList();
  m_Images.Create(widest, kIcon);
  for (const QIcon& icon : m_FixedIcons) m_Images.Add(icon);
  SetImageList(&m_Images);

  for (Row& row : rows) {
    const CStatusEntry& entry = *row.entry;
    row.row = InsertRow();
    SetRowData(row.row, reinterpret_cast<DWORD_PTR>(row.entry));
    SetCellText(row.row, 0, entry.GetKindText());
    SetCellImage(row.row, 0, entry.GetKind() == CStatusEntry::kWarning ? kWarningImage : kErrorImage);
    SetCellText(row.row, 1, entry.GetLabel());
    SetCellText(row.row, 2, entry.GetDescription());
    if (row.stripWidth > 0) {
      QImage strip(row.stripWidth, kIcon, QImage::Format_ARGB32_Premultiplied);
      strip.fill(Qt::transparent);
      QPainter painter(&strip);
      // Icons start 18 pixels apart: three of them are drawn at 0, 18 and 36 and end at 52.
      int x = 0;
      for (std::int32_t kind : row.strip) {
        const QPixmap icon = m_FixedIcons[static_cast<std::size_t>(SolutionImage(kind))].pixmap(kIcon, kIcon);
        painter.drawPixmap(x, 0, icon);
        x += kIcon + 2;
      }
      painter.end();
      SetCellImage(row.row, kSolutionColumn, m_Images.Add(QIcon(QPixmap::fromImage(strip))));
    }
    korvel::frame::SetItemHelpId(*this, reinterpret_cast<DWORD_PTR>(row.row), 0x60, entry.GetHelpNumber(), 0);
  }
  m_Rows = std::move(rows);

  // 3. Back to where the user was.
  if (top > 0) SetTopRowIndex(std::min(top, GetRowCount() - 1));
  Invalidate();
}

// The fixed columns take 100 + 280 + 65 = 445 pixels and the description gets the rest, so at 645
// pixels it is 200 wide. At 445 or less the description shrinks to 0 and the others share the
// width by percent: 400 gives 80, 260 and 60.
std::array<int, 4> CStatusListCtrl::ColumnWidths(int width) {
  if (width - 445 > 0) return {100, 280, width - 445, 65};
  return {width * 20 / 100, width * 65 / 100, 0, width * 15 / 100};
}

void CStatusListCtrl::ResizeColumns() {
  const std::array<int, 4> widths = ColumnWidths(GetDataWidth());
  for (int column = 0; column < 4; ++column) SetColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void CStatusListCtrl::OnSize(UINT type, int cx, int cy) {
  CExtGridWndHelpProvider::OnSize(type, cx, cy);
  // The data area has its new size now (the container's resizing may come before it).
  ResizeColumns();
}

// The pointer leads into m_Rows and is valid only until the next Rebuild. An unknown handle gives
// null, which the callers turn into an empty result.
const CStatusListCtrl::Row* CStatusListCtrl::FindRow(HGRIDROW row) const {
  auto found = std::find_if(m_Rows.begin(), m_Rows.end(), [row](const Row& r) { return r.row == row; });
  return found == m_Rows.end() ? nullptr : &*found;
}

const CStatusEntry* CStatusListCtrl::GetRowEntry(HGRIDROW row) const {
  const Row* found = FindRow(row);
  return found ? found->entry : nullptr;
}

std::vector<std::int32_t> CStatusListCtrl::GetRowStrip(HGRIDROW row) const {
  const Row* found = FindRow(row);
  return found ? found->strip : std::vector<std::int32_t>();
}

int CStatusListCtrl::GetRowStripWidth(HGRIDROW row) const {
  const Row* found = FindRow(row);
  return found ? found->stripWidth : 0;
}

// x counts from the left edge of the solution cell. True means that the device opened the wizard;
// a click beside the icons or on a kind without a wizard gives false.
bool CStatusListCtrl::ClickSolution(HGRIDROW row, int x) {
  const Row* found = FindRow(row);
  // A negative x is refused here because the division rounds toward zero and would take a small
  // one for the first icon.
  if (!found || x < 0) return false;
  const std::size_t icon = static_cast<std::size_t>(x / kClickStep);
  if (icon >= found->strip.size()) return false;
  const LONG wizard = SolutionWizard(found->strip[icon]);
  // The device is asked again, as the active one may have changed since the strip was built.
  CNetworkItem* device = m_pProjects ? m_pProjects->GetFirstDeviceItem() : nullptr;
  if (wizard == 0 || device == nullptr || !device->HasFunction(wizard)) return false;
  VARIANT none{};
  return device->OpenFunctionWithValue(wizard, CStdStr<WCHAR>(), none);
}

void CStatusListCtrl::OnLButtonDown(UINT, CPoint point) {
  HGRIDROW row = nullptr;
  int column = -1;
  RECT cell{};
  // A click outside the cells ends here and does not even move the focus.
  if (!CellFromPoint(point, &row, &column, &cell)) return;
  if (column == kSolutionColumn) ClickSolution(row, point.x - cell.left);
  // The grid's own handling: the row takes the focus and the selection.
  korvel::ui::GridFocusRow(this, row);
  SetFocus();
}

// Help is requested even when the click misses the rows; a hit focuses its row first.
void CStatusListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  HGRIDROW row = nullptr;
  if (CellFromPoint(point, &row, nullptr, nullptr)) korvel::ui::GridFocusRow(this, row);
  SetFocus();
  SendCommandHelp();
}

void CStatusListCtrl::OnContextMenu(CWnd*, CPoint point) {
  // Windows sends -1, -1 when the menu is called from the keyboard; it then opens at the list's
  // upper left corner.
  if (point.x == -1 && point.y == -1) {
    CRect rect;
    GetWindowRect(&rect);
    point = CPoint(rect.left, rect.top);
  }
  CStatusContextMenu menu(m_pProjects);
  menu.Track(*this, point);
}

// --- the container ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusControlBarContainer, CExtResizableDialogHelpProvider)
ON_WM_SIZE()
ON_MESSAGE(WM_STATUS_PUBLISHED, &CStatusControlBarContainer::OnStatusPublished)
ON_BN_CLICKED(CStatusControlBarContainer::kHideBoxId, &CStatusControlBarContainer::OnHideBox)
END_MESSAGE_MAP()

CStatusControlBarContainer::CStatusControlBarContainer() : CExtResizableDialogHelpProvider(IDD_STATUS_CONTAINER) {}

// Registers this window with the manager before the list gets the same manager. The rows are
// loaded on a WM_STATUS_PUBLISHED message, not here.
bool CStatusControlBarContainer::SetStatusManager(CStatusManager* status) {
  if (!status) return false;
  m_pStatus = status;
  status->SetStatusWindow(this);
  return m_List.SetStatusManager(status);
}

bool CStatusControlBarContainer::SetProjectManager(IStatusWindowProject* projects) {
  m_List.SetProjectManager(projects);
  return true;
}

// The controls are made with a placeholder rectangle and get their places from Layout at the end.
// A size message that arrives earlier moves nothing, since Layout returns until the list has a
// window.
BOOL CStatusControlBarContainer::OnInitDialog() {
  CExtResizableDialogHelpProvider::OnInitDialog();
  AttachHelpButtonId(kStatusWindowHelpId);
  const CRect none(0, 0, kIconSize, kIconSize);
  const DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX;
  const DWORD icon = WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE;
  const DWORD separator = WS_CHILD | WS_VISIBLE | WS_BORDER | SS_ETCHEDVERT;
  const std::u16string noErrors = ResourceString(IDS_STATUS_NO_ERRORS),
                       noWarnings = ResourceString(IDS_STATUS_NO_WARNINGS), hide = ResourceString(IDS_STATUS_HIDE);
  m_ErrorIcon.Create(u"", icon, none, this, kErrorIconId);
  m_ErrorLabel.Create(reinterpret_cast<LPCWSTR>(noErrors.c_str()), label, none, this, kErrorLabelId);
  m_FirstSeparator.Create(u"", separator, none, this, kFirstSeparatorId);
  m_WarningIcon.Create(u"", icon, none, this, kWarningIconId);
  m_WarningLabel.Create(reinterpret_cast<LPCWSTR>(noWarnings.c_str()), label, none, this, kWarningLabelId);
  m_SecondSeparator.Create(u"", separator, none, this, kSecondSeparatorId);
  m_HideBox.Create(reinterpret_cast<LPCWSTR>(hide.c_str()), WS_CHILD | WS_VISIBLE | BS_CHECKBOX, none, this,
                   kHideBoxId);
  for (auto [control, id] :
       {std::pair{&m_ErrorIcon, IDI_STATUS_ERROR}, std::pair{&m_WarningIcon, IDI_STATUS_WARNING}}) {
    control->SetImage(ResourceIcon(id).pixmap(kIcon, kIcon).toImage());
  }
  // The box means hide, so it is checked when warnings are not shown.
  m_HideBox.SetCheck(m_List.GetShowWarnings() ? BST_UNCHECKED : BST_CHECKED);
  // The font is set before Layout, which measures the texts with it.
  CFont* font = GetFont();
  for (CWnd* control : std::initializer_list<CWnd*>{&m_ErrorLabel, &m_WarningLabel, &m_HideBox}) control->SetFont(font);
  m_List.CreateList(this, CRect(0, 0, 0, 0), kListId);
  m_List.SetFont(font);
  Layout();
  return TRUE;
}

// Places the header from left to right, each control kGap after the one before, and gives the list
// the space below. It runs again after the counts change, because the label widths depend on their
// text.
void CStatusControlBarContainer::Layout() {
  if (!m_List.GetSafeHwnd()) return;
  CClientDC dc(this);
  // Each text measured in its control's own font.
  auto width = [](CWnd& control) {
    CClientDC own(&control);
    return static_cast<int>(own.GetTextExtent(control.GetWindowText()).cx) + 4;
  };
  const int headerHeight = std::max<int>(kIconSize, dc.GetTextExtent(u"Xg").cy + 4);
  int x = kGap;
  const int y = kGap;
  auto place = [&](CWnd& control, int w) {
    control.MoveWindow(x, y, w, headerHeight);
    x += w + kGap;
  };
  place(m_ErrorIcon, kIconSize);
  place(m_ErrorLabel, width(m_ErrorLabel));
  place(m_FirstSeparator, 1);
  place(m_WarningIcon, kIconSize);
  place(m_WarningLabel, width(m_WarningLabel));
  place(m_SecondSeparator, 1);
  place(m_HideBox, width(m_HideBox) + 21);
  CRect client;
  GetClientRect(&client);
  const int listTop = y + headerHeight + kGap;
  // A window lower than the header would give a negative height, so it is held at 0.
  m_List.MoveWindow(0, listTop, client.Width(), std::max(0, static_cast<int>(client.Height()) - listTop));
}

void CStatusControlBarContainer::OnSize(UINT type, int cx, int cy) {
  CExtResizableDialogHelpProvider::OnSize(type, cx, cy);
  Layout();
  // The columns follow the list's data width, so they are set after Layout has moved it.
  if (m_List.GetSafeHwnd()) m_List.ResizeColumns();
}

LRESULT CStatusControlBarContainer::OnStatusPublished(WPARAM, LPARAM) {
  korvel::CLockGuard lock(m_Lock);
  // When the reload fails, the labels keep their old numbers and still match the rows.
  if (!m_List.Reload()) return 0;
  WORD errors = 0, warnings = 0;
  m_List.GetCounts(errors, warnings);
  m_ErrorLabel.SetWindowText(CountText(errors, IDS_STATUS_ERROR, IDS_STATUS_ERRORS));
  m_WarningLabel.SetWindowText(CountText(warnings, IDS_STATUS_WARNING, IDS_STATUS_WARNINGS));
  Layout();
  return 0;
}

void CStatusControlBarContainer::OnHideBox() {
  // BS_CHECKBOX does not toggle by itself, so the mark is turned over here. If the box was
  // checked, warnings become visible again and their label is enabled.
  const bool wasChecked = m_HideBox.GetCheck() == BST_CHECKED;
  m_HideBox.SetCheck(wasChecked ? BST_UNCHECKED : BST_CHECKED);
  m_WarningLabel.EnableWindow(wasChecked ? TRUE : FALSE);
  m_List.SetShowWarnings(wasChecked);
}

// --- the bar ------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusControlBar, CExtControlBarHelpProvider)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusControlBar::CStatusControlBar() : m_pContainer(std::make_unique<CStatusControlBarContainer>()) {
  SetWindowHelpId(kStatusWindowHelpId);
}

CStatusControlBar::~CStatusControlBar() = default;

bool CStatusControlBar::SetProjectManager(CProjectManager* projects) {
  // The new access object is handed on before the assignment below destroys the old one, so the
  // list is not left with a dangling pointer in between. A null manager is passed on as a null
  // interface.
  auto access = projects ? std::make_unique<CProjectStatusAccess>(projects) : nullptr;
  if (!SetProjectManager(static_cast<IStatusWindowProject*>(access.get()))) return false;
  m_pProjectAccess = std::move(access);
  return true;
}

int CStatusControlBar::OnCreate(LPCREATESTRUCT create) {
  if (CExtControlBarHelpProvider::OnCreate(create) == -1) return -1;
  // Without its container the bar still exists; it shows nothing.
  if (!m_pContainer->Create(IDD_STATUS_CONTAINER, this)) return 0;
  // After a successful Attach the frame deletes itself with its window, so only a failed one is
  // deleted here. The container then stays a direct child of the bar.
  auto* frame = new CPlandekThinFrame;
  if (!frame->Attach(m_pContainer.get())) delete frame;
  m_pContainer->SetFont(GetFont());
  m_pContainer->ShowWindow(SW_SHOW);
  return 0;
}

void CStatusControlBar::OnSize(UINT type, int cx, int cy) {
  CExtControlBarHelpProvider::OnSize(type, cx, cy);
  if (!m_pContainer->GetSafeHwnd()) return;
  // An attached thin frame sits between the bar and the container. It is then the window to move,
  // and it sizes the container in its own OnSize.
  CWnd* outer = m_pContainer->GetParent();
  (outer != nullptr && outer != this ? outer : m_pContainer.get())->MoveWindow(0, 0, cx, cy);
}
