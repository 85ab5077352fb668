#include "dtm/core/DtmParameters.h"

#include "common/XmlReader.h"
#include "dtm/core/ChannelsImpl.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"

namespace korvel::dtm {

namespace {
constexpr const WCHAR* kDataSetStates[] = {u"default", u"validModified", u"invalidModified", u"allDataLoaded"};
}  // namespace

CStdStr<WCHAR> DataSetStateText(LONG state) {
  return state >= 0 && state < 4 ? CStdStr<WCHAR>(kDataSetStates[state]) : CStdStr<WCHAR>();
}

CStdStr<WCHAR> StorageStateText(LONG state) {
  if (state == CDtmParametersImpl::kPersistent) return u"persistent";
  if (state == CDtmParametersImpl::kTransient) return u"transient";
  return CStdStr<WCHAR>();
}

}  // namespace korvel::dtm

void CDtmParametersImpl::Set(const CStdStr<WCHAR>& tag, const CDtmDeviceType* deviceType,
                             const CDtmChannelsImpl* channels) {
  m_sTag = tag;
  m_pDeviceType = deviceType;
  m_pChannels = channels;
}

bool CDtmParametersImpl::WriteXml(BSTR* out) const {
  if (m_pDeviceType == nullptr) return false;
  const CStdStr<WCHAR> storage = korvel::dtm::StorageStateText(m_nStorageState);
  const CStdStr<WCHAR> dataSet = korvel::dtm::DataSetStateText(m_nDataSetState);
  return korvel::fdt::WriteDocument(out,
                                    {{u"xmlns", u"x-schema:DtmParametersImplchema.xml"},
                                     {u"xmlns:fdt", korvel::fdt::kSchemaDataTypes},
                                     {u"fdt:storageState", storage.c_str()},
                                     {u"fdt:dataSetState", dataSet.c_str()}},
                                    [this](XML_PARSER& parser) {
                                      if (!m_pDeviceType->WriteXml(&parser)) return false;
                                      if (!parser.AddChildElement(u"DtmDevice")) return false;
                                      parser.SetAttribute(u"fdt:tag", m_sTag);
                                      return m_pChannels == nullptr || m_pChannels->WriteChannelReferences(&parser);
                                    });
}

CDtmParameters::CDtmParameters()
    : m_pDeviceType(std::make_unique<CDtmDeviceType>()), m_pChannelReferences(std::make_unique<CChannelReferences>()) {}

void CDtmParameters::OnNode() {
  using korvel::fdt::IsElement;
  CStdStr<WCHAR> text;
  if (IsElement(*this, "FDT")) {
    if (korvel::fdt::ReadAttribute(*this, u"fdt:storageState", text)) {
      m_nStorageState =
          CompareNoCase(text, u"persistent") == 0 ? CDtmParametersImpl::kPersistent : CDtmParametersImpl::kTransient;
    }
    if (korvel::fdt::ReadAttribute(*this, u"fdt:dataSetState", text)) {
      m_nDataSetState = CDtmParametersImpl::kDefault;
      for (LONG state = 0; state < 4; ++state) {
        if (CompareNoCase(text, korvel::dtm::DataSetStateText(state)) == 0) m_nDataSetState = state;
      }
    }
  } else if (IsElement(*this, "DtmDevice")) {
    korvel::fdt::ReadAttribute(*this, u"fdt:tag", m_sTag);
    m_pChannelReferences->ReadXml(this);
  } else if (IsElement(*this, "fdt:DtmDeviceType")) {
    m_pDeviceType->ReadXml(this);
  }
}

bool CDtmParameters::ReadFromDtm(IUnknown* dtm) {
  if (dtm == nullptr) return false;
  korvel::com::CComPtr<IDtmParameter> parameters;
  dtm->QueryInterface(IID_IDtmParameter, reinterpret_cast<void**>(&parameters));
  if (!parameters) return false;
  korvel::com::CComBSTR answer;
  const HRESULT hr = parameters->GetParameters(korvel::com::CComBSTR(u""), &answer);
  return SUCCEEDED(hr) && ParseXmlFromText(answer, this);
}
