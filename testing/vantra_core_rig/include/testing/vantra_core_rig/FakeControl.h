/*
 * Stands in for an ActiveX control in tests of the DTM: the connection, refresh and online calls
 * succeed without effect, while public fields decide which interfaces it offers and what it
 * reports. A test may change these fields while the control is in use, since they are read anew on
 * each call. Configuration summaries that arrive as monitor events are collected for the test to
 * inspect. Its lifetime follows the COM reference count.
 */
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/typelib/PrivateInterfaces.h"

namespace vantra_core_tests {

// A control of VantraControls as the DTM sees it: it reports a function id and an identifier text, can stop
// answering its information interface, and takes the controller monitor's events when asked to.
class FakeControl final : public IPrivateDtmActiveXControl,
                          public IPrivateDtmActiveXControlInformation,
                          public IControllerMonitorEvents {
 public:
  FakeControl(LONG functionId, std::u16string identifier) : functionId(functionId), identifier(std::move(identifier)) {}

  // `informs` and `monitors` are looked at on each query, so clearing one refuses new pointers but
  // leaves those already handed out working.
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrivateDtmActiveXControl)) {
      *object = static_cast<IPrivateDtmActiveXControl*>(this);
    } else if (IsEqualIID(iid, IID_IPrivateDtmActiveXControlInformation) && informs) {
      *object = static_cast<IPrivateDtmActiveXControlInformation*>(this);
    } else if (IsEqualIID(iid, IID_IControllerMonitorEvents) && monitors) {
      *object = static_cast<IControllerMonitorEvents*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --references;
    // Deletes itself, so it must be created with new. `left` is a local copy because the members
    // are gone by then.
    if (left == 0) delete this;
    return left;
  }
  STDMETHOD(Connect)() override { return S_OK; }
  STDMETHOD(Disconnect)() override { return S_OK; }
  STDMETHOD(IsConnected)(VARIANT_BOOL* connected) override { return Answer(connected); }
  STDMETHOD(StartRefresh)() override { return S_OK; }
  STDMETHOD(SetRefreshRate)(ULONG) override { return S_OK; }
  STDMETHOD(GetRefreshRate)(ULONG* rate) override {
    *rate = 0;
    return S_OK;
  }
  STDMETHOD(IsRefreshing)(VARIANT_BOOL* refreshing) override { return Answer(refreshing); }
  STDMETHOD(StopRefresh)() override { return S_OK; }
  STDMETHOD(SetOnline)() override { return S_OK; }
  STDMETHOD(SetOffline)() override { return S_OK; }
  STDMETHOD(IsOnline)(VARIANT_BOOL* online) override { return Answer(online); }

  STDMETHOD(GetFunctionId)(LONG* id) override {
    *id = functionId;
    return S_OK;
  }
  STDMETHOD(GetClassId)(BSTR* id) override {
    *id = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetCoClassId)(BSTR* id) override {
    *id = nullptr;
    return E_NOTIMPL;
  }
  // On failure *id is left untouched; on success the caller gets a new string to free.
  STDMETHOD(GetInvokeId)(BSTR* id) override {
    if (!hasIdentifier) return E_FAIL;
    *id = SysAllocString(identifier.c_str());
    return S_OK;
  }

  STDMETHOD(OnConfigurationSummary)(BSTR summary) override {
    // A null summary is recorded as an empty one, so each event adds one entry.
    summaries.push_back(summary ? std::u16string(summary, SysStringLen(summary)) : std::u16string());
    return S_OK;
  }

  LONG functionId;
  std::u16string identifier;
  // Answers the controller monitor's events (the summaries it got).
  bool monitors = false;
  std::vector<std::u16string> summaries;
  bool informs = true;
  bool hasIdentifier = true;
  // Starts at 1, the creator's own reference, which it has to release.
  std::atomic<ULONG> references{1};

 private:
  // Connected, refreshing and online stay false even after Connect, StartRefresh or SetOnline.
  static HRESULT Answer(VARIANT_BOOL* flag) {
    *flag = VARIANT_FALSE;
    return S_OK;
  }
};

}  // namespace vantra_core_tests
