#pragma once
// Record helpers of the parameter model tests: store an object's record, load it back, and typed
// values ready for conversions.
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/archive/archive.h"

namespace param_test {

template <class T>
std::vector<BYTE> Store(T& object) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { object.Serialize(ar); });
}

template <class T>
bool Load(const std::vector<BYTE>& bytes, T& object) {
  return korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// The archive form of a short wide string (below 255 characters).
inline std::vector<BYTE> StringBytes(const std::u16string& text) {
  std::vector<BYTE> bytes = {0xFF, 0xFE, 0xFF, static_cast<BYTE>(text.size())};
  for (const char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

inline void Append(std::vector<BYTE>& to, const std::vector<BYTE>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

inline void AppendInt32(std::vector<BYTE>& to, std::int32_t value) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

inline void AppendDouble(std::vector<BYTE>& to, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) to.push_back(static_cast<BYTE>(bits >> (8 * i)));
}

inline CParameterSimpleDataType Simple(const std::u16string& name) {
  CParameterSimpleDataType type;
  type.SetFromTypeName(name);
  return type;
}

inline CParameterSimpleDataType SimpleSized(int code, int unit, int count) {
  CParameterSimpleDataType type;
  type.SetTypeCode(code);
  type.SetSizeRecord(CParameterDataTypeSize(unit, count));
  return type;
}

// A value of the type with zeroed data and the given own format.
inline CParameterValue Typed(const CParameterDataType& type, int format = 0) {
  CParameterValue value;
  value.SetFormat(format);
  value.SetDataType(&type);
  value.AllocateData(std::max(type.GetStorageSize(korvel::parameters::kUnitBytes), 1));
  return value;
}

inline std::vector<std::uint8_t> Bytes(const CParameterValue& value) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!value.GetData(data, size)) return {};
  return std::vector<std::uint8_t>(data, data + size);
}

}  // namespace param_test
