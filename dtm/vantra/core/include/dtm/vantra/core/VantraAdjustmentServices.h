#pragma once
// The device type's side of the application adjustment: the controller's version words, the frame's
// item notifications (through the frame's private DTM events), the DTM's name and GUI compatibility. What
// the firmware update and the DTM functions provide later (the adjustment run, the firmware file dialog,
// the open controls, the help request) answers false or nothing until they are there.
#include "dtm/vantra/core/DtmApplicationAdjustment.h"

class CDtmVantraDeviceTypeImpl;

class CVantraAdjustmentServices : public CAdjustmentServices {
 public:
  CVantraAdjustmentServices(CDtmVantraDeviceTypeImpl* deviceType, CDtmApplicationAdjustment* adjustment)
      : m_pDeviceType(deviceType), m_pAdjustment(adjustment) {}

  bool ReadControllerVersions(CFirmwareInfo& versions) override;
  bool ReportIdentification(const CFirmwareInfo& versions, bool secondMethod) override;
  bool RequestStopRefresh() override;
  bool RequestItemAction() override;
  // The DTM's "Name".
  std::u16string GetDisplayName() override;
  bool IsGuiVersionCompatible(std::uint16_t minimumGuiVersion) override;
  bool BrowseFirmwareFile(CFirmwareInfo&) override { return false; }
  bool ReportVersionToHelp(const CFirmwareInfo&) override { return false; }
  // Keeps the package as a version file of the DTM.
  bool AddVersionFile(const CFirmwareInfo& firmware) override;
  bool RunAdjustment(bool) override { return false; }
  std::vector<std::uint32_t> GetOpenControlFunctionIds() override { return {}; }
  const CAdjustmentDependent* FindFunction(std::uint32_t) override { return nullptr; }

 private:
  CDtmVantraDeviceTypeImpl* m_pDeviceType;
  CDtmApplicationAdjustment* m_pAdjustment;
};
