#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dtm/core/scanning/ProtocolStackManagerTargetWrapper.h"
#include "dtm/core/scanning/ScanningDevice.h"
#include "dtm/core/scanning/ScanningFdtAdapters.h"
#include "fdt/documents/ScanIdentification.h"
#include "testing/scanning_fakes/RecordingTarget.h"

namespace {

struct Forward {
  const char* call;
  std::function<int(CProtocolStackManagerTargetWrapper&)> run;
};

TEST(ProtocolStackManagerTargetWrapper, EveryOperationGoesToTheTargetWithItsArgumentsAndResult) {
  CStdStr<WCHAR> text;
  CNameList names;
  CBaudrateList rates;
  std::uint32_t a = 0, b = 0;
  std::uint16_t mode = 0;
  const Forward forwards[] = {
      {"PS_OpenProtocolStack(V2,USB,USB0)",
       [](auto& w) { return w.PS_OpenProtocolStack(u"V2", u"USB", u"USB0", nullptr); }},
      {"PS_GetProtocolStack(V2)", [](auto& w) { return w.PS_OpenProtocolStack(u"V2", u"", u"USB0", nullptr); }},
      {"PS_GetProtocolStack(V2)", [](auto& w) { return w.PS_OpenProtocolStack(u"V2", u"USB", u"", nullptr); }},
      {"PS_CloseProtocolStack(3)", [](auto& w) { return w.PS_CloseProtocolStack(3, nullptr); }},
      {"PS_CloseAllProtocolStacks()", [](auto& w) { return w.PS_CloseAllProtocolStacks(nullptr); }},
      {"PS_GetKeyHandle(V2,USB,USB0)", [&](auto& w) { return w.PS_GetKeyHandle(u"V2", u"USB", u"USB0", &a, nullptr); }},
      {"PS_IsProtocolStackNameSupported(V2)",
       [](auto& w) { return w.PS_IsProtocolStackNameSupported(u"V2", nullptr); }},
      {"PS_GetProtocolStackNameSelection()",
       [&](auto& w) { return w.PS_GetProtocolStackNameSelection(&names, nullptr); }},
      {"PS_GetInterfaceNameSelection(V2)",
       [&](auto& w) { return w.PS_GetInterfaceNameSelection(u"V2", &names, nullptr); }},
      {"PS_GetPortNameSelection(V2,USB)",
       [&](auto& w) { return w.PS_GetPortNameSelection(u"V2", u"USB", &names, nullptr); }},
      {"PS_GetBaudrateSelection(V2,USB,USB0)",
       [&](auto& w) { return w.PS_GetBaudrateSelection(u"V2", u"USB", u"USB0", &rates, nullptr); }},
      {"PS_GetProtocolStackModeSelection(V2)",
       [&](auto& w) { return w.PS_GetProtocolStackModeSelection(u"V2", &names, nullptr); }},
      {"PS_GetProtocolStackSettings(3)", [&](auto& w) { return w.PS_GetProtocolStackSettings(3, &a, &b, nullptr); }},
      {"PS_SetProtocolStackSettings(3,250000,100,1)",
       [](auto& w) { return w.PS_SetProtocolStackSettings(3, 250000, 100, TRUE, nullptr); }},
      {"PS_GetProtocolStackMode(3)", [&](auto& w) { return w.PS_GetProtocolStackMode(3, &mode, nullptr); }},
      {"PS_SetProtocolStackMode(3,2)", [](auto& w) { return w.PS_SetProtocolStackMode(3, 2, nullptr); }},
      {"PS_GetProtocolStackName(3)", [&](auto& w) { return w.PS_GetProtocolStackName(3, &text, nullptr); }},
      {"PS_GetInterfaceName(3)", [&](auto& w) { return w.PS_GetInterfaceName(3, &text, nullptr); }},
      {"PS_GetPortName(3)", [&](auto& w) { return w.PS_GetPortName(3, &text, nullptr); }},
      {"PS_GetDefaultProtocolStackSettings(V2,USB,USB0)",
       [&](auto& w) { return w.GetDefaultPortSettings(u"V2", u"USB", u"USB0", &a, &b, nullptr); }},
      {"PS_ExecuteCommand(3,5)", [](auto& w) { return w.PS_ExecuteCommand(nullptr, 3, 5); }},
      {"PS_GetCommands(3,2)", [&](auto& w) { return w.PS_GetCommands(3, 2, &text); }},
      {"PS_AbortCommands(3,1)", [](auto& w) { return w.PS_AbortCommands(3, TRUE); }},
  };
  for (const Forward& forward : forwards) {
    SCOPED_TRACE(forward.call);
    CRecordingTarget target;
    target.channelStack = u"V2";
    CProtocolStackManagerTargetWrapper wrapper;
    EXPECT_EQ(forward.run(wrapper), 0);  // without a target nothing is reached
    wrapper.SetScanningTarget(&target);
    EXPECT_NE(forward.run(wrapper), 0);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0], forward.call);
    // The target's failure is the wrapper's.
    const std::string name(forward.call, std::string(forward.call).find('('));
    target.failing.insert(name);
    EXPECT_EQ(forward.run(wrapper), 0);
  }
}

TEST(ProtocolStackManagerTargetWrapper, OpeningWithoutInterfaceOrPortReusesTheChannelsStack) {
  CRecordingTarget target;
  CProtocolStackManagerTargetWrapper wrapper;
  wrapper.SetScanningTarget(&target);
  EXPECT_EQ(wrapper.PS_OpenProtocolStack(u"KORVEL SERIAL V2", u"", u"", nullptr), target.channelHandle);
  EXPECT_EQ(wrapper.PS_OpenProtocolStack(u"CANopen", u"", u"", nullptr), 0u);
  EXPECT_EQ(wrapper.PS_OpenProtocolStack(u"CANopen", u"USB", u"USB0", nullptr), target.openedHandle);
  // (The recording channel now runs that stack; back to its own.)
  target.channelStack = u"KORVEL SERIAL V2";
  target.channelHandle = 7;
  // Closing a borrowed handle gives it back; the channel's stack stays open. Other handles close.
  target.calls.clear();
  EXPECT_EQ(wrapper.PS_OpenProtocolStack(u"KORVEL SERIAL V2", u"USB", u"", nullptr), target.channelHandle);
  EXPECT_NE(wrapper.PS_CloseProtocolStack(target.channelHandle, nullptr), 0);
  EXPECT_NE(wrapper.PS_CloseProtocolStack(target.channelHandle, nullptr), 0);
  EXPECT_NE(wrapper.PS_CloseProtocolStack(target.openedHandle, nullptr), 0);
  EXPECT_EQ(target.calls,
            (std::vector<std::string>{"PS_GetProtocolStack(KORVEL SERIAL V2)", "PS_CloseProtocolStack(9)"}));
  EXPECT_NE(wrapper.PS_CloseProtocolStack(target.channelHandle, nullptr), 0);
  EXPECT_EQ(target.calls.back(), "PS_CloseProtocolStack(7)");
  // A null name is refused before the target is asked.
  target.calls.clear();
  EXPECT_EQ(wrapper.PS_GetInterfaceName(3, nullptr, nullptr), 0);
  EXPECT_TRUE(target.calls.empty());
  // The two-name defaults and the initialisations ask nobody.
  std::uint32_t rate = 0, timeout = 0;
  EXPECT_EQ(wrapper.PS_GetDefaultProtocolStackSettings(u"V2", u"USB", &rate, &timeout, nullptr), 0);
  EXPECT_TRUE(wrapper.InitProtocolStack(u"V2", nullptr));
  EXPECT_TRUE(wrapper.InitProtocolStacks(nullptr));
  EXPECT_TRUE(target.calls.empty());

  EXPECT_EQ(wrapper.GetLayerCode(), 2);
  EXPECT_EQ(wrapper.GetClassName(), u"CProtocolStackManagerBase");
  CLayerManagerBase* layer = nullptr;
  EXPECT_TRUE(wrapper.GetLayerManager(2, &layer));
  EXPECT_EQ(layer, &wrapper);
  EXPECT_FALSE(wrapper.GetLayerManager(3, &layer));
  // A clone shares the target; deleting it leaves the target alone.
  std::unique_ptr<CProtocolStackManagerTargetWrapper> clone(wrapper.Clone());
  EXPECT_EQ(clone->GetScanningTarget(), &target);
  EXPECT_EQ(clone->GetLayerCode(), 2);
  clone.reset();
  EXPECT_EQ(wrapper.PS_OpenProtocolStack(u"KORVEL SERIAL V2", u"", u"", nullptr), target.channelHandle);
}

// A client's callback that records the notifications and counts its references.
class CRecordingCallback : public INetworkScanningCallback {
 public:
  std::vector<std::string> calls;
  std::atomic<ULONG> references{1};
  HRESULT answer = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE OnScanningStarted() override { return Record("started"); }
  HRESULT STDMETHODCALLTYPE OnScanningFinished() override { return Record("finished"); }
  HRESULT STDMETHODCALLTYPE OnShowRunning() override { return Record("show"); }
  HRESULT STDMETHODCALLTYPE OnHideRunning() override { return Record("hide"); }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LONG number) override { return Record("added " + std::to_string(number)); }
  HRESULT STDMETHODCALLTYPE OnDeviceChanged(LONG number) override {
    return Record("changed " + std::to_string(number));
  }
  HRESULT STDMETHODCALLTYPE OnSettingChanged() override { return Record("setting"); }
  HRESULT STDMETHODCALLTYPE OnStatusText(LONG key) override { return Record("status " + std::to_string(key)); }
  HRESULT STDMETHODCALLTYPE OnProgress(LONG permille) override {
    return Record("progress " + std::to_string(permille));
  }

 private:
  HRESULT Record(const std::string& call) {
    calls.push_back(call);
    return answer;
  }
};

void NotifyAll(CScanningCallback& callback, std::vector<bool>& results) {
  results = {callback.OnScanningStarted(), callback.OnShowRunning(),    callback.OnDeviceAdded(1),
             callback.OnDeviceChanged(2),  callback.OnSettingChanged(), callback.OnStatusText(65536),
             callback.OnProgress(333),     callback.OnHideRunning(),    callback.OnScanningFinished()};
}

TEST(ScanningFdtCallback, PassesEachNotificationToTheClientsCallbackInOrder) {
  CRecordingCallback client;
  std::vector<bool> results;
  {
    CScanningFdtCallback callback;
    NotifyAll(callback, results);
    EXPECT_EQ(results, std::vector<bool>(9, false));
    EXPECT_TRUE(callback.SetCallback(&client));
    EXPECT_TRUE(callback.SetCallback(&client));
    EXPECT_EQ(client.references, 2u);
    NotifyAll(callback, results);
    EXPECT_EQ(results, std::vector<bool>(9, true));
    EXPECT_EQ(client.calls, (std::vector<std::string>{"started", "show", "added 1", "changed 2", "setting",
                                                      "status 65536", "progress 333", "hide", "finished"}));
    client.answer = E_FAIL;
    EXPECT_FALSE(callback.OnProgress(1000));
    client.answer = S_FALSE;
    EXPECT_TRUE(callback.OnProgress(1000));
    CRecordingCallback other;
    callback.SetCallback(&other);
    EXPECT_EQ(client.references, 1u);
    EXPECT_EQ(other.references, 2u);
    callback.SetCallback(&client);
    EXPECT_EQ(other.references, 1u);
  }
  EXPECT_EQ(client.references, 1u);
}

TEST(ScanningFdtCallback, ACallbackReplacedWhileAScanNotifiesIsHeldUntilItsCallReturns) {
  CRecordingCallback first, second;
  CScanningFdtCallback callback;
  callback.SetCallback(&first);
  std::atomic<bool> done{false};
  std::thread scan([&] {
    while (!done) callback.OnProgress(1);
  });
  for (int i = 0; i < 200; ++i) callback.SetCallback(i % 2 == 0 ? &second : &first);
  done = true;
  scan.join();
  callback.SetCallback(nullptr);
  EXPECT_EQ(first.references, 1u);
  EXPECT_EQ(second.references, 1u);
}

class CListedDevices : public CScanResultSource {
 public:
  bool scanner = true;
  std::vector<const CNetworkScanningDevice*> devices;
  bool GetResultDevices(std::vector<const CNetworkScanningDevice*>& out) override {
    out = devices;
    return scanner;
  }
};

TEST(ScanResult, EveryListedDeviceBecomesAnIdentification) {
  CScanIdentifications none;
  EXPECT_FALSE(FillScanIdentifications(nullptr, none));
  CListedDevices source;
  source.scanner = false;
  EXPECT_TRUE(FillScanIdentifications(&source, none));
  EXPECT_EQ(none.GetCount(), 0);

  CScanIdentificationValues values;
  values.m_ulVendorId = kMakerCanOpenVendorId;
  values.m_ulDeviceType = 0x20192;
  values.m_sDeviceName = u"LIRAK2";
  values.m_ulProductCode = 0x11;
  values.m_ulRevisionNumber = 0x22;
  values.m_ulSerialNumber = 0x33;
  CNetworkScanningCANopenDevice canopen;
  canopen.SetScanResult(values, u"Direct Method", 4);
  CCommSetting setting;
  setting.Set(u"CANopen", u"USB", u"USB0", 1000000, 100);
  canopen.SetCommSetting(setting);
  CNetworkScanningDirectDevice direct;
  direct.SetScanResult(values, u"Direct Method");
  source.scanner = true;
  source.devices = {&canopen, nullptr, &direct};
  CScanIdentifications document;
  ASSERT_TRUE(FillScanIdentifications(&source, document));
  BSTR xml = nullptr;
  ASSERT_TRUE(document.GetXml(&xml));
  CScanIdentifications read;
  ASSERT_TRUE(read.ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(std::u16string(xml, SysStringLen(xml))))));
  SysFreeString(xml);
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_EQ(read.GetAt(0)->GetIdBusProtocol(), u"CANopen");
  EXPECT_EQ(read.GetAt(0)->GetIdAddress(), u"NodeId=4");
  ASSERT_NE(read.GetAt(1)->FindIdValue(u"IdDeviceName"), nullptr);
  EXPECT_EQ(read.GetAt(1)->GetIdAddress(), u"");
}

TEST(ScanningFdtChannelWrapper, WithoutAChannelEveryOperationFails) {
  CScanningFdtChannelWrapper wrapper(nullptr);
  std::uint32_t handle = 0;
  CStdStr<WCHAR> text;
  EXPECT_EQ(wrapper.PS_OpenProtocolStack(u"V2", u"USB", u"USB0", nullptr), 0u);
  EXPECT_EQ(wrapper.PS_GetProtocolStack(u"V2", nullptr), 0u);
  EXPECT_FALSE(wrapper.GetChannelHandle(&handle));
  EXPECT_FALSE(wrapper.PS_GetProtocolStackName(1, &text, nullptr));
  EXPECT_FALSE(wrapper.PS_ExecuteCommand(nullptr, 1, 0));
  EXPECT_FALSE(wrapper.ReservedChannelOperation(1, 2, 3));
  EXPECT_FALSE(wrapper.NotifySettingsChanged());
  EXPECT_FALSE(wrapper.SendScanResult(u"-"));
}

}  // namespace
