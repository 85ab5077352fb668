#include "testing/wizard_fakes/WizardFakes.h"

#include <stdexcept>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"

namespace korvel::testing {

using korvel::com::BstrText;
using korvel::com::CComBSTR;

HRESULT RecordingWizardDtm::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IWizardRemoteControl)) return E_NOINTERFACE;
  *object = static_cast<IWizardRemoteControl*>(this);
  AddRef();
  return S_OK;
}

HRESULT RecordingWizardDtm::RemoteControlWizard(BSTR runId, BSTR functionCall, BSTR title, BSTR text, LONG nextPage,
                                                LONG currentPage, LONG* result, LONG left, LONG top, LONG right,
                                                LONG bottom, LONG* rectangle, ULONG_PTR hideWindow) {
  Call call;
  call.runId = BstrText(runId);
  call.functionCall = BstrText(functionCall);
  call.title = BstrText(title);
  call.text = BstrText(text);
  call.nextPage = nextPage;
  call.currentPage = currentPage;
  call.resultOnEntry = result != nullptr ? *result : 0;
  call.left = left;
  call.top = top;
  call.right = right;
  call.bottom = bottom;
  if (rectangle != nullptr)
    for (int i = 0; i < 4; ++i) call.rectangleOnEntry[i] = rectangle[i];
  call.window = hideWindow;
  calls_.push_back(call);
  if (call.runId.empty() || result == nullptr || rectangle == nullptr || hideWindow == 0 || *result != -1)
    return E_INVALIDARG;
  if (fail) return E_FAIL;
  *result = answer;
  if (move)
    for (int i = 0; i < 4; ++i) rectangle[i] = moveTo[i];
  return S_OK;
}

void FakeWizardControllers::SetScanResult(int kind, std::vector<std::u16string> names) {
  std::lock_guard guard(lock_);
  scanned_[kind] = std::move(names);
}

void FakeWizardControllers::SetKnown(int kind, std::vector<std::u16string> names) {
  std::lock_guard guard(lock_);
  known_[kind] = std::move(names);
}

void FakeWizardControllers::SetAdjusted(bool adjusted) {
  std::lock_guard guard(lock_);
  adjusted_ = adjusted;
}

int FakeWizardControllers::ScanCount(int kind) const {
  std::lock_guard guard(lock_);
  return scans_[kind];
}

int FakeWizardControllers::AdjustmentQueries() const {
  std::lock_guard guard(lock_);
  return adjustmentQueries_;
}

bool FakeWizardControllers::GetOnlineControllerIndex(int& index) {
  std::lock_guard guard(lock_);
  index = online_;
  return online_ >= 0;
}

bool FakeWizardControllers::GetControllerNames(std::vector<std::u16string>& names, int kind) {
  std::lock_guard guard(lock_);
  if (kind < 0 || kind > 2) throw std::invalid_argument("controller kind");
  names.clear();
  if (kind != 2) names.insert(names.end(), known_[1].begin(), known_[1].end());
  if (kind != 1) names.insert(names.end(), known_[2].begin(), known_[2].end());
  return true;
}

bool FakeWizardControllers::ScanControllers(int kind) {
  std::lock_guard guard(lock_);
  if (kind != 1 && kind != 2) throw std::invalid_argument("scan kind");
  ++scans_[kind];
  known_[kind] = scanned_[kind];
  return true;
}

bool FakeWizardControllers::SelectControllerByName(const std::u16string& name) {
  std::lock_guard guard(lock_);
  log_.push_back(u"Select " + name);
  if (selectFails_) return false;
  std::vector<std::u16string> all = known_[1];
  all.insert(all.end(), known_[2].begin(), known_[2].end());
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == name) {
      online_ = static_cast<int>(i);
      connected_ = false;
      return true;
    }
  }
  return false;
}

bool FakeWizardControllers::IsOnlineControllerConnected() {
  std::lock_guard guard(lock_);
  return online_ >= 0 && connected_;
}

bool FakeWizardControllers::ConnectOnlineController() {
  std::lock_guard guard(lock_);
  log_.push_back(u"Connect");
  if (online_ < 0 || connectFails_) return false;
  connected_ = true;
  return true;
}

bool FakeWizardControllers::IsAdjustmentDone() {
  std::lock_guard guard(lock_);
  ++adjustmentQueries_;
  return adjusted_;
}

bool FakeWizardControllers::HasActiveControllerVersion() {
  std::lock_guard guard(lock_);
  return online_ >= 0 && versionReported_;
}

bool FakeWizardControllers::RunDeviceWizard(const SRemoteWizardRun& run) {
  {
    std::lock_guard guard(lock_);
    log_.push_back(u"RunDeviceWizard");
    if (dtm_ == nullptr) return false;
  }
  const CComBSTR runId(run.runId), call(run.functionCall), title(run.title), text(run.text);
  const HRESULT hr = dtm_->RemoteControlWizard(runId, call, title, text, run.nextPage, run.currentPage, run.result,
                                               run.left, run.top, run.right, run.bottom, run.rectangle, run.hideWindow);
  return SUCCEEDED(hr);
}

void FakeWizardControllers::ClearOnlineController() {
  std::lock_guard guard(lock_);
  log_.push_back(u"ClearOnline");
  online_ = -1;
  connected_ = false;
}

void FakeWizardControllers::NotifyObservers() {
  std::lock_guard guard(lock_);
  log_.push_back(u"Notify");
}

}  // namespace korvel::testing
