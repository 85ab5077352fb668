#pragma once
// The USB gateways to HID devices: CGatewayUSBToHidDrv for the maker's HID controllers, whose byte stream
// travels in reports (an output report carries up to L - 1 bytes behind report id 0, zero-padded; every
// byte of an input report after the id is data), and CGatewayUSBToMcpDrv for devices behind the USB-to-SPI
// bridge, whose byte stream travels as SPI transactions of the bridge and which also runs the twelve
// bridge commands 0x23001 to 0x2300C. Both offer 1000000 (carried, not used) and wait at most 500 ms for
// a report transfer.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/framework/core/GatewayOf.h"
#include "comm/interfaces/manager/HidDriver.h"
#include "comm/interfaces/manager/McpBridge.h"
#include "comm/interfaces/manager/UsbGatewayBase.h"

namespace korvel::comm {

// Ids of the bridge commands (no catalogue definition; the caller defines their parameters by position).
enum : std::uint32_t {
  kCmdMcpSendPassword = 0x23001,
  kCmdMcpWritePowerUpSettings = 0x23002,
  kCmdMcpReadPowerUpSettings = 0x23003,
  kCmdMcpSetSpiSettings = 0x23004,
  kCmdMcpGetSpiSettings = 0x23005,
  kCmdMcpSetChipSettings = 0x23006,
  kCmdMcpGetChipSettings = 0x23007,
  kCmdMcpSetPinDirections = 0x23008,
  kCmdMcpGetPinDirections = 0x23009,
  kCmdMcpSetPinValues = 0x2300A,
  kCmdMcpGetPinValues = 0x2300B,
  kCmdMcpTransferSpi = 0x2300C,
};

// What the two HID gateways share: the driver, opening and closing a device of the gateway's record class,
// applying settings (which flushes the input queue) and the port names.
class CHidGatewayBase : public CUsbGatewayBase {
 public:
  ~CHidGatewayBase() override;
  bool UpdatePortNames() override;
  bool UpdatePortNamesWithPorts(PortList* openPorts) override;
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  bool ClosePort(CErrorInfo* error) override;
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  // The driver completes its transfers on the gateway's clock.
  void SetClock(korvel::system::Clock* clock) override;

  IHidDriver* GetDriver() const { return m_pDriver.get(); }

 protected:
  CHidGatewayBase(bool bridge, const WCHAR* recordClass);
  bool IsReady() const { return m_pDriver && m_pDriver->IsLibraryAvailable() && m_pDriver->IsOpen(); }
  // The body of SetPortSettings; OpenPort runs it with the lock held already.
  bool ConfigurePort(bool changedOnly, DWORD baudRate, DWORD timeout, CErrorInfo* error);
  bool Rescan(PortList* openPorts);
  // A new empty record of the gateway's class (the template of its port names).
  std::unique_ptr<CUsbDeviceInfo> MakeTemplate() const { return CreateUsbRecord(m_sRecordClass); }
  // Registers `ids` when given, else each default; all must succeed.
  bool RegisterIds(const CStdStr<WCHAR>& driverName, const CStdStr<WCHAR>& ids,
                   std::initializer_list<const WCHAR*> defaults);

  std::unique_ptr<IHidDriver> m_pDriver;
  CStdStr<WCHAR> m_sRecordClass;
};

}  // namespace korvel::comm

class CGatewayUSBToHidDrv : public CGatewayOf<CGatewayUSBToHidDrv, korvel::comm::CHidGatewayBase> {
 public:
  // Run under the USB lock: 0x20001 and 0x20002.
  KORVEL_GATEWAY_TABLE(u"GatewayHIDToHidDrv",
                       korvel::comm::DispatchRow<std::uint32_t, bool (*)(CGatewayUSBToHidDrv&, CCommandRoot*)>);

  CGatewayUSBToHidDrv();
  // Stores both, then registers the option's ids, or the maker's HID controller.
  bool SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption) override;
  // Empties the input buffer and flushes the device's input queue.
  bool ResetPort(CErrorInfo* error) override;
  // Stores the handling without a check.
  bool SetUsbDeviceInfoHandling(CUsbDeviceInfoHandling* handling);

  // The byte stream in reports.
  bool HidWrite(const BYTE* bytes, DWORD count, DWORD* written, CErrorInfo* error);
  bool HidRead(BYTE* destination, DWORD count, DWORD* read, CErrorInfo* error);
  // Bytes received and not yet handed out.
  DWORD GetBufferedCount() const { return static_cast<DWORD>(m_Input.size() - m_dReadIndex); }

 private:
  bool WriteReport(const BYTE* bytes, DWORD count, DWORD* written, CErrorInfo* error);
  bool FillInputBuffer(DWORD count, CErrorInfo* error);
  bool TakeFromInputBuffer(BYTE* destination, DWORD* read, DWORD count);
  void ResetInputBuffer();

  // Bytes of received reports; what was handed out is dropped before new bytes are appended, so the
  // buffer holds only unread bytes and never grows past what a read asked for plus one report.
  std::vector<BYTE> m_Input;
  std::size_t m_dReadIndex = 0;
};

class CGatewayUSBToMcpDrv : public CGatewayOf<CGatewayUSBToMcpDrv, korvel::comm::CHidGatewayBase> {
 public:
  // Run under the USB lock: 0x20001, 0x20002 and the bridge commands.
  KORVEL_GATEWAY_TABLE(u"GatewayMCPToHidDrv",
                       korvel::comm::DispatchRow<std::uint32_t, bool (*)(CGatewayUSBToMcpDrv&, CCommandRoot*)>);

  CGatewayUSBToMcpDrv();
  // Stores both, registers the option's ids or the three defaults, and asks for the serial-number flags.
  bool SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption) override;
  // Cancels the bridge's SPI transfer and flushes; the result of the cancel.
  bool ResetPort(CErrorInfo* error) override;

  korvel::comm::CMcpBridge& GetBridge() { return m_Bridge; }

 private:
  bool SetCommand(CCommandRoot* command, BYTE code, DWORD limit);
  bool GetCommand(CCommandRoot* command, BYTE code, DWORD returned);
  bool WritePowerUpSettings(CCommandRoot* command);
  bool ReadPowerUpSettings(CCommandRoot* command);
  bool TransferSpi(CCommandRoot* command);

  korvel::comm::CMcpBridge m_Bridge;
};
