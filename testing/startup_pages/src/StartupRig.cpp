#include "testing/startup_pages/StartupRig.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "comm/framework/core/CommandParameters.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "dtm/vantra/views/device/ConfigurationManager.h"
#include "dtm/vantra/views/device/DeviceViewsFactory.h"
#include "platform/text/codec.h"
#include "testing/firmware_package/FirmwarePackage.h"

namespace startup_pages {

namespace {

// Every device type of the test program takes the views' objects, as the module's do.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new vantra_core_tests::ServicesEnvironment(DeviceViewsFactory()));

constexpr BYTE kWriteObject = 0x68;

}  // namespace

const char* const kController =
    "2001/00=2:0037\n2000/00=2:000F\n4122/02=2:03FE\n4131/00=1:3E\n4020/01=1:01\n4020/02=1:02\n"
    "3012/00=1:00\n2003/01=4:00000000\n2005/01=4:00000000\n";

const char* const kValueObjects =
    "4110/01=2:03E8\n4110/02=2:03E8\n4111/00=2:000A\n"
    "4140/01=2:03E8\n4140/02=2:0000\n4140/03=2:0000\n4140/04=2:0000\n4140/05=2:0000\n4140/06=2:0000\n4140/07=2:2710\n"
    "4140/08=2:03E8\n4141/01=2:03E8\n4141/02=2:0000\n4141/03=2:0000\n4141/04=2:0000\n4141/05=2:0000\n4141/06=2:0000\n"
    "4141/07=2:2710\n4141/08=2:03E8\n4144/01=2:03E8\n4144/02=2:0000\n4144/03=2:0000\n4144/04=2:0000\n4144/05=2:0000\n"
    "4144/06=2:2710\n4144/07=2:03E8\n4145/01=2:03E8\n4145/02=2:0000\n4145/03=2:0000\n4145/04=2:0000\n4145/05=2:2710\n"
    "4145/06=2:03E8\n";

std::string Without(std::string objects, const std::string& line) {
  const auto place = objects.find(line);
  if (place != std::string::npos) objects.erase(place, line.size());
  return objects;
}

std::string PinObjects(const std::vector<std::int64_t>& functions, std::int64_t direction) {
  std::string objects;
  char line[32];
  const auto add = [&](std::uint16_t index, unsigned subIndex, std::int64_t value) {
    std::snprintf(line, sizeof line, "%04X/%02X=1:%02X\n", index, subIndex, static_cast<unsigned>(value));
    objects += line;
  };
  for (std::size_t pin = 0; pin < functions.size() && pin < std::size(kPinInputFunctions); ++pin) {
    const bool output = direction != 0 && pin < std::size(kPinOutputFunctions);
    add(kPinInputFunctions[pin], 0, output ? 0 : functions[pin]);
    if (pin < std::size(kPinOutputFunctions)) add(kPinOutputFunctions[pin], 0, output ? functions[pin] : 0);
    add(kPinDirection, static_cast<unsigned>(pin + 1), output ? 1 : 0);
  }
  return objects;
}

void StartupRig::OpenDevice(const std::string& objects, bool bind, const std::string& variant) {
  Start(objects, bind);
  if (::testing::Test::HasFatalFailure()) return;
  korvel::testing::FirmwarePackageEntry entry =
      korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::Reference);
  if (!variant.empty()) {
    std::ifstream file(std::string(VANTRA_DESCRIPTION_VARIANTS) + "/" + variant + ".xdd", std::ios::binary);
    ASSERT_TRUE(file.good()) << variant;
    entry.descriptionText = std::string(std::istreambuf_iterator<char>(file), {});
  }
  const std::string path = temp_.File("package.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, std::vector<korvel::testing::FirmwarePackageEntry>{entry}));
  CFirmwareInfo firmware;
  firmware.SetPackagePath(korvel::text::Utf8ToUtf16(path));
  firmware.SetStoragePath(korvel::text::Utf8ToUtf16(entry.name));
  firmware.SetVersions(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber, entry.applicationVersion);
  auto* configuration = dynamic_cast<CConfigurationManager*>(Device().GetConfigurationManager());
  ASSERT_NE(configuration, nullptr);
  ASSERT_TRUE(configuration->Adjust(firmware, nullptr));
  Device().TakeOverAdjustedModel();
}

std::int64_t StartupRig::Controller(std::uint16_t index, std::uint8_t subIndex, DWORD size) {
  BYTE data[4] = {};
  DWORD error = 0;
  EXPECT_TRUE(Device().ReadObjectChecked(index, subIndex, data, size, &error, 0)) << std::hex << index;
  return data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::int64_t>(data[3]) << 24;
}

void StartupRig::RecordWrites() {
  Channel().SetRewrite([this](CCommandRoot& command) {
    if (command.GetCommandId() != korvel::comm::kCmdSerialV2Protocol) return;
    korvel::comm::CommandReader in(command);
    const BYTE opCode = in.Get<BYTE>(0);
    const auto data = in.Bytes(2);
    // The request's data: the node id, the index (low byte first), the subindex, the value.
    if (!in.Ok() || opCode != kWriteObject || data.size() < 4) return;
    std::lock_guard<std::mutex> lock(writesLock_);
    writes_.emplace_back(static_cast<std::uint16_t>(data[1] | data[2] << 8), data[3]);
  });
}

std::vector<std::pair<std::uint16_t, std::uint8_t>> StartupRig::Writes() {
  std::lock_guard<std::mutex> lock(writesLock_);
  return writes_;
}

void StartupRig::TearDown() {
  if (channel_ != nullptr) Channel().SetRewrite(nullptr);
  CoreRig::TearDown();
  // A test may tear down and start again: nothing is released twice.
  channel_ = nullptr;
  impl_.reset();
}

}  // namespace startup_pages
