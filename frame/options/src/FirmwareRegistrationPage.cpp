/*
 * Lists the registered firmware packages and edits the list on a private copy of the options,
 * which reaches the provider only through ApplyOptions. ReadOptions fills m_Registrations and the
 * two folders. Adding, replacing and removing change the action of a map entry, and FillList then
 * rebuilds the visible rows from the map. Removed entries stay in the map with kRemove, because
 * the provider must still be told about them. The context menu calls the same handlers as the
 * buttons, and both adding packages and showing a ReadMe open the package file for the length of
 * the call.
 */
#include "frame/options/FirmwareRegistrationPage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QWidget>

#include "common/MessageDialog.h"
#include "common/StdString.h"
#include "dtm/vantra/exchange/ui/ExchangeDialogs.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/text/codec.h"
#include "platform/ui/frame.h"
#include "platform/ui/help.h"
#include "platform/ui/shell.h"
#include "resource.h"

namespace {

// One list column: the string resource of its header and its width at the start.
struct ColumnRow {
  UINT headerId;
  int width;
};
// The position of a row here becomes the column's index in the list, so a change of order must go
// together with the column constants that FillList, RemoveSelected and ShowReadMe use.
constexpr ColumnRow kColumns[] = {
    {IDS_COLUMN_CONTROLLER, 140}, {IDS_COLUMN_HARDWARE, 60},    {IDS_COLUMN_SOFTWARE, 60},
    {IDS_COLUMN_APP_NUMBER, 60},  {IDS_COLUMN_APP_VERSION, 60}, {IDS_COLUMN_LOCATION, 60},
};

std::u16string LoadText(UINT id) { return CStdStr<WCHAR>(id); }

// Four upper-case hexadecimal digits with leading zeros, so 26 gives "0x001A". The texts are also
// parts of the registration key, so a different width or case would no longer match existing
// entries. The result takes six characters and the terminator, which fits the buffer.
std::u16string WordText(std::uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%.4X", static_cast<unsigned>(word));
  return korvel::text::Utf8ToUtf16(text);
}

// Both separators count. "/a/b.bin" gives "/a", "/b.bin" gives "/" so that the root is not lost,
// and a bare "b.bin" gives an empty text.
std::u16string FolderOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The readers' dialogs (firmware choice, ReadMe viewers) for the frame while the page lives, unless the
// program installed its own.
class ReaderDialogs {
 public:
  // Held as a local object by the methods that open packages, so the dialogs exist before the
  // package is opened and go when the method returns.
  ReaderDialogs() {
    if (GetFirmwareFileUserInterface() == nullptr) m_pDialogs = std::make_unique<CFirmwareFileDialogs>();
  }

 private:
  std::unique_ptr<CFirmwareFileDialogs> m_pDialogs;
};

}  // namespace

// True means that the file could be opened and its status read, and that a needed change of mode
// worked. It does not mean that the file is writable now: a file of another owner or one that is
// no regular file is left alone and still gives true.
bool AddOwnerWritePermission(const std::u16string& path) {
  const std::string file = korvel::text::Utf16ToUtf8(path);
  // Opened without following a link, so the mode changed is the one of the file whose status was read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // O_NONBLOCK in the open above keeps a pipe without a writer from blocking here, before the file
  // type is known.
  if (fd < 0) return false;
  struct stat status {};
  bool done = ::fstat(fd, &status) == 0;
  if (done && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) == 0) {
    // Only the owner's write bit is added and the other permission bits are kept, so 0444 becomes
    // 0644.
    done = ::fchmod(fd, (status.st_mode & 07777) | S_IWUSR) == 0;
  }
  ::close(fd);
  return done;
}

BEGIN_MESSAGE_MAP(CPageOptionsFirmwareRegistration, CPageBase)
ON_BN_CLICKED(IDC_ADD_FIRMWARE, &CPageOptionsFirmwareRegistration::AddFirmwareFiles)
ON_BN_CLICKED(IDC_REMOVE_FIRMWARE, &CPageOptionsFirmwareRegistration::RemoveSelected)
ON_BN_CLICKED(IDC_ROOT_BROWSE, &CPageOptionsFirmwareRegistration::BrowseRootFolder)
// The context menu's commands (their handlers also enable them in the menu).
ON_COMMAND(ID_FIRMWARE_ADD, &CPageOptionsFirmwareRegistration::AddFirmwareFiles)
ON_COMMAND(ID_FIRMWARE_DELETE, &CPageOptionsFirmwareRegistration::RemoveSelected)
ON_COMMAND(ID_FIRMWARE_SHOW_README, &CPageOptionsFirmwareRegistration::ShowReadMe)
ON_COMMAND(ID_HELP, &CPageOptionsFirmwareRegistration::OnContextHelp)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CPageOptionsFirmwareRegistration::CPageOptionsFirmwareRegistration() : CPageBase(IDD_PAGE_FIRMWARE) {}

std::u16string CPageOptionsFirmwareRegistration::GetPageTitle() const { return LoadText(IDS_PAGE_FIRMWARE); }

// The root folder is the only text exchanged with a control. The folder of the last file choice
// lives in m_FirmwareFolder alone.
void CPageOptionsFirmwareRegistration::DoDataExchange(CDataExchange* dx) {
  CPageBase::DoDataExchange(dx);
  DDX_Control(dx, IDC_REGISTERED_FIRMWARE, m_List);
  DDX_Text(dx, IDC_ROOT_FOLDER, m_RootFolder);
}

BOOL CPageOptionsFirmwareRegistration::OnInitDialog() {
  // The base class goes first: the list must be bound to its control before the style and the
  // columns can be set.
  CPageBase::OnInitDialog();
  m_List.SetExtendedStyle(m_List.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  int index = 0;
  for (const ColumnRow& column : kColumns) {
    m_List.InsertColumn(index++, LoadText(column.headerId).c_str(), LVCFMT_LEFT, column.width);
  }
  return TRUE;
}

// The base anchors the parts common to the pages; the list takes up the growth in both directions
// while the two buttons below it move down.
void CPageOptionsFirmwareRegistration::AnchorControls() {
  CPageBase::AnchorControls();
  m_Anchors.Add(IDC_ROOT_LABEL, CResizeAnchors::kStretchHorizontally);
  m_Anchors.Add(IDC_ROOT_FOLDER, CResizeAnchors::kStretchHorizontally);
  m_Anchors.Add(IDC_ROOT_BROWSE, CResizeAnchors::kFollowRight);
  m_Anchors.Add(IDC_REGISTERED_FIRMWARE, CResizeAnchors::kStretchBoth);
  m_Anchors.Add(IDC_ADD_FIRMWARE, CResizeAnchors::kFollowBottom);
  m_Anchors.Add(IDC_REMOVE_FIRMWARE, CResizeAnchors::kFollowBottom);
}

// Called by SetOptionsDialog once m_pOptions is set; the root folder reaches its edit through the
// UpdateData that follows there. It stops at the first option that cannot be read, and
// SetOptionsDialog then fails as well.
bool CPageOptionsFirmwareRegistration::ReadOptions() {
  if (!m_pOptions->GetStringOption(u"FirmwareRegistration", u"AutoScanPathAbsolute", m_RootFolder)) return false;
  if (!m_pOptions->GetStringOption(u"Paths", u"FirmwareAbsolute", m_FirmwareFolder)) return false;
  // Cleared first, so a reload drops changes that were never applied instead of mixing them with
  // the provider's entries.
  m_Registrations.clear();
  if (!m_pOptions->GetFirmwareRegistrations(m_Registrations)) return false;
  if (HasWindow()) FillList();
  return true;
}

// Both folders are stored before the registrations; when one of them is refused, the registrations
// are not handed over.
bool CPageOptionsFirmwareRegistration::ApplyOptions() {
  if (m_pOptions == nullptr) return false;
  // Fetches what was typed into the root folder edit; without a window the members are taken as
  // they are.
  if (HasWindow()) UpdateData(TRUE);
  if (!m_pOptions->SetStringOption(u"FirmwareRegistration", u"AutoScanPathAbsolute", m_RootFolder)) return false;
  if (!m_pOptions->SetStringOption(u"Paths", u"FirmwareAbsolute", m_FirmwareFolder)) return false;
  // The provider answers false after doing its work (see its header); the map has been handed over.
  m_pOptions->ApplyFirmwareRegistrations(m_Registrations);
  return true;
}

// Rebuilds every row from the map, so the selection and the earlier row numbers are lost. Callers
// finish working with rows before they call it.
void CPageOptionsFirmwareRegistration::FillList() {
  m_List.SetRedraw(FALSE);
  m_List.DeleteAllItems();
  int row = 0;
  int widest = 0;
  const QWidget* widget = m_List.GetWidget();
  const QFontMetrics metrics(widget != nullptr ? widget->font() : QFont());
  for (const auto& [key, entry] : m_Registrations) {
    // An entry marked for removal disappears from the view but stays in the map for ApplyOptions.
    if (entry.action == FirmwareRegistrationEntry::kRemove) continue;
    m_List.InsertItem(row, entry.name.c_str());
    m_List.SetItemText(row, kHardware, entry.hardwareVersion.c_str());
    m_List.SetItemText(row, kSoftware, entry.softwareVersion.c_str());
    m_List.SetItemText(row, kAppNumber, entry.applicationNumber.c_str());
    m_List.SetItemText(row, kAppVersion, entry.applicationVersion.c_str());
    m_List.SetItemText(row, kLocation, entry.path.c_str());
    // The location column is made wide enough for the longest path plus 12 pixels of margin, and
    // is never narrower than kMinimumLocationWidth.
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(entry.path)) + 12);
    ++row;
  }
  m_List.SetColumnWidth(kLocation, std::max(widest, kMinimumLocationWidth));
  m_List.SetRedraw(TRUE);
  m_List.Invalidate();
}

// Opens one package, reads the versions of its firmware and enters it in m_Registrations under the
// key made from them. The list is not refreshed here, so that a choice of several files costs one
// FillList. kSkipped means that the file could not be used and nothing was entered; kIncompatible
// lets the caller name the file to the user.
CPageOptionsFirmwareRegistration::AddResult CPageOptionsFirmwareRegistration::AddPackage(const std::u16string& path) {
  // The result is not needed: a package whose mode cannot be changed is still tried.
  AddOwnerWritePermission(path);
  // Only plain files are opened: a pipe or a device would block the page or never end.
  struct stat status {};
  if (::stat(korvel::text::Utf16ToUtf8(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return AddResult::kSkipped;
  }
  CVantraFirmwareFile package;
  if (!package.Open(path)) return AddResult::kSkipped;
  std::u16string firmware;
  if (!package.SelectFirmware(&firmware, false)) {
    // Each way out after a successful Open closes the package if it is still open.
    if (package.IsOpen()) package.Close();
    return AddResult::kSkipped;
  }
  // A firmware that fails the check is named to the user and listed all the same (the device DTM checks a
  // package again before it uses it), but never in the place of a registration of the same versions.
  const bool compatible = package.CheckFirmware(firmware, false);
  CFirmwareInfo info;
  if (package.ReadSummary(firmware, &info)) {
    FirmwareRegistrationEntry entry;
    entry.name = info.GetProductName();
    entry.hardwareVersion = WordText(info.GetHardwareVersion());
    entry.softwareVersion = WordText(info.GetSoftwareVersion());
    entry.applicationNumber = WordText(info.GetApplicationNumber());
    entry.applicationVersion = WordText(info.GetApplicationVersion());
    // The path noted in the summary wins; the chosen path is used only when the summary has none.
    entry.path = info.GetPackagePath().empty() ? path : info.GetPackagePath();
    const std::u16string key = entry.Key();
    const auto listed = m_Registrations.find(key);
    const bool registered = listed != m_Registrations.end();
    // A package in the place of one added since the page was filled is still new to the pool; in the place
    // of one the pool holds, it changes that one's path.
    const bool added = registered && listed->second.action == FirmwareRegistrationEntry::kAdd;
    // Three cases: a key not in the map gives kAdd, a key whose entry is itself still kAdd stays
    // kAdd, and a key that came from the provider gives kChangePath.
    entry.action = registered && !added ? FirmwareRegistrationEntry::kChangePath : FirmwareRegistrationEntry::kAdd;
    // An incompatible package is entered only under a free key. When the key is taken, the old
    // entry stays as it is and the caller still reports the new file.
    if (compatible || !registered) m_Registrations[key] = entry;
  }
  if (package.IsOpen()) package.Close();
  return compatible ? AddResult::kAdded : AddResult::kIncompatible;
}

// Cancelling the file dialog changes nothing. Otherwise all chosen files are added in turn, the
// list is rebuilt once, and the incompatible ones are reported together in a single message
// instead of one message per file.
void CPageOptionsFirmwareRegistration::AddFirmwareFiles() {
  korvel::ui::FileDialogRequest request;
  request.open = true;
  request.multiple = true;
  request.title = LoadText(IDS_SELECT_FIRMWARE_FILES);
  request.filters = korvel::ui::ParseFilterString(LoadText(IDS_FIRMWARE_FILTER));
  request.initialPath = m_FirmwareFolder;
  if (!korvel::ui::RunFileDialog(request, this) || request.chosen.empty()) return;
  // The folder of the first chosen file becomes the start of the next choice; it is stored in the
  // options only when the page is applied.
  m_FirmwareFolder = FolderOf(request.chosen.front());
  ReaderDialogs dialogs;
  std::u16string incompatible;
  int count = 0;
  for (const std::u16string& path : request.chosen) {
    if (AddPackage(path) == AddResult::kIncompatible) {
      incompatible += u"  - " + path + u"\n";
      ++count;
    }
  }
  FillList();
  if (count > 0) {
    const std::u16string text =
        LoadText(count == 1 ? IDS_FILE_NOT_COMPATIBLE : IDS_FILES_NOT_COMPATIBLE) + incompatible;
    ShowMessageDialog(3, CStdStr<WCHAR>(text));
  }
}

// Marks the selected entries with kRemove instead of erasing them, since the provider learns of a
// removal only through the mark.
void CPageOptionsFirmwareRegistration::RemoveSelected() {
  if (m_List.GetSelectedCount() <= 0) {
    ShowMessageDialog(3, CStdStr<WCHAR>(static_cast<unsigned>(IDS_NO_ITEM_SELECTED)));
    return;
  }
  for (int row = m_List.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_List.GetNextItem(row, LVNI_SELECTED)) {
    // The key is put together from the four version columns in this order and has to equal what
    // Key() gave for the entry. If the displayed texts or their order change, the lookup finds
    // nothing and the row stays.
    const std::u16string key = m_List.GetItemText(row, kHardware) + m_List.GetItemText(row, kSoftware) +
                               m_List.GetItemText(row, kAppNumber) + m_List.GetItemText(row, kAppVersion);
    const auto found = m_Registrations.find(key);
    if (found != m_Registrations.end()) found->second.action = FirmwareRegistrationEntry::kRemove;
  }
  // Only after the loop, because rebuilding the list would take away the selection that
  // GetNextItem walks through.
  FillList();
}

// Works on one row, the selection mark, even when several are selected.
void CPageOptionsFirmwareRegistration::ShowReadMe() {
  const int row = m_List.GetSelectionMark();
  // The mark is checked against the row count, as the list may have become shorter since the mark
  // was set.
  if (row < 0 || row >= m_List.GetItemCount() || m_pOptions == nullptr) {
    ShowMessageDialog(3, CStdStr<WCHAR>(static_cast<unsigned>(IDS_NO_ITEM_SELECTED)));
    return;
  }
  std::u16string language;
  if (!m_pOptions->GetStringOption(u"Language", u"ActiveLanguage", language)) return;
  ReaderDialogs dialogs;
  CVantraFirmwareFile package;
  if (package.Open(m_List.GetItemText(row, kLocation))) {
    std::u16string firmware;
    if (package.SelectFirmware(&firmware, false)) {
      package.ShowReadMe(firmware, language, m_List.GetItemText(row, kName));
    }
    if (package.IsOpen()) package.Close();
  }
  // Selects and focuses the row again after the viewer has been shown.
  m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CPageOptionsFirmwareRegistration::BrowseRootFolder() {
  CDirDialog chooser;
  chooser.m_strWindowTitle = CStdStr<WCHAR>(static_cast<unsigned>(IDS_FIRMWARE_BROWSE_CAPTION));
  chooser.m_strTitle = CStdStr<WCHAR>(static_cast<unsigned>(IDS_FIRMWARE_BROWSE_PROMPT));
  // Brings text typed into the edit but not yet applied into m_RootFolder, so the chooser starts
  // from what the user sees.
  UpdateData(TRUE);
  chooser.m_strInitDir = CStdStr<WCHAR>(m_RootFolder);
  if (!chooser.DoBrowse(this)) return;
  m_RootFolder = chooser.m_strPath;
  // Only the member and the edit change here; the option is written by ApplyOptions.
  SetDlgItemText(IDC_ROOT_FOLDER, m_RootFolder.c_str());
}

// The commands for packages appear only when the click lies on the list; elsewhere on the page the
// menu offers just the help. The rectangle and the point are both in screen coordinates.
void CPageOptionsFirmwareRegistration::OnContextMenu(CWnd*, CPoint point) {
  CRect listArea;
  m_List.GetWindowRect(&listArea);
  const bool itemCommands = listArea.PtInRect(point);
  CMenu menu;
  menu.CreatePopupMenu();
  if (itemCommands) {
    menu.AppendMenu(MF_STRING, ID_FIRMWARE_ADD, LoadText(IDS_MENU_ADD_FIRMWARE).c_str());
    menu.AppendMenu(MF_STRING, ID_FIRMWARE_DELETE, LoadText(IDS_MENU_DELETE_FIRMWARE).c_str());
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu.AppendMenu(MF_STRING, ID_FIRMWARE_SHOW_README, LoadText(IDS_MENU_SHOW_README).c_str());
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  }
  menu.AppendMenu(MF_STRING, ID_HELP, (LoadText(IDS_MENU_HELP) + u"\tF1").c_str());
  if (QMenu* shown = menu.GetQMenu(); shown != nullptr && !shown->actions().isEmpty()) {
    // The help command has to be the last one appended, because the icon goes to the last action
    // of the menu.
    shown->actions().back()->setIcon(LoadFrameIcon(IDI_CMD_CONTENTS));
  }
  using Self = CPageOptionsFirmwareRegistration;
  static constexpr auto kCommands = korvel::DispatchTableOf<korvel::DispatchRow<UINT, void (Self::*)()>>({
      {ID_FIRMWARE_SHOW_README, &Self::ShowReadMe},
      {ID_FIRMWARE_DELETE, &Self::RemoveSelected},
      {ID_FIRMWARE_ADD, &Self::AddFirmwareFiles},
      {ID_HELP, &Self::OnContextHelp},
  });
  // The chosen command comes back as the return value, and the table above leads it to the same
  // methods as the message map.
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
  korvel::Dispatch(kCommands.Rows(), command, *this);
}
