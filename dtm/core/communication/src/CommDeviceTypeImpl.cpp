/*
 * Ties a communication DTM's private parameters to its communication model, which supplies the
 * protocol stacks, interfaces and ports. Default settings come from comparing the model's
 * interface and port pairs with those other DTMs in the project already hold. Most operations
 * depend on the model: once ReleaseCommunication has dropped it, defaults, stack search, scan
 * preparation and parent connection answer false, while closing still answers true. Parameters are
 * rebuilt by PostInit, so whatever is added to them later has to be added again after it runs.
 */
#include "dtm/core/communication/CommDeviceTypeImpl.h"

#include <utility>
#include <vector>

#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/core/communication/CommConfigurationImpl.h"
#include "platform/com/bstr.h"

const CRuntimeClass CDtmCommDeviceTypeImpl::thisClass{"CDtmCommDeviceTypeImpl", 0xFFFF, nullptr,
                                                      &CDtmDeviceTypeImpl::thisClass};
const CRuntimeClass* CDtmCommDeviceTypeImpl::GetRuntimeClass() const { return &thisClass; }

namespace {

using Pair = std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>;

// Null strings and other variant types become an empty text, which ApplyDefaultSettings reads as
// "no setting".
CStdStr<WCHAR> TextOf(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal != nullptr ? CStdStr<WCHAR>(value.bstrVal) : CStdStr<WCHAR>();
}

// False when the device type has no entry of this name. The BSTR made here stays this function's
// own, because the entry receives a copy, so it is cleared whether or not the store succeeded.
bool SetText(CDtmCommDeviceTypeImpl& deviceType, const WCHAR* name, const CStdStr<WCHAR>& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = korvel::com::NewBstr(text);
  const bool stored = deviceType.SetPrivateParameter(name, value);
  VariantClear(&value);
  return stored;
}

}  // namespace

// No device type is set yet, so this first run gives "Name" an empty text; SetDeviceType runs
// PostInit again with the real one.
CDtmCommDeviceTypeImpl::CDtmCommDeviceTypeImpl() { CDtmCommDeviceTypeImpl::PostInit(); }

CDtmCommDeviceTypeImpl::~CDtmCommDeviceTypeImpl() = default;

// Picks the first pair that is both free and usable, else the first free one. With candidates
// COM/1, COM/2, COM/3, where COM/1 is taken and only COM/3 is usable, firstFree becomes COM/2 but
// COM/3 is stored; if none were usable, COM/2 would be. False when every pair is taken or there
// are none.
bool CDtmCommDeviceTypeImpl::ApplyDefaultSettings() {
  CFdtContainerWrapper* container = GetContainer();
  if (container == nullptr) return false;
  std::vector<Pair> taken;
  std::vector<CStdStr<WCHAR>> tags;
  // Two empty texts ask for every node of the project, so this DTM's own tag has to be skipped
  // below, or its current pair would count as taken.
  if (container->GetChildTags(CStdStr<WCHAR>(), CStdStr<WCHAR>(), tags)) {
    for (const CStdStr<WCHAR>& tag : tags) {
      if (tag == GetSystemTag()) continue;
      VARIANT interfaceValue;
      VARIANT portValue;
      VariantInit(&interfaceValue);
      VariantInit(&portValue);
      container->GetDtmPrivateParameter(tag, u"Interface", &interfaceValue);
      container->GetDtmPrivateParameter(tag, u"Port", &portValue);
      // The texts must be read before VariantClear frees the strings. A DTM without these
      // parameters leaves the variants empty and is dropped by the check below.
      Pair pair{TextOf(interfaceValue), TextOf(portValue)};
      VariantClear(&interfaceValue);
      VariantClear(&portValue);
      if (!pair.first.empty() && !pair.second.empty()) taken.push_back(std::move(pair));
    }
  }
  if (!m_pModel) return false;
  std::vector<Pair> candidates;
  CNameList stacks;
  m_pModel->PS_GetProtocolStackNameSelection(&stacks, nullptr);
  for (const CStdStr<WCHAR>& stack : stacks) {
    CNameList interfaces;
    m_pModel->PS_GetInterfaceNameSelection(stack, &interfaces, nullptr);
    for (const CStdStr<WCHAR>& interfaceName : interfaces) {
      CNameList ports;
      m_pModel->PS_GetPortNameSelection(stack, interfaceName, &ports, nullptr);
      for (const CStdStr<WCHAR>& port : ports) candidates.emplace_back(interfaceName, port);
    }
  }
  // Points into candidates, which must not grow or be reordered from here on.
  const Pair* firstFree = nullptr;
  for (const Pair& candidate : candidates) {
    bool used = false;
    for (const Pair& pair : taken) used = used || pair == candidate;
    if (used) continue;
    if (firstFree == nullptr) firstFree = &candidate;
    if (IsInterfacePortUsable(candidate.first, candidate.second)) {
      SetText(*this, u"Interface", candidate.first);
      SetText(*this, u"Port", candidate.second);
      return true;
    }
  }
  if (firstFree == nullptr) return false;
  SetText(*this, u"Interface", firstFree->first);
  SetText(*this, u"Port", firstFree->second);
  return true;
}

bool CDtmCommDeviceTypeImpl::ReleaseCommunication() {
  m_pModel.reset();
  return true;
}

bool CDtmCommDeviceTypeImpl::SetParentCommunication(IUnknown* communication, bool restoring) {
  return m_pModel && CDtmDeviceTypeImpl::SetParentCommunication(communication, restoring);
}

bool CDtmCommDeviceTypeImpl::CloseCommunication(LONG value) {
  // Without a model or channels there is nothing to close, which counts as success; the base class
  // would answer false without channels.
  if (!m_pModel || GetChannels() == nullptr) return true;
  return CDtmDeviceTypeImpl::CloseCommunication(value);
}

bool CDtmCommDeviceTypeImpl::PostInit() {
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  if (parameters == nullptr) return false;
  // Starting from an empty list keeps "Name" from being added twice when PostInit runs again.
  parameters->DeleteAll();
  const CStdStr<WCHAR> name = GetDeviceType() ? GetDeviceType()->GetName() : CStdStr<WCHAR>();
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = korvel::com::NewBstr(name);
  parameters->Add(u"Name", value, true, false);
  VariantClear(&value);
  return true;
}

bool CDtmCommDeviceTypeImpl::SavePrivateParameters(CXmlReader* writer) {
  const bool saved = CDtmDeviceTypeImpl::SavePrivateParameters(writer);
  if (m_pModel) m_pModel->WriteCommunicationSettings(writer);
  return saved;
}

bool CDtmCommDeviceTypeImpl::LoadPrivateParameters(CXmlReader* reader) {
  const bool loaded = CDtmDeviceTypeImpl::LoadPrivateParameters(reader);
  if (m_pModel) m_pModel->ReadCommunicationSettings(reader);
  return loaded;
}

bool CDtmCommDeviceTypeImpl::CreateConfigurationFunction() {
  auto* function = new CDtmCommConfigurationImpl(this);
  // AddFunction takes ownership only when it answers true; otherwise the function is still ours to
  // delete.
  if (!AddFunction(function)) delete function;
  return false;
}

bool CDtmCommDeviceTypeImpl::ShowCommunicationProperties(const CStdStr<WCHAR>& text) {
  return GetChannels() != nullptr && GetChannels()->ShowCommunicationProperties(text);
}

bool CDtmCommDeviceTypeImpl::PrepareModelForScan() { return m_pModel && m_pModel->RegisterProxyDevices(); }

bool CDtmCommDeviceTypeImpl::RestoreModelAfterScan() { return m_pModel && m_pModel->RestoreAfterScan(); }

// Finds the stack for a stored interface and port, since the settings hold no stack name. When
// several stacks list the same pair, the first in the model's order wins. A null stack only asks
// whether the pair exists.
bool CDtmCommDeviceTypeImpl::FindProtocolStack(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                                               CStdStr<WCHAR>* stack) {
  if (!m_pModel) return false;
  CNameList stacks;
  m_pModel->PS_GetProtocolStackNameSelection(&stacks, nullptr);
  for (const CStdStr<WCHAR>& name : stacks) {
    CNameList interfaces;
    m_pModel->PS_GetInterfaceNameSelection(name, &interfaces, nullptr);
    for (const CStdStr<WCHAR>& candidate : interfaces) {
      if (candidate != interfaceName) continue;
      CNameList ports;
      m_pModel->PS_GetPortNameSelection(name, candidate, &ports, nullptr);
      for (const CStdStr<WCHAR>& candidatePort : ports) {
        if (candidatePort != port) continue;
        if (stack != nullptr) *stack = name;
        return true;
      }
    }
  }
  return false;
}

void CDtmCommDeviceTypeImpl::AddActiveLanguageParameter() {
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  // An existing entry keeps its value, so repeated calls are harmless.
  if (parameters == nullptr || parameters->FindEntry(u"ActiveLanguage") != nullptr) return;
  VARIANT empty;
  VariantInit(&empty);
  empty.vt = VT_BSTR;
  empty.bstrVal = korvel::com::NewBstr(u"");
  parameters->Add(u"ActiveLanguage", empty, false, false);
  VariantClear(&empty);
}

bool CDtmCommDeviceTypeImpl::SetOwnerTimeout(std::uint32_t timeout, bool flag) {
  if (GetOwner() == nullptr) return false;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = static_cast<LONG>(timeout);
  // No VariantClear is needed, as a VT_I4 value owns no memory.
  return GetOwner()->SetDeviceParameter(u"Timeout", value, false, flag);
}
