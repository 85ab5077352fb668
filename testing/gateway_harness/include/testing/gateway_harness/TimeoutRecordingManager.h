#pragma once
// A device command set manager that notes every protocol time-out a gateway sets on it, for the tests
// of the waits and of store and restore, which raise the time-out for a while and put it back.
#include <atomic>
#include <mutex>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"

namespace korvel::testing {

class TimeoutRecordingManager : public CDeviceCommandSetManager {
 public:
  bool DCS_SetProtocolStackSettings(DWORD handle, DWORD baudRate, DWORD timeout, bool changedOnly,
                                    CErrorInfo* error) override {
    current = timeout;
    {
      std::lock_guard<std::mutex> guard(lock);
      timeouts.push_back(timeout);
    }
    return CDeviceCommandSetManager::DCS_SetProtocolStackSettings(handle, baudRate, timeout, changedOnly, error);
  }
  std::vector<DWORD> Timeouts() {
    std::lock_guard<std::mutex> guard(lock);
    return timeouts;
  }

  std::atomic<DWORD> current{0};  // the last time-out set
  std::mutex lock;
  std::vector<DWORD> timeouts;  // every time-out set, in order (under `lock`)
};

}  // namespace korvel::testing
