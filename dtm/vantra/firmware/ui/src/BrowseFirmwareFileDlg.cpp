/*
 * Lets the user pick a firmware package whose four version words must match a record handed in
 * beforehand. OnInitDialog shows that record in the device column, OnPick reads a package and
 * shows it in the file column, and CheckVersions compares the two columns as displayed text. The
 * dialog ends with OK when the words agree, either straight after a pick or through the OK button.
 * m_Record holds the device's record until a package has been read and that package's record
 * afterwards, so the device column has to be filled before the first pick.
 */
#include "dtm/vantra/firmware/ui/BrowseFirmwareFileDlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "common/MessageDialog.h"
#include "dtm/vantra/firmware/FirmwareFile.h"
#include "dtm/vantra/firmware/FirmwareResources.h"
#include "platform/text/codec.h"
#include "platform/ui/dc.h"
#include "platform/ui/image.h"
#include "platform/ui/shell.h"

namespace {

// Index i means the same word here, in kFileWords and in the array ShowWords builds: software,
// hardware, application number, application version. PartnerOf and CheckVersions pair the columns
// by this index, so a change of order must be made in all three places.
constexpr int kDeviceWords[4] = {IDC_BROWSE_DEVICE_SOFTWARE_VERSION, IDC_BROWSE_DEVICE_HARDWARE_VERSION,
                                 IDC_BROWSE_DEVICE_APPLICATION_NUMBER, IDC_BROWSE_DEVICE_APPLICATION_VERSION};
constexpr int kFileWords[4] = {IDC_BROWSE_FILE_SOFTWARE_VERSION, IDC_BROWSE_FILE_HARDWARE_VERSION,
                               IDC_BROWSE_FILE_APPLICATION_NUMBER, IDC_BROWSE_FILE_APPLICATION_VERSION};
constexpr COLORREF kDifferingWord = RGB(255, 0, 0);
constexpr COLORREF kNormalWord = RGB(0, 0, 0);

std::u16string Text(unsigned id) { return CStdStr<WCHAR>(id); }

// Pads to four upper-case hex digits, so 26 becomes "0x001A". Both columns use this one format,
// which is what lets their texts be compared in place of the numbers.
std::u16string HexWord(std::uint16_t value) {
  CStdStr<WCHAR> text;
  text.Format(u"0x%.4X", value);
  return text;
}

// The header's upper-case copy follows the C locale: only the letters a to z change.
std::u16string UpperCase(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

// The folder of a path: the text before its last '/' or '\' (empty without one).
std::u16string FolderOf(const std::u16string& path) {
  // Either separator counts, whichever comes last: "/data/fw/a.bin" gives "/data/fw".
  const std::size_t split = path.find_last_of(u"/\\");
  return split == std::u16string::npos ? std::u16string() : path.substr(0, split);
}

std::u16string CurrentFolder() {
  char buffer[4096];
  // getcwd returns null when the path does not fit the buffer or the folder cannot be determined;
  // the result is then empty.
  return ::getcwd(buffer, sizeof buffer) != nullptr ? korvel::text::Utf8ToUtf16(buffer) : std::u16string();
}

}  // namespace

// Returns true when the owner may write the file at the end, whether the bit was already set or
// has just been added. A file that cannot be opened for reading, is not a regular file or belongs
// to another user is left alone and gives false.
bool ClearReadOnlyAttribute(const std::u16string& path) {
  const std::string name = korvel::text::Utf16ToUtf8(path);
  // O_NONBLOCK: a FIFO's open must not wait for a writer; O_NOFOLLOW: a link is not followed.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool changed = false;
  // The checks and the change below go through the same descriptor, so they concern one and the
  // same file even if the path is renamed in between.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
    // The mask drops the file type bits from st_mode and keeps the permission bits, to which the
    // owner's write bit is added: 0444 becomes 0644.
    changed = (info.st_mode & S_IWUSR) != 0 || ::fchmod(fd, (info.st_mode & 07777) | S_IWUSR) == 0;
  }
  ::close(fd);
  return changed;
}

BEGIN_MESSAGE_MAP(CBrowseFirmwareFileDlg, CExtStandaloneResizableDialogHelpProvider)
ON_BN_CLICKED(IDC_BROWSE_PICK, &CBrowseFirmwareFileDlg::OnPick)
ON_WM_CTLCOLOR()
ON_WM_SIZE()
END_MESSAGE_MAP()

CBrowseFirmwareFileDlg::CBrowseFirmwareFileDlg(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(IDD_BROWSE_FIRMWARE_FILE, parent),
      m_sFamilyName(u"Device"),
      m_sFolder(CurrentFolder()) {}

// Stores a copy, which OnInitDialog displays; it must therefore be set before DoModal. Null is
// refused and leaves the former record.
bool CBrowseFirmwareFileDlg::SetFirmwareInfo(const CFirmwareInfo* record) {
  if (record == nullptr) return false;
  m_Record = *record;
  return true;
}

bool CBrowseFirmwareFileDlg::GetFirmwareInfo(CFirmwareInfo* record) const {
  if (record == nullptr) return false;
  *record = m_Record;
  return true;
}

bool CBrowseFirmwareFileDlg::GetFolder(std::u16string* folder) const {
  if (folder == nullptr) return false;
  *folder = m_sFolder;
  return true;
}

void CBrowseFirmwareFileDlg::ShowWords(const int (&ids)[4], const CFirmwareInfo& record) {
  const std::uint16_t words[4] = {record.GetSoftwareVersion(), record.GetHardwareVersion(),
                                  record.GetApplicationNumber(), record.GetApplicationVersion()};
  for (int i = 0; i < 4; ++i) SetDlgItemText(ids[i], HexWord(words[i]).c_str());
}

BOOL CBrowseFirmwareFileDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  // The message and the path take the width, "..." follows the right edge, the group box takes both
  // directions and OK stays centred at the bottom; the rest keeps its place.
  m_Anchors.Start(*this);
  m_Anchors.Add(*this, IDC_BROWSE_MESSAGE, 0, 0, 100, 0);
  m_Anchors.Add(*this, IDC_BROWSE_PATH, 0, 0, 100, 0);
  m_Anchors.Add(*this, IDC_BROWSE_PICK, 100, 0, 100, 0);
  m_Anchors.Add(*this, IDC_BROWSE_INFOS, 0, 0, 100, 100);
  m_Anchors.Add(*this, IDOK, 50, 100, 50, 100);

  std::u16string caption = Text(IDS_BROWSE_FIRMWARE_CAPTION);
  if (!m_sDeviceName.empty()) caption += u" - " + m_sDeviceName;
  SetWindowText(caption.c_str());
  CStdStr<WCHAR> message;
  message.Format(Text(IDS_BROWSE_FIRMWARE_NEW_VERSION).c_str(), m_sFamilyName.c_str());
  SetDlgItemText(IDC_BROWSE_MESSAGE, message.c_str());
  CStdStr<WCHAR> header;
  header.Format(u"%s:", UpperCase(m_sFamilyName).c_str());
  SetDlgItemText(IDC_BROWSE_DEVICE_HEADER, header.c_str());
  // The one place that fills the device column, while m_Record still describes the device.
  ShowWords(kDeviceWords, m_Record);
  const std::u16string folder = FolderOf(m_Record.GetPackagePath());
  // A record without a folder in its package path falls back to the folder set by the caller or,
  // failing that, the working folder taken at construction.
  SetDlgItemText(IDC_BROWSE_PATH, (folder.empty() ? m_sFolder : folder).c_str());
  if (QWidget* window = GetWidget()) {
    const QImage icon = korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, IDI_BROWSE_FIRMWARE_FILE, 16, 16));
    if (!icon.isNull()) window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }
  // The file column is empty now: every device word shows in red.
  RedrawWords();
  return TRUE;
}

void CBrowseFirmwareFileDlg::OnSize(UINT, int cx, int cy) { m_Anchors.Apply(*this, cx, cy); }

// Maps a version control to the one beside it, in either direction; 0 tells OnCtlColor that the
// control is not a version word.
int CBrowseFirmwareFileDlg::PartnerOf(int id) {
  for (int i = 0; i < 4; ++i) {
    if (kDeviceWords[i] == id) return kFileWords[i];
    if (kFileWords[i] == id) return kDeviceWords[i];
  }
  return 0;
}

HBRUSH CBrowseFirmwareFileDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT) {
  const int id = wnd != nullptr ? wnd->GetDlgCtrlID() : 0;
  const int partner = PartnerOf(id);
  if (partner == 0) return nullptr;
  // The colour depends on the partner's text too, so a new text in one column also makes the other
  // column's colour stale. RedrawWords exists for that reason.
  dc->SetTextColor(GetDlgItemText(id) == GetDlgItemText(partner) ? kNormalWord : kDifferingWord);
  return nullptr;
}

// Reports the first differing word and stops, so one message appears however many words differ.
// Before a package has been read the file column is empty and the check fails, which keeps OK from
// closing the dialog.
bool CBrowseFirmwareFileDlg::CheckVersions() {
  for (int i = 0; i < 4; ++i) {
    if (GetDlgItemText(kDeviceWords[i]) != GetDlgItemText(kFileWords[i])) {
      ShowMessageDialog(3, Text(IDS_BROWSE_FIRMWARE_WRONG_VERSION));
      return false;
    }
  }
  return true;
}

void CBrowseFirmwareFileDlg::OnOK() {
  if (CheckVersions()) CExtStandaloneResizableDialogHelpProvider::OnOK();
}

// Replaces m_Record only after both the selection and the summary succeeded, so a failed read
// keeps the earlier record. The package is closed on either outcome once it has been opened.
bool CBrowseFirmwareFileDlg::ReadPackage(const std::u16string& path) {
  CFirmwareFile package;
  if (!package.Open(path)) {
    ShowMessageDialog(0, Text(IDS_FIRMWARE_OPEN_ERROR));
    return false;
  }
  std::u16string firmware;
  CFirmwareInfo record;
  bool read = package.SelectFirmware(&firmware, true);
  if (read && !package.ReadSummary(firmware, &record)) {
    ShowMessageDialog(0, Text(IDS_BROWSE_FIRMWARE_INFOS_READ_ERROR));
    read = false;
  }
  if (package.IsOpen()) package.Close();
  if (read) m_Record = record;
  return read;
}

void CBrowseFirmwareFileDlg::OnPick() {
  const std::u16string filter = Text(IDS_BROWSE_FIRMWARE_FILTER);
  CFileDialog dialog(TRUE, u"bin", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), this);
  dialog.m_ofn.lpstrInitialDir = m_sFolder;
  if (dialog.DoModal() == IDOK) {
    const std::u16string path = dialog.GetPathName();
    SetDlgItemText(IDC_BROWSE_PATH, path.c_str());
    ClearReadOnlyAttribute(path);
    // Remembered before the package is read, so the next pick starts here even if this file turns
    // out to be unusable.
    m_sFolder = FolderOf(path);
    if (ReadPackage(path)) {
      ShowWords(kFileWords, m_Record);
      // A matching package closes the dialog without a click on OK; a mismatch has already been
      // reported and leaves it open for another pick.
      if (CheckVersions()) EndDialog(IDOK);
    }
  }
  RedrawWords();
}

void CBrowseFirmwareFileDlg::RedrawWords() {
  for (int i = 0; i < 4; ++i) {
    for (const int id : {kDeviceWords[i], kFileWords[i]}) {
      if (CWnd* control = GetDlgItem(id)) control->Invalidate();
    }
  }
}
