#pragma once
// Where a running download reports: its start and end, the critical sequence that must not be
// interrupted, the process texts, the progress in per mille and the history texts (by their ids in the
// method's text maps). Called on the method's worker thread; an implementation never makes it wait.
// Every operation answers 1 on success.
#include "platform/text/wintypes.h"

class CDownloadCallback {
 public:
  virtual int DownloadStart() = 0;
  virtual int DownloadEnd(int result) = 0;
  virtual int CriticalDownloadSequenceStart() = 0;
  virtual int CriticalDownloadSequenceStop() = 0;
  virtual int UpdateDownloadProcessText(DWORD processId) = 0;
  virtual int UpdateDownloadProgress(DWORD perMille) = 0;
  virtual int UpdateDownloadHistoryText(DWORD historyId) = 0;

 protected:
  // Callbacks belong to whoever passes them; nobody deletes one through this interface.
  ~CDownloadCallback() = default;
};

// The messages the window callback posts to the download page.
constexpr UINT WM_FIRMWARE_DOWNLOAD_START = 1124;
constexpr UINT WM_FIRMWARE_DOWNLOAD_END = 1125;
constexpr UINT WM_FIRMWARE_DOWNLOAD_CRITICAL_START = 1134;
constexpr UINT WM_FIRMWARE_DOWNLOAD_CRITICAL_STOP = 1135;
constexpr UINT WM_FIRMWARE_DOWNLOAD_PROGRESS = 1144;
constexpr UINT WM_FIRMWARE_DOWNLOAD_PROCESS_TEXT = 1145;
constexpr UINT WM_FIRMWARE_DOWNLOAD_HISTORY_TEXT = 1146;
