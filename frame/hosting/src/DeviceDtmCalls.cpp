#include "frame/hosting/DeviceDtmCalls.h"

#include <span>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/atl.h"

using korvel::com::CComPtr;

namespace {

template <class I>
CComPtr<I> Query(CDtmWrapper& wrapper) {
  CComPtr<I> object;
  if (IDtm* dtm = wrapper.GetDtm()) dtm->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&object));
  return object;
}

}  // namespace

bool ReadDeviceStatus(CDtmWrapper& wrapper, CDtmDeviceStatus& status, bool* damaged) {
  if (damaged) *damaged = false;
  if (wrapper.GetState() != kDtmOnlineReported) return false;
  auto diagnosis = Query<IPrivateDtmVantraOnlineDiagnosis>(wrapper);
  return diagnosis && status.ReadFromDtm(diagnosis, damaged);
}

bool GetUserLevels(CDtmWrapper& wrapper, CUserLevels& levels) {
  auto description = Query<IDeviceDescription>(wrapper);
  if (!description) return false;
  BSTR image = nullptr;
  bool loaded = false;
  if (SUCCEEDED(description->GetUserLevels(&image)) && image != nullptr) {
    CUserLevels read;
    const auto* bytes = reinterpret_cast<const BYTE*>(image);
    loaded = korvel::archive::LoadFromBytes(std::span<const BYTE>(bytes, SysStringByteLen(image)),
                                            [&](CArchive& ar) { read.Serialize(ar); });
    if (loaded) levels = read;
  }
  SysFreeString(image);
  return loaded;
}

bool RemoteControlWizard(CDtmWrapper& wrapper, const SRemoteWizardRun& run) {
  auto wizard = Query<IWizardRemoteControl>(wrapper);
  if (!wizard) return false;
  BSTR runId = StringToBstr(run.runId), call = StringToBstr(run.functionCall), title = StringToBstr(run.title),
       text = StringToBstr(run.text);
  const HRESULT hr =
      wizard->RemoteControlWizard(runId, call, title, text, run.nextPage, run.currentPage, run.result, run.left,
                                  run.top, run.right, run.bottom, run.rectangle, run.hideWindow);
  for (BSTR argument : {runId, call, title, text}) SysFreeString(argument);
  return SUCCEEDED(hr);
}
