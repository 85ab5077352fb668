#pragma once
// The data types of parameter values: elementary types built from type names, enumerations of named
// values, records (structures) of member variables and arrays. A type tells how many bits a value has,
// how its raw image is stored, and which numbers it can hold.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterValue.h"

class CArchive;
class CParameterValue;
class CParameterDependencies;
class CParameterEntry;
class CParameterEntryCallback;

namespace korvel::parameters {
// Type codes.
inline constexpr int kTypeNone = 0;
inline constexpr int kTypeInteger8 = 1;
inline constexpr int kTypeInteger16 = 2;
inline constexpr int kTypeInteger32 = 3;
inline constexpr int kTypeInteger64 = 4;
inline constexpr int kTypeUnsigned8 = 5;
inline constexpr int kTypeUnsigned16 = 6;
inline constexpr int kTypeUnsigned32 = 7;
inline constexpr int kTypeUnsigned64 = 8;
inline constexpr int kTypeReal = 9;
inline constexpr int kTypeVisibleString = 10;
inline constexpr int kTypeOctetString = 11;
inline constexpr int kTypeArray = 12;
inline constexpr int kTypeEnum = 13;
inline constexpr int kTypeStruct = 14;
inline constexpr int kTypeBoolean = 15;

// The largest finite single-precision number: the range of a REAL32.
inline constexpr double kMaxReal32 = 3.4028234663852886e38;
}  // namespace korvel::parameters

class CParameterDataType {
 public:
  CParameterDataType();
  CParameterDataType(const CParameterDataType&) = default;
  CParameterDataType& operator=(const CParameterDataType&) = default;
  virtual ~CParameterDataType();
  virtual void Serialize(CArchive& ar);
  // A new deep copy, owned by the caller.
  virtual CParameterDataType* Clone() const = 0;
  virtual void InitClassTag();
  virtual int GetSize(int unit) const = 0;
  virtual int GetStorageSize(int unit) const = 0;

  std::u16string GetClassTag() const { return std::u16string(m_classTag); }
  // True when the class tag names `className`, ignoring case.
  bool IsKindOf(std::u16string_view className) const;
  int GetTypeCode() const { return m_typeCode; }
  void SetTypeCode(int code) { m_typeCode = code; }

 protected:
  // The name of the most derived class: a text of the program, never of a file.
  std::u16string_view m_classTag;
  int m_typeCode = 0;
};

// A new empty data type of the kind that a stored type code names; owned by the caller.
CParameterDataType* CreateDataType(int code);

// A data type as values and entries hold it. A type without member variables (at any depth) never changes
// while it is held, so an entry and its own values, or the entries one description reader makes, share
// one object; the member variables of a record type carry observers and fixed marks of their own, so
// every holder of a record type (or of an array of records) keeps a copy of its own. Copies of values and
// entries copy their types.
using CDataTypeHandle = std::shared_ptr<CParameterDataType>;
// True for a record type and for an array whose elements are records.
bool HasMemberVariables(const CParameterDataType* type);
// A copy of `type` to hold; null for null.
CDataTypeHandle CopyDataType(const CParameterDataType* type);
// A new empty data type to hold, of the kind that a stored type code names (as CreateDataType).
CDataTypeHandle NewDataType(int code);
// The held type for another holder: the same object, or a copy when it has member variables.
CDataTypeHandle ShareDataType(const CDataTypeHandle& type);

class CParameterSimpleDataType : public CParameterDataType {
 public:
  CParameterSimpleDataType();
  void Serialize(CArchive& ar) override;
  CParameterDataType* Clone() const override;
  void InitClassTag() override;
  int GetSize(int unit) const override;
  int GetStorageSize(int unit) const override;

  // Code and size record from an elementary type name (IEC 61131 names first, then CANopen names;
  // exact case). False, and nothing changed, for an unknown name.
  bool SetFromTypeName(const std::u16string& name);
  // "bit" or "byte" and a count; false when the unit text is not recognised (the count is still kept).
  bool SetSize(const std::u16string& unitText, int count);
  const CParameterDataTypeSize& GetSizeRecord() const { return m_size; }
  void SetSizeRecord(const CParameterDataTypeSize& size) { m_size = size; }
  // True for a real of more than 32 bits: it is held as an 8-byte IEEE double.
  bool IsDoubleReal() const;

  // The lowest and highest number the type can hold, as factor x raw + offset. False for codes without
  // a numeric range (and, for the 64-bit form, for reals).
  bool GetNaturalRange(double& min, double& max, double factor, double offset) const;
  bool GetNaturalRangeInt64(std::int64_t& min, std::int64_t& max, double factor, double offset) const;

  // BOOLEAN only: the texts ("False", "True") and numbers of 0 and 1 with the given scaling.
  bool GetBooleanTexts(std::vector<std::u16string>& list, double factor, double offset) const;
  bool GetBooleanValues(std::vector<double>& list, double factor, double offset) const;
  bool GetBooleanValuesInt64(std::vector<std::int64_t>& list, double factor, double offset) const;
  bool GetBooleanValuesUInt64(std::vector<std::uint64_t>& list, double factor, double offset) const;

 private:
  CParameterDataTypeSize m_size;
};

class CParameterEnumEntry {
 public:
  CParameterEnumEntry();
  CParameterEnumEntry(const CParameterEnumEntry& other);
  CParameterEnumEntry& operator=(const CParameterEnumEntry& other);
  virtual ~CParameterEnumEntry();

  void Set(const std::u16string& name, const CParameterValue& value, const CLabels& labels);
  const std::u16string& GetName() const { return m_name; }
  const CParameterValue& GetValue() const { return m_value; }
  CParameterValue& GetValue() { return m_value; }
  const CLabels& GetLabels() const { return m_labels; }
  std::u16string GetLabelText() const { return m_labels.GetLabel(); }
  // True when the text is the label of any language (exact).
  bool HasLabelText(const std::u16string& text) const;

  void Serialize(CArchive& ar);

 private:
  std::u16string m_name;
  CParameterValue m_value;
  CLabels m_labels;
};

class CParameterEnumDataType : public CParameterDataType {
 public:
  CParameterEnumDataType();
  CParameterEnumDataType(const CParameterEnumDataType& other);
  CParameterEnumDataType& operator=(const CParameterEnumDataType& other);
  ~CParameterEnumDataType() override;
  void Serialize(CArchive& ar) override;
  CParameterDataType* Clone() const override;
  void InitClassTag() override;
  int GetSize(int unit) const override { return m_baseType.GetSize(unit); }
  int GetStorageSize(int unit) const override { return m_baseType.GetStorageSize(unit); }

  bool SetNameAndSize(const std::u16string& name, const CParameterSimpleDataType& baseType);
  const std::u16string& GetName() const { return m_name; }
  const CParameterSimpleDataType& GetBaseType() const { return m_baseType; }
  // The entry's value takes the base type (and format 6 when it has none).
  bool AddEnumEntry(const std::u16string& name, const CParameterValue& value, const CLabels& labels);
  void DeleteEntries();
  const CParameterEnumEntry* FindEntry(const std::u16string& name) const;
  const std::vector<std::unique_ptr<CParameterEnumEntry>>& GetEntries() const { return m_entries; }

  bool GetTextForValue(double number, std::u16string& text) const;
  bool GetValueForText(const std::u16string& text, double& number) const;
  bool GetEntryTexts(std::vector<std::u16string>& list, double factor, double offset, int decimals, int format) const;
  bool GetEntryValues(std::vector<double>& list, double factor, double offset) const;
  bool GetEntryValuesInt64(std::vector<std::int64_t>& list, double factor, double offset) const;
  bool GetEntryValuesUInt64(std::vector<std::uint64_t>& list, double factor, double offset) const;

 private:
  std::u16string m_name;
  CParameterSimpleDataType m_baseType;
  std::vector<std::unique_ptr<CParameterEnumEntry>> m_entries;
};

// One member variable of a record data type.
class CParameterStructVariable {
 public:
  CParameterStructVariable();
  CParameterStructVariable(const CParameterStructVariable& other);
  CParameterStructVariable& operator=(const CParameterStructVariable& other);
  virtual ~CParameterStructVariable();

  void Reset();
  void CopyFrom(const CParameterStructVariable& other) { *this = other; }
  CParameterStructVariable* Clone() const { return new CParameterStructVariable(*this); }
  bool Set(const std::u16string& uniqueId, const CLabels& labels, const CParameterDataType* dataType,
           const std::u16string& typeReference, const std::u16string& displayFormatText);
  bool SetDisplayFormatText(const std::u16string& text);
  bool SetDataType(const CParameterDataType* dataType);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const CLabels& GetLabels() const { return m_labels; }
  bool GetLabel(std::u16string& text) const {
    text = m_labels.GetLabel();
    return true;
  }
  int GetDisplayFormat() const { return m_displayFormat; }
  const CParameterDataType* GetDataType() const { return m_dataType.get(); }
  std::u16string GetTypeReference() const { return m_typeReference; }

  // The fixed mark (not archived, not copied): while set, the member's range and allowed values collapse
  // to its current value.
  void SetFixed(bool fixed) { m_fixed = fixed ? 1 : 0; }
  bool IsFixed() const { return m_fixed != 0; }

  // Objects whose conditions test this member; the dependency learns of the member as well.
  bool AddDependent(CParameterDependencies* dependency);
  void RemoveDependent(CParameterDependencies* dependency);
  bool NotifyDependents();
  const std::vector<CParameterDependencies*>& GetDependents() const { return m_dependents; }
  // Observers of this member. A copy is observed by the same callbacks, which are told so; destruction
  // tells each callback that it no longer observes the member.
  bool AddCallback(CParameterEntryCallback* callback);
  bool RemoveCallback(CParameterEntryCallback* callback);
  bool NotifyCallbacks(CParameterEntry* entry);
  const std::vector<CParameterEntryCallback*>& GetCallbacks() const { return m_callbacks; }

  void Serialize(CArchive& ar);

 private:
  void ApplyDefaultDisplayFormat();
  void DetachObservers();

  std::u16string m_uniqueId;
  CLabels m_labels;
  int m_displayFormat = 0;
  std::unique_ptr<CParameterDataType> m_dataType;
  std::u16string m_typeReference;
  std::int32_t m_fixed = 0;
  std::vector<CParameterDependencies*> m_dependents;
  std::vector<CParameterEntryCallback*> m_callbacks;
};

class CParameterStructDataType : public CParameterDataType {
 public:
  CParameterStructDataType();
  CParameterStructDataType(const CParameterStructDataType& other);
  CParameterStructDataType& operator=(const CParameterStructDataType& other);
  ~CParameterStructDataType() override;
  void Serialize(CArchive& ar) override;
  CParameterDataType* Clone() const override;
  void InitClassTag() override;
  int GetSize(int unit) const override;
  int GetStorageSize(int unit) const override;

  void SetName(const std::u16string& name) { m_name = name; }
  const std::u16string& GetName() const { return m_name; }
  bool AddVariable(const std::u16string& uniqueId, const CLabels& labels, const CParameterDataType* dataType,
                   const std::u16string& typeReference, const std::u16string& displayFormatText);
  void DeleteVariables();
  const CParameterStructVariable* FindVariable(const std::u16string& name) const;
  CParameterStructVariable* FindVariable(const std::u16string& name);
  const std::vector<std::unique_ptr<CParameterStructVariable>>& GetVariables() const { return m_variables; }
  // Where a member's bits lie: byte offset, bit offset within that byte (0-7) and bit count.
  bool GetMemberPosition(const std::u16string& name, int& byteOffset, int& bitOffset, int& bitSize) const;

  // The whole record read as one unsigned number; false for more than 64 bits.
  bool GetBitFieldRange(double& min, double& max, double factor, double offset) const;
  bool GetBitFieldRangeInt64(std::int64_t& min, std::int64_t& max, double factor, double offset) const;

 private:
  std::int64_t PackedBits(bool withFreeTail) const;
  bool FindPosition(const std::u16string& name, std::int64_t& byteOffset, std::int64_t& bitOffset, int& bitSize) const;

  std::u16string m_name;
  std::vector<std::unique_ptr<CParameterStructVariable>> m_variables;
};

class CParameterArrayDataType : public CParameterDataType {
 public:
  CParameterArrayDataType();
  CParameterArrayDataType(const CParameterArrayDataType& other);
  CParameterArrayDataType& operator=(const CParameterArrayDataType& other);
  ~CParameterArrayDataType() override;
  void Serialize(CArchive& ar) override;
  CParameterDataType* Clone() const override;
  void InitClassTag() override;
  // The element's size times the element count; 0 without element type, for an empty or reversed
  // range, and for a product beyond what a value may hold.
  int GetSize(int unit) const override;
  int GetStorageSize(int unit) const override;

  bool SetArray(const std::u16string& name, int lower, int upper, const std::u16string& elementTypeReference,
                const CParameterDataType* elementType);
  bool SetElementType(const CParameterDataType* elementType);
  void Reset();
  const std::u16string& GetName() const { return m_name; }
  int GetLowerLimit() const { return m_lower; }
  int GetUpperLimit() const { return m_upper; }
  const CParameterDataType* GetElementType() const { return m_elementType.get(); }
  const std::u16string& GetElementTypeReference() const { return m_elementTypeReference; }

 private:
  int Multiplied(int elementSize, int unit) const;

  std::u16string m_name;
  int m_lower = 0;
  int m_upper = 0;
  std::unique_ptr<CParameterDataType> m_elementType;
  std::u16string m_elementTypeReference;
};
