#include "dtm/communication/scanning_ui/ScanningSettingDlg.h"

#include <QMenu>
#include <algorithm>

#include "common/MessageDialog.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/frame.h"
#include "platform/ui/image.h"

namespace {
constexpr const char16_t* kNoProtocolStack = u"No ProtocolStack";
constexpr const char16_t* kNoInterface = u"No Interface";
constexpr const char16_t* kNoPort = u"No Port";
constexpr UINT kMaxNumberWithoutSetting = 127;
// The layout's pixel figures.
constexpr int kRateListHeight = 300, kNumberHeight = 320, kPlainHeight = 240, kTabHeight = 280;
constexpr int kWideWidth = 670, kNarrowWidth = 400, kGroupMargin = 50, kGroupBelowContent = 100;
constexpr int kButtonHeight = 23, kButtonGap = 10, kBelowGroup = 23;

CStdStr<WCHAR> Text(UINT id) { return CStdStr<WCHAR>(static_cast<unsigned>(id)); }

// Fills a drop-down list with `names` (or the placeholder) and selects `selected` when the tree has a
// selection at this level (checking its box), else the remembered name or the first entry.
void FillLevel(CWnd* dialog, int checkId, int listId, const std::vector<CStdStr<WCHAR>>& names,
               const char16_t* placeholder, bool hasSelection, const CStdStr<WCHAR>& selected,
               const CStdStr<WCHAR>& remembered) {
  auto* list = static_cast<CComboBox*>(dialog->GetDlgItem(listId));
  auto* check = static_cast<CButton*>(dialog->GetDlgItem(checkId));
  if (list == nullptr || check == nullptr) return;
  list->ResetContent();
  for (const auto& name : names) list->AddString(name.c_str());
  if (names.empty()) list->AddString(placeholder);
  check->SetCheck(hasSelection ? BST_CHECKED : BST_UNCHECKED);
  list->EnableWindow(hasSelection ? TRUE : FALSE);
  const CStdStr<WCHAR>& wanted = hasSelection ? selected : remembered;
  if (wanted.empty() || list->SelectString(-1, wanted.c_str()) < 0) list->SetCurSel(0);
}
}  // namespace

bool CScanningMethodSettingTabCtrl::LoadImages() {
  m_Images.Create(16, 16);
  bool loaded = true;
  for (const WORD icon : {IDI_SCANNING_METHOD_DISABLED, IDI_SCANNING_METHOD_ENABLED}) {
    const HICON handle = korvel::ui::LoadSharedIcon(nullptr, icon, 16, 16);
    loaded = handle != nullptr && loaded;
    m_Images.Add(QIcon(QPixmap::fromImage(korvel::ui::IconImage(handle))));
  }
  return loaded;
}

BEGIN_MESSAGE_MAP(CNetworkScanningSettingDlg, CStandaloneDialogHelpProvider)
ON_BN_CLICKED(IDC_SETTINGS_STACK_CHECK, &CNetworkScanningSettingDlg::OnProtocolStackEdit)
ON_CBN_CLOSEUP(IDC_SETTINGS_STACK, &CNetworkScanningSettingDlg::OnProtocolStackEdit)
ON_CBN_SELENDOK(IDC_SETTINGS_STACK, &CNetworkScanningSettingDlg::OnProtocolStackEdit)
ON_BN_CLICKED(IDC_SETTINGS_INTERFACE_CHECK, &CNetworkScanningSettingDlg::OnInterfaceEdit)
ON_CBN_SELENDOK(IDC_SETTINGS_INTERFACE, &CNetworkScanningSettingDlg::OnInterfaceEdit)
ON_BN_CLICKED(IDC_SETTINGS_PORT_CHECK, &CNetworkScanningSettingDlg::OnPortEdit)
ON_CBN_SELENDOK(IDC_SETTINGS_PORT, &CNetworkScanningSettingDlg::OnPortEdit)
ON_EN_KILLFOCUS(IDC_SETTINGS_DEVICES, &CNetworkScanningSettingDlg::OnNumberOfDevicesLeft)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_SETTINGS_RATE_LIST, &CNetworkScanningSettingDlg::OnRateListChanged)
ON_NOTIFY(NM_CLICK, IDC_SETTINGS_RATE_LIST, &CNetworkScanningSettingDlg::OnRateListClick)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CNetworkScanningSettingDlg::CNetworkScanningSettingDlg(CWnd* parent)
    : CStandaloneDialogHelpProvider(IDD_SCANNING_SETTINGS, parent),
      m_pSetting(std::make_unique<CNetworkScanningSetting>()) {}

bool CNetworkScanningSettingDlg::SetScanningSetting(const CNetworkScanningSetting* setting) {
  if (setting == nullptr || !m_pSetting) return false;
  *m_pSetting = *setting;
  return true;
}

bool CNetworkScanningSettingDlg::GetScanningSetting(CNetworkScanningSetting* setting, bool* changed) const {
  if (setting == nullptr || !m_pSetting) return false;
  *setting = *m_pSetting;
  if (changed != nullptr) *changed = m_nChanged != 0;
  return true;
}

bool CNetworkScanningSettingDlg::UpdateVisibility() {
  m_nTabVisible = m_MethodTab.GetPageCount() > 0 ? 1 : 0;
  std::vector<std::int32_t> rates;
  if (Tree() != nullptr) Tree()->GetTransferRates(rates);
  m_nRateListVisible = rates.size() >= 2 ? 1 : 0;
  m_nNumberVisible = m_pSetting && m_pSetting->GetMaxNumberOfDevices() > 1 ? 1 : 0;
  return true;
}

void CNetworkScanningSettingDlg::DoDataExchange(CDataExchange* dx) {
  CStandaloneDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDC_SETTINGS_METHOD_TAB, m_MethodTab);
  DDX_Control(dx, IDC_SETTINGS_RATE_LIST, m_RateList);
  DDX_Control(dx, IDC_SETTINGS_DEVICES_SPIN, m_DevicesSpin);
  DDX_Text(dx, IDC_SETTINGS_DEVICES, m_nNumberOfDevices);
  const UINT max = m_pSetting ? m_pSetting->GetMaxNumberOfDevices() : kMaxNumberWithoutSetting;
  DDV_MinMaxInt(dx, m_nNumberOfDevices, 1, static_cast<int>(std::max<UINT>(max, 1)));
}

bool CNetworkScanningSettingDlg::IsChecked(int id) const {
  auto* button = static_cast<CButton*>(GetDlgItem(id));
  return button != nullptr && button->GetCheck() == BST_CHECKED;
}

void CNetworkScanningSettingDlg::SetChecked(int id, bool checked) {
  if (auto* button = static_cast<CButton*>(GetDlgItem(id))) button->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
}

void CNetworkScanningSettingDlg::EnableControl(int id, bool enable) {
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CNetworkScanningSettingDlg::ShowControl(int id, bool show) {
  if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CStdStr<WCHAR> CNetworkScanningSettingDlg::ComboSelection(int id) const {
  auto* list = static_cast<CComboBox*>(GetDlgItem(id));
  if (list == nullptr || list->GetCurSel() < 0) return {};
  return CStdStr<WCHAR>(list->GetLBText(list->GetCurSel()));
}

BOOL CNetworkScanningSettingDlg::OnInitDialog() {
  CStandaloneDialogHelpProvider::OnInitDialog();
  ModifyStyle(WS_SYSMENU, 0);
  UpdateVisibility();
  m_MethodTab.LoadImages();
  ShowControl(IDC_SETTINGS_METHOD_TAB, m_nTabVisible != 0);
  CRect client;
  m_RateList.GetClientRect(&client);
  m_RateList.InsertColumn(0, u"TransferRates", LVCFMT_LEFT, client.Width() - 16);
  m_RateList.SetExtendedStyle(m_RateList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  ShowControl(IDC_SETTINGS_RATE_LIST, m_nRateListVisible != 0);
  ShowControl(IDC_SETTINGS_RATE_CAPTION, m_nRateListVisible != 0);
  ShowControl(IDC_SETTINGS_AUTO_RATE, false);
  const UINT max = m_pSetting->GetMaxNumberOfDevices();
  m_DevicesSpin.SetRange32(1, static_cast<int>(std::max<UINT>(max, 1)));
  EnableControl(IDC_SETTINGS_DEVICES, max != 1);
  for (const int id :
       {IDC_SETTINGS_DEVICES_SPIN, IDC_SETTINGS_DEVICES, IDC_SETTINGS_DEVICES_LABEL, IDC_SETTINGS_DEVICES_INFO})
    ShowControl(id, m_nNumberVisible != 0);
  if (Tree() != nullptr) FillProtocolStacks();
  m_nNumberOfDevices = static_cast<int>(m_pSetting->GetNumberOfDevices());
  UpdateData(FALSE);
  Layout();
  m_nChanged = 0;
  AttachHelpButton(2);
  return TRUE;
}

void CNetworkScanningSettingDlg::FillProtocolStacks() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr) return;
  std::vector<CStdStr<WCHAR>> names;
  tree->GetProtocolStackNames(names);
  CStdStr<WCHAR> selected;
  const bool has = tree->GetSelectedProtocolStack(selected);
  FillLevel(this, IDC_SETTINGS_STACK_CHECK, IDC_SETTINGS_STACK, names, kNoProtocolStack, has, selected,
            m_pSetting->GetProtocolStackName());
  FillInterfaces();
}

void CNetworkScanningSettingDlg::FillInterfaces() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr) return;
  std::vector<CStdStr<WCHAR>> names;
  tree->GetInterfaceNames(names);
  CStdStr<WCHAR> selected;
  const bool has = tree->GetSelectedInterface(selected);
  FillLevel(this, IDC_SETTINGS_INTERFACE_CHECK, IDC_SETTINGS_INTERFACE, names, kNoInterface, has, selected,
            m_pSetting->GetInterfaceName());
  FillPorts();
}

void CNetworkScanningSettingDlg::FillPorts() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr) return;
  std::vector<CStdStr<WCHAR>> names;
  tree->GetPortNames(names);
  CStdStr<WCHAR> selected;
  const bool has = tree->GetSelectedPort(selected);
  FillLevel(this, IDC_SETTINGS_PORT_CHECK, IDC_SETTINGS_PORT, names, kNoPort, has, selected, m_pSetting->GetPortName());
  FillTransferRates();
}

void CNetworkScanningSettingDlg::FillTransferRates() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr || m_RateList.GetSafeHwnd() == nullptr) return;
  m_bRefreshingRates = true;
  m_RateList.DeleteAllItems();
  std::vector<std::int32_t> rates;
  tree->GetTransferRates(rates);
  for (std::size_t i = 0; i < rates.size(); ++i) {
    CStdStr<WCHAR> text;
    text.Format(u"%d Bit/s", rates[i]);
    const int row = m_RateList.InsertItem(static_cast<int>(i), text.c_str());
    m_RateList.SetItemData(row, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(rates[i])));
  }
  m_bRefreshingRates = false;
  RefreshRateChecks();
}

void CNetworkScanningSettingDlg::RefreshRateChecks() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr || m_RateList.GetSafeHwnd() == nullptr) return;
  std::int32_t autoRate = 0;
  const bool automatic = tree->GetAutoTransferRate(autoRate);
  m_bRefreshingRates = true;
  for (int row = 0; row < m_RateList.GetItemCount(); ++row) {
    const auto rate = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_RateList.GetItemData(row)));
    m_RateList.SetCheck(row, (automatic ? rate == autoRate : tree->IsTransferRateSelected(rate)) ? TRUE : FALSE);
  }
  m_bRefreshingRates = false;
  if (CWnd* caption = GetDlgItem(IDC_SETTINGS_RATE_CAPTION))
    caption->SetWindowText(automatic ? u"Transfer Rate for Automatic Detection" : u"Scanned Transfer Rates");
}

void CNetworkScanningSettingDlg::ApplyRateRow(int row) {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr || row < 0 || row >= m_RateList.GetItemCount()) return;
  m_nChanged = 1;
  const auto rate = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_RateList.GetItemData(row)));
  std::int32_t autoRate = 0;
  if (tree->GetAutoTransferRate(autoRate)) {
    tree->SetAutoTransferRate(rate);
    RefreshRateChecks();
    m_bRefreshingRates = true;
    m_RateList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_bRefreshingRates = false;
    m_RateList.SetFocus();
    return;
  }
  if (tree->IsTransferRateSelected(rate))
    tree->DeselectTransferRate(rate);
  else
    tree->SelectTransferRate(rate);
  RefreshRateChecks();
}

void CNetworkScanningSettingDlg::OnProtocolStackEdit() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr) return;
  m_nChanged = 1;
  const CStdStr<WCHAR> name = ComboSelection(IDC_SETTINGS_STACK);
  if (IsChecked(IDC_SETTINGS_STACK_CHECK)) {
    if (!name.empty() && name != kNoProtocolStack) {
      tree->SelectAllProtocolStacks();
      tree->SelectProtocolStack(name);
    }
    EnableControl(IDC_SETTINGS_STACK, true);
  } else {
    tree->SelectAllProtocolStacks();
    EnableControl(IDC_SETTINGS_STACK, false);
  }
  FillInterfaces();
}

void CNetworkScanningSettingDlg::OnInterfaceEdit() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr) return;
  m_nChanged = 1;
  const CStdStr<WCHAR> name = ComboSelection(IDC_SETTINGS_INTERFACE);
  if (IsChecked(IDC_SETTINGS_INTERFACE_CHECK)) {
    if (!name.empty() && name != kNoInterface) {
      tree->SelectAllInterfaces();
      tree->SelectInterface(name);
    }
    EnableControl(IDC_SETTINGS_INTERFACE, true);
    FillPorts();
    return;
  }
  // Without an interface no port can be chosen either.
  tree->SelectAllInterfaces();
  EnableControl(IDC_SETTINGS_INTERFACE, false);
  FillPorts();
  tree->SelectAllPorts();
  FillTransferRates();
  EnableControl(IDC_SETTINGS_PORT, false);
  SetChecked(IDC_SETTINGS_PORT_CHECK, false);
}

void CNetworkScanningSettingDlg::OnPortEdit() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr) return;
  m_nChanged = 1;
  const CStdStr<WCHAR> name = ComboSelection(IDC_SETTINGS_PORT);
  if (!IsChecked(IDC_SETTINGS_PORT_CHECK)) {
    tree->SelectAllPorts();
    FillTransferRates();
    EnableControl(IDC_SETTINGS_PORT, false);
    return;
  }
  if (!name.empty() && name != kNoPort) {
    tree->SelectAllPorts();
    tree->SelectPort(name);
  }
  FillTransferRates();
  EnableControl(IDC_SETTINGS_PORT, true);
  // A chosen port implies its interface: the one shown is chosen as well.
  SetChecked(IDC_SETTINGS_INTERFACE_CHECK, true);
  OnInterfaceEdit();
}

void CNetworkScanningSettingDlg::OnNumberOfDevicesLeft() {
  m_nChanged = 1;
  UpdateData(TRUE);  // the range message, when there is one, is the library's
  const int max = static_cast<int>(std::max<UINT>(m_pSetting->GetMaxNumberOfDevices(), 1));
  if (m_nNumberOfDevices > max) {
    m_nNumberOfDevices = max;
    UpdateData(FALSE);
  }
}

void CNetworkScanningSettingDlg::OnRateListChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if (m_bRefreshingRates || ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) == 0) return;
  ApplyRateRow(change->iItem);
}

void CNetworkScanningSettingDlg::OnRateListClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  std::int32_t autoRate = 0;
  if (Tree() == nullptr || !Tree()->GetAutoTransferRate(autoRate)) return;
  ApplyRateRow(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem);
}

void CNetworkScanningSettingDlg::OnContextMenu(CWnd* window, CPoint point) {
  CRect list;
  m_RateList.GetWindowRect(&list);
  if (m_RateList.GetSafeHwnd() == nullptr || !m_RateList.IsWindowVisible() || !list.PtInRect(point)) {
    CStandaloneDialogHelpProvider::OnContextMenu(window, point);
    return;
  }
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_SETTINGS_SELECT_ALL, Text(IDS_SELECT_ALL).c_str());
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_HELP, (Text(IDS_HELP) + u"\tF1").c_str());
  const HICON icon = korvel::ui::LoadSharedIcon(nullptr, IDI_SCANNING_HELP, 16, 16);
  if (QMenu* qmenu = menu.GetQMenu(); icon && qmenu && !qmenu->actions().isEmpty())
    qmenu->actions().constLast()->setIcon(QIcon(QPixmap::fromImage(korvel::ui::IconImage(icon))));
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, nullptr);
  if (command == ID_SETTINGS_SELECT_ALL && Tree() != nullptr) {
    m_nChanged = 1;
    for (int row = 0; row < m_RateList.GetItemCount(); ++row) {
      const auto rate = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_RateList.GetItemData(row)));
      for (std::size_t s = 0; s < Tree()->ProtocolStacks().GetCount(); ++s) {
        CProtocolStackSetting* stack = Tree()->ProtocolStacks().GetAt(s);
        for (std::size_t i = 0; i < stack->Interfaces().GetCount(); ++i) {
          CInterfaceSetting* anInterface = stack->Interfaces().GetAt(i);
          for (std::size_t p = 0; p < anInterface->Ports().GetCount(); ++p) {
            if (CTransferRateSetting* node = anInterface->Ports().GetAt(p)->FindTransferRate(rate))
              node->SetSelected(true);
          }
        }
      }
    }
    RefreshRateChecks();
  } else if (command == ID_HELP) {
    SendCommandHelp();
  }
}

void CNetworkScanningSettingDlg::OnOK() {
  CCommSettingTree* tree = Tree();
  if (tree == nullptr) return;
  std::int32_t autoRate = 0;
  std::vector<std::int32_t> rates;
  tree->GetTransferRates(rates);
  const bool anyRate =
      tree->GetAutoTransferRate(autoRate) ||
      std::any_of(rates.begin(), rates.end(), [&](std::int32_t r) { return tree->IsTransferRateSelected(r); });
  if (!anyRate) {
    ShowMessageDialog(3, Text(IDS_NO_TRANSFER_RATE_ENABLED));
    return;
  }
  if (!m_MethodTab.IsAnyMethodEnabled()) {
    ShowMessageDialog(3, Text(IDS_NO_SCANNING_METHOD_ENABLED));
    return;
  }
  if (!UpdateData(TRUE)) return;
  m_pSetting->SetNumberOfDevices(static_cast<std::uint32_t>(m_nNumberOfDevices));
  m_pSetting->SetSelectedMethodTab(static_cast<std::uint32_t>(std::max(m_MethodTab.GetCurSel(), 0)));
  CStandaloneDialogHelpProvider::OnOK();
}

void CNetworkScanningSettingDlg::Layout() {
  const int a = m_nRateListVisible != 0 ? kRateListHeight : 0;
  const int b = m_nNumberVisible != 0 ? kNumberHeight : kPlainHeight;
  const int t = m_nTabVisible != 0 ? kTabHeight : 0;
  // The sizes are the dialog's own; the frame around it is the window manager's.
  CRect window;
  GetWindowRect(&window);
  const int width = m_nRateListVisible != 0 || m_nTabVisible != 0 ? kWideWidth : kNarrowWidth;
  const int height = std::max(a, b) + t;
  MoveWindow(window.left, window.top, width, height);
  CWnd* group = GetDlgItem(IDC_SETTINGS_GROUP);
  if (group == nullptr) return;
  CRect box;
  group->GetWindowRect(&box);
  ScreenToClient(&box);
  box.right = box.left + width - kGroupMargin;
  box.bottom = box.top + height - kGroupBelowContent;
  group->MoveWindow(&box);
  if (CWnd* tab = GetDlgItem(IDC_SETTINGS_METHOD_TAB)) {
    CRect rect;
    tab->GetWindowRect(&rect);
    ScreenToClient(&rect);
    const int tabHeight = rect.Height();
    tab->MoveWindow(rect.left, box.bottom - kBelowGroup - tabHeight, rect.Width(), tabHeight);
  }
  int right = box.right;
  for (const int id : {IDC_SETTINGS_HELP, IDCANCEL, IDOK}) {
    CWnd* button = GetDlgItem(id);
    if (button == nullptr || (id == IDC_SETTINGS_HELP && !button->IsWindowVisible())) continue;
    CRect rect;
    button->GetWindowRect(&rect);
    button->MoveWindow(right - rect.Width(), box.bottom + kBelowGroup, rect.Width(), kButtonHeight);
    right -= rect.Width() + kButtonGap;
  }
}
