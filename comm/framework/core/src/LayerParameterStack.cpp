#include "comm/framework/core/LayerParameterStack.h"

CParameterSet* CLayerParameterSet::Clone() const {
  auto* copy = new CLayerParameterSet(0);
  copy->AssignWithLayer(*this);
  return copy;
}

void CLayerParameterSet::AssignWithLayer(const CLayerParameterSet& other) {
  if (&other == this) return;
  CParameterSet::operator=(other);
  m_nLayerCode = other.m_nLayerCode;
}

bool CLayerParameterSet::EqualsWithLayer(const CLayerParameterSet& other) const {
  if (&other == this) return true;
  return Equals(other) && m_nLayerCode == other.m_nLayerCode;
}

void CLayerParameterStack::Assign(const CLayerParameterStack& other) {
  if (&other != this) *this = other;
}

namespace {
// Every set of a layer stack is a layer set: Push and the copies made by Clone are the only way in.
const CLayerParameterSet* AsLayerSet(const CParameterSet* set) { return static_cast<const CLayerParameterSet*>(set); }
}  // namespace

bool CLayerParameterStack::Equals(const CLayerParameterStack& other) const {
  auto theirs = other.m_Sets.begin();
  for (const CParameterSet* mine : m_Sets) {
    if (theirs == other.m_Sets.end()) break;
    if (!AsLayerSet(mine)->EqualsWithLayer(*AsLayerSet(*theirs))) return false;
    ++theirs;
  }
  return true;
}

bool CLayerParameterStack::Push(const CLayerParameterSet& set) {
  CParameterSet* copy = set.Clone();
  if (copy == nullptr) return false;
  m_Sets.push_back(copy);
  return true;
}

bool CLayerParameterStack::PopLayerSet(CLayerParameterSet* out, std::int32_t layerCode) {
  if (m_Sets.empty() || m_Sets.front() == nullptr) return false;
  const CLayerParameterSet* front = AsLayerSet(m_Sets.front());
  if (front->GetLayerCode() != layerCode) return false;
  if (out != nullptr) out->AssignWithLayer(*front);
  delete front;
  m_Sets.pop_front();
  return true;
}

CLayerParameterSet* CLayerParameterStack::FindLayerSet(std::int32_t layerCode) const {
  for (CParameterSet* set : m_Sets) {
    auto* layerSet = static_cast<CLayerParameterSet*>(set);
    if (layerSet != nullptr && layerSet->GetLayerCode() == layerCode) return layerSet;
  }
  return nullptr;
}

bool CLayerParameterStack::GetParameterData(std::int32_t layerCode, const CStdStr<WCHAR>& name, void* buffer,
                                            std::uint32_t length) const {
  const CLayerParameterSet* set = FindLayerSet(layerCode);
  return set != nullptr && set->GetEntryData(name, buffer, length);
}
