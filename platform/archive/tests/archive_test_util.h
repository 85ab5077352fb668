/*
 * Turns int literals into a byte vector, so tests can spell out archive images without casts.
 */
#pragma once
#include <initializer_list>
#include <vector>

#include "platform/text/wintypes.h"

namespace korvel::archive::testing {

inline std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (const int v : values) bytes.push_back(static_cast<BYTE>(v));
  return bytes;
}

}  // namespace korvel::archive::testing
