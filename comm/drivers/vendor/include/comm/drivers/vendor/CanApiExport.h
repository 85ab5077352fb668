#pragma once
// For the libraries that implement the CAN board interfaces declared next to this file (the test
// providers): KORVEL_CAN_EXPORT exports a definition with C linkage, and KORVEL_CAN_CHECK_TYPE(ncRead)
// checks at compile time that it has the declared function type ncRead_Fn, so the handles and every
// provider agree on one binary interface.
#include <type_traits>

#define KORVEL_CAN_CHECK_TYPE(name) static_assert(std::is_same_v<decltype(name), name##_Fn>, #name)
#define KORVEL_CAN_EXPORT extern "C" __attribute__((visibility("default")))
