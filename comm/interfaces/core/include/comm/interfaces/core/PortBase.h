#pragma once
// The base of the port objects of every interface kind. A port stands for one port of an interface and
// owns the driver gateway that talks to the driver for it; nearly every operation forwards to that
// gateway. The port also owns command objects of its kind, which it never executes: they describe the
// port ("CommandInfo" XML) and carry its journal manager.
//
// Operations answer 1 (or true) on success and 0 on failure and write into the optional CErrorInfo:
// 0x10000001 when the port has no driver gateway (for the operations that say so). The base takes no
// lock: a handle's copies run under the handle's registration lock and the gateway's own lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/interfaces/core/InterfaceTypes.h"

class CCommandRoot;
class CCommand_I;
class CDeviceInfoHandlingBase;
class CGatewayIToDrv;
class CJournalManagerBase;

class CPortBase {
 public:
  CPortBase();
  // Copies interface name, port name and journal manager; clones the driver gateway (or none); a new
  // error handling; no command objects (the kind makes its own).
  CPortBase(const CPortBase& other);
  CPortBase& operator=(const CPortBase&) = delete;
  // Deletes the driver gateway (which closes what it still holds), the command objects and the error
  // handling.
  virtual ~CPortBase();

  // A copy of the port's own kind; the base makes none.
  virtual CPortBase* Clone() { return nullptr; }
  virtual bool IsEqual(CStdStr<WCHAR> portName);
  // Makes the driver gateway for the driver name, or a copy of `interfaceGateway`; base: 0.
  virtual bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* interfaceGateway, CErrorInfo* error);
  virtual bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling);  // base: 1
  virtual bool SetInterfaceName(CStdStr<WCHAR> name);
  virtual bool SetBaudrateSelection(korvel::comm::BaudrateList baudRates);
  virtual bool InitPortSettings(DWORD baudRate, DWORD timeout);
  virtual bool ReopenPort(CErrorInfo* error);
  // On success the name becomes the port's name.
  virtual bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error);
  // On success the driver gateway is deleted, so a second ClosePort fails with 0x10000001.
  virtual bool ClosePort(CErrorInfo* error);
  virtual bool GetDefaultPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error);
  virtual bool ResetPort(CErrorInfo* error);
  virtual bool IsPortNameSupported(CStdStr<WCHAR> portName);
  virtual bool SetDefaultPortSettings(DWORD baudRate, DWORD timeout, CErrorInfo* error);
  virtual bool UpdateDeviceInfo();  // base: 0
  virtual bool RescanDevices(korvel::comm::PortList* openPorts);
  virtual bool GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetBaudrateSelection(korvel::comm::BaudrateList* baudRates, CErrorInfo* error);
  virtual bool GetPortModeSelection(korvel::comm::NameList* modes, CErrorInfo* error);
  virtual bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error);
  virtual bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error);
  virtual bool GetPortMode(WORD* mode, CErrorInfo* error);
  virtual bool SetPortMode(WORD mode, CErrorInfo* error);
  virtual bool SetPortName(CStdStr<WCHAR> name);
  // 0 for a null target.
  virtual bool GetPortName(CStdStr<WCHAR>* name);
  virtual bool GetInterfaceName(CStdStr<WCHAR>* name);
  virtual bool GetDriverInfo(CStdStr<WCHAR>* driverName, CStdStr<WCHAR>* driverOption);
  // Attaches gateway and journal manager to the command, runs its Execute and detaches both again in
  // every case; the result is Execute's. 0 for a null command.
  virtual bool ExecuteCommand(CCommandRoot* command, std::int32_t transactionHandle);
  // The port's "CommandInfo" XML; base: 0.
  virtual bool GetCommands(CStdStr<WCHAR>* text);
  // Stores the journal manager in the port and in each of its command objects.
  virtual bool InitJournalManager(CJournalManagerBase* journal);
  virtual bool InitJournalManager(std::uint32_t handle, CJournalManagerBase* journal);  // stores; 0
  virtual bool ResetJournalManager();
  virtual bool ResetJournalManager(std::uint32_t handle);  // clears; 0
  virtual bool StartDataTrace(CStdStr<WCHAR> fileName, CErrorInfo* error);
  virtual bool StopDataTrace(CErrorInfo* error);
  virtual bool InitErrorHandling();
  virtual bool DeleteErrorHandling();

  // The driver gateway's settings set (0 without a gateway).
  bool SetParameterData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, CErrorInfo* error);
  bool SetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, CErrorInfo* error);
  bool GetParameterData(CStdStr<WCHAR> name, void* buffer, std::uint32_t length, CErrorInfo* error);
  bool GetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR>* text, CErrorInfo* error);

  // The port keeps ownership of what these return.
  CGatewayIToDrv* GetGateway() const { return m_pGateway.get(); }
  CJournalManagerBase* GetJournalManager() const { return m_pJournalManager; }
  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  const CStdStr<WCHAR>& GetPortNameText() const { return m_sPortName; }
  const CStdStr<WCHAR>& GetInterfaceNameText() const { return m_sInterfaceName; }
  const std::vector<std::unique_ptr<CCommand_I>>& GetCommandObjects() const { return m_Commands; }

 protected:
  // Installs the producer (layer 1, `className`) replacing any earlier one; 1.
  bool InitProducer(const WCHAR* className);
  // Writes `code` with the port's producer into `error` when given; returns 0.
  bool WriteError(CErrorInfo* error, std::uint32_t code) const;
  // Deletes the command objects held.
  void DeleteCommands();
  // Replaces the gateway (the old one is deleted).
  void SetGateway(std::unique_ptr<CGatewayIToDrv> gateway);
  // The gateway set-up shared by the port kinds: `gateway` (made by the kind, or the template's clone)
  // is given the handling, the driver name (empty option), the kind name and UpdatePortNames; it becomes
  // the port's gateway only when all four succeed, else it is deleted and the result is 0. On success its
  // settings set is emptied.
  bool AttachNewGateway(std::unique_ptr<CGatewayIToDrv> gateway, CDeviceInfoHandlingBase* handling,
                        const CStdStr<WCHAR>& driverName, const CStdStr<WCHAR>& kindName);
  // Makes the gateway its final set-up: the settings set emptied, then it becomes the port's gateway.
  void InstallGateway(std::unique_ptr<CGatewayIToDrv> gateway);
  // "CommandInfo" with one "CommandGroup" named after the port holding each command object's "Command"
  // element (visible parameters only). False for a null output or when an element cannot be made; then
  // the output stays unchanged, unless `writePartial` is set (it then receives what was made so far).
  bool WriteCommandInfo(CStdStr<WCHAR>* text, bool writePartial) const;

  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  std::unique_ptr<CGatewayIToDrv> m_pGateway;
  CJournalManagerBase* m_pJournalManager = nullptr;  // not owned
  CStdStr<WCHAR> m_sInterfaceName;
  CStdStr<WCHAR> m_sPortName;
  // Command objects of the port's kind, in the order the port describes them.
  std::vector<std::unique_ptr<CCommand_I>> m_Commands;
};
