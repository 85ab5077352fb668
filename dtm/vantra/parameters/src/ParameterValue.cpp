/*
 * Keeps one parameter value as raw bytes, together with the type that says how to read them, a
 * scaling, a display form and the texts it was described with. Texts and references can be stored
 * before a type is known. Setting the type then decides the display form, allocates zeroed bytes
 * and turns the stored enumeration entry or text into data. Number access first locates the bit
 * run of the whole value or of one structure member, then reads or writes it under a scaling.
 * While the value refers to another one, its data and number getters and setters hand the call to
 * the reference instead of using its own bytes.
 */
#include "dtm/vantra/parameters/ParameterValue.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#include "ModelUtil.h"
#include "ValueCore.h"
#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "platform/archive/archive.h"

using namespace korvel::parameters;
using namespace korvel::parameters::detail;

namespace {

// The C library's reading of a number text: white space, then the leading number; 0.0 without one.
double LeadingNumber(const std::u16string& text) {
  // The scaling texts of nearly every value are "1" and "0".
  if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') return text[0] - u'0';
  // Narrowing turns each non-ASCII character into '?', which no number contains, so the number
  // ends there.
  std::string narrow;
  for (const char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  std::size_t at = narrow.find_first_not_of(" \t\r\n\v\f");
  if (at == std::string::npos) return 0.0;
  // std::from_chars accepts a leading '-' but not '+', so the plus sign is stepped over here: "
  // +2.5 mm" reads as 2.5.
  if (narrow[at] == '+') ++at;
  double value = 0.0;
  const auto result = std::from_chars(narrow.data() + at, narrow.data() + narrow.size(), value);
  // Trailing text after the number is ignored. A failed conversion, such as "abc" or an exponent
  // beyond a double's range, gives 0.0.
  return result.ec == std::errc() ? value : 0.0;
}

}  // namespace

// ---- raw image ----------------------------------------------------------------------------------

namespace korvel::parameters::detail {

// m_size alone tells which storage is in use: above kInPlace the bytes are an owned heap block,
// otherwise they lie in m_inPlace. Every change of storage must therefore free through here before
// m_size takes its new value.
void ValueBytes::clear() {
  if (m_size > kInPlace) delete[] m_heap;
  m_size = 0;
}

// Replaces the content with a copy of `bytes`, which may point into this object's own storage.
// Both branches copy the source before clear() can free it.
void ValueBytes::Assign(const std::uint8_t* bytes, std::size_t count) {
  if (bytes == data() && count == m_size) return;
  if (count > kInPlace) {
    // Allocating before clear() also means that a failed allocation leaves the old content
    // untouched.
    auto* heap = new std::uint8_t[count];
    std::memcpy(heap, bytes, count);
    clear();
    m_heap = heap;
  } else {
    // The detour over the stack is needed when the source lies in the heap block that clear()
    // frees, as when a large value is cut down to a few of its own bytes.
    std::uint8_t copy[kInPlace];
    if (count > 0) std::memcpy(copy, bytes, count);
    clear();
    if (count > 0) std::memcpy(m_inPlace, copy, count);
  }
  m_size = count;
}

// The old content is dropped first, so a failed allocation leaves an empty object rather than a
// size without storage. A count of 0 ends as empty with nothing allocated.
void ValueBytes::assign(std::size_t count, std::uint8_t fill) {
  clear();
  if (count > kInPlace) m_heap = new std::uint8_t[count];
  m_size = count;
  if (count > 0) std::memset(data(), fill, count);
}

// Keeps the leading bytes and fills only what is new: growing from 2 to 4 bytes with fill 0 keeps
// two and adds two zeros, shrinking from 4 to 2 drops the last two.
void ValueBytes::resize(std::size_t count, std::uint8_t fill) {
  if (count == m_size) return;
  std::uint8_t* heap = count > kInPlace ? new std::uint8_t[count] : nullptr;
  std::uint8_t in[kInPlace];
  // The result is built apart from the current storage, in a new block or on the stack, because
  // the old bytes must stay readable until they are copied and clear() may free them.
  std::uint8_t* target = heap != nullptr ? heap : in;
  const std::size_t kept = std::min(count, m_size);
  if (kept > 0) std::memcpy(target, data(), kept);
  if (count > kept) std::memset(target + kept, fill, count - kept);
  clear();
  if (heap != nullptr) {
    m_heap = heap;
  } else if (count > 0) {
    std::memcpy(m_inPlace, in, count);
  }
  m_size = count;
}

}  // namespace korvel::parameters::detail

// ---- value --------------------------------------------------------------------------------------

CParameterValue::CParameterValue() = default;

// The type and the rare texts are duplicated into objects of the copy's own, so changing them in
// one value does not reach the other.
CParameterValue::CParameterValue(const CParameterValue& other)
    : m_type(CopyDataType(other.m_type.get())),
      m_data(other.m_data),
      m_reference(other.m_reference),
      m_multiplier(other.m_multiplier),
      m_offset(other.m_offset),
      m_decimalPlaces(other.m_decimalPlaces),
      m_valueText(other.m_valueText),
      m_rare(other.m_rare ? std::make_unique<RareTexts>(*other.m_rare) : nullptr),
      m_format(other.m_format) {}

CParameterValue& CParameterValue::operator=(const CParameterValue& other) {
  if (this == &other) return *this;
  // A copy has a type of its own, which can be changed without touching the original's.
  m_type = CopyDataType(other.m_type.get());
  m_data = other.m_data;
  m_reference = other.m_reference;
  m_multiplier = other.m_multiplier;
  m_offset = other.m_offset;
  m_decimalPlaces = other.m_decimalPlaces;
  m_valueText = other.m_valueText;
  // An absent m_rare stays absent; a present one is cloned, since a unique_ptr has a single owner.
  m_rare = other.m_rare ? std::make_unique<RareTexts>(*other.m_rare) : nullptr;
  m_format = other.m_format;
  return *this;
}

CParameterValue::CParameterValue(CParameterValue&& other) noexcept
    : m_type(std::move(other.m_type)),
      m_data(std::move(other.m_data)),
      m_reference(std::move(other.m_reference)),
      m_multiplier(other.m_multiplier),
      m_offset(other.m_offset),
      m_decimalPlaces(other.m_decimalPlaces),
      m_valueText(std::move(other.m_valueText)),
      m_rare(std::move(other.m_rare)),
      m_format(other.m_format) {
  // Moving leaves the scaling, decimal places and format of the source as they were. Clear resets
  // these too, so the source ends as an empty value and not as a half-emptied one.
  other.Clear();
}

CParameterValue& CParameterValue::operator=(CParameterValue&& other) noexcept {
  // Without this test a self-move would end in Clear and lose the whole value.
  if (this == &other) return *this;
  m_type = std::move(other.m_type);
  m_data = std::move(other.m_data);
  m_reference = std::move(other.m_reference);
  m_multiplier = other.m_multiplier;
  m_offset = other.m_offset;
  m_decimalPlaces = other.m_decimalPlaces;
  m_valueText = std::move(other.m_valueText);
  m_rare = std::move(other.m_rare);
  m_format = other.m_format;
  other.Clear();
  return *this;
}

CParameterValue::~CParameterValue() = default;

// Brings the value to the empty state: no type, reference or data, and a scaling of 1 and 0 that
// leaves numbers unchanged. Format 0 means "not decided yet", which lets DecideFormat or
// SetDisplayFormat choose one later.
bool CParameterValue::Clear() {
  m_type.reset();
  m_reference.reset();
  m_data.clear();
  m_multiplier = 1.0;
  m_offset = 0.0;
  m_decimalPlaces = 0;
  m_valueText.clear();
  m_rare.reset();
  m_format = 0;
  return true;
}

// Stores or loads the value, depending on the archive's direction. The archive has no field names,
// so both halves must handle the same fields in the same order: type, bytes, reference, scaling,
// decimal places, the three texts and the format. A change to one half needs the same change in
// the other.
void CParameterValue::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // An optional part is preceded by 1 or 0, so that the reader knows whether to expect it.
    WriteInt32(ar, m_type ? 1 : 0);
    if (m_type) {
      // The type code goes ahead of the type's own record because the reader needs it to choose
      // which kind of type to create.
      WriteInt32(ar, m_type->GetTypeCode());
      m_type->Serialize(ar);
    }
    WriteInt32(ar, static_cast<std::int32_t>(m_data.size()));
    if (!m_data.empty()) ar.Write(m_data.data(), static_cast<UINT>(m_data.size()));
    WriteInt32(ar, m_reference ? 1 : 0);
    if (m_reference) m_reference->Serialize(ar);
    ar << m_multiplier << m_offset;
    WriteInt32(ar, m_decimalPlaces);
    ar.WriteWideString(m_valueText);
    // Both rare texts are written even when m_rare is absent, since the reader expects two strings
    // here.
    ar.WriteWideString(GetEncoding());
    ar.WriteWideString(GetEnumEntryReference());
    WriteInt32(ar, m_format);
    return;
  }
  Clear();
  // The guard lives until the end of the load and so covers the nested reads of the type and the
  // reference.
  const NestingGuard nesting;
  if (ReadInt32(ar) != 0) {
    const std::int32_t code = ReadInt32(ar);
    m_type = korvel::parameters::detail::ReadDataType(ar, code);
  }
  const std::int32_t size = ReadCount(ar, 1);
  // The size comes from the archive, so it is held against the limit, and then against what the
  // archive can still deliver, before any memory is allocated for it.
  if (size > kMaxOctetStringBytes) throw CArchiveException(CArchiveException::genericException);
  // Read straight into the value's own bytes (in place for every number).
  ar.EnsureAvailable(static_cast<ULONGLONG>(size));
  m_data.assign(static_cast<std::size_t>(size), 0);
  if (size > 0 && ar.Read(m_data.data(), static_cast<UINT>(size)) != static_cast<UINT>(size))
    throw CArchiveException(CArchiveException::endOfFile);
  if (m_type) {
    // Data smaller than the type declares would let later reads and writes run past it: such a record
    // keeps its bytes, zero-extended to what the type needs.
    // Beyond kMaxValueBytes the record must carry its bytes: a few bytes of archive never allocate a large
    // declared size.
    const int needed = std::max(m_type->GetStorageSize(kUnitBytes), BitsToBytes(m_type->GetSize(kUnitBits)));
    // `needed` is the larger of the storage size and the declared bits in bytes. A type that needs
    // 4 bytes with a record of 2 keeps those 2 and gains 2 zero bytes; longer data is left at its
    // length.
    if (needed > 0 && m_data.size() < static_cast<std::size_t>(needed)) {
      if (needed > kMaxValueBytes) throw CArchiveException(CArchiveException::genericException);
      m_data.resize(static_cast<std::size_t>(needed), 0);
    }
  }
  if (ReadInt32(ar) != 0) {
    m_reference.emplace();
    m_reference->Serialize(ar);
  }
  ar >> m_multiplier >> m_offset;
  m_decimalPlaces = ReadInt32(ar);
  ar.ReadWideString(m_valueText);
  // The two texts are read into locals because SetRareTexts takes them together and allocates
  // m_rare only if one of them has content.
  std::u16string encoding;
  ar.ReadWideString(encoding);
  std::u16string enumEntryReference;
  ar.ReadWideString(enumEntryReference);
  SetRareTexts(encoding, enumEntryReference);
  m_format = ReadInt32(ar);
}

// Takes a private copy of the type, so the caller keeps ownership of the one passed in. Null is
// refused and leaves the value as it was.
bool CParameterValue::SetDataType(const CParameterDataType* type) {
  if (type == nullptr) return false;
  return TakeDataType(CopyDataType(type));
}

// The handle variant goes through ShareDataType, which may spare a copy; record types are still
// not shared.
bool CParameterValue::SetDataType(const CDataTypeHandle& type) {
  if (type == nullptr) return false;
  return TakeDataType(ShareDataType(type));
}

// Makes the stored description into data. The order matters: the format must be decided and the
// bytes allocated before a text can be parsed into them. A stored enumeration entry takes
// precedence over the value text. On a false result the new type stays set, and the earlier data
// is gone in any case.
bool CParameterValue::TakeDataType(CDataTypeHandle type) {
  m_type = std::move(type);
  if (m_format == 0) DecideFormat(*this, GetEncoding(), m_type.get());
  if (!AllocateData(m_type->GetStorageSize(kUnitBytes))) return false;
  if (!GetEnumEntryReference().empty()) return ApplyEnumEntryReference(*this, GetEnumEntryReference());
  return ParseStoredText(*this, m_valueText, GetEncoding());
}

// Only stores the texts; they become data when a type is set. The reference is replaced by an
// empty one, which IsReferring treats as a plain value, and the scaling returns to 1 and 0. A
// stored enumeration entry, the type and the format are kept.
bool CParameterValue::SetPlainText(const std::u16string& valueText, const std::u16string& encoding) {
  m_reference.emplace();
  m_multiplier = 1.0;
  m_offset = 0.0;
  m_decimalPlaces = 0;
  m_valueText = valueText;
  SetRareTexts(encoding, GetEnumEntryReference());
  return true;
}

// Stores the target, the scaling and the texts without touching type or data. Scaling texts "0.25"
// and "10" give multiplier 0.25, offset 10 and two decimal places.
bool CParameterValue::AssignReference(const CParameterReference& reference, const std::u16string& valueText,
                                      const std::u16string& encoding, const std::u16string& multiplierText,
                                      const std::u16string& offsetText) {
  if (reference.GetUniqueId().empty() && reference.GetMemberId().empty() && reference.GetMemberVariable() == nullptr) {
    // A plain value's empty reference: as a copy of it would be, without copying anything.
    if (m_reference) {
      m_reference->Reset();
    } else {
      m_reference.emplace();
    }
  } else {
    m_reference = reference;
  }
  m_multiplier = LeadingNumber(multiplierText);
  m_offset = LeadingNumber(offsetText);
  m_decimalPlaces = DecimalPlacesOfTexts(multiplierText, offsetText);
  m_valueText = valueText;
  SetRareTexts(encoding, GetEnumEntryReference());
  // The text form follows from how the description was written and replaces an earlier one. The
  // encoding counts first, then a lower-case "0x" prefix: "0x1F" gives hexadecimal, "31" decimal.
  if (encoding == u"base64") {
    m_format = kFormatBase64;
  } else if (valueText.starts_with(u"0x")) {
    m_format = kFormatHex;
  } else {
    m_format = kFormatDecimal;
  }
  return true;
}

// Records the entry by its id only. The number behind it is looked up in the enumeration once a
// type is set, or when ParseTextInto applies it to another value. The encoding is passed back in
// so that SetRareTexts keeps it.
bool CParameterValue::SetEnumEntryReference(const std::u16string& entryId) {
  m_reference.emplace();
  m_multiplier = 1.0;
  m_offset = 0.0;
  m_decimalPlaces = 0;
  SetRareTexts(GetEncoding(), entryId);
  return true;
}

// A static empty string can be returned by reference without depending on the lifetime of a value.
const std::u16string& CParameterValue::NoText() {
  static const std::u16string kNone;
  return kNone;
}

// Both texts are rare, so they live in a separate object that exists only while at least one is
// non-empty. Setting both to empty frees it, which ends any reference a caller still holds to
// either text.
void CParameterValue::SetRareTexts(const std::u16string& encoding, const std::u16string& enumEntryReference) {
  if (encoding.empty() && enumEntryReference.empty()) {
    m_rare.reset();
    return;
  }
  if (!m_rare) m_rare = std::make_unique<RareTexts>();
  // Either text may be the held one itself: each is assigned before anything is freed.
  if (&encoding != &m_rare->encoding) m_rare->encoding = encoding;
  if (&enumEntryReference != &m_rare->enumEntryReference) m_rare->enumEntryReference = enumEntryReference;
}

// The presence of m_reference is not enough: SetPlainText and SetEnumEntryReference leave an empty
// one behind. Only a non-empty unique id makes the value refer to another.
bool CParameterValue::IsReferring() const { return m_reference && !m_reference->GetUniqueId().empty(); }

void CParameterValue::SetScaling(double multiplier, double offset, int decimalPlaces) {
  m_multiplier = multiplier;
  m_offset = offset;
  m_decimalPlaces = decimalPlaces;
}

// Old bytes are dropped before the size is checked, so a refused size, zero, negative or above
// kMaxOctetStringBytes, leaves the value without data. New bytes start as zeros.
bool CParameterValue::AllocateData(int size) {
  m_data.clear();
  if (size <= 0 || size > kMaxOctetStringBytes) return false;
  m_data.assign(static_cast<std::size_t>(size), 0);
  return true;
}

// Hands out a pointer to the bytes instead of a copy. For a value with its own data it stays valid
// only until that data is reallocated, for example by setting a type. Without data the result is
// false and the outputs are unchanged.
bool CParameterValue::GetData(const std::uint8_t*& data, int& size) const {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->GetValueData(data, size); });
  if (m_data.empty()) return false;
  data = m_data.data();
  size = static_cast<int>(m_data.size());
  return true;
}

// The buffer size must match the data size exactly; neither a partial copy nor padding is made.
bool CParameterValue::CopyDataOut(std::uint8_t* buffer, int size) const {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->GetRawValue(buffer, size); });
  if (buffer == nullptr || size == 0 || m_data.empty() || static_cast<std::size_t>(size) != m_data.size()) return false;
  std::memcpy(buffer, m_data.data(), m_data.size());
  return true;
}

// Overwrites the bytes but never resizes them, so the data keeps the size allocated for its type.
// A count that differs from the present size is refused.
bool CParameterValue::SetData(int size, const std::uint8_t* bytes) {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->SetValueFromData(size, bytes); });
  if (bytes == nullptr || m_data.empty() || size < 0 || static_cast<std::size_t>(size) != m_data.size()) return false;
  // memmove allows overlapping ranges, which occur when CopyDataTo is called with the value itself
  // as target.
  std::memmove(m_data.data(), bytes, m_data.size());
  return true;
}

// Either side may be a referring value: GetData resolves the source and SetData the target. The
// sizes must agree, but the types are not compared.
bool CParameterValue::CopyDataTo(CParameterValue& other) const {
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!GetData(data, size)) return false;
  return other.SetData(size, data);
}

// Applies this value's stored text or enumeration entry to `other`, read by the other's type. It
// takes the same steps as TakeDataType, so the other's bytes are zeroed first and stay so if the
// text cannot be parsed. The other's own stored texts are not changed.
bool CParameterValue::ParseTextInto(CParameterValue& other) const {
  if (!other.m_type) return false;
  if (other.m_format == 0) DecideFormat(other, GetEncoding(), other.m_type.get());
  if (!other.AllocateData(other.m_type->GetStorageSize(kUnitBytes))) return false;
  if (!GetEnumEntryReference().empty()) return ApplyEnumEntryReference(other, GetEnumEntryReference());
  return ParseStoredText(other, m_valueText, GetEncoding());
}

bool CParameterValue::HasEqualData(const CParameterValue& other) const {
  const std::uint8_t* data = nullptr;
  int size = 0;
  // A side without data counts as zero bytes, so two values without data are equal.
  if (!other.GetData(data, size)) size = 0;
  return EqualsData(data, size);
}

// Compares raw bytes, without regard to type or scaling: a 2-byte 1 and a 4-byte 1 differ, and so
// do the floating numbers 0.0 and -0.0.
bool CParameterValue::EqualsData(const std::uint8_t* bytes, int size) const {
  const std::uint8_t* data = nullptr;
  int ownSize = 0;
  if (!GetData(data, ownSize)) ownSize = 0;
  if (ownSize != size) return false;
  return size == 0 || std::memcmp(data, bytes, static_cast<std::size_t>(size)) == 0;
}

// Gives a pointer into this value's own bytes even when it refers to another. The bit offset is
// split for the caller: bit 19 becomes byte 2 (19 >> 3) and bit 3 within it (19 & 7).
bool CParameterValue::LocateData(const std::u16string& member, std::uint8_t*& data, int& bitOffset, int& bitCount) {
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!CParameterValueAccess::Locate(*this, member, run, type)) return false;
  data = run.data + (run.bitOffset >> 3);
  bitOffset = static_cast<int>(run.bitOffset & 7);
  bitCount = static_cast<int>(run.bitCount);
  return true;
}

// An empty name stands for the whole value. The result is null when the value has no type, is not
// a structure or has no such member.
const CParameterDataType* CParameterValue::GetMemberDataType(const std::u16string& member) const {
  if (member.empty()) return m_type.get();
  const auto* structType = dynamic_cast<const CParameterStructDataType*>(m_type.get());
  if (structType == nullptr) return nullptr;
  const CParameterStructVariable* variable = structType->FindVariable(member);
  return variable == nullptr ? nullptr : variable->GetDataType();
}

// ---- numbers ------------------------------------------------------------------------------------

bool CParameterValueAccess::Locate(const CParameterValue& value, const std::u16string& member, BitRun& run,
                                   const CParameterDataType*& type) {
  // Finds the bits of the whole value, or of one member when a name is given, and the type that
  // describes them. A missing type or missing data fails here, so callers need no test of their
  // own.
  if (!value.m_type || value.m_data.empty()) return false;
  // One BitRun serves reading and writing, hence the const_cast; Read takes the value as const and
  // Write as non-const.
  run.data = const_cast<std::uint8_t*>(value.m_data.data());
  run.dataBits = 8 * static_cast<std::int64_t>(value.m_data.size());
  if (member.empty()) {
    type = value.m_type.get();
    run.bitOffset = 0;
    run.bitCount = type->GetSize(kUnitBits);
  } else {
    const auto* structType = dynamic_cast<const CParameterStructDataType*>(value.m_type.get());
    if (structType == nullptr) return false;
    int byteOffset = 0;
    int bitOffset = 0;
    int bitSize = 0;
    if (!structType->GetMemberPosition(member, byteOffset, bitOffset, bitSize)) return false;
    type = value.GetMemberDataType(member);
    if (type == nullptr) return false;
    // The sum is formed in 64 bits, so a large byte offset cannot overflow an int. Byte 4 with bit
    // 3 gives bit 35.
    run.bitOffset = 8 * static_cast<std::int64_t>(byteOffset) + bitOffset;
    run.bitCount = bitSize;
  }
  // A run must lie wholly inside the data. With 4 bytes, a 16-bit member at bit 24 would end at
  // 40, beyond 32, and is refused.
  return run.bitCount >= 0 && run.bitOffset + run.bitCount <= run.dataBits;
}

bool CParameterValueAccess::Read(const CParameterValue& value, const std::u16string& member, bool scaled, double m,
                                 double o, ReadResult& result) {
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!Locate(value, member, run, type)) return false;
  // Unscaled access uses 1 and 0 and ignores the value's own multiplier and offset as well as `m`
  // and `o`. Scaled access merges both pairs into one, so the number is converted in a single
  // step.
  const Scaling scaling = scaled ? Combine(value.m_multiplier, value.m_offset, m, o) : Scaling{1, 0};
  return ReadNumber(run, ClassifyNumber(type), scaling.m, scaling.o, result);
}

bool CParameterValueAccess::Write(CParameterValue& value, const std::u16string& member, bool scaled, double m, double o,
                                  const WriteInput& input) {
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!Locate(value, member, run, type)) return false;
  const Scaling scaling = scaled ? Combine(value.m_multiplier, value.m_offset, m, o) : Scaling{1, 0};
  return WriteNumber(run, ClassifyNumber(type), scaling.m, scaling.o, input);
}

namespace {
bool ToDouble(const ReadResult& result, double& out) {
  // An image result carries the bits of a double rather than a number: 0x3FF0000000000000 stands
  // for 1.0 and must not be converted as an integer.
  out = result.isImage ? std::bit_cast<double>(result.image) : static_cast<double>(result.scaled);
  return true;
}
bool ToInt64(const ReadResult& result, std::int64_t& out) {
  if (result.isImage) {
    // An image passes through with its bits unchanged; only a true number is rounded, and that can
    // fail.
    out = static_cast<std::int64_t>(result.image);
    return true;
  }
  return RoundSigned(result.scaled, out);
}
bool ToUInt64(const ReadResult& result, std::uint64_t& out) {
  if (result.isImage) {
    out = result.image;
    return true;
  }
  return RoundUnsigned(result.scaled, out);
}
// Each helper supplies the number and a 64-bit image of it. For a double the image is its bit
// pattern, for an integer the integer itself, with -1 as 64 one bits.
WriteInput FromDouble(double x) { return WriteInput{x, std::bit_cast<std::uint64_t>(x)}; }
WriteInput FromInt64(std::int64_t x) { return WriteInput{static_cast<long double>(x), static_cast<std::uint64_t>(x)}; }
WriteInput FromUInt64(std::uint64_t x) { return WriteInput{static_cast<long double>(x), x}; }
}  // namespace

bool CParameterValue::GetScaledDouble(double m, double o, double& out) const {
  if (IsReferring()) {
    return ThroughReference(this, [&] { return m_reference->GetValueDouble(m_multiplier, m_offset, out); });
  }
  ReadResult result;
  // The conversion runs only after a successful read, so a value that cannot be read leaves `out`
  // as it was.
  return CParameterValueAccess::Read(*this, {}, true, m, o, result) && ToDouble(result, out);
}

bool CParameterValue::GetScaledInt64(double m, double o, std::int64_t& out) const {
  if (IsReferring()) {
    return ThroughReference(this, [&] { return m_reference->GetValueInt64Scaled(out, m_multiplier, m_offset); });
  }
  ReadResult result;
  return CParameterValueAccess::Read(*this, {}, true, m, o, result) && ToInt64(result, out);
}

bool CParameterValue::GetScaledUInt64(double m, double o, std::uint64_t& out) const {
  if (IsReferring()) {
    return ThroughReference(this, [&] { return m_reference->GetValueUInt64Scaled(out, m_multiplier, m_offset); });
  }
  ReadResult result;
  return CParameterValueAccess::Read(*this, {}, true, m, o, result) && ToUInt64(result, out);
}

bool CParameterValue::SetScaledDouble(double m, double o, double x) {
  if (IsReferring()) {
    // A referring value adds its own scaling to the caller's before it passes the number on,
    // because the reference does not know the scaling of the value that holds it.
    const Scaling s = Combine(m_multiplier, m_offset, m, o);
    return ThroughReference(
        this, [&] { return m_reference->SetValueDoubleScaled(static_cast<double>(s.m), static_cast<double>(s.o), x); });
  }
  return CParameterValueAccess::Write(*this, {}, true, m, o, FromDouble(x));
}

bool CParameterValue::SetScaledInt64(double m, double o, std::int64_t x) {
  if (IsReferring()) {
    const Scaling s = Combine(m_multiplier, m_offset, m, o);
    return ThroughReference(
        this, [&] { return m_reference->SetValueInt64Scaled(x, static_cast<double>(s.m), static_cast<double>(s.o)); });
  }
  return CParameterValueAccess::Write(*this, {}, true, m, o, FromInt64(x));
}

bool CParameterValue::SetScaledUInt64(double m, double o, std::uint64_t x) {
  if (IsReferring()) {
    const Scaling s = Combine(m_multiplier, m_offset, m, o);
    return ThroughReference(
        this, [&] { return m_reference->SetValueUInt64Scaled(x, static_cast<double>(s.m), static_cast<double>(s.o)); });
  }
  return CParameterValueAccess::Write(*this, {}, true, m, o, FromUInt64(x));
}

// Member access is unscaled: the multiplier and offset of the value belong to the whole and are
// not applied here. An empty member name selects the whole value, again without scaling.
bool CParameterValue::GetMemberDouble(const std::u16string& member, double& out) const {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->GetMemberValueDouble(member, out); });
  ReadResult result;
  return CParameterValueAccess::Read(*this, member, false, 1.0, 0.0, result) && ToDouble(result, out);
}

bool CParameterValue::GetMemberInt64(const std::u16string& member, std::int64_t& out) const {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->GetMemberValue(member, out); });
  ReadResult result;
  return CParameterValueAccess::Read(*this, member, false, 1.0, 0.0, result) && ToInt64(result, out);
}

bool CParameterValue::GetMemberUInt64(const std::u16string& member, std::uint64_t& out) const {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->GetMemberValueUInt64(member, out); });
  ReadResult result;
  return CParameterValueAccess::Read(*this, member, false, 1.0, 0.0, result) && ToUInt64(result, out);
}

bool CParameterValue::SetMemberDouble(const std::u16string& member, double x) {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->SetMemberValueDouble(member, x); });
  return CParameterValueAccess::Write(*this, member, false, 1.0, 0.0, FromDouble(x));
}

bool CParameterValue::SetMemberInt64(const std::u16string& member, std::int64_t x) {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->SetMemberValue(member, x); });
  return CParameterValueAccess::Write(*this, member, false, 1.0, 0.0, FromInt64(x));
}

bool CParameterValue::SetMemberUInt64(const std::u16string& member, std::uint64_t x) {
  if (IsReferring()) return ThroughReference(this, [&] { return m_reference->SetMemberValueUInt64(member, x); });
  return CParameterValueAccess::Write(*this, member, false, 1.0, 0.0, FromUInt64(x));
}

// False for a value that refers to nothing, since there is no unit to select.
bool CParameterValue::SelectReferencedUnit() {
  if (!IsReferring()) return false;
  return ThroughReference(this, [&] { return m_reference->SelectUnit(); });
}

int DecimalPlacesOfTexts(const std::u16string& a, const std::u16string& b) {
  const auto places = [](const std::u16string& text) {
    // Nearly every scaling text is a number without a point.
    if (text.find(u'.') == std::u16string::npos) return 0;
    // Surrounding white space must not count as decimals. All characters after the point count,
    // trailing zeros included: " 0.250 " gives 3 and "1." gives 0.
    const std::size_t first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string::npos) return 0;
    const std::size_t last = text.find_last_not_of(u" \t\r\n");
    const std::u16string_view trimmed = std::u16string_view(text).substr(first, last - first + 1);
    const std::size_t dot = trimmed.find(u'.');
    return dot == std::u16string::npos ? 0 : static_cast<int>(trimmed.size() - dot - 1);
  };
  // The text with more places decides, so that neither the multiplier nor the offset loses digits:
  // "0.25" and "1.5" give 2.
  return std::max(places(a), places(b));
}

// Removes the callback from every member of a structure and is false for other types. True does
// not tell whether the callback had been registered.
bool CParameterValue::UnregisterMemberCallback(CParameterEntryCallback* callback) {
  // A record type is never shared (ShareDataType), so its members are this value's own.
  auto* structure = dynamic_cast<CParameterStructDataType*>(m_type.get());
  if (structure == nullptr) return false;
  for (const auto& variable : structure->GetVariables()) variable->RemoveCallback(callback);
  return true;
}
