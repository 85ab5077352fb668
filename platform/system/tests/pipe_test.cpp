#include "platform/system/pipe.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system/folders.h"
#include "platform/system/time.h"
#include "test_support.h"

namespace korvel::system {
namespace {

using testing::kGenerous;
using testing::SocketOf;
using testing::StartPeer;
using testing::StartServingPeer;
using testing::UniquePipePath;
using namespace std::chrono_literals;

// Reads from `connection` until `count` bytes arrived (partial reads are normal).
std::string ReadExactly(PipeConnection& connection, std::size_t count) {
  std::string data;
  char buffer[64];
  while (data.size() < count) {
    std::size_t got = 0;
    Status status = connection.Read(buffer, std::min(sizeof(buffer), count - data.size()), got, kGenerous);
    if (status != Status::Ok) {
      ADD_FAILURE() << "read: " << StatusText(status);
      break;
    }
    data.append(buffer, got);
  }
  return data;
}

TEST(PipePathTest, WindowsPipePathsMapIntoThePrivatePipeFolder) {
  const std::string folder = testing::TestRuntimeDir() + "/korvel/pipe";
  std::string path;
  ASSERT_EQ(PipeSocketPath("\\\\.\\pipe\\Sim1", path), Status::Ok);
  EXPECT_EQ(path, folder + "/Sim1");
  ASSERT_EQ(PipeSocketPath("\\\\.\\PIPE\\sim 2", path), Status::Ok);
  EXPECT_EQ(path, folder + "/sim 2");
  ASSERT_EQ(PipeSocketPath(u"\\\\.\\pipe\\wide", path), Status::Ok);
  EXPECT_EQ(path, folder + "/wide");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PipePathTest, MalformedPathsAndNamesAreRefused) {
  const char* bad[] = {
      "",                  // nothing
      "\\\\.\\pipe\\",     // no name
      "\\\\.\\pipe\\a/b",  // would leave the pipe folder
      "\\\\.\\pipe\\..",   // the folder above
      "\\\\.\\pipe\\x..y",
      "\\\\.\\pipe\\.",
      "\\\\server\\pipe\\x",  // remote pipes do not exist here
      "pipe\\x",
      "/tmp/x",
  };
  for (const char* pipe_path : bad) {
    std::string path = "unchanged";
    EXPECT_EQ(PipeSocketPath(pipe_path, path), Status::InvalidArgument) << pipe_path;
    EXPECT_EQ(path, "unchanged");
  }
  std::string path;
  EXPECT_EQ(PipeSocketPathForName(std::string(200, 'n'), path), Status::InvalidArgument);  // too long
  EXPECT_EQ(PipeSocketPathForName(std::string_view("a\0b", 3), path), Status::InvalidArgument);
}

// A client in this process against a server in a spawned child.
class PipeWithPeerTest : public ::testing::Test {
 protected:
  void Serve(const char* mode) {
    pipe_ = UniquePipePath(mode);
    ASSERT_NO_FATAL_FAILURE(StartServingPeer(peer_, {mode, pipe_}, pipe_));
  }
  void Connect(PipeConnection& connection) { ASSERT_EQ(ConnectPipe(pipe_, connection, 11, 100ms), Status::Ok); }
  void ServeAndConnect(const char* mode, PipeConnection& connection) {
    ASSERT_NO_FATAL_FAILURE(Serve(mode));
    ASSERT_NO_FATAL_FAILURE(Connect(connection));
  }
  std::string pipe_;
  Process peer_;
};

TEST_F(PipeWithPeerTest, EchoesToClientsOneAfterAnother) {
  ASSERT_NO_FATAL_FAILURE(Serve("echo"));
  for (int client = 0; client < 3; ++client) {
    PipeConnection connection;
    ASSERT_NO_FATAL_FAILURE(Connect(connection));
    const std::string frame = "frame " + std::to_string(client);
    ASSERT_EQ(connection.Write(frame.data(), frame.size()), Status::Ok);
    EXPECT_EQ(ReadExactly(connection, frame.size()), frame);
  }
}

TEST_F(PipeWithPeerTest, SplitAndJoinedWritesReadBackWhole) {
  PipeConnection connection;
  ASSERT_NO_FATAL_FAILURE(ServeAndConnect("echo", connection));
  const std::string frame("\x02\x10\x00\x05hello\x7e", 10);
  // The frame split at every position, then two frames in one write.
  for (std::size_t split = 1; split < frame.size(); ++split) {
    ASSERT_EQ(connection.Write(frame.data(), split), Status::Ok);
    ASSERT_EQ(connection.Write(frame.data() + split, frame.size() - split), Status::Ok);
    ASSERT_EQ(ReadExactly(connection, frame.size()), frame) << "split at " << split;
  }
  const std::string both = frame + frame;
  ASSERT_EQ(connection.Write(both.data(), both.size()), Status::Ok);
  EXPECT_EQ(ReadExactly(connection, both.size()), both);
}

TEST_F(PipeWithPeerTest, LargeWriteArrivesCompleteInOrder) {
  PipeConnection connection;
  ASSERT_NO_FATAL_FAILURE(ServeAndConnect("echo", connection));
  std::string data(64 * 1024, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  // The echo server answers while we write, so both directions must keep moving: write on a thread.
  Status written = Status::Failed;
  std::thread writer([&] { written = connection.Write(data.data(), data.size()); });
  std::string back = ReadExactly(connection, data.size());
  writer.join();
  EXPECT_EQ(written, Status::Ok);
  EXPECT_TRUE(back == data);
}

// A peer that accepts but never reads: once the socket buffers are full a write can make no progress.
// The timed write gives up at its time-out instead of blocking its caller for good.
TEST_F(PipeWithPeerTest, WriteToAPeerThatNeverReadsGivesUpAtTheTimeOut) {
  PipeConnection connection;
  ASSERT_NO_FATAL_FAILURE(ServeAndConnect("silent", connection));
  const std::string data(8 * 1024 * 1024, 'x');  // far more than the socket buffers hold
  Status status = Status::Ok;
  std::size_t sent = 0;
  std::chrono::steady_clock::duration elapsed{};
  auto done = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    status = connection.Write(data.data(), data.size(), 200ms, &sent);
    elapsed = std::chrono::steady_clock::now() - start;
  });
  if (done.wait_for(kGenerous) != std::future_status::ready) {
    ADD_FAILURE() << "the write did not give up";
    peer_.Terminate();  // the peer's end closes, which releases the blocked write
  }
  done.wait();
  EXPECT_EQ(status, Status::TimedOut);
  EXPECT_GE(elapsed, 190ms);
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, data.size());
  // Nothing fits any more: a time-out of 0 only looks.
  EXPECT_EQ(connection.Write("more", 4, 0ms, &sent), Status::TimedOut);
  EXPECT_EQ(sent, 0u);
  // The peer going away turns the wait into PeerClosed, also without a time-out.
  ASSERT_EQ(peer_.Terminate(), Status::Ok);
  EXPECT_EQ(connection.Write("more", 4), Status::PeerClosed);
}

TEST_F(PipeWithPeerTest, ReadReturnsWhatHasArrivedWithoutWaitingForMore) {
  PipeConnection connection;
  ASSERT_NO_FATAL_FAILURE(ServeAndConnect("echo", connection));
  ASSERT_EQ(connection.Write("twelve bytes", 12), Status::Ok);
  char buffer[32];
  std::size_t got = 0;
  std::size_t total = 0;
  while (total < 12) {
    ASSERT_EQ(connection.Read(buffer, sizeof(buffer), got, kGenerous), Status::Ok);
    total += got;
  }
  EXPECT_EQ(total, 12u);  // asked for 32, got the 12 that were sent
}

// Servers that never answer: one accepts and stays silent, one never accepts at all. Either way the
// client's read reports the time-out instead of hanging.
TEST_F(PipeWithPeerTest, PeerThatNeverAnswersTimesOut) {
  for (const char* mode : {"silent", "noaccept"}) {
    SCOPED_TRACE(mode);
    Process peer;
    const std::string pipe = UniquePipePath(mode);
    ASSERT_NO_FATAL_FAILURE(StartServingPeer(peer, {mode, pipe}, pipe));
    PipeConnection connection;
    ASSERT_EQ(ConnectPipe(pipe, connection, 11, 100ms), Status::Ok);
    ASSERT_EQ(connection.Write("ping", 4), Status::Ok);
    char buffer[8];
    std::size_t got = 99;
    Stopwatch watch;
    watch.Start();
    EXPECT_EQ(connection.Read(buffer, sizeof(buffer), got, 100ms), Status::TimedOut);
    EXPECT_GE(watch.ElapsedMilliseconds(), 99);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(connection.Read(buffer, sizeof(buffer), got, 0ms), Status::TimedOut);  // 0 only looks
  }
}

TEST_F(PipeWithPeerTest, PeerThatDiesIsReportedAsClosed) {
  PipeConnection connection;
  ASSERT_NO_FATAL_FAILURE(ServeAndConnect("die", connection));
  ASSERT_EQ(connection.Write("request", 7), Status::Ok);
  char buffer[8];
  std::size_t got = 0;
  EXPECT_EQ(connection.Read(buffer, sizeof(buffer), got, kGenerous), Status::PeerClosed);
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  ASSERT_EQ(peer_.Wait(kGenerous), Status::Ok);
  EXPECT_EQ(peer_.ExitCode(), 3);
  // Writing to the dead peer fails with a status, not with SIGPIPE ending the test.
  EXPECT_EQ(connection.Write("again", 5), Status::PeerClosed);
}

TEST_F(PipeWithPeerTest, ServerGoneMeansNoConnection) {
  ASSERT_NO_FATAL_FAILURE(Serve("echo"));
  ASSERT_EQ(peer_.Terminate(), Status::Ok);
  PipeConnection connection;
  // The dead server's socket file remains; connecting is refused, after the given attempts.
  EXPECT_EQ(ConnectPipe(pipe_, connection, 3, 1ms), Status::NotFound);
  EXPECT_FALSE(connection.IsOpen());
  // A new server takes over the leftover socket.
  PipeServer server;
  EXPECT_EQ(server.Listen(pipe_), Status::Ok);
}

TEST(PipeServerTest, AcceptsFramesSentSplitAndTogether) {
  const std::string pipe = UniquePipePath("split");
  PipeServer server;
  ASSERT_EQ(server.Listen(pipe), Status::Ok);
  Process client;
  ASSERT_NO_FATAL_FAILURE(StartPeer(client, {"send-split", pipe}));
  PipeConnection connection;
  ASSERT_EQ(server.Accept(connection, kGenerous), Status::Ok);

  // Frames are a length byte and that many bytes; the client sends "\x05" | "HEL" | "LO\x03ABC" and
  // waits for an acknowledgement after each piece.
  std::string pending;
  std::vector<std::string> frames;
  int reads = 0;
  while (frames.size() < 2) {
    char buffer[64];
    std::size_t got = 0;
    ASSERT_EQ(connection.Read(buffer, sizeof(buffer), got, kGenerous), Status::Ok);
    ++reads;
    pending.append(buffer, got);
    while (!pending.empty() && pending.size() > static_cast<unsigned char>(pending[0])) {
      std::size_t length = static_cast<unsigned char>(pending[0]);
      frames.push_back(pending.substr(1, length));
      pending.erase(0, length + 1);
    }
    ASSERT_EQ(connection.Write("k", 1), Status::Ok);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"HELLO", "ABC"}));
  EXPECT_EQ(reads, 3);
  EXPECT_TRUE(pending.empty());
  ASSERT_EQ(client.Wait(kGenerous), Status::Ok);
  EXPECT_EQ(client.ExitCode(), 0);

  char byte;
  std::size_t got = 0;
  EXPECT_EQ(connection.Read(&byte, 1, got, kGenerous), Status::PeerClosed);
}

TEST(PipeServerTest, ListenAcceptAndCloseRules) {
  const std::string pipe = UniquePipePath("rules");
  PipeServer server;
  ASSERT_EQ(server.Listen(pipe), Status::Ok);
  EXPECT_EQ(server.SocketPath(), SocketOf(pipe));

  PipeConnection connection;
  EXPECT_EQ(server.Accept(connection, 20ms), Status::TimedOut);
  std::size_t got = 0;
  EXPECT_EQ(connection.Read(nullptr, 1, got), Status::InvalidArgument);  // not connected

  PipeServer second;
  EXPECT_EQ(second.Listen(pipe), Status::AlreadyExists);  // a live server keeps its name
  // Finding it alive took a connection, which the live server sees as a client that hung up at once.
  ASSERT_EQ(server.Accept(connection, kGenerous), Status::Ok);
  char byte;
  EXPECT_EQ(connection.Read(&byte, 1, got, kGenerous), Status::PeerClosed);

  PipeConnection client;
  ASSERT_EQ(ConnectPipe(pipe, client), Status::Ok);
  ASSERT_EQ(server.Accept(connection, kGenerous), Status::Ok);
  char buffer[4];
  EXPECT_EQ(connection.Read(buffer, 0, got), Status::InvalidArgument);  // nothing to read into
  EXPECT_EQ(connection.Read(nullptr, 4, got), Status::InvalidArgument);

  server.Close();
  struct stat st {};
  EXPECT_NE(::lstat(SocketOf(pipe).c_str(), &st), 0);  // the name went with the server
  EXPECT_EQ(ConnectPipe(pipe, client), Status::NotFound);
}

// Two servers that find a dead server's socket under their name and listen at once: exactly one of them
// gets the name, and a client reaches that one. Many rounds, as the servers must meet at the right moment.
TEST(PipeServerTest, OfTwoServersReplacingADeadOneExactlyOneGetsTheName) {
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    const std::string pipe = UniquePipePath("contested");
    {  // what a server that died leaves: a socket file nobody listens on
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      const std::string path = SocketOf(pipe);
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)));
      ::close(fd);
    }
    int gate[2], reports[2];
    ASSERT_EQ(0, ::pipe(gate));
    ASSERT_EQ(0, ::pipe(reports));
    pid_t servers[2];
    for (char id : {'0', '1'}) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(gate[1]);
        char start;
        if (::read(gate[0], &start, 1) != 0) ::_exit(1);  // both go when the gate closes
        PipeServer server;
        const bool listening = server.Listen(pipe) == Status::Ok;
        const char report[2] = {id, listening ? 'Y' : 'N'};
        if (::write(reports[1], report, 2) != 2) ::_exit(1);
        if (!listening) ::_exit(0);
        // The loser's look at the name is a connection that hangs up at once; the client says a byte first.
        for (;;) {
          PipeConnection connection;
          char byte;
          std::size_t got = 0;
          if (server.Accept(connection, kGenerous) != Status::Ok) ::_exit(1);
          if (connection.Read(&byte, 1, got, kGenerous) != Status::Ok) continue;
          if (connection.Write(&id, 1) != Status::Ok) ::_exit(1);
          connection.Read(&byte, 1, got, kGenerous);  // until the client hangs up
          server.Close();
          ::_exit(0);
        }
      }
      servers[id - '0'] = pid;
    }
    ::close(gate[0]);
    ::close(gate[1]);
    ::close(reports[1]);
    std::string winners;
    for (int i = 0; i < 2; ++i) {
      char report[2];
      ASSERT_EQ(2, ::read(reports[0], report, 2));
      if (report[1] == 'Y') winners += report[0];
    }
    ::close(reports[0]);
    if (winners.size() != 1) {
      for (pid_t pid : servers) ::kill(pid, SIGKILL);
      for (pid_t pid : servers) ::waitpid(pid, nullptr, 0);
      FAIL() << "round " << round << ": servers listening: " << winners.size();
    }
    PipeConnection client;
    ASSERT_EQ(ConnectPipe(pipe, client), Status::Ok) << round;
    ASSERT_EQ(client.Write("?", 1), Status::Ok) << round;
    char reached = 0;
    std::size_t got = 0;
    ASSERT_EQ(client.Read(&reached, 1, got, kGenerous), Status::Ok) << round;
    EXPECT_EQ(winners[0], reached) << round;
    client.Close();
    for (pid_t pid : servers) {
      int status = 0;
      ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
    }
  }
  // Each server took the name's lock and let go of it; none is left lying about.
  std::string locks;
  ASSERT_EQ(RuntimeSubfolder("pipe-lock", locks), Status::Ok);
  EXPECT_TRUE(std::filesystem::is_empty(locks));
}

// A peer of another user. Only root can play one (it becomes "nobody" but keeps the right to reach our
// private folder, as a careless or hostile setup might allow); both ends must refuse it.
class ForeignUserTest : public ::testing::Test {
 protected:
  static constexpr uid_t kNobody = 65534;
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  }
  // In a forked child: become kNobody, keeping only the right to pass folder permissions.
  static bool BecomeNobodyWithFolderAccess() {
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
    return ::syscall(SYS_capset, &header, data) == 0;
  }
  static int RawConnect(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 ? fd : -1;
  }
};

TEST_F(ForeignUserTest, ServerRefusesAClientOfAnotherUser) {
  const std::string pipe = UniquePipePath("foreign-client");
  PipeServer server;
  ASSERT_EQ(server.Listen(pipe), Status::Ok);
  const std::string socket_path = server.SocketPath();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char result = (BecomeNobodyWithFolderAccess() && RawConnect(socket_path) >= 0) ? 'c' : 'x';
    (void)!::write(ready[1], &result, 1);
    ::pause();
    ::_exit(0);
  }
  char result = 0;
  ASSERT_EQ(::read(ready[0], &result, 1), 1);
  ASSERT_EQ(result, 'c') << "the foreign client could not connect at all";
  PipeConnection connection;
  // The foreign client is refused; the server goes on waiting and times out.
  EXPECT_EQ(server.Accept(connection, 100ms), Status::TimedOut);
  EXPECT_FALSE(connection.IsOpen());
  // Our own client still gets through afterwards.
  PipeConnection own;
  ASSERT_EQ(ConnectPipe(pipe, own), Status::Ok);
  EXPECT_EQ(server.Accept(connection, kGenerous), Status::Ok);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(ForeignUserTest, ClientRefusesAServerOfAnotherUser) {
  const std::string pipe = UniquePipePath("foreign-server");
  const std::string socket_path = SocketOf(pipe);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char result = 'x';
    if (BecomeNobodyWithFolderAccess()) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, socket_path.c_str(), sizeof(addr.sun_path) - 1);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(fd, 4) == 0) result = 'l';
    }
    (void)!::write(ready[1], &result, 1);
    ::pause();
    ::_exit(0);
  }
  char result = 0;
  ASSERT_EQ(::read(ready[0], &result, 1), 1);
  ASSERT_EQ(result, 'l') << "the foreign server could not listen";
  PipeConnection connection;
  EXPECT_EQ(ConnectPipe(pipe, connection, 3, 1ms), Status::AccessDenied);
  EXPECT_FALSE(connection.IsOpen());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::unlink(socket_path.c_str());
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace korvel::system
