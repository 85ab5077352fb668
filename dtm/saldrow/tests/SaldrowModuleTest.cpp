// The built Saldrow module, loaded as the frame loads it: its registration in the test's own registry, its
// resources, the frame's DTM wrapper running it with its IPC device type and channel, the channel object's
// interfaces and the stored configuration; and end to end, a device DTM's commands carried through the
// channel to the real simulator that the named-pipe driver starts on the test's copy of the shipped
// simulation file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "V2TestCommands.h"
#include "comm/framework/core/CommandBstr.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/com/atl.h"
#include "platform/registry/registry.h"
#include "platform/resources/resources.h"
#include "platform/version/version.h"
#include "testing/core_test_dtm/TestBstr.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

using core_test::Bstr;
using korvel::com::CComPtr;
using korvel::com::GuidToString;

namespace {

std::string Absolute(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : path;
}

int Regsvr(std::vector<std::string> arguments) {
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
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// Every key and value below `path`, one line each, in enumeration order.
void Dump(const std::u16string& path, std::vector<std::u16string>& lines) {
  CRegKey key;
  if (key.Open(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ) != ERROR_SUCCESS) return;
  lines.push_back(path);
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD nameLength = 256;
    BYTE data[2048];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    std::u16string value(reinterpret_cast<const char16_t*>(data), dataSize / 2);
    while (!value.empty() && value.back() == 0) value.pop_back();
    lines.push_back(path + u"|" + name + u"=" + value);
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    Dump(path + u"\\" + name, lines);
  }
}

struct ClassNames {
  const CLSID* clsid;
  const char16_t* name;
};
constexpr ClassNames kClasses[] = {{&CLSID_SaldrowDtm, u"Dtm"},
                                   {&CLSID_SaldrowFdtChannel, u"FdtChannel"},
                                   {&CLSID_SaldrowFdtChannelCollection, u"FdtChannelCollection"}};

std::vector<std::u16string> SaldrowKeys() {
  std::vector<std::u16string> lines;
  for (const ClassNames& entry : kClasses) Dump(u"CLSID\\" + GuidToString(*entry.clsid), lines);
  for (const ClassNames& entry : kClasses) {
    const std::u16string progId = std::u16string(u"korvel.Saldrow.") + entry.name;
    Dump(progId, lines);
    Dump(progId + u".1", lines);
  }
  Dump(u"Component Categories", lines);
  Dump(u"TypeLib\\" + GuidToString(LIBID_Saldrow), lines);
  return lines;
}

std::vector<std::u16string> ExpectedKeys() {
  const std::u16string module = korvel::text::Utf8ToUtf16(Absolute(DTM_SALDROW));
  const std::u16string appId = GuidToString(APPID_CommunicationDtm), libId = GuidToString(LIBID_Saldrow);
  std::vector<std::u16string> lines;
  for (const ClassNames& entry : kClasses) {
    const std::u16string key = u"CLSID\\" + GuidToString(*entry.clsid);
    const std::u16string progId = std::u16string(u"korvel.Saldrow.") + entry.name;
    lines.insert(lines.end(),
                 {key, key + u"|=" + progId + u" Class", key + u"|AppID=" + appId, key + u"\\InprocServer32",
                  key + u"\\InprocServer32|=" + module, key + u"\\InprocServer32|ThreadingModel=Apartment",
                  key + u"\\ProgID", key + u"\\ProgID|=" + progId + u".1", key + u"\\Programmable", key + u"\\TypeLib",
                  key + u"\\TypeLib|=" + libId, key + u"\\VersionIndependentProgID",
                  key + u"\\VersionIndependentProgID|=" + progId});
  }
  for (const ClassNames& entry : kClasses) {
    const std::u16string progId = std::u16string(u"korvel.Saldrow.") + entry.name;
    const std::u16string clsid = GuidToString(*entry.clsid);
    lines.insert(lines.end(),
                 {progId, progId + u"|=" + progId + u" Class", progId + u"\\CLSID", progId + u"\\CLSID|=" + clsid,
                  progId + u"\\CurVer", progId + u"\\CurVer|=" + progId + u".1", progId + u".1",
                  progId + u".1|=" + progId + u" Class", progId + u".1\\CLSID", progId + u".1\\CLSID|=" + clsid});
  }
  lines.insert(lines.end(), {u"TypeLib\\" + libId, u"TypeLib\\" + libId + u"\\1.0", u"TypeLib\\" + libId + u"\\1.0|="});
  return lines;
}

TEST(SaldrowModule, RegistersItsClassesAndTypeLibraryWithoutCategoriesAndUnregistersThem) {
  const auto first = SaldrowKeys();
  EXPECT_EQ(first, ExpectedKeys());
  ASSERT_EQ(Regsvr({DTM_SALDROW}), 0);
  EXPECT_EQ(SaldrowKeys(), first);
  ASSERT_EQ(Regsvr({"-u", DTM_SALDROW}), 0);
  EXPECT_EQ(SaldrowKeys(), std::vector<std::u16string>{});
  ASSERT_EQ(Regsvr({DTM_SALDROW}), 0);
  EXPECT_EQ(SaldrowKeys(), first);
}

TEST(SaldrowModule, CarriesItsTextsIconAndVersionBlock) {
  korvel::resources::ResourceTable table;
  ASSERT_TRUE(korvel::resources::ReadModuleTable(DTM_SALDROW, table));
  EXPECT_EQ(table.strings[101], u"Saldrow");
  EXPECT_EQ(table.strings[102], u"Communication device is not connected.");
  EXPECT_EQ(table.strings[103], u"The desired language could not be loaded.");
  EXPECT_EQ(table.strings[104], u"File not found: %s");
  EXPECT_EQ(table.strings[1079], u"Value is too large.");  // the FDT library's texts come along
  EXPECT_NE(korvel::resources::FindFileIn(table, korvel::resources::kTypeIcon, 107), nullptr);
  auto block = korvel::version::ReadVersionSection(DTM_SALDROW);
  ASSERT_TRUE(block.has_value());
  auto text = [&](const std::u16string& name) {
    auto value = korvel::version::QueryValue(*block, u"\\StringFileInfo\\040904b0\\" + name);
    if (!value || value->size() < 2) return std::u16string(u"<missing>");
    return std::u16string(reinterpret_cast<const char16_t*>(value->data()), value->size() / 2 - 1);
  };
  for (const char16_t* name : {u"FileDescription", u"InternalName", u"ProductName"}) {
    EXPECT_EQ(text(name), u"Saldrow") << korvel::text::Utf16ToUtf8(name);
  }
  EXPECT_EQ(text(u"OriginalFilename"), u"Saldrow.dll");
  EXPECT_NE(text(u"CompanyName"), u"<missing>");
  EXPECT_NE(text(u"LegalCopyright"), u"<missing>");
  auto fixed = korvel::version::QueryValue(*block, u"\\");
  ASSERT_TRUE(fixed.has_value());
  const auto* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(fixed->data());
  EXPECT_EQ(info->dwFileVersionMS, 0x00020002u);
  EXPECT_EQ(info->dwFileVersionLS, 0x00040000u);
  EXPECT_EQ(info->dwProductVersionMS, 0x00020002u);
  EXPECT_EQ(info->dwProductVersionLS, 0x00040000u);
}

// --- the frame's DTM wrapper -----------------------------------------------------------------------------------

// The process's child processes (the simulators the named-pipe driver started), over all threads.
std::vector<std::string> ChildProcesses() {
  std::vector<std::string> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream file(task.path() / "children");
    for (std::string pid; file >> pid;) children.push_back(pid);
  }
  return children;
}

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

TEST_F(SaldrowRunning, TheWrapperRunsSaldrowWithItsIpcDeviceTypeAndOneChannel) {
  CDtmInformation information;
  auto wrapper = Start(&information);
  ASSERT_EQ(wrapper->GetState(), kDtmRunning);
  ASSERT_EQ(information.GetDeviceTypes().size(), 1u);
  const CDtmDeviceType& ipc = *information.GetDeviceTypes()[0];
  EXPECT_EQ(ipc.GetName(), u"IPC");
  EXPECT_EQ(ipc.GetVersion(), u"0x0001");
  ASSERT_NE(ipc.GetVersionInformation(), nullptr);
  EXPECT_EQ(ipc.GetVersionInformation()->GetDescriptor(), u"Communication Driver for IPC protocols");
  ASSERT_NE(ipc.GetDeviceIcon(), nullptr);
  EXPECT_EQ(ipc.GetDeviceIcon()->GetResourceId(), u"107");
  std::vector<CBusCategory*> categories;
  ASSERT_TRUE(ipc.GetBusCategories(&categories, false));
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0]->GetBusCategoryName(), u"KORVEL SERIAL V2");
  EXPECT_EQ(categories[0]->GetBusCategory(), kBusCategorySerialV2);
  EXPECT_TRUE(categories[0]->GetPhysicalLayers().empty());
  CDtmChannels channels;
  ASSERT_TRUE(wrapper->ReadChannels(&channels));
  ASSERT_EQ(channels.GetChannels().size(), 1u);
  CStdStr<WCHAR> path;
  ASSERT_TRUE(channels.GetChannels()[0]->GetChannelPath(path));
  EXPECT_EQ(path, wrapper->GetSystemTag() + u"/0");
}

// The channel object answers what a device DTM below it uses; the proxy setting has no interface here.
TEST_F(SaldrowRunning, TheChannelObjectHasNoPrivateParameters) {
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IFdtChannel> channel = Channel(*wrapper);
  ASSERT_TRUE(channel);
  auto answers = [&](REFIID iid) {
    CComPtr<IUnknown> face;
    return channel->QueryInterface(iid, reinterpret_cast<void**>(&face));
  };
  for (const IID* iid : {&IID_IFdtChannel, &IID_IDispatch, &IID_IFdtCommunication, &IID_IFdtChannelSubTopology,
                         &IID_IFdtChannelScan, &IID_IFdtChannelSubTopology2, &IID_IJournal, &IID_IJournalTransaction,
                         &IID_IPrivateCommunication, &IID_IPrivateFdtChannel}) {
    EXPECT_EQ(answers(*iid), S_OK) << korvel::text::Utf16ToUtf8(GuidToString(*iid));
  }
  EXPECT_EQ(answers(IID_IPrivateDtmParameter), E_NOINTERFACE);
}

TEST_F(SaldrowRunning, OnlyIpcIsOfferedAndTheDriverIsSaldrowWhateverProxyOrLanguageIsSet) {
  AddSimulationFile("Vantra.sim");
  CDtmInformation information;
  auto wrapper = Start(&information);
  // Neither setting changes anything of Saldrow.
  EXPECT_TRUE(SetParameter(wrapper->GetDtm(), u"ActiveLanguage", u"tl"));
  SetParameter(wrapper->GetDtm(), u"ProxyProgId", u"korvel.NoSuchServer.1");
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  ULONG error = 0;
  EXPECT_EQ(communication->PS_IsProtocolStackNameSupported(Bstr(u"KORVEL SERIAL V2"), &error), S_OK);
  EXPECT_NE(communication->PS_IsProtocolStackNameSupported(Bstr(u"KORVEL CANOPEN"), &error), S_OK);
  EXPECT_EQ(Selection([&](LONG first, BSTR* name, LONG* end, ULONG* err) {
              return communication->PS_GetProtocolStackNameSelection(first, name, end, err);
            }),
            std::vector<std::u16string>{u"KORVEL SERIAL V2"});
  EXPECT_EQ(Selection([&](LONG first, BSTR* name, LONG* end, ULONG* err) {
              return communication->PS_GetInterfaceNameSelection(Bstr(u"KORVEL SERIAL V2"), first, name, end, err);
            }),
            std::vector<std::u16string>{u"IPC"});
  EXPECT_EQ(Selection([&](LONG first, BSTR* name, LONG* end, ULONG* err) {
              return communication->PS_GetPortNameSelection(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), first, name, end,
                                                            err);
            }),
            std::vector<std::u16string>{u"IPC0"});
  Bstr driver, version;
  ASSERT_EQ(communication->PS_GetDriverInfo(&driver, &version), S_OK);
  EXPECT_EQ(driver.Text(), u"Saldrow");
  EXPECT_EQ(version.Text(), u"2.2");
  korvel::resources::ResourceTable table;
  ASSERT_TRUE(korvel::resources::ReadModuleTable(DTM_SALDROW, table));
  EXPECT_EQ(table.strings[101], u"Saldrow");
}

// The stored configuration: the channel as "Channel" with "Name", no scanning settings; a document of
// another version is read as it is (no converter).
TEST_F(SaldrowRunning, TheChannelIsStoredWithItsNameAndReadBackUnconverted) {
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IPrivateDtmParameter> parameters;
  ASSERT_EQ(wrapper->GetDtm()->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters)), S_OK);
  VARIANT timeout;
  VariantInit(&timeout);
  timeout.vt = VT_UI4;
  timeout.ulVal = 4711;
  ASSERT_EQ(parameters->SetPrivateParameter(Bstr(u"Timeout"), timeout), S_OK);
  CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(wrapper->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  std::string saved(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
  LARGE_INTEGER start{};
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG read = 0;
  ASSERT_EQ(stream->Read(saved.data(), static_cast<ULONG>(saved.size()), &read), S_OK);
  EXPECT_NE(saved.find("<Configuration file=\"Saldrow.dll\" version=\"2.2\">"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Channel Name="), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<Channel name="), std::string::npos);
  EXPECT_EQ(saved.find("NetworkScanning"), std::string::npos);

  // The same document with scanning settings inside "Channel" loads into a new instance.
  std::string withScanning = saved;
  const std::size_t channel = withScanning.find("<Channel Name=");
  const std::size_t inside = withScanning.find('>', channel);
  ASSERT_NE(inside, std::string::npos);
  if (withScanning[inside - 1] == '/') {
    withScanning.replace(inside - 1, 2, "><NetworkScanning Mode=\"1\"/></Channel>");
  } else {
    withScanning.insert(inside + 1, "<NetworkScanning Mode=\"1\"/>");
  }
  auto second = Wrapper();
  ASSERT_TRUE(second->Create());
  ASSERT_TRUE(second->SetEnvironment());
  CComPtr<IPersistStreamInit> secondPersist;
  ASSERT_EQ(second->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&secondPersist)), S_OK);
  CComPtr<IStream> input;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &input), S_OK);
  ASSERT_EQ(input->Write(withScanning.data(), static_cast<ULONG>(withScanning.size()), nullptr), S_OK);
  ASSERT_EQ(input->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(secondPersist->Load(input), S_OK) << withScanning;
  CComPtr<IPrivateDtmParameter> loaded;
  ASSERT_EQ(second->GetDtm()->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&loaded)), S_OK);
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(loaded->GetPrivateParameter(Bstr(u"Timeout"), &value), S_OK);
  EXPECT_EQ(value.vt, VT_UI4);
  EXPECT_EQ(value.ulVal, 4711u);
}

// End to end: the driver starts the real simulator on the test's copy, a device DTM's commands reach it
// from two threads at once, and closing and releasing leave no simulator behind.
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
