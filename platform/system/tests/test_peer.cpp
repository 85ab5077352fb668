// The child process of the system tests. The test starts it with Process::Start and selects what it does by
// argv[1]; argv[2...] carry pipe paths and object names. Modes that must be seen holding something
// announce readiness by serving the pipe given to them, which the test awaits with WaitUntilAccepting.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/system/pipe.h"
#include "platform/system/process.h"
#include "platform/system/shared_memory.h"
#include "platform/system/sync.h"

using namespace korvel::system;

namespace {

[[noreturn]] void Idle() {
  for (;;) ::pause();
}

// Every serving mode starts here; a peer that cannot serve its pipe ends with exit code 10.
void ServeOrExit(PipeServer& server, const char* pipe_path) {
  if (server.Listen(pipe_path) != Status::Ok) std::_Exit(10);
}

// Serves `pipe_path` only to say "ready"; clients are accepted and dropped, forever.
[[noreturn]] void AnnounceAndIdle(const char* pipe_path) {
  PipeServer server;
  ServeOrExit(server, pipe_path);
  for (;;) {
    PipeConnection connection;
    server.Accept(connection);
  }
}

// Echoes every byte back, client after client.
[[noreturn]] void Echo(const char* pipe_path) {
  PipeServer server;
  ServeOrExit(server, pipe_path);
  for (;;) {
    PipeConnection connection;
    if (server.Accept(connection) != Status::Ok) continue;
    char buffer[256];
    std::size_t got = 0;
    while (connection.Read(buffer, sizeof(buffer), got) == Status::Ok) {
      if (connection.Write(buffer, got) != Status::Ok) break;
    }
  }
}

// Accepts clients but never answers them (the connection stays open).
[[noreturn]] void Silent(const char* pipe_path) {
  PipeServer server;
  ServeOrExit(server, pipe_path);
  PipeConnection kept[8];
  for (PipeConnection& connection : kept) server.Accept(connection);
  Idle();
}

// Listens but never accepts: connections wait in the backlog.
[[noreturn]] void NoAccept(const char* pipe_path) {
  PipeServer server;
  ServeOrExit(server, pipe_path);
  Idle();
}

// Takes the first request and dies without answering.
[[noreturn]] void DieMidExchange(const char* pipe_path) {
  PipeServer server;
  ServeOrExit(server, pipe_path);
  for (;;) {
    PipeConnection connection;
    if (server.Accept(connection) != Status::Ok) continue;
    char buffer[64];
    std::size_t got = 0;
    if (connection.Read(buffer, sizeof(buffer), got) == Status::Ok) std::_Exit(3);
  }
}

// Client: sends two length-prefixed frames in pieces, each piece only after the server acknowledged the
// previous one, so the server sees the first frame split and the end of one frame together with the
// next: "\x05" | "HEL" | "LO\x03ABC".
int SendSplitFrames(const char* pipe_path) {
  PipeConnection connection;
  if (ConnectPipe(pipe_path, connection, 11, std::chrono::milliseconds(100)) != Status::Ok) return 10;
  const std::string_view pieces[] = {"\x05", "HEL",
                                     "LO\x03"
                                     "ABC"};
  for (std::string_view piece : pieces) {
    if (connection.Write(piece.data(), piece.size()) != Status::Ok) return 11;
    char ack = 0;
    std::size_t got = 0;
    if (connection.Read(&ack, 1, got, std::chrono::seconds(10)) != Status::Ok) return 12;
  }
  return 0;
}

// Starts a second peer echoing on `child_pipe`, bound to this process's life, from a thread that has ended
// by the time this one says it is ready on `ready_pipe` (the child serves by then).
[[noreturn]] void StartBound(const char* child_pipe, const char* ready_pipe) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) std::_Exit(11);
  self[length] = '\0';
  static Process child;  // never destroyed: that would end the child
  Status started = Status::Failed;
  std::thread([&] {
    started = child.Start(self, {"system_test_peer", "echo", child_pipe}, {.endWithStarter = true});
  }).join();
  if (started != Status::Ok) std::_Exit(12);
  std::string socket;
  if (PipeSocketPath(child_pipe, socket) != Status::Ok ||
      child.WaitUntilAccepting(socket, std::chrono::seconds(10)) != Status::Ok)
    std::_Exit(13);
  AnnounceAndIdle(ready_pipe);
}

// Writes its arguments (from argv[2]) to the file argv[... last is the file], NUL-terminated each.
int WriteArguments(int argc, char** argv) {
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 10;
  for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  return std::fclose(out) == 0 ? 0 : 11;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string_view mode = argv[1];
  if (mode == "echo") Echo(argv[2]);
  if (mode == "silent") Silent(argv[2]);
  if (mode == "noaccept") NoAccept(argv[2]);
  if (mode == "die") DieMidExchange(argv[2]);
  if (mode == "send-split") return SendSplitFrames(argv[2]);
  if (mode == "args") return WriteArguments(argc, argv);
  if (mode == "start-bound" && argc >= 4) StartBound(argv[2], argv[3]);  // start-bound CHILD_PIPE READY_PIPE
  if (mode == "exit") return std::atoi(argv[2]);
  if (mode == "idle") Idle();
  if (mode == "stubborn") {  // ignores SIGTERM, so only SIGKILL ends it
    ::signal(SIGTERM, SIG_IGN);
    AnnounceAndIdle(argv[2]);
  }
  if (mode == "hold-mutex" && argc >= 4) {  // hold-mutex NAME READY_PIPE
    static NamedMutex mutex;
    if (mutex.Open(argv[2]) != Status::Ok || mutex.Lock() != Status::Ok) return 10;
    AnnounceAndIdle(argv[3]);
  }
  if (mode == "hold-semaphore" && argc >= 5) {  // hold-semaphore NAME MAXIMUM READY_PIPE
    static NamedSemaphore semaphore;
    if (semaphore.Open(argv[2], std::atoi(argv[3])) != Status::Ok || semaphore.Acquire() != Status::Ok) return 10;
    AnnounceAndIdle(argv[4]);
  }
  if (mode == "map-swap" && argc >= 4) {  // map-swap NAME TEXT: expects "hello", leaves TEXT
    FileMapping mapping;
    if (mapping.Open(argv[2], FileMapping::Access::ReadWrite) != Status::Ok) return 10;
    if (std::strcmp(static_cast<const char*>(mapping.Data()), "hello") != 0) return 11;
    std::strcpy(static_cast<char*>(mapping.Data()), argv[3]);
    return 0;
  }
  if (mode == "hold-event" && argc >= 4) {  // hold-event NAME READY_PIPE: creates it signalled
    static NamedEvent event;
    if (event.Create(argv[2], true, true) != Status::Ok) return 10;
    AnnounceAndIdle(argv[3]);
  }
  if (mode == "event-set") {
    NamedEvent event;
    if (event.Open(argv[2]) != Status::Ok) return 10;
    return event.Set() == Status::Ok ? 0 : 11;
  }
  return 2;
}
