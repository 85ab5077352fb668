/*
 * Lets the user choose what the analog inputs, analog outputs and digital pins do, on one property
 * page for each group. A page fills its grid from the shared inputs and outputs model; a choice in
 * the grid arrives in OnIoFunctionChanged, which registers the changed entries with the host,
 * while Apply registers the shared objects. The analog output and digital pages also embed a
 * startup wizard page as a panel under the selected row, and commit it when the row changes or the
 * page is hidden. The analog input and digital pages keep fixed marks on the references of
 * functions in use, setting and clearing them as functions are taken and freed.
 */
#include "dtm/vantra/views/properties/PageInputsOutputs.h"

#include <algorithm>

#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardAnalogOutPage.h"
#include "dtm/vantra/startup/StartupWizardComparatorPage.h"
#include "dtm/vantra/startup/StartupWizardPolarityPages.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace korvel::dtm_vantra {

namespace {

constexpr std::uint16_t kAnalogFunctions = 0x4020;
constexpr std::uint8_t kAnalogFunctionsSetValue = 2;
constexpr std::uint16_t kDigitalLineSetup = 0x4120;
constexpr std::uint16_t kDigitalDirections = 0x4121;
constexpr std::uint16_t kDigitalConfiguration = 0x4123;
constexpr std::uint16_t kAnalogSelections = 0x4130;
constexpr std::uint16_t kAnalogInputMask = 0x4131;
constexpr std::uint16_t kAnalogOutputFunctions = 0x4132;

// Where a row's panel sits in its page, in pixels.
constexpr int kPanelLeft = 34;
constexpr int kPanelTop = 180;
constexpr int kPanelWidth = 400;
constexpr int kScalingHeight = 140;
constexpr int kDigitalHeight = 180;

// The input function whose row gets the input polarity panel. It is also what OnShowPage searches
// for when a topic path asks for the stop input.
constexpr std::int64_t kStopInput = 5;

// The entry is tested first, so GetValue is not called on a reference that names no entry. On
// false the caller must not rely on value.
bool ValueOf(const CParameterReference& reference, std::int64_t& value) {
  return reference.GetEntry() != nullptr && reference.GetValue(value);
}

// A missing or unreadable function counts as 0, which the pages treat as unused, so such an
// element is neither marked nor given a panel.
std::int64_t FunctionOf(const CParameterReference& reference) {
  std::int64_t value = 0;
  return ValueOf(reference, value) ? value : 0;
}

// How a pin works now: 0 an input, 1 an output, anything else neither.
std::int64_t DirectionOf(CDigitalInputOutput& pin) {
  // Falls back to -1 rather than 0, because 0 means input: a pin whose direction can't be read
  // must not be handled as one.
  std::int64_t value = -1;
  return ValueOf(pin.GetDirection(), value) ? value : -1;
}

std::int64_t InputFunctionOf(CDigitalInputOutput& pin) { return FunctionOf(pin.GetInputDirection().GetParameter()); }

std::int64_t OutputFunctionOf(CDigitalInputOutput& pin) { return FunctionOf(pin.GetOutputDirection().GetParameter()); }

void Register(CPropertiesManagerBase* host, CParameterDictionary* dictionary, std::uint16_t index) {
  if (host != nullptr && dictionary != nullptr) host->RegisterEntry(dictionary->FindEntry(index, 0));
}

// The entry a reference of the model names, where a description keeps an element's function in an object of
// its own rather than in a member of the shared objects: a function the user chose is written with them, or
// the controller would keep the old function under masks computed from the new one.
void Register(CPropertiesManagerBase* host, const CParameterReference& reference) {
  if (host != nullptr && reference.GetEntry() != nullptr) host->RegisterEntry(reference.GetEntry());
}

}  // namespace

// --- analog inputs ------------------------------------------------------------------------------------------

CPageAnalogInputs::CPageAnalogInputs(CWnd* host) : CPageBase(IDD_PAGE_ANALOG_INPUTS, host) { RegisterIoGridClass(); }

// The window is destroyed here and not left to the base destructor, because virtual calls still
// reach this class now. Its OnWndMsg has to see WM_DESTROY to take the callback off the
// dictionary.
CPageAnalogInputs::~CPageAnalogInputs() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// One input with a readable function selection is enough to offer the page; the value itself
// doesn't matter, so inputs that are all unused still count.
bool CPageAnalogInputs::IsAvailable() {
  if (m_pInputsOutputs == nullptr) return false;
  std::int64_t value = 0;
  for (const auto& input : m_pInputsOutputs->GetAnalogInputs()) {
    if (ValueOf(input->GetFunctionalitySelection(), value)) return true;
  }
  return false;
}

BOOL CPageAnalogInputs::OnInitDialog() {
  CPageBase::OnInitDialog();
  m_Grid.SubclassDlgItem(IDC_IO_FUNCTION_GRID, this);
  if (m_pDictionary != nullptr) {
    for (const auto& [index, subIndex] :
         {std::pair{kDigitalDirections, std::uint8_t{0}}, std::pair{kAnalogSelections, std::uint8_t{0}},
          std::pair{kAnalogFunctions, kAnalogFunctionsSetValue}}) {
      if (CParameterEntry* entry = m_pDictionary->FindEntry(index, subIndex)) AddWatchedEntry(entry);
    }
    // Paired with RemoveCallbackFromAll on WM_DESTROY. Without that the dictionary would go on
    // calling a page that no longer exists.
    m_pDictionary->AddCallbackToAll(this);
  }
  AttachHelpButton(48, 1, 22, 0);
  return TRUE;
}

void CPageAnalogInputs::FillGrid() {
  if (m_pHost == nullptr || m_pInputsOutputs == nullptr || m_Grid.m_hWnd == nullptr) return;
  m_Grid.SetHelpSink(m_pHost->GetHelpSink());
  m_Grid.Fill(&m_pInputsOutputs->GetAnalogInputs(), m_pHostWindow);
}

// Refills the grid with redrawing off, to avoid flicker, and on a full refresh also marks the
// functions already in use. The timer passes false, so a periodic refill leaves the marks alone.
bool CPageAnalogInputs::Refresh(bool full) {
  const bool shown = m_Grid.m_hWnd != nullptr;
  if (shown) m_Grid.SetRedraw(FALSE);
  FillGrid();
  m_bFilled = true;
  if (full && m_pInputsOutputs != nullptr) {
    for (const auto& input : m_pInputsOutputs->GetAnalogInputs()) {
      CParameterReference& selection = input->GetFunctionalitySelection();
      // Unused inputs stay unmarked, and a mark that is already set is not recorded again. m_Fixed
      // therefore receives just the references this page marks itself.
      if (FunctionOf(selection) == 0 || selection.IsFixed()) continue;
      // m_Fixed stores pointers to references that belong to the model, so the model's inputs must
      // outlive the list.
      if (selection.SetFixed()) m_Fixed.push_back(&selection);
    }
  }
  if (shown) {
    m_Grid.SetRedraw(TRUE);
    // Whatever changed while redrawing was off has not been painted, so the whole grid is
    // invalidated once it is on again.
    m_Grid.Invalidate();
  }
  return true;
}

// Registers the selection and mask objects, then sets the mark on each reference in m_Fixed. Those
// from Refresh are marked again, those the user chose since then for the first time. The first
// failure ends the loop and leaves later references as they were.
bool CPageAnalogInputs::Apply(bool /*keepShown*/) {
  if (!m_bFilled) return true;
  Register(m_pHost, m_pDictionary, kAnalogSelections);
  Register(m_pHost, m_pDictionary, kAnalogInputMask);
  for (CParameterReference* reference : m_Fixed) {
    if (!reference->SetFixed()) return false;
  }
  return true;
}

// Does nothing until Refresh has filled the page once. After that the rows are rebuilt at each
// showing, since other pages may have changed what can be chosen, and the remembered row gets the
// focus back.
void CPageAnalogInputs::OnShowPage() {
  if (!m_bFilled || m_pHost == nullptr) return;
  if (m_Grid.GetRowCount() > 0) m_Grid.DeleteAllRows();
  FillGrid();
  m_bFilled = true;
  if (m_nSelectedRow != -1) {
    m_Grid.FocusRow(m_nSelectedRow);
    m_Grid.SetFocus();
  }
}

void CPageAnalogInputs::OnHidePage() {
  if (m_bFilled) Apply(false);
}

// The message carries the changed reference as its LPARAM. A value of 0 clears the mark and drops
// the reference from m_Fixed now; another value only queues it. For example, going from 3 to 0
// frees the function at once, while going from 0 to 3 marks it when Apply runs.
LRESULT CPageAnalogInputs::OnIoFunctionChanged(int /*row*/, LPARAM changed) {
  auto* reference = reinterpret_cast<CParameterReference*>(changed);
  std::int64_t value = 0;
  if (reference == nullptr || !reference->GetValue(value)) return 0;
  Register(m_pHost, *reference);
  if (value == 0) {
    // Set free at once: the other pages offer it from now on.
    if (reference->IsFixed() && !reference->ClearFixed()) return 0;
    const auto found = std::find(m_Fixed.begin(), m_Fixed.end(), reference);
    if (found != m_Fixed.end()) m_Fixed.erase(found);
  } else if (!reference->IsFixed()) {
    // Taken at the next Apply.
    m_Fixed.push_back(reference);
  }
  return 0;
}

// Starts the timer only from the kNoTimer state and doesn't change the state itself. Callers must
// therefore set m_nRefreshState after this call; set before, it would keep the timer from
// starting.
void CPageAnalogInputs::StartTimer() {
  if (m_nRefreshState != kNoTimer || m_hWnd == nullptr) return;
  SetTimer(kRefreshTimer, kRefreshPeriod);
}

// Changes of the analog functions object refill the grid at the next tick, visible or not. The
// refill is put off rather than done inside the dictionary's callback.
bool CPageAnalogInputs::ValueChanged(CParameterEntry* entry) {
  if (entry == nullptr) return false;
  if (entry->GetIndex() == kAnalogFunctions) {
    StartTimer();
    m_nRefreshState = kAtNextTick;
  }
  return true;
}

bool CPageAnalogInputs::MemberValueChanged(CParameterEntry* /*entry*/, CParameterStructVariable* /*member*/) {
  if (m_hWnd != nullptr && IsWindowVisible()) return true;
  StartTimer();
  // A pending kAtNextTick is the stronger request and must not be weakened to kWhenVisible, or a
  // hidden page would miss its refresh.
  if (m_nRefreshState != kAtNextTick) m_nRefreshState = kWhenVisible;
  return true;
}

BOOL CPageAnalogInputs::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_TIMER) {
    // kWhenVisible waits through the ticks until the page shows, kAtNextTick does not wait.
    // Afterwards the state is kUpToDate, so the timer goes on ticking without refilling until a
    // callback asks again.
    if ((m_nRefreshState == kWhenVisible && IsWindowVisible()) || m_nRefreshState == kAtNextTick) {
      Refresh(false);
      m_nRefreshState = kUpToDate;
    }
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  if (message == WM_DESTROY && m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  return CPageBase::OnWndMsg(message, wParam, lParam, result);
}

// --- analog outputs -----------------------------------------------------------------------------------------

CPageAnalogOutputs::CPageAnalogOutputs(CWnd* host) : CPageBase(IDD_PAGE_ANALOG_OUTPUTS, host) { RegisterIoGridClass(); }

CPageAnalogOutputs::~CPageAnalogOutputs() {
  DestroyPanels();
  if (m_hWnd != nullptr) DestroyWindow();
}

bool CPageAnalogOutputs::IsAvailable() {
  if (m_pInputsOutputs == nullptr) return false;
  std::int64_t value = 0;
  for (const auto& output : m_pInputsOutputs->GetAnalogOutputs()) {
    if (ValueOf(output->GetFunctionalitySelection(), value)) return true;
  }
  return false;
}

// Gives the panel only if its window exists. Out of range rows, such as -1 for no selection, and
// empty slots give null, so callers need just one test.
CStartupWizardPage* CPageAnalogOutputs::Panel(int n) const {
  if (n < 0 || n >= static_cast<int>(m_Panels.size())) return nullptr;
  CStartupWizardPage* panel = m_Panels[static_cast<std::size_t>(n)];
  return panel != nullptr && panel->m_hWnd != nullptr ? panel : nullptr;
}

// Only rows 0 and 1 can have a panel. Without a live one there is nothing to validate and the page
// may be left.
bool CPageAnalogOutputs::CanLeave() {
  if (m_nCurrentRow != 0 && m_nCurrentRow != 1) return true;
  CStartupWizardPage* panel = Panel(m_nCurrentRow);
  return panel == nullptr || panel->Validate(m_bReportErrors);
}

BOOL CPageAnalogOutputs::OnInitDialog() {
  CPageBase::OnInitDialog();
  m_Grid.SubclassDlgItem(IDC_IO_FUNCTION_GRID, this);
  ShowPrompt(false);
  AttachHelpButton(48, 1, 26, 0);
  return TRUE;
}

void CPageAnalogOutputs::ShowPrompt(bool show) {
  if (CWnd* prompt = GetDlgItem(IDC_PAGE_SCALING_PROMPT)) prompt->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CPageAnalogOutputs::Refresh(bool /*full*/) {
  if (m_pHost != nullptr) m_Grid.SetHelpSink(m_pHost->GetHelpSink());
  if (m_pInputsOutputs != nullptr && m_Grid.m_hWnd != nullptr)
    m_Grid.Fill(&m_pInputsOutputs->GetAnalogOutputs(), nullptr);
  m_bFilled = true;
  return true;
}

void CPageAnalogOutputs::CommitCurrentPanel() {
  if (m_nCurrentRow == 0 || m_nCurrentRow == 1) CommitEmbedded(Panel(m_nCurrentRow));
}

bool CPageAnalogOutputs::Apply(bool /*keepShown*/) {
  if (!m_bFilled) return true;
  Register(m_pHost, m_pDictionary, kAnalogOutputFunctions);
  CommitCurrentPanel();
  return true;
}

void CPageAnalogOutputs::DestroyPanels() {
  for (CStartupWizardPage*& panel : m_Panels) DestroyEmbedded(panel);
}

// Makes row the current one and shows its scaling panel. At most one panel is kept: the old ones
// are destroyed before a new one is built. The panel is rebuilt when the row changes, when
// recreate is set, or when the row has no visible panel.
void CPageAnalogOutputs::SelectRow(int row, bool recreate) {
  ShowPrompt(false);
  const bool sameRow = row == m_nCurrentRow;
  if (!sameRow) {
    // Has to come before m_nCurrentRow changes, because CommitCurrentPanel finds the panel by that
    // field. Afterwards the typed values would be lost when DestroyPanels runs.
    CommitCurrentPanel();
    m_nCurrentRow = row;
  }
  if (row == 0 || row == 1) {
    // Set for rows 0 and 1 only. After a click on row 2 with row 1 selected, m_nSelectedRow is
    // still 1 and FocusRow at the end puts the focus back there.
    m_nSelectedRow = row;
    CStartupWizardPage* kept = Panel(row);
    // A click on the row whose panel shows keeps what the user typed there.
    if (!sameRow || recreate || kept == nullptr || !kept->IsWindowVisible()) {
      DestroyPanels();
      auto* panel = new CStartupWizardAnalogOutConfig(true);
      m_Panels[static_cast<std::size_t>(row)] = panel;
      if (m_pDictionary != nullptr && m_pInputsOutputs != nullptr) {
        panel->Applies(m_pHostWindow, m_pDictionary, m_pInputsOutputs, row);
      }
      CreateEmbedded(panel, IDD_STARTUP_ANALOG_OUT_SCALING, kPanelLeft, kPanelTop, kPanelWidth, kScalingHeight);
      Invalidate();
      // The earlier Applies call hands the panel its data before the window is created, and its
      // result is ignored. This one decides whether the panel is initialised and shown; if not,
      // the prompt stays hidden as well.
      if (panel->m_hWnd != nullptr && panel->Applies(m_pHostWindow, m_pDictionary, m_pInputsOutputs, row)) {
        panel->Initialize(true);
        ShowPrompt(true);
        panel->ShowWindow(SW_SHOW);
      }
    } else {
      ShowPrompt(true);
    }
  }
  m_Grid.FocusRow(m_nSelectedRow);
}

void CPageAnalogOutputs::OnShowPage() {
  if (!m_bFilled || m_pHost == nullptr) return;
  ShowPrompt(false);
  m_Grid.DeleteAllRows();
  if (m_pInputsOutputs != nullptr) m_Grid.Fill(&m_pInputsOutputs->GetAnalogOutputs(), nullptr);
  // Recreated because the values behind the panel may have changed while the page was hidden.
  // OnHidePage has already committed what was typed.
  if (m_nSelectedRow != -1) SelectRow(m_nSelectedRow, true);
}

void CPageAnalogOutputs::OnHidePage() {
  if (!m_bFilled) return;
  ShowPrompt(false);
  Apply(false);
}

LRESULT CPageAnalogOutputs::OnIoRowSelected(int row) {
  SelectRow(row, false);
  return 0;
}

LRESULT CPageAnalogOutputs::OnIoFunctionChanged(int row, LPARAM changed) {
  if (auto* reference = reinterpret_cast<CParameterReference*>(changed)) Register(m_pHost, *reference);
  // The same row can need a different panel content after its function changes, so the panel is
  // rebuilt even though the row is not new.
  SelectRow(row, true);
  return 1;
}

BOOL CPageAnalogOutputs::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_PAINT) {
    // The panels are windows of their own, so painting the page doesn't repaint them; they are
    // invalidated along with it.
    for (int n = 0; n < 2; ++n) {
      if (CStartupWizardPage* panel = Panel(n)) panel->Invalidate();
    }
  } else if (message == WM_DESTROY) {
    DestroyPanels();
  }
  return CPageBase::OnWndMsg(message, wParam, lParam, result);
}

// --- digital inputs and outputs -----------------------------------------------------------------------------

namespace {

// Indexed by Panel, so the rows of the table must keep the order of that enumeration. The key goes
// to the panel's Applies: both comparators use the same dialog and class, and only the keys 2 and
// 4 tell them apart.
struct PanelKind {
  int key;
  UINT dialog;
};
constexpr PanelKind kPanelKinds[CPageDigitalIO::kPanelCount] = {
    {5, IDD_STARTUP_INPUT_POLARITY}, {1, IDD_STARTUP_OUTPUT_POLARITY}, {2, IDD_STARTUP_COMPARATOR},
    {4, IDD_STARTUP_COMPARATOR},     {3, IDD_STARTUP_OUTPUT_POLARITY},
};

CStartupWizardPage* MakePanel(CPageDigitalIO::Panel panel) {
  switch (panel) {
    case CPageDigitalIO::kInputPolarity: return new CStartupWizardDigitalInputPolarity(true);
    case CPageDigitalIO::kOutputPolarity1:
    case CPageDigitalIO::kOutputPolarity3: return new CStartupWizardDigitalOutputPolarity(true);
    case CPageDigitalIO::kComparator2:
    case CPageDigitalIO::kComparator4: return new CStartupWizardSpeedCurrentComparator(true);
    default: return nullptr;
  }
}

}  // namespace

CPageDigitalIO::CPageDigitalIO(CWnd* host) : CPageBase(IDD_PAGE_DIGITAL_IO, host) { RegisterIoGridClass(); }

CPageDigitalIO::~CPageDigitalIO() {
  DestroyPanels();
  if (m_hWnd != nullptr) DestroyWindow();
}

bool CPageDigitalIO::IsAvailable() {
  if (m_pInputsOutputs == nullptr) return false;
  std::int64_t value = 0;
  for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
    if (ValueOf(pin->GetInputDirection().GetParameter(), value) ||
        ValueOf(pin->GetOutputDirection().GetParameter(), value)) {
      return true;
    }
  }
  return false;
}

BOOL CPageDigitalIO::OnInitDialog() {
  CPageBase::OnInitDialog();
  m_Grid.SubclassDlgItem(IDC_IO_FUNCTION_GRID, this);
  if (m_pDictionary != nullptr) {
    if (CParameterEntry* entry = m_pDictionary->FindEntry(kAnalogFunctions, kAnalogFunctionsSetValue)) {
      AddWatchedEntry(entry);
    }
    m_pDictionary->AddCallbackToAll(this);
  }
  AttachHelpButton(48, 1, 16, 0);
  return TRUE;
}

// Clears the marks on both sides of each pin and stops at the first failure. Pins before that one
// are then already released, so false doesn't mean that nothing changed.
bool CPageDigitalIO::ReleaseMarks() {
  if (m_pInputsOutputs == nullptr) return true;
  for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
    if (!pin->GetInputDirection().GetParameter().ClearFixed() ||
        !pin->GetOutputDirection().GetParameter().ClearFixed()) {
      return false;
    }
  }
  return true;
}

// A pin in use is marked on both sides, whichever side has the function. With input function 5 and
// output function 0, for example, both references become fixed; with 0 on both sides the pin is
// passed over.
bool CPageDigitalIO::MarkUsedPins() {
  if (m_pInputsOutputs == nullptr) return true;
  for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
    if (InputFunctionOf(*pin) == 0 && OutputFunctionOf(*pin) == 0) continue;
    if (!pin->GetInputDirection().GetParameter().SetFixed() || !pin->GetOutputDirection().GetParameter().SetFixed()) {
      return false;
    }
  }
  return true;
}

// Only handles the marks. The grid is filled in OnShowPage, after the marks have been released.
bool CPageDigitalIO::Refresh(bool full) { return full ? MarkUsedPins() : true; }

// Derives the panel from the pin's present direction and function, with kPanelCount standing for
// no panel. Direction 0 with function 5 gives kInputPolarity, direction 1 with function 4 gives
// kComparator4, and direction 0 with function 3 gives none. Callers must test for kPanelCount
// before using the result as an index.
CPageDigitalIO::Panel CPageDigitalIO::PanelOfRow(int row) {
  auto* pin = m_Grid.RowObject<CDigitalInputOutput>(row);
  if (pin == nullptr) return kPanelCount;
  const std::int64_t direction = DirectionOf(*pin);
  if (direction == 0) return InputFunctionOf(*pin) == kStopInput ? kInputPolarity : kPanelCount;
  if (direction != 1) return kPanelCount;
  switch (OutputFunctionOf(*pin)) {
    case 1: return kOutputPolarity1;
    case 2: return kComparator2;
    case 3: return kOutputPolarity3;
    case 4: return kComparator4;
    default: return kPanelCount;
  }
}

bool CPageDigitalIO::PanelVisible(Panel panel) const {
  CStartupWizardPage* page = m_Panels[panel];
  return page != nullptr && page->m_hWnd != nullptr && page->IsWindowVisible();
}

void CPageDigitalIO::CommitPanel(Panel panel) {
  // PanelOfRow may have answered kPanelCount, which lies just past the end of m_Panels.
  if (panel < kPanelCount) CommitEmbedded(m_Panels[panel]);
}

void CPageDigitalIO::HidePanels() {
  for (CStartupWizardPage* panel : m_Panels) {
    if (panel != nullptr && panel->m_hWnd != nullptr) panel->ShowWindow(SW_HIDE);
  }
}

void CPageDigitalIO::DestroyPanels() {
  for (CStartupWizardPage*& panel : m_Panels) DestroyEmbedded(panel);
}

// Destroys the existing panels and builds the one the row calls for, without showing it; SelectRow
// does that. A comparator that doesn't apply or whose window can't be created is removed again, so
// the slot must be checked afterwards.
void CPageDigitalIO::PreparePanel(int row) {
  DestroyPanels();
  const Panel kind = PanelOfRow(row);
  if (kind == kPanelCount) return;
  CStartupWizardPage* panel = MakePanel(kind);
  m_Panels[kind] = panel;
  const int key = kPanelKinds[kind].key;
  const bool bound = m_pDictionary != nullptr && m_pInputsOutputs != nullptr;
  // Without the working copies a panel counts as applying; a comparator that does not apply to the pin
  // leaves nothing behind.
  const bool applies = !bound || panel->Applies(m_pHostWindow, m_pDictionary, m_pInputsOutputs, key);
  const bool comparator = kind == kComparator2 || kind == kComparator4;
  if (comparator && !applies) {
    // OnWizardBack is virtual, so the call through the base type still reaches the panel's own
    // version. It must run before the panel is destroyed.
    static_cast<CPropertyPage*>(panel)->OnWizardBack();
    DestroyEmbedded(m_Panels[kind]);
    return;
  }
  if (!CreateEmbedded(panel, kPanelKinds[kind].dialog, kPanelLeft, kPanelTop, kPanelWidth, kDigitalHeight) &&
      comparator) {
    static_cast<CPropertyPage*>(panel)->OnWizardBack();
    DestroyEmbedded(m_Panels[kind]);
  }
}

// Moves the selection to row, with its panel if it has one. The result tells whether the pin has a
// function in its present direction. A row without a panel leaves m_nSelectedRow as it was.
bool CPageDigitalIO::SelectRow(int row, bool recreate) {
  const int previous = m_nSelectedRow;
  // The previous row's input must be committed now, since PreparePanel destroys the panels that
  // hold it.
  if (row != previous && previous != -1) CommitPanel(PanelOfRow(previous));
  const Panel kind = PanelOfRow(row);
  // A click on the row whose panel shows keeps what the user typed there.
  if (row == previous && !recreate && kind != kPanelCount && PanelVisible(kind)) return true;
  HidePanels();
  if (kind != kPanelCount) {
    m_nSelectedRow = row;
    PreparePanel(row);
    if (m_Panels[kind] != nullptr && m_Panels[kind]->m_hWnd != nullptr) m_Panels[kind]->ShowWindow(SW_SHOW);
  }
  auto* pin = m_Grid.RowObject<CDigitalInputOutput>(row);
  if (pin == nullptr) return false;
  const std::int64_t direction = DirectionOf(*pin);
  return (direction == 0 && InputFunctionOf(*pin) != 0) || (direction == 1 && OutputFunctionOf(*pin) != 0);
}

bool CPageDigitalIO::CanLeave() {
  // With no row selected the panel can't be derived from a pin, so the first one that has a window
  // is validated instead.
  if (m_nSelectedRow == -1) {
    for (CStartupWizardPage* panel : m_Panels) {
      if (panel != nullptr && panel->m_hWnd != nullptr) return panel->Validate(m_bReportErrors);
    }
    return true;
  }
  const Panel kind = PanelOfRow(m_nSelectedRow);
  if (kind == kPanelCount || m_Panels[kind] == nullptr || m_Panels[kind]->m_hWnd == nullptr) return true;
  return m_Panels[kind]->Validate(m_bReportErrors);
}

bool CPageDigitalIO::Apply(bool /*keepShown*/) {
  Register(m_pHost, m_pDictionary, kDigitalLineSetup);
  Register(m_pHost, m_pDictionary, kDigitalDirections);
  Register(m_pHost, m_pDictionary, kDigitalConfiguration);
  // Goes through all slots instead of asking PanelOfRow, so a panel is committed even if the pin's
  // function no longer leads to it.
  for (int panel = 0; panel < kPanelCount; ++panel) CommitPanel(static_cast<Panel>(panel));
  HidePanels();
  // Restores the marks that OnShowPage released, now from the functions the user has chosen. A
  // failure here is the result of Apply.
  return MarkUsedPins();
}

void CPageDigitalIO::OnShowPage() {
  if (m_pHost == nullptr) return;
  if (m_Grid.GetRowCount() > 0) m_Grid.DeleteAllRows();
  int row = m_nSelectedRow;
  // While the page shows, the grid offers every function.
  ReleaseMarks();
  if (m_pInputsOutputs != nullptr && m_pDictionary != nullptr) {
    m_Grid.SetHelpSink(m_pHost->GetHelpSink());
    m_Grid.Fill(&m_pInputsOutputs->GetDigitalInputOutputs(), m_pDictionary->FindEntry(kAnalogSelections, 0));
  }
  if (row == -1) return;
  if (row == 4) {
    // The stop input of a topic path: the row of the last input that is one, wherever it lies.
    for (int n = 0; n < m_Grid.GetRowCount(); ++n) {
      auto* pin = m_Grid.RowObject<CDigitalInputOutput>(n);
      if (pin != nullptr && DirectionOf(*pin) == 0 && InputFunctionOf(*pin) == kStopInput) row = n;
    }
  }
  // Set before SelectRow so that row and previous are equal there. Nothing is committed for an
  // older row, and recreate still forces a fresh panel.
  m_nSelectedRow = row;
  SelectRow(row, true);
  m_Grid.FocusRow(m_nSelectedRow);
}

void CPageDigitalIO::OnHidePage() { Apply(false); }

LRESULT CPageDigitalIO::OnIoRowSelected(int row) {
  SelectRow(row, false);
  return 1;
}

LRESULT CPageDigitalIO::OnIoFunctionChanged(int row, LPARAM changed) {
  // A choice sets the pin's function on one side and its direction.
  if (auto* pin = reinterpret_cast<CDigitalInputOutput*>(changed)) {
    Register(m_pHost, pin->GetDirection());
    Register(m_pHost, pin->GetInputDirection().GetParameter());
    Register(m_pHost, pin->GetOutputDirection().GetParameter());
  }
  SelectRow(row, true);
  return 1;
}

bool CPageDigitalIO::ValueChanged(CParameterEntry* entry) {
  if (entry == nullptr) return false;
  if (entry->GetIndex() != kAnalogFunctions || m_pInputsOutputs == nullptr) return true;
  // The values are corrected with the marks off and the used pins are marked again afterwards from
  // the corrected functions. If releasing fails, neither step is done.
  if (ReleaseMarks()) {
    for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
      pin->GetInputDirection().GetParameter().CorrectValue();
      pin->GetOutputDirection().GetParameter().CorrectValue();
    }
    MarkUsedPins();
  }
  return true;
}

BOOL CPageDigitalIO::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_PAINT) {
    for (CStartupWizardPage* panel : m_Panels) {
      if (panel != nullptr && panel->m_hWnd != nullptr) panel->Invalidate();
    }
  } else if (message == WM_DESTROY) {
    DestroyPanels();
    if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
    // Cleared so that nothing handled after this message uses the dictionary through the page
    // again.
    m_pDictionary = nullptr;
  }
  return CPageBase::OnWndMsg(message, wParam, lParam, result);
}

}  // namespace korvel::dtm_vantra
