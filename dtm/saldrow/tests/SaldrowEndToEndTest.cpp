// Saldrow end to end: the named-pipe driver starts the real VantraSimulator (from build/lib/Simulator) on
// the test's copies of the shipped simulation file, found through KORVEL_SIMULATION_DIR; a device DTM's
// commands reach it through the channel's private communication, a scan through the channel finds the
// controller of each file, and closing and releasing leave no simulator and no pipe socket behind.
#include <chrono>

#include "SaldrowTestSupport.h"
#include "dtm/vantra/support/Base64.h"

using saldrow_test::Bstr;
using saldrow_test::CComPtr;
using saldrow_test::ChildProcesses;
using saldrow_test::SaldrowRunning;

namespace {

// The long DOMAIN of the simulation file (the data log's default value), decoded.
trennick_test::Bytes DomainBytesOfFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  const std::string file = text.str();
  const std::string open = "<defaultValue encoding=\"base64\">";
  const auto start = file.find(open, file.find("P_DataLog"));
  const auto end = file.find("</defaultValue>", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::string encoded = file.substr(start + open.size(), end - start - open.size());
  trennick_test::Bytes bytes(encoded.size());
  const int length = Base64Decode(encoded.c_str(), bytes.data(), static_cast<unsigned>(bytes.size()));
  bytes.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return bytes;
}

// The long DOMAIN crosses the channel in segments (at most 255 bytes each, the toggle alternating) and
// arrives whole.
TEST_F(SaldrowRunning, TheLongDomainIsReadInSegmentsThroughTheChannel) {
  AddSimulationFile("Vantra.sim");
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  ULONG error = 0;
  LONG handle = 0;
  ASSERT_EQ(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(u"IPC0"), &error, &handle),
      S_OK);
  const trennick_test::Bytes expected = DomainBytesOfFile(temp_.Path() + "/simulation/Vantra.sim");
  ASSERT_GT(expected.size(), 600u);
  const auto start = Run(communication, handle, 0x61, trennick_test::ReadObject(0x5030, 0));
  ASSERT_EQ(trennick_test::Le32(start, 0), 0u);
  ASSERT_EQ(trennick_test::Le32(start, 4), expected.size());
  trennick_test::Bytes received;
  int segments = 0;
  for (BYTE toggle = 0; received.size() < expected.size() && segments < 10; toggle ^= 1, ++segments) {
    const auto segment = Run(communication, handle, 0x62, {toggle, 0});
    ASSERT_GE(segment.size(), 6u);
    ASSERT_EQ(trennick_test::Le32(segment, 0), 0u);
    ASSERT_GT(segment[4], 0);
    ASSERT_GE(segment.size(), 6u + segment[4]);
    received.insert(received.end(), segment.begin() + 6, segment.begin() + 6 + segment[4]);
  }
  EXPECT_GE(segments, 3);
  EXPECT_EQ(received, expected);
  EXPECT_EQ(communication->PS_CloseProtocolStack(handle, &error), S_OK);
}

TEST_F(SaldrowRunning, ADeviceDtmsCommandsReachTheRealSimulatorAndNothingIsLeftBehind) {
  AddSimulationFile("Vantra.sim");
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  ULONG error = 0xFFFF;
  LONG handle = 0;
  ASSERT_EQ(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(u"IPC0"), &error, &handle),
      S_OK)
      << std::hex << error;
  ASSERT_NE(handle, 0);
  EXPECT_EQ(ChildProcesses().size(), 1u);
  EXPECT_EQ(PipeSockets().size(), 1u);
  using trennick_test::Le32;
  const std::uint32_t identity[] = {0x0102, 0x0003, 0x0001, 0x0100};
  auto readIdentity = [&](std::vector<std::uint32_t>& values) {
    for (std::uint8_t sub = 1; sub <= 4; ++sub) {
      const auto answer = Run(communication, handle, 0x60, trennick_test::ReadObject(0x5002, sub));
      values.push_back(Le32(answer, 0) == 0 ? Le32(answer, 4) : 0xFFFFFFFF);
    }
  };
  std::vector<std::uint32_t> first, second;
  std::thread other([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (int round = 0; round < 5; ++round) readIdentity(second);
    CoUninitialize();
  });
  for (int round = 0; round < 5; ++round) readIdentity(first);
  other.join();
  std::vector<std::uint32_t> expected;
  for (int round = 0; round < 5; ++round) expected.insert(expected.end(), std::begin(identity), std::end(identity));
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  // A persistent value written and read back.
  EXPECT_EQ(Le32(Run(communication, handle, 0x68, trennick_test::WriteObject(0x6081, 0, 4321)), 0), 0u);
  const auto value = Run(communication, handle, 0x60, trennick_test::ReadObject(0x6081, 0));
  EXPECT_EQ(Le32(value, 0), 0u);
  EXPECT_EQ(Le32(value, 4) & 0xFFFF, 4321u);

  EXPECT_EQ(communication->PS_CloseProtocolStack(handle, &error), S_OK);
  EXPECT_TRUE(ChildProcesses().empty());
  EXPECT_TRUE(PipeSockets().empty());
  // Opened again, then released with the DTM while open.
  handle = 0;
  ASSERT_EQ(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(u"IPC0"), &error, &handle),
      S_OK);
  EXPECT_EQ(ChildProcesses().size(), 1u);
  communication.Release();
  wrapper->PrepareRelease();
  wrapper->ReleaseDtm();
  wrapper.reset();
  EXPECT_TRUE(ChildProcesses().empty());
  EXPECT_TRUE(PipeSockets().empty());
}

// A new Saldrow takes the first free port without trying it: no simulator starts (the program here only
// leaves a mark when it is started).
TEST_F(SaldrowRunning, ANewInstanceTakesTheFirstPortWithoutStartingASimulator) {
  AddSimulationFile("Vantra.sim");
  const std::string program = temp_.Path() + "/marking-simulator";
  const std::string mark = temp_.Path() + "/started";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\ntouch '" << mark << "'\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ASSERT_EQ(::setenv("KORVEL_SIMULATOR_PROGRAM", program.c_str(), 1), 0);
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IPrivateDtmParameter> parameters;
  ASSERT_EQ(wrapper->GetDtm()->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters)), S_OK);
  for (const auto& [name, expected] : {std::pair{u"Interface", u"IPC"}, std::pair{u"Port", u"IPC0"}}) {
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(parameters->GetPrivateParameter(Bstr(name), &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), expected);
    VariantClear(&value);
  }
  EXPECT_FALSE(std::filesystem::exists(mark));
  // The mark works: opening the port starts the program.
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  ULONG error = 0;
  LONG handle = 0;
  communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(u"IPC0"), &error, &handle);
  EXPECT_EQ(handle, 0);
  EXPECT_TRUE(std::filesystem::exists(mark));
  ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  EXPECT_TRUE(ChildProcesses().empty());
}

// Each simulation file is one port with its own simulator.
TEST_F(SaldrowRunning, TwoSimulationFilesAreTwoPortsWithASimulatorEach) {
  AddSimulationFile("first.sim");
  std::filesystem::create_directories(temp_.Path() + "/simulation/more");
  AddSimulationFile("more/second.sim");
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  EXPECT_EQ(Selection([&](LONG first, BSTR* name, LONG* end, ULONG* err) {
              return communication->PS_GetPortNameSelection(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), first, name, end,
                                                            err);
            }),
            (std::vector<std::u16string>{u"IPC0", u"IPC1"}));
  ULONG error = 0;
  LONG handles[2] = {};
  for (int port = 0; port < 2; ++port) {
    const std::u16string name = port == 0 ? u"IPC0" : u"IPC1";
    ASSERT_EQ(communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(name), &error,
                                                  &handles[port]),
              S_OK)
        << std::hex << error;
  }
  EXPECT_NE(handles[0], handles[1]);
  EXPECT_EQ(ChildProcesses().size(), 2u);
  for (LONG handle : handles) {
    const auto answer = Run(communication, handle, 0x60, trennick_test::ReadObject(0x5002, 1));
    EXPECT_EQ(trennick_test::Le32(answer, 0), 0u);
    EXPECT_EQ(trennick_test::Le32(answer, 4), 0x0102u);
  }
  EXPECT_EQ(PipeSockets().size(), 2u);
  for (LONG handle : handles) EXPECT_EQ(communication->PS_CloseProtocolStack(handle, &error), S_OK);
  EXPECT_TRUE(ChildProcesses().empty());
  EXPECT_TRUE(PipeSockets().empty());
}

// One device found by a scan through the channel's scanning interface.
struct ScannedDevice {
  std::u16string stack, name;
  LONG vendor = 0, type = 0, product = 0, revision = 0, serial = 0;
};

// A copy of the shipped simulation file whose controller has another serial number.
void SetSerialNumber(const std::string& path, std::uint32_t serial) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::string file = text.str();
  const auto parameter = file.find("uniqueID=\"P_SerialNumber\"");
  const std::string open = "<defaultValue>";
  const auto start = file.find(open, parameter);
  const auto end = file.find("</defaultValue>", start);
  ASSERT_NE(parameter, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  file.replace(start + open.size(), end - start - open.size(), std::to_string(serial));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

// Selects the given port (all of them when empty), runs a scan as the frame starts it and awaits its end;
// the end state and the devices.
std::pair<LONG, std::vector<ScannedDevice>> Scan(INetworkScanning2* scanning, const std::u16string& port = {}) {
  std::pair<LONG, std::vector<ScannedDevice>> result{-1, {}};
  if (scanning->SelectInterface(Bstr(u"IPC")) != S_OK ||
      (port.empty() ? scanning->SelectAllPorts() : scanning->SelectPort(Bstr(port))) != S_OK ||
      scanning->StartScanning(Bstr(u"-"), nullptr, VARIANT_FALSE) != S_OK) {
    return result;
  }
  LONG state = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((scanning->GetScannerValue(&state) != S_OK || (state != 4 && state != 5)) &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  result.first = state;
  for (LONG number = 1;; ++number) {
    BSTR stack = nullptr, address = nullptr, name = nullptr;
    ScannedDevice device;
    if (scanning->GetDevice(number, &stack, &address, &device.vendor, &device.type, &name, &device.product,
                            &device.revision, &device.serial) != S_OK) {
      break;
    }
    device.stack = stack ? stack : u"";
    device.name = name ? name : u"";
    for (BSTR text : {stack, address, name}) SysFreeString(text);
    result.second.push_back(device);
  }
  return result;
}

// A scan through the channel finds the simulated controller behind a simulation file; with two files each
// port is its own controller (a scan ends at the first device it finds). The channel stays connected to
// the found controller; releasing the DTM leaves no simulator and no pipe socket behind.
TEST_F(SaldrowRunning, AScanFindsTheSimulatedControllerOfEachSimulationFile) {
  for (int files = 1; files <= 2; ++files) {
    SCOPED_TRACE(files);
    const std::string name = "scan" + std::to_string(files) + ".sim";
    AddSimulationFile(name);
    SetSerialNumber(temp_.Path() + "/simulation/" + name, 4700 + files);
    CDtmInformation information;
    auto wrapper = Start(&information);
    CComPtr<INetworkScanning2> scanning;
    ASSERT_EQ(Channel(*wrapper)->QueryInterface(IID_INetworkScanning2, reinterpret_cast<void**>(&scanning)), S_OK);
    for (int port = 0; port < files; ++port) {
      const std::u16string portName = port == 0 ? u"IPC0" : u"IPC1";
      const auto [state, devices] = Scan(scanning, files == 1 ? u"" : portName);
      EXPECT_EQ(state, 5);
      ASSERT_EQ(devices.size(), 1u);
      EXPECT_EQ(devices[0].stack, u"KORVEL SERIAL V2");
      EXPECT_EQ(devices[0].name, u"Vantra");
      EXPECT_EQ(devices[0].serial, 4701 + port);
      // The file's identity 0x5002/1-4: hardware version and application number, software and application
      // version.
      EXPECT_EQ(devices[0].product, 0x00030001);
      EXPECT_EQ(devices[0].revision, 0x01020100);
      EXPECT_EQ(ChildProcesses().size(), 1u);
    }
    scanning.Release();
    wrapper->PrepareRelease();
    wrapper->ReleaseDtm();
    wrapper.reset();
    EXPECT_TRUE(ChildProcesses().empty());
    EXPECT_TRUE(PipeSockets().empty());
  }
}

// A port whose simulator does not start fails to open during a scan; the scan goes on with the next port
// and finds the controller there.
TEST_F(SaldrowRunning, AScanMovesOnFromAPortWhoseSimulatorDoesNotStart) {
  AddSimulationFile("dead.sim");
  AddSimulationFile("live.sim");
  SetSerialNumber(temp_.Path() + "/simulation/live.sim", 4711);
  // Only the live file's simulator starts; the other leaves a mark and ends at once without making its pipe.
  const std::string simulator =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib/Simulator/VantraSimulator")
          .string();
  ASSERT_TRUE(std::filesystem::exists(simulator)) << simulator;
  const std::string program = temp_.Path() + "/choosy-simulator";
  const std::string mark = temp_.Path() + "/dead-tried";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\ncase \"$*\" in *live.sim*) exec '" << simulator << "' \"$@\";; esac\ntouch '" << mark
           << "'\nexit 1\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ASSERT_EQ(::setenv("KORVEL_SIMULATOR_PROGRAM", program.c_str(), 1), 0);
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<INetworkScanning2> scanning;
  ASSERT_EQ(Channel(*wrapper)->QueryInterface(IID_INetworkScanning2, reinterpret_cast<void**>(&scanning)), S_OK);
  const auto [state, devices] = Scan(scanning);
  EXPECT_EQ(state, 5);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].serial, 4711);
  // The scan ends at the first device it finds: the dead port was tried before.
  EXPECT_TRUE(std::filesystem::exists(mark));
  scanning.Release();
  wrapper->PrepareRelease();
  wrapper->ReleaseDtm();
  wrapper.reset();
  ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  EXPECT_TRUE(ChildProcesses().empty());
  EXPECT_TRUE(PipeSockets().empty());
}

// A port whose simulator does not start fails with the interface layer's error and no handle.
TEST_F(SaldrowRunning, APortWhoseSimulatorCannotStartFailsToOpen) {
  AddSimulationFile("Vantra.sim");
  ASSERT_EQ(::setenv("KORVEL_SIMULATOR_PROGRAM", (temp_.Path() + "/no-such-simulator").c_str(), 1), 0);
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  ULONG error = 0;
  LONG handle = 0;
  EXPECT_NE(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(u"IPC0"), &error, &handle),
      S_OK);
  EXPECT_EQ(handle, 0);
  EXPECT_NE(error, 0u);
  ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  EXPECT_TRUE(ChildProcesses().empty());
}

}  // namespace
