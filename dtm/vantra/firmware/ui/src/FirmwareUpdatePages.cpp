// The wizard's warning, options and selection pages.
#include <algorithm>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/FirmwareUpdateResources.h"
#include "dtm/vantra/firmware/ui/FirmwareUpdateWizard.h"
#include "platform/text/format.h"
#include "platform/ui/shell.h"

namespace {

CStdStr<WCHAR> Text(UINT id) { return CStdStr<WCHAR>(id); }

// Four upper-case hex digits, so 0x1a reads "0x001A". The selection page also searches its combo
// boxes by this text, so entries and searches have to share the format.
std::u16string Word(WORD value) { return korvel::text::Format(u"0x%.4X", static_cast<unsigned>(value)); }

// Whether the Options page has something to offer: a latest package or the adjusted firmware running.
bool OptionsApply(CFirmwareUpdateWizardSheet* sheet) {
  // A null sheet offers nothing; OnWizardBack of the selection page relies on that and then falls
  // through to the intro page.
  return sheet != nullptr && (sheet->HasLatestFirmware() || sheet->IsAdjustedFirmware());
}

}  // namespace

// --- the warning ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFirmwareUpdateWizardIntro, CExtPropertyPageHelpProvider)
ON_BN_CLICKED(IDC_FWU_CONFIRM, &CFirmwareUpdateWizardIntro::OnConfirm)
END_MESSAGE_MAP()

CFirmwareUpdateWizardIntro::CFirmwareUpdateWizardIntro() : CFirmwareUpdatePage(IDD_FIRMWARE_UPDATE_INTRO) {}

// Shows the page without wizard buttons until the warning is confirmed, and asks again whenever
// the page is re-entered.
BOOL CFirmwareUpdateWizardIntro::OnSetActive() {
  if (CFirmwareUpdateWizardSheet* sheet = Sheet()) sheet->SetWizardButtons(0);
  if (CWnd* confirm = GetDlgItem(IDC_FWU_CONFIRM)) confirm->EnableWindow(TRUE);
  return CFirmwareUpdatePage::OnSetActive();
}

void CFirmwareUpdateWizardIntro::OnConfirm() {
  if (CFirmwareUpdateWizardSheet* sheet = Sheet()) sheet->SetWizardButtons(PSWIZB_NEXT);
  if (CWnd* confirm = GetDlgItem(IDC_FWU_CONFIRM)) confirm->EnableWindow(FALSE);
}

// Returns the resource id of the page to go to, or -1 to stay. Without a download method there is
// no way on.
LRESULT CFirmwareUpdateWizardIntro::OnWizardNext() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return -1;
  if (sheet->DetectMethodName().empty()) {
    ShowMessageDialog(0, Text(IDS_FWU_NO_METHOD));
    return -1;
  }
  if (OptionsApply(sheet)) return IDD_FIRMWARE_UPDATE_OPTIONS;
  // The options page is skipped, so the two modes it would have set are fixed here.
  sheet->SetFirmwareMode(CFirmwareUpdateWizardSheet::kSelectFirmware);
  sheet->SetParameterMode(CFirmwareUpdateWizardSheet::kDefaultParameters);
  return IDD_FIRMWARE_UPDATE_SELECTION;
}

// --- the options --------------------------------------------------------------------------------------------

CFirmwareUpdateWizardOptions::CFirmwareUpdateWizardOptions() : CFirmwareUpdatePage(IDD_FIRMWARE_UPDATE_OPTIONS) {}

// One line per word, value before label. The application lines appear together if either word is
// nonzero, as both being zero marks firmware without an application.
std::u16string CFirmwareUpdateWizardOptions::TooltipText(const CFirmwareInfo& latest) {
  std::u16string text =
      Word(static_cast<WORD>(latest.GetSoftwareVersion())) + u": " + Text(IDS_FWU_SOFTWARE_VERSION).c_str() + u"\r\n" +
      Word(static_cast<WORD>(latest.GetHardwareVersion())) + u": " + Text(IDS_FWU_HARDWARE_VERSION).c_str();
  if (latest.GetApplicationNumber() != 0 || latest.GetApplicationVersion() != 0) {
    text += u"\r\n" + Word(static_cast<WORD>(latest.GetApplicationNumber())) + u": " +
            Text(IDS_FWU_APPLICATION_NUMBER).c_str() + u"\r\n" +
            Word(static_cast<WORD>(latest.GetApplicationVersion())) + u": " + Text(IDS_FWU_APPLICATION_VERSION).c_str();
  }
  return text;
}

BOOL CFirmwareUpdateWizardOptions::OnSetActive() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return FALSE;
  sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  WORD words[4] = {0, 0, 0, 0};
  const bool latest = sheet->FindLatestFirmware(&words[0], &words[1], &words[2], &words[3]);
  const bool adjusted = sheet->IsAdjustedFirmware();
  // A mode left from an earlier visit may no longer be available. It is corrected before the radio
  // buttons are set from it below.
  if (!latest) sheet->SetFirmwareMode(CFirmwareUpdateWizardSheet::kSelectFirmware);
  if (!adjusted) sheet->SetParameterMode(CFirmwareUpdateWizardSheet::kDefaultParameters);
  CheckRadioButton(
      IDC_FWU_LATEST, IDC_FWU_SELECT,
      sheet->GetFirmwareMode() == CFirmwareUpdateWizardSheet::kLatestFirmware ? IDC_FWU_LATEST : IDC_FWU_SELECT);
  CheckRadioButton(IDC_FWU_KEEP_PARAMETERS, IDC_FWU_DEFAULT_PARAMETERS,
                   sheet->GetParameterMode() == CFirmwareUpdateWizardSheet::kKeepParameters
                       ? IDC_FWU_KEEP_PARAMETERS
                       : IDC_FWU_DEFAULT_PARAMETERS);
  if (CWnd* control = GetDlgItem(IDC_FWU_LATEST)) control->EnableWindow(latest ? TRUE : FALSE);
  if (CWnd* icon = GetDlgItem(IDC_FWU_LATEST_INFO)) {
    icon->EnableWindow(latest ? TRUE : FALSE);
    const CFirmwareInfo package = CFirmwareInfo::OfVersions(words[0], words[1], words[2], words[3]);
    // Without a latest package the four words may not describe any firmware, so the tooltip text
    // is left empty.
    icon->SetToolTip(latest ? TooltipText(package) : std::u16string(), Text(IDS_FWU_LATEST_FIRMWARE).c_str(), 10000);
  }
  if (CWnd* keep = GetDlgItem(IDC_FWU_KEEP_PARAMETERS)) {
    keep->EnableWindow(adjusted && sheet->IsStandardMethod() ? TRUE : FALSE);
  }
  return CFirmwareUpdatePage::OnSetActive();
}

// Stores both choices in the sheet, then jumps straight to the download if the latest package can
// be found and selected. If either step fails, the user picks on the selection page instead.
LRESULT CFirmwareUpdateWizardOptions::OnWizardNext() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return -1;
  sheet->SetFirmwareMode(IsDlgButtonChecked(IDC_FWU_LATEST) == BST_CHECKED
                             ? CFirmwareUpdateWizardSheet::kLatestFirmware
                             : CFirmwareUpdateWizardSheet::kSelectFirmware);
  sheet->SetParameterMode(IsDlgButtonChecked(IDC_FWU_KEEP_PARAMETERS) == BST_CHECKED
                              ? CFirmwareUpdateWizardSheet::kKeepParameters
                              : CFirmwareUpdateWizardSheet::kDefaultParameters);
  WORD words[4] = {0, 0, 0, 0};
  if (sheet->GetFirmwareMode() == CFirmwareUpdateWizardSheet::kLatestFirmware &&
      sheet->FindLatestFirmware(&words[0], &words[1], &words[2], &words[3]) &&
      sheet->SelectPackage(words[0], words[1], words[2], words[3])) {
    return IDD_FIRMWARE_UPDATE_DOWNLOAD;
  }
  return IDD_FIRMWARE_UPDATE_SELECTION;
}

LRESULT CFirmwareUpdateWizardOptions::OnWizardBack() { return IDD_FIRMWARE_UPDATE_INTRO; }

// --- the selection --------------------------------------------------------------------------------------------

namespace {

// The rows top to bottom as laid out: label, the controller's value, arrow, choice.
constexpr int kRowControls[4][4] = {{IDC_FWU_APPLICATION_NUMBER_LABEL, IDC_FWU_DEVICE_APPLICATION_NUMBER,
                                     IDC_FWU_APPLICATION_NUMBER_ARROW, IDC_FWU_APPLICATION_NUMBER},
                                    {IDC_FWU_APPLICATION_VERSION_LABEL, IDC_FWU_DEVICE_APPLICATION_VERSION,
                                     IDC_FWU_APPLICATION_VERSION_ARROW, IDC_FWU_APPLICATION_VERSION},
                                    {IDC_FWU_SOFTWARE_VERSION_LABEL, IDC_FWU_DEVICE_SOFTWARE_VERSION,
                                     IDC_FWU_SOFTWARE_VERSION_ARROW, IDC_FWU_SOFTWARE_VERSION},
                                    {IDC_FWU_HARDWARE_VERSION_LABEL, IDC_FWU_DEVICE_HARDWARE_VERSION,
                                     IDC_FWU_HARDWARE_VERSION_ARROW, IDC_FWU_HARDWARE_VERSION}};

}  // namespace

// The hardware version has no handler: it is not chosen but derived in Refill from the other
// three.
BEGIN_MESSAGE_MAP(CFirmwareUpdateWizardSelection, CExtPropertyPageHelpProvider)
ON_CBN_SELCHANGE(IDC_FWU_APPLICATION_NUMBER, &CFirmwareUpdateWizardSelection::OnApplicationNumber)
ON_CBN_SELCHANGE(IDC_FWU_APPLICATION_VERSION, &CFirmwareUpdateWizardSelection::OnApplicationVersion)
ON_CBN_SELCHANGE(IDC_FWU_SOFTWARE_VERSION, &CFirmwareUpdateWizardSelection::OnCombo)
ON_BN_CLICKED(IDC_FWU_CUSTOMIZED, &CFirmwareUpdateWizardSelection::OnCustomized)
ON_BN_CLICKED(IDC_FWU_FIRMWARE_INFORMATION, &CFirmwareUpdateWizardSelection::OnInformation)
ON_BN_CLICKED(IDC_FWU_BROWSE, &CFirmwareUpdateWizardSelection::OnBrowse)
END_MESSAGE_MAP()

CFirmwareUpdateWizardSelection::CFirmwareUpdateWizardSelection() : CFirmwareUpdatePage(IDD_FIRMWARE_UPDATE_SELECTION) {}

// Records where the dialog template put the sixteen row controls. This has to happen before
// ApplyLayout first moves them, since later layouts are computed from these rectangles.
BOOL CFirmwareUpdateWizardSelection::OnInitDialog() {
  CFirmwareUpdatePage::OnInitDialog();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      if (CWnd* control = GetDlgItem(kRowControls[row][column])) {
        control->GetWindowRect(&m_Rows[row][column]);
        // GetWindowRect gives screen coordinates, while MoveWindow places a child relative to its
        // parent's client area.
        ScreenToClient(&m_Rows[row][column]);
      }
    }
  }
  m_bLayoutTaken = true;
  return TRUE;
}

// The order matters: the controller's words decide the checkbox, Refill uses both the words and
// the checkbox, and ApplyLayout follows the checkbox.
BOOL CFirmwareUpdateWizardSelection::OnSetActive() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return FALSE;
  sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  m_bDeviceRead = sheet->ReadControllerVersions(m_wDevice);
  // Same order as m_wDevice: software, hardware, application number, application version. Refill
  // and OnBrowse index the array by these positions.
  const int edits[4] = {IDC_FWU_DEVICE_SOFTWARE_VERSION, IDC_FWU_DEVICE_HARDWARE_VERSION,
                        IDC_FWU_DEVICE_APPLICATION_NUMBER, IDC_FWU_DEVICE_APPLICATION_VERSION};
  for (int i = 0; i < 4; ++i) SetDlgItemText(edits[i], m_bDeviceRead ? Word(m_wDevice[i]).c_str() : u"???");
  CheckDlgButton(IDC_FWU_CUSTOMIZED, m_wDevice[2] != 0 || m_wDevice[3] != 0 ? BST_CHECKED : BST_UNCHECKED);
  Refill(0);
  ApplyLayout();
  return CFirmwareUpdatePage::OnSetActive();
}

// Returns the item data of the selected entry. A missing box, no selection and the "-" placeholder
// all give 0.
WORD CFirmwareUpdateWizardSelection::ChosenValue(int combo) const {
  auto* box = dynamic_cast<CComboBox*>(GetDlgItem(combo));
  const int index = box != nullptr ? box->GetCurSel() : -1;
  return index >= 0 ? static_cast<WORD>(box->GetItemData(index)) : 0;
}

// Rebuilds a list while disturbing the selection as little as possible: the former entry is kept
// if it is still listed, otherwise the preferred value is taken, otherwise the first entry.
void CFirmwareUpdateWizardSelection::FillCombo(int combo, const std::vector<WORD>& values, WORD preferred) {
  auto* box = dynamic_cast<CComboBox*>(GetDlgItem(combo));
  if (box == nullptr) return;
  const int previous = box->GetCurSel();
  // The text must be read before ResetContent, which discards entries and selection.
  const std::u16string kept = previous >= 0 ? box->GetLBText(previous) : std::u16string();
  box->ResetContent();
  if (values.empty()) {
    // The placeholder carries 0, so ChosenValue reports it as nothing chosen.
    box->SetItemData(box->AddString(u"-"), 0);
    box->SetCurSel(0);
    return;
  }
  for (const WORD value : values) {
    const std::u16string text = Word(value);
    // Several packages can share a value: 0x0102, 0x0102, 0x0103 yields two entries.
    if (box->FindStringExact(-1, text.c_str()) >= 0) continue;
    // AddString returns the index the entry really got, which in a sorted box need not be the
    // last.
    box->SetItemData(box->AddString(text.c_str()), value);
  }
  int index = kept.empty() ? -1 : box->FindStringExact(-1, kept.c_str());
  if (index < 0) index = box->FindStringExact(-1, Word(preferred).c_str());
  box->SetCurSel(index >= 0 ? index : 0);
}

// Narrows the choices from left to right: application number, then application version among
// packages with that number, then software version among packages with both. The argument names
// the combo that changed, or 0 to refill all three; the hardware version is worked out again in
// either case.
void CFirmwareUpdateWizardSelection::Refill(int first) {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return;
  const bool customized = IsDlgButtonChecked(IDC_FWU_CUSTOMIZED) == BST_CHECKED;
  const std::vector<const CFirmwareInfo*> candidates = sheet->CollectCandidates(m_wDevice[1], customized);
  const int order[3] = {IDC_FWU_APPLICATION_NUMBER, IDC_FWU_APPLICATION_VERSION, IDC_FWU_SOFTWARE_VERSION};
  // The combos to the right of the one that changed (all three for none).
  const int begin = first == 0 ? 0 : static_cast<int>(std::find(order, order + 3, first) - order) + 1;
  // If the application version changed, its index is 1 and begin is 2, so just the software list
  // is rebuilt. If the software version changed, begin is 3 and the loop is skipped.
  for (int step = begin; step < 3; ++step) {
    std::vector<WORD> values;
    for (const CFirmwareInfo* candidate : candidates) {
      // ChosenValue reads the combos to the left, which an earlier step of this loop may have just
      // refilled; the steps therefore cannot be reordered.
      if (step >= 1 && candidate->GetApplicationNumber() != ChosenValue(IDC_FWU_APPLICATION_NUMBER)) continue;
      if (step >= 2 && candidate->GetApplicationVersion() != ChosenValue(IDC_FWU_APPLICATION_VERSION)) continue;
      const unsigned value = step == 0   ? candidate->GetApplicationNumber()
                             : step == 1 ? candidate->GetApplicationVersion()
                                         : candidate->GetSoftwareVersion();
      values.push_back(static_cast<WORD>(value));
    }
    // The controller's own words are preferred, so a fresh list opens on the running firmware
    // where a package for it exists.
    const WORD preferred = step == 0 ? m_wDevice[2] : step == 1 ? m_wDevice[3] : m_wDevice[0];
    FillCombo(order[step], values, preferred);
  }
  // The first candidate that agrees in all three chosen words supplies the hardware version. 0
  // stands for no match and is shown as "-".
  m_wChosenHardware = 0;
  for (const CFirmwareInfo* candidate : candidates) {
    if (candidate->GetApplicationNumber() == ChosenValue(IDC_FWU_APPLICATION_NUMBER) &&
        candidate->GetApplicationVersion() == ChosenValue(IDC_FWU_APPLICATION_VERSION) &&
        candidate->GetSoftwareVersion() == ChosenValue(IDC_FWU_SOFTWARE_VERSION)) {
      m_wChosenHardware = static_cast<WORD>(candidate->GetHardwareVersion());
      break;
    }
  }
  SetDlgItemText(IDC_FWU_HARDWARE_VERSION, m_wChosenHardware != 0 ? Word(m_wChosenHardware).c_str() : u"-");
  if (CWnd* information = GetDlgItem(IDC_FWU_FIRMWARE_INFORMATION)) {
    information->EnableWindow(ChosenValue(IDC_FWU_SOFTWARE_VERSION) != 0 || m_wChosenHardware != 0 ? TRUE : FALSE);
  }
}

// Shows or hides the two application rows and closes the gap they leave. Positions come from the
// saved rectangles and not from the current ones, so repeated calls do not shift the controls
// further.
void CFirmwareUpdateWizardSelection::ApplyLayout() {
  if (!m_bLayoutTaken) return;
  const bool customized = IsDlgButtonChecked(IDC_FWU_CUSTOMIZED) == BST_CHECKED;
  for (int row = 0; row < 4; ++row) {
    // Without the application rows the software and hardware rows take their places.
    const int place = customized || row < 2 ? row : row - 2;
    for (int column = 0; column < 4; ++column) {
      CWnd* control = GetDlgItem(kRowControls[row][column]);
      if (control == nullptr) continue;
      control->ShowWindow(customized || row >= 2 ? SW_SHOW : SW_HIDE);
      const CRect& own = m_Rows[row][column];
      // Only the top is borrowed from the other row. With the box unchecked, row 2 moves to the
      // top of row 0 and row 3 to that of row 1, each control keeping its own left edge and size.
      const int top = m_Rows[place][column].top;
      control->MoveWindow(own.left, top, own.Width(), own.Height());
    }
  }
}

void CFirmwareUpdateWizardSelection::OnApplicationNumber() { Refill(IDC_FWU_APPLICATION_NUMBER); }

void CFirmwareUpdateWizardSelection::OnApplicationVersion() { Refill(IDC_FWU_APPLICATION_VERSION); }

// Nothing lies to the right of the software version, so this call just updates the hardware
// version and the information button.
void CFirmwareUpdateWizardSelection::OnCombo() { Refill(IDC_FWU_SOFTWARE_VERSION); }

// The checkbox changes which packages CollectCandidates is asked for, so the lists are refilled
// from the start before the rows are rearranged.
void CFirmwareUpdateWizardSelection::OnCustomized() {
  Refill(0);
  ApplyLayout();
}

void CFirmwareUpdateWizardSelection::OnInformation() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return;
  // The information is shown by the sheet, so the present choice is passed to it first.
  sheet->SelectPackage(ChosenValue(IDC_FWU_SOFTWARE_VERSION), m_wChosenHardware,
                       ChosenValue(IDC_FWU_APPLICATION_NUMBER), ChosenValue(IDC_FWU_APPLICATION_VERSION));
  sheet->ShowFirmwareInformation(GetDlgItemText(IDC_FWU_FIRMWARE_INFORMATION));
}

// Selects a value if it is listed and otherwise leaves the selection as it was.
void CFirmwareUpdateWizardSelection::Choose(int combo, WORD value) {
  auto* box = dynamic_cast<CComboBox*>(GetDlgItem(combo));
  if (box == nullptr) return;
  const int index = box->FindStringExact(-1, Word(value).c_str());
  if (index >= 0) box->SetCurSel(index);
}

// Takes a package from disk into the selection. The file must be readable as a package, pass the
// host's file check and fit the controller's hardware before it is registered and the combos are
// set to it.
void CFirmwareUpdateWizardSelection::OnBrowse() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  CDtmVantraDeviceTypeImpl* device = sheet != nullptr ? sheet->GetDeviceType() : nullptr;
  if (device == nullptr) return;
  std::u16string folder;
  device->ReadFirmwareFolder(&folder);
  const std::u16string filter = Text(IDS_FWU_FILTER).c_str();
  CFileDialog dialog(TRUE, u"bin", nullptr, OFN_HIDEREADONLY, filter.c_str(), this);
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  const std::u16string path = dialog.GetPathName();
  const auto slash = path.find_last_of(u"/\\");
  // The folder is stored before the package is examined, so a rejected file still leaves it as the
  // next starting point.
  if (slash != std::u16string::npos) device->WriteFirmwareFolder(path.substr(0, slash));
  CFirmwareInfo info;
  if (!sheet->ReadPackageInfo(path, &info)) return;
  CDownloadHost* host = sheet->GetDownloadHost();
  if (host == nullptr || host->CheckFirmwareFile(path, true) == 0) return;
  // The comparison with the controller's hardware word counts only if that word could be read;
  // otherwise the host's check decides alone.
  if (host->CheckHardwareVersion(path, false) == 0 || (m_bDeviceRead && info.GetHardwareVersion() != m_wDevice[1])) {
    ShowMessageDialog(
        0, Text(IDS_FWU_WRONG_HARDWARE), CStdStr<WCHAR>(),
        CStdStr<WCHAR>(
            korvel::text::Format(Text(IDS_FWU_SELECT_HARDWARE).c_str(), static_cast<unsigned>(m_wDevice[1])).c_str()));
    return;
  }
  // Registered ahead of the refills, which build their lists from the sheet's candidates.
  sheet->RegisterPackage(info);
  // Refill and ApplyLayout read this box, so it is set to suit the package before they run.
  CheckDlgButton(IDC_FWU_CUSTOMIZED,
                 info.GetApplicationNumber() != 0 || info.GetApplicationVersion() != 0 ? BST_CHECKED : BST_UNCHECKED);
  Refill(0);
  // Each choice is followed by a refill of the combos to its right, because the next value may be
  // listed only once the one before it is selected. FillCombo keeps the chosen entry through the
  // following refills.
  Choose(IDC_FWU_APPLICATION_NUMBER, static_cast<WORD>(info.GetApplicationNumber()));
  Refill(IDC_FWU_APPLICATION_NUMBER);
  Choose(IDC_FWU_APPLICATION_VERSION, static_cast<WORD>(info.GetApplicationVersion()));
  Refill(IDC_FWU_APPLICATION_VERSION);
  Choose(IDC_FWU_SOFTWARE_VERSION, static_cast<WORD>(info.GetSoftwareVersion()));
  Refill(IDC_FWU_SOFTWARE_VERSION);
  ApplyLayout();
  // Uses the package's own four words and not the combos, so the sheet is given exactly the file
  // that was browsed.
  sheet->SelectPackage(static_cast<WORD>(info.GetSoftwareVersion()), static_cast<WORD>(info.GetHardwareVersion()),
                       static_cast<WORD>(info.GetApplicationNumber()), static_cast<WORD>(info.GetApplicationVersion()));
}

LRESULT CFirmwareUpdateWizardSelection::OnWizardNext() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return -1;
  const WORD software = ChosenValue(IDC_FWU_SOFTWARE_VERSION);
  // Two zeros mean that the lists held just placeholders or no matching package. A nonzero value
  // in either word is enough to let SelectPackage try.
  if (software == 0 && m_wChosenHardware == 0) {
    ShowMessageDialog(0, Text(IDS_FWU_NO_FIRMWARE_SELECTED));
    return -1;
  }
  if (!sheet->SelectPackage(software, m_wChosenHardware, ChosenValue(IDC_FWU_APPLICATION_NUMBER),
                            ChosenValue(IDC_FWU_APPLICATION_VERSION))) {
    ShowMessageDialog(0, Text(IDS_FWU_NO_FIRMWARE_SELECTED));
    return -1;
  }
  return IDD_FIRMWARE_UPDATE_DOWNLOAD;
}

// Mirrors the intro page's way forward: when the options page has nothing to offer it is skipped
// here too, and the modes are set to the same fixed values.
LRESULT CFirmwareUpdateWizardSelection::OnWizardBack() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (OptionsApply(sheet)) return IDD_FIRMWARE_UPDATE_OPTIONS;
  if (sheet != nullptr) {
    sheet->SetFirmwareMode(CFirmwareUpdateWizardSheet::kSelectFirmware);
    sheet->SetParameterMode(CFirmwareUpdateWizardSheet::kDefaultParameters);
  }
  return IDD_FIRMWARE_UPDATE_INTRO;
}
