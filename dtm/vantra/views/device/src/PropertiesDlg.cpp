/*
 * Shows the version words of the adjusted firmware and lets the user pick another package file.
 * Init has to run before the dialog opens, because OnInitDialog and OnBrowse work through the
 * adjustment object it fetches. A browsed package replaces the stored path only when it can be
 * read and has the same version as the adjusted firmware. The caller collects the path with
 * GetFirmwareFile.
 */
#include "dtm/vantra/views/device/PropertiesDlg.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/FunctionResources.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "dtm/vantra/firmware/ui/BrowseFirmwareFileDlg.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/image.h"
#include "platform/ui/shell.h"

namespace {

// The order matters: OnInitDialog writes the nth word from GetVersion into the nth of these
// controls.
constexpr int kVersionEdits[4] = {IDC_PROPERTIES_SOFTWARE_VERSION, IDC_PROPERTIES_HARDWARE_VERSION,
                                  IDC_PROPERTIES_APPLICATION_NUMBER, IDC_PROPERTIES_APPLICATION_VERSION};

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

// The firmware entry's record of the package at `path`; false for a package that cannot be read.
bool ReadPackage(const std::u16string& path, CFirmwareInfo& record) {
  CVantraFirmwareFile package;
  if (!package.Open(path)) return false;
  std::u16string firmware;
  // ReadSummary needs the entry name that SelectFirmware finds, so it runs only after that
  // succeeded. Both outcomes go on to the Close below.
  const bool read = package.SelectFirmware(&firmware, false) && package.ReadSummary(firmware, &record);
  if (package.IsOpen()) package.Close();
  return read;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPropertiesDlg, CExtStandaloneResizableDialogHelpProvider)
ON_BN_CLICKED(IDC_PROPERTIES_BROWSE, &CPropertiesDlg::OnBrowse)
ON_WM_SIZE()
END_MESSAGE_MAP()

CPropertiesDlg::CPropertiesDlg(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(IDD_FIRMWARE_PROPERTIES, parent),
      m_sCaption(Text(IDS_FUNCTION_ABOUT)) {}

// The given path is just a starting value, which OnInitDialog may replace by the adjusted one.
// Without a device type the adjustment is null; the version fields are then not filled and
// OnBrowse changes nothing.
void CPropertiesDlg::Init(CDtmFunctionBaseImpl* function, CDtmVantraDeviceTypeImpl* deviceType,
                          const std::u16string& path) {
  m_pFunction = function;
  m_pDeviceType = deviceType;
  m_sFirmwareFile = path;
  m_pAdjustment = deviceType != nullptr ? deviceType->GetVantraApplicationAdjustment() : nullptr;
}

// A null pointer is accepted and ignored, and the result is 1 in both cases.
int CPropertiesDlg::GetFirmwareFile(std::u16string* path) const {
  if (path != nullptr) *path = m_sFirmwareFile;
  return 1;
}

BOOL CPropertiesDlg::OnInitDialog() {
  // The base class goes first, as the calls below need the dialog's controls to exist.
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  // The anchors are started before any control is added, and OnSize later applies what was
  // recorded here. A control that is not added is not handled by that call.
  m_Anchors.Start(*this);
  m_Anchors.Add(*this, IDC_PROPERTIES_GROUP, 0, 0, 100, 100);
  for (int id : {IDC_PROPERTIES_SOFTWARE_LABEL, IDC_PROPERTIES_HARDWARE_LABEL, IDC_PROPERTIES_NUMBER_LABEL,
                 IDC_PROPERTIES_VERSION_LABEL, IDC_PROPERTIES_FIRMWARE_LABEL}) {
    m_Anchors.Add(*this, id, 0, 0, -1, -1);
  }
  for (int id : kVersionEdits) m_Anchors.Add(*this, id, 0, 0, -1, -1);
  m_Anchors.Add(*this, IDC_PROPERTIES_FIRMWARE_FILE, 0, 0, 100, 0);
  m_Anchors.Add(*this, IDC_PROPERTIES_BROWSE, 100, 0, -1, -1);
  m_Anchors.Add(*this, IDOK, 100, 100, -1, -1);
  m_Anchors.Add(*this, IDCANCEL, 100, 100, -1, -1);

  if (!m_sCaption.empty()) SetWindowText(m_sCaption.c_str());
  if (QWidget* window = GetWidget()) {
    const QImage icon = korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, IDI_FIRMWARE_PROPERTIES, 16, 16));
    if (!icon.isNull()) window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }
  WORD words[4] = {0, 0, 0, 0};
  if (m_pAdjustment != nullptr && m_pAdjustment->GetVersion(&words[0], &words[1], &words[2], &words[3])) {
    for (int i = 0; i < 4; ++i) {
      CStdStr<WCHAR> text;
      // Every word is shown with four digits, so 33 appears as "0x0021".
      text.Format(u"0x%.4X", words[i]);
      SetDlgItemText(kVersionEdits[i], text.c_str());
    }
  }
  CFirmwareInfo current;
  // The path of the package in use wins over the one given to Init, but an empty path does not
  // overwrite it.
  if (m_pAdjustment != nullptr && m_pAdjustment->GetAdjustedFirmwareInfo(&current) &&
      !current.GetPackagePath().empty()) {
    m_sFirmwareFile = current.GetPackagePath();
  }
  SetDlgItemText(IDC_PROPERTIES_FIRMWARE_FILE, m_sFirmwareFile.c_str());
  return TRUE;
}

void CPropertiesDlg::OnSize(UINT, int cx, int cy) { m_Anchors.Apply(*this, cx, cy); }

void CPropertiesDlg::OnBrowse() {
  // The resource supplies the description shown to the user. The bar separates it from the
  // pattern, and the double bar ends the filter list.
  const std::u16string filter = Text(IDS_PROPERTIES_FIRMWARE_FILTER) + u"|*.bin||";
  CFileDialog dialog(TRUE, u"bin", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), this);
  if (dialog.DoModal() != IDOK) return;
  const std::u16string path = dialog.GetPathName();
  ClearReadOnlyAttribute(path);
  // Picking the current file again needs no check. The comparison is by exact text, so another
  // spelling of the same path goes on to be read.
  if (path == m_sFirmwareFile) return;
  // The package comes from outside: only the package reader looks into it.
  CFirmwareInfo chosen;
  // An unreadable package ends the selection without a message and leaves the old path in place.
  if (!ReadPackage(path, chosen)) return;
  CFirmwareInfo current;
  if (m_pAdjustment == nullptr || !m_pAdjustment->GetAdjustedFirmwareInfo(&current)) return;
  // Only a package of the same version is taken. For another version the user gets a message, and
  // both the stored path and the field keep their former value.
  if (chosen.IsSameVersion(current)) {
    m_sFirmwareFile = path;
    SetDlgItemText(IDC_PROPERTIES_FIRMWARE_FILE, m_sFirmwareFile.c_str());
  } else {
    ShowMessageDialog(0, CStdStr<WCHAR>(Text(IDS_PROPERTIES_NOT_COMPATIBLE).c_str()));
  }
}
