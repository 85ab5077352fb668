#pragma once
// The key under which layer managers share their handle maps (interface, protocol stack and device
// layer alike). Managers pass their own address, and handle maps of different managers must never meet
// because two addresses were cut to the same number: the key is as wide as a pointer.
#include <cstdint>

namespace korvel::comm {

using OwnerKey = std::uintptr_t;

// The key a manager passes for itself.
inline OwnerKey OwnerKeyOf(const void* manager) { return reinterpret_cast<OwnerKey>(manager); }

}  // namespace korvel::comm
