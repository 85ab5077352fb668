#include "fdt/documents/EnumeratorEntry.h"

#include "fdt/documents/FdtArchive.h"

void SerializeEnumeratorList(CArchive& ar, CEnumeratorList* list) {
  if (list == nullptr) return;
  if (ar.IsStoring()) {
    korvel::fdt::WriteElementCount(ar, list->size());
    for (const auto& entry : *list) {
      korvel::fdt::WriteTexts(ar, {&entry->m_sFourth, &entry->m_sSecond, &entry->m_sFirst, &entry->m_sThird});
    }
    return;
  }
  const LONG count = korvel::fdt::ReadElementCount(ar, 4 * korvel::fdt::kMinimumTextBytes);
  CEnumeratorList loaded;
  loaded.reserve(static_cast<std::size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    auto entry = std::make_unique<CEnumeratorEntry>();
    korvel::fdt::SerializeTexts(ar, {&entry->m_sFourth, &entry->m_sSecond, &entry->m_sFirst, &entry->m_sThird});
    loaded.push_back(std::move(entry));
  }
  *list = std::move(loaded);
}

void DeleteEnumeratorEntries(CEnumeratorList* list) {
  if (list != nullptr) list->clear();
}
