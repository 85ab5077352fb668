#include "dtm/vantra/firmware/ui/SelectFirmwareInfoDlg.h"

#include <ctime>

#include "common/MessageDialog.h"
#include "dtm/vantra/firmware/FirmwareFile.h"
#include "dtm/vantra/firmware/FirmwareResources.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "platform/ui/controls.h"

namespace {

std::u16string HexWord(std::uint16_t value) {
  CStdStr<WCHAR> text;
  text.Format(u"0x%.4X", value);
  return text;
}

std::u16string LocalDate(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (::localtime_r(&time, &parts) == nullptr) return {};
  char text[32];
  if (std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &parts) == 0) return {};
  return CStdStr<WCHAR>(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSelectFirmwareInfoDlg, CDialog)
ON_CBN_CLOSEUP(IDC_FIRMWARE_LIST, &CSelectFirmwareInfoDlg::OnSelectionClosed)
ON_CBN_SELCHANGE(IDC_FIRMWARE_LIST, &CSelectFirmwareInfoDlg::OnSelectionClosed)
ON_BN_CLICKED(IDC_FIRMWARE_README, &CSelectFirmwareInfoDlg::OnReadMe)
END_MESSAGE_MAP()

CSelectFirmwareInfoDlg::CSelectFirmwareInfoDlg(CWnd* parent) : CDialog(IDD_SELECT_FIRMWARE_INFO, parent) {}

void CSelectFirmwareInfoDlg::Init(const std::u16string& packagePath) {
  m_FirmwareInfos.clear();
  m_FirmwareNames.clear();
  m_sPackagePath = packagePath;
  CFirmwareFile file;
  if (!file.Open(packagePath)) return;
  std::vector<std::u16string> names;
  file.ListFirmwares(names);
  for (const std::u16string& name : names) {
    auto info = std::make_unique<CFirmwareInfo>();
    // The manifest only: an entry whose manifest does not read is not offered.
    if (!file.ReadSummary(name, info.get())) continue;
    m_FirmwareNames.push_back(name);
    m_FirmwareInfos.push_back(std::move(info));
  }
  file.Close();
}

void CSelectFirmwareInfoDlg::GetChosenFirmware(std::u16string* name) const {
  if (name != nullptr) *name = m_sChosenFirmware;
}

void CSelectFirmwareInfoDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_FIRMWARE_LIST, m_nSelected);
  DDX_Text(dx, IDC_FIRMWARE_SOFTWARE_VERSION, m_sSoftwareVersion);
  DDX_Text(dx, IDC_FIRMWARE_HARDWARE_VERSION, m_sHardwareVersion);
  DDX_Text(dx, IDC_FIRMWARE_APPLICATION_NUMBER, m_sApplicationNumber);
  DDX_Text(dx, IDC_FIRMWARE_APPLICATION_VERSION, m_sApplicationVersion);
  DDX_Text(dx, IDC_FIRMWARE_MEANING, m_sMeaning);
  DDX_Text(dx, IDC_FIRMWARE_DATE, m_sDate);
}

BOOL CSelectFirmwareInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FIRMWARE_LIST));
  if (list != nullptr) {
    for (const std::u16string& name : m_FirmwareNames) list->AddString(name.c_str());
    if (list->GetCount() > 0) m_nSelected = 0;
  }
  UpdateData(FALSE);
  ShowSelected();
  return TRUE;
}

void CSelectFirmwareInfoDlg::ShowSelected() {
  auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FIRMWARE_LIST));
  if (list == nullptr || m_nSelected < 0 || m_nSelected >= list->GetCount()) return;
  m_sChosenFirmware = list->GetLBText(m_nSelected);
  for (std::size_t i = 0; i < m_FirmwareNames.size(); ++i) {
    if (m_FirmwareNames[i] != m_sChosenFirmware) continue;
    const CFirmwareInfo& info = *m_FirmwareInfos[i];
    m_sMeaning = info.GetMeaning();
    m_sSoftwareVersion = HexWord(info.GetSoftwareVersion());
    m_sHardwareVersion = HexWord(info.GetHardwareVersion());
    m_sApplicationNumber = HexWord(info.GetApplicationNumber());
    m_sApplicationVersion = HexWord(info.GetApplicationVersion());
    m_sDate = LocalDate(info.GetDate());
    break;
  }
  UpdateData(FALSE);
}

void CSelectFirmwareInfoDlg::OnSelectionClosed() {
  UpdateData(TRUE);
  ShowSelected();
}

void CSelectFirmwareInfoDlg::OnReadMe() {
  UpdateData(TRUE);
  auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FIRMWARE_LIST));
  const std::u16string entry =
      list != nullptr && m_nSelected >= 0 && m_nSelected < list->GetCount() ? list->GetLBText(m_nSelected) : u"";
  CFirmwareFile file;
  CMemFile readMe(1024);
  const bool opened = !entry.empty() && file.Open(m_sPackagePath);
  if (opened && file.ReadFile(entry + u"\\DocFiles\\", u"ReadMe.txt", readMe)) {
    CShowFileContentDlg viewer(this);
    viewer.SetDocument(u"ReadMe.txt", &readMe, u"ReadMe.txt");
    viewer.DoModal();
  } else {
    ShowMessageDialog(0, CStdStr<WCHAR>(IDS_FIRMWARE_README_OPEN_ERROR));
  }
  if (opened) file.Close();
}
