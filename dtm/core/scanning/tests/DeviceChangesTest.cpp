#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"
#include "testing/scanning_fakes/RecordingTarget.h"

namespace {

// A method whose writes the test scripts: node id changes fail for the listed former node ids, rate
// changes for the listed node ids; every call is recorded.
class CScriptedChanges : public CScanningMethod {
 public:
  CScriptedChanges() { m_sName = u"Scripted"; }
  std::set<int> failingNodeIds;
  std::vector<std::string> calls;
  bool resets = false;

  bool IsEnabled() override { return true; }
  bool CanChangeNodeId(CNetworkScanningDevice*) override { return true; }
  bool ChangeNodeId(CNetworkScanningDevice* device, std::uint8_t nodeId, bool verify) override {
    const int former = static_cast<CNetworkScanningCANopenDevice*>(device)->GetNodeId();
    calls.push_back(std::to_string(former) + "->" + std::to_string(nodeId) + (verify ? " verified" : ""));
    return failingNodeIds.count(former) == 0;
  }
  bool CanChangeTransferRate() override { return true; }
  bool ChangeTransferRate(CNetworkScanningDevice* device, std::int32_t rate, bool& resetDone) override {
    const int node = static_cast<CNetworkScanningCANopenDevice*>(device)->GetNodeId();
    calls.push_back("rate " + std::to_string(node) + " " + std::to_string(rate));
    if (resets) resetDone = true;
    return failingNodeIds.count(node) == 0;
  }
  bool ResetDevices(std::uint32_t timeout) override {
    calls.push_back("reset " + std::to_string(timeout));
    return true;
  }
};

class CRecordingPresenter : public korvel::common::MessagePresenter {
 public:
  std::vector<std::u16string> texts;
  int Present(const korvel::common::MessageBoxRequest& request) override {
    texts.push_back(request.text);
    return korvel::common::IDOK;
  }
};

class DeviceChanges : public testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<CRecordingTarget>();
    target = owned.get();
    scanner.AddTransferRateDetection(std::make_unique<CStandardTransferRateDetection>());
    scanner.SetScanningTarget(std::move(owned));
    auto scripted = std::make_unique<CScriptedChanges>();
    method = scripted.get();
    scanner.AddScanningMethod(std::move(scripted));
    previous = korvel::common::SetMessagePresenter(&presenter);
  }
  void TearDown() override { korvel::common::RestoreMessagePresenter(previous); }
  // Listed devices with these node ids (each with its own serial number, so that identities differ).
  void List(const std::vector<int>& nodeIds) {
    std::uint32_t serial = 100;
    for (int nodeId : nodeIds) {
      CScanIdentificationValues values;
      values.m_ulSerialNumber = ++serial;
      values.m_lTransferRate = 1000000;
      CNetworkScanningCANopenDevice device;
      device.SetScanResult(values, u"Scripted", 200 + serial);  // a unique key while listing
      CCommSetting setting;
      setting.Set(u"KORVEL SERIAL V2", u"USB", u"USB0", 1000000, 500);
      device.SetCommSetting(setting);
      ASSERT_TRUE(scanner.AddDevice(device));
      Listed(scanner.GetDeviceCount())->SetNodeId(static_cast<std::uint8_t>(nodeId));
    }
  }
  CNetworkScanningCANopenDevice* Listed(std::size_t number) {
    return static_cast<CNetworkScanningCANopenDevice*>(scanner.GetDevice(static_cast<std::uint32_t>(number)));
  }
  std::vector<int> NodeIds() {
    std::vector<int> ids;
    for (std::size_t n = 1; n <= scanner.GetDeviceCount(); ++n) ids.push_back(Listed(n)->GetNodeId());
    return ids;
  }

  CNetworkScanner scanner;
  CRecordingTarget* target = nullptr;
  CScriptedChanges* method = nullptr;
  CRecordingPresenter presenter;
  korvel::process::MessagePresenterSlot previous{};
};

TEST_F(DeviceChanges, AssignNodeIdsGivesConsecutiveFreeIdsAndKeepsThoseInPlace) {
  List({1, 1, 3});
  std::vector<std::uint8_t> failed;
  EXPECT_TRUE(scanner.AssignNodeIds(1, failed));
  EXPECT_EQ(NodeIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(method->calls, (std::vector<std::string>{"1->2 verified"}));
  EXPECT_EQ(Listed(2)->GetKey(), u"2");
}

TEST_F(DeviceChanges, ADeviceThatCannotBeWrittenIsReportedAndTheNextIsOfferedTheSameId) {
  List({5, 6});
  method->failingNodeIds = {5};
  std::vector<std::uint8_t> failed;
  EXPECT_TRUE(scanner.AssignNodeIds(1, failed));
  EXPECT_EQ(failed, (std::vector<std::uint8_t>{5}));
  EXPECT_EQ(method->calls, (std::vector<std::string>{"5->1 verified", "6->1 verified"}));
  EXPECT_EQ(NodeIds(), (std::vector<int>{5, 1}));
}

TEST_F(DeviceChanges, WithoutAFreeIdUpTo127TheDeviceStaysAsItIs) {
  List({3, 5});
  CNetworkScanningCANopenDevice elsewhere;
  elsewhere.SetScanResult({}, u"Scripted", 127);
  scanner.AddSecondDevice(elsewhere);
  std::vector<std::uint8_t> failed;
  EXPECT_TRUE(scanner.AssignNodeIds(126, failed));
  EXPECT_EQ(NodeIds(), (std::vector<int>{126, 5}));
  EXPECT_EQ(failed, (std::vector<std::uint8_t>{5}));
}

TEST_F(DeviceChanges, ChangeNodeIdToThePresentIdMakesNoBusTraffic) {
  List({4});
  EXPECT_TRUE(scanner.ChangeNodeId(Listed(1), 4));
  EXPECT_TRUE(method->calls.empty());
  EXPECT_TRUE(scanner.ChangeNodeId(Listed(1), 8));
  EXPECT_EQ(NodeIds(), (std::vector<int>{8}));
  method->failingNodeIds = {8};
  EXPECT_FALSE(scanner.ChangeNodeId(Listed(1), 9));
  EXPECT_EQ(NodeIds(), (std::vector<int>{8}));
  CNetworkScanningDirectDevice direct;
  EXPECT_FALSE(scanner.ChangeNodeId(&direct, 9));
}

TEST_F(DeviceChanges, TransferRateChanges) {
  List({1, 2});
  // The automatic rate: the devices change, the channel keeps its rate; nobody reset, so the scanner
  // resets and asks for a power reset.
  EXPECT_TRUE(scanner.ChangeTransferRate(-1));
  EXPECT_TRUE(target->Calls("PS_SetProtocolStackSettings").empty());
  EXPECT_EQ(Listed(1)->GetText(kTextTransferRate), u"Auto Bitrate");
  EXPECT_EQ(method->calls, (std::vector<std::string>{"rate 1 -1", "rate 2 -1", "reset 2000"}));
  EXPECT_EQ(presenter.texts, (std::vector<std::u16string>{u"Power reset all controllers."}));

  // A rate the methods reset for: no message; the channel follows.
  method->calls.clear();
  method->resets = true;
  EXPECT_TRUE(scanner.ChangeTransferRate(500000));
  EXPECT_EQ(target->Calls("PS_SetProtocolStackSettings"),
            (std::vector<std::string>{"PS_SetProtocolStackSettings(7,500000,500,1)"}));
  EXPECT_EQ(presenter.texts.size(), 1u);

  // A device that does not take the rate keeps its old one in the list; the channel is not switched.
  method->failingNodeIds = {2};
  target->calls.clear();
  EXPECT_FALSE(scanner.ChangeTransferRate(250000));
  EXPECT_EQ(Listed(1)->GetCommSetting().GetTransferRate(), 250000);
  EXPECT_EQ(Listed(2)->GetCommSetting().GetTransferRate(), 500000);
  EXPECT_EQ(Listed(2)->GetText(kTextTransferRate), u"500000 Bit/s");
  EXPECT_TRUE(target->Calls("PS_SetProtocolStackSettings").empty());
}

TEST_F(DeviceChanges, SavingAutomaticRatesOfNoDeviceSucceeds) {
  EXPECT_TRUE(scanner.SaveAutomaticTransferRates());
  target->rates = {1000000, 500000};
  scanner.RebuildSettingTree();
  scanner.GetScanningSetting()->GetTree()->SetAutoTransferRate(1000000);
  EXPECT_TRUE(scanner.SaveAutomaticTransferRates());
  List({1});
  EXPECT_FALSE(scanner.SaveAutomaticTransferRates());
  EXPECT_TRUE(scanner.ResetDevices());
}

}  // namespace
