#pragma once
// The command handlers of the Tovix family that more than one virtual device kind carries: the DRIVE
// vocabulary of a drive behind a port of the controller, of which the PLC kind uses the device services,
// the CAN and LSS frames and the state machine. They stand on the family base alone, so every gateway of
// the family runs them without knowing any other gateway class.
//
// A handler gets the call (gateway, command, manager, handle, transaction and how the port is found),
// reads its parameters by position, finds the address, does its device work step by step until the
// first failure, sets the status with the error of the failing step and then stores every return value,
// 0 for those it did not get to.
#include <cstdint>
#include <iterator>
#include <vector>

#include "comm/family_gateways/GatewayVCStoTovix.h"

namespace korvel::comm::tovix {

// How a gateway comes by the port of its node. The DRIVE kind needs the port named ("PortNumber" of the
// command or of the device handle) and fails without it; the PLC kind takes port 0 for the controller
// itself and port 1 for every other node when none is named.
enum class PortRule { kRequired, kFollowNode };

struct Call {
  CGatewayVCStoTovix& gateway;
  CCommandRoot& command;
  CDeviceCommandSetManager* manager;
  DWORD deviceHandle;
  std::int32_t transactionHandle;
  PortRule rule;
};

using Handler = bool (*)(const Call&);

// Node and port (both needed for object access); the port alone (CAN, NMT and LSS frames).
bool Locate(const Call& call, TovixAddress* address, CErrorInfo* error);
bool LocatePort(const Call& call, TovixAddress* address, CErrorInfo* error);
// The gateway's error producer on `code`; false for the caller.
bool Fail(const Call& call, CErrorInfo* error, std::uint32_t code);

// One object of a fixed access list: its width in bytes (1, 2 or 4) and, for writes, where its value
// comes from: the parameter of that position, or the constant when the position is kConstant.
struct Access {
  WORD index;
  BYTE subIndex;
  BYTE width;
  int parameter = kConstant;
  DWORD value = 0;
  static constexpr int kConstant = -1;
};

// Lists of at most kMaxListLength objects. Reads the list in order into the return parameters of the same positions
// (each of its object's width). `tolerateMissingLast`: a last object the device does not have (0x0F00FFF5) reads as 0
// without an error.
bool ReadList(const Call& call, const Access* list, std::size_t count, bool tolerateMissingLast);
// Writes the list in order; the same tolerance for the last object.
bool WriteList(const Call& call, const Access* list, std::size_t count, bool tolerateMissingLast);

inline constexpr std::size_t kMaxListLength = 8;

template <const auto& List, bool TolerateMissingLast = false>
bool Read(const Call& call) {
  static_assert(std::size(List) <= kMaxListLength);
  return ReadList(call, std::data(List), std::size(List), TolerateMissingLast);
}
template <const auto& List, bool TolerateMissingLast = false>
bool Write(const Call& call) {
  static_assert(std::size(List) <= kMaxListLength);
  return WriteList(call, std::data(List), std::size(List), TolerateMissingLast);
}

// The CiA 402 state read and compared: (state & Mask) == Value as a Bool return parameter.
bool StateIs(const Call& call, WORD mask, WORD value);
template <WORD Mask, WORD Value>
bool State(const Call& call) {
  return StateIs(call, Mask, Value);
}

// Device services.
bool ResetDevice(const Call& call);        // waitForReboot is parameter 0
bool ResetDeviceOfScan(const Call& call);  // waitForReboot is parameter 1; the broadcast flag is not used
bool WaitForReboot(const Call& call);
bool Store(const Call& call);
bool Restore(const Call& call);
bool GetObject(const Call& call);
bool SetObject(const Call& call);

// CAN, NMT and LSS frames on the port.
bool RequestCANFrame(const Call& call);
bool SendCANFrame(const Call& call);
bool ReadCANFrame(const Call& call);
bool SendNMTService(const Call& call);
bool ReadLSSFrame(const Call& call);

// The drive's state machine: the family's disable; the enable sequence from the states it starts from.
bool SetDisableState(const Call& call);
bool SetEnableState(const Call& call);

}  // namespace korvel::comm::tovix
