#pragma once
// The command frame the CANopen, serial V1 and infoteam device gateways share: where a device command
// runs (manager, protocol stack handle, transaction), the dispatch to a gateway's command table after
// the entry checks (RunCommand, for CGatewayOf), and the end of a command (status, error, the gateway lock
// given back or kept). Each handler holds the gateway lock through a CCommandLock.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "platform/dispatch/DispatchTable.h"

namespace korvel::comm {
// Where a device command of these gateways runs: the protocol stack manager, the protocol stack handle and
// the transaction.
struct ProtocolRoad {
  CLayerManagerBase* manager = nullptr;
  std::uint32_t handle = 0;
  std::int32_t transaction = 0;
};
}  // namespace korvel::comm

// A row binds values to its handler (korvel::RowBinding): a handler that takes values besides the command
// and the road runs for several ids, each row naming its values:
//   {Id(kDcsSendCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendCan, kFrames>},
class CGatewayDCStoPSCommands : public CGatewayDCStoPS,
                                public korvel::RowBinding<bool(CCommandRoot*, korvel::comm::ProtocolRoad)> {
 protected:
  using Road = korvel::comm::ProtocolRoad;

  // The row type of a gateway class `Gateway` of this frame.
  template <class Gateway>
  using RowOf = korvel::DispatchRow<std::uint32_t, bool (Gateway::*)(CCommandRoot*, Road)>;

  // The frame: the entry checks, then the handler of the command's id in `rows` with the road; false, the
  // command untouched, when a check fails or the id is not listed.
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void* target, void* argument,
                  std::int32_t transaction) {
    Road road;
    if (!AcceptCommand(command, target, &road.manager)) return false;
    road.handle = HandleFromArgument(argument);
    road.transaction = transaction;
    return korvel::comm::DispatchCommand(rows, self, command, road);
  }

  // What a request of the serial gateways brought: the answer's data, the error, and whether the exchange
  // itself succeeded.
  struct SerialAnswer {
    std::vector<BYTE> data;
    CErrorInfo error;
    bool exchanged = false;
    // The little-endian field at `offset`; 0 where the answer is shorter.
    std::uint32_t Field(std::size_t offset, std::uint32_t width) const {
      return offset + width <= data.size() ? korvel::comm::ReadLittleEndian(data, offset, width) : 0;
    }
  };

  // The answer of a frame read into the command: the controller's code (return 0) and the `length` frame
  // bytes behind it (return 1, zero-filled where the answer holds fewer).
  static void ReturnFrame(CCommandRoot& command, const SerialAnswer& answer, std::size_t length);

  // Hands the command's layer parameters, without the device layer's own set, to the `prepared` commands
  // (null ones passed over); false, changing nothing, when the command carries no layer parameter stack.
  static bool ShareLayerParameters(CCommandRoot* command, std::span<CCommandRoot* const> prepared);
  static bool ShareLayerParameters(CCommandRoot* command, std::initializer_list<CCommandRoot*> prepared) {
    return ShareLayerParameters(command, std::span<CCommandRoot* const>(prepared.begin(), prepared.size()));
  }

  // The prepared command that ends the exchange the protocol stack keeps for an open transfer (the serial
  // gateways' abort); none by default.
  virtual CCommandRoot* PreparedAbort() KORVEL_REQUIRES(this) { return nullptr; }
  // Runs the prepared abort on the road; false without it or a manager, else its result.
  bool RunAbort(Road road) KORVEL_REQUIRES(this);
  // Ends a transfer: the abort, then the command's hold gives the lock back.
  bool EndTransfer(CCommandLock& lock, CCommandRoot* command, Road road, bool result, const CErrorInfo& error)
      KORVEL_REQUIRES(this) {
    RunAbort(road);
    return Finish(lock, command, result, error, true);
  }
  // "AbortSegmentedTransfer" of the serial gateways: the prepared abort is shared, so another thread's open
  // transfer is waited for, the holder's own comes in at once.
  bool AbortOpenExchange(CCommandRoot* command, Road road);

  // Writes status and error into the device command; the command's hold gives the gateway lock back at
  // its end when `release`, and keeps it for the open transfer's next command otherwise.
  static bool Finish(CCommandLock& lock, CCommandRoot* command, bool result, const CErrorInfo& error, bool release) {
    command->SetStatus(result, &error);
    lock.Keep(!release);
    return result;
  }
  // Ends a command whose values could not be read at the widths of its catalogue row: failed with
  // 0x1000000C and this gateway's producer, nothing sent, the gateway lock given back at the end of the
  // command's hold.
  bool FinishRefused(CCommandLock& lock, CCommandRoot* command) const {
    CErrorInfo error;
    RaiseError(&error, korvel::comm::kErrorBadParameter);
    return Finish(lock, command, false, error, true);
  }
};
