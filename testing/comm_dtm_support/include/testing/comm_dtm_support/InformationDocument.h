#pragma once
// The DTM information document as a communication DTM answers the frame, for the tests of both.
#include <algorithm>
#include <string>

#include "fdt/typelib/Fdt100.h"
#include "platform/com/oleauto.h"

namespace trennick_test {

// How every communication DTM's document begins below its root: FDT version 1.2, the DTM's own default
// version record, then its device types.
inline constexpr char16_t kCommunicationDtmInformationHead[] =
    u"<DtmInfo><FDTVersion major=\"1\" minor=\"2\"/>"
    u"<fdt:VersionInformation readAccess=\"1\" writeAccess=\"0\" name=\"Device\"/>"
    u"<DtmDeviceTypes><fdt:DtmDeviceType";

// The document the DTM object answers through IDtmInformation, its elements as written without the layout's
// line breaks and indentation; empty when the DTM does not answer.
inline std::u16string InformationDocument(IUnknown* dtm) {
  IDtmInformation* information = nullptr;
  if (dtm == nullptr || FAILED(dtm->QueryInterface(IID_IDtmInformation, reinterpret_cast<void**>(&information)))) {
    return std::u16string();
  }
  BSTR text = nullptr;
  const HRESULT hr = information->GetInformation(&text);
  information->Release();
  std::u16string document = SUCCEEDED(hr) && text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
  SysFreeString(text);
  std::erase_if(document, [](char16_t c) { return c == u'\n' || c == u'\t'; });
  return document;
}

}  // namespace trennick_test
