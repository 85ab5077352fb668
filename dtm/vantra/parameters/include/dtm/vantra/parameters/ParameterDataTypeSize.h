#pragma once
// The size record of an elementary data type, and the named communication errors of a device.
#include <cstdint>
#include <string>

#include "dtm/vantra/parameters/Labels.h"

class CArchive;

namespace korvel::parameters {
// Size units, and the requested unit of every size operation.
inline constexpr int kUnitNone = 0;
inline constexpr int kUnitBits = 1;
inline constexpr int kUnitBytes = 2;
// The largest value a data type may describe. Sizes come from device descriptions and archives; a larger
// declaration is refused (its size is 0) so that nothing is allocated for it.
inline constexpr std::int64_t kMaxValueBytes = std::int64_t{1024} * 1024;
inline constexpr std::int64_t kMaxValueBits = 8 * kMaxValueBytes;
// An octet string (a device's memory, such as a data recorder's buffer of a million 32-bit samples on each
// of four channels) may be declared larger, up to this. Its value is allocated at the declared size, and an
// archive must carry every byte of one beyond kMaxValueBytes (no zero-filled tail is made for it).
inline constexpr std::int64_t kMaxOctetStringBytes = std::int64_t{16} * 1024 * 1024;

// Bits to whole bytes; 0 for 0 bits (and for counts outside 0 .. kMaxValueBits).
int BitsToBytes(std::int64_t bits);
}  // namespace korvel::parameters

class CParameterDataTypeSize {
 public:
  CParameterDataTypeSize() = default;
  CParameterDataTypeSize(int unit, int count) : m_unit(unit), m_count(count) {}
  virtual ~CParameterDataTypeSize() = default;
  CParameterDataTypeSize(const CParameterDataTypeSize&) = default;
  CParameterDataTypeSize& operator=(const CParameterDataTypeSize&) = default;

  // "bit" or "byte" (exact); any other text sets no unit and answers false. The count is not touched.
  bool SetUnitFromText(const std::u16string& text);
  void SetUnit(int unit) { m_unit = unit; }
  void SetCount(int count) { m_count = count; }
  int GetUnit() const { return m_unit; }
  int GetCount() const { return m_count; }
  // The size in the requested unit; 0 without unit, for another requested unit, and for a count that is
  // not positive or larger than a value may be (kMaxValueBytes, or `maxBytes` when given).
  int GetSize(int unit) const { return GetSize(unit, korvel::parameters::kMaxValueBytes); }
  int GetSize(int unit, std::int64_t maxBytes) const;

  void Serialize(CArchive& ar);

 private:
  int m_unit = 0;
  int m_count = 0;
};

class CParameterCommError {
 public:
  CParameterCommError() = default;
  CParameterCommError(const CParameterCommError& other) { *this = other; }
  CParameterCommError& operator=(const CParameterCommError& other);
  virtual ~CParameterCommError();
  virtual CParameterCommError* Clone() const;

  bool Init(const std::u16string& uniqueId, std::int32_t errorCode, const CLabels& labels);
  CLabels GetLabels() const { return m_labels; }
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  std::int32_t GetErrorCode() const { return m_errorCode; }

  void Serialize(CArchive& ar);

 private:
  std::u16string m_uniqueId;
  std::int32_t m_errorCode = 0;
  CLabels m_labels;
};
