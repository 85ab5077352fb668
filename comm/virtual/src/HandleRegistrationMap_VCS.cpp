#include "comm/virtual/HandleRegistrationMap_VCS.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/virtual/VirtualDeviceBase.h"

bool CHandleRegistration_VCS::IsInUse() const {
  return m_pVirtualDevice != nullptr && m_pDeviceManager != nullptr && m_dDeviceHandle != 0;
}

std::shared_ptr<CVirtualDeviceBase> CHandleRegistration_VCS::TakeEntry() {
  m_pDeviceManager = nullptr;
  m_dDeviceHandle = 0;
  return std::move(m_pVirtualDevice);
}

CHandleRegistrationMap_VCS::CHandleRegistrationMap_VCS()
    : CHandleMap(korvel::comm::kFirstVirtualDeviceHandle, korvel::comm::kLayerVirtualDevice,
                 u"HandleRegistrationMap_VCS") {}

DWORD CHandleRegistrationMap_VCS::Register(CVirtualDeviceBase* prototype, CDeviceCommandSetManager* manager,
                                           DWORD deviceHandle) {
  if (prototype == nullptr) return 0;
  std::shared_ptr<CVirtualDeviceBase> copy(prototype->Clone());
  if (copy == nullptr) return 0;
  return RegisterWith([&](CHandleRegistration_VCS& registration) {
    registration.m_pVirtualDevice = std::move(copy);
    registration.m_pDeviceManager = manager;
    registration.m_dDeviceHandle = deviceHandle;
  });
}

bool CHandleRegistrationMap_VCS::Lookup(DWORD handle, CVirtualDeviceBase** device, CDeviceCommandSetManager** manager,
                                        DWORD* deviceHandle) const {
  return ReadEntry(handle, [&](const CHandleRegistration_VCS& registration) {
    if (device != nullptr) *device = registration.m_pVirtualDevice.get();
    if (manager != nullptr) *manager = registration.m_pDeviceManager;
    if (deviceHandle != nullptr) *deviceHandle = registration.m_dDeviceHandle;
  });
}

bool CHandleRegistrationMap_VCS::IsDeviceHandleUnshared(DWORD deviceHandle, DWORD handle) const {
  return !AnyOf([&](const CHandleRegistration_VCS& registration) {
    return registration.m_dHandle != handle && registration.m_dDeviceHandle == deviceHandle;
  });
}
