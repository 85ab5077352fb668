#pragma once
// Batch evaluation over the inputs and outputs of the device model. Which function an input may select
// depends on what the others selected (a function belongs to one input at a time), so to learn which
// input carries a function, which could carry it, or what the selection offers in full, the batch saves
// every selection, clears it, evaluates, and writes the saved values back. Every composite operation
// restores every saved value before it ends, also after a failure, so no selection stays cleared.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterReference.h"

// One input or output as the batch sees it: the references through which it selects its function.
// Each may be null when the item has no such reference.
class CParameterBatchItem {
 public:
  virtual ~CParameterBatchItem() = default;
  // The function selection of an analog input (the item's first reference).
  virtual CParameterReference* GetSelection() = 0;
  // Which side the item works on: 0 its input side, 1 its output side.
  virtual CParameterReference* GetDirection() = 0;
  virtual CParameterReference* GetInputSide() = 0;
  virtual CParameterReference* GetOutputSide() = 0;
};

// The values saved from references, in the order they were saved.
using CSavedSelections = std::vector<std::pair<CParameterReference*, std::int64_t>>;

class CParameterBatch {
 public:
  CParameterBatch() = default;
  CParameterBatch(const CParameterBatch&) = delete;
  CParameterBatch& operator=(const CParameterBatch&) = delete;

  bool Attach(CParameterEntry* context, std::vector<CParameterBatchItem*>* items);
  bool SetQuiet() { return m_quiet = true; }
  bool ClearQuiet() {
    m_quiet = false;
    return true;
  }
  bool IsQuiet() const { return m_quiet; }

  // Simple operations; the caller holds the lock.
  bool SaveAndClearSelections(CSavedSelections& saved);
  bool SaveAndSetInputSides(std::int64_t value, CSavedSelections& saved);
  bool RestoreSelections(const CSavedSelections& saved);
  bool RestoreSavedValues(const CSavedSelections& saved);
  static bool FindReferenceWithValue(std::int64_t value, const CSavedSelections& saved, CParameterReference*& found);

  // Composite operations.
  bool FindFreeItem(CParameterBatchItem*& item);
  bool FindItemWithValue(std::int64_t value, CParameterBatchItem*& item);
  // -1 accepts any allowed value.
  bool CollectItemsAllowingValue(std::int64_t value, std::vector<CParameterBatchItem*>& items);
  bool FindItemWithInputValue(std::int64_t value, CParameterBatchItem*& item, bool searchAlternatives);
  bool CollectItemsAllowingInputValue(std::int64_t value, std::vector<CParameterBatchItem*>& items);
  bool CollectInputValueTexts(std::vector<std::u16string>& texts);
  bool FindFreeInput(CParameterReference*& reference, const std::vector<CParameterBatchItem*>& avoid);
  bool FindFreeInputAvoiding(CParameterReference*& reference, const std::vector<CParameterBatchItem*>& avoid,
                             const std::vector<std::int64_t>& values);
  bool FindFreeItemForSeven(CParameterBatchItem*& item);
  bool FindFreeItemAvoiding(CParameterBatchItem*& item, const std::vector<std::int64_t>& values);

 private:
  // Runs `body` under the lock with the quiet flag set, restoring the flag afterwards.
  template <class Body>
  bool Quietly(Body&& body);
  template <class Side>
  bool CollectAllowing(std::int64_t value, std::vector<CParameterBatchItem*>& items, bool inputSides, Side&& side);
  bool FindItemWithInputValueOnce(std::int64_t value, CParameterBatchItem*& item);
  template <class Accept>
  bool FindFree(CParameterReference*& reference, const std::vector<CParameterBatchItem*>& avoid, Accept&& accept);
  CParameterBatchItem* ItemWithInputSide(const CParameterReference* reference) const;

  CParameterEntry* m_context = nullptr;
  std::vector<CParameterBatchItem*>* m_items = nullptr;
  bool m_quiet = false;
  korvel::CMutex m_lock;
};
