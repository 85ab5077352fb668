// The connections of the controls against the real device DTM: DtmVantra created by class as the frame
// creates it, bound to a parent channel over the real protocol stack manager, adjusted to the package of
// its controller's firmware (so that its dictionary is the matched description's), its controller the
// simulator's core on a copy of the shipped simulation file, served inside this process. A connection to the
// statusword reads the value the core holds, a value the core sets itself reaches the observer through the
// DTM's refresh, and a value written through a connection arrives in the core and at the observer, with its
// unit.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "controls/framework/ParameterViewConnections.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "simulator/core/SimulatedDevice.h"
#include "simulator/core/SimulationFile.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/parent_channel/ParentChannel.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"
#include "testing/support/FastClock.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {DTM_VANTRA_MODULE}));

constexpr WORD kStatusword = korvel::simulator::kStatusWordObject;
// The position window's time: UNSIGNED16 in milliseconds, 0 to 1000.
constexpr WORD kPositionWindow = 0x4150;
constexpr BYTE kWindowTime = 2;
// The versions of the shipped simulation file, which the simulation package's firmware entry carries.
constexpr WORD kPackageVersions[4] = {0x0102, 0x0003, 0x0001, 0x0100};
// The smallest refresh rate the frame's options allow.
constexpr ULONG kRefreshRate = 100;

// An observer of the integer value, as a monitor's field keeps it.
class Observer : public CViewParameterCallback {
 public:
  Observer() { m_nKind = kInt64; }
  bool OnValueInt64(std::int64_t value, const std::u16string&) override {
    {
      std::lock_guard guard(lock_);
      values_.push_back(value);
    }
    changed_.notify_all();
    return true;
  }
  // Waits for `value` to arrive; false when it does not within the hung test's limit.
  bool AwaitValue(std::int64_t value) {
    std::unique_lock guard(lock_);
    return korvel::system::Clock::Real().WaitFor(guard, changed_, 30000,
                                                 [&] { return !values_.empty() && values_.back() == value; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::int64_t> values_;
};

class RealDtmConnections : public ::testing::Test {
 protected:
  // Never destroyed: whatever took it may outlive a test.
  static korvel::testing::FastClock& FastTime() {
    static auto* clock = new korvel::testing::FastClock(10);
    return *clock;
  }

  void SetUp() override {
    korvel::uitest::EnsureApplication();
    clockScope_.emplace(FastTime());
    simulation_.emplace(temp_.Write("core/Vantra.sim", korvel::testing::ReadFile(SHIPPED_SIMULATION_FILE)));
    korvel::simulator::SimulatedIdentity identity;
    ASSERT_TRUE(korvel::simulator::OpenSimulationFile(core_, *simulation_, u"en", identity));
    ASSERT_EQ(pipe_.Start(), korvel::system::Status::Ok);
    // The relay started in the simulator's place reaches the core through the pipe its file names.
    temp_.Write("simulation/controller.sim", pipe_.PipePath());
    channel_ = korvel::testing::CParentChannel::Create();
    ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", PIPE_RELAY));

    ASSERT_EQ(CoCreateInstance(CLSID_DtmVantraDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                               reinterpret_cast<void**>(&dtm_)),
              S_OK);
    project_.AddNode(u"Dtm1", u"", u"", dtm_);
    BindToChannel();
    if (HasFatalFailure()) return;
    Adjust();
  }
  void TearDown() override {
    if (CComPtr<IPrivateDtmRefreshParameter> refresh = As<IPrivateDtmRefreshParameter>()) refresh->StopRefresh();
    if (dtm_) {
      VARIANT_BOOL ok = VARIANT_FALSE;
      dtm_->ReleaseCommunication(&ok);
    }
    project_.SetDtm(u"Dtm1", nullptr);
    dtm_.Release();
    if (channel_ != nullptr) {
      channel_->CloseAll();
      static_cast<IPrivateCommunication*>(channel_)->Release();
    }
    pipe_.Stop();
    clockScope_.reset();
  }

  template <class I>
  CComPtr<I> As() const {
    CComPtr<I> object;
    if (dtm_) dtm_->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&object));
    return object;
  }

  // The frame's FDT calls of a new instance up to the parent channel.
  void BindToChannel() {
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(As<IPersistStreamInit>()->InitNew(), S_OK);
    ASSERT_EQ(dtm_->Environment(CComBSTR(std::u16string_view(u"Dtm1")), project_.GetContainer(), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    CComBSTR information;
    ASSERT_EQ(As<IDtmInformation>()->GetInformation(&information), S_OK);
    CDtmInformation document;
    ASSERT_TRUE(ParseXmlFromText(information, &document));
    ASSERT_EQ(document.GetDeviceTypes().size(), 1u);
    CComBSTR init;
    ASSERT_TRUE(document.GetDeviceTypes().front()->GetInitXml(&init));
    ASSERT_EQ(dtm_->InitNew(init, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(dtm_->Config(nullptr, &ok), S_OK);
    ASSERT_EQ(dtm_->SetCommunication(static_cast<IFdtCommunication*>(channel_), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }

  // The frame's part of the adjustment: the package registered, the refresh started, the adjustment run once
  // the DTM has reported its controller.
  void Adjust() {
    const std::string package = temp_.File("simulation.bin");
    ASSERT_TRUE(
        korvel::testing::WriteFirmwarePackage(package, korvel::testing::FirmwarePackageVariant::SimulationIdentity));
    CComPtr<IPrivateAdjustmentServer> server = As<IPrivateAdjustmentServer>();
    ASSERT_TRUE(server);
    ASSERT_EQ(server->AddVersionFile(kPackageVersions[0], kPackageVersions[1], kPackageVersions[2], kPackageVersions[3],
                                     CComBSTR(korvel::text::Utf8ToUtf16(package))),
              S_OK);
    CComPtr<IPrivateDtmRefreshParameter> refresh = As<IPrivateDtmRefreshParameter>();
    ASSERT_EQ(refresh->SetRefreshRate(kRefreshRate), S_OK);
    project_.ClearCalls();
    ASSERT_EQ(refresh->StartRefresh(), S_OK);
    ASSERT_TRUE(project_.AwaitCall(u"SetItemIdentification "));
    ASSERT_EQ(server->DoAdjustment(VARIANT_TRUE), S_OK);
  }

  // What the controller itself does and holds.
  void SetStatusword(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    bool set = false;
    ASSERT_EQ(
        core_.UseEntry(kStatusword, 0,
                       [&](korvel::simulator::ISimulatedEntry& entry) { set = entry.SetValueFromData(bytes, 2); }),
        0u);
    ASSERT_TRUE(set);
  }
  int CoreWord(WORD index, BYTE subIndex) {
    std::uint8_t bytes[2] = {};
    bool read = false;
    core_.UseEntry(index, subIndex,
                   [&](korvel::simulator::ISimulatedEntry& entry) { read = entry.GetRawValue(bytes, 2); });
    return read ? bytes[0] | (bytes[1] << 8) : -1;
  }

  std::optional<korvel::testing::ProcessClockScope> clockScope_;
  korvel::common::ScriptedMessagePresenter user_;
  korvel::testing::TempFolder temp_;
  std::optional<korvel::simulator::CSimulationFile> simulation_;
  korvel::simulator::CSimulatedDevice core_;
  korvel::testing::SimulatorPipePeer pipe_{core_};
  fdt_test::CFakeProject project_;
  korvel::testing::CParentChannel* channel_ = nullptr;
  CComPtr<IDtm> dtm_;
};

TEST_F(RealDtmConnections, TheStatuswordIsReadAndTheCoresNewValueReachesTheObserver) {
  if (HasFatalFailure()) return;
  CParameterViewConnectionManager manager;
  ASSERT_TRUE(manager.SetDtmInterfaces(nullptr, As<IParameterDictionary>(), As<IPrivateDtmParameter>()));

  // The one-shot read and a connection's read both give what the core holds.
  BYTE bytes[2] = {};
  ULONG error = 0;
  ASSERT_TRUE(manager.ReadObject(kStatusword, 0, bytes, 2, &error, false)) << std::hex << error;
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), korvel::simulator::kInitialStatusWord);
  EXPECT_EQ(manager.GetCount(), 0u) << "the one-shot read disconnects";

  CViewConnectedParameter* parameter = nullptr;
  ASSERT_TRUE(manager.Connect(kStatusword, 0, &parameter));
  std::int64_t value = 0;
  ASSERT_TRUE(parameter->ReadInt64(&error, value)) << std::hex << error;
  EXPECT_EQ(value, korvel::simulator::kInitialStatusWord);

  // Live values: the core changes the statusword, the DTM's refresh pushes it to the observer.
  auto* observer = new Observer;
  observer->m_bOwned = true;
  ASSERT_TRUE(parameter->AddCallback(observer));
  ASSERT_TRUE(parameter->StartUpdates());
  SetStatusword(0x0237);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(observer->AwaitValue(0x0237));
  SetStatusword(0x1637);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(observer->AwaitValue(0x1637));

  EXPECT_TRUE(parameter->StopUpdates());
  EXPECT_TRUE(manager.DisconnectAll());
  EXPECT_EQ(manager.GetCount(), 0u);
  EXPECT_TRUE(user_.Requests().empty()) << "nothing asked the user";
}

TEST_F(RealDtmConnections, AValueWrittenThroughAConnectionArrivesInTheCoreAndAtTheObserver) {
  if (HasFatalFailure()) return;
  CParameterViewConnectionManager manager;
  ASSERT_TRUE(manager.SetDtmInterfaces(nullptr, As<IParameterDictionary>(), As<IPrivateDtmParameter>()));
  CViewConnectedParameter* parameter = nullptr;
  ASSERT_TRUE(manager.Connect(kPositionWindow, kWindowTime, &parameter));
  ASSERT_NE(CoreWord(kPositionWindow, kWindowTime), 250) << "the simulation file holds another value";
  auto* observer = new Observer;
  observer->m_bOwned = true;
  ASSERT_TRUE(parameter->AddCallback(observer));
  ASSERT_TRUE(parameter->StartUpdates());

  // The DTM writes the controller's object and tells the object's views what was written.
  ASSERT_TRUE(parameter->WriteInt64(250));
  EXPECT_EQ(CoreWord(kPositionWindow, kWindowTime), 250);
  EXPECT_TRUE(observer->AwaitValue(250));
  // Read back in the entry's unit.
  std::u16string text, unit;
  ULONG error = 0;
  ASSERT_TRUE(parameter->ReadValueText(&error, text, unit)) << std::hex << error;
  EXPECT_EQ(text + u" " + unit, u"250 ms");
  EXPECT_TRUE(parameter->StopUpdates());
  EXPECT_TRUE(manager.Disconnect(parameter));
}

}  // namespace
