/*
 * Runs a device or a device kind through the real command set managers while a gateway double
 * stands in for its device gateway and a pseudo-terminal for its RS232 port. Both Open methods
 * install the double and the port name first, then initialise, then open, because the later steps
 * go by device name and port path. The gateway factory and the port names are shared beyond one
 * harness object, so Close has to follow a test. The free functions at the end let a double finish
 * a command.
 */
#include "testing/gateway_harness/DeviceOnTerminal.h"

#include <utility>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceBase.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "testing/support/text/WideText.h"

namespace korvel::testing {

namespace {

// Installs `makeGateway` as the device gateway factory of `device` and names the terminal of `pty` as a
// port in `path`.
::testing::AssertionResult InstallDouble(const char16_t* device, std::function<CGateway*()> makeGateway, PtyPair& pty,
                                         CStdStr<WCHAR>& path) {
  const CStdStr<WCHAR> name(device);
  korvel::comm::SetDeviceGatewayFactory(
      [name, makeGateway = std::move(makeGateway)](const CStdStr<WCHAR>& asked, const CStdStr<WCHAR>&) -> CGateway* {
        // The stack name is ignored; a device whose name differs from the installed one gets null
        // instead of the double.
        return asked == name ? makeGateway() : nullptr;
      });
  if (!pty.Ok()) return ::testing::AssertionFailure() << "no pseudo-terminal";
  path = Wide(pty.TerminalPath());
  CZubRs232Hndl::AddPortName(path);
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult DeviceOnTerminal::Open(const char16_t* device, const char16_t* stack,
                                                  std::function<CGateway*()> makeGateway) {
  if (::testing::AssertionResult installed = InstallDouble(device, std::move(makeGateway), pty_, path_); !installed)
    return installed;
  if (!manager_.DCS_InitDevice(device, stack, u"RS232", nullptr)) {
    return ::testing::AssertionFailure() << "the device does not initialise";
  }
  CErrorInfo error;
  handle_ = manager_.DCS_OpenDevice(device, stack, u"RS232", path_, &error);
  // Handle 0 marks a failed open, and the code in `error` then goes into the message in
  // hexadecimal.
  if (handle_ == 0)
    return ::testing::AssertionFailure() << "the device does not open: " << std::hex << error.GetErrorCode();
  return ::testing::AssertionSuccess();
}

void DeviceOnTerminal::Close() {
  // Devices close while their port name and the double's factory are still in place; both are
  // withdrawn afterwards.
  manager_.DCS_CloseAllDevices(nullptr);
  CZubRs232Hndl::RemovePortName(path_);
  korvel::comm::InstallDeviceGateways();
}

::testing::AssertionResult KindOnDoubleTerminal::Open(const char16_t* kind, const char16_t* device,
                                                      const char16_t* stack, std::function<CGateway*()> makeGateway) {
  if (::testing::AssertionResult installed = InstallDouble(device, std::move(makeGateway), pty_, path_); !installed)
    return installed;
  CErrorInfo error;
  if (!manager_.InitVirtualDevice(kind, device, stack, u"RS232", &error))
    return ::testing::AssertionFailure() << "the kind does not initialise: " << std::hex << error.GetErrorCode();
  handle_ = manager_.OpenDevice(kind, device, stack, u"RS232", path_, &error);
  if (handle_ == 0)
    return ::testing::AssertionFailure() << "the kind does not open: " << std::hex << error.GetErrorCode();
  return ::testing::AssertionSuccess();
}

void KindOnDoubleTerminal::Close() {
  manager_.CloseAllDevices(nullptr);
  CZubRs232Hndl::RemovePortName(path_);
  korvel::comm::InstallDeviceGateways();
}

// Sets the status and also returns it, so a double can end its command handler with `return
// Succeed(command)`.
bool Succeed(CCommandRoot& command) {
  command.SetStatus(true, nullptr);
  return true;
}

bool Refuse(CCommandRoot& command, std::uint32_t code) {
  CErrorInfo error;
  error.SetErrorCode(code);
  command.SetStatus(false, &error);
  return false;
}

// Return value 1 is the control byte: bit 7 for more segments, the toggle bit copied from
// parameter 1, and the piece's size. With 59 bytes, more to come and the toggle set it is 0x80 |
// 0x40 | 0x3B = 0xFB. A piece must stay within 63 bytes, or its size spills into the toggle bit.
bool AnswerSegmentRead(CCommandRoot& command, const std::vector<BYTE>& piece, bool more) {
  using namespace korvel::comm;
  const BYTE toggle = static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(command, 1)) & 0x40);
  SetReturnNumber(command, 1, (more ? 0x80 : 0) | toggle | static_cast<BYTE>(piece.size()));
  SetReturnBytes(command, 2, piece);
  return Succeed(command);
}

}  // namespace korvel::testing
