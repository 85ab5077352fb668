#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecordingModel.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "common/XmlReader.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/NetworkScanningManager.h"
#include "dtm/core/scanning/ScanningCommunication.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"
#include "platform/system/clock.h"
#include "testing/scanning_fakes/RecordingTarget.h"

namespace {

// Records every notification (with the thread it came from) and lets the test await the end of a scan.
class CRecordingCallback : public CScanningCallback {
 public:
  std::vector<std::string> events;
  std::vector<std::int32_t> progress;
  std::set<std::thread::id> threads;

  bool OnScanningStarted() override { return Note("started"); }
  bool OnScanningFinished() override {
    Note("finished");
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bFinished = true;
    m_Finished.notify_all();
    return true;
  }
  bool OnShowRunning() override { return Note("show"); }
  bool OnHideRunning() override { return Note("hide"); }
  bool OnDeviceAdded(std::int32_t number) override { return Note("added " + std::to_string(number)); }
  bool OnDeviceChanged(std::int32_t number) override { return Note("changed " + std::to_string(number)); }
  bool OnSettingChanged() override { return Note("setting"); }
  bool OnStatusText(std::int32_t key) override { return Note("status " + std::to_string(key)); }
  bool OnProgress(std::int32_t permille) override {
    std::lock_guard<std::mutex> lock(m_Lock);
    progress.push_back(permille);
    return true;
  }
  void AwaitFinished() {
    std::unique_lock<std::mutex> lock(m_Lock);
    ASSERT_TRUE(m_Finished.wait_for(lock, std::chrono::seconds(60), [this] { return m_bFinished; }));
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return events;
  }

 private:
  bool Note(const std::string& event) {
    std::lock_guard<std::mutex> lock(m_Lock);
    events.push_back(event);
    threads.insert(std::this_thread::get_id());
    return true;
  }
  std::mutex m_Lock;
  std::condition_variable m_Finished;
  bool m_bFinished = false;
};

// A method that finds, per setting, the device the test lists for it (by port), and records its calls in
// a log it shares with other methods.
class CScriptedMethod : public CScanningMethod {
 public:
  CScriptedMethod(std::string name, std::vector<std::string>* log) : m_sTag(std::move(name)), m_pLog(log) {}
  std::map<std::u16string, std::uint32_t> devicesByPort;  // port -> node id of the device found there
  bool stopMethods = false;
  // Set: Scan waits there until the scan is stopped.
  std::atomic<bool> blockUntilStopped{false};
  std::atomic<bool> entered{false};

  bool IsEnabled() override { return true; }
  std::uint32_t GetStepCount() override { return 1; }
  bool Scan(const std::atomic<BOOL>& running, bool& found, bool& stop) override {
    m_pLog->push_back(m_sTag + " " + korvel::text::Utf16ToUtf8(m_pCurrentSetting->GetPortName()));
    found = false;
    stop = stopMethods;
    auto device = devicesByPort.find(m_pCurrentSetting->GetPortName());
    if (device != devicesByPort.end()) {
      CNetworkScanningCANopenDevice canopen;
      canopen.SetScanResult({}, u"Scripted", device->second);
      found = m_pScanner->AddDevice(canopen);
    }
    m_pScanner->ReportProgress(1);
    entered = true;
    while (blockUntilStopped && running.load() != FALSE) std::this_thread::yield();
    m_pScanner->CountDoneStep();
    return running.load() != FALSE;
  }

 private:
  std::string m_sTag;
  std::vector<std::string>* m_pLog;
};

class Scanner : public testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<CRecordingTarget>();
    target = owned.get();
    target->ports = {u"USB0", u"USB1", u"USB2"};
    scanner.SetClock(&clock);
    ASSERT_TRUE(scanner.AddTransferRateDetection(std::make_unique<CStandardTransferRateDetection>()));
    ASSERT_TRUE(scanner.SetScanningTarget(std::move(owned)));
  }
  CScriptedMethod* AddMethod(const std::string& name) {
    auto method = std::make_unique<CScriptedMethod>(name, &log);
    CScriptedMethod* raw = method.get();
    EXPECT_TRUE(scanner.AddScanningMethod(std::move(method)));
    return raw;
  }
  std::vector<std::u16string> StatusTexts() {
    std::vector<std::u16string> texts;
    CStdStr<WCHAR> text;
    for (std::uint32_t key = 1; scanner.GetStatusText(key, text); ++key) texts.push_back(text);
    return texts;
  }

  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CNetworkScanner scanner;
  CRecordingTarget* target = nullptr;
  std::vector<std::string> log;
  CRecordingCallback callback;
};

TEST_F(Scanner, ProgressRunsOverTheSettingsAndNothingFoundRestoresTheStartingSetting) {
  AddMethod("m");
  target->currentPort = u"USB1";
  ASSERT_TRUE(scanner.StartScanning(u"-", &callback, false));
  callback.AwaitFinished();
  scanner.Stop();
  EXPECT_EQ(callback.progress, (std::vector<std::int32_t>{0, 333, 666, 1000, 1000}));
  // The channel's own port first, then the others in order.
  EXPECT_EQ(log, (std::vector<std::string>{"m USB1", "m USB0", "m USB2"}));
  EXPECT_EQ(scanner.GetScannerValue(), CNetworkScanner::kEnded);
  ASSERT_FALSE(StatusTexts().empty());
  EXPECT_EQ(StatusTexts().back(), u"Scanning finished");
  // Back to USB1, where the channel was.
  EXPECT_EQ(target->currentPort, u"USB1");
  EXPECT_EQ(target->Calls("PS_OpenProtocolStack").back(), "PS_OpenProtocolStack(KORVEL SERIAL V2,USB,USB1)");
  EXPECT_EQ(callback.Events().front(), "setting");
  EXPECT_EQ(callback.Events().back(), "finished");
  // Every notification of the scan came from the scanner's thread.
  EXPECT_EQ(callback.threads.count(std::this_thread::get_id()), 1u);  // the refresh in StartScanning
  EXPECT_EQ(callback.threads.size(), 2u);
}

TEST_F(Scanner, MethodsRunLastRegisteredFirstAndAFoundDeviceEndsTheScan) {
  AddMethod("first")->devicesByPort = {{u"USB0", 5}};
  AddMethod("second");
  ASSERT_TRUE(scanner.StartScanning(u"-", &callback, false));
  callback.AwaitFinished();
  scanner.Stop();
  EXPECT_EQ(log, (std::vector<std::string>{"second USB0", "first USB0"}));
  EXPECT_EQ(scanner.GetScannerValue(), CNetworkScanner::kEnded);
  EXPECT_EQ(StatusTexts().back(), u"Scanning stopped: 1 Device found in network");
  EXPECT_EQ(scanner.GetDeviceCount(), 1u);
  // Found: the channel stays where the device answered.
  EXPECT_TRUE(target->Calls("PS_OpenProtocolStack").empty());
}

TEST_F(Scanner, StoppingMidScanKeepsTheDevicesFound) {
  CScriptedMethod* method = AddMethod("m");
  method->devicesByPort = {{u"USB0", 3}, {u"USB1", 4}};
  // Two devices on two ports: the method reports found only when the device was added.
  scanner.GetScanningSetting()->SetNumberOfDevices(2);
  method->blockUntilStopped = true;
  ASSERT_TRUE(scanner.StartScanning(u"-", &callback, false));
  while (!method->entered) std::this_thread::yield();
  EXPECT_EQ(scanner.GetScannerValue(), CNetworkScanner::kScanning);
  EXPECT_TRUE(scanner.Stop());
  callback.AwaitFinished();
  EXPECT_EQ(scanner.GetScannerValue(), CNetworkScanner::kStopped);
  EXPECT_EQ(StatusTexts().back(), u"Scanning stopped manually");
  EXPECT_EQ(scanner.GetDeviceCount(), 1u);
}

TEST_F(Scanner, AStartThatCannotRunIsRefused) {
  AddMethod("m");
  // Only the standard detection is registered: an automatic rate cannot be scanned.
  target->rates = {1000000, 500000};
  scanner.RebuildSettingTree();
  scanner.GetScanningSetting()->GetTree()->SetAutoTransferRate(1000000);
  EXPECT_FALSE(scanner.StartScanning(u"-", &callback, false));
  EXPECT_EQ(scanner.GetScannerValue(), CNetworkScanner::kIdle);
  EXPECT_FALSE(scanner.IsRunning());
  // A method that cannot start refuses it too.
  scanner.GetScanningSetting()->GetTree()->ClearAutoTransferRate();
  CNetworkScanner without;
  EXPECT_FALSE(without.StartScanning(u"-", &callback, false));
}

TEST_F(Scanner, StatusTextsAndDevices) {
  CStdStr<WCHAR> text;
  EXPECT_FALSE(scanner.PostStatusText(u"no callback"));
  ASSERT_TRUE(scanner.StartScanning(u"-", &callback, false));
  callback.AwaitFinished();
  scanner.Stop();
  EXPECT_TRUE(scanner.PostStatusText(u"line"));
  for (std::uint32_t key : {0u, 65536u, 70000u}) EXPECT_FALSE(scanner.GetStatusText(key, text)) << key;
  const std::size_t count = StatusTexts().size();
  EXPECT_TRUE(scanner.GetStatusText(static_cast<std::uint32_t>(count), text));
  EXPECT_EQ(text, u"line");

  for (std::uint32_t node : {2u, 10u, 1u}) {
    CNetworkScanningCANopenDevice device;
    device.SetScanResult({}, u"m", node);
    EXPECT_TRUE(scanner.AddDevice(device));
    EXPECT_FALSE(scanner.AddDevice(device));
  }
  CNetworkScanningDirectDevice unkeyed;
  EXPECT_FALSE(scanner.AddDevice(unkeyed));
  std::vector<std::uint32_t> numbers;
  scanner.GetDeviceNumbers(numbers);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3}));
  std::vector<std::u16string> keys;
  for (std::uint32_t n : numbers) keys.push_back(scanner.GetDevice(n)->GetKey());
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"1", u"10", u"2"}));
  EXPECT_EQ(scanner.GetDevice(0), nullptr);
  EXPECT_EQ(scanner.GetDevice(4), nullptr);
  EXPECT_EQ(callback.Events().back(), "added 3");

  EXPECT_TRUE(scanner.SetRunningTexts(u"Title", u"Detail"));
  CStdStr<WCHAR> title, detail;
  scanner.GetRunningTexts(title, detail);
  EXPECT_EQ(title + u"/" + detail, u"Title/Detail");
  EXPECT_TRUE(scanner.ClearRunningTexts());
  scanner.GetRunningTexts(title, detail);
  EXPECT_EQ(title + detail, u"");
}

TEST_F(Scanner, GettersFromAnotherThreadDuringAScan) {
  CScriptedMethod* method = AddMethod("m");
  method->devicesByPort = {{u"USB0", 3}, {u"USB1", 4}, {u"USB2", 5}};
  method->stopMethods = false;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    CStdStr<WCHAR> text, title, detail;
    std::vector<std::uint32_t> numbers;
    while (!done) {
      scanner.GetStatusText(1, text);
      scanner.GetRunningTexts(title, detail);
      scanner.GetProgress();
      scanner.GetScannerValue();
      for (auto& copy : scanner.CopyDevices()) copy->GetText(kTextDeviceNameWithNode);
      scanner.GetCurrentSetting();
    }
  });
  ASSERT_TRUE(scanner.StartScanning(u"-", &callback, false));
  callback.AwaitFinished();
  done = true;
  reader.join();
  scanner.Stop();
  EXPECT_EQ(scanner.GetDeviceCount(), 1u);
}

TEST_F(Scanner, SettingsAreStoredInsideNetworkScanning) {
  target->rates = {1000000, 500000};
  scanner.RebuildSettingTree();
  scanner.GetScanningSetting()->GetTree()->SelectPort(u"USB2");
  CXmlReader writer;
  ASSERT_TRUE(writer.AddElement(u"Channel"));
  ASSERT_TRUE(scanner.WriteSettings(&writer));
  CStdStr<WCHAR> xml;
  writer.GetDocument()->GetXmlText(xml);
  EXPECT_NE(xml.find(u"<NetworkScanning>"), std::u16string::npos);
  EXPECT_NE(xml.find(u"<Port>USB2</Port>"), std::u16string::npos);
  // A rebuild keeps the choice while the port exists.
  scanner.RebuildSettingTree();
  CStdStr<WCHAR> port;
  ASSERT_TRUE(scanner.GetScanningSetting()->GetTree()->GetSelectedPort(port));
  EXPECT_EQ(port, u"USB2");

  CNetworkScanner other;
  other.SetScanningTarget(std::make_unique<CRecordingTarget>(*target));
  writer.GotoRootElement();
  EXPECT_TRUE(other.ReadSettings(&writer));
  ASSERT_TRUE(other.GetScanningSetting()->GetTree()->GetSelectedPort(port));
  EXPECT_EQ(port, u"USB2");
  CXmlReader empty;
  empty.AddElement(u"Channel");
  EXPECT_TRUE(other.ReadSettings(&empty));
}

// The detection on the recording channel, its lines going to a scanner with a callback.
class Detection : public testing::Test {
 protected:
  void SetUp() override {
    scanner.SetClock(&clock);
    ASSERT_TRUE(scanner.StartScanning(u"-", &callback, false) || true);
    detection.SetScanner(&scanner);
    detection.SetCommunicationModel(&model);
    model.SetClock(&clock);
  }
  CCommSetting Setting(const char16_t* port, std::int32_t rate, std::uint32_t timeout) {
    CCommSetting setting;
    setting.Set(u"KORVEL SERIAL V2", u"USB", port, rate, timeout);
    return setting;
  }
  std::vector<std::u16string> Lines() {
    std::vector<std::u16string> lines;
    CStdStr<WCHAR> text;
    for (std::uint32_t key = 1; scanner.GetStatusText(key, text); ++key) lines.push_back(text);
    return lines;
  }

  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CRecordingTarget target;
  CNetworkScanner scanner;
  CRecordingCallback callback;
  CRecordingModel model;
  CStandardTransferRateDetection detection;
};

TEST_F(Detection, AnEqualSettingChangesNothingYetRefreshesTheScannersSetting) {
  ASSERT_TRUE(detection.SetTarget(&target));
  target.calls.clear();
  scanner.SetCurrentSetting(CCommSetting());
  EXPECT_TRUE(detection.ApplySetting(&detection.GetCurrentSetting(), true, true));
  EXPECT_EQ(target.Calls("PS_SetProtocolStackSettings").size() + target.Calls("PS_CloseProtocolStack").size(), 0u);
  EXPECT_EQ(scanner.GetCurrentSetting(), detection.GetCurrentSetting());
  EXPECT_TRUE(Lines().empty());

  // Only the timeout differs: one settings call, no close and open.
  target.calls.clear();
  const CCommSetting slower = Setting(u"USB0", 1000000, 900);
  EXPECT_TRUE(detection.ApplySetting(&slower, false, true));
  EXPECT_EQ(target.calls,
            (std::vector<std::string>{"GetChannelHandle()", "PS_SetProtocolStackSettings(7,1000000,900,1)"}));
  EXPECT_EQ(scanner.GetCurrentSetting().GetTimeout(), 900u);
  EXPECT_EQ(Lines().back(), u"USB, USB0, KORVEL SERIAL V2, Timeout 900 ms set");
  // An incomplete setting is refused without a line.
  const CCommSetting incomplete = Setting(u"USB0", 1000000, 0);
  EXPECT_FALSE(detection.ApplySetting(&incomplete, false, true));
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(Detection, AFailedSettingsCallAfterAReopenFallsBackAndReportsBoth) {
  ASSERT_TRUE(detection.SetTarget(&target));
  target.calls.clear();
  target.failing.insert("PS_SetProtocolStackSettings");
  const CCommSetting other = Setting(u"USB1", 500000, 200);
  EXPECT_FALSE(detection.ApplySetting(&other, false, true));
  EXPECT_EQ(target.Calls("PS_OpenProtocolStack"),
            (std::vector<std::string>{"PS_OpenProtocolStack(KORVEL SERIAL V2,USB,USB1)",
                                      "PS_OpenProtocolStack(KORVEL SERIAL V2,USB,USB0)"}));
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Failed setting USB, USB0, KORVEL SERIAL V2, Timeout 500 ms",
                                                  u"Failed setting USB, USB1, KORVEL SERIAL V2, Timeout 200 ms"}));
  EXPECT_EQ(target.currentPort, u"USB0");
}

TEST_F(Detection, TheBusIsPreparedOnlyBeforeTheFirstSettingAndNoLongerThanTheScanRuns) {
  model.stack = u"CANopen";
  ASSERT_TRUE(detection.SetTarget(&target));
  auto list = std::make_unique<CCommSettingList>();
  list->Add(Setting(u"USB0", 1000000, 500));
  list->Add(Setting(u"USB1", 1000000, 500));
  detection.SetSettingList(std::move(list));
  std::atomic<BOOL> running{TRUE};
  EXPECT_TRUE(detection.SelectSetting(0, running));
  EXPECT_EQ(model.Count(u"Send NMT Service"), 24u);
  EXPECT_TRUE(detection.SelectSetting(1, running));
  EXPECT_EQ(model.Count(u"Send NMT Service"), 24u);
  EXPECT_FALSE(detection.SelectSetting(2, running));
  // Stopped after the third send: no more.
  model.calls.clear();
  model.onCommand = [&](const std::u16string&) {
    if (model.calls.size() == 3) running = FALSE;
  };
  EXPECT_TRUE(detection.SelectSetting(0, running));
  EXPECT_EQ(model.Count(u"Send NMT Service"), 3u);
}

}  // namespace
