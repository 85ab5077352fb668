// The step runner and the shared helpers of the Lirak drive handler set.
#include <algorithm>
#include <array>

#include "GatewayDriveToLirakHandlers.h"
#include "GatewayParameters.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::lirak_drive {

using gateway_parameters::ToWidth;

namespace {

// Returns fed by one command: the most any command has.
constexpr std::size_t kMaxReturns = 8;

}  // namespace

bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
            std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{manager, deviceHandle, transactionHandle, 0};
  return GetNodeId(command, manager, deviceHandle, &address->nodeId, error);
}

bool Fail(const CGatewayVCStoLirak& gateway, CErrorInfo* error, std::uint32_t code) {
  if (error != nullptr) {
    const CErrorHandling* handling = gateway.GetErrorHandling();
    error->SetError(code, handling != nullptr ? handling->GetProducer() : nullptr);
  }
  return false;
}

bool WriteValue(CGatewayVCStoLirak& gateway, const Address& address, WORD index, BYTE subIndex, BYTE width, DWORD value,
                bool isSigned, CErrorInfo* error) {
  const std::array<BYTE, 4> bytes{static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  const DWORD count = std::min<DWORD>(width, 4);
  DWORD written = 0;
  if (!gateway.WriteObject(count, address, index, subIndex, bytes.data(), isSigned, &written, error)) return false;
  return written == count || Fail(gateway, error, kErrorInternal);
}

bool RunSteps(CGatewayVCStoLirak& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, std::span<const Step> steps) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::array<DWORD, kMaxReturns> values{};
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (const Step& fixed : steps) {
    if (!result) break;
    Step step = fixed;
    if (step.subFrom != kFixedSub) step.subIndex = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, step.subFrom)));
    DWORD read = 0;
    switch (step.op) {
      case Op::Read:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, step.width, &read, &error);
        if (result) values[step.slot] = read;
        break;
      case Op::Write:
      case Op::WriteSigned:
        result = WriteValue(gateway, address, step.index, step.subIndex, step.width,
                            ToWidth(FromBytes<DWORD>(GetBytes(*command, step.slot)), step.width),
                            step.op == Op::WriteSigned, &error);
        break;
      case Op::WriteFixed:
        result = WriteValue(gateway, address, step.index, step.subIndex, step.width, step.value, false, &error);
        break;
      case Op::SetBit:
      case Op::ForceBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) {
          const bool on =
              step.op == Op::ForceBit ? step.slot != 0 : FromBytes<DWORD>(GetBytes(*command, step.slot)) != 0;
          const DWORD word = on ? (read | step.value) : (read & ~step.value);
          result = WriteValue(gateway, address, step.index, step.subIndex, 2, word & 0xFFFF, false, &error);
        }
        break;
      case Op::GetBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) values[step.slot] = (read & step.value) != 0 ? 1 : 0;
        break;
      case Op::NumberedBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) {
          const WORD word = SetBitInWord(FromBytes<WORD>(GetBytes(*command, step.value)), static_cast<WORD>(read),
                                         FromBytes<DWORD>(GetBytes(*command, step.slot)) != 0);
          result = WriteValue(gateway, address, step.index, step.subIndex, 2, word, false, &error);
        }
        break;
      case Op::GiveBack:
        // The first value the device takes ends the attempts; when none is taken the error is the last one.
        result = false;
        for (int value = 15; value >= 0 && !result; --value) {
          error.Reset();
          result = WriteValue(gateway, address, step.index, step.subIndex, 2, static_cast<DWORD>(value), false, &error);
        }
        break;
    }
  }
  command->SetStatus(result, &error);
  for (const Step& step : steps) {
    if (step.op == Op::Read || step.op == Op::GetBit)
      StoreReturnNumber(*command, step.slot,
                        ToWidth(values[step.slot], step.returnWidth != 0 ? step.returnWidth : step.width),
                        step.returnWidth != 0 ? step.returnWidth : step.width);
  }
  return result;
}

}  // namespace korvel::comm::lirak_drive
