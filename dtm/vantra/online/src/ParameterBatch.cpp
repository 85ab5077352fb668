#include "dtm/vantra/online/ParameterBatch.h"

#include <algorithm>
#include <map>

namespace {

bool Read(const CParameterReference* reference, std::int64_t& value) {
  return reference != nullptr && reference->GetValue(value);
}

// The allowed values of what the reference names (the entry or its member) and their texts, paired by
// position while texts remain.
bool AllowedValuesWithTexts(CParameterReference& reference, std::vector<std::int64_t>& values,
                            std::vector<std::u16string>& texts) {
  CParameterEntry* entry = reference.GetEntry();
  if (!entry) return false;
  const std::u16string& member = reference.GetMemberId();
  if (member.empty()) return entry->GetAllowedValues(values) && entry->GetAllowedValueTexts(texts, 1);
  return entry->GetStructMemberAllowedValues(member, values) && entry->GetMemberValueTexts(member, texts, 1);
}

}  // namespace

bool CParameterBatch::Attach(CParameterEntry* context, std::vector<CParameterBatchItem*>* items) {
  m_context = context;
  m_items = items;
  return true;
}

template <class Body>
bool CParameterBatch::Quietly(Body&& body) {
  korvel::CLockGuard guard(m_lock);
  const bool quiet = m_quiet;
  m_quiet = true;
  const bool result = body();
  m_quiet = quiet;
  return result;
}

bool CParameterBatch::SaveAndClearSelections(CSavedSelections& saved) {
  if (!m_items) return false;
  for (CParameterBatchItem* item : *m_items) {
    CParameterReference* selection = item->GetSelection();
    if (!selection) continue;
    std::int64_t value = 0;
    if (!selection->GetValue(value)) return false;
    saved.emplace_back(selection, value);
    if (!selection->SetValue(0)) return false;
  }
  return true;
}

bool CParameterBatch::SaveAndSetInputSides(std::int64_t value, CSavedSelections& saved) {
  if (!m_items) return true;
  for (CParameterBatchItem* item : *m_items) {
    std::int64_t direction = -1;
    CParameterReference* input = item->GetInputSide();
    if (!Read(item->GetDirection(), direction) || direction != 0 || !input) continue;
    std::int64_t old = 0;
    if (!input->GetValue(old)) return false;
    saved.emplace_back(input, old);
    if (!input->SetValue(value)) return false;
  }
  return true;
}

// Both restores go backwards: items that share one reference saved its value first and the cleared value
// after it, and the value saved first is the one that must come back last.
bool CParameterBatch::RestoreSelections(const CSavedSelections& saved) {
  const bool quiet = m_quiet;
  m_quiet = true;
  bool ok = true;
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (!it->first->SetValue(it->second)) {
      ok = false;
      break;
    }
  }
  m_quiet = quiet;
  return ok;
}

bool CParameterBatch::RestoreSavedValues(const CSavedSelections& saved) {
  if (saved.empty()) return false;
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (!it->first->SetValue(it->second)) return false;
  }
  return true;
}

bool CParameterBatch::FindReferenceWithValue(std::int64_t value, const CSavedSelections& saved,
                                             CParameterReference*& found) {
  for (const auto& [reference, savedValue] : saved) {
    if (savedValue == value) {
      found = reference;
      return true;
    }
  }
  return false;
}

bool CParameterBatch::FindFreeItem(CParameterBatchItem*& item) {
  korvel::CLockGuard guard(m_lock);
  if (!m_items) return false;
  for (CParameterBatchItem* candidate : *m_items) {
    std::int64_t value = 0;  // a selection that cannot be read counts as free
    if (CParameterReference* selection = candidate->GetSelection()) selection->GetValue(value);
    if (value == 0) {
      item = candidate;
      return true;
    }
  }
  return false;
}

bool CParameterBatch::FindItemWithValue(std::int64_t value, CParameterBatchItem*& item) {
  return Quietly([&] {
    CSavedSelections saved;
    SaveAndClearSelections(saved);
    // Whatever was saved goes back, also after a failed save.
    if (!RestoreSelections(saved)) return false;
    CParameterReference* found = nullptr;
    if (!FindReferenceWithValue(value, saved, found) || !m_items) return false;
    for (CParameterBatchItem* candidate : *m_items) {
      if (candidate->GetSelection() == found) {
        item = candidate;
        return true;
      }
    }
    return false;
  });
}

template <class Side>
bool CParameterBatch::CollectAllowing(std::int64_t value, std::vector<CParameterBatchItem*>& items, bool inputSides,
                                      Side&& side) {
  std::vector<CParameterBatchItem*> found;
  const bool result = Quietly([&] {
    CSavedSelections saved;
    bool ok = inputSides ? SaveAndSetInputSides(0, saved) : SaveAndClearSelections(saved);
    if (ok && m_items) {
      for (CParameterBatchItem* item : *m_items) {
        CParameterReference* reference = side(item);
        if (!reference || !reference->GetEntry()) continue;
        std::vector<std::int64_t> values;
        std::vector<std::u16string> texts;
        ok = AllowedValuesWithTexts(*reference, values, texts);
        const std::size_t paired = std::min(values.size(), texts.size());
        if (std::any_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(paired),
                        [&](std::int64_t v) { return value == -1 || v == value; }))
          found.push_back(item);
      }
    }
    if (inputSides) {
      RestoreSavedValues(saved);
    } else {
      RestoreSelections(saved);
    }
    return ok;
  });
  items.insert(items.end(), found.begin(), found.end());
  return result;
}

bool CParameterBatch::CollectItemsAllowingValue(std::int64_t value, std::vector<CParameterBatchItem*>& items) {
  return CollectAllowing(value, items, false, [](CParameterBatchItem* item) { return item->GetSelection(); });
}

bool CParameterBatch::CollectItemsAllowingInputValue(std::int64_t value, std::vector<CParameterBatchItem*>& items) {
  if (!m_context) return false;
  return CollectAllowing(value, items, true, [](CParameterBatchItem* item) { return item->GetInputSide(); });
}

CParameterBatchItem* CParameterBatch::ItemWithInputSide(const CParameterReference* reference) const {
  if (!m_items || !reference) return nullptr;
  for (CParameterBatchItem* item : *m_items) {
    if (item->GetInputSide() == reference) return item;
  }
  return nullptr;
}

bool CParameterBatch::FindItemWithInputValueOnce(std::int64_t value, CParameterBatchItem*& item) {
  return Quietly([&] {
    CSavedSelections saved;
    SaveAndSetInputSides(0, saved);
    RestoreSavedValues(saved);
    CParameterReference* found = nullptr;
    if (!FindReferenceWithValue(value, saved, found)) return false;
    item = ItemWithInputSide(found);
    return item != nullptr;
  });
}

bool CParameterBatch::FindItemWithInputValue(std::int64_t value, CParameterBatchItem*& item, bool searchAlternatives) {
  if (FindItemWithInputValueOnce(value, item)) return true;
  if (!searchAlternatives) return false;
  static const std::map<std::int64_t, std::vector<std::int64_t>> kAlternatives = {
      {1, {2, 3}}, {2, {1, 3}}, {3, {2, 1, 4}}, {4, {3}}};
  const auto alternatives = kAlternatives.find(value);
  if (alternatives == kAlternatives.end()) return false;
  for (std::int64_t alternative : alternatives->second) {
    if (FindItemWithInputValueOnce(alternative, item)) return true;
  }
  return false;
}

bool CParameterBatch::CollectInputValueTexts(std::vector<std::u16string>& texts) {
  if (!m_context) return false;
  std::map<std::size_t, std::u16string> byPosition;
  const bool result = Quietly([&] {
    CSavedSelections saved;
    const bool ok = SaveAndSetInputSides(0, saved);
    if (ok && m_items) {
      for (CParameterBatchItem* item : *m_items) {
        CParameterReference* input = item->GetInputSide();
        if (!input || !input->GetEntry()) continue;
        std::vector<std::int64_t> values;
        std::vector<std::u16string> itemTexts;
        AllowedValuesWithTexts(*input, values, itemTexts);
        for (std::size_t i = 0; i < std::min(values.size(), itemTexts.size()); ++i) byPosition[i + 1] = itemTexts[i];
      }
    }
    RestoreSavedValues(saved);
    return ok;
  });
  for (const auto& [position, text] : byPosition) texts.push_back(text);
  return result;
}

template <class Accept>
bool CParameterBatch::FindFree(CParameterReference*& reference, const std::vector<CParameterBatchItem*>& avoid,
                               Accept&& accept) {
  if (!m_context || !m_items) return false;
  CParameterReference* found = nullptr;
  for (CParameterBatchItem* item : *m_items) {
    std::int64_t direction = -1;
    if (!Read(item->GetDirection(), direction) || (direction != 0 && direction != 1)) continue;
    CParameterReference* side = direction == 0 ? item->GetInputSide() : item->GetOutputSide();
    std::int64_t value = 0;
    if (!Read(side, value) || !accept(direction, value)) continue;
    found = item->GetInputSide();
    if (std::find(avoid.begin(), avoid.end(), item) == avoid.end()) {
      reference = found;
      return true;
    }
  }
  // Every free item is to be avoided: the last of them is the answer.
  if (!found) return false;
  reference = found;
  return true;
}

bool CParameterBatch::FindFreeInput(CParameterReference*& reference, const std::vector<CParameterBatchItem*>& avoid) {
  return FindFree(reference, avoid, [](std::int64_t, std::int64_t value) { return value == 0; });
}

bool CParameterBatch::FindFreeInputAvoiding(CParameterReference*& reference,
                                            const std::vector<CParameterBatchItem*>& avoid,
                                            const std::vector<std::int64_t>& values) {
  return FindFree(reference, avoid, [&](std::int64_t direction, std::int64_t value) {
    if (direction == 1) return true;
    return value == 0 || std::find(values.begin(), values.end(), value) == values.end();
  });
}

bool CParameterBatch::FindFreeItemForSeven(CParameterBatchItem*& item) {
  std::vector<CParameterBatchItem*> avoid;
  CollectItemsAllowingInputValue(7, avoid);
  korvel::CLockGuard guard(m_lock);
  CParameterReference* reference = nullptr;
  if (!FindFreeInput(reference, avoid)) return false;
  item = ItemWithInputSide(reference);
  return item != nullptr;
}

bool CParameterBatch::FindFreeItemAvoiding(CParameterBatchItem*& item, const std::vector<std::int64_t>& values) {
  std::vector<CParameterBatchItem*> avoid;
  CollectItemsAllowingInputValue(7, avoid);
  korvel::CLockGuard guard(m_lock);
  CParameterReference* reference = nullptr;
  if (!FindFreeInputAvoiding(reference, avoid, values)) return false;
  item = ItemWithInputSide(reference);
  return item != nullptr;
}
