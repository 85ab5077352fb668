/*
 * Plays the device, the links and the views around the online parameters: calls from the tested
 * code are recorded and answered from settings that a test makes. FakeCommunication forwards
 * reads, writes and probes to the FakeController it refers to, so the controller has to outlive
 * it. The controller and FakeParameterView each use one condition variable for their gate and
 * their waits, hence notify_all: notify_one could wake a waiter whose condition has not changed. A
 * gate is closed before the call it should hold and must be opened again, since the waits at the
 * gates have no timeout.
 */
#include "testing/online_fakes/OnlineFakes.h"

#include <algorithm>

#include "platform/system/time.h"

namespace online_fakes {

// ---- controller --------------------------------------------------------------------------------------

void FakeController::Set(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t> bytes) {
  // Creates the object or replaces its bytes. Read and Write fail with kUnknownObject for an
  // address that was not set here first.
  std::lock_guard lock(m_mutex);
  m_objects[{index, subIndex}] = std::move(bytes);
}

void FakeController::SetU16(std::uint16_t index, std::uint8_t subIndex, std::uint16_t value) {
  // Low byte first, the order in which GetFirmwareVersion joins them: 0x1234 is stored as 34 12.
  Set(index, subIndex, {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
}

std::vector<std::uint8_t> FakeController::Get(std::uint16_t index, std::uint8_t subIndex) {
  std::lock_guard lock(m_mutex);
  const auto found = m_objects.find({index, subIndex});
  return found == m_objects.end() ? std::vector<std::uint8_t>() : found->second;
}

void FakeController::SetReachable(bool reachable) {
  std::lock_guard lock(m_mutex);
  m_reachable = reachable;
}

void FakeController::FailCall(int n) {
  std::lock_guard lock(m_mutex);
  m_failIn = n;
}

void FakeController::SetShortBy(std::uint32_t bytes) {
  std::lock_guard lock(m_mutex);
  m_shortBy = bytes;
}

void FakeController::CloseGate() {
  std::lock_guard lock(m_mutex);
  m_gateClosed = true;
}

void FakeController::OpenGate() {
  {
    std::lock_guard lock(m_mutex);
    m_gateClosed = false;
  }
  m_changed.notify_all();
}

// Call with m_mutex held; reads and writes share the countdown. After FailCall(2) the first call
// takes m_failIn from 2 to 1 and passes, the second takes it to 0 and fails, and from then on
// calls pass again.
bool FakeController::Countdown() {
  if (m_failIn <= 0) return false;
  return --m_failIn == 0;
}

bool FakeController::Read(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
                          std::uint32_t& sizeRead, std::uint32_t* errorCode) {
  std::unique_lock lock(m_mutex);
  // The wait gives up m_mutex, so other threads can still write, probe, change settings and open
  // the gate while a read is held.
  m_changed.wait(lock, [&] { return !m_gateClosed; });
  // Counted after the gate and before the checks: WaitForReads does not see a held read yet, but
  // does see a failed one.
  ++m_reads[{index, subIndex}];
  m_changed.notify_all();
  auto fail = [&](std::uint32_t code) {
    if (errorCode) *errorCode = code;
    return false;
  };
  // Tested before the countdown, so calls made while unreachable do not use it up, whereas calls
  // on unknown objects do.
  if (!m_reachable) return fail(kUnreachable);
  if (Countdown()) return fail(kInjectedFailure);
  const auto found = m_objects.find({index, subIndex});
  if (found == m_objects.end()) return fail(kUnknownObject);
  std::uint32_t n = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(found->second.size()));
  // Stops at 0, as the unsigned subtraction would wrap. With 4 bytes asked, 2 stored and m_shortBy
  // 1, one byte is answered; with m_shortBy 3 none is, and the read still succeeds.
  n = n > m_shortBy ? n - m_shortBy : 0;
  std::copy_n(found->second.begin(), n, buffer);
  sizeRead = n;
  return true;
}

bool FakeController::Write(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
                           std::uint32_t& sizeWritten, std::uint32_t* errorCode) {
  std::lock_guard lock(m_mutex);
  auto fail = [&](std::uint32_t code) {
    if (errorCode) *errorCode = code;
    return false;
  };
  if (!m_reachable) return fail(kUnreachable);
  if (Countdown()) return fail(kInjectedFailure);
  const auto found = m_objects.find({index, subIndex});
  if (found == m_objects.end()) return fail(kUnknownObject);
  // The object takes the length of the written data, whatever it was before; m_shortBy has no
  // effect on writes.
  found->second.assign(data, data + size);
  // Reached on success alone, so failed writes are not recorded, unlike failed reads.
  m_writes.emplace_back(index, subIndex);
  sizeWritten = size;
  return true;
}

bool FakeController::Probe() {
  std::lock_guard lock(m_mutex);
  // Changed under m_mutex although it is atomic: otherwise WaitForProbes could test the old count,
  // miss the notification and sleep on. Failed probes count too.
  ++probes;
  m_changed.notify_all();
  return m_reachable;
}

bool FakeController::WaitForProbes(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return probes.load() >= count; });
}

int FakeController::ReadCount(std::uint16_t index, std::uint8_t subIndex) {
  std::lock_guard lock(m_mutex);
  const auto found = m_reads.find({index, subIndex});
  return found == m_reads.end() ? 0 : found->second;
}

int FakeController::WriteCount() {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_writes.size());
}

std::vector<FakeController::Address> FakeController::Writes() {
  std::lock_guard lock(m_mutex);
  return m_writes;
}

// Leaves the objects, probes and the online and offline call counts as they are, so WaitForProbes
// keeps counting from construction.
void FakeController::ResetCounts() {
  std::lock_guard lock(m_mutex);
  m_reads.clear();
  m_writes.clear();
}

bool FakeController::WaitForReads(std::uint16_t index, std::uint8_t subIndex, int count,
                                  std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  // True at once if the count was reached earlier; to await a further read, ask for one more than
  // ReadCount gives or call ResetCounts first.
  return m_changed.wait_for(lock, timeout, [&] {
    const auto found = m_reads.find({index, subIndex});
    return found != m_reads.end() && found->second >= count;
  });
}

// ---- communication -----------------------------------------------------------------------------------

bool FakeCommunication::GetFirmwareVersion(std::uint16_t& w1, std::uint16_t& w2, std::uint16_t& w3, std::uint16_t& w4) {
  std::uint16_t* words[4] = {&w1, &w2, &w3, &w4};
  for (std::uint8_t sub = 1; sub <= 4; ++sub) {
    std::uint8_t bytes[2] = {0, 0};
    std::uint32_t read = 0;
    // An ordinary read: it waits at the gate, is counted and uses up the FailCall countdown. The
    // size check rejects answers cut by SetShortBy and objects shorter than two bytes. If sub 3
    // fails, w1 and w2 are already assigned.
    if (!m_controller.Read(0x5002, sub, bytes, 2, read, nullptr) || read != 2) return false;
    *words[sub - 1] = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  return true;
}

// Like GoOnline, this sets the flag without asking whether the controller is reachable, so it can
// be online and unreachable at once.
bool FakeCommunication::GoOffline() {
  ++m_controller.goOfflineCalls;
  m_controller.online.store(false);
  return true;
}

bool FakeCommunication::GoOnline() {
  ++m_controller.goOnlineCalls;
  m_controller.online.store(true);
  return true;
}

bool FakeCommunication::GetErrorText(std::uint32_t errorCode, std::u16string& text) {
  if (errorCode == kInjectedFailure) {
    text = u"Injected failure";
    return true;
  }
  if (errorCode == kUnknownObject) {
    text = u"Object does not exist in the object dictionary";
    return true;
  }
  // kUnreachable ends here as well, with `text` left as the caller passed it.
  return false;
}

// ---- adjustment --------------------------------------------------------------------------------------

bool FakeAdjustment::OfferFirmwareVersion(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) {
  std::lock_guard lock(m_mutex);
  m_offers.push_back({w1, w2, w3, w4});
  return accept.load();
}

bool FakeAdjustment::RetryAdjustment(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) {
  std::lock_guard lock(m_mutex);
  m_retries.push_back({w1, w2, w3, w4});
  return true;
}

std::vector<FakeAdjustment::Words> FakeAdjustment::Offers() {
  std::lock_guard lock(m_mutex);
  return m_offers;
}

std::vector<FakeAdjustment::Words> FakeAdjustment::Retries() {
  std::lock_guard lock(m_mutex);
  return m_retries;
}

// ---- manager -----------------------------------------------------------------------------------------

CConnectedParameter* FakeManager::CreateConnectedParameter(CParameterEntry* entry) {
  return AddConnectedParameter(std::make_unique<CConnectedParameter>(entry));
}

bool FakeManager::ContinueAfterError(std::uint32_t*) { return continueAfterError.load(); }

// ---- views -------------------------------------------------------------------------------------------

CComPtr<FakeParameterView> FakeParameterView::Make() {
  CComObject<FakeParameterView>* object = nullptr;
  // CreateInstance gives an object with a reference count of 0; the CComPtr built from it takes
  // the first reference.
  CComObject<FakeParameterView>::CreateInstance(&object);
  return CComPtr<FakeParameterView>(object);
}

STDMETHODIMP FakeParameterView::UpdateValue(ULONG cSize, BYTE* pValue, double fMultiplier, double fOffset, BSTR unit) {
  std::unique_lock lock(m_mutex);
  // Signalled before the gate, so that WaitUntilInside can return while the call is held. With the
  // gate open the mutex is kept until m_inside is reset, so other threads do not see it set.
  m_inside = true;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return !m_gateClosed; });
  ViewUpdate update;
  if (pValue) update.bytes.assign(pValue, pValue + cSize);
  update.multiplier = fMultiplier;
  update.offset = fOffset;
  if (unit) update.unit.assign(unit, SysStringLen(unit));
  update.thread = std::this_thread::get_id();
  m_updates.push_back(std::move(update));
  m_inside = false;
  m_changed.notify_all();
  // Read after the gate, so SetResult still works on a held call. The update is stored even if the
  // result is a failure.
  return m_result.load();
}

std::vector<ViewUpdate> FakeParameterView::Updates() {
  std::lock_guard lock(m_mutex);
  return m_updates;
}

std::size_t FakeParameterView::Count() {
  std::lock_guard lock(m_mutex);
  return m_updates.size();
}

bool FakeParameterView::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  // Nothing clears m_updates, so `count` is the total since the view was made.
  return m_changed.wait_for(lock, timeout, [&] { return m_updates.size() >= count; });
}

void FakeParameterView::CloseGate() {
  std::lock_guard lock(m_mutex);
  m_gateClosed = true;
}

void FakeParameterView::OpenGate() {
  {
    std::lock_guard lock(m_mutex);
    m_gateClosed = false;
  }
  m_changed.notify_all();
}

bool FakeParameterView::WaitUntilInside(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_inside; });
}

CComPtr<FakeDictionaryEvents> FakeDictionaryEvents::Make() {
  CComObject<FakeDictionaryEvents>* object = nullptr;
  CComObject<FakeDictionaryEvents>::CreateInstance(&object);
  return CComPtr<FakeDictionaryEvents>(object);
}

STDMETHODIMP FakeDictionaryEvents::ReleaseParameterModel(IParameterModel* model) {
  ++releases;
  // Kept without AddRef: it can be compared with a model but does not keep one alive.
  lastModel = model;
  return result.load();
}

// ---- callback ----------------------------------------------------------------------------------------

bool RecordingCallback::OnRawValue(const std::uint8_t* buffer, std::uint32_t size, double, double,
                                   std::u16string unitText) {
  // The recorded members are public, so a test that reads them while values may still arrive has
  // to hold `mutex` itself.
  std::lock_guard lock(mutex);
  ++calls;
  raw.assign(buffer, buffer + size);
  unit = std::move(unitText);
  return true;
}
bool RecordingCallback::OnTextValue(std::u16string value, std::u16string) {
  std::lock_guard lock(mutex);
  // The handlers share this counter, but each leaves the values of the other kinds in place.
  ++calls;
  textValue = std::move(value);
  return true;
}
bool RecordingCallback::OnUnsignedValue(std::uint64_t value, std::u16string) {
  std::lock_guard lock(mutex);
  ++calls;
  unsignedValue = value;
  return true;
}
bool RecordingCallback::OnSignedValue(std::int64_t value, std::u16string) {
  std::lock_guard lock(mutex);
  ++calls;
  signedValue = value;
  return true;
}
bool RecordingCallback::OnDoubleValue(double value, std::u16string) {
  std::lock_guard lock(mutex);
  ++calls;
  doubleValue = value;
  return true;
}

}  // namespace online_fakes
