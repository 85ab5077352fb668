#pragma once
// The frame every gateway of a virtual device kind runs its commands in. A command of another layer than
// the gateway's upper one, or a manager of another layer than its lower one, is refused before the lock
// is taken, as is a missing command; otherwise the gateway lock is held while the command's layer
// settings go to the device commands and the handler of its id runs. An id the table does not list, or
// lists without a handler, answers false and leaves the command as it was.
#include <algorithm>
#include <cstdint>
#include <span>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm {

// One row of a gateway's dispatch table (ascending ids). A handler gets the command, the device command
// set manager, the device handle and the transaction handle; a null handler stands for a command whose
// implementation the gateway does not carry yet.
template <class Gateway>
struct VirtualDispatch {
  std::uint32_t id;
  bool (Gateway::*handler)(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                           std::int32_t transactionHandle);
};

// Runs `command` on `gateway` (whose layers are `upperLayer` and `lowerLayer`). `target` is the device
// command set manager, `argument` the device handle as a pointer-sized value.
template <class Gateway>
bool RunVirtualCommand(Gateway& gateway, std::int32_t upperLayer, std::int32_t lowerLayer,
                       std::span<const VirtualDispatch<Gateway>> table, CCommandRoot* command, void* target,
                       void* argument, std::int32_t transactionHandle) {
  auto* manager = static_cast<CDeviceCommandSetManager*>(target);
  if (command != nullptr && static_cast<std::int32_t>(command->GetLayerCode()) != upperLayer) return false;
  if (manager != nullptr && manager->GetLayerCode() != lowerLayer) return false;
  if (command == nullptr) return false;

  const std::uint32_t id = command->GetCommandId();
  const auto row =
      std::lower_bound(table.begin(), table.end(), id,
                       [](const VirtualDispatch<Gateway>& entry, std::uint32_t wanted) { return entry.id < wanted; });
  const auto handler = (row != table.end() && row->id == id) ? row->handler : nullptr;

  if (!gateway.Lock()) return false;
  gateway.CopyLayerParameters(command);
  const DWORD deviceHandle = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(argument));
  const bool result = handler != nullptr && (gateway.*handler)(command, manager, deviceHandle, transactionHandle);
  gateway.Unlock();
  return result;
}

}  // namespace korvel::comm
