#pragma once
// What the CONTROLLER and AXIS gateway tests share: one command shape every handler can read and the
// readers of its outcome. Their waits run on a stepping manual clock, the same way every time.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"
#include "platform/system/clock.h"
#include "testing/support/ByteValues.h"
#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing::controller_axis {

// A command of `id` with nine octet-string parameters whose values make sense to every handler: an
// address or index 0x0F80, a sub-index or length 2, a count of 2 in the two count positions, and
// distinct 16-byte patterns for the rest. Four octet-string returns take whatever a handler stores.
inline std::unique_ptr<CCommand_VCS> GenericCommand(std::uint32_t id) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  for (std::uint32_t i = 0; i < 9; ++i) {
    command->AddParameter(i, u"p", korvel::comm::kTypeOctets);
    Bytes value(16);
    for (std::size_t j = 0; j < value.size(); ++j) value[j] = static_cast<BYTE>(0x10 * i + j + 1);
    if (i == 0) value = {0x80, 0x0F, 0, 0};
    if (i >= 1 && i <= 3) value = {2, 0, 0, 0};
    command->SetParameterData(i, value.data(), static_cast<std::uint32_t>(value.size()));
  }
  for (std::uint32_t i = 0; i < 4; ++i) command->AddReturnParameter(i, u"r", korvel::comm::kTypeOctets);
  return command;
}

inline CErrorInfo ErrorOf(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error;
}

inline CStdStr<WCHAR> ProducerOf(const CErrorInfo& error) {
  return error.GetProducer() == nullptr ? CStdStr<WCHAR>() : error.GetProducer()->GetClassName();
}

// The ids a dispatch table serves.
template <class Row>
std::set<std::uint32_t> Ids(std::span<const Row> table) {
  std::set<std::uint32_t> ids;
  for (const auto& row : table) ids.insert(row.key);
  return ids;
}

// Runs every id of `candidates` that `served` does not hold through `run` (a generic command in, the
// gateway's result out). Each one leaves the command as it was (no status, no error, its first return
// untouched) and the device alone: nothing on the wire of `peer`, and `deviceQuiet` (asked after
// `deviceForget`) sees no other access. The count of the ids tried.
template <class Run, class Forget, class Quiet>
std::size_t ExpectOtherIdsRefused(const std::set<std::uint32_t>& candidates, const std::set<std::uint32_t>& served,
                                  const V2StreamPeer& peer, Run run, Forget deviceForget, Quiet deviceQuiet) {
  std::size_t refused = 0;
  for (const std::uint32_t id : candidates) {
    if (served.contains(id)) continue;
    SCOPED_TRACE(::testing::Message() << std::hex << id);
    ++refused;
    auto command = GenericCommand(id);
    const Bytes marker{0xA5, 0x5A};
    command->SetReturnParameterData(0, marker.data(), 2);
    deviceForget();
    const std::size_t before = peer.Requests().size();
    EXPECT_FALSE(run(*command));
    EXPECT_EQ(command->GetStatus(), 0);
    EXPECT_EQ(ErrorOf(*command).GetErrorCode(), 0u);
    EXPECT_EQ(ToBytes(korvel::comm::GetReturnBytes(*command, 0)), marker);
    EXPECT_TRUE(deviceQuiet());
    EXPECT_EQ(peer.Requests().size(), before);
  }
  return refused;
}

// What one command did, as every family observes it: its result, status, error code and four returns,
// and the requests on the wire.
struct CommandOutcome {
  bool result = false;
  std::int32_t status = 0;
  std::uint32_t code = 0;
  std::vector<Bytes> returns;
  std::vector<V2Message> wire;
};

// Runs a generic command of `id` on `gateway` through `run` (the gateway and the command in, the result
// out) on a fresh stepping clock, and notes what it did, the requests on the wire of `peer` included.
template <class Run>
CommandOutcome ObserveGeneric(CGatewayVCStoDCS& gateway, std::uint32_t id, const V2StreamPeer& peer, Run run) {
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{500}};
  gateway.SetWaitClock(&clock);
  const std::size_t before = peer.Requests().size();
  auto command = GenericCommand(id);
  CommandOutcome outcome;
  outcome.result = run(gateway, *command);
  gateway.SetWaitClock(nullptr);
  outcome.status = command->GetStatus();
  outcome.code = ErrorOf(*command).GetErrorCode();
  for (std::uint32_t i = 0; i < 4; ++i) outcome.returns.push_back(ToBytes(korvel::comm::GetReturnBytes(*command, i)));
  const std::vector<V2Message> all = peer.Requests();
  outcome.wire.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  return outcome;
}

}  // namespace korvel::testing::controller_axis
