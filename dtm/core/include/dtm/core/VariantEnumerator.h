#pragma once
// An IEnumVARIANT over a copied array of VARIANTs (the collections' _NewEnum). Its clones share nothing.
#include <vector>

#include "dtm/core/PrivateParameters.h"
#include "platform/com/atl.h"

class CVariantEnumerator : public korvel::com::CComObjectRootEx<korvel::com::CComSingleThreadModel>,
                           public IEnumVARIANT {
 public:
  BEGIN_COM_MAP(CVariantEnumerator)
  COM_INTERFACE_ENTRY(IEnumVARIANT)
  END_COM_MAP()

  // A new enumerator holding copies of the items, with a reference for the caller; null on failure.
  static IEnumVARIANT* Create(const std::vector<VariantPtr>& items, std::size_t position = 0);

  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) override;
  STDMETHOD(Skip)(ULONG count) override;
  STDMETHOD(Reset)() override;
  STDMETHOD(Clone)(IEnumVARIANT** copy) override;

 private:
  std::vector<VariantPtr> m_Items;
  std::size_t m_nPosition = 0;
};
