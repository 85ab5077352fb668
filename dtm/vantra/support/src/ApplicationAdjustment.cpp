#include "dtm/vantra/support/ApplicationAdjustment.h"

#include <cstdio>
#include <thread>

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
