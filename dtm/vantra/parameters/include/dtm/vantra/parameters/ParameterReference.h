#pragma once
// A parameter, optionally one member of its structure value, named by unique id. The dictionary's
// linking step resolves it to the entry with that id; until then every read and write through it fails.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CParameterEntry;
class CParameterValue;
class CParameterStructVariable;

// What a resolved reference reaches: the referenced parameter entry. Entries implement it.
class CParameterReferenceTarget {
 public:
  virtual ~CParameterReferenceTarget() = default;
  virtual CParameterValue* GetActualValue() = 0;
  virtual CParameterValue* GetDefaultValue() = 0;
  // Multiplier, offset and decimal places of the unit in force (1, 0 and 0 without a unit).
  virtual void GetUnitScaling(double& multiplier, double& offset, int& decimals) = 0;
  // The actual value's bytes, subject to the entry's access.
  virtual bool GetRawValue(std::uint8_t* buffer, int size) = 0;
  virtual bool SetValueFromData(int size, const std::uint8_t* bytes) = 0;
  // Tells the entry's observers that its actual value changed.
  virtual bool NotifyCallbacks() = 0;
  virtual bool SelectUnit() = 0;
};

class CParameterReference {
 public:
  CParameterReference();
  CParameterReference(const CParameterReference& other);
  CParameterReference& operator=(const CParameterReference& other);
  // A move takes the ids and member variable; like a copy it is unresolved, and the source is reset.
  CParameterReference(CParameterReference&& other) noexcept;
  CParameterReference& operator=(CParameterReference&& other) noexcept;
  virtual ~CParameterReference();

  void Reset();
  // Copies the ids and member variable; the copy is unresolved.
  void CopyFrom(const CParameterReference& other);
  CParameterReference* Clone() const;
  bool SetIds(std::u16string uniqueId, std::u16string memberId);
  bool SetMemberVariable(const CParameterStructVariable* variable);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::u16string& GetMemberId() const { return m_memberId; }
  bool HasMember() const { return !m_memberId.empty(); }
  const CParameterStructVariable* GetMemberVariable() const { return m_memberVariable.get(); }

  // Resolution by the owner of the entries; null makes the reference unresolved again.
  void Resolve(CParameterReferenceTarget* target) { m_target = target; }
  CParameterReferenceTarget* GetTarget() const { return m_target; }

  // The resolved entry; none while unresolved (or when the target is no dictionary entry).
  CParameterEntry* GetEntry() const;

  void Serialize(CArchive& ar);

  // Plain forms of the scaled operations (m = 1, o = 0).
  bool GetValue(std::int64_t& out) const { return GetValueInt64Scaled(out, 1.0, 0.0); }
  bool GetValueText(std::u16string& text, int format) const { return FormatValueText(1.0, 0.0, 0, text, format); }
  bool SetValueDouble(double x) { return SetValueDoubleScaled(1.0, 0.0, x); }
  bool SetValue(std::int64_t x) { return SetValueInt64Scaled(x, 1.0, 0.0); }
  bool SetValueText(const std::u16string& text, int format) { return SetValueTextScaled(1.0, 0.0, text, format); }
  // The referenced default value (or its member).
  bool GetDefaultValueInt64Scaled(std::int64_t& out, double m, double o) const;
  bool GetDefaultValue(std::int64_t& out) const { return GetDefaultValueInt64Scaled(out, 1.0, 0.0); }
  // The fixed mark of the entry, or of the named member of its structure type.
  bool SetFixed();
  bool ClearFixed();
  bool IsFixed() const;
  // Brings the referenced value (or member) back into its allowed values; true while unresolved.
  bool CorrectValue();
  // Appends the referenced entry unless the list holds it (or one of the same index and subindex), then
  // what its units depend on. False without a list; true while unresolved.
  bool AddReferencedEntry(std::vector<CParameterEntry*>* list) const;
  // Tells the observers after a write through this reference: false when nothing changed or the new
  // value refers further (that parameter's writes notify).
  bool NotifyIfChanged(const CParameterValue& oldValue, const CParameterValue& newValue);

  // Access to the referenced value. Without a member, numbers are scaled by the unit in force and then
  // by m and o; with a member, the member is read or written unscaled.
  bool GetValueDouble(double m, double o, double& out) const;
  bool GetValueInt64Scaled(std::int64_t& out, double m, double o) const;
  bool GetValueUInt64Scaled(std::uint64_t& out, double m, double o) const;
  bool FormatValueText(double m, double o, int minDecimals, std::u16string& text, int format) const;
  bool SetValueDoubleScaled(double m, double o, double x);
  bool SetValueInt64Scaled(std::int64_t x, double m, double o);
  bool SetValueUInt64Scaled(std::uint64_t x, double m, double o);
  bool SetValueTextScaled(double m, double o, const std::u16string& text, int format);
  bool GetMemberValueDouble(const std::u16string& member, double& out) const;
  bool GetMemberValue(const std::u16string& member, std::int64_t& out) const;
  bool GetMemberValueUInt64(const std::u16string& member, std::uint64_t& out) const;
  bool GetMemberValueText(const std::u16string& member, std::u16string& text, int format) const;
  bool SetMemberValueDouble(const std::u16string& member, double x);
  bool SetMemberValue(const std::u16string& member, std::int64_t x);
  bool SetMemberValueUInt64(const std::u16string& member, std::uint64_t x);
  bool SetMemberValueText(const std::u16string& member, const std::u16string& text, int format);
  bool GetValueData(const std::uint8_t*& data, int& size) const;
  bool GetRawValue(std::uint8_t* buffer, int size) const;
  bool SetValueFromData(int size, const std::uint8_t* bytes);
  bool SelectUnit();

 private:
  // Writes into the referenced actual value (or its member) and tells the observers when it changed.
  template <class Write>
  bool WriteThrough(Write&& write);

  std::u16string m_uniqueId;
  CParameterReferenceTarget* m_target = nullptr;  // not owned, not copied, not archived
  std::u16string m_memberId;
  std::unique_ptr<CParameterStructVariable> m_memberVariable;
};
