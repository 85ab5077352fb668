// The init-ESM step of both EtherCAT family bases: the nine values reach the family's own "Init ESM"
// device command unchanged and in order. A recording device gateway stands in for the one of serial V2,
// which carries no state machine commands.
#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/device_gateways/GatewayBrontalToKorvelSerialV2.h"
#include "comm/device_gateways/GatewayLirak3ToKorvelSerialV2.h"
#include "comm/devices/core/DeviceBase.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/family_gateways/GatewayVCStoBrontal.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/CommandParameters.h"
#include "testing/support/ByteValues.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using korvel::testing::ToBytes;
using Bytes = std::vector<BYTE>;

namespace {

struct Recorded {
  std::uint32_t id = 0;
  std::vector<Bytes> parameters;
};

std::mutex recordLock;
std::vector<Recorded> recorded;

// The family's serial V2 gateway, with its state machine commands taken down instead of refused.
template <class Base>
class RecordingGateway : public Base {
 public:
  CGateway* Clone() override {
    auto* copy = new (std::nothrow) RecordingGateway;
    if (copy != nullptr) this->CloneInto(*copy);
    return copy;
  }
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transaction) override {
    if (command != nullptr && (command->GetCommandId() & 0xFFFF) == kDcsInitEsm) {
      Recorded entry{command->GetCommandId(), {}};
      for (std::uint32_t i = 0; i < 9; ++i) entry.parameters.push_back(ToBytes(GetBytes(*command, i)));
      {
        std::lock_guard<std::mutex> guard(recordLock);
        recorded.push_back(entry);
      }
      command->SetStatus(true, nullptr);
      return true;
    }
    return Base::ExecuteCommand(command, target, argument, transaction);
  }
};

template <class Gateway>
Recorded RunInitEsm(const char16_t* device, const EsmInitValues& values) {
  korvel::testing::PtyPair pty{true};
  const CStdStr<WCHAR> path = korvel::testing::Wide(pty.TerminalPath());
  CZubRs232Hndl::AddPortName(path);
  InstallDeviceGateways();
  SetDeviceGatewayFactory([](const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& stack) -> CGateway* {
    if (name == CStdStr<WCHAR>(u"LIRAK3")) return new (std::nothrow) RecordingGateway<CGatewayLirak3ToKorvelSerialV2>;
    if (name == CStdStr<WCHAR>(u"BRONTAL")) return new (std::nothrow) RecordingGateway<CGatewayBrontalToKorvelSerialV2>;
    return CreateDeviceGateway(name, stack).release();
  });
  CDeviceCommandSetManager manager;
  Recorded result;
  if (manager.DCS_InitDevice(device, u"KORVEL SERIAL V2", u"RS232", nullptr)) {
    DeviceAddress address;
    address.manager = &manager;
    address.deviceHandle = manager.DCS_OpenDevice(device, u"KORVEL SERIAL V2", u"RS232", path, nullptr);
    Gateway gateway;
    {
      std::lock_guard<std::mutex> guard(recordLock);
      recorded.clear();
    }
    CErrorInfo error;
    EXPECT_TRUE(gateway.DCS_InitEsm(address, values, &error)) << std::hex << error.GetErrorCode();
    std::lock_guard<std::mutex> guard(recordLock);
    if (recorded.size() == 1) result = recorded.front();
    manager.DCS_CloseAllDevices(nullptr);
  }
  InstallDeviceGateways();
  CZubRs232Hndl::RemovePortName(path);
  return result;
}

TEST(EsmInit, BothFamiliesHandTheNineValuesOnUnchanged) {
  EsmInitValues values;
  values.vendorId = 0x000000FB;
  values.productCode = 0x60000001;
  values.revisionNo = 0x00010002;
  for (BYTE i = 0; i < 8; ++i) {
    values.smMBoxOut[i] = static_cast<BYTE>(0x10 + i);
    values.smMBoxIn[i] = static_cast<BYTE>(0x20 + i);
    values.smOutputs[i] = static_cast<BYTE>(0x30 + i);
    values.smInputs[i] = static_cast<BYTE>(0x40 + i);
  }
  for (BYTE i = 0; i < 16; ++i) {
    values.fmmu0[i] = static_cast<BYTE>(0x50 + i);
    values.fmmu1[i] = static_cast<BYTE>(0x70 + i);
  }
  const std::vector<Bytes> expected = {
      {0xFB, 0, 0, 0},
      {0x01, 0, 0, 0x60},
      {0x02, 0, 0x01, 0},
      Bytes(values.smMBoxOut.begin(), values.smMBoxOut.end()),
      Bytes(values.smMBoxIn.begin(), values.smMBoxIn.end()),
      Bytes(values.smOutputs.begin(), values.smOutputs.end()),
      Bytes(values.smInputs.begin(), values.smInputs.end()),
      Bytes(values.fmmu0.begin(), values.fmmu0.end()),
      Bytes(values.fmmu1.begin(), values.fmmu1.end()),
  };
  const Recorded lirak3 = RunInitEsm<CGatewayVCStoLirak3>(u"LIRAK3", values);
  EXPECT_EQ(lirak3.id, 0x50030u);
  EXPECT_EQ(lirak3.parameters, expected);
  const Recorded brontal = RunInitEsm<CGatewayVCStoBrontal>(u"BRONTAL", values);
  EXPECT_EQ(brontal.id, 0x60030u);
  EXPECT_EQ(brontal.parameters, expected);
}

}  // namespace
