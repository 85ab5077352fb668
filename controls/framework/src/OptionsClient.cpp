#include "controls/framework/OptionsClient.h"

#include "platform/com/entry.h"

COptionsClient* COptionsClient::Create(CObserver* owner) {
  CComObject<COptionsClient>* client = nullptr;
  if (FAILED(CComObject<COptionsClient>::CreateInstance(&client)) || client == nullptr) return nullptr;
  client->AddRef();
  client->SetOwner(owner);
  return client;
}

STDMETHODIMP COptionsClient::OnOptionChanged() {
  return korvel::com::ModuleEntry([&]() -> HRESULT {
    if (m_pOwner == nullptr) return E_FAIL;
    m_pOwner->OnOptionChanged();
    return S_OK;
  });
}
