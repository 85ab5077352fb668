#include "FakeCanBus.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "fake_can_export.h"
#include "testing/fake_can/FakeCanControlApi.h"
#include "testing/wire_capture/WireCapture.h"

namespace korvel::testing::fakecan {

Bus& Bus::Instance() {
  static Bus bus;
  return bus;
}

Bus::Bus() : m_node(std::make_unique<CFakeCanOpenNode>()) {}

bool Bus::Enter() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_calls;
  if (m_failAt > 0 && --m_failAt == 0) return false;
  return true;
}

void Bus::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_node = std::make_unique<CFakeCanOpenNode>();
  m_received.clear();
  m_sent.clear();
  m_scripted.clear();
  m_options.clear();
  m_channelBitRate = 0;
  m_running = false;
  m_calls = 0;
  m_failAt = 0;
}

long Bus::Option(const std::string& name, long fallback) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_options.find(name);
  return found == m_options.end() ? fallback : found->second;
}

void Bus::SetOption(const std::string& name, long value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_options[name] = value;
}

void Bus::SetChannelBitRate(std::uint32_t rate) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_channelBitRate = rate;
}

std::uint32_t Bus::ChannelBitRate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_channelBitRate;
}

void Bus::SetRunning(bool running) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_running = running;
}

void Bus::Transmit(const CanFrame& frame) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sent.push_back(frame);
  {
    std::uint8_t image[14] = {static_cast<std::uint8_t>(frame.id),          static_cast<std::uint8_t>(frame.id >> 8),
                              static_cast<std::uint8_t>(frame.id >> 16),    static_cast<std::uint8_t>(frame.id >> 24),
                              static_cast<std::uint8_t>(frame.rtr ? 1 : 0), frame.dlc};
    std::copy(frame.data, frame.data + 8, image + 6);
    korvel::testing::CaptureWire("can", image);
  }
  const auto rate = m_options.find("nodeBitRate");
  const long nodeRate = rate == m_options.end() ? 0 : rate->second;
  if (!m_running || (nodeRate != 0 && static_cast<std::uint32_t>(nodeRate) != m_channelBitRate)) return;
  // Scripted frames first; option "nodeSilent" (not 0) keeps the node from hearing the bus.
  std::vector<CanFrame> answers = std::move(m_scripted);
  m_scripted.clear();
  const auto silent = m_options.find("nodeSilent");
  // Option "refuseDownloads" (an SDO abort code, not 0): the node answers every initiate download with
  // that abort, as a device answers a write it refuses.
  const auto refuse = m_options.find("refuseDownloads");
  const bool download = (frame.id & 0x780) == kSdoRequestBase && frame.dlc == 8 && (frame.data[0] >> 5) == 1;
  if (refuse != m_options.end() && refuse->second != 0 && download) {
    CanFrame abort;
    abort.id = kSdoResponseBase + (frame.id & 0x7F);
    abort.dlc = 8;
    abort.data[0] = 0x80;
    std::copy(frame.data + 1, frame.data + 4, abort.data + 1);
    for (int i = 0; i < 4; ++i) abort.data[4 + i] = static_cast<std::uint8_t>(refuse->second >> (8 * i));
    answers.push_back(abort);
  } else if (silent == m_options.end() || silent->second == 0) {
    m_node->Receive(frame, answers);
  }
  for (const CanFrame& answer : answers) m_received.push_back(answer);
  if (!answers.empty()) m_arrived.notify_all();
}

void Bus::Inject(const CanFrame& frame) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.push_back(frame);
  m_arrived.notify_all();
}

void Bus::AddAnswer(const CanFrame& frame) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_scripted.push_back(frame);
}

bool Bus::Receive(CanFrame& frame, std::uint32_t waitMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto wait = std::chrono::milliseconds(std::min(waitMs, kWaitCapMs));
  if (!m_arrived.wait_for(lock, wait, [this] { return !m_received.empty(); })) return false;
  frame = m_received.front();
  m_received.pop_front();
  return true;
}

std::size_t Bus::Pending() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received.size();
}

bool Bus::WaitForFrame(std::uint32_t waitMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto wait = std::chrono::milliseconds(std::min(waitMs, kWaitCapMs));
  return m_arrived.wait_for(lock, wait, [this] { return !m_received.empty(); });
}

// The fake's own copy of the controller timing: a handle with a wrong table runs its channel at a rate
// that the node does not hear.
std::uint32_t Bus::RateOfBitTiming(std::uint8_t btr0, std::uint8_t btr1) {
  struct Timing {
    std::uint8_t btr0, btr1;
    std::uint32_t rate;
  };
  static constexpr Timing kTimings[] = {{0x31, 0x1C, 10000},  {0x18, 0x1C, 20000},  {0x09, 0x1C, 50000},
                                        {0x04, 0x1C, 100000}, {0x03, 0x1C, 125000}, {0x01, 0x1C, 250000},
                                        {0x00, 0x1C, 500000}, {0x00, 0x16, 800000}, {0x00, 0x14, 1000000}};
  for (const Timing& timing : kTimings) {
    if (timing.btr0 == btr0 && timing.btr1 == btr1) return timing.rate;
  }
  return 0;
}

void Bus::CountOption(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_options[name];
}

void Bus::Flush() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.clear();
}

int Bus::CallCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

void Bus::FailCall(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failAt = n;
}

int Bus::SentCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_sent.size());
}

bool Bus::GetSent(int index, CanFrame& frame) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index < 0 || index >= static_cast<int>(m_sent.size())) return false;
  frame = m_sent[static_cast<std::size_t>(index)];
  return true;
}

}  // namespace korvel::testing::fakecan

// The control interface of the provider.
#define FAKECAN_EXPORT extern "C" FAKE_CAN_API
using korvel::testing::CanFrame;
using korvel::testing::fakecan::Bus;

FAKECAN_EXPORT void FakeCan_Reset() { Bus::Instance().Reset(); }
FAKECAN_EXPORT void FakeCan_SetOption(const char* name, long value) { Bus::Instance().SetOption(name, value); }
FAKECAN_EXPORT long FakeCan_GetOption(const char* name, long fallback) {
  return Bus::Instance().Option(name, fallback);
}
FAKECAN_EXPORT void FakeCan_FailCall(int n) { Bus::Instance().FailCall(n); }
FAKECAN_EXPORT int FakeCan_CallCount() { return Bus::Instance().CallCount(); }
FAKECAN_EXPORT int FakeCan_SentCount() { return Bus::Instance().SentCount(); }
FAKECAN_EXPORT int FakeCan_GetSent(int index, CanFrame* frame) {
  return frame != nullptr && Bus::Instance().GetSent(index, *frame) ? 1 : 0;
}
FAKECAN_EXPORT void FakeCan_Inject(const CanFrame* frame) {
  if (frame != nullptr) Bus::Instance().Inject(*frame);
}
FAKECAN_EXPORT void FakeCan_AddAnswer(const CanFrame* frame) {
  if (frame != nullptr) Bus::Instance().AddAnswer(*frame);
}
FAKECAN_EXPORT void FakeCan_SetObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data,
                                      std::uint32_t length) {
  std::lock_guard<std::mutex> lock(Bus::Instance().Mutex());
  Bus::Instance().Node().SetObject(index, subIndex, std::vector<std::uint8_t>(data, data + length));
}
FAKECAN_EXPORT int FakeCan_GetObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* data,
                                     std::uint32_t capacity, std::uint32_t* length) {
  std::vector<std::uint8_t> value;
  {
    std::lock_guard<std::mutex> lock(Bus::Instance().Mutex());
    if (!Bus::Instance().Node().GetObject(index, subIndex, value)) return 0;
  }
  const std::uint32_t count = std::min<std::uint32_t>(capacity, static_cast<std::uint32_t>(value.size()));
  if (data != nullptr && count > 0) std::memcpy(data, value.data(), count);
  if (length != nullptr) *length = static_cast<std::uint32_t>(value.size());
  return 1;
}
FAKECAN_EXPORT std::uint8_t FakeCan_NmtState() {
  std::lock_guard<std::mutex> lock(Bus::Instance().Mutex());
  return Bus::Instance().Node().NmtState();
}
FAKECAN_EXPORT std::uint32_t FakeCan_ChannelBitRate() { return Bus::Instance().ChannelBitRate(); }

static_assert(std::is_same_v<decltype(FakeCan_Reset), FakeCan_Reset_Fn> &&
              std::is_same_v<decltype(FakeCan_SetOption), FakeCan_SetOption_Fn> &&
              std::is_same_v<decltype(FakeCan_GetOption), FakeCan_GetOption_Fn> &&
              std::is_same_v<decltype(FakeCan_FailCall), FakeCan_FailCall_Fn> &&
              std::is_same_v<decltype(FakeCan_CallCount), FakeCan_CallCount_Fn> &&
              std::is_same_v<decltype(FakeCan_SentCount), FakeCan_SentCount_Fn> &&
              std::is_same_v<decltype(FakeCan_GetSent), FakeCan_GetSent_Fn> &&
              std::is_same_v<decltype(FakeCan_Inject), FakeCan_Inject_Fn> &&
              std::is_same_v<decltype(FakeCan_AddAnswer), FakeCan_AddAnswer_Fn> &&
              std::is_same_v<decltype(FakeCan_SetObject), FakeCan_SetObject_Fn> &&
              std::is_same_v<decltype(FakeCan_GetObject), FakeCan_GetObject_Fn> &&
              std::is_same_v<decltype(FakeCan_NmtState), FakeCan_NmtState_Fn> &&
              std::is_same_v<decltype(FakeCan_ChannelBitRate), FakeCan_ChannelBitRate_Fn>);
