// The built DtmVantra module, loaded as the frame loads it: its registration in the test's own registry, its
// classes created by class identifier and ProgID, the DTM object's interface order and dual interfaces, the
// FDT states up to a parent channel, object access and commands through it, and hostile images.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ModuleTestRig.h"
#include "comm/framework/core/CommandBstr.h"
#include "comm/virtual/ServoCatalog.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/core/VantraStatus.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/com/atl.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/parent_channel/ParentChannel.h"
#include "testing/registry_dump/RegistryDump.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

using korvel::com::CComPtr;
using korvel::com::GuidToString;
using namespace module_tests;

namespace {

// Registered by a namespace-scope initializer, so the environment is in place before the tests
// start. GoogleTest takes ownership of the object, so nothing here may delete it; the variable
// exists only to run the initializer.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

using korvel::testing::DumpClassesRootKey;

// One row of the expected registration. The name is also the last part of the ProgID, so "Dtm"
// gives korvel.DtmVantra.Dtm, and threading is the text expected in ThreadingModel.
struct ClassRow {
  const CLSID* clsid;
  const char16_t* name;
  const char16_t* threading;
};
// Only the classes whose identifiers are constants in the type library header. The fourth class,
// AdjustmentClient, is looked up by ProgID at run time and added where it is needed.
const ClassRow kClasses[] = {{&CLSID_DtmVantraDtm, u"Dtm", u"Apartment"},
                             {&CLSID_DtmVantraFdtChannel, u"FdtChannel", u"Apartment"},
                             {&CLSID_DtmVantraFdtChannelCollection, u"FdtChannelCollection", u"Apartment"}};

// Takes a snapshot of the module's registry keys as text lines. The keys are visited in a fixed
// order, so two snapshots can be compared with ==, and an empty result means that none of the keys
// is left.
std::vector<std::u16string> ModuleKeys(const CLSID& adjustmentClient) {
  std::vector<std::u16string> lines;
  for (const ClassRow& row : kClasses) DumpClassesRootKey(u"CLSID\\" + GuidToString(*row.clsid), lines);
  DumpClassesRootKey(u"CLSID\\" + GuidToString(adjustmentClient), lines);
  for (const char16_t* name : {u"Dtm", u"FdtChannel", u"FdtChannelCollection", u"AdjustmentClient"}) {
    const std::u16string progId = std::u16string(u"korvel.DtmVantra.") + name;
    DumpClassesRootKey(progId, lines);
    DumpClassesRootKey(progId + u".1", lines);
  }
  // The application is entered twice, once under its identifier and once under the module's file
  // name, and both entries belong to the snapshot.
  DumpClassesRootKey(u"AppID\\" + GuidToString(APPID_DtmVantra), lines);
  DumpClassesRootKey(u"AppID\\DtmVantra.DLL", lines);
  DumpClassesRootKey(u"TypeLib\\" + GuidToString(LIBID_DtmVantra), lines);
  return lines;
}

// The adjustment client's class, read from the registry by its ProgID.
CLSID AdjustmentClientClass() {
  // EXPECT is used because an ASSERT returns without a value and does not compile in a function
  // that returns a CLSID.
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"korvel.DtmVantra.AdjustmentClient", &clsid), S_OK);
  return clsid;
}

// Compares the registry with the expected lines, then registers again, unregisters and registers
// once more, taking a snapshot after each step. The last registration is part of the test: the
// other tests need the classes in the registry.
TEST(DtmVantraModule, RegistersItsFourClassesAndItsApplicationAndUnregistersExactlyThem) {
  // Read before anything is unregistered. Once the ProgID is gone the identifier can no longer be
  // looked up, but the later snapshots still need it.
  const CLSID adjustment = AdjustmentClientClass();
  const std::vector<std::u16string> keys = ModuleKeys(adjustment);
  const std::u16string module = korvel::text::Utf8ToUtf16(Absolute(DTM_VANTRA_MODULE));
  const std::u16string appId = GuidToString(APPID_DtmVantra);
  // Matches whole lines only. A value is written as key, bar, name, equals sign and data, with an
  // empty name for the default value, as in "AppID\DtmVantra.DLL|AppID=..." against
  // "...\ProgID|=korvel.DtmVantra.Dtm.1". A line without a bar is the key itself.
  auto has = [&](const std::u16string& line) { return std::find(keys.begin(), keys.end(), line) != keys.end(); };
  struct Row {
    const CLSID* clsid;
    std::u16string name;
    std::u16string threading;
  };
  std::vector<Row> rows;
  for (const ClassRow& row : kClasses) rows.push_back({row.clsid, row.name, row.threading});
  // The adjustment client is the one class expected with the threading model Both; the others are
  // Apartment.
  rows.push_back({&adjustment, u"AdjustmentClient", u"Both"});
  for (const Row& row : rows) {
    const std::u16string key = u"CLSID\\" + GuidToString(*row.clsid);
    const std::u16string progId = u"korvel.DtmVantra." + row.name;
    SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
    // The ProgID with ".1" is the versioned one. The class's ProgID key and the CurVer key point
    // to it, while VersionIndependentProgID holds the name without the suffix; both names lead
    // back to the same class identifier.
    for (const std::u16string& line :
         {key + u"|=" + progId + u" Class", key + u"\\InprocServer32|=" + module,
          key + u"\\InprocServer32|ThreadingModel=" + row.threading, key + u"\\ProgID|=" + progId + u".1",
          key + u"\\Programmable", key + u"\\TypeLib|=" + GuidToString(LIBID_DtmVantra),
          key + u"\\VersionIndependentProgID|=" + progId, progId + u"\\CurVer|=" + progId + u".1",
          progId + u"\\CLSID|=" + GuidToString(*row.clsid), progId + u".1\\CLSID|=" + GuidToString(*row.clsid)}) {
      EXPECT_TRUE(has(line)) << std::string(line.begin(), line.end());
    }
    // The class key must not have a component category subkey of its own.
    EXPECT_FALSE(has(key + u"\\Implemented Categories"));
  }
  EXPECT_TRUE(has(u"AppID\\" + appId + u"|=DtmVantra"));
  EXPECT_TRUE(has(u"AppID\\DtmVantra.DLL|AppID=" + appId));

  // Registering again changes nothing; unregistering removes exactly these keys.
  ASSERT_EQ(Regsvr({DTM_VANTRA_MODULE}), 0);
  // Equality of the whole snapshot also shows that a second registration adds no duplicate or
  // extra line, which the line-by-line checks above would not notice.
  EXPECT_EQ(ModuleKeys(adjustment), keys);
  ASSERT_EQ(Regsvr({"-u", DTM_VANTRA_MODULE}), 0);
  EXPECT_TRUE(ModuleKeys(adjustment).empty());
  // The AppID key is shared by all applications on the machine, so unregistering may remove the
  // module's entries below it but not the key itself.
  CRegKey shared;
  EXPECT_EQ(shared.Open(HKEY_CLASSES_ROOT, u"AppID", KEY_READ), ERROR_SUCCESS);
  ASSERT_EQ(Regsvr({DTM_VANTRA_MODULE}), 0);
  EXPECT_EQ(ModuleKeys(adjustment), keys);
}

// The module keeps a browser setting for the session in a volatile key. On a user registry without
// "Software" yet (a new user), the keys above it must still be ordinary ones: settings written later
// below "Software" (the frame's profile, the USB device records) are kept.
TEST(DtmVantraModule, LoadedOnANewUsersRegistryItLeavesLaterSettingsWritable) {
  // Creating the DTM ensures that the module is loaded in this process before the registry is
  // examined.
  CComPtr<IUnknown> dtm;
  ASSERT_EQ(
      CoCreateInstance(CLSID_DtmVantraDtm, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&dtm)),
      S_OK);
  HKEY key = nullptr;
  // The options argument 0 asks for an ordinary key. Windows refuses an ordinary key below a
  // volatile one, so this call succeeds only if "Software" and "Korvel" are not volatile.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Korvel\\Later", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  if (key != nullptr) RegCloseKey(key);
  key = nullptr;
  // Fatal on failure, because the key handle is used right after.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD values = 0;
  EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The key holds exactly the one value for the module's browser setting.
  EXPECT_EQ(values, 1u);
  RegCloseKey(key);
}

// Covers both ways to reach the class and what the object says of itself. No device type is set,
// so the class identifier and the maximum size have to be available on a fresh object.
TEST_F(DtmObject, IsCreatedByClassAndByProgIdAndAnswersItsClass) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"korvel.DtmVantra.Dtm", &clsid), S_OK);
  EXPECT_TRUE(IsEqualGUID(clsid, CLSID_DtmVantraDtm));
  CComPtr<IUnknown> byProgId;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IUnknown),
                             reinterpret_cast<void**>(&byProgId)),
            S_OK);
  CComPtr<IPersistStreamInit> persist = As<IPersistStreamInit>();
  ASSERT_TRUE(persist);
  CLSID answered{};
  EXPECT_EQ(persist->GetClassID(&answered), S_OK);
  EXPECT_TRUE(IsEqualGUID(answered, CLSID_DtmVantraDtm));
  EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
  ULARGE_INTEGER size{};
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  // The stream needs at most 4 bytes, already on an object that has never been given a device
  // type.
  EXPECT_EQ(size.QuadPart, 4u);
  EXPECT_EQ(persist->GetSizeMax(nullptr), E_POINTER);
  // Aggregation is refused.
  CComPtr<IUnknown> inner;
  // Aggregation requires the caller to ask for IUnknown, so that is requested here. The refusal is
  // then due to the outer object and not to the interface asked for. The exact error code is left
  // open.
  EXPECT_NE(CoCreateInstance(CLSID_DtmVantraDtm, byProgId, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IUnknown),
                             reinterpret_cast<void**>(&inner)),
            S_OK);
}

// The first part checks that each listed interface is answered and which of them share a pointer;
// the second checks that the others fail in the way COM prescribes.
TEST_F(DtmObject, QueryInterfaceFollowsTheMapAndRefusesWhatNoObjectServes) {
  // The pointers are later compared by position: 0 and 1 for the persistence pair, 3 and 4 for
  // IDispatch and IDtm. A new entry among the first five shifts these indexes and the checks have
  // to move with it.
  const IID* const order[] = {&IID_IPersist,
                              &IID_IPersistStreamInit,
                              &IID_IPersistStorage,
                              &IID_IDispatch,
                              &IID_IDtm,
                              &IID_IDtmInformation,
                              &IID_IDtmInformation2,
                              &IID_IDtmChannel,
                              &IID_IFdtEvents,
                              &IID_IDtmParameter,
                              &IID_IDtmActiveXInformation,
                              &IID_IDtmApplication,
                              &IID_IDtmOnlineDiagnosis,
                              &IID_IPrivateDtm,
                              &IID_IPrivateCommand,
                              &IID_IPrivateAdjustmentServer,
                              &IID_IPrivateDtmRefreshParameter,
                              &IID_IPrivateDtmParameter,
                              &IID_IDeviceParameter,
                              &IID_IDeviceDescription,
                              &IID_IParameterDictionary,
                              &IID_IParameterDictionary2,
                              &IID_IJournal,
                              &IID_ICommands,
                              &IID_IHelp,
                              &IID_IInterfaceProvider,
                              &IID_IWizardRemoteControl,
                              &IID_IPrivateDtmVantraOnlineDiagnosis,
                              &IID_IControllerMonitor,
                              &IID_IDataRecorderExportImport,
                              &IID_IControllerSpecific,
                              &IID_IDataRecorder};
  // Keeps the list and the expected number of interfaces in step when an entry is added or
  // removed.
  EXPECT_EQ(std::size(order), 32u);
  std::vector<void*> pointers;
  for (const IID* iid : order) {
    void* object = nullptr;
    EXPECT_EQ(dtm_->QueryInterface(*iid, &object), S_OK) << korvel::text::Utf16ToUtf8(GuidToString(*iid));
    // The reference is given back at once and only the address is kept for comparison. The address
    // stays meaningful because dtm_ keeps the object alive.
    if (object != nullptr) static_cast<IUnknown*>(object)->Release();
    pointers.push_back(object);
  }
  // IUnknown is the first entry's pointer, the IPersistStreamInit part.
  void* unknown = nullptr;
  ASSERT_EQ(dtm_->QueryInterface(IID_IUnknown, &unknown), S_OK);
  static_cast<IUnknown*>(unknown)->Release();
  // COM identifies an object by its IUnknown pointer. IPersist and IPersistStreamInit give that
  // same pointer, so all three are served by one base of the object.
  EXPECT_EQ(unknown, pointers[0]);
  EXPECT_EQ(pointers[0], pointers[1]);
  EXPECT_EQ(pointers[3], pointers[4]);  // IDispatch is IDtm's

  const IID* const refused[] = {&IID_ISafetyControl,
                                &IID_INetworkManagement,
                                &IID_IPrivateConfigurationDevice,
                                &IID_IInterpolatedPositionMode,
                                &IID_ICurrentMode,
                                &IID_IPositionMode,
                                &IID_IVelocityMode,
                                &IID_IDataRecordingView,
                                &IID_IFirmwareDownload,
                                &IID_IFirmwareDownloadEvents,
                                &IID_IParameterExportImport,
                                &IID_IParameterExportImportEvents,
                                &IID_IPrivateCommunication};
  for (const IID* iid : refused) {
    // Starts as a non-null dummy, so the check below proves that QueryInterface itself clears the
    // output when it refuses an interface.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(dtm_->QueryInterface(*iid, &object), E_NOINTERFACE) << korvel::text::Utf16ToUtf8(GuidToString(*iid));
    EXPECT_EQ(object, nullptr);
  }
}

// The dual interfaces can be called through their tables, but scripting by name is not available:
// no type information is offered and no name is resolved to a dispatch identifier.
TEST_F(DtmObject, DualInterfacesOfferNoTypeInformation) {
  const IID* const duals[] = {
      &IID_IDtm,          &IID_IDtmInformation,        &IID_IDtmInformation2, &IID_IDtmChannel,         &IID_IFdtEvents,
      &IID_IDtmParameter, &IID_IDtmActiveXInformation, &IID_IDtmApplication,  &IID_IDtmOnlineDiagnosis, &IID_IJournal};
  for (const IID* iid : duals) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(GuidToString(*iid)));
    // A dual interface derives from IDispatch, so its table begins with the IDispatch methods and
    // its pointer can be held as IDispatch. Each interface is asked in turn because each may be
    // served by a different base.
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(dtm_->QueryInterface(*iid, reinterpret_cast<void**>(&dispatch)), S_OK);
    // Starts at 7 so that the expected 0 has to be written by the call.
    UINT count = 7;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    LPOLESTR name = const_cast<LPOLESTR>(u"GetInformation");
    DISPID id = 0;
    EXPECT_TRUE(FAILED(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)));
  }
}

// Follows one object through three stages: no device type, connected through the parent channel,
// and released again. The same value request has to fail in the first and last stage, the last
// time without reaching the channel.
TEST_F(DtmObject, StatesFromCreationToTheParentChannelAndBack) {
  CComPtr<IPrivateDtm> privateDtm = As<IPrivateDtm>();
  // The flag is set to the opposite of the expected answer before the first query, so a call that
  // leaves it alone is noticed.
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(privateDtm->IsConnected(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(privateDtm->IsOnline(nullptr), E_FAIL);
  // Without device type the device's operations fail.
  ULONG code = 0;
  ULONG read = 0;
  BYTE value[2] = {};
  // 0x3000/0 can be read once the DTM is connected, as the test of the parameter values shows, so
  // this failure comes from the state of the DTM and not from the object asked for.
  EXPECT_EQ(As<IParameterDictionary>()->GetParameterValue(0x3000, 0, 2, value, &read, &code), E_FAIL);
  EXPECT_EQ(As<ICommands>()->GetCommands(4, nullptr), E_FAIL);
  VARIANT_BOOL supported = VARIANT_TRUE;
  EXPECT_EQ(As<IParameterDictionary>()->IsParameterSupported(0x5002, 1, &supported), E_FAIL);
  Drive(7);
  // A fatal failure inside a helper ends only the helper. Without this check the test would go on
  // with a DTM that never reached the wanted state.
  if (HasFatalFailure()) return;
  EXPECT_EQ(privateDtm->IsConnected(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // Connected and online are separate states: the parent channel is set, but no refresh has yet
  // taken the DTM online.
  EXPECT_EQ(privateDtm->IsOnline(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // Without a device description no object is known to the parameter connections.
  EXPECT_EQ(As<IParameterDictionary>()->IsParameterSupported(0x5002, 1, &supported), S_OK);
  EXPECT_EQ(supported, VARIANT_FALSE);
  EXPECT_EQ(As<IParameterDictionary>()->IsParameterReadable(0x5002, 1, nullptr), E_FAIL);
  IParameterModel* model = nullptr;
  EXPECT_EQ(As<IParameterDictionary>()->ConnectParameter(Bstr(u"view"), nullptr, 0x5002, 1, &model), E_FAIL);
  // The persistence never reports a change, even after one.
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"Renamed");
  EXPECT_EQ(As<IPrivateDtmParameter>()->SetPrivateParameter(Bstr(u"Name"), name), S_OK);
  // Frees the string allocated above; the variant remains the test's own after the call.
  VariantClear(&name);
  EXPECT_EQ(As<IPersistStreamInit>()->IsDirty(), S_FALSE);
  // Released from the parent, the DTM is configured again and nothing crosses.
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm_->ReleaseCommunication(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(privateDtm->IsConnected(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // The count is taken after the release, so an unchanged value proves that the failing request
  // below was refused inside the DTM and was not sent to the channel.
  const int before = channel_->ExecuteCount();
  EXPECT_EQ(As<IParameterDictionary>()->GetParameterValue(0x3000, 0, 2, value, &read, &code), E_FAIL);
  EXPECT_EQ(channel_->ExecuteCount(), before);
}

// Reads four known values, writes one and reads it back, then asks for an object the device
// refuses. The status code is preset to 99, so the expected 0 must come from the call.
TEST_F(DtmObject, ParameterValuesCrossToTheControllerAndBack) {
  Drive(7);
  if (HasFatalFailure()) return;
  CComPtr<IParameterDictionary> dictionary = As<IParameterDictionary>();
  const int versions[] = {0x0102, 0x0304, 0x0506, 0x0708};
  for (BYTE sub = 1; sub <= 4; ++sub) {
    BYTE value[2] = {};
    ULONG read = 0;
    ULONG code = 99;
    ASSERT_EQ(dictionary->GetParameterValue(0x5002, sub, 2, value, &read, &code), S_OK);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(code, 0u);
    // The low byte comes first: subindex 1 gives the bytes 0x02 and 0x01, which combine to 0x0102,
    // the first entry of the table.
    EXPECT_EQ(value[0] | (value[1] << 8), versions[sub - 1]) << int{sub};
  }
  // The two bytes differ, so a swap on the way to the controller or back would show. As a word
  // they are 0x4321.
  const BYTE written[2] = {0x21, 0x43};
  ULONG code = 99;
  ASSERT_EQ(dictionary->SetParameterValue(0x3000, 0, 2, const_cast<BYTE*>(written), &code), S_OK);
  EXPECT_EQ(code, 0u);
  BYTE back[2] = {};
  ULONG read = 0;
  ASSERT_EQ(dictionary->GetParameterValue(0x3000, 0, 2, back, &read, &code), S_OK);
  EXPECT_EQ(back[0], 0x21);
  EXPECT_EQ(back[1], 0x43);
  // A refused object: E_FAIL and the device's code; its text from the library.
  EXPECT_EQ(dictionary->GetParameterValue(0x6000, 0, 2, back, &read, &code), E_FAIL);
  EXPECT_NE(code, 0u);
  BSTR text = nullptr;
  EXPECT_EQ(dictionary->GetErrorInfo(0x10000021, &text), S_OK);
  EXPECT_FALSE(Take(text).empty());
  // A code without a text gives E_FAIL and still returns a string, so the caller has to free the
  // output on failure as well.
  EXPECT_EQ(dictionary->GetErrorInfo(0x7EADBEEF, &text), E_FAIL);
  EXPECT_EQ(Take(text), u"Unknown Error");
}

// A GetObject of the SERVO catalog as its archive in a byte BSTR.
BSTR GetObjectImage(WORD index, DWORD count) {
  // Builds the command in order: the catalog entry is selected first, then its parameters are
  // filled by position with 2 bytes of index, 1 byte of subindex (0 here) and 4 bytes of length.
  // The returned string belongs to the caller.
  CCommand_VCS_Servo command;
  command.Reset();
  command.SetCommand(CStdStr<WCHAR>(), korvel::comm::kLayerVirtualDevice, 0);
  command.InitObjectDictionaryCommand(korvel::comm::kVcsServoGetObject);
  const BYTE sub = 0;
  command.SetParameterData(0, &index, 2);
  command.SetParameterData(1, &sub, 1);
  command.SetParameterData(2, &count, 4);
  return korvel::comm::StoreCommandToBstr(command);
}

// InvokeCommand takes its image by address and answers through the same variable. The test shows
// that an answer can be loaded after success, after a device error and after an unreadable image,
// and that unreadable images cause no traffic.
TEST_F(DtmObject, InvokedCommandsComeBackExecutedAndHostileImagesFailCleanly) {
  Drive(7);
  if (HasFatalFailure()) return;
  CComPtr<ICommands> commands = As<ICommands>();
  BSTR image = GetObjectImage(0x3000, 2);
  // The call may put another string into image, so only the value found there afterwards is read
  // and freed.
  ASSERT_EQ(commands->InvokeCommand(&image, 0), S_OK);
  CCommand_VCS executed;
  ASSERT_TRUE(korvel::comm::LoadCommandFromBstr(image, executed));
  SysFreeString(image);
  // Status 1 marks a command that was executed without error; the failures below give 2.
  EXPECT_EQ(executed.GetStatus(), 1);
  BYTE data[2] = {};
  ASSERT_TRUE(executed.GetParameterInfo()->GetReturnParameterData(0, data, 2));
  // The object holds 0x1234, received as 0x34 followed by 0x12.
  EXPECT_EQ(data[0] | (data[1] << 8), 0x1234);

  // A command that fails on the device still comes back, executed, with status 2.
  image = GetObjectImage(0x6000, 2);
  EXPECT_EQ(commands->InvokeCommand(&image, 0), E_FAIL);
  ASSERT_TRUE(korvel::comm::LoadCommandFromBstr(image, executed));
  SysFreeString(image);
  EXPECT_EQ(executed.GetStatus(), 2);

  // A valid image is the raw material for the damaged ones. It is copied by its byte length,
  // because the archive is binary and may contain zero bytes.
  const BSTR good = GetObjectImage(0x3000, 2);
  const std::string whole(reinterpret_cast<const char*>(good), SysStringByteLen(good));
  SysFreeString(good);
  // Half of a valid image, then four 0xFF bytes, which read as one 32-bit count give 4294967295,
  // then 4096 filler bytes. A reader that believes such a count would allocate or read far beyond
  // the data.
  std::string counts = whole.substr(0, whole.size() / 2);
  counts.append(4, '\xFF');
  counts.append(4096, '\x41');
  // The null flag keeps a null BSTR apart from an allocated one of length 0; COM treats both as an
  // empty string, but they are different pointers.
  struct Row {
    const char* name;
    bool null;
    std::string bytes;
  };
  const Row rows[] = {{"null", true, {}},
                      {"empty", false, {}},
                      {"truncated", false, whole.substr(0, whole.size() - 3)},
                      {"garbage", false, std::string(64, '\x5A')},
                      {"a command of another layer", false,
                       [] {
                         // A well-formed archive, so loading alone does not reject it; what is
                         // wrong is the layer and the command identifier it carries.
                         CCommand_VCS other;
                         other.SetCommand(u"Other", 2, 0x10001);
                         const std::vector<BYTE> bytes = other.StoreToBytes();
                         return std::string(bytes.begin(), bytes.end());
                       }()},
                      {"absurd counts", false, counts}};
  // Taken after the two commands that really ran, so the comparison at the end covers the damaged
  // images only.
  const int before = channel_->ExecuteCount();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BSTR hostile = row.null ? nullptr : SysAllocStringByteLen(row.bytes.data(), static_cast<UINT>(row.bytes.size()));
    EXPECT_EQ(commands->InvokeCommand(&hostile, 0), E_FAIL);
    CCommand_VCS answered;
    // Even a null or unreadable input is replaced by an image that can be loaded, with status 2
    // and an error code. A caller can therefore read the reason the same way in every case.
    ASSERT_TRUE(korvel::comm::LoadCommandFromBstr(hostile, answered));
    SysFreeString(hostile);
    EXPECT_EQ(answered.GetStatus(), 2);
    ASSERT_NE(answered.GetError(), nullptr);
    EXPECT_EQ(answered.GetError()->GetErrorCode(), 0x10000021u);
  }
  EXPECT_EQ(channel_->ExecuteCount(), before);
  // Without the address of a string there is nowhere to put an answer, so only the return value
  // reports the failure.
  EXPECT_EQ(commands->InvokeCommand(nullptr, 0), E_FAIL);
}

TEST_F(DtmObject, ExportedRecordingsFreeTheDictionaryImageOnEveryPath) {
  // Before the device type, with a null result, with a damaged image: E_FAIL, and the image is the DTM's to
  // free each time (the sanitizer build sees a leak or a double free).
  CComPtr<IDataRecorderExportImport> recorder = As<IDataRecorderExportImport>();
  LONG result = 7;
  // The image is allocated within the call and no pointer is kept, since the DTM frees it. Freeing
  // it here as well would be a double free.
  EXPECT_EQ(recorder->ExportRecordedData(Bstr(u"/tmp/x"), SysAllocStringByteLen("abc", 3), VARIANT_TRUE, &result),
            E_FAIL);
  Drive(5);
  if (HasFatalFailure()) return;
  EXPECT_EQ(recorder->ExportRecordedData(Bstr(u"/tmp/x"), SysAllocStringByteLen("abc", 3), VARIANT_TRUE, nullptr),
            E_FAIL);
  // Three unusable images: one shorter than a 32-bit field, a long one of 0xFF bytes and an empty
  // one. Their byte lengths are passed explicitly, as the data is not text.
  const std::string hostile[] = {std::string(3, '\x01'), std::string(4096, '\xFF'), std::string()};
  for (const std::string& bytes : hostile) {
    EXPECT_EQ(recorder->ExportRecordedData(Bstr(u"/tmp/x"),
                                           SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size())),
                                           VARIANT_FALSE, &result),
              E_FAIL);
  }
  // A null image leaves nothing to free and fails like a damaged one.
  EXPECT_EQ(recorder->ExportRecordedData(Bstr(u"/tmp/x"), nullptr, VARIANT_FALSE, &result), E_FAIL);
}

// The DTM itself offers no channels, and a channel object created directly from its class has no
// DTM behind it. Its interfaces are still present, but their operations fail.
TEST_F(DtmObject, TheChannelCollectionIsEmptyAndTheChannelClassAnswersAsNoChannel) {
  Drive(5);
  if (HasFatalFailure()) return;
  CComPtr<IFdtChannelCollection> channels;
  ASSERT_EQ(As<IDtmChannel>()->GetChannels(&channels), S_OK);
  LONG count = 7;
  EXPECT_EQ(channels->Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(channels->Count(nullptr), E_POINTER);
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  // In an empty collection index 1 is refused too, so Item fails where the enumerator below simply
  // ends.
  index.lVal = 1;
  CComPtr<IFdtChannel> channel;
  EXPECT_EQ(channels->Item(&index, &channel), E_FAIL);
  EXPECT_EQ(channels->Item(&index, nullptr), E_POINTER);
  CComPtr<IUnknown> enumerator;
  ASSERT_EQ(channels->_NewEnum(&enumerator), S_OK);
  CComPtr<IEnumVARIANT> items;
  ASSERT_EQ(enumerator->QueryInterface(KORVEL_IID_OF(IEnumVARIANT), reinterpret_cast<void**>(&items)), S_OK);
  VARIANT item;
  VariantInit(&item);
  ULONG fetched = 9;
  // Next reports the end with S_FALSE, which still counts as success for SUCCEEDED. A caller has
  // to look at the fetched count, which goes from its preset 9 to 0.
  EXPECT_EQ(items->Next(1, &item, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  CComPtr<IFdtChannel> object;
  ASSERT_EQ(CoCreateInstance(CLSID_DtmVantraFdtChannel, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IFdtChannel),
                             reinterpret_cast<void**>(&object)),
            S_OK);
  BSTR text = nullptr;
  EXPECT_EQ(object->GetChannelPath(&text), E_FAIL);
  CComPtr<IPrivateCommunication> communication;
  ASSERT_EQ(object->QueryInterface(KORVEL_IID_OF(IPrivateCommunication), reinterpret_cast<void**>(&communication)),
            S_OK);
  ULONG code = 77;
  LONG handle = 77;
  // On failure the outputs are left as they were, so the preset 77 remains in both and a caller
  // must not read them as results.
  EXPECT_EQ(communication->PS_GetProtocolStack(Bstr(u"KORVEL SERIAL V2"), &code, &handle), E_FAIL);
  EXPECT_EQ(code, 77u);
  EXPECT_EQ(handle, 77);
  CComPtr<IJournal> journal;
  ASSERT_EQ(object->QueryInterface(KORVEL_IID_OF(IJournal), reinterpret_cast<void**>(&journal)), S_OK);
  EXPECT_EQ(journal->StopJournal(1), E_FAIL);
  for (const IID* iid : {&IID_IPrivateDtmParameter}) {
    void* none = nullptr;
    EXPECT_EQ(object->QueryInterface(*iid, &none), E_NOINTERFACE);
  }
}

// A sink of journal events that counts the transactions it hears of.
class JournalSink : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                    public korvel::com::IDispatchImpl<IJournalEvents> {
 public:
  // IDispatch is answered through IJournalEvents, which makes the sink usable for callers that
  // know events only as dispatch interfaces.
  BEGIN_COM_MAP(JournalSink)
  COM_INTERFACE_ENTRY(IJournalEvents)
  COM_INTERFACE_ENTRY2(IDispatch, IJournalEvents)
  END_COM_MAP()
  STDMETHOD(CommandDone)(LONG, BSTR) override {
    ++done;
    return S_OK;
  }
  // Atomic, because the sink has the multithreaded model and may be called from a thread other
  // than the test's.
  std::atomic<int> done{0};
};

// A DTM that asks to be told of adjustments, counting the calls.
class AdjustmentSink : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                       public IPrivateAdjustmentClient {
 public:
  BEGIN_COM_MAP(AdjustmentSink)
  COM_INTERFACE_ENTRY(IPrivateAdjustmentClient)
  END_COM_MAP()
  STDMETHOD(DoAdjustment)(WORD, WORD, WORD, WORD, BSTR, BSTR) override { return S_OK; }
};

// First without a device type, when registering, reading the version and deleting all files fail,
// then with one. Deletions of unknown versions succeed, while looking up or adding a package that
// does not exist fails.
TEST_F(DtmObject, TheAdjustmentServerKeepsClientsAndVersionFilesOfTheDeviceType) {
  CComPtr<IPrivateAdjustmentServer> server = As<IPrivateAdjustmentServer>();
  // The raw pointer is passed straight to the CComPtr below, which holds the object from then on;
  // the test never releases it by hand.
  korvel::com::CComObject<AdjustmentSink>* sink = nullptr;
  ASSERT_EQ(korvel::com::CComObject<AdjustmentSink>::CreateInstance(&sink), S_OK);
  CComPtr<IPrivateAdjustmentClient> client(sink);
  // Preset to 9, so the zeros expected later must have been written by GetVersion.
  WORD words[4] = {9, 9, 9, 9};
  BSTR path = nullptr;
  BSTR name = nullptr;
  // No device type yet.
  EXPECT_EQ(server->RegisterAdjustmentClient(client), E_FAIL);
  EXPECT_EQ(server->GetVersion(&words[0], &words[1], &words[2], &words[3]), E_FAIL);
  EXPECT_EQ(server->DeleteAllVersionFiles(), E_FAIL);
  Drive(5);
  if (HasFatalFailure()) return;
  EXPECT_EQ(server->RegisterAdjustmentClient(nullptr), E_FAIL);
  // Registering the same client twice succeeds but keeps a single entry: the first removal takes
  // it out and the second finds nothing.
  EXPECT_EQ(server->RegisterAdjustmentClient(client), S_OK);
  EXPECT_EQ(server->RegisterAdjustmentClient(client), S_OK);
  EXPECT_EQ(server->UnregisterAdjustmentClient(client), S_OK);
  EXPECT_EQ(server->UnregisterAdjustmentClient(client), E_FAIL);
  // Not adjusted: the four words are 0, and no package is known.
  ASSERT_EQ(server->GetVersion(&words[0], &words[1], &words[2], &words[3]), S_OK);
  EXPECT_EQ(std::vector<WORD>(words, words + 4), (std::vector<WORD>{0, 0, 0, 0}));
  // Each output is optional, so a caller may ask for none of the four words.
  EXPECT_EQ(server->GetVersion(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(server->GetVersionFile(0x0102, 3, 1, 0x100, &path, &name), E_FAIL);
  EXPECT_EQ(server->GetVersionFile(0x0102, 3, 1, 0x100, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(path, nullptr);
  // Deleting a version that is not stored counts as success, unlike looking it up above.
  EXPECT_EQ(server->DeleteVersionFile(0x0102, 3, 1, 0x100), S_OK);
  EXPECT_EQ(server->DeleteAllVersionFiles(), S_OK);
  // Nothing reported, nothing to adjust to; a file that is no package is not registered.
  EXPECT_EQ(server->DoAdjustment(VARIANT_TRUE), S_OK);
  BSTR notAPackage = SysAllocString(u"/nonexistent/package.bin");
  EXPECT_EQ(server->AddVersionFile(0x0102, 3, 1, 0x100, notAPackage), E_FAIL);
  EXPECT_EQ(server->UpdateVersionFile(0x0102, 3, 1, 0x100, notAPackage), S_OK);  // not the adjusted words
  SysFreeString(notAPackage);
}

// A handle is valid from a successful start to its first stop. Starting needs a device type, a
// sink and a place for the handle; if one is missing it fails.
TEST_F(DtmObject, TheJournalStartsAndStopsThroughItsTable) {
  CComPtr<IJournal> journal = As<IJournal>();
  korvel::com::CComObject<JournalSink>* sink = nullptr;
  ASSERT_EQ(korvel::com::CComObject<JournalSink>::CreateInstance(&sink), S_OK);
  CComPtr<IJournalEvents> events(sink);
  LONG handle = 0;
  EXPECT_EQ(journal->StartJournal(events, &handle), E_FAIL);  // no device type yet
  Drive(7);
  if (HasFatalFailure()) return;
  EXPECT_EQ(journal->StartJournal(nullptr, &handle), E_FAIL);
  EXPECT_EQ(journal->StartJournal(events, nullptr), E_FAIL);
  ASSERT_EQ(journal->StartJournal(events, &handle), S_OK);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(journal->StopJournal(handle), S_OK);
  // The handle was given up by the first stop, so a second stop with it fails instead of ending
  // some other journal.
  EXPECT_EQ(journal->StopJournal(handle), E_FAIL);
}

// Waits, at most ten seconds, until the DTM reports the online state.
bool AwaitOnline(IPrivateDtm* dtm, bool online) {
  // The steady clock is not affected by changes of the system time, so the limit stays ten
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    VARIANT_BOOL state = VARIANT_FALSE;
    // A failing query counts as "not yet" and is repeated until the deadline. A state other than
    // the wanted one is treated the same way.
    if (dtm->IsOnline(&state) == S_OK && (state == VARIANT_TRUE) == online) return true;
    std::this_thread::yield();
  }
  return false;
}

// The online state follows the refresh: starting it brings the DTM online and stopping it takes
// the DTM offline again. Both changes are awaited, because they need not be complete when the call
// returns.
TEST_F(DtmObject, TheRefreshProbesTheControllerAndTakesTheDtmOnlineAndOffline) {
  CComPtr<IPrivateDtmRefreshParameter> refresh = As<IPrivateDtmRefreshParameter>();
  // At this point there is no connection to refresh over, so the start fails instead of being kept
  // for later.
  EXPECT_EQ(refresh->StartRefresh(), E_FAIL);  // not connected
  Drive(7);
  if (HasFatalFailure()) return;
  EXPECT_EQ(refresh->SetRefreshRate(20), S_OK);
  ULONG rate = 0;
  EXPECT_EQ(refresh->GetRefreshRate(&rate), S_OK);
  EXPECT_EQ(rate, 20u);
  VARIANT_BOOL stopped = VARIANT_FALSE;
  EXPECT_EQ(refresh->IsStoppedRefresh(&stopped), S_OK);
  // Setting a rate does not start the refresh; it stays stopped until StartRefresh.
  EXPECT_EQ(stopped, VARIANT_TRUE);
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  CComPtr<IPrivateDtm> privateDtm = As<IPrivateDtm>();
  EXPECT_TRUE(AwaitOnline(privateDtm, true));
  EXPECT_EQ(refresh->IsStoppedRefresh(&stopped), S_OK);
  EXPECT_EQ(stopped, VARIANT_FALSE);
  // The parameter values still cross while the update runs.
  BYTE value[2] = {};
  ULONG read = 0;
  ULONG code = 0;
  // An explicit read has to work beside the running refresh, which uses the same controller
  // connection.
  EXPECT_EQ(As<IParameterDictionary>()->GetParameterValue(0x5002, 1, 2, value, &read, &code), S_OK);
  ASSERT_EQ(refresh->StopRefresh(), S_OK);
  EXPECT_TRUE(AwaitOnline(privateDtm, false));
  EXPECT_EQ(refresh->IsStoppedRefresh(&stopped), S_OK);
  EXPECT_EQ(stopped, VARIANT_TRUE);
}

// The result is a binary image that CVantraStatus loads again, so the test checks the content
// through the same class and not through raw bytes.
TEST_F(DtmObject, TheOnlineDiagnosisIsTheStatusOfTheTwoErrorWords) {
  CComPtr<IPrivateDtmVantraOnlineDiagnosis> diagnosis = As<IPrivateDtmVantraOnlineDiagnosis>();
  BSTR image = nullptr;
  EXPECT_EQ(diagnosis->GetOnlineDiagnosis(&image), E_FAIL);  // no device type yet
  Drive(7);
  if (HasFatalFailure()) return;
  EXPECT_EQ(diagnosis->GetOnlineDiagnosis(nullptr), E_FAIL);
  ASSERT_EQ(diagnosis->GetOnlineDiagnosis(&image), S_OK);
  CVantraStatus status;
  EXPECT_TRUE(status.LoadImage(image));
  SysFreeString(image);
  // The codes are bit positions. Error word 5 has bits 0 and 2 set, and mask 4 marks bit 2 as a
  // warning. That leaves 5 without 4, which is 1, as error code 0, and 5 and 4 in common, which is
  // 4, as warning code 2.
  EXPECT_EQ(status.GetErrorWord(), 5);
  EXPECT_EQ(status.GetWarningMask(), 4);
  ASSERT_EQ(status.GetErrors().size(), 1u);
  EXPECT_EQ(status.GetErrors()[0]->GetCode(), 0);
  ASSERT_EQ(status.GetWarnings().size(), 1u);
  EXPECT_EQ(status.GetWarnings()[0]->GetCode(), 2);
}

// Most of these calls run before any device type is set, so their answers do not depend on the
// device. The options interface and the help requests are tried after Drive(5).
TEST_F(DtmObject, TheModulePathAndTheFixedAnswers) {
  BSTR path = nullptr;
  ASSERT_EQ(As<IControllerSpecific>()->GetModulePath(&path), S_OK);
  EXPECT_EQ(korvel::text::Utf16ToUtf8(Take(path)), Absolute(DTM_VANTRA_MODULE));
  EXPECT_EQ(As<IControllerSpecific>()->UnusedControllerSpecific(1, 2), E_FAIL);
  EXPECT_EQ(As<IPrivateCommand>()->InvokePrivateCommand(VARIANT_TRUE), S_OK);
  BSTR none = nullptr;
  // The missing output is checked first and gives E_POINTER; with an output present the same
  // method answers E_NOTIMPL.
  EXPECT_EQ(As<IDtmOnlineDiagnosis>()->UnusedDiagnosisQuery(nullptr), E_POINTER);
  EXPECT_EQ(As<IDtmOnlineDiagnosis>()->UnusedDiagnosisQuery(&none), E_NOTIMPL);
  EXPECT_EQ(As<IDtmOnlineDiagnosis>()->GetDiagnosisDocument(&none), E_FAIL);
  EXPECT_EQ(As<IFdtEvents>()->UnusedEvent1(nullptr, nullptr), S_OK);
  EXPECT_EQ(As<IPrivateAdjustmentServer>()->CloseAllNonValidControls(), S_OK);
  IOptionsServer* options = nullptr;
  EXPECT_EQ(As<IInterfaceProvider>()->GetInterface(nullptr), E_POINTER);
  // The options object is available only with a device type: the same call fails here and succeeds
  // after Drive(5).
  EXPECT_EQ(As<IInterfaceProvider>()->GetInterface(&options), E_FAIL);
  Drive(5);
  if (HasFatalFailure()) return;
  ASSERT_EQ(As<IInterfaceProvider>()->GetInterface(&options), S_OK);
  EXPECT_NE(options, nullptr);
  // Help requests reach the frame with the device type's name and descriptor filled in; S_FALSE when taken.
  project_.ClearCalls();
  EXPECT_EQ(As<IHelp>()->ShowHelp(7, nullptr, nullptr, 1, 2, 3, 4, 5), S_FALSE);
  EXPECT_EQ(As<IHelp>()->ShowHelpTopic(8, nullptr, nullptr, 1, 2, 3, 4, 5), S_FALSE);
  // Both help methods arrive at the frame as the call ShowHelp, so one count covers them. The
  // texts passed were null, so the name found in the call was filled in by the DTM.
  ASSERT_EQ(project_.Calls(u"ShowHelp").size(), 2u);
  EXPECT_NE(project_.Calls(u"ShowHelp")[0].find(u"VANTRA"), std::u16string::npos);
  // From here the frame refuses the call, and the DTM passes this on as E_FAIL. A caller can tell
  // it from S_FALSE, which means that the frame took the request.
  project_.Fail(u"ShowHelp");
  EXPECT_EQ(As<IHelp>()->ShowHelp(7, nullptr, nullptr, 1, 2, 3, 4, 5), E_FAIL);
  LONG result = 0;
  EXPECT_EQ(As<IWizardRemoteControl>()->RemoteControlWizard(nullptr, nullptr, nullptr, nullptr, 1, 1, nullptr, 0, 0, 0,
                                                            0, nullptr, 0),
            E_FAIL);
  (void)result;
}

}  // namespace
