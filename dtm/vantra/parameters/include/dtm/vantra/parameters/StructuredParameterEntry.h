#pragma once
// A dictionary entry that groups several parameters under one object index: a record or array object of
// the controller whose subindexes are member entries of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterEntry.h"

class CStructuredParameterEntry : public CParameterEntryBase {
 public:
  CStructuredParameterEntry();
  // Copies hold copies of the members.
  CStructuredParameterEntry(const CStructuredParameterEntry& other);
  CStructuredParameterEntry& operator=(const CStructuredParameterEntry& other);
  ~CStructuredParameterEntry() override;

  void Serialize(CArchive& ar) override;
  CParameterEntryBase* Clone() const override;
  bool Reset() override;
  bool ClearValueData() override;
  bool ClampToRange() override;
  void SetClassName() override;
  bool SetFilter(const CParameterFilter* filter) override;
  int GetSize(int unit) const override;
  bool AddCallback(CParameterEntryCallback* callback) override;
  bool RemoveCallback(CParameterEntryCallback* callback) override;
  bool RemoveAllCallbacks() override;
  CParameterEntryBase* FindByUniqueId(const std::u16string& uniqueId) override;
  CParameterEntry* FindByIndex(std::uint16_t index, std::uint16_t subIndex) override;
  int GetMemberCount() const override { return static_cast<int>(m_members.size()); }
  bool IsVisible() const override;
  CStructuredParameterEntry* AsStructuredEntry() override { return this; }
  using CParameterEntryBase::AsStructuredEntry;

  bool AddMemberCopy(const CParameterEntryBase* entry);
  // Appends the member itself (no copy); false for null. The member keeps its filter.
  bool AdoptMember(std::unique_ptr<CParameterEntryBase> member);
  bool DeleteAllMembers();
  bool HasUserLevel(const std::u16string& uniqueId) const;
  const std::vector<std::unique_ptr<CParameterEntryBase>>& GetMembers() const { return m_members; }

 private:
  // The dictionary appends members of an entry it holds itself and keeps its lookups current.
  friend class CParameterDictionary;
  std::vector<std::unique_ptr<CParameterEntryBase>> m_members;
};
