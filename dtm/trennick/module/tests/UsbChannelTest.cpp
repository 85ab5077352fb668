// Trennick's USB channel in this process: the device type with its communication model over the fake FTDI
// device, whose peer is the simulator's core serving the test controller. The channel's settings and their
// checks, the handle rules, the device type's close, and IPrivateCommunication on the channel's COM object
// down to the controller and back.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <set>
#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/JournalInterfaces.h"
#include "comm/framework/core/UsbVendorId.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "common/XmlReader.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"
#include "dtm/trennick/module/CommunicationModel.h"
#include "dtm/trennick/module/TrennickImpl.h"
#include "fdt/documents/ScanIdentification.h"
#include "testing/comm_dtm_support/UsbTestSupport.h"
#include "testing/simulator_core_peer/ControllerFixture.h"

using korvel::com::CComPtr;
using korvel::trennick::CTrennickDeviceTypeImpl;
using korvel::trennick::CUsbChannel;
using trennick_test::Bytes;
using trennick_test::FakeFtdi;
using trennick_test::kControllerFtdiId;
using trennick_test::Le32;
using trennick_test::ReadObject;
using trennick_test::SimulatedController;
using trennick_test::V2Command;
using trennick_test::WriteObject;

namespace {

// The variable is there for its initializer alone: setenv runs while this file's globals are
// initialized, so the path is in the environment before a test here runs. The last argument 1
// replaces a value the environment already has.
[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";
// The code the selection calls leave in their error argument once there is no further element, and
// when the out pointer for the name is null.
constexpr std::uint32_t kBadParameter = 0x1000000C;

// The caller owns the BSTR inside and has to call VariantClear. The tests do so right after
// SetParameter returns and go on to check the channel, so they rely on the setting not pointing
// into this VARIANT.
VARIANT Text(const char16_t* text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  return value;
}

// Each test gets a freshly built device type and channel. The checks in SetUp are fatal ones, and
// Google Test skips the test body after a fatal failure there, so the tests use channel_ without
// testing it for null.
class UsbChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ftdi_.Ready());
    ASSERT_TRUE(controller_.Opened());
    ftdi_.Reset();
    // Two controllers: ports "USB0" and "USB1" (only the device opened answers, through the peer).
    ftdi_.AddDevice(kControllerFtdiId, "KV1");
    ftdi_.AddDevice(kControllerFtdiId, "KV2");
    ftdi_.SetPeer(&controller_);
    korvel::trennick::FillUsbDeviceType(document_);
    deviceType_ = std::make_unique<CTrennickDeviceTypeImpl>();
    // The device type gets the address of document_, not a document of its own, so document_ has
    // to be filled before this call and has to stay in place as long as deviceType_ lives.
    deviceType_->SetDeviceType(&document_);
    ASSERT_TRUE(deviceType_->CreateCommunication());
    // A borrowed pointer: the channel goes with the device type. A test that resets deviceType_ or
    // releases its communication must not use channel_ afterwards.
    channel_ = deviceType_->GetUsbChannel();
    ASSERT_NE(channel_, nullptr);
  }
  void TearDown() override {
    // The device type goes first, while the peer is still set, because tests that call Open leave
    // their stack open and the teardown of the channel may still talk to the device. A test that
    // has already reset it is fine: resetting an empty unique_ptr does nothing.
    deviceType_.reset();
    ftdi_.SetPeer(nullptr);
  }

  // Hands out a borrowed pointer, so callers do not release it. The pointer is good only while the
  // channel holds its object; a test that needs it longer has to add a reference of its own before
  // the channel goes.
  IPrivateCommunication* Communication() {
    IPrivateCommunication* communication = nullptr;
    channel_->GetObject()->GetUnknown()->QueryInterface(IID_IPrivateCommunication,
                                                        reinterpret_cast<void**>(&communication));
    if (communication != nullptr) communication->Release();  // the channel's own reference keeps it
    return communication;
  }
  // Opens the stack through the COM interface, not through Connect. The check on the result does
  // not end the function, so the three BSTRs are freed on failure as well and the handle comes
  // back as 0; callers assert that it is not 0 before they use it.
  LONG Open() {
    BSTR stack = SysAllocString(kV2);
    BSTR interfaceName = SysAllocString(u"USB");
    BSTR port = SysAllocString(u"USB0");
    ULONG error = 0xFFFF;
    LONG handle = 0;
    EXPECT_EQ(Communication()->PS_OpenProtocolStack(stack, interfaceName, port, &error, &handle), S_OK)
        << std::hex << error;
    SysFreeString(stack);
    SysFreeString(interfaceName);
    SysFreeString(port);
    return handle;
  }
  // The command through the channel's object; the answer's command (null when the call failed).
  std::unique_ptr<CCommand_PS_KorvelSerialV2> Execute(const CCommand_PS_KorvelSerialV2& command, LONG handle) {
    // The image is an in and out argument. On success the variable holds the answer's BSTR, on
    // failure still the one stored here; either way exactly one BSTR is left to free, and it is
    // freed on both paths.
    BSTR image = korvel::comm::StoreCommandToBstr(command);
    if (Communication()->PS_ExecuteCommand(&image, handle, 0) != S_OK) {
      SysFreeString(image);
      return nullptr;
    }
    auto answer = std::make_unique<CCommand_PS_KorvelSerialV2>();
    // An answer that does not load gives null just as a failed call does. An error reported by the
    // controller is not null: it arrives as a loaded command whose data begins with a nonzero
    // code.
    const bool loaded = korvel::comm::LoadCommandFromBstr(image, *answer);
    SysFreeString(image);
    return loaded ? std::move(answer) : nullptr;
  }
  // A command without error information counts as error 0, so a result of 0 does not tell a
  // missing error object from one that holds code 0.
  static std::uint32_t CommandError(const CCommandRoot& command) {
    return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
  }

  // The order of the members matters: they are destroyed from the last to the first, so
  // deviceType_ goes before the document_ it points to, and before the controller and the fake
  // device.
  FakeFtdi ftdi_;
  SimulatedController controller_;
  CDtmDeviceType document_;
  std::unique_ptr<CTrennickDeviceTypeImpl> deviceType_;
  CUsbChannel* channel_ = nullptr;
};

// --- settings -------------------------------------------------------------------------------------------

TEST_F(UsbChannelTest, AttachingTheDeviceTypeAppliesTheModelsFirstSetting) {
  // No setter has run at this point; the values come from SetUp alone. USB0 is the first of the
  // two devices added there.
  EXPECT_EQ(channel_->GetProtocolStackSetting(), kV2);
  EXPECT_EQ(channel_->GetInterfaceSetting(), u"USB");
  EXPECT_EQ(channel_->GetPortSetting(), u"USB0");
  std::uint32_t baudrate = 0;
  std::uint32_t timeout = 0;
  // The port name is not one of the ports, and the defaults are found all the same: they are
  // looked up without checking the port. The null at the end leaves out an output the test does
  // not need.
  ASSERT_TRUE(channel_->GetDefaultProtocolStackSettings(kV2, u"USB", u"anything", &baudrate, &timeout, nullptr));
  EXPECT_EQ(channel_->GetBaudrateSetting(), baudrate);
  EXPECT_EQ(channel_->GetTimeoutSetting(), timeout);
  // The channel is named after its port, the DTM after its interface.
  VARIANT name;
  ASSERT_TRUE(channel_->GetParameter(u"Name", &name));
  EXPECT_EQ(CStdStr<WCHAR>(name.bstrVal), u"USB0");
  // GetParameter hands over a BSTR that the caller frees. The VARIANT is cleared before it is used
  // again, as the next call would overwrite the pointer and leak the string.
  VariantClear(&name);
  ASSERT_TRUE(deviceType_->GetPrivateParameter(u"Name", &name));
  EXPECT_EQ(CStdStr<WCHAR>(name.bstrVal), u"USB");
  VariantClear(&name);
  // The DTM's private parameters reach the channel's settings.
  VARIANT port;
  ASSERT_TRUE(deviceType_->GetPrivateParameter(u"Port", &port));
  EXPECT_EQ(CStdStr<WCHAR>(port.bstrVal), u"USB0");
  VariantClear(&port);
}

TEST_F(UsbChannelTest, SettersRefuseWhatTheModelDoesNotListAndKeepTheOldValue) {
  struct Case {
    const char* what;
    std::function<bool()> set;
    std::function<bool()> unchanged;
  };
  // The cases run in order on one channel, which works because each refused value must leave the
  // settings as they were. The baud rate case only checks that 12345 was not stored, so it does
  // not depend on which rate is the default.
  const std::vector<Case> cases = {
      {"stack in other case", [&] { return channel_->SetProtocolStackSetting(u"korvel serial v2"); },
       [&] { return channel_->GetProtocolStackSetting() == kV2; }},
      {"unknown stack", [&] { return channel_->SetProtocolStackSetting(u"CANopen"); },
       [&] { return channel_->GetProtocolStackSetting() == kV2; }},
      {"interface of no stack", [&] { return channel_->SetInterfaceSetting(u"CAN"); },
       [&] { return channel_->GetInterfaceSetting() == u"USB"; }},
      {"port not present", [&] { return channel_->SetPortSetting(u"USB7"); },
       [&] { return channel_->GetPortSetting() == u"USB0"; }},
      {"baud rate not listed", [&] { return channel_->SetBaudrateSetting(12345); },
       [&] { return channel_->GetBaudrateSetting() != 12345; }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.set()) << c.what;
    EXPECT_TRUE(c.unchanged()) << c.what;
  }
  EXPECT_TRUE(channel_->SetTimeoutSetting(4711)) << "the timeout is not checked";
  EXPECT_EQ(channel_->GetTimeoutSetting(), 4711u);
  // A number stored as text reads as 0.
  VARIANT text = Text(u"115200");
  // The call succeeds although the VARIANT holds a BSTR and not a number: "115200" is not parsed,
  // and 0 replaces the former rate. A caller that passes a rate has to use a numeric VARIANT.
  ASSERT_TRUE(channel_->SetParameter(u"Baudrate", text));
  VariantClear(&text);
  EXPECT_EQ(channel_->GetBaudrateSetting(), 0u);
}

TEST_F(UsbChannelTest, ConnectWithAnEmptyPortAppliesTheDefaultsFirst) {
  VARIANT empty = Text(u"");
  ASSERT_TRUE(channel_->SetParameter(u"Port", empty));
  VariantClear(&empty);
  // A server name is planted here so that the test can see Connect clear it while applying the
  // defaults. The string read back below starts as "x", so an output that was never written would
  // not pass for an empty name.
  channel_->GetModel()->SetProxyProgId(u"Some.Server");
  ASSERT_TRUE(channel_->Connect(nullptr));
  EXPECT_TRUE(channel_->IsConnected());
  EXPECT_EQ(channel_->GetPortSetting(), u"USB0");
  CStdStr<WCHAR> progId = u"x";
  ASSERT_TRUE(channel_->GetModel()->GetProxyProgId(&progId));
  EXPECT_TRUE(progId.empty());
  CStdStr<WCHAR> stack, interfaceName, port;
  // Outputs the caller does not want may be null; only the three names are asked for.
  ASSERT_TRUE(channel_->GetCurrentSettings(&stack, &interfaceName, &port, nullptr, nullptr, nullptr));
  EXPECT_EQ(stack, kV2);
  EXPECT_EQ(port, u"USB0");
  EXPECT_TRUE(channel_->Disconnect());
  EXPECT_FALSE(channel_->IsConnected());
  EXPECT_TRUE(channel_->Disconnect()) << "nothing open: handle 0 closes nothing";
}

TEST_F(UsbChannelTest, OpeningWithNamesThatDifferOnlyInCaseKeepsTheSettings) {
  // The test accepts either outcome of this open. Only when a handle is given does it require that
  // the settings keep the listed spelling, that the lookup by stack name ignores case, and that
  // the handle can be closed.
  const std::uint32_t handle = channel_->OpenProtocolStack(u"korvel serial v2", u"usb", u"usb0", nullptr);
  if (handle != 0) {
    EXPECT_EQ(channel_->GetProtocolStackSetting(), kV2);
    EXPECT_EQ(channel_->GetInterfaceSetting(), u"USB");
    EXPECT_EQ(channel_->GetPortSetting(), u"USB0");
    EXPECT_EQ(channel_->GetProtocolStack(u"Korvel Serial V2", nullptr), handle);
    EXPECT_TRUE(channel_->CloseProtocolStack(handle, nullptr));
  }
  // Opened with the listed names the channel remembers the handle, answers it by stack name in any case
  // and not for another name.
  const std::uint32_t own = channel_->OpenProtocolStack(kV2, u"USB", u"USB0", nullptr);
  ASSERT_NE(own, 0u);
  EXPECT_EQ(channel_->GetProtocolStack(u"korvel serial V2", nullptr), own);
  EXPECT_EQ(channel_->GetProtocolStack(u"CANopen", nullptr), 0u);
  EXPECT_TRUE(channel_->CloseProtocolStack(own, nullptr));
}

TEST_F(UsbChannelTest, ClosingAnotherHandleLeavesTheChannelConnected) {
  ASSERT_TRUE(channel_->Connect(nullptr));
  std::uint32_t own = 0;
  ASSERT_TRUE(channel_->GetChannelHandle(&own));
  ASSERT_NE(own, 0u);
  // A second stack opened by the model directly (another client of the same manager).
  CProtocolStackManager* manager = channel_->GetModel()->GetInProcessManager();
  ASSERT_NE(manager, nullptr);
  CErrorInfo error;
  // USB1 is taken because the channel already has USB0 open. The stack is opened on the manager,
  // so the channel never records this handle as its own.
  const std::uint32_t other = manager->PS_OpenProtocolStack(kV2, u"USB", u"USB1", &error);
  ASSERT_NE(other, 0u) << std::hex << error.GetErrorCode();
  ASSERT_NE(other, own);
  // The channel passes a foreign handle on to be closed and answers true, but must forget its own
  // handle only when that one is closed. If it forgot it here, IsConnected would be false while
  // the stack on USB0 stayed open.
  EXPECT_TRUE(channel_->CloseProtocolStack(other, nullptr));
  EXPECT_TRUE(channel_->IsConnected());
  std::uint32_t still = 0;
  channel_->GetChannelHandle(&still);
  EXPECT_EQ(still, own);
  // The channel's own stack is still closed by Disconnect.
  EXPECT_TRUE(channel_->Disconnect());
  EXPECT_FALSE(channel_->IsConnected());
  // This shows that Disconnect really closed the stack. Had the channel merely dropped its handle,
  // the manager would still count one as open.
  EXPECT_TRUE(manager->AreAllHandlesClosed());
}

TEST_F(UsbChannelTest, CloseCommunicationAnswersFalseWhenAChannelStaysConnected) {
  ASSERT_TRUE(channel_->Connect(nullptr));
  std::uint32_t own = 0;
  channel_->GetChannelHandle(&own);
  // The stack goes away behind the channel's back: its Disconnect then fails.
  ASSERT_TRUE(channel_->GetModel()->GetInProcessManager()->PS_CloseProtocolStack(own, nullptr));
  // The channel still stores a handle the manager no longer knows. Its failed Disconnect makes the
  // whole call answer false, and the handle is kept, which is why the channel goes on reporting
  // itself as connected.
  EXPECT_FALSE(deviceType_->CloseCommunication(0));
  EXPECT_TRUE(channel_->IsConnected());
  // Without a model there is nothing to close.
  deviceType_->ReleaseCommunication();
  EXPECT_TRUE(deviceType_->CloseCommunication(0));
}

// --- journal --------------------------------------------------------------------------------------------

// A journal's event sink: the records it is handed, awaited by the test.
class JournalSink : public IJournalEvents {
 public:
  // The three accepted interfaces lie on one line of inheritance, so one pointer serves them all.
  // The reference added here belongs to the caller.
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) && !IsEqualIID(iid, IID_IJournalEvents)) {
      return E_NOINTERFACE;
    }
    *object = static_cast<IJournalEvents*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
  // The count never deletes the object, because the sink lives on the test's stack. It starts at 1
  // for the test itself.
  STDMETHOD_(ULONG, Release)() override { return --references_; }
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The records arrive through CommandDone directly, so the dispatch methods need no
  // implementation for this test.
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  // Only the journal's id is kept; the BSTR is neither read nor freed. The lock is needed because
  // the call may come from another thread than the one waiting in WaitFor.
  STDMETHOD(CommandDone)(LONG journal, BSTR) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journals_.push_back(journal);
    changed_.notify_all();
    return S_OK;
  }
  // Counts all records since the sink was made, not those since the call, and returns at once when
  // enough have already come. After ten seconds without them the answer is false, so a lost record
  // fails the test instead of hanging it.
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return journals_.size() >= count; });
  }

 private:
  std::atomic<ULONG> references_{1};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<LONG> journals_;
};

TEST_F(UsbChannelTest, JournalsOnTheChannelsHandleShareOneJournalManagerUntilTheLastStops) {
  CComPtr<IJournal> journal;
  CComPtr<IJournalTransaction> transactions;
  ASSERT_EQ(channel_->GetObject()->GetUnknown()->QueryInterface(IID_IJournal, reinterpret_cast<void**>(&journal)),
            S_OK);
  ASSERT_EQ(journal->QueryInterface(IID_IJournalTransaction, reinterpret_cast<void**>(&transactions)), S_OK);
  JournalSink sink;
  // Both ids start at -1, so the zeros checked after the failed calls prove that a failing start
  // writes its output and does not just leave it alone.
  LONG first = -1;
  LONG transaction = -1;
  // Before the channel has a stack: no journal, no transaction, no time.
  EXPECT_EQ(transactions->StartTransaction(1, &transaction), E_FAIL);
  EXPECT_EQ(transaction, 0);
  EXPECT_EQ(journal->StartJournal(&sink, &first), E_FAIL);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(journal->StartJournal(&sink, nullptr), E_FAIL);

  ASSERT_TRUE(channel_->Connect(nullptr));
  LONG second = 0;
  // The same sink may serve several journals; each start still gives an id of its own, and each id
  // has to be stopped separately.
  ASSERT_EQ(journal->StartJournal(&sink, &first), S_OK);
  ASSERT_EQ(journal->StartJournal(&sink, &second), S_OK);
  EXPECT_NE(first, second);
  CDtmCommCommunicationModel* model = channel_->GetModel();
  ASSERT_NE(model->GetJournalManager(), nullptr);
  ULONG start = 0, runTime = 0, duration = 0;
  EXPECT_EQ(transactions->GetJournalTime(&start, &runTime), S_OK);
  // The two values GetJournalTime returned serve as the starting point of the measurement, so the
  // calls have to come in this order.
  EXPECT_EQ(transactions->GetCommandDuration(start, runTime, &duration), S_OK);
  // Both outputs are required: one null pointer fails the call even though the other is valid.
  EXPECT_EQ(transactions->GetJournalTime(&start, nullptr), E_FAIL);

  // A command run on the channel's handle within a transaction of the first journal.
  ASSERT_EQ(transactions->StartTransaction(first, &transaction), S_OK);
  EXPECT_NE(transaction, 0);
  std::uint32_t handle = 0;
  channel_->GetChannelHandle(&handle);
  auto command = V2Command(0x60, ReadObject(0x5002, 1));
  ASSERT_TRUE(channel_->ExecuteCommand(command.get(), handle, transaction));

  // The transaction records an image it can load, and refuses one it cannot.
  BSTR image = korvel::comm::StoreCommandToBstr(*command);
  EXPECT_EQ(transactions->CommandDone_ProtocolStack(transaction, image), S_OK);
  // Takes the first three bytes of the stored image. A BSTR's length is counted in bytes, so an
  // odd length is possible and breaks off in the middle of a character. The copy has to be made
  // before image is freed below.
  BSTR cut = SysAllocStringByteLen(reinterpret_cast<const char*>(image), 3);
  EXPECT_EQ(transactions->CommandDone_ProtocolStack(transaction, cut), E_FAIL);
  EXPECT_EQ(transactions->CommandDone_DCS(transaction, nullptr), E_FAIL);
  SysFreeString(cut);
  SysFreeString(image);
  // The transaction's records go to the sink when it ends.
  EXPECT_EQ(transactions->StopTransaction(transaction), S_OK);
  // The test waits instead of looking at once, as the records may reach the sink after
  // StopTransaction has returned. One record is enough, and more do no harm.
  EXPECT_TRUE(sink.WaitFor(1));

  EXPECT_EQ(journal->StopJournal(4711), E_FAIL) << "an id never given";
  EXPECT_EQ(journal->StopJournal(first), S_OK);
  EXPECT_NE(model->GetJournalManager(), nullptr) << "the second journal still runs";
  EXPECT_EQ(journal->StopJournal(second), S_OK);
  // The manager exists as long as a journal runs: with two started, the first stop leaves it and
  // the second removes it. Stopping the same id again then fails.
  EXPECT_EQ(model->GetJournalManager(), nullptr);
  EXPECT_EQ(journal->StopJournal(second), E_FAIL);
}

// An object longer than one frame, read in segments under one kept gateway lock, from a table of objects
// behind the simulator's interpreter.
class SegmentPeer {
 public:
  // Static because the fake device takes a plain function with a context pointer; the context is
  // the SegmentPeer itself. The lock keeps two requests from entering the feed at once. At most
  // capacity bytes are copied: with 20 bytes to send and room for 8, the result is 8.
  static DWORD Answer(void* context, const BYTE* request, DWORD length, BYTE* answer, DWORD capacity) {
    auto* self = static_cast<SegmentPeer*>(context);
    std::lock_guard<std::mutex> lock(self->lock_);
    const korvel::testing::SimBytes reply = self->feed_.Feed(korvel::testing::SimBytes(request, request + length));
    const DWORD count = std::min<DWORD>(static_cast<DWORD>(reply.size()), capacity);
    std::copy(reply.begin(), reply.begin() + count, answer);
    return count;
  }
  // Declared before feed_, which is constructed with it; members are built in this order, so
  // moving it below would hand the feed an object not yet constructed. The test adds its object
  // after construction, and the feed has to find it then.
  korvel::testing::SimulatedObjectTable table;

 private:
  std::mutex lock_;
  korvel::testing::SimulatorByteFeed feed_{table};
};

TEST_F(UsbChannelTest, AValueLongerThanOneFrameIsReadInSegments) {
  SegmentPeer peer;
  korvel::testing::SimBytes value(300);
  // The bytes are i * 7 modulo 256: 0, 7, 14 and so on up to 252 at index 36, then 3 at index 37.
  // As 7 and 256 share no factor, the pattern repeats only after 256 bytes, so a lost, doubled or
  // swapped segment shows in the final comparison.
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i * 7);
  korvel::testing::SimulatedObjectTable::Object object;
  object.size = 300;
  object.value = value;
  peer.table.Add(0x4000, 1, object);
  // The open has to come first, while the fixture's controller is still the peer; the table takes
  // over only for the commands that follow.
  const LONG handle = Open();
  ASSERT_NE(handle, 0);
  // The peer is replaced after the open: the stack's commands go to the table.
  ftdi_.SetPeer(nullptr);
  FakeFtdi_SetPeer_Fn* setPeer = nullptr;
  korvel::drivers::CDriverLibrary library;
  ASSERT_TRUE(library.Load("ftd2xx.dll"));
  setPeer = library.Resolve<FakeFtdi_SetPeer_Fn>("FakeFtdi_SetPeer");
  ASSERT_NE(setPeer, nullptr);
  // The fake now keeps a pointer to a local variable of this test, which therefore has to be taken
  // back before the test ends.
  setPeer(&SegmentPeer::Answer, &peer);

  // The argument 1 keeps the gateway lock after the command, so that the segment commands below
  // continue this read. They pass 1 as well; the plain read after the loop leaves it out.
  auto initiate = Execute(*V2Command(0x61, ReadObject(0x4000, 1), 1), handle);
  ASSERT_NE(initiate, nullptr);
  auto data = korvel::comm::GetReturnBytes(*initiate, korvel::comm::kV2Data);
  ASSERT_EQ(Le32(data, 0), 0u);
  EXPECT_EQ(Le32(data, 4), 300u) << "the size of the whole value";
  Bytes read;
  BYTE toggle = 0;
  // Four rounds are the upper limit; normally the flag in the answer ends the loop. One round
  // cannot be enough, because the count comes from a single byte and so is at most 255 of the 300
  // bytes.
  for (int segment = 0; segment < 4; ++segment) {
    auto answer = Execute(*V2Command(0x62, Bytes{toggle, 0}, 1), handle);
    ASSERT_NE(answer, nullptr);
    auto bytes = korvel::comm::GetReturnBytes(*answer, korvel::comm::kV2Data);
    ASSERT_GE(bytes.size(), 6u);
    ASSERT_EQ(Le32(bytes, 0), 0u);
    // An answer holds the error code in bytes 0 to 3, the count in byte 4, the flags in byte 5 and
    // the value from byte 6 on. With a count of 100 it needs at least 106 bytes, and bytes 6 to
    // 105 are appended. The size is checked before the copy so that a short answer cannot be read
    // past its end.
    const std::size_t count = bytes[4];
    ASSERT_GE(bytes.size(), 6 + count);
    read.insert(read.end(), bytes.begin() + 6, bytes.begin() + 6 + static_cast<std::ptrdiff_t>(count));
    // Each segment request carries the opposite toggle of the one before, so the sequence is 0, 1,
    // 0, 1.
    toggle ^= 1;
    if ((bytes[5] & 0x02) != 0) break;  // the last segment
  }
  // The gateway lock goes with a command that does not keep it.
  EXPECT_NE(Execute(*V2Command(0x60, ReadObject(0x4000, 1)), handle), nullptr);
  EXPECT_EQ(read, Bytes(value.begin(), value.end()));
  // Takes the peer back while it still exists. TearDown destroys the device type after this
  // function has returned, and a request sent then would otherwise reach a dead object.
  setPeer(nullptr, nullptr);
}

// --- IPrivateCommunication ------------------------------------------------------------------------------

TEST_F(UsbChannelTest, CommandsReachTheControllerAndComeBackInANewImage) {
  const LONG handle = Open();
  ASSERT_NE(handle, 0);
  auto read = Execute(*V2Command(0x60, ReadObject(0x5002, 1)), handle);
  ASSERT_NE(read, nullptr);
  // Success has three levels, checked separately: the call's result, which Execute turns into
  // null; the command's own error information, read here; and the controller's code in the first
  // four data bytes, checked next.
  EXPECT_EQ(CommandError(*read), 0u);
  auto data = korvel::comm::GetReturnBytes(*read, korvel::comm::kV2Data);
  EXPECT_EQ(Le32(data, 0), 0u);
  EXPECT_EQ(Le32(data, 4), 0x0102u) << "the fixture's first version word";

  auto write = Execute(*V2Command(0x68, WriteObject(korvel::testing::kPersistentObject, 0, 321)), handle);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(Le32(korvel::comm::GetReturnBytes(*write, korvel::comm::kV2Data), 0), 0u);
  // The value is read back with a command of its own, as the answer to the write only shows that
  // it was accepted, not that it was stored.
  auto back = Execute(*V2Command(0x60, ReadObject(korvel::testing::kPersistentObject, 0)), handle);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Le32(korvel::comm::GetReturnBytes(*back, korvel::comm::kV2Data), 4), 321u);

  // A write the controller refuses: the call succeeds, the device's error is inside the image.
  auto refused = Execute(*V2Command(0x68, WriteObject(0x2001, 0, 7)), handle);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(Le32(korvel::comm::GetReturnBytes(*refused, korvel::comm::kV2Data), 0), 0x06010002u);
}

TEST_F(UsbChannelTest, TwoThreadsRunCommandsOnOneHandleAtOnce) {
  const LONG handle = Open();
  ASSERT_NE(handle, 0);
  // Counts only the answers that came back and carry no error from the controller. The threads
  // return their counts and the main thread does the checking, so a single lost or refused command
  // out of 20 shows as a number below 20.
  auto reader = [&](std::uint16_t index, std::uint8_t subIndex) {
    int good = 0;
    for (int i = 0; i < 20; ++i) {
      auto answer = Execute(*V2Command(0x60, ReadObject(index, subIndex)), handle);
      if (answer != nullptr && Le32(korvel::comm::GetReturnBytes(*answer, korvel::comm::kV2Data), 0) == 0) ++good;
    }
    return good;
  };
  // The launch policy is needed: with the default one the library may put the work off until get
  // is called, and the two readers would then run one after the other.
  auto first = std::async(std::launch::async, reader, 0x5002, 1);
  auto second = std::async(std::launch::async, reader, 0x5002, 2);
  EXPECT_EQ(first.get(), 20);
  EXPECT_EQ(second.get(), 20);
}

TEST_F(UsbChannelTest, AnImageThatDoesNotLoadFailsAndLeavesTheCallersBstr) {
  const LONG handle = Open();
  ASSERT_NE(handle, 0);
  BSTR whole = korvel::comm::StoreCommandToBstr(*V2Command(0x60, ReadObject(0x5002, 1)));
  const UINT length = SysStringByteLen(whole);
  // The cuts cover nothing at all, half a character, a single character, the middle, and one byte
  // short of the end. For an image of 40 bytes they are 0, 1, 2, 20 and 39.
  std::vector<UINT> cuts = {0, 1, 2, length / 2, length - 1};
  for (UINT cut : cuts) {
    BSTR image = SysAllocStringByteLen(reinterpret_cast<const char*>(whole), cut);
    BSTR before = image;
    EXPECT_EQ(Communication()->PS_ExecuteCommand(&image, handle, 0), E_FAIL) << "cut at " << cut;
    // Comparing the pointers shows that the failed call did not put another BSTR in place of the
    // caller's. The caller therefore still owns it and frees it.
    EXPECT_EQ(image, before) << "cut at " << cut;
    SysFreeString(image);
  }
  // A null BSTR behind a valid pointer, and a null pointer.
  BSTR none = nullptr;
  EXPECT_EQ(Communication()->PS_ExecuteCommand(&none, handle, 0), E_FAIL);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Communication()->PS_ExecuteCommand(nullptr, handle, 0), E_FAIL);
  SysFreeString(whole);
}

TEST_F(UsbChannelTest, SelectionsHandOutOneElementPerCallAndEndWithBadParameter) {
  // The interface names of the stack: one ("USB"), so the first call is also the last.
  BSTR stack = SysAllocString(kV2);
  BSTR name = nullptr;
  LONG end = -1;
  ULONG error = 0xFFFF;
  // The 1 starts the selection anew; later calls pass 0 and go on from a position the object
  // keeps. The end output is 1 together with the last element, not one call after it.
  ASSERT_EQ(Communication()->PS_GetInterfaceNameSelection(stack, 1, &name, &end, &error), S_OK);
  EXPECT_EQ(CStdStr<WCHAR>(name), u"USB");
  EXPECT_EQ(end, 1);
  EXPECT_EQ(error, 0u);
  SysFreeString(name);
  name = nullptr;
  // A call that goes on needs no stack name. The name was set to null just before, so the check
  // below shows that a call past the end hands out no string that would have to be freed.
  EXPECT_EQ(Communication()->PS_GetInterfaceNameSelection(nullptr, 0, &name, &end, &error), E_FAIL);
  EXPECT_EQ(error, kBadParameter);
  EXPECT_EQ(name, nullptr);

  // Two ports: first, then last, then the end; an element asked for without out pointer is used up.
  BSTR usb = SysAllocString(u"USB");
  std::vector<std::u16string> ports;
  std::vector<LONG> ends;
  HRESULT result = Communication()->PS_GetPortNameSelection(stack, usb, 1, &name, &end, &error);
  // The loop runs one call past the last port on purpose and stops at the failure, so the calls
  // give USB0 with end 0, USB1 with end 1, and then the error checked below.
  while (result == S_OK) {
    ports.emplace_back(name);
    ends.push_back(end);
    SysFreeString(name);
    result = Communication()->PS_GetPortNameSelection(nullptr, nullptr, 0, &name, &end, &error);
  }
  EXPECT_EQ(ports, (std::vector<std::u16string>{u"USB0", u"USB1"}));
  EXPECT_EQ(ends, (std::vector<LONG>{0, 1}));
  EXPECT_EQ(error, kBadParameter);
  EXPECT_EQ(Communication()->PS_GetPortNameSelection(stack, usb, 1, nullptr, &end, &error), E_FAIL);
  EXPECT_EQ(error, kBadParameter);
  ASSERT_EQ(Communication()->PS_GetPortNameSelection(nullptr, nullptr, 0, &name, &end, &error), S_OK);
  EXPECT_EQ(CStdStr<WCHAR>(name), u"USB1") << "the first element went to the call without out pointer";
  SysFreeString(name);
  SysFreeString(usb);
  SysFreeString(stack);
}

TEST_F(UsbChannelTest, MethodsAnswerWithoutErrorPointersAndFailDetached) {
  ASSERT_EQ(Communication()->PS_CloseProtocolStack(0, nullptr), S_OK) << "handle 0 closes nothing";
  ULONG error = 0xFFFF;
  ASSERT_EQ(Communication()->PS_CloseProtocolStack(0, &error), S_OK);
  EXPECT_EQ(error, 0u);
  BSTR stack = SysAllocString(u"CANopen");
  LONG handle = -1;
  // Asking for a stack that is not open fails but still writes the handle, turning -1 into 0.
  EXPECT_EQ(Communication()->PS_GetProtocolStack(stack, &error, &handle), E_FAIL);
  EXPECT_EQ(handle, 0);
  SysFreeString(stack);
  BSTR text = nullptr;
  // The call fails for an unknown code and yet supplies a text, so the caller has a BSTR to free
  // even on failure.
  EXPECT_EQ(Communication()->PS_GetErrorInfo(0x7FFFFFF1, &text), E_FAIL);
  EXPECT_EQ(CStdStr<WCHAR>(text), u"Unknown Error");
  SysFreeString(text);

  // The object outlives its channel: every method fails and writes nothing.
  IPrivateCommunication* communication = Communication();
  // Communication returns a borrowed pointer, and the channel's reference goes with the reset in
  // the next line. Without this reference the calls below would run on a destroyed object.
  communication->AddRef();
  deviceType_.reset();
  error = 0xABCD;
  EXPECT_EQ(communication->PS_CloseAllProtocolStacks(&error), E_FAIL);
  // While attached, the methods overwrite the error argument; detached, they leave it as it was.
  // The caller has only the result to go by.
  EXPECT_EQ(error, 0xABCDu);
  BSTR image = SysAllocString(u"xx");
  BSTR before = image;
  EXPECT_EQ(communication->PS_ExecuteCommand(&image, 1, 0), E_FAIL);
  EXPECT_EQ(image, before);
  SysFreeString(image);
  communication->Release();
}

// --- bus scan -------------------------------------------------------------------------------------------

// Records a scan's notifications and lets the test await its end.
class ScanEvents : public CScanningCallback {
 public:
  std::vector<std::string> events;
  bool OnScanningStarted() override { return Note("started"); }
  bool OnScanningFinished() override {
    // The event is noted before the flag is set, so a test woken by AwaitFinished finds "finished"
    // already in the list. Note takes and releases the lock itself and has to be called before it
    // is taken here, since std::mutex cannot be locked twice by one thread.
    Note("finished");
    std::lock_guard<std::mutex> lock(lock_);
    finished_ = true;
    signal_.notify_all();
    return true;
  }
  bool OnShowRunning() override { return Note("show"); }
  bool OnHideRunning() override { return Note("hide"); }
  bool OnDeviceAdded(std::int32_t number) override { return Note("added " + std::to_string(number)); }
  bool OnDeviceChanged(std::int32_t number) override { return Note("changed " + std::to_string(number)); }
  bool OnSettingChanged() override { return Note("setting"); }
  bool OnStatusText(std::int32_t) override { return Note("status"); }
  // Progress is left out of the list, so the checks on order and on the number of status texts do
  // not depend on how often it is reported.
  bool OnProgress(std::int32_t) override { return true; }
  bool AwaitFinished() {
    std::unique_lock<std::mutex> lock(lock_);
    return signal_.wait_for(lock, std::chrono::seconds(120), [this] { return finished_; });
  }

 private:
  bool Note(const std::string& event) {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back(event);
    return true;
  }
  std::mutex lock_;
  std::condition_variable signal_;
  bool finished_ = false;
};

TEST_F(UsbChannelTest, TheChannelsScanningManagerHoldsTrennicksRegistrations) {
  korvel::trennick::CNetworkScanningManager* manager = channel_->GetScanningManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(channel_->GetScanningCallback(), nullptr);
  // The scanning objects came with the channel, so creating them a second time is refused.
  EXPECT_FALSE(channel_->CreateScanningObjects());
  CNetworkScanner* scanner = manager->GetScanner();
  ASSERT_EQ(scanner->GetScanningMethods().size(), 1u);
  EXPECT_EQ(scanner->GetScanningMethods()[0]->GetName(), u"Direct Method");
  ASSERT_EQ(scanner->GetDetections().size(), 1u);
  EXPECT_FALSE(scanner->GetDetections()[0]->IsAutomatic());
  EXPECT_EQ(scanner->GetCommunicationModel()->GetSettings(kV2),
            (std::vector<CScanningModelSetting>{{u"DRIVE 2", u"LIRAK2", kV2},
                                                {u"PLC 2", u"LIRAK2 P", kV2},
                                                {u"DRIVE 3", u"LIRAK3", kV2},
                                                {u"SERVO", u"VANTRA", kV2},
                                                {u"DRIVE 4", u"BRONTAL", kV2}}));
  EXPECT_EQ(scanner->GetScanningSetting()->GetNumberOfDevices(), 1u);
  EXPECT_EQ(scanner->GetScanningSetting()->GetMaxNumberOfDevices(), 1u);
  // The tree offers the channel's stacks, interfaces and ports.
  std::vector<CStdStr<WCHAR>> ports;
  ASSERT_TRUE(manager->GetPortNames(&ports));
  EXPECT_NE(std::find(ports.begin(), ports.end(), CStdStr<WCHAR>(u"USB0")), ports.end());
  // Before a scan there is nothing to stop and no device to hand out. Found devices are numbered
  // from 1, so 0 is no device at any time.
  EXPECT_FALSE(manager->StopScanning());
  CNetworkScanningDevice* device = nullptr;
  EXPECT_FALSE(manager->GetDevice(0, &device));
  EXPECT_FALSE(manager->GetDevice(1, &device));
}

TEST_F(UsbChannelTest, AScanFindsTheControllerAtTheInterfaceWhileCommandsRun) {
  const LONG handle = Open();
  ASSERT_NE(handle, 0);
  korvel::trennick::CNetworkScanningManager* manager = channel_->GetScanningManager();
  manager->SelectPort(u"USB0");
  ScanEvents events;
  // A device DTM keeps reading from the controller through the channel object meanwhile.
  std::atomic<bool> scanning{true};
  std::atomic<int> answered{0};
  // The thread uses the same handle as the channel, so its commands compete with those of the
  // scan. It works on locals of this test by reference and is joined before they are read or go
  // away.
  std::thread child([&] {
    while (scanning) {
      if (Execute(*V2Command(0x60, ReadObject(0x5002, 1)), handle)) ++answered;
    }
  });
  ASSERT_TRUE(manager->StartScanning(u"-", &events, false));
  ASSERT_TRUE(events.AwaitFinished());
  scanning = false;
  child.join();
  std::int32_t state = 0;
  ASSERT_TRUE(manager->GetScannerValue(&state));
  EXPECT_EQ(state, CNetworkScanner::kEnded);
  std::vector<std::uint32_t> numbers;
  ASSERT_TRUE(manager->GetDeviceNumbers(&numbers));
  // The controller is found exactly once, as device number 1, although the port it sits on is
  // already open and in use.
  ASSERT_EQ(numbers, (std::vector<std::uint32_t>{1}));
  CNetworkScanningDevice* device = nullptr;
  ASSERT_TRUE(manager->GetDevice(1, &device));
  EXPECT_TRUE(HasClassTag(u"CNetworkScanningDirectDevice", device));
  EXPECT_EQ(device->GetKey(), u"0");
  EXPECT_EQ(device->GetModelSetting(), (CScanningModelSetting{u"SERVO", u"VANTRA", kV2}));
  CScannedDeviceIdentification identity;
  ASSERT_TRUE(device->GetIdentification(identity));
  EXPECT_EQ(identity.m_sProtocolStackName, kV2);
  EXPECT_EQ(identity.m_ulVendorId, korvel::comm::kMakerUsbVendorId);
  EXPECT_EQ(events.events.front(), "setting");
  EXPECT_NE(std::find(events.events.begin(), events.events.end(), "added 1"), events.events.end());
  CStdStr<WCHAR> last;
  // Status texts are numbered from 1, so the number of "status" notifications is also the number
  // of the last text: after three of them, text 3 is read.
  ASSERT_TRUE(manager->GetStatusText(
      static_cast<std::uint32_t>(std::count(events.events.begin(), events.events.end(), std::string("status"))),
      &last));
  EXPECT_EQ(last, u"Scanning stopped: 1 Device found in network");
  // The channel is still connected for its device DTMs.
  std::uint32_t channelHandle = 0;
  ASSERT_TRUE(channel_->GetChannelHandle(&channelHandle));
  EXPECT_NE(channelHandle, 0u);
  EXPECT_GT(answered.load(), 0);
}

TEST_F(UsbChannelTest, TheScanningSettingsAreSavedInsideTheChannelElement) {
  korvel::trennick::CNetworkScanningManager* manager = channel_->GetScanningManager();
  // USB1 is not the first port, so a load that changed nothing would leave another selection and
  // fail the last check.
  ASSERT_TRUE(manager->SelectPort(u"USB1"));
  CXmlReader writer;
  ASSERT_TRUE(writer.AddElement(u"Channels"));
  ASSERT_TRUE(channel_->SavePrivateParameters(&writer));
  CStdStr<WCHAR> xml;
  writer.GetDocument()->GetXmlText(xml);
  EXPECT_NE(xml.find(u"<NetworkScanning>"), std::u16string::npos) << korvel::text::Utf16ToUtf8(xml);
  EXPECT_NE(xml.find(u"<Port>USB1</Port>"), std::u16string::npos);
  // Another DTM's channel reads it back.
  CDtmDeviceType document;
  korvel::trennick::FillUsbDeviceType(document);
  // Declared after its document, so it is destroyed before it; it keeps the document's address.
  CTrennickDeviceTypeImpl other;
  other.SetDeviceType(&document);
  ASSERT_TRUE(other.CreateCommunication());
  // Saving moved the writer's position. Load searches from the current element, so the position
  // goes back to the root before channel 0 is read.
  writer.GotoRootElement();
  ASSERT_TRUE(other.GetUsbChannel()->Load(&writer, 0));
  std::vector<CStdStr<WCHAR>> ports;
  CStdStr<WCHAR> port;
  ASSERT_TRUE(
      other.GetUsbChannel()->GetScanningManager()->GetScanner()->GetScanningSetting()->GetTree()->GetSelectedPort(
          port));
  EXPECT_EQ(port, u"USB1");
}

// A client's COM callback: the notifications in order, with the threads they came from.
class ComScanEvents : public INetworkScanningCallback {
 public:
  std::vector<std::string> events;
  std::set<std::thread::id> threads;
  // Refuses every interface: the callback is passed in with its final type, so the scan has to
  // work without asking for another one.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Only counts, since the object lives on the test's stack. The test reads the count to see who
  // still holds the callback.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE OnScanningStarted() override { return Note("started"); }
  HRESULT STDMETHODCALLTYPE OnScanningFinished() override {
    Note("finished");
    std::lock_guard<std::mutex> lock(lock_);
    finished_ = true;
    signal_.notify_all();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnShowRunning() override { return Note("show"); }
  HRESULT STDMETHODCALLTYPE OnHideRunning() override { return Note("hide"); }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LONG number) override { return Note("added " + std::to_string(number)); }
  HRESULT STDMETHODCALLTYPE OnDeviceChanged(LONG number) override { return Note("changed " + std::to_string(number)); }
  HRESULT STDMETHODCALLTYPE OnSettingChanged() override { return Note("setting"); }
  HRESULT STDMETHODCALLTYPE OnStatusText(LONG) override { return Note("status"); }
  HRESULT STDMETHODCALLTYPE OnProgress(LONG) override { return S_OK; }
  bool AwaitFinished() {
    std::unique_lock<std::mutex> lock(lock_);
    return signal_.wait_for(lock, std::chrono::seconds(120), [this] { return finished_; });
  }
  std::atomic<ULONG> references{1};

 private:
  // Records the calling thread along with the event, under one lock, because notifications come
  // both from the thread that starts the scan and from the scanner's own.
  HRESULT Note(const std::string& event) {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back(event);
    threads.insert(std::this_thread::get_id());
    return S_OK;
  }
  std::mutex lock_;
  std::condition_variable signal_;
  bool finished_ = false;
};

TEST_F(UsbChannelTest, TheScanningInterfacesStartAScanAndHandOutItsDevices) {
  ASSERT_NE(Open(), 0);
  CComPtr<INetworkScanning2> scanning;
  CComPtr<INetworkScanning3> scanning3;
  IUnknown* unknown = channel_->GetObject()->GetUnknown();
  ASSERT_EQ(unknown->QueryInterface(IID_INetworkScanning2, reinterpret_cast<void**>(&scanning)), S_OK);
  ASSERT_EQ(unknown->QueryInterface(IID_INetworkScanning3, reinterpret_cast<void**>(&scanning3)), S_OK);
  EXPECT_EQ(scanning->StopScanning(), E_FAIL);
  EXPECT_EQ(scanning3->IsScanningAvailable(), S_OK);
  EXPECT_EQ(scanning3->RefreshDevicesAndSetting(), S_OK);
  VARIANT ports;
  VariantInit(&ports);
  ASSERT_EQ(scanning->GetPortNames(&ports), S_OK);
  EXPECT_EQ(ports.vt, VT_ARRAY | VT_BSTR);
  VariantClear(&ports);
  // A null output is accepted here, whereas GetScannerValue below fails on one.
  EXPECT_EQ(scanning->GetPortNames(nullptr), S_OK);
  BSTR port = SysAllocString(u"USB0");
  EXPECT_EQ(scanning->SelectPort(port), S_OK);
  SysFreeString(port);

  ComScanEvents events;
  BSTR name = SysAllocString(u"-");
  ASSERT_EQ(scanning->StartScanning(name, &events, VARIANT_FALSE), S_OK);
  SysFreeString(name);
  ASSERT_TRUE(events.AwaitFinished());
  // The scanner thread holds the callback while it notifies: wait until it has ended.
  channel_->GetScanningManager()->GetScanner()->Stop();
  LONG state = 0;
  ASSERT_EQ(scanning->GetScannerValue(&state), S_OK);
  EXPECT_EQ(state, 5);
  EXPECT_EQ(scanning->GetScannerValue(nullptr), E_FAIL);
  EXPECT_EQ(events.events.front(), "setting");
  EXPECT_EQ(events.events.back(), "finished");
  EXPECT_EQ(events.threads.count(std::this_thread::get_id()), 1u);  // the refresh before the start
  EXPECT_EQ(events.threads.size(), 2u);                             // the rest from the scanner thread

  VARIANT numbers;
  VariantInit(&numbers);
  ASSERT_EQ(scanning->GetDeviceNumbers(&numbers), S_OK);
  ASSERT_EQ(numbers.vt, VT_ARRAY | VT_UI4);
  LONG upper = -1;
  SafeArrayGetUBound(numbers.parray, 1, &upper);
  // An upper bound of 0 in an array that starts at 0 means one element, the single device found.
  EXPECT_EQ(upper, 0);
  VariantClear(&numbers);

  BSTR stack = nullptr, address = nullptr, deviceName = nullptr, sixth = nullptr;
  LONG vendor = 0, type = 0, product = 0, revision = 0, serial = 0;
  EXPECT_EQ(scanning->GetDevice(2, &stack, &address, &vendor, &type, &deviceName, &product, &revision, &serial),
            E_FAIL);
  // Device 1 exists, so it is the null address pointer alone that makes this call fail.
  EXPECT_EQ(scanning->GetDevice(1, &stack, nullptr, &vendor, &type, &deviceName, &product, &revision, &serial), E_FAIL);
  ASSERT_EQ(
      scanning3->GetDevice(1, &stack, &address, &vendor, &type, &deviceName, &sixth, &product, &revision, &serial),
      S_OK);
  EXPECT_EQ(CStdStr<WCHAR>(stack), kV2);
  EXPECT_EQ(CStdStr<WCHAR>(address), u"");
  EXPECT_EQ(CStdStr<WCHAR>(sixth), u"");
  EXPECT_EQ(static_cast<std::uint32_t>(vendor), korvel::comm::kMakerUsbVendorId);
  // The strings belong to the caller. They started as null, and SysFreeString ignores null, so one
  // that was never filled in does no harm here.
  for (BSTR text : {stack, address, deviceName, sixth}) SysFreeString(text);

  BSTR document = nullptr;
  ASSERT_EQ(scanning3->GetDeviceIdentification(1, &document), S_OK);
  CScanIdentification identification;
  ASSERT_TRUE(identification.ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(CStdStr<WCHAR>(document)))));
  SysFreeString(document);
  EXPECT_EQ(scanning3->GetDeviceIdentification(0, &document), E_FAIL);
  // Without a frame the result has nowhere to go.
  EXPECT_EQ(scanning->SendScanResult(), E_FAIL);
  // One reference is the test's own and one belongs to the channel's callback object. The count is
  // exact only because the scanner thread was stopped above and has let go of its hold.
  EXPECT_EQ(events.references.load(), 2u);  // the channel's callback object holds the client's callback
  // Has to happen before the test returns: the callback object outlives the local events and would
  // otherwise release it after its destruction.
  channel_->GetScanningCallback()->SetCallback(nullptr);
  EXPECT_EQ(events.references.load(), 1u);
}

}  // namespace
