/*
 * Implements the wizard's opening pages: the safety confirmation, the introduction, the choice of
 * the motor type and the pages with rows of numeric data. The host calls Applies before it shows a
 * page; there the page looks up its host, keeps the pointers it needs and decides whether it has
 * anything to ask. The safety and motor type pages hand the navigation on themselves when they do
 * not apply. Leaving the introduction turns the input functions of the controller off, which the
 * later pages rely on and the sheet reverses as it closes. The data pages differ only in dialog,
 * help topic, number of rows and entries.
 */
#include "dtm/vantra/startup/StartupWizardPages.h"

#include <sys/stat.h>

#include <optional>

#include "StartupTexts.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/support/FolderHelpers.h"
#include "dtm/vantra/support/ZipExtractor.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

namespace {

// The model whose picture the module carries (bitmap 520): the one of the reference description, which gives
// no order number.
constexpr std::int32_t kBuiltInPictureOrderNumber = 0;

// Label and edit of a row share the same position in these two tables, so both must keep the same
// order, and a data page may ask for six rows at most.
constexpr std::array<int, 6> kRowLabels = {IDC_ROW_LABEL1, IDC_ROW_LABEL2, IDC_ROW_LABEL3,
                                           IDC_ROW_LABEL4, IDC_ROW_LABEL5, IDC_ROW_LABEL6};
constexpr std::array<int, 6> kRowEdits = {IDC_ROW_EDIT1, IDC_ROW_EDIT2, IDC_ROW_EDIT3,
                                          IDC_ROW_EDIT4, IDC_ROW_EDIT5, IDC_ROW_EDIT6};
// Read by two pages: it decides whether the motor type page appears and whether the motor data
// page shows the pole pairs.
constexpr std::uint16_t kMotorTypeIndex = 0x4000;

}  // namespace

// --- the safety instructions ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardSafetyInstructions, CStartupWizardPage)
ON_BN_CLICKED(IDC_SAFETY_CONFIRM, &CStartupWizardSafetyInstructions::OnConfirm)
END_MESSAGE_MAP()

CStartupWizardSafetyInstructions::CStartupWizardSafetyInstructions(bool embedded)
    : CStartupWizardPage(IDD_STARTUP_SAFETY, embedded) {}

// A remote-controlled run skips this page. It is passed on with false, which keeps it out of the
// history, so Back never lands on it.
bool CStartupWizardSafetyInstructions::Applies(CWnd* hostWindow, CParameterDictionary* /*dictionary*/,
                                               CInputsOutputs* /*inputsOutputs*/, int /*key*/) {
  bool inWizard = true;
  FindHost(this, &m_pHost, &inWizard, hostWindow);
  m_bApplies = m_pHost != nullptr && !m_pHost->IsRemoteControlled();
  if (!m_bApplies && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

// Goes past the shared OnInitDialog straight to its base, because this page has no entries to fill
// in.
BOOL CStartupWizardSafetyInstructions::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  ReadTitle();
  PlaceTitle();
  if (CWnd* group = GetDlgItem(IDC_STARTUP_GROUP)) {
    // The browser leaves 5 units free at each side, 10 above and 30 below. A group at (10, 20)
    // that is 200 wide and 150 high gives a browser from (15, 30) to (205, 140).
    CRect area;
    group->GetWindowRect(&area);
    ScreenToClient(&area);
    // Room below the page for the confirmation.
    const CRect place(area.left + 5, area.top + 10, area.left + 5 + area.Width() - 10,
                      area.top + 10 + area.Height() - 40);
    if (m_Browser.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, this, 0)) ShowInstructions();
  }
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return TRUE;
}

// m_sFolder is set only after mkdir has succeeded, which also ends the loop, so DeleteFolder can
// only meet a folder made here. If the extraction fails the name is kept, and the folder is still
// removed when the page is destroyed.
bool CStartupWizardSafetyInstructions::ShowInstructions() {
  // A new folder of our own, readable by the user only: an existing path (planted or left over) is never
  // used, another name is taken instead.
  for (int attempt = 0; attempt < 3 && m_sFolder.empty() && m_pHost != nullptr; ++attempt) {
    const std::u16string guid = m_pHost->CreateGuidText();
    if (guid.empty()) continue;
    const std::string folder =
        korvel::system::TemporaryFolder() + "/VantraSafetyInstructions" + korvel::text::Utf16ToUtf8(guid);
    if (mkdir(folder.c_str(), 0700) == 0) m_sFolder = korvel::text::Utf8ToUtf16(folder);
  }
  if (m_sFolder.empty()) return false;
  CZipExtractor extractor;
  if (!extractor.ExtractResource(u"#509", m_sFolder)) return false;
  return m_Browser.Navigate(u"file://" + m_sFolder + u"/SafetyInstructions.htm");
}

// The name is forgotten only after a successful deletion; otherwise a later call can try again.
void CStartupWizardSafetyInstructions::DeleteFolder() {
  // The folder's own entries only: a link inside it is removed, never followed.
  if (m_sFolder.empty() || !DeleteFolderRecursive(reinterpret_cast<const WCHAR*>(m_sFolder.c_str()))) return;
  m_sFolder.clear();
}

// The box is read on each activation, so a user who comes back to the page after confirming finds
// Next still enabled.
BOOL CStartupWizardSafetyInstructions::OnSetActive() {
  CExtPropertyPageHelpProvider::OnSetActive();
  // Next once the instructions are confirmed.
  SetStandardButtons(IsDlgButtonChecked(IDC_SAFETY_CONFIRM) == BST_CHECKED ? PSWIZB_NEXT : 0);
  return TRUE;
}

void CStartupWizardSafetyInstructions::OnConfirm() {
  if (IsDlgButtonChecked(IDC_SAFETY_CONFIRM) != BST_CHECKED) return;
  // The confirmation cannot be withdrawn.
  if (CWnd* box = GetDlgItem(IDC_SAFETY_CONFIRM)) box->EnableWindow(FALSE);
  SetStandardButtons(PSWIZB_NEXT);
}

// Tests the confirmation again and does not rely on the state of the button alone. There are no
// values to store, so the page goes straight to NextFrom.
LRESULT CStartupWizardSafetyInstructions::OnWizardNext() {
  if (m_pHost != nullptr && m_bApplies && IsDlgButtonChecked(IDC_SAFETY_CONFIRM) == BST_CHECKED &&
      Validate(m_bReportErrors)) {
    m_pHost->NextFrom(this, m_bApplies);
  }
  return -1;
}

BOOL CStartupWizardSafetyInstructions::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The folder goes when the window does, whichever way the wizard is left; the message still
  // takes its normal path afterwards.
  if (message == WM_DESTROY) DeleteFolder();
  return CStartupWizardPage::OnWndMsg(message, wParam, lParam, result);
}

// --- the introduction -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardIntroduction, CStartupWizardPage)
ON_BN_CLICKED(IDC_INTRODUCTION_HELP, &CStartupWizardIntroduction::OnHelpContents)
END_MESSAGE_MAP()

CStartupWizardIntroduction::CStartupWizardIntroduction(bool embedded)
    : CStartupWizardPage(IDD_STARTUP_INTRODUCTION, embedded) {}

// This page always applies, even without a host; the identity is then null, and OnInitDialog
// leaves out the product details.
bool CStartupWizardIntroduction::Applies(CWnd* hostWindow, CParameterDictionary* /*dictionary*/,
                                         CInputsOutputs* /*inputsOutputs*/, int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pIdentity = m_pHost != nullptr ? m_pHost->GetDeviceIdentity() : nullptr;
  m_bApplies = true;
  return true;
}

BOOL CStartupWizardIntroduction::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  ReadTitle();
  PlaceTitle();
  if (m_pHost != nullptr && m_pIdentity != nullptr) {
    SetDlgItemText(IDC_INTRODUCTION_DESCRIPTION, m_pIdentity->productText.GetLabel().c_str());
    // Appends to the title the host has now. This belongs in the set-up of the dialog: in
    // OnSetActive each return to the page would add the product name once more.
    m_pHost->SetTitleText(m_pHost->GetTitleText() + u" - " + m_pIdentity->productName);
    m_pHost->ApplyTitle();
    ShowProductPicture();
  }
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return TRUE;
}

// Tries the picture file first, then the built-in bitmap if the order number is 0, and otherwise
// shows no picture. The caller must have checked m_pIdentity.
void CStartupWizardIntroduction::ShowProductPicture() {
  if (GetDlgItem(IDC_INTRODUCTION_PICTURE) == nullptr || !m_Picture.SubclassDlgItem(IDC_INTRODUCTION_PICTURE, this)) {
    return;
  }
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  // The description's picture file; a file that cannot be read counts as none.
  if (!m_pIdentity->productPicture.empty()) {
    m_Picture.SetImageFile(m_pIdentity->productPicture, kWhite, kWhite, 255, 255);
    if (!m_Picture.GetImage().isNull()) return m_Picture.Refresh();
  }
  if (m_pIdentity->orderNumber == kBuiltInPictureOrderNumber) {
    m_Picture.SetImage(IDB_BUILT_IN_CONTROLLER, kWhite, kWhite, 255, 255);
  }
  m_Picture.Refresh();
}

BOOL CStartupWizardIntroduction::OnSetActive() {
  CExtPropertyPageHelpProvider::OnSetActive();
  SetStandardButtons();
  if (CWnd* help = GetDlgItem(IDC_INTRODUCTION_HELP)) help->SetFocus();
  return TRUE;
}

void CStartupWizardIntroduction::OnHelpContents() { OnCommandHelp(0, 0); }

// An enabled controller stops the user here. The test comes before the parameters are read and the
// input functions are turned off, so a refused Next leaves the masks as they were.
LRESULT CStartupWizardIntroduction::OnWizardNext() {
  if (m_pHost == nullptr || !m_bApplies || !Validate(m_bReportErrors)) return -1;
  std::optional<CWaitCursor> cursor;
  if (m_bInWizard) cursor.emplace();
  if (m_pHost->IsControllerEnabled()) {
    ShowMessageDialog(3, StartupText(IDS_STARTUP_ENABLED), CStdStr<WCHAR>(),
                      StartupText(IDS_STARTUP_DISABLE_TO_CONTINUE));
    return -1;
  }
  // From here on the controller runs with its input functions off until the wizard ends.
  m_pHost->ReadDeviceParameters(false, nullptr, nullptr);
  // The sheet's OnDestroy asks for this state and writes the saved masks back, so every way out
  // after this point depends on it.
  m_pHost->DisableInputsOutputs();
  m_pHost->ResetObject4020Sub1();
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

// In a local run this is a plain step back, with no snapshot to restore. In a remote run there is
// no earlier page in this sheet, so the whole wizard closes.
LRESULT CStartupWizardIntroduction::OnWizardBack() {
  if (m_pHost == nullptr) return -1;
  std::optional<CWaitCursor> cursor;
  if (m_bInWizard) cursor.emplace();
  if (!m_pHost->IsRemoteControlled()) {
    m_bApplies = false;
    m_pHost->Back();
    return -1;
  }
  // Back to the caller's wizard: this one closes with the outcome 0 (the masks are restored as it closes).
  if (!m_pHost->AreInputsOutputsDisabled() || m_pHost->CheckDigitalInputStates(true)) {
    m_bApplies = false;
    // Must be set before the button is pressed: cancelling reports 1, and the sheet ignores that
    // only once a 0 is stored.
    m_pHost->SetResultCode(0);
    m_pHost->PressButton(PSBTN_CANCEL);
  }
  return -1;
}

// --- the motor type ---------------------------------------------------------------------------------------

CStartupWizardMotorType::CStartupWizardMotorType(bool embedded)
    : CStartupWizardPage(IDD_STARTUP_MOTOR_TYPE, embedded) {}

// Worth showing only if there is a choice: with two allowed values the page appears, with one or
// none, or without the entry, it passes the navigation on.
bool CStartupWizardMotorType::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                      CInputsOutputs* /*inputsOutputs*/, int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  CParameterEntry* motorType = dictionary != nullptr ? dictionary->FindEntry(kMotorTypeIndex, 0) : nullptr;
  std::vector<std::u16string> choices;
  m_bApplies = motorType != nullptr && motorType->GetAllowedValueTexts(choices, korvel::parameters::kFormatOwn) &&
               choices.size() > 1;
  if (!m_bApplies && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

// Both buttons must be in the binding before the shared OnInitDialog runs, because that call gives
// the binding its entry and updates the controls.
BOOL CStartupWizardMotorType::OnInitDialog() {
  m_Ec.SubclassDlgItem(IDC_MOTOR_TYPE_EC, this);
  m_Dc.SubclassDlgItem(IDC_MOTOR_TYPE_DC, this);
  m_Binding.AddButton(&m_Ec);
  m_Binding.AddButton(&m_Dc);
  ShowBitmap(IDC_MOTOR_TYPE_EC_PICTURE, IDB_MOTOR_EC);
  ShowBitmap(IDC_MOTOR_TYPE_DC_PICTURE, IDB_MOTOR_DC);
  return CStartupWizardPage::OnInitDialog();
}

// --- the data pages ---------------------------------------------------------------------------------------

CStartupWizardDataPage::CStartupWizardDataPage(UINT dialog, BYTE helpTopic, std::size_t rows, bool embedded)
    : CStartupWizardPage(dialog, embedded), m_nHelpTopic(helpTopic), m_nRows(rows) {}

bool CStartupWizardDataPage::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                     CInputsOutputs* /*inputsOutputs*/, int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  m_bApplies = true;
  return true;
}

// Edits and labels are connected first, as the shared OnInitDialog fills the bindings at once.
BOOL CStartupWizardDataPage::OnInitDialog() {
  for (std::size_t row = 0; row < m_nRows; ++row) {
    m_Edits[row].SubclassDlgItem(kRowEdits[row], this);
    m_Bindings[row].SetControl(&m_Edits[row]);
    m_Bindings[row].SetLabel(GetDlgItem(kRowLabels[row]));
  }
  return CStartupWizardPage::OnInitDialog();
}

// The order of the rows is the order in which RefillControls deals out the entries. The pointers
// lead into the page's own members and are valid only as long as the page.
std::vector<CGuiParameter*> CStartupWizardDataPage::Bindings() {
  std::vector<CGuiParameter*> bindings;
  for (std::size_t row = 0; row < m_nRows; ++row) bindings.push_back(&m_Bindings[row]);
  return bindings;
}

// Help topic 6 and six rows, of which ShownEntries fills three at most; the others keep no entry
// and are passed over by Validate and StoreControls.
CStartupWizardMotorData::CStartupWizardMotorData(bool embedded)
    : CStartupWizardDataPage(IDD_STARTUP_MOTOR_DATA, 6, 6, embedded) {}

// The type is read anew on each call. Back marks the page for a refill, so if the user then picks
// another motor type, the rows follow it.
std::vector<std::pair<std::uint16_t, std::uint8_t>> CStartupWizardMotorData::ShownEntries() {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> rows = {{0x4001, 8}, {0x4001, 5}};
  // The pole pairs matter for an EC motor only.
  CParameterEntry* motorType = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kMotorTypeIndex, 0) : nullptr;
  // -1 stands for unknown: without the entry, or if reading fails, the third row is left out. Type
  // 0 gives three rows, any other type two.
  std::int64_t type = -1;
  if (motorType != nullptr && motorType->GetValue(type) && type == 0) rows.emplace_back(0x4001, 3);
  return rows;
}

CStartupWizardSystemData::CStartupWizardSystemData(bool embedded)
    : CStartupWizardDataPage(IDD_STARTUP_SYSTEM_DATA, 7, 3, embedded) {}

}  // namespace korvel::dtm_vantra
