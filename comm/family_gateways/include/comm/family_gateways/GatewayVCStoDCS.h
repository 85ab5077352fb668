#pragma once
// What the controller-family gateway bases share. A virtual device command (layer 4) is carried out by the
// gateway of its virtual device kind; that gateway stands on one family base, which turns steps such as
// "read this object" into device commands (layer 3) of its family and runs them through the device
// command set manager. The base owns the seven device command objects every family needs for object
// access and reuses them for every transfer; the gateway above holds the gateway lock for the whole
// command, so one command at a time uses them.
//
// The gateways of the virtual device kinds run their commands in the frame of this base (RunCommand):
// a command of another layer than the gateway's upper one, or a manager of another layer than its lower
// one, is refused before the lock is taken, as is a missing command; otherwise the gateway lock is held
// while the command's layer settings go to the device commands and the target of its id's row runs. An
// id the table does not list, or lists without a target, answers false and leaves the command as it was.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/system/clock.h"
#include "platform/text/wintypes.h"

namespace korvel::comm {

// Where a step goes: the device command set manager, the device handle and the transaction handle (both
// handed on unchanged) and the node id of the controller (families without node ids ignore it).
struct DeviceAddress {
  CDeviceCommandSetManager* manager = nullptr;
  DWORD deviceHandle = 0;
  std::int32_t transactionHandle = 0;
  BYTE nodeId = 0;
};

// The node id for a command: the layer-3 value "NodeId" (one byte) of the command's layer parameters,
// else the device-layer setting "NodeId" of the device handle. Shared by the families that address their
// controllers by node id; it needs no gateway object.
bool GetNodeId(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle, BYTE* nodeId,
               CErrorInfo* error);

// One row of a virtual device kind's gateway: a virtual command id and the handler that carries it out
// with the device command set manager, the device handle and the transaction handle. A null handler
// stands for a command the gateway lists but does not carry.
// The handler's signature, in which a gateway class declares its handlers: `VirtualHandler Store, Restore;`.
using VirtualHandler = bool(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                            std::int32_t transactionHandle);
template <class Gateway>
using VirtualRow = DispatchRow<std::uint32_t, VirtualHandler Gateway::*>;

// How a family moves an object in segments once the transfer is started (the loops are the
// gateway's ReadSegments and WriteSegments, in comm/family_gateways/SegmentedTransfer.h).
struct SegmentRules {
  DWORD segmentSize = 0;  // the most data bytes of a written segment
  // Tries of the abort command when the user aborts between segments. One: a refused abort lets the
  // next segment go, and the abort is tried again before the one after. More: a refused abort is tried
  // again without moving a segment until it is taken or the tries are used up; the transfer ends then.
  int abortTries = 1;
  // With more tries: a write that has moved no segment yet ends at the first refused abort.
  bool unstartedWriteEndsOnARefusedAbort = false;
  // The bytes moved before the user's abort are reported; otherwise the count is zero.
  bool countsBytesOnAbort = true;
};

}  // namespace korvel::comm

// A row of a kind's gateway binds values to its handler (korvel::RowBinding): a command that differs from
// another only in an object or a flag is a row, not a handler of one statement, and a step written once for
// several gateways takes the gateway first:
//   {kVcsReadSerialNumber, &Self::Bound<&Self::Read32, kIdentityObject, 4>},
//   {kVcsGetDeviceType, &Self::Bound<&ethercat_gateway::GetDeviceType<Self>>},
class CGatewayVCStoDCS : public CGateway,
                         public korvel::RowBinding<bool(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                        DWORD deviceHandle, std::int32_t transactionHandle)> {
 public:
  CGatewayVCStoDCS(const CGatewayVCStoDCS&) = delete;
  CGatewayVCStoDCS& operator=(const CGatewayVCStoDCS&) = delete;
  ~CGatewayVCStoDCS() override;

  // Only the virtual device kinds' gateways clone and execute.
  CGateway* Clone() override { return nullptr; }
  bool ExecuteCommand(CCommandRoot*, void*, void*, std::int32_t) override { return false; }
  // Hands the device-, protocol- and interface-layer values of `command` (never its application-layer
  // set) to every owned device command. False without a command or without layer parameters.
  bool CopyLayerParameters(CCommandRoot* command) override;

  // Deletes the owned device commands and clears their pointers.
  void DeleteCommands();
  // Makes each owned device command of `owned` with `make` from its number, in this order.
  struct OwnedCommand {
    std::unique_ptr<CCommandRoot>* command;
    std::uint32_t number;
  };
  static void MakeOwned(std::unique_ptr<CCommandRoot> (*make)(std::uint32_t number),
                        std::initializer_list<OwnedCommand> owned) {
    for (const OwnedCommand& one : owned) *one.command = make(one.number);
  }
  // Deletes the `owned` device commands in this order and clears their pointers.
  static void DeleteOwned(std::initializer_list<std::unique_ptr<CCommandRoot>*> owned) {
    for (std::unique_ptr<CCommandRoot>* one : owned) one->reset();
  }
  // Deletes the owned device commands, then makes the object and segmented-transfer ones anew with
  // `make` (the family's device command of a number).
  void CreateObjectCommands(std::unique_ptr<CCommandRoot> (*make)(std::uint32_t number));

  // The clock of the waits (not owned; null puts the real clock back). The waits measure on its 32-bit
  // tick (elapsed time by unsigned subtraction, so the wrap does no harm); tests put in a manual clock to
  // run the long limits without waiting for them.
  void SetWaitClock(korvel::system::Clock* clock);

 protected:
  CGatewayVCStoDCS();
  // The abort mode, written from another thread while a transfer reads it between segments.
  bool IsAbortSet() const { return GetLockMode() != 0; }
  korvel::system::Clock& Clock() const { return *m_pClock; }
  // The wait for a device that comes back: `attempt()` (the error reset before each) every 10 ms until it
  // succeeds (true), or false once `limitMs` had passed before the pause.
  template <class Attempt>
  bool RetryUntilReady(DWORD limitMs, CErrorInfo* error, Attempt attempt) {
    const DWORD start = Clock().Tick();
    for (;;) {
      if (error != nullptr) error->Reset();
      if (attempt()) return true;
      const DWORD elapsed = Clock().Tick() - start;
      Clock().Sleep(10);
      if (elapsed >= limitMs) return false;
    }
  }
  // The frame (see above) of `command` on `self` with the rows of `self`'s class. `target` is the device
  // command set manager, `argument` the device handle as a pointer-sized value.
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void* target, void* argument,
                  std::int32_t transactionHandle) {
    auto* manager = static_cast<CDeviceCommandSetManager*>(target);
    if (command == nullptr || static_cast<std::int32_t>(command->GetLayerCode()) != m_nLayerCode) return false;
    if (manager != nullptr && manager->GetLayerCode() != m_nTargetLayerCode) return false;
    const Row* row = korvel::FindRow(rows, command->GetCommandId());
    if (!Lock()) return false;
    CopyLayerParameters(command);
    const auto deviceHandle = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(argument));
    const bool result = row != nullptr && row->target != nullptr &&
                        (self.*(row->target))(command, manager, deviceHandle, transactionHandle);
    Unlock();
    return result;
  }
  // Hands the values CopyLayerParameters hands on to the `owned` device commands (those that are made and
  // carry layer parameters); false without a command or without layer parameters.
  static bool ShareLayerParameters(CCommandRoot* command, std::initializer_list<CCommandRoot*> owned);
  // Writes `code` with this gateway's producer into `error` when one is given; false for the caller.
  bool Fail(CErrorInfo* error, std::uint32_t code) const;

  // Reads up to `count` bytes into `buffer` in segments. `step(toggle, at, room, &stored, &last, error)`
  // reads one segment of at most `room` bytes; `close()` sends the abort command (true when the device
  // took it). The transfer is closed when it stops before the device's last segment.
  template <class Step, class Close>
  bool ReadSegments(const korvel::comm::SegmentRules& rules, Step&& step, Close&& close, BYTE* buffer, DWORD count,
                    DWORD* moved, CErrorInfo* error) const;
  // Writes `count` bytes of `data` in segments. `step(toggle, last, at, length, &taken, error)` writes one
  // segment and learns how much the device took; a device that takes nothing or more than it was sent
  // ends the transfer.
  template <class Step, class Close>
  bool WriteSegments(const korvel::comm::SegmentRules& rules, Step&& step, Close&& close, const BYTE* data, DWORD count,
                     DWORD* moved, CErrorInfo* error) const;

 public:
  std::unique_ptr<CCommandRoot> m_pWriteObject;
  std::unique_ptr<CCommandRoot> m_pInitiateSegmentedWrite;
  std::unique_ptr<CCommandRoot> m_pSegmentWrite;
  std::unique_ptr<CCommandRoot> m_pReadObject;
  std::unique_ptr<CCommandRoot> m_pInitiateSegmentedRead;
  std::unique_ptr<CCommandRoot> m_pSegmentRead;
  std::unique_ptr<CCommandRoot> m_pAbort;

 private:
  korvel::system::Clock* m_pClock;
};
