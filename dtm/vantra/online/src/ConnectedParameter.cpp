#include "dtm/vantra/online/ConnectedParameter.h"

#include <algorithm>
#include <vector>

#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/online/ParameterModel.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "platform/com/bstr.h"

namespace {

using namespace korvel::parameters;

// The running flag of calls that do not come from the update thread.
const std::atomic<BOOL> kRunning{TRUE};

bool IsReadableAccess(int access) {
  return access == kAccessConst || access == kAccessRead || access == kAccessReadWrite;
}

char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

bool InvokeIdEquals(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// ---- view wrapper ------------------------------------------------------------------------------------

CParameterViewWrapper::CParameterViewWrapper(IParameterView* view, std::uint32_t priority)
    : m_kind(kViewRaw), m_view(view), m_priority(priority) {
  if (m_view) m_view->AddRef();
}

CParameterViewWrapper::CParameterViewWrapper(CParameterCallback* callback, int kind, std::uint32_t priority)
    : m_kind(kind), m_callback(callback), m_priority(priority) {}

CParameterViewWrapper::~CParameterViewWrapper() {
  if (m_view) m_view->Release();
}

bool CParameterViewWrapper::Update(CParameterEntry& entry) {
  if (m_kind < kViewRaw || m_kind > kViewDouble) return false;
  if (m_kind == kViewRaw) {
    const int size = entry.GetSize(kUnitBytes);
    if (size <= 0) return false;
    // Zero-filled: a write-only entry has no value to show, and a view must never see stale heap bytes.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
    if (IsReadableAccess(entry.GetAccess()) && !entry.GetRawValue(buffer.data(), size))
      std::fill(buffer.begin(), buffer.end(), 0);
    double multiplier = 1.0;
    double offset = 0.0;
    std::u16string unitText;
    entry.GetCurrentUnitScaling(multiplier, offset, unitText);
    if (m_view) {
      const korvel::com::CComBSTR unit(unitText);
      if (!unit) return false;  // out of memory: this view's update fails, the others go on
      return SUCCEEDED(m_view->UpdateValue(static_cast<ULONG>(size), buffer.data(), multiplier, offset, unit));
    }
    return m_callback &&
           m_callback->OnRawValue(buffer.data(), static_cast<std::uint32_t>(size), multiplier, offset, unitText);
  }
  if (!m_callback) return false;
  std::u16string unitText;
  switch (m_kind) {
    case kViewText: {
      std::u16string text;
      return entry.FormatValueText(entry.ActualValue(), text, unitText, 1) &&
             m_callback->OnTextValue(text, std::u16string());
    }
    case kViewUnsigned: {
      std::uint64_t value = 0;
      return entry.ValueToUInt64(entry.ActualValue(), value, unitText) &&
             m_callback->OnUnsignedValue(value, std::u16string());
    }
    case kViewSigned: {
      std::int64_t value = 0;
      return entry.ValueToInt64(entry.ActualValue(), value, unitText) &&
             m_callback->OnSignedValue(value, std::u16string());
    }
    default: {
      double value = 0;
      return entry.ValueToDouble(entry.ActualValue(), value, unitText) &&
             m_callback->OnDoubleValue(value, std::u16string());
    }
  }
}

// ---- client ------------------------------------------------------------------------------------------

CParameterClient::CParameterClient(std::u16string invokeId, IParameterDictionaryEvents* eventSink)
    : m_invokeId(std::move(invokeId)), m_eventSink(eventSink) {
  if (m_eventSink) m_eventSink->AddRef();
}

CParameterClient::~CParameterClient() {
  m_views.clear();
  if (m_eventSink) m_eventSink->Release();
}

bool CParameterClient::UpdateViews(CParameterEntry& entry) {
  bool ok = true;
  for (const auto& view : m_views) ok = view->Update(entry) && ok;
  return ok;
}

bool CParameterClient::FindView(IParameterView* view, std::uint32_t priority) {
  for (const auto& wrapper : m_views) {
    if (wrapper->m_view && wrapper->m_view == view) {
      wrapper->m_priority = priority;
      return true;
    }
  }
  return false;
}

bool CParameterClient::FindInternalView(CParameterCallback* callback, std::uint32_t priority) {
  for (const auto& wrapper : m_views) {
    if (wrapper->m_callback && wrapper->m_callback == callback) {
      wrapper->m_priority = priority;
      return true;
    }
  }
  return false;
}

// ---- connected parameter -----------------------------------------------------------------------------

CConnectedParameter::CConnectedParameter(CParameterEntry* entry) : m_entry(entry) {
  if (entry) {
    m_index = entry->GetIndex();
    m_subIndex = entry->GetSubIndex();
  }
  m_model = CParameterModel::Create();
  if (m_model) m_model->SetConnectedParameter(this);
}

CConnectedParameter::~CConnectedParameter() {
  m_clients.clear();
  if (m_model) {
    m_model->SetConnectedParameter(nullptr);
    m_model->AsModel()->Release();
  }
}

template <class Body>
bool CConnectedParameter::Locked(Body&& body) {
  if (CParameterConnectionManagerBase* manager = m_manager) {
    korvel::CLockGuard managerGuard(manager->GetLock());
    korvel::CLockGuard guard(m_lock);
    return body();
  }
  korvel::CLockGuard guard(m_lock);
  return body();
}

CParameterEntry* CConnectedParameter::GetEntry() {
  korvel::CLockGuard guard(m_lock);
  return m_entry;
}

void CConnectedParameter::ClearEntry() {
  korvel::CLockGuard guard(m_lock);
  m_entry = nullptr;
}

bool CConnectedParameter::SetCommunicationWrapper(CParameterConnectionCommunicationWrapperBase* communication) {
  korvel::CLockGuard guard(m_lock);
  m_communication = communication;
  return true;
}

CParameterClient* CConnectedParameter::FindClientLocked(const std::u16string& invokeId) {
  for (const auto& client : m_clients) {
    if (InvokeIdEquals(client->m_invokeId, invokeId)) return client.get();
  }
  return nullptr;
}

CParameterClient* CConnectedParameter::FindClient(const std::u16string& invokeId) {
  korvel::CLockGuard guard(m_lock);
  return FindClientLocked(invokeId);
}

bool CConnectedParameter::AnyViewLocked() {
  return std::any_of(m_clients.begin(), m_clients.end(), [](const auto& client) { return !client->m_views.empty(); });
}

bool CConnectedParameter::AddClient(const std::u16string& invokeId, IParameterDictionaryEvents* eventSink) {
  return Locked([&] {
    if (!FindClientLocked(invokeId)) m_clients.push_back(std::make_unique<CParameterClient>(invokeId, eventSink));
    return true;
  });
}

bool CConnectedParameter::RemoveClient(const std::u16string& invokeId) {
  return Locked([&] {
    CParameterClient* client = FindClientLocked(invokeId);
    if (!client) return false;
    if (m_model && client->m_eventSink) {
      IParameterModel* model = nullptr;
      if (SUCCEEDED(m_model->AsModel()->QueryInterface(IID_IParameterModel, reinterpret_cast<void**>(&model)))) {
        IParameterDictionaryEvents* sink = client->m_eventSink;
        sink->AddRef();
        const HRESULT hr = sink->ReleaseParameterModel(model);
        sink->Release();
        model->Release();
        if (FAILED(hr)) return false;
      }
    }
    // The sink may have changed the list meanwhile: remove the client by identity.
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                    [&](const auto& c) { return InvokeIdEquals(c->m_invokeId, invokeId); });
    if (found != m_clients.end()) m_clients.erase(found);
    return true;
  });
}

bool CConnectedParameter::HasClients() {
  korvel::CLockGuard guard(m_lock);
  return !m_clients.empty();
}

void CConnectedParameter::CollectEventSinks(std::vector<IParameterDictionaryEvents*>& sinks) {
  korvel::CLockGuard guard(m_lock);
  for (const auto& client : m_clients) {
    IParameterDictionaryEvents* sink = client->m_eventSink;
    if (sink == nullptr || std::find(sinks.begin(), sinks.end(), sink) != sinks.end()) continue;
    sink->AddRef();
    sinks.push_back(sink);
  }
}

std::size_t CConnectedParameter::GetClientCount() {
  korvel::CLockGuard guard(m_lock);
  return m_clients.size();
}

bool CConnectedParameter::AddView(const std::u16string& invokeId, std::uint32_t priority, IParameterView* view) {
  CParameterConnectionManagerBase* manager = m_manager;
  if (!manager || !view) return false;
  bool hadView = false;
  const bool added = Locked([&] {
    hadView = AnyViewLocked();
    CParameterClient* client = FindClientLocked(invokeId);
    if (!client) return false;
    if (!client->FindView(view, priority))
      client->m_views.push_back(std::make_unique<CParameterViewWrapper>(view, priority));
    return true;
  });
  if (added && !hadView) manager->OnFirstView(this);
  return added;
}

bool CConnectedParameter::AddInternalView(const std::u16string& invokeId, std::uint32_t priority,
                                          CParameterCallback* callback, int kind) {
  CParameterConnectionManagerBase* manager = m_manager;
  if (!manager || !callback) return false;
  bool hadView = false;
  const bool added = Locked([&] {
    hadView = AnyViewLocked();
    CParameterClient* client = FindClientLocked(invokeId);
    if (!client) return false;
    if (!client->FindInternalView(callback, priority))
      client->m_views.push_back(std::make_unique<CParameterViewWrapper>(callback, kind, priority));
    return true;
  });
  if (added && !hadView) manager->OnFirstView(this);
  return added;
}

bool CConnectedParameter::RemoveView(const std::u16string& invokeId, IParameterView* view) {
  CParameterConnectionManagerBase* manager = m_manager;
  if (!manager) return false;
  bool viewLeft = true;
  const bool found = Locked([&] {
    CParameterClient* client = FindClientLocked(invokeId);
    if (!client) return false;
    std::erase_if(client->m_views, [&](const auto& w) { return w->m_view && w->m_view == view; });
    viewLeft = AnyViewLocked();
    return true;
  });
  if (found && !viewLeft) manager->OnLastView(this);
  return found;
}

bool CConnectedParameter::RemoveInternalView(const std::u16string& invokeId, CParameterCallback* callback) {
  CParameterConnectionManagerBase* manager = m_manager;
  if (!manager) return false;
  bool viewLeft = true;
  const bool found = Locked([&] {
    CParameterClient* client = FindClientLocked(invokeId);
    if (!client) return false;
    std::erase_if(client->m_views, [&](const auto& w) { return w->m_callback && w->m_callback == callback; });
    viewLeft = AnyViewLocked();
    return true;
  });
  if (found && !viewLeft) manager->OnLastView(this);
  return found;
}

bool CConnectedParameter::HasViews() {
  korvel::CLockGuard guard(m_lock);
  return AnyViewLocked();
}

std::uint32_t CConnectedParameter::GetMinimumPriority() {
  korvel::CLockGuard guard(m_lock);
  if (m_clients.empty()) return 0;
  std::uint32_t minimum = 0xFFFFFFFFu;
  for (const auto& client : m_clients) {
    if (client->m_views.empty()) return 0;
    for (const auto& view : client->m_views) minimum = std::min(minimum, view->m_priority);
  }
  return minimum;
}

bool CConnectedParameter::Update(std::uint32_t* errorCode, int mode) {
  return Locked([&] {
    if (!m_manager) return false;
    bool changed = false;
    const bool units = m_manager->UpdateUnitReferences(this, errorCode, kRunning, mode);
    const bool value = m_manager->UpdateConnectedValue(kRunning, errorCode, changed, this, mode);
    return units && value;
  });
}

bool CConnectedParameter::NotifyViews() {
  return Locked([&] {
    if (!m_entry) return false;
    bool ok = true;
    for (const auto& client : m_clients) ok = client->UpdateViews(*m_entry) && ok;
    return ok;
  });
}

bool CConnectedParameter::ReadValue(std::uint8_t* buffer, std::uint32_t size, std::uint32_t& sizeRead,
                                    double& multiplier, double& offset, std::u16string& unitText,
                                    std::uint32_t* errorCode, int mode) {
  return Locked([&] {
    if (!m_manager || !m_entry || !buffer) return false;
    if (!m_manager->UpdateUnitReferences(this, errorCode, kRunning, mode)) return false;
    bool changed = false;
    if (!m_manager->UpdateConnectedValue(kRunning, errorCode, changed, this, mode)) return false;
    if (!m_entry || !m_entry->GetRawValue(buffer, static_cast<int>(size))) return false;
    sizeRead = size;
    return m_entry->GetUnitScaling(std::u16string(), multiplier, offset, unitText);
  });
}

bool CConnectedParameter::WriteValue(const std::uint8_t* data, std::uint32_t size, std::uint32_t* errorCode, int mode) {
  const bool written = Locked([&] {
    if (!m_entry || !data || mode != 0 || !m_communication) return false;
    std::uint32_t sizeWritten = 0;
    if (!m_communication->WriteObject(m_entry->GetIndex(), m_entry->GetSubIndex(), data, size, sizeWritten, errorCode))
      return false;
    m_entry->SetValueFromData(data, static_cast<int>(sizeWritten));
    if (m_manager) m_manager->OnValueWritten(m_entry, data, sizeWritten);
    return true;
  });
  if (written) NotifyViews();
  return written;
}

bool CConnectedParameter::WriteCurrentValue(std::uint32_t* errorCode, int mode) {
  const bool written = Locked([&] {
    if (!m_entry || mode != 0 || !m_communication) return false;
    std::vector<std::uint8_t> bytes;
    const CParameterValue& value = m_entry->ActualValue();
    if (value.IsReferring()) {
      const int size = m_entry->GetSize(kUnitBytes);
      const CParameterReference* reference = value.GetReference();
      if (size <= 0 || !reference) return false;
      bytes.resize(static_cast<std::size_t>(size));
      if (!reference->GetRawValue(bytes.data(), size)) return false;
    } else {
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (!m_entry->GetValueData(data, size) || !data || size <= 0) return false;
      bytes.assign(data, data + size);
    }
    std::uint32_t sizeWritten = 0;
    return m_communication->WriteObject(m_entry->GetIndex(), m_entry->GetSubIndex(), bytes.data(),
                                        static_cast<std::uint32_t>(bytes.size()), sizeWritten, errorCode);
  });
  if (written) NotifyViews();
  return written;
}

bool CConnectedParameter::ReadUnit(int mode, double& multiplier, double& offset, std::u16string& unitText,
                                   std::uint32_t* errorCode) {
  return Locked([&] {
    if (!m_manager || !m_entry) return false;
    if (!m_manager->UpdateUnitReferences(this, errorCode, kRunning, mode)) return false;
    return m_entry && m_entry->GetUnitScaling(std::u16string(), multiplier, offset, unitText);
  });
}

template <class Query>
bool CConnectedParameter::RangeQuery(std::uint32_t* errorCode, bool refreshUnits, Query&& query) {
  return Locked([&] {
    if (!m_manager || !m_entry) return false;
    if (!m_manager->UpdateAllowedValueReferences(this, errorCode, kRunning)) return false;
    if (refreshUnits && !m_manager->UpdateUnitReferences(this, errorCode, kRunning, 0)) return false;
    return m_entry && query(*m_entry);
  });
}

bool CConnectedParameter::GetRange(std::uint32_t* errorCode, double& minimum, double& maximum) {
  return RangeQuery(errorCode, true, [&](CParameterEntry& e) { return e.GetRange(minimum, maximum); });
}
bool CConnectedParameter::GetRangeInt64(std::uint32_t* errorCode, std::int64_t& minimum, std::int64_t& maximum) {
  return RangeQuery(errorCode, true, [&](CParameterEntry& e) { return e.GetRangeInt64(minimum, maximum); });
}
bool CConnectedParameter::GetRangeUInt64(std::uint32_t* errorCode, std::uint64_t& minimum, std::uint64_t& maximum) {
  return RangeQuery(errorCode, true, [&](CParameterEntry& e) { return e.GetRangeUInt64(minimum, maximum); });
}
bool CConnectedParameter::GetStructRange(const std::u16string& uniqueId, std::uint32_t* errorCode, double& minimum,
                                         double& maximum) {
  return RangeQuery(errorCode, false,
                    [&](CParameterEntry& e) { return e.GetStructMemberRange(uniqueId, minimum, maximum); });
}
bool CConnectedParameter::GetStructRangeInt64(const std::u16string& uniqueId, std::uint32_t* errorCode,
                                              std::int64_t& minimum, std::int64_t& maximum) {
  return RangeQuery(errorCode, false,
                    [&](CParameterEntry& e) { return e.GetStructMemberRangeInt64(uniqueId, minimum, maximum); });
}
bool CConnectedParameter::GetStructRangeUInt64(const std::u16string& uniqueId, std::uint32_t* errorCode,
                                               std::uint64_t& minimum, std::uint64_t& maximum) {
  return RangeQuery(errorCode, false,
                    [&](CParameterEntry& e) { return e.GetStructMemberRangeUInt64(uniqueId, minimum, maximum); });
}
bool CConnectedParameter::GetAllowedValueTexts(std::uint32_t* errorCode, std::vector<std::u16string>& list,
                                               int format) {
  return RangeQuery(errorCode, true, [&](CParameterEntry& e) { return e.GetAllowedValueTexts(list, format); });
}
bool CConnectedParameter::GetStructAllowedValueTexts(const std::u16string& uniqueId, int format,
                                                     std::uint32_t* errorCode, std::vector<std::u16string>& list) {
  return RangeQuery(errorCode, false,
                    [&](CParameterEntry& e) { return e.GetMemberValueTexts(uniqueId, list, format); });
}
bool CConnectedParameter::GetAllowedValues(std::uint32_t* errorCode, std::vector<double>& list) {
  return RangeQuery(errorCode, true, [&](CParameterEntry& e) { return e.GetAllowedValuesDouble(list); });
}
bool CConnectedParameter::GetAllowedValues(std::uint32_t* errorCode, std::vector<std::int64_t>& list) {
  return RangeQuery(errorCode, true, [&](CParameterEntry& e) { return e.GetAllowedValues(list); });
}
bool CConnectedParameter::GetAllowedValues(std::uint32_t* errorCode, std::vector<std::uint64_t>& list) {
  return RangeQuery(errorCode, true, [&](CParameterEntry& e) { return e.GetAllowedValuesUInt64(list); });
}
bool CConnectedParameter::GetStructAllowedValues(const std::u16string& uniqueId, std::uint32_t* errorCode,
                                                 std::vector<double>& list) {
  return RangeQuery(errorCode, false,
                    [&](CParameterEntry& e) { return e.GetStructMemberAllowedValuesDouble(uniqueId, list); });
}
bool CConnectedParameter::GetStructAllowedValues(const std::u16string& uniqueId, std::uint32_t* errorCode,
                                                 std::vector<std::int64_t>& list) {
  return RangeQuery(errorCode, false,
                    [&](CParameterEntry& e) { return e.GetStructMemberAllowedValues(uniqueId, list); });
}
bool CConnectedParameter::GetStructAllowedValues(const std::u16string& uniqueId, std::uint32_t* errorCode,
                                                 std::vector<std::uint64_t>& list) {
  return RangeQuery(errorCode, false,
                    [&](CParameterEntry& e) { return e.GetStructMemberAllowedValuesUInt64(uniqueId, list); });
}
