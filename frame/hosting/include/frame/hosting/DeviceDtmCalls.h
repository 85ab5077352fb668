#pragma once
// What the frame asks the device DTM through the interfaces it serves beside the FDT library's (its online
// diagnosis, its device description's user levels, the remote control of its startup wizard), by way of
// the DTM a wrapper holds. The FDT library lies below the device DTM's interfaces, so these calls live
// with the frame; each asks the DTM for the interface at the call.
#include <string>

#include "dtm/vantra/description/UserLevels.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "frame/hosting/DtmDeviceStatus.h"
#include "platform/com/atl.h"

// The DTM's online diagnosis while the DTM is communicating and online (state 9); null otherwise or when it
// offers none. The interface holds the DTM: its status can be read through it on another thread.
korvel::com::CComPtr<IPrivateDtmVantraOnlineDiagnosis> OnlineDiagnosisOf(CDtmWrapper& wrapper);

// Only while the DTM is communicating and online (state 9) and offers its online diagnosis: the status reads
// the DTM's image. False otherwise or when the image does not load (the status stays as it was).
bool ReadDeviceStatus(CDtmWrapper& wrapper, CDtmDeviceStatus& status, bool* damaged = nullptr);
// The user levels of the DTM's device description, read from its archive image with the archive's bounds
// checks; false without DTM or interface, on a failed call or for a damaged image (`levels` stays as it
// was).
bool GetUserLevels(CDtmWrapper& wrapper, CUserLevels& levels);

// The arguments of the remote-controlled startup wizard (see IWizardRemoteControl).
struct SRemoteWizardRun {
  std::u16string runId;
  std::u16string functionCall;
  std::u16string title;
  std::u16string text;
  LONG nextPage = 0;
  LONG currentPage = 0;
  LONG* result = nullptr;
  LONG left = 0, top = 0, right = 0, bottom = 0;
  LONG* rectangle = nullptr;
  ULONG_PTR hideWindow = 0;
};
// Runs the DTM's startup wizard on; true when the call succeeds. False without DTM or interface.
bool RemoteControlWizard(CDtmWrapper& wrapper, const SRemoteWizardRun& run);
