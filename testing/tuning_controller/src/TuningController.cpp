/*
 * Simulates the device as a map of objects that reads and writes go through. Each access passes
 * the thread gate, takes the object lock, is logged and may meet an injected failure before the
 * object is looked up. A write to the command word starts a scripted process or query, and reads
 * of the status word move it forward, so progress depends on the number of polls and not on time.
 * The test's own setters change the same map under the same lock, without the protocol's checks.
 */
#include "testing/tuning_controller/TuningController.h"

#include <cstdio>
#include <cstring>

#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace tuning_controller {

namespace {

constexpr Address kAccess{0x4020, 1};
constexpr Address kOnOff{0x2000, 0};
constexpr Address kCommand{0x4300, 0};
constexpr Address kStatus{0x3300, 0};
constexpr Address kError{0x3301, 0};
constexpr Address kRecording{0x501C, 0};

std::string Name(Address address) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X/%X", address.first, address.second);
  return text;
}

// The first byte is the lowest: 02 01 gives 0x0102. Nothing is sign-extended, so a two-byte FF FF
// reads as 65535, and bytes after the eighth are ignored.
std::int64_t FromBytes(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t value = 0;
  for (std::size_t n = 0; n < bytes.size() && n < 8; ++n) value |= static_cast<std::uint64_t>(bytes[n]) << (8 * n);
  return static_cast<std::int64_t>(value);
}

struct ObjectRow {
  Address address;
  const char16_t* type;
  const char16_t* label;
  bool readOnly;
};

// The table serves twice: it describes the dictionary's entries, and its last column decides which
// objects the controller refuses to have written.
constexpr ObjectRow kObjects[] = {
    {{0x2000, 0}, u"UINT", u"Enable", false},
    {{0x4020, 1}, u"USINT", u"Operating mode", false},
    {{0x4300, 0}, u"UINT", u"Tuning command", false},
    {{0x3300, 0}, u"UINT", u"Tuning status", true},
    {{0x3301, 0}, u"UINT", u"Tuning error", true},
    {{0x5002, 1}, u"UINT", u"Software version", true},
    {{0x4000, 0}, u"USINT", u"Motor type", false},
    {{0x4010, 1}, u"USINT", u"Rotor sensor", false},
    {{0x4010, 2}, u"USINT", u"Speed sensor", false},
    {{0x4301, 1}, u"UINT", u"Current amplitude", false},
    {{0x4301, 2}, u"UINT", u"Current bandwidth", false},
    {{0x4302, 1}, u"UINT", u"Speed amplitude", false},
    {{0x4302, 3}, u"UINT", u"Speed bandwidth", false},
    {{0x4200, 1}, u"UINT", u"Current P gain", false},
    {{0x4200, 2}, u"UINT", u"Current I gain", false},
    {{0x4201, 1}, u"UINT", u"Speed P gain", false},
    {{0x4201, 2}, u"UINT", u"Speed I gain", false},
    {{0x4202, 1}, u"UINT", u"Cascade P gain", false},
    {{0x4202, 2}, u"UINT", u"Cascade I gain", false},
    {{0x4203, 1}, u"UINT", u"Open loop gain", false},
    {{0x4203, 2}, u"UINT", u"Open loop offset", false},
    {{0x4011, 1}, u"UINT", u"Startup current", false},
    {{0x4011, 2}, u"UINT", u"Startup speed", false},
    {{0x4011, 3}, u"UINT", u"Startup ramp", false},
    {{0x4011, 4}, u"UINT", u"Startup time", false},
    {{0x3020, 2}, u"INT", u"Current demand", true},
    {{0x3000, 0}, u"INT", u"Current actual", true},
    {{0x3021, 2}, u"DINT", u"Speed demand", true},
    {{0x3003, 0}, u"DINT", u"Speed actual", true},
    {{0x3032, 1}, u"UINT", u"Encoder speed", true},
    {{0x5010, 1}, u"UDINT", u"Recorder channel 1", true},
    {{0x5010, 2}, u"UDINT", u"Recorder channel 2", true},
    {{0x5011, 0}, u"REAL64", u"Recorder period", true},
    {{0x5019, 0}, u"UINT", u"Recorder ring length", true},
    {{0x501A, 0}, u"UINT", u"Recorder count", true},
    {{0x501B, 0}, u"UINT", u"Recorder start", true},
    {{0x501C, 0}, u"DOMAIN", u"Recorder data", true},
};

}  // namespace

// Replaces whatever the dictionary held. The four optional values go to their objects, and the
// other numeric entries start at 0.
void BuildTuningDictionary(CParameterDictionary& dictionary, const DictionaryOptions& options) {
  using namespace parameter_fixture;
  dictionary.DeleteAllEntries();
  for (const ObjectRow& row : kObjects) {
    if (options.omit.count(row.address) != 0) continue;
    CParameterSimpleDataType type = Simple(row.type);
    // The recorder data gets 4096 bytes, the same size as the buffer that SetRecording stores.
    if (std::u16string(row.type) == u"DOMAIN") type.SetSize(u"byte", 4096);
    std::int64_t value = 0;
    if (row.address == Address{0x5002, 1}) value = options.capability;
    if (row.address == Address{0x4000, 0}) value = options.motorType;
    if (row.address == Address{0x4010, 1}) value = options.rotorSensor;
    if (row.address == Address{0x4010, 2}) value = options.speedSensor;
    const std::u16string text = std::u16string(row.type) == u"DOMAIN" ? u"" : u"0";
    CParameterEntry entry = Plain(row.label, row.address.first, row.address.second, type, text);
    entry.GetLabels() = Label(row.label);
    if (std::u16string(row.type) == u"DOMAIN") {
      const std::vector<std::uint8_t> zeros(4096, 0);
      entry.SetValueFromData(zeros.data(), static_cast<int>(zeros.size()));
    } else {
      entry.SetValue(value);
    }
    dictionary.AddEntryCopy(&entry);
  }
  // References are resolved once, after the last entry has been added.
  dictionary.ResolveReferences();
}

ScriptedTuningController::ScriptedTuningController(CParameterDictionary& dictionary) {
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    const Address address{entry->GetIndex(), entry->GetSubIndex()};
    // The buffer starts as zeros in the entry's full size, so an entry without data, or with fewer
    // bytes than its size, still answers with its whole length.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry->GetSize(korvel::parameters::kUnitBytes)), 0);
    const std::uint8_t* data = nullptr;
    int size = 0;
    if (entry->GetValueData(data, size) && data != nullptr)
      std::memcpy(bytes.data(), data, std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(size)));
    m_objects[address] = std::move(bytes);
  }
  // The read-only set comes from the table and not from the dictionary. An omitted object may be
  // in it, but a write to it is answered as unknown because existence is checked first.
  for (const ObjectRow& row : kObjects) {
    if (row.readOnly) m_readOnly.insert(row.address);
  }
  // The protocol objects are the controller's own, whatever the dictionary describes.
  for (const Address& address : {kAccess, kOnOff, kCommand, kStatus, kError}) {
    // The access flag takes one byte, the other protocol objects two. Existing objects keep the
    // dictionary's size and value.
    if (m_objects.count(address) == 0) m_objects[address] = std::vector<std::uint8_t>(address == kAccess ? 1 : 2, 0);
  }
}

void ScriptedTuningController::ScriptProcess(std::int64_t command, int busyPolls, int finalState,
                                             std::int64_t errorCode) {
  std::lock_guard lock(m_mutex);
  // Command copies these numbers when the process starts, so scripting the same command again
  // affects its next start and not a process already running.
  m_processes[command] = Process{busyPolls, finalState, errorCode};
}

void ScriptedTuningController::ScriptQuery(std::int64_t command, std::int64_t flags, int busyPolls) {
  std::lock_guard lock(m_mutex);
  m_queries[command] = Query{flags, busyPolls};
}

void ScriptedTuningController::SetStayBusy(bool stay) {
  std::lock_guard lock(m_mutex);
  // The flag holds a process that has been started; it does not start one. The polls left are not
  // used up meanwhile, so after clearing it the process continues with its remaining count.
  m_stayBusy = stay;
}

void ScriptedTuningController::SetRecording(const std::vector<std::uint32_t>& first,
                                            const std::vector<std::uint32_t>& second, double period,
                                            std::uint16_t ringLength, std::uint16_t count, std::uint16_t startIndex,
                                            Address firstSource, Address secondSource) {
  std::vector<std::uint8_t> buffer(4096, 0);
  const auto put = [&](std::size_t word, std::uint32_t value) {
    // Words beyond the 4096 bytes are dropped, so the two rings together can hold 1024 words.
    if (4 * word + 4 > buffer.size()) return;
    for (int n = 0; n < 4; ++n) buffer[4 * word + n] = static_cast<std::uint8_t>(value >> (8 * n));
  };
  for (std::size_t n = 0; n < first.size(); ++n) put(n, first[n]);
  // The second ring begins at word ringLength whatever the length of the first: with a ring length
  // of 4, its first sample is word 4, at byte 16. A first channel longer than the ring is
  // overwritten from there.
  for (std::size_t n = 0; n < second.size(); ++n) put(ringLength + n, second[n]);
  std::uint64_t periodBits = 0;
  // The period travels as the bit pattern of the double, because the object stores raw bytes;
  // converting it to an integer would lose the fraction.
  std::memcpy(&periodBits, &period, sizeof periodBits);
  std::lock_guard lock(m_mutex);
  m_objects[kRecording] = buffer;
  SetNumberLocked({0x5011, 0}, static_cast<std::int64_t>(periodBits));
  SetNumberLocked({0x5019, 0}, ringLength);
  SetNumberLocked({0x501A, 0}, count);
  SetNumberLocked({0x501B, 0}, startIndex);
  // A source is packed as index in the upper 16 bits and subindex in the lower: 0x3020/2 becomes
  // 0x30200002.
  SetNumberLocked({0x5010, 1}, static_cast<std::int64_t>(firstSource.first) << 16 | firstSource.second);
  SetNumberLocked({0x5010, 2}, static_cast<std::int64_t>(secondSource.first) << 16 | secondSource.second);
}

void ScriptedTuningController::Set(Address address, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(m_mutex);
  // This replaces the size along with the value, creates the object if it is absent and ignores
  // the read-only set.
  m_objects[address] = std::move(bytes);
}

void ScriptedTuningController::SetNumber(Address address, std::int64_t value) {
  std::lock_guard lock(m_mutex);
  SetNumberLocked(address, value);
}

std::int64_t ScriptedTuningController::GetNumber(Address address) {
  std::lock_guard lock(m_mutex);
  return NumberLocked(address);
}

void ScriptedTuningController::FailAccess(int n) {
  std::lock_guard lock(m_mutex);
  // Reads and writes share this counter. With 3, two accesses pass and the third fails; the
  // counter is then 0 and later accesses pass again.
  m_failIn = n;
}

std::vector<std::string> ScriptedTuningController::Log() {
  std::lock_guard lock(m_mutex);
  return m_log;
}

// Refusals and the status read count start afresh too, but object values, scripts, a running
// process and a pending injected failure stay as they are.
void ScriptedTuningController::ClearLog() {
  std::lock_guard lock(m_mutex);
  m_log.clear();
  m_refusals.clear();
  m_statusReads = 0;
}

std::vector<std::string> ScriptedTuningController::Writes() {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> writes;
  for (const std::string& line : m_log) {
    if (line[0] == 'W') writes.push_back(line);
  }
  return writes;
}

std::vector<std::string> ScriptedTuningController::Refusals() {
  std::lock_guard lock(m_mutex);
  return m_refusals;
}

int ScriptedTuningController::StatusReads() {
  std::lock_guard lock(m_mutex);
  return m_statusReads;
}

bool ScriptedTuningController::WaitForStatusReads(int count) {
  std::unique_lock lock(m_mutex);
  // The wait releases the object lock, so other threads can go on reading; ReadObject signals
  // after each status read. The limit is 20 seconds.
  return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_statusReads >= count; });
}

// The caller must hold m_mutex, which is not recursive. An absent object counts as 0, so a missing
// flag reads as clear.
std::int64_t ScriptedTuningController::NumberLocked(Address address) const {
  const auto found = m_objects.find(address);
  return found == m_objects.end() ? 0 : FromBytes(found->second);
}

// The caller holds m_mutex. The object keeps its width and the value is cut to it: 0x12345 in a
// two-byte object leaves 0x2345. An absent or empty object becomes four bytes wide.
void ScriptedTuningController::SetNumberLocked(Address address, std::int64_t value) {
  std::vector<std::uint8_t>& bytes = m_objects[address];
  if (bytes.empty()) bytes.resize(4, 0);
  for (std::size_t n = 0; n < bytes.size() && n < 8; ++n) bytes[n] = static_cast<std::uint8_t>(value >> (8 * n));
}

// Returns false in every case so that callers can record the reason and fail in one statement. The
// caller holds m_mutex.
bool ScriptedTuningController::Refuse(const std::string& reason, std::uint32_t* errorCode) {
  m_refusals.push_back(reason);
  if (errorCode != nullptr) *errorCode = kRefused;
  return false;
}

// Decides whether a command is accepted and prepares what later status reads will show.
// WriteObject calls it under m_mutex and stores the command word only if it returns true. The
// checks run in order: access first, then the abort, then busy, so the abort can get through while
// a process runs.
bool ScriptedTuningController::Command(std::int64_t command, std::uint32_t* errorCode) {
  char text[32];
  std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(command));
  // Processes and the preparation of an auto tuning need the tuning access; queries, resets and aborts do not.
  const bool needsAccess = command == 0x0301 || (command & 0xFF00) == 0x0100;
  if (needsAccess && NumberLocked(kAccess) != 1)
    return Refuse(std::string("command without access ") + text, errorCode);
  const bool busy = m_busyState != 0;
  if (command == 0x0103) {
    // The abort ends a running process at the next poll, unless the controller never ends.
    if (busy && !m_stayBusy) {
      // The process still counts as busy until the next status read, which finds no polls left and
      // ends it in state 0 with error 0. A new process command before that read is refused.
      m_pollsLeft = 0;
      m_endState = 0;
      m_endError = 0;
    }
    return true;
  }
  if (busy) return Refuse(std::string("command while busy ") + text, errorCode);
  if (command == 0x0102) {
    SetNumberLocked(kError, 0);
    return true;
  }
  if (command == 0x0301) return true;
  // The two low hex digits choose the process: 0x0123 is family 2, phase 3.
  const int family = static_cast<int>((command >> 4) & 0xF);
  const int phase = static_cast<int>(command & 0xF);
  if ((command & 0xFF00) == 0x0100 && family >= 1 && family <= 5 && phase >= 1 && phase <= 3) {
    // Phase 2 may run without the on/off flag; phases 1 and 3 need it at 1.
    if (phase != 2 && NumberLocked(kOnOff) != 1)
      return Refuse(std::string("process without on/off ") + text, errorCode);
    const auto found = m_processes.find(command);
    const Process process = found != m_processes.end() ? found->second : Process{};
    // The phase is also the state shown while running. It is at least 1, so 0 in m_busyState can
    // stand for idle.
    m_busyState = phase;
    m_pollsLeft = process.busyPolls;
    m_endState = process.finalState;
    m_endError = process.errorCode;
    return true;
  }
  // The mask leaves the family digit free: 0x0213 and 0x0253 both reduce to 0x0203, and the range
  // check then limits the family to 1 to 5.
  if ((command & 0xFF0F) == 0x0203 && family >= 1 && family <= 5) {
    const auto found = m_queries.find(command);
    const Query query = found != m_queries.end() ? found->second : Query{};
    // A query leaves m_busyState alone, so it does not block the next command. A later query
    // replaces the flags and polls of this one.
    m_pendingFlags = query.flags;
    m_queryPollsLeft = query.busyPolls;
    m_queryBusyFlags = family == 1 ? 0x0100 : 0x1000;
    return true;
  }
  return Refuse(std::string("unknown command ") + text, errorCode);
}

// Each call uses up one poll, so it must run once per status read and under m_mutex. With two busy
// polls, phase 1 and final state 5, successive reads give states 1, 1, 5 and then 5 again.
std::uint16_t ScriptedTuningController::StatusWord() {
  ++m_statusReads;
  int state = 0;
  if (m_busyState != 0) {
    if (m_stayBusy || m_pollsLeft > 0) {
      if (!m_stayBusy) --m_pollsLeft;
      state = m_busyState;
    } else {
      state = m_endState;
      // The error is stored in the same read that first shows the final state, so a client that
      // sees the end and then reads 0x3301/0 gets the matching code.
      SetNumberLocked(kError, m_endError);
      m_busyState = 0;
    }
  } else {
    // While idle, the last end state is repeated until another process starts; before the first
    // process it is 0.
    state = m_endState;
  }
  std::int64_t flags = m_pendingFlags;
  // Query polls count down separately from process polls. With flags 0x0300, one busy poll and
  // family 2, the first read shows 0x1000 and the next 0x0300.
  if (m_queryPollsLeft > 0) {
    --m_queryPollsLeft;
    flags = m_queryBusyFlags;
  }
  // The masks keep the two parts apart: flags 0x0300 with state 5 give 0x0305, and scripted bits
  // outside either range are dropped.
  return static_cast<std::uint16_t>((flags & 0xFF00) | (state & 0x0F));
}

bool ScriptedTuningController::ReadObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer,
                                          std::uint32_t size, std::uint32_t& sizeRead, std::uint32_t* errorCode) {
  // The gate comes before the object lock. A thread held here while owning m_mutex would block the
  // holder's own accesses and the test's calls to the log.
  PassGate();
  std::lock_guard lock(m_mutex);
  const Address address{index, subIndex};
  m_log.push_back("R " + Name(address));
  // The access is already in the log at this point, so an injected failure still shows up there.
  if (m_failIn > 0 && --m_failIn == 0) return Refuse("injected failure", errorCode);
  const auto found = m_objects.find(address);
  if (found == m_objects.end()) {
    if (errorCode != nullptr) *errorCode = kUnknownObject;
    return false;
  }
  if (address == kStatus) {
    // The status is computed anew at each read, so a value set directly in this object is
    // overwritten before anyone reads it through here.
    SetNumberLocked(kStatus, StatusWord());
    m_changed.notify_all();
  }
  const std::vector<std::uint8_t>& bytes = m_objects[address];
  // A short buffer receives the leading, lowest bytes, and a longer one is filled only up to the
  // object's size; sizeRead tells how many are valid.
  const std::uint32_t n = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(bytes.size()));
  std::memcpy(buffer, bytes.data(), n);
  sizeRead = n;
  return true;
}

void ScriptedTuningController::HoldOtherThreads() {
  std::lock_guard lock(m_gateMutex);
  m_holding = true;
  // The calling thread becomes the one that may pass. A later call from another thread takes over
  // that role.
  m_holder = std::this_thread::get_id();
}

void ScriptedTuningController::ReleaseOtherThreads() {
  {
    std::lock_guard lock(m_gateMutex);
    m_holding = false;
  }
  m_gateOpened.notify_all();
}

void ScriptedTuningController::PassGate() {
  std::unique_lock lock(m_gateMutex);
  // There is no time limit: a held thread stays here until the release, so the test must release
  // it before joining it.
  m_gateOpened.wait(lock, [this] { return !m_holding || std::this_thread::get_id() == m_holder; });
}

bool ScriptedTuningController::WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data,
                                           std::uint32_t size, std::uint32_t& sizeWritten, std::uint32_t* errorCode) {
  PassGate();
  std::lock_guard lock(m_mutex);
  const Address address{index, subIndex};
  const std::vector<std::uint8_t> bytes(data, data + size);
  char value[32];
  // The value is logged as a number with at least four digits: bytes 02 01 appear as 0102 and a
  // single byte 01 as 0001. Data longer than eight bytes shows only its first eight.
  std::snprintf(value, sizeof value, "%04llX", static_cast<unsigned long long>(FromBytes(bytes)));
  m_log.push_back("W " + Name(address) + "=" + value);
  if (m_failIn > 0 && --m_failIn == 0) return Refuse("injected failure", errorCode);
  if (m_objects.count(address) == 0) {
    if (errorCode != nullptr) *errorCode = kUnknownObject;
    return false;
  }
  if (m_readOnly.count(address) != 0) {
    m_refusals.push_back("write to read-only " + Name(address));
    if (errorCode != nullptr) *errorCode = kReadOnly;
    return false;
  }
  // The command is judged before it is stored, so a refused one leaves the previous command word
  // in place. Other writable objects are simply stored, and the flags among them take effect when
  // the next command checks them.
  if (address == kCommand && !Command(FromBytes(bytes), errorCode)) return false;
  // The object takes on the length of the written data, and later reads return that many bytes.
  m_objects[address] = bytes;
  sizeWritten = size;
  return true;
}

// Injected failures use the refusal code too, so they get the same text as a refused command. For
// other codes the text is left unchanged.
bool ScriptedTuningController::GetErrorText(std::uint32_t errorCode, std::u16string& text) {
  switch (errorCode) {
    case kUnknownObject: text = u"Object does not exist"; return true;
    case kReadOnly: text = u"Attempt to write a read only object"; return true;
    case kRefused: text = u"Command refused in the present state"; return true;
    default: return false;
  }
}

}  // namespace tuning_controller
