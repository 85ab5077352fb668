#pragma once
// The download's callback for a window: every notification is posted to the window as one message
// (WM_FIRMWARE_DOWNLOAD_*, with the result, id or per-mille value in wParam), so the worker never waits for
// the user interface. Without a window nothing is posted and the answer is 0; a post to a window that is
// gone fails quietly with 0.
#include "dtm/vantra/firmware/DownloadCallback.h"
#include "platform/ui/wnd.h"

class CDownloadWndCallback : public CDownloadCallback {
 public:
  CDownloadWndCallback() = default;
  virtual ~CDownloadWndCallback() = default;

  void SetWindow(HWND window) { m_hWnd = window; }
  HWND GetWindow() const { return m_hWnd; }

  int DownloadStart() override { return Post(WM_FIRMWARE_DOWNLOAD_START, 0); }
  int DownloadEnd(int result) override { return Post(WM_FIRMWARE_DOWNLOAD_END, static_cast<WPARAM>(result)); }
  int CriticalDownloadSequenceStart() override { return Post(WM_FIRMWARE_DOWNLOAD_CRITICAL_START, 0); }
  int CriticalDownloadSequenceStop() override { return Post(WM_FIRMWARE_DOWNLOAD_CRITICAL_STOP, 0); }
  int UpdateDownloadProcessText(DWORD processId) override { return Post(WM_FIRMWARE_DOWNLOAD_PROCESS_TEXT, processId); }
  int UpdateDownloadProgress(DWORD perMille) override { return Post(WM_FIRMWARE_DOWNLOAD_PROGRESS, perMille); }
  int UpdateDownloadHistoryText(DWORD historyId) override { return Post(WM_FIRMWARE_DOWNLOAD_HISTORY_TEXT, historyId); }

 private:
  int Post(UINT message, WPARAM wParam) const {
    if (m_hWnd == nullptr) return 0;
    return ::PostMessage(m_hWnd, message, wParam, 0) ? 1 : 0;
  }

  HWND m_hWnd = nullptr;
};
