#pragma once
// The object access chains of the DRIVE 3 gateway's table-driven commands. A command is a list of steps
// run in order until the first refused access; the status is then set with that access's error, and every
// return a read step feeds is stored: what was read, 0 for the reads not reached.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm::drive3 {

enum class Op : std::uint8_t {
  Read,         // return `slot` <- the object
  Write,        // parameter `slot` -> the object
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

// A step whose sub-index is the (16-bit) parameter `subFrom` instead of `subIndex`. A value that is no
// sub-index fails the command with 0x1000000C before any access.
inline constexpr std::uint8_t kFixedSub = 0xFF;

struct Step {
  Op op;
  WORD index;
  BYTE subIndex;
  BYTE width;  // bytes of the access: 1, 2 or 4
  std::uint8_t slot;
  DWORD value;
  std::uint8_t subFrom = kFixedSub;
};

// The 16-bit word with bit `bit` set when `flag` is true and cleared when false; for a bit number of 16
// or more the word comes back unchanged.
constexpr WORD SetBitInWord(DWORD bit, WORD word, bool flag) {
  if (bit >= 16) return word;
  const WORD mask = static_cast<WORD>(1U << bit);
  return flag ? static_cast<WORD>(word | mask) : static_cast<WORD>(word & ~mask);
}

constexpr Step Read(WORD index, BYTE subIndex, BYTE width, std::uint8_t slot) {
  return {Op::Read, index, subIndex, width, slot, 0};
}
constexpr Step Write(WORD index, BYTE subIndex, BYTE width, std::uint8_t slot) {
  return {Op::Write, index, subIndex, width, slot, 0};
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
constexpr Step GetBit(WORD index, BYTE subIndex, WORD mask, std::uint8_t slot) {
  return {Op::GetBit, index, subIndex, 2, slot, mask};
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

bool RunSteps(CGatewayVCStoLirak3& gateway, CCommandRoot* command, const CGatewayVCStoLirak3::Address& address,
              std::span<const Step> steps);

}  // namespace korvel::comm::drive3
