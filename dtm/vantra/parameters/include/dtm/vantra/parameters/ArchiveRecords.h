#pragma once
// Shared conventions of the parameter model's archive records: int32 fields, counts checked against the
// bytes left before anything is allocated, wide-string lists and the callback list, whose stored
// addresses are written as zeros (the image leaves the process) and discarded when read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/archive/archive.h"

namespace korvel::parameters {

// Stored types and values nest (arrays of arrays, structures of structures, enumeration entries with
// typed values). Each nested record that is read holds a guard; one too deep raises an archive
// exception, so that a hostile image cannot exhaust the stack.
inline constexpr int kMaxRecordNesting = 32;
class NestingGuard {
 public:
  NestingGuard();
  ~NestingGuard();
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

inline void WriteInt32(CArchive& ar, std::int32_t value) { ar << static_cast<LONG>(value); }
inline std::int32_t ReadInt32(CArchive& ar) {
  LONG value = 0;
  ar >> value;
  return value;
}

// A stored element count. Raises endOfFile when it is negative or when the bytes left cannot hold that
// many elements of at least `minElementBytes` bytes each.
std::int32_t ReadCount(CArchive& ar, std::size_t minElementBytes);

void WriteStringList(CArchive& ar, const std::vector<std::u16string>& list);
// Empties `list`, then reads the stored strings.
void ReadStringList(CArchive& ar, std::vector<std::u16string>& list);

// One callback of a callback list: how many observed entries, watched entries and observed members it
// holds. Only these counts are stored; every element is written as a zero 64-bit word.
struct CallbackShape {
  std::size_t observedEntries = 0;
  std::size_t watchedEntries = 0;
  std::size_t observedMembers = 0;
};
void WriteCallbackList(CArchive& ar, std::span<const CallbackShape> callbacks);
// Reads and discards a callback list record; no callback is restored.
void SkipCallbackList(CArchive& ar);

}  // namespace korvel::parameters
