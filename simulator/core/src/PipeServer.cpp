#include "simulator/core/PipeServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/system/pipe.h"
#include "simulator/core/CommandLine.h"
#include "simulator/core/RequestStream.h"

namespace korvel::simulator {

using korvel::system::PipeConnection;
using korvel::system::Status;

namespace {

// A client that stops reading its answers is dropped after this long instead of holding every other.
constexpr std::chrono::milliseconds kAnswerWriteTimeout(5000);
constexpr std::size_t kReadChunk = 1024;

struct Client {
  PipeConnection connection;
  CRequestStream stream;
};

}  // namespace

struct CPipeServer::Impl {
  korvel::system::PipeServer listener;
  CTransferState* state = nullptr;
  int wakeFd = -1;
  std::atomic<bool> stopping{false};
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
  std::vector<pollfd> fds;
  std::uint8_t buffer[kReadChunk];
  while (!impl->stopping.load()) {
    fds.clear();
    fds.push_back({impl->wakeFd, POLLIN, 0});
    fds.push_back({impl->listener.Fd(), POLLIN, 0});
    for (const auto& client : impl->clients) fds.push_back({client->connection.Fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0 || impl->stopping.load()) break;

    // Requests first, in the order of the clients' arrival; a client that hung up (or broke its
    // connection) is freed, and a frame it left unfinished is never answered.
    std::vector<bool> drop(impl->clients.size(), false);
    for (std::size_t i = 0; i < impl->clients.size() && !impl->stopping.load(); ++i) {
      if (fds[i + 2].revents == 0) continue;
      Client& client = *impl->clients[i];
      const ssize_t got = ::recv(client.connection.Fd(), buffer, sizeof(buffer), MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) {
        drop[i] = true;
        continue;
      }
      const std::vector<std::uint8_t> answers = client.stream.Feed(buffer, static_cast<std::size_t>(got), *impl->state);
      if (!answers.empty() &&
          client.connection.Write(answers.data(), answers.size(), kAnswerWriteTimeout) != Status::Ok) {
        drop[i] = true;
      }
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
        auto client = std::make_unique<Client>();
        client->connection = std::move(connection);
        impl->clients.push_back(std::move(client));
      }
    }
  }
}

}  // namespace korvel::simulator
