#pragma once
// The one row type of every dispatch: a key (a command id, a window message, a DISPID, an operation code,
// or a block of such ids) bound to a target (a member function, a free function, or a small struct of a
// handler and the values the row binds it to). A table is a constant array of rows in ascending key order,
// built by DispatchTableOf into a constexpr variable, so that its check of the order (no key out of place,
// none twice, no two blocks overlapping) runs while compiling: a table that compiles is sorted, and a lookup
// is a binary search. Rows name their ids by their constants (ID_..., WM_..., kVcs...) wherever the ids have
// names, and a `switch` over such ids has no place anywhere else (the build's test korvel.DispatchGate.tree
// looks for one).
//
//   using Row = korvel::DispatchRow<std::uint32_t, bool (CMyGateway::*)(CCommandRoot*)>;
//   static constexpr auto kTable = korvel::DispatchTableOf<Row>({
//       {kCmdFirst, &CMyGateway::First},
//       {kCmdSecond, &CMyGateway::Second},
//   });
//   return korvel::Dispatch(kTable.Rows(), command->GetCommandId(), *this, command);
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace korvel {

template <class Key, class Target>
struct DispatchRow {
  Key key;
  Target target;
};

// A key that stands for the ids `first` to `last` (both included): a block of ids one row handles, such as
// the commands of a list's entries. A single id is the block of itself, so a table keyed by blocks lists
// its single ids as they are:
//   {ID_CONNECT, ...}, {{ID_CONTROLLER_FIRST, ID_CONTROLLER_LAST}, ...}
template <class Id>
struct IdRange {
  constexpr IdRange() = default;
  constexpr IdRange(Id id) : first(id), last(id) {}  // NOLINT: an id is the block of itself
  constexpr IdRange(Id from, Id to) : first(from), last(to) {}
  constexpr bool Holds(const Id& id) const { return !(id < first) && !(last < id); }

  Id first{};
  Id last{};
};

namespace dispatch_keys {
// How the table orders and finds its keys: plain keys by their order, blocks by their bounds (one block is
// before another when it ends below the other's start, so blocks in order never overlap).
template <class Key>
constexpr bool WellFormed(const Key&) {
  return true;
}
template <class Id>
constexpr bool WellFormed(const IdRange<Id>& key) {
  return !(key.last < key.first);
}
template <class Key>
constexpr bool Before(const Key& a, const Key& b) {
  return a < b;
}
template <class Id>
constexpr bool Before(const IdRange<Id>& a, const IdRange<Id>& b) {
  return a.last < b.first;
}
template <class Key, class Wanted>
constexpr bool Below(const Key& key, const Wanted& wanted) {
  return key < wanted;
}
template <class Id>
constexpr bool Below(const IdRange<Id>& key, const std::type_identity_t<Id>& wanted) {
  return key.last < wanted;
}
template <class Key, class Wanted>
constexpr bool Holds(const Key& key, const Wanted& wanted) {
  return key == wanted;
}
template <class Id>
constexpr bool Holds(const IdRange<Id>& key, const std::type_identity_t<Id>& wanted) {
  return key.Holds(wanted);
}
}  // namespace dispatch_keys

// True when the keys of `rows` strictly ascend: sorted, no key twice, every block well formed and none
// overlapping the next.
template <class Row>
constexpr bool KeysAscend(std::span<const Row> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!dispatch_keys::WellFormed(rows[i].key)) return false;
    if (i > 0 && !dispatch_keys::Before(rows[i - 1].key, rows[i].key)) return false;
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
  constexpr auto begin() const { return rows_.begin(); }
  constexpr auto end() const { return rows_.end(); }

 private:
  constexpr explicit DispatchRows(const std::array<Row, N>& rows) : rows_(rows) {}
  friend constexpr DispatchRows DispatchTableOf<Row, N>(const std::array<Row, N>& rows);

  std::array<Row, N> rows_;
};

// The table of `rows`. Initialising a constexpr variable, rows out of key order, a key listed twice or
// overlapping blocks stop the build here (the throw is no constant expression).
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

// The row of `key` in `rows` (ascending keys), for a table of blocks the row whose block holds it; null
// when there is none.
template <class Row, class Key>
constexpr const Row* FindRow(std::span<const Row> rows, const Key& key) {
  const auto row = std::lower_bound(rows.begin(), rows.end(), key, [](const Row& entry, const Key& wanted) {
    return dispatch_keys::Below(entry.key, wanted);
  });
  return row != rows.end() && dispatch_keys::Holds(row->key, key) ? &*row : nullptr;
}

// What Dispatch answers for a target that answers `Result`: a target's yes or no as it is (false when there
// is no row, the answer every caller of a command table expects); for a target that answers nothing,
// whether one ran; for any other answer (LRESULT, HRESULT, a pointer) the answer, empty when there is no
// row, so that the caller says what no row means (`.value_or(0)`).
template <class Result>
using DispatchResult =
    std::conditional_t<std::is_void_v<Result> || std::is_same_v<Result, bool>, bool, std::optional<Result>>;

// Calls the target of `key`'s row with `object` and `args` (a member function on `object`, a free function
// or a struct with `object` first) and gives back its answer (see DispatchResult); calls nothing when `rows`
// has no row of `key` or its target is null.
template <class Row, class Key, class Object, class... Args>
auto Dispatch(std::span<const Row> rows, const Key& key, Object&& object, Args&&... args) {
  using Target = decltype(Row::target);
  using Result = std::invoke_result_t<const Target&, Object&&, Args&&...>;
  const Row* row = FindRow(rows, key);
  bool callable = row != nullptr;
  if constexpr (std::is_pointer_v<Target> || std::is_member_pointer_v<Target>) {
    callable = callable && row->target != nullptr;
  }
  if constexpr (std::is_void_v<Result>) {
    if (callable) std::invoke(row->target, std::forward<Object>(object), std::forward<Args>(args)...);
    return callable;
  } else {
    if (!callable) return DispatchResult<Result>{};
    return DispatchResult<Result>(std::invoke(row->target, std::forward<Object>(object), std::forward<Args>(args)...));
  }
}

// The class of a member function.
template <class Member>
struct MemberClass;
template <class Result, class Class, class... Args>
struct MemberClass<Result (Class::*)(Args...)> {
  using type = Class;
};
template <class Result, class Class, class... Args>
struct MemberClass<Result (Class::*)(Args...) const> {
  using type = Class;
};

// The class whose reference a free function takes first.
template <class Function>
struct FirstParameter;
template <class Result, class Class, class... Args>
struct FirstParameter<Result (*)(Class&, Args...)> {
  using type = Class;
};

// Row targets that bind values, for rows of member functions `Result (Class::*)(Frame...)`: a class that
// derives from RowBinding<Result(Frame...)> names `&Class::Bound<Handler, values...>` in a row, and the
// row runs `Handler` with the frame's arguments, then `values`. `Handler` is a member function of the class
// (or of a base of it), or a free function that takes the class first (a step written once for several
// classes). A command that differs from another only in an object or a flag is then a row, not a handler
// of one statement:
//   {kVcsReadSerialNumber, &Self::Bound<&Self::Read32, kIdentityObject, 4>},
//   {kVcsGetDeviceType, &Self::Bound<&ethercat_gateway::GetDeviceType<Self>>},
template <class Signature>
class RowBinding;
template <class Result, class... Frame>
class RowBinding<Result(Frame...)> {
 public:
  template <auto Handler, auto... Values>
  Result Bound(Frame... frame) {
    if constexpr (std::is_member_function_pointer_v<decltype(Handler)>) {
      using Owner = typename MemberClass<decltype(Handler)>::type;
      return (static_cast<Owner&>(*this).*Handler)(std::forward<Frame>(frame)..., Values...);
    } else {
      using Owner = typename FirstParameter<decltype(Handler)>::type;
      return Handler(static_cast<Owner&>(*this), std::forward<Frame>(frame)..., Values...);
    }
  }
};

// The same for rows of free functions `Result (*)(Args...)`: `Bind<Handler, values...>` is the function
// that runs `Handler(args..., values...)`, made for whatever argument list the row's target has.
//   {kProxyRecordVcs, korvel::Bind<&Record, &IProtocolStackProxyServer::RecordCommand_VCS>},
template <auto Handler, auto... Values>
struct BoundFunction {
  template <class Result, class... Args>
  using Pointer = Result (*)(Args...);
  template <class Result, class... Args>
  constexpr operator Pointer<Result, Args...>() const {  // NOLINT: converts to the row's target
    return [](Args... args) -> Result { return std::invoke(Handler, std::forward<Args>(args)..., Values...); };
  }
};
template <auto Handler, auto... Values>
inline constexpr BoundFunction<Handler, Values...> Bind{};

}  // namespace korvel
