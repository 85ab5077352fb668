// The DRIVE 4 gateway on the real road to a Brontal controller: device command set manager, the Brontal
// serial V2 device gateway, a pseudo-terminal and a controller with three axes. The device gateway is the
// product's, wrapped to log every device command it is given and to answer the EtherCAT register and
// state machine commands (which serial V2 does not carry) from a register file of the test, so every id
// of the dispatch table shows the device traffic it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/device_gateways/GatewayBrontalToKorvelSerialV2.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::testing::BrontalController;
using korvel::testing::Bytes;
using korvel::testing::ToBytes;
using korvel::testing::V2Message;
using Traffic = std::vector<std::string>;

namespace {

std::string Hex(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
  char text[64];
  std::snprintf(text, sizeof(text), format, a, b, c);
  return text;
}

// The device commands the gateway gave the device layer, and the ESC registers behind the register
// commands.
struct DeviceLog {
  std::mutex lock;
  Traffic calls;
  std::vector<BYTE> registers = std::vector<BYTE>(0x1000, 0);
  // A register read at this address reports one byte whatever was asked (0: none).
  WORD shortRegister = 0;

  void Add(std::string call) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(std::move(call));
  }
  Traffic Take() {
    std::lock_guard<std::mutex> guard(lock);
    return std::exchange(calls, {});
  }
};

// The product's Brontal serial V2 gateway, logging each device command as "R 1018/2", "W 6840/0 =80",
// "RS 10F3/6" (segmented read), "RR 0130 2" (register read), "ESM 2" and so on.
class LoggingGateway : public CGatewayBrontalToKorvelSerialV2 {
 public:
  explicit LoggingGateway(DeviceLog* log) : log_(log) {}
  CGateway* Clone() override {
    auto* copy = new (std::nothrow) LoggingGateway(log_);
    if (copy != nullptr) this->CloneInto(*copy);
    return copy;
  }
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transaction) override {
    if (command == nullptr) return false;
    const std::uint32_t number = command->GetCommandId() & 0xFF;
    const unsigned p0 = FromBytes<std::uint32_t>(GetBytes(*command, 0));
    const unsigned p1 = FromBytes<std::uint32_t>(GetBytes(*command, 1));
    const char* complete =
        number <= kDcsInitiateSegmentedRead && FromBytes<std::uint32_t>(GetBytes(*command, 3)) != 0 ? " ca" : "";
    switch (number) {
      case kDcsReadObject: log_->Add(Hex("R %04X/%X", p0, p1) + complete); break;
      case kDcsWriteObject:
        log_->Add(Hex("W %04X/%X =%X", p0, p1, FromBytes<std::uint32_t>(GetBytes(*command, 2))));
        break;
      case kDcsInitiateSegmentedRead: log_->Add(Hex("RS %04X/%X", p0, p1) + complete); break;
      case kDcsInitiateSegmentedWrite: log_->Add(Hex("WS %04X/%X", p0, p1)); break;
      case kDcsAbortSegmentedTransfer: log_->Add(Hex("A %04X/%X", p0, p1)); break;
      case kDcsReadRegister: return ReadRegister(*command, p0, p1);
      case kDcsWriteRegister: return WriteRegister(*command, p0, p1);
      case kDcsInitEsm: {
        std::string call = Hex("INIT %X %X %X", p0, p1, FromBytes<std::uint32_t>(GetBytes(*command, 2)));
        for (std::uint32_t i = 3; i <= 8; ++i) {
          const std::vector<BYTE> octets = ToBytes(GetBytes(*command, i));
          call += Hex(" %X:%u", octets.empty() ? 0 : octets.front(), static_cast<unsigned>(octets.size()));
        }
        log_->Add(call);
        return Succeed(*command);
      }
      case kDcsChangeEsmState: log_->Add(Hex("ESM %X", p0)); return Succeed(*command);
      default: break;  // the segments themselves are left out of the log
    }
    return CGatewayBrontalToKorvelSerialV2::ExecuteCommand(command, target, argument, transaction);
  }

 private:
  static bool Succeed(CCommandRoot& command) {
    command.SetStatus(true, nullptr);
    SetReturnNumber(command, 0, 0);
    return true;
  }
  bool ReadRegister(CCommandRoot& command, unsigned address, unsigned length) {
    log_->Add(Hex("RR %04X %u", address, length));
    std::vector<BYTE> data;
    {
      std::lock_guard<std::mutex> guard(log_->lock);
      const std::size_t end = std::min<std::size_t>(log_->registers.size(), address + length);
      data.assign(log_->registers.begin() + std::min<std::size_t>(address, end), log_->registers.begin() + end);
      if (log_->shortRegister != 0 && address == log_->shortRegister) data.resize(1);
    }
    Succeed(command);
    SetReturnNumber(command, 1, static_cast<std::uint32_t>(data.size()));
    SetReturnBytes(command, 2, data);
    return true;
  }
  bool WriteRegister(CCommandRoot& command, unsigned address, unsigned length) {
    std::vector<BYTE> data = ToBytes(GetBytes(command, 2));
    data.resize(length, 0);
    log_->Add(Hex("WR %04X %u =", address, length) +
              Hex("%02X%02X", data.size() > 1 ? data[1] : 0, data.empty() ? 0 : data[0]));
    {
      std::lock_guard<std::mutex> guard(log_->lock);
      for (std::size_t i = 0; i < data.size() && address + i < log_->registers.size(); ++i)
        log_->registers[address + i] = data[i];
    }
    Succeed(command);
    SetReturnNumber(command, 1, length);
    return true;
  }

  DeviceLog* log_;
};

struct Param {
  std::uint32_t type;
  std::uint32_t width;
  std::uint64_t value = 0;
};

// A virtual command built by id, with its parameters (and their values) and return parameters in
// position order; `axis` (when not 0) goes into the command's application-layer "AxisId".
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, const std::vector<Param>& parameters,
                                          const std::vector<std::uint32_t>& returns, WORD axis = 0,
                                          std::uint32_t layer = 4) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", layer, id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    command->AddParameter(i, u"p", parameters[i].type);
    command->SetParameterData(i, &parameters[i].value, parameters[i].width);
  }
  for (std::uint32_t i = 0; i < returns.size(); ++i) command->AddReturnParameter(i, u"r", returns[i]);
  if (axis != 0) {
    CLayerParameterStack stack;
    CLayerParameterSet application(4);
    application.AddEntryWithValue(u"AxisId", &axis, 2, kTypeUInt16);
    stack.Push(application);
    command->SetLayerParameterStack(stack);
  }
  return command;
}

std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

CStdStr<WCHAR> ProducerName(const CCommandRoot& command) {
  const CErrorInfo* error = command.GetError();
  if (error == nullptr || error->GetProducer() == nullptr) return {};
  return error->GetProducer()->GetClassName();
}

class Drive4Gateway : public korvel::testing::GatewayOnV2Terminal<CGatewayDrive4ToBrontal> {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    SetDeviceGatewayFactory([this](const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack) -> CGateway* {
      if (device == CStdStr<WCHAR>(u"BRONTAL") && stack == CStdStr<WCHAR>(u"KORVEL SERIAL V2"))
        return new (std::nothrow) LoggingGateway(&log_);
      return CreateDeviceGateway(device, stack).release();
    });
    ASSERT_TRUE(OpenRoad(u"BRONTAL", [this](const V2Message& request) { return controller_.Answer(request); }));
    ASSERT_TRUE(gateway_.InitParameterSet());
    log_.Take();
  }
  void TearDown() override {
    GatewayOnV2Terminal::TearDown();
    InstallDeviceGateways();
  }
  void SetAxisSetting(WORD axis) {
    const BYTE value = static_cast<BYTE>(axis);
    gateway_.AddParameter(u"AxisId", &value, 1, kTypeInt8);
    ASSERT_TRUE(gateway_.SetParameterData(u"AxisId", &value, 1, nullptr));
  }

  DeviceLog log_;
  BrontalController controller_;
};

}  // namespace

TEST(Drive4Dispatch, TableHoldsEveryIdOnceInOrder) {
  const auto table = CGatewayDrive4ToBrontal::DispatchTable();
  EXPECT_EQ(table.size(), 79u);
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].key, table[i].key) << std::hex << table[i].key;
  const auto handler = [&](std::uint32_t id) {
    for (const auto& row : table)
      if (row.key == id) return row.target;
    return CGatewayDrive4ToBrontal::Handler{};
  };
  // Ids that share one implementation.
  const std::vector<std::vector<std::uint32_t>> shared = {
      {0x30, 0x10004},
      {0x31, 0x32, 0x10003, 0x10005},
      {0x200063, 0x200132},
      {0x600031, 0x600041},
  };
  for (const auto& ids : shared) {
    for (const std::uint32_t id : ids) EXPECT_EQ(handler(id), handler(ids.front())) << std::hex << id;
  }
  // The virtual device kind makes this class by its name.
  std::unique_ptr<CGateway> made(CreateVirtualDeviceGateway(u"CGatewayDrive4ToBrontal"));
  EXPECT_NE(dynamic_cast<CGatewayDrive4ToBrontal*>(made.get()), nullptr);
}

// Every id the gateway carries, with the device commands it gives the device layer for axis 2 (from the
// gateway setting) of a controller as it starts: every axis switch-on disabled with a nominal current of
// 1000, a history ring of two slots. Ids that share an implementation show the same traffic. Registers and the EtherCAT
// state machine are served by the test; the rest by the controller.
TEST_F(Drive4Gateway, EveryIdMakesTheDeviceTrafficOfItsImplementation) {
  SetAxisSetting(2);
  controller_.SetDiagnosisHistory(2, 0, 0, {});
  controller_.Set(0x2EF0, 5, Bytes(2));
  controller_.Set(0x2EF0, 1, Bytes(4));
  constexpr std::uint32_t U8 = kTypeUInt8, U16 = kTypeUInt16, U32 = kTypeUInt32, U64 = kTypeUInt64;
  constexpr std::uint32_t I8 = kTypeInt8, I16 = kTypeInt16, I32 = kTypeInt32;
  const Traffic store = {"W 2110/1 =65766173", "R 2110/1"};
  const Traffic restore = {"W 2111/1 =64616F6C", "R 2111/1"};
  const struct {
    std::uint32_t id;
    std::vector<Param> parameters;
    std::vector<std::uint32_t> returns;
    Traffic traffic;
  } rows[] = {
      {0x11, {}, {}, {"W 10F3/3 =0", "R 6841/0"}},
      {0x12, {}, {U8}, {"R 10F3/1", "R 10F3/2", "R 10F3/3", "RS 10F3/6", "RS 10F3/7"}},
      {0x13, {{U8, 1, 1}}, {U32}, {}},
      {0x14, {}, {}, {"R 6841/0"}},
      {0x21, {}, {U16, U16, U16, U16}, {"R 1018/2", "R 1018/3"}},
      {0x22, {}, {U32}, {"R 1000/0"}},
      {0x30, {}, {}, store},
      {0x31, {}, {}, restore},
      {0x32, {}, {}, restore},
      {0x10001, {{U16, 2, 0x1018}, {U8, 1, 1}, {U32, 4, 4}}, {kTypeOctets, U32}, {"R 1018/1"}},
      {0x10002, {{U16, 2, 0x2030}, {U8, 1, 0}, {kTypeOctets, 2, 0x1234}, {U32, 4, 2}}, {U32}, {"W 2030/0 =1234"}},
      {0x10003, {}, {}, restore},
      {0x10004, {}, {}, store},
      {0x10005, {}, {}, restore},
      {0x10030, {{U16, 2, 0x1018}, {U32, 4, 20}}, {kTypeOctets, U32}, {"RS 1018/0 ca"}},
      {0x30001, {}, {U32}, {"R 1018/1"}},
      {0x30002, {}, {U32}, {"R 1000/0"}},
      {0x30003, {}, {kTypeText}, {"RS 1008/0"}},
      {0x30004, {}, {U32}, {"R 1018/2"}},
      {0x30005, {}, {U32}, {"R 1018/3"}},
      {0x30006, {}, {U32}, {"R 1018/4"}},
      {0x30017, {}, {U16}, {"RR 0010 2"}},
      {0x30018, {{U16, 2, 0x1002}}, {}, {"WR 0010 2 =1002"}},
      {0x40001, {{U16, 2, 0x0120}, {U16, 2, 4}}, {U16, kTypeOctets}, {"RR 0120 4"}},
      {0x40002, {{U16, 2, 0x0120}, {U16, 2, 2}, {kTypeOctets, 2, 0x0204}}, {U16}, {"WR 0120 2 =0204"}},
      {0x40011,
       {{U32, 4, 0xFB},
        {U32, 4, 0x60000001},
        {U32, 4, 0x10002},
        {U64, 8, 0x31},
        {U64, 8, 0x32},
        {U64, 8, 0x33},
        {U64, 8, 0x34},
        {kTypeOctets, 1, 0x35},
        {kTypeOctets, 1, 0x36}},
       {},
       {"INIT FB 60000001 10002 31:8 32:8 33:8 34:8 35:16 36:16"}},
      {0x40012, {{U16, 2, 4}}, {}, {"ESM 4"}},
      {0x40013, {}, {U16}, {"RR 0130 2"}},
      {0x40014, {}, {U16}, {"RR 0134 2"}},
      {0x40021, {}, {U16}, {"R 1018/3"}},
      {0x40022, {}, {U16}, {"R 1018/2"}},
      {0x40023, {}, {U16}, {"R 1018/2"}},
      {0x40024, {}, {U16}, {"R 1018/3"}},
      {0x200050, {}, {I16}, {"R 2030/0"}},
      {0x200051, {{I16, 2, 0xFFFB}}, {}, {"W 2030/0 =FFFB"}},
      {0x200060, {{I8, 1, 0x23}}, {}, {"W 6898/0 =23", "W 6840/0 =F", "W 6840/0 =1F"}},
      {0x200061,
       {},
       {U32, U32, U32, I32, U16, I32},
       {"R 689A/0", "R 6899/1", "R 6899/2", "R 33B1/0", "R 33B2/0", "R 33B0/0"}},
      {0x200062,
       {{U32, 4, 1}, {U32, 4, 2}, {U32, 4, 3}, {I32, 4, 4}, {U16, 2, 5}, {I32, 4, 6}},
       {},
       {"W 689A/0 =1", "W 6899/1 =2", "W 6899/2 =3", "W 33B1/0 =4", "W 33B2/0 =5", "W 33B0/0 =6"}},
      {0x200063, {}, {}, {"W 6840/0 =10F"}},
      {0x200064, {{I32, 4, 7}}, {}, {"W 33B0/0 =7"}},
      {0x200065, {}, {kTypeBool, kTypeBool}, {"R 6841/0"}},
      {0x200100, {}, {I16}, {"R 6878/0"}},
      {0x200101, {}, {kTypeBool}, {"R 6841/0"}},
      {0x200102, {}, {I32}, {"R 6864/0"}},
      {0x200103, {}, {I32}, {"R 686C/0"}},
      {0x200110, {}, {I32}, {"R 2062/0"}},
      {0x200111, {{I32, 4, 9}}, {}, {"W 2062/0 =9"}},
      {0x200120, {}, {U32, U32, U32}, {"R 6881/0", "R 6883/0", "R 6884/0"}},
      {0x200121, {}, {I32}, {"R 687A/0"}},
      {0x200122, {}, {}, {"W 6840/0 =10F"}},
      {0x200123,
       {{I32, 4, 0x100}, {kTypeBool, 4, 1}, {kTypeBool, 4, 0}},
       {},
       {"W 687A/0 =100", "W 6840/0 =F", "W 6840/0 =1F"}},
      {0x200124, {{U32, 4, 1}, {U32, 4, 2}, {U32, 4, 3}}, {}, {"W 6881/0 =1", "W 6883/0 =2", "W 6884/0 =3"}},
      {0x200130, {}, {I32}, {"R 68FF/0"}},
      {0x200131, {}, {U32, U32}, {"R 6883/0", "R 6884/0"}},
      {0x200132, {}, {}, {"W 6840/0 =10F"}},
      {0x200133, {{I32, 4, 0x50}}, {}, {"W 68FF/0 =50", "W 6840/0 =F"}},
      {0x200134, {{U32, 4, 1}, {U32, 4, 2}}, {}, {"W 6883/0 =1", "W 6884/0 =2"}},
      {0x200170, {}, {}, {"R 6841/0"}},
      {0x200171, {}, {kTypeBool}, {"R 6841/0"}},
      {0x200172, {}, {kTypeBool}, {"R 6841/0"}},
      {0x200173, {}, {kTypeBool}, {"R 6841/0"}},
      {0x200174, {}, {I8}, {"R 6860/0"}},
      {0x200175, {}, {kTypeBool}, {"R 6841/0"}},
      // The moves above left the axis enabled: disabling writes and waits, enabling walks up again.
      {0x200176, {}, {}, {"R 6841/0", "W 6840/0 =0", "R 6841/0"}},
      {0x200177,
       {},
       {},
       {"R 6841/0", "W 6840/0 =6", "R 6841/0", "W 6840/0 =F", "R 6841/0", "W 6840/0 =10F", "R 6841/0"}},
      {0x200178, {{I8, 1, 0xFF}}, {}, {"W 6860/0 =FF"}},
      {0x200179, {}, {}, {"R 6841/0", "W 6840/0 =2"}},
      {0x200200, {}, {I32}, {"R 206B/0"}},
      {0x200201, {{I32, 4, 0x11}}, {}, {"W 206B/0 =11"}},
      {0x200221, {}, {U64}, {"RS 2100/0"}},
      {0x600001, {{U32, 4, 0}, {U32, 4, 0}}, {}, {"W 2F00/0 =74657372"}},
      {0x600002, {{U32, 4, 0}}, {}, {"R 1001/0"}},
      {0x600011, {{U16, 2, 0x7D0}, {U32, 4, 0x10}}, {}, {"W 3301/1 =7D0", "W 3301/5 =10"}},
      // Nominal current 2000 from the row before: 500 is 250 per mille.
      {0x600012, {{I16, 2, 500}}, {}, {"R 3301/1", "W 6871/0 =FA"}},
      {0x600013, {}, {I16}, {"R 6871/0", "R 3301/1"}},
      {0x600014, {}, {I16}, {"R 6877/0", "R 3301/1"}},
      {0x600021,
       {{U16, 2, 1}, {kTypeOctets, 8, 0x0807060504030201}, {U32, 4, 3}},
       {},
       {"W 2EF0/5 =1", "WS 2EF0/6", "W 2EF0/1 =3"}},
      {0x600031, {}, {}, {"W 6840/0 =F", "W 6840/0 =1F"}},
      {0x600041, {}, {}, {"W 6840/0 =F", "W 6840/0 =1F"}},
  };
  const auto table = CGatewayDrive4ToBrontal::DispatchTable();
  std::size_t covered = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(Hex("id 0x%X", row.id));
    auto command = MakeCommand(row.id, row.parameters, row.returns);
    Run(*command);
    EXPECT_EQ(log_.Take(), row.traffic);
    EXPECT_NE(command->GetStatus(), 0) << "every carried id sets a status";
    for (const auto& entry : table) covered += entry.key == row.id ? 1 : 0;
  }
  EXPECT_EQ(covered, std::size(rows)) << "every row is an id of the table";
  EXPECT_EQ(covered, table.size()) << "every id of the table has its row";
}

// Ids outside the table, commands of another layer and managers of another layer are refused before
// the lock: no status, no error, no device command.
TEST_F(Drive4Gateway, RefusalsLeaveTheCommandAndTheDeviceAlone) {
  SetAxisSetting(1);
  for (const std::uint32_t id : {0x10u, 0x15u, 0x20000u, 0x20030u, 0x200001u, 0x200070u, 0x200125u, 0x200140u,
                                 0x200220u, 0x600000u, 0x600003u, 0x10031u}) {
    SCOPED_TRACE(Hex("id 0x%X", id));
    auto command = MakeCommand(id, {}, {});
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(command->GetStatus(), 0);
    EXPECT_EQ(command->GetError(), nullptr);
  }
  auto deviceLayer = MakeCommand(0x22, {}, {kTypeUInt32}, 0, 3);
  EXPECT_FALSE(Run(*deviceLayer));
  EXPECT_EQ(deviceLayer->GetStatus(), 0);
  CLayerManagerBase protocolLayer(2);
  auto command = MakeCommand(0x22, {}, {kTypeUInt32});
  EXPECT_FALSE(gateway_.ExecuteCommand(command.get(), &protocolLayer, nullptr, 0));
  EXPECT_FALSE(gateway_.ExecuteCommand(nullptr, &manager_, nullptr, 0));
  EXPECT_EQ(command->GetStatus(), 0);
  EXPECT_TRUE(log_.Take().empty());
}

// The commands of an axis fail with the axis query's error before any device command when the axis is
// 0 or missing; the axis of the command goes before the gateway setting.
TEST_F(Drive4Gateway, AxisCommandsNeedAnAxisBeforeTouchingTheDevice) {
  for (const std::uint32_t id : {0x11u, 0x14u, 0x200170u, 0x200176u}) {
    SCOPED_TRACE(Hex("id 0x%X", id));
    auto command = MakeCommand(id, {}, {});
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(command->GetStatus(), 2);
    EXPECT_EQ(ErrorCode(*command), kErrorBadParameter);
    EXPECT_EQ(ProducerName(*command), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
  }
  SetAxisSetting(0);
  auto zero = MakeCommand(0x200176, {}, {});
  EXPECT_FALSE(Run(*zero));
  EXPECT_EQ(ErrorCode(*zero), kErrorBadParameter);
  EXPECT_TRUE(log_.Take().empty());
  // The command's own axis 3 wins over the setting.
  auto own = MakeCommand(0x200176, {}, {}, 3);
  EXPECT_TRUE(Run(*own)) << std::hex << ErrorCode(*own);
  EXPECT_EQ(log_.Take(), Traffic{"R 7041/0"});
}

// An axis in fault gets 0x0000 and then the fault reset on its own controlword; ClearDeviceErrors also
// acknowledges the device's messages and succeeds on an axis that is not in fault, ClearFault fails
// there without an error code. Disabling an enabled axis writes its controlword and waits.
TEST_F(Drive4Gateway, FaultResetAndDisablingWorkOnTheAddressedAxis) {
  SetAxisSetting(3);
  const struct {
    std::uint32_t id;
    std::uint16_t statusword;
    bool ok;
    Traffic traffic;
  } rows[] = {
      {0x11, 0x0008, true, {"W 10F3/3 =0", "R 7041/0", "W 7040/0 =0", "W 7040/0 =80"}},
      {0x11, 0x0040, true, {"W 10F3/3 =0", "R 7041/0"}},
      {0x200170, 0x0008, true, {"R 7041/0", "W 7040/0 =0", "W 7040/0 =80"}},
      {0x200170, 0x0027, false, {"R 7041/0"}},
      {0x200176, 0x0027, true, {"R 7041/0", "W 7040/0 =0", "R 7041/0"}},
      {0x14, 0x0027, true, {"R 7041/0", "W 7040/0 =0", "R 7041/0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Hex("id 0x%X from 0x%X", row.id, row.statusword));
    controller_.Set(0x7041, 0, {static_cast<BYTE>(row.statusword), 0});
    auto command = MakeCommand(row.id, {}, {});
    EXPECT_EQ(Run(*command), row.ok) << std::hex << ErrorCode(*command);
    EXPECT_EQ(ErrorCode(*command), 0u);
    EXPECT_EQ(log_.Take(), row.traffic);
  }
}

// The history as the controller holds it: the new messages after the acknowledged one, counted by the
// header bytes, their codes looked up without another device access. A number past the new messages
// names no error, even where the ring holds an older or empty slot.
TEST_F(Drive4Gateway, DeviceErrorsComeFromTheDiagnosisHistory) {
  auto early = MakeCommand(0x13, {{kTypeUInt8, 1, 1}}, {kTypeUInt32});
  EXPECT_FALSE(Run(*early)) << "nothing read yet";
  EXPECT_EQ(ErrorCode(*early), 0u);

  // Ring of 10, newest at sub-index 8, nothing acknowledged: positions 0, 1 and 2 are new.
  controller_.SetDiagnosisHistory(10, 8, 0, {{0xE000, 0x3210}, {0xE001, 0x8611}, {0xE000, 0x5113}});
  auto count = MakeCommand(0x12, {}, {kTypeUInt8});
  ASSERT_TRUE(Run(*count)) << std::hex << ErrorCode(*count);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 3u);
  ASSERT_NE(gateway_.DiagnosisHistory(), nullptr);
  EXPECT_EQ(gateway_.DiagnosisHistory()->GetEntryCount(), 10u);
  log_.Take();
  const struct {
    BYTE number;
    bool ok;
    std::uint32_t code;
  } rows[] = {{1, true, 0x3210}, {2, true, 0x8611}, {3, true, 0x5113}, {0, false, 0}, {4, false, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number);
    auto code = MakeCommand(0x13, {{kTypeUInt8, 1, row.number}}, {kTypeUInt32});
    EXPECT_EQ(Run(*code), row.ok);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*code, 0)), row.code);
    EXPECT_EQ(ErrorCode(*code), 0u);
  }
  EXPECT_TRUE(log_.Take().empty()) << "codes come from the history as read";

  // With message 1 acknowledged (sub-index 7) only position 2 is new.
  controller_.SetDiagnosisHistory(10, 8, 7, {{0xE000, 0x3210}, {0xE001, 0x8611}, {0xE000, 0x5113}});
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 1u);
  auto first = MakeCommand(0x13, {{kTypeUInt8, 1, 1}}, {kTypeUInt32});
  ASSERT_TRUE(Run(*first));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*first, 0)), 0x5113u);

  // An empty ring reads its header only and counts from it.
  controller_.SetDiagnosisHistory(0, 0, 0, {});
  log_.Take();
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 0u);
  EXPECT_EQ(log_.Take(), (Traffic{"R 10F3/1", "R 10F3/2", "R 10F3/3"}));
}

// A count beyond any object value is refused with this gateway's own error before anything is allocated
// or sent; a device that delivers fewer bytes than asked leaves zeros behind the bytes it sent.
TEST_F(Drive4Gateway, ObjectAccessRefusesHostileCountsAndPadsShortReads) {
  const struct {
    std::uint32_t id;
    std::vector<Param> parameters;
    std::vector<std::uint32_t> returns;
  } hostile[] = {
      {0x10001,
       {{kTypeUInt16, 2, 0x1018}, {kTypeUInt8, 1, 1}, {kTypeUInt32, 4, 0xFFFFFFF0}},
       {kTypeOctets, kTypeUInt32}},
      {0x10001,
       {{kTypeUInt16, 2, 0x1018}, {kTypeUInt8, 1, 1}, {kTypeUInt32, 4, kMaxValueLength + 1}},
       {kTypeOctets, kTypeUInt32}},
      {0x10030, {{kTypeUInt16, 2, 0x1018}, {kTypeUInt32, 4, 0x80000000}}, {kTypeOctets, kTypeUInt32}},
      {0x10002,
       {{kTypeUInt16, 2, 0x2030}, {kTypeUInt8, 1, 0}, {kTypeOctets, 2, 0x1234}, {kTypeUInt32, 4, 0xFFFFFFFF}},
       {kTypeUInt32}},
  };
  for (const auto& row : hostile) {
    SCOPED_TRACE(Hex("id 0x%X", row.id));
    auto command = MakeCommand(row.id, row.parameters, row.returns);
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(command->GetStatus(), 2);
    EXPECT_EQ(ErrorCode(*command), kErrorBadParameter);
    EXPECT_EQ(ProducerName(*command), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, row.id == 0x10002 ? 0 : 1)), 0u);
  }
  EXPECT_TRUE(log_.Take().empty());

  // The device name is 7 bytes; 12 asked.
  auto name = MakeCommand(0x10001, {{kTypeUInt16, 2, 0x1008}, {kTypeUInt8, 1, 0}, {kTypeUInt32, 4, 12}},
                          {kTypeOctets, kTypeUInt32});
  ASSERT_TRUE(Run(*name)) << std::hex << ErrorCode(*name);
  EXPECT_EQ(ToBytes(GetReturnBytes(*name, 0)), (Bytes{'B', 'R', 'O', 'N', 'T', 'A', 'L', 0, 0, 0, 0, 0}));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*name, 1)), 7u);
}

// Failures the gateway finds itself carry its producer name; failures of the device layer keep theirs.
TEST_F(Drive4Gateway, OwnErrorsCarryTheGatewaysProducer) {
  log_.shortRegister = 0x0130;
  auto status = MakeCommand(0x40013, {}, {kTypeUInt16});
  EXPECT_FALSE(Run(*status));
  EXPECT_EQ(ErrorCode(*status), kErrorInternal);
  EXPECT_EQ(ProducerName(*status), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
  // The station address is handed on as read.
  log_.registers[0x0010] = 0x02;
  log_.registers[0x0011] = 0x10;
  auto station = MakeCommand(0x30017, {}, {kTypeUInt16});
  ASSERT_TRUE(Run(*station));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*station, 0)), 0x1002u);

  // The controller lacks the object: the error is the device layer's, under its own producer.
  auto missing = MakeCommand(0x10001, {{kTypeUInt16, 2, 0x5555}, {kTypeUInt8, 1, 0}, {kTypeUInt32, 4, 4}},
                             {kTypeOctets, kTypeUInt32});
  EXPECT_FALSE(Run(*missing));
  EXPECT_EQ(missing->GetStatus(), 2);
  EXPECT_NE(ErrorCode(*missing), 0u);
  EXPECT_NE(ProducerName(*missing), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
}

// Over serial V2 the identity is that of object 0x1018, the name that of 0x1008, and the version words
// are the halves of the product code and the revision number, as GetVersion gives them.
TEST_F(Drive4Gateway, IdentificationComesFromTheObjectDictionary) {
  const struct {
    std::uint32_t id;
    std::uint32_t type;
    std::uint64_t value;
  } rows[] = {
      {0x30001, kTypeUInt32, 0xFB},       {0x30004, kTypeUInt32, 0x60000001}, {0x30005, kTypeUInt32, 0x00010002},
      {0x30006, kTypeUInt32, 0x12345678}, {0x30002, kTypeUInt32, 0x00020192}, {0x40021, kTypeUInt16, 0x0001},
      {0x40022, kTypeUInt16, 0x6000},     {0x40023, kTypeUInt16, 0x0001},     {0x40024, kTypeUInt16, 0x0002},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Hex("id 0x%X", row.id));
    auto command = MakeCommand(row.id, {}, {row.type});
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.value);
  }
  auto version = MakeCommand(0x21, {}, {kTypeUInt16, kTypeUInt16, kTypeUInt16, kTypeUInt16});
  ASSERT_TRUE(Run(*version));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 0)), 0x6000u);  // hardware version
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 1)), 0x0001u);  // software version
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 2)), 0x0001u);  // application number
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 3)), 0x0002u);  // application version
  auto name = MakeCommand(0x30003, {}, {kTypeText});
  ASSERT_TRUE(Run(*name)) << std::hex << ErrorCode(*name);
  const Bytes text = ToBytes(GetReturnBytes(*name, 0));
  EXPECT_EQ(CStdStr<WCHAR>(reinterpret_cast<const WCHAR*>(text.data()), text.size() / 2), CStdStr<WCHAR>(u"BRONTAL"));
  auto serial = MakeCommand(0x200221, {}, {kTypeUInt64});
  ASSERT_TRUE(Run(*serial)) << std::hex << ErrorCode(*serial);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*serial, 0)), 0x0807060504030201u);
}

// A clone has its own, empty history, the source's settings and layer codes, and the DRIVE 4 producer.
TEST_F(Drive4Gateway, CloneStartsWithAnEmptyHistoryAndTheSettings) {
  SetAxisSetting(2);
  controller_.SetDiagnosisHistory(10, 6, 0, {{0xE000, 0x3210}});
  auto count = MakeCommand(0x12, {}, {kTypeUInt8});
  ASSERT_TRUE(Run(*count));
  std::unique_ptr<CGateway> clone(gateway_.Clone());
  auto* copy = dynamic_cast<CGatewayDrive4ToBrontal*>(clone.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->DiagnosisHistory(), nullptr);
  EXPECT_NE(copy->DiagnosisHistory(), gateway_.DiagnosisHistory());
  EXPECT_EQ(copy->DiagnosisHistory()->GetEntryCount(), 0u);
  ASSERT_NE(copy->GetErrorHandling()->GetProducer(), nullptr);
  EXPECT_EQ(copy->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
  auto code = MakeCommand(0x13, {{kTypeUInt8, 1, 1}}, {kTypeUInt32});
  EXPECT_FALSE(Run(*copy, *code)) << "the clone has read nothing";
  log_.Take();
  auto disable = MakeCommand(0x200176, {}, {});
  ASSERT_TRUE(Run(*copy, *disable)) << std::hex << ErrorCode(*disable);
  EXPECT_EQ(log_.Take(), Traffic{"R 6841/0"}) << "the axis setting came along";
}

// A ring larger than the sub-indices after the first message is read as far as sub-index 255 reaches;
// the slots past it are never asked for at a wrapped sub-index (which would be the header's).
TEST_F(Drive4Gateway, HistoryReadsStopAtTheLastSubIndex) {
  controller_.SetDiagnosisHistory(250, 6, 0, {{0xE000, 0x3210}});
  controller_.Set(0x10F3, 1, {255});
  auto count = MakeCommand(0x12, {}, {kTypeUInt8});
  ASSERT_TRUE(Run(*count)) << std::hex << ErrorCode(*count);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 1u);
  const Traffic traffic = log_.Take();
  ASSERT_EQ(traffic.size(), 3u + 250u);
  EXPECT_EQ(traffic[3], "RS 10F3/6");
  EXPECT_EQ(traffic.back(), "RS 10F3/FF");
  auto code = MakeCommand(0x13, {{kTypeUInt8, 1, 1}}, {kTypeUInt32});
  ASSERT_TRUE(Run(*code));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*code, 0)), 0x3210u);
}
