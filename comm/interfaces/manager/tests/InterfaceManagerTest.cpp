// The interface manager end to end over the interface kinds, with the fake providers first on the
// driver search path: interfaces and ports listed by name, opened into handles, configured, traced,
// commands run and closed; CAN frames through every fake CAN library at each bit rate it offers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/drivers/core/ZubSocketHndl.h"
#include "comm/drivers/core/ZubUserSettings.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/manager/GatewayNItoNiCanLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/interfaces/manager/UsbDeviceInfoHandling.h"
#include "platform/registry/registry.h"
#include "testing/fake_can/FakeCanControl.h"
#include "testing/fake_ftdi/FakeFtdi.h"
#include "testing/fake_hid/FakeHid.h"
#include "testing/support/PtyPair.h"
#include "testing/support/TempFolder.h"

using korvel::testing::FakeFtdi;

namespace {

using Bytes = std::vector<BYTE>;
using korvel::comm::NameList;

constexpr korvel::comm::OwnerKey kOwner = 0x4242;

CStdStr<WCHAR> Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text)); }

// The VCI V2 library lists the boards the registry names as installed.
void RegisterVci2Board() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\IXXAT\\HW\\0", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const CStdStr<WCHAR> type = u"PC-I 04";
  RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(type.c_str()),
                 static_cast<DWORD>((type.size() + 1) * sizeof(WCHAR)));
  const DWORD enabled = 1;
  RegSetValueExW(key, u"ENABLED", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), sizeof(enabled));
  RegCloseKey(key);
}

// A pseudo-terminal whose slave end is offered as a serial port; the test plays the device on the master.
struct PseudoSerial {
  PseudoSerial() : path(Wide(pty.TerminalPath())), master(pty.Master()) {
    EXPECT_TRUE(pty.Ok());
    CZubRs232Hndl::AddPortName(path);
  }
  ~PseudoSerial() { CZubRs232Hndl::RemovePortName(path); }
  korvel::testing::PtyPair pty{true};  // the terminal side stays open between the manager's opens
  CStdStr<WCHAR> path;
  int master = -1;
};

// The driver search path without the folders that hold a CAN library, while it lives: the CAN cards'
// libraries do not exist for this system.
class DriverPathWithoutCanLibraries {
 public:
  DriverPathWithoutCanLibraries() {
    if (const char* old = std::getenv("KORVEL_DRIVER_PATH")) old_ = old;
    std::istringstream folders(old_);
    std::string folder;
    std::string kept;
    while (std::getline(folders, folder, ':')) {
      bool can = false;
      for (const char* library : {"libnican.so", "libvci11un6.so", "libvcinpl.so", "libvxlapi.so"}) {
        can = can || std::filesystem::exists(std::filesystem::path(folder) / library);
      }
      if (!can) kept += (kept.empty() ? "" : ":") + folder;
    }
    setenv("KORVEL_DRIVER_PATH", kept.c_str(), 1);
  }
  ~DriverPathWithoutCanLibraries() { setenv("KORVEL_DRIVER_PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

class InterfaceManagerTest : public ::testing::Test {
 protected:
  InterfaceManagerTest() {
    RegisterVci2Board();
    CZubUserSettings root;
    auto* usb = static_cast<CUsbDeviceInfoHandling*>(manager.GetDeviceInfoHandling(u"USB"));
    root.DeleteKey(usb->GetKeyPath(), true);
    ftdi.AddDevice(0x04036001, 0x21, "FT21", "controller");
    auto* sockets = static_cast<CNetworkAdapterInfoHandling*>(manager.GetDeviceInfoHandling(u"Socket"));
    sockets->SetAdapterLister([] {
      korvel::comm::CNetworkAdapter adapter;
      adapter.friendlyName = u"ethtest";
      adapter.interfaceIndex = 7;
      adapter.isEthernet = true;
      return std::vector<korvel::comm::CNetworkAdapter>{adapter};
    });
    folder = simulations.Path();
    std::ofstream(folder / "controller.sim") << "simulation\n";
    auto* ipc = static_cast<CIpcInfoHandling*>(manager.GetDeviceInfoHandling(u"IPC"));
    ipc->SetSimulationFolder(Wide(folder.string() + "/"));
  }
  ~InterfaceManagerTest() override { manager.I_CloseAllInterfacePorts(nullptr); }

  CStdStr<WCHAR> FirstPort(const CStdStr<WCHAR>& interfaceName) {
    NameList ports;
    EXPECT_EQ(manager.I_GetPortNameSelection(interfaceName, &ports, nullptr), 1);
    return ports.empty() ? CStdStr<WCHAR>() : ports.front();
  }

  FakeFtdi ftdi;
  // HID access without HID devices.
  korvel::testing::CScopedHidProvider hid{std::make_shared<korvel::testing::CFakeHidProvider>()};
  PseudoSerial serial;
  korvel::testing::TempFolder simulations;  // the simulation files the IPC kind lists
  std::filesystem::path folder;
  CInterfaceManager manager{kOwner};
};

TEST_F(InterfaceManagerTest, EveryKindIsListedWithItsPortsAndBaudRates) {
  ASSERT_EQ(manager.I_AddPortName(u"TwinCAT", u""), 1);
  CErrorInfo error;
  ASSERT_EQ(manager.I_InitAllInterfaces(&error), 1) << std::hex << error.GetErrorCode();
  NameList interfaces;
  ASSERT_EQ(manager.I_GetInterfaceNameSelection(&interfaces, nullptr), 1);
  for (const CStdStr<WCHAR> name : {u"RS232", u"USB", u"ethtest", u"TwinCAT", u"IPC"}) {
    EXPECT_EQ(manager.I_IsInterfaceNameSupported(name), 1) << WideToUtf8(name);
  }
  EXPECT_EQ(manager.I_IsInterfaceNameSupported(u"usb"), 1);  // letter case ignored
  EXPECT_GT(interfaces.size(), 8u);                          // several CAN cards besides the five above

  EXPECT_EQ(FirstPort(u"USB"), CStdStr<WCHAR>(u"USB0"));
  EXPECT_EQ(FirstPort(u"RS232"), serial.path);
  EXPECT_EQ(FirstPort(u"ethtest"), CStdStr<WCHAR>(u"ETH0"));
  EXPECT_EQ(FirstPort(u"TwinCAT"), CStdStr<WCHAR>(u"ETH0"));
  EXPECT_EQ(FirstPort(u"IPC"), CStdStr<WCHAR>(u"IPC0"));

  korvel::comm::BaudrateList rates;
  ASSERT_EQ(manager.I_GetBaudrateSelection(u"USB", u"USB0", &rates, nullptr), 1);
  EXPECT_EQ(rates, (korvel::comm::BaudrateList{1000000}));
  EXPECT_EQ(manager.I_GetBaudrateSelection(u"USB", u"USB9", &rates, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0x10000008u);
  NameList modes;
  EXPECT_EQ(manager.I_GetPortModeSelection(u"RS232", serial.path, &modes, nullptr), 1);
  EXPECT_EQ(modes, (NameList{u"Standard", u"EvenParity"}));
  EXPECT_EQ(manager.I_GetPortNameSelection(u"Nowhere", &modes, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0x10000007u);
  // Unknown names change nothing and are no error.
  EXPECT_EQ(manager.I_SetBaudrateSelection(u"Nowhere", {1}, nullptr), 1);
  EXPECT_EQ(manager.I_InitPortSettings(u"Nowhere", 1, 1, nullptr), 1);
}

// Without their vendor libraries the CAN kinds (first in the walk) and TwinCAT are passed over and every
// other kind is still created; asked for alone, a CAN kind says its library is not loaded. A kind that
// fails with nothing missing still ends the walk.
TEST_F(InterfaceManagerTest, KindsWithoutTheirVendorLibraryDoNotStopInitialisingAll) {
  DriverPathWithoutCanLibraries path;
  CErrorInfo error;
  ASSERT_EQ(manager.I_InitAllInterfaces(&error), 1) << std::hex << error.GetErrorCode();
  EXPECT_EQ(error.GetErrorCode(), 0u);
  NameList interfaces;
  ASSERT_EQ(manager.I_GetInterfaceNameSelection(&interfaces, nullptr), 1);
  EXPECT_EQ(interfaces, (NameList{u"RS232", u"USB", u"ethtest", u"IPC"}));
  EXPECT_EQ(FirstPort(u"IPC"), CStdStr<WCHAR>(u"IPC0"));
  const DWORD handle = manager.I_OpenInterfacePort(u"RS232", serial.path, &error);
  EXPECT_NE(handle, 0u) << std::hex << error.GetErrorCode();
  EXPECT_EQ(manager.I_CloseInterfacePort(handle, nullptr), 1);
  for (const WCHAR* kind : {u"NI", u"IXXAT", u"Vector"}) {
    CErrorInfo kindError;
    EXPECT_EQ(manager.I_InitInterface(kind, &kindError), 0);
    EXPECT_EQ(kindError.GetErrorCode(), 0x10000009u) << WideToUtf8(CStdStr<WCHAR>(kind));
  }

  // No HID access: the USB kind fails, and the kinds after it are not created.
  korvel::testing::CScopedHidProvider noHid(nullptr);
  EXPECT_EQ(manager.I_InitAllInterfaces(nullptr), 0);
  ASSERT_EQ(manager.I_GetInterfaceNameSelection(&interfaces, nullptr), 1);
  EXPECT_EQ(interfaces, (NameList{u"RS232"}));
}

TEST_F(InterfaceManagerTest, ExclusiveInitialisationKeepsOnlyTheKind) {
  ASSERT_EQ(manager.I_InitInterface(u"RS232", nullptr), 1);
  ASSERT_EQ(manager.I_InitInterface(u"USB", nullptr), 1);
  ASSERT_EQ(manager.I_InitInterfaceDriverExclusive(u"USB", u"FTD2xx", nullptr), 1);
  NameList interfaces;
  manager.I_GetInterfaceNameSelection(&interfaces, nullptr);
  EXPECT_EQ(interfaces, (NameList{u"USB"}));
  EXPECT_EQ(manager.I_InitInterface(u"Bogus", nullptr), 0);
}

TEST_F(InterfaceManagerTest, UsbHandleIsOpenedConfiguredTracedUsedAndClosed) {
  ASSERT_EQ(manager.I_InitInterface(u"USB", nullptr), 1);
  CErrorInfo error;
  const DWORD handle = manager.I_OpenInterfacePort(u"USB", u"USB0", &error);
  ASSERT_EQ(handle, 0x10001u) << std::hex << error.GetErrorCode();
  EXPECT_EQ(manager.I_OpenInterfacePort(u"usb", u"USB0", nullptr), handle) << "the open handle again";
  DWORD key = 0;
  EXPECT_EQ(manager.I_GetKeyHandle(u"USB", u"usb0", &key, nullptr), 1);
  EXPECT_EQ(key, handle);

  EXPECT_EQ(manager.I_SetPortSettings(handle, 1000000, 300, false, nullptr), 1);
  DWORD baud = 0;
  DWORD timeout = 0;
  EXPECT_EQ(manager.I_GetPortSettings(handle, &baud, &timeout, nullptr), 1);
  EXPECT_EQ(timeout, 300u);
  EXPECT_EQ(ftdi.GetSetting(8), 300u);

  const korvel::testing::TempFolder traceFolder;
  const std::filesystem::path trace = traceFolder.File("trace.txt");
  ASSERT_EQ(manager.I_StartDataTrace(handle, Wide(trace.string()), nullptr), 1);
  CCommand_I_USB write;
  write.DefineCommand(korvel::comm::kCmdUsbWriteData);
  const Bytes frame{0x90, 0x02, 0xAB};
  write.SetParameterData(0, frame.data(), 3);
  EXPECT_TRUE(manager.ExecuteCommand(&write, handle, 0));
  EXPECT_EQ(write.GetStatus(), korvel::comm::kStatusSuccessful);
  ASSERT_EQ(manager.I_StopDataTrace(handle, nullptr), 1);
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("WriteData Succeeded: ToDo 3, Done 3:90 02 AB"), std::string::npos) << text;

  CStdStr<WCHAR> info;
  EXPECT_TRUE(manager.GetCommands(handle, 1, &info));
  EXPECT_NE(info.find(u"USB ReadData"), CStdStr<WCHAR>::npos);
  CStdStr<WCHAR> name;
  EXPECT_EQ(manager.I_GetPortName(handle, &name, nullptr), 1);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"USB0"));
  CStdStr<WCHAR> driver;
  CStdStr<WCHAR> option;
  EXPECT_EQ(manager.I_GetDriverInfo(handle, &driver, &option, nullptr), 1);
  EXPECT_EQ(driver, CStdStr<WCHAR>(u"FTD2xx"));

  CCommandRoot foreign;
  foreign.SetCommand(u"x", korvel::comm::kLayerProtocolStack, 1);
  EXPECT_FALSE(manager.ExecuteCommand(&foreign, handle, 0));

  EXPECT_EQ(manager.I_CloseInterfacePort(handle, nullptr), 1);
  EXPECT_EQ(manager.I_AreAllInterfacePortsClosed(), 1);
  EXPECT_EQ(manager.I_CloseInterfacePort(handle, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0x10000003u);
  EXPECT_EQ(manager.I_GetPortSettings(handle, &baud, &timeout, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0x10000003u);
}

TEST_F(InterfaceManagerTest, SecondPortOfAnOpenInterfaceAndHandleReuse) {
  PseudoSerial second;
  ASSERT_EQ(manager.I_InitInterface(u"RS232", nullptr), 1);
  const DWORD first = manager.I_OpenInterfacePort(u"RS232", serial.path, nullptr);
  const DWORD other = manager.I_OpenInterfacePort(u"RS232", second.path, nullptr);
  ASSERT_EQ(first, 0x10001u);
  ASSERT_EQ(other, 0x10002u);
  ASSERT_EQ(manager.I_CloseInterfacePort(first, nullptr), 1);
  DWORD key = 0;
  EXPECT_EQ(manager.I_GetKeyHandle(u"RS232", second.path, &key, nullptr), 1);
  EXPECT_EQ(key, other);
  CErrorInfo error;
  EXPECT_EQ(manager.I_GetKeyHandle(u"RS232", serial.path, &key, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0x10000008u);
  // The freed position is handed out again.
  EXPECT_EQ(manager.I_OpenInterfacePort(u"RS232", serial.path, nullptr), first);

  // A manager of the same owner key sees the same handles.
  CInterfaceManager sibling(kOwner);
  CStdStr<WCHAR> name;
  EXPECT_EQ(sibling.I_GetPortName(other, &name, nullptr), 1);
  EXPECT_EQ(name, second.path);
  CInterfaceManager stranger(kOwner + 1);
  EXPECT_EQ(stranger.I_GetPortName(other, &name, &error), 0);

  // Bytes through the serial port, answered by the test on the pseudo-terminal's master.
  CCommand_I_RS232 write;
  write.DefineCommand(korvel::comm::kCmdRs232WriteData);
  const Bytes request{0x90, 0x02, 0x10};
  write.SetParameterData(0, request.data(), 3);
  ASSERT_TRUE(manager.ExecuteCommand(&write, other, 0));
  Bytes got(3);
  ASSERT_EQ(read(second.master, got.data(), 3), 3);
  EXPECT_EQ(got, request);
  EXPECT_EQ(manager.I_CloseAllInterfacePorts(nullptr), 1);
  EXPECT_EQ(manager.I_AreAllInterfacePortsClosed(), 1);
}

// Commands keep running on a handle while another thread closes all handles. A command thread may have
// found the handle a moment before it went and be waiting for it: it must get a clean "invalid handle"
// failure, never touch what the close has freed (the sanitizer build checks that). Many rounds, since
// the threads meet at a different point in every one.
// The three threads live through all rounds and wait for each round's handle (starting threads anew in
// every round made most of the test's time on a busy machine); they step aside after each call, so that
// the close gets its turn when they share a processor with it.
TEST_F(InterfaceManagerTest, ClosingAllHandlesWhileCommandsRunFailsThemCleanly) {
  ASSERT_EQ(manager.I_InitInterface(u"RS232", nullptr), 1);
  std::atomic<DWORD> handle{0};
  std::atomic<int> published{-1};  // the round whose handle is open, or kStop
  constexpr int kStop = 1 << 30;
  std::atomic<int> running{0};
  std::atomic<bool> closed{false};
  std::atomic<int> finished{0};
  // Waits for the next round; false once the test stops.
  auto nextRound = [&](int* round) {
    ++*round;
    while (published < *round) std::this_thread::yield();
    return published != kStop;
  };
  // Runs until the handle fails; once the close is done, the next call must fail.
  auto settings = [&](std::uint32_t* code) {
    for (int round = -1; nextRound(&round);) {
      ++running;
      for (;;) {
        const bool afterClose = closed;
        CErrorInfo error;
        DWORD baud = 0;
        DWORD timeout = 0;
        if (manager.I_GetPortSettings(handle, &baud, &timeout, &error) == 0 || afterClose) {
          *code = error.GetErrorCode();
          break;
        }
        std::this_thread::yield();
      }
      ++finished;
    }
  };
  auto commands = [&](bool* failedAfterClose) {
    CCommand_I_RS232 read;
    read.DefineCommand(korvel::comm::kCmdRs232ReadData);
    const DWORD nothing = 0;  // a read of no bytes: fails at once, after taking the handle
    read.SetParameterData(0, &nothing, sizeof(nothing));
    for (int round = -1; nextRound(&round);) {
      ++running;
      while (!closed) {
        manager.ExecuteCommand(&read, handle, 0);
        std::this_thread::yield();
      }
      *failedAfterClose = !manager.ExecuteCommand(&read, handle, 0);
      ++finished;
    }
  };
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  bool commandFailed = false;
  std::thread a(settings, &first);
  std::thread b(settings, &second);
  std::thread c(commands, &commandFailed);
  struct Stop {
    ~Stop() {
      published = kStop;
      for (std::thread* thread : threads) thread->join();
    }
    std::atomic<int>& published;
    std::vector<std::thread*> threads;
  } stop{published, {&a, &b, &c}};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    handle = manager.I_OpenInterfacePort(u"RS232", serial.path, nullptr);
    ASSERT_EQ(handle, 0x10001u) << "the positions start afresh after a close of all";
    first = second = 0;
    commandFailed = false;
    running = 0;
    closed = false;
    finished = 0;
    published = round;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running < 3 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(manager.I_CloseAllInterfacePorts(nullptr), 1);
    closed = true;
    while (finished < 3) std::this_thread::yield();
    EXPECT_EQ(first, 0x10000003u);
    EXPECT_EQ(second, 0x10000003u);
    EXPECT_TRUE(commandFailed);
    if (HasFailure()) break;
  }
}

// The abort, the command listing, the journal calls and the key-handle search reach a handle's copies
// without waiting for the handle (a running command may hold it). Closes on another thread, through
// another manager of the key, must never free the copies while one of these uses them (the sanitizer
// build checks that); each round closes while the other thread is at work.
// Each round closes a few calls later into the other thread's next round than the round before, so the
// close meets every one of the calls; the calling thread steps aside after each call, so that this holds
// as well when both threads share one processor. Once it has met a close it waits for the close to be
// through: its calls take the map lock again and again, and a lock is not handed over to a waiter, so
// calls left running kept the close out for hundreds of rounds on a busy machine.
TEST_F(InterfaceManagerTest, ShortCallsOnAHandleNeverUseCopiesItsCloseFreed) {
  ASSERT_EQ(manager.I_InitInterface(u"RS232", nullptr), 1);
  constexpr DWORD kHandle = 0x10001;
  std::atomic<bool> done{false};
  std::atomic<bool> closing{false};
  std::atomic<unsigned> rounds{0};
  std::atomic<unsigned> calls{0};
  std::atomic<unsigned> listed{0};
  constexpr unsigned kCallsPerRound = 6;
  std::thread user([&] {
    CInterfaceManager sibling(kOwner);
    const std::function<void()> round[kCallsPerRound] = {
        [&] { sibling.AbortCommands(kHandle, true); },
        [&] { sibling.AbortCommands(kHandle, false); },
        [&] {
          CStdStr<WCHAR> info;
          if (sibling.GetCommands(kHandle, 1, &info)) {
            EXPECT_NE(info.find(u"RS232 WriteData"), CStdStr<WCHAR>::npos);
            ++listed;
          }
        },
        [&] { sibling.InitJournalManager(kHandle, nullptr); },
        [&] { sibling.ResetJournalManager(kHandle); },
        [&] {
          DWORD key = 0;
          sibling.I_GetKeyHandle(u"RS232", serial.path, &key, nullptr);
        },
    };
    while (!done) {
      const bool meetsClose = closing;
      for (const auto& call : round) {
        call();
        ++calls;
        std::this_thread::yield();
      }
      ++rounds;
      if (meetsClose) {
        while (closing) std::this_thread::yield();
      }
    }
  });
  for (int round = 0; round < 1000 && !HasFailure(); ++round) {
    const DWORD handle = manager.I_OpenInterfacePort(u"RS232", serial.path, nullptr);
    EXPECT_EQ(handle, kHandle);
    const unsigned before = rounds;
    while (rounds < before + 2) std::this_thread::yield();  // one whole round of calls on the open handle
    const unsigned into = calls + static_cast<unsigned>(round) % kCallsPerRound;
    while (calls < into) std::this_thread::yield();
    closing = true;
    EXPECT_EQ(manager.I_CloseInterfacePort(handle, nullptr), 1);
    closing = false;
  }
  done = true;
  user.join();
  EXPECT_GT(listed, 0u);
  CStdStr<WCHAR> info;
  EXPECT_FALSE(manager.GetCommands(kHandle, 1, &info));
  EXPECT_FALSE(manager.AbortCommands(kHandle, true));
  EXPECT_FALSE(manager.InitJournalManager(kHandle, nullptr));
  EXPECT_FALSE(manager.ResetJournalManager(kHandle));
}

// The same calls never wait for a handle that a running command holds: the abort is what ends such a
// command. Here another thread holds the handle as a command does until the calls are through (or it
// gives up after 30 s, which fails the test instead of hanging it).
TEST_F(InterfaceManagerTest, ShortCallsOnAHandleDoNotWaitForItsCommand) {
  ASSERT_EQ(manager.I_InitInterface(u"RS232", nullptr), 1);
  const DWORD handle = manager.I_OpenInterfacePort(u"RS232", serial.path, nullptr);
  ASSERT_NE(handle, 0u);
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool done = false;
  bool gaveUp = false;
  std::thread command([&] {
    const auto registration = manager.GetHandleMap()->Find(handle);
    registration->Lock();
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    changed.notify_all();
    gaveUp = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
    registration->Unlock();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return held; });
  }
  CStdStr<WCHAR> info;
  EXPECT_TRUE(manager.GetCommands(handle, 1, &info));
  manager.AbortCommands(handle, true);
  manager.AbortCommands(handle, false);
  EXPECT_TRUE(manager.InitJournalManager(handle, nullptr));
  EXPECT_TRUE(manager.ResetJournalManager(handle));
  DWORD key = 0;
  EXPECT_EQ(manager.I_GetKeyHandle(u"RS232", serial.path, &key, nullptr), 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  changed.notify_all();
  command.join();
  EXPECT_FALSE(gaveUp);
}

// The journal reaches the master interfaces while another thread makes them anew (initialising all
// kinds deletes the interfaces first): the walk runs under the manager lock, so it never meets a deleted
// interface (the sanitizer build would see one).
TEST_F(InterfaceManagerTest, JournalReachesTheInterfacesWhileAnotherThreadMakesThemAnew) {
  ASSERT_EQ(manager.I_InitAllInterfaces(nullptr), 1);
  std::atomic<bool> done{false};
  std::thread initialiser([&] {
    for (int round = 0; round < 40; ++round) manager.I_InitAllInterfaces(nullptr);
    done = true;
  });
  int walks = 0;
  while (!done) {
    manager.InitJournalManager(nullptr);
    manager.ResetJournalManager();
    ++walks;
  }
  initialiser.join();
  EXPECT_GT(walks, 0);
  NameList names;
  EXPECT_EQ(manager.I_GetInterfaceNameSelection(&names, nullptr), 1);
  EXPECT_FALSE(names.empty());
}

TEST_F(InterfaceManagerTest, LayerParametersAndModesOfAHandle) {
  ASSERT_EQ(manager.I_InitInterface(u"RS232", nullptr), 1);
  const DWORD handle = manager.I_OpenInterfacePort(u"RS232", serial.path, nullptr);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(manager.I_SetInterfaceMode(handle, 3, nullptr), 1);
  WORD mode = 0;
  EXPECT_EQ(manager.I_GetInterfaceMode(handle, &mode, nullptr), 1);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(manager.I_GetPortMode(handle, &mode, nullptr), 1);
  EXPECT_EQ(mode, 0);
  CErrorInfo error;
  CStdStr<WCHAR> text;
  EXPECT_FALSE(manager.GetParameterText(0, handle, u"NoSuchSetting", &text, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x1000000Cu);
  EXPECT_FALSE(manager.GetParameterText(2, handle, u"NoSuchSetting", &text, nullptr));
  CLayerManagerBase* layer = nullptr;
  std::uint32_t same = 0;
  EXPECT_TRUE(manager.GetLayerManager(handle, 1, &layer, &same));
  EXPECT_EQ(layer, &manager);
  EXPECT_EQ(same, handle);
  EXPECT_FALSE(manager.GetLayerManager(handle, 2, &layer, &same));
  CStdStr<WCHAR> info = u"unchanged";
  EXPECT_TRUE(manager.GetCommands(handle, 2, &info));
  EXPECT_EQ(info, CStdStr<WCHAR>(u"unchanged"));
  // The serial interface has no gateway of its own whose lock mode could be set.
  EXPECT_FALSE(manager.AbortCommands(handle, true));
  EXPECT_FALSE(manager.AbortCommands(0x1FFFF, true));
}

TEST_F(InterfaceManagerTest, PlugInRescanReopensNothingButListsTheNewDevice) {
  ASSERT_EQ(manager.I_InitInterface(u"USB", nullptr), 1);
  const DWORD handle = manager.I_OpenInterfacePort(u"USB", u"USB0", nullptr);
  ASSERT_NE(handle, 0u);
  ftdi.AddDevice(0x04036001, 0x22, "FT22", "second");
  EXPECT_EQ(manager.I_RescanInterface(u"usb", nullptr), 1) << "a kind name matches exactly only";
  EXPECT_EQ(FirstPort(u"USB"), CStdStr<WCHAR>(u"USB0"));
  NameList ports;
  manager.I_GetPortNameSelection(u"USB", &ports, nullptr);
  EXPECT_EQ(ports.size(), 1u);
  EXPECT_EQ(manager.I_RescanInterface(u"USB", nullptr), 1);
  manager.I_GetPortNameSelection(u"USB", &ports, nullptr);
  EXPECT_EQ(ports, (NameList{u"USB0", u"USB1"}));
  CStdStr<WCHAR> name;
  EXPECT_EQ(manager.I_GetPortName(handle, &name, nullptr), 1);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"USB0"));
}

// A HID provider that runs one step of a test the next time a handle lists the devices.
class HookedHidProvider : public korvel::testing::CFakeHidProvider {
 public:
  bool Enumerate(std::vector<korvel::comm::HidDeviceEntry>& devices) override {
    if (auto hook = std::exchange(onEnumerate, nullptr)) hook();
    return CFakeHidProvider::Enumerate(devices);
  }
  std::function<void()> onEnumerate;
};

// A rescan reopens the open HID port whose device is still there, looking it up among the copies of
// the open handles. Another manager of the key closes a handle listed before it while the rescan is
// under way (here: while the rescan lists the HID devices): the rescan must not touch what that close
// let go of (the sanitizer build checks that), and the handle it reopens keeps working.
TEST_F(InterfaceManagerTest, RescanOutlivesAHandleClosedMeanwhileThroughAnotherManager) {
  auto provider = std::make_shared<HookedHidProvider>();
  korvel::testing::CScopedHidProvider scope(provider);
  const auto device = provider->AddDevice(u"/SYS/DEVICES/USB1/1-4#VID_2F4A&PID_1C01", 0x2F4A, 0x1C01);
  ASSERT_EQ(manager.I_InitInterface(u"USB", nullptr), 1);
  NameList ports;
  manager.I_GetPortNameSelection(u"USB", &ports, nullptr);
  ASSERT_EQ(ports, (NameList{u"USB0", u"USB1"})) << "the FTDI controller, then the HID one";
  const DWORD ftdiHandle = manager.I_OpenInterfacePort(u"USB", u"USB0", nullptr);
  const DWORD hidHandle = manager.I_OpenInterfacePort(u"USB", u"USB1", nullptr);
  ASSERT_EQ(ftdiHandle, 0x10001u);
  ASSERT_EQ(hidHandle, 0x10002u);

  CInterfaceManager sibling(kOwner);
  int closed = -1;
  provider->onEnumerate = [&] { closed = sibling.I_CloseInterfacePort(ftdiHandle, nullptr); };
  EXPECT_EQ(manager.I_RescanInterface(u"USB", nullptr), 1);
  EXPECT_EQ(closed, 1);

  CErrorInfo error;
  CStdStr<WCHAR> name;
  EXPECT_EQ(manager.I_GetPortName(ftdiHandle, &name, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0x10000003u);
  EXPECT_EQ(sibling.I_GetPortName(hidHandle, &name, nullptr), 1);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"USB1"));
  EXPECT_TRUE(device->IsOpen());
  CCommand_I_USB write;
  write.DefineCommand(korvel::comm::kCmdUsbWriteData);
  const Bytes frame{0x90, 0x02, 0xAB};
  write.SetParameterData(0, frame.data(), 3);
  EXPECT_TRUE(manager.ExecuteCommand(&write, hidHandle, 0));
  EXPECT_EQ(write.GetStatus(), korvel::comm::kStatusSuccessful);
  EXPECT_EQ(device->Written().size(), 1u);
}

TEST_F(InterfaceManagerTest, DeviceUpdateForgetsTheRecordsAndNumbersTheDevicesAfresh) {
  // An earlier run knew two more devices: the attached one (location 0x21) is USB2.
  auto* usb = static_cast<CUsbDeviceInfoHandling*>(manager.GetDeviceInfoHandling(u"USB"));
  korvel::comm::UsbRecordList earlier;
  for (const DWORD location : {0x31u, 0x41u, 0x21u}) {
    auto record = std::make_unique<CFtd2xxDeviceInfo>();
    record->SetFtdiIdentity(location, u"", 0);
    earlier.push_back(std::move(record));
  }
  usb->UpdateDeviceInfos(earlier);
  ASSERT_EQ(manager.I_InitInterface(u"USB", nullptr), 1);
  NameList ports;
  manager.I_GetPortNameSelection(u"USB", &ports, nullptr);
  EXPECT_EQ(ports, (NameList{u"USB0", u"USB1", u"USB2"}));

  ASSERT_EQ(manager.I_UpdateDeviceInfo(u"USB", nullptr), 1);
  manager.I_GetPortNameSelection(u"USB", &ports, nullptr);
  EXPECT_EQ(ports, (NameList{u"USB0"}));
  CErrorInfo error;
  EXPECT_EQ(manager.I_UpdateDeviceInfo(u"Nowhere", &error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0x10000007u);
}

TEST(InterfaceManagerInstanceTest, NewInstanceSharesTheMapOfOwnerKeyZero) {
  CInterfaceManager first;
  std::unique_ptr<CInterfaceManagerBase> second(first.NewInstance());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(static_cast<CInterfaceManager*>(second.get())->GetHandleMap(), first.GetHandleMap());
  EXPECT_EQ(second->GetOwnerKey(), 0u);
}

// ---------------------------------------------------------------------------------------------------------
// CAN

struct CanKind {
  const char* kind;
  const char* library;
  const char* interfacePrefix;  // the interface to use starts with it (or, with `other`, does not)
  bool other = false;
};

class CanThroughManagerTest : public ::testing::TestWithParam<CanKind> {
 protected:
  CInterfaceManager manager{kOwner};
};

// An expedited SDO upload of 0x1000:00 from the fake node behind the bus.
bool SdoRoundTrip(CInterfaceManager& manager, DWORD handle) {
  CCommand_I_CAN transmit;
  transmit.DefineCommand(korvel::comm::kCmdCanTransmit);
  const DWORD request = korvel::testing::kSdoRequestBase + korvel::testing::kFakeNodeId;
  const BYTE rtr = 0;
  const BYTE dlc = 8;
  const Bytes data{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
  transmit.SetParameterData(0, &request, 4);
  transmit.SetParameterData(1, &rtr, 1);
  transmit.SetParameterData(2, &dlc, 1);
  transmit.SetParameterData(3, data.data(), 8);
  if (!manager.ExecuteCommand(&transmit, handle, 0)) return false;
  CCommand_I_CAN receive;
  receive.DefineCommand(korvel::comm::kCmdCanReceiveFiltered);
  const DWORD response = korvel::testing::kSdoResponseBase + korvel::testing::kFakeNodeId;
  receive.SetParameterData(0, &response, 4);
  receive.SetParameterData(1, &rtr, 1);
  receive.SetContextValue(1000);
  if (!manager.ExecuteCommand(&receive, handle, 0)) return false;
  Bytes answer(8);
  receive.GetParameterInfo()->GetReturnParameterData(3, answer.data(), 8);
  DWORD id = 0;
  receive.GetParameterInfo()->GetReturnParameterData(0, &id, 4);
  return id == response && answer[0] == 0x43 && answer[1] == 0x00 && answer[2] == 0x10 && answer[4] == 0x92;
}

TEST_P(CanThroughManagerTest, FramesTravelAtEveryOfferedBitRate) {
  RegisterVci2Board();
  korvel::testing::CFakeCanControl fake(GetParam().library);
  ASSERT_TRUE(fake.IsValid()) << fake.GetErrorText();
  fake.SetObject(0x1000, 0, {0x92, 0x01, 0x02, 0x00});
  ASSERT_EQ(manager.I_InitInterface(Wide(GetParam().kind), nullptr), 1);
  NameList interfaces;
  manager.I_GetInterfaceNameSelection(&interfaces, nullptr);
  const CStdStr<WCHAR> prefix = Wide(GetParam().interfacePrefix);
  const auto chosen = std::find_if(interfaces.begin(), interfaces.end(), [&](const auto& name) {
    const bool prefixed = name.rfind(prefix, 0) == 0;
    return GetParam().other ? !prefixed && name.rfind(u"IXXAT", 0) == 0 : prefixed;
  });
  ASSERT_NE(chosen, interfaces.end()) << WideToUtf8(interfaces.empty() ? CStdStr<WCHAR>() : interfaces.back());
  const CStdStr<WCHAR> iface = *chosen;
  NameList ports;
  ASSERT_EQ(manager.I_GetPortNameSelection(iface, &ports, nullptr), 1);
  ASSERT_FALSE(ports.empty());
  korvel::comm::BaudrateList rates;
  ASSERT_EQ(manager.I_GetBaudrateSelection(iface, ports.front(), &rates, nullptr), 1);
  ASSERT_FALSE(rates.empty());
  CErrorInfo error;
  const DWORD handle = manager.I_OpenInterfacePort(iface, ports.front(), &error);
  ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
  for (const DWORD rate : rates) {
    ASSERT_EQ(manager.I_SetPortSettings(handle, rate, 200, false, &error), 1)
        << rate << std::hex << " " << error.GetErrorCode();
    EXPECT_EQ(fake.ChannelBitRate(), rate);
    EXPECT_TRUE(SdoRoundTrip(manager, handle)) << rate;
  }
  // Nothing answers: the receive ends at its time-out as a failed command.
  CCommand_I_CAN receive;
  receive.DefineCommand(korvel::comm::kCmdCanReceive);
  receive.SetContextValue(30);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(manager.ExecuteCommand(&receive, handle, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(receive.GetStatus(), korvel::comm::kStatusFailed);
  EXPECT_EQ(manager.I_ResetPort(handle, nullptr), 1);
  EXPECT_EQ(manager.I_CloseInterfacePort(handle, &error), 1) << std::hex << error.GetErrorCode();
}

INSTANTIATE_TEST_SUITE_P(Vendors, CanThroughManagerTest,
                         ::testing::Values(CanKind{"NI", "NiCan.dll", "NI_"},
                                           CanKind{"IXXAT", "Vci11un6.dll", "IXXAT_PC-I"},
                                           CanKind{"IXXAT", "vcinpl.dll", "IXXAT_PC-I", true},
                                           CanKind{"Vector", "vxlapi.dll", "Vector_"}),
                         [](const auto& info) {
                           std::string name = info.param.library;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
