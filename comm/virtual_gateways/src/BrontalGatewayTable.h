#pragma once
// The dispatch tables of the gateways built on the DRIVE 4 gateway. A row either names the gateway's
// own implementation or the DRIVE 4 id whose implementation it runs; the latter is taken from the DRIVE 4
// table itself, so such an id behaves exactly as it does on DRIVE 4 (and answers false while DRIVE 4
// carries no implementation for it).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"

namespace korvel::comm::brontal_table {

template <class Gateway>
struct Row {
  std::uint32_t id;
  decltype(VirtualDispatch<Gateway>::handler) own;  // null: the DRIVE 4 implementation of `drive4Id`
  std::uint32_t drive4Id;
};

template <class Gateway>
constexpr Row<Gateway> Own(std::uint32_t id, decltype(VirtualDispatch<Gateway>::handler) handler) {
  return {id, handler, 0};
}

template <class Gateway>
constexpr Row<Gateway> AsDrive4(std::uint32_t id, std::uint32_t drive4Id) {
  return {id, nullptr, drive4Id};
}

template <class Gateway>
constexpr Row<Gateway> AsDrive4(std::uint32_t id) {
  return {id, nullptr, id};
}

// The handler DRIVE 4 runs for `id`; null when it has none.
inline CGatewayDrive4ToBrontal::Handler Drive4Handler(std::uint32_t id) {
  const auto table = CGatewayDrive4ToBrontal::DispatchTable();
  const auto row = std::lower_bound(table.begin(), table.end(), id,
                                    [](const auto& entry, std::uint32_t wanted) { return entry.id < wanted; });
  return row != table.end() && row->id == id ? row->handler : nullptr;
}

template <class Gateway, std::size_t N>
std::array<VirtualDispatch<Gateway>, N> Build(const Row<Gateway> (&rows)[N]) {
  std::array<VirtualDispatch<Gateway>, N> table{};
  for (std::size_t i = 0; i < N; ++i) {
    table[i].id = rows[i].id;
    // A DRIVE 4 handler is a handler of the derived gateway as well.
    table[i].handler = rows[i].own != nullptr ? rows[i].own : Drive4Handler(rows[i].drive4Id);
  }
  return table;
}

}  // namespace korvel::comm::brontal_table
