#include "comm/device_gateways/DeviceGateways.h"

#include "comm/devices/core/DeviceBase.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

template <class Gateway>
std::unique_ptr<CGatewayDCStoPS> Make() {
  return std::make_unique<Gateway>();
}

struct GatewayRow {
  const char16_t* device;
  const char16_t* stack;
  std::unique_ptr<CGatewayDCStoPS> (*make)();
};

// The families' gateways by stack; the Lirak2 rows come from its own factory.
constexpr GatewayRow kGateways[] = {
    {u"LIRAK", u"CANopen", &Make<CGatewayLirakToCANopen>},
    {u"LIRAK", u"KORVEL_RS232", &Make<CGatewayLirakToKorvelSerialV1>},
    {u"LIRAK3", u"EtherCAT-CoE", &Make<CGatewayLirak3ToEtherCAT>},
    {u"LIRAK3", u"KORVEL SERIAL V2", &Make<CGatewayLirak3ToKorvelSerialV2>},
    {u"LIRAK P", u"CANopen", &Make<CGatewayTovixToCANopen>},
    {u"LIRAK P", u"INFOTEAM SERIAL", &Make<CGatewayTovixToInfoteamSerial>},
    {u"LIRAK2 P", u"CANopen", &Make<CGatewayTovix2ToCANopen>},
    {u"LIRAK2 P", u"KORVEL SERIAL V2", &Make<CGatewayTovix2ToKorvelSerialV2>},
    {u"VANTRA", u"KORVEL SERIAL V2", &Make<CGatewayVantraToKorvelSerialV2>},
    {u"BRONTAL", u"EtherCAT-CoE", &Make<CGatewayBrontalToEtherCAT>},
    {u"BRONTAL", u"KORVEL SERIAL V2", &Make<CGatewayBrontalToKorvelSerialV2>},
};

}  // namespace

namespace korvel::comm {

bool GetLirak2ProtocolStackNames(NameList* names) {
  if (names == nullptr) return false;
  *names = {u"KORVEL_RS232", u"KORVEL SERIAL V2", u"CANopen"};
  return true;
}

bool CreateLirak2Gateway(const CStdStr<WCHAR>& stackName, CGatewayDCStoPS** gateway) {
  if (gateway == nullptr) return false;
  *gateway = nullptr;
  if (EqualsNoCase(stackName, u"KORVEL_RS232")) *gateway = new CGatewayLirak2ToKorvelSerialV1;
  if (EqualsNoCase(stackName, u"KORVEL SERIAL V2")) *gateway = new CGatewayLirak2ToKorvelSerialV2;
  if (EqualsNoCase(stackName, u"CANopen")) *gateway = new CGatewayLirak2ToCANopen;
  return *gateway != nullptr;
}

std::unique_ptr<CGatewayDCStoPS> CreateDeviceGateway(const CStdStr<WCHAR>& deviceName,
                                                     const CStdStr<WCHAR>& stackName) {
  if (deviceName == u"LIRAK2") {
    CGatewayDCStoPS* gateway = nullptr;
    CreateLirak2Gateway(stackName, &gateway);
    return std::unique_ptr<CGatewayDCStoPS>(gateway);
  }
  for (const GatewayRow& row : kGateways) {
    if (deviceName == row.device && EqualsNoCase(stackName, row.stack)) return row.make();
  }
  return nullptr;
}

void InstallDeviceGateways() {
  SetDeviceGatewayFactory([](const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& stackName) -> CGateway* {
    return CreateDeviceGateway(deviceName, stackName).release();
  });
}

}  // namespace korvel::comm
