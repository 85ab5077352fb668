#pragma once
// The device type's side of the application adjustment: the controller's version words, the frame's
// item notifications (through the frame's private DTM events) and version file pool, the DTM's name and GUI
// compatibility, the firmware file browse dialog of the module's firmware user interface (without one a
// browse is a Cancel), the DTM's open controls with their functions and the adjustment run. What is not there
// yet (the help request) answers false.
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
  // The browse dialog for the family "VANTRA".
  bool BrowseFirmwareFile(CFirmwareInfo& firmware, const std::u16string& deviceName, const std::u16string* startFolder,
                          std::u16string& folder) override;
  bool ReadOption(const std::u16string& group, const std::u16string& key, std::u16string& text) override;
  bool WriteOption(const std::u16string& group, const std::u16string& key, const std::u16string& text) override;
  bool ReadFirmwareFolder(std::u16string& folder) override;
  bool WriteFirmwareFolder(const std::u16string& folder) override;
  bool ReportVersionToHelp(const CFirmwareInfo&) override { return false; }
  // Keeps the package as the version file of its words, replacing the one the DTM had for them.
  bool AddVersionFile(const CFirmwareInfo& firmware) override;
  // The family adjustment's run.
  bool RunAdjustment(bool conditional) override;
  bool GetPoolVersionFile(const CFirmwareInfo& words, std::u16string& path) override;
  bool AddPoolVersionFile(const CFirmwareInfo& firmware) override;
  bool DeletePoolVersionFile(const CFirmwareInfo& words) override;
  // The function ids of the DTM's registered controls (each once, in registration order).
  std::vector<std::uint32_t> GetOpenControlFunctionIds() override;
  // The device type's function of that id, null when it has none.
  const CAdjustmentDependent* FindFunction(std::uint32_t functionId) override;
  // The device type takes over the reloaded model (the parameter connections, the communication errors, the
  // frame's user levels, the configuration summary).
  void OnAdjusted() override;

 private:
  CDtmVantraDeviceTypeImpl* m_pDeviceType;
  CDtmApplicationAdjustment* m_pAdjustment;
};
