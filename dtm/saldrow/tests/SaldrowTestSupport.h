#pragma once
// What Saldrow's module tests share: the module registered into the test's own registry, and the frame's
// DTM wrapper running Saldrow on simulation files of the test's own folder, its pipes in a runtime folder of
// its own, with the process's child processes (the simulators) in view.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "comm/framework/core/CommandBstr.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/com/atl.h"
#include "platform/registry/registry.h"
#include "platform/resources/resources.h"
#include "platform/version/version.h"
#include "testing/comm_dtm_support/V2TestCommands.h"
#include "testing/core_test_dtm/TestBstr.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace saldrow_test {

using core_test::Bstr;
using korvel::com::CComPtr;

inline std::string Absolute(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : path;
}

inline int Regsvr(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KORVEL_REGSVR);
  return korvel::testing::RunChild(arguments).exitCode;
}

class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(Regsvr({DTM_SALDROW}), 0);
  }
  void TearDown() override { CoUninitialize(); }
};
[[maybe_unused]] inline auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// --- the frame's DTM wrapper -----------------------------------------------------------------------------------

// The process's child processes not yet reaped (the simulators the named-pipe driver started).
inline std::vector<std::string> ChildProcesses() { return korvel::testing::ChildProcessIds(); }

class SaldrowRunning : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulation files of this test only: the build tree holds others.
    std::filesystem::create_directories(temp_.Path() + "/simulation");
    ASSERT_EQ(::setenv("KORVEL_SIMULATION_DIR", (temp_.Path() + "/simulation").c_str(), 1), 0);
    // The pipes' sockets of this test only, in a runtime folder of its own.
    const std::string runtime = temp_.Path() + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) previousRuntime_ = previous;
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
    ASSERT_TRUE(ChildProcesses().empty());
  }
  void TearDown() override {
    ::unsetenv("KORVEL_SIMULATION_DIR");
    if (previousRuntime_.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
    }
  }

  // The sockets left in this test's pipe folder.
  std::vector<std::string> PipeSockets() const {
    std::vector<std::string> sockets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.Path() + "/run/korvel/pipe", error)) {
      sockets.push_back(entry.path().filename().string());
    }
    return sockets;
  }

  void AddSimulationFile(const std::string& name) {
    std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, temp_.Path() + "/simulation/" + name);
  }

  std::unique_ptr<CDtmWrapper> Wrapper() {
    auto wrapper = std::make_unique<CDtmWrapper>();
    wrapper->SetContainer(&container_);
    wrapper->SetUserContext(&context_);
    wrapper->SetEventManager(&events_);
    wrapper->SetInstanceManager(&instances_);
    wrapper->SetView(&view_);
    wrapper->SetClsid(CLSID_SaldrowDtm);
    return wrapper;
  }
  // A new Saldrow through the frame's wrapper, running with its IPC device type.
  std::unique_ptr<CDtmWrapper> Start(CDtmInformation* information) {
    auto wrapper = Wrapper();
    EXPECT_TRUE(wrapper->Create());
    CComPtr<IPersistStreamInit> persist;
    wrapper->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    EXPECT_EQ(persist->InitNew(), S_OK);
    EXPECT_TRUE(wrapper->SetEnvironment());
    wrapper->SetState(kDtmNewInstance);
    EXPECT_TRUE(wrapper->ReadDtmInformation(information));
    wrapper->SetDeviceType(information->GetDeviceTypes().at(0)->Clone().release());
    EXPECT_TRUE(wrapper->Initialize());
    EXPECT_TRUE(wrapper->Start());
    return wrapper;
  }
  // The DTM's first channel object.
  static CComPtr<IFdtChannel> Channel(CDtmWrapper& wrapper) {
    CComPtr<IDtmChannel> dtmChannel;
    wrapper.GetDtm()->QueryInterface(IID_IDtmChannel, reinterpret_cast<void**>(&dtmChannel));
    CComPtr<IFdtChannelCollection> collection;
    CComPtr<IFdtChannel> channel;
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_I4;
    first.lVal = 1;
    if (dtmChannel && dtmChannel->GetChannels(&collection) == S_OK) collection->Item(&first, &channel);
    return channel;
  }
  // The private communication of the first channel, as a device DTM below it takes it.
  static CComPtr<IPrivateCommunication> Communication(CDtmWrapper& wrapper) {
    CComPtr<IPrivateCommunication> communication;
    if (CComPtr<IFdtChannel> channel = Channel(wrapper)) {
      channel->QueryInterface(IID_IPrivateCommunication, reinterpret_cast<void**>(&communication));
    }
    return communication;
  }
  static bool SetParameter(IDtm* dtm, const char16_t* name, const char16_t* text) {
    CComPtr<IPrivateDtmParameter> parameters;
    dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    const bool set = parameters && parameters->SetPrivateParameter(Bstr(name), value) == S_OK;
    VariantClear(&value);
    return set;
  }
  // Every element of one of the channel's selections.
  template <class Call>
  static std::vector<std::u16string> Selection(Call call) {
    std::vector<std::u16string> names;
    BSTR name = nullptr;
    LONG end = -1;
    ULONG error = 0;
    for (HRESULT hr = call(1, &name, &end, &error); hr == S_OK; hr = call(0, &name, &end, &error)) {
      names.emplace_back(name ? name : u"");
      SysFreeString(name);
      name = nullptr;
    }
    return names;
  }
  // Runs a serial V2 command; the answer's data, or {0xEE} when the call failed.
  static trennick_test::Bytes Run(IPrivateCommunication* communication, LONG handle, BYTE opCode,
                                  const trennick_test::Bytes& data) {
    BSTR image = korvel::comm::StoreCommandToBstr(*trennick_test::V2Command(opCode, data));
    const HRESULT hr = communication->PS_ExecuteCommand(&image, handle, 0);
    CCommand_PS_KorvelSerialV2 answer;
    const bool loaded = hr == S_OK && korvel::comm::LoadCommandFromBstr(image, answer);
    SysFreeString(image);
    if (!loaded) return {0xEE};
    const auto bytes = korvel::comm::GetReturnBytes(answer, korvel::comm::kV2Data);
    return trennick_test::Bytes(bytes.begin(), bytes.end());
  }

  korvel::testing::TempFolder temp_;
  std::string previousRuntime_;
  korvel::system::ManualClock clock_{0, korvel::system::ManualClock::Stepping{}};
  CEventManager events_{clock_};
  fdt_test::CFakeContainer container_{events_};
  fdt_test::CFakeWrapperView view_;
  CContextManager context_;
  CInstanceManager instances_;
};

}  // namespace saldrow_test
