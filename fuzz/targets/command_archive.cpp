// The command archive the device and communication DTMs exchange inside a byte BSTR: a command with its
// parameters, return parameters, error and journal times.
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCommandRoot command;
  CErrorInfo error;
  if (command.LoadFromBytes(std::span<const BYTE>(data, size), &error)) {
    // What was read must store again and read back.
    const std::vector<BYTE> stored = command.StoreToBytes();
    CCommandRoot again;
    if (!again.LoadFromBytes(stored, &error)) __builtin_trap();
    if (again.StoreToBytes() != stored) __builtin_trap();
  }
  return 0;
}
