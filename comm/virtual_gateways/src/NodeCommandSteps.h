#pragma once
// The frame the commands of the virtual-device gateways run in, the object commands of every family, and
// the commands that the gateways addressing one node (DRIVE 2, PLC 2, SERVO) run alike, written once.
//
// The frame: no command, nothing done; otherwise the work runs with an error of its own, the command's
// status is set from its outcome and that error, and only then are the returns stored. A node-addressed
// gateway finds the command's node with its `Locate(command, manager, deviceHandle, transactionHandle,
// &address, &error)`; a refused lookup ends the command there.
#include <array>
#include <cstdint>
#include <vector>

#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/Gateway.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/VirtualCommands.h"

namespace korvel::comm::node_command {

// The returns of a command that has none.
struct NoReturns {
  void operator()(bool) const {}
};

// Runs `work(&error)` in the frame; `returns(outcome)` stores the returns after the status.
template <class Work, class Returns = NoReturns>
bool Run(CCommandRoot* command, Work&& work, Returns&& returns = {}) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = work(&error);
  command->SetStatus(result, &error);
  returns(result);
  return result;
}

// Runs `work(address, &error)` in the frame once `locate(&address, &error)` has found the node.
template <class Address, class Locate, class Work, class Returns = NoReturns>
bool RunOn(CCommandRoot* command, Locate&& locate, Work&& work, Returns&& returns = {}) {
  return Run(
      command,
      [&](CErrorInfo* error) {
        Address address;
        return locate(&address, error) && work(address, error);
      },
      returns);
}

// The lookup of the command's node on a node-addressed gateway.
template <class Gateway>
auto NodeOf(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
            std::int32_t transactionHandle) {
  return [&gateway, command, manager, deviceHandle, transactionHandle](auto* address, CErrorInfo* error) {
    return gateway.Locate(command, manager, deviceHandle, transactionHandle, address, error);
  };
}

// The same lookup that finds nothing, and sets no error, without a device manager.
template <class Gateway>
auto ManagedNodeOf(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                   std::int32_t transactionHandle) {
  return [node = NodeOf(gateway, command, manager, deviceHandle, transactionHandle), manager](
             auto* address, CErrorInfo* error) { return manager != nullptr && node(address, error); };
}

// Runs `work(address, &error)` on the command's node of a node-addressed gateway in the frame.
template <class Gateway, class Work, class Returns = NoReturns>
bool OnNode(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
            std::int32_t transactionHandle, Work&& work, Returns&& returns = {}) {
  return RunOn<typename Gateway::Address>(command, NodeOf(gateway, command, manager, deviceHandle, transactionHandle),
                                          work, returns);
}

// `code` with the gateway's producer; false for the caller.
inline bool GatewayError(const CGateway& gateway, CErrorInfo* error, std::uint32_t code) {
  const CErrorHandling* handling = gateway.GetErrorHandling();
  error->SetError(code, handling != nullptr ? handling->GetProducer() : nullptr);
  return false;
}

// "GetObject": index, sub-index and count; with `completeAccess` index and count (sub-index 0). The
// bytes read return (the asked count with its unread tail zero once `locate(&address, &error)` found the
// node, else none) and their count. A count beyond any object value, or one whose buffer cannot be had,
// is refused before anything is sent. `read(address, index, subIndex, buffer, count, &read, &error)`.
template <class Address, class Locate, class Read>
bool ReadObjectCommand(const CGateway& gateway, CCommandRoot* command, Locate&& locate, Read&& read,
                       bool completeAccess = false) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = FromBytes<WORD>(GetBytes(*command, 0));
  const BYTE subIndex = completeAccess ? 0 : FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, completeAccess ? 1 : 2));
  std::vector<BYTE> buffer;
  DWORD moved = 0;
  bool located = false;
  bool result = false;
  Address address;
  if (!gateway_parameters::SizedBuffer(count, &buffer)) {
    GatewayError(gateway, &error, kErrorBadParameter);
  } else {
    located = locate(&address, &error);
    result = located && read(address, index, subIndex, buffer.data(), count, &moved, &error);
  }
  command->SetStatus(result, &error);
  if (!located) buffer.clear();
  SetReturnBytes(*command, 0, buffer);
  StoreReturnNumber<DWORD>(*command, 1, moved);
  return result;
}

// "SetObject": index, sub-index, data and count. The data fills at most the count; a shorter one leaves
// zeros behind it. A count beyond any object value is refused before anything is allocated or sent. The
// count written returns. `write(address, index, subIndex, data, count, &written, &error)`.
template <class Address, class Locate, class Write>
bool WriteObjectCommand(const CGateway& gateway, CCommandRoot* command, Locate&& locate, Write&& write) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = FromBytes<WORD>(GetBytes(*command, 0));
  const BYTE subIndex = FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 3));
  std::vector<BYTE> buffer;
  DWORD written = 0;
  bool result = false;
  if (!gateway_parameters::SizedBuffer(count, &buffer)) {
    GatewayError(gateway, &error, kErrorBadParameter);
  } else {
    CopyFront(GetBytes(*command, 2), buffer);
    Address address;
    result = locate(&address, &error) && write(address, index, subIndex, buffer.data(), count, &written, &error);
  }
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, written);
  return result;
}

// The family's byte read, in the order of the object commands above.
template <class Gateway>
auto ReadOf(Gateway& gateway) {
  return [&gateway](const auto& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* read,
                    CErrorInfo* error) {
    return gateway.ReadObjectData(address, index, subIndex, buffer, count, read, error);
  };
}

template <class Gateway>
bool GetObject(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
               std::int32_t transactionHandle) {
  return ReadObjectCommand<typename Gateway::Address>(
      gateway, command, NodeOf(gateway, command, manager, deviceHandle, transactionHandle), ReadOf(gateway));
}

// Which of the families' names a gateway has for a whole-object write and for a node reset.
template <class Gateway>
concept WritesObjectData = requires(Gateway& gateway, const typename Gateway::Address& address, const BYTE* data,
                                    DWORD* written, CErrorInfo* error) {
  gateway.WriteObjectData(address, WORD{}, BYTE{}, data, DWORD{}, written, error);
};
template <class Gateway>
concept ResetsNodes = requires(Gateway& gateway, const typename Gateway::Address& address, CErrorInfo* error) {
  gateway.ResetNode(address, bool{}, error);
};

// The Tovix2 family writes a whole object with `WriteObjectData`; the other families' `WriteObject` takes
// the count first.
template <class Gateway>
bool SetObject(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
               std::int32_t transactionHandle) {
  return WriteObjectCommand<typename Gateway::Address>(
      gateway, command, NodeOf(gateway, command, manager, deviceHandle, transactionHandle),
      [&gateway](const auto& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count, DWORD* written,
                 CErrorInfo* error) {
        if constexpr (WritesObjectData<Gateway>) {
          return gateway.WriteObjectData(address, index, subIndex, data, count, written, error);
        } else {
          return gateway.WriteObject(count, address, index, subIndex, data, written, error);
        }
      });
}

template <class Gateway>
bool WaitForReboot(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                   std::int32_t transactionHandle) {
  return OnNode(gateway, command, manager, deviceHandle, transactionHandle,
                [&](const auto& address, CErrorInfo* error) { return gateway.WaitForDeviceReady(address, error); });
}

// A reset of the node; it waits for the device to come back (and has failed when it does not) when the
// number at `waitParameter` is not 0. The scan's reset carries its broadcast flag before that number,
// unused: the reset goes to the node. Without a device manager nothing is sent. The Tovix2 family
// resets with `ResetNode`, the Lirak2 family with `ResetDevice`.
template <class Gateway>
bool Reset(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
           std::int32_t transactionHandle, std::uint32_t waitParameter) {
  if (command == nullptr) return false;
  const bool wait = FromBytes<DWORD>(GetBytes(*command, waitParameter)) != 0;
  return RunOn<typename Gateway::Address>(command,
                                          ManagedNodeOf(gateway, command, manager, deviceHandle, transactionHandle),
                                          [&](const auto& address, CErrorInfo* error) {
                                            if constexpr (ResetsNodes<Gateway>) {
                                              return gateway.ResetNode(address, wait, error);
                                            } else {
                                              return gateway.ResetDevice(address, wait, error);
                                            }
                                          });
}

// The transfer rate of the node's interface; on a "USB" interface there is none: the read fails without
// an error code. Without a device manager nothing is sent.
template <class Gateway>
bool ReadTransferRate(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle) {
  std::int32_t rate = 0;
  return RunOn<typename Gateway::Address>(
      command, ManagedNodeOf(gateway, command, manager, deviceHandle, transactionHandle),
      [&](const auto& address, CErrorInfo* error) { return gateway.GetBaudrate(address, &rate, error); },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? static_cast<DWORD>(rate) : 0); });
}

template <class Gateway>
bool WriteTransferRate(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                       std::int32_t transactionHandle) {
  return RunOn<typename Gateway::Address>(
      command, ManagedNodeOf(gateway, command, manager, deviceHandle, transactionHandle),
      [&](const auto& address, CErrorInfo* error) {
        return gateway.SetBaudrate(address, static_cast<std::int32_t>(FromBytes<DWORD>(GetBytes(*command, 0))), error);
      });
}

// The device name from object 0x1008; empty when it was not read.
template <class Gateway>
bool ReadDeviceName(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    std::int32_t transactionHandle) {
  CStdStr<WCHAR> name;
  return OnNode(
      gateway, command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) { return gateway.ReadObject1008Text(address, &name, error); },
      [&](bool result) {
        if (!result) name.clear();
        SetReturnText(*command, 0, name);
      });
}

// Hardware, software, application number and application version: the words of `versionObject` at
// sub-indices 2, 1, 3 and 4 in that order; the words not read return 0.
template <class Gateway>
bool GetVersion(Gateway& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                std::int32_t transactionHandle, WORD versionObject) {
  constexpr BYTE kOrder[] = {2, 1, 3, 4};
  std::array<WORD, 4> words{};
  return OnNode(
      gateway, command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) {
        bool result = true;
        for (std::size_t i = 0; i < words.size() && result; ++i) {
          WORD value = 0;
          result = gateway.ReadObject16(address, versionObject, kOrder[i], &value, error);
          if (result) words[i] = value;
        }
        return result;
      },
      [&](bool) {
        for (std::uint32_t i = 0; i < words.size(); ++i) StoreReturnNumber<WORD>(*command, i, words[i]);
      });
}

// The rows DRIVE 2 and PLC 2 share from the store to the factory restore: store and restore by the
// gateway's `StoreOrRestore` (0 store, 1 restore, `Factory` the factory restore) and the object access
// above.
template <class Self, int Factory>
constexpr auto NodeServiceRows() {
  return std::to_array<typename Self::Row>({
      {kVcsStoreParameters, &Self::template Bound<&Self::StoreOrRestore, 0>},
      {kVcsRestoreParameters, &Self::template Bound<&Self::StoreOrRestore, 1>},
      {kVcsRestoreFactoryParameters, &Self::template Bound<&Self::StoreOrRestore, Factory>},
      {kVcsGetObject, &Self::template Bound<&GetObject<Self>>},
      {kVcsSetObject, &Self::template Bound<&SetObject<Self>>},
      {kVcsRestore, &Self::template Bound<&Self::StoreOrRestore, 1>},
      {kVcsStore, &Self::template Bound<&Self::StoreOrRestore, 0>},
      {kVcsRestoreFactory, &Self::template Bound<&Self::StoreOrRestore, Factory>},
  });
}

// The scan rows they share from the node id write on: node id, transfer rate, store, reset and the
// reboot wait.
template <class Self>
constexpr auto NodeScanRows() {
  return std::to_array<typename Self::Row>({
      {kVcsScanWriteNodeId, &Self::WriteNodeId},
      {kVcsScanReadTransferRate, &Self::template Bound<&ReadTransferRate<Self>>},
      {kVcsScanWriteTransferRate, &Self::template Bound<&WriteTransferRate<Self>>},
      {kVcsScanStore, &Self::template Bound<&Self::StoreOrRestore, 0>},
      {kVcsScanResetDevice, &Self::template Bound<&Reset<Self>, 1U>},
      {kVcsScanWaitForReboot, &Self::template Bound<&WaitForReboot<Self>>},
  });
}

}  // namespace korvel::comm::node_command
