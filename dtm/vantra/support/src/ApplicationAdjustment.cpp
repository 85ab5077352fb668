#include "dtm/vantra/support/ApplicationAdjustment.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common/MessageDialog.h"
#include "platform/com/runtime.h"

bool CApplicationAdjustment::ReadDeviceDescription(WORD, WORD, WORD, WORD, CFile&) { return false; }
bool CApplicationAdjustment::ReadDeviceDescriptionFile(std::u16string, CFile&) { return false; }
bool CApplicationAdjustment::ReadFirmwareData(WORD, WORD, WORD, WORD, CFile&) { return false; }
bool CApplicationAdjustment::ReadFirmwareDataFile(std::u16string, CFile&) { return false; }
bool CApplicationAdjustment::ReadDocumentation(WORD, WORD, WORD, WORD, CFile&) { return false; }
bool CApplicationAdjustment::ReadDocumentationFile(std::u16string, CFile&) { return false; }
bool CApplicationAdjustment::ReadExtraData(WORD, WORD, WORD, WORD, CFile&) { return false; }
bool CApplicationAdjustment::ReadExtraDataFile(std::u16string, CFile&) { return false; }

namespace {
// Before the first step: the progress dialog comes up meanwhile.
constexpr DWORD kStartPauseMs = 100;

// The adjustment worker's host without a progress window: the end the worker posts is awaited here, and the
// error texts of a failed step are shown as the window would show them.
class CWindowlessAdjustmentHost : public IApplicationAdjustmentHost {
 public:
  CWindowlessAdjustmentHost(const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware)
      : m_Steps(steps), m_Firmware(firmware) {}

  const std::vector<CAdjustableClass*>* GetSteps() const override { return &m_Steps; }
  const CFirmwareInfo& GetFirmware() const override { return m_Firmware; }
  CProgressDlg* GetProgress() override { return nullptr; }
  void StoreErrorTexts(const std::u16string& text1, const std::u16string& text2, const std::u16string& text3) override {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_sErrors[0] = text1;
    m_sErrors[1] = text2;
    m_sErrors[2] = text3;
  }
  void Post(UINT message, WPARAM wParam, LPARAM) override {
    if (message != WM_PROGRESS_DONE && message != WM_PROGRESS_FAILED) return;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_nResult = message == WM_PROGRESS_DONE ? kDone : kFailed;
    m_bShowErrors = message == WM_PROGRESS_FAILED && wParam != 0;
    m_Ended.notify_all();
  }

  // Waits for the worker's end; true when every step succeeded.
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Ended.wait(lock, [this] { return m_nResult != kPending; });
    if (m_nResult == kFailed && m_bShowErrors) {
      if (m_sErrors[0].empty()) {
        m_sErrors[0] = u"Unpredictable error occured.";
        m_sErrors[1].clear();
        m_sErrors[2] = u"Please contact support.";
      }
      ShowMessageDialog(0, m_sErrors[0], m_sErrors[1], m_sErrors[2]);
    }
    return m_nResult == kDone;
  }

 private:
  enum { kPending, kDone, kFailed };
  const std::vector<CAdjustableClass*>& m_Steps;
  const CFirmwareInfo& m_Firmware;
  std::mutex m_Lock;
  std::condition_variable m_Ended;
  int m_nResult = kPending;
  bool m_bShowErrors = false;
  std::u16string m_sErrors[3];
};

}  // namespace

DWORD CApplicationAdjustmentThread::Run() {
  IApplicationAdjustmentHost* host = m_pHost;
  if (!host) {
    m_bRunning = FALSE;
    return static_cast<DWORD>(-1);
  }
  HRESULT hr = m_ComInit ? m_ComInit() : CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) {
    // Without COM no manager can load its data: the caller must not take the adjustment as done.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    std::u16string codeText(code, code + std::char_traits<char>::length(code));
    host->StoreErrorTexts(u"The application adjustment could not be started.",
                          u"COM could not be initialised for the adjustment (error " + codeText + u").",
                          u"Please contact support.");
    host->Post(WM_PROGRESS_FAILED, 1, 0);
    m_bRunning = FALSE;
    return static_cast<DWORD>(-1);
  }
  if (const std::vector<CAdjustableClass*>* steps = host->GetSteps()) {
    m_pClock->Sleep(kStartPauseMs);
    for (CAdjustableClass* step : *steps) {
      std::this_thread::yield();
      if (!step) continue;
      if (!step->Adjust(host->GetFirmware(), host->GetProgress())) {
        CoUninitialize();
        host->Post(WM_PROGRESS_FAILED, 1, 0);
        m_bRunning = FALSE;
        return static_cast<DWORD>(-1);
      }
    }
  }
  CoUninitialize();
  host->Post(WM_PROGRESS_DONE, 0, 0);
  m_bRunning = FALSE;
  return static_cast<DWORD>(-1);
}

bool RunAdjustmentStepsWithoutWindow(const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware) {
  if (steps.empty()) return true;
  CWindowlessAdjustmentHost host(steps, firmware);
  CApplicationAdjustmentThread worker;
  worker.SetHost(&host);
  if (worker.Start() == 0) return false;
  const bool done = host.Wait();
  worker.Stop();
  return done;
}
