#pragma once
// Opening a protocol stack, or a gateway access, by choosing its parts in the "Open Communication" and
// "Open Gateway Communication" dialogs. The lists of the dialogs and the rules by which choosing in one
// list refills the others live in the two models below, so the dialogs only show them; the flows ask the
// protocol stack manager for every possible choice, let a runner show the dialog modally, and open what
// was chosen.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "comm/framework/core/ConnectionSettings.h"
#include "comm/framework/core/ErrorInfo.h"
#include "common/StdString.h"

class CProtocolStackManagerBase;

namespace korvel::comm {

// The record the owner of a communication model offers to the open dialog: the second value is the
// time-out in milliseconds offered and chosen.
struct OpenDialogContext {
  std::int32_t reserved = 0;
  std::int32_t timeout = 0;
};

// The entries of one drop-down list: texts, item values and the selected entry (-1: none).
struct ChoiceList {
  std::vector<CStdStr<WCHAR>> texts;
  std::vector<std::uint32_t> values;
  int selected = -1;

  void Clear() {
    texts.clear();
    values.clear();
    selected = -1;
  }
  void Add(const CStdStr<WCHAR>& text, std::uint32_t value = 0) {
    texts.push_back(text);
    values.push_back(value);
  }
  int Find(const CStdStr<WCHAR>& text) const;
  bool IsValid(int index) const { return index >= 0 && index < static_cast<int>(texts.size()); }
  CStdStr<WCHAR> SelectedText() const { return IsValid(selected) ? texts[selected] : CStdStr<WCHAR>(); }
};

// Placeholders shown when a list would be empty; choosing one stores an empty name.
inline constexpr const char16_t* kNoProtocolStacks = u"No Protocol Stacks";
inline constexpr const char16_t* kNoInterfaces = u"No Interfaces";
inline constexpr const char16_t* kNoPorts = u"No Ports";
inline constexpr const char16_t* kNoGateway = u"No Gateway";
inline constexpr const char16_t* kNoGatewayProtocolStack = u"No Gateway Protocol Stack";

}  // namespace korvel::comm

// The lists and the current choice of the Open Communication dialog.
class COpenCommunicationModel {
 public:
  COpenCommunicationModel() = default;
  COpenCommunicationModel(const COpenCommunicationModel&) = delete;
  COpenCommunicationModel& operator=(const COpenCommunicationModel&) = delete;
  ~COpenCommunicationModel() { DeleteSettings(); }

  // Copies of `settings` and the initial choice, before the dialog is shown.
  void Init(const std::list<CDeviceSettings*>& settings, const std::vector<CStdStr<WCHAR>>& protocolStackNames,
            const CStdStr<WCHAR>& protocolStackName, const CStdStr<WCHAR>& interfaceName,
            const CStdStr<WCHAR>& portName, std::int32_t baudrate, std::int32_t timeout);
  // Fills every list and selects the initial choice, as the dialog's initialisation does.
  void OnInitDialog();
  // The user's selections (index into the list) and the time-out field losing the focus.
  void SelectProtocolStack(int index);
  void SelectInterface(int index);
  void SelectPort(int index);
  void SelectBaudrate(int index);
  void SetTimeout(std::int32_t timeout) { m_nTimeout = timeout; }
  // Every out argument may be null.
  void GetChoice(CStdStr<WCHAR>* protocolStackName, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* portName,
                 std::int32_t* baudrate, std::int32_t* timeout) const;
  void DeleteSettings();

  const korvel::comm::ChoiceList& ProtocolStacks() const { return m_ProtocolStacks; }
  const korvel::comm::ChoiceList& Interfaces() const { return m_Interfaces; }
  const korvel::comm::ChoiceList& Ports() const { return m_Ports; }
  const korvel::comm::ChoiceList& Baudrates() const { return m_Baudrates; }
  // What the time-out field shows: 0 while the baud rate list holds only its placeholder.
  std::int32_t GetTimeoutShown() const { return m_bBaudratePlaceholder ? 0 : m_nTimeout; }

 private:
  const CDeviceSettings* FindMatchingSetting() const;
  void FillProtocolStacks();
  void FillInterfaces();
  void FillPorts();
  void FillBaudrates();
  void ApplyDefaultTimeout();
  enum class ListLevel { Interfaces, Ports, Baudrates };
  // Empties and refills the lists from `from` down.
  void Refill(ListLevel from);

  std::list<std::unique_ptr<CDeviceSettings>> m_Settings;
  std::vector<CStdStr<WCHAR>> m_ProtocolStackNames;
  CStdStr<WCHAR> m_sProtocolStackName;
  CStdStr<WCHAR> m_sInterfaceName;
  CStdStr<WCHAR> m_sPortName;
  std::int32_t m_nBaudrate = 0;
  std::int32_t m_nTimeout = 0;
  bool m_bBaudratePlaceholder = false;
  korvel::comm::ChoiceList m_ProtocolStacks;
  korvel::comm::ChoiceList m_Interfaces;
  korvel::comm::ChoiceList m_Ports;
  korvel::comm::ChoiceList m_Baudrates;
};

// The lists and the current choice of the Open Gateway Communication dialog.
class COpenGatewayModel {
 public:
  COpenGatewayModel() = default;
  COpenGatewayModel(const COpenGatewayModel&) = delete;
  COpenGatewayModel& operator=(const COpenGatewayModel&) = delete;

  void Init(const std::list<CGatewaySettings>& settings) { m_Settings = settings; }
  void OnInitDialog();
  void SelectGateway(int index);
  void SelectGatewayProtocolStack(int index);
  void SelectNodeId(int index);
  void SelectRemoteNetworkId(int index);
  void GetChoice(CStdStr<WCHAR>* gatewayName, CStdStr<WCHAR>* gatewayProtocolStackName, std::uint8_t* nodeId,
                 std::uint16_t* remoteNetworkId) const;

  const korvel::comm::ChoiceList& Gateways() const { return m_Gateways; }
  const korvel::comm::ChoiceList& GatewayProtocolStacks() const { return m_GatewayProtocolStacks; }
  const korvel::comm::ChoiceList& NodeIds() const { return m_NodeIds; }
  const korvel::comm::ChoiceList& RemoteNetworkIds() const { return m_RemoteNetworkIds; }

 private:
  std::list<CGatewaySettings> m_Settings;
  CStdStr<WCHAR> m_sGatewayName;
  CStdStr<WCHAR> m_sGatewayProtocolStackName;
  std::uint8_t m_nNodeId = 0;
  std::uint16_t m_nRemoteNetworkId = 0;
  korvel::comm::ChoiceList m_Gateways;
  korvel::comm::ChoiceList m_GatewayProtocolStacks;
  korvel::comm::ChoiceList m_NodeIds;
  korvel::comm::ChoiceList m_RemoteNetworkIds;
};

namespace korvel::comm {

// Shows the dialogs modally over their models; the dialog layer supplies one. Each returns the dialog's
// result (1, IDOK, when the user chose "Open").
class OpenDialogRunner {
 public:
  virtual ~OpenDialogRunner() = default;
  virtual int RunOpenCommunication(COpenCommunicationModel& model) = 0;
  virtual int RunOpenGateway(COpenGatewayModel& model) = 0;
};

}  // namespace korvel::comm

// The flow behind PS_OpenProtocolStackDialog: the handle opened, 0 when cancelled or failed.
std::uint32_t RunOpenCommunication(CProtocolStackManagerBase* manager, korvel::comm::OpenDialogContext* context,
                                   const std::vector<CStdStr<WCHAR>>& protocolStackNames, CErrorInfo* error,
                                   korvel::comm::OpenDialogRunner& runner);
// The flow behind PS_OpenGatewayDialog: the handle opened, 0 when cancelled or failed.
std::uint32_t RunOpenGateway(CProtocolStackManagerBase* manager, std::uint32_t leadingHandle, CErrorInfo* error,
                             korvel::comm::OpenDialogRunner& runner);
