/*
 * Runs a modal wizard that tunes the regulators of a connected controller; its type page leads
 * either to automatic tuning or, through a mode page, to expert tuning. RunRegulationTuning
 * attaches the sheet first and shows it only if the controller answers and is disabled. DoModal
 * then copies the configuration into a dictionary of the sheet's own, reads the controller's
 * values into it, keeps a backup and creates the manager that the pages share. Finishing puts the
 * input mask back and stores the parameters, while cancelling writes the backup back. Destroying
 * the window ends the manager before the connection is released.
 */
#include "dtm/vantra/tuning/ui/RegulationTuningSheet.h"

#include <QWidget>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/DeviceConfiguration.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/ParameterConnections.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/tuning/ui/AutoTuningView.h"
#include "dtm/vantra/tuning/ui/TuningResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/app.h"
#include "platform/ui/image.h"

namespace korvel::tuning {

namespace {

// Buttons that ResizeToPage shifts by the full change in size. The separator is not among them
// because it has to grow in width instead of moving sideways.
constexpr UINT kSheetButtons[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL, IDHELP};

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

}  // namespace

std::u16string ValueText(CParameterEntry& entry) {
  // An entry with allowed values shows the text of its value; any other its value as text.
  std::int64_t value = 0;
  std::vector<std::int64_t> values;
  std::vector<std::u16string> texts;
  if (entry.GetValue(value) && entry.GetAllowedValues(values) &&
      entry.GetAllowedValueTexts(texts, korvel::parameters::kFormatOwn)) {
    // The two lists run in parallel, so the shorter one bounds the search. A value without a
    // matching text falls through to the plain value text below, whose unit is dropped.
    for (std::size_t n = 0; n < values.size() && n < texts.size(); ++n) {
      if (values[n] == value) return texts[n];
    }
  }
  std::u16string text;
  std::u16string unit;
  entry.GetValueText(text, unit, korvel::parameters::kFormatOwn);
  return text;
}

bool CWindowPoster::Post(unsigned message) {
  // The handle is loaded once, so the null test and the post use the same window even if another
  // thread clears it in between. False means that there is no window or that its queue refused the
  // message.
  const HWND window = m_hWindow.load();
  return window != nullptr && ::PostMessage(window, message, 0, 0) != FALSE;
}

// --- the pages' common part ---------------------------------------------------------------------------------

BOOL CTuningPage::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  // Measured once, before Activate gives the page another size. Later activations start from this
  // size and not from the result of the previous resize.
  m_DesignedSize = CSize(client.Width(), client.Height());
  return TRUE;
}

// The button message is posted and not sent, so the sheet handles it after the page's activation
// is over. Without a sheet nothing happens at all.
void CTuningPage::Activate(int width, int height, DWORD buttons) {
  if (m_pSheet == nullptr) return;
  m_pSheet->ResizeToPage(this, width, height);
  ::PostMessage(m_pSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
  if (CWnd* header = GetDlgItem(IDC_TUNING_HEADER)) header->SetFont(m_pSheet->GetHeaderFont());
}

// While busy, the page shows the wait cursor and the spared control an arrow, because it can still
// be used. Unsetting the cursor lets each widget follow its parent again.
void CTuningPage::ShowBusyCursor(bool busy, CWnd* spared) {
  for (QWidget* widget : {GetWidget(), spared != nullptr ? spared->GetWidget() : nullptr}) {
    if (widget == nullptr) continue;
    if (busy) {
      widget->setCursor(widget == GetWidget() ? Qt::WaitCursor : Qt::ArrowCursor);
    } else {
      widget->unsetCursor();
    }
  }
}

// --- tuning type --------------------------------------------------------------------------------------------

CTuningTypePage::CTuningTypePage() : CTuningPage(IDD_TUNING_TYPE) {}

BOOL CTuningTypePage::OnSetActive() {
  // Tuning type 0 is the automatic one, and a missing manager counts as automatic too. Coming back
  // to this page therefore shows the branch for which the step list was last built.
  const bool automatic = m_pManager == nullptr || m_pManager->GetTuningType() == 0;
  CheckRadioButton(IDC_TUNING_AUTO, IDC_TUNING_EXPERT, automatic ? IDC_TUNING_AUTO : IDC_TUNING_EXPERT);
  Activate(m_DesignedSize.cx, m_DesignedSize.cy, PSWIZB_NEXT);
  AttachHelpButton(48, 2, 1, 0);
  return CTuningPage::OnSetActive();
}

// The returned dialog id picks the next page, and -1 keeps the wizard here. The step list for
// automatic tuning is built at this point; for expert tuning the type is not known yet, so the
// mode page builds it.
LRESULT CTuningTypePage::OnWizardNext() {
  if (IsDlgButtonChecked(IDC_TUNING_EXPERT) == BST_CHECKED) return IDD_TUNING_MODE;
  if (m_pManager == nullptr || !m_pManager->BuildStepList(0)) return -1;
  return IDD_TUNING_AUTO;
}

// --- tuning mode --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTuningModePage, CTuningPage)
ON_CBN_SELCHANGE(IDC_TUNING_MODE_LIST, &CTuningModePage::OnModeChanged)
END_MESSAGE_MAP()

CTuningModePage::CTuningModePage() : CTuningPage(IDD_TUNING_MODE) {}

BOOL CTuningModePage::OnSetActive() {
  Activate(m_DesignedSize.cx, m_DesignedSize.cy, PSWIZB_BACK | PSWIZB_NEXT);
  AttachHelpButton(48, 2, 3, 0);
  auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TUNING_MODE_LIST));
  CParameterEntry* mode = m_pSheet != nullptr ? m_pSheet->GetDictionaryEntry(0x4020, 2) : nullptr;
  if (list != nullptr) {
    list->ResetContent();
    std::vector<std::u16string> texts;
    std::vector<std::int64_t> values;
    if (mode != nullptr && mode->GetAllowedValueTexts(texts, korvel::parameters::kFormatOwn)) {
      mode->GetAllowedValues(values);
      for (std::size_t n = 0; n < texts.size(); ++n) {
        const int item = list->AddString(texts[n].c_str());
        // Each item carries the entry's value, because SelectedTuningType and WriteSelection
        // decide by value and not by text. A text without a value gets -1, which
        // SelectedTuningType turns into no type.
        list->SetItemData(item, static_cast<DWORD_PTR>(n < values.size() ? values[n] : -1));
      }
    }
    const std::u16string current = mode != nullptr ? ValueText(*mode) : std::u16string();
    int selected = 0;
    // An empty text would count as the beginning of every item, so it is kept out of the search
    // and the first item stays selected.
    if (!current.empty()) {
      for (std::size_t n = 0; n < texts.size(); ++n) {
        // Searching backwards from position 0 tests for a prefix: with "ab" as the current text,
        // "abc" matches and "xab" does not. The first match wins.
        if (texts[n].rfind(current, 0) == 0) {
          selected = static_cast<int>(n);
          break;
        }
      }
    }
    list->SetCurSel(selected);
  }
  // Setting the selection from code sends no change notification, so the handler is called
  // directly to bring the radio buttons in line with the list.
  OnModeChanged();
  return CTuningPage::OnSetActive();
}

// Puts the selected mode into the dictionary first, then takes the captions of the two radio
// buttons from the allowed texts of sub-index 3. This only changes the sheet's copy; nothing is
// sent to the controller here.
void CTuningModePage::OnModeChanged() {
  if (m_pSheet == nullptr) return;
  auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TUNING_MODE_LIST));
  CParameterEntry* mode = m_pSheet->GetDictionaryEntry(0x4020, 2);
  if (list != nullptr && mode != nullptr && list->GetCurSel() >= 0) {
    mode->SetValueFromText(list->GetLBText(list->GetCurSel()), korvel::parameters::kFormatOwn);
  }
  CParameterEntry* options = m_pSheet->GetDictionaryEntry(0x4020, 3);
  std::vector<std::u16string> texts;
  // Both captions below need a text, so fewer than two texts hide the pair and end the update
  // before texts[1] is touched.
  if (options == nullptr || !options->GetAllowedValueTexts(texts, korvel::parameters::kFormatOwn) || texts.size() < 2) {
    for (const int id : {IDC_TUNING_INNER_LOOP, IDC_TUNING_LIMITER}) {
      if (CWnd* radio = GetDlgItem(id)) radio->ShowWindow(SW_HIDE);
    }
    return;
  }
  SetDlgItemText(IDC_TUNING_INNER_LOOP, texts[0].c_str());
  SetDlgItemText(IDC_TUNING_LIMITER, texts[1].c_str());
  const std::u16string current = ValueText(*options);
  // Only an exact match with the first text selects the inner loop. Any other current value,
  // including an empty one, selects the limiter.
  CheckRadioButton(IDC_TUNING_INNER_LOOP, IDC_TUNING_LIMITER,
                   current == texts[0] ? IDC_TUNING_INNER_LOOP : IDC_TUNING_LIMITER);
  for (const int id : {IDC_TUNING_INNER_LOOP, IDC_TUNING_LIMITER}) {
    if (CWnd* radio = GetDlgItem(id)) radio->ShowWindow(SW_SHOW);
  }
}

void CTuningModePage::WriteSelection() {
  auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TUNING_MODE_LIST));
  CParameterEntry* mode = m_pSheet != nullptr ? m_pSheet->GetDictionaryEntry(0x4020, 2) : nullptr;
  if (list == nullptr || mode == nullptr || list->GetCurSel() < 0) return;
  const bool written = mode->SetValueFromText(list->GetLBText(list->GetCurSel()), korvel::parameters::kFormatOwn);
  // The radio buttons matter only for mode value 2, the one that SelectedTuningType splits into
  // two types. For other modes, or if the mode text was refused, the option entry keeps its value.
  if (!written || static_cast<std::int64_t>(list->GetItemData(list->GetCurSel())) != 2) return;
  if (CParameterEntry* options = m_pSheet->GetDictionaryEntry(0x4020, 3)) {
    const int checked =
        IsDlgButtonChecked(IDC_TUNING_INNER_LOOP) == BST_CHECKED ? IDC_TUNING_INNER_LOOP : IDC_TUNING_LIMITER;
    // The caption can be written back as a value because OnModeChanged took it from the entry's
    // own allowed texts.
    options->SetValueFromText(GetDlgItemText(checked), korvel::parameters::kFormatOwn);
  }
}

// Maps mode and option to the manager's tuning type: value 1 gives 1, value 2 gives 3 with the
// inner loop and 2 with the limiter, and value 3 gives 4. No selection or any other value gives
// -1.
int CTuningModePage::SelectedTuningType() const {
  auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TUNING_MODE_LIST));
  if (list == nullptr || list->GetCurSel() < 0) return -1;
  switch (static_cast<std::int64_t>(list->GetItemData(list->GetCurSel()))) {
    case 1: return 1;
    case 2: return IsDlgButtonChecked(IDC_TUNING_INNER_LOOP) == BST_CHECKED ? 3 : 2;
    case 3: return 4;
    default: return -1;
  }
}

LRESULT CTuningModePage::OnWizardBack() {
  // Saved when going back as well, because OnSetActive selects the list item from the dictionary
  // when the user returns.
  WriteSelection();
  return IDD_TUNING_TYPE;
}

LRESULT CTuningModePage::OnWizardNext() {
  WriteSelection();
  // A rejected type (-1) leaves the list as it was; the expert page shows whatever list there is.
  if (m_pManager != nullptr) m_pManager->BuildStepList(static_cast<std::uint32_t>(SelectedTuningType()));
  return IDD_TUNING_EXPERT;
}

// --- the sheet ----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRegulationTuningSheet, CExtPropertySheetHelpProvider)
ON_WM_DESTROY()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CRegulationTuningSheet::CRegulationTuningSheet(const std::u16string& caption, CWnd* parent, UINT startPage)
    : CExtPropertySheetHelpProvider(caption.c_str(), parent, startPage),
      m_sCaption(caption),
      m_pAutoPage(std::make_unique<CTuningAutoPage>()) {
  // A start page index counts in this order: type 0, automatic 1, mode 2, expert 3. The pages are
  // members of the sheet, so the pointers stay valid while it runs.
  AddPage(&m_TypePage);
  AddPage(m_pAutoPage.get());
  AddPage(&m_ModePage);
  AddPage(&m_ExpertPage);
}

CRegulationTuningSheet::~CRegulationTuningSheet() {
  // A worker still running (a sheet whose window never came up) ends before what it uses goes.
  m_pManager.reset();
}

// Must run before DoModal, which initialises nothing unless m_bUsable is set. The disabled check
// runs only once the controller has answered, so a missing connection brings up one box and not
// two.
bool CRegulationTuningSheet::Attach(CDtmVantraDeviceTypeImpl* deviceType) {
  m_HeaderFont.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0x20 /* the Swiss family */,
                          u"MS Shell Dlg 2");
  m_pDeviceType = deviceType;
  m_bUsable = CheckConnected(false) && CheckControllerDisabled();
  return m_bUsable;
}

bool CRegulationTuningSheet::GetErrorText(std::uint32_t code, std::u16string& text) {
  CStdStr<WCHAR> found;
  if (m_pDeviceType == nullptr || !m_pDeviceType->GetErrorText(code, &found)) return false;
  text = found.c_str();
  return true;
}

void CRegulationTuningSheet::Initialise() {
  // An existing manager means that everything below has been done, so a further call changes
  // nothing.
  if (m_pManager || m_pDeviceType == nullptr) return;
  CWaitCursor wait;
  CDeviceConfiguration* configuration = m_pDeviceType->GetConfigurationManager();
  CParameterConnectionManagerBase* connections = m_pDeviceType->GetParameterConnections();
  bool copied = false;
  if (configuration != nullptr) {
    // Both parts are copied inside the callback, while the model is at hand. The flag is set last,
    // so a model lacking either part counts as no configuration.
    configuration->WithModel([&](const CConfigurationModel& model) {
      if (model.dictionary == nullptr || model.inputsOutputs == nullptr) return;
      model.dictionary->ResolveReferences();
      m_Dictionary = *model.dictionary;
      m_InputsOutputs = *model.inputsOutputs;
      copied = true;
    });
  }
  // Without the configuration the sheet has no manager, and its initialisation ends it.
  if (!copied || connections == nullptr) return;
  m_pConnections = connections;
  // The copies are resolved anew, the inputs and outputs against m_Dictionary, because
  // ReadInputFunctions follows their references to entries of the sheet.
  m_Dictionary.ResolveReferences();
  m_InputsOutputs.Resolve(&m_Dictionary);
  if (!m_bBackupTaken) {
    m_BackupRead.clear();
    CParameterEntryIterator it(m_Dictionary);
    for (it.First(); !it.IsDone(); it.Next()) {
      CParameterEntry* entry = it.Current();
      const int access = entry != nullptr ? entry->GetAccess() : 0;
      if (access != korvel::parameters::kAccessRead && access != korvel::parameters::kAccessReadWrite &&
          access != korvel::parameters::kAccessConst)
        continue;
      // Only entries that the controller really delivered are noted. One that failed still holds
      // the value from the configuration, and CancelTuning must not write that to the controller.
      if (connections->ReadEntry(entry, nullptr, 0)) m_BackupRead.insert({entry->GetIndex(), entry->GetSubIndex()});
    }
    connections->RefreshUnits(&m_Dictionary);
    // Copied after the reads, so it holds the controller's values, and before the mask is cleared,
    // so it does not pick up the zero.
    m_Backup = m_Dictionary;
    m_Backup.ResolveReferences();
    m_bBackupTaken = true;
  }
  // Passing true keeps the mask's value in m_nSaved4122, from which both finishing and cancelling
  // restore it.
  ClearObject4122(true);
  ReadInputFunctions();
  m_pManager = std::make_unique<CRegulationTuningManager>();
  m_pManager->Init(this, &m_Dictionary, connections);
  m_TypePage.SetContext(this, m_pManager.get());
  m_pAutoPage->SetContext(this, m_pManager.get());
  m_ModePage.SetContext(this, m_pManager.get());
  m_ExpertPage.SetContext(this, m_pManager.get());
  m_ExpertPage.SetConnections(connections);
}

// Looks for analog inputs whose function is 6, 7 or 8 and files the entry to watch under function
// minus 6. Functions 6 and 7 use the input's own state entry and share one name, so the later
// input's label stays if both occur; function 8 uses the fixed entry 0x3032/1. An input without a
// function entry or value is passed over.
void CRegulationTuningSheet::ReadInputFunctions() {
  for (const auto& input : m_InputsOutputs.GetAnalogInputs()) {
    CParameterReferenceTarget* function = input->GetFunctionalitySelection().GetTarget();
    auto* functionEntry = dynamic_cast<CParameterEntry*>(function);
    std::int64_t value = 0;
    if (functionEntry == nullptr || !functionEntry->GetValue(value)) continue;
    auto* second = dynamic_cast<CParameterEntry*>(input->GetState().GetTarget());
    switch (value) {
      case 6:
        m_pInputEntries[0] = second;
        m_sNameA = input->GetLabelText();
        break;
      case 7:
        m_pInputEntries[1] = second;
        m_sNameA = input->GetLabelText();
        break;
      case 8:
        m_pInputEntries[2] = m_Dictionary.FindEntry(0x3032, 1);
        m_sNameB = input->GetLabelText();
        break;
      default: break;
    }
  }
}

// Function 7, for example, gives slot 1. A number outside 6 to 8 gives null, as does a function
// that no input has; WatchEntry accepts null and reports failure.
CParameterEntry* CRegulationTuningSheet::GetInputEntry(int function) const {
  return function >= 6 && function <= 8 ? m_pInputEntries[function - 6] : nullptr;
}

INT_PTR CRegulationTuningSheet::DoModal() {
  // Done before the window exists, so the pages have their manager by the time the first one is
  // activated.
  if (m_bUsable) Initialise();
  return CExtPropertySheetHelpProvider::DoModal();
}

BOOL CRegulationTuningSheet::OnInitDialog() {
  CExtPropertySheetHelpProvider::OnInitDialog();
  // A missing manager means that Initialise stopped before reading or writing anything. The sheet
  // can therefore end directly, without going through CancelTuning.
  if (!m_bUsable || !m_pManager) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  SetWindowText(Text(IDS_TUNING_TITLE).c_str());
  SetIcon(korvel::ui::LoadSharedIcon(korvel::resources::CurrentModule(), 521, 16, 16), FALSE);
  return TRUE;
}

// Asks the controller for its status word, since being online alone does not prove that it
// answers. Once the recovery steps have been shown, further checks fail at once and without a box
// until SetDeviceAccess(true) clears the flag.
bool CRegulationTuningSheet::CheckConnected(bool showRecoveryHint) {
  if (m_pDeviceType == nullptr || m_bRecoveryHintShown) return false;
  if (m_pDeviceType->IsOnline()) {
    WORD status = 0;
    DWORD errorCode = 0;
    if (m_pDeviceType->ReadStatusword(&status, &errorCode)) return true;
    if (showRecoveryHint) {
      ShowMessageDialog(0, Text(IDS_TUNING_NO_COMMUNICATION), CStdStr<WCHAR>(), Text(IDS_TUNING_RECOVERY_STEPS));
      m_bRecoveryHintShown = true;
    } else {
      ShowMessageDialog(0, Text(IDS_TUNING_NO_COMMUNICATION), Text(IDS_TUNING_CONNECT_FIRST));
    }
    return false;
  }
  ShowMessageDialog(0, Text(IDS_TUNING_NOT_CONNECTED), Text(IDS_TUNING_CONNECT_FIRST));
  return false;
}

bool CRegulationTuningSheet::CheckControllerDisabled() {
  if (m_pDeviceType == nullptr) return false;
  WORD status = 0;
  DWORD errorCode = 0;
  if (!m_pDeviceType->ReadStatusword(&status, &errorCode)) return false;
  // A status of 0x0237 has this bit set and is refused; 0x0037 passes. A failed read refuses as
  // well, but without a box.
  if ((status & 0x0200) != 0) {
    ShowMessageDialog(0, Text(IDS_TUNING_NOT_DISABLED));
    return false;
  }
  return true;
}

// Checks again each time the user confirms the box, so it ends only when the inputs pass or the
// user declines. Without a device type there is nothing to check and the answer is true.
bool CRegulationTuningSheet::EnsureInputsDisable(bool flag) {
  if (m_pDeviceType == nullptr) return true;
  for (;;) {
    CStdStr<WCHAR> message;
    if (m_pDeviceType->CheckDigitalInputsState(m_InputsOutputs.GetDigitalInputOutputs(), &message, flag)) return true;
    if (ShowMessageDialog(1, Text(IDS_TUNING_INPUTS_WILL_ENABLE), message, Text(IDS_TUNING_SET_INPUTS_DISABLED)) !=
        korvel::common::IDOK) {
      return false;
    }
  }
}

void CRegulationTuningSheet::EnableWizardButtons(bool enable) {
  for (const UINT id : {ID_WIZBACK, ID_WIZFINISH, static_cast<UINT>(IDCANCEL)}) {
    if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(enable ? TRUE : FALSE);
  }
}

// False takes the connection for the tuning; true gives it back. Giving back first clears the hint
// flag so that the controller is really asked again, and closes the connection only if it is idle
// after the release.
bool CRegulationTuningSheet::SetDeviceAccess(bool give) {
  if (m_pDeviceType == nullptr) return false;
  if (!give) return m_pDeviceType->AcquireConnection(false, true);
  m_bRecoveryHintShown = false;
  if (!CheckConnected(true)) return false;
  const bool released = m_pDeviceType->ReleaseConnection(true, true);
  if (released && m_pDeviceType->IsConnectionIdle()) m_pDeviceType->CloseConnection();
  return released;
}

bool CRegulationTuningSheet::ClearObject4122(bool save) {
  CParameterEntry* mask = m_Dictionary.FindEntry(0x4122, 2);
  if (mask == nullptr) return false;
  // Saving is meant for the first call only. A later call would find the zero written here and
  // lose the original mask, which is why the expert page passes false.
  if (save) mask->GetValue(m_nSaved4122);
  mask->SetValue(0);
  return WriteEntryWithReport(mask);
}

bool CRegulationTuningSheet::WriteEntryWithReport(CParameterEntry* entry) {
  if (entry == nullptr || m_pConnections == nullptr) return false;
  std::uint32_t errorCode = 0;
  if (m_pConnections->WriteEntry(entry, &errorCode, 0)) return true;
  std::u16string detail;
  entry->GetLabel(detail);
  std::u16string value;
  std::u16string unit;
  entry->GetValueText(value, unit, korvel::parameters::kFormatOwn);
  // The box shows the label, the value, the unit and the error text, as in "label: 5 unit
  // (error)". The unit and the error are left out when empty.
  detail += u": " + value;
  if (!unit.empty()) detail += u" " + unit;
  std::u16string errorText;
  if (GetErrorText(errorCode, errorText) && !errorText.empty()) detail += u" (" + errorText + u")";
  ShowMessageDialog(0, Text(IDS_TUNING_WRITE_FAILED), detail);
  return false;
}

CParameterEntry* CRegulationTuningSheet::GetDictionaryEntry(std::uint16_t index, int subIndex) {
  // Only the low eight bits of a positive sub-index count, so 258 finds sub-index 2.
  return m_Dictionary.FindEntry(index, static_cast<std::uint8_t>(subIndex % 256));
}

bool CRegulationTuningSheet::FinishTuning() {
  // True lets the wizard close when the controller cannot be reached, since neither the mask nor
  // the parameters could be written then.
  if (!CheckConnected(true)) return true;
  CParameterEntry* mask = m_Dictionary.FindEntry(0x4122, 2);
  if (mask == nullptr) return false;
  // The mask goes back before the parameters are stored; otherwise the controller would store the
  // zero used during tuning.
  mask->SetValue(m_nSaved4122);
  if (!WriteEntryWithReport(mask)) return false;
  DWORD errorCode = 0;
  if (m_pDeviceType == nullptr || !m_pDeviceType->SaveParameters(&errorCode)) {
    ShowMessageDialog(0, Text(IDS_TUNING_STORE_FAILED));
    return false;
  }
  return m_pDeviceType->ShowControlInFrame(0);
}

bool CRegulationTuningSheet::CancelTuning() {
  // Asked before anything is written, because restoring the mask gives the inputs their functions
  // back. If the user declines, the sheet stays open and nothing has changed.
  if (!EnsureInputsDisable(false)) return false;
  // The input function mask goes back first, so the controller's inputs get their functions back whatever
  // happens to the rest of the backup.
  if (CParameterEntry* mask = m_bBackupTaken ? m_Dictionary.FindEntry(0x4122, 2) : nullptr) {
    mask->SetValue(m_nSaved4122);
    WriteEntryWithReport(mask);
  }
  if (m_pConnections != nullptr && m_bBackupTaken) {
    // Every persistent value read from the controller when the sheet opened goes back; one the controller
    // refuses does not keep the others from going back, and the user hears that not all of them could.
    bool failed = false;
    CParameterEntryIterator it(m_Backup);
    for (it.First(); !it.IsDone(); it.Next()) {
      CParameterEntry* entry = it.Current();
      if (entry == nullptr || !entry->IsPersistent() ||
          (entry->GetAccess() != korvel::parameters::kAccessWrite &&
           entry->GetAccess() != korvel::parameters::kAccessReadWrite) ||
          m_BackupRead.count({entry->GetIndex(), entry->GetSubIndex()}) == 0) {
        continue;
      }
      std::uint32_t errorCode = 0;
      if (!m_pConnections->WriteEntry(entry, &errorCode, 0)) failed = true;
    }
    if (failed) ShowMessageDialog(0, Text(IDS_TUNING_WRITE_FAILED));
  }
  return true;
}

BOOL CRegulationTuningSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
    CPropertyPage* page = GetActivePage();
    // The page is asked first, and the expert page refuses during a run, so the backup is never
    // written while its worker is tuning. Returning TRUE without EndDialog keeps the sheet open.
    if (page != nullptr && page->GetSafeHwnd() != nullptr && !page->OnQueryCancel()) return TRUE;
    if (!CancelTuning()) return TRUE;
    EndDialog(IDCANCEL);
    return TRUE;
  }
  return CExtPropertySheetHelpProvider::OnCommand(wParam, lParam);
}

// Closing the window takes the same path as the Cancel button, so the backup is restored here too.
void CRegulationTuningSheet::OnClose() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void CRegulationTuningSheet::ResizeToPage(CWnd* page, int width, int height) {
  if (page == nullptr || GetSafeHwnd() == nullptr) return;
  CRect pageRect;
  page->GetWindowRect(&pageRect);
  // The window rectangle is in screen coordinates, but a child window is moved in those of its
  // parent.
  ScreenToClient(&pageRect);
  CRect client;
  GetClientRect(&client);
  // The sheet keeps the margins it was laid out with around the page.
  const int dx = width - pageRect.Width();
  // A page 300 wide that is asked for 450 gives dx = 150: the buttons move right by 150 and the
  // separator grows by 150. Negative differences shrink the sheet in the same way.
  const int dy = height - pageRect.Height();
  page->MoveWindow(pageRect.left, pageRect.top, width, height);
  if (dx == 0 && dy == 0) return;
  CRect frame;
  GetWindowRect(&frame);
  const CPoint centre = frame.CenterPoint();
  const int newWidth = frame.Width() + dx;
  const int newHeight = frame.Height() + dy;
  MoveWindow(centre.x - newWidth / 2, centre.y - newHeight / 2, client.Width() + dx, client.Height() + dy);
  for (const UINT id : kSheetButtons) {
    CWnd* button = GetDlgItem(static_cast<int>(id));
    if (button == nullptr) continue;
    CRect place;
    button->GetWindowRect(&place);
    ScreenToClient(&place);
    button->MoveWindow(place.left + dx, place.top + dy, place.Width(), place.Height());
  }
  if (CWnd* separator = GetDlgItem(static_cast<int>(ID_WIZSEPARATOR))) {
    CRect line;
    separator->GetWindowRect(&line);
    ScreenToClient(&line);
    separator->MoveWindow(line.left, line.top + dy, line.Width() + dx, line.Height());
  }
}

void CRegulationTuningSheet::OnDestroy() {
  // The worker ends (a box it shows is answered meanwhile) before the connection is given back; no page
  // reaches the manager afterwards.
  m_pManager.reset();
  m_TypePage.SetContext(this, nullptr);
  m_pAutoPage->SetContext(this, nullptr);
  m_ModePage.SetContext(this, nullptr);
  m_ExpertPage.SetContext(this, nullptr);
  // The hint flag is not cleared here, so a user who has already seen the recovery steps does not
  // get them again while closing.
  if (m_pDeviceType != nullptr && CheckConnected(true)) {
    if (m_pDeviceType->ReleaseConnection(true, true) && m_pDeviceType->IsConnectionIdle())
      m_pDeviceType->CloseConnection();
  }
}

}  // namespace korvel::tuning

namespace korvel::dtm_vantra {

// False means only that the sheet could not be attached. Finishing and cancelling both return
// true, so the caller cannot tell them apart.
bool RunRegulationTuning(CDtmVantraDeviceTypeImpl& deviceType, const CStdStr<WCHAR>& caption) {
  korvel::tuning::CRegulationTuningSheet sheet(std::u16string(caption.c_str()));
  if (!sheet.Attach(&deviceType)) return false;
  sheet.SetWizardMode();
  sheet.DoModal();
  return true;
}

}  // namespace korvel::dtm_vantra
