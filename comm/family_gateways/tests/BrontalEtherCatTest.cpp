// The Brontal base over "EtherCAT-CoE": device command set manager, the Brontal EtherCAT device gateway,
// the EtherCAT protocol stack and its socket gateway, and the scripted slave on the loopback device,
// loaded with the objects and the SII image of the Brontal controller of the tests. Complete access,
// reads that stop before the slave's last segment, and the SII identity. Reads of fewer bytes than an
// object has also on the Lirak3 base's road.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <initializer_list>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoBrontal.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/ethercat_slave/EtherCatSlave.h"

using namespace korvel::comm;
using korvel::testing::SlaveEmulator;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr const char16_t* kStack = u"EtherCAT-CoE";
constexpr const char16_t* kInterface = u"Socket";
constexpr WORD kLarge = 0x2EF2;

// The "Socket" interface of the EtherCAT stack: one port, whose frames go straight to the socket gateway
// of the loopback adapter.
class LoopbackInterfaces : public CInterfaceManager {
 public:
  explicit LoopbackInterfaces(CGatewaySocketToSocketLib* socket) : socket_(socket) {}
  int I_IsInterfaceNameSupported(CStdStr<WCHAR> name) override { return name == CStdStr<WCHAR>(kInterface) ? 1 : 0; }
  DWORD I_OpenInterfacePort(CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) override { return 1; }
  int I_CloseInterfacePort(DWORD, CErrorInfo*) override { return 1; }
  int I_CloseAllInterfacePorts(CErrorInfo*) override { return 1; }
  int I_AreAllInterfacePortsClosed() override { return 1; }
  int I_GetPortSettings(DWORD, DWORD* baudRate, DWORD* timeout, CErrorInfo*) override {
    if (baudRate != nullptr) *baudRate = 0;
    if (timeout != nullptr) *timeout = timeout_;
    return 1;
  }
  int I_SetPortSettings(DWORD, DWORD, DWORD timeout, bool, CErrorInfo*) override {
    timeout_ = timeout;
    return 1;
  }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    return socket_->ExecuteCommand(command, nullptr, nullptr, transaction);
  }

 private:
  CGatewaySocketToSocketLib* socket_;
  std::atomic<DWORD> timeout_{500};
};

// True for a CoE message of the master that aborts a transfer.
bool IsAbort(const Bytes& message) { return message.size() > 8 && message[8] == 0x80; }

// A device of the family `Gateway` serves, opened on "EtherCAT-CoE" through the device command set manager,
// whose frames reach the scripted slave.
template <class Gateway>
class EtherCatRoad : public ::testing::Test {
 protected:
  explicit EtherCatRoad(const char16_t* device) : device_(device) {}
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_TRUE(slave_.Ok());
    slave_.SetMailboxAreas(0x1000, 0x400, 0x1400, 0x400);
    CNetworkAdapter adapter;
    adapter.friendlyName = u"ethloop";
    adapter.interfaceIndex = ::if_nametoindex("lo");
    adapter.isEthernet = true;
    adapter.address = htonl(INADDR_LOOPBACK);
    adapter.subnetMask = htonl(0xFF000000);
    socket_.GetDriverHandle().SetAdapterLister([adapter] { return std::vector{adapter}; });
    socket_.GetDriverHandle().SetPort(slave_.Port());
    socket_.SetOwnerInterfaceName(u"ethloop");
    ASSERT_TRUE(socket_.OpenPort(u"ETH0", nullptr));

    ASSERT_TRUE(manager_.DCS_InitDevice(device_, kStack, kInterface, nullptr));
    CInterfaceManager* own = nullptr;
    if (manager_.DCS_GetInterfaceManager(device_, kStack, kInterface, &own) && own != nullptr) {
      ASSERT_TRUE(manager_.DCS_RemoveInterfaceManager(device_, kStack, own));
      replaced_.reset(own);
    }
    ASSERT_TRUE(manager_.DCS_AddInterfaceManager(device_, kStack, new LoopbackInterfaces(&socket_)));
    CErrorInfo error;
    address_.manager = &manager_;
    address_.deviceHandle = manager_.DCS_OpenDevice(device_, kStack, kInterface, u"ETH0", &error);
    ASSERT_NE(address_.deviceHandle, 0u) << std::hex << error.GetErrorCode();

    // The slave by station and by position, as a virtual command addresses it.
    CCommandRoot command;
    CLayerParameterSet set(3);
    const std::uint16_t station = 0x1001;
    const std::uint16_t position = 0;
    set.AddEntryWithValue(u"StationId", &station, 2, kTypeUInt16);
    set.AddEntryWithValue(u"PositionAddr", &position, 2, kTypeUInt16);
    CLayerParameterStack stack;
    stack.Push(set);
    command.SetLayerParameterStack(stack);
    ASSERT_TRUE(gateway_.CopyLayerParameters(&command));
  }
  void TearDown() override {
    EXPECT_TRUE(slave_.Refusals().empty()) << "the chain refused what the master sent";
    manager_.DCS_CloseAllDevices(nullptr);
    socket_.ClosePort(nullptr);
  }
  std::size_t Aborts() {
    std::size_t count = 0;
    for (const Bytes& message : slave_.MailboxRequests()) count += IsAbort(message) ? 1 : 0;
    return count;
  }

  // Reads of fewer bytes than the object has: the caller gets the first bytes and their count, nothing
  // past its buffer, and `aborts` aborts end what the slave may still hold. `read` (index, count,
  // complete access, buffer, bytes read, error) runs the base's read.
  struct ShortRead {
    WORD index;
    DWORD count;
    bool complete;
    std::size_t aborts;
  };
  static constexpr WORD kSmall = 0x2EF3;
  template <class Read>
  void ExpectShortReads(std::initializer_list<ShortRead> rows, Read read) {
    Bytes small(24);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<BYTE>(0xA0 + i);
    slave_.SetObject(kSmall, 0, small);
    Bytes large(3000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 13 + 1);
    slave_.SetObject(kLarge, 0, large);
    const Bytes word{0x11, 0x22, 0x33, 0x44};
    slave_.SetObject(0x2EF4, 0, word);
    for (const ShortRead& row : rows) {
      SCOPED_TRACE(::testing::Message() << std::hex << row.index << std::dec << " count " << row.count
                                        << (row.complete ? " complete" : ""));
      const Bytes& object = row.index == kSmall ? small : large;
      const std::size_t abortsBefore = Aborts();
      Bytes buffer(row.count + 8, 0xEE);
      DWORD bytesRead = 0;
      CErrorInfo error;
      ASSERT_TRUE(read(row.index, row.count, row.complete, buffer.data(), &bytesRead, &error))
          << std::hex << error.GetErrorCode();
      EXPECT_EQ(bytesRead, row.count);
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + row.count), Bytes(object.begin(), object.begin() + row.count));
      EXPECT_EQ(Bytes(buffer.begin() + row.count, buffer.end()), Bytes(8, 0xEE)) << "past the caller's buffer";
      EXPECT_EQ(Aborts() - abortsBefore, row.aborts);
      // Nothing of the transfer is left open: the next read gets its own object.
      Bytes next(4);
      ASSERT_TRUE(read(0x2EF4, 4, false, next.data(), &bytesRead, &error)) << std::hex << error.GetErrorCode();
      EXPECT_EQ(next, word);
    }
  }

  const char16_t* device_;
  SlaveEmulator slave_;
  CGatewaySocketToSocketLib socket_;
  std::unique_ptr<CInterfaceManager> replaced_;
  CDeviceCommandSetManager manager_;
  DeviceAddress address_;
  Gateway gateway_;
};

class BrontalEtherCat : public EtherCatRoad<CGatewayVCStoBrontal> {
 protected:
  BrontalEtherCat() : EtherCatRoad(u"BRONTAL") {}
  void SetUp() override {
    for (const auto& object : controller_.Objects()) slave_.SetObject(object.index, object.subIndex, object.value);
    const Bytes image = controller_.Sii();
    for (std::size_t word = 0; 2 * word + 1 < image.size(); ++word)
      slave_.SetEepromWord(static_cast<std::uint16_t>(word),
                           static_cast<std::uint16_t>(image[2 * word] | image[2 * word + 1] << 8));
    // A Brontal slave answers from mailbox address 0, whatever its station address.
    slave_.SetAnswerMailboxAddress(0);
    EtherCatRoad::SetUp();
  }

  korvel::testing::BrontalController controller_{2};
};

class Lirak3EtherCat : public EtherCatRoad<CGatewayVCStoLirak3> {
 protected:
  Lirak3EtherCat() : EtherCatRoad(u"LIRAK3") {}
};

TEST_F(BrontalEtherCat, CompleteAccessTakesEverySubIndexAndEndsTransfersItStopsEarly) {
  // The image of the diagnosis history: its sub-indices one after the other.
  Bytes history;
  for (const auto& object : controller_.Objects())
    if (object.index == 0x10F3) history.insert(history.end(), object.value.begin(), object.value.end());
  Bytes large(3000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 13 + 1);
  slave_.SetObject(kLarge, 0, large);

  const struct {
    const char* what;
    WORD index;
    DWORD count;
    const Bytes* object;
    DWORD read;
    std::size_t aborts;
  } rows[] = {
      {"whole history", 0x10F3, static_cast<DWORD>(history.size()), &history, static_cast<DWORD>(history.size()), 0},
      // The caller's count is reached with the first segment while the slave holds more: the transfer is
      // aborted.
      {"large object head", kLarge, 2023, &large, 2023, 1},
      {"large object whole", kLarge, 4000, &large, 3000, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t abortsBefore = Aborts();
    Bytes buffer(row.count + 8, 0xEE);
    DWORD read = 0;
    CErrorInfo error;
    ASSERT_TRUE(gateway_.ReadObjectCompleteAccess(address_, row.index, 0, buffer.data(), row.count, &read, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_EQ(read, row.read);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + read), Bytes(row.object->begin(), row.object->begin() + read));
    EXPECT_EQ(buffer[row.count], 0xEE);
    EXPECT_EQ(Aborts() - abortsBefore, row.aborts);
    // Nothing of the transfer is left open.
    BYTE maximum = 0;
    ASSERT_TRUE(gateway_.ReadObject10F3(address_, 1, &maximum, &error)) << std::hex << error.GetErrorCode();
    EXPECT_EQ(maximum, 10);
  }
}

// Short reads with and without complete access: the expedited read of a few bytes, the initiate and the
// segment that carry more than was asked. The slave's initiate carries up to 1008 bytes on this mailbox,
// each segment up to 1015.
TEST_F(BrontalEtherCat, ShortReadsOfLargerObjectsDeliverTheirFirstBytes) {
  ExpectShortReads({{kSmall, 2, true, 1},
                    {kSmall, 4, true, 1},
                    {kSmall, 3, false, 1},
                    {kSmall, 8, true, 1},
                    {kSmall, 23, false, 1},
                    {kLarge, 4, true, 1},
                    {kLarge, 500, true, 1},
                    {kLarge, 1500, true, 1},
                    // cut within the slave's last segment: its transfer is over
                    {kLarge, 2500, false, 0}},
                   [this](WORD index, DWORD count, bool complete, BYTE* buffer, DWORD* read, CErrorInfo* error) {
                     return complete ? gateway_.ReadObjectCompleteAccess(address_, index, 0, buffer, count, read, error)
                                     : gateway_.ReadObjectData(address_, index, 0, buffer, count, read, error);
                   });
}

TEST_F(Lirak3EtherCat, ShortReadsOfLargerObjectsDeliverTheirFirstBytes) {
  ExpectShortReads({{kSmall, 2, false, 1}, {kSmall, 4, false, 1}, {kSmall, 8, false, 1}, {kLarge, 1500, false, 1}},
                   [this](WORD index, DWORD count, bool, BYTE* buffer, DWORD* read, CErrorInfo* error) {
                     return gateway_.ReadObjectData(address_, index, 0, buffer, count, read, error);
                   });
}

TEST_F(BrontalEtherCat, SiiIdentityAndNameMatchTheObjectDictionary) {
  CStdStr<WCHAR> name;
  CErrorInfo error;
  ASSERT_TRUE(gateway_.ReadSiiFirstString(address_, &name, &error)) << std::hex << error.GetErrorCode();
  CStdStr<WCHAR> fromObject;
  ASSERT_TRUE(gateway_.ReadObject1008Text(address_, &fromObject, &error)) << std::hex << error.GetErrorCode();
  EXPECT_EQ(name, fromObject);
  Bytes identity(16);
  ASSERT_TRUE(gateway_.ReadSii(address_, 8, identity.data(), 16, &error)) << std::hex << error.GetErrorCode();
  for (BYTE sub = 1; sub <= 4; ++sub) {
    DWORD value = 0;
    ASSERT_TRUE(gateway_.ReadObject32(address_, 0x1018, sub, &value, &error)) << std::hex << error.GetErrorCode();
    const DWORD fromSii = identity[4 * (sub - 1)] | identity[4 * (sub - 1) + 1] << 8 |
                          identity[4 * (sub - 1) + 2] << 16 | static_cast<DWORD>(identity[4 * (sub - 1) + 3]) << 24;
    EXPECT_EQ(fromSii, value) << int{sub};
  }
}

}  // namespace
