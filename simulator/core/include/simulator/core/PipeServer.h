#pragma once
// The simulator's pipe: a Unix stream socket in the user's private pipe folder, served by one thread
// that waits on the listening socket, every client and a wake-up descriptor. Every request of every
// client is answered on that thread, one at a time in arrival order, so all clients share the one
// transfer state and a pause of one answer delays them all, as on a single controller. The thread never
// waits for a client to read: answers the socket cannot take at once stay in that client's backlog and
// go out when the socket is writable again. A request whose bytes stop before its end is answered when
// the silence after its last byte has passed (on the real clock), not when the next request comes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/system/error.h"
#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/FrameCodec.h"

namespace korvel::simulator {

class CPipeServer {
 public:
  // More clients at once are refused: accepted and closed at once.
  static constexpr std::size_t kMaxClients = 255;
  // A client whose unread answers exceed this many bytes (beyond what its socket holds) is disconnected.
  static constexpr std::size_t kDefaultBacklogLimit = 64 * 1024;

  CPipeServer() = default;
  ~CPipeServer();
  CPipeServer(const CPipeServer&) = delete;
  CPipeServer& operator=(const CPipeServer&) = delete;

  // Creates the pipe `pipePath` ("\\.\pipe\NAME", NAME plain: see IsPlainPipePath) and serves it with
  // `state` (not owned) on the server thread. The socket accepts clients when this returns Ok.
  // InvalidArgument for a name that is not plain; AlreadyExists when a live server has the name;
  // AccessDenied when a socket of another user is in the way (it is left alone).
  korvel::system::Status Start(std::string_view pipePath, CTransferState& state);
  // Stops taking requests: the answer in progress is finished, the thread ends, every connection is
  // closed and the socket removed.
  void Stop();
  bool IsRunning() const { return m_Thread.joinable(); }
  // The backlog limit of the next Start; tests change it.
  void SetBacklogLimit(std::size_t bytes) { m_BacklogLimit = bytes; }
  // The silence after which the next Start's clients' cut requests are answered; tests shorten it.
  void SetRequestSilence(std::uint64_t milliseconds) { m_RequestSilenceMs = milliseconds; }

 private:
  struct Impl;
  void Run(Impl* impl);

  Impl* m_Impl = nullptr;
  std::size_t m_BacklogLimit = kDefaultBacklogLimit;
  std::uint64_t m_RequestSilenceMs = kRequestSilenceMs;
  std::thread m_Thread;
};

}  // namespace korvel::simulator
