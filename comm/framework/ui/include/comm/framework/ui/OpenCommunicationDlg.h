#pragma once
// The dialogs "Open Communication" (7681) and "Open Gateway Communication" (7682). They show the lists of
// their models and pass the user's selections to them; the rules live in the models.
#include "comm/framework/core/OpenCommunication.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class COpenCommunicationDlg : public CDialog {
 public:
  enum { IDD = 7681 };
  explicit COpenCommunicationDlg(COpenCommunicationModel& model, CWnd* parent = nullptr);

  void Init(const std::list<CDeviceSettings*>& settings, const std::vector<CStdStr<WCHAR>>& protocolStackNames,
            const CStdStr<WCHAR>& protocolStackName, const CStdStr<WCHAR>& interfaceName,
            const CStdStr<WCHAR>& portName, std::int32_t baudrate, std::int32_t timeout) {
    m_Model.Init(settings, protocolStackNames, protocolStackName, interfaceName, portName, baudrate, timeout);
  }
  // After the dialog closed with OK; every out argument may be null.
  void GetChoice(CStdStr<WCHAR>* protocolStackName, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* portName,
                 std::int32_t* baudrate, std::int32_t* timeout) const {
    m_Model.GetChoice(protocolStackName, interfaceName, portName, baudrate, timeout);
  }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // A time-out typed and confirmed with the keyboard while the field has the focus is taken over too.
  void OnOK() override;

 protected:
  void OnProtocolStackChosen();
  void OnInterfaceChosen();
  void OnPortChosen();
  void OnBaudrateChosen();
  void OnTimeoutLeft();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowLists();

  COpenCommunicationModel& m_Model;
  CComboBox m_ProtocolStacks;
  CComboBox m_Interfaces;
  CComboBox m_Ports;
  CComboBox m_Baudrates;
};

class COpenGatewayDlg : public CDialog {
 public:
  enum { IDD = 7682 };
  explicit COpenGatewayDlg(COpenGatewayModel& model, CWnd* parent = nullptr);

  void Init(const std::list<CGatewaySettings>& settings) { m_Model.Init(settings); }
  void GetChoice(CStdStr<WCHAR>* gatewayName, CStdStr<WCHAR>* gatewayProtocolStackName, std::uint8_t* nodeId,
                 std::uint16_t* remoteNetworkId) const {
    m_Model.GetChoice(gatewayName, gatewayProtocolStackName, nodeId, remoteNetworkId);
  }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  void OnGatewayChosen();
  void OnGatewayProtocolStackChosen();
  void OnNodeIdChosen();
  void OnRemoteNetworkIdChosen();
  DECLARE_MESSAGE_MAP()

 private:
  COpenGatewayModel& m_Model;
  CComboBox m_Gateways;
  CComboBox m_GatewayProtocolStacks;
  CComboBox m_NodeIds;
  CComboBox m_RemoteNetworkIds;
};

namespace korvel::comm {

// Shows the two dialogs modally over the flows' models.
class DialogOpenRunner : public OpenDialogRunner {
 public:
  explicit DialogOpenRunner(CWnd* parent = nullptr) : m_pParent(parent) {}
  int RunOpenCommunication(COpenCommunicationModel& model) override;
  int RunOpenGateway(COpenGatewayModel& model) override;

 private:
  CWnd* m_pParent;
};

}  // namespace korvel::comm
