/*
 * Hands out copies of a list of VARIANTs through IEnumVARIANT. Each enumerator owns its items, so
 * a clone starts at its source's position and then moves independently.
 */
#include "dtm/core/VariantEnumerator.h"

IEnumVARIANT* CVariantEnumerator::Create(const std::vector<VariantPtr>& items, std::size_t position) {
  korvel::com::CComObject<CVariantEnumerator>* enumerator = nullptr;
  if (FAILED(korvel::com::CComObject<CVariantEnumerator>::CreateInstance(&enumerator))) return nullptr;
  // The caller receives this reference; on a failed copy, Release gives it up and so ends the
  // half-filled object.
  enumerator->AddRef();
  for (const VariantPtr& item : items) {
    VariantPtr copy = item ? CopyVariant(*item) : nullptr;
    if (!copy) {
      enumerator->Release();
      return nullptr;
    }
    enumerator->m_Items.push_back(std::move(copy));
  }
  enumerator->m_nPosition = position;
  return enumerator;
}

HRESULT CVariantEnumerator::Next(ULONG count, VARIANT* items, ULONG* fetched) {
  if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
  ULONG given = 0;
  while (given < count && m_nPosition < m_Items.size()) {
    VariantInit(&items[given]);
    // The position moves only after a successful copy. With two items left, Next(3) gives two and
    // S_FALSE.
    if (FAILED(VariantCopy(&items[given], m_Items[m_nPosition].get()))) break;
    ++given;
    ++m_nPosition;
  }
  if (fetched) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

HRESULT CVariantEnumerator::Skip(ULONG count) {
  // The position must not exceed the size, or this unsigned subtraction wraps.
  const std::size_t left = m_Items.size() - m_nPosition;
  const bool all = count <= left;
  m_nPosition += all ? count : left;
  return all ? S_OK : S_FALSE;
}

HRESULT CVariantEnumerator::Reset() {
  m_nPosition = 0;
  return S_OK;
}

HRESULT CVariantEnumerator::Clone(IEnumVARIANT** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = Create(m_Items, m_nPosition);
  return *copy ? S_OK : E_OUTOFMEMORY;
}
