#pragma once
// The typed value of a parameter: the raw image of a controller object (little-endian; bit i is bit
// i mod 8 of byte i div 8), the data type that gives it a meaning, its own scaling and the texts by
// which a description or a parameter file named it. A value may stand for another parameter's actual
// value through a reference; every read and write then goes there, and fails while the reference is
// unresolved.
//
// Numbers pass one linear rule: shown = raw x M + O with M = own multiplier x m and
// O = m x own offset + o (m and o: the caller's extra scaling, for example a display unit); writing is
// the exact inverse. Integers round to the nearest, halves away from zero for signed types and upward
// for unsigned ones. Every operation answers false on failure and leaves its output and the value as
// they were.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterReference.h"

class CArchive;
class CParameterDataType;
class CParameterEntryCallback;

// See ParameterDataType.h.
using CDataTypeHandle = std::shared_ptr<CParameterDataType>;

namespace korvel::parameters {
// Text form codes (the `format` argument of every text operation).
inline constexpr int kFormatNone = 0;
inline constexpr int kFormatOwn = 1;
inline constexpr int kFormatDecimal = 2;
inline constexpr int kFormatHex = 3;
inline constexpr int kFormatFixed = 4;
inline constexpr int kFormatString = 5;
inline constexpr int kFormatNamed = 6;
inline constexpr int kFormatBase64 = 7;

namespace detail {
// The raw image of a value: images of up to 8 bytes (every number) are held in place, longer ones on the
// heap. data() is stable while the size does not change.
class ValueBytes {
 public:
  ValueBytes() = default;
  ValueBytes(const ValueBytes& other) { Assign(other.data(), other.m_size); }
  ValueBytes& operator=(const ValueBytes& other) {
    if (this != &other) Assign(other.data(), other.m_size);
    return *this;
  }
  ValueBytes(ValueBytes&& other) noexcept { Take(other); }
  ValueBytes& operator=(ValueBytes&& other) noexcept {
    if (this != &other) {
      clear();
      Take(other);
    }
    return *this;
  }
  ValueBytes& operator=(const std::vector<std::uint8_t>& bytes) {
    Assign(bytes.data(), bytes.size());
    return *this;
  }
  ~ValueBytes() { clear(); }

  bool empty() const { return m_size == 0; }
  std::size_t size() const { return m_size; }
  std::uint8_t* data() { return m_size > kInPlace ? m_heap : m_inPlace; }
  const std::uint8_t* data() const { return m_size > kInPlace ? m_heap : m_inPlace; }
  void clear();
  // `count` bytes of `fill`.
  void assign(std::size_t count, std::uint8_t fill);
  // The first bytes kept, new ones `fill`.
  void resize(std::size_t count, std::uint8_t fill);

 private:
  static constexpr std::size_t kInPlace = 8;
  void Assign(const std::uint8_t* bytes, std::size_t count);
  // Takes the bytes of `other`, which is left empty; this one holds none before.
  void Take(ValueBytes& other) {
    m_size = other.m_size;
    if (m_size > kInPlace) {
      m_heap = other.m_heap;
    } else {
      for (std::size_t i = 0; i < kInPlace; ++i) m_inPlace[i] = other.m_inPlace[i];
    }
    other.m_size = 0;
  }

  std::size_t m_size = 0;
  union {
    std::uint8_t m_inPlace[kInPlace] = {};
    std::uint8_t* m_heap;
  };
};
}  // namespace detail
}  // namespace korvel::parameters

class CParameterValue {
 public:
  CParameterValue();
  CParameterValue(const CParameterValue& other);
  CParameterValue& operator=(const CParameterValue& other);
  // A move hands over the type itself (a copy copies it); the moved-from value is cleared.
  CParameterValue(CParameterValue&& other) noexcept;
  CParameterValue& operator=(CParameterValue&& other) noexcept;
  virtual ~CParameterValue();

  bool Clear();
  // Reading refuses a record whose stored data is smaller than its type's storage needs, and every size
  // beyond the bytes that the archive still holds, before allocating.
  void Serialize(CArchive& ar);

  // Type and texts.
  // Holds a copy of `type`; the handle form holds the type itself (ShareDataType). Then the value's data is
  // sized for the type and its text parsed into it.
  bool SetDataType(const CParameterDataType* type);
  bool SetDataType(const CDataTypeHandle& type);
  const CParameterDataType* GetDataType() const { return m_type.get(); }
  const CDataTypeHandle& GetDataTypeHandle() const { return m_type; }
  bool SetPlainText(const std::u16string& valueText, const std::u16string& encoding);
  bool AssignReference(const CParameterReference& reference, const std::u16string& valueText,
                       const std::u16string& encoding, const std::u16string& multiplierText,
                       const std::u16string& offsetText);
  bool SetEnumEntryReference(const std::u16string& entryId);
  std::u16string GetValueText() const { return m_valueText; }
  const std::u16string& GetEncoding() const { return m_rare ? m_rare->encoding : NoText(); }
  const std::u16string& GetEnumEntryReference() const { return m_rare ? m_rare->enumEntryReference : NoText(); }
  const CParameterReference* GetReference() const { return m_reference ? &*m_reference : nullptr; }
  CParameterReference* GetReference() { return m_reference ? &*m_reference : nullptr; }
  // True when the value stands for another parameter's actual value.
  bool IsReferring() const;

  // The value's own scaling and text form.
  double GetMultiplier() const { return m_multiplier; }
  double GetOffset() const { return m_offset; }
  int GetDecimalPlaces() const { return m_decimalPlaces; }
  void SetScaling(double multiplier, double offset, int decimalPlaces);
  int GetFormat() const { return m_format; }
  void SetFormat(int format) { m_format = format; }

  // Raw data.
  bool AllocateData(int size);
  bool GetData(const std::uint8_t*& data, int& size) const;
  bool CopyDataOut(std::uint8_t* buffer, int size) const;
  bool SetData(int size, const std::uint8_t* bytes);
  bool CopyDataTo(CParameterValue& other) const;
  bool ParseTextInto(CParameterValue& other) const;
  bool HasEqualData(const CParameterValue& other) const;
  bool EqualsData(const std::uint8_t* bytes, int size) const;
  bool LocateData(const std::u16string& member, std::uint8_t*& data, int& bitOffset, int& bitCount);
  const CParameterDataType* GetMemberDataType(const std::u16string& member) const;

  // Numbers.
  bool GetDouble(double& out) const { return GetScaledDouble(1.0, 0.0, out); }
  bool GetInt64(std::int64_t& out) const { return GetScaledInt64(1.0, 0.0, out); }
  bool GetUInt64(std::uint64_t& out) const { return GetScaledUInt64(1.0, 0.0, out); }
  bool GetScaledDouble(double m, double o, double& out) const;
  bool GetScaledInt64(double m, double o, std::int64_t& out) const;
  bool GetScaledUInt64(double m, double o, std::uint64_t& out) const;
  bool SetScaledDouble(double m, double o, double x);
  bool SetScaledInt64(double m, double o, std::int64_t x);
  bool SetScaledUInt64(double m, double o, std::uint64_t x);
  bool GetMemberDouble(const std::u16string& member, double& out) const;
  bool GetMemberInt64(const std::u16string& member, std::int64_t& out) const;
  bool GetMemberUInt64(const std::u16string& member, std::uint64_t& out) const;
  bool SetMemberDouble(const std::u16string& member, double x);
  bool SetMemberInt64(const std::u16string& member, std::int64_t x);
  bool SetMemberUInt64(const std::u16string& member, std::uint64_t x);

  bool SelectReferencedUnit();
  // For a structure value: removes the callback from every member variable of the value's type.
  bool UnregisterMemberCallback(CParameterEntryCallback* callback);

  // Text forms.
  bool SetDisplayFormat(const std::u16string& text);
  bool FormatText(int format, int decimals, std::u16string& text, double m, double o) const;
  bool FormatOwnText(int format, std::u16string& text) const;
  bool FormatMemberText(const std::u16string& member, std::u16string& text, int format) const;
  int ResolveMemberFormat(int format, const std::u16string& member) const;
  bool ParseText(double m, double o, const std::u16string& text, int format);
  bool ParseMemberText(const std::u16string& member, const std::u16string& text, int format);

  // Value lists: append this value unless an equal element is present.
  bool AddTextToList(std::vector<std::u16string>& list, int decimals, int format, double m, double o) const;
  bool AddDoubleToList(double m, double o, std::vector<double>& list) const;
  bool AddInt64ToList(double m, double o, std::vector<std::int64_t>& list) const;
  bool AddUInt64ToList(double m, double o, std::vector<std::uint64_t>& list) const;

 private:
  friend class CParameterValueAccess;
  bool TakeDataType(CDataTypeHandle type);
  // The encoding and the enumeration entry named, which few values have: held apart, only when one is set.
  struct RareTexts {
    std::u16string encoding;
    std::u16string enumEntryReference;
  };
  static const std::u16string& NoText();
  void SetRareTexts(const std::u16string& encoding, const std::u16string& enumEntryReference);

  CDataTypeHandle m_type;
  korvel::parameters::detail::ValueBytes m_data;
  // Held in place: nearly every value has one (empty for a plain value).
  std::optional<CParameterReference> m_reference;
  double m_multiplier = 1.0;
  double m_offset = 0.0;
  int m_decimalPlaces = 0;
  std::u16string m_valueText;
  std::unique_ptr<RareTexts> m_rare;
  int m_format = 0;
};

// Sets the target's format while it is still 0: 7 for the encoding "base64", else by the type's code.
void DecideFormat(CParameterValue& target, const std::u16string& encoding, const CParameterDataType* type);
// The description's text into the target's data: format 7 for the encoding "base64", else 0.
bool ParseStoredText(CParameterValue& target, const std::u16string& valueText, const std::u16string& encoding);
// The number of the enumeration entry `entryId` of the target's enumeration type into the target.
bool ApplyEnumEntryReference(CParameterValue& target, const std::u16string& entryId);
bool EncodeBase64Text(const std::uint8_t* bytes, int count, std::u16string& text);
bool DecodeBase64Value(const std::u16string& text, std::uint8_t* out, int count);
// The larger number of characters after the first "." of either text (trimmed).
int DecimalPlacesOfTexts(const std::u16string& a, const std::u16string& b);
