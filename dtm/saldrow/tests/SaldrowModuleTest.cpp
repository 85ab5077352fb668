// The built Saldrow module, loaded as the frame loads it: its registration in the test's own registry, its
// resources, the frame's DTM wrapper running it with its IPC device type and channel, the channel object's
// interfaces and the stored configuration.
#include "SaldrowTestSupport.h"
#include "testing/comm_dtm_support/InformationDocument.h"
#include "testing/registry_dump/RegistryDump.h"

using korvel::com::GuidToString;
using saldrow_test::Absolute;
using saldrow_test::Bstr;
using saldrow_test::CComPtr;
using saldrow_test::Regsvr;
using saldrow_test::SaldrowRunning;

namespace {

using korvel::testing::DumpClassesRootKey;

struct ClassNames {
  const CLSID* clsid;
  const char16_t* name;
};
constexpr ClassNames kClasses[] = {{&CLSID_SaldrowDtm, u"Dtm"},
                                   {&CLSID_SaldrowFdtChannel, u"FdtChannel"},
                                   {&CLSID_SaldrowFdtChannelCollection, u"FdtChannelCollection"}};

std::vector<std::u16string> SaldrowKeys() {
  std::vector<std::u16string> lines;
  for (const ClassNames& entry : kClasses) DumpClassesRootKey(u"CLSID\\" + GuidToString(*entry.clsid), lines);
  for (const ClassNames& entry : kClasses) {
    const std::u16string progId = std::u16string(u"korvel.Saldrow.") + entry.name;
    DumpClassesRootKey(progId, lines);
    DumpClassesRootKey(progId + u".1", lines);
  }
  DumpClassesRootKey(u"Component Categories", lines);
  DumpClassesRootKey(u"TypeLib\\" + GuidToString(LIBID_Saldrow), lines);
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

// The information document Saldrow answers the frame: the FDT version it implements and its own version
// record as the DTM information states them, then its IPC device type.
TEST_F(SaldrowRunning, TheInformationDocumentStatesFdtVersionOneTwo) {
  CDtmInformation read;
  auto wrapper = Start(&read);
  const std::u16string document = trennick_test::InformationDocument(wrapper->GetDtm());
  EXPECT_NE(document.find(trennick_test::kCommunicationDtmInformationHead), std::u16string::npos)
      << korvel::text::Utf16ToUtf8(document);
}

// The channel object answers what a device DTM below it uses and the bus scan; the proxy setting and the
// extended scanning have no interface here.
TEST_F(SaldrowRunning, TheChannelObjectScansButHasNoPrivateParametersNorExtendedScanning) {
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
                         &IID_IPrivateCommunication, &IID_IPrivateFdtChannel, &IID_INetworkScanning2}) {
    EXPECT_EQ(answers(*iid), S_OK) << korvel::text::Utf16ToUtf8(GuidToString(*iid));
  }
  for (const IID* iid : {&IID_IPrivateDtmParameter, &IID_INetworkScanning3}) {
    EXPECT_EQ(answers(*iid), E_NOINTERFACE) << korvel::text::Utf16ToUtf8(GuidToString(*iid));
  }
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

// The stored configuration: the channel as "Channel" with "Name", no scanning settings (not even chosen
// ones); scanning settings found in a loaded document are ignored and not written again; a document of
// another version is read as it is (no converter).
// Scanning settings as the USB DTM stores them inside its "Channel".
constexpr const char* kStoredScanning =
    "<NetworkScanning><ScanningSetting><NumberOfDevicesInNetwork>1</NumberOfDevicesInNetwork>"
    "<ProtocolStack>KORVEL SERIAL V2</ProtocolStack><Interface>IPC</Interface><Port>IPC7</Port>"
    "</ScanningSetting></NetworkScanning>";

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
  CComPtr<INetworkScanning2> scanning;
  ASSERT_EQ(Channel(*wrapper)->QueryInterface(IID_INetworkScanning2, reinterpret_cast<void**>(&scanning)), S_OK);
  EXPECT_EQ(scanning->SelectInterface(Bstr(u"IPC")), S_OK);
  EXPECT_EQ(scanning->SetNumberOfDevices(1), S_OK);
  CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(wrapper->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
  LARGE_INTEGER start{};
  // The whole text of a stream.
  auto text = [&start](IStream* written) {
    STATSTG stat{};
    std::string content;
    if (written->Stat(&stat, STATFLAG_NONAME) != S_OK || written->Seek(start, STREAM_SEEK_SET, nullptr) != S_OK) {
      return content;
    }
    content.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    if (written->Read(content.data(), static_cast<ULONG>(content.size()), &read) != S_OK) content.clear();
    content.resize(read);
    return content;
  };
  const std::string saved = text(stream);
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
    withScanning.replace(inside - 1, 2, std::string(">") + kStoredScanning + "</Channel>");
  } else {
    withScanning.insert(inside + 1, kStoredScanning);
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
  CComPtr<IStream> again;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &again), S_OK);
  ASSERT_EQ(secondPersist->Save(again, TRUE), S_OK);
  const std::string resaved = text(again);
  EXPECT_NE(resaved.find("<Channel Name="), std::string::npos) << resaved;
  EXPECT_EQ(resaved.find("NetworkScanning"), std::string::npos) << resaved;
}

// End to end: the driver starts the real simulator on the test's copy, a device DTM's commands reach it
// from two threads at once, and closing and releasing leave no simulator behind.
}  // namespace
