#include "comm/framework/ui/OpenCommunicationDlg.h"

#include "comm/framework/ui/ChoiceCombo.h"

#include "framework_resource.h"

using korvel::comm::ShowChoices;

COpenCommunicationDlg::COpenCommunicationDlg(COpenCommunicationModel& model, CWnd* parent)
    : CDialog(IDD, parent), m_Model(model) {}

BEGIN_MESSAGE_MAP(COpenCommunicationDlg, CDialog)
ON_CBN_SELENDOK(IDC_PROTOCOL_STACK_NAME, &COpenCommunicationDlg::OnProtocolStackChosen)
ON_CBN_SELENDOK(IDC_INTERFACE_NAME, &COpenCommunicationDlg::OnInterfaceChosen)
ON_CBN_SELENDOK(IDC_PORT_NAME, &COpenCommunicationDlg::OnPortChosen)
ON_CBN_SELENDOK(IDC_BAUDRATE, &COpenCommunicationDlg::OnBaudrateChosen)
ON_EN_KILLFOCUS(IDC_TIMEOUT, &COpenCommunicationDlg::OnTimeoutLeft)
END_MESSAGE_MAP()

void COpenCommunicationDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROTOCOL_STACK_NAME, m_ProtocolStacks);
  DDX_Control(dx, IDC_INTERFACE_NAME, m_Interfaces);
  DDX_Control(dx, IDC_PORT_NAME, m_Ports);
  DDX_Control(dx, IDC_BAUDRATE, m_Baudrates);
}

BOOL COpenCommunicationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Model.OnInitDialog();
  ShowLists();
  return TRUE;
}

void COpenCommunicationDlg::ShowLists() {
  ShowChoices(m_ProtocolStacks, m_Model.ProtocolStacks());
  ShowChoices(m_Interfaces, m_Model.Interfaces());
  ShowChoices(m_Ports, m_Model.Ports());
  ShowChoices(m_Baudrates, m_Model.Baudrates());
  SetDlgItemInt(IDC_TIMEOUT, static_cast<UINT>(m_Model.GetTimeoutShown()), TRUE);
}

void COpenCommunicationDlg::OnProtocolStackChosen() {
  m_Model.SelectProtocolStack(m_ProtocolStacks.GetCurSel());
  ShowLists();
}

void COpenCommunicationDlg::OnInterfaceChosen() {
  m_Model.SelectInterface(m_Interfaces.GetCurSel());
  ShowLists();
}

void COpenCommunicationDlg::OnPortChosen() {
  m_Model.SelectPort(m_Ports.GetCurSel());
  ShowLists();
}

void COpenCommunicationDlg::OnBaudrateChosen() { m_Model.SelectBaudrate(m_Baudrates.GetCurSel()); }

void COpenCommunicationDlg::OnTimeoutLeft() {
  m_Model.SetTimeout(static_cast<std::int32_t>(GetDlgItemInt(IDC_TIMEOUT, nullptr, TRUE)));
}

void COpenCommunicationDlg::OnOK() {
  OnTimeoutLeft();
  CDialog::OnOK();
}

COpenGatewayDlg::COpenGatewayDlg(COpenGatewayModel& model, CWnd* parent) : CDialog(IDD, parent), m_Model(model) {}

BEGIN_MESSAGE_MAP(COpenGatewayDlg, CDialog)
ON_CBN_SELENDOK(IDC_GATEWAY_NAME, &COpenGatewayDlg::OnGatewayChosen)
ON_CBN_SELENDOK(IDC_GATEWAY_PROTOCOL_STACK_NAME, &COpenGatewayDlg::OnGatewayProtocolStackChosen)
ON_CBN_SELENDOK(IDC_NODE_ID, &COpenGatewayDlg::OnNodeIdChosen)
ON_CBN_SELENDOK(IDC_REMOTE_NETWORK_ID, &COpenGatewayDlg::OnRemoteNetworkIdChosen)
END_MESSAGE_MAP()

void COpenGatewayDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_GATEWAY_NAME, m_Gateways);
  DDX_Control(dx, IDC_GATEWAY_PROTOCOL_STACK_NAME, m_GatewayProtocolStacks);
  DDX_Control(dx, IDC_NODE_ID, m_NodeIds);
  DDX_Control(dx, IDC_REMOTE_NETWORK_ID, m_RemoteNetworkIds);
}

BOOL COpenGatewayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Model.OnInitDialog();
  ShowChoices(m_Gateways, m_Model.Gateways());
  ShowChoices(m_GatewayProtocolStacks, m_Model.GatewayProtocolStacks());
  ShowChoices(m_NodeIds, m_Model.NodeIds());
  ShowChoices(m_RemoteNetworkIds, m_Model.RemoteNetworkIds());
  return TRUE;
}

void COpenGatewayDlg::OnGatewayChosen() { m_Model.SelectGateway(m_Gateways.GetCurSel()); }
void COpenGatewayDlg::OnGatewayProtocolStackChosen() {
  m_Model.SelectGatewayProtocolStack(m_GatewayProtocolStacks.GetCurSel());
}
void COpenGatewayDlg::OnNodeIdChosen() { m_Model.SelectNodeId(m_NodeIds.GetCurSel()); }
void COpenGatewayDlg::OnRemoteNetworkIdChosen() { m_Model.SelectRemoteNetworkId(m_RemoteNetworkIds.GetCurSel()); }

namespace korvel::comm {

int DialogOpenRunner::RunOpenCommunication(COpenCommunicationModel& model) {
  COpenCommunicationDlg dialog(model, m_pParent);
  return static_cast<int>(dialog.DoModal());
}

int DialogOpenRunner::RunOpenGateway(COpenGatewayModel& model) {
  COpenGatewayDlg dialog(model, m_pParent);
  return static_cast<int>(dialog.DoModal());
}

}  // namespace korvel::comm
