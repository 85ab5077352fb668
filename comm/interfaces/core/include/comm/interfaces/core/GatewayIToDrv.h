#pragma once
// The base of every gateway from an interface-layer port to one driver handle (CAN cards, RS232, FTDI
// D2XX, HID, UDP sockets, TwinCAT ADS, the named pipe of the simulator). A port owns exactly one such
// gateway and forwards its port operations to it; the interface commands of the port's kind are executed
// here, each under the gateway's re-entrant lock. The base keeps what every port has (driver name,
// interface names, port names, bit rates, default and current settings, the port mode) and the data
// trace, a text log of every transfer and every change of port settings.
//
// Every operation answers true or false; failures write the error code, with this gateway's producer,
// into the caller's CErrorInfo when one is given. Wide-string arguments are passed by value.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/Gateway.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "platform/system/clock.h"

class CCommandRoot;
class CDeviceInfoHandlingBase;

class CGatewayIToDrv : public CGateway {
 public:
  CGatewayIToDrv();
  // Closes the trace file.
  ~CGatewayIToDrv() override;

  // A new gateway of the same class (CGatewayOf); the base makes none (null).
  CGatewayIToDrv* Clone() override { return nullptr; }
  // False without a command or for a command of another layer than 1 (the command untouched); target,
  // argument and transaction handle are not used (ports pass no target). The base implements no command.
  // The concrete gateways dispatch on the command id (RunCommand); an id they do not implement gives false
  // with the command untouched.
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override;
  // A fresh error handling with no producer; the concrete gateways install their producer (layer 1).
  bool InitErrorHandling() override;
  virtual bool SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption);
  // The base keeps nothing; the concrete gateways keep the handling only when it is of their kind (else
  // null). True either way.
  virtual bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling);
  virtual bool SetBaudrateSelection(korvel::comm::BaudrateList baudRates);
  // Stores both as defaults and makes them the current pair.
  virtual bool InitPortSettings(DWORD baudRate, DWORD timeout);
  virtual bool UpdatePortNames();                                            // base: false
  virtual bool UpdatePortNamesWithPorts(korvel::comm::PortList* openPorts);  // base: false
  virtual bool AddAdsPort(CStdStr<WCHAR> text);                              // base: false
  virtual bool RemoveAdsPort(CStdStr<WCHAR> portName);                       // base: false
  virtual bool OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error);        // base: true
  virtual bool CloseInterface(CErrorInfo* error);                            // base: true
  virtual bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error);         // base: false
  // ClosePort, then OpenPort with the name; either failing gives 0x10000001 (replacing the step's error).
  virtual bool ReopenPort(CStdStr<WCHAR> portName, CErrorInfo* error);
  virtual bool ClosePort(CErrorInfo* error);  // base: false
  virtual bool ResetPort(CErrorInfo* error);  // base: false
  // Copies the defaults into the outputs given; the word is not used.
  virtual bool GetDefaultPortSettings(DWORD* baudRate, DWORD* timeout, WORD* unused = nullptr);
  virtual bool GetDriverInfo(CStdStr<WCHAR>* driverName, CStdStr<WCHAR>* driverOption);
  // True when the name equals one of the port names exactly (letter case counts).
  virtual bool IsPortNameValid(CStdStr<WCHAR> portName);
  // Stores the defaults without applying them; the word is not used.
  virtual bool SetDefaultPortSettings(DWORD baudRate, DWORD timeout, WORD unused = 0);
  // Null output: 0x10000002, false; else the output becomes a copy of the port names.
  virtual bool GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error);
  // Null output: 0x10000002, false; else the output becomes a copy of the bit rates.
  virtual bool GetBaudrateSelection(korvel::comm::BaudrateList* baudRates, CErrorInfo* error);
  // A gateway without modes: 0x10000001, false.
  virtual bool GetPortModeSelection(korvel::comm::NameList* modes, CErrorInfo* error);
  virtual bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error);  // base: false
  // The common form: the current pair into the outputs given, true. (The base itself answers false.)
  virtual bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error);
  virtual bool SetPortMode(WORD mode, CErrorInfo* error);   // base: false
  virtual bool GetPortMode(WORD* mode, CErrorInfo* error);  // base: false
  virtual bool SetInterfaceName(CStdStr<WCHAR> name);
  virtual bool SetOwnerInterfaceName(CStdStr<WCHAR> name);
  virtual bool UpdateDeviceList(void* argument);  // base: false
  // Opens (creates or truncates) the trace file and enables the trace. False with no error when the
  // trace is enabled already; 0x10000001, trace off, when the file cannot be opened.
  virtual bool StartDataTrace(CStdStr<WCHAR> fileName, CErrorInfo* error);
  // Closes the file and disables the trace; false, changing nothing, when no file is open.
  virtual bool StopDataTrace(CErrorInfo* error);

  // The clock of the driver's waits and time-outs and of the trace's times (not owned; null puts the
  // real clock back). Gateways whose handle waits hand it on; a clone takes it over.
  virtual void SetClock(korvel::system::Clock* clock);
  korvel::system::Clock& GetClock() const { return *m_pClock; }

  // Appends `name` unless an equal name is listed already.
  bool AddPortName(const CStdStr<WCHAR>& name);
  void ClearPortNames() { m_PortNames.clear(); }
  // Closes the trace file and leaves the trace enabled (the USB gateways, when they close their port).
  void CloseTraceFile();

  // Trace lines; nothing happens while the trace is disabled. A data line needs both the buffer and the
  // count pointer. A write dumps `requested` bytes, a read the `*done` bytes transferred. `detail`, when
  // given, is put in parentheses behind "Succeeded"/"Failed".
  void TraceWriteData(bool result, const BYTE* buffer, DWORD requested, const DWORD* done,
                      const WCHAR* detail = nullptr);
  void TraceReadData(bool result, const BYTE* buffer, DWORD requested, const DWORD* done,
                     const WCHAR* detail = nullptr);
  void TracePortSettings(DWORD baudRate, DWORD timeout);

  const CStdStr<WCHAR>& GetOwnerInterfaceName() const { return m_sOwnerInterfaceName; }
  const CStdStr<WCHAR>& GetInterfaceName() const { return m_sInterfaceName; }
  const korvel::comm::NameList& GetPortNames() const { return m_PortNames; }
  const CStdStr<WCHAR>& GetDriverName() const { return m_sDriverName; }
  const CStdStr<WCHAR>& GetDriverOption() const { return m_sDriverOption; }
  const CStdStr<WCHAR>& GetOpenedPortName() const { return m_sOpenedPortName; }
  DWORD GetCurrentBaudrate() const { return m_dCurrentBaudrate; }
  DWORD GetCurrentTimeout() const { return m_dCurrentTimeout; }
  bool IsTraceEnabled() const { return m_bTraceEnabled; }
  bool IsTraceFileOpen() const { return m_bTraceFileOpen; }

 protected:
  // A clone takes over layer codes, the settings set's contents, owner interface name, interface name, bit
  // rates, default and current settings, port mode, driver name and option. Port names, the opened port
  // name, the trace and the device-information handling stay its own.
  void CloneInto(CGateway& copy) const override;
  // The layer's frame of one command: the layer test, then the handler of the command's id in `rows`
  // (each takes the command); false, the command untouched, when either fails.
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void* target, void*, std::int32_t) {
    return AcceptsCommand(command, target) && korvel::comm::DispatchCommand(rows, self, command);
  }
  // Installs the producer (layer 1, `className`) replacing any earlier one; true.
  bool InitProducer(const WCHAR* className);
  // Writes `code` with this gateway's producer into `error` (when given and the gateway has its error
  // handling). Returns false for the caller's return.
  bool WriteError(CErrorInfo* error, std::uint32_t code) const;
  // The layer test of ExecuteCommand: true when the command may be dispatched.
  bool AcceptsCommand(const CCommandRoot* command, const void* target) const;

  // The common form of GetPortSettings: the current pair into the outputs given; true.
  bool GetCurrentPortSettings(DWORD* baudRate, DWORD* timeout) const;
  // A buffer for `count` bytes (zero-filled when asked); null for 0 bytes or when that much memory cannot
  // be had, so a command asking for an absurd count fails like one with nothing to transfer.
  static std::unique_ptr<BYTE[]> AllocateTransferBuffer(DWORD count, bool zeroFill);

  // One transfer of a byte command: (buffer, length, transferred count out, error) -> result.
  using Transfer = std::function<bool(BYTE* buffer, DWORD length, DWORD* count, CErrorInfo* error)>;
  // The handler of a write command: gateway lock (false, command untouched, when it cannot be taken);
  // parameter 0 "data" into a buffer of its length; the transfer; status; return parameter 0 = the count
  // written (at most 4 bytes); unlock.
  bool ExecuteWriteCommand(CCommandRoot* command, const Transfer& transfer);
  // The handler of a read command: gateway lock; parameter 0 = count wanted (at most 4 bytes, little
  // endian); a buffer of that many bytes (none for 0); the transfer; status; return parameter 0 "data" =
  // the bytes read; unlock. A count beyond kMaxValueLength fails with the bad-parameter code, unread.
  bool ExecuteReadCommand(CCommandRoot* command, const Transfer& transfer);

  CStdStr<WCHAR> m_sOwnerInterfaceName;
  CStdStr<WCHAR> m_sInterfaceName;
  korvel::comm::NameList m_PortNames;
  korvel::comm::BaudrateList m_Baudrates;
  DWORD m_dDefaultBaudrate = 0;
  DWORD m_dDefaultTimeout = 0;
  DWORD m_dCurrentBaudrate = 0;
  DWORD m_dCurrentTimeout = 0;
  CStdStr<WCHAR> m_sDriverName;
  CStdStr<WCHAR> m_sDriverOption;
  CStdStr<WCHAR> m_sOpenedPortName;
  DWORD m_dPortMode = 0;

 private:
  // The buffer of a byte command's transfer, at least `count` bytes, kept from one transfer to the next
  // (used under the gateway lock); null for 0 bytes or when that much memory cannot be had.
  BYTE* TransferBuffer(DWORD count);

  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
  // "Line %.8X: Thread %i Time: %.8ums, %.8ums; "; advances the counter and times.
  CStdStr<char> TraceLineHeader();
  void TraceData(const char* operation, bool result, const BYTE* bytes, DWORD dumpCount, DWORD requested, DWORD done,
                 const WCHAR* detail);
  void StoreTraceLine(const CStdStr<char>& line);

  CStdStr<WCHAR> m_sTraceFileName;
  std::ofstream m_TraceStream;
  std::vector<BYTE> m_TransferBuffer;
  bool m_bTraceFileOpen = false;
  DWORD m_dTraceLineCounter = 0;
  DWORD m_dTraceStartTick = 0;
  DWORD m_dTracePreviousElapsed = 0;
  bool m_bTraceEnabled = false;
};

namespace korvel::comm {

// What makes a new driver gateway of one kind.
using GatewayFactory = std::unique_ptr<CGatewayIToDrv> (*)();

// A new gateway of the class, as a GatewayFactory.
template <class Gateway>
std::unique_ptr<CGatewayIToDrv> MakeGateway() {
  return std::make_unique<Gateway>();
}

}  // namespace korvel::comm
