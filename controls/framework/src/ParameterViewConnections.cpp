#include "controls/framework/ParameterViewConnections.h"

#include <algorithm>
#include <utility>

#include "comm/framework/core/ErrorCodes.h"
#include "common/MessageDialog.h"
#include "controls/framework/FrameworkResources.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "platform/archive/archive.h"
#include "platform/com/bstr.h"
#include "platform/com/entry.h"
#include "platform/com/guid.h"
#include "platform/resources/resources.h"
#include "platform/text/format.h"

using korvel::CLockGuard;
using korvel::CRecursiveMutex;
using korvel::com::CComBSTR;
using korvel::com::CComPtr;

namespace {

using namespace korvel::parameters;

bool IsReadable(int access) { return access == kAccessConst || access == kAccessRead || access == kAccessReadWrite; }
bool IsWritable(int access) { return access == kAccessWrite || access == kAccessReadWrite; }

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  return text;
}

std::u16string Formatted(const char16_t* format, const std::u16string& name, unsigned value) {
  return korvel::text::Format(reinterpret_cast<const WCHAR*>(format), reinterpret_cast<const WCHAR*>(name.c_str()),
                              value);
}

// Clears a VARIANT that leaves a call.
struct VariantHolder {
  VariantHolder() { VariantInit(&value); }
  ~VariantHolder() { VariantClear(&value); }
  VariantHolder(const VariantHolder&) = delete;
  VariantHolder& operator=(const VariantHolder&) = delete;
  VARIANT value;
};

}  // namespace

// --- the view object ------------------------------------------------------------------------------------

CParameterView* CParameterView::Create(CViewConnectedParameter* parameter) {
  CComObject<CParameterView>* view = nullptr;
  if (FAILED(CComObject<CParameterView>::CreateInstance(&view)) || view == nullptr) return nullptr;
  view->AddRef();
  {
    CLockGuard<CRecursiveMutex> guard(view->m_lock);
    view->m_pParameter = parameter;
  }
  return view;
}

void CParameterView::Detach() {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  m_pParameter = nullptr;
}

STDMETHODIMP CParameterView::UpdateValue(ULONG cSize, BYTE* pValue, double fMultiplier, double fOffset, BSTR unit) {
  return korvel::com::ModuleEntry([&]() -> HRESULT {
    // The whole update runs under the view's lock: the parameter cannot go meanwhile.
    CLockGuard<CRecursiveMutex> guard(m_lock);
    if (m_pParameter == nullptr || (cSize != 0 && pValue == nullptr)) return E_FAIL;
    return m_pParameter->Update(cSize, pValue, fMultiplier, fOffset, korvel::com::BstrText(unit)) ? S_OK : E_FAIL;
  });
}

// --- one connected parameter ------------------------------------------------------------------------------

CViewConnectedParameter::CViewConnectedParameter(CParameterViewConnectionManager* owner, std::u16string connectionId,
                                                 std::u16string displayName, const CParameterEntry& entry,
                                                 IParameterModel* model)
    : m_pOwner(owner),
      m_sConnectionId(std::move(connectionId)),
      m_sDisplayName(std::move(displayName)),
      m_wIndex(entry.GetIndex()),
      m_bSubIndex(entry.GetSubIndex()),
      m_pModel(model) {
  {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    m_pEntry = std::make_unique<CParameterEntry>(entry);
  }
  if (m_pModel) m_pModel->QueryInterface(IID_IParameterModel2, reinterpret_cast<void**>(&m_pModel2));
  m_pView.Attach(CParameterView::Create(this));
}

CViewConnectedParameter::~CViewConnectedParameter() {
  // The view goes first: an update in progress ends before anything of the parameter is deleted.
  if (m_pView) {
    m_pView->Detach();
    m_pView.Release();
  }
  CLockGuard<CRecursiveMutex> guard(m_lock);
  for (CViewParameterCallback* callback : m_Callbacks) {
    if (callback->m_bOwned) delete callback;
  }
  m_Callbacks.clear();
  m_pEntry.reset();
}

bool CViewConnectedParameter::StartUpdates(ULONG priority) {
  if (m_bUpdatesStarted.load()) return true;
  if (!m_pModel || !m_pView) return false;
  const CComBSTR id(m_sConnectionId);
  if (FAILED(m_pModel->AddView(id, priority, m_pView))) return false;
  m_nPriority = priority;
  m_bUpdatesStarted.store(true);
  return true;
}

bool CViewConnectedParameter::StopUpdates() {
  if (!m_bUpdatesStarted.load()) return true;
  if (!m_pModel) return false;
  const CComBSTR id(m_sConnectionId);
  if (FAILED(m_pModel->RemoveView(id, m_pView))) return false;
  m_bUpdatesStarted.store(false);
  return true;
}

bool CViewConnectedParameter::AddCallback(CViewParameterCallback* callback) {
  if (callback == nullptr) return false;
  CLockGuard<CRecursiveMutex> guard(m_lock);
  m_Callbacks.push_back(callback);
  return true;
}

bool CViewConnectedParameter::ValueBytes(std::vector<BYTE>& bytes) {
  const CParameterValue* value = m_pEntry->GetActualValue();
  if (value != nullptr && value->IsReferring()) {
    const CParameterReference* reference = value->GetReference();
    CParameterReferenceTarget* target = reference != nullptr ? reference->GetTarget() : nullptr;
    value = target != nullptr ? target->GetActualValue() : nullptr;
  }
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (value == nullptr || !value->GetData(data, size) || data == nullptr || size <= 0) return false;
  bytes.assign(data, data + size);
  return true;
}

bool CViewConnectedParameter::StoreValueBytes(const BYTE* bytes, ULONG count) {
  CParameterValue* value = m_pEntry->GetActualValue();
  if (value != nullptr && value->IsReferring()) {
    CParameterReference* reference = value->GetReference();
    CParameterReferenceTarget* target = reference != nullptr ? reference->GetTarget() : nullptr;
    value = target != nullptr ? target->GetActualValue() : nullptr;
  }
  return value != nullptr && value->SetData(static_cast<int>(count), bytes);
}

bool CViewConnectedParameter::RecordScaling(double multiplier, double offset) {
  return m_pEntry->SelectUnitByScaling(multiplier, offset, std::u16string());
}

bool CViewConnectedParameter::RefreshCache() {
  std::vector<BYTE> bytes;
  if (!ValueBytes(bytes)) bytes.clear();
  m_Cache = std::move(bytes);
  return m_pEntry->GetCurrentUnitScaling(m_fMultiplier, m_fOffset, m_sUnit);
}

bool CViewConnectedParameter::ReadValue(ULONG* errorCode, ULONG* bytesRead, bool showError) {
  if (errorCode) *errorCode = 0;
  std::vector<BYTE> buffer;
  {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    if (!ValueBytes(buffer)) return false;
  }
  ULONG read = 0, error = 0;
  double multiplier = 1.0, offset = 0.0;
  CComBSTR unit;
  HRESULT hr = E_FAIL;
  const ULONG size = static_cast<ULONG>(buffer.size());
  if (m_pModel2) {
    hr = m_pModel2->ReadValue(size, buffer.data(), &read, &multiplier, &offset, &unit, &error, 0);
  } else if (m_pModel) {
    hr = m_pModel->ReadValue(size, buffer.data(), &read, &multiplier, &offset, &unit, &error);
  }
  if (errorCode) *errorCode = error;
  m_nLastError.store(error);
  bool recorded = false;
  if (SUCCEEDED(hr)) {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    if (bytesRead) *bytesRead = read;
    StoreValueBytes(buffer.data(), size);
    recorded = RecordScaling(multiplier, offset);
    RefreshCache();
  }
  if (FAILED(hr) && showError) ReportFailure(IDS_ERROR_READING_PARAMETER, error);
  return SUCCEEDED(hr) && recorded;
}

bool CViewConnectedParameter::ReadUnit(ULONG* errorCode, bool showError) {
  ULONG error = 0;
  double multiplier = 1.0, offset = 0.0;
  CComBSTR unit;
  HRESULT hr = E_FAIL;
  if (m_pModel2) {
    hr = m_pModel2->ReadUnit(&multiplier, &offset, &unit, &error, 0);
  } else if (m_pModel) {
    hr = m_pModel->ReadUnit(&multiplier, &offset, &unit, &error);
  }
  if (errorCode) *errorCode = error;
  m_nLastError.store(error);
  if (FAILED(hr)) {
    if (showError) ReportFailure(IDS_ERROR_WRITING_PARAMETER, error);
    return false;
  }
  CLockGuard<CRecursiveMutex> guard(m_lock);
  return RecordScaling(multiplier, offset);
}

bool CViewConnectedParameter::WriteValue(ULONG* errorCode, bool showError) {
  if (errorCode) *errorCode = 0;
  std::vector<BYTE> bytes;
  {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    if (!m_pModel || !ValueBytes(bytes)) return false;
  }
  ULONG error = 0;
  const ULONG size = static_cast<ULONG>(bytes.size());
  const HRESULT hr = m_pModel2 ? m_pModel2->WriteValue(size, bytes.data(), &error, 0)
                               : m_pModel->WriteValue(size, bytes.data(), &error);
  if (errorCode) *errorCode = error;
  m_nLastError.store(error);
  if (FAILED(hr) && showError) ReportFailure(IDS_ERROR_WRITING_PARAMETER, error);
  return SUCCEEDED(hr);
}

bool CViewConnectedParameter::ReadValueText(ULONG* errorCode, std::u16string& value, std::u16string& unit) {
  if (!ReadValue(errorCode, nullptr, false)) return false;
  CLockGuard<CRecursiveMutex> guard(m_lock);
  return m_pEntry->GetValueText(value, unit, 1);
}

bool CViewConnectedParameter::ReadDouble(ULONG* errorCode, double& value) {
  if (!ReadValue(errorCode, nullptr, false)) return false;
  CLockGuard<CRecursiveMutex> guard(m_lock);
  return m_pEntry->GetValueAsDouble(value);
}

bool CViewConnectedParameter::ReadInt64(ULONG* errorCode, std::int64_t& value) {
  if (!ReadValue(errorCode, nullptr, false)) return false;
  CLockGuard<CRecursiveMutex> guard(m_lock);
  return m_pEntry->GetValue(value);
}

template <class Set>
bool CViewConnectedParameter::WriteConverted(Set&& set) {
  if (!ReadUnit(nullptr, false)) return false;
  {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    if (!set(*m_pEntry)) return false;
  }
  return WriteValue(nullptr, false);
}

bool CViewConnectedParameter::WriteBytes(const BYTE* bytes, ULONG count) {
  return WriteConverted([&](CParameterEntry& entry) {
    return bytes != nullptr && entry.SetValueFromData(bytes, static_cast<int>(count));
  });
}
bool CViewConnectedParameter::WriteText(const std::u16string& text) {
  return WriteConverted([&](CParameterEntry& entry) { return entry.SetValueFromText(text, 1); });
}
bool CViewConnectedParameter::WriteDouble(double value) {
  return WriteConverted([&](CParameterEntry& entry) { return entry.SetValueDouble(value); });
}
bool CViewConnectedParameter::WriteInt64(std::int64_t value) {
  return WriteConverted([&](CParameterEntry& entry) { return entry.SetValue(value); });
}

bool CViewConnectedParameter::GetErrorText(ULONG errorCode, std::u16string& text) {
  text.clear();
  CComBSTR answer;
  if (!m_pModel || FAILED(m_pModel->GetErrorInfo(errorCode, &answer))) return false;
  text = answer.Text();
  return true;
}

bool CViewConnectedParameter::GetRange(const std::u16string& variableUniqueId, double& minimum, double& maximum) {
  if (!m_pModel) return false;
  VariantHolder low, high;
  ULONG error = 0;
  if (FAILED(m_pModel->GetRange(CComBSTR(variableUniqueId), VT_R8, &low.value, &high.value, &error)) ||
      low.value.vt != VT_R8 || high.value.vt != VT_R8) {
    return false;
  }
  minimum = low.value.dblVal;
  maximum = high.value.dblVal;
  return true;
}

bool CViewConnectedParameter::GetRangeInt64(const std::u16string& variableUniqueId, std::int64_t& minimum,
                                            std::int64_t& maximum) {
  if (!m_pModel) return false;
  VariantHolder low, high;
  ULONG error = 0;
  if (FAILED(m_pModel->GetRange(CComBSTR(variableUniqueId), VT_I8, &low.value, &high.value, &error)) ||
      low.value.vt != VT_I8 || high.value.vt != VT_I8) {
    return false;
  }
  minimum = low.value.llVal;
  maximum = high.value.llVal;
  return true;
}

bool CViewConnectedParameter::GetEnumTexts(const std::u16string& variableUniqueId, LONG stringFormat,
                                           std::vector<std::u16string>& texts) {
  texts.clear();
  if (!m_pModel) return false;
  VariantHolder range;
  ULONG error = 0;
  if (FAILED(m_pModel->GetEnumRangeString(CComBSTR(variableUniqueId), stringFormat, &range.value, &error)))
    return false;
  SAFEARRAY* array = range.value.vt == (VT_ARRAY | VT_BSTR) ? range.value.parray : nullptr;
  VARTYPE type = VT_EMPTY;
  // Only a one-dimensional array of texts, walked within its real bounds.
  if (array == nullptr || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) || type != VT_BSTR) {
    return false;
  }
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return false;
  for (LONG i = lower; i <= upper; ++i) {
    CComBSTR element;
    if (FAILED(SafeArrayGetElement(array, &i, &element))) return false;
    texts.push_back(element.Text());
  }
  return true;
}

bool CViewConnectedParameter::Update(ULONG count, const BYTE* bytes, double multiplier, double offset,
                                     const std::u16string& unit) {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  if (!m_pEntry) return false;
  bool changed = false;
  if (count == 0) {
    // No bytes: nothing stale stays in the cache, and the next value, compared with nothing, is a change.
    m_Cache.clear();
  } else if (m_Cache.size() != count || !std::equal(m_Cache.begin(), m_Cache.end(), bytes)) {
    m_Cache.assign(bytes, bytes + count);
    changed = true;
  }
  if (m_fMultiplier != multiplier || m_fOffset != offset) {
    m_fMultiplier = multiplier;
    m_fOffset = offset;
    changed = true;
  }
  if (m_sUnit != unit) {
    m_sUnit = unit;
    changed = true;
  }
  if (!changed) return true;
  if (count != 0) m_pEntry->SetValueFromData(bytes, static_cast<int>(count));
  RecordScaling(multiplier, offset);
  return CallObservers();
}

bool CViewConnectedParameter::NotifyCallbacks() {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  return m_pEntry && CallObservers();
}

bool CViewConnectedParameter::CallObservers() {
  bool result = true;
  const std::vector<CViewParameterCallback*> callbacks = m_Callbacks;
  for (CViewParameterCallback* callback : callbacks) result = CallObserver(*callback) && result;
  return result;
}

bool CViewConnectedParameter::CallObserver(CViewParameterCallback& callback) {
  CParameterEntry& entry = *m_pEntry;
  const std::u16string member = callback.m_nMember >= 0 ? entry.GetStructMemberName(callback.m_nMember) : u"";
  double multiplier = 1.0, offset = 0.0;
  std::u16string unit;
  if (!entry.GetCurrentUnitScaling(multiplier, offset, unit)) return false;
  switch (callback.m_nKind) {
    case CViewParameterCallback::kBytes: {
      std::vector<BYTE> bytes;
      if (!ValueBytes(bytes)) bytes.clear();
      return callback.OnValue(bytes.data(), static_cast<ULONG>(bytes.size()), multiplier, offset, u"");
    }
    case CViewParameterCallback::kText: {
      std::u16string text;
      if (!member.empty()) {
        return entry.GetStructMemberValueText(member, text, callback.m_nFormat) &&
               callback.OnValueText(text, u"", callback.m_nFormat);
      }
      return entry.GetValueText(text, unit, callback.m_nFormat) && callback.OnValueText(text, unit, callback.m_nFormat);
    }
    case CViewParameterCallback::kDouble: {
      double value = 0;
      const bool read =
          member.empty() ? entry.GetValueAsDouble(value) : entry.GetStructMemberValueDouble(member, value);
      return read && callback.OnValueDouble(value, member.empty() ? unit : u"");
    }
    case CViewParameterCallback::kInt64:
    case CViewParameterCallback::kInt32: {
      std::int64_t value = 0;
      const bool read = member.empty() ? entry.GetValue(value) : entry.GetStructMemberValue(member, value);
      if (!read) return false;
      const std::u16string& text = member.empty() ? unit : std::u16string();
      return callback.m_nKind == CViewParameterCallback::kInt64 ? callback.OnValueInt64(value, text)
                                                                : callback.OnValueInt32(static_cast<LONG>(value), text);
    }
    default: return false;
  }
}

void CViewConnectedParameter::ShowFailure(UINT headline, ULONG errorCode, bool separatorAfterSubIndex) {
  std::u16string name;
  {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    m_pEntry->GetLabel(name);
  }
  std::u16string errorText;
  const bool described = GetErrorText(errorCode, errorText) && !errorText.empty();
  std::u16string text = Text(headline) + u"\n";
  text += Formatted(described ? u"%s: 0x%.8X - " : u"%s: 0x%.8X", Text(IDS_ERROR_CODE), errorCode);
  if (described) text += errorText;
  text += u"\n\n";
  text += Text(IDS_PARAMETER_NAME) + u": " + name + u"\n";
  text += Formatted(u"%s: 0x%.4X", Text(IDS_INDEX), m_wIndex) + u"; ";
  text += Formatted(u"%s: 0x%.2X", Text(IDS_SUBINDEX), m_bSubIndex);
  if (separatorAfterSubIndex) text += u"; ";
  ShowMessageDialog(0, text);
}

// --- the manager ------------------------------------------------------------------------------------------

CParameterViewConnectionManager::CParameterViewConnectionManager() = default;

CParameterViewConnectionManager::~CParameterViewConnectionManager() {
  std::vector<std::unique_ptr<CViewConnectedParameter>> parameters;
  {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    parameters.swap(m_Parameters);
  }
  parameters.clear();
}

bool CParameterViewConnectionManager::SetDtmInterfaces(IParameterDictionaryEvents* events,
                                                       IParameterDictionary* dictionary,
                                                       IPrivateDtmParameter* parameters) {
  m_pEvents = events;
  m_pDictionary = dictionary;
  m_pParameters = parameters;
  if (!m_pParameters) return false;
  VariantHolder name;
  if (FAILED(m_pParameters->GetPrivateParameter(CComBSTR(std::u16string_view(u"Name")), &name.value)) ||
      name.value.vt != VT_BSTR) {
    m_sDisplayName.clear();
    return false;
  }
  m_sDisplayName = korvel::com::BstrText(name.value.bstrVal);
  // The label is optional: a DTM without it gives the name alone.
  VariantHolder label;
  if (SUCCEEDED(m_pParameters->GetPrivateParameter(CComBSTR(std::u16string_view(u"Label")), &label.value)) &&
      label.value.vt == VT_BSTR) {
    m_sDisplayName += korvel::com::BstrText(label.value.bstrVal);
  }
  return true;
}

bool CParameterViewConnectionManager::LoadImage(BSTR image, CParameterDictionary* dictionary, CParameterEntry* entry) {
  const auto bytes = korvel::com::BstrBytes(image);
  if (dictionary != nullptr) {
    // Loaded apart: a damaged image leaves the caller's dictionary as it was, empty of anything half read.
    CParameterDictionary loaded;
    if (!korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); })) return false;
    dictionary->Swap(loaded);
    return true;
  }
  CParameterEntry loaded;
  if (!korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); })) return false;
  entry->CopyFrom(loaded);
  return true;
}

bool CParameterViewConnectionManager::LoadParameterDictionary(CParameterDictionary& dictionary) {
  CComBSTR image;
  if (!m_pDictionary || FAILED(m_pDictionary->GetParameterDictionary(&image))) return false;
  return LoadImage(image, &dictionary, nullptr);
}

bool CParameterViewConnectionManager::LoadParameter(WORD index, BYTE subIndex, CParameterEntry& entry) {
  CComBSTR image;
  if (!m_pDictionary || FAILED(m_pDictionary->GetParameter(index, subIndex, &image))) return false;
  return LoadImage(image, nullptr, &entry);
}

bool CParameterViewConnectionManager::Connect(WORD index, BYTE subIndex, CViewConnectedParameter** parameter) {
  if (parameter == nullptr) return false;
  *parameter = nullptr;
  CLockGuard<CRecursiveMutex> guard(m_lock);
  CParameterEntry entry;
  return LoadParameter(index, subIndex, entry) && ConnectLoadedEntry(entry, parameter);
}

bool CParameterViewConnectionManager::ConnectEntry(const CParameterEntry* entry, CViewConnectedParameter** parameter) {
  if (entry == nullptr || parameter == nullptr) return false;
  return Connect(entry->GetIndex(), entry->GetSubIndex(), parameter);
}

bool CParameterViewConnectionManager::ConnectLoadedEntry(const CParameterEntry& entry,
                                                         CViewConnectedParameter** parameter) {
  if (parameter == nullptr) return false;
  *parameter = nullptr;
  if (!m_pDictionary) return false;
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return false;
  const std::u16string id = korvel::com::GuidToString(guid).substr(1, 36);
  CComPtr<IParameterModel> model;
  if (FAILED(m_pDictionary->ConnectParameter(CComBSTR(id), m_pEvents, entry.GetIndex(), entry.GetSubIndex(), &model)) ||
      !model) {
    return false;
  }
  auto connected = std::make_unique<CViewConnectedParameter>(this, id, m_sDisplayName, entry, model);
  CLockGuard<CRecursiveMutex> guard(m_lock);
  *parameter = connected.get();
  m_Parameters.push_back(std::move(connected));
  return true;
}

bool CParameterViewConnectionManager::Disconnect(CViewConnectedParameter* parameter) {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  return RemoveConnection(parameter);
}

bool CParameterViewConnectionManager::RemoveConnection(CViewConnectedParameter* parameter) {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  const auto found =
      std::find_if(m_Parameters.begin(), m_Parameters.end(), [&](const auto& held) { return held.get() == parameter; });
  if (parameter == nullptr || found == m_Parameters.end() || !m_pDictionary) return false;
  if (FAILED(m_pDictionary->DisconnectParameter(CComBSTR(parameter->m_sConnectionId), parameter->m_pModel))) {
    return false;
  }
  std::unique_ptr<CViewConnectedParameter> gone = std::move(*found);
  m_Parameters.erase(found);
  return true;
}

bool CParameterViewConnectionManager::DisconnectAll() {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  std::vector<CViewConnectedParameter*> parameters;
  for (const auto& parameter : m_Parameters) parameters.push_back(parameter.get());
  bool all = true;
  for (CViewConnectedParameter* parameter : parameters) all = RemoveConnection(parameter) && all;
  return all;
}

CViewConnectedParameter* CParameterViewConnectionManager::FindByObject(BYTE subIndex, WORD index) {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  for (const auto& parameter : m_Parameters) {
    if (parameter->GetIndex() == index && parameter->GetSubIndex() == subIndex) return parameter.get();
  }
  return nullptr;
}

std::size_t CParameterViewConnectionManager::GetCount() {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  return m_Parameters.size();
}

bool CParameterViewConnectionManager::ReadObject(WORD index, BYTE subIndex, BYTE* buffer, ULONG size, ULONG* errorCode,
                                                 bool showError) {
  if (errorCode) *errorCode = 0;
  CViewConnectedParameter* parameter = nullptr;
  if (!Connect(index, subIndex, &parameter)) return false;
  const bool readable = parameter->WithEntry([](CParameterEntry& entry) { return IsReadable(entry.GetAccess()); });
  bool read = readable && parameter->ReadValue(errorCode, nullptr, showError);
  if (read) {
    read = parameter->WithEntry(
        [&](CParameterEntry& entry) { return buffer != nullptr && entry.GetRawValue(buffer, static_cast<int>(size)); });
  }
  Disconnect(parameter);
  return read;
}

bool CParameterViewConnectionManager::ReadParameter(CParameterEntry& entry, ULONG* errorCode, bool showError) {
  if (errorCode) *errorCode = 0;
  CViewConnectedParameter* parameter = nullptr;
  if (!Connect(entry.GetIndex(), entry.GetSubIndex(), &parameter)) return false;
  const bool readable = parameter->WithEntry([](CParameterEntry& own) { return IsReadable(own.GetAccess()); });
  bool read = readable && parameter->ReadValue(errorCode, nullptr, showError);
  if (read) {
    read = parameter->WithEntry([&](CParameterEntry& own) {
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (!own.GetValueData(data, size) || data == nullptr || size <= 0) return false;
      entry.SetValueFromData(data, size);
      double multiplier = 1.0, offset = 0.0;
      std::u16string unit;
      own.GetCurrentUnitScaling(multiplier, offset, unit);
      entry.SelectUnitByScaling(multiplier, offset, std::u16string());
      return true;
    });
  }
  Disconnect(parameter);
  return read;
}

bool CParameterViewConnectionManager::WriteObject(WORD index, BYTE subIndex, const BYTE* bytes, ULONG count,
                                                  ULONG* errorCode, bool showError) {
  if (errorCode) *errorCode = 0;
  CViewConnectedParameter* parameter = nullptr;
  if (!Connect(index, subIndex, &parameter)) return false;
  const bool set = parameter->WithEntry([&](CParameterEntry& entry) {
    int type = 0;
    entry.GetDataTypeCode(type);
    return IsWritable(entry.GetAccess()) && type != kTypeOctetString && bytes != nullptr && count != 0 &&
           entry.SetValueFromData(bytes, static_cast<int>(count));
  });
  const bool written = set && parameter->WriteValue(errorCode, showError);
  Disconnect(parameter);
  return written;
}

bool CParameterViewConnectionManager::WriteParameter(CParameterEntry& entry, ULONG* errorCode, bool showError) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  std::vector<BYTE> bytes;
  if (entry.GetValueData(data, size) && data != nullptr && size > 0) bytes.assign(data, data + size);
  return WriteObject(entry.GetIndex(), entry.GetSubIndex(), bytes.data(), static_cast<ULONG>(bytes.size()), errorCode,
                     showError);
}

bool CParameterViewConnectionManager::ReadDictionaryValues(CParameterDictionary& dictionary) {
  bool all = true;
  for (const auto& top : dictionary.GetEntryList()) {
    CParameterEntry* entry = top ? top->AsParameterEntry() : nullptr;
    if (entry == nullptr || !top->IsKindOf(u"CParameterEntry") || !IsReadable(entry->GetAccess())) continue;
    all = ReadParameter(*entry, nullptr, false) && all;
  }
  return all;
}

bool CParameterViewConnectionManager::IsDeviceReportedError(ULONG errorCode) {
  if (errorCode == korvel::comm::kErrorSerialV2BadSizeReceived) return true;
  if (korvel::comm::FindErrorCode(errorCode) == nullptr) return false;
  const ULONG source = errorCode >> 24;
  const bool sdoAbort = source == 0x05 || source == 0x06 || source == 0x08;
  const bool deviceCode = (errorCode & 0xFFFFFF00u) == 0x0F00FF00u;
  return sdoAbort || deviceCode;
}

template <class Step>
bool CParameterViewConnectionManager::Walk(const std::vector<CParameterEntry*>& entries, bool (*wanted)(int access),
                                           Step&& step) {
  bool all = true;
  for (CParameterEntry* entry : entries) {
    if (entry == nullptr || !wanted(entry->GetAccess())) continue;
    ULONG error = 0;
    if (step(*entry, &error)) continue;
    if (!IsDeviceReportedError(error)) return false;
    all = false;
  }
  return all;
}

bool CParameterViewConnectionManager::ReadParameters(const std::vector<CParameterEntry*>& entries) {
  return Walk(entries, IsReadable,
              [&](CParameterEntry& entry, ULONG* error) { return ReadParameter(entry, error, false); });
}

bool CParameterViewConnectionManager::WriteParameters(const std::vector<CParameterEntry*>& entries) {
  return Walk(entries, IsWritable,
              [&](CParameterEntry& entry, ULONG* error) { return WriteParameter(entry, error, false); });
}
