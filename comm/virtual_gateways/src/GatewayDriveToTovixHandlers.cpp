#include "GatewayDriveToTovixHandlers.h"
#include "Cia402.h"

#include <algorithm>
#include <array>

#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::tovix {

namespace {

using gateway_parameters::SizedBuffer;
using gateway_parameters::ToWidth;
using gateway_parameters::ZeroFilled;

using namespace korvel::comm::cia402;
constexpr WORD kNmtResetNode = 0x81;
constexpr std::uint32_t kLssFrameLength = 8;

TovixAddress Start(const Call& call) {
  TovixAddress address;
  address.manager = call.manager;
  address.deviceHandle = call.deviceHandle;
  address.transactionHandle = call.transactionHandle;
  return address;
}

// A device without the object: the one failure a tolerant last access forgives.
bool Missing(const CErrorInfo& error) { return error.GetErrorCode() == kDeviceObjectDoesNotExist; }

bool Reset(const Call& call, bool wait) {
  CErrorInfo error;
  TovixAddress address;
  bool result =
      Locate(call, &address, &error) && call.gateway.DCS_SendNMTService(address, address.nodeId, kNmtResetNode, &error);
  // A caller that asked to wait relies on the device being back: a device that never returns fails.
  if (result && wait) result = call.gateway.WaitForDeviceReady(address, &error);
  call.command.SetStatus(result, &error);
  return result;
}

}  // namespace

bool Locate(const Call& call, TovixAddress* address, CErrorInfo* error) {
  *address = Start(call);
  if (call.manager == nullptr) return false;
  if (call.rule == PortRule::kFollowNode) {
    return GetNodeAndPort(&call.command, call.manager, call.deviceHandle, address, error);
  }
  return GetPortNumber(&call.command, call.manager, call.deviceHandle, &address->portNumber, error) &&
         GetNodeId(&call.command, call.manager, call.deviceHandle, &address->nodeId, error);
}

bool LocatePort(const Call& call, TovixAddress* address, CErrorInfo* error) {
  *address = Start(call);
  return call.manager != nullptr &&
         GetPortNumber(&call.command, call.manager, call.deviceHandle, &address->portNumber, error);
}

bool Fail(const Call& call, CErrorInfo* error, std::uint32_t code) {
  CErrorHandling* handling = call.gateway.GetErrorHandling();
  error->SetError(code, handling != nullptr ? handling->GetProducer() : nullptr);
  return false;
}

bool ReadList(const Call& call, const Access* list, std::size_t count, bool tolerateMissingLast) {
  CErrorInfo error;
  TovixAddress address;
  std::array<DWORD, kMaxListLength> values{};
  if (count > values.size()) return false;
  bool result = Locate(call, &address, &error);
  for (std::size_t i = 0; i < count && result; ++i) {
    DWORD value = 0;
    result = call.gateway.ReadOfWidth(address, list[i].index, list[i].subIndex, list[i].width, &value, &error);
    if (!result && tolerateMissingLast && i + 1 == count && Missing(error)) {
      error.Reset();
      value = 0;
      result = true;
    }
    if (result) values[i] = value;
  }
  call.command.SetStatus(result, &error);
  for (std::size_t i = 0; i < count; ++i)
    StoreReturnNumber(call.command, static_cast<std::uint32_t>(i), ToWidth(values[i], list[i].width), list[i].width);
  return result;
}

bool WriteList(const Call& call, const Access* list, std::size_t count, bool tolerateMissingLast) {
  CErrorInfo error;
  TovixAddress address;
  std::array<DWORD, kMaxListLength> values{};
  if (count > values.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const Access& access = list[i];
    values[i] = access.parameter == Access::kConstant
                    ? access.value
                    : static_cast<DWORD>(ToWidth(
                          FromBytes<DWORD>(GetBytes(call.command, static_cast<std::uint32_t>(access.parameter))),
                          access.width));
  }
  bool result = Locate(call, &address, &error);
  for (std::size_t i = 0; i < count && result; ++i) {
    result = call.gateway.WriteOfWidth(address, list[i].index, list[i].subIndex, list[i].width, values[i], &error);
    if (!result && tolerateMissingLast && i + 1 == count && Missing(error)) {
      error.Reset();
      result = true;
    }
  }
  call.command.SetStatus(result, &error);
  return result;
}

bool StateIs(const Call& call, WORD mask, WORD value) {
  CErrorInfo error;
  TovixAddress address;
  WORD state = 0;
  const bool result = Locate(call, &address, &error) && call.gateway.ReadDeviceState(address, &state, &error);
  call.command.SetStatus(result, &error);
  StoreReturnNumber<DWORD>(call.command, 0, result && (state & mask) == value ? 1 : 0);
  return result;
}

bool ResetDevice(const Call& call) { return Reset(call, FromBytes<DWORD>(GetBytes(call.command, 0)) != 0); }

bool ResetDeviceOfScan(const Call& call) {
  // The broadcast flag (parameter 0) is deliberately ignored: the reset goes to the addressed node only,
  // as the controller offers no reset of every node behind a port.
  return Reset(call, FromBytes<DWORD>(GetBytes(call.command, 1)) != 0);
}

bool WaitForReboot(const Call& call) {
  CErrorInfo error;
  TovixAddress address;
  const bool result = Locate(call, &address, &error) && call.gateway.WaitForDeviceReady(address, &error);
  call.command.SetStatus(result, &error);
  return result;
}

bool Store(const Call& call) {
  CErrorInfo error;
  TovixAddress address;
  const bool result = Locate(call, &address, &error) && call.gateway.StoreParameters(address, &error);
  call.command.SetStatus(result, &error);
  return result;
}

bool Restore(const Call& call) {
  CErrorInfo error;
  TovixAddress address;
  const bool result = Locate(call, &address, &error) && call.gateway.RestoreDefaultParameters(address, &error);
  call.command.SetStatus(result, &error);
  return result;
}

bool GetObject(const Call& call) {
  CCommandRoot& command = call.command;
  CErrorInfo error;
  const WORD index = FromBytes<WORD>(GetBytes(command, 0));
  const BYTE subIndex = FromBytes<BYTE>(GetBytes(command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(command, 2));
  std::vector<BYTE> buffer;
  DWORD read = 0;
  bool located = false;
  bool result = false;
  TovixAddress address;
  // The buffer comes from the caller's count: a count beyond any object, or one whose buffer cannot be
  // had, is refused before the device is touched.
  if (!SizedBuffer(count, &buffer)) {
    Fail(call, &error, kErrorBadParameter);
  } else {
    located = Locate(call, &address, &error);
    result = located && call.gateway.ReadObjectData(address, index, subIndex, buffer.data(), count, &read, &error);
  }
  command.SetStatus(result, &error);
  // The data is the asked length (its unread tail zero) once the device was addressed, else empty.
  if (!located) buffer.clear();
  SetReturnBytes(command, 0, buffer);
  StoreReturnNumber<DWORD>(command, 1, read);
  return result;
}

bool SetObject(const Call& call) {
  CCommandRoot& command = call.command;
  CErrorInfo error;
  const WORD index = FromBytes<WORD>(GetBytes(command, 0));
  const BYTE subIndex = FromBytes<BYTE>(GetBytes(command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(command, 3));
  DWORD written = 0;
  bool result = false;
  std::vector<BYTE> buffer;
  if (!SizedBuffer(count, &buffer)) {
    Fail(call, &error, kErrorBadParameter);
  } else {
    // At most the asked count of the data; a shorter data leaves the rest zero.
    CopyFront(GetBytes(command, 2), buffer);
    TovixAddress address;
    result = Locate(call, &address, &error) &&
             call.gateway.WriteObject(count, address, index, subIndex, buffer.data(), &written, &error);
  }
  command.SetStatus(result, &error);
  StoreReturnNumber<DWORD>(command, 0, written);
  return result;
}

bool RequestCANFrame(const Call& call) {
  CCommandRoot& command = call.command;
  CErrorInfo error;
  TovixAddress address;
  const WORD length = FromBytes<WORD>(GetBytes(command, 1));
  std::vector<BYTE> data;
  const bool result =
      LocatePort(call, &address, &error) &&
      call.gateway.DCS_RequestCANFrame(address, FromBytes<WORD>(GetBytes(command, 0)), length, &data, &error);
  // The data goes back with the length asked for, zero where the frame brought nothing.
  data.resize(length, 0);
  command.SetStatus(result, &error);
  SetReturnBytes(command, 0, data);
  return result;
}

bool SendCANFrame(const Call& call) {
  CCommandRoot& command = call.command;
  CErrorInfo error;
  TovixAddress address;
  const WORD length = FromBytes<WORD>(GetBytes(command, 1));
  // The frame is `length` bytes whatever the data parameter carries: a short data is padded with zeros.
  const std::vector<BYTE> data = ZeroFilled(GetBytes(command, 2), length, length);
  const bool result =
      LocatePort(call, &address, &error) &&
      call.gateway.DCS_SendCANFrame(address, FromBytes<WORD>(GetBytes(command, 0)), length, data.data(), &error);
  command.SetStatus(result, &error);
  return result;
}

bool ReadCANFrame(const Call& call) {
  CCommandRoot& command = call.command;
  CErrorInfo error;
  TovixAddress address;
  const WORD length = FromBytes<WORD>(GetBytes(command, 1));
  std::vector<BYTE> data;
  const bool result = LocatePort(call, &address, &error) &&
                      call.gateway.DCS_ReadCANFrame(address, FromBytes<WORD>(GetBytes(command, 0)), length,
                                                    FromBytes<DWORD>(GetBytes(command, 2)), &data, &error);
  // The data goes back with the length asked for.
  data.resize(length, 0);
  command.SetStatus(result, &error);
  SetReturnBytes(command, 0, data);
  return result;
}

bool SendNMTService(const Call& call) {
  CCommandRoot& command = call.command;
  CErrorInfo error;
  TovixAddress address;
  const bool result = LocatePort(call, &address, &error) &&
                      call.gateway.DCS_SendNMTService(address, FromBytes<WORD>(GetBytes(command, 0)),
                                                      FromBytes<WORD>(GetBytes(command, 1)), &error);
  command.SetStatus(result, &error);
  return result;
}

bool ReadLSSFrame(const Call& call) {
  CCommandRoot& command = call.command;
  CErrorInfo error;
  TovixAddress address;
  std::vector<BYTE> data;
  const bool result = LocatePort(call, &address, &error) &&
                      call.gateway.DCS_ReadLSSFrame(address, FromBytes<WORD>(GetBytes(command, 0)), &data, &error);
  data.resize(kLssFrameLength, 0);
  command.SetStatus(result, &error);
  StoreReturnNumber<DWORD>(command, 0, result ? 0 : error.GetErrorCode());
  SetReturnBytes(command, 1, data);
  return result;
}

bool SetDisableState(const Call& call) {
  CErrorInfo error;
  TovixAddress address;
  const bool result = Locate(call, &address, &error) && call.gateway.SetDisableState(address, &error);
  call.command.SetStatus(result, &error);
  return result;
}

namespace {

bool Enable(CGatewayVCStoTovix& gateway, const TovixAddress& address, CErrorInfo* error) {
  WORD state = 0;
  if (!gateway.ReadDeviceState(address, &state, error)) return false;
  auto step = [&](WORD controlword, WORD wanted) {
    return gateway.WriteObject16(address, kControlword, 0, controlword, error) &&
           gateway.WaitForDeviceState(address, wanted, error);
  };
  switch (state) {
    case 0x27: return true;  // already operation enabled
    case 0x40:
      if (!step(0x0006, 0x21)) return false;
      [[fallthrough]];
    case 0x21:
      if (!step(0x000F, 0x27)) return false;
      [[fallthrough]];
    case 0x07:  // quick stop active
    case 0x23:  // switched on
      return step(0x010F, 0x27);
    default:
      // Fault, fault reaction active (0x0F) and the states before "switch on disabled" have no way to
      // operation enabled from here: nothing is written.
      return false;
  }
}

}  // namespace

bool SetEnableState(const Call& call) {
  CErrorInfo error;
  TovixAddress address;
  const bool result = Locate(call, &address, &error) && Enable(call.gateway, address, &error);
  call.command.SetStatus(result, &error);
  return result;
}

}  // namespace korvel::comm::tovix
