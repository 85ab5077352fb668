// The built Trennick module, loaded as the frame loads it: its registration in the test's own registry, its
// resources, the classes created by class identifier and ProgID from this module, the DTM object's interface
// order and its answers as a DTM without implementation; and the frame's DTM wrapper around it and around
// a DTM built from the same bodies with an implementation (the core test DTM).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/com/atl.h"
#include "platform/registry/registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/storage.h"
#include "platform/version/version.h"
#include "testing/comm_dtm_support/InformationDocument.h"
#include "testing/comm_dtm_support/UsbTestSupport.h"
#include "testing/core_test_dtm/CoreTestDtm.h"
#include "testing/core_test_dtm/TestBstr.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/registry_dump/RegistryDump.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

using korvel::com::CComPtr;
using korvel::com::GuidToString;

namespace {

// The fake FTDI provider comes first for the module's interface layer too.
[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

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
    ASSERT_EQ(Regsvr({DTM_TRENNICK}), 0);
    ASSERT_EQ(Regsvr({CORE_TEST_DTM_SERVER}), 0);
  }
  void TearDown() override { CoUninitialize(); }
};
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

using core_test::Bstr;

using korvel::testing::DumpClassesRootKey;

std::vector<std::u16string> TrennickKeys() {
  std::vector<std::u16string> lines;
  for (const CLSID* clsid : {&CLSID_TrennickDtm, &CLSID_TrennickFdtChannel, &CLSID_TrennickFdtChannelCollection}) {
    DumpClassesRootKey(u"CLSID\\" + GuidToString(*clsid), lines);
  }
  for (const char16_t* progId : {u"korvel.Trennick.Dtm", u"korvel.Trennick.Dtm.1", u"korvel.Trennick.FdtChannel",
                                 u"korvel.Trennick.FdtChannel.1", u"korvel.Trennick.FdtChannelCollection",
                                 u"korvel.Trennick.FdtChannelCollection.1"}) {
    DumpClassesRootKey(progId, lines);
  }
  DumpClassesRootKey(u"Component Categories", lines);
  DumpClassesRootKey(u"TypeLib\\" + GuidToString(LIBID_Trennick), lines);
  return lines;
}

std::vector<std::u16string> ExpectedKeys() {
  const std::u16string module = korvel::text::Utf8ToUtf16(Absolute(DTM_TRENNICK));
  const std::u16string appId = GuidToString(APPID_CommunicationDtm), libId = GuidToString(LIBID_Trennick);
  const std::u16string usb = GuidToString(CATID_KorvelFieldbusUsb),
                       communication = GuidToString(CATID_KorvelDtmCommunication);
  std::vector<std::u16string> lines;
  auto classKey = [&](const CLSID& clsid, const std::u16string& name, const CATID* fdtCategory) {
    const std::u16string key = u"CLSID\\" + GuidToString(clsid);
    const std::u16string progId = u"korvel.Trennick." + name;
    lines.insert(lines.end(), {key, key + u"|=" + progId + u" Class", key + u"|AppID=" + appId});
    if (fdtCategory) {
      std::vector<std::u16string> categories{GuidToString(*fdtCategory), usb, communication};
      std::sort(categories.begin(), categories.end());
      lines.push_back(key + u"\\Implemented Categories");
      for (const auto& category : categories) lines.push_back(key + u"\\Implemented Categories\\" + category);
    }
    lines.insert(lines.end(), {key + u"\\InprocServer32", key + u"\\InprocServer32|=" + module,
                               key + u"\\InprocServer32|ThreadingModel=Apartment", key + u"\\ProgID",
                               key + u"\\ProgID|=" + progId + u".1", key + u"\\Programmable", key + u"\\TypeLib",
                               key + u"\\TypeLib|=" + libId, key + u"\\VersionIndependentProgID",
                               key + u"\\VersionIndependentProgID|=" + progId});
  };
  classKey(CLSID_TrennickDtm, u"Dtm", &CATID_FdtDtm);
  classKey(CLSID_TrennickFdtChannel, u"FdtChannel", &CATID_FdtChannel);
  classKey(CLSID_TrennickFdtChannelCollection, u"FdtChannelCollection", nullptr);
  for (const auto& [name, clsid] :
       {std::pair{u"Dtm", &CLSID_TrennickDtm}, std::pair{u"FdtChannel", &CLSID_TrennickFdtChannel},
        std::pair{u"FdtChannelCollection", &CLSID_TrennickFdtChannelCollection}}) {
    const std::u16string progId = std::u16string(u"korvel.Trennick.") + name;
    lines.insert(
        lines.end(),
        {progId, progId + u"|=" + progId + u" Class", progId + u"\\CLSID", progId + u"\\CLSID|=" + GuidToString(*clsid),
         progId + u"\\CurVer", progId + u"\\CurVer|=" + progId + u".1", progId + u".1",
         progId + u".1|=" + progId + u" Class", progId + u".1\\CLSID", progId + u".1\\CLSID|=" + GuidToString(*clsid)});
  }
  // The ProgIDs are dumped in the order listed, versioned after version-independent.
  lines.push_back(u"Component Categories");
  std::vector<std::pair<std::u16string, std::u16string>> categories{{usb, u"KORVEL FIELDBUS USB"},
                                                                    {communication, u"KORVEL DTM COMMUNICATION"}};
  std::sort(categories.begin(), categories.end());
  for (const auto& [id, text] : categories) {
    lines.push_back(u"Component Categories\\" + id);
    lines.push_back(u"Component Categories\\" + id + u"|=" + text);
  }
  lines.insert(lines.end(), {u"TypeLib\\" + libId, u"TypeLib\\" + libId + u"\\1.0", u"TypeLib\\" + libId + u"\\1.0|="});
  return lines;
}

TEST(TrennickModule, RegistersItsClassesCategoriesAndTypeLibraryTheSameEachTime) {
  const auto first = TrennickKeys();
  EXPECT_EQ(first, ExpectedKeys());
  ASSERT_EQ(Regsvr({DTM_TRENNICK}), 0);
  EXPECT_EQ(TrennickKeys(), first);

  ASSERT_EQ(Regsvr({"-u", DTM_TRENNICK}), 0);
  EXPECT_EQ(TrennickKeys(), std::vector<std::u16string>{u"Component Categories"});
  ASSERT_EQ(Regsvr({DTM_TRENNICK}), 0);
  EXPECT_EQ(TrennickKeys(), first);
}

TEST(TrennickModule, CarriesItsTextsIconAndVersionBlock) {
  korvel::resources::ResourceTable table;
  ASSERT_TRUE(korvel::resources::ReadModuleTable(DTM_TRENNICK, table));
  EXPECT_EQ(table.strings[101], u"Trennick");
  EXPECT_EQ(table.strings[102], u"The desired language could not be loaded.");
  EXPECT_EQ(table.strings[103], u"File not found: %s");
  EXPECT_EQ(table.strings[1079], u"Value is too large.");  // the FDT library's texts come along
  EXPECT_NE(korvel::resources::FindFileIn(table, korvel::resources::kTypeIcon, 106), nullptr);
  auto block = korvel::version::ReadVersionSection(DTM_TRENNICK);
  ASSERT_TRUE(block.has_value());
  auto text = [&](const std::u16string& name) {
    auto value = korvel::version::QueryValue(*block, u"\\StringFileInfo\\040904b0\\" + name);
    if (!value || value->size() < 2) return std::u16string(u"<missing>");
    return std::u16string(reinterpret_cast<const char16_t*>(value->data()), value->size() / 2 - 1);
  };
  EXPECT_EQ(text(u"FileDescription"), u"USB Communication Driver");
  EXPECT_EQ(text(u"InternalName"), u"Trennick");
  EXPECT_EQ(text(u"ProductName"), u"Trennick");
  EXPECT_EQ(text(u"OriginalFilename"), u"Trennick.dll");
  EXPECT_EQ(text(u"FileVersion"), u"2.0.3.0");
  EXPECT_NE(text(u"CompanyName"), u"<missing>");
  auto fixed = korvel::version::QueryValue(*block, u"\\");
  ASSERT_TRUE(fixed.has_value());
  const auto* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(fixed->data());
  EXPECT_EQ(info->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(info->dwFileVersionLS, 0x00030000u);
  EXPECT_EQ(info->dwProductVersionMS, 0x00020000u);
}

TEST(TrennickModule, TheDtmIsCreatedByClassAndProgIdAndAnswersInTheOrderOfItsMap) {
  for (const char16_t* name : {u"korvel.Trennick.Dtm", u"korvel.Trennick.Dtm.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(name, &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TrennickDtm));
  }
  CComPtr<IDtm> dtm;
  ASSERT_EQ(dtm.CoCreateInstance(CLSID_TrennickDtm, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  auto pointer = [&](REFIID iid) -> void* {
    void* object = nullptr;
    if (FAILED(dtm->QueryInterface(iid, &object))) return nullptr;
    static_cast<IUnknown*>(object)->Release();
    return object;
  };
  EXPECT_EQ(pointer(IID_IUnknown), static_cast<void*>(dtm.p));
  EXPECT_EQ(pointer(IID_IDispatch), static_cast<void*>(dtm.p));
  EXPECT_EQ(pointer(IID_IPersist), pointer(IID_IPersistStreamInit));
  EXPECT_NE(pointer(IID_IPersistStorage), nullptr);
  for (const IID* iid :
       {&IID_IDtmInformation, &IID_IDtmChannel, &IID_IFdtEvents, &IID_IDtmParameter, &IID_IDtmActiveXInformation,
        &IID_IDtmApplication, &IID_IPrivateDtm, &IID_IPrivateDtmRefreshParameter, &IID_IPrivateDtmParameter,
        &IID_IDeviceParameter, &IID_ISafetyControl}) {
    EXPECT_NE(pointer(*iid), nullptr);
  }
  EXPECT_EQ(pointer(IID_IPrivateCommunication), nullptr);
  // Aggregation by another object is accepted (as the class library's classes allow it).
  CComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TrennickDtm, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  CComPtr<IUnknown> inner;
  EXPECT_EQ(factory->CreateInstance(dtm, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
}

// The DTM object's body with Trennick's class identifier but without implementation (Trennick's own class
// makes its implementation): every call answers as a DTM without one.
struct UnimplementedDtmTraits {
  static constexpr const CLSID* kClsid = &CLSID_TrennickDtm;
  static const korvel::com::ClassRegistration& Registration() {
    static const korvel::com::ClassRegistration registration{.progId = u"korvel.Unimplemented.Dtm.1"};
    return registration;
  }
  static CDtmImpl* CreateImpl() { return nullptr; }
};

TEST(TrennickModule, EveryMethodAnswersAsADtmWithoutImplementation) {
  korvel::com::CComObject<CDtmT<UnimplementedDtmTraits>>* object = nullptr;
  ASSERT_EQ(korvel::com::CComObject<CDtmT<UnimplementedDtmTraits>>::CreateInstance(&object), S_OK);
  CComPtr<IDtm> dtm;
  ASSERT_EQ(object->GetUnknown()->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&dtm)), S_OK);
  auto as = [&]<class I>(I*) {
    CComPtr<I> object;
    dtm->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&object));
    return object;
  };
  Bstr text(u"<FDT/>"), out;
  VARIANT_BOOL answer = VARIANT_TRUE;
  auto no = [&](HRESULT hr) {
    const bool refused = hr == S_OK && answer == VARIANT_FALSE;
    answer = VARIANT_TRUE;
    return refused;
  };

  auto persist = as(static_cast<IPersistStreamInit*>(nullptr));
  CLSID clsid{};
  ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TrennickDtm));
  EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  ULARGE_INTEGER size{};
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 4u);
  EXPECT_EQ(persist->GetSizeMax(nullptr), E_POINTER);
  EXPECT_EQ(persist->InitNew(), E_FAIL);
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  EXPECT_EQ(persist->Load(stream), E_FAIL);
  EXPECT_EQ(persist->Save(stream, TRUE), E_FAIL);
  EXPECT_EQ(persist->Load(nullptr), E_FAIL);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  auto storage = as(static_cast<IPersistStorage*>(nullptr));
  EXPECT_EQ(storage->IsDirty(), S_FALSE);
  EXPECT_EQ(storage->InitNew(nullptr), E_FAIL);
  EXPECT_EQ(storage->Load(nullptr), E_INVALIDARG);
  EXPECT_EQ(storage->Save(nullptr, TRUE), E_INVALIDARG);
  EXPECT_EQ(storage->SaveCompleted(nullptr), S_OK);
  EXPECT_EQ(storage->HandsOffStorage(), S_OK);

  EXPECT_TRUE(no(dtm->Environment(text, nullptr, &answer)));
  EXPECT_EQ(dtm->Environment(text, nullptr, nullptr), S_OK);
  EXPECT_TRUE(no(dtm->InitNew(text, &answer)));
  EXPECT_EQ(dtm->InitNew(text, nullptr), E_POINTER);
  EXPECT_TRUE(no(dtm->Config(text, &answer)));
  EXPECT_EQ(dtm->Config(text, nullptr), E_POINTER);
  EXPECT_TRUE(no(dtm->SetCommunication(nullptr, &answer)));
  EXPECT_EQ(dtm->SetCommunication(nullptr, nullptr), E_POINTER);
  EXPECT_TRUE(no(dtm->PrepareToRelease(&answer)));
  EXPECT_EQ(dtm->PrepareToRelease(nullptr), S_OK);
  EXPECT_TRUE(no(dtm->PrepareToReleaseCommunication(text, &answer)));
  EXPECT_EQ(dtm->PrepareToReleaseCommunication(text, nullptr), E_POINTER);
  EXPECT_TRUE(no(dtm->ReleaseCommunication(&answer)));
  EXPECT_EQ(dtm->ReleaseCommunication(nullptr), E_POINTER);
  EXPECT_TRUE(no(dtm->PrepareToDelete(&answer)));
  EXPECT_EQ(dtm->PrepareToDelete(nullptr), S_OK);
  EXPECT_TRUE(no(dtm->SetLanguage(1033, &answer)));
  EXPECT_EQ(dtm->SetLanguage(1033, nullptr), S_OK);
  EXPECT_EQ(dtm->GetFunctions(text, &out), E_FAIL);
  EXPECT_EQ(dtm->GetFunctions(text, nullptr), E_POINTER);
  EXPECT_TRUE(no(dtm->InvokeFunctionRequest(text, text, &answer)));
  EXPECT_EQ(dtm->InvokeFunctionRequest(text, text, nullptr), E_POINTER);
  EXPECT_TRUE(no(dtm->PrivateDialogEnabled(VARIANT_TRUE, &answer)));
  EXPECT_EQ(dtm->PrivateDialogEnabled(VARIANT_TRUE, nullptr), S_OK);

  EXPECT_EQ(as(static_cast<IDtmInformation*>(nullptr))->GetInformation(&out), E_FAIL);
  CComPtr<IFdtChannelCollection> collection;
  EXPECT_EQ(as(static_cast<IDtmChannel*>(nullptr))->GetChannels(&collection), E_FAIL);
  auto events = as(static_cast<IFdtEvents*>(nullptr));
  EXPECT_EQ(events->UnusedEvent1(text, text), S_OK);
  EXPECT_EQ(events->UnusedEvent4(text, text), S_OK);
  auto parameters = as(static_cast<IDtmParameter*>(nullptr));
  EXPECT_EQ(parameters->GetParameters(text, &out), E_FAIL);
  EXPECT_TRUE(no(parameters->SetParameters(text, text, &answer)));
  EXPECT_EQ(parameters->SetParameters(text, text, nullptr), E_FAIL);
  auto activeX = as(static_cast<IDtmActiveXInformation*>(nullptr));
  Bstr guid, progId;
  ASSERT_EQ(activeX->GetActiveXGuid(text, &guid), S_OK);
  EXPECT_EQ(guid.Text(), u"");
  ASSERT_EQ(activeX->GetActiveXProgId(text, &progId), S_OK);
  EXPECT_EQ(progId.Text(), u"");
  EXPECT_EQ(activeX->GetActiveXGuid(text, nullptr), E_FAIL);
  auto application = as(static_cast<IDtmApplication*>(nullptr));
  EXPECT_TRUE(no(application->StartApplication(text, text, text, &answer)));
  EXPECT_TRUE(no(application->ExitApplication(text, &answer)));
  EXPECT_EQ(application->ExitApplication(text, nullptr), E_FAIL);

  auto privateDtm = as(static_cast<IPrivateDtm*>(nullptr));
  EXPECT_EQ(privateDtm->RegisterActiveXControl(nullptr), E_FAIL);
  EXPECT_TRUE(no(privateDtm->UnregisterActiveXControl(nullptr, text, &answer)));
  EXPECT_TRUE(no(privateDtm->IsOnline(&answer)));
  EXPECT_TRUE(no(privateDtm->IsConnected(&answer)));
  EXPECT_EQ(privateDtm->IsConnected(nullptr), E_FAIL);
  auto refresh = as(static_cast<IPrivateDtmRefreshParameter*>(nullptr));
  EXPECT_EQ(refresh->SetRefreshRate(100), E_FAIL);
  ULONG rate = 7;
  ASSERT_EQ(refresh->GetRefreshRate(&rate), S_OK);
  EXPECT_EQ(rate, 0u);
  EXPECT_EQ(refresh->GetRefreshRate(nullptr), E_FAIL);
  EXPECT_EQ(refresh->StartRefresh(), E_FAIL);
  EXPECT_EQ(refresh->StopRefresh(), E_FAIL);
  EXPECT_TRUE(no(refresh->IsStoppedRefresh(&answer)));
  EXPECT_EQ(refresh->SuspendRefresh(VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(refresh->ResumeRefresh(VARIANT_TRUE), E_FAIL);
  EXPECT_TRUE(no(refresh->IsSuspendedRefresh(&answer)));
  auto privateParameters = as(static_cast<IPrivateDtmParameter*>(nullptr));
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(privateParameters->SetPrivateParameter(text, value), E_FAIL);
  EXPECT_EQ(privateParameters->GetPrivateParameter(text, &value), E_FAIL);
  auto device = as(static_cast<IDeviceParameter*>(nullptr));
  EXPECT_EQ(device->SetDeviceParameter(text, value, VARIANT_TRUE, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(device->RestoreDeviceParameter(text, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(device->GetDeviceParameter(text, &value), E_FAIL);
  EXPECT_EQ(device->SaveDeviceParameters(), E_FAIL);
  EXPECT_EQ(device->ActivateDeviceParameters(), E_FAIL);
  auto safety = as(static_cast<ISafetyControl*>(nullptr));
  EXPECT_EQ(safety->GotoSaveState(VARIANT_TRUE, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(safety->RestoreState(VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(TrennickModule, TheChannelAndCollectionClassesAreCreatedDetached) {
  CComPtr<IFdtChannel> channel;
  ASSERT_EQ(channel.CoCreateInstance(CLSID_TrennickFdtChannel, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  Bstr path;
  EXPECT_EQ(channel->GetChannelPath(&path), E_FAIL);
  CComPtr<IFdtChannelCollection> collection;
  ASSERT_EQ(collection.CoCreateInstance(CLSID_TrennickFdtChannelCollection, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  LONG count = 0;
  EXPECT_EQ(collection->Count(&count), E_FAIL);
  CComPtr<IUnknown> enumerator;
  EXPECT_EQ(collection->_NewEnum(&enumerator), E_FAIL);
}

// --- the frame's DTM wrapper -----------------------------------------------------------------------------------

struct Frame {
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CEventManager events{clock};
  fdt_test::CFakeContainer container{events};
  fdt_test::CFakeWrapperView view;
  CContextManager context;
  CInstanceManager instances;

  std::unique_ptr<CDtmWrapper> Wrapper(const CLSID& clsid) {
    auto wrapper = std::make_unique<CDtmWrapper>();
    wrapper->SetContainer(&container);
    wrapper->SetUserContext(&context);
    wrapper->SetEventManager(&events);
    wrapper->SetInstanceManager(&instances);
    wrapper->SetView(&view);
    wrapper->SetClsid(clsid);
    return wrapper;
  }
};

// The frame's wrapper runs Trennick's life cycle: its information names the USB device type, the new
// instance gets it, and its one channel is "<system tag>/0".
TEST(TrennickModule, TheFramesWrapperCreatesTrennickWithItsUsbDeviceTypeAndChannel) {
  Frame frame;
  auto wrapper = frame.Wrapper(CLSID_TrennickDtm);
  ASSERT_TRUE(wrapper->Create());
  CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(wrapper->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  ASSERT_EQ(persist->InitNew(), S_OK);
  ASSERT_TRUE(wrapper->SetEnvironment());
  wrapper->SetState(kDtmNewInstance);
  CDtmInformation information;
  ASSERT_TRUE(wrapper->ReadDtmInformation(&information));
  ASSERT_EQ(information.GetDeviceTypes().size(), 1u);
  const CDtmDeviceType& usb = *information.GetDeviceTypes()[0];
  EXPECT_EQ(usb.GetName(), u"USB");
  EXPECT_EQ(usb.GetVersion(), u"0x0001");
  std::vector<CBusCategory*> categories;
  ASSERT_TRUE(usb.GetBusCategories(&categories, false));
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0]->GetBusCategoryName(), u"KORVEL SERIAL V2");
  EXPECT_EQ(categories[0]->GetPhysicalLayers().size(), 3u);
  wrapper->SetDeviceType(usb.Clone().release());
  ASSERT_TRUE(wrapper->Initialize());
  ASSERT_TRUE(wrapper->Start());
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  CDtmChannels channels;
  ASSERT_TRUE(wrapper->ReadChannels(&channels));
  ASSERT_EQ(channels.GetChannels().size(), 1u);
  CStdStr<WCHAR> path;
  ASSERT_TRUE(channels.GetChannels()[0]->GetChannelPath(path));
  EXPECT_EQ(path, wrapper->GetSystemTag() + u"/0");
}

TEST(TrennickModule, TheFramesWrapperReadsTheInformationAndFunctionsOfADtmOfTheSameBodies) {
  Frame frame;
  auto wrapper = frame.Wrapper(core_test::kCoreTestDtm);
  ASSERT_TRUE(wrapper->Create());
  CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(wrapper->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  ASSERT_EQ(persist->InitNew(), S_OK);
  ASSERT_TRUE(wrapper->SetEnvironment());
  wrapper->SetState(kDtmNewInstance);
  CDtmInformation information;
  ASSERT_TRUE(wrapper->ReadDtmInformation(&information));
  ASSERT_EQ(information.GetDeviceTypes().size(), 1u);
  EXPECT_EQ(information.GetDeviceTypes()[0]->GetName(), u"Test Core");
  wrapper->SetDeviceType(information.GetDeviceTypes()[0]->Clone().release());
  ASSERT_TRUE(wrapper->Initialize());
  ASSERT_TRUE(wrapper->Start());
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  auto functions = std::make_unique<CDtmFunctions>();
  ASSERT_TRUE(wrapper->ReadFunctions(functions.get()));
  EXPECT_NE(functions->FindByFunctionId(core_test::kConfigurationFunction), nullptr);
  EXPECT_NE(functions->FindByFunctionId(core_test::kMonitorFunction), nullptr);
  EXPECT_EQ(functions->FindByFunctionId(9), nullptr);
  CDtmChannels channels;
  ASSERT_TRUE(wrapper->ReadChannels(&channels));
  ASSERT_EQ(channels.GetChannels().size(), 1u);
  CStdStr<WCHAR> path;
  ASSERT_TRUE(channels.GetChannels()[0]->GetChannelPath(path));
  EXPECT_EQ(path, wrapper->GetSystemTag() + u"/0");
}

// --- Trennick below the frame, down to the controller ----------------------------------------------------------

class TrennickRunning : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ftdi_.Ready());
    ASSERT_TRUE(controller_.Opened());
    ftdi_.Reset();
    ftdi_.AddDevice(trennick_test::kControllerFtdiId, "KV1");
    ftdi_.AddDevice(trennick_test::kControllerFtdiId, "KV2");
    ftdi_.SetPeer(&controller_);
  }
  void TearDown() override { ftdi_.SetPeer(nullptr); }

  // A new Trennick through the frame's wrapper, running with its USB device type.
  std::unique_ptr<CDtmWrapper> Start() {
    auto wrapper = frame_.Wrapper(CLSID_TrennickDtm);
    EXPECT_TRUE(wrapper->Create());
    CComPtr<IPersistStreamInit> persist;
    wrapper->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    EXPECT_EQ(persist->InitNew(), S_OK);
    EXPECT_TRUE(wrapper->SetEnvironment());
    wrapper->SetState(kDtmNewInstance);
    CDtmInformation information;
    EXPECT_TRUE(wrapper->ReadDtmInformation(&information));
    wrapper->SetDeviceType(information.GetDeviceTypes().at(0)->Clone().release());
    EXPECT_TRUE(wrapper->Initialize());
    EXPECT_TRUE(wrapper->Start());
    return wrapper;
  }
  // An interface of the DTM's first channel, as a device DTM below it or the frame asks for it.
  template <class I>
  static CComPtr<I> FirstChannel(CDtmWrapper& wrapper, REFIID iid) {
    CComPtr<IDtmChannel> dtmChannel;
    wrapper.GetDtm()->QueryInterface(IID_IDtmChannel, reinterpret_cast<void**>(&dtmChannel));
    CComPtr<IFdtChannelCollection> collection;
    CComPtr<IFdtChannel> channel;
    CComPtr<I> found;
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_I4;
    first.lVal = 1;
    if (dtmChannel && dtmChannel->GetChannels(&collection) == S_OK && collection->Item(&first, &channel) == S_OK) {
      channel->QueryInterface(iid, reinterpret_cast<void**>(&found));
    }
    return found;
  }
  static CComPtr<IPrivateCommunication> Communication(CDtmWrapper& wrapper) {
    return FirstChannel<IPrivateCommunication>(wrapper, IID_IPrivateCommunication);
  }
  // The DTM's configuration as its stream holds it.
  static std::string Saved(IDtm* dtm, CComPtr<IStream>& stream) {
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    CComPtr<IPersistStreamInit> persist;
    dtm->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    if (!persist || persist->Save(stream, TRUE) != S_OK) return std::string();
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string text(64 * 1024, '\0');
    ULONG read = 0;
    stream->Read(text.data(), static_cast<ULONG>(text.size()), &read);
    text.resize(read);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return text;
  }
  static std::uint32_t Run(IPrivateCommunication* communication, LONG handle, const CCommand_PS_KorvelSerialV2& command,
                           std::uint32_t* value) {
    BSTR image = korvel::comm::StoreCommandToBstr(command);
    const HRESULT hr = communication->PS_ExecuteCommand(&image, handle, 0);
    CCommand_PS_KorvelSerialV2 answer;
    const bool loaded = hr == S_OK && korvel::comm::LoadCommandFromBstr(image, answer);
    SysFreeString(image);
    if (!loaded) return 0xFFFFFFFF;
    const auto data = korvel::comm::GetReturnBytes(answer, korvel::comm::kV2Data);
    if (value != nullptr) *value = trennick_test::Le32(data, 4);
    return trennick_test::Le32(data, 0);
  }
  static VARIANT Parameter(IDtm* dtm, const char16_t* name) {
    VARIANT value;
    VariantInit(&value);
    CComPtr<IPrivateDtmParameter> parameters;
    dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters));
    if (parameters) parameters->GetPrivateParameter(Bstr(name), &value);
    return value;
  }

  trennick_test::FakeFtdi ftdi_;
  trennick_test::SimulatedController controller_;
  Frame frame_;
};

TEST_F(TrennickRunning, ADeviceDtmBelowTheChannelRunsCommandsOnTheController) {
  auto wrapper = Start();
  ASSERT_EQ(wrapper->GetState(), kDtmRunning);
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  ULONG error = 0xFFFF;
  LONG handle = 0;
  ASSERT_EQ(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"USB"), Bstr(u"USB0"), &error, &handle),
      S_OK)
      << std::hex << error;
  ASSERT_NE(handle, 0);
  std::uint32_t value = 0;
  EXPECT_EQ(Run(communication, handle, *trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, 1)), &value),
            0u);
  EXPECT_EQ(value, 0x0102u);
  const std::uint16_t persistent = korvel::testing::kPersistentObject;
  EXPECT_EQ(Run(communication, handle, *trennick_test::V2Command(0x68, trennick_test::WriteObject(persistent, 0, 77)),
                nullptr),
            0u);
  EXPECT_EQ(
      Run(communication, handle, *trennick_test::V2Command(0x60, trennick_test::ReadObject(persistent, 0)), &value),
      0u);
  EXPECT_EQ(value, 77u);
  // A cut image fails and leaves the caller's BSTR.
  BSTR whole = korvel::comm::StoreCommandToBstr(*trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, 1)));
  BSTR cut = SysAllocStringByteLen(reinterpret_cast<const char*>(whole), SysStringByteLen(whole) / 2);
  BSTR before = cut;
  EXPECT_EQ(communication->PS_ExecuteCommand(&cut, handle, 0), E_FAIL);
  EXPECT_EQ(cut, before);
  SysFreeString(cut);
  SysFreeString(whole);
  // A selection of the two ports ends with "Bad Parameter".
  BSTR name = nullptr;
  LONG end = -1;
  int names = 0;
  for (HRESULT hr =
           communication->PS_GetPortNameSelection(Bstr(u"KORVEL SERIAL V2"), Bstr(u"USB"), 1, &name, &end, &error);
       hr == S_OK; hr = communication->PS_GetPortNameSelection(nullptr, nullptr, 0, &name, &end, &error)) {
    ++names;
    SysFreeString(name);
    name = nullptr;
  }
  EXPECT_EQ(names, 2);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(error, 0x1000000Cu);
  // The driver is the module itself, named by its version record.
  Bstr driver, version;
  ASSERT_EQ(communication->PS_GetDriverInfo(&driver, &version), S_OK);
  EXPECT_EQ(driver.Text(), u"Trennick");
  EXPECT_EQ(version.Text(), u"2.0");
  // The FDT communication interface: only the supported protocols, one bus category.
  CComPtr<IFdtCommunication> fdtCommunication;
  ASSERT_EQ(communication->QueryInterface(IID_IFdtCommunication, reinterpret_cast<void**>(&fdtCommunication)), S_OK);
  Bstr protocols;
  ASSERT_EQ(fdtCommunication->GetSupportedProtocols(&protocols), S_OK);
  EXPECT_NE(protocols.Text().find(u"KORVEL SERIAL V2"), std::u16string::npos);
  EXPECT_EQ(fdtCommunication->UnusedCommunication1(nullptr), E_NOTIMPL);
  EXPECT_EQ(communication->PS_CloseProtocolStack(handle, &error), S_OK);
}

// The information document Trennick answers the frame: the FDT version it implements and its own version
// record as the DTM information states them, then its USB device type.
TEST_F(TrennickRunning, TheInformationDocumentStatesFdtVersionOneTwo) {
  auto wrapper = Start();
  const std::u16string document = trennick_test::InformationDocument(wrapper->GetDtm());
  EXPECT_NE(document.find(trennick_test::kCommunicationDtmInformationHead), std::u16string::npos)
      << korvel::text::Utf16ToUtf8(document);
}

TEST_F(TrennickRunning, ASavedTrennickGivesANewInstanceItsSettingsBack) {
  auto first = Start();
  // The settings the user chose: the second controller, another timeout.
  VARIANT port;
  VariantInit(&port);
  port.vt = VT_BSTR;
  port.bstrVal = SysAllocString(u"USB1");
  CComPtr<IPrivateDtmParameter> parameters;
  ASSERT_EQ(first->GetDtm()->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters)), S_OK);
  ASSERT_EQ(parameters->SetPrivateParameter(Bstr(u"Port"), port), S_OK);
  VariantClear(&port);
  VARIANT timeout;
  VariantInit(&timeout);
  timeout.vt = VT_UI4;
  timeout.ulVal = 4711;
  ASSERT_EQ(parameters->SetPrivateParameter(Bstr(u"Timeout"), timeout), S_OK);

  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(first->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
  // The current form, written by this module: its file name and version, and an empty "Controls".
  LARGE_INTEGER start{};
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  std::string text(64 * 1024, '\0');
  ULONG read = 0;
  ASSERT_EQ(stream->Read(text.data(), static_cast<ULONG>(text.size()), &read), S_OK);
  text.resize(read);
  EXPECT_NE(text.find("<Configuration file=\"Trennick.dll\" version=\"2.0\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<Controls/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Port>USB1</Port>"), std::string::npos) << text;
  persist.Release();
  parameters.Release();
  first.reset();

  auto second = frame_.Wrapper(CLSID_TrennickDtm);
  ASSERT_TRUE(second->Create());
  ASSERT_TRUE(second->SetEnvironment());
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  CComPtr<IPersistStreamInit> load;
  ASSERT_EQ(second->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&load)), S_OK);
  ASSERT_EQ(load->Load(stream), S_OK);
  VARIANT loadedPort = Parameter(second->GetDtm(), u"Port");
  ASSERT_EQ(loadedPort.vt, VT_BSTR);
  EXPECT_EQ(CStdStr<WCHAR>(loadedPort.bstrVal), u"USB1");
  VariantClear(&loadedPort);
  VARIANT loadedTimeout = Parameter(second->GetDtm(), u"Timeout");
  EXPECT_EQ(loadedTimeout.vt, VT_UI4);
  EXPECT_EQ(loadedTimeout.ulVal, 4711u);
  VARIANT stack = Parameter(second->GetDtm(), u"ProtocolStack");
  ASSERT_EQ(stack.vt, VT_BSTR);
  EXPECT_EQ(CStdStr<WCHAR>(stack.bstrVal), u"KORVEL SERIAL V2");
  VariantClear(&stack);
}

// Projects of the older binary version 1.20 and of the XML version 1.30: the data set as the stream
// "Contents" of the project's compound file, or as the persistence stream, goes through the whole chain of
// converters and gives the new instance its device type; an empty data set does not load.
TEST_F(TrennickRunning, AProjectOfAnOlderVersionLoadsIntoANewInstance) {
  const std::string data = TRENNICK_PERSISTENCE_DATA;
  const struct {
    const char* fixture;
    bool storage;
    HRESULT loaded;
    const char16_t* port;
    ULONG timeout;
  } cases[] = {
      {"stg120_complete.stg", true, S_OK, u"USB0", 500},
      {"stg120_cut_channel.bin", false, S_OK, nullptr, 0},
      {"trennick_130.xml", false, S_OK, nullptr, 0},
      {"stg120_empty.bin", false, E_FAIL, nullptr, 0},
  };
  for (const auto& c : cases) {
    auto dtm = frame_.Wrapper(CLSID_TrennickDtm);
    ASSERT_TRUE(dtm->Create());
    ASSERT_TRUE(dtm->SetEnvironment());
    const std::string path = data + "/" + c.fixture;
    HRESULT hr = E_UNEXPECTED;
    if (c.storage) {
      CComPtr<IStorage> storage;
      ASSERT_EQ(StgOpenStorage(korvel::text::Utf8ToUtf16(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                               nullptr, 0, &storage),
                S_OK);
      CComPtr<IPersistStorage> load;
      ASSERT_EQ(dtm->GetDtm()->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&load)), S_OK);
      hr = load->Load(storage);
    } else {
      std::ifstream file(path, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      CComPtr<IStream> stream;
      ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
      ULONG written = 0;
      ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
      LARGE_INTEGER start{};
      ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
      CComPtr<IPersistStreamInit> load;
      ASSERT_EQ(dtm->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&load)), S_OK);
      hr = load->Load(stream);
    }
    EXPECT_EQ(hr, c.loaded) << c.fixture;
    // The loaded instance has its device type: its private parameters answer.
    VARIANT stack = Parameter(dtm->GetDtm(), u"ProtocolStack");
    EXPECT_EQ(stack.vt == VT_BSTR, c.loaded == S_OK) << c.fixture;
    VariantClear(&stack);
    // The channel takes the stored port and time-out, not its defaults.
    if (c.port != nullptr) {
      VARIANT port = Parameter(dtm->GetDtm(), u"Port");
      EXPECT_EQ(port.vt == VT_BSTR ? CStdStr<WCHAR>(port.bstrVal) : CStdStr<WCHAR>(), CStdStr<WCHAR>(c.port))
          << c.fixture;
      VariantClear(&port);
      VARIANT timeout = Parameter(dtm->GetDtm(), u"Timeout");
      EXPECT_EQ(timeout.vt == VT_UI4 ? timeout.ulVal : 0u, c.timeout) << c.fixture;
    }
  }
}

// The frame's controller scan on a Trennick it created by class: scan name "-", no callback, flag false;
// the frame waits for the end state, then reads the device and its identification.
TEST_F(TrennickRunning, AScanAsTheFrameStartsItFindsTheControllerBehindTheChannel) {
  auto wrapper = Start();
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ASSERT_TRUE(communication);
  ULONG error = 0;
  LONG handle = 0;
  ASSERT_EQ(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"USB"), Bstr(u"USB0"), &error, &handle),
      S_OK);
  CComPtr<INetworkScanning3> scanning = FirstChannel<INetworkScanning3>(*wrapper, IID_INetworkScanning3);
  ASSERT_TRUE(scanning);
  ASSERT_EQ(scanning->SelectPort(Bstr(u"USB0")), S_OK);
  ASSERT_EQ(scanning->StartScanning(Bstr(u"-"), nullptr, VARIANT_FALSE), S_OK);
  LONG state = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((scanning->GetScannerValue(&state) != S_OK || (state != 4 && state != 5)) &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  ASSERT_EQ(state, 5);
  BSTR stack = nullptr, address = nullptr, name = nullptr, sixth = nullptr;
  LONG vendor = 0, type = 0, product = 0, revision = 0, serial = 0;
  ASSERT_EQ(scanning->GetDevice(1, &stack, &address, &vendor, &type, &name, &sixth, &product, &revision, &serial),
            S_OK);
  EXPECT_EQ(CStdStr<WCHAR>(stack), u"KORVEL SERIAL V2");
  EXPECT_EQ(CStdStr<WCHAR>(address), u"");
  for (BSTR text : {stack, address, name, sixth}) SysFreeString(text);
  BSTR document = nullptr;
  ASSERT_EQ(scanning->GetDeviceIdentification(1, &document), S_OK);
  EXPECT_NE(CStdStr<WCHAR>(document).find(u"ScanIdentification"), std::u16string::npos);
  SysFreeString(document);
  // The channel still carries the device DTM's commands.
  std::uint32_t value = 0;
  EXPECT_EQ(Run(communication, handle, *trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, 1)), &value),
            0u);
}

// The scanning settings chosen through the channel's scanning interface come back with the DTM.
TEST_F(TrennickRunning, TheScanningSettingsSurviveASaveAndLoadOfTheDtm) {
  auto first = Start();
  CComPtr<INetworkScanning2> scanning = FirstChannel<INetworkScanning2>(*first, IID_INetworkScanning2);
  ASSERT_TRUE(scanning);
  ASSERT_EQ(scanning->SelectPort(Bstr(u"USB1")), S_OK);
  CComPtr<IStream> stream;
  const std::string text = Saved(first->GetDtm(), stream);
  const std::size_t setting = text.find("<ScanningSetting>");
  ASSERT_NE(setting, std::string::npos) << text;
  EXPECT_NE(text.find("<Port>USB1</Port>", setting), std::string::npos) << text;
  EXPECT_LT(text.find("<NetworkScanning>"), setting);
  scanning.Release();
  first.reset();

  auto second = frame_.Wrapper(CLSID_TrennickDtm);
  ASSERT_TRUE(second->Create());
  ASSERT_TRUE(second->SetEnvironment());
  CComPtr<IPersistStreamInit> load;
  ASSERT_EQ(second->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&load)), S_OK);
  ASSERT_EQ(load->Load(stream), S_OK);
  CComPtr<IStream> again;
  const std::string reloaded = Saved(second->GetDtm(), again);
  const std::size_t reloadedSetting = reloaded.find("<ScanningSetting>");
  ASSERT_NE(reloadedSetting, std::string::npos) << reloaded;
  EXPECT_NE(reloaded.find("<Port>USB1</Port>", reloadedSetting), std::string::npos) << reloaded;
}

TEST_F(TrennickRunning, ASavedStorageGivesANewInstanceItsSettingsBack) {
  auto first = Start();
  CComPtr<IPrivateDtmParameter> parameters;
  ASSERT_EQ(first->GetDtm()->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters)), S_OK);
  VARIANT timeout;
  VariantInit(&timeout);
  timeout.vt = VT_UI4;
  timeout.ulVal = 1234;
  ASSERT_EQ(parameters->SetPrivateParameter(Bstr(u"Timeout"), timeout), S_OK);
  parameters.Release();

  // The project's compound file: the DTM's data set is its stream "Contents".
  korvel::testing::TempFolder folder;
  const std::u16string path = korvel::text::Utf8ToUtf16(folder.File("project.stg"));
  {
    CComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
    CComPtr<IPersistStorage> persist;
    ASSERT_EQ(first->GetDtm()->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
    ASSERT_EQ(persist->Save(storage, TRUE), S_OK);
    ASSERT_EQ(storage->Commit(0), S_OK);
  }
  first.reset();

  auto second = frame_.Wrapper(CLSID_TrennickDtm);
  ASSERT_TRUE(second->Create());
  ASSERT_TRUE(second->SetEnvironment());
  CComPtr<IStorage> storage;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
  CComPtr<IPersistStorage> load;
  ASSERT_EQ(second->GetDtm()->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&load)), S_OK);
  ASSERT_EQ(load->Load(storage), S_OK);
  VARIANT loaded = Parameter(second->GetDtm(), u"Timeout");
  EXPECT_EQ(loaded.vt, VT_UI4);
  EXPECT_EQ(loaded.ulVal, 1234u);
  VARIANT port = Parameter(second->GetDtm(), u"Port");
  ASSERT_EQ(port.vt, VT_BSTR);
  EXPECT_EQ(CStdStr<WCHAR>(port.bstrVal), u"USB0");
  VariantClear(&port);
}

}  // namespace
