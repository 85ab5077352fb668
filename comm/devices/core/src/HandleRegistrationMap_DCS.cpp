#include "comm/devices/core/HandleRegistrationMap_DCS.h"

#include <algorithm>

#include "comm/devices/core/DeviceBase.h"
#include "comm/framework/core/CommandRoot.h"

bool CHandleRegistration_DCS::IsInUse() const {
  return m_pDevice != nullptr && m_pProtocolStackManager != nullptr && m_dProtocolStackHandle != 0;
}

std::shared_ptr<CDeviceBase> CHandleRegistration_DCS::TakeEntry() {
  m_pProtocolStackManager = nullptr;
  m_dProtocolStackHandle = 0;
  return std::move(m_pDevice);
}

CHandleRegistrationMap_DCS::CHandleRegistrationMap_DCS()
    : CHandleMap(korvel::comm::kFirstDeviceHandle, korvel::comm::kLayerDevice, u"HandleRegistrationMap_DCS") {}

DWORD CHandleRegistrationMap_DCS::Register(CDeviceBase* prototype, CProtocolStackManager* manager,
                                           DWORD protocolStackHandle) {
  std::shared_ptr<CDeviceBase> copy;
  if (prototype != nullptr) {
    copy.reset(prototype->Clone());
    if (copy == nullptr) return 0;
  }
  return RegisterWith([&](CHandleRegistration_DCS& registration) {
    registration.m_pDevice = std::move(copy);
    registration.m_pProtocolStackManager = manager;
    registration.m_dProtocolStackHandle = protocolStackHandle;
  });
}

bool CHandleRegistrationMap_DCS::Lookup(DWORD handle, CDeviceBase** device, CProtocolStackManager** manager,
                                        DWORD* protocolStackHandle) const {
  return ReadEntry(handle, [&](const CHandleRegistration_DCS& registration) {
    if (device != nullptr) *device = registration.m_pDevice.get();
    if (manager != nullptr) *manager = registration.m_pProtocolStackManager;
    if (protocolStackHandle != nullptr) *protocolStackHandle = registration.m_dProtocolStackHandle;
  });
}

bool CHandleRegistrationMap_DCS::IsStackHandleUnshared(DWORD protocolStackHandle, DWORD handle) const {
  return !AnyOf([&](const CHandleRegistration_DCS& registration) {
    return registration.m_dHandle != handle && registration.IsInUse() &&
           registration.m_dProtocolStackHandle == protocolStackHandle;
  });
}

bool CHandleRegistrationMap_DCS::UsesAnyOf(const std::vector<const CProtocolStackManager*>& managers) const {
  return AnyOf([&](const CHandleRegistration_DCS& registration) {
    return std::find(managers.begin(), managers.end(), registration.m_pProtocolStackManager) != managers.end();
  });
}
