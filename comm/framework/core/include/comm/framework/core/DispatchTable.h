#pragma once
// The one row type of every dispatch: a key (a command id, a DISPID) bound to a target (a member
// function, a free function, or a small struct of a handler and the arguments the row binds it to). A
// table is a constant array of rows in ascending key order, built by DispatchTableOf into a constexpr
// variable, so that its check of the order (no key out of place, none twice) runs while compiling: a
// table that compiles is sorted, and a lookup is a binary search. Rows are written with the catalogue's
// named constants, never raw numbers.
//
//   using Row = DispatchRow<std::uint32_t, bool (CMyGateway::*)(CCommandRoot*)>;
//   static constexpr auto kTable = DispatchTableOf<Row>({
//       {kCmdFirst, &CMyGateway::First},
//       {kCmdSecond, &CMyGateway::Second},
//   });
//   return Dispatch(kTable.Rows(), command->GetCommandId(), *this, command);
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <type_traits>
#include <utility>

namespace korvel::comm {

template <class Key, class Target>
struct DispatchRow {
  Key key;
  Target target;
};

// True when the keys of `rows` strictly ascend: sorted, no key twice.
template <class Row>
constexpr bool KeysAscend(std::span<const Row> rows) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (!(rows[i - 1].key < rows[i].key)) return false;
  }
  return true;
}

template <class Row, std::size_t N>
class DispatchRows;
template <class Row, std::size_t N>
constexpr DispatchRows<Row, N> DispatchTableOf(const std::array<Row, N>& rows);

// The rows of one table; only DispatchTableOf makes them, so every table has passed its check.
template <class Row, std::size_t N>
class DispatchRows {
 public:
  constexpr std::span<const Row> Rows() const { return rows_; }

 private:
  constexpr explicit DispatchRows(const std::array<Row, N>& rows) : rows_(rows) {}
  friend constexpr DispatchRows DispatchTableOf<Row, N>(const std::array<Row, N>& rows);

  std::array<Row, N> rows_;
};

// The table of `rows`. Initialising a constexpr variable, rows out of key order or a key listed twice
// stop the build here (the throw is no constant expression).
template <class Row, std::size_t N>
constexpr DispatchRows<Row, N> DispatchTableOf(const std::array<Row, N>& rows) {
  if (!KeysAscend(std::span<const Row>(rows))) throw "dispatch rows must ascend by key, each key once";
  return DispatchRows<Row, N>(rows);
}
template <class Row, std::size_t N>
constexpr DispatchRows<Row, N> DispatchTableOf(const Row (&rows)[N]) {
  std::array<Row, N> copied{};
  for (std::size_t i = 0; i < N; ++i) copied[i] = rows[i];
  return DispatchTableOf(copied);
}

// The rows of `first` followed by those of `second`: the table of a class that adds rows of its own to
// rows it shares with other classes (DispatchTableOf checks the order of the whole).
template <class Row, std::size_t N, std::size_t M>
constexpr std::array<Row, N + M> JoinRows(const std::array<Row, N>& first, const std::array<Row, M>& second) {
  std::array<Row, N + M> rows{};
  for (std::size_t i = 0; i < N; ++i) rows[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) rows[N + i] = second[i];
  return rows;
}

// The row of `key` in `rows` (ascending keys); null when there is none.
template <class Row, class Key>
constexpr const Row* FindRow(std::span<const Row> rows, const Key& key) {
  const auto row = std::lower_bound(rows.begin(), rows.end(), key,
                                    [](const Row& entry, const Key& wanted) { return entry.key < wanted; });
  return row != rows.end() && row->key == key ? &*row : nullptr;
}

// Calls the target of `key`'s row with `object` and `args` (a member function on `object`, a free function
// with `object` first) and gives back its result; false, calling nothing, when `rows` has no row of `key`
// or its target is null.
template <class Row, class Key, class Object, class... Args>
bool Dispatch(std::span<const Row> rows, const Key& key, Object&& object, Args&&... args) {
  const Row* row = FindRow(rows, key);
  if (row == nullptr) return false;
  if constexpr (std::is_pointer_v<decltype(row->target)> || std::is_member_pointer_v<decltype(row->target)>) {
    if (row->target == nullptr) return false;
  }
  return std::invoke(row->target, std::forward<Object>(object), std::forward<Args>(args)...);
}

}  // namespace korvel::comm
