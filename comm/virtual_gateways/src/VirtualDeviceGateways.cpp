#include "comm/virtual_gateways/VirtualDeviceGateways.h"

#include <iterator>
#include <new>

#include "comm/framework/core/CommandRoot.h"
#include "comm/virtual/VirtualDevices.h"

namespace {

template <class Gateway>
CGateway* Make() {
  return new (std::nothrow) Gateway;
}

struct GatewayClass {
  const char16_t* name;
  CGateway* (*make)();
};

constexpr GatewayClass kClasses[] = {
    {u"CGatewayDriveToLirak", &Make<CGatewayDriveToLirak>},
    {u"CGatewayDriveToTovix", &Make<CGatewayDriveToTovix>},
    {u"CGatewayDrive2ToLirak", &Make<CGatewayDrive2ToLirak>},
    {u"CGatewayDrive2ToLirak2", &Make<CGatewayDrive2ToLirak2>},
    {u"CGatewayDrive3ToLirak3", &Make<CGatewayDrive3ToLirak3>},
    {u"CGatewayDrive4ToBrontal", &Make<CGatewayDrive4ToBrontal>},
    {u"CGatewayControllerToLirak3", &Make<CGatewayControllerToLirak3>},
    {u"CGatewayControllerToBrontal", &Make<CGatewayControllerToBrontal>},
    {u"CGatewayAxisToLirak3", &Make<CGatewayAxisToLirak3>},
    {u"CGatewayAxisToBrontal", &Make<CGatewayAxisToBrontal>},
    {u"CGatewayPlcToTovix", &Make<CGatewayPlcToTovix>},
    {u"CGatewayPlc2ToTovix2", &Make<CGatewayPlc2ToTovix2>},
    {u"CGatewayServoToVantra", &Make<CGatewayServoToVantra>},
};

}  // namespace

namespace korvel::comm {

CGateway* CreateVirtualDeviceGateway(const CStdStr<WCHAR>& gatewayClass) {
  for (const GatewayClass& entry : kClasses) {
    if (gatewayClass == CStdStr<WCHAR>(entry.name)) return entry.make();
  }
  return nullptr;
}

void InstallVirtualDeviceGateways() { SetVirtualGatewayFactory(&CreateVirtualDeviceGateway); }

}  // namespace korvel::comm
