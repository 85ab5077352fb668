#pragma once
// A scanning callback that lets a benchmark await the end of each scan it starts.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "dtm/core/scanning/ScanningTarget.h"

namespace korvel::bench {

class ScanFinished : public CScanningCallback {
 public:
  bool OnScanningStarted() override { return true; }
  bool OnScanningFinished() override {
    std::lock_guard<std::mutex> lock(lock_);
    done_ = true;
    signal_.notify_all();
    return true;
  }
  bool OnShowRunning() override { return true; }
  bool OnHideRunning() override { return true; }
  bool OnDeviceAdded(std::int32_t) override { return true; }
  bool OnDeviceChanged(std::int32_t) override { return true; }
  bool OnSettingChanged() override { return true; }
  bool OnStatusText(std::int32_t) override { return true; }
  bool OnProgress(std::int32_t) override { return true; }
  // Returns once the scan has finished, and is ready for the next.
  void Await() {
    std::unique_lock<std::mutex> lock(lock_);
    signal_.wait(lock, [this] { return done_; });
    done_ = false;
  }

 private:
  std::mutex lock_;
  std::condition_variable signal_;
  bool done_ = false;
};

}  // namespace korvel::bench
