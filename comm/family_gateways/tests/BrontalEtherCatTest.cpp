// The Brontal base over "EtherCAT-CoE": device command set manager, the Brontal EtherCAT device gateway,
// the EtherCAT protocol stack and its socket gateway, and the scripted slave on the loopback device,
// loaded with the objects and the SII image of the Brontal controller of the tests. Complete access,
// reads that stop before the slave's last segment, and the SII identity. Reads of fewer bytes than an
// object has also on the Lirak3 base's road.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoBrontal.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/ethercat_slave/EtherCatSlave.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/EtherCatChain.h"

using namespace korvel::comm;
using korvel::testing::SlaveEmulator;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr WORD kLarge = 0x2EF2;

// True for a CoE message of the master that aborts a transfer.
bool IsAbort(const Bytes& message) { return message.size() > 8 && message[8] == 0x80; }

// A device of the family `Gateway` serves, opened on "EtherCAT-CoE" through the device command set manager,
// whose frames reach the scripted slave.
template <class Gateway>
class EtherCatRoad : public ::testing::Test {
 protected:
  explicit EtherCatRoad(const char16_t* device) : device_(device) {}
  void SetUp() override {
    ASSERT_TRUE(chain_.Open(device_));
    address_.manager = &manager_;
    address_.deviceHandle = chain_.Handle();

    // The slave by station and by position, as a virtual command addresses it.
    CCommandRoot command;
    command.SetLayerParameterStack(korvel::testing::SlaveAddressing());
    ASSERT_TRUE(gateway_.CopyLayerParameters(&command));
  }
  void TearDown() override { chain_.Close(); }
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
  korvel::testing::EtherCatChain chain_;
  SlaveEmulator& slave_ = chain_.Slave();
  CDeviceCommandSetManager& manager_ = chain_.Manager();
  DeviceAddress address_;
  Gateway gateway_;
};

class BrontalEtherCat : public EtherCatRoad<CGatewayVCStoBrontal> {
 protected:
  BrontalEtherCat() : EtherCatRoad(u"BRONTAL") {}
  void SetUp() override {
    this->chain_.LoadBrontal(controller_, controller_.Sii());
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
