#pragma once
// The entries of the parameter dictionary. CParameterEntryBase is what the dictionary holds; a
// CParameterEntry is one device object (index, subindex) with its data type, access, default and actual
// value, display units, allowed values and conditional support. Its actual value is an offline image: no
// operation talks to the device. Writes run to completion on the writing thread: the dependents are
// told first (they may correct other entries, which propagate in turn), then, when the bytes changed, the
// observers (CParameterEntryCallback). Nothing here locks; the owner of a dictionary serialises access.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterAllowedValues.h"
#include "dtm/vantra/parameters/ParameterConditions.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "dtm/vantra/parameters/ParameterUnit.h"
#include "dtm/vantra/parameters/ParameterValue.h"

class CArchive;
class CParameterDictionary;
class CParameterFilter;
class CParameterEntry;
class CStructuredParameterEntry;
class CParameterEntryCallback;

class CParameterEntryCallbackBase {
 public:
  virtual ~CParameterEntryCallbackBase() = default;
  virtual bool ValueChanged(CParameterEntry* entry) = 0;
  virtual bool MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) = 0;
  virtual bool AddObservedEntry(CParameterEntry*) { return true; }
  virtual bool AddObservedMember(CParameterStructVariable*) { return true; }
  virtual bool RemoveObservedEntry(CParameterEntry*) { return true; }
  virtual bool RemoveObservedMember(CParameterStructVariable*) { return true; }
};

// The observer of parameter entries. It knows the entries and members it is registered with, and its
// destructor unregisters it from all of them, so that nothing keeps a pointer to a destroyed observer.
class CParameterEntryCallback : public CParameterEntryCallbackBase {
 public:
  CParameterEntryCallback() = default;
  CParameterEntryCallback(const CParameterEntryCallback&) = delete;
  CParameterEntryCallback& operator=(const CParameterEntryCallback&) = delete;
  ~CParameterEntryCallback() override;

  bool ValueChanged(CParameterEntry*) override { return true; }
  bool MemberValueChanged(CParameterEntry*, CParameterStructVariable*) override { return true; }
  bool AddObservedEntry(CParameterEntry* entry) override;
  bool AddObservedMember(CParameterStructVariable* member) override;
  bool RemoveObservedEntry(CParameterEntry* entry) override;
  bool RemoveObservedMember(CParameterStructVariable* member) override;

  bool AddWatchedEntry(CParameterEntry* entry);
  // True when watched entries are set and hold neither the entry nor one of the same index and subindex.
  bool IsExcluded(const CParameterEntry* entry) const;
  const std::vector<CParameterEntry*>& GetObservedEntries() const { return m_observedEntries; }
  const std::vector<CParameterEntry*>& GetWatchedEntries() const { return m_watchedEntries; }
  const std::vector<CParameterStructVariable*>& GetObservedMembers() const { return m_observedMembers; }

 private:
  std::vector<CParameterEntry*> m_observedEntries;
  std::vector<CParameterEntry*> m_watchedEntries;
  std::vector<CParameterStructVariable*> m_observedMembers;
};

namespace korvel::parameters::detail {
// Blocks for the nodes of a dictionary's entry list, taken from a pool like the entries themselves (see
// CParameterEntryBase::operator new): a description's thousands of entries need as many nodes, made and
// deleted together. Other sizes come from the general heap.
void* AllocateListNode(std::size_t bytes);
void FreeListNode(void* block, std::size_t bytes) noexcept;

template <class T>
struct ListNodeAllocator {
  using value_type = T;
  ListNodeAllocator() = default;
  template <class U>
  ListNodeAllocator(const ListNodeAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateListNode(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept { FreeListNode(block, count * sizeof(T)); }
  template <class U>
  bool operator==(const ListNodeAllocator<U>&) const noexcept {
    return true;
  }
};
}  // namespace korvel::parameters::detail

class CParameterEntryBase;
// The entries of a dictionary in order.
using CParameterEntryList =
    std::list<std::unique_ptr<CParameterEntryBase>,
              korvel::parameters::detail::ListNodeAllocator<std::unique_ptr<CParameterEntryBase>>>;

class CParameterEntryBase {
 public:
  CParameterEntryBase();
  CParameterEntryBase(const CParameterEntryBase&) = delete;
  CParameterEntryBase& operator=(const CParameterEntryBase&) = delete;
  virtual ~CParameterEntryBase();

  // Entries are made from pools of blocks of their size: a dictionary of thousands of entries is made and
  // deleted without the general heap's work per block, and entries made one after the other lie one after
  // the other. Other sizes (classes derived elsewhere) come from the general heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  virtual void Serialize(CArchive& ar);
  virtual CParameterEntryBase* Clone() const = 0;
  virtual void CopyFrom(const CParameterEntryBase& source);
  virtual bool Reset();
  virtual bool ClearValueData() = 0;
  virtual bool ClampToRange() = 0;
  virtual void SetClassName();
  virtual bool SetFilter(const CParameterFilter* filter);
  virtual int GetSize(int unit) const = 0;
  virtual bool AddCallback(CParameterEntryCallback*) { return true; }
  virtual bool RemoveCallback(CParameterEntryCallback*) { return true; }
  virtual bool RemoveAllCallbacks() { return true; }
  virtual CParameterEntryBase* FindByUniqueId(const std::u16string& uniqueId) = 0;
  virtual CParameterEntry* FindByIndex(std::uint16_t index, std::uint16_t subIndex) = 0;
  virtual int GetMemberCount() const = 0;
  virtual bool IsVisible() const = 0;
  // The entry as a parameter entry or as a structured entry (as a cast would give it, without one through
  // the type information); null for the other kinds.
  virtual CParameterEntry* AsParameterEntry() { return nullptr; }
  const CParameterEntry* AsParameterEntry() const { return const_cast<CParameterEntryBase*>(this)->AsParameterEntry(); }
  virtual CStructuredParameterEntry* AsStructuredEntry() { return nullptr; }
  const CStructuredParameterEntry* AsStructuredEntry() const {
    return const_cast<CParameterEntryBase*>(this)->AsStructuredEntry();
  }

  // The class tag, compared without regard to case.
  bool IsKindOf(std::u16string_view className) const;
  bool Set(const std::u16string& uniqueId, std::uint16_t index, const CLabels& labels);
  bool SetUniqueId(std::u16string uniqueId);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  std::u16string GetClassName() const { return std::u16string(m_classTag); }
  bool GetLabel(std::u16string& text) const;
  const CLabels& GetLabels() const { return m_labels; }
  CLabels& GetLabels() { return m_labels; }
  bool AppendToLabels(const std::u16string& suffix);
  std::uint16_t GetIndex() const { return m_index; }
  void SetIndex(std::uint16_t index);
  bool GetIndexText(std::u16string& text) const;
  const CParameterFilter* GetFilter() const { return m_filter; }

 protected:
  // Every change of the index, subindex, unique id or members of an entry that a dictionary holds goes
  // through here, so that the dictionary's lookups never answer from an outdated address.
  void KeysChanged();

  // The name of the most derived class: a text of the program, never of a file.
  std::u16string_view m_classTag;
  std::u16string m_uniqueId;
  std::uint16_t m_index = 0;
  CLabels m_labels;
  const CParameterFilter* m_filter = nullptr;

 private:
  friend class CParameterDictionary;
  // Where a dictionary holds the entry, set by it and never copied or archived: the dictionary, the
  // place of the entry (or of its parent) in the dictionary's order, and 0 for an entry at the top or
  // n for the parent's n-th member.
  CParameterDictionary* m_holder = nullptr;
  std::uint64_t m_holderSequence = 0;
  std::uint32_t m_holderPosition = 0;
  // The entry's own place in the dictionary's list (entries at the top only).
  CParameterEntryList::iterator m_holderPlace;
};

class CParameterEntry : public CParameterEntryBase, public CParameterReferenceTarget {
 public:
  CParameterEntry();
  // Copies are full copies (CopyFrom).
  CParameterEntry(const CParameterEntry& other) : CParameterEntry() { CopyFrom(other); }
  CParameterEntry& operator=(const CParameterEntry& other) { return CopyFrom(other); }
  ~CParameterEntry() override;

  // Entry slots.
  void Serialize(CArchive& ar) override;
  CParameterEntryBase* Clone() const override;
  bool Reset() override;
  bool ClearValueData() override;
  bool ClampToRange() override;
  void SetClassName() override;
  int GetSize(int unit) const override;
  bool AddCallback(CParameterEntryCallback* callback) override;
  bool RemoveCallback(CParameterEntryCallback* callback) override;
  bool RemoveAllCallbacks() override;
  CParameterEntryBase* FindByUniqueId(const std::u16string& uniqueId) override;
  CParameterEntry* FindByIndex(std::uint16_t index, std::uint16_t subIndex) override;
  int GetMemberCount() const override { return 1; }
  bool IsVisible() const override;
  CParameterEntry* AsParameterEntry() override { return this; }
  using CParameterEntryBase::AsParameterEntry;

  // A full copy; the copy is observed by the same callbacks, which are told so.
  CParameterEntry& CopyFrom(const CParameterEntry& source);
  using CParameterEntryBase::CopyFrom;

  // Filling.
  struct Description {
    std::u16string uniqueId;
    std::u16string persistentText;
    std::u16string debugOnlyText;
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    const CParameterDataType* dataType = nullptr;
    // Held as it is (ShareDataType) instead of a copy of `dataType` when set.
    CDataTypeHandle sharedDataType;
    std::u16string dataTypeId;
    CParameterAccess access;
    std::u16string flagsId;
    const CParameterValue* defaultValue = nullptr;
    const CParameterConditionalSupport* conditionalSupport = nullptr;
    std::u16string conditionalSupportId;
    std::u16string displayFormatText;
  };
  bool InitFromDescription(const CLabels& labels, const Description& record);
  // The same, taking over the labels and the record's texts.
  bool InitFromDescription(CLabels&& labels, Description&& record);
  // The same again, with `defaultValue` itself as the default value (the record's is not read).
  bool InitFromDescription(CLabels&& labels, Description&& record, CParameterValue&& defaultValue);
  bool SetDataType(const CParameterDataType& type);
  bool SetDefaultValue(const CParameterValue& value);
  // SetActualValue for the value a description gives; whether it fits is remembered (ActualValueFits).
  bool SetDescribedActualValue(const CParameterValue& value);
  // Whether the default and the actual value could hold what they were last given as text (by
  // InitFromDescription, SetDataType, SetDefaultValue or SetDescribedActualValue): false when the data type
  // cannot take the text (a number out of its range, a text that is no number), and the value then holds
  // zeros instead. Not copied into the archive image.
  bool DefaultValueFits() const { return m_defaultFits; }
  bool ActualValueFits() const { return m_actualFits; }
  bool ApplyFlags(const CParameterFlags& flags);
  bool AddUnitId(const std::u16string& id);
  bool AddPhysicalQuantityId(const std::u16string& id);
  bool AddAllowedValuesId(const std::u16string& id);
  bool AddUserLevelId(const std::u16string& id);
  bool AddAllowedValues(const CParameterAllowedValues& set);
  bool AddUnit(const CParameterUnit& unit);
  // The same, taking the object over (a reader builds it in place).
  bool AdoptAllowedValues(std::unique_ptr<CParameterAllowedValues> set);
  bool AdoptUnit(std::unique_ptr<CParameterUnit> unit);
  bool AddUnitsOfQuantity(const CParameterPhysicalQuantity& quantity);
  bool SetConditionalSupport(const CParameterConditionalSupport* support);
  bool AddDependent(CParameterDependencies* dependency);
  bool AddStructMemberDependent(const std::u16string& member, CParameterDependencies* dependency);
  // Called by a dependent that goes away.
  void RemoveDependent(CParameterDependencies* dependency);
  void SetSubIndex(std::uint8_t subIndex);
  void SetAccess(int kind) { m_access.SetKind(kind); }
  void SetPersistent(bool persistent) { m_persistent = persistent ? 1 : 0; }
  void SetDebugOnly(bool debugOnly) { m_debugOnly = debugOnly ? 1 : 0; }

  // Queries.
  std::uint8_t GetSubIndex() const { return m_subIndex; }
  std::u16string GetSubIndexText() const;
  const std::u16string& GetDataTypeId() const { return Ids().dataTypeId; }
  const std::u16string& GetFlagsId() const { return Ids().flagsId; }
  const std::u16string& GetConditionalSupportId() const { return Ids().conditionalSupportId; }
  bool GetDataTypeCode(int& code) const;
  const CParameterDataType* GetDataType() const { return m_dataType.get(); }
  const CDataTypeHandle& GetDataTypeHandle() const { return m_dataType; }
  int GetAccess() const { return m_access.GetKind(); }
  bool IsPersistent() const { return m_persistent != 0; }
  bool IsDebugOnly() const { return m_debugOnly != 0; }
  CParameterValue* GetActualValue() override { return &m_actualValue; }
  CParameterValue* GetDefaultValue() override { return &m_defaultValue; }
  const CParameterValue& ActualValue() const { return m_actualValue; }
  const CParameterValue& DefaultValue() const { return m_defaultValue; }
  bool GetValueData(const std::uint8_t*& data, int& size) const;
  void GetFormatAndDecimals(int& format, int& decimals);
  bool IsSupported();
  bool HasUserLevel(const std::u16string& id) const;
  int GetStructMemberCount() const;
  std::u16string GetStructMemberName(int n) const;
  CParameterStructVariable* FindStructMember(const std::u16string& name) const;
  const std::vector<std::unique_ptr<CParameterUnit>>& GetUnits() const { return m_units; }
  const std::vector<std::unique_ptr<CParameterAllowedValues>>& GetAllowedValueSets() const { return m_allowedValues; }
  CParameterConditionalSupport* GetConditionalSupport() const { return m_conditionalSupport.get(); }
  const std::vector<std::u16string>& GetUnitIds() const { return Ids().unitIds; }
  const std::vector<std::u16string>& GetPhysicalQuantityIds() const { return Ids().quantityIds; }
  const std::vector<std::u16string>& GetAllowedValuesIds() const { return Ids().allowedValuesIds; }
  const std::vector<std::u16string>& GetUserLevelIds() const { return Ids().userLevelIds; }
  const std::vector<CParameterDependencies*>& GetDependents() const { return m_dependents; }
  const std::vector<CParameterEntryCallback*>& GetCallbacks() const { return m_callbacks; }
  bool IsFallbackUnit() const { return m_fallbackUnit != 0; }
  // True when both denote the same device object.
  bool IsSameObject(const CParameterEntry* other) const;

  // Value check and fixed mark.
  void SetValueCheck(std::int32_t check) { m_valueCheck = check; }
  std::int32_t GetValueCheck() const { return m_valueCheck; }
  void SetFixed(bool fixed) { m_fixed = fixed ? 1 : 0; }
  bool IsFixed() const { return m_fixed != 0; }

  // Units.
  bool SelectUnit(const std::u16string& member);
  bool SelectCurrentUnit() { return SelectUnit(std::u16string()); }
  CParameterUnit* FindUnit(const std::u16string& member);
  CParameterUnit* GetCurrentUnit() { return FindUnit(std::u16string()); }
  bool SelectUnitByScaling(double multiplier, double offset, const std::u16string& member);
  bool GetUnitScaling(const std::u16string& member, double& multiplier, double& offset, std::u16string& unitText);
  bool GetCurrentUnitScaling(double& multiplier, double& offset, std::u16string& unitText) {
    return GetUnitScaling(std::u16string(), multiplier, offset, unitText);
  }
  bool GetUnitDecimalPlaces(int& decimals);
  bool HasUnitConfigurationReferences() const;

  // Allowed value sets.
  bool EvaluateAllowedValueConditions();
  CParameterAllowedValues* FindAllowedValues(const std::u16string& member);

  // Every parameter reference the entry holds, with the object that depends on what it names (none for
  // references that only name a value): its values, allowed value sets, units and conditional support.
  template <class Visit>
  void ForEachReference(Visit&& visit) {
    visit(m_actualValue.GetReference(), static_cast<CParameterDependencies*>(nullptr));
    visit(m_defaultValue.GetReference(), static_cast<CParameterDependencies*>(nullptr));
    for (auto& set : m_allowedValues) {
      CParameterDependencies* owner = set.get();
      set->ForEachReference([&](CParameterReference* reference) { visit(reference, owner); });
    }
    for (auto& unit : m_units) {
      if (CConfiguration* configuration = unit->GetConfiguration()) {
        configuration->ForEachReference(
            [&](CParameterReference* reference) { visit(reference, static_cast<CParameterDependencies*>(nullptr)); });
      }
      if (CParameterConditionalSupport* support = unit->GetConditionalSupport()) {
        support->ForEachCondition([&](CParameterCondition& condition) {
          condition.ForEachReference([&](CParameterReference* reference) { visit(reference, support); });
        });
      }
    }
    if (CParameterConditionalSupport* support = m_conditionalSupport.get()) {
      support->ForEachCondition([&](CParameterCondition& condition) {
        condition.ForEachReference([&](CParameterReference* reference) { visit(reference, support); });
      });
    }
  }

  // Dependencies for the online refresh.
  bool CollectUnitDependencies(std::vector<CParameterEntry*>* list);
  bool CollectAllowedValuesDependencies(std::vector<CParameterEntry*>& list);

  // Reading the whole value (numbers in the unit in force).
  bool ValueToDouble(const CParameterValue& value, double& out, std::u16string& unitText);
  bool ValueToInt64(const CParameterValue& value, std::int64_t& out, std::u16string& unitText);
  bool ValueToUInt64(const CParameterValue& value, std::uint64_t& out, std::u16string& unitText);
  bool GetValueAsDouble(double& out);
  bool GetValue(std::int64_t& out);
  bool GetValueUInt64(std::uint64_t& out);
  bool FormatValueText(const CParameterValue& value, std::u16string& text, std::u16string& unitText, int format);
  bool GetValueText(std::u16string& text, std::u16string& unitText, int format);
  bool GetRawValue(std::uint8_t* out, int size) override;

  // Writing the whole value.
  bool SetValueDouble(double x);
  bool SetValue(std::int64_t x);
  bool SetValueUInt64(std::uint64_t x);
  bool SetValueFromText(const std::u16string& text, int format);
  bool SetActualValue(const CParameterValue& value);
  bool SetValueFromData(const std::uint8_t* data, int size);
  bool SetValueFromData(int size, const std::uint8_t* bytes) override { return SetValueFromData(bytes, size); }

  // Structure members (no unit).
  bool GetStructMemberValueDouble(const std::u16string& member, double& out);
  bool GetStructMemberValue(const std::u16string& member, std::int64_t& out);
  bool GetStructMemberValueUInt64(const std::u16string& member, std::uint64_t& out);
  bool GetStructMemberValueText(const std::u16string& member, std::u16string& text, int format);
  bool SetStructMemberValueDouble(const std::u16string& member, double x);
  bool SetStructMemberValue(const std::u16string& member, std::int64_t x);
  bool SetStructMemberValueUInt64(const std::u16string& member, std::uint64_t x);
  bool SetStructMemberValueFromText(const std::u16string& member, const std::u16string& text, int format);
  bool MemberToDouble(const std::u16string& member, const CParameterValue* value, double& out) const;
  bool MemberToInt64(const std::u16string& member, const CParameterValue* value, std::int64_t& out) const;

  // Ranges and allowed values (unit in force).
  bool GetRange(double& minimum, double& maximum);
  bool GetRangeInt64(std::int64_t& minimum, std::int64_t& maximum);
  bool GetRangeUInt64(std::uint64_t& minimum, std::uint64_t& maximum);
  bool GetAllowedValuesDouble(std::vector<double>& list);
  bool GetAllowedValues(std::vector<std::int64_t>& list);
  bool GetAllowedValuesUInt64(std::vector<std::uint64_t>& list);
  bool IsValueAllowedDouble(double x);
  bool IsValueAllowed(std::int64_t x);
  bool IsValueAllowedUInt64(std::uint64_t x);
  bool GetAllowedValueTexts(std::vector<std::u16string>& list, int format);
  bool IsAllowedValueText(const std::u16string& text, int format);
  bool GetStructMemberRange(const std::u16string& member, double& minimum, double& maximum);
  bool GetStructMemberRangeInt64(const std::u16string& member, std::int64_t& minimum, std::int64_t& maximum);
  bool GetStructMemberRangeUInt64(const std::u16string& member, std::uint64_t& minimum, std::uint64_t& maximum);
  bool GetStructMemberAllowedValuesDouble(const std::u16string& member, std::vector<double>& list);
  bool GetStructMemberAllowedValues(const std::u16string& member, std::vector<std::int64_t>& list);
  bool GetStructMemberAllowedValuesUInt64(const std::u16string& member, std::vector<std::uint64_t>& list);
  bool IsStructMemberValueAllowedDouble(const std::u16string& member, double x);
  bool IsStructMemberValueAllowed(const std::u16string& member, std::int64_t x);
  bool IsStructMemberValueAllowedUInt64(const std::u16string& member, std::uint64_t x);
  bool GetMemberValueTexts(const std::u16string& member, std::vector<std::u16string>& list, int format);
  bool IsAllowedStructMemberText(const std::u16string& member, const std::u16string& text, int format);

  // Correction and defaults.
  bool CorrectValue();
  void CorrectEnumValue();
  bool CorrectStructMemberValue(const std::u16string& member);
  bool GetDefaultNumber(double& out, std::u16string& unitText);
  bool GetStructMemberDefaultNumber(const std::u16string& member, double& out);
  bool ApplyDefaultValue();
  bool ApplyStructMemberDefaultValue(const std::u16string& member);
  bool ApplyConfiguredValues(const CParameterDefaultConfiguration* configuration, const std::u16string& member);

  // Change propagation.
  bool NotifyDependents();
  bool NotifyCallbacks() override;

  // Reference target.
  void GetUnitScaling(double& multiplier, double& offset, int& decimals) override;
  bool SelectUnit() override { return SelectCurrentUnit(); }

 private:
  friend class CParameterDictionary;
  template <class Convert>
  bool WritePath(Convert&& convert);
  bool FinishWrite(const CParameterValue& old);
  bool NotifyMemberWrite(CParameterStructVariable* member, const CParameterValue& old);
  template <class Write>
  bool MemberWrite(const std::u16string& member, Write&& write);
  bool ValueChangedSince(const CParameterValue& old) const;
  bool ReadCurrentNumber(double& out);
  bool IsCurrentNumberAllowed();
  template <class T, class FromSet, class FromEnum, class FromSimple>
  bool AllowedList(const std::u16string& member, std::vector<T>& list, FromSet&& fromSet, FromEnum&& fromEnum,
                   FromSimple&& fromSimple);
  template <class T, class FromSet, class FromType>
  bool RangeOf(const std::u16string& member, T& minimum, T& maximum, FromSet&& fromSet, FromType&& fromType);
  const CParameterDataType* MemberDataType(const std::u16string& member) const;
  bool MemberFixed(const std::u16string& member) const;
  bool ClampStructMemberToRange(const std::u16string& member);
  bool SelectUnitNow(const std::u16string& member);

  struct LinkIds {
    std::u16string dataTypeId;
    std::u16string flagsId;
    std::u16string conditionalSupportId;
    std::vector<std::u16string> unitIds;
    std::vector<std::u16string> quantityIds;
    std::vector<std::u16string> allowedValuesIds;
    std::vector<std::u16string> userLevelIds;
    bool empty() const {
      return dataTypeId.empty() && flagsId.empty() && conditionalSupportId.empty() && unitIds.empty() &&
             quantityIds.empty() && allowedValuesIds.empty() && userLevelIds.empty();
    }
  };
  // The entry's ids, empty ones when it has none; OwnIds makes them its own first.
  static const LinkIds& NoLinkIds();
  const LinkIds& Ids() const { return m_linkIds ? *m_linkIds : NoLinkIds(); }
  LinkIds& OwnIds();

  std::int32_t m_valueCheck = 0;
  bool m_defaultFits = true;
  bool m_actualFits = true;
  std::int32_t m_fixed = 0;
  std::int32_t m_persistent = 0;
  std::int32_t m_debugOnly = 0;
  std::uint8_t m_subIndex = 0;
  CDataTypeHandle m_dataType;
  CParameterAccess m_access;
  CParameterValue m_defaultValue;
  CParameterValue m_actualValue;
  std::vector<std::unique_ptr<CParameterUnit>> m_units;
  std::int32_t m_fallbackUnit = 0;
  std::vector<std::unique_ptr<CParameterAllowedValues>> m_allowedValues;
  std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
  // The ids the link step resolves, which few entries have: held apart, and only when one is set.
  std::unique_ptr<LinkIds> m_linkIds;
  std::vector<CParameterDependencies*> m_dependents;
  std::vector<CParameterEntryCallback*> m_callbacks;
  // Set while this entry tells its dependents: a description whose dependencies form a cycle comes back
  // here, and the propagation ends instead of recursing without bound.
  bool m_propagating = false;
  // Set while the unit in force is chosen: unit configurations and supports that lead back to this
  // entry read the marks as they stand instead of choosing again without end.
  bool m_choosingUnit = false;
};
