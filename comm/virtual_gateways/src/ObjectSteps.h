#pragma once
// Commands written as a fixed list of object accesses (Step), shared by the drive gateways on both Lirak
// generations. A list runs in order until the first refused access; the status is then set with that
// access's error, and every return a read step feeds is stored: what was read, 0 for the reads not
// reached. Each gateway finds its node and writes its values its own way (RunStepList's `write`).
#include <array>
#include <cstdint>
#include <span>

#include "GatewayParameters.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::object_steps {

enum class Op : std::uint8_t {
  Read,         // return `slot` (`returnWidth` bytes) <- the object
  Write,        // parameter `slot` -> the object
  WriteSigned,  // parameter `slot` -> the object, with the signed-data flag
  WriteFixed,   // `value` -> the object
  SetBit,       // the 16-bit word read, bit(s) `value` set when Bool parameter `slot` is true, else cleared,
                // written back whole
  ForceBit,     // the 16-bit word read, bit(s) `value` set when `slot` is 1, else cleared, written back whole
  GetBit,       // Bool return `slot` <- (16-bit word AND `value`) != 0
  WritePair,    // low bytes of parameters `slot` (high byte) and `slot` + 1 (low byte) -> one 16-bit word
  ReadPair,     // returns `slot` <- high byte, `slot` + 1 <- low byte of one 16-bit word
  NumberedBit,  // the 16-bit word read, bit number parameter `value` set from Bool parameter `slot`
                // (SetBitInWord), written back whole
  GiveBack,     // "no function" (15) written, or the highest value below it the device accepts
  PackModes,    // parameters `slot` .. `slot` + `value` - 1, two bits each from bit 1 up -> the word
  UnpackModes,  // returns `slot` .. `slot` + `value` - 1 (one byte each) <- two bits each from bit 1 up
};

// A step whose sub-index is the low byte of parameter `subFrom` instead of `subIndex`.
inline constexpr std::uint8_t kFixedSub = 0xFF;

struct Step {
  Op op;
  WORD index;
  BYTE subIndex;
  BYTE width;  // bytes of the access: 1, 2 or 4
  std::uint8_t slot;
  DWORD value;
  std::uint8_t subFrom = kFixedSub;
  BYTE returnWidth = 0;  // 0: the access width
};

// The 16-bit word with bit `bit` set when `flag` is true and cleared when false; for a bit number of 16
// or more the word comes back unchanged.
constexpr WORD SetBitInWord(DWORD bit, WORD word, bool flag) {
  if (bit >= 16) return word;
  const WORD mask = static_cast<WORD>(1U << bit);
  return flag ? static_cast<WORD>(word | mask) : static_cast<WORD>(word & ~mask);
}

constexpr Step Read(WORD index, BYTE subIndex, BYTE width, std::uint8_t slot, BYTE returnWidth = 0) {
  return {Op::Read, index, subIndex, width, slot, 0, kFixedSub, returnWidth};
}
constexpr Step Write(WORD index, BYTE subIndex, BYTE width, std::uint8_t slot) {
  return {Op::Write, index, subIndex, width, slot, 0};
}
constexpr Step WriteSigned(WORD index, BYTE width, std::uint8_t slot) {
  return {Op::WriteSigned, index, 0, width, slot, 0};
}
constexpr Step WriteFixed(WORD index, BYTE width, DWORD value) { return {Op::WriteFixed, index, 0, width, 0, value}; }
constexpr Step WriteFixed(WORD index, BYTE subIndex, BYTE width, DWORD value) {
  return {Op::WriteFixed, index, subIndex, width, 0, value};
}
constexpr Step SetBit(WORD index, BYTE subIndex, WORD mask, std::uint8_t slot) {
  return {Op::SetBit, index, subIndex, 2, slot, mask};
}
constexpr Step ForceBit(WORD index, BYTE subIndex, WORD mask, bool on) {
  return {Op::ForceBit, index, subIndex, 2, static_cast<std::uint8_t>(on ? 1 : 0), mask};
}
// The flag is returned as a 32-bit number.
constexpr Step GetBit(WORD index, BYTE subIndex, WORD mask, std::uint8_t slot) {
  return {Op::GetBit, index, subIndex, 2, slot, mask, kFixedSub, 4};
}
constexpr Step WritePair(WORD index, BYTE subIndex, std::uint8_t slot) {
  return {Op::WritePair, index, subIndex, 2, slot, 0};
}
constexpr Step ReadPair(WORD index, BYTE subIndex, std::uint8_t slot) {
  return {Op::ReadPair, index, subIndex, 2, slot, 0};
}
constexpr Step At(Step step, std::uint8_t subFrom) {
  step.subFrom = subFrom;
  return step;
}
constexpr Step NumberedBit(WORD index, BYTE subIndex, std::uint8_t bitFrom, std::uint8_t flagFrom) {
  return {Op::NumberedBit, index, subIndex, 2, flagFrom, bitFrom};
}
constexpr Step GiveBack(WORD index, std::uint8_t subFrom) { return {Op::GiveBack, index, 0, 2, 0, 0, subFrom}; }
constexpr Step PackModes(WORD index, BYTE subIndex, std::uint8_t slot, DWORD count) {
  return {Op::PackModes, index, subIndex, 2, slot, count};
}
constexpr Step UnpackModes(WORD index, BYTE subIndex, std::uint8_t slot, DWORD count) {
  return {Op::UnpackModes, index, subIndex, 2, slot, count};
}

// Runs `steps` on the node at `address` as told above. `result` false (the node was not found) runs
// none and sets the status with `error` as it is. `write(index, subIndex, width, value, isSigned, &error)`
// is the gateway's write of 1, 2 or 4 bytes; reads go through the family base's ReadOfWidth.
template <class Gateway, class WriteValue>
bool RunStepList(Gateway& gateway, CCommandRoot& command, const typename Gateway::Address& address,
                 std::span<const Step> steps, bool result, CErrorInfo& error, WriteValue&& write) {
  using gateway_parameters::ToWidth;
  // Returns fed by one command: the most any command has.
  std::array<DWORD, 8> values{};
  for (const Step& fixed : steps) {
    if (!result) break;
    Step step = fixed;
    if (step.subFrom != kFixedSub) step.subIndex = static_cast<BYTE>(FromBytes<WORD>(GetBytes(command, step.subFrom)));
    DWORD read = 0;
    switch (step.op) {
      case Op::Read:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, step.width, &read, &error);
        if (result) values[step.slot] = read;
        break;
      case Op::Write:
      case Op::WriteSigned:
        result = write(step.index, step.subIndex, step.width,
                       static_cast<DWORD>(ToWidth(FromBytes<DWORD>(GetBytes(command, step.slot)), step.width)),
                       step.op == Op::WriteSigned, &error);
        break;
      case Op::WriteFixed: result = write(step.index, step.subIndex, step.width, step.value, false, &error); break;
      case Op::SetBit:
      case Op::ForceBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) {
          const bool on =
              step.op == Op::ForceBit ? step.slot != 0 : FromBytes<DWORD>(GetBytes(command, step.slot)) != 0;
          const DWORD word = on ? (read | step.value) : (read & ~step.value);
          result = write(step.index, step.subIndex, 2, word & 0xFFFF, false, &error);
        }
        break;
      case Op::GetBit:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result) values[step.slot] = (read & step.value) != 0 ? 1 : 0;
        break;
      case Op::WritePair:
        // Each count travels in one byte; a higher byte has no place in the word.
        result = write(step.index, step.subIndex, 2,
                       ((FromBytes<WORD>(GetBytes(command, step.slot)) & 0xFFU) << 8) |
                           (FromBytes<WORD>(GetBytes(command, step.slot + 1U)) & 0xFFU),
                       false, &error);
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
          const WORD word = SetBitInWord(FromBytes<WORD>(GetBytes(command, step.value)), static_cast<WORD>(read),
                                         FromBytes<DWORD>(GetBytes(command, step.slot)) != 0);
          result = write(step.index, step.subIndex, 2, word, false, &error);
        }
        break;
      case Op::GiveBack:
        // The first accepted value ends the attempts; when none is, the error is that of the last.
        result = false;
        for (int value = 15; value >= 0 && !result; --value) {
          error.Reset();
          result = write(step.index, step.subIndex, 2, static_cast<DWORD>(value), false, &error);
        }
        break;
      case Op::PackModes: {
        DWORD word = 0;
        for (DWORD i = 0; i < step.value; ++i)
          word |= (FromBytes<BYTE>(GetBytes(command, step.slot + i)) & 3U) << (1 + 2 * i);
        result = write(step.index, step.subIndex, 2, word, false, &error);
        break;
      }
      case Op::UnpackModes:
        result = gateway.ReadOfWidth(address, step.index, step.subIndex, 2, &read, &error);
        if (result)
          for (DWORD i = 0; i < step.value; ++i) values[step.slot + i] = (read >> (1 + 2 * i)) & 3U;
        break;
    }
  }
  command.SetStatus(result, &error);
  for (const Step& step : steps) {
    switch (step.op) {
      case Op::Read:
      case Op::GetBit: {
        const BYTE width = step.returnWidth != 0 ? step.returnWidth : step.width;
        StoreReturnNumber(command, step.slot, ToWidth(values[step.slot], width), width);
        break;
      }
      case Op::ReadPair:
        StoreReturnNumber<WORD>(command, step.slot, static_cast<WORD>(values[step.slot]));
        StoreReturnNumber<WORD>(command, step.slot + 1U, static_cast<WORD>(values[step.slot + 1U]));
        break;
      case Op::UnpackModes:
        for (DWORD i = 0; i < step.value; ++i)
          StoreReturnNumber<BYTE>(command, step.slot + i, static_cast<BYTE>(values[step.slot + i]));
        break;
      default: break;
    }
  }
  return result;
}

}  // namespace korvel::comm::object_steps
