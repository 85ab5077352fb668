#pragma once
// The models behind the dialogs that open a virtual device ("Open Device") or a drive or PLC behind an
// open gateway ("Open Drive Communication", "Open PLC Communication"), and the flows that run them. The
// models hold the lists as the dialogs show them (texts, item data, selection) and apply the user's
// choices; the dialogs only show the lists and pass the choices on.
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/framework/core/ConnectionSettings.h"
#include "comm/framework/core/OpenCommunication.h"
#include "comm/virtual_search/SearchManagerAccess.h"

using CVirtualDeviceSettingsList = std::vector<std::unique_ptr<CDeviceSettings>>;

namespace korvel::comm {
inline constexpr const char16_t* kNoDevices = u"No Devices";
}  // namespace korvel::comm

// Every combination the manager reports for the virtual devices, depth first; a level that lists nothing
// ends its entry with empty names. Each full entry carries the default baud rate and time-out and one
// choice per reported baud rate with `timeout`.
CVirtualDeviceSettingsList CollectVirtualDeviceSettings(CSearchManagerAccess& manager,
                                                        const korvel::comm::NameList& virtualDevices,
                                                        std::uint32_t timeout);

class COpenDeviceChoices {
 public:
  // Before the dialog: a deep copy of `settings` and the starting choice.
  void SetSettings(const CVirtualDeviceSettingsList& settings, const korvel::comm::NameList& virtualDevices,
                   const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                   const CStdStr<WCHAR>& port, std::uint32_t baudrate, std::uint32_t timeout);
  // After the dialog; every out argument may be null.
  void GetSettings(CStdStr<WCHAR>* virtualDevice, CStdStr<WCHAR>* device, CStdStr<WCHAR>* stack,
                   CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port, std::uint32_t* baudrate,
                   std::uint32_t* timeout) const;

  // The dialog starts: every list filled for every virtual device in turn.
  void OnInitDialog();
  // A selection confirmed by the user in one of the lists (index -1: nothing selected, nothing changes).
  void SelectDevice(int index);
  void SelectProtocolStack(int index);
  void SelectInterface(int index);
  void SelectPort(int index);
  void SelectBaudrate(int index);
  // The time-out the edit holds once the user leaves it.
  void SetTimeout(std::uint32_t timeout) { m_dTimeout = timeout; }

  const korvel::comm::ChoiceList& Devices() const { return m_Devices; }
  const korvel::comm::ChoiceList& ProtocolStacks() const { return m_Stacks; }
  const korvel::comm::ChoiceList& Interfaces() const { return m_Interfaces; }
  const korvel::comm::ChoiceList& Ports() const { return m_Ports; }
  const korvel::comm::ChoiceList& Baudrates() const { return m_Baudrates; }
  // What the time-out edit shows: 0 when no baud rate was listed, the current time-out otherwise.
  std::uint32_t GetTimeoutShown() const { return m_dTimeoutShown; }
  std::uint32_t GetTimeout() const { return m_dTimeout; }

 private:
  enum class Level { Device, Stack, Interface, Port };
  struct NameLevel {
    korvel::comm::ChoiceList* list;
    CStdStr<WCHAR>* current;
    const char16_t* placeholder;
  };
  NameLevel LevelOf(Level level);
  void FillNames(Level level);
  void FillBaudrates();
  void Choose(Level level, int index);
  const CDeviceSettings* FindFullEntry() const;

  CVirtualDeviceSettingsList m_Settings;
  korvel::comm::NameList m_VirtualDevices;
  CStdStr<WCHAR> m_strVirtualDevice;
  CStdStr<WCHAR> m_strDevice;
  CStdStr<WCHAR> m_strInterface;
  CStdStr<WCHAR> m_strPort;
  CStdStr<WCHAR> m_strStack;
  std::uint32_t m_dBaudrate = 0;
  std::uint32_t m_dTimeout = 0;
  std::uint32_t m_dTimeoutShown = 0;
  korvel::comm::ChoiceList m_Devices;
  korvel::comm::ChoiceList m_Stacks;
  korvel::comm::ChoiceList m_Interfaces;
  korvel::comm::ChoiceList m_Ports;
  korvel::comm::ChoiceList m_Baudrates;
};

// The model of the drive and PLC dialogs: one name of the caller's and a CANopen node id.
class COpenSubDeviceChoices {
 public:
  void AddNames(const korvel::comm::NameList& names);
  void OnInitDialog();
  void SelectName(int index);
  void SelectNodeId(int index);
  void GetSettings(CStdStr<WCHAR>* name, std::uint8_t* nodeId) const;

  const korvel::comm::ChoiceList& Names() const { return m_NameList; }
  const korvel::comm::ChoiceList& NodeIds() const { return m_NodeIds; }

 private:
  korvel::comm::NameList m_Names;
  korvel::comm::ChoiceList m_NameList;
  korvel::comm::ChoiceList m_NodeIds;
  CStdStr<WCHAR> m_strName;
  std::uint8_t m_uNodeId = 0;
};

// Runs the dialogs modally over their models; the answer is the dialog's (IDOK to go on).
class CVirtualOpenDialogRunner {
 public:
  virtual ~CVirtualOpenDialogRunner() = default;
  virtual int RunOpenDevice(COpenDeviceChoices& choices) = 0;
  virtual int RunOpenDrive(COpenSubDeviceChoices& choices) = 0;
  virtual int RunOpenPlc(COpenSubDeviceChoices& choices) = 0;
};

// The open-device flow: the handle opened with the user's choice, 0 when cancelled or failed. The chosen
// time-out is written back to `timeout` (the model's holder) once the user confirmed.
std::uint32_t RunOpenDeviceFlow(const korvel::comm::NameList& virtualDevices, CErrorInfo* error, std::uint32_t* timeout,
                                CSearchManagerAccess& manager, CVirtualOpenDialogRunner& runner);
// The drive and PLC flows: the sub device opened behind `gatewayHandle` with its "NodeId" written.
std::uint32_t RunOpenSubDeviceFlow(bool plc, std::uint32_t gatewayHandle, CErrorInfo* error,
                                   CSearchManagerAccess& manager, const CStdStr<WCHAR>& virtualDevice,
                                   const korvel::comm::NameList& names, CVirtualOpenDialogRunner& runner);
