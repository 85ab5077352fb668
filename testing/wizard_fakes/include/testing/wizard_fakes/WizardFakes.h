#pragma once
// Doubles for the first-start wizard: a controller manager whose controllers appear and disappear on a
// cable and virtually as a test scripts them, whose connection may fail and whose firmware adjustment is
// reported when the test says so; and a device DTM that serves IWizardRemoteControl and records every
// argument of the hand-over.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "frame/wizard/WizardControllers.h"

namespace korvel::testing {

// The device DTM's startup wizard. Strict: a hand-over without run identifier, without result or
// rectangle address, without window, or whose result was not preset to -1 is answered with E_INVALIDARG.
class RecordingWizardDtm : public IWizardRemoteControl {
 public:
  struct Call {
    std::u16string runId, functionCall, title, text;
    LONG nextPage = 0, currentPage = 0;
    LONG resultOnEntry = 0;
    LONG left = 0, top = 0, right = 0, bottom = 0;
    LONG rectangleOnEntry[4] = {};
    ULONG_PTR window = 0;
  };

  // What the DTM's wizard does: the result it writes, the normal rectangle it leaves (when `move` is set)
  // and whether the call fails.
  LONG answer = 2;
  bool fail = false;
  bool move = false;
  LONG moveTo[4] = {};

  const std::vector<Call>& Calls() const { return calls_; }

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
  STDMETHOD_(ULONG, Release)() override { return --references_; }
  STDMETHOD(RemoteControlWizard)
  (BSTR runId, BSTR functionCall, BSTR title, BSTR text, LONG nextPage, LONG currentPage, LONG* result, LONG left,
   LONG top, LONG right, LONG bottom, LONG* rectangle, ULONG_PTR hideWindow) override;

 private:
  std::vector<Call> calls_;
  ULONG references_ = 1;
};

// The controller manager. Its log holds the wizard's selections, connections, hand-overs and the dropping
// of the online controller, in order; the worker threads' scans and adjustment queries are counted.
class FakeWizardControllers : public IWizardControllers {
 public:
  // --- the script (any thread) ---
  // The controllers the next scan of that kind finds (1 on a cable, 2 virtual).
  void SetScanResult(int kind, std::vector<std::u16string> names);
  // The controllers known before any scan.
  void SetKnown(int kind, std::vector<std::u16string> names);
  void SetOnline(int index) { online_ = index; }
  void SetConnectFails(bool fails) { connectFails_ = fails; }
  void SetSelectFails(bool fails) { selectFails_ = fails; }
  void SetAdjusted(bool adjusted);
  void SetVersionReported(bool reported) { versionReported_ = reported; }
  // Without device DTM the hand-over fails.
  void SetDeviceDtm(IWizardRemoteControl* dtm) { dtm_ = dtm; }

  // --- what happened ---
  // How often the scans of a kind and the adjustment queries ran (from any thread).
  int ScanCount(int kind) const;
  int AdjustmentQueries() const;
  const std::vector<std::u16string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  int OnlineIndex() const { return online_; }

  // IWizardControllers
  bool GetOnlineControllerIndex(int& index) override;
  bool GetControllerNames(std::vector<std::u16string>& names, int kind) override;
  bool ScanControllers(int kind) override;
  bool SelectControllerByName(const std::u16string& name) override;
  bool IsOnlineControllerConnected() override;
  bool ConnectOnlineController() override;
  bool IsAdjustmentDone() override;
  bool HasActiveControllerVersion() override;
  bool RunDeviceWizard(const SRemoteWizardRun& run) override;
  void ClearOnlineController() override;
  void NotifyObservers() override;

 private:
  mutable std::mutex lock_;
  std::vector<std::u16string> known_[3];
  std::vector<std::u16string> scanned_[3];
  int scans_[3] = {};
  int adjustmentQueries_ = 0;
  bool adjusted_ = false;
  int online_ = -1;
  bool connected_ = false;
  bool connectFails_ = false;
  bool selectFails_ = false;
  bool versionReported_ = true;
  IWizardRemoteControl* dtm_ = nullptr;
  std::vector<std::u16string> log_;
};

}  // namespace korvel::testing
