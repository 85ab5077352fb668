#pragma once
// The communication DTM's own function "Properties" ("Communication Properties"): starting it shows the
// communication properties of the DTM's first channel. While one start runs (until its end is reported)
// a further start is refused.
#include "fdt/wrappers/DtmSideFunctions.h"

class CDtmCommDeviceTypeImpl;

class CDtmCommConfigurationImpl : public CDtmStandardFunctionImpl {
 public:
  // Function id 1, application id 4 (configuration), the synchronous function handling.
  explicit CDtmCommConfigurationImpl(CDtmCommDeviceTypeImpl* deviceType,
                                     korvel::system::Clock& clock = korvel::system::Clock::Real());

  // False without device type or while a start runs; else the properties are shown (modal) with the
  // window title, the end is reported and the answer is true.
  bool StartApplication(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& title) override;
  // Reports a running start finished; true.
  bool ExitApplication(bool flag) override;

 private:
  CDtmCommDeviceTypeImpl* m_pDeviceType = nullptr;
};
