#pragma once
// A small in-process DTM for the documents that call one: it serves its information text and, when asked
// to, the identifications of each protocol (recording every request), and answers InitNew and Config with a
// chosen result, keeping the texts it was given. Reference counted like any COM object; the test holds it.
#include <map>
#include <string>
#include <vector>

#include "fdt/typelib/Fdt100.h"
#include "platform/com/atl.h"

namespace fdt_test {

class CFakeDtm : public IDispatchImpl<IDtm>,
                 public IDispatchImpl<IDtmInformation>,
                 public IDispatchImpl<IDtmInformation2> {
 public:
  virtual ~CFakeDtm() = default;

  // What the DTM answers.
  std::u16string information;
  bool informationFails = false;
  bool offersIdentifications = true;
  // The answer per protocol identifier; a protocol without entry fails its query.
  std::map<std::u16string, std::u16string> identifications;
  VARIANT_BOOL answer = VARIANT_TRUE;
  HRESULT answerResult = S_OK;

  // What the DTM received.
  std::vector<std::pair<std::u16string, std::u16string>> identificationRequests;  // (type request, protocol)
  std::u16string initNewText;
  std::u16string configText;
  ULONG references = 1;

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override { return --references; }

  STDMETHOD(Environment)(BSTR, IFdtContainer*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(InitNew)(BSTR deviceType, VARIANT_BOOL* result) override;
  STDMETHOD(Config)(BSTR userInformation, VARIANT_BOOL* result) override;
  STDMETHOD(SetCommunication)(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(PrepareToRelease)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(PrepareToReleaseCommunication)(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(ReleaseCommunication)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(PrepareToDelete)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(SetLanguage)(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(GetFunctions)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(InvokeFunctionRequest)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(PrivateDialogEnabled)(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

  STDMETHOD(GetInformation)(BSTR* information) override;
  STDMETHOD(GetDeviceIdentificationInformation)(BSTR typeRequest, BSTR protocolId, BSTR* result) override;

  IDtm* AsDtm() { return static_cast<IDtm*>(this); }
  IDtmInformation* AsInformation() { return static_cast<IDtmInformation*>(this); }
};

}  // namespace fdt_test
