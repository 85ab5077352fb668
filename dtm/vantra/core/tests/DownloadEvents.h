#pragma once
// The notifications of a firmware download run, in order, for the tests that drive the device type's
// download host; the texts are fetched from the host or the method after the end.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "dtm/vantra/firmware/DownloadCallback.h"

class DownloadEvents : public CDownloadCallback {
 public:
  int DownloadStart() override { return Add("start"); }
  int DownloadEnd(int result) override {
    Add("end " + std::to_string(result));
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bEnded = true;
    m_Ended.notify_all();
    return 1;
  }
  int CriticalDownloadSequenceStart() override { return Add("critical start"); }
  int CriticalDownloadSequenceStop() override { return Add("critical stop"); }
  int UpdateDownloadProcessText(DWORD) override { return 1; }
  int UpdateDownloadProgress(DWORD) override { return 1; }
  int UpdateDownloadHistoryText(DWORD) override { return 1; }
  // Waits for the end of the run; its notifications, taken out, so that the next run starts afresh.
  std::vector<std::string> AwaitEnd() {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Ended.wait(lock, [this] { return m_bEnded; });
    m_bEnded = false;
    std::vector<std::string> seen = std::move(m_Events);
    m_Events.clear();
    return seen;
  }

 private:
  int Add(const std::string& event) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Events.push_back(event);
    return 1;
  }
  std::mutex m_Lock;
  std::condition_variable m_Ended;
  bool m_bEnded = false;
  std::vector<std::string> m_Events;
};
