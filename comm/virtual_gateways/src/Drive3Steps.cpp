#include "Drive3Steps.h"

#include <algorithm>
#include <array>

#include "GatewayParameters.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::drive3 {

using gateway_parameters::ToWidth;

namespace {

using Address = CGatewayVCStoLirak3::Address;

// Returns fed by one command: the most any command has.
constexpr std::size_t kMaxReturns = 8;

}  // namespace

bool RunSteps(CGatewayVCStoLirak3& gateway, CCommandRoot* command, const Address& address,
              std::span<const Step> steps) {
  if (command == nullptr) return false;
  CErrorInfo error;
  // Numbers used as sub-indices arrive as 16-bit parameters; cut to 8 bits they would address another entry.
  for (const Step& step : steps) {
    if (step.subFrom != kFixedSub && FromBytes<WORD>(GetBytes(*command, step.subFrom)) > 0xFF) {
      const CErrorHandling* handling = gateway.GetErrorHandling();
      error.SetError(kErrorBadParameter, handling != nullptr ? handling->GetProducer() : nullptr);
      command->SetStatus(false, &error);
      return false;
    }
  }
  std::array<DWORD, kMaxReturns> values{};
  bool result = true;
  for (const Step& fixed : steps) {
    Step step = fixed;
    if (step.subFrom != kFixedSub) step.subIndex = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, step.subFrom)));
    DWORD read = 0;
    switch (step.op) {
      case Op::Read:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, step.width, &read, &error);
        if (result) values[step.slot] = read;
        break;
      case Op::Write:
        result = gateway.WriteOfWidth(address, step.index, step.subIndex, step.width,
                                      ToWidth(FromBytes<DWORD>(GetBytes(*command, step.slot)), step.width), &error);
        break;
      case Op::WriteFixed:
        result = gateway.WriteOfWidth(address, step.index, step.subIndex, step.width, step.value, &error);
        break;
      case Op::SetBit:
      case Op::ForceBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) {
          const bool on =
              step.op == Op::ForceBit ? step.slot != 0 : FromBytes<DWORD>(GetBytes(*command, step.slot)) != 0;
          const DWORD word = on ? (read | step.value) : (read & ~step.value);
          result = gateway.WriteOfWidth(address, step.index, step.subIndex, 2, word & 0xFFFF, &error);
        }
        break;
      case Op::GetBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) values[step.slot] = (read & step.value) != 0 ? 1 : 0;
        break;
      case Op::WritePair:
        // Each count travels in one byte; a higher byte has no place in the word.
        result = gateway.WriteOfWidth(address, step.index, step.subIndex, 2,
                                      ((FromBytes<WORD>(GetBytes(*command, step.slot)) & 0xFF) << 8) |
                                          (FromBytes<WORD>(GetBytes(*command, step.slot + 1U)) & 0xFF),
                                      &error);
        break;
      case Op::ReadPair:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) {
          values[step.slot] = (read >> 8) & 0xFF;
          values[step.slot + 1U] = read & 0xFF;
        }
        break;
      case Op::NumberedBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) {
          const WORD word = SetBitInWord(FromBytes<WORD>(GetBytes(*command, step.value)), static_cast<WORD>(read),
                                         FromBytes<DWORD>(GetBytes(*command, step.slot)) != 0);
          result = gateway.WriteOfWidth(address, step.index, step.subIndex, 2, word, &error);
        }
        break;
      case Op::GiveBack:
        // The first accepted value ends the attempts; when none is, the error is that of the last.
        result = false;
        for (int value = 15; value >= 0 && !result; --value) {
          error.Reset();
          result = gateway.WriteOfWidth(address, step.index, step.subIndex, 2, static_cast<DWORD>(value), &error);
        }
        break;
      case Op::PackModes: {
        DWORD word = 0;
        for (DWORD i = 0; i < step.value; ++i)
          word |= (FromBytes<BYTE>(GetBytes(*command, step.slot + i)) & 3U) << (1 + 2 * i);
        result = gateway.WriteOfWidth(address, step.index, step.subIndex, 2, word, &error);
        break;
      }
      case Op::UnpackModes:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result)
          for (DWORD i = 0; i < step.value; ++i) values[step.slot + i] = (read >> (1 + 2 * i)) & 3U;
        break;
    }
    if (!result) break;
  }
  command->SetStatus(result, &error);
  for (const Step& step : steps) {
    switch (step.op) {
      case Op::Read: StoreReturnNumber(*command, step.slot, ToWidth(values[step.slot], step.width), step.width); break;
      case Op::GetBit: StoreReturnNumber(*command, step.slot, values[step.slot]); break;
      case Op::ReadPair:
        StoreReturnNumber<WORD>(*command, step.slot, values[step.slot]);
        StoreReturnNumber<WORD>(*command, step.slot + 1U, values[step.slot + 1U]);
        break;
      case Op::UnpackModes:
        for (DWORD i = 0; i < step.value; ++i) StoreReturnNumber<BYTE>(*command, step.slot + i, values[step.slot + i]);
        break;
      default: break;
    }
  }
  return result;
}

}  // namespace korvel::comm::drive3
