#pragma once
// The controls' listener of the frame's options: the COM object a control registers with the frame's
// options server (through its DTM) for the options it follows. The frame calls it once right after the
// registration and again whenever such an option changes; it tells its owner, which reads the options again.
#include "fdt/option_keys/Observer.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"

class COptionsClient : public CComObjectRootEx<CComMultiThreadModel>, public IOptionsClient {
 public:
  BEGIN_COM_MAP(COptionsClient)
  COM_INTERFACE_ENTRY(IOptionsClient)
  END_COM_MAP()

  // A new client with one reference for the caller; null when it cannot be made.
  static COptionsClient* Create(CObserver* owner = nullptr);

  // The owner told of changes (not owned; null: none).
  void SetOwner(CObserver* owner) { m_pOwner = owner; }
  CObserver* GetOwner() const { return m_pOwner; }

  // Tells the owner: S_OK; E_FAIL without an owner.
  STDMETHOD(OnOptionChanged)() override;

 private:
  CObserver* m_pOwner = nullptr;
};
