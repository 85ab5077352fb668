#pragma once
// A manager over the standard test dictionary (with the controller's four version words at 0x5002 and
// a write-only command word), a fake controller that holds every object of it, and helpers.
#include <gtest/gtest.h>

#include <memory>

#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "testing/online_fakes/OnlineFakes.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace online_test {

using namespace korvel::parameters;

inline constexpr std::uint16_t kVersionIndex = 0x5002;
inline constexpr std::uint16_t kCommandIndex = 0x5010;  // write-only UINT

inline void BuildDictionary(CParameterDictionary& dictionary, int plainEntries = 4) {
  using namespace parameter_fixture;
  BuildStandard(dictionary, plainEntries);
  const CParameterSimpleDataType uint16 = Simple(u"UINT");
  for (std::uint8_t sub = 1; sub <= 4; ++sub) {
    const std::u16string id = u"Version" + std::u16string(1, static_cast<char16_t>(u'0' + sub));
    CParameterEntry entry = Plain(id, kVersionIndex, sub, uint16, u"0");
    entry.SetAccess(kAccessRead);
    dictionary.AddEntryCopy(&entry);
  }
  CParameterEntry command = Plain(u"Command", kCommandIndex, 0, uint16, u"0");
  command.SetAccess(kAccessWrite);
  dictionary.AddEntryCopy(&command);
  dictionary.ResolveReferences();
}

// Gives the controller every object of the dictionary, zero-filled, in its size.
inline void Populate(online_fakes::FakeController& controller, CParameterDictionary& dictionary) {
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    controller.Set(entry->GetIndex(), entry->GetSubIndex(),
                   std::vector<std::uint8_t>(static_cast<std::size_t>(entry->GetSize(kUnitBytes)), 0));
  }
}

inline std::vector<std::uint8_t> Le32(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}

class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildDictionary(dictionary);
    Populate(controller, dictionary);
    controller.online = true;
    MakeManager();
  }
  // A new manager in place of the test's (made now, it takes the process clock as it stands).
  void MakeManager() {
    if (manager) manager->StopUpdate();
    manager = std::make_unique<online_fakes::FakeManager>();
    manager->SetOwner(&owner);
    manager->SetAdjustment(&adjustment);
    manager->SetCommunication(std::make_unique<online_fakes::FakeCommunication>(controller));
    manager->SetParameterDictionary(&dictionary);
  }
  void TearDown() override {
    if (manager) manager->StopUpdate();
    manager.reset();
  }

  CConnectedParameter* Connect(const std::u16string& invokeId, std::uint16_t index, std::uint8_t subIndex = 0) {
    CConnectedParameter* parameter = nullptr;
    EXPECT_TRUE(manager->ConnectEntry(invokeId, index, subIndex, &parameter));
    return parameter;
  }

  // One cycle on the calling thread, as the update thread runs it.
  void Cycle() {
    const std::atomic<BOOL> running{TRUE};
    manager->GetUpdateThread()->SetPause(0);
    manager->GetUpdateThread()->RunCycle(running);
  }

  CParameterDictionary dictionary;
  online_fakes::FakeController controller;
  online_fakes::FakeOwner owner;
  online_fakes::FakeAdjustment adjustment;
  std::unique_ptr<online_fakes::FakeManager> manager;
};

}  // namespace online_test
