#include "testing/gateway_harness/SerialV2Terminal.h"

#include <utility>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "testing/support/text/WideText.h"

namespace korvel::testing {

::testing::AssertionResult SerialV2Terminal::Start(V2StreamPeer::Responder responder) {
  if (!pty_.Ok()) return ::testing::AssertionFailure() << "no pseudo-terminal";
  path_ = Wide(pty_.TerminalPath());
  CZubRs232Hndl::AddPortName(path_);
  peer_.SetResponder(std::move(responder));
  peer_.Start(pty_.Master());
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SerialV2Terminal::Open(CDeviceCommandSetManager& manager, const char16_t* device,
                                                  DWORD* handle) {
  if (!manager.DCS_InitDevice(device, u"KORVEL SERIAL V2", u"RS232", nullptr)) {
    return ::testing::AssertionFailure() << "the device does not initialise";
  }
  CErrorInfo error;
  *handle = manager.DCS_OpenDevice(device, u"KORVEL SERIAL V2", u"RS232", path_, &error);
  if (*handle == 0)
    return ::testing::AssertionFailure() << "the device does not open: " << std::hex << error.GetErrorCode();
  return ::testing::AssertionSuccess();
}

void SerialV2Terminal::Close(CDeviceCommandSetManager& manager) {
  manager.DCS_CloseAllDevices(nullptr);
  Stop();
}

void SerialV2Terminal::Stop() {
  peer_.Stop();
  CZubRs232Hndl::RemovePortName(path_);
}

}  // namespace korvel::testing
