// Trennick as the frame runs it, down to the controller: the built module created by class identifier
// from the test's registry, driven through its life cycle by the frame's DTM wrapper inside a fake project;
// a device DTM added below its USB channel through the channel's sub-topology, then the device DTM's
// commands through the channel's private communication interface on the fake FTDI device, whose peer is
// the simulator's core serving the test controller. And the frame saving Trennick, releasing it and
// creating it again from the stored state.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "comm/framework/core/CommandBstr.h"
#include "fdt/wrappers/ChannelWrappers.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/com/atl.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"
#include "testing/comm_dtm_support/UsbTestSupport.h"
#include "testing/core_test_dtm/TestBstr.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

using core_test::Bstr;
using korvel::com::CComPtr;
using trennick_test::Bytes;
using trennick_test::Le32;
using trennick_test::ReadObject;
using trennick_test::V2Command;
using trennick_test::WriteObject;

namespace {

// The fake FTDI provider comes first for the module's interface layer.
[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {DTM_TRENNICK, FDT_TEST_DTM}));

constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";
constexpr const char16_t* kTrennickTag = u"Trennick1";
constexpr const char16_t* kChannelPath = u"Trennick1/0";
constexpr const char16_t* kDeviceTag = u"Device1";
constexpr ULONG kBadParameter = 0x1000000C;
constexpr std::uint32_t kReadOnlyError = 0x06010002;

// The frame around the DTM: its container is the fake project's (events, topology, project requests).
class ProjectHolder : public IFdtContainerHolder {
 public:
  explicit ProjectHolder(fdt_test::CFakeProject& project) : project_(project) {}
  IFdtContainer* GetFdtContainer() override { return project_.GetContainer(); }

 private:
  fdt_test::CFakeProject& project_;
};

// The answer of a serial V2 command: the device's error word and the bytes after it.
struct Answer {
  bool ran = false;
  std::uint32_t error = 0xFFFFFFFF;
  Bytes data;
};

class TrennickEndToEnd : public ::testing::Test {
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

  std::unique_ptr<CDtmWrapper> Wrapper() {
    auto wrapper = std::make_unique<CDtmWrapper>();
    wrapper->SetContainer(&holder_);
    wrapper->SetUserContext(&context_);
    wrapper->SetEventManager(&events_);
    wrapper->SetInstanceManager(&instances_);
    wrapper->SetView(&view_);
    wrapper->SetClsid(CLSID_TrennickDtm);
    EXPECT_TRUE(wrapper->SetSystemTag(kTrennickTag));
    return wrapper;
  }

  // The frame's sequence for a new Trennick: the new data set, the environment, the DTM's information, a
  // new instance of its USB device type, the user information, and the communication (none above it).
  std::unique_ptr<CDtmWrapper> StartNew() {
    auto wrapper = Wrapper();
    EXPECT_TRUE(wrapper->Create());
    EXPECT_TRUE(wrapper->InitNewPersistence());
    EXPECT_TRUE(wrapper->SetEnvironment());
    wrapper->SetState(kDtmNewInstance);
    CDtmInformation information;
    EXPECT_TRUE(wrapper->ReadDtmInformation(&information));
    if (information.GetDeviceTypes().size() != 1) return nullptr;
    wrapper->SetDeviceType(information.GetDeviceTypes()[0]->Clone().release());
    EXPECT_TRUE(wrapper->Initialize());
    EXPECT_TRUE(wrapper->Start());
    EXPECT_TRUE(wrapper->Connect(nullptr));
    return wrapper;
  }

  // The frame lets go of a connected Trennick. The fake project only records the DTM's reports, so the
  // events the frame's container would raise are raised here; the DTM's own reports are checked.
  void Release(std::unique_ptr<CDtmWrapper> wrapper) {
    project_.ClearCalls();
    events_.RaisePreparedToReleaseCommunication(true, kTrennickTag);
    ASSERT_TRUE(wrapper->Disconnect());
    events_.RaisePreparedToRelease(true, kTrennickTag);
    ASSERT_TRUE(wrapper->PrepareRelease());
    ASSERT_TRUE(wrapper->ReleaseDtm());
    EXPECT_EQ(
        project_.Calls(u"OnPreparedToRelease"),
        (std::vector<std::u16string>{u"OnPreparedToReleaseCommunication Trennick1", u"OnPreparedToRelease Trennick1"}));
  }

  // A device DTM of the serial V2 bus category in the project, below Trennick's channel.
  CComPtr<IDtm> AddDeviceDtm() {
    CComPtr<IDtm> child;
    if (CComPtr<IUnknown> made = fdt_test::NewDeviceDtm(kDeviceTag, kBusCategorySerialV2)) {
      made->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&child));
    }
    EXPECT_NE(child, nullptr);
    if (!child) return child;
    project_.AddNode(kDeviceTag, kTrennickTag, kChannelPath, child);
    return child;
  }

  static Answer Run(IPrivateCommunication* communication, LONG handle, const CCommand_PS_KorvelSerialV2& command) {
    Answer answer;
    BSTR image = korvel::comm::StoreCommandToBstr(command);
    const HRESULT hr = communication->PS_ExecuteCommand(&image, handle, 0);
    CCommand_PS_KorvelSerialV2 done;
    answer.ran = hr == S_OK && korvel::comm::LoadCommandFromBstr(image, done);
    SysFreeString(image);
    if (!answer.ran) return answer;
    const auto data = korvel::comm::GetReturnBytes(done, korvel::comm::kV2Data);
    answer.error = Le32(data, 0);
    answer.data.assign(data.begin() + std::min<std::size_t>(4, data.size()), data.end());
    return answer;
  }

  // The whole value of an object read in segments under one kept gateway lock; empty on any failure.
  static std::string ReadSegmented(IPrivateCommunication* communication, LONG handle, std::uint16_t index) {
    const Answer initiate = Run(communication, handle, *V2Command(0x61, ReadObject(index, 0), 1));
    if (initiate.error != 0) return {};
    const std::uint32_t size = Le32(initiate.data, 0);
    std::string value;
    BYTE toggle = 0;
    for (int segment = 0; value.size() < size && segment < 16; ++segment) {
      const Answer part = Run(communication, handle, *V2Command(0x62, Bytes{toggle, 0}, 1));
      if (part.error != 0 || part.data.size() < 2 || part.data.size() < 2u + part.data[0]) return {};
      value.append(part.data.begin() + 2, part.data.begin() + 2 + part.data[0]);
      toggle ^= 1;
      if ((part.data[1] & 0x02) != 0) break;  // the last segment
    }
    // The gateway lock goes with the next command that does not keep it.
    if (Run(communication, handle, *V2Command(0x60, ReadObject(0x5002, 1))).error != 0) return {};
    return value.size() == size ? value : std::string();
  }

  static CStdStr<WCHAR> Text(CDtmWrapper& wrapper, const char16_t* name) {
    VARIANT value;
    VariantInit(&value);
    CStdStr<WCHAR> text;
    if (wrapper.GetPrivateParameter(name, &value) && value.vt == VT_BSTR && value.bstrVal != nullptr)
      text = value.bstrVal;
    VariantClear(&value);
    return text;
  }
  static ULONG Number(CDtmWrapper& wrapper, const char16_t* name) {
    VARIANT value;
    VariantInit(&value);
    ULONG number = 0xFFFFFFFF;
    if (wrapper.GetPrivateParameter(name, &value) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_UI4)))
      number = value.ulVal;
    VariantClear(&value);
    return number;
  }

  trennick_test::FakeFtdi ftdi_;
  trennick_test::SimulatedController controller_;
  fdt_test::CFakeProject project_;
  ProjectHolder holder_{project_};
  korvel::system::ManualClock clock_{0, korvel::system::ManualClock::Stepping{}};
  CEventManager events_{clock_};
  fdt_test::CFakeWrapperView view_;
  CContextManager context_;
  CInstanceManager instances_;
};

TEST_F(TrennickEndToEnd, ADeviceDtmAddedBelowTheChannelRunsItsCommandsOnTheController) {
  auto trennick = StartNew();
  ASSERT_TRUE(trennick);
  ASSERT_EQ(trennick->GetState(), kDtmOnline);

  // The frame reaches the channel through the DTM's channel collection and adds the device DTM below it.
  CDtmChannels channels;
  ASSERT_TRUE(trennick->ReadChannels(&channels));
  ASSERT_EQ(channels.GetChannels().size(), 1u);
  CFdtChannelWrapper& channel = *channels.GetChannels()[0];
  CStdStr<WCHAR> path;
  ASSERT_TRUE(channel.GetChannelPath(path));
  EXPECT_EQ(path, kChannelPath);
  CComPtr<IDtm> device = AddDeviceDtm();
  ASSERT_TRUE(device);
  ASSERT_TRUE(channel.ValidateAddChild(kDeviceTag));
  ASSERT_TRUE(channel.OnAddChild(kDeviceTag));
  EXPECT_FALSE(channel.ValidateAddChild(kDeviceTag)) << "a child is added once";
  // The channel took the child's protocol stack and gave it the first node id.
  EXPECT_EQ(Text(*trennick, u"ProtocolStack"), kV2);
  VARIANT nodeId;
  VariantInit(&nodeId);
  CComPtr<IPrivateDtmParameter> deviceParameters;
  ASSERT_EQ(device->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&deviceParameters)), S_OK);
  ASSERT_EQ(deviceParameters->GetPrivateParameter(Bstr(u"NodeId"), &nodeId), S_OK);
  ASSERT_EQ(VariantChangeType(&nodeId, &nodeId, 0, VT_I4), S_OK);
  EXPECT_EQ(nodeId.lVal, 1);
  EXPECT_EQ(project_.OutstandingDtms(), 0);

  // The frame hands the device DTM the channel's communication; the device DTM takes its private interface.
  IFdtCommunication* fdtCommunication = nullptr;
  ASSERT_TRUE(channel.GetCommunication(&fdtCommunication));
  VARIANT_BOOL connected = VARIANT_FALSE;
  ASSERT_EQ(device->SetCommunication(fdtCommunication, &connected), S_OK);
  EXPECT_EQ(connected, VARIANT_TRUE);
  CComPtr<IPrivateCommunication> communication;
  ASSERT_EQ(fdtCommunication->QueryInterface(IID_IPrivateCommunication, reinterpret_cast<void**>(&communication)),
            S_OK);
  ULONG error = 0xFFFF;
  LONG handle = 0;
  ASSERT_EQ(communication->PS_OpenProtocolStack(Bstr(kV2), Bstr(u"USB"), Bstr(u"USB0"), &error, &handle), S_OK)
      << std::hex << error;
  ASSERT_NE(handle, 0);

  // Two threads at once: one reads the long text in segments, the other reads the version and writes and
  // reads back the persistent object.
  const std::string expectedText = korvel::testing::LongObjectText();
  auto segmented = std::async(std::launch::async, [&] {
    int good = 0;
    for (int i = 0; i < 5; ++i)
      good += ReadSegmented(communication, handle, korvel::testing::kLongObject) == expectedText;
    return good;
  });
  auto plain = std::async(std::launch::async, [&] {
    int good = 0;
    for (std::uint32_t i = 0; i < 20; ++i) {
      const Answer version = Run(communication, handle, *V2Command(0x60, ReadObject(0x5002, 1)));
      const std::uint32_t written = 50 * i + 7;
      const Answer write =
          Run(communication, handle, *V2Command(0x68, WriteObject(korvel::testing::kPersistentObject, 0, written)));
      const Answer back =
          Run(communication, handle, *V2Command(0x60, ReadObject(korvel::testing::kPersistentObject, 0)));
      good += version.error == 0 && Le32(version.data, 0) == 0x0102u && write.error == 0 && back.error == 0 &&
              Le32(back.data, 0) == written;
    }
    return good;
  });
  EXPECT_EQ(segmented.get(), 5);
  EXPECT_EQ(plain.get(), 20);

  // A write the controller refuses: the call succeeds, the device's error is inside the image.
  const Answer refused = Run(communication, handle, *V2Command(0x68, WriteObject(0x2001, 0, 7)));
  EXPECT_TRUE(refused.ran);
  EXPECT_EQ(refused.error, kReadOnlyError);

  // An image cut anywhere, or no image, fails and leaves the caller's BSTR.
  BSTR whole = korvel::comm::StoreCommandToBstr(*V2Command(0x60, ReadObject(0x5002, 1)));
  const UINT length = SysStringByteLen(whole);
  for (UINT cut : {0u, 1u, length / 2, length - 1}) {
    BSTR image = SysAllocStringByteLen(reinterpret_cast<const char*>(whole), cut);
    BSTR before = image;
    EXPECT_EQ(communication->PS_ExecuteCommand(&image, handle, 0), E_FAIL) << "cut at " << cut;
    EXPECT_EQ(image, before) << "cut at " << cut;
    SysFreeString(image);
  }
  SysFreeString(whole);
  BSTR none = nullptr;
  EXPECT_EQ(communication->PS_ExecuteCommand(&none, handle, 0), E_FAIL);
  EXPECT_EQ(none, nullptr);

  // A selection of the two ports: one name a call, the second the last, then "Bad Parameter".
  std::vector<std::u16string> ports;
  std::vector<LONG> ends;
  BSTR name = nullptr;
  LONG end = -1;
  for (HRESULT hr = communication->PS_GetPortNameSelection(Bstr(kV2), Bstr(u"USB"), 1, &name, &end, &error); hr == S_OK;
       hr = communication->PS_GetPortNameSelection(nullptr, nullptr, 0, &name, &end, &error)) {
    ports.emplace_back(name);
    ends.push_back(end);
    SysFreeString(name);
    name = nullptr;
  }
  EXPECT_EQ(ports, (std::vector<std::u16string>{u"USB0", u"USB1"}));
  EXPECT_EQ(ends, (std::vector<LONG>{0, 1}));
  EXPECT_EQ(error, kBadParameter);

  // The FDT communication interface answers only its supported protocols: one bus category.
  Bstr protocols;
  ASSERT_EQ(fdtCommunication->GetSupportedProtocols(&protocols), S_OK);
  const std::u16string document = protocols.Text();
  std::size_t categories = 0;
  for (std::size_t at = document.find(u"busCategory="); at != std::u16string::npos;
       at = document.find(u"busCategory=", at + 1)) {
    ++categories;
  }
  EXPECT_EQ(categories, 1u) << korvel::text::Utf16ToUtf8(document);
  EXPECT_NE(document.find(kV2), std::u16string::npos);
  Bstr text(u"x"), out;
  VARIANT_BOOL answer = VARIANT_FALSE;
  EXPECT_EQ(fdtCommunication->UnusedCommunication1(text), E_NOTIMPL);
  EXPECT_EQ(fdtCommunication->UnusedCommunication2(text, text, text, text, &answer), E_NOTIMPL);
  EXPECT_EQ(fdtCommunication->UnusedCommunication3(text, text, &answer), E_NOTIMPL);
  EXPECT_EQ(fdtCommunication->UnusedCommunication4(text, text, &answer), E_NOTIMPL);
  EXPECT_EQ(fdtCommunication->UnusedCommunication6(text, &out), E_NOTIMPL);
  EXPECT_EQ(fdtCommunication->UnusedCommunication7(text, &out), E_NOTIMPL);
  EXPECT_EQ(fdtCommunication->UnusedCommunication8(text, &out), E_NOTIMPL);

  EXPECT_EQ(communication->PS_CloseProtocolStack(handle, &error), S_OK);
  communication.Release();
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

TEST_F(TrennickEndToEnd, TheFrameSavesTrennickReleasesItAndCreatesItAgainFromTheStoredState) {
  auto first = StartNew();
  ASSERT_TRUE(first);
  // The settings the user chose: the second controller, another time-out.
  VARIANT port;
  VariantInit(&port);
  port.vt = VT_BSTR;
  port.bstrVal = SysAllocString(u"USB1");
  ASSERT_TRUE(first->SetPrivateParameter(u"Port", port));
  VariantClear(&port);
  VARIANT timeout;
  VariantInit(&timeout);
  timeout.vt = VT_UI4;
  timeout.ulVal = 4711;
  ASSERT_TRUE(first->SetPrivateParameter(u"Timeout", timeout));
  const CStdStr<WCHAR> interfaceName = Text(*first, u"Interface");
  const ULONG baudrate = Number(*first, u"Baudrate");
  EXPECT_FALSE(interfaceName.empty());

  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  IDtm* dtm = nullptr;
  ASSERT_TRUE(first->GetDtm(&dtm));
  ASSERT_TRUE(first->SaveDtmState(dtm, stream));
  ASSERT_TRUE(first->PutDtm());
  Release(std::move(first));

  LARGE_INTEGER start{};
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  auto second = Wrapper();
  ASSERT_TRUE(second->LoadInstance(stream));
  ASSERT_TRUE(second->Start());
  ASSERT_TRUE(second->Connect(nullptr));
  EXPECT_EQ(Text(*second, u"Port"), u"USB1");
  EXPECT_EQ(Number(*second, u"Timeout"), 4711u);
  EXPECT_EQ(Text(*second, u"ProtocolStack"), kV2);
  EXPECT_EQ(Text(*second, u"Interface"), interfaceName);
  EXPECT_EQ(Number(*second, u"Baudrate"), baudrate);
  Release(std::move(second));
}

// A project of an older release goes online: its data set (the binary 1.20 form, the XML 1.30 form of
// Trennick and of the former USB module) names the serial V2 stack by its former name, which the loaded
// channel takes as the stack of today. A stack the channel does not offer at all gives way to its first
// one, and the frame is told.
TEST_F(TrennickEndToEnd, ADataSetOfAnOlderReleaseLoadsAndGoesOnline) {
  const auto fixture = [](const char* name) {
    std::ifstream file(std::string(TRENNICK_PERSISTENCE_DATA) + "/" + name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  };
  // Today's form with a stack that no model lists.
  std::string foreign;
  {
    auto fresh = StartNew();
    ASSERT_TRUE(fresh);
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    IDtm* dtm = nullptr;
    ASSERT_TRUE(fresh->GetDtm(&dtm));
    ASSERT_TRUE(fresh->SaveDtmState(dtm, stream));
    ASSERT_TRUE(fresh->PutDtm());
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    foreign.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ULONG read = 0;
    ASSERT_EQ(stream->Read(foreign.data(), static_cast<ULONG>(foreign.size()), &read), S_OK);
    const std::string stack = "<ProtocolStack>KORVEL SERIAL V2</ProtocolStack>";
    const std::size_t at = foreign.find(stack);
    ASSERT_NE(at, std::string::npos) << foreign;
    foreign.replace(at, stack.size(), "<ProtocolStack>KORVEL CANOPEN</ProtocolStack>");
    Release(std::move(fresh));
  }
  const struct {
    const char* what;
    std::string data;
    const char16_t* port;
    std::vector<std::u16string> messages;
  } cases[] = {
      {"1.20", fixture("stg120_complete.bin"), u"USB0", {}},
      {"1.30", fixture("trennick_130.xml"), u"USB0", {}},
      {"1.30 of the former module", fixture("lirak2_130.xml"), u"USB0", {}},
      {"a stack nobody offers",
       foreign,
       u"USB0",
       {u"OnErrorMessage Trennick1 The stored protocol stack \"KORVEL CANOPEN\" is not available: the channel uses "
        u"\"KORVEL SERIAL V2\"."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.data.empty());
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(c.data.data(), static_cast<ULONG>(c.data.size()), &written), S_OK);
    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    project_.ClearCalls();
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->LoadInstance(stream));
    ASSERT_TRUE(wrapper->Start());
    EXPECT_EQ(Text(*wrapper, u"ProtocolStack"), kV2);
    EXPECT_EQ(project_.Calls(u"OnErrorMessage"), c.messages);
    ASSERT_TRUE(wrapper->Connect(nullptr));
    EXPECT_EQ(wrapper->GetState(), kDtmOnline);
    EXPECT_EQ(Text(*wrapper, u"Port"), c.port);
    // The channel's own stack carries a device DTM's command to the controller.
    CDtmChannels channels;
    ASSERT_TRUE(wrapper->ReadChannels(&channels));
    ASSERT_EQ(channels.GetChannels().size(), 1u);
    IFdtCommunication* fdtCommunication = nullptr;
    ASSERT_TRUE(channels.GetChannels()[0]->GetCommunication(&fdtCommunication));
    CComPtr<IPrivateCommunication> communication;
    ASSERT_EQ(fdtCommunication->QueryInterface(IID_IPrivateCommunication, reinterpret_cast<void**>(&communication)),
              S_OK);
    ULONG error = 0;
    LONG handle = 0;
    ASSERT_EQ(communication->PS_GetProtocolStack(Bstr(kV2), &error, &handle), S_OK);
    ASSERT_NE(handle, 0);
    const Answer version = Run(communication, handle, *V2Command(0x60, ReadObject(0x5002, 1)));
    EXPECT_EQ(version.error, 0u);
    EXPECT_EQ(Le32(version.data, 0), 0x0102u);
    communication.Release();
    Release(std::move(wrapper));
  }
}

}  // namespace
