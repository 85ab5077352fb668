#pragma once
// Whether this build checks its memory with the address sanitizer. Memory that the code would otherwise
// keep for reuse (pools, kept blocks) then goes back to the heap at once, so that a use after the end of
// its owner is found.

namespace korvel::common {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace korvel::common
