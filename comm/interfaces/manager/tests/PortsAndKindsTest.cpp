// The interface kinds and their ports on their own: driver names, the USB driver text, the default
// listings, copies, and the EtherCAT frame rules of the socket gateway.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/GatewayUSBToFtd2xxDrv.h"
#include "comm/interfaces/manager/GatewayUSBToHidDrv.h"
#include "comm/interfaces/manager/InterfaceKinds.h"
#include "comm/interfaces/manager/Ports.h"
#include "testing/fake_ftdi/FakeFtdi.h"
#include "testing/fake_hid/FakeHid.h"

using korvel::testing::FakeFtdi;

namespace {

// One port object runs through every driver text in turn, so each step also shows what the
// previous gateway turns into.
TEST(UsbPortTest, DriverTextIsTrimmedAndSplitIntoNameAndOption) {
  korvel::testing::CScopedHidProvider hid(std::make_shared<korvel::testing::CFakeHidProvider>());
  FakeFtdi ftdi;
  CUsbDeviceInfoHandling handling;
  CPort_USB port;
  port.SetDeviceInfoHandling(&handling);
  ASSERT_EQ(port.InitGateway(u"  hid  ", nullptr, nullptr), 1);
  CStdStr<WCHAR> name;
  CStdStr<WCHAR> option;
  port.GetDriverInfo(&name, &option);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"hid"));
  EXPECT_TRUE(option.empty());
  EXPECT_NE(dynamic_cast<CGatewayUSBToHidDrv*>(port.GetGateway()), nullptr);

  // The first word is the driver name and the rest is the option. The option also reaches the
  // handling as an identification stored under "FTD2xx", which is why the product id 0x6010 can be
  // read back from there.
  ASSERT_EQ(port.InitGateway(u"FTD2xx VID_0403&PID_6010", nullptr, nullptr), 1);
  port.GetDriverInfo(&name, &option);
  EXPECT_EQ(option, CStdStr<WCHAR>(u"VID_0403&PID_6010"));
  std::vector<korvel::comm::UsbIdentification> ids;
  handling.GetIdentifications(u"FTD2xx", &ids);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].productId, 0x6010);

  CGatewayIToDrv* before = port.GetGateway();
  // Both calls return 0 but leave different states: a blank text keeps the old gateway, while an
  // unknown name leaves the port with none. After a 0 the caller has to ask GetGateway() again and
  // not use an earlier pointer.
  EXPECT_EQ(port.InitGateway(u"   ", nullptr, nullptr), 0);
  EXPECT_EQ(port.GetGateway(), before) << "an empty driver text keeps the gateway";
  EXPECT_EQ(port.InitGateway(u"Serial", nullptr, nullptr), 0);
  EXPECT_EQ(port.GetGateway(), nullptr);
}

TEST(UsbInterfaceTest, FailingHidPortKeepsTheFtdiPortAndStopsThere) {
  korvel::testing::CScopedHidProvider noHid(nullptr);
  FakeFtdi ftdi;
  CUsbDeviceInfoHandling handling;
  CInterface_USB usb;
  usb.SetDeviceInfoHandling(&handling);
  // A result of 0 does not mean an empty list. The FTDI port added before the HID port failed
  // stays and remains usable through GetPorts().
  EXPECT_EQ(usb.InitPorts(nullptr), 0);
  ASSERT_EQ(usb.GetPorts().size(), 1u);
  CStdStr<WCHAR> driver;
  usb.GetPorts().front()->GetDriverInfo(&driver, nullptr);
  EXPECT_EQ(driver, CStdStr<WCHAR>(u"FTD2xx"));
}

TEST(InterfaceKindsTest, DriverOfAnotherKindLeavesTheInterfaceWithoutGateway) {
  CNiDeviceInfoHandling handling;
  CInterface_NI ni;
  ni.SetDeviceInfoHandling(&handling);
  // The result is left unchecked because only the state after the second call matters: a driver of
  // another kind must end with no gateway, whatever this call set up.
  ni.AddPort(u"NI CAN", nullptr);
  EXPECT_EQ(ni.AddPort(u"XLIB", nullptr), 0);
  EXPECT_EQ(ni.GetGateway(), nullptr);
  // Without a known device of its name an IXXAT interface has no driver to choose.
  CIxxatDeviceInfoHandling ixxat;
  CInterface_IXXAT board;
  board.SetDeviceInfoHandling(&ixxat);
  EXPECT_EQ(board.InitPorts(nullptr), 0);
}

TEST(InterfaceKindsTest, KindsWithOneInterfaceListTheirOwnName) {
  for (const WCHAR* kind : {u"RS232", u"USB", u"TwinCAT", u"IPC"}) {
    std::unique_ptr<CInterfaceBase> iface(korvel::comm::CreateInterface(kind));
    korvel::comm::NameList names;
    ASSERT_EQ(iface->GetInterfaceNames(&names), 1);
    EXPECT_EQ(names, (korvel::comm::NameList{kind}));
  }
  // An unknown kind gives null and not some default interface, while the case of a known kind does
  // not matter: "usb" still makes a CInterface_USB.
  EXPECT_EQ(korvel::comm::CreateInterface(u"Firewire"), nullptr);
  std::unique_ptr<CInterfaceBase> lower(korvel::comm::CreateInterface(u"usb"));
  EXPECT_EQ(lower->GetClassName(), CStdStr<WCHAR>(u"CInterface_USB"));
}

TEST(InterfaceKindsTest, CopyHasNoPortsAndSharesTheEnumeration) {
  FakeFtdi ftdi;
  CUsbDeviceInfoHandling handling;
  CInterface_USB usb;
  usb.SetDeviceInfoHandling(&handling);
  ASSERT_EQ(usb.AddPort(u"FTD2xx", nullptr), 1);
  usb.SetMode(4);
  // The caller owns the clone. The handling is shared by pointer, so it must outlive both
  // interfaces; declaring it before them ensures that. The base copy constructor does not carry
  // the mode over, so the 4 expected below depends on the USB kind doing it.
  std::unique_ptr<CInterfaceBase> copy(usb.Clone());
  EXPECT_TRUE(copy->GetPorts().empty());
  EXPECT_EQ(static_cast<CInterface_USB*>(copy.get())->GetHandling(), &handling);
  EXPECT_EQ(copy->IsEqual(&usb), 1);
  WORD mode = 0;
  copy->GetMode(&mode);
  EXPECT_EQ(mode, 4);
}

TEST(SocketGatewayTest, FrameLengthsOutsideOneDatagramAreRefusedAndNothingWaitingIsNoError) {
  CGatewaySocketToSocketLib gateway;
  struct Case {
    DWORD length;
    std::uint32_t code;
  };
  // 0 and 1471 are the nearest values outside the accepted range of 1 to 1470 data bytes. The port
  // was never opened, so getting a separate code for each length shows that the length is judged
  // before the port state.
  for (const Case c : {Case{0, 0x25000003}, Case{1471, 0x25000004}}) {
    CCommand_I_Socket write;
    write.DefineCommand(korvel::comm::kCmdSocketWriteFrame);
    write.SetParameterData(0, &c.length, 4);
    EXPECT_FALSE(gateway.ExecuteCommand(&write, nullptr, nullptr, 0));
    CErrorInfo error;
    write.GetErrorInfo(&error);
    EXPECT_EQ(error.GetErrorCode(), c.code) << c.length;
  }
  CCommand_I_Socket read;
  read.DefineCommand(korvel::comm::kCmdSocketReadFrame);
  const DWORD wanted = 40;
  read.SetParameterData(0, &wanted, 4);
  // An empty receive queue looks like a failure in both the result and the status; only the error
  // code 0 tells it from a real one. The polling loop of the loopback test relies on this.
  EXPECT_FALSE(gateway.ExecuteCommand(&read, nullptr, nullptr, 0));
  EXPECT_EQ(read.GetStatus(), korvel::comm::kStatusFailed);
  CErrorInfo error;
  read.GetErrorInfo(&error);
  EXPECT_EQ(error.GetErrorCode(), 0u);
  EXPECT_FALSE(gateway.ResetPort(nullptr));
  // The settings are accepted but have no effect: 1000000 and 50 go in, 0 and 100 come back. The
  // outputs start at 1 and 0 so that values left unwritten would fail the checks.
  EXPECT_TRUE(gateway.SetPortSettings(1000000, 50, false, nullptr));
  DWORD baud = 1;
  DWORD timeout = 0;
  gateway.GetPortSettings(&baud, &timeout, nullptr);
  EXPECT_EQ(baud, 0u);
  EXPECT_EQ(timeout, 100u);
}

// The loopback device dressed up as the Ethernet adapter of the socket gateway, on a UDP port of its own,
// and a slave on that port that answers each frame by broadcasting it back with its working counter
// raised, as the devices on the wire do.
class SocketGatewayOverLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    slave_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Address reuse lets the gateway listen on the port the slave already holds, and without the
    // broadcast option the sendto in SlaveAnswers would be refused.
    const int on = 1;
    ::setsockopt(slave_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    ::setsockopt(slave_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    // The port stays 0, so the system picks a free one at bind; getsockname then reads it back for
    // the gateway and for the answers.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(slave_, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    socklen_t length = sizeof(local);
    ::getsockname(slave_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);

    korvel::comm::CNetworkAdapter adapter;
    adapter.friendlyName = u"ethloop";
    adapter.interfaceIndex = ::if_nametoindex("lo");
    adapter.isEthernet = true;
    adapter.address = htonl(INADDR_LOOPBACK);
    adapter.subnetMask = htonl(0xFF000000);
    gateway_.GetDriverHandle().SetAdapterLister([adapter] { return std::vector{adapter}; });
    gateway_.GetDriverHandle().SetPort(port_);
    gateway_.SetOwnerInterfaceName(u"ethloop");
    ASSERT_TRUE(gateway_.OpenPort(u"ETH0", nullptr));
  }
  void TearDown() override {
    gateway_.ClosePort(nullptr);
    ::close(slave_);
  }

  // The next datagram the slave sees, sent back with its last byte raised.
  std::vector<BYTE> SlaveAnswers() {
    pollfd wait{slave_, POLLIN, 0};
    // The time limit turns a lost frame into an empty result, which fails the caller's size check,
    // where a plain recv would block forever.
    if (::poll(&wait, 1, 5000) <= 0) return {};
    // Larger than any expected frame, so one that is too long shows up in the size and is not cut
    // to fit.
    std::vector<BYTE> frame(2048);
    const ssize_t got = ::recv(slave_, frame.data(), frame.size(), 0);
    if (got <= 0) return {};
    frame.resize(static_cast<std::size_t>(got));
    ++frame.back();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = inet_addr("127.255.255.255");
    target.sin_port = htons(port_);
    // EXPECT and not ASSERT, because gtest's fatal checks can't be used in a function that returns
    // a value.
    EXPECT_EQ(::sendto(slave_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)),
              static_cast<ssize_t>(frame.size()));
    return frame;
  }

  CGatewaySocketToSocketLib gateway_;
  int slave_ = -1;
  unsigned short port_ = 0;
};

// The answer to a frame of the largest length the gateway sends has that same size and must be taken.
TEST_F(SocketGatewayOverLoopback, AnswerToAFullSizeFrameIsRead) {
  const DWORD length = korvel::comm::kEtherCatMaxData;
  std::vector<BYTE> data(length);
  // The factor 7 is odd, so any 256 consecutive bytes all differ (i = 37 gives 259, stored as 3)
  // and shifted or lost data can't compare equal.
  for (DWORD i = 0; i < length; ++i) data[i] = static_cast<BYTE>(i * 7);
  data.back() = 0;  // the working counter
  CCommand_I_Socket write;
  write.DefineCommand(korvel::comm::kCmdSocketWriteFrame);
  write.SetParameterData(0, &length, 4);
  write.SetParameterData(1, data.data(), length);
  ASSERT_TRUE(gateway_.ExecuteCommand(&write, nullptr, nullptr, 0));

  // No second thread is needed: the slave was bound in SetUp, so the frame already waits in its
  // socket buffer.
  const std::vector<BYTE> answer = SlaveAnswers();
  ASSERT_EQ(answer.size(), 1472u) << "header and 1470 data bytes on the wire";

  // Reads never wait: poll until the answer is there (its own broadcast is dropped by the handle).
  CCommand_I_Socket read;
  read.DefineCommand(korvel::comm::kCmdSocketReadFrame);
  read.SetParameterData(0, &length, 4);
  DWORD taken = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (taken == 0 && std::chrono::steady_clock::now() < deadline) {
    const bool result = gateway_.ExecuteCommand(&read, nullptr, nullptr, 0);
    CErrorInfo error;
    read.GetErrorInfo(&error);
    ASSERT_EQ(error.GetErrorCode(), 0u) << std::hex << "read failed: " << error.GetErrorCode();
    // The count is fetched after every attempt. It stays 0 while nothing has arrived, which keeps
    // the loop going until the deadline.
    read.GetParameterInfo()->GetReturnParameterData(0, &taken, 4);
    if (result) {
      ASSERT_EQ(taken, length);
    }
  }
  // Also catches the deadline passing without an answer, when the count is still 0.
  ASSERT_EQ(taken, length);
  std::vector<BYTE> got(length);
  read.GetParameterInfo()->GetReturnParameterData(1, got.data(), length);
  // The first two bytes on the wire are the header, which the gateway strips: 1472 - 2 = 1470.
  EXPECT_EQ(got, std::vector<BYTE>(answer.begin() + 2, answer.end()));
  EXPECT_EQ(got.back(), 1) << "the slave's working counter";
}

TEST(SocketPortTest, GatewayCarriesAnEmptyNetIdSetting) {
  CNetworkAdapterInfoHandling handling;
  handling.SetAdapterLister([] {
    korvel::comm::CNetworkAdapter adapter;
    adapter.friendlyName = u"ethtest";
    adapter.isEthernet = true;
    return std::vector<korvel::comm::CNetworkAdapter>{adapter};
  });
  // The adapter has to be listed before InitPorts, which looks for it under the interface's name
  // "ethtest".
  ASSERT_TRUE(handling.UpdateDeviceInfos());
  CInterface_Socket socket;
  socket.SetDeviceInfoHandling(&handling);
  socket.SetName(u"ethtest");
  ASSERT_EQ(socket.InitPorts(nullptr), 1);
  // Starts non-empty so that the empty result proves the gateway wrote it.
  CStdStr<WCHAR> netId = u"x";
  ASSERT_EQ(socket.GetPorts().front()->GetParameterText(u"NetId", &netId, nullptr), 1);
  EXPECT_TRUE(netId.empty());
  CStdStr<WCHAR> info;
  EXPECT_EQ(socket.GetPorts().front()->GetCommands(&info), 1);
  EXPECT_NE(info.find(u"writeSocketFrame"), CStdStr<WCHAR>::npos);
}

}  // namespace
