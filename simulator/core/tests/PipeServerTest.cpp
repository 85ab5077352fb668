// The pipe server over its Unix socket: clients served in arrival order on one thread, frames delimited
// in a stream, hang-ups, the client limit, stale and foreign socket files, and names that are refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <thread>

#include "platform/system/pipe.h"
#include "simulator/core/PipeServer.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace korvel::simulator {
namespace {

using korvel::system::ConnectPipe;
using korvel::system::PipeConnection;
using korvel::system::Status;
using korvel::testing::ReadObjectRequest;
using korvel::testing::SimBytes;
using korvel::testing::V2Answer;
using korvel::testing::WriteObjectRequest;

constexpr std::chrono::milliseconds kPatience(10000);

// Reads until `count` whole answers have come (or the pipe closes or stays silent too long).
std::vector<V2Answer> ReadAnswers(PipeConnection& connection, std::size_t count) {
  SimBytes wire;
  std::vector<V2Answer> answers;
  while (answers.size() < count) {
    std::uint8_t buffer[600];
    std::size_t got = 0;
    if (connection.Read(buffer, sizeof(buffer), got, kPatience) != Status::Ok) break;
    wire.insert(wire.end(), buffer, buffer + got);
    answers = korvel::testing::ParseAnswers(wire);
  }
  return answers;
}

std::uint32_t ReadValue(PipeConnection& connection, std::uint16_t index, std::uint8_t subIndex) {
  const SimBytes request = ReadObjectRequest(index, subIndex);
  EXPECT_EQ(connection.Write(request.data(), request.size()), Status::Ok);
  const auto answers = ReadAnswers(connection, 1);
  if (answers.size() != 1 || answers[0].Error() != 0) return 0xDEADBEEF;
  return answers[0].data[4] | (answers[0].data[5] << 8) | (answers[0].data[6] << 16) |
         (static_cast<std::uint32_t>(answers[0].data[7]) << 24);
}

class PipeServerTest : public ::testing::Test {
 protected:
  PipeServerTest() {
    table_.AddNumber(0x2001, 0, 2, 0x1000);
    table_.AddNumber(0x3000, 0, 4, 0x90909090);
  }
  void SetUp() override { ASSERT_EQ(peer_.Start(), Status::Ok); }

  PipeConnection Connect() {
    PipeConnection connection;
    EXPECT_EQ(ConnectPipe(peer_.PipePath(), connection, 100, std::chrono::milliseconds(10)), Status::Ok);
    return connection;
  }

  korvel::testing::SimulatedObjectTable table_;
  korvel::testing::SimulatorPipePeer peer_{table_};
};

TEST_F(PipeServerTest, TwoClientsShareOneControllerAndOneMayLeave) {
  PipeConnection first = Connect();
  PipeConnection second = Connect();
  {
    PipeConnection probe = Connect();  // the starter's readiness probe: connects and hangs up
  }
  EXPECT_EQ(ReadValue(first, 0x2001, 0), 0x1000u);
  SimBytes write = WriteObjectRequest(0x2001, 0, 0x2000);
  ASSERT_EQ(second.Write(write.data(), write.size()), Status::Ok);
  ASSERT_EQ(ReadAnswers(second, 1).size(), 1u);
  EXPECT_EQ(ReadValue(first, 0x2001, 0), 0x2000u);  // both share the one controller
  // The transfer state is the controller's: a segmented read begun by one client, which then hangs up
  // in the middle of a frame (freed without an answer), is continued by the other.
  const SimBytes initiate = korvel::testing::V2RequestFrame(0x61, {1, 0x00, 0x30, 0});
  ASSERT_EQ(second.Write(initiate.data(), initiate.size()), Status::Ok);
  ASSERT_EQ(ReadAnswers(second, 1).size(), 1u);
  ASSERT_EQ(second.Write(write.data(), 5), Status::Ok);
  second.Close();
  const SimBytes segment = korvel::testing::V2RequestFrame(0x62, {0, 0});
  ASSERT_EQ(first.Write(segment.data(), segment.size()), Status::Ok);
  const auto answers = ReadAnswers(first, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].data, (SimBytes{0, 0, 0, 0, 4, 0x02, 0x90, 0x90, 0x90, 0x90}));
  EXPECT_EQ(ReadValue(first, 0x3000, 0), 0x90909090u);
}

TEST_F(PipeServerTest, SplitAndJoinedFramesAreAnsweredWhole) {
  PipeConnection client = Connect();
  const SimBytes read = ReadObjectRequest(0x3000, 0);
  // One frame in two writes, the second only after a while: one answer, to the whole frame.
  ASSERT_EQ(client.Write(read.data(), 6), Status::Ok);
  std::uint8_t byte = 0;
  std::size_t got = 0;
  EXPECT_EQ(client.Read(&byte, 1, got, std::chrono::milliseconds(50)), Status::TimedOut);
  ASSERT_EQ(client.Write(read.data() + 6, read.size() - 6), Status::Ok);
  auto answers = ReadAnswers(client, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Error(), 0u);
  EXPECT_EQ(answers[0].data[4], 0x90);

  // Two frames in one write, noise before them: two answers, in order.
  SimBytes joined{0x55, 0x90};
  const SimBytes other = ReadObjectRequest(0x2001, 0);
  joined.insert(joined.end(), read.begin(), read.end());
  joined.insert(joined.end(), other.begin(), other.end());
  ASSERT_EQ(client.Write(joined.data(), joined.size()), Status::Ok);
  answers = ReadAnswers(client, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].data[4], 0x90);
  EXPECT_EQ(answers[1].data[5], 0x10);
  // The answer of a value of 0x90 bytes carries every 0x90 doubled and the frame start single.
  EXPECT_TRUE(answers[0].crcOk);
}

TEST_F(PipeServerTest, AFrameWhoseLengthPromisesMoreIsRefusedAndTheNextAnswered) {
  PipeConnection client = Connect();
  // 255 words announced, then well-formed ReadObjects of 0x3000/0 right behind it.
  const SimBytes hostile{0x90, 0x02, 0x60, 0xFF, 0x01, 0x00, 0x30, 0x00, 0xFF, 0x93};
  const SimBytes good = ReadObjectRequest(0x3000, 0);
  ASSERT_EQ(client.Write(hostile.data(), hostile.size()), Status::Ok);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(client.Write(good.data(), good.size()), Status::Ok);
  const auto answers = ReadAnswers(client, 4);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].Error(), 0x06070010u);
  for (std::size_t i = 1; i < answers.size(); ++i) EXPECT_EQ(answers[i].data[4], 0x90) << i;
}

// A request whose bytes stop before its end is answered once it has fallen silent, without a next request
// to cut it short; the client then goes on as before.
TEST(PipeServerSilence, ARequestThatStopsShortIsAnsweredOnceItFallsSilent) {
  korvel::testing::SimulatedObjectTable table;
  table.AddNumber(0x3000, 0, 4, 0x01020304);
  korvel::testing::SimulatorPipePeer peer(table);
  constexpr std::uint64_t kSilence = 40;
  peer.SetRequestSilence(kSilence);
  ASSERT_EQ(peer.Start(), Status::Ok);
  PipeConnection client;
  ASSERT_EQ(ConnectPipe(peer.PipePath(), client), Status::Ok);
  const SimBytes hostile{0x90, 0x02, 0x60, 0xFF, 0x01, 0x00, 0x30, 0x00, 0xFF, 0x93};
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(client.Write(hostile.data(), hostile.size()), Status::Ok);
  const auto answers = ReadAnswers(client, 1);
  ASSERT_EQ(answers.size(), 1u) << "the cut request waits for a next one";
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(kSilence));
  EXPECT_EQ(answers[0].words, 2);
  EXPECT_EQ(answers[0].Error(), 0x06070010u);
  EXPECT_EQ(ReadValue(client, 0x3000, 0), 0x01020304u);
}

// Requests for `count` ReadObjects of 0x3000/0 in one block: far more answers than a socket holds.
SimBytes ManyReadObjects(std::size_t count) {
  const SimBytes one = ReadObjectRequest(0x3000, 0);
  SimBytes all;
  all.reserve(one.size() * count);
  for (std::size_t i = 0; i < count; ++i) all.insert(all.end(), one.begin(), one.end());
  return all;
}
constexpr std::size_t kFloodRequests = 60000;

// A client that sends and stops reading holds up nobody: another client is served while its answers
// wait, and it later reads every one of them, whole and in order.
TEST(PipeServerBacklog, AClientThatStopsReadingHoldsUpNobody) {
  korvel::testing::SimulatedObjectTable table;
  table.AddNumber(0x3000, 0, 4, 0x90909090);
  korvel::testing::SimulatorPipePeer peer(table);
  peer.SetBacklogLimit(std::size_t{256} << 20);
  ASSERT_EQ(peer.Start(), Status::Ok);
  PipeConnection stalled, other;
  ASSERT_EQ(ConnectPipe(peer.PipePath(), stalled), Status::Ok);
  ASSERT_EQ(ConnectPipe(peer.PipePath(), other), Status::Ok);

  const SimBytes flood = ManyReadObjects(kFloodRequests);
  Status sent = Status::Failed;
  std::thread writer([&] { sent = stalled.Write(flood.data(), flood.size()); });
  // The same request from the other client: answered while the stalled client reads nothing.
  const SimBytes request = ReadObjectRequest(0x3000, 0);
  ASSERT_EQ(other.Write(request.data(), request.size()), Status::Ok);
  SimBytes answer;
  while (korvel::testing::ParseAnswers(answer).empty()) {
    std::uint8_t buffer[64];
    std::size_t got = 0;
    ASSERT_EQ(other.Read(buffer, sizeof(buffer), got, kPatience), Status::Ok);
    answer.insert(answer.end(), buffer, buffer + got);
  }
  writer.join();
  ASSERT_EQ(sent, Status::Ok);

  // Every answer of the stalled client is still there.
  SimBytes expected;
  for (std::size_t i = 0; i < kFloodRequests; ++i) expected.insert(expected.end(), answer.begin(), answer.end());
  SimBytes received(expected.size());
  std::size_t have = 0;
  while (have < received.size()) {
    std::size_t got = 0;
    if (stalled.Read(received.data() + have, received.size() - have, got, kPatience) != Status::Ok) break;
    have += got;
  }
  ASSERT_EQ(have, expected.size());
  EXPECT_TRUE(received == expected);
}

TEST(PipeServerBacklog, AClientWhoseUnreadAnswersOutgrowTheLimitIsDropped) {
  korvel::testing::SimulatedObjectTable table;
  table.AddNumber(0x3000, 0, 4, 0x90909090);
  korvel::testing::SimulatorPipePeer peer(table);
  ASSERT_EQ(peer.Start(), Status::Ok);
  PipeConnection stalled, other;
  ASSERT_EQ(ConnectPipe(peer.PipePath(), stalled), Status::Ok);
  ASSERT_EQ(ConnectPipe(peer.PipePath(), other), Status::Ok);

  const SimBytes flood = ManyReadObjects(kFloodRequests);
  std::thread writer([&] { stalled.Write(flood.data(), flood.size()); });  // cut off when it is dropped
  EXPECT_EQ(ReadValue(other, 0x3000, 0), 0x90909090u);
  writer.join();
  // What the socket held comes, then the end; far less than every answer.
  std::size_t have = 0;
  Status status = Status::Ok;
  for (;;) {
    std::uint8_t buffer[4096];
    std::size_t got = 0;
    status = stalled.Read(buffer, sizeof(buffer), got, kPatience);
    if (status != Status::Ok) break;
    have += got;
  }
  EXPECT_EQ(status, Status::PeerClosed);
  EXPECT_LT(have, kFloodRequests * 10);
  EXPECT_EQ(ReadValue(other, 0x3000, 0), 0x90909090u);
}

TEST_F(PipeServerTest, The256thClientIsRefused) {
  std::list<PipeConnection> clients;
  for (std::size_t i = 0; i < CPipeServer::kMaxClients; ++i) {
    clients.push_back(Connect());
    ASSERT_EQ(ReadValue(clients.back(), 0x2001, 0), 0x1000u) << i;  // accepted and served
  }
  PipeConnection refused = Connect();
  std::uint8_t byte = 0;
  std::size_t got = 0;
  EXPECT_EQ(refused.Read(&byte, 1, got, kPatience), Status::PeerClosed);
  // Room again once a client has gone.
  clients.pop_front();
  EXPECT_EQ(ReadValue(clients.back(), 0x2001, 0), 0x1000u);  // the hang-up has been seen by now
  PipeConnection next = Connect();
  EXPECT_EQ(ReadValue(next, 0x2001, 0), 0x1000u);
}

TEST_F(PipeServerTest, StopEndsWithClientsConnected) {
  PipeConnection client = Connect();
  EXPECT_EQ(ReadValue(client, 0x2001, 0), 0x1000u);
  peer_.Stop();
  std::uint8_t byte = 0;
  std::size_t got = 0;
  EXPECT_EQ(client.Read(&byte, 1, got, kPatience), Status::PeerClosed);
  PipeConnection late;
  EXPECT_NE(ConnectPipe(peer_.PipePath(), late), Status::Ok);
}

TEST(PipeServerStart, StaleSocketIsRecoveredAndLiveOneKept) {
  korvel::testing::SimulatedObjectTable table;
  table.AddNumber(0x2001, 0, 2, 0x1000);
  korvel::testing::SimulatorPipePeer first(table);
  std::string path;
  ASSERT_EQ(korvel::system::PipeSocketPath(first.PipePath(), path), Status::Ok);
  // A socket file left by a simulator that was killed: bound, nobody listening.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
  }
  ASSERT_EQ(first.Start(), Status::Ok);
  PipeConnection client;
  ASSERT_EQ(ConnectPipe(first.PipePath(), client), Status::Ok);
  EXPECT_EQ(ReadValue(client, 0x2001, 0), 0x1000u);
  // A second server on the live name is refused, and the first keeps serving.
  CTransferState state(&table);
  CPipeServer second;
  EXPECT_EQ(second.Start(first.PipePath(), state), Status::AlreadyExists);
  EXPECT_EQ(ReadValue(client, 0x2001, 0), 0x1000u);
}

// A socket file of another user in the way is neither removed nor replaced (needs root to make one).
TEST(PipeServerStart, ForeignSocketIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  korvel::testing::SimulatedObjectTable table;
  korvel::testing::SimulatorPipePeer peer(table);
  std::string path;
  ASSERT_EQ(korvel::system::PipeSocketPath(peer.PipePath(), path), Status::Ok);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  ASSERT_EQ(::lchown(path.c_str(), 54321, 54321), 0);
  EXPECT_EQ(peer.Start(), Status::AccessDenied);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 54321u);
  ::unlink(path.c_str());
}

TEST(PipeServerStart, HostileNamesLeaveThePipeUncreated) {
  korvel::testing::SimulatedObjectTable table;
  CTransferState state(&table);
  for (const char* name : {"", "\\\\.\\pipe\\..", "\\\\.\\pipe\\a\\..\\..\\x", "/tmp/x", "\\\\.\\pipe\\a/b"}) {
    CPipeServer server;
    EXPECT_EQ(server.Start(name, state), Status::InvalidArgument) << name;
    EXPECT_FALSE(server.IsRunning());
  }
}

}  // namespace
}  // namespace korvel::simulator
