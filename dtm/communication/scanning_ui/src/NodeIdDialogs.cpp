#include "dtm/communication/scanning_ui/NodeIdDialogs.h"

#include <algorithm>

#include "common/MessageDialog.h"
#include "common/ZubDataConversion.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "dtm/core/scanning/CommSettingTree.h"
#include "dtm/core/scanning/ScanningDevice.h"

namespace {
constexpr std::uint8_t kInvalidNodeId = CNetworkScanningCANopenDevice::kInvalidNodeId;
constexpr int kMaxNodeId = 127;

CStdStr<WCHAR> Text(UINT id) { return CStdStr<WCHAR>(static_cast<unsigned>(id)); }
}  // namespace

// CChangeNodeIdDlg

BEGIN_MESSAGE_MAP(CChangeNodeIdDlg, CDialog)
ON_CBN_SELCHANGE(IDC_NODE_ID_LIST, &CChangeNodeIdDlg::OnSelectionChange)
END_MESSAGE_MAP()

CChangeNodeIdDlg::CChangeNodeIdDlg(CWnd* parent) : CDialog(IDD_CHANGE_NODE_ID, parent) {}

void CChangeNodeIdDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_NODE_ID_LIST, m_nSelected);
}

BOOL CChangeNodeIdDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_NODE_ID_LIST));
  if (list != nullptr) {
    list->ResetContent();
    for (const std::uint8_t id : m_NodeIds) {
      CStdStr<WCHAR> text;
      if (id == kInvalidNodeId)
        text = u"Invalid";
      else
        text.Format(u"Node %i", static_cast<int>(id));
      list->AddString(text.c_str());
    }
    const auto chosen = std::find(m_NodeIds.begin(), m_NodeIds.end(), m_ucNodeId);
    m_nSelected = chosen != m_NodeIds.end() ? static_cast<int>(chosen - m_NodeIds.begin()) : -1;
    list->SetCurSel(m_nSelected);
  }
  return TRUE;
}

void CChangeNodeIdDlg::OnSelectionChange() {
  UpdateData(TRUE);
  m_ucNodeId = m_nSelected >= 0 && static_cast<std::size_t>(m_nSelected) < m_NodeIds.size()
                   ? m_NodeIds[static_cast<std::size_t>(m_nSelected)]
                   : 0;
}

void CChangeNodeIdDlg::OnOK() {
  if (m_ucNodeId == kInvalidNodeId) {
    ShowMessageDialog(0, Text(IDS_SELECT_VALID_NODE_ID), CStdStr<WCHAR>(), CStdStr<WCHAR>(), CStdStr<WCHAR>(),
                      Text(IDS_SCANNING));
    return;
  }
  CDialog::OnOK();
}

// CChangeNodeIdWarningDlg

CChangeNodeIdWarningDlg::CChangeNodeIdWarningDlg(CWnd* parent) : CDialog(IDD_NODE_ID_WARNING, parent) {}

void CChangeNodeIdWarningDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_WARNING_TEXT, m_sMessage);
  DDX_Check(dx, IDC_WARNING_DONT_SHOW, m_nDontShowAgain);
}

BOOL CChangeNodeIdWarningDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* box = GetDlgItem(IDC_WARNING_DONT_SHOW)) box->ShowWindow(m_nShowCheckBox == 1 ? SW_SHOW : SW_HIDE);
  m_sMessage.Format(u"The Node ID of device %i must be changed by DIP Switch!", m_nNodeId);
  UpdateData(FALSE);
  return TRUE;
}

// CAutoAssignNodeIdDlg

CAutoAssignNodeIdDlg::CAutoAssignNodeIdDlg(CWnd* parent) : CDialog(IDD_ASSIGN_NODE_IDS, parent) {}

int CAutoAssignNodeIdDlg::GetMaxStartNodeId() const {
  // Signed arithmetic: more devices than node ids leave the range at its bottom instead of wrapping round.
  const long long max = kMaxNodeId - static_cast<long long>(m_nDeviceCount);
  return static_cast<int>(std::clamp<long long>(max, 1, kMaxNodeId));
}

void CAutoAssignNodeIdDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_START_NODE_ID_SPIN, m_Spin);
  DDX_Text(dx, IDC_START_NODE_ID, m_sStartValue);
}

BOOL CAutoAssignNodeIdDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Spin.SetRange32(1, GetMaxStartNodeId());
  m_sStartValue.Format(u"%i", static_cast<int>(m_ucStartNodeId));
  UpdateData(FALSE);
  return TRUE;
}

void CAutoAssignNodeIdDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (!CDataConversionHelper::DecTextToUInt8(m_sStartValue, &m_ucStartNodeId, true)) return;
  const int max = GetMaxStartNodeId();
  if (m_ucStartNodeId == 0 || m_ucStartNodeId > max) {
    CStdStr<WCHAR> text;
    CStdStr<WCHAR> detail;  // on the next line
    CStdStr<WCHAR> hint;    // after an empty line
    if (m_ucStartNodeId == 0) {
      m_ucStartNodeId = 1;
      text = Text(IDS_START_NODE_ID_TOO_LOW);
      hint = Text(IDS_ENTER_HIGHER_THAN_ZERO);
    } else {
      m_ucStartNodeId = static_cast<std::uint8_t>(max);
      text.Format(Text(IDS_START_NODE_ID_TOO_HIGH).c_str(), max);
      detail.Format(Text(IDS_CONTROLLERS_CONNECTED).c_str(), static_cast<int>(m_nDeviceCount));
    }
    if (CWnd* edit = GetDlgItem(IDC_START_NODE_ID)) GotoDlgCtrl(edit);
    ShowMessageDialog(3, text, detail, hint);
    m_sStartValue.Format(u"%i", static_cast<int>(m_ucStartNodeId));
    UpdateData(FALSE);
    return;
  }
  EndDialog(IDOK);
}

// CChangeTransferRateDlg

BEGIN_MESSAGE_MAP(CChangeTransferRateDlg, CDialog)
ON_CBN_SELCHANGE(IDC_TRANSFER_RATE_LIST, &CChangeTransferRateDlg::OnSelectionChange)
END_MESSAGE_MAP()

CChangeTransferRateDlg::CChangeTransferRateDlg(CWnd* parent) : CDialog(IDD_CHANGE_TRANSFER_RATE, parent) {}

void CChangeTransferRateDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_TRANSFER_RATE_LIST, m_nSelected);
}

BOOL CChangeTransferRateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TRANSFER_RATE_LIST));
  const CCommSettingTree* tree = m_pScanningSetting != nullptr ? m_pScanningSetting->GetTree() : nullptr;
  const CProtocolStackSetting* stack =
      tree != nullptr ? tree->FindProtocolStack(m_CommSetting.GetProtocolStackName()) : nullptr;
  const CInterfaceSetting* anInterface =
      stack != nullptr ? stack->FindInterface(m_CommSetting.GetInterfaceName()) : nullptr;
  const CPortSetting* port = anInterface != nullptr ? anInterface->FindPort(m_CommSetting.GetPortName()) : nullptr;
  if (list == nullptr || port == nullptr) return TRUE;
  list->ResetContent();
  for (std::size_t i = 0; i < port->GetTransferRateCount(); ++i) {
    const std::int32_t rate = port->GetTransferRateAt(i)->GetTransferRate();
    CStdStr<WCHAR> text;
    text.Format(u"%d Bit/s", rate);
    const int index = list->AddString(text.c_str());
    list->SetItemData(index, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(rate)));
    if (rate == m_CommSetting.GetTransferRate() && rate != CCommSetting::kAutoTransferRate) m_nSelected = index;
  }
  list->SetCurSel(m_nSelected);
  return TRUE;
}

void CChangeTransferRateDlg::OnSelectionChange() {
  UpdateData(TRUE);
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TRANSFER_RATE_LIST));
  if (list == nullptr || m_nSelected < 0) return;
  m_CommSetting.SetTransferRate(static_cast<std::int32_t>(static_cast<std::uint32_t>(list->GetItemData(m_nSelected))));
}
