#include "dtm/vantra/views/device/DeviceViewsFactory.h"

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/views/device/ConfigurationManager.h"
#include "dtm/vantra/views/device/DeviceAddressing.h"
#include "dtm/vantra/views/device/DeviceParameterManager.h"

std::unique_ptr<IDeviceAddressing> CDeviceViewsFactory::CreateDeviceAddressing(CDtmVantraDeviceTypeImpl& owner) {
  return std::make_unique<CDeviceAddressing>(&owner);
}

std::unique_ptr<CDeviceConfiguration> CDeviceViewsFactory::CreateConfigurationManager(CDtmVantraDeviceTypeImpl& owner) {
  auto manager = std::make_unique<CConfigurationManager>();
  manager->SetOwner(&owner);
  return manager;
}

std::unique_ptr<IDeviceParameterManager> CDeviceViewsFactory::CreateDeviceParameterManager(
    CDtmVantraDeviceTypeImpl& owner) {
  auto manager = std::make_unique<CDeviceParameterManager>();
  manager->Init(&owner, CCommunicationModel::kDevice);
  return manager;
}

CDeviceViewsFactory& DeviceViewsFactory() {
  static CDeviceViewsFactory factory;
  return factory;
}
