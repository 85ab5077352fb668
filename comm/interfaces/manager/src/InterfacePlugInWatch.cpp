#include "comm/interfaces/manager/InterfacePlugInWatch.h"

#include "platform/system/time.h"

using korvel::comm::DeviceChangeHeader;

// ---------------------------------------------------------------------------------------------------------
// Receiver

CInterfacePlugInWnd::~CInterfacePlugInWnd() { DestroyWindow(); }

bool CInterfacePlugInWnd::Create(std::unique_ptr<korvel::comm::IDeviceNotificationSource> source) {
  DestroyWindow();
  if (!source) return false;
  m_pSource = std::move(source);
  RegisterNotifications();
  return true;
}

void CInterfacePlugInWnd::DestroyWindow() {
  if (m_pSource) m_pSource->Unregister();
  m_pSource.reset();
}

int CInterfacePlugInWnd::RegisterNotifications() {
  if (!m_pSource) return 0;
  return m_pSource->Register([this](DWORD event, const DeviceChangeHeader* header) { OnDeviceChange(event, header); })
             ? 1
             : 0;
}

int CInterfacePlugInWnd::OnDeviceChange(DWORD event, const DeviceChangeHeader* header) {
  if (header == nullptr) return 0;
  if (event != korvel::comm::kDeviceArrival && event != korvel::comm::kDeviceRemoveComplete) return 0;
  if (header->deviceType != korvel::comm::kDeviceTypeInterface && header->deviceType != korvel::comm::kDeviceTypePort) {
    return 0;
  }
  CInterfacePlugInWatch* owner = m_pOwner.load();
  if (owner == nullptr) return 0;
  // While a change is pending later ones do not move its tick: a burst is reported once.
  DWORD expected = 0;
  if (!m_bPending.compare_exchange_strong(expected, 2)) return 0;
  m_dChangeKind.store(event == korvel::comm::kDeviceArrival ? 1 : 0);
  m_dTick.store(owner->GetClock().Tick());
  m_bPending.store(1);  // 2 meant "being marked": the worker does not see a change without its tick
  return 0;
}

void CInterfacePlugInWnd::ClearPending() {
  m_dTick.store(0);
  m_bPending.store(0);
}

// ---------------------------------------------------------------------------------------------------------
// Worker thread

CInterfacePlugInThread::~CInterfacePlugInThread() {
  Stop();
  DestroyPlugInWindow();
}

int CInterfacePlugInThread::CreatePlugInWindow() {
  DestroyPlugInWindow();
  if (m_pOwner == nullptr) return 0;
  auto window = std::make_unique<CInterfacePlugInWnd>();
  // The owner first: a change that comes as soon as the receiver registers, before the worker runs,
  // is marked and reported, not dropped for want of an owner.
  window->SetOwner(m_pOwner);
  if (!window->Create(m_pOwner->MakeSource())) return 0;
  m_pWindow = std::move(window);
  return 1;
}

int CInterfacePlugInThread::DestroyPlugInWindow() {
  if (!m_pWindow) return 0;
  m_pWindow->DestroyWindow();
  m_pWindow.reset();
  return 1;
}

int CInterfacePlugInThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_WaitLock);
    m_bStopRequested = true;
  }
  m_Wake.notify_all();
  const int result = CZubThread::Stop();
  std::lock_guard<std::mutex> lock(m_WaitLock);
  m_bStopRequested = false;
  return result;
}

DWORD CInterfacePlugInThread::Run() {
  CInterfacePlugInWnd* window = m_pWindow.get();
  if (window == nullptr) {
    m_bRunning = FALSE;
    return 0;
  }
  korvel::system::Clock& clock = m_pOwner->GetClock();
  while (m_bRunning) {
    {
      std::unique_lock<std::mutex> lock(m_WaitLock);
      clock.WaitFor(lock, m_Wake, CInterfacePlugInWatch::kPollMs, [this] { return m_bStopRequested || !m_bRunning; });
      if (m_bStopRequested) break;
    }
    CInterfacePlugInWatch* owner = window->GetOwner();
    if (owner != nullptr && window->IsPending() &&
        korvel::system::TickDiff(clock.Tick(), window->GetTick()) > owner->GetSettleDelay()) {
      // Cleared before the rescan: a change that arrives while the listener rescans is a new burst,
      // not one the rescan already saw.
      window->ClearPending();
      owner->NotifyListener();
    }
  }
  m_bRunning = FALSE;
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Watch

CInterfacePlugInWatch::CInterfacePlugInWatch(korvel::comm::IInterfaceRescanListener* listener, DWORD settleDelayMs,
                                             korvel::comm::NotificationSourceFactory sourceFactory,
                                             korvel::system::Clock* clock)
    : m_pListener(listener),
      m_dSettleDelay(settleDelayMs),
      m_SourceFactory(std::move(sourceFactory)),
      m_pClock(clock != nullptr ? clock : &korvel::system::Clock::Real()) {}

CInterfacePlugInWatch::~CInterfacePlugInWatch() {
  StopAndDeleteThread();
  std::lock_guard<std::mutex> lock(m_NamesLock);
  m_Names.clear();
}

std::unique_ptr<korvel::comm::IDeviceNotificationSource> CInterfacePlugInWatch::MakeSource() const {
  return m_SourceFactory ? m_SourceFactory() : korvel::comm::CreateUdevNotificationSource();
}

int CInterfacePlugInWatch::StopAndDeleteThread() {
  if (!m_pThread) return 1;
  if (m_pThread->IsRunning()) {
    if (m_pThread->Stop() == 0 || m_pThread->DestroyPlugInWindow() == 0) return 0;
  }
  m_pThread.reset();
  return 1;
}

int CInterfacePlugInWatch::CreateThread() {
  if (StopAndDeleteThread() == 0) return 0;
  m_pThread = std::make_unique<CInterfacePlugInThread>(this);
  return 1;
}

int CInterfacePlugInWatch::AddInterfaceName(const CStdStr<WCHAR>& name) {
  {
    std::lock_guard<std::mutex> lock(m_NamesLock);
    for (const auto& known : m_Names) {
      if (known == name) return 1;
    }
    m_Names.push_back(name);
  }
  return Update();
}

int CInterfacePlugInWatch::FindInterfaceName(const CStdStr<WCHAR>& name, int* position) const {
  std::lock_guard<std::mutex> lock(m_NamesLock);
  for (std::size_t i = 0; i < m_Names.size(); ++i) {
    if (m_Names[i] == name) {
      if (position != nullptr) *position = static_cast<int>(i);
      return 1;
    }
  }
  return 0;
}

int CInterfacePlugInWatch::Update() {
  if (!m_pThread) return 0;
  bool empty = false;
  {
    std::lock_guard<std::mutex> lock(m_NamesLock);
    empty = m_Names.empty();
  }
  if (empty) return Stop();
  if (m_pThread->IsRunning()) return 1;
  if (m_pThread->CreatePlugInWindow() == 0) return 0;
  return m_pThread->Start();
}

int CInterfacePlugInWatch::Stop() {
  if (!m_pThread) return 0;
  if (!m_pThread->IsRunning()) return 1;
  if (m_pThread->Stop() == 0) return 0;
  return m_pThread->DestroyPlugInWindow();
}

int CInterfacePlugInWatch::NotifyListener() {
  std::vector<CStdStr<WCHAR>> names;
  {
    std::lock_guard<std::mutex> lock(m_NamesLock);
    names = m_Names;
  }
  int result = 1;
  for (const auto& name : names) {
    result = m_pListener != nullptr && m_pListener->RescanInterface(name) ? 1 : 0;
  }
  return result;
}
