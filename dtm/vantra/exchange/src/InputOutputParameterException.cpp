#include "dtm/vantra/exchange/InputOutputParameterException.h"

#include <algorithm>

#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"

using Holder = CInputOutputParameterException::CInputOutputConfigurationException;

CInputOutputParameterException::CInputOutputConfigurationException::~CInputOutputConfigurationException() = default;

CInputOutputParameterException::~CInputOutputParameterException() = default;

bool CInputOutputParameterException::Reset() {
  m_configurations.clear();
  m_plainEntries.clear();
  return CParameterException::Reset();
}

int CInputOutputParameterException::FindConfiguration(std::uint16_t index, Holder** holder) const {
  if (holder == nullptr) return 0;
  for (const auto& configuration : m_configurations) {
    if (configuration->index == index) {
      *holder = configuration.get();
      return 1;
    }
  }
  return 0;
}

int CInputOutputParameterException::AddConfigurationEntry(CObjectEntry* entry, Holder* holder) {
  holder->entries.push_back(entry);
  return 1;
}

bool CInputOutputParameterException::ClaimGrouped(CObjectEntry* entry) {
  Holder* holder = nullptr;
  if (!FindConfiguration(entry->GetIndex(), &holder)) {
    m_configurations.push_back(std::make_unique<Holder>(entry->GetIndex(), m_pWrapper, this));
    holder = m_configurations.back().get();
  }
  AddConfigurationEntry(entry, holder);
  ++m_claimedCount;
  return true;
}

bool CInputOutputParameterException::ClaimPlain(CObjectEntry* entry) {
  m_plainEntries.push_back(entry);
  ++m_claimedCount;
  return true;
}

bool CInputOutputParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                                   RunningFlag* running) {
  std::uint32_t s = stepCount;
  stepCount += m_claimedCount;
  bool result = true;
  for (const auto& holder : m_configurations) {
    if (!IsRunning(running)) break;
    if (holder->wrapper == nullptr) {
      result = false;
      continue;
    }
    if (!ApplyConfiguration(*holder, process, s)) result = false;
  }
  if (IsRunning(running) && !WritePlainEntries(process, s, running)) result = false;
  Progress(process, stepCount);
  Reset();
  return result;
}

int CInputOutputParameterException::ApplyConfiguration(Holder& holder, CParameterProcessBase* process,
                                                       std::uint32_t& s) {
  if (holder.owner == nullptr) return 0;
  ReadCurrentValues(holder);
  if (holder.wrapper == nullptr) return 0;
  int result = 1;
  for (CObjectEntry* entry : holder.entries) {
    if (!ResolveConflicts(holder, entry)) {
      result = 0;
      continue;
    }
    std::uint32_t code = 0;
    if (holder.wrapper->WriteObject(entry, &code)) {
      UpdateSavedValue(holder, entry);
    } else {
      result = 0;
      ReportWriteError(entry, code);
    }
    Progress(process, ++s);
  }
  holder.savedEntries.clear();
  holder.wrapper->GotoSafeState(nullptr);
  return result;
}

void CInputOutputParameterException::ReadCurrentValues(Holder& holder) {
  holder.savedEntries.clear();
  if (holder.wrapper == nullptr) return;
  for (CObjectEntry* entry : holder.entries) {
    std::unique_ptr<CObjectEntry> copy(static_cast<CObjectEntry*>(entry->Clone()));
    std::uint32_t code = 0;
    // A subindex whose value cannot be read takes no part in the conflict check.
    if (holder.wrapper->ReadObject(copy.get(), &code)) holder.savedEntries.push_back(std::move(copy));
  }
}

int CInputOutputParameterException::ResolveConflicts(Holder& holder, CObjectEntry* entry) {
  for (const auto& saved : holder.savedEntries) {
    if (saved->IsSameObject(entry) || !saved->IsSameValue(*entry)) continue;
    if (!ReassignValue(holder, saved.get())) return 0;
  }
  return 1;
}

int CInputOutputParameterException::ReassignValue(Holder& holder, CObjectEntry* saved) {
  if (holder.wrapper == nullptr || saved == nullptr || holder.owner == nullptr) return 0;
  std::uint16_t value = 0;
  if (!FindFreeValue(holder, value)) return 0;
  if (!saved->SetValueData(2, &value)) return 0;
  std::uint32_t code = 0;
  if (!holder.wrapper->WriteObject(saved, &code)) {
    ReportWriteError(saved, code);
    return 0;
  }
  return 1;
}

int CInputOutputParameterException::FindFreeValue(const Holder& holder, std::uint16_t& value) const {
  for (std::uint16_t v = 0; v <= 15; ++v) {
    const bool held = std::any_of(holder.savedEntries.begin(), holder.savedEntries.end(), [v](const auto& saved) {
      return saved->GetValueSize() == 2 && saved->GetValue()[0] == (v & 0xFF) && saved->GetValue()[1] == (v >> 8);
    });
    if (!held) {
      value = v;
      return 1;
    }
  }
  return 0;
}

void CInputOutputParameterException::UpdateSavedValue(Holder& holder, CObjectEntry* entry) {
  std::uint8_t bytes[2];
  if (!entry->GetValueData(2, bytes)) return;
  for (const auto& saved : holder.savedEntries) {
    if (saved->IsSameObject(entry)) {
      saved->SetValueData(2, bytes);
      return;
    }
  }
}

int CInputOutputParameterException::WritePlainEntries(CParameterProcessBase* process, std::uint32_t& s,
                                                      RunningFlag* running) {
  if (m_pWrapper == nullptr) return 0;
  int result = 1;
  for (CObjectEntry* entry : m_plainEntries) {
    if (result != 0 && IsRunning(running)) {
      std::uint32_t code = 0;
      if (!m_pWrapper->WriteObject(entry, &code)) {
        ReportWriteError(entry, code);
        result = 0;
      }
    }
    Progress(process, ++s);
  }
  return result;
}

bool CLirakInputOutputParameterException::CatchObject(CObjectEntry* entry) {
  if (entry == nullptr) return false;
  const std::uint16_t i = entry->GetIndex();
  if ((i == 0x2070 || i == 0x2079) && entry->GetSubIndex() != 0) return ClaimGrouped(entry);
  if (i == 0x2071 || i == 0x2078) return ClaimPlain(entry);
  return false;
}

bool CLirak2InputOutputParameterException::CatchObject(CObjectEntry* entry) {
  if (entry == nullptr) return false;
  const std::uint16_t i = entry->GetIndex();
  if ((i == 0x2070 || i == 0x2079 || i == 0x207B) && entry->GetSubIndex() != 0) return ClaimGrouped(entry);
  if (i == 0x2071 || i == 0x2078 || i == 0x207D) return ClaimPlain(entry);
  return false;
}
