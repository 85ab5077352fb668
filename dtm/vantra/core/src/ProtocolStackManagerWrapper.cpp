#include "dtm/vantra/core/ProtocolStackManagerWrapper.h"

#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/OwnerKey.h"
#include "platform/com/bstr.h"

using korvel::com::CComBSTR;

namespace {

// A forwarded call's outcome: a failing call gives false and, with error info, the code it returned.
int Outcome(HRESULT hr, ULONG code, CErrorInfo* error) {
  if (SUCCEEDED(hr)) return 1;
  if (error != nullptr) error->SetErrorCode(code);
  return 0;
}

// The selection loop of a text list: the first call starts the selection, each call gives one entry.
template <class Call>
int Select(CNameList* names, CErrorInfo* error, Call call) {
  if (names == nullptr) return 0;
  names->clear();
  LONG start = 1;
  for (;;) {
    CComBSTR entry;
    LONG end = 0;
    ULONG code = 0;
    const HRESULT hr = call(start, &entry, &end, &code);
    if (FAILED(hr)) return Outcome(hr, code, error);
    names->push_back(entry.Text());
    if (end != 0) return 1;
    start = 0;
  }
}

}  // namespace

CProtocolStackManagerWrapper::CProtocolStackManagerWrapper()
    : CForwardingProtocolStackManager(korvel::comm::OwnerKeyOf(this)) {
  m_nLayerCode = 2;
  m_sClassName = u"CProtocolStackManagerWrapper";
}

CProtocolStackManagerWrapper::~CProtocolStackManagerWrapper() { ReleaseCommunication(); }

bool CProtocolStackManagerWrapper::SetCommunication(IPrivateCommunication* communication) {
  if (communication == nullptr) return false;
  IPrivateCommunication* previous = nullptr;
  {
    korvel::CLockGuard lock(m_Lock);
    if (communication == m_pCommunication) return true;
    communication->AddRef();
    previous = m_pCommunication;
    m_pCommunication = communication;
  }
  // Let go outside the lock: the last reference runs the parent's destructor.
  if (previous != nullptr) previous->Release();
  return true;
}

korvel::com::CComPtr<IPrivateCommunication> CProtocolStackManagerWrapper::Communication() const {
  korvel::CLockGuard lock(m_Lock);
  return korvel::com::CComPtr<IPrivateCommunication>(m_pCommunication);
}

bool CProtocolStackManagerWrapper::ReleaseCommunication() {
  IPrivateCommunication* previous = nullptr;
  {
    korvel::CLockGuard lock(m_Lock);
    previous = m_pCommunication;
    m_pCommunication = nullptr;
  }
  // A call in flight holds its own reference: the parent lives until that call ends.
  if (previous != nullptr) previous->Release();
  return true;
}

CProtocolStackManagerWrapper::ParentCall::ParentCall(CProtocolStackManagerWrapper& wrapper)
    : m_Wrapper(wrapper), m_Parent(wrapper.EnterCall()) {}

CProtocolStackManagerWrapper::ParentCall::~ParentCall() { m_Wrapper.LeaveCall(); }

korvel::com::CComPtr<IPrivateCommunication> CProtocolStackManagerWrapper::EnterCall() {
  const ThreadId thread = korvel::comm::CTransferCancel::CurrentThread();
  korvel::CLockGuard lock(m_Lock);
  ++m_Callers[thread];
  if (IsCancelling(thread)) CancelCaller(thread);
  return korvel::com::CComPtr<IPrivateCommunication>(m_pCommunication);
}

void CProtocolStackManagerWrapper::LeaveCall() {
  const ThreadId thread = korvel::comm::CTransferCancel::CurrentThread();
  korvel::CLockGuard lock(m_Lock);
  const auto caller = m_Callers.find(thread);
  if (caller == m_Callers.end() || --caller->second > 0) return;
  m_Callers.erase(caller);
  if (m_Cancelled.erase(thread) != 0) korvel::comm::CTransferCancel::Lift(thread);
}

bool CProtocolStackManagerWrapper::IsCancelling(ThreadId caller) const {
  return (m_bCancelling && caller != m_CancellingThread) || m_CancelledThreads.count(caller) != 0;
}

void CProtocolStackManagerWrapper::CancelCaller(ThreadId caller) {
  if (m_Cancelled.insert(caller).second) korvel::comm::CTransferCancel::Cancel(caller);
}

void CProtocolStackManagerWrapper::CancelCalls(bool cancel, ThreadId thread) {
  const ThreadId self = korvel::comm::CTransferCancel::CurrentThread();
  korvel::CLockGuard lock(m_Lock);
  if (thread != 0) {
    if (!cancel) {
      m_CancelledThreads.erase(thread);
      return;
    }
    m_CancelledThreads.insert(thread);
  } else {
    m_bCancelling = cancel;
    if (!cancel) return;
    m_CancellingThread = self;
  }
  for (const auto& [caller, calls] : m_Callers) {
    if (IsCancelling(caller)) CancelCaller(caller);
  }
}

CProtocolStackManagerWrapper* CProtocolStackManagerWrapper::Clone() const {
  auto* clone = new CProtocolStackManagerWrapper();
  if (const auto parent = Communication()) clone->SetCommunication(parent);
  return clone;
}

bool CProtocolStackManagerWrapper::GetLayerManager(std::int32_t layerCode, CLayerManagerBase** manager) {
  if (manager == nullptr || layerCode != 2) return false;
  *manager = this;
  return true;
}

std::uint32_t CProtocolStackManagerWrapper::PS_OpenProtocolStack(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                                 CStdStr<WCHAR> port, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  ULONG code = 0;
  LONG handle = 0;
  HRESULT hr = E_FAIL;
  if (!interfaceName.empty() && !port.empty()) {
    hr = parent->PS_OpenProtocolStack(CComBSTR(stack), CComBSTR(interfaceName), CComBSTR(port), &code, &handle);
  } else {
    hr = parent->PS_GetProtocolStack(CComBSTR(stack), &code, &handle);
  }
  if (Outcome(hr, code, error) == 0) return 0;
  return static_cast<std::uint32_t>(handle);
}

int CProtocolStackManagerWrapper::PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 1;
  ULONG code = 0;
  return Outcome(parent->PS_CloseProtocolStack(static_cast<LONG>(handle), &code), code, error);
}

int CProtocolStackManagerWrapper::PS_CloseAllProtocolStacks(CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  ULONG code = 0;
  return Outcome(parent->PS_CloseAllProtocolStacks(&code), code, error);
}

int CProtocolStackManagerWrapper::PS_GetKeyHandle(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                  CStdStr<WCHAR> port, std::uint32_t* handle, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent || handle == nullptr) return 0;
  ULONG code = 0;
  LONG key = 0;
  if (Outcome(parent->PS_GetKeyHandle(CComBSTR(stack), CComBSTR(interfaceName), CComBSTR(port), &code, &key), code,
              error) == 0) {
    return 0;
  }
  *handle = static_cast<std::uint32_t>(key);
  return 1;
}

int CProtocolStackManagerWrapper::PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stack, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 1;
  ULONG code = 0;
  return Outcome(parent->PS_IsProtocolStackNameSupported(CComBSTR(stack), &code), code, error);
}

int CProtocolStackManagerWrapper::PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                                     CStdStr<WCHAR> port, std::uint32_t* baudRate,
                                                                     std::uint32_t* timeout, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  ULONG code = 0;
  ULONG rate = 0;
  ULONG time = 0;
  if (Outcome(parent->PS_GetDefaultProtocolStackSettings(CComBSTR(stack), CComBSTR(interfaceName), CComBSTR(port),
                                                         &rate, &time, &code),
              code, error) == 0) {
    return 0;
  }
  if (baudRate != nullptr) *baudRate = rate;
  if (timeout != nullptr) *timeout = time;
  return 1;
}

int CProtocolStackManagerWrapper::PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  return Select(names, error, [&](LONG start, BSTR* entry, LONG* end, ULONG* code) {
    return parent->PS_GetProtocolStackNameSelection(start, entry, end, code);
  });
}

int CProtocolStackManagerWrapper::PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stack, CNameList* names,
                                                                   CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  const CComBSTR name(stack);
  return Select(names, error, [&](LONG start, BSTR* entry, LONG* end, ULONG* code) {
    return parent->PS_GetProtocolStackModeSelection(name, start, entry, end, code);
  });
}

int CProtocolStackManagerWrapper::PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names,
                                                               CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  const CComBSTR name(stack);
  return Select(names, error, [&](LONG start, BSTR* entry, LONG* end, ULONG* code) {
    return parent->PS_GetInterfaceNameSelection(name, start, entry, end, code);
  });
}

int CProtocolStackManagerWrapper::PS_GetPortNameSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                          CNameList* names, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  const CComBSTR name(stack);
  const CComBSTR interfaceText(interfaceName);
  return Select(names, error, [&](LONG start, BSTR* entry, LONG* end, ULONG* code) {
    return parent->PS_GetPortNameSelection(name, interfaceText, start, entry, end, code);
  });
}

int CProtocolStackManagerWrapper::PS_GetBaudrateSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                          CStdStr<WCHAR> port, CBaudrateList* baudRates,
                                                          CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent || baudRates == nullptr) return 0;
  baudRates->clear();
  const CComBSTR name(stack);
  const CComBSTR interfaceText(interfaceName);
  const CComBSTR portText(port);
  LONG start = 1;
  for (;;) {
    ULONG rate = 0;
    LONG end = 0;
    ULONG code = 0;
    const HRESULT hr = parent->PS_GetBaudrateSelection(name, interfaceText, portText, start, &rate, &end, &code);
    if (FAILED(hr)) return Outcome(hr, code, error);
    baudRates->push_back(rate);
    if (end != 0) return 1;
    start = 0;
  }
}

int CProtocolStackManagerWrapper::PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate,
                                                              std::uint32_t* timeout, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  ULONG code = 0;
  ULONG rate = 0;
  ULONG time = 0;
  if (Outcome(parent->PS_GetProtocolStackSettings(static_cast<LONG>(handle), &rate, &time, &code), code, error) == 0) {
    return 0;
  }
  if (baudRate != nullptr) *baudRate = rate;
  if (timeout != nullptr) *timeout = time;
  return 1;
}

int CProtocolStackManagerWrapper::PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate,
                                                              std::uint32_t timeout, BOOL changedOnly,
                                                              CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  ULONG code = 0;
  return Outcome(parent->PS_SetProtocolStackSettings(static_cast<LONG>(handle), baudRate, timeout, changedOnly, &code),
                 code, error);
}

int CProtocolStackManagerWrapper::PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode,
                                                          CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  ULONG code = 0;
  USHORT value = 0;
  if (Outcome(parent->PS_GetProtocolStackMode(static_cast<LONG>(handle), &value, &code), code, error) == 0) {
    return 0;
  }
  if (mode != nullptr) *mode = value;
  return 1;
}

int CProtocolStackManagerWrapper::PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) {
  const ParentCall parent(*this);
  if (!parent) return 0;
  ULONG code = 0;
  return Outcome(parent->PS_SetProtocolStackMode(static_cast<LONG>(handle), mode, &code), code, error);
}

namespace {

template <class Call>
int NameOf(IPrivateCommunication* communication, CStdStr<WCHAR>* name, CErrorInfo* error, Call call) {
  if (communication == nullptr || name == nullptr) return 0;
  ULONG code = 0;
  CComBSTR text;
  const HRESULT hr = call(&text, &code);
  if (FAILED(hr)) return Outcome(hr, code, error);
  *name = text.Text();
  return 1;
}

}  // namespace

int CProtocolStackManagerWrapper::PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                          CErrorInfo* error) {
  const ParentCall parent(*this);
  return NameOf(parent, name, error, [&](BSTR* text, ULONG* code) {
    return parent->PS_GetProtocolStackName(static_cast<LONG>(handle), text, code);
  });
}

int CProtocolStackManagerWrapper::PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  const ParentCall parent(*this);
  return NameOf(parent, name, error, [&](BSTR* text, ULONG* code) {
    return parent->PS_GetInterfaceName(static_cast<LONG>(handle), text, code);
  });
}

int CProtocolStackManagerWrapper::PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  const ParentCall parent(*this);
  return NameOf(parent, name, error,
                [&](BSTR* text, ULONG* code) { return parent->PS_GetPortName(static_cast<LONG>(handle), text, code); });
}

int CProtocolStackManagerWrapper::PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                                    std::int32_t transactionHandle) {
  const ParentCall parent(*this);
  if (!parent || command == nullptr) return 0;
  auto image = CComBSTR::Adopt(korvel::comm::StoreCommandToBstr(*command));
  if (!image) return 0;
  const HRESULT hr = parent->PS_ExecuteCommand(image.InOut(), static_cast<LONG>(handle), transactionHandle);
  int result = 0;
  if (SUCCEEDED(hr)) {
    // The parent's image is outside input. It is loaded into a scratch command first: a damaged one must not
    // reset the caller's command, which the gateways above keep and fill again for their next request.
    CErrorInfo error;
    CCommand_PS executed;
    if (korvel::comm::LoadCommandFromBstr(image, executed, &error)) {
      // What the layers of this process attached to the command stays theirs.
      CJournalManagerBase* journal = command->GetJournalManager();
      CGateway* gateway = command->GetGateway();
      *command = executed;
      command->SetJournalManager(journal);
      command->SetGateway(gateway);
      result = command->GetStatus() == 1 ? 1 : 0;
    } else {
      command->SetStatus(false, &error);
    }
  }
  return result;
}

int CProtocolStackManagerWrapper::PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) {
  const ParentCall parent(*this);
  if (!parent || info == nullptr) return 0;
  CComBSTR text;
  if (FAILED(parent->PS_GetCommands(static_cast<LONG>(handle), layer, &text))) return 0;
  *info = text.Text();
  return 1;
}

int CProtocolStackManagerWrapper::PS_AbortCommands(std::uint32_t handle, BOOL active) {
  const ParentCall parent(*this);
  if (!parent) return 1;
  return SUCCEEDED(parent->PS_AbortCommands(static_cast<LONG>(handle), active != 0 ? VARIANT_TRUE : VARIANT_FALSE)) ? 1
                                                                                                                    : 0;
}
