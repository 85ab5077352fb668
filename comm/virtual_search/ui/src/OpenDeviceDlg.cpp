#include "comm/virtual_search/ui/OpenDeviceDlg.h"

#include "comm/framework/ui/ChoiceCombo.h"

#include "virtual_search_resource.h"

using korvel::comm::ShowChoices;

COpenDeviceDlg::COpenDeviceDlg(COpenDeviceChoices& choices) : CDialog(IDD, nullptr), m_Choices(choices) {}

BEGIN_MESSAGE_MAP(COpenDeviceDlg, CDialog)
ON_CBN_SELENDOK(IDC_VCS_DEVICE_NAME, &COpenDeviceDlg::OnDeviceChosen)
ON_CBN_SELENDOK(IDC_VCS_PROTOCOL_STACK_NAME, &COpenDeviceDlg::OnProtocolStackChosen)
ON_CBN_SELENDOK(IDC_VCS_INTERFACE_NAME, &COpenDeviceDlg::OnInterfaceChosen)
ON_CBN_SELENDOK(IDC_VCS_PORT_NAME, &COpenDeviceDlg::OnPortChosen)
ON_CBN_SELENDOK(IDC_VCS_BAUDRATE, &COpenDeviceDlg::OnBaudrateChosen)
ON_EN_KILLFOCUS(IDC_VCS_TIMEOUT, &COpenDeviceDlg::OnTimeoutLeft)
END_MESSAGE_MAP()

void COpenDeviceDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_VCS_BAUDRATE, m_Baudrates);
  DDX_Control(dx, IDC_VCS_INTERFACE_NAME, m_Interfaces);
  DDX_Control(dx, IDC_VCS_PROTOCOL_STACK_NAME, m_ProtocolStacks);
  DDX_Control(dx, IDC_VCS_PORT_NAME, m_Ports);
  DDX_Control(dx, IDC_VCS_DEVICE_NAME, m_Devices);
  DDX_Text(dx, IDC_VCS_TIMEOUT, m_dTimeoutEdit);
}

BOOL COpenDeviceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Choices.OnInitDialog();
  ShowLists();
  return TRUE;
}

void COpenDeviceDlg::ShowLists() {
  ShowChoices(m_Devices, m_Choices.Devices());
  ShowChoices(m_ProtocolStacks, m_Choices.ProtocolStacks());
  ShowChoices(m_Interfaces, m_Choices.Interfaces());
  ShowChoices(m_Ports, m_Choices.Ports());
  ShowChoices(m_Baudrates, m_Choices.Baudrates());
  m_dTimeoutEdit = m_Choices.GetTimeoutShown();
  SetDlgItemInt(IDC_VCS_TIMEOUT, m_dTimeoutEdit, FALSE);
}

void COpenDeviceDlg::OnDeviceChosen() {
  m_Choices.SelectDevice(m_Devices.GetCurSel());
  ShowLists();
}

void COpenDeviceDlg::OnProtocolStackChosen() {
  m_Choices.SelectProtocolStack(m_ProtocolStacks.GetCurSel());
  ShowLists();
}

void COpenDeviceDlg::OnInterfaceChosen() {
  m_Choices.SelectInterface(m_Interfaces.GetCurSel());
  ShowLists();
}

void COpenDeviceDlg::OnPortChosen() {
  m_Choices.SelectPort(m_Ports.GetCurSel());
  ShowLists();
}

void COpenDeviceDlg::OnBaudrateChosen() { m_Choices.SelectBaudrate(m_Baudrates.GetCurSel()); }

void COpenDeviceDlg::OnTimeoutLeft() {
  // The data exchange refuses a value that is not an unsigned decimal number.
  if (UpdateData(TRUE)) m_Choices.SetTimeout(m_dTimeoutEdit);
}

void COpenDeviceDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_Choices.SetTimeout(m_dTimeoutEdit);
  EndDialog(IDOK);
}

COpenSubDeviceDlg::COpenSubDeviceDlg(UINT templateId, int nameListId, COpenSubDeviceChoices& choices)
    : CDialog(templateId, nullptr), m_nNameListId(nameListId), m_Choices(choices) {}

BEGIN_MESSAGE_MAP(COpenSubDeviceDlg, CDialog)
ON_CBN_SELENDOK(IDC_VCS_DRIVE_NAME, &COpenSubDeviceDlg::OnNameChosen)
ON_CBN_SELENDOK(IDC_VCS_PLC_NAME, &COpenSubDeviceDlg::OnNameChosen)
ON_CBN_SELENDOK(IDC_VCS_NODE_ID, &COpenSubDeviceDlg::OnNodeIdChosen)
END_MESSAGE_MAP()

void COpenSubDeviceDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, m_nNameListId, m_Names);
  DDX_Control(dx, IDC_VCS_NODE_ID, m_NodeIds);
}

BOOL COpenSubDeviceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Choices.OnInitDialog();
  ShowChoices(m_Names, m_Choices.Names());
  ShowChoices(m_NodeIds, m_Choices.NodeIds());
  return TRUE;
}

void COpenSubDeviceDlg::OnNameChosen() { m_Choices.SelectName(m_Names.GetCurSel()); }
void COpenSubDeviceDlg::OnNodeIdChosen() { m_Choices.SelectNodeId(m_NodeIds.GetCurSel()); }

COpenDriveDlg::COpenDriveDlg(COpenSubDeviceChoices& choices) : COpenSubDeviceDlg(IDD, IDC_VCS_DRIVE_NAME, choices) {}
COpenPlcDlg::COpenPlcDlg(COpenSubDeviceChoices& choices) : COpenSubDeviceDlg(IDD, IDC_VCS_PLC_NAME, choices) {}

int CVirtualOpenDialogs::RunOpenDevice(COpenDeviceChoices& choices) {
  COpenDeviceDlg dialog(choices);
  return static_cast<int>(dialog.DoModal());
}

int CVirtualOpenDialogs::RunOpenDrive(COpenSubDeviceChoices& choices) {
  COpenDriveDlg dialog(choices);
  return static_cast<int>(dialog.DoModal());
}

int CVirtualOpenDialogs::RunOpenPlc(COpenSubDeviceChoices& choices) {
  COpenPlcDlg dialog(choices);
  return static_cast<int>(dialog.DoModal());
}

std::uint32_t RunOpenDeviceDialog(const korvel::comm::NameList& virtualDevices, CErrorInfo* error,
                                  std::uint32_t* timeout, CSearchManagerAccess& manager) {
  CVirtualOpenDialogs dialogs;
  return RunOpenDeviceFlow(virtualDevices, error, timeout, manager, dialogs);
}

std::uint32_t RunOpenDriveDialog(std::uint32_t gatewayHandle, CErrorInfo* error, CSearchManagerAccess& manager,
                                 const CStdStr<WCHAR>& virtualDevice, const korvel::comm::NameList& names) {
  CVirtualOpenDialogs dialogs;
  return RunOpenSubDeviceFlow(false, gatewayHandle, error, manager, virtualDevice, names, dialogs);
}

std::uint32_t RunOpenPlcDialog(std::uint32_t gatewayHandle, CErrorInfo* error, CSearchManagerAccess& manager,
                               const CStdStr<WCHAR>& virtualDevice, const korvel::comm::NameList& names) {
  CVirtualOpenDialogs dialogs;
  return RunOpenSubDeviceFlow(true, gatewayHandle, error, manager, virtualDevice, names, dialogs);
}
