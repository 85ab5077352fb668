#include "FakeDtm.h"

#include "fdt/documents/FdtXml.h"

namespace fdt_test {

namespace {
std::u16string TextOf(BSTR text) { return text != nullptr ? std::u16string(text, SysStringLen(text)) : u""; }
}  // namespace

HRESULT CFakeDtm::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDtm)) {
    *object = static_cast<IDtm*>(this);
  } else if (IsEqualIID(iid, IID_IDtmInformation)) {
    *object = static_cast<IDtmInformation*>(this);
  } else if (IsEqualIID(iid, IID_IDtmInformation2) && offersIdentifications) {
    *object = static_cast<IDtmInformation2*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CFakeDtm::InitNew(BSTR deviceType, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  initNewText = TextOf(deviceType);
  *result = answer;
  return answerResult;
}

HRESULT CFakeDtm::Config(BSTR userInformation, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  configText = TextOf(userInformation);
  *result = answer;
  return answerResult;
}

HRESULT CFakeDtm::GetInformation(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  if (informationFails) return E_FAIL;
  *text = korvel::com::NewBstr(information);
  return S_OK;
}

HRESULT CFakeDtm::GetDeviceIdentificationInformation(BSTR typeRequest, BSTR protocolId, BSTR* result) {
  if (result == nullptr) return E_POINTER;
  identificationRequests.emplace_back(TextOf(typeRequest), TextOf(protocolId));
  const auto found = identifications.find(TextOf(protocolId));
  if (found == identifications.end()) return E_FAIL;
  *result = korvel::com::NewBstr(found->second);
  return S_OK;
}

}  // namespace fdt_test
