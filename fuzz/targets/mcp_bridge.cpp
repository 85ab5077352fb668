// The answers of the USB-to-SPI bridge: every input report the bridge protocol reads comes from the input,
// under commands, SPI transfers and the port's byte stream with report lengths the device declares.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/interfaces/manager/McpBridge.h"

namespace {

// Plays the HID device under the bridge: it is open from the start, and its report lengths, write
// counts and answers are drawn from the fuzz input.
class CFuzzedBridge : public korvel::comm::IHidReportDevice {
 public:
  explicit CFuzzedBridge(FuzzedDataProvider& input) : m_Input(input) {
    // Drawn once, so the lengths stay fixed for the whole run; the range takes in 0 as well as
    // lengths below and above the default of 65.
    m_inLength = m_Input.ConsumeIntegralInRange<DWORD>(0, 80);
    m_outLength = m_Input.ConsumeIntegralInRange<DWORD>(0, 80);
  }
  bool IsLibraryAvailable() const override { return true; }
  bool IsOpen() const override { return true; }
  DWORD GetOutputReportLength() const override { return m_outLength; }
  DWORD GetInputReportLength() const override { return m_inLength; }
  bool WriteReport(const BYTE* report, DWORD length, DWORD* written, DWORD) override {
    // Every byte the bridge hands over must be readable.
    volatile BYTE sum = 0;
    // The volatile sum keeps the compiler from dropping these reads, so a length larger than the
    // caller's buffer shows up under a memory checker.
    for (DWORD i = 0; i < length; ++i) sum = static_cast<BYTE>(sum + report[i]);
    *written = m_Input.ConsumeBool() ? length : m_Input.ConsumeIntegralInRange<DWORD>(0, length);
    // Success is returned even for a short count: a 65-byte report may come back with 10 written.
    // Once the input is used up the count is 0.
    return true;
  }
  bool ReadReport(BYTE* report, DWORD length, DWORD* received, DWORD) override {
    // Fails when the input runs out, so that a caller polling for an answer is not fed empty
    // successes without end.
    if (m_Input.remaining_bytes() == 0) return false;
    // The drawn size is capped by length, which keeps the copy inside report; ConsumeBytes returns
    // fewer bytes if fewer remain.
    const std::vector<BYTE> answer = m_Input.ConsumeBytes<BYTE>(m_Input.ConsumeIntegralInRange<DWORD>(0, length));
    std::copy(answer.begin(), answer.end(), report);
    *received = static_cast<DWORD>(answer.size());
    return true;
  }
  bool FlushQueue() override { return true; }

 private:
  // Shared with the entry function, so step choices and device answers use up one stream; the
  // provider must outlive this object.
  FuzzedDataProvider& m_Input;
  DWORD m_inLength = 65;
  DWORD m_outLength = 65;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  CFuzzedBridge device(input);
  korvel::comm::CMcpBridge bridge(device, [] { return DWORD{5}; });
  CErrorInfo error;
  // One bridge serves all the steps, so state left by one call, such as a transaction size, meets
  // the next.
  for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
    // Buffers of exactly the size given, so that a write past them is seen.
    const DWORD count = input.ConsumeIntegralInRange<DWORD>(0, 300);
    std::vector<BYTE> buffer(count, 0x5A);
    std::vector<BYTE> other(input.ConsumeIntegralInRange<DWORD>(0, 300), 0);
    DWORD done = 0;
    DWORD otherDone = 0;
    switch (input.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: (void)bridge.McpWrite(buffer.data(), count, &done); break;
      case 1: (void)bridge.McpRead(buffer.data(), count, &done); break;
      case 2:
        (void)bridge.McpTransfer(buffer.data(), count, &done, other.data(), static_cast<DWORD>(other.size()),
                                 &otherDone);
        break;
      case 3: {
        std::vector<BYTE> payload(korvel::comm::kMcpPayloadSize);
        (void)bridge.McpGetCommand(&error, input.ConsumeIntegral<BYTE>(), input.ConsumeIntegral<BYTE>(),
                                   payload.data());
        break;
      }
      case 4: (void)bridge.McpSetTransactionSize(input.ConsumeIntegral<DWORD>()); break;
      case 5: {
        BYTE engine = 0;
        // Both lengths are capped at one payload: a count of 300 becomes kMcpPayloadSize, while a
        // smaller one still matches its buffer exactly.
        const DWORD send = std::min<DWORD>(count, korvel::comm::kMcpPayloadSize);
        const DWORD receive = std::min<DWORD>(static_cast<DWORD>(other.size()), korvel::comm::kMcpPayloadSize);
        (void)bridge.McpSpiStep(buffer.data(), send, other.data(), receive, &done, &otherDone, &engine, &error);
        break;
      }
      default: {
        // Both blocks have the full command size; only the request's first byte varies, the rest
        // stays zero.
        std::vector<BYTE> request(korvel::comm::kMcpCommandSize, 0);
        std::vector<BYTE> answer(korvel::comm::kMcpCommandSize, 0);
        request[0] = input.ConsumeIntegral<BYTE>();
        (void)bridge.McpExchange(request.data(), answer.data(), &done, &otherDone, &error);
        break;
      }
    }
  }
  return 0;
}
