#include "dtm/trennick/proxy/ProxyWrapper.h"

#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/oleauto.h"
#include "platform/com/runtime.h"
#include "platform/dispatch/DispatchTable.h"

namespace korvel::trennick {

using korvel::com::CComBSTR;

namespace {

// A server call that answers one of these has lost its server (the process ended): the worker ends.
bool ServerGone(HRESULT hr) {
  return hr == KORVEL_HR(0x80010108u) /* disconnected */ || hr == KORVEL_HR(0x800706BAu) /* unavailable */ ||
         hr == KORVEL_HR(0x800401FDu) /* not connected */;
}

// The server's further interfaces, asked for per call.
template <class Interface>
class Further {
 public:
  Further(IProtocolStackProxyServer& server, const IID& iid) {
    server.QueryInterface(iid, reinterpret_cast<void**>(&m_p));
  }
  ~Further() {
    if (m_p != nullptr) m_p->Release();
  }
  Interface& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  Interface* m_p = nullptr;
};

}  // namespace

bool ProxyQueueEntry::HoldsGatewayLock() const { return command != nullptr && command->GetKeepLock(); }

namespace {

using Server = IProtocolStackProxyServer;
// One operation on the server: fills the entry's results and gives back the server's answer (E_FAIL when
// it was not called); `err` receives the server's error code.
using ProxyStep = HRESULT (*)(ProxyQueueEntry& entry, Server& server, LONG& err);

// The entry's result of a call that answers nothing else.
HRESULT Called(ProxyQueueEntry& entry, HRESULT hr) {
  entry.result = SUCCEEDED(hr);
  return hr;
}

// A selection: start flag 1, then 0, until the server sets the end flag; a failed call ends it.
// `call(start, end)` reads one entry.
template <class Call>
HRESULT Select(ProxyQueueEntry& entry, Call call) {
  entry.names.clear();
  entry.baudrates.clear();
  HRESULT hr = E_FAIL;
  bool read = true;
  LONG end = 0;
  for (LONG start = 1; end == 0 && read; start = 0) read = SUCCEEDED(hr = call(start, end));
  entry.result = read;
  return hr;
}
// A selection of names: `call(start, name, end)` reads one.
template <class Call>
HRESULT SelectNames(ProxyQueueEntry& entry, Call call) {
  return Select(entry, [&](LONG start, LONG& end) {
    CComBSTR name;
    const HRESULT called = call(start, &name, &end);
    if (SUCCEEDED(called)) entry.names.push_back(name.Text());
    return called;
  });
}

HRESULT Open(ProxyQueueEntry& entry, Server& server, LONG& err) {
  LONG opened = 0;
  const HRESULT hr = !entry.interfaceName.empty() && !entry.port.empty()
                         ? server.PS_OpenProtocolStack(CComBSTR(entry.stack), CComBSTR(entry.interfaceName),
                                                       CComBSTR(entry.port), &err, &opened)
                         : server.PS_GetProtocolStack(CComBSTR(entry.stack), &err, &opened);
  entry.handle = SUCCEEDED(hr) ? static_cast<std::uint32_t>(opened) : 0;
  entry.result = entry.handle != 0;
  return hr;
}

HRESULT KeyHandle(ProxyQueueEntry& entry, Server& server, LONG& err) {
  LONG key = 0;
  const HRESULT hr = Called(entry, server.PS_GetKeyHandle(CComBSTR(entry.stack), CComBSTR(entry.interfaceName),
                                                          CComBSTR(entry.port), &err, &key));
  entry.handle = entry.result ? static_cast<std::uint32_t>(key) : 0;
  return hr;
}

// A port's settings pair (the default settings or the variant the seventh method reads).
HRESULT PortSettings(ProxyQueueEntry& entry, Server& server, LONG& err,
                     HRESULT (Server::*read)(BSTR, BSTR, BSTR, LONG*, LONG*, LONG*)) {
  LONG first = 0;
  LONG second = 0;
  const HRESULT hr = Called(entry, (server.*read)(CComBSTR(entry.stack), CComBSTR(entry.interfaceName),
                                                  CComBSTR(entry.port), &first, &second, &err));
  entry.baudrate = static_cast<std::uint32_t>(first);
  entry.timeout = static_cast<std::uint32_t>(second);
  return hr;
}

HRESULT GetSettings(ProxyQueueEntry& entry, Server& server, LONG& err) {
  LONG first = 0;
  LONG second = 0;
  const HRESULT hr =
      Called(entry, server.PS_GetProtocolStackSettings(static_cast<LONG>(entry.handle), &first, &second, &err));
  entry.baudrate = static_cast<std::uint32_t>(first);
  entry.timeout = static_cast<std::uint32_t>(second);
  return hr;
}

HRESULT GetMode(ProxyQueueEntry& entry, Server& server, LONG& err) {
  USHORT value = 0;
  const HRESULT hr = Called(entry, server.PS_GetProtocolStackMode(static_cast<LONG>(entry.handle), &value, &err));
  entry.mode = value;
  return hr;
}

// The name of the stack, interface or port of the handle, into `field`.
HRESULT TakeName(ProxyQueueEntry& entry, Server& server, LONG& err, HRESULT (Server::*read)(LONG, BSTR*, LONG*),
                 CStdStr<WCHAR> ProxyQueueEntry::*field) {
  CComBSTR name;
  const HRESULT hr = Called(entry, (server.*read)(static_cast<LONG>(entry.handle), &name, &err));
  if (entry.result) entry.*field = name.Text();
  return hr;
}

HRESULT ExecuteCommand(ProxyQueueEntry& entry, Server& server, LONG&) {
  if (entry.command == nullptr) return E_FAIL;
  auto image = CComBSTR::Adopt(korvel::comm::StoreCommandToBstr(*entry.command));
  if (!image) return E_FAIL;
  const HRESULT hr = server.PS_ExecuteCommand(image.InOut(), static_cast<LONG>(entry.handle), entry.transaction);
  entry.result = SUCCEEDED(hr) && korvel::comm::LoadCommandFromBstr(image, *entry.command) &&
                 entry.command->GetStatus() == korvel::comm::kStatusSuccessful;
  return hr;
}

HRESULT GetCommands(ProxyQueueEntry& entry, Server& server, LONG&) {
  CComBSTR description;
  const HRESULT hr = Called(entry, server.PS_GetCommands(static_cast<LONG>(entry.handle), entry.layer, &description));
  if (entry.result) entry.text = description.Text();
  return hr;
}

HRESULT StartJournal(ProxyQueueEntry& entry, Server& server, LONG&) {
  if (entry.events == nullptr) return E_FAIL;
  IUnknown* sink = nullptr;
  entry.events->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&sink));
  LONG started = 0;
  const HRESULT hr = server.StartJournal(static_cast<LONG>(entry.handle), sink, &started);
  if (sink != nullptr) sink->Release();
  entry.journal = SUCCEEDED(hr) ? started : 0;
  entry.result = entry.journal != 0;
  return hr;
}

HRESULT StartTransaction(ProxyQueueEntry& entry, Server& server, LONG&) {
  LONG started = 0;
  const HRESULT hr = server.StartTransaction(static_cast<LONG>(entry.handle), entry.journal, &started);
  entry.transaction = SUCCEEDED(hr) ? started : 0;
  entry.result = entry.transaction != 0;
  return hr;
}

HRESULT StartJournalTime(ProxyQueueEntry& entry, Server& server, LONG&) {
  if (entry.time == nullptr) return E_FAIL;
  LONG start = 0;
  LONG journalTime = 0;
  const HRESULT hr = Called(entry, server.StartJournalTime(&start, &journalTime));
  if (entry.result) {
    entry.time->start = start;
    entry.time->journalTime = journalTime;
  }
  return hr;
}

HRESULT StopJournalTime(ProxyQueueEntry& entry, Server& server, LONG&) {
  if (entry.time == nullptr) return E_FAIL;
  LONG duration = 0;
  const HRESULT hr = Called(entry, server.StopJournalTime(entry.time->start, entry.time->journalTime, &duration));
  if (entry.result) entry.time->duration = duration;
  return hr;
}

// The entry's command recorded in the transaction's journal by `record`.
HRESULT Record(ProxyQueueEntry& entry, Server& server, LONG&, HRESULT (Server::*record)(LONG, BSTR)) {
  if (entry.command == nullptr) return E_FAIL;
  const auto image = CComBSTR::Adopt(korvel::comm::StoreCommandToBstr(*entry.command));
  if (!image) return E_FAIL;
  return Called(entry, (server.*record)(entry.transaction, image));
}

// A call of one of the server's further interfaces; E_FAIL when the server does not have it.
template <class Interface, class Call>
HRESULT OnFurther(Server& server, const IID& iid, Call call) {
  Further<Interface> further(server, iid);
  return further ? call(*further) : E_FAIL;
}

HRESULT StartTracing(ProxyQueueEntry& entry, Server& server, LONG& err) {
  return OnFurther<IProtocolStackProxyTracing>(server, IID_IProtocolStackProxyTracing, [&](auto& tracing) {
    return Called(entry, tracing.StartTracing(static_cast<LONG>(entry.handle), CComBSTR(entry.fileName), &err));
  });
}
HRESULT StopTracing(ProxyQueueEntry& entry, Server& server, LONG& err) {
  return OnFurther<IProtocolStackProxyTracing>(server, IID_IProtocolStackProxyTracing, [&](auto& tracing) {
    return Called(entry, tracing.StopTracing(static_cast<LONG>(entry.handle), &err));
  });
}

// Resume or suspend the communication.
HRESULT Suspension(ProxyQueueEntry& entry, Server& server, LONG&, HRESULT (IProtocolStackProxySuspension::*call)()) {
  return OnFurther<IProtocolStackProxySuspension>(
      server, IID_IProtocolStackProxySuspension, [&](auto& suspension) { return Called(entry, (suspension.*call)()); });
}
HRESULT IsSuspended(ProxyQueueEntry& entry, Server& server, LONG&) {
  return OnFurther<IProtocolStackProxySuspension>(server, IID_IProtocolStackProxySuspension, [&](auto& suspension) {
    VARIANT_BOOL suspended = VARIANT_FALSE;
    const HRESULT hr = suspension.IsCommunicationSuspended(&suspended);
    entry.result = SUCCEEDED(hr) && suspended == VARIANT_TRUE;
    return hr;
  });
}

HRESULT Control(ProxyQueueEntry& entry, Server& server, LONG&, HRESULT (IProtocolStackProxyControl::*call)()) {
  return OnFurther<IProtocolStackProxyControl>(server, IID_IProtocolStackProxyControl,
                                               [&](auto& control) { return Called(entry, (control.*call)()); });
}

using ProxyRow = korvel::DispatchRow<std::int32_t, ProxyStep>;
using korvel::Bind;
constexpr auto kProxySteps = korvel::DispatchTableOf<ProxyRow>({
    {kProxyOpen, &Open},
    {kProxyClose,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return Called(entry, server.PS_CloseProtocolStack(static_cast<LONG>(entry.handle), &err));
     }},
    {kProxyCloseAll,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return Called(entry, server.PS_CloseAllProtocolStacks(&err));
     }},
    {kProxyKeyHandle, &KeyHandle},
    {kProxyDefaultPortSettings, Bind<&PortSettings, &Server::PS_GetDefaultProtocolStackSettings>},
    {kProxyPortSettingsVariant, Bind<&PortSettings, &Server::GetPortSettingsVariant>},
    {kProxyIsNameSupported,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return Called(entry, server.PS_IsProtocolStackNameSupported(CComBSTR(entry.stack), &err));
     }},
    {kProxyStackSelection,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return SelectNames(entry, [&](LONG start, BSTR* name, LONG* end) {
         return server.PS_GetProtocolStackNameSelection(start, name, end, &err);
       });
     }},
    {kProxyModeSelection,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return SelectNames(entry, [&](LONG start, BSTR* name, LONG* end) {
         return server.PS_GetProtocolStackModeSelection(CComBSTR(entry.stack), start, name, end, &err);
       });
     }},
    {kProxyInterfaceSelection,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return SelectNames(entry, [&](LONG start, BSTR* name, LONG* end) {
         return server.PS_GetInterfaceNameSelection(CComBSTR(entry.stack), start, name, end, &err);
       });
     }},
    {kProxyPortSelection,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return SelectNames(entry, [&](LONG start, BSTR* name, LONG* end) {
         return server.PS_GetPortNameSelection(CComBSTR(entry.stack), CComBSTR(entry.interfaceName), start, name, end,
                                               &err);
       });
     }},
    {kProxyBaudrateSelection,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return Select(entry, [&](LONG start, LONG& end) {
         LONG value = 0;
         const HRESULT called = server.PS_GetBaudrateSelection(CComBSTR(entry.stack), CComBSTR(entry.interfaceName),
                                                               CComBSTR(entry.port), start, &value, &end, &err);
         if (SUCCEEDED(called)) entry.baudrates.push_back(static_cast<std::uint32_t>(value));
         return called;
       });
     }},
    {kProxyGetSettings, &GetSettings},
    {kProxySetSettings,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return Called(entry, server.PS_SetProtocolStackSettings(static_cast<LONG>(entry.handle),
                                                              static_cast<LONG>(entry.baudrate),
                                                              static_cast<LONG>(entry.timeout), entry.changeOnly, &err));
     }},
    {kProxyGetMode, &GetMode},
    {kProxySetMode,
     [](ProxyQueueEntry& entry, Server& server, LONG& err) {
       return Called(entry, server.PS_SetProtocolStackMode(static_cast<LONG>(entry.handle), entry.mode, &err));
     }},
    {kProxyStackName, Bind<&TakeName, &Server::PS_GetProtocolStackName, &ProxyQueueEntry::stack>},
    {kProxyInterfaceName, Bind<&TakeName, &Server::PS_GetInterfaceName, &ProxyQueueEntry::interfaceName>},
    {kProxyPortName, Bind<&TakeName, &Server::PS_GetPortName, &ProxyQueueEntry::port>},
    {kProxyExecute, &ExecuteCommand},
    {kProxyGetCommands, &GetCommands},
    {kProxyAbort,
     [](ProxyQueueEntry& entry, Server& server, LONG&) {
       return Called(entry, server.PS_AbortCommands(static_cast<LONG>(entry.handle),
                                                    entry.active ? VARIANT_TRUE : VARIANT_FALSE));
     }},
    {kProxyStartJournal, &StartJournal},
    {kProxyStopJournal,
     [](ProxyQueueEntry& entry, Server& server, LONG&) {
       return Called(entry, server.StopJournal(static_cast<LONG>(entry.handle), entry.journal));
     }},
    {kProxyStartTransaction, &StartTransaction},
    {kProxyStopTransaction,
     [](ProxyQueueEntry& entry, Server& server, LONG&) { return Called(entry, server.StopTransaction(entry.transaction)); }},
    {kProxyStartJournalTime, &StartJournalTime},
    {kProxyStopJournalTime, &StopJournalTime},
    {kProxyRecordVcs, Bind<&Record, &Server::RecordCommand_VCS>},
    {kProxyRecordDcs, Bind<&Record, &Server::RecordCommand_DCS>},
    {kProxyRecordProtocolStack, Bind<&Record, &Server::RecordCommand_ProtocolStack>},
    {kProxyRecordInterface, Bind<&Record, &Server::RecordCommand_Interface>},
    {kProxyStartTracing, &StartTracing},
    {kProxyStopTracing, &StopTracing},
    {kProxyResume, Bind<&Suspension, &IProtocolStackProxySuspension::ResumeCommunication>},
    {kProxySuspend, Bind<&Suspension, &IProtocolStackProxySuspension::SuspendCommunication>},
    {kProxyIsSuspended, &IsSuspended},
    {kProxyControl1, Bind<&Control, &IProtocolStackProxyControl::ControlOperation1>},
    {kProxyControl2, Bind<&Control, &IProtocolStackProxyControl::ControlOperation2>},
    {kProxyControl3, Bind<&Control, &IProtocolStackProxyControl::ControlOperation3>},
});

}  // namespace

void ProxyQueueEntry::Execute(IProtocolStackProxyServer& server) {
  LONG err = 0;
  // An operation the table does not know calls nothing: the server is not lost, the result stays.
  const HRESULT hr = korvel::Dispatch(kProxySteps.Rows(), operation, *this, server, err).value_or(E_FAIL);
  error = static_cast<std::uint32_t>(err);
  lost = ServerGone(hr);
}

// --- queue ------------------------------------------------------------------------------------------------

ProxyQueue::~ProxyQueue() { Stop(); }

bool ProxyQueue::SetClassId(const CLSID& clsid) {
  m_Clsid = clsid;
  m_bClassId = true;
  return true;
}

bool ProxyQueue::Start() {
  if (m_bRunning.load()) return true;
  if (!m_bClassId) return false;
  if (m_Worker.joinable()) m_Worker.join();  // a worker that ended before
  {
    std::lock_guard guard(m_Lock);
    m_Pending.clear();
    m_bStop = false;
    m_bServer = false;
    m_bRunning = true;
  }
  std::binary_semaphore started{0};
  m_Worker = std::thread([this, &started] { Work(&started); });
  started.acquire();
  return m_bServer.load();
}

void ProxyQueue::Work(std::binary_semaphore* started) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(init)) {
    IUnknown* unknown = nullptr;
    if (SUCCEEDED(CoCreateInstance(m_Clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&unknown)))) {
      unknown->QueryInterface(IID_IProtocolStackProxyServer, reinterpret_cast<void**>(&m_pServer));
      unknown->Release();
    }
  }
  m_bServer = m_pServer != nullptr;
  started->release();  // `started` lives on the starting thread's stack: not touched again
  while (m_pServer != nullptr) {
    ProxyQueueEntry* entry = nullptr;
    {
      std::unique_lock lock(m_Lock);
      m_Changed.wait(lock, [&] { return m_bStop.load() || (entry = Next()) != nullptr; });
      if (entry == nullptr) break;
    }
    entry->Execute(*m_pServer);
    const bool lost = entry->lost;
    m_LockHolder = entry->HoldsGatewayLock() ? entry->caller : std::thread::id();
    entry->completed = true;
    entry->done.release();  // the entry belongs to its caller from here on
    if (lost) break;
  }
  if (m_pServer != nullptr) {
    m_pServer->Release();
    m_pServer = nullptr;
  }
  if (SUCCEEDED(init)) CoUninitialize();
  std::lock_guard guard(m_Lock);
  m_bRunning = false;
  m_LockHolder = std::thread::id();
  FailPending();
}

std::size_t ProxyQueue::Pending() {
  std::lock_guard guard(m_Lock);
  return m_Pending.size();
}

ProxyQueueEntry* ProxyQueue::Next() {
  const std::thread::id holder = m_LockHolder.load();
  for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it) {
    if (holder != std::thread::id() && (*it)->caller != holder) continue;
    ProxyQueueEntry* entry = *it;
    m_Pending.erase(it);
    return entry;
  }
  return nullptr;
}

void ProxyQueue::FailPending() {
  for (ProxyQueueEntry* entry : m_Pending) {
    entry->result = false;
    entry->handle = 0;
    entry->completed = true;
    entry->done.release();
  }
  m_Pending.clear();
}

bool ProxyQueue::Run(ProxyQueueEntry& entry) {
  {
    std::lock_guard guard(m_Lock);
    if (!m_bRunning.load() || m_bStop.load()) return false;
    m_Pending.push_back(&entry);
    if (entry.operation == kProxyAbort) m_LockHolder = std::thread::id();
  }
  m_Changed.notify_all();
  entry.done.acquire();
  return true;
}

void ProxyQueue::Stop() {
  {
    std::lock_guard guard(m_Lock);
    m_bStop = true;
    FailPending();
  }
  m_Changed.notify_all();
  if (m_Worker.joinable()) m_Worker.join();
}

// --- wrapper ----------------------------------------------------------------------------------------------

CProtocolStackManagerProxyWrapper::CProtocolStackManagerProxyWrapper() : CProtocolStackManagerProxyWrapper(true) {}

CProtocolStackManagerProxyWrapper::CProtocolStackManagerProxyWrapper(bool withQueue) {
  m_nLayerCode = static_cast<std::int32_t>(korvel::comm::kLayerProtocolStack);
  m_sClassName = u"CProtocolStackManagerProxyWrapper";
  if (withQueue) m_pQueue = std::make_unique<ProxyQueue>();
  InitErrorHandling();
}

CProtocolStackManagerProxyWrapper::~CProtocolStackManagerProxyWrapper() { Shutdown(); }

void CProtocolStackManagerProxyWrapper::Shutdown() {
  if (m_pQueue) m_pQueue->Stop();
}

std::size_t CProtocolStackManagerProxyWrapper::PendingRequests() const { return m_pQueue ? m_pQueue->Pending() : 0; }

bool CProtocolStackManagerProxyWrapper::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) m_pErrorHandling = std::make_unique<CErrorHandling>();
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(korvel::comm::kLayerProtocolStack), u"ProtocolStackManagerProxyWrapper");
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

bool CProtocolStackManagerProxyWrapper::SetProgId(const CStdStr<WCHAR>& progId) {
  CLSID clsid{};
  if (!m_pQueue || progId.empty() || FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) return false;
  return m_pQueue->SetClassId(clsid);
}

bool CProtocolStackManagerProxyWrapper::InitProtocolStack(const CStdStr<WCHAR>& /*stack*/, CErrorInfo* error) {
  return InitProtocolStacks(error);
}

bool CProtocolStackManagerProxyWrapper::InitProtocolStacks(CErrorInfo* error) {
  if (m_pQueue && m_pQueue->Start()) return true;
  if (error != nullptr) error->SetError(korvel::comm::kErrorInternal, m_pErrorHandling->GetProducer());
  return false;
}

CProtocolStackManagerProxyWrapper* CProtocolStackManagerProxyWrapper::CreateInstance() const {
  return new CProtocolStackManagerProxyWrapper(false);
}

bool CProtocolStackManagerProxyWrapper::GetLayerManager(std::uint32_t layer, std::int32_t, CLayerManagerBase** manager,
                                                        std::uint32_t*) {
  if (layer != korvel::comm::kLayerProtocolStack || manager == nullptr) return false;
  *manager = this;
  return true;
}

bool CProtocolStackManagerProxyWrapper::Run(ProxyQueueEntry& entry) {
  return m_pQueue && m_pQueue->Run(entry) && entry.result;
}

bool CProtocolStackManagerProxyWrapper::RunWithError(ProxyQueueEntry& entry, CErrorInfo* error) {
  if (!m_pQueue || !m_pQueue->Run(entry)) return false;
  if (error != nullptr) error->SetErrorCode(entry.error);
  return entry.result;
}

std::uint32_t CProtocolStackManagerProxyWrapper::PS_OpenProtocolStack(CStdStr<WCHAR> stack,
                                                                      CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                                                      CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyOpen;
  entry.stack = stack;
  entry.interfaceName = interfaceName;
  entry.port = port;
  RunWithError(entry, error);
  return entry.completed ? entry.handle : 0;
}

int CProtocolStackManagerProxyWrapper::PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyClose;
  entry.handle = handle;
  return RunWithError(entry, error);
}

int CProtocolStackManagerProxyWrapper::PS_CloseAllProtocolStacks(CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyCloseAll;
  return RunWithError(entry, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetKeyHandle(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                       CStdStr<WCHAR> port, std::uint32_t* handle, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyKeyHandle;
  entry.stack = stack;
  entry.interfaceName = interfaceName;
  entry.port = port;
  const bool result = RunWithError(entry, error);
  if (entry.completed && handle != nullptr) *handle = entry.handle;
  return result;
}

int CProtocolStackManagerProxyWrapper::PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stack, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyIsNameSupported;
  entry.stack = stack;
  return RunWithError(entry, error);
}

int CProtocolStackManagerProxyWrapper::RunName(std::int32_t operation, std::uint32_t handle,
                                               CStdStr<WCHAR> ProxyQueueEntry::*field, CStdStr<WCHAR>* name,
                                               CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = operation;
  entry.handle = handle;
  const bool result = RunWithError(entry, error);
  if (entry.completed && name != nullptr) *name = entry.*field;
  return result;
}

bool CProtocolStackManagerProxyWrapper::RunPair(ProxyQueueEntry& entry, std::uint32_t* first, std::uint32_t* second,
                                                CErrorInfo* error) {
  const bool result = RunWithError(entry, error);
  if (entry.completed && first != nullptr) *first = entry.baudrate;
  if (entry.completed && second != nullptr) *second = entry.timeout;
  return result;
}

int CProtocolStackManagerProxyWrapper::RunSelection(ProxyQueueEntry& entry, CNameList* names, CErrorInfo* error) {
  const bool result = RunWithError(entry, error);
  if (entry.completed && names != nullptr) *names = entry.names;
  return result;
}

int CProtocolStackManagerProxyWrapper::PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStackSelection;
  return RunSelection(entry, names, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stack, CNameList* names,
                                                                        CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyModeSelection;
  entry.stack = stack;
  return RunSelection(entry, names, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names,
                                                                    CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyInterfaceSelection;
  entry.stack = stack;
  return RunSelection(entry, names, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetPortNameSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                               CNameList* names, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyPortSelection;
  entry.stack = stack;
  entry.interfaceName = interfaceName;
  return RunSelection(entry, names, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetBaudrateSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                               CStdStr<WCHAR> port, CBaudrateList* baudrates,
                                                               CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyBaudrateSelection;
  entry.stack = stack;
  entry.interfaceName = interfaceName;
  entry.port = port;
  const bool result = RunWithError(entry, error);
  if (entry.completed && baudrates != nullptr) *baudrates = entry.baudrates;
  return result;
}

int CProtocolStackManagerProxyWrapper::PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate,
                                                                   std::uint32_t* timeout, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyGetSettings;
  entry.handle = handle;
  return RunPair(entry, baudrate, timeout, error);
}

int CProtocolStackManagerProxyWrapper::PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate,
                                                                   std::uint32_t timeout, BOOL changeOnly,
                                                                   CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxySetSettings;
  entry.handle = handle;
  entry.baudrate = baudrate;
  entry.timeout = timeout;
  entry.changeOnly = changeOnly;
  return RunWithError(entry, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode,
                                                               CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyGetMode;
  entry.handle = handle;
  const bool result = RunWithError(entry, error);
  if (entry.completed && mode != nullptr) *mode = entry.mode;
  return result;
}

int CProtocolStackManagerProxyWrapper::PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode,
                                                               CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxySetMode;
  entry.handle = handle;
  entry.mode = mode;
  return RunWithError(entry, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                               CErrorInfo* error) {
  return RunName(kProxyStackName, handle, &ProxyQueueEntry::stack, name, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                           CErrorInfo* error) {
  return RunName(kProxyInterfaceName, handle, &ProxyQueueEntry::interfaceName, name, error);
}

int CProtocolStackManagerProxyWrapper::PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return RunName(kProxyPortName, handle, &ProxyQueueEntry::port, name, error);
}

int CProtocolStackManagerProxyWrapper::PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                                         std::int32_t transaction) {
  ProxyQueueEntry entry;
  entry.operation = kProxyExecute;
  entry.command = command;
  entry.handle = handle;
  entry.transaction = transaction;
  return Run(entry);
}

int CProtocolStackManagerProxyWrapper::PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text) {
  ProxyQueueEntry entry;
  entry.operation = kProxyGetCommands;
  entry.handle = handle;
  entry.layer = layer;
  const bool result = Run(entry);
  if (result && text != nullptr) *text = entry.text;
  return result;
}

int CProtocolStackManagerProxyWrapper::PS_AbortCommands(std::uint32_t handle, BOOL active) {
  ProxyQueueEntry entry;
  entry.operation = kProxyAbort;
  entry.handle = handle;
  entry.active = active;
  return Run(entry);
}

std::int32_t CProtocolStackManagerProxyWrapper::StartJournal(std::uint32_t handle, IUnknown* events) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStartJournal;
  entry.handle = handle;
  entry.events = events;
  return Run(entry) ? entry.journal : 0;
}

bool CProtocolStackManagerProxyWrapper::StopJournal(std::uint32_t handle, std::int32_t journal) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStopJournal;
  entry.handle = handle;
  entry.journal = journal;
  return Run(entry);
}

std::int32_t CProtocolStackManagerProxyWrapper::PS_StartTransaction(std::int32_t handle, std::int32_t value) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStartTransaction;
  entry.handle = static_cast<std::uint32_t>(handle);
  entry.journal = value;
  return Run(entry) ? entry.transaction : 0;
}

int CProtocolStackManagerProxyWrapper::PS_StopTransaction(std::int32_t transaction) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStopTransaction;
  entry.transaction = transaction;
  return Run(entry);
}

bool CProtocolStackManagerProxyWrapper::StartJournalTime(ProxyJournalTime* time) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStartJournalTime;
  entry.time = time;
  return Run(entry);
}

bool CProtocolStackManagerProxyWrapper::StopJournalTime(ProxyJournalTime* time) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStopJournalTime;
  entry.time = time;
  return Run(entry);
}

bool CProtocolStackManagerProxyWrapper::Record(std::int32_t operation, std::int32_t transaction,
                                               CCommandRoot* command) {
  ProxyQueueEntry entry;
  entry.operation = operation;
  entry.transaction = transaction;
  entry.command = command;
  return Run(entry);
}

int CProtocolStackManagerProxyWrapper::PS_RecordCommand_VCS(std::int32_t transaction, CCommandRoot* command) {
  return Record(kProxyRecordVcs, transaction, command);
}
int CProtocolStackManagerProxyWrapper::PS_RecordCommand_DCS(std::int32_t transaction, CCommandRoot* command) {
  return Record(kProxyRecordDcs, transaction, command);
}
int CProtocolStackManagerProxyWrapper::PS_RecordCommand_ProtocolStack(std::int32_t transaction, CCommandRoot* command) {
  return Record(kProxyRecordProtocolStack, transaction, command);
}
int CProtocolStackManagerProxyWrapper::PS_RecordCommand_Interface(std::int32_t transaction, CCommandRoot* command) {
  return Record(kProxyRecordInterface, transaction, command);
}

bool CProtocolStackManagerProxyWrapper::StartTracing(std::uint32_t handle, const CStdStr<WCHAR>& fileName,
                                                     CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStartTracing;
  entry.handle = handle;
  entry.fileName = fileName;
  return RunWithError(entry, error);
}

bool CProtocolStackManagerProxyWrapper::StopTracing(std::uint32_t handle, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyStopTracing;
  entry.handle = handle;
  return RunWithError(entry, error);
}

bool CProtocolStackManagerProxyWrapper::RunPlain(std::int32_t operation) {
  ProxyQueueEntry entry;
  entry.operation = operation;
  return Run(entry);
}

bool CProtocolStackManagerProxyWrapper::ResumeCommunication() { return RunPlain(kProxyResume); }
bool CProtocolStackManagerProxyWrapper::SuspendCommunication() { return RunPlain(kProxySuspend); }
bool CProtocolStackManagerProxyWrapper::IsCommunicationSuspended() { return RunPlain(kProxyIsSuspended); }
bool CProtocolStackManagerProxyWrapper::ControlOperation1() { return RunPlain(kProxyControl1); }
bool CProtocolStackManagerProxyWrapper::ControlOperation2() { return RunPlain(kProxyControl2); }
bool CProtocolStackManagerProxyWrapper::ControlOperation3() { return RunPlain(kProxyControl3); }

bool CProtocolStackManagerProxyWrapper::GetDefaultPortSettings(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                               CStdStr<WCHAR> port, std::uint32_t* baudrate,
                                                               std::uint32_t* timeout, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyDefaultPortSettings;
  entry.stack = stack;
  entry.interfaceName = interfaceName;
  entry.port = port;
  return RunPair(entry, baudrate, timeout, error);
}

bool CProtocolStackManagerProxyWrapper::GetPortSettingsVariant(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                               CStdStr<WCHAR> port, std::uint32_t* first,
                                                               std::uint32_t* second, CErrorInfo* error) {
  ProxyQueueEntry entry;
  entry.operation = kProxyPortSettingsVariant;
  entry.stack = stack;
  entry.interfaceName = interfaceName;
  entry.port = port;
  return RunPair(entry, first, second, error);
}

}  // namespace korvel::trennick
