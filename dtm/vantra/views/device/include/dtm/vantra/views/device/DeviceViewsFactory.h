#pragma once
// The configuration side's objects of a device type: the device addressing, the configuration manager
// and the device parameter manager (initialised with the device "VANTRA"), and the configuration
// function's dialog. The module installs this
// factory when it loads, so every device type it makes takes them (korvel::dtm_vantra::SetDeviceServicesFactory).
#include "dtm/vantra/core/DeviceServices.h"

class CDeviceViewsFactory : public CDeviceServicesFactory {
 public:
  std::unique_ptr<IDeviceAddressing> CreateDeviceAddressing(CDtmVantraDeviceTypeImpl& owner) override;
  std::unique_ptr<CDeviceConfiguration> CreateConfigurationManager(CDtmVantraDeviceTypeImpl& owner) override;
  std::unique_ptr<IDeviceParameterManager> CreateDeviceParameterManager(CDtmVantraDeviceTypeImpl& owner) override;
  bool ShowFirmwareProperties(CDtmVantraDeviceTypeImpl& owner, CDtmFunctionBaseImpl* function,
                              CStdStr<WCHAR>* path) override;
};

// The process's one factory of the views.
CDeviceViewsFactory& DeviceViewsFactory();
