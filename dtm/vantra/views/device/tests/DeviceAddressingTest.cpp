// The device addressing: the node id of each addressing mode from the DTM's private parameter "NodeId", the
// change to 0 once the controller is reached directly (asked or not), and the node id reaching the layer
// parameter of the commands that cross the parent channel.
#include <atomic>

#include "ViewsTestRig.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "common/MessageDialog.h"
#include "dtm/core/PrivateParameters.h"

namespace views_tests {
namespace {

VARIANT Number(VARTYPE type, LONG value) {
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = value;
  VariantChangeType(&number, &number, 0, type);
  return number;
}

class DeviceAddressingTest : public ViewsRig {
 protected:
  // The DTM's node id parameter (as a stored DTM has it); none until the first value (a DTM has no way to
  // lose it again, so the cases without one come first).
  void SetNodeId(std::optional<LONG> nodeId) {
    CDtmPrivateParameterManager* parameters = Device().GetPrivateParameters();
    ASSERT_NE(parameters, nullptr);
    if (!nodeId) {
      ASSERT_EQ(parameters->FindEntry(u"NodeId"), nullptr);
      return;
    }
    VARIANT value = Number(VT_I4, *nodeId);
    if (parameters->FindEntry(u"NodeId") != nullptr) {
      parameters->SetValue(u"NodeId", value);
    } else {
      parameters->Add(u"NodeId", value, true, false);
    }
  }
  std::optional<int> StoredNodeId() {
    BYTE node = 0;
    if (!Addressing().GetNodeIdParameter(&node)) return std::nullopt;
    return node;
  }
};

TEST_F(DeviceAddressingTest, EachModeGivesItsNodeIdFromTheParameter) {
  Start("5002/01=2:0102\n", false);
  if (HasFatalFailure()) return;
  const struct {
    std::optional<LONG> parameter;
    int modes[4];  // modes 0, 1, 2 and 7
  } cases[] = {{std::nullopt, {255, 0, 255, 255}}, {5, {5, 0, 5, 5}}, {0, {0, 0, 0, 0}}, {300, {44, 0, 44, 44}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter ? std::to_string(*c.parameter) : "missing");
    SetNodeId(c.parameter);
    int index = 0;
    for (int mode : {0, 1, 2, 7}) EXPECT_EQ(Addressing().GetNodeIdForMode(mode), c.modes[index++]) << mode;
    WORD node = 0;
    ASSERT_TRUE(Device().GetNodeId(&node));
    EXPECT_EQ(node, c.modes[2]);
  }
  // Without owner nothing can be read or set.
  CDeviceAddressing alone;
  EXPECT_EQ(alone.GetNodeIdForMode(2), 255);
  EXPECT_EQ(alone.GetNodeIdForMode(1), 0);
  BYTE node = 0;
  EXPECT_FALSE(alone.GetNodeIdParameter(&node));
  EXPECT_FALSE(alone.SetNodeIdParameter(0));
  EXPECT_FALSE(alone.CheckNodeIdChange(false));
  CFirmwareInfo firmware;
  EXPECT_TRUE(alone.Adjust(firmware, nullptr));
}

TEST_F(DeviceAddressingTest, AStoredNodeIdBecomesZeroAskedOrNot) {
  Start("5002/01=2:0102\n", false);
  if (HasFatalFailure()) return;
  korvel::common::ScriptedMessagePresenter boxes;
  const struct {
    const char* what;
    std::optional<LONG> parameter;
    bool ask;
    int answer;  // 0: no box
    bool result;
    std::optional<int> after;
  } cases[] = {
      {"missing", std::nullopt, true, 0, false, std::nullopt},
      {"5, not asked", 5, false, 0, true, 0},
      {"5, asked, Yes", 5, true, korvel::common::IDYES, true, 0},
      {"5, asked, No", 5, true, korvel::common::IDNO, false, 5},
      {"0, nothing to change", 0, true, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetNodeId(c.parameter);
    const std::size_t before = boxes.Requests().size();
    if (c.answer != 0) boxes.Answer(c.answer);
    EXPECT_EQ(Addressing().CheckNodeIdChange(c.ask), c.result);
    EXPECT_EQ(StoredNodeId(), c.after);
    ASSERT_EQ(boxes.Requests().size(), before + (c.answer != 0 ? 1 : 0));
    if (c.answer == 0) continue;
    // The text names the new node id 0, whatever the parameter held.
    const auto box = boxes.Requests().back();
    EXPECT_EQ(box.caption, u"Node ID Detection");
    EXPECT_EQ(box.text, u"New Node ID 0 detected!\n\nDo you want to change the Node ID setting to the new value?");
    EXPECT_EQ(box.buttons.size(), 2u);
  }
}

// The device layer takes the node id out of the command's layer parameters into the serial protocol's
// request that crosses the channel: the object read (opcode 0x60) leads its data with it.
TEST_F(DeviceAddressingTest, TheNodeIdReachesTheRequestsThatCrossTheParentChannel) {
  Start("5002/01=2:0102\n3000/00=2:0001\n");
  if (HasFatalFailure()) return;
  std::atomic<int> seen{-1};
  Channel().SetRewrite([&](CCommandRoot& command) {
    if (command.GetCommandId() != korvel::comm::kCmdSerialV2Protocol) return;
    korvel::comm::CommandReader in(command);
    const BYTE opCode = in.Get<BYTE>(0);
    const auto data = in.Bytes(2);
    if (in.Ok() && opCode == 0x60 && !data.empty()) seen = data[0];
  });
  for (const LONG nodeId : {7L, 0L}) {
    SetNodeId(nodeId);
    BYTE data[2] = {};
    DWORD error = 0;
    seen = -1;
    ASSERT_TRUE(Device().ReadObjectChecked(0x3000, 0, data, 2, &error, 0)) << std::hex << error;
    EXPECT_EQ(seen.load(), nodeId);
  }
  Channel().SetRewrite(nullptr);
}

}  // namespace
}  // namespace views_tests
