#include "comm/virtual_gateways/VirtualDeviceGateways.h"

#include <iterator>
#include <new>

#include "comm/framework/CommandRoot.h"
#include "comm/virtual/VirtualDevices.h"

using korvel::comm::kLayerDevice;
using korvel::comm::kLayerVirtualDevice;

namespace {

// The settings of `from` copied into `to` (none when `from` has none).
void CopySettings(const CParameterSet* from, std::unique_ptr<CParameterSet>& to) {
  if (from == nullptr) {
    to.reset();
    return;
  }
  to = std::make_unique<CParameterSet>();
  *to = *from;
}

}  // namespace

#define KORVEL_VIRTUAL_GATEWAY(Name)                                                                  \
  Name::Name() {                                                                                      \
    m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);                                    \
    m_nTargetLayerCode = static_cast<std::int32_t>(kLayerDevice);                                     \
    Name::InitErrorHandling();                                                                        \
  }                                                                                                   \
  Name::~Name() = default;                                                                            \
  CGateway* Name::Clone() {                                                                           \
    auto* copy = new (std::nothrow) Name;                                                             \
    if (copy != nullptr) CopySettings(m_pParameterSet.get(), copy->m_pParameterSet);                  \
    return copy;                                                                                      \
  }                                                                                                   \
  bool Name::ExecuteCommand(CCommandRoot*, void*, void*, std::int32_t) { return false; }              \
  bool Name::InitErrorHandling() {                                                                    \
    CGateway::InitErrorHandling();                                                                    \
    SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), CStdStr<WCHAR>(u## #Name).substr(1)); \
    return true;                                                                                      \
  }
KORVEL_VIRTUAL_GATEWAY(CGatewayControllerToBrontal)
KORVEL_VIRTUAL_GATEWAY(CGatewayAxisToBrontal)
#undef KORVEL_VIRTUAL_GATEWAY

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
