#include "simulator/core/PipeServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/pipe.h"
#include "simulator/core/CommandLine.h"
#include "simulator/core/RequestStream.h"

namespace korvel::simulator {

using korvel::system::PipeConnection;
using korvel::system::Status;

namespace {

constexpr std::size_t kReadChunk = 1024;

struct Client {
  explicit Client(std::uint64_t silenceMs) : stream(silenceMs) {}
  PipeConnection connection;
  CRequestStream stream;
  // Answers the socket did not take yet, from `sentUpTo` on; written whenever the socket is writable.
  std::vector<std::uint8_t> unsent;
  std::size_t sentUpTo = 0;

  std::size_t Backlog() const { return unsent.size() - sentUpTo; }

  // Hands the socket as much of the backlog as it takes now, never waiting. False when the client is gone.
  bool Flush() {
    while (Backlog() > 0) {
      const ssize_t n = ::send(connection.Fd(), unsent.data() + sentUpTo, Backlog(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) return false;
      sentUpTo += static_cast<std::size_t>(n);
    }
    if (sentUpTo == unsent.size()) {
      unsent.clear();
      sentUpTo = 0;
    } else if (sentUpTo >= kReadChunk && 2 * sentUpTo >= unsent.size()) {
      unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(sentUpTo));
      sentUpTo = 0;
    }
    return true;
  }
};

}  // namespace

struct CPipeServer::Impl {
  korvel::system::PipeServer listener;
  CTransferState* state = nullptr;
  int wakeFd = -1;
  std::atomic<bool> stopping{false};
  std::size_t backlogLimit = CPipeServer::kDefaultBacklogLimit;
  std::uint64_t requestSilenceMs = kRequestSilenceMs;
  std::vector<std::unique_ptr<Client>> clients;

  ~Impl() {
    if (wakeFd >= 0) ::close(wakeFd);
  }
};

CPipeServer::~CPipeServer() { Stop(); }

Status CPipeServer::Start(std::string_view pipePath, CTransferState& state) {
  if (m_Impl != nullptr) return Status::AlreadyExists;
  if (!IsPlainPipePath(pipePath)) return Status::InvalidArgument;
  std::string socketPath;
  Status status = korvel::system::PipeSocketPath(pipePath, socketPath);
  if (status != Status::Ok) return status;
  // A socket left by a simulator that was killed is replaced by the listener only when nobody listens
  // on it; one that belongs to another user is never touched.
  struct stat existing {};
  if (::lstat(socketPath.c_str(), &existing) == 0 && existing.st_uid != ::geteuid()) return Status::AccessDenied;

  auto impl = std::make_unique<Impl>();
  impl->state = &state;
  impl->backlogLimit = m_BacklogLimit;
  impl->requestSilenceMs = m_RequestSilenceMs;
  impl->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wakeFd < 0) return Status::Failed;
  status = impl->listener.Listen(pipePath);
  if (status != Status::Ok) return status;
  m_Impl = impl.release();
  m_Thread = std::thread([this, impl = m_Impl] { Run(impl); });
  return Status::Ok;
}

void CPipeServer::Stop() {
  if (m_Impl == nullptr) return;
  m_Impl->stopping.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_Impl->wakeFd, &one, sizeof(one));
  if (m_Thread.joinable()) m_Thread.join();
  delete m_Impl;  // closes every connection and removes the socket
  m_Impl = nullptr;
}

void CPipeServer::Run(Impl* impl) {
  korvel::system::Clock& clock = korvel::system::Clock::Real();
  std::vector<pollfd> fds;
  std::uint8_t buffer[kReadChunk];
  while (!impl->stopping.load()) {
    fds.clear();
    fds.push_back({impl->wakeFd, POLLIN, 0});
    fds.push_back({impl->listener.Fd(), POLLIN, 0});
    // The wait ends when the first request that waits for the rest of its bytes falls silent.
    std::optional<std::uint64_t> silent;
    for (const auto& client : impl->clients) {
      const short events = client->Backlog() > 0 ? POLLIN | POLLOUT : POLLIN;
      fds.push_back({client->connection.Fd(), events, 0});
      if (const auto at = client->stream.SilentAt()) silent = silent ? std::min(*silent, *at) : *at;
    }
    int timeout = -1;
    if (silent) {
      const std::uint64_t now = clock.Now();
      timeout = *silent <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(*silent - now, 60000));
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0 || impl->stopping.load()) break;

    // Requests first, in the order of the clients' arrival; a client that hung up (or broke its
    // connection) is freed, and a frame it left unfinished is never answered. Answers wait in the
    // client's backlog until its socket takes them, so a client that stops reading holds up nobody but
    // itself; one whose backlog outgrows the limit is dropped.
    std::vector<bool> drop(impl->clients.size(), false);
    for (std::size_t i = 0; i < impl->clients.size() && !impl->stopping.load(); ++i) {
      const short revents = fds[i + 2].revents;
      if (revents == 0) continue;
      Client& client = *impl->clients[i];
      if ((revents & POLLOUT) != 0 && !client.Flush()) {
        drop[i] = true;
        continue;
      }
      if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = ::recv(client.connection.Fd(), buffer, sizeof(buffer), MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) {
        drop[i] = true;
        continue;
      }
      const std::vector<std::uint8_t> answers =
          client.stream.Feed(buffer, static_cast<std::size_t>(got), *impl->state, clock.Now());
      client.unsent.insert(client.unsent.end(), answers.begin(), answers.end());
      if (!client.Flush() || client.Backlog() > impl->backlogLimit) drop[i] = true;
    }
    // Requests cut short by silence are answered now, in the clients' order.
    const std::uint64_t now = clock.Now();
    for (std::size_t i = 0; i < impl->clients.size() && !impl->stopping.load(); ++i) {
      Client& client = *impl->clients[i];
      if (drop[i] || !client.stream.SilentAt() || *client.stream.SilentAt() > now) continue;
      const std::vector<std::uint8_t> answers = client.stream.AnswerSilence(now, *impl->state);
      if (answers.empty()) continue;
      client.unsent.insert(client.unsent.end(), answers.begin(), answers.end());
      if (!client.Flush() || client.Backlog() > impl->backlogLimit) drop[i] = true;
    }
    for (std::size_t i = drop.size(); i-- > 0;) {
      if (drop[i]) impl->clients.erase(impl->clients.begin() + static_cast<std::ptrdiff_t>(i));
    }

    if ((fds[1].revents & POLLIN) != 0) {
      // Every client waiting now; the listener refuses and closes clients of other users itself.
      for (;;) {
        PipeConnection connection;
        if (impl->listener.Accept(connection, std::chrono::milliseconds(0)) != Status::Ok) break;
        if (impl->clients.size() >= kMaxClients) continue;  // refused: closed as it goes
        auto client = std::make_unique<Client>(impl->requestSilenceMs);
        client->connection = std::move(connection);
        impl->clients.push_back(std::move(client));
      }
    }
  }
}

}  // namespace korvel::simulator
