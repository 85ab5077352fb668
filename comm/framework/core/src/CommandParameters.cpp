#include "comm/framework/core/CommandParameters.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm {

// The values are little-endian bytes; a typed access copies them as they are.
static_assert(std::endian::native == std::endian::little);

namespace {

const CParameterBase* Find(const CCommandRoot& command, bool returns, std::uint32_t index) {
  const CParameterInfo* info = command.GetParameterInfo();
  if (info == nullptr) return nullptr;
  if (returns) return info->FindReturnParameter(index);
  return info->FindParameter(index);
}

// Every fixed type but Float holds an integer (Bool as 0 or 1).
bool IsInteger(std::uint32_t type) { return ElementSize(type) != 0 && type != kTypeFloat; }

// The element width of `parameter` when its value is exactly one element of a fixed type; 0 otherwise.
std::uint32_t SingleElementWidth(const CParameterBase* parameter) {
  if (parameter == nullptr) return 0;
  const std::uint32_t width = ElementSize(parameter->GetType());
  return width != 0 && parameter->GetValueLength() == width && parameter->GetValue() != nullptr ? width : 0;
}

// True when `value` is what `width` bytes hold, read unsigned or, for a negative value, sign-extended.
bool Fits(std::uint64_t value, std::uint32_t width) {
  if (width >= 8) return true;
  const std::uint64_t high = value >> (8 * width);
  if (high == 0) return true;
  const std::uint64_t signBit = std::uint64_t{1} << (8 * width - 1);
  return high == (~std::uint64_t{0} >> (8 * width)) && (value & signBit) != 0;
}

bool SetValue(CCommandRoot& command, bool returns, std::uint32_t index, const void* bytes, std::uint32_t length) {
  return returns ? command.SetReturnParameterData(index, bytes, length)
                 : command.SetParameterData(index, bytes, length);
}

bool ReadNumber(const CCommandRoot& command, bool returns, std::uint32_t index, std::uint64_t* value,
                CErrorInfo* error) {
  const CParameterBase* parameter = Find(command, returns, index);
  const std::uint32_t width = SingleElementWidth(parameter);
  if (width == 0 || !IsInteger(parameter->GetType())) return Fail(error, kErrorBadParameter);
  std::uint64_t number = 0;
  std::memcpy(&number, parameter->GetValue(), width);
  *value = number;
  return true;
}

bool WriteNumber(CCommandRoot& command, bool returns, std::uint32_t index, std::uint64_t value, CErrorInfo* error) {
  const CParameterBase* parameter = Find(command, returns, index);
  const std::uint32_t width = SingleElementWidth(parameter);
  if (width == 0 || !IsInteger(parameter->GetType()) || !Fits(value, width)) return Fail(error, kErrorBadParameter);
  return SetValue(command, returns, index, &value, width) || Fail(error, kErrorBadParameter);
}

std::span<const BYTE> Bytes(const CCommandRoot& command, bool returns, std::uint32_t index) {
  const CParameterBase* parameter = Find(command, returns, index);
  if (parameter == nullptr || parameter->GetValue() == nullptr) return {};
  return {parameter->GetValue(), parameter->GetValueLength()};
}

bool WriteBytes(CCommandRoot& command, bool returns, std::uint32_t index, std::span<const BYTE> bytes,
                CErrorInfo* error) {
  const CParameterBase* parameter = Find(command, returns, index);
  if (parameter == nullptr || bytes.size() > kMaxValueLength) return Fail(error, kErrorBadParameter);
  const bool variable = ElementSize(parameter->GetType()) == 0;
  if (!variable && bytes.size() != parameter->GetValueLength()) return Fail(error, kErrorBadParameter);
  return SetValue(command, returns, index, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ||
         Fail(error, kErrorBadParameter);
}

}  // namespace

namespace command_parameters {

bool Read(const CCommandRoot& command, bool returns, std::uint32_t index, void* value, std::uint32_t width,
          CErrorInfo* error) {
  const CParameterBase* parameter = Find(command, returns, index);
  if (SingleElementWidth(parameter) != width) return Fail(error, kErrorBadParameter);
  std::memcpy(value, parameter->GetValue(), width);
  return true;
}

bool Write(CCommandRoot& command, bool returns, std::uint32_t index, const void* value, std::uint32_t width,
           CErrorInfo* error) {
  if (SingleElementWidth(Find(command, returns, index)) != width) return Fail(error, kErrorBadParameter);
  return SetValue(command, returns, index, value, width) || Fail(error, kErrorBadParameter);
}

}  // namespace command_parameters

bool GetNumber(const CCommandRoot& command, std::uint32_t index, std::uint64_t* value, CErrorInfo* error) {
  return ReadNumber(command, false, index, value, error);
}

bool GetReturnNumber(const CCommandRoot& command, std::uint32_t index, std::uint64_t* value, CErrorInfo* error) {
  return ReadNumber(command, true, index, value, error);
}

std::optional<std::uint64_t> GetNumber(const CCommandRoot& command, std::uint32_t index) {
  std::uint64_t value = 0;
  if (!ReadNumber(command, false, index, &value, nullptr)) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> GetReturnNumber(const CCommandRoot& command, std::uint32_t index) {
  std::uint64_t value = 0;
  if (!ReadNumber(command, true, index, &value, nullptr)) return std::nullopt;
  return value;
}

bool SetNumber(CCommandRoot& command, std::uint32_t index, std::uint64_t value, CErrorInfo* error) {
  return WriteNumber(command, false, index, value, error);
}

bool SetReturnNumber(CCommandRoot& command, std::uint32_t index, std::uint64_t value, CErrorInfo* error) {
  return WriteNumber(command, true, index, value, error);
}

bool StoreReturnNumber(CCommandRoot& command, std::uint32_t index, std::uint64_t value, std::uint32_t width,
                       CErrorInfo* error) {
  const CParameterBase* parameter = Find(command, true, index);
  if (parameter != nullptr && parameter->GetType() == kTypeOctets) {
    if (width == 0 || width > sizeof value) return Fail(error, kErrorBadParameter);
    return WriteBytes(command, true, index, std::span<const BYTE>(reinterpret_cast<const BYTE*>(&value), width), error);
  }
  return WriteNumber(command, true, index, value, error);
}

std::span<const BYTE> GetBytes(const CCommandRoot& command, std::uint32_t index) {
  return Bytes(command, false, index);
}

std::span<const BYTE> GetReturnBytes(const CCommandRoot& command, std::uint32_t index) {
  return Bytes(command, true, index);
}

bool SetBytes(CCommandRoot& command, std::uint32_t index, std::span<const BYTE> bytes, CErrorInfo* error) {
  return WriteBytes(command, false, index, bytes, error);
}

bool SetReturnBytes(CCommandRoot& command, std::uint32_t index, std::span<const BYTE> bytes, CErrorInfo* error) {
  return WriteBytes(command, true, index, bytes, error);
}

namespace {

CStdStr<WCHAR> TextOf(std::span<const BYTE> bytes) {
  CStdStr<WCHAR> text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto c = static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::vector<BYTE> BytesOfText(const CStdStr<WCHAR>& text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  for (const WCHAR c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

}  // namespace

CStdStr<WCHAR> GetText(const CCommandRoot& command, std::uint32_t index) { return TextOf(GetBytes(command, index)); }

CStdStr<WCHAR> GetReturnText(const CCommandRoot& command, std::uint32_t index) {
  return TextOf(GetReturnBytes(command, index));
}

bool SetText(CCommandRoot& command, std::uint32_t index, const CStdStr<WCHAR>& text, CErrorInfo* error) {
  return SetBytes(command, index, BytesOfText(text), error);
}

bool SetReturnText(CCommandRoot& command, std::uint32_t index, const CStdStr<WCHAR>& text, CErrorInfo* error) {
  return SetReturnBytes(command, index, BytesOfText(text), error);
}

std::size_t CopyFront(std::span<const BYTE> from, std::span<BYTE> into) {
  const std::size_t count = std::min(from.size(), into.size());
  std::copy_n(from.begin(), count, into.begin());
  return count;
}

std::uint64_t CommandReader::Number(std::uint32_t index) {
  std::uint64_t value = 0;
  if (!ReadNumber(*m_pCommand, m_bReturns, index, &value, nullptr)) m_bOk = false;
  return value;
}

std::span<const BYTE> CommandReader::Bytes(std::uint32_t index) {
  if (Find(*m_pCommand, m_bReturns, index) == nullptr) m_bOk = false;
  return korvel::comm::Bytes(*m_pCommand, m_bReturns, index);
}

bool CommandReader::Has(std::uint32_t index) const { return Find(*m_pCommand, m_bReturns, index) != nullptr; }

bool CommandReader::Ok(CErrorInfo* error) const { return m_bOk || Fail(error, kErrorBadParameter); }

CommandWriter& CommandWriter::Number(std::uint32_t index, std::uint64_t value) {
  if (!WriteNumber(*m_pCommand, m_bReturns, index, value, nullptr)) m_bOk = false;
  return *this;
}

CommandWriter& CommandWriter::Bytes(std::uint32_t index, std::span<const BYTE> bytes) {
  if (!WriteBytes(*m_pCommand, m_bReturns, index, bytes, nullptr)) m_bOk = false;
  return *this;
}

bool CommandWriter::Ok(CErrorInfo* error) const { return m_bOk || Fail(error, kErrorBadParameter); }

}  // namespace korvel::comm
