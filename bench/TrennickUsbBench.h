#pragma once
// What the benchmarks over Trennick's USB channel share: the channel of a Trennick device type opened on
// "KORVEL SERIAL V2"/"USB"/"USB0", the fake FTDI device in peer mode with the simulator's core behind it; and
// the process set-up (a private registry, where the USB device lists are kept, and the fake FTDI provider
// found first). The program defines FAKE_FTDI_DIR.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dtm/trennick/module/CommunicationModel.h"
#include "dtm/trennick/module/TrennickImpl.h"
#include "testing/comm_dtm_support/UsbTestSupport.h"

namespace korvel::bench {

struct TrennickUsbChannel {
  TrennickUsbChannel() {
    ready = ftdi.Ready() && controller.Opened();
    if (!ready) return;
    ftdi.Reset();
    ftdi.AddDevice(trennick_test::kControllerFtdiId, "KV1");
    ftdi.SetPeer(&controller);
    korvel::trennick::FillUsbDeviceType(document);
    deviceType = std::make_unique<korvel::trennick::CTrennickDeviceTypeImpl>();
    deviceType->SetDeviceType(&document);
    deviceType->CreateCommunication();
    channel = deviceType->GetUsbChannel();
    ready = channel != nullptr;
    if (!ready) return;
    handle = channel->OpenProtocolStack(u"KORVEL SERIAL V2", u"USB", u"USB0", nullptr);
    ready = handle != 0;
  }
  ~TrennickUsbChannel() {
    deviceType.reset();
    // Without the fake provider there is no peer to take back (and nothing to call).
    if (ftdi.Ready()) ftdi.SetPeer(nullptr);
  }
  TrennickUsbChannel(const TrennickUsbChannel&) = delete;
  TrennickUsbChannel& operator=(const TrennickUsbChannel&) = delete;

  trennick_test::FakeFtdi ftdi;
  trennick_test::SimulatedController controller;
  CDtmDeviceType document;
  std::unique_ptr<korvel::trennick::CTrennickDeviceTypeImpl> deviceType;
  korvel::trennick::CUsbChannel* channel = nullptr;
  std::uint32_t handle = 0;
  bool ready = false;
};

// A private registry below a new temporary folder and the fake FTDI provider first. The folder (the caller
// removes it at the end), empty when none can be made.
inline std::string UsePrivateRegistryAndFakeFtdi() {
  char pattern[] = "/tmp/korvel-bench-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) return {};
  const std::string registry = std::string(root) + "/registry";
  std::filesystem::create_directories(registry);
  setenv("KORVEL_REGISTRY_DIR", registry.c_str(), 1);
  setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);
  return root;
}

}  // namespace korvel::bench
