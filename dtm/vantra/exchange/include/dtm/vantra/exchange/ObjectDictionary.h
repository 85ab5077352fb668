#pragma once
// The object dictionary that every CANopen-style parameter file, the controller's object dictionary and
// every conversion between them meet in: entries addressed by a 16-bit index and an 8-bit subindex with
// their data type, access type, limits, default value, PDO flag, object flags, unit and the current value
// as raw little-endian bytes. Structured entries hold the sub-entries of a record or array object. A
// dictionary owns its entries; entries it receives are clones that point at its visibility filter.
//
// None of these classes locks: a dictionary is used by one thread at a time.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "common/StdString.h"
#include "common/XmlParser.h"

namespace korvel::exchange {

// CANopen data type codes (CiA 301): every basic type from BOOLEAN (0x01) to UNSIGNED64 (0x1B).
enum ObjectDataType : std::int32_t {
  kTypeUnknown = 0,
  kTypeBoolean = 1,
  kTypeInt8 = 2,
  kTypeInt16 = 3,
  kTypeInt32 = 4,
  kTypeUInt8 = 5,
  kTypeUInt16 = 6,
  kTypeUInt32 = 7,
  kTypeFloat = 8,
  kTypeString = 9,
  kTypeOctetString = 10,
  kTypeUnicodeString = 11,
  kTypeTimeOfDay = 12,
  kTypeTimeDifference = 13,
  kTypeDomain = 15,
  kTypeInt24 = 16,
  kTypeDouble = 17,
  kTypeInt40 = 18,
  kTypeInt48 = 19,
  kTypeInt56 = 20,
  kTypeInt64 = 21,
  kTypeUInt24 = 22,
  kTypeUInt40 = 24,
  kTypeUInt48 = 25,
  kTypeUInt56 = 26,
  kTypeUInt64 = 27,
};

// Access type codes.
enum ObjectAccessType : std::int32_t {
  kAccessRW = 0,
  kAccessRWR = 1,
  kAccessRWW = 2,
  kAccessWO = 3,
  kAccessRO = 4,
  kAccessConst = 5,
};

// Number formats of value texts.
inline constexpr std::int32_t kNumberFormatDecimal = 1;
inline constexpr std::int32_t kNumberFormatHex = 2;

// Object flag bits.
inline constexpr std::uint32_t kObjFlagRefuseWriteOnDownload = 0x1;
inline constexpr std::uint32_t kObjFlagRefuseReadOnScan = 0x2;

// One row of the data type table: the name written, the type size, the bytes a value set from text
// holds, and whether the type's value texts are numbers.
struct ObjectDataTypeInfo {
  std::int32_t code;
  const char16_t* name;
  std::uint32_t typeSize;
  std::uint32_t storedSize;
};
// The row of `code`; null for a code the model does not list.
const ObjectDataTypeInfo* FindObjectDataType(std::int32_t code);
// The name CiA 301 gives a data type code the model does not hold, for a user's message: the complex
// types by name ("PDO_MAPPING"), the others by their range ("manufacturer-specific", "reserved").
CStdStr<WCHAR> ForeignDataTypeName(std::int32_t code);

// Windows-1252 bytes of a text; false when a character has no byte (the five undefined bytes are held
// as U+0081, U+008D, U+008F, U+0090 and U+009D, so every byte survives a round trip).
bool TextToAnsiBytes(const CStdStr<WCHAR>& text, std::string& bytes);
CStdStr<WCHAR> AnsiBytesToText(const std::uint8_t* bytes, std::size_t count);

// A float as text: "%.3f" when that reads back to the same 32-bit value, else the shortest decimal
// text that does.
CStdStr<WCHAR> FloatValueText(float value);

}  // namespace korvel::exchange

class CObjectFilter;
class CObjectEntryWalker;

class CObjectEntryBase {
 public:
  CObjectEntryBase();
  virtual ~CObjectEntryBase();
  CObjectEntryBase(const CObjectEntryBase&) = delete;
  CObjectEntryBase& operator=(const CObjectEntryBase&) = delete;

  virtual void SetClassName() = 0;
  virtual bool HasUserLevel(const CStdStr<WCHAR>& level) const;
  virtual bool SetOwner(CObjectFilter* owner);
  virtual bool GetIndexText(CStdStr<WCHAR>& text) const;
  virtual std::uint16_t GetIndex() const { return m_index; }
  // The entry of that index and subindex: a plain entry itself, a structured one searches its members.
  virtual class CObjectEntry* FindEntry(std::uint16_t index, std::uint8_t subIndex);
  virtual int GetEntryCount() const { return 0; }
  virtual bool IsVisible() const;
  // A copy of the entry with the same owner; null for the base.
  virtual CObjectEntryBase* Clone() const { return nullptr; }
  virtual void CopyBase(const CObjectEntryBase& other);
  virtual bool Reset();
  virtual bool FreeValue() { return false; }

  void GetName(CStdStr<WCHAR>& name) const { name = m_name; }
  const CStdStr<WCHAR>& GetName() const { return m_name; }
  void SetName(const CStdStr<WCHAR>& name) { m_name = name; }
  void SetUserLevels(const CStdStr<WCHAR>& levels) { m_userLevels = levels; }
  const CStdStr<WCHAR>& GetUserLevels() const { return m_userLevels; }
  void GetClassName(CStdStr<WCHAR>& name) const { name = m_className; }
  // Class name equal to `name`, ignoring case.
  bool IsClass(const CStdStr<WCHAR>& name) const;
  void SetIndex(std::uint16_t index) { m_index = index; }
  // Hexadecimal text; index 0 and false when it does not parse.
  bool SetIndexFromText(const CStdStr<WCHAR>& text);
  // Decimal text; 0 and false when it does not parse.
  bool SetObjectTypeFromText(const CStdStr<WCHAR>& text);
  std::uint8_t GetObjectType() const { return m_objectType; }
  void SetObjectType(std::uint8_t type) { m_objectType = type; }
  CObjectFilter* GetOwner() const { return m_owner; }

 protected:
  std::uint16_t m_index = 0;
  CStdStr<WCHAR> m_name;
  std::uint8_t m_objectType = 0;
  CStdStr<WCHAR> m_className;
  CObjectFilter* m_owner = nullptr;
  CStdStr<WCHAR> m_userLevels;
};

class CObjectEntry : public CObjectEntryBase {
 public:
  CObjectEntry();
  ~CObjectEntry() override;

  void SetClassName() override;
  CObjectEntry* FindEntry(std::uint16_t index, std::uint8_t subIndex) override;
  int GetEntryCount() const override { return 1; }
  bool IsVisible() const override;
  CObjectEntryBase* Clone() const override;
  bool Reset() override;
  bool FreeValue() override;

  // Same object (this very entry, or the same index and subindex).
  bool IsSameObject(const CObjectEntry* other) const;
  void CopyFrom(const CObjectEntry& other);

  void SetLowLimit(const CStdStr<WCHAR>& text) { m_lowLimit = text; }
  void SetHighLimit(const CStdStr<WCHAR>& text) { m_highLimit = text; }
  void SetDefaultValue(const CStdStr<WCHAR>& text) { m_defaultValue = text; }
  void SetObjFlags(const CStdStr<WCHAR>& text) { m_objFlags = text; }
  const CStdStr<WCHAR>& GetLowLimit() const { return m_lowLimit; }
  const CStdStr<WCHAR>& GetHighLimit() const { return m_highLimit; }
  const CStdStr<WCHAR>& GetDefaultValue() const { return m_defaultValue; }
  const CStdStr<WCHAR>& GetObjFlags() const { return m_objFlags; }

  std::uint8_t GetSubIndex() const { return m_subIndex; }
  void SetSubIndex(std::uint8_t subIndex) { m_subIndex = subIndex; }
  // Hexadecimal text; 0 and false when it does not parse.
  bool SetSubIndexFromText(const CStdStr<WCHAR>& text);

  std::int32_t GetDataType() const { return m_dataType; }
  // Codes of the data type table are kept, every other code gives 0 (and false).
  bool SetDataTypeFromCode(std::int32_t code);
  // The first name of the table that matches; 0 for any other name. Always true.
  bool SetDataTypeFromName(const CStdStr<WCHAR>& name);
  void GetDataTypeName(CStdStr<WCHAR>& name) const;
  std::uint32_t GetDataTypeSize() const;
  void GetDataTypeCodeText(CStdStr<WCHAR>& text) const;

  std::int32_t GetAccessType() const { return m_accessType; }
  void SetAccessType(std::int32_t access) { m_accessType = access; }
  // "RW", "RWW", "RWR", "WO", "RO", "Const" in any case; any other text sets read only and answers false.
  bool SetAccessTypeFromText(const CStdStr<WCHAR>& text);
  bool GetAccessTypeText(CStdStr<WCHAR>& text, bool lowerCase) const;
  bool GetDcfAccessTypeText(CStdStr<WCHAR>& text) const;

  void SetObjFlagsFromInt(std::int32_t value);
  // The object flags read as a decimal text; 0 when they do not parse.
  std::uint32_t GetObjFlagsValue() const;

  std::int32_t GetPdoMapping() const { return m_pdoMapping; }
  void SetPdoMapping(std::int32_t mapping) { m_pdoMapping = mapping; }
  void GetPdoMappingFlagText(CStdStr<WCHAR>& text) const;
  void SetPdoMappingFromFlagText(const CStdStr<WCHAR>& text);
  bool SetPdoMappingFromText(const CStdStr<WCHAR>& text);
  void GetPdoMappingText(CStdStr<WCHAR>& text) const;

  std::int32_t GetNumberFormat() const { return m_numberFormat; }
  void SetNumberFormat(std::int32_t format) { m_numberFormat = format; }
  bool SetNumberFormatFromText(const CStdStr<WCHAR>& text);

  // The value from a file's text in the entry's data type, in the forms the files of other tools write
  // too: integers of every width in decimal, "0x" hexadecimal (the type's bit pattern) or negative
  // hexadecimal ("-0x7f"); a Boolean as TRUE/FALSE or a number; REAL32 and REAL64 in decimal or as their
  // bits in hexadecimal; a VISIBLE_STRING with one Windows-1252 byte per character (a character without a
  // byte is refused); a UNICODE_STRING as its UTF-16 code units; an OCTET_STRING or a DOMAIN as
  // hexadecimal bytes (blanks between them allowed); TIME_OF_DAY and TIME_DIFFERENCE as "days
  // milliseconds".
  bool SetValueFromText(const CStdStr<WCHAR>& text);
  // The value as a file's text, in a form SetValueFromText takes back to the same bytes; false without a
  // value or when its size does not fit the type.
  bool GetValueText(CStdStr<WCHAR>& text) const;
  // The value's text for a file also for a write-only entry, whose GetValueText tells that it cannot be
  // read back from the controller; false without a value.
  bool GetStoredValueText(CStdStr<WCHAR>& text) const;

  void AllocValue(std::uint32_t size);
  bool SetValueData(std::uint32_t size, const void* bytes);
  // A copy of exactly `size` value bytes; false without a value, on another size, or write-only.
  bool GetValueData(std::uint32_t size, void* out) const;
  const std::uint8_t* GetValue() const { return m_value.get(); }
  std::uint32_t GetValueSize() const { return m_valueSize; }
  bool HasValue() const { return m_value != nullptr; }
  bool IsSameValue(const CObjectEntry& other) const;

  void SetUnit(float multiplier, const CStdStr<WCHAR>& unit) {
    m_multiplier = multiplier;
    m_unit = unit;
  }
  const CStdStr<WCHAR>& GetUnit() const { return m_unit; }
  float GetMultiplier() const { return m_multiplier; }

 private:
  std::uint8_t m_subIndex = 0;
  std::int32_t m_dataType = korvel::exchange::kTypeUnknown;
  CStdStr<WCHAR> m_lowLimit;
  CStdStr<WCHAR> m_highLimit;
  std::int32_t m_accessType = korvel::exchange::kAccessRO;
  CStdStr<WCHAR> m_defaultValue;
  std::int32_t m_pdoMapping = 0;
  CStdStr<WCHAR> m_objFlags;
  CStdStr<WCHAR> m_unit;
  float m_multiplier = 0.0f;
  std::unique_ptr<std::uint8_t[]> m_value;
  std::uint32_t m_valueSize = 0;
  std::int32_t m_numberFormat = korvel::exchange::kNumberFormatHex;
};

using CObjectEntryList = std::list<std::unique_ptr<CObjectEntryBase>>;

class CStructuredObjectEntry : public CObjectEntryBase {
 public:
  CStructuredObjectEntry();
  ~CStructuredObjectEntry() override;

  void SetClassName() override;
  bool SetOwner(CObjectFilter* owner) override;
  CObjectEntry* FindEntry(std::uint16_t index, std::uint8_t subIndex) override;
  int GetEntryCount() const override { return static_cast<int>(m_subEntries.size()); }
  CObjectEntryBase* Clone() const override;
  bool Reset() override;
  bool FreeValue() override;

  void CopyFrom(const CStructuredObjectEntry& other);
  // Appends a clone of `entry` (with the owner it has); false for null or a failed clone.
  bool AddSubEntry(const CObjectEntryBase* entry);
  void RemoveAllSubEntries() { m_subEntries.clear(); }
  // The caller owns the walker.
  CObjectEntryWalker* CreateSubEntryWalker();
  const CObjectEntryList& GetSubEntries() const { return m_subEntries; }

 private:
  CObjectEntryList m_subEntries;
};

class CObjectFilter {
 public:
  virtual ~CObjectFilter() = default;
  // True when internal names are allowed, or the name does not begin with "Internal" (any case).
  bool IsNameAllowed(const CStdStr<WCHAR>& name) const;
  bool IsObjectVisible(const CStdStr<WCHAR>& name, std::uint16_t, std::uint8_t) const { return IsNameAllowed(name); }
  bool IsIndexVisible(const CStdStr<WCHAR>& name, std::uint16_t) const { return IsNameAllowed(name); }

  std::int32_t allowInternal = 0;
};

// Walks the visible plain entries of a dictionary, or of a structured entry, in list order; a
// structured entry itself is never the current entry, its visible sub-entries are.
class CObjectEntryWalker {
 public:
  explicit CObjectEntryWalker(CObjectEntryList* dictionaryEntries);
  CObjectEntryWalker(CObjectEntryList* subEntries, bool);
  ~CObjectEntryWalker();
  CObjectEntryWalker(const CObjectEntryWalker&) = delete;
  CObjectEntryWalker& operator=(const CObjectEntryWalker&) = delete;

  bool First();
  bool Next();
  CObjectEntry* Current() const;

 private:
  bool SettleDictionary();
  bool SettleSubEntries();

  CObjectEntryList* m_dictionary = nullptr;
  CObjectEntryList* m_subEntries = nullptr;
  CObjectEntryList::iterator m_subPosition;
  CObjectEntryList::iterator m_dictionaryPosition;
  std::unique_ptr<CObjectEntryWalker> m_nested;
};

class CObjectDictionary : public XML_PARSER {
 public:
  using Position = CObjectEntryList::iterator;

  CObjectDictionary();
  ~CObjectDictionary() override;

  // Appends a clone of `entry` owned by the dictionary and seeing through its filter; the caller keeps
  // its entry. False for null or a failed clone.
  bool AddEntry(const CObjectEntryBase* entry);
  void RemoveAllEntries();
  // Replaces this dictionary's entries by clones of `other`'s; false, with this dictionary as it was,
  // when an entry cannot be cloned.
  bool CopyEntriesFrom(const CObjectDictionary& other);
  // Exchanges the entries of both dictionaries; each entry then sees through its new dictionary's filter.
  void SwapEntries(CObjectDictionary& other);
  CObjectEntry* FindEntry(std::uint16_t index, std::uint8_t subIndex);
  CStdStr<WCHAR>& GetEntryName(std::uint16_t index, std::uint8_t subIndex, CStdStr<WCHAR>& name);
  // The caller owns the walker.
  CObjectEntryWalker* CreateWalker();

  Position GetStartPosition() { return m_entries.begin(); }
  // The entry at `position` (null at the end) and the position moved on.
  CObjectEntryBase* GetEntryAtPosition(Position& position);
  const CObjectEntryList& GetEntries() const { return m_entries; }
  std::size_t GetCount() const { return m_entries.size(); }

  CObjectFilter filter;

 private:
  CObjectEntryList m_entries;
};
