#include "testing/gateway_harness/DeviceOnTerminal.h"

#include <utility>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceBase.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "testing/support/text/WideText.h"

namespace korvel::testing {

::testing::AssertionResult DeviceOnTerminal::Open(const char16_t* device, const char16_t* stack,
                                                  std::function<CGateway*()> makeGateway) {
  const CStdStr<WCHAR> name(device);
  korvel::comm::SetDeviceGatewayFactory(
      [name, makeGateway = std::move(makeGateway)](const CStdStr<WCHAR>& asked, const CStdStr<WCHAR>&) -> CGateway* {
        return asked == name ? makeGateway() : nullptr;
      });
  if (!pty_.Ok()) return ::testing::AssertionFailure() << "no pseudo-terminal";
  path_ = Wide(pty_.TerminalPath());
  CZubRs232Hndl::AddPortName(path_);
  if (!manager_.DCS_InitDevice(device, stack, u"RS232", nullptr)) {
    return ::testing::AssertionFailure() << "the device does not initialise";
  }
  CErrorInfo error;
  handle_ = manager_.DCS_OpenDevice(device, stack, u"RS232", path_, &error);
  if (handle_ == 0)
    return ::testing::AssertionFailure() << "the device does not open: " << std::hex << error.GetErrorCode();
  return ::testing::AssertionSuccess();
}

void DeviceOnTerminal::Close() {
  manager_.DCS_CloseAllDevices(nullptr);
  CZubRs232Hndl::RemovePortName(path_);
  korvel::comm::InstallDeviceGateways();
}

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

}  // namespace korvel::testing
