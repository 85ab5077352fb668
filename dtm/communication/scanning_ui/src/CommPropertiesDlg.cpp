/*
 * Lets the user pick protocol stack, interface, port, rate and timeout on one tab page and shows
 * version and legal texts on another. The choices form a chain: the stack decides the interfaces,
 * these the ports, these the rates, and the communication model is asked again at each step. The
 * settings page keeps its result in members that its handlers update, so values can be set before
 * its window exists and read after the dialog has closed. The outer dialog creates both pages
 * inside its tab control and destroys them before itself. The function at the end registers the
 * dialog with the channel class.
 */
#include "dtm/communication/scanning_ui/CommPropertiesDlg.h"

#include <algorithm>

#include "comm/framework/core/ProtocolStackCommunicationModel.h"
#include "common/FileVersion.h"
#include "common/ZubDataConversion.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "dtm/core/communication/CommChannel.h"
#include "dtm/core/communication/CommCommunicationModel.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace {
// The placeholders fill an otherwise empty list. The selection handlers compare with the same
// constants to turn them back into an empty name, so the shown and the compared text must stay
// identical.
constexpr const char16_t* kNoProtocolStacks = u"No ProtocolStacks";
constexpr const char16_t* kNoInterfaces = u"No Interfaces";
constexpr const char16_t* kNoPorts = u"No Ports";
// Is both the only entry of an empty rate list and the text that OnBaudrateChosen maps to rate 0.
constexpr const char16_t* kNoBaudrate = u"0";
// The rows' pixel layout.
constexpr int kFirstRowY = 30, kRowStep = 25, kControlX = 102, kControlWidth = 195, kTimeoutWidth = 100;
// Labels end 18 pixels below the top of their row, 2 pixels above the lower edge of the 20 pixel
// high control.
constexpr int kControlHeight = 20, kLabelX = 27, kLabelBottom = 18;

// Fills a drop-down list with `names` (or the placeholder), selects `current` or the first entry and
// gives back the selection (empty for the placeholder).
CStdStr<WCHAR> FillAndSelect(CWnd* page, int id, const std::vector<CStdStr<WCHAR>>& names, const char16_t* placeholder,
                             const CStdStr<WCHAR>& current) {
  // With the names A and B and the current value C, A is selected and returned, so a value that is
  // not offered is replaced and not kept. A missing control gives an empty name, which the callers
  // store too.
  auto* list = static_cast<CComboBox*>(page->GetDlgItem(id));
  if (list == nullptr) return {};
  list->ResetContent();
  for (const auto& name : names) list->AddString(name.c_str());
  // The placeholder guarantees at least one entry, so index 0 exists for the selection and the
  // text read below.
  if (names.empty()) list->AddString(placeholder);
  const int found = list->FindStringExact(-1, current.c_str());
  list->SetCurSel(found >= 0 ? found : 0);
  const std::u16string chosen = list->GetLBText(list->GetCurSel());
  return names.empty() ? CStdStr<WCHAR>() : CStdStr<WCHAR>(chosen);
}

std::vector<CStdStr<WCHAR>> Names(const CNameList& list) { return {list.begin(), list.end()}; }
}  // namespace

// CCommPropertiesSettingsView

BEGIN_MESSAGE_MAP(CCommPropertiesSettingsView, CEmbeddedDialogHelpProvider)
ON_CBN_SELENDOK(IDC_PROPERTIES_STACK, &CCommPropertiesSettingsView::OnProtocolStackChosen)
ON_CBN_SELENDOK(IDC_PROPERTIES_INTERFACE, &CCommPropertiesSettingsView::OnInterfaceChosen)
ON_CBN_SELENDOK(IDC_PROPERTIES_PORT, &CCommPropertiesSettingsView::OnPortChosen)
ON_CBN_SELENDOK(IDC_PROPERTIES_BAUDRATE, &CCommPropertiesSettingsView::OnBaudrateChosen)
ON_EN_KILLFOCUS(IDC_PROPERTIES_TIMEOUT, &CCommPropertiesSettingsView::OnTimeoutLeft)
END_MESSAGE_MAP()

CCommPropertiesSettingsView::CCommPropertiesSettingsView()
    : CEmbeddedDialogHelpProvider(IDD_COMM_PROPERTIES_SETTINGS) {}

// Sets only the text of the read-only row. The stack used for the model's lookups is
// m_sProtocolStack, which comes from SetSettings or the drop-down list.
bool CCommPropertiesSettingsView::SetProtocolStack(const CStdStr<WCHAR>& text) {
  m_sProtocol = text.empty() ? CStdStr<WCHAR>(u"No ProtocolStack") : text;
  return true;
}

// Only stores the values and touches no control, so it has to run before the page is created;
// OnInitDialog then tries to find them in the lists. The pass-through text is never shown, just
// carried to GetSettings.
bool CCommPropertiesSettingsView::SetSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                              const CStdStr<WCHAR>& port, std::uint32_t baudrate, std::uint32_t timeout,
                                              const CStdStr<WCHAR>& passThrough) {
  m_sProtocolStack = stack;
  m_sInterface = interfaceName;
  m_sPort = port;
  m_nBaudrate = baudrate;
  m_nTimeout = timeout;
  m_sPassThrough = passThrough;
  return true;
}

// Reads the members and not the controls, so it also works after the dialog has closed. A null
// pointer skips that value.
bool CCommPropertiesSettingsView::GetSettings(CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName,
                                              CStdStr<WCHAR>* port, std::uint32_t* baudrate, std::uint32_t* timeout,
                                              CStdStr<WCHAR>* passThrough) const {
  if (stack != nullptr) *stack = m_sProtocolStack;
  if (interfaceName != nullptr) *interfaceName = m_sInterface;
  if (port != nullptr) *port = m_sPort;
  if (baudrate != nullptr) *baudrate = m_nBaudrate;
  if (timeout != nullptr) *timeout = m_nTimeout;
  if (passThrough != nullptr) *passThrough = m_sPassThrough;
  return true;
}

void CCommPropertiesSettingsView::ShowReadOnlyProtocolRow(bool show) {
  m_nShowProtocol = show ? 1 : 0;
  ApplyRowFlags();
}

void CCommPropertiesSettingsView::ShowProtocolStackRow(bool show) {
  m_nShowProtocolStack = show ? 1 : 0;
  // The stack row does not appear without the interface row: showing the stack turns the interface
  // on, and hiding the interface turns the stack off. With conflicting calls the last one wins.
  if (show) m_nShowInterface = 1;
  ApplyRowFlags();
}

void CCommPropertiesSettingsView::ShowInterfaceRow(bool show) {
  m_nShowInterface = show ? 1 : 0;
  if (!show) m_nShowProtocolStack = 0;
  ApplyRowFlags();
}

// FillBaudrates sets the same flag again from the number of rates, so a value given before the
// page is created lasts only until OnInitDialog.
void CCommPropertiesSettingsView::ShowBaudrateRow(bool show) {
  m_nShowBaudrate = show ? 1 : 0;
  if (!show) m_nShowProtocolStack = 0;
  ApplyRowFlags();
}

void CCommPropertiesSettingsView::ApplyRowFlags() {
  // Before the window exists only the flags change; OnInitDialog calls this again and applies
  // them.
  if (GetSafeHwnd() == nullptr) return;
  // Port and timeout are missing here because no flag governs them; LayoutRows counts them as
  // shown.
  const std::pair<int, int> rows[][2] = {
      {{IDC_PROPERTIES_PROTOCOL_LABEL, m_nShowProtocol}, {IDC_PROPERTIES_PROTOCOL, m_nShowProtocol}},
      {{IDC_PROPERTIES_STACK_LABEL, m_nShowProtocolStack}, {IDC_PROPERTIES_STACK, m_nShowProtocolStack}},
      {{IDC_PROPERTIES_INTERFACE_LABEL, m_nShowInterface}, {IDC_PROPERTIES_INTERFACE, m_nShowInterface}},
      {{IDC_PROPERTIES_BAUDRATE_LABEL, m_nShowBaudrate}, {IDC_PROPERTIES_BAUDRATE, m_nShowBaudrate}},
  };
  for (const auto& row : rows) {
    for (const auto& [id, shown] : row) {
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(shown != 0 ? SW_SHOW : SW_HIDE);
    }
  }
  LayoutRows();
}

// Stacks the visible rows without gaps. With protocol, interface, port and timeout shown, they
// start at y = 30, 55, 80 and 105; a visible rate row takes 105 and moves the timeout to 130.
void CCommPropertiesSettingsView::LayoutRows() {
  if (GetSafeHwnd() == nullptr) return;
  struct Row {
    int label;
    int control;
    int shown;
  };
  const Row rows[] = {
      {IDC_PROPERTIES_PROTOCOL_LABEL, IDC_PROPERTIES_PROTOCOL, m_nShowProtocol},
      {IDC_PROPERTIES_STACK_LABEL, IDC_PROPERTIES_STACK, m_nShowProtocolStack},
      {IDC_PROPERTIES_INTERFACE_LABEL, IDC_PROPERTIES_INTERFACE, m_nShowInterface},
      {IDC_PROPERTIES_PORT_LABEL, IDC_PROPERTIES_PORT, 1},
      {IDC_PROPERTIES_BAUDRATE_LABEL, IDC_PROPERTIES_BAUDRATE, m_nShowBaudrate},
      {IDC_PROPERTIES_TIMEOUT_LABEL, IDC_PROPERTIES_TIMEOUT, 1},
  };
  // Aligns a label by its lower edge, so labels of different heights end on the same line: for the
  // row at 30 the bottom is 48, and a label 13 pixels high starts at 35. A negative x keeps the
  // label's horizontal position, as for the timeout unit.
  auto placeBottom = [this](CWnd* label, int x, int bottom) {
    CRect rect;
    label->GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while MoveWindow expects those of the parent's
    // client area.
    ScreenToClient(&rect);
    if (x < 0) x = rect.left;
    label->MoveWindow(x, bottom - rect.Height(), rect.Width(), rect.Height());
  };
  int y = kFirstRowY;
  for (const Row& row : rows) {
    if (row.shown == 0) continue;
    if (CWnd* control = GetDlgItem(row.control))
      control->MoveWindow(kControlX, y, row.control == IDC_PROPERTIES_TIMEOUT ? kTimeoutWidth : kControlWidth,
                          kControlHeight);
    if (CWnd* label = GetDlgItem(row.label)) placeBottom(label, kLabelX, y + kLabelBottom);
    if (row.control == IDC_PROPERTIES_TIMEOUT) {
      if (CWnd* unit = GetDlgItem(IDC_PROPERTIES_TIMEOUT_UNIT)) placeBottom(unit, -1, y + kLabelBottom);
    }
    y += kRowStep;
  }
}

void CCommPropertiesSettingsView::DoDataExchange(CDataExchange* dx) {
  CEmbeddedDialogHelpProvider::DoDataExchange(dx);
  DDX_Text(dx, IDC_PROPERTIES_PROTOCOL, m_sProtocol);
}

BOOL CCommPropertiesSettingsView::OnInitDialog() {
  CEmbeddedDialogHelpProvider::OnInitDialog();
  CNameList stacks;
  if (m_pModel != nullptr) m_pModel->PS_GetProtocolStackNameSelection(&stacks, nullptr);
  // The order is fixed from here on: each list is queried with the selections that the lists
  // before it have just stored.
  m_sProtocolStack = FillAndSelect(this, IDC_PROPERTIES_STACK, Names(stacks), kNoProtocolStacks, m_sProtocolStack);
  FillInterfaces();
  FillPorts();
  FillBaudrates();
  // Must come before the timeout text, because it may replace m_nBaudrate, and the text depends on
  // it.
  SelectBaudrate();
  CStdStr<WCHAR> timeout;
  // Rate 0 shows a timeout of 0, while m_nTimeout keeps its value until the field is left.
  timeout.Format(u"%u", m_nBaudrate == 0 ? 0u : m_nTimeout);
  SetDlgItemText(IDC_PROPERTIES_TIMEOUT, timeout.c_str());
  ApplyRowFlags();
  UpdateData(FALSE);
  return TRUE;
}

// Keeps the current interface if the chosen stack offers it too, and takes the first one
// otherwise. FillPorts treats the port the same way.
void CCommPropertiesSettingsView::FillInterfaces() {
  CNameList names;
  if (m_pModel != nullptr) m_pModel->PS_GetInterfaceNameSelection(m_sProtocolStack, &names, nullptr);
  m_sInterface = FillAndSelect(this, IDC_PROPERTIES_INTERFACE, Names(names), kNoInterfaces, m_sInterface);
}

void CCommPropertiesSettingsView::FillPorts() {
  CNameList names;
  if (m_pModel != nullptr) m_pModel->PS_GetPortNameSelection(m_sProtocolStack, m_sInterface, &names, nullptr);
  m_sPort = FillAndSelect(this, IDC_PROPERTIES_PORT, Names(names), kNoPorts, m_sPort);
}

// Fills the list and sets the row's flag, but neither selects an entry nor shows the row. Callers
// have to follow it with SelectBaudrate and ApplyRowFlags.
void CCommPropertiesSettingsView::FillBaudrates() {
  CBaudrateList rates;
  if (m_pModel != nullptr) m_pModel->PS_GetBaudrateSelection(m_sProtocolStack, m_sInterface, m_sPort, &rates, nullptr);
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PROPERTIES_BAUDRATE));
  if (list == nullptr) return;
  list->ResetContent();
  for (const std::uint32_t rate : rates) {
    CStdStr<WCHAR> text;
    text.Format(u"%i", static_cast<int>(rate));
    list->AddString(text.c_str());
  }
  if (rates.empty()) list->AddString(kNoBaudrate);
  // One rate leaves nothing to choose, so the row appears from two rates on. The flag is set
  // directly and not through ShowBaudrateRow, which would also switch off the stack row.
  m_nShowBaudrate = rates.size() >= 2 ? 1 : 0;
}

void CCommPropertiesSettingsView::SelectBaudrate() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PROPERTIES_BAUDRATE));
  if (list == nullptr) return;
  CStdStr<WCHAR> current;
  // Uses the same format as FillBaudrates, since the rate is found by comparing texts. If 500000
  // is wanted and the list holds 1000000 and 250000, the first entry is selected and m_nBaudrate
  // becomes 1000000.
  current.Format(u"%i", static_cast<int>(m_nBaudrate));
  const int found = list->FindStringExact(-1, current.c_str());
  list->SetCurSel(found >= 0 ? found : 0);
  // Selecting by code sends no selection message, so the handler is called directly to bring
  // m_nBaudrate in line with the list.
  OnBaudrateChosen();
}

// Takes the rate from the selected text. A text that cannot be converted leaves the previous rate
// in place.
void CCommPropertiesSettingsView::OnBaudrateChosen() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PROPERTIES_BAUDRATE));
  if (list == nullptr || list->GetCurSel() < 0) return;
  const CStdStr<WCHAR> text(list->GetLBText(list->GetCurSel()));
  if (text == kNoBaudrate) {
    m_nBaudrate = 0;
    return;
  }
  std::uint32_t rate = 0;
  if (CDataConversionHelper::DecTextToUInt32(text, &rate, true)) m_nBaudrate = rate;
}

void CCommPropertiesSettingsView::OnProtocolStackChosen() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PROPERTIES_STACK));
  if (list == nullptr || list->GetCurSel() < 0) return;
  const CStdStr<WCHAR> chosen(list->GetLBText(list->GetCurSel()));
  // The placeholder must not reach the model as a stack name, so it becomes an empty one.
  m_sProtocolStack = chosen == kNoProtocolStacks ? CStdStr<WCHAR>() : chosen;
  FillInterfaces();
  FillPorts();
  FillBaudrates();
  // A new stack starts from its defaults; a default the model cannot give leaves the value.
  std::uint32_t rate = m_nBaudrate;
  std::uint32_t timeout = m_nTimeout;
  // Runs after FillInterfaces because the defaults are asked for the stack together with its
  // interface. The local copies keep a failed call from changing the members.
  if (m_pModel != nullptr &&
      m_pModel->PS_GetDefaultProtocolStackSettings(m_sProtocolStack, m_sInterface, &rate, &timeout, nullptr) != 0) {
    m_nBaudrate = rate;
    m_nTimeout = timeout;
  }
  // Looks the default rate up in the new list; if the list does not hold it, its first entry
  // becomes the rate.
  SelectBaudrate();
  CStdStr<WCHAR> text;
  text.Format(u"%u", m_nTimeout);
  SetDlgItemText(IDC_PROPERTIES_TIMEOUT, text.c_str());
  ApplyRowFlags();
}

// Refreshes the lists below the interface but loads no defaults, so the timeout stays, and the
// rate too if the new list holds it.
void CCommPropertiesSettingsView::OnInterfaceChosen() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PROPERTIES_INTERFACE));
  if (list == nullptr || list->GetCurSel() < 0) return;
  const CStdStr<WCHAR> chosen(list->GetLBText(list->GetCurSel()));
  m_sInterface = chosen == kNoInterfaces ? CStdStr<WCHAR>() : chosen;
  FillPorts();
  FillBaudrates();
  SelectBaudrate();
  ApplyRowFlags();
}

void CCommPropertiesSettingsView::OnPortChosen() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PROPERTIES_PORT));
  if (list == nullptr || list->GetCurSel() < 0) return;
  const CStdStr<WCHAR> chosen(list->GetLBText(list->GetCurSel()));
  m_sPort = chosen == kNoPorts ? CStdStr<WCHAR>() : chosen;
  FillBaudrates();
  SelectBaudrate();
  ApplyRowFlags();
}

// The timeout is stored when the field loses the focus. Text that does not convert keeps the last
// value, and the field is not corrected.
void CCommPropertiesSettingsView::OnTimeoutLeft() {
  std::uint32_t timeout = 0;
  if (CDataConversionHelper::DecTextToUInt32(CStdStr<WCHAR>(GetDlgItemText(IDC_PROPERTIES_TIMEOUT)), &timeout, true))
    m_nTimeout = timeout;
}

namespace {
// The dialog that holds the tab control that holds a page.
CDialog* HoldingDialog(CWnd* page) {
  CWnd* tab = page->GetParent();
  // Gives null when the page has no parent or the tab control does not sit in a dialog; OK and
  // Cancel then do nothing.
  return tab != nullptr ? dynamic_cast<CDialog*>(tab->GetParent()) : nullptr;
}
}  // namespace

// Hands OK to the outer dialog, so that the whole properties dialog closes and not just the
// embedded page. OnCancel and the info page do the same.
void CCommPropertiesSettingsView::OnOK() {
  if (CDialog* dialog = HoldingDialog(this)) dialog->OnOK();
}
void CCommPropertiesSettingsView::OnCancel() {
  if (CDialog* dialog = HoldingDialog(this)) dialog->OnCancel();
}

// CCommPropertiesInfoView

CCommPropertiesInfoView::CCommPropertiesInfoView() : CEmbeddedDialogHelpProvider(IDD_COMM_PROPERTIES_INFO) {}

void CCommPropertiesInfoView::DoDataExchange(CDataExchange* dx) {
  CEmbeddedDialogHelpProvider::DoDataExchange(dx);
  DDX_Text(dx, IDC_PROPERTIES_LEGAL, m_sLegalNotice);
  DDX_Text(dx, IDC_PROPERTIES_DESCRIPTION, m_sDescription);
}

// Reads the texts from the version resource of the module this code runs in. Without a path both
// texts stay as they are. It may be called before the window exists; the texts then reach the
// controls in OnInitDialog.
void CCommPropertiesInfoView::ShowVersionInformation() {
  const std::string path = korvel::system::OwnModulePath();
  if (!path.empty()) {
    const CStdStr<WCHAR> file(korvel::text::Utf8ToUtf16(path));
    m_sDescription = GetFileDescription(file) + u" Version " + GetFileVersionNumber(file);
    m_sLegalNotice = GetFileLegalText(file);
  }
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
}

BOOL CCommPropertiesInfoView::OnInitDialog() {
  CEmbeddedDialogHelpProvider::OnInitDialog();
  ShowVersionInformation();
  return TRUE;
}

void CCommPropertiesInfoView::OnOK() {
  if (CDialog* dialog = HoldingDialog(this)) dialog->OnOK();
}
void CCommPropertiesInfoView::OnCancel() {
  if (CDialog* dialog = HoldingDialog(this)) dialog->OnCancel();
}

// CCommPropertiesCtrl

bool CCommPropertiesCtrl::CreatePages() {
  // The info page is not created if the settings page fails. Both tabs are inserted all the same,
  // and ShowCurrentPage copes with a page that has no window.
  const bool created = m_Settings.Create(IDD_COMM_PROPERTIES_SETTINGS, this) != FALSE &&
                       m_Info.Create(IDD_COMM_PROPERTIES_INFO, this) != FALSE;
  // The index matters: ShowCurrentPage takes tab 1 as the info page and any other selection, even
  // none, as the settings page.
  InsertItem(0, u"Settings");
  InsertItem(1, u"Info");
  return created;
}

// Fits the selected page into the tab control with 10 pixels at the sides and bottom and 30 at the
// top for the tabs. A client area of 400 x 300 gives the page 10 to 390 across and 30 to 290 down.
void CCommPropertiesCtrl::ShowCurrentPage() {
  CRect area;
  GetClientRect(&area);
  area.left += 10;
  area.right -= 10;
  area.bottom -= 10;
  area.top += 30;
  CDialog* shown = GetCurSel() == 1 ? static_cast<CDialog*>(&m_Info) : static_cast<CDialog*>(&m_Settings);
  CDialog* hidden = shown == &m_Info ? static_cast<CDialog*>(&m_Settings) : static_cast<CDialog*>(&m_Info);
  if (hidden->GetSafeHwnd() != nullptr) hidden->ShowWindow(SW_HIDE);
  if (shown->GetSafeHwnd() == nullptr) return;
  shown->MoveWindow(&area);
  shown->ShowWindow(SW_SHOW);
  if (shown == &m_Settings) m_Settings.LayoutRows();
}

void CCommPropertiesCtrl::DestroyPages() {
  if (m_Settings.GetSafeHwnd() != nullptr) m_Settings.DestroyWindow();
  if (m_Info.GetSafeHwnd() != nullptr) m_Info.DestroyWindow();
}

// CCommPropertiesDlg

BEGIN_MESSAGE_MAP(CCommPropertiesDlg, CDialog)
ON_WM_SIZE()
ON_NOTIFY(TCN_SELCHANGE, IDC_PROPERTIES_TAB, &CCommPropertiesDlg::OnTabChanged)
END_MESSAGE_MAP()

CCommPropertiesDlg::CCommPropertiesDlg(CWnd* parent) : CDialog(IDD_COMM_PROPERTIES, parent) {}

bool CCommPropertiesDlg::SetText(const CStdStr<WCHAR>& caption) {
  m_sCaption = caption;
  return true;
}

bool CCommPropertiesDlg::SetSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                     const CStdStr<WCHAR>& port, std::uint32_t baudrate, std::uint32_t timeout,
                                     const CStdStr<WCHAR>& passThrough) {
  // Passes the values straight to the settings page, which is a member of the tab control and so
  // exists before any window does.
  return m_Tab.Settings().SetSettings(stack, interfaceName, port, baudrate, timeout, passThrough);
}

void CCommPropertiesDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROPERTIES_TAB, m_Tab);
}

BOOL CCommPropertiesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_sCaption.c_str());
  CRect client;
  GetClientRect(&client);
  // The tab control needs its final size first, since ShowCurrentPage derives the page's area from
  // it.
  Layout(client.Width(), client.Height());
  m_Tab.CreatePages();
  m_Tab.ShowCurrentPage();
  return TRUE;
}

void CCommPropertiesDlg::Layout(int cx, int cy) {
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  // A size message can arrive before the controls are attached; there is nothing to place then.
  if (ok == nullptr || cancel == nullptr || m_Tab.GetSafeHwnd() == nullptr) return;
  CRect button;
  ok->GetWindowRect(&button);
  const int w = button.Width();
  const int h = button.Height();
  // For a client area of 400 x 300 and buttons of 75 x 23, the tab control gets 384 x 253 and ends
  // at y = 261. The buttons start at 269, with Cancel at x = 317 and OK at 234, which leaves gaps
  // of 8 pixels.
  m_Tab.MoveWindow(8, 8, cx - 16, cy - h - 24);
  CRect cancelRect;
  cancel->GetWindowRect(&cancelRect);
  cancel->MoveWindow(cx - cancelRect.Width() - 8, cy - h - 8, cancelRect.Width(), cancelRect.Height());
  ok->MoveWindow(cx - cancelRect.Width() - 8 - 8 - w, cy - h - 8, w, h);
}

void CCommPropertiesDlg::OnSize(UINT, int cx, int cy) {
  Layout(cx, cy);
  m_Tab.Settings().LayoutRows();
}

void CCommPropertiesDlg::OnTabChanged(NMHDR*, LRESULT* result) {
  m_Tab.ShowCurrentPage();
  *result = 0;
}

BOOL CCommPropertiesDlg::DestroyWindow() {
  // The pages go first, while the tab control that is their parent still has its window.
  m_Tab.DestroyPages();
  return CDialog::DestroyWindow();
}

void InstallCommunicationPropertiesDialog() {
  // Everything is set before DoModal, because the pages read it while they are created. The
  // caller's settings change only on OK; on Cancel they stay untouched and the result is false.
  auto dialog = [](const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& protocol, SCommunicationSettings& settings,
                   CDtmCommCommunicationModel* model) {
    CCommPropertiesDlg properties;
    properties.Settings().SetCommunicationModel(model);
    properties.Info().SetCommunicationModel(model);
    properties.SetText(title);
    properties.Settings().ShowReadOnlyProtocolRow(true);
    properties.Settings().ShowProtocolStackRow(false);
    properties.Settings().ShowInterfaceRow(true);
    properties.SetSettings(settings.protocolStack, settings.interfaceName, settings.port, settings.baudrate,
                           settings.timeout, settings.proxyProgId);
    properties.Settings().SetProtocolStack(protocol);
    if (properties.DoModal() != IDOK) return false;
    return properties.Settings().GetSettings(&settings.protocolStack, &settings.interfaceName, &settings.port,
                                             &settings.baudrate, &settings.timeout, &settings.proxyProgId);
  };
  // The setter gives back the dialog that was registered before. If there was one, it is put back,
  // so the first registration wins and calling this function again changes nothing.
  CommunicationPropertiesDialog previous = CDtmCommChannel::SetCommunicationPropertiesDialog(dialog);
  if (previous) CDtmCommChannel::SetCommunicationPropertiesDialog(std::move(previous));
}
