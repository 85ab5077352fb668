// The simulated device over a fixture dictionary: the objects it sets at start, the interpreter's
// answers from real entries, and the store and restore jobs, which a recording store receives.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include "platform/system/clock.h"
#include "platform/system/pipe.h"
#include "simulator/core/Simulator.h"
#include "testing/parameter_fixture/ParameterFixture.h"
#include "testing/simulator_core_peer/ControllerFixture.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace korvel::simulator {
namespace {

using korvel::testing::ReadObjectRequest;
using korvel::testing::SimBytes;
using korvel::testing::SimulatorByteFeed;
using korvel::testing::WriteObjectRequest;
namespace fixture = parameter_fixture;

using korvel::testing::ControllerDictionary;
using korvel::testing::kPersistentObject;
using korvel::testing::kVolatileObject;
constexpr std::uint32_t kSave = korvel::testing::kSaveSignature;
constexpr std::uint32_t kLoad = korvel::testing::kLoadSignature;
constexpr DeviceVersions kVersions = korvel::testing::kFixtureVersions;

// Records, at each store, the values of the persistent entries as the store found them.
class RecordingStore : public IParameterStore {
 public:
  using Values = korvel::testing::PersistentValues;

  bool Update(CParameterDictionary& dictionary) override {
    pending_ = korvel::testing::CollectPersistentValues(dictionary);
    return true;
  }
  bool Write() override {
    std::lock_guard<std::mutex> guard(lock_);
    stores_.push_back(pending_);
    stored_.notify_all();
    return true;
  }
  // Waits for the `count`th store and returns what it stored.
  Values WaitForStore(std::size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    stored_.wait_for(guard, std::chrono::seconds(10), [&] { return stores_.size() >= count; });
    return stores_.size() >= count ? stores_[count - 1] : Values{};
  }
  std::size_t StoreCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return stores_.size();
  }

 private:
  Values pending_;  // only on the simulator thread
  std::mutex lock_;
  std::condition_variable stored_;
  std::vector<Values> stores_;
};

class SimulatedDeviceTest : public ::testing::Test {
 protected:
  void Open() {
    device_.SetJobPause(std::chrono::milliseconds(0));
    ASSERT_TRUE(device_.Open(ControllerDictionary(), kVersions, &store_));
  }
  korvel::testing::V2Answer Exchange(const SimBytes& request) {
    const auto answers = korvel::testing::ParseAnswers(feed_.Feed(request));
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? korvel::testing::V2Answer{} : answers[0];
  }
  std::uint32_t Read(std::uint16_t index, std::uint8_t subIndex) {
    const korvel::testing::V2Answer answer = Exchange(ReadObjectRequest(index, subIndex));
    if (answer.Error() != 0) return answer.Error();
    return answer.data[4] | (answer.data[5] << 8) | (answer.data[6] << 16) |
           (static_cast<std::uint32_t>(answer.data[7]) << 24);
  }
  std::uint32_t Write(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
    return Exchange(WriteObjectRequest(index, subIndex, value)).Error();
  }

  RecordingStore store_;
  CSimulatedDevice device_;
  SimulatorByteFeed feed_{device_};
};

TEST_F(SimulatedDeviceTest, OpenSetsTheObjectsAControllerReportsItself) {
  Open();
  EXPECT_TRUE(device_.IsThreadRunning());
  EXPECT_EQ(Read(0x5002, 1), 0x0102u);
  EXPECT_EQ(Read(0x5002, 2), 0x0304u);
  EXPECT_EQ(Read(0x5002, 3), 0x0506u);
  EXPECT_EQ(Read(0x5002, 4), 0x0708u);
  EXPECT_EQ(Read(0x2001, 0), 0x1000u);
  EXPECT_EQ(Read(0x2003, 1), 2u);
  // Answers from real entries: a write-only object, a read-only one, one that is missing.
  EXPECT_EQ(Read(korvel::testing::kWriteOnlyObject, 0), 0x06010000u);
  EXPECT_EQ(Write(0x2001, 0, 7), 0x06010002u);
  EXPECT_EQ(Read(0x7777, 0), 0x06020000u);
  // A value outside the allowed values is refused with the range error and not taken.
  EXPECT_EQ(Write(kPersistentObject, 0, 5000), 0x06090030u);
  EXPECT_EQ(Read(kPersistentObject, 0), 0u);
  // Members of a structured entry answer for themselves.
  EXPECT_EQ(Read(fixture::kLimitsIndex, 1), 100u);
}

TEST(SimulatedDeviceOpen, MissingObjectsLeaveTheThreadUnstarted) {
  struct Case {
    bool versions, status;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    RecordingStore store;
    CSimulatedDevice device;
    EXPECT_FALSE(device.Open(ControllerDictionary(c.versions, c.status), kVersions, &store));
    EXPECT_FALSE(device.IsThreadRunning());
    // The dictionary is served all the same.
    CParameterEntry* entry = nullptr;
    EXPECT_EQ(device.FindEntry(0x2003, 1, entry), 0u);
    std::int64_t state = -1;
    ASSERT_NE(entry, nullptr);
    entry->GetValue(state);
    EXPECT_EQ(state, 0);  // set only after the versions and the statusword were taken
  }
  CSimulatedDevice empty;
  CParameterEntry* entry = nullptr;
  EXPECT_EQ(empty.FindEntry(0x2001, 0, entry), 0x06010000u);
}

TEST_F(SimulatedDeviceTest, StoreAndRestoreThroughTheSimulatorThread) {
  Open();
  EXPECT_EQ(Write(kPersistentObject, 0, 321), 0u);
  EXPECT_EQ(Write(fixture::kLimitsIndex, 1, 77), 0u);
  EXPECT_EQ(Write(kVolatileObject, 0, 9), 0u);
  EXPECT_EQ(Write(0x2005, 1, kSave), 0u);
  RecordingStore::Values stored = store_.WaitForStore(1);
  EXPECT_EQ((stored[{kPersistentObject, 0}]), 321);
  EXPECT_EQ((stored[{fixture::kLimitsIndex, 1}]), 77);
  EXPECT_EQ(stored.count({kVolatileObject, 0}), 0u);

  // Restore: every persistent entry (members of structured entries too) back to its default, stored.
  for (std::uint8_t sub : {2, 3}) {
    EXPECT_EQ(Write(kPersistentObject, 0, 321), 0u);
    EXPECT_EQ(Write(fixture::kLimitsIndex, 1, 77), 0u);
    EXPECT_EQ(Write(0x2005, sub, kLoad), 0u);
    stored = store_.WaitForStore(sub);
    EXPECT_EQ((stored[{kPersistentObject, 0}]), 0);
    EXPECT_EQ((stored[{fixture::kLimitsIndex, 1}]), 100);
    EXPECT_EQ(Read(kPersistentObject, 0), 0u);
    EXPECT_EQ(Read(kVolatileObject, 0), 9u);
  }

  // Neither a refused signature nor another sub-index queues anything.
  EXPECT_EQ(Write(0x2005, 1, kLoad), 0x06090030u);
  EXPECT_EQ(Write(0x2005, 4, kSave), 0x06020000u);
  device_.FinishJobs();
  EXPECT_EQ(store_.StoreCount(), 3u);
}

// The controller's pause before it confirms a queued job runs on the device's clock: the confirmation
// comes when that clock has passed the pause, and not before.
TEST_F(SimulatedDeviceTest, ConfirmationOfAJobWaitsForThePauseOnTheDevicesClock) {
  Open();
  korvel::system::ManualClock clock(1000);
  device_.SetClock(&clock);
  device_.SetJobPause(std::chrono::milliseconds(100));
  auto confirmed = std::async(std::launch::async, [&] { return Write(0x2005, 1, kSave); });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(clock.NextDeadline(), 1100u);
  clock.Advance(99);
  EXPECT_EQ(clock.Waiters(), 1u) << "not confirmed a millisecond early";
  clock.Advance(1);
  ASSERT_EQ(confirmed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(confirmed.get(), 0u);
  store_.WaitForStore(1);
  device_.SetClock(nullptr);
}

TEST_F(SimulatedDeviceTest, QueuedJobsAreAllCarriedOutBeforeTheEnd) {
  Open();
  // Back to back, far within one polling period of the old simulator thread.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Write(0x2005, 1, kSave), 0u);
  EXPECT_EQ(Write(0x2005, 2, kLoad), 0u);
  device_.FinishJobs();  // as on SIGTERM: no more jobs, but those queued are done
  EXPECT_EQ(store_.StoreCount(), 4u);
  EXPECT_FALSE(device_.IsThreadRunning());
  EXPECT_EQ(Write(0x2005, 1, kSave), 0u);  // taken, but nothing runs jobs any more
  EXPECT_EQ(store_.StoreCount(), 4u);
}

TEST(Simulator, ShutdownAfterAConfirmedStoreStillStores) {
  RecordingStore store;
  CSimulator simulator;
  simulator.Device().SetJobPause(std::chrono::milliseconds(0));
  ASSERT_TRUE(simulator.Device().Open(ControllerDictionary(), kVersions, &store));
  const std::string pipe = "\\\\.\\pipe\\sim-shutdown-" + std::to_string(::getpid());
  ASSERT_EQ(simulator.Start(pipe), korvel::system::Status::Ok);
  korvel::system::PipeConnection client;
  ASSERT_EQ(korvel::system::ConnectPipe(pipe, client), korvel::system::Status::Ok);
  SimBytes requests = WriteObjectRequest(kPersistentObject, 0, 444);
  const SimBytes save = WriteObjectRequest(0x2005, 1, kSave);
  requests.insert(requests.end(), save.begin(), save.end());
  requests.insert(requests.end(), save.begin(), save.end());
  ASSERT_EQ(client.Write(requests.data(), requests.size()), korvel::system::Status::Ok);
  SimBytes wire;
  while (korvel::testing::ParseAnswers(wire).size() < 3) {
    std::uint8_t buffer[64];
    std::size_t got = 0;
    ASSERT_EQ(client.Read(buffer, sizeof(buffer), got, std::chrono::seconds(10)), korvel::system::Status::Ok);
    wire.insert(wire.end(), buffer, buffer + got);
  }
  simulator.Shutdown();
  EXPECT_EQ(store.StoreCount(), 2u);
  EXPECT_EQ((store.WaitForStore(2)[{kPersistentObject, 0}]), 444);
}

}  // namespace
}  // namespace korvel::simulator
