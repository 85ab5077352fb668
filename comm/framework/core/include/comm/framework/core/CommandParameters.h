#pragma once
// Typed access to a command's parameters (Get, Set) and return parameters (GetReturn, SetReturn) by
// index: the one way every layer reads and writes command values, whether it builds a command for the
// layer below or carries one out.
//
// A typed access checks sizeof(T) against the element size of the parameter's declared type, and the
// value must hold exactly one element. A parameter the command does not have, a parameter of another
// width, an array or a variable type (text, octets) is an error: false, 0x1000000C ("Bad Parameter") in
// `error` when one is given, and nothing is read or written. A value is never cut to fit.
//
// Numbers take the width from the declared type (an integer type or Bool, 1 to 8 bytes): a read gives
// the value's unsigned bit pattern, a write refuses a value the width cannot hold (unless it is the sign
// extension of what it holds, for negative values). Byte spans reach every value as it is stored.
//
// Values are little-endian, as the command archive stores them.
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorInfo.h"

namespace korvel::comm {

// What a typed access reads and writes: numbers of a fixed width (bool is none: a Bool parameter holds
// four bytes, read it as BOOL).
template <class T>
concept CommandValue = (std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool>;

namespace command_parameters {
// One element of `width` bytes from list `returns` into `value`, or from `value` into it.
bool Read(const CCommandRoot& command, bool returns, std::uint32_t index, void* value, std::uint32_t width,
          CErrorInfo* error);
bool Write(CCommandRoot& command, bool returns, std::uint32_t index, const void* value, std::uint32_t width,
           CErrorInfo* error);
}  // namespace command_parameters

// Parameter `index` as a T: true with `*value` set, or false (see above) with `*value` untouched.
template <CommandValue T>
bool Get(const CCommandRoot& command, std::uint32_t index, T* value, CErrorInfo* error = nullptr) {
  return command_parameters::Read(command, false, index, value, sizeof(T), error);
}
template <CommandValue T>
bool GetReturn(const CCommandRoot& command, std::uint32_t index, T* value, CErrorInfo* error = nullptr) {
  return command_parameters::Read(command, true, index, value, sizeof(T), error);
}
// The same as a value; empty where the other form answers false.
template <CommandValue T>
std::optional<T> Get(const CCommandRoot& command, std::uint32_t index) {
  T value{};
  if (!Get(command, index, &value)) return std::nullopt;
  return value;
}
template <CommandValue T>
std::optional<T> GetReturn(const CCommandRoot& command, std::uint32_t index) {
  T value{};
  if (!GetReturn(command, index, &value)) return std::nullopt;
  return value;
}

// Writes `value` into parameter `index`; false (see above), the parameter unchanged, on a mismatch.
template <CommandValue T>
bool Set(CCommandRoot& command, std::uint32_t index, T value, CErrorInfo* error = nullptr) {
  return command_parameters::Write(command, false, index, &value, sizeof(T), error);
}
template <CommandValue T>
bool SetReturn(CCommandRoot& command, std::uint32_t index, T value, CErrorInfo* error = nullptr) {
  return command_parameters::Write(command, true, index, &value, sizeof(T), error);
}

// Integers at their declared width (see above).
bool GetNumber(const CCommandRoot& command, std::uint32_t index, std::uint64_t* value, CErrorInfo* error = nullptr);
bool GetReturnNumber(const CCommandRoot& command, std::uint32_t index, std::uint64_t* value,
                     CErrorInfo* error = nullptr);
// The same as a value; empty where the other form answers false.
std::optional<std::uint64_t> GetNumber(const CCommandRoot& command, std::uint32_t index);
std::optional<std::uint64_t> GetReturnNumber(const CCommandRoot& command, std::uint32_t index);
bool SetNumber(CCommandRoot& command, std::uint32_t index, std::uint64_t value, CErrorInfo* error = nullptr);
bool SetReturnNumber(CCommandRoot& command, std::uint32_t index, std::uint64_t value, CErrorInfo* error = nullptr);

// The value of parameter `index` as stored, whatever its type; empty for a missing parameter. The span
// is valid until the parameter changes.
std::span<const BYTE> GetBytes(const CCommandRoot& command, std::uint32_t index);
std::span<const BYTE> GetReturnBytes(const CCommandRoot& command, std::uint32_t index);
// Text and octets take `bytes` as their new value, whatever its length; a fixed type only exactly as
// many bytes as its value holds. False (0x1000000C), the parameter unchanged, otherwise or for a missing
// parameter.
bool SetBytes(CCommandRoot& command, std::uint32_t index, std::span<const BYTE> bytes, CErrorInfo* error = nullptr);
bool SetReturnBytes(CCommandRoot& command, std::uint32_t index, std::span<const BYTE> bytes,
                    CErrorInfo* error = nullptr);

// Text as parameters store it (UTF-16, two bytes a character, little-endian), up to the first zero
// character; empty for a missing parameter. Setting it takes the text's characters without a zero; false
// (0x1000000C) as SetBytes.
CStdStr<WCHAR> GetText(const CCommandRoot& command, std::uint32_t index);
CStdStr<WCHAR> GetReturnText(const CCommandRoot& command, std::uint32_t index);
bool SetText(CCommandRoot& command, std::uint32_t index, const CStdStr<WCHAR>& text, CErrorInfo* error = nullptr);
bool SetReturnText(CCommandRoot& command, std::uint32_t index, const CStdStr<WCHAR>& text, CErrorInfo* error = nullptr);

// Copies the front of `from` (a value read by GetBytes) into `into`, as much as fits; the rest of `into`
// stays as it is. The count copied.
std::size_t CopyFront(std::span<const BYTE> from, std::span<BYTE> into);

// Reads several values of one command for the code that carries it out or takes its results: each read
// gives the value, or 0 (empty bytes) where the typed access above fails, and the reader keeps the first
// failure, so the code reads what it needs and asks Ok() once before it relies on the values. A byte
// read fails only for a parameter the command does not have.
class CommandReader {
 public:
  // The parameters of `command`; Returns(command) reads its return parameters. The command must outlive
  // the reader.
  explicit CommandReader(const CCommandRoot& command) : CommandReader(command, false) {}
  static CommandReader Returns(const CCommandRoot& command) { return CommandReader(command, true); }

  template <CommandValue T>
  T Get(std::uint32_t index) {
    T value{};
    if (!command_parameters::Read(*m_pCommand, m_bReturns, index, &value, sizeof(T), nullptr)) m_bOk = false;
    return value;
  }
  // A position some forms of a command leave out: `absent` when the command has no such parameter, else
  // as Get.
  template <CommandValue T>
  T GetOr(std::uint32_t index, T absent) {
    return Has(index) ? Get<T>(index) : absent;
  }
  std::uint64_t Number(std::uint32_t index);
  std::span<const BYTE> Bytes(std::uint32_t index);
  // Whether the command has the parameter at all (no read, no failure).
  bool Has(std::uint32_t index) const;

  // True when every read so far found its value; false, with 0x1000000C in `error` when given, otherwise.
  bool Ok(CErrorInfo* error = nullptr) const;

 private:
  CommandReader(const CCommandRoot& command, bool returns) : m_pCommand(&command), m_bReturns(returns) {}

  const CCommandRoot* m_pCommand;
  bool m_bReturns;
  bool m_bOk = true;
};

// Writes several values into one command, for the code that builds it for the layer below or puts
// down its results: each write as the typed access above, and the writer keeps the first failure, so the
// code writes what the command needs and asks Ok() once before it runs the command or reports success.
// A failed write leaves its parameter unchanged.
class CommandWriter {
 public:
  // The parameters of `command`; Returns(command) writes its return parameters. The command must outlive
  // the writer.
  explicit CommandWriter(CCommandRoot& command) : CommandWriter(command, false) {}
  static CommandWriter Returns(CCommandRoot& command) { return CommandWriter(command, true); }

  template <CommandValue T>
  CommandWriter& Set(std::uint32_t index, T value) {
    if (!command_parameters::Write(*m_pCommand, m_bReturns, index, &value, sizeof(T), nullptr)) m_bOk = false;
    return *this;
  }
  CommandWriter& Number(std::uint32_t index, std::uint64_t value);
  CommandWriter& Bytes(std::uint32_t index, std::span<const BYTE> bytes);

  // True when every write so far stored its value; false, with 0x1000000C in `error` when given, otherwise.
  bool Ok(CErrorInfo* error = nullptr) const;

 private:
  CommandWriter(CCommandRoot& command, bool returns) : m_pCommand(&command), m_bReturns(returns) {}

  CCommandRoot* m_pCommand;
  bool m_bReturns;
  bool m_bOk = true;
};

// The number that the first bytes of `bytes` make, little-endian: as many as T holds, those missing at
// the end counted as 0. For the vocabularies whose handlers take a number from a parameter by position,
// whatever its declared type (the virtual device kinds read GetBytes through it).
template <CommandValue T>
requires std::is_integral_v<T> T FromBytes(std::span<const BYTE> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T) && i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return static_cast<T>(value);
}

// A number into return parameter `index` whatever its declared type, for the same vocabularies: an
// integer type (or Bool) takes `value` at its declared width as SetReturnNumber does, an octet string
// the `width` (1 to 8) little-endian bytes of it. False (0x1000000C), the parameter unchanged, where
// neither applies.
bool StoreReturnNumber(CCommandRoot& command, std::uint32_t index, std::uint64_t value, std::uint32_t width,
                       CErrorInfo* error = nullptr);
template <CommandValue T>
requires std::is_integral_v<T>
bool StoreReturnNumber(CCommandRoot& command, std::uint32_t index, T value, CErrorInfo* error = nullptr) {
  // A signed value goes on sign-extended, which SetReturnNumber takes for negative values.
  const auto wide = static_cast<std::uint64_t>(
      static_cast<std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>(value));
  return StoreReturnNumber(command, index, wide, sizeof(T), error);
}

// The bytes of `value` as a typed access stores them (little-endian), for a value that goes into a
// parameter of a variable type.
template <CommandValue T>
std::span<const BYTE> BytesOf(const T& value) {
  return {reinterpret_cast<const BYTE*>(&value), sizeof(T)};
}

}  // namespace korvel::comm
