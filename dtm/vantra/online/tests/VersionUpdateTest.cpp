// The firmware version cache: its owner id, the entries it connects (an entry with index 0 stays out),
// what makes a connect fail, a notification that is not a version word, and the views it leaves behind.
#include <gtest/gtest.h>

#include <cctype>

#include "OnlineTestSupport.h"

using namespace online_fakes;
using namespace online_test;
using parameter_fixture::kVelocityIndex;

namespace {

using VersionUpdateTest = OnlineTest;

// Builds a watch whose four entries sit at subindices 1 to 4, in the same order as the outs of
// GetVersion. An index of 0 in the array leaves that entry unconfigured. Nothing is connected
// until the test calls Connect.
std::unique_ptr<CParameterVersionUpdate> Watch(CParameterConnectionManagerBase* manager,
                                               const std::uint16_t (&indices)[4]) {
  auto watch = std::make_unique<CParameterVersionUpdate>();
  watch->SetManager(manager);
  watch->SetSoftwareVersionEntry(indices[0], 1);
  watch->SetHardwareVersionEntry(indices[1], 2);
  watch->SetApplicationNumberEntry(indices[2], 3);
  watch->SetApplicationVersionEntry(indices[3], 4);
  return watch;
}

TEST_F(VersionUpdateTest, OwnerIdIsAGuidTextWithTheThirdGroupInLowerCase) {
  CParameterVersionUpdate a, b;
  EXPECT_NE(a.GetOwnerId(), b.GetOwnerId());
  // One id may happen to hold no letter in a group, and then the case check proves nothing. Fifty
  // fresh ids make letters in every group very likely.
  for (int round = 0; round < 50; ++round) {
    CParameterVersionUpdate watch;
    const std::u16string& id = watch.GetOwnerId();
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t i = 0; i < id.size(); ++i) {
      const char c = static_cast<char>(id[i]);
      // The groups have 8, 4, 4, 4 and 12 digits, so the dashes fall at 8, 13, 18 and 23 and the
      // third group covers 14 to 17.
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ(c, '-') << i;
      } else if (i > 13 && i < 18) {
        EXPECT_TRUE(std::isdigit(c) || (c >= 'a' && c <= 'f')) << i;
      } else {
        EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << i;
      }
    }
  }
}

TEST_F(VersionUpdateTest, ConnectReadsEachConfiguredWordAndLeavesIndexZeroOut) {
  // Subindices 1 to 4 get 0x10, 0x20, 0x30 and 0x40, all different, so a mixed-up entry shows in
  // the words read back.
  for (std::uint8_t sub = 1; sub <= 4; ++sub)
    controller.SetU16(kVersionIndex, sub, static_cast<std::uint16_t>(0x10 * sub));
  struct Case {
    const char* name;
    std::uint16_t indices[4];
    bool connects;
    std::size_t connected;
    // The result expected from GetVersion, which needs all four words: with three entries
    // configured Connect succeeds, yet no version is delivered.
    bool versions;
  };
  const Case cases[] = {
      {"all four", {kVersionIndex, kVersionIndex, kVersionIndex, kVersionIndex}, true, 4, true},
      {"application version unconfigured", {kVersionIndex, kVersionIndex, kVersionIndex, 0}, true, 3, false},
      {"nothing configured", {0, 0, 0, 0}, true, 0, false},
      {"hardware version not in the dictionary",
       {kVersionIndex, 0x7777, kVersionIndex, kVersionIndex},
       false,
       3,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto watch = Watch(manager.get(), c.indices);
    // The controller keeps counting across the rows, so the count is taken before Connect and only
    // the difference is compared.
    const int reads = controller.ReadCount(kVersionIndex, 1);
    EXPECT_EQ(watch->Connect(), c.connects);
    EXPECT_EQ(manager->GetConnectedParameterCount(), c.connected);
    if (c.indices[0] != 0) {
      EXPECT_EQ(controller.ReadCount(kVersionIndex, 1), reads + 1) << "read once at connect";
    }
    // A marker that matches none of the stored words, so an out written in spite of a false result
    // can be told apart.
    std::uint16_t w[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
    EXPECT_EQ(watch->GetVersion(w[0], w[1], w[2], w[3]), c.versions);
    if (c.versions) {
      EXPECT_EQ(w[0], 0x10);
      EXPECT_EQ(w[3], 0x40);
    } else {
      EXPECT_EQ(w[0], 0xAAAA) << "outs untouched";
    }
    // The rows share one manager, so each must release its entries before the next row counts the
    // connected ones.
    EXPECT_TRUE(watch->Disconnect());
    EXPECT_EQ(manager->GetConnectedParameterCount(), 0u) << "views removed and entries released";
    EXPECT_FALSE(watch->GetVersion(w[0], w[1], w[2], w[3]));
  }
}

TEST_F(VersionUpdateTest, FailuresLeaveEntriesUnconnected) {
  const std::uint16_t all[4] = {kVersionIndex, kVersionIndex, kVersionIndex, kVersionIndex};
  CParameterVersionUpdate orphan;
  orphan.SetSoftwareVersionEntry(kVersionIndex, 1);
  EXPECT_FALSE(orphan.Connect()) << "no manager";
  EXPECT_FALSE(orphan.Disconnect());

  auto watch = Watch(manager.get(), all);
  manager->SetParameterDictionary(nullptr);
  EXPECT_FALSE(watch->Connect()) << "no dictionary";
  for (int entry = 0; entry < 4; ++entry) EXPECT_FALSE(watch->IsConnected(entry)) << entry;

  // Connected, but the first read of the software version fails: false, the other entries go on.
  manager->SetParameterDictionary(&dictionary);
  controller.FailCall(1);
  EXPECT_FALSE(watch->Connect());
  // Here a false Connect still leaves all four entries connected, unlike the case without a
  // dictionary. Its result alone does not tell whether an entry is connected.
  for (int entry = 0; entry < 4; ++entry) EXPECT_TRUE(watch->IsConnected(entry)) << entry;
  std::uint16_t w[4];
  EXPECT_FALSE(watch->GetVersion(w[0], w[1], w[2], w[3])) << "the software version never arrived";
}

// A watched entry whose value is four bytes long delivers four bytes: not a version word, so nothing is
// cached, however often it is read.
TEST_F(VersionUpdateTest, ANotificationOfAnotherSizeIsIgnored) {
  // The low half of this value is 1, so a cache that merely cut it to 16 bits would accept it and
  // GetVersion would succeed.
  controller.Set(kVelocityIndex, 0, Le32(0x00020001));
  for (std::uint8_t sub = 2; sub <= 4; ++sub)
    controller.SetU16(kVersionIndex, sub, static_cast<std::uint16_t>(0x100 + sub));
  auto watch = std::make_unique<CParameterVersionUpdate>(manager.get());
  watch->SetSoftwareVersionEntry(kVelocityIndex, 0);
  watch->SetHardwareVersionEntry(kVersionIndex, 2);
  watch->SetApplicationNumberEntry(kVersionIndex, 3);
  watch->SetApplicationVersionEntry(kVersionIndex, 4);
  EXPECT_TRUE(watch->Connect());
  EXPECT_TRUE(watch->IsConnected(0));
  // An update that failed would also leave the first word missing, so each must succeed for the
  // last check to prove that the size was the reason.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(manager->UpdateNow(manager->FindConnectedParameter(kVelocityIndex, 0)));
  std::uint16_t w[4] = {};
  EXPECT_FALSE(watch->GetVersion(w[0], w[1], w[2], w[3])) << "words 2 to 4 arrived, the first never did";
}

}  // namespace
