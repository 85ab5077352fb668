#pragma once
// What a downloader reports to the method that runs it: process texts, history texts and progress, and
// the method thread's running flag, which is the cancel indicator of every step (a step proceeds only
// while the flag is absent or 1).
#include <atomic>
#include <string>

#include "platform/text/wintypes.h"

class CDownloadStepReporter {
 public:
  virtual ~CDownloadStepReporter() = default;
  virtual bool AddProcessText(const std::u16string& text) = 0;
  virtual bool AddHistoryText(const std::u16string& text, bool success) = 0;
  // Progress of the current step, `current` bytes into it.
  virtual bool ReportProgress(DWORD current) = 0;
  virtual void AddProgressDone(DWORD bytes) = 0;
};

// The text of string resource `id` with `suffix` appended, as a process or a history text of `reporter`
// (true without one).
bool ReportProcessText(CDownloadStepReporter* reporter, unsigned id, const std::u16string& suffix = {});
bool ReportHistoryText(CDownloadStepReporter* reporter, unsigned id, bool success, const std::u16string& suffix = {});
// " - <block text>", or nothing for an empty block text.
std::u16string BlockTextSuffix(const std::u16string& blockText);

// The cancel indicator as the steps read it.
inline bool DownloadGoesOn(const std::atomic<BOOL>* running) { return running == nullptr || running->load() == 1; }
