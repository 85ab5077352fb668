// The master and the slaves on two ends of a veth pair, each end in its own network namespace, as on a
// wire: the master's own broadcast comes back to it from the system, the slaves' frames arrive through
// the adapter, and a frame that passes the slaves untouched returns byte for byte. Runs in a child
// process that creates the namespaces; skipped where namespaces cannot be created.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"
#include "comm/protocols/ethercat/GatewayEtherCATToSocket.h"
#include "testing/ethercat_slave/EtherCatSlave.h"

extern char** environ;

namespace {

using namespace korvel::comm;
using namespace korvel::testing;

// Runs `ip` with its arguments (no shell) in the calling thread's namespace; true when it succeeded.
bool Ip(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ip");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, "ip", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits until the device, in the calling thread's namespace, reports its link running (veth ends come
// up together, but not at once).
bool LinkUp(const std::string& device) {
  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  bool up = false;
  for (int i = 0; i < 1000000 && probe >= 0 && !up; ++i) {
    ifreq request{};
    device.copy(request.ifr_name, IFNAMSIZ - 1);
    up = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_RUNNING) != 0;
    if (!up) std::this_thread::yield();
  }
  if (probe >= 0) ::close(probe);
  return up;
}

class Manager : public CInterfaceManager {
 public:
  explicit Manager(CGatewaySocketToSocketLib* socket) : socket_(socket) {}
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    return socket_->ExecuteCommand(command, nullptr, nullptr, transaction);
  }

 private:
  CGatewaySocketToSocketLib* socket_;
};

#define REQUIRE(condition)                              \
  do {                                                  \
    if (!(condition)) {                                 \
      std::fprintf(stderr, "failed: %s\n", #condition); \
      std::_Exit(1);                                    \
    }                                                   \
  } while (false)

// The whole run, in a child process: exits 0 when every step held.
[[noreturn]] void OverVeth() {
  REQUIRE(::unshare(CLONE_NEWNET) == 0);
  REQUIRE(Ip({"link", "add", "ecm", "type", "veth", "peer", "name", "ecs"}));
  REQUIRE(Ip({"addr", "add", "10.77.0.1/24", "dev", "ecm"}));
  REQUIRE(Ip({"link", "set", "ecm", "up"}));

  // The slaves' end goes to a namespace of its own, made by a thread that then builds the emulator there.
  std::mutex mutex;
  std::condition_variable changed;
  pid_t slaveThread = 0;
  bool moved = false;
  std::unique_ptr<SlaveEmulator> slave;
  bool slaveReady = false;
  std::thread builder([&] {
    const bool own = ::unshare(CLONE_NEWNET) == 0;
    std::unique_lock lock(mutex);
    slaveThread = own ? static_cast<pid_t>(::syscall(SYS_gettid)) : -1;
    changed.notify_all();
    changed.wait(lock, [&] { return moved; });
    if (own && Ip({"addr", "add", "10.77.0.2/24", "dev", "ecs"}) && Ip({"link", "set", "ecs", "up"}) && LinkUp("ecs")) {
      slave = std::make_unique<SlaveEmulator>(inet_addr("10.77.0.255"));
    }
    slaveReady = true;
    changed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return slaveThread != 0; });
    REQUIRE(slaveThread > 0);
    REQUIRE(Ip({"link", "set", "ecs", "netns", std::to_string(slaveThread)}));
    moved = true;
    changed.notify_all();
    changed.wait(lock, [&] { return slaveReady; });
  }
  builder.join();
  REQUIRE(slave != nullptr && slave->Ok());
  REQUIRE(LinkUp("ecm"));

  CGatewaySocketToSocketLib socket;
  CNetworkAdapter adapter;
  adapter.friendlyName = u"ethveth";
  adapter.interfaceIndex = ::if_nametoindex("ecm");
  adapter.isEthernet = true;
  adapter.address = inet_addr("10.77.0.1");
  adapter.subnetMask = inet_addr("255.255.255.0");
  socket.GetDriverHandle().SetAdapterLister([adapter] { return std::vector{adapter}; });
  socket.GetDriverHandle().SetPort(slave->Port());
  socket.SetOwnerInterfaceName(u"ethveth");
  REQUIRE(socket.OpenPort(u"ETH0", nullptr));
  Manager manager(&socket);
  CGatewayEtherCATToSocket gateway;
  auto run = [&](CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager, CGatewayPStoI::HandleArgument(1), 0);
  };
  auto sdo = [](std::uint32_t id, std::uint8_t cmd, std::uint16_t ado, std::uint8_t service, std::uint8_t keep) {
    auto command = std::make_unique<CCommand_PS_EtherCAT>();
    command->DefineCommand(id);
    Set<std::uint8_t>(*command, 0, cmd);
    Set<std::uint8_t>(*command, 1, 0x51);
    Set<std::uint16_t>(*command, 2, 0x1001);
    Set<std::uint16_t>(*command, 3, ado);
    Set<std::uint16_t>(*command, 4, SlaveEmulator::kMailboxSize);
    Set<std::uint16_t>(*command, 6, 10);
    Set<std::uint8_t>(*command, 9, 0x03);
    Set<std::uint16_t>(*command, 10, 0x2000);
    Set<std::uint8_t>(*command, 11, service);
    Set<std::uint16_t>(*command, 12, 0x1018);
    Set<std::uint8_t>(*command, 13, 1);
    Set<std::uint8_t>(*command, 16, keep);
    command->SetContextValue(2000);
    return command;
  };

  // An expedited upload whose answer waits behind empty polls that come back unchanged.
  slave->SetObject(0x1018, 1, {0x0D, 0xF0, 0xAD, 0x0B});
  slave->SetEmptyPolls(2);
  auto request = sdo(kCmdEcatSdoUploadExpeditedRequest, 5, SlaveEmulator::kMailboxWrite, 0x40, 1);
  REQUIRE(run(*request));
  const std::uint32_t writes = gateway.GetWriteCount();
  auto response = sdo(kCmdEcatSdoUploadExpeditedResponse, 4, SlaveEmulator::kMailboxRead, 0, 0);
  REQUIRE(run(*response));
  REQUIRE(gateway.GetWriteCount() - writes == 3);
  std::uint32_t value = 0;
  response->GetParameterInfo()->GetReturnParameterData(14, &value, 4);
  REQUIRE(value == 0x0BADF00D);

  // Silent slaves: the master's own broadcast, working counter set, neither answers nor counts.
  slave->SetProgram([](const Bytes&, int) { return std::vector<Bytes>{}; });
  auto read = std::make_unique<CCommand_PS_EtherCAT>();
  read->DefineCommand(kCmdEcatBrd);
  Set<std::uint8_t>(*read, kEcatRawCmd, 7);
  Set<std::uint16_t>(*read, kEcatRawLen, 2);
  Set<std::uint16_t>(*read, kEcatRawWorkingCounter, 5);
  read->SetContextValue(200);
  const std::uint32_t before = gateway.GetWriteCount();
  REQUIRE(!run(*read));
  REQUIRE(read->GetError() != nullptr && read->GetError()->GetErrorCode() == kErrorEtherCatFrameMissing);
  REQUIRE(gateway.GetWriteCount() - before == 1);
  socket.ClosePort(nullptr);
  slave.reset();
  std::_Exit(0);
}

// Whether this process may create a network namespace (tried in a child, which then ends).
bool NamespacesAvailable() {
  const pid_t child = ::fork();
  if (child == 0)
    std::_Exit(::unshare(CLONE_NEWNET) == 0 && Ip({"link", "add", "probe0", "type", "veth", "peer", "name", "probe1"})
                   ? 0
                   : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(EtherCatOverVeth, MailboxPollsAndOwnBroadcastAsOnAWire) {
  if (!NamespacesAvailable()) GTEST_SKIP() << "network namespaces cannot be created here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OverVeth(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
