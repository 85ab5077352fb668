#pragma once
// The device DTM's adjustment client: another DTM asks it to adjust itself to a firmware file. The
// request goes to the DTM's adjustment target; an object made by the class factory has none and
// answers E_FAIL.
#include <string>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/atl.h"

// The device DTM operation an adjustment request reaches.
class CAdjustmentTarget {
 public:
  virtual ~CAdjustmentTarget() = default;
  virtual bool AdjustToFirmware(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                WORD applicationVersion, const std::u16string& filePath,
                                const std::u16string& firmwareName) = 0;
};

inline constexpr CLSID CLSID_AdjustmentClient = {
    0x6B0E2A61, 0x3C7D, 0x4F2E, {0x9A, 0x41, 0x5D, 0x2C, 0x8E, 0x17, 0xB3, 0x01}};

class CAdjustmentClient : public IPrivateAdjustmentClient,
                          public CComObjectRootEx<CComMultiThreadModel>,
                          public CComCoClass<CAdjustmentClient, &CLSID_AdjustmentClient> {
 public:
  BEGIN_COM_MAP(CAdjustmentClient)
  COM_INTERFACE_ENTRY(IPrivateAdjustmentClient)
  END_COM_MAP()
  DECLARE_CLASS_REGISTRATION({.progId = u"korvel.DtmVantra.AdjustmentClient.1",
                              .versionIndependentProgId = u"korvel.DtmVantra.AdjustmentClient",
                              .description = u"korvel.DtmVantra.AdjustmentClient Class",
                              .threadingModel = u"Both"})

  void SetTarget(CAdjustmentTarget* target) { m_target = target; }

  STDMETHOD(DoAdjustment)
  (WORD wSoftwareVersion, WORD wHardwareVersion, WORD wApplicationNumber, WORD wApplicationVersion,
   BSTR strFilePathName, BSTR strFirmwareInfoName) override;

 private:
  CAdjustmentTarget* m_target = nullptr;
};
