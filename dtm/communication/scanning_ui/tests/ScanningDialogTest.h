#pragma once
// A scanner with scripted results for the dialog tests: a manager over the recording target with one
// scripted method, which finds the devices the test lists, can hold a scan until it is stopped, and
// carries out node id and transfer rate changes as the test scripts them.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dtm/core/scanning/NetworkScanningManager.h"
#include "dtm/core/scanning/ScanningDevice.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"
#include "platform/uitest/harness.h"
#include "testing/scanning_fakes/RecordingTarget.h"

namespace scanning_ui_test {

inline constexpr const char16_t* kMethodName = u"Scripted";

class CScriptedMethod : public CScanningMethod {
 public:
  CScriptedMethod() { m_sName = kMethodName; }
  // The devices a scan finds, in this order.
  std::vector<std::unique_ptr<CNetworkScanningDevice>> found;
  // Set: the scan waits until it is stopped.
  std::atomic<bool> holdUntilStopped{false};
  std::atomic<bool> entered{false};
  // Node id changes fail for these former node ids.
  std::set<int> failingNodeIds;
  std::vector<int> rateChanges;

  bool IsEnabled() override { return true; }
  std::uint32_t GetStepCount() override { return 1; }
  bool Scan(const std::atomic<BOOL>& running, bool& foundAny, bool& stop) override {
    foundAny = false;
    stop = true;
    for (const auto& device : found) foundAny = m_pScanner->AddDevice(*device) || foundAny;
    entered = true;
    while (holdUntilStopped && running.load() != FALSE) std::this_thread::yield();
    m_pScanner->CountDoneStep();
    return running.load() != FALSE;
  }
  bool CanChangeNodeId(CNetworkScanningDevice*) override { return true; }
  bool ChangeNodeId(CNetworkScanningDevice* device, std::uint8_t, bool) override {
    return failingNodeIds.count(static_cast<CNetworkScanningCANopenDevice*>(device)->GetNodeId()) == 0;
  }
  bool CanChangeTransferRate() override { return true; }
  bool ChangeTransferRate(CNetworkScanningDevice*, std::int32_t rate, bool&) override {
    rateChanges.push_back(rate);
    return true;
  }
};

class CTestScanningManager : public CNetworkScanningManagerBase {
 public:
  // One device at most, as the communication DTMs' managers.
  CTestScanningManager() { InitNumberOfDevices(1); }
  CScriptedMethod* method = nullptr;
  bool RegisterScanningMethods() override {
    auto owned = std::make_unique<CScriptedMethod>();
    method = owned.get();
    return AddScanningMethod(std::move(owned));
  }
  bool RegisterTransferRateDetections() override {
    return AddTransferRateDetection(std::make_unique<CStandardTransferRateDetection>());
  }
  bool RegisterSettings() override { return true; }
};

// A CANopen device found by the scripted method: key from `keyNodeId`, then the node id it reports.
inline std::unique_ptr<CNetworkScanningCANopenDevice> CanOpenDevice(int keyNodeId, int nodeId, std::uint32_t serial,
                                                                    std::int32_t rate = 1000000) {
  auto device = std::make_unique<CNetworkScanningCANopenDevice>();
  CScanIdentificationValues values;
  values.m_ulSerialNumber = serial;
  values.m_lTransferRate = rate;
  device->SetScanResult(values, kMethodName, static_cast<std::uint32_t>(keyNodeId));
  device->SetNodeId(static_cast<std::uint8_t>(nodeId));
  CCommSetting setting;
  setting.Set(u"KORVEL SERIAL V2", u"USB", u"USB0", rate, 500);
  device->SetCommSetting(setting);
  return device;
}

// A picture of the window for review, written to KORVEL_UI_REVIEW_DIR when it names a folder.
inline void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  std::filesystem::create_directories(dir);
  korvel::uitest::GrabToPng(window, std::string(dir) + "/scanning_ui_" + name + ".png");
}

}  // namespace scanning_ui_test
