/*
 * Plays the controller's side of a firmware download in memory. Object accesses and segments first
 * pass Request, which counts and logs them and applies planned faults, power loss and silence; the
 * state found by GetState then decides which objects answer. A download needs a fixed order: the
 * mode command, the section counter, then an initiate and its segments for each record.
 * AcceptRecord files a complete record under its group, checks the group's CRC and counts down; at
 * zero the controller falls silent and restarts.
 */
#include "testing/download_controller/DownloadController.h"

#include <algorithm>
#include <cstring>

#include "dtm/vantra/firmware/DownloadObjects.h"
#include "testing/flash_image/FlashImage.h"

namespace korvel::testing::download {

namespace fw = korvel::firmware;

DownloadController::DownloadController(korvel::system::Clock& clock, Versions running,
                                       std::map<char, GroupLayout> layout)
    : m_Clock(clock), m_Running(running), m_Package(running), m_Layout(std::move(layout)) {
  for (const auto& [group, where] : m_Layout) m_Valid[group] = true;
}

// The position is relative to the requests made so far, and Request counts up before it looks:
// after 7 requests, a fault at 1 is filed under 8 and strikes the very next one.
void DownloadController::InjectFault(std::size_t afterRequests, Fault fault) {
  m_Faults[m_nRequests + afterRequests] = fault;
}

// Drops the open download, the half-received record, the counter and the silence. Group validity
// and written flash stay, so an interrupted download still shows its invalid groups.
void DownloadController::PowerOn() {
  m_bPoweredOff = false;
  m_bDownloadOpened = false;
  m_bTransfer = false;
  m_Transfer.clear();
  m_SilentUntil = 0;
  m_wCounter = 0;
}

// Judges each group from a flash image whose first byte lies at address base, instead of from the
// records received. A group without a CRC address keeps the validity it had.
void DownloadController::RestartFromFlash(const Bytes& flash, std::uint32_t base) {
  for (const auto& [group, where] : m_Layout) {
    if (where.crcAddress == 0xFFFFFFFF) continue;
    // The two CRC bytes must lie inside the image too: with base 0x1000 and a CRC at 0x1FFE it
    // needs at least 0x1000 bytes. The 64-bit sum cannot wrap near the top of the address range.
    const bool inside = where.start >= base && where.crcAddress >= where.start &&
                        std::uint64_t{where.crcAddress} - base + 2 <= flash.size();
    if (!inside) {
      m_Valid[group] = false;
      continue;
    }
    const Bytes covered(flash.begin() + (where.start - base), flash.begin() + (where.crcAddress - base));
    const std::uint16_t crc = korvel::testing::flash::ReferenceCrc(covered);
    const std::size_t at = where.crcAddress - base;
    m_Valid[group] = flash[at] == (crc & 0xFF) && flash[at + 1] == (crc >> 8);
  }
  m_GroupRecords.clear();
  m_cLastGroup = 0;
  PowerOn();
  // The package versions are adopted as a whole, and only when neither group is invalid; a group
  // that the layout does not have counts as valid.
  if (GroupValid('B') && GroupValid('P')) m_Running = m_Package;
}

void DownloadController::Restore(const Persistent& persistent) {
  m_Running = persistent.running;
  for (const auto& [group, valid] : persistent.valid) {
    if (m_Layout.count(group) != 0) m_Valid[group] = valid;
  }
}

bool DownloadController::GroupValid(char group) const {
  const auto it = m_Valid.find(group);
  return it == m_Valid.end() || it->second;
}

DownloadController::State DownloadController::GetState() const {
  // An open download goes on from RAM while the boot block is being rewritten; only a restart finds the
  // boot block invalid.
  if (!GroupValid('B') && !m_bDownloadOpened) return State::kBootLoaderOnly;
  if (!GroupValid('P') || m_bDownloadOpened) return State::kDownloadMode;
  return State::kFirmwareRunning;
}

std::optional<Bytes> DownloadController::FlashAt(std::uint32_t address) const {
  const auto it = m_Flash.find(address);
  if (it == m_Flash.end()) return std::nullopt;
  return it->second;
}

bool DownloadController::Answers(WORD index) const {
  switch (GetState()) {
    case State::kBootLoaderOnly: return false;
    case State::kDownloadMode: return index == fw::kVersionIndex || index == fw::kDownloadIndex;
    case State::kFirmwareRunning: return index != fw::kDownloadIndex || m_bDownloadOpened;
  }
  return false;
}

bool DownloadController::Request(const std::string& what, bool* fewer) {
  // Counted and logged before anything can fail, so requests that get an error or no answer also
  // move the count that InjectFault relies on.
  ++m_nRequests;
  m_Log.push_back(what);
  m_bLastUnanswered = false;
  const auto fault = m_Faults.find(m_nRequests);
  if (fault != m_Faults.end()) {
    switch (fault->second) {
      case Fault::kSilence: m_bLastUnanswered = true; return false;
      // An error is still an answer, so m_bLastUnanswered stays false and tells this failure from
      // silence.
      case Fault::kError: return false;
      // Only sets a flag, which the next answered read of the section counter uses up, so the
      // fault may be planned for an earlier request.
      case Fault::kWrongCounter: m_bWrongCounterNext = true; break;
      case Fault::kFewerBytes:
        if (fewer != nullptr) *fewer = true;
        break;
      case Fault::kPowerLoss:
        m_bPoweredOff = true;
        m_bTransfer = false;
        m_Transfer.clear();
        m_bLastUnanswered = true;
        return false;
    }
  }
  m_bLastUnanswered = m_bPoweredOff || m_Clock.Now() < m_SilentUntil;
  return !m_bLastUnanswered;
}

int DownloadController::GetInterfaceName(std::u16string& name) {
  name = u"USB";
  return 1;
}

int DownloadController::GetTimeout(int* timeout) {
  if (timeout == nullptr) return 0;
  *timeout = m_nTimeout;
  return 1;
}

int DownloadController::SetTimeout(int timeout) {
  if (!m_bTimeoutRaisable && timeout > m_nTimeout) return 0;
  if (timeout != m_nTimeout) m_TimeoutWrites.push_back(timeout);
  m_nTimeout = timeout;
  return 1;
}

int DownloadController::CheckCommunication() {
  BYTE status[2];
  return ReadObject(fw::kStatuswordIndex, 0, status, 2);
}

int DownloadController::ReadObject(WORD index, BYTE subIndex, void* data, DWORD length) {
  if (!Request("read " + std::to_string(index) + "/" + std::to_string(subIndex)) || !Answers(index) ||
      data == nullptr) {
    return 0;
  }
  Bytes value;
  auto word = [&value](WORD v) { value = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; };
  if (index == fw::kStatuswordIndex && subIndex == 0) {
    word(0x0040);
  } else if (index == fw::kVersionIndex) {
    const WORD words[] = {0,
                          m_Running.software,
                          m_Running.hardware,
                          m_Running.applicationNumber,
                          m_Running.applicationVersion,
                          m_Running.boot};
    if (subIndex < 1 || subIndex > 5) return 0;
    word(words[subIndex]);
  } else if (index == fw::kDownloadIndex && subIndex == fw::kDownloadCommandSub) {
    value = {fw::kDownloadGuard[0], fw::kDownloadGuard[1], fw::kDownloadGuard[2], static_cast<std::uint8_t>(m_cMode)};
  } else if (index == fw::kDownloadIndex && subIndex == fw::kSectionCounterSub) {
    WORD counter = m_wCounter;
    if (m_bWrongCounterNext) {
      // The last record was not kept after all: it leaves its group, the counter goes back up, and reads
      // one more still.
      m_bWrongCounterNext = false;
      // Example: a record took the counter from 6 to 5. It is dropped, the counter returns to 6
      // and this one read reports 7. The newest record is last in its list because AcceptRecord
      // sorts before it appends. The emptiness test is needed because a new download command
      // clears the records but not m_cLastGroup.
      if (m_cLastGroup != 0 && !m_GroupRecords[m_cLastGroup].empty()) {
        m_GroupRecords[m_cLastGroup].pop_back();
        m_Valid[m_cLastGroup] = false;
      }
      m_cLastGroup = 0;
      ++m_wCounter;
      counter = static_cast<WORD>(m_wCounter + 1);
    }
    word(counter);
  } else {
    return 0;
  }
  // A device answers with its object's size: a read of another length is refused.
  if (value.size() != length) return 0;
  std::memcpy(data, value.data(), length);
  return 1;
}

int DownloadController::WriteObject(WORD index, BYTE subIndex, const void* data, DWORD length) {
  // The running firmware takes the download command, which opens the download objects.
  const bool opening =
      index == fw::kDownloadIndex && subIndex == fw::kDownloadCommandSub && GetState() == State::kFirmwareRunning;
  if (!Request("write " + std::to_string(index) + "/" + std::to_string(subIndex)) || (!Answers(index) && !opening) ||
      data == nullptr) {
    return 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (index == fw::kDownloadIndex && subIndex == fw::kDownloadCommandSub) {
    // Three guard bytes, then the mode letter. Repeating the command during a download is accepted
    // and forgets the records so far, so a later CRC covers only what follows.
    if (length != 4 || std::memcmp(bytes, fw::kDownloadGuard, 3) != 0) return 0;
    const char mode = static_cast<char>(bytes[3]);
    if (mode != fw::kModeProgram && mode != fw::kModeBootAndProgram && mode != fw::kModeStaticAndUtility &&
        mode != fw::kModeOther) {
      return 0;
    }
    m_bDownloadOpened = true;
    m_cMode = mode;
    m_GroupRecords.clear();
    return 1;
  }
  if (index == fw::kDownloadIndex && subIndex == fw::kSectionCounterSub) {
    if (length != 2 || !m_bDownloadOpened) return 0;
    m_wCounter = static_cast<WORD>(bytes[0] | bytes[1] << 8);
    return 1;
  }
  return 0;
}

int DownloadController::InitiateSegmentedWrite(WORD index, BYTE subIndex, DWORD objectLength) {
  if (!Request("initiate") || !Answers(index)) return 0;
  // Only the section data is written in segments, only in an opened download with sections to come, and
  // a record holds at least its address and length.
  if (index != fw::kDownloadIndex || subIndex != fw::kSectionDataSub || !m_bDownloadOpened || m_wCounter == 0 ||
      objectLength < 8 || m_bTransfer) {
    return 0;
  }
  // An initiate refused because a transfer is running leaves that transfer in place; it has to end
  // or be aborted first.
  m_bTransfer = true;
  m_dwTransferLength = objectLength;
  m_nToggle = 0;
  m_Transfer.clear();
  return 1;
}

int DownloadController::SegmentWrite(int toggle, int moreSegments, const void* data, DWORD length, int* lengthWritten) {
  bool fewer = false;
  // Apart from a power loss, a request that fails here keeps the transfer and toggle, so the same
  // segment can be sent again. The failures below end the transfer.
  if (!Request("segment " + std::to_string(length), &fewer) || !m_bTransfer || data == nullptr ||
      lengthWritten == nullptr) {
    return 0;
  }
  auto end = [this] {
    m_bTransfer = false;
    m_Transfer.clear();
    return 0;
  };
  if ((toggle & 1) != m_nToggle || length == 0 || length > 255) return end();
  if (m_Transfer.size() + length > m_dwTransferLength) return end();
  // A planned short write keeps half: 200 bytes become 100 and 7 become 3. The caller must go on
  // from lengthWritten; on the last segment the record comes up short and is refused.
  const DWORD taken = fewer && length > 1 ? length / 2 : length;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  m_Transfer.insert(m_Transfer.end(), bytes, bytes + taken);
  *lengthWritten = static_cast<int>(taken);
  m_nToggle ^= 1;
  if (moreSegments != 0) return 1;
  // The last segment: the record must be complete.
  if (m_Transfer.size() != m_dwTransferLength) return end();
  const Bytes record = m_Transfer;
  m_bTransfer = false;
  m_Transfer.clear();
  return AcceptRecord(record) ? 1 : 0;
}

int DownloadController::AbortSegmentedTransfer() {
  ++m_nAborts;
  m_Log.push_back("abort");
  m_bTransfer = false;
  m_Transfer.clear();
  return 1;
}

// Address and length come first, both low byte first. The 8 header bytes are present because
// InitiateSegmentedWrite refuses shorter lengths and SegmentWrite demands the full one.
bool DownloadController::AcceptRecord(const Bytes& record) {
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    address |= static_cast<std::uint32_t>(record[i]) << (8 * i);
    length |= static_cast<std::uint32_t>(record[4 + i]) << (8 * i);
  }
  if (length > record.size() - 8) return false;
  char group = 0;
  const GroupLayout* where = nullptr;
  for (const auto& [letter, layout] : m_Layout) {
    if (address >= layout.start && address < layout.end) {
      group = letter;
      where = &layout;
    }
  }
  if (where == nullptr) return false;
  const Bytes data(record.begin() + 8, record.end());
  auto& records = m_GroupRecords[group];
  // The first record of a download makes its group invalid, since old and new contents are now
  // mixed; within this method only a matching CRC record makes it valid again.
  if (records.empty()) m_Valid[group] = false;
  if (address == where->crcAddress) {
    // Records may arrive in any order, while the CRC runs by ascending address. An odd record
    // gives up its last byte: 5 bytes count as 4.
    std::sort(records.begin(), records.end());
    Bytes covered;
    for (const auto& [at, bytes] : records) {
      Bytes words = bytes;
      if (words.size() % 2 != 0) words.pop_back();
      covered.insert(covered.end(), words.begin(), words.end());
    }
    const std::uint16_t crc = korvel::testing::flash::ReferenceCrc(covered);
    m_Valid[group] = data.size() >= 2 && data[0] == (crc & 0xFF) && data[1] == (crc >> 8);
  }
  records.push_back({address, data});
  m_cLastGroup = group;
  m_Flash[address] = data;
  --m_wCounter;
  if (m_wCounter == 0) {
    // The last section: the controller restarts into what it now holds.
    m_bDownloadOpened = false;
    m_SilentUntil = m_Clock.Now() + m_RebootSilence;
    if (GroupValid('B') && GroupValid('P') && !m_bRejects) {
      // With no entry for 'B' among the records, the running boot version is kept while the other
      // versions come from the package.
      const WORD boot = m_GroupRecords.count('B') != 0 ? m_Package.boot : m_Running.boot;
      m_Running = m_Package;
      m_Running.boot = boot;
    }
  }
  return true;
}

}  // namespace korvel::testing::download
