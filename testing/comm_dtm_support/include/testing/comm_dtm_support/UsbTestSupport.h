#pragma once
// What the tests of Trennick and of the frame over it share in one process: the simulator's core serving the
// test controller behind the fake FTDI device (its peer), and the fake provider's controls resolved from the
// library the interface layer loads (the tests put the fake's folder first on KORVEL_DRIVER_PATH).
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "testing/comm_dtm_support/V2TestCommands.h"

#include "platform/drivers/driver_library.h"
#include "simulator/core/SimulatedDevice.h"
#include "testing/fake_ftdi/FakeFtdiControl.h"
#include "testing/simulator_core_peer/ControllerFixture.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace trennick_test {

// The maker's FTDI controller (the built-in device "FTD2xx VID_0403&PID_D6F8").
inline constexpr DWORD kControllerFtdiId = 0x0403D6F8;

// The simulator's core behind the fake FTDI device: every write goes to its byte feed.
class SimulatedController {
 public:
  SimulatedController() {
    device_.SetJobPause(std::chrono::milliseconds(0));
    opened_ = device_.Open(korvel::testing::ControllerDictionary(), korvel::testing::kFixtureVersions, nullptr);
  }
  bool Opened() const { return opened_; }
  // The number of writes the controller has answered.
  std::size_t Requests() {
    std::lock_guard<std::mutex> lock(lock_);
    return requests_;
  }
  static DWORD Answer(void* context, const BYTE* request, DWORD length, BYTE* answer, DWORD capacity) {
    auto* self = static_cast<SimulatedController*>(context);
    std::lock_guard<std::mutex> lock(self->lock_);
    ++self->requests_;
    const korvel::testing::SimBytes reply = self->feed_.Feed(korvel::testing::SimBytes(request, request + length));
    const DWORD count = std::min<DWORD>(static_cast<DWORD>(reply.size()), capacity);
    std::copy(reply.begin(), reply.begin() + count, answer);
    return count;
  }

 private:
  std::mutex lock_;
  korvel::simulator::CSimulatedDevice device_;
  korvel::testing::SimulatorByteFeed feed_{device_};
  bool opened_ = false;
  std::size_t requests_ = 0;
};

// The fake provider's controls, resolved from the library the interface layer loads.
class FakeFtdi {
 public:
  FakeFtdi() {
    loaded_ = library_.Load("ftd2xx.dll");
    reset_ = library_.Resolve<FakeFtdi_Reset_Fn>("FakeFtdi_Reset");
    addDevice_ = library_.Resolve<FakeFtdi_AddDevice_Fn>("FakeFtdi_AddDevice");
    setPeer_ = library_.Resolve<FakeFtdi_SetPeer_Fn>("FakeFtdi_SetPeer");
    takeTx_ = library_.Resolve<FakeFtdi_TakeTx_Fn>("FakeFtdi_TakeTx");
    failFunction_ = library_.Resolve<FakeFtdi_FailFunction_Fn>("FakeFtdi_FailFunction");
    callsOf_ = library_.Resolve<FakeFtdi_CallsOf_Fn>("FakeFtdi_CallsOf");
  }
  ~FakeFtdi() {
    if (Ready()) reset_();
  }
  bool Ready() const { return loaded_ && reset_ && addDevice_ && setPeer_ && takeTx_ && failFunction_ && callsOf_; }
  // How often the named driver function was called since the last reset.
  int CallsOf(const char* name) { return callsOf_(name); }
  // Every call of the named driver function fails from now on (null: none).
  void FailFunction(const char* name) { failFunction_(name); }
  void Reset() {
    reset_();
    devices_ = 0;
  }
  void AddDevice(DWORD id, const char* serial) { addDevice_(id, 0x21 + devices_++, serial, "controller"); }
  void SetPeer(SimulatedController* peer) { setPeer_(peer ? &SimulatedController::Answer : nullptr, peer); }
  DWORD SentCount() {
    BYTE buffer[4096];
    DWORD total = 0;
    for (DWORD taken; (taken = takeTx_(buffer, sizeof buffer)) > 0;) total += taken;
    return total;
  }

 private:
  korvel::drivers::CDriverLibrary library_;
  bool loaded_ = false;
  FakeFtdi_Reset_Fn* reset_ = nullptr;
  FakeFtdi_AddDevice_Fn* addDevice_ = nullptr;
  FakeFtdi_SetPeer_Fn* setPeer_ = nullptr;
  FakeFtdi_TakeTx_Fn* takeTx_ = nullptr;
  FakeFtdi_FailFunction_Fn* failFunction_ = nullptr;
  FakeFtdi_CallsOf_Fn* callsOf_ = nullptr;
  DWORD devices_ = 0;
};

}  // namespace trennick_test
