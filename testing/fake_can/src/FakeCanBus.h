#pragma once
// The bus inside one fake CAN provider (private to the providers). One process-wide instance per
// provider library; every vendor function of the provider begins with Enter(), which counts the call
// and tells whether the fault countdown makes it fail.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/fake_can/CanOpenNode.h"

namespace korvel::testing::fakecan {

class Bus {
 public:
  static Bus& Instance();

  // Counts a vendor call; false when the countdown makes this call fail.
  bool Enter();
  void Reset();

  long Option(const std::string& name, long fallback);
  void SetOption(const std::string& name, long value);

  // The channel: its bit rate and whether it takes part in the traffic.
  void SetChannelBitRate(std::uint32_t rate);
  std::uint32_t ChannelBitRate();
  void SetRunning(bool running);

  // A frame sent by the handle: logged, and handed to the node when the channel runs at its rate.
  void Transmit(const CanFrame& frame);
  // A frame put straight into the receive queue.
  void Inject(const CanFrame& frame);
  // A frame that enters the receive queue right after the next frame sent, ahead of the node's answers.
  void AddAnswer(const CanFrame& frame);
  // Takes the next received frame, waiting up to `waitMs` for one (capped, so that a wait meant to be
  // endless still ends a broken test).
  bool Receive(CanFrame& frame, std::uint32_t waitMs);
  std::size_t Pending();
  // Waits up to `waitMs` (capped as Receive) until a frame waits; true when one does.
  bool WaitForFrame(std::uint32_t waitMs);
  // Bit rate of a BTR0/BTR1 pair of an SJA1000-type controller; 0 for a pair outside the fake's table.
  static std::uint32_t RateOfBitTiming(std::uint8_t btr0, std::uint8_t btr1);
  void CountOption(const std::string& name);
  void Flush();

  int CallCount();
  void FailCall(int n);
  int SentCount();
  bool GetSent(int index, CanFrame& frame);
  CFakeCanOpenNode& Node() { return *m_node; }
  std::mutex& Mutex() { return m_mutex; }

  // The longest wait of any fake call: an endless wait returns after this.
  static constexpr std::uint32_t kWaitCapMs = 5000;

 private:
  Bus();

  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::unique_ptr<CFakeCanOpenNode> m_node;
  std::deque<CanFrame> m_received;
  std::vector<CanFrame> m_sent;
  std::vector<CanFrame> m_scripted;
  std::map<std::string, long> m_options;
  std::uint32_t m_channelBitRate = 0;
  bool m_running = false;
  int m_calls = 0;
  int m_failAt = 0;
};

}  // namespace korvel::testing::fakecan
