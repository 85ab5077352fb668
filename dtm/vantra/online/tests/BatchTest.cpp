// Reads and writes of single entries and whole dictionaries, with the controller failing each of its
// calls in turn: every failure is reported with its code and the manager stays usable.
#include <gtest/gtest.h>

#include <functional>

#include "OnlineTestSupport.h"

using namespace online_fakes;
using namespace online_test;
using parameter_fixture::kModeIndex;
using parameter_fixture::kPlainBaseIndex;
using parameter_fixture::kVelocityIndex;

namespace {

class BatchTest : public OnlineTest {
 protected:
  // The base set-up has to come first; the second dictionary is then built next to the one the
  // manager works on, so entries passed to the manager here are never its own.
  void SetUp() override {
    OnlineTest::SetUp();
    BuildDictionary(copy);
  }
  CParameterEntry* CopyEntry(std::uint16_t index, std::uint8_t subIndex = 0) { return copy.FindEntry(index, subIndex); }

  CParameterDictionary copy;  // a dictionary of another owner, as the property pages have
};

TEST_F(BatchTest, ReadEntryCopiesTheControllersValueAndLeavesNoConnection) {
  controller.Set(kVelocityIndex, 0, Le32(-77));
  CParameterEntry* target = CopyEntry(kVelocityIndex);
  std::uint32_t code = 0;
  // The value must arrive in the foreign entry passed in, not just in the manager's own. A
  // connection count of 0 afterwards shows that the connection made for the read was given up
  // again.
  ASSERT_TRUE(manager->ReadEntry(target, &code, 0));
  std::int64_t value = 0;
  ASSERT_TRUE(target->GetValue(value));
  EXPECT_EQ(value, -77);
  EXPECT_EQ(manager->GetConnectedParameterCount(), 0u);

  EXPECT_FALSE(manager->ReadEntry(CopyEntry(kCommandIndex), &code, 0)) << "write-only";
  // From here the controller's answers are one byte short. The read has to fail with a code and
  // still leave no connection behind.
  controller.SetShortBy(1);
  EXPECT_FALSE(manager->ReadEntry(target, &code, 0));
  EXPECT_EQ(code, 0x51000001u);
  EXPECT_EQ(manager->GetConnectedParameterCount(), 0u);
}

TEST_F(BatchTest, ReadEntryKeepsAParameterThatAControlUses) {
  // The control's connection exists before the read, so ReadEntry must use it without ending it or
  // adding a client: same object, client count still 1.
  CConnectedParameter* used = Connect(u"control", kVelocityIndex);
  ASSERT_TRUE(manager->ReadEntry(CopyEntry(kVelocityIndex), nullptr, 0));
  EXPECT_EQ(manager->FindConnectedParameter(kVelocityIndex, 0), used);
  EXPECT_EQ(used->GetClientCount(), 1u);
}

TEST_F(BatchTest, WriteEntryWritesTheSourceValue) {
  CParameterEntry* source = CopyEntry(kPlainBaseIndex);
  ASSERT_TRUE(source->SetValue(321));
  ASSERT_TRUE(manager->WriteEntry(source, nullptr, 0));
  // 321 is 0x0141, sent low byte first as 41 01.
  EXPECT_EQ(controller.Get(kPlainBaseIndex, 0), std::vector<std::uint8_t>({0x41, 0x01}));
  EXPECT_EQ(manager->GetConnectedParameterCount(), 0u);
  EXPECT_FALSE(manager->WriteEntry(CopyEntry(kVersionIndex, 1), nullptr, 0)) << "read-only";
  EXPECT_FALSE(manager->WriteEntry(source, nullptr, 1)) << "only mode 0 writes";
}

TEST_F(BatchTest, SingleEntryOperationsReportWhicheverCallFails) {
  // Reading the velocity reads its unit selector first, then the value: two calls. Writing is one.
  const struct {
    const char* what;
    std::function<bool(std::uint32_t*)> run;
    int calls;
  } cases[] = {
      {"read", [&](std::uint32_t* code) { return manager->ReadEntry(CopyEntry(kVelocityIndex), code, 0); }, 2},
      {"write", [&](std::uint32_t* code) { return manager->WriteEntry(CopyEntry(kVelocityIndex), code, 0); }, 1},
  };
  for (const auto& c : cases) {
    // Runs one step past the number of calls: for a read, n = 1 and n = 2 fail, and with n = 3 the
    // failure lies beyond the operation, so it must succeed with code 0.
    for (int n = 1; n <= c.calls + 1; ++n) {
      controller.FailCall(n);
      std::uint32_t code = 0;
      EXPECT_EQ(c.run(&code), n > c.calls) << c.what << " " << n;
      EXPECT_EQ(code, n > c.calls ? 0u : kInjectedFailure) << c.what << " " << n;
      EXPECT_EQ(manager->GetConnectedParameterCount(), 0u) << c.what << " " << n;
    }
  }
}

TEST_F(BatchTest, ReadAllEntriesTriesEveryEntryAndReportsTheFirstFailure) {
  int failures = 0;
  // Moves the failure one call further per run until a run succeeds, so the test need not know how
  // many reads a full pass takes. The bound of 500 only stops an endless loop.
  for (int n = 1; n < 500; ++n) {
    controller.FailCall(n);
    controller.ResetCounts();
    std::uint32_t code = 0;
    CParameterEntry* failed = nullptr;
    if (manager->ReadAllEntries(&copy, &code, &failed, 0)) break;  // n is beyond the reads of one run
    ++failures;
    EXPECT_EQ(code, kInjectedFailure) << n;
    ASSERT_NE(failed, nullptr) << n;
    // This entry must have been read although an earlier call failed.
    EXPECT_EQ(controller.ReadCount(kVersionIndex, 4), 1) << "goes on after call " << n;
    EXPECT_EQ(manager->GetConnectedParameterCount(), 0u) << n;
  }
  // Guards against a loop that ends at once and so checks nothing.
  EXPECT_GT(failures, 10);
  // Call numbers start at 1, so 0 lets all calls through.
  controller.FailCall(0);
  EXPECT_TRUE(manager->ReadAllEntries(&copy, nullptr, nullptr, 0));
}

TEST_F(BatchTest, WritePersistentEntriesStopsAtTheFirstFailure) {
  const std::uint16_t persistent[] = {kModeIndex, kPlainBaseIndex, kPlainBaseIndex + 1};
  CParameterEntryIterator it(copy);
  // The flags set by the fixture are cleared first, so exactly the three entries chosen below are
  // persistent and the write counts are known.
  for (it.First(); !it.IsDone(); it.Next()) it.Current()->SetPersistent(false);
  for (std::uint16_t index : persistent) CopyEntry(index)->SetPersistent(true);
  for (int n = 1; n <= 3; ++n) {
    controller.FailCall(n);
    controller.ResetCounts();
    std::uint32_t code = 0;
    CParameterEntry* failed = nullptr;
    EXPECT_FALSE(manager->WritePersistentEntries(&copy, &code, &failed, 0)) << n;
    EXPECT_EQ(code, kInjectedFailure);
    // With n = 2 the second persistent entry fails: one write has gone through, and the entry
    // reported is persistent[1]. This also fixes the order of writing.
    EXPECT_EQ(failed, CopyEntry(persistent[n - 1]));
    EXPECT_EQ(controller.WriteCount(), n - 1) << "nothing written after the failure";
  }
  controller.FailCall(0);
  controller.ResetCounts();
  EXPECT_TRUE(manager->WritePersistentEntries(&copy, nullptr, nullptr, 0));
  EXPECT_EQ(controller.WriteCount(), 3);
}

TEST_F(BatchTest, WriteEntriesAsksWhetherToGoOnAfterAFailure) {
  const std::vector<CParameterEntry*> list = {CopyEntry(kPlainBaseIndex), CopyEntry(kVersionIndex, 1),
                                              CopyEntry(kPlainBaseIndex + 1), CopyEntry(kCommandIndex)};
  for (bool goOn : {false, true}) {
    // The answer the manager gets when it asks whether to go on after a failed write.
    manager->continueAfterError = goOn;
    for (int n = 1; n <= 3; ++n) {
      controller.FailCall(n);
      controller.ResetCounts();
      std::uint32_t code = 0;
      CParameterEntry* failed = nullptr;
      EXPECT_FALSE(manager->WriteEntries(list, &code, &failed, 0));
      EXPECT_EQ(code, kInjectedFailure);
      // The read-only version word is passed over: writes go to list entries 0, 2 and 3.
      const CParameterEntry* writable[] = {list[0], list[2], list[3]};
      EXPECT_EQ(failed, writable[n - 1]) << n;
      // Only successful writes are counted. With n = 2, stopping leaves one write, to list[0];
      // going on leaves two, to list[0] and list[3]. The result is false either way, and the entry
      // reported is the one that failed.
      EXPECT_EQ(controller.WriteCount(), goOn ? 2 : n - 1) << goOn << n;
    }
  }
  controller.FailCall(0);
  // Succeeds although the list holds a read-only entry: passing over it is not an error.
  EXPECT_TRUE(manager->WriteEntries(list, nullptr, nullptr, 0));
}

TEST_F(BatchTest, ReadFirstEntryNeedsAnOnlineOwner) {
  owner.online = false;
  EXPECT_FALSE(manager->ReadFirstEntry());
  owner.online = true;
  controller.ResetCounts();
  EXPECT_TRUE(manager->ReadFirstEntry());
}

}  // namespace
