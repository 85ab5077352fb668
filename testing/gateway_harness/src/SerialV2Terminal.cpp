/*
 * Connects a serial V2 device to a scripted peer over a pseudo-terminal and picks object accesses
 * out of the requests the peer collected. Start must come before Open, since it registers the port
 * name that Open passes on and sets the peer answering. The two functions at the end read a
 * request journal from a given position, so a test can leave out the traffic before its own step.
 */
#include "testing/gateway_harness/SerialV2Terminal.h"

#include <algorithm>
#include <utility>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "testing/support/text/WideText.h"

namespace korvel::testing {

::testing::AssertionResult SerialV2Terminal::Start(V2StreamPeer::Responder responder) {
  if (!pty_.Ok()) return ::testing::AssertionFailure() << "no pseudo-terminal";
  path_ = Wide(pty_.TerminalPath());
  CZubRs232Hndl::AddPortName(path_);
  // The responder is in place before the peer starts, so the first request already finds it.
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
  // The peer is stopped after the devices close, so requests sent while closing can still be
  // answered.
  manager.DCS_CloseAllDevices(nullptr);
  Stop();
}

void SerialV2Terminal::Stop() {
  peer_.Stop();
  CZubRs232Hndl::RemovePortName(path_);
}

std::vector<std::tuple<int, int, int>> ObjectRequests(const std::vector<V2Message>& requests, std::size_t from,
                                                      std::initializer_list<BYTE> opCodes, std::size_t indexAt) {
  std::vector<std::tuple<int, int, int>> journal;
  for (std::size_t i = from; i < requests.size(); ++i) {
    const Bytes& d = requests[i].data;
    const BYTE op = requests[i].opCode;
    // An entry needs three bytes from `indexAt`: the index, low byte first, and the sub-index.
    // Bytes 0x40 0x60 0x00 give 0x6040 and 0; shorter requests are passed over.
    if (std::find(opCodes.begin(), opCodes.end(), op) != opCodes.end() && d.size() >= indexAt + 3)
      journal.emplace_back(op, d[indexAt] | (d[indexAt + 1] << 8), d[indexAt + 2]);
  }
  return journal;
}

std::vector<WORD> WordWrites(const std::vector<V2Message>& requests, std::size_t from, BYTE opCode, std::size_t indexAt,
                             WORD index) {
  std::vector<WORD> values;
  for (std::size_t i = from; i < requests.size(); ++i) {
    const Bytes& d = requests[i].data;
    // The value sits at bytes 4 and 5, hence the minimum of 6 bytes. That length also covers the
    // index bytes as long as `indexAt` is at most 4. The sub-index is not compared, so writes to
    // any sub-index of the object count.
    if (requests[i].opCode == opCode && d.size() >= 6 && d[indexAt] == BYTE(index) &&
        d[indexAt + 1] == BYTE(index >> 8))
      values.push_back(static_cast<WORD>(d[4] | (d[5] << 8)));
  }
  return values;
}

}  // namespace korvel::testing
