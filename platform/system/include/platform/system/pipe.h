#pragma once
// Named pipes. The Windows pipe "\\.\pipe\NAME" is a Unix-domain stream socket at
// <runtime folder>/pipe/NAME, in a directory of mode 0700. Both ends check that the peer runs as the
// same user (SO_PEERCRED) and refuse anyone else. Bytes flow as a stream: a read returns what has
// arrived (possibly less than asked for); frames may arrive split or together.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system/clock.h"
#include "platform/system/error.h"
#include "platform/system/time.h"  // kInfinite

namespace korvel::system {

// Socket path for a pipe NAME (the part after "\\.\pipe\"). InvalidArgument for an empty name, ".", a name
// containing '/', NUL or "..", or one that makes the socket path too long. A '\' (legal in Windows pipe
// names) is an ordinary character of the file name here.
Status PipeSocketPathForName(std::string_view name, std::string& socket_path);
// Socket path for a Windows pipe path "\\.\pipe\NAME" ("pipe" in any letter case). InvalidArgument for
// anything that is not of that form.
Status PipeSocketPath(std::string_view pipe_path, std::string& socket_path);
Status PipeSocketPath(std::u16string_view pipe_path, std::string& socket_path);

// One connected end of a pipe. Move-only; closes on destruction.
class PipeConnection {
 public:
  PipeConnection() = default;
  explicit PipeConnection(int fd) : fd_(fd) {}
  ~PipeConnection();
  PipeConnection(PipeConnection&& other) noexcept;
  PipeConnection& operator=(PipeConnection&& other) noexcept;
  PipeConnection(const PipeConnection&) = delete;
  PipeConnection& operator=(const PipeConnection&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Close();
  // The process at the other end: on the client's side the process that serves the pipe (the one that
  // created it). -1 when closed or when it cannot be told.
  pid_t PeerProcess() const;

  // Reads at most `length` bytes into `buffer` and returns as soon as at least one byte has arrived.
  // Ok with `received` > 0; PeerClosed when the other end hung up and nothing is left to read; TimedOut
  // when nothing arrived within `timeout` (measured on `clock`); InvalidArgument for a null buffer, zero
  // length or a closed connection.
  Status Read(void* buffer, std::size_t length, std::size_t& received, std::chrono::milliseconds timeout = kInfinite,
              Clock& clock = Clock::Real());
  // Writes all `length` bytes (no SIGPIPE), waiting as long as it takes for the peer to make room.
  // PeerClosed when the other end is gone.
  Status Write(const void* buffer, std::size_t length);
  // The same, but gives up when the bytes could not all be handed to the pipe within `timeout` (measured
  // on `clock`; a peer that stops reading fills the socket buffer): TimedOut then. A write that fails may
  // have sent a part; `sent`, when given, tells how many bytes went out in every case. kInfinite waits as
  // the plain Write.
  Status Write(const void* buffer, std::size_t length, std::chrono::milliseconds timeout, std::size_t* sent = nullptr,
               Clock& clock = Clock::Real());

 private:
  int fd_ = -1;
};

// Client side: connects to the pipe served at the Windows pipe path `pipe_path`. Tries `attempts` times
// (at least once), waiting `delay` on `clock` after each failed attempt. NotFound when no server was
// reachable, AccessDenied when the server runs as another user.
Status ConnectPipe(std::string_view pipe_path, PipeConnection& connection, int attempts = 1,
                   std::chrono::milliseconds delay = std::chrono::milliseconds(0), Clock& clock = Clock::Real());

// Server side: listens on a pipe and accepts clients one after the other. Move-only; removes its socket
// when closed or destroyed.
class PipeServer {
 public:
  PipeServer() = default;
  ~PipeServer();
  PipeServer(PipeServer&& other) noexcept;
  PipeServer& operator=(PipeServer&& other) noexcept;
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // Creates the pipe at the Windows pipe path. A leftover socket of a server that died is replaced;
  // AlreadyExists when a live server already serves that name (found by connecting to it, so that
  // server sees a client that hangs up at once). Servers that listen on one name at once (in any
  // processes) take turns, so exactly one of them gets the name and the others answer AlreadyExists.
  Status Listen(std::string_view pipe_path);
  // Waits at most `timeout` (on `clock`) for the next client of our own user. TimedOut when none came;
  // clients of other users are refused and closed without ending the wait.
  Status Accept(PipeConnection& connection, std::chrono::milliseconds timeout = kInfinite,
                Clock& clock = Clock::Real());
  void Close();
  bool IsListening() const { return fd_ >= 0; }
  // The listening socket, for a server that waits on it among other descriptors (readable: a client is
  // waiting for Accept). -1 when not listening.
  int Fd() const { return fd_; }
  const std::string& SocketPath() const { return socket_path_; }

 private:
  int fd_ = -1;
  std::string socket_path_;
  unsigned long bound_dev_ = 0;  // identity of the socket file we bound, so Close removes only ours
  unsigned long bound_ino_ = 0;
};

}  // namespace korvel::system
