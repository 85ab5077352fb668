/*
 * Creates the device views' objects behind their interfaces, so that callers need not know the
 * concrete classes, and shows the firmware properties dialog. The created objects keep a pointer
 * to the owner, which therefore has to outlive them.
 */
#include "dtm/vantra/views/device/DeviceViewsFactory.h"

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/views/device/ConfigurationManager.h"
#include "dtm/vantra/views/device/DeviceAddressing.h"
#include "dtm/vantra/views/device/DeviceParameterManager.h"
#include "dtm/vantra/views/device/PropertiesDlg.h"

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
  // The export and import manager comes into being in Init, and uploads and downloads are refused
  // without it.
  manager->Init(&owner, CCommunicationModel::kDevice);
  return manager;
}

bool CDeviceViewsFactory::ShowFirmwareProperties(CDtmVantraDeviceTypeImpl& owner, CDtmFunctionBaseImpl* function,
                                                 CStdStr<WCHAR>* path) {
  // `path` must not be null: it supplies the dialog's initial file and receives the chosen one. It
  // changes only when the dialog is closed with OK.
  CPropertiesDlg dialog;
  dialog.Init(function, &owner, *path);
  if (dialog.DoModal() != IDOK) return false;
  std::u16string chosen;
  dialog.GetFirmwareFile(&chosen);
  *path = chosen;
  return true;
}

CDeviceViewsFactory& DeviceViewsFactory() {
  // Created on the first call and shared by all callers; the language makes this first
  // construction thread-safe.
  static CDeviceViewsFactory factory;
  return factory;
}
