// DRIVE and DRIVE 2 on "LIRAK" end to end over the serial V1 stack ("KORVEL_RS232") on a pseudo-terminal,
// with a V1 controller behind it that knows only the older object dictionary commands: the gateways fall
// back to them, and the signed-data flag shows on the wire where an odd-length value is padded to whole
// words (a signed value keeps its sign in the filling byte).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/serial_peers/V1Peer.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using korvel::serial::testing::V1Answer;
using korvel::serial::testing::V1Peer;
using korvel::serial::testing::V1Request;

namespace {

using Bytes = std::vector<std::uint8_t>;

V1Answer Reply(Bytes data) {
  if (data.size() % 2 != 0) data.push_back(0);
  return V1Answer{0x00, data, false};
}

std::uint32_t Word(const Bytes& data, std::size_t at) {
  return at + 2 <= data.size() ? static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8)) : 0;
}

// A controller of the older commands: objects by (index, sub-index), whole values in one segment.
class OdController {
 public:
  void Set(std::uint16_t index, std::uint8_t sub, Bytes value) {
    std::lock_guard<std::mutex> guard(lock_);
    objects_[{index, sub}] = std::move(value);
  }
  // The value bytes of every write, padding included, as the wire carried them.
  std::vector<std::pair<std::uint16_t, Bytes>> Writes() {
    std::lock_guard<std::mutex> guard(lock_);
    return writes_;
  }
  std::size_t Answered() {
    std::lock_guard<std::mutex> guard(lock_);
    return answered_;
  }
  V1Answer Answer(const V1Request& request) {
    std::lock_guard<std::mutex> guard(lock_);
    ++answered_;
    const Bytes& d = request.data;
    switch (request.opCode) {
      case 0x10: return Reply({0x01, 0x00, 0x04, 0x05, 0, 0, 0, 0});  // the newer commands are unknown here
      case 0x11: return Reply({0x01, 0x00, 0x04, 0x05});
      case 0x0A: {
        const auto found =
            objects_.find({static_cast<std::uint16_t>(Word(d, 2)), static_cast<std::uint8_t>(Word(d, 4))});
        if (found == objects_.end()) return Reply({0x11, 0x00, 0, 0, 0, 0});
        Bytes answer{0, 0, 0, 0, static_cast<std::uint8_t>((found->second.size() + 1) / 2), 0};
        answer.insert(answer.end(), found->second.begin(), found->second.end());
        return Reply(answer);
      }
      case 0x0C: {
        const auto index = static_cast<std::uint16_t>(Word(d, 2));
        const std::size_t words = Word(d, 8);
        writes_.emplace_back(index, Bytes(d.begin() + 10, d.end()));
        objects_[{index, static_cast<std::uint8_t>(Word(d, 4))}] = Bytes(d.begin() + 10, d.end());
        return Reply({0, 0, 0, 0, static_cast<std::uint8_t>(words), 0});
      }
      default: return Reply({0x12, 0x00, 0, 0, 0, 0});
    }
  }

 private:
  std::mutex lock_;
  std::map<std::pair<std::uint16_t, std::uint8_t>, Bytes> objects_;
  std::vector<std::pair<std::uint16_t, Bytes>> writes_;
  std::size_t answered_ = 0;
};

std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, std::uint32_t type, const Bytes& value) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  command->AddParameter(0, u"p", type);
  command->SetParameterData(0, value.data(), static_cast<std::uint32_t>(value.size()));
  return command;
}

class LirakDriveSerial : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_TRUE(pty_.Ok());
    peer_.SetResponder([this](const V1Request& request) { return controller_.Answer(request); });
    peer_.Start(pty_.Master());
    path_ = korvel::testing::Wide(pty_.TerminalPath());
    CZubRs232Hndl::AddPortName(path_);
    ASSERT_TRUE(manager_.DCS_InitDevice(u"LIRAK", u"KORVEL_RS232", u"RS232", nullptr));
    CErrorInfo error;
    handle_ = manager_.DCS_OpenDevice(u"LIRAK", u"KORVEL_RS232", u"RS232", path_, &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
  }
  void TearDown() override {
    manager_.DCS_CloseAllDevices(nullptr);
    peer_.Stop();
    EXPECT_EQ(peer_.Refusals(), std::vector<std::string>{}) << "the controller refused what the host sent";
    CZubRs232Hndl::RemovePortName(path_);
  }
  // Runs a command and waits for the host's verdict on every answer the controller gave.
  template <class Gateway>
  bool Run(Gateway& gateway, CCommandRoot& command) {
    const bool result =
        gateway.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
    peer_.WaitForVerdicts(controller_.Answered(), 2000);
    return result;
  }

  korvel::testing::PtyPair pty_{true};
  V1Peer peer_;
  OdController controller_;
  CStdStr<WCHAR> path_;
  CDeviceCommandSetManager manager_;
  DWORD handle_ = 0;
  CGatewayDriveToLirak drive_;
  CGatewayDrive2ToLirak drive2_;
};

TEST_F(LirakDriveSerial, SignedBytesKeepTheirSignOnTheWire) {
  const struct {
    const char* what;
    bool second;
    std::uint32_t id;
    std::uint32_t type;
    Bytes value;
    std::uint16_t object;
    Bytes wire;
  } rows[] = {
      {"DRIVE SetOperationMode -1", false, 0x100178, kTypeInt8, {0xFF}, 0x6060, {0xFF, 0xFF}},
      {"DRIVE 2 SetOperationMode -1", true, 0x200178, kTypeInt8, {0xFF}, 0x6060, {0xFF, 0xFF}},
      {"WriteNodeId 0x85 is no signed value", false, 0x30011, kTypeUInt32, {0x85, 0, 0, 0}, 0x2000, {0x85, 0x00}},
      {"SetCurrentMust -100", true, 0x200051, kTypeInt16, {0x9C, 0xFF}, 0x2030, {0x9C, 0xFF}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t before = controller_.Writes().size();
    auto command = MakeCommand(row.id, row.type, row.value);
    const bool ok = row.second ? Run(drive2_, *command) : Run(drive_, *command);
    ASSERT_TRUE(ok) << std::hex << command->GetError()->GetErrorCode();
    const auto writes = controller_.Writes();
    ASSERT_EQ(writes.size(), before + 1);
    EXPECT_EQ(writes.back(), (std::pair<std::uint16_t, Bytes>{row.object, row.wire}));
  }
  // And back: the operation mode display reads one byte.
  controller_.Set(0x6061, 0, {0xFD, 0x00});
  auto get = std::make_unique<CCommand_VCS>();
  get->SetCommand(u"Command", 4, 0x100174);
  get->AddReturnParameter(0, u"mode", kTypeInt8);
  ASSERT_TRUE(Run(drive_, *get));
  BYTE mode = 0;
  get->GetParameterInfo()->GetReturnParameterData(0, &mode, 1);
  EXPECT_EQ(mode, 0xFD);
}

}  // namespace
