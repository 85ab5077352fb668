#pragma once
// Saldrow's communication model: one in-process protocol stack manager, made with the model, carrying the
// interface "IPC" (whose ports are simulation files) on "KORVEL SERIAL V2". The model has no owner and no
// proxy: it never reads stored communication settings, and commands always run in this process.
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "dtm/core/communication/CommCommunicationModel.h"

namespace korvel::saldrow {

inline constexpr WCHAR kIpcProtocolStack[] = u"KORVEL SERIAL V2";
inline constexpr WCHAR kIpcInterface[] = u"IPC";

class CCommunicationModel : public CDtmCommCommunicationModel {
 public:
  // The manager with "IPC", made the active one.
  CCommunicationModel();
  ~CCommunicationModel() override;

  // Replaces the manager by a new one with "IPC" on "KORVEL SERIAL V2"; false when the interface could
  // not be added (the new manager stays).
  bool CreateProtocolStackManager();
  // "Saldrow" and its version when this module's version record names "Saldrow.dll"; false otherwise.
  int PS_GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version) override;
};

}  // namespace korvel::saldrow
