#include "frame/hosting/DeviceDtmCalls.h"

#include <span>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"

using korvel::com::CComPtr;

namespace {

template <class I>
CComPtr<I> Query(CDtmWrapper& wrapper) {
  CComPtr<I> object;
  if (IDtm* dtm = wrapper.GetDtm()) dtm->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&object));
  return object;
}

}  // namespace

CComPtr<IPrivateDtmVantraOnlineDiagnosis> OnlineDiagnosisOf(CDtmWrapper& wrapper) {
  if (wrapper.GetState() != kDtmOnlineReported) return nullptr;
  return Query<IPrivateDtmVantraOnlineDiagnosis>(wrapper);
}

bool ReadDeviceStatus(CDtmWrapper& wrapper, CDtmDeviceStatus& status, bool* damaged) {
  if (damaged) *damaged = false;
  auto diagnosis = OnlineDiagnosisOf(wrapper);
  return diagnosis && status.ReadFromDtm(diagnosis, damaged);
}

bool GetUserLevels(CDtmWrapper& wrapper, CUserLevels& levels) {
  auto description = Query<IDeviceDescription>(wrapper);
  if (!description) return false;
  korvel::com::CComBSTR image;
  bool loaded = false;
  if (SUCCEEDED(description->GetUserLevels(&image)) && !!image) {
    CUserLevels read;
    loaded = korvel::archive::LoadFromBytes(image.Bytes(), [&](CArchive& ar) { read.Serialize(ar); });
    if (loaded) levels = read;
  }
  return loaded;
}

bool RemoteControlWizard(CDtmWrapper& wrapper, const SRemoteWizardRun& run) {
  auto wizard = Query<IWizardRemoteControl>(wrapper);
  if (!wizard) return false;
  const korvel::com::CComBSTR runId(run.runId), call(run.functionCall), title(run.title), text(run.text);
  const HRESULT hr =
      wizard->RemoteControlWizard(runId, call, title, text, run.nextPage, run.currentPage, run.result, run.left,
                                  run.top, run.right, run.bottom, run.rectangle, run.hideWindow);
  return SUCCEEDED(hr);
}
