/*
 * Keeps a table of monitored objects by key and reads their values on a worker thread, posting a
 * message to the registered windows after a successful read. Registration creates a record; a walk
 * of the table connects it through the parameter manager, and the callback attached to that
 * connection sets the record's changed mark, which makes a later walk read the value. The table is
 * worked on under a named mutex, and a suspend flag or a named event holds the walks back.
 * Shutdown has to stop the thread, let the connections go and drop the records, in that order.
 */
#include "controls/monitor/ControllerMonitorUpdateThread.h"

#include <atomic>
#include <cstdio>
#include <set>

#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "platform/com/com.h"

namespace {

using korvel::system::Status;

// A text of blanks alone gives an empty string: first runs up to last, and the second loop then
// has nothing left to cut.
std::u16string Trim(const std::u16string& text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Decimal or "0x" hexadecimal; a text the conversion refuses counts as 0.
WORD ToWord(const std::u16string& text) {
  std::uint16_t value = 0;
  if (!CAsciiDataConversion::TextToUInt16(CStdStr<WCHAR>(text.c_str()), value)) value = 0;
  return value;
}

bool IsReadable(int access) {
  using namespace korvel::parameters;
  return access == kAccessConst || access == kAccessRead || access == kAccessReadWrite;
}

// Subindexes are 8 bits at the DTM: a larger one names no object.
bool FitsSubIndex(WORD subIndex) { return subIndex <= 0xFF; }

}  // namespace

CControllerMonitorUpdateThread::ObjectsLock::ObjectsLock(CControllerMonitorUpdateThread& thread, std::uint32_t wait)
    : m_thread(thread) {
  korvel::system::Clock& clock = *thread.m_pClock;
  // The constructor cannot return a failure, so whoever creates the lock must test Owned() before
  // touching the records.
  m_bOwned = thread.m_Mutex.Lock(clock, clock.DeadlineAfter(wait)) == Status::Ok;
}

CControllerMonitorUpdateThread::ObjectsLock::~ObjectsLock() {
  if (m_bOwned) m_thread.m_Mutex.Unlock();
}

CControllerMonitorUpdateThread::CControllerMonitorUpdateThread() {
  SetPeriod(kDefaultPeriod);
  // Without the mutex every operation gives up as after a wait that timed out.
  m_Mutex.Open(ObjectsMutexName());
}

CControllerMonitorUpdateThread::~CControllerMonitorUpdateThread() {
  Stop();
  // The thread has ended and the records are this object's alone: no wait for the mutex.
  RemoveAllLocked();
}

void CControllerMonitorUpdateThread::SetView(IMonitorUpdateView* view) {
  // Without a view FindDictionaryEntry finds nothing and Run leaves without walking, so the view
  // has to be set before the thread starts.
  m_pView = view;
  if (view != nullptr) view->AttachUpdateThread(this);
}

void CControllerMonitorUpdateThread::SetWindowPort(CMonitorWindowPort* port) {
  // A null port puts the real window calls back, so m_pWindows can be used without a test after
  // this.
  m_pWindows = port != nullptr ? port : &CMonitorWindowPort::Windows();
}

std::u16string CControllerMonitorUpdateThread::MakeKey(WORD index, WORD subIndex) {
  char text[32];
  // Index 0x1018 with subindex 2 gives "0x1018@0x0002". Two 16-bit numbers fill 13 characters, so
  // the buffer is large enough. MarkChanged looks records up by exactly this spelling.
  std::snprintf(text, sizeof text, "0x%.4X@0x%.4X", static_cast<unsigned>(index), static_cast<unsigned>(subIndex));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

namespace {
std::string& NameSuffix() {
  static std::string suffix;
  return suffix;
}
}  // namespace

std::string CControllerMonitorUpdateThread::SuspendEventName() { return kSuspendEventName + NameSuffix(); }
std::string CControllerMonitorUpdateThread::ObjectsMutexName() { return kObjectsMutexName + NameSuffix(); }
// The constructor opens the mutex by name, so a suffix takes effect there only if it is set before
// the thread object is created.
void CControllerMonitorUpdateThread::SetNameSuffixForTests(const std::string& suffix) { NameSuffix() = suffix; }

bool CControllerMonitorUpdateThread::IsUpdateSuspended() {
  return korvel::system::NamedEvent::IsSignalled(SuspendEventName());
}

void CControllerMonitorUpdateThread::SetSuspendFlag(std::shared_ptr<const std::atomic<bool>> flag) {
  korvel::CLockGuard<korvel::CMutex> guard(m_FlagLock);
  m_pSuspended = std::move(flag);
}

bool CControllerMonitorUpdateThread::IsDisplaySuspended() const {
  std::shared_ptr<const std::atomic<bool>> flag;
  {
    korvel::CLockGuard<korvel::CMutex> guard(m_FlagLock);
    // The copy keeps the flag alive while it is loaded below, even if SetSuspendFlag puts another
    // in its place meanwhile.
    flag = m_pSuspended;
  }
  // A flag that was set decides alone; the named event counts only when there is none.
  return flag ? flag->load() : IsUpdateSuspended();
}

bool CControllerMonitorUpdateThread::IsSuspendedFor(const CControllerMonitorUpdateThread* thread) {
  return thread != nullptr ? thread->IsDisplaySuspended() : IsUpdateSuspended();
}

// Returns the key for later calls, or an empty text when the run flag is off or the mutex was not
// obtained in time. An object the dictionary does not know still gets a key, because its entry is
// looked up again at a later registration.
std::u16string CControllerMonitorUpdateThread::RegisterObject(WORD index, WORD subIndex,
                                                              const std::vector<HWND>& windows) {
  std::u16string key = MakeKey(index, subIndex);
  return AddObject(index, key, subIndex, windows) ? key : std::u16string();
}

// Both spellings of a number lead to one record: "4120" and "0x1018" give the same key, since the
// key is built from the converted values.
std::u16string CControllerMonitorUpdateThread::RegisterObject(const std::u16string& index,
                                                              const std::u16string& subIndex,
                                                              const std::vector<HWND>& windows) {
  return RegisterObject(ToWord(index), ToWord(subIndex), windows);
}

std::u16string CControllerMonitorUpdateThread::RegisterObject(HWND window, const std::u16string& index,
                                                              const std::u16string& subIndex) {
  return RegisterObject(index, subIndex, std::vector<HWND>{window});
}

bool CControllerMonitorUpdateThread::RegisterObjectKey(const std::u16string& key, const std::vector<HWND>& windows) {
  if (!RunFlag()) return false;
  {
    ObjectsLock lock(*this, kObjectsWait);
    // If the wait timed out, the code goes on to AddObject, which waits for the mutex once more.
    if (lock.Owned()) {
      const auto found = m_Objects.find(key);
      if (found != m_Objects.end()) {
        CMonitoredObject& object = *found->second;
        AddWindows(object, windows, *m_pWindows);
        if (object.pEntry == nullptr) object.pEntry = FindDictionaryEntry(object.index, object.subIndex);
        // For a record that already exists the result tells whether the dictionary knows the
        // object; the windows have been added either way.
        return object.pEntry != nullptr;
      }
    }
  }
  const std::u16string trimmed = Trim(key);
  const std::size_t at = trimmed.find(u'@');
  if (at == std::u16string::npos || at == 0) return false;
  const WORD index = ToWord(Trim(trimmed.substr(0, at)));
  const WORD subIndex = ToWord(Trim(trimmed.substr(at + 1)));
  // The record keeps the caller's own spelling as its key, so "4120@2" and "0x1018@0x0002" are two
  // records. ConnectParameter still gives both the same connection.
  return AddObject(index, trimmed, subIndex, windows);
}

bool CControllerMonitorUpdateThread::RegisterObjectKey(const std::u16string& key, HWND window) {
  return RegisterObjectKey(key, std::vector<HWND>{window});
}

bool CControllerMonitorUpdateThread::AddObject(WORD index, const std::u16string& key, WORD subIndex,
                                               const std::vector<HWND>& windows) {
  if (!RunFlag()) return false;
  ObjectsLock lock(*this, kObjectsWait);
  if (!lock.Owned()) return false;
  // A new key gets an empty slot here, which is filled before the mutex is released, so a walk
  // does not meet a null record.
  auto& slot = m_Objects[key];
  if (!slot) {
    slot = std::make_unique<CMonitoredObject>();
    InitRegistration(*slot, index, subIndex, FindDictionaryEntry(index, subIndex));
  } else if (slot->pEntry == nullptr) {
    // The entry can be missing because the dictionary did not have it at first, or because
    // DisconnectAllObjects cleared it; registering again is the chance to find it.
    slot->pEntry = FindDictionaryEntry(slot->index, slot->subIndex);
  }
  // Windows add up: a second registration of the same key leaves the earlier windows in place.
  AddWindows(*slot, windows, *m_pWindows);
  return true;
}

bool CControllerMonitorUpdateThread::UnregisterWindow(const std::u16string& key, HWND window) {
  if (!RunFlag()) return false;
  ObjectsLock lock(*this, kObjectsWait);
  // During a suspension the window stays in the set and the result is false; if it is destroyed
  // meanwhile, NotifyWindows drops it.
  if (!lock.Owned() || IsDisplaySuspended()) return false;
  const auto found = m_Objects.find(key);
  return found != m_Objects.end() && RemoveWindow(*found->second, window);
}

CParameterEntry* CControllerMonitorUpdateThread::GetObjectEntry(const std::u16string& key) {
  if (!RunFlag()) return nullptr;
  ObjectsLock lock(*this, kObjectsWait);
  if (!lock.Owned()) return nullptr;
  const auto found = m_Objects.find(key);
  if (found == m_Objects.end()) return nullptr;
  CMonitoredObject& object = *found->second;
  // NeedsRead marks a record without connection or callback as changed, so an entry is handed out
  // only when the record is connected and no change waits to be read.
  return !NeedsRead(object) ? object.pEntry : nullptr;
}

CParameterEntry* CControllerMonitorUpdateThread::FindDictionaryEntry(WORD index, WORD subIndex) {
  // Index 0 is also what ToWord makes of an unreadable text, so such a registration ends up
  // without an entry.
  if (index == 0 || !FitsSubIndex(subIndex) || m_pView == nullptr) return nullptr;
  CParameterDictionary* dictionary = m_pView->GetParameterDictionary();
  return dictionary != nullptr ? dictionary->FindEntry(index, subIndex) : nullptr;
}

CViewConnectedParameter* CControllerMonitorUpdateThread::ConnectParameter(WORD index, WORD subIndex) {
  if (m_pManager == nullptr || !FitsSubIndex(subIndex)) return nullptr;
  const auto sub = static_cast<BYTE>(subIndex);
  // Records of one object share the connection this thread made for it; a connection another owner made
  // through the same manager (the control's own objects) is never borrowed, since that owner lets it go
  // when it pleases.
  for (CViewConnectedParameter* owned : m_OwnedConnections) {
    if (owned->GetIndex() == index && owned->GetSubIndex() == sub) return owned;
  }
  CViewConnectedParameter* parameter = nullptr;
  if (!m_pManager->Connect(index, sub, &parameter) || parameter == nullptr) return nullptr;
  m_OwnedConnections.push_back(parameter);
  return parameter;
}

bool CControllerMonitorUpdateThread::ConnectObject(CMonitoredObject& object, bool force) {
  if (m_pManager == nullptr || IsRegistrationConnected(object)) return false;
  // ConnectAndReadAll passes force and so works during a suspension; Walk does not.
  if (!force && IsDisplaySuspended()) return false;
  CViewConnectedParameter* parameter = ConnectParameter(object.index, object.subIndex);
  if (parameter == nullptr) return false;
  object.pConnected = parameter;
  // ReadMonitoredObject can set a connection without a callback, and such a record comes through
  // here to get one. If the parameter refuses the callback, the record still counts as unconnected
  // and the next walk tries again.
  if (object.pCallback == nullptr) AttachCallback(object, *parameter);
  // Comes after the callback is attached, so that a value announced right away can set the changed
  // mark.
  parameter->StartUpdates(2);
  return true;
}

bool CControllerMonitorUpdateThread::ReadMonitoredObject(CMonitoredObject& object, bool force) {
  if (m_pManager == nullptr) return false;
  if (!force && IsDisplaySuspended()) return false;
  if (object.pEntry == nullptr) return false;
  if (object.pConnected == nullptr) {
    object.pConnected = ConnectParameter(object.pEntry->GetIndex(), object.pEntry->GetSubIndex());
    if (object.pConnected == nullptr) return false;
  }
  // If the type code cannot be determined, the test below does not hold the entry back and the
  // read goes ahead.
  int type = korvel::parameters::kTypeNone;
  // A domain (code 11) is never read whole by the monitor; write-only objects have nothing to show.
  if (!IsReadable(object.pEntry->GetAccess()) ||
      (object.pEntry->GetDataTypeCode(type) && type == korvel::parameters::kTypeOctetString)) {
    return false;
  }
  ULONG errorCode = 0;
  if (!object.pConnected->ReadValue(&errorCode, nullptr, false)) return false;
  // From here on the record points to the entry inside the connection, no longer to the
  // dictionary's. That is why DisconnectAllObjects must clear pEntry together with pConnected.
  object.pEntry = object.pConnected->WithEntry([](CParameterEntry& entry) { return &entry; });
  return true;
}

// One call does one step per record: a fresh record is connected by the first call and read by the
// second. The result is true if at least one record was connected or read; windows are not
// notified here.
bool CControllerMonitorUpdateThread::ConnectAndReadAll() {
  ObjectsLock lock(*this, kObjectsWait);
  if (!lock.Owned()) return false;
  bool done = false;
  for (auto& [key, held] : m_Objects) {
    if (!RunFlag()) break;
    CMonitoredObject& object = *held;
    if (object.pConnected != nullptr && object.pCallback != nullptr) {
      if (object.pEntry != nullptr && object.changed.exchange(false)) {
        if (ReadMonitoredObject(object, true)) {
          done = true;
        } else {
          object.changed.store(true);
        }
      }
    } else {
      // ConnectObject stands left of the ||, so it runs even when done is already true.
      done = ConnectObject(object, true) || done;
    }
  }
  return done;
}

bool CControllerMonitorUpdateThread::DisconnectAllObjects() {
  ObjectsLock lock(*this, kObjectsWait);
  if (!lock.Owned() || m_pManager == nullptr) return false;
  std::set<CViewConnectedParameter*> gone;
  for (auto& [key, held] : m_Objects) {
    CMonitoredObject& object = *held;
    if (!IsRegistrationConnected(object)) continue;
    CViewConnectedParameter* parameter = object.pConnected;
    // Of several records sharing a connection, the first stops and disconnects it; for the others
    // the insert fails and they just lose their callback.
    if (gone.insert(parameter).second) {
      parameter->StopUpdates();
      // Cut before the parameter (and with it the callback) may go.
      DetachCallback(object);
      // Taken off the list before the manager lets it go, so that ConnectParameter cannot hand out
      // a deleted connection.
      std::erase(m_OwnedConnections, parameter);
      m_pManager->Disconnect(parameter);
    } else {
      DetachCallback(object);
    }
  }
  // Every record that still refers to a parameter that was let go forgets it, also one that only read
  // through it: nothing is left pointing into a deleted connection.
  for (auto& [key, held] : m_Objects) {
    CMonitoredObject& object = *held;
    // The pointers in gone are compared as addresses here and not followed. Null is never among
    // them, so records without a connection are left alone.
    if (gone.count(object.pConnected) != 0) {
      DetachCallback(object);
      object.pConnected = nullptr;
      object.pEntry = nullptr;
    }
  }
  return !gone.empty();
}

void CControllerMonitorUpdateThread::RemoveAllObjects() {
  ObjectsLock lock(*this, kObjectsWait);
  if (lock.Owned()) RemoveAllLocked();
}

// The caller must hold the mutex or be the last user of the records, as the destructor is.
void CControllerMonitorUpdateThread::RemoveAllLocked() {
  for (auto& [key, held] : m_Objects) DetachCallback(*held);
  m_Objects.clear();
}

bool CControllerMonitorUpdateThread::MarkAllChanged() {
  ObjectsLock lock(*this, kObjectsWait);
  if (!lock.Owned()) return false;
  MarkAllLocked();
  return true;
}

void CControllerMonitorUpdateThread::MarkAllLocked() {
  for (auto& [key, held] : m_Objects) held->changed.store(true);
}

bool CControllerMonitorUpdateThread::MarkChanged(WORD index, WORD subIndex) {
  ObjectsLock lock(*this, kObjectsWait);
  if (!lock.Owned()) return false;
  const auto found = m_Objects.find(MakeKey(index, subIndex));
  if (found == m_Objects.end()) return false;
  found->second->changed.store(true);
  return true;
}

void CControllerMonitorUpdateThread::Shutdown() {
  // Stopped first: a walk still running would connect again what is disconnected here.
  Stop();
  // Must come before the removal, because the connections to let go are found through the records.
  DisconnectAllObjects();
  RemoveAllObjects();
}

std::vector<std::u16string> CControllerMonitorUpdateThread::GetKeys() const {
  std::vector<std::u16string> keys;
  for (const auto& [key, held] : m_Objects) keys.push_back(key);
  return keys;
}

const CMonitoredObject* CControllerMonitorUpdateThread::FindRecord(const std::u16string& key) const {
  const auto found = m_Objects.find(key);
  return found != m_Objects.end() ? found->second.get() : nullptr;
}

// Waits in slices so that a request to stop is noticed between them: with 250 left and a kStopLook
// of 100 the slices would be 100, 100 and 50. On true the mutex is held, and the caller has to
// unlock it after the walk.
bool CControllerMonitorUpdateThread::LockForWalk() {
  korvel::system::Clock& clock = *m_pClock;
  const std::uint64_t deadline = clock.DeadlineAfter(kObjectsWait);
  while (RunFlag()) {
    const std::uint64_t now = clock.Now();
    const std::uint64_t look = deadline - now > kStopLook ? now + kStopLook : deadline;
    if (m_Mutex.Lock(clock, look) == Status::Ok) return true;
    if (clock.Now() >= deadline) return false;
  }
  return false;
}

// Expects the mutex to be held. A record is either connected or read in one walk, so a new one
// shows its first value in a later walk at the earliest.
void CControllerMonitorUpdateThread::Walk() {
  for (auto& [key, held] : m_Objects) {
    if (!RunFlag()) return;
    // The mutex is ours: marking takes it again without waiting.
    if (IsDisplaySuspended()) {
      MarkAllChanged();
      return;
    }
    CMonitoredObject& object = *held;
    if (IsRegistrationConnected(object)) {
      // Cleared before the read: a value the DTM announces while the read runs is read next time.
      if (object.pEntry != nullptr && object.changed.exchange(false)) {
        if (ReadMonitoredObject(object, false)) {
          NotifyWindows(object, *m_pWindows);
        } else {
          // Without putting the mark back, a failed read would lose the change and the windows
          // would keep the old value.
          object.changed.store(true);
        }
      }
    } else {
      ConnectObject(object, false);
    }
  }
}

DWORD CControllerMonitorUpdateThread::Run() {
  constexpr DWORD kExitCode = 0;
  // COM is set up per thread, and a successful call needs the matching CoUninitialize at the end;
  // after a failure that call must be left out.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    m_bRunning.store(FALSE);
    return kExitCode;
  }
  if (m_pView != nullptr && m_pManager != nullptr) {
    m_start = m_pClock->Tick();
    m_elapsed = 0;
    while (RunFlag()) {
      const std::uint32_t period = GetPeriod();
      // A wait that ends early is continued, not restarted: with a period of 500 and a wake-up
      // after 200, the next wait is 300. The period is fetched in each round, so a new setting
      // takes effect at the next wake-up.
      if (m_elapsed < period) {
        WaitFor(period - m_elapsed);
        m_elapsed = korvel::system::TickDiff(m_pClock->Tick(), m_start);
        continue;
      }
      if (IsDisplaySuspended()) {
        // Values may change unnoticed while nothing is read, so all records are marked to be read
        // again after the suspension.
        MarkAllChanged();
      } else if (LockForWalk()) {
        Walk();
        m_Mutex.Unlock();
      }
      WaitFor(10);
      // The period counts from the end of a walk, so a long walk is not followed at once by
      // another.
      m_start = m_pClock->Tick();
      m_elapsed = 0;
    }
  }
  CoUninitialize();
  m_bRunning.store(FALSE);
  return kExitCode;
}
