// The Brontal base's parts that need no controller: the per-axis object layout, where the axis of a
// command comes from (and which axes are refused), and the diagnosis history's view of the controller's
// ring with its byte arithmetic.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "comm/family_gateways/DiagnosisHistory.h"
#include "comm/family_gateways/GatewayVCStoBrontal.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "testing/gateway_harness/VisibleEtherCatFamily.h"

using namespace korvel::comm;

namespace {

TEST(BrontalAxes, ObjectsRepeatPerAxisAtTheirStride) {
  const struct {
    WORD index;
    WORD axis;
    WORD mapped;
  } rows[] = {
      {0x6040, 3, 0x7040}, {0x3001, 2, 0x3301},  {0x1000, 5, 0x1000}, {0x6041, 0, 0x6041}, {0x3001, 0, 0x3001},
      {0x6064, 2, 0x6864}, {0x30B0, 2, 0x33B0},  {0x30B2, 2, 0x33B2}, {0x6040, 1, 0x6040}, {0x67FF, 2, 0x6FFF},
      {0x6800, 2, 0x6800}, {0x5FFF, 2, 0x5FFF},  {0x32FF, 3, 0x38FF}, {0x3300, 2, 0x3300}, {0x2FFF, 2, 0x2FFF},
      {0x10F3, 3, 0x10F3}, {0x6000, 20, 0xF800},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CGatewayVCStoBrontal::GetAxisObjectIndex(row.index, row.axis), row.mapped)
        << std::hex << row.index << " on axis " << row.axis;
  }
}

// Gives `command` an application-layer set holding "AxisId" with `width` bytes (none for width 0).
void PutAxis(CCommandRoot& command, std::uint32_t width, WORD axis) {
  CLayerParameterStack stack;
  CLayerParameterSet application(4);
  if (width != 0) application.AddEntryWithValue(u"AxisId", &axis, width, width == 1 ? kTypeInt8 : kTypeUInt16);
  stack.Push(application);
  command.SetLayerParameterStack(stack);
}

TEST(BrontalAxes, AxisIdFromTheCommandOrTheSettingAtEitherWidth) {
  const struct {
    const char* what;
    std::uint32_t commandWidth;
    WORD commandAxis;
    std::uint32_t settingWidth;
    WORD settingAxis;
    bool ok;
    WORD axis;
  } rows[] = {
      {"command, one byte", 1, 2, 0, 0, true, 2},
      {"command, two bytes", 2, 3, 0, 0, true, 3},
      {"setting, one byte", 0, 0, 1, 2, true, 2},
      {"setting, two bytes", 0, 0, 2, 3, true, 3},
      {"the command's value wins", 1, 1, 1, 3, true, 1},
      {"command 0", 2, 0, 1, 2, false, 0},
      {"setting 0", 0, 0, 1, 0, false, 0},
      {"none anywhere", 0, 0, 0, 0, false, 0},
      {"highest axis", 1, CGatewayVCStoBrontal::kMaxAxis, 0, 0, true, CGatewayVCStoBrontal::kMaxAxis},
      // An axis whose objects would wrap onto another axis's.
      {"past the highest axis", 2, 33, 0, 0, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CGatewayVCStoBrontal gateway;
    ASSERT_TRUE(gateway.InitParameterSet());
    if (row.settingWidth != 0) {
      ASSERT_TRUE(gateway.AddParameter(u"AxisId", nullptr, 0, row.settingWidth == 1 ? kTypeInt8 : kTypeUInt16));
      ASSERT_TRUE(gateway.SetParameterData(u"AxisId", &row.settingAxis, row.settingWidth, nullptr));
    }
    CCommandRoot command;
    PutAxis(command, row.commandWidth, row.commandAxis);
    WORD axis = 0xFFFF;
    CErrorInfo error;
    EXPECT_EQ(gateway.GetAxisId(&command, &axis, &error), row.ok);
    EXPECT_EQ(axis, row.axis);
    EXPECT_EQ(error.GetErrorCode(), row.ok ? 0u : kErrorBadParameter);
  }
}

using VisibleBrontal = korvel::testing::VisibleEtherCatFamily<CGatewayVCStoBrontal>;

TEST(BrontalAxes, ElevenFamilyCommandsAllFedTheDeviceLayersValuesOnly) {
  VisibleBrontal gateway;
  const std::uint32_t ids[] = {0x60011, 0x60013, 0x60015, 0x60010, 0x60012, 0x60014,
                               0x60016, 0x60021, 0x60020, 0x60030, 0x60031};
  const std::vector<CCommandRoot*> owned = gateway.Owned();
  ASSERT_EQ(owned.size(), std::size(ids));
  for (std::size_t i = 0; i < owned.size(); ++i) {
    ASSERT_NE(owned[i], nullptr);
    EXPECT_EQ(owned[i]->GetCommandId(), ids[i]);
  }
  CCommandRoot command;
  CLayerParameterStack stack;
  CLayerParameterSet application(4);
  const WORD axis = 2;
  application.AddEntryWithValue(u"AxisId", &axis, 2, kTypeUInt16);
  CLayerParameterSet device(3);
  const WORD station = 0x1001;
  device.AddEntryWithValue(u"StationId", &station, 2, kTypeUInt16);
  stack.Push(application);
  stack.Push(device);
  command.SetLayerParameterStack(stack);
  ASSERT_TRUE(gateway.CopyLayerParameters(&command));
  for (const CCommandRoot* each : owned) {
    WORD value = 0;
    EXPECT_TRUE(each->GetLayerParameterData(3, u"StationId", &value, 2, nullptr) && value == station)
        << std::hex << each->GetCommandId();
    EXPECT_FALSE(each->GetLayerParameterData(4, u"AxisId", &value, 2, nullptr)) << std::hex << each->GetCommandId();
  }
}

CDiagnosisHistory::Entry Message(WORD source, WORD code = 0) {
  CDiagnosisHistory::Entry entry{};
  entry[0] = static_cast<BYTE>(source);
  entry[1] = static_cast<BYTE>(source >> 8);
  entry[2] = static_cast<BYTE>(code);
  entry[3] = static_cast<BYTE>(code >> 8);
  return entry;
}

// The ring positions of the new messages, as GetEntry hands them out (entry p carries p as its code).
std::vector<int> NewPositions(const CDiagnosisHistory& history) {
  std::vector<int> positions;
  for (int i = 1; i <= history.GetNewMessageCount(); ++i) {
    CDiagnosisHistory::Entry entry{};
    if (!history.GetEntry(static_cast<BYTE>(i), &entry)) {
      positions.push_back(-1);
      continue;
    }
    positions.push_back(entry[2]);
  }
  return positions;
}

TEST(DiagnosisHistory, NewMessagesFollowTheAcknowledgedOneAroundTheRing) {
  const struct {
    BYTE maximum, newest, acknowledged;
    std::size_t stored;
    BYTE count;
    std::vector<int> positions;
    bool anyPosition = false;  // hostile numbers: any stored position, or none, will do
  } rows[] = {
      {10, 8, 0, 10, 3, {0, 1, 2}},    // none acknowledged yet
      {10, 8, 7, 10, 1, {2}},          // acknowledged up to position 1
      {10, 6, 14, 10, 2, {9, 0}},      // wraps at the ring's end
      {10, 8, 8, 10, 0, {}},           // all acknowledged
      {10, 5, 0, 10, 0, {}},           // newest names no message
      {10, 8, 3, 10, 0, {}},           // acknowledged value names no message
      {10, 8, 0, 2, 3, {0, 1, -1}},    // fewer stored than the numbers claim: never read past them
      {10, 6, 200, 10, 72, {}, true},  // hostile numbers: an 8-bit count, positions that wrap
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << int{row.maximum} << "/" << int{row.newest} << "/" << int{row.acknowledged});
    CDiagnosisHistory history;
    ASSERT_TRUE(history.Reset(row.maximum, row.newest, row.acknowledged));
    for (std::size_t p = 0; p < row.stored; ++p) history.AddEntry(Message(0xE000, static_cast<WORD>(p)));
    EXPECT_EQ(history.GetNewMessageCount(), row.count);
    if (!row.anyPosition) {
      EXPECT_EQ(NewPositions(history), row.positions);
    } else {
      for (int position : NewPositions(history)) EXPECT_TRUE(position >= -1 && position < 10) << position;
    }
    CDiagnosisHistory::Entry entry{};
    EXPECT_FALSE(history.GetEntry(0, &entry));
  }
}

TEST(DiagnosisHistory, CountsAndFindsMessagesBySource) {
  CDiagnosisHistory history;
  history.Reset(10, 9, 0);
  const WORD sources[] = {0xE000, 0xE001, 0xE000, 0xE002};
  for (WORD i = 0; i < 4; ++i) history.AddEntry(Message(sources[i], static_cast<WORD>(0x1100 + i)));
  const struct {
    WORD code;
    BYTE count;
  } counts[] = {{1, 2}, {2, 1}, {3, 1}, {4, 0}};
  for (const auto& row : counts) EXPECT_EQ(history.CountMessages(row.code, 0xE000), row.count) << row.code;

  CDiagnosisHistory::Entry entry{};
  ASSERT_TRUE(history.FindMessage(2, 0xE000, 1, &entry));
  EXPECT_EQ(entry, Message(0xE000, 0x1102)) << "the second device message is the third of the history";
  EXPECT_FALSE(history.FindMessage(3, 0xE000, 1, &entry));
  EXPECT_FALSE(history.FindMessage(0, 0xE000, 1, &entry));

  // A message that cannot be read spoils the count rather than giving a part of it.
  history.Reset(10, 9, 0);
  history.AddEntry(Message(0xE000));
  EXPECT_EQ(history.CountMessages(1, 0xE000), 0);
  // A reset forgets what was stored.
  history.Reset(10, 6, 0);
  EXPECT_EQ(history.GetEntryCount(), 0u);
  EXPECT_FALSE(history.GetEntry(1, &entry));
}

}  // namespace
