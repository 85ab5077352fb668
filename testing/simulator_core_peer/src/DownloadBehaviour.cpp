/*
 * Answers request frames as a controller taking a firmware download would, set up by a side file
 * whose first line is "download". FromSideFile parses the layout, version words, validity flags
 * and scripted faults and gives them to a DownloadController, which holds the state of the
 * download. Interpret takes the requests: while the firmware runs, ordinary object traffic goes to
 * the simulated objects, and the rest goes through AnswerModel to the model. The answer overwrites
 * the request in the same work area. After a request the model has handled, its state is written
 * back to the side file, from which a later start can continue.
 */
#include "testing/simulator_core_peer/DownloadBehaviour.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "comm/framework/core/ErrorCodes.h"
#include "dtm/vantra/firmware/DownloadObjects.h"
#include "simulator/core/FileReplacement.h"

namespace korvel::testing {

namespace fw = korvel::firmware;
namespace sim = korvel::simulator;
using download::DownloadController;
using download::Versions;
using korvel::comm::kDeviceGeneralError;
using korvel::comm::kDeviceIllegalCommand;
using korvel::comm::kDeviceObjectMissing;
using korvel::comm::kDeviceServiceParameter;

namespace {

// Offsets in the frame work area (as the simulator's interpreter reads them).
constexpr std::size_t kOpCode = 2;
constexpr std::size_t kLength = 3;
constexpr std::size_t kData = 4;
constexpr std::size_t kIndex = 5;
constexpr std::size_t kSubIndex = 7;
constexpr std::size_t kValue = 8;
// A segment request lays out the same bytes differently: byte 5 is its control byte, not the low
// byte of an index, and its payload starts at byte 6. The op code must therefore be known before
// these bytes are given a meaning.
constexpr std::size_t kSegmentLength = 4;
constexpr std::size_t kSegmentControl = 5;
constexpr std::size_t kSegmentData = 6;

// Reads four bytes, low byte first: 10 27 00 00 gives 0x2710, which is 10000. The top byte is
// widened to unsigned before its shift, since a byte of 0x80 or more moved up by 24 would reach
// the sign bit of an int.
std::uint32_t Le32(const sim::FrameWorkArea& area, std::size_t at) {
  return static_cast<std::uint32_t>(area[at] | (area[at + 1] << 8) | (area[at + 2] << 16)) |
         (static_cast<std::uint32_t>(area[at + 3]) << 24);
}

// Turns the request into its answer in place. Everything from the data start on is zeroed, so
// index, value and segment bytes must be copied out before this call, and a value to return must
// be put in after it. The length counts 16-bit words: 2 for the error code alone, 4 for the code
// and a four-byte value.
void Answer(sim::FrameWorkArea& area, std::uint8_t words, std::uint32_t error) {
  std::fill(area.begin() + kData, area.end(), 0);
  area[kOpCode] = sim::kOpAnswer;
  area[kLength] = words;
  for (int i = 0; i < 4; ++i) area[kData + i] = static_cast<std::uint8_t>(error >> (8 * i));
}

// The size of the model's expedited objects; 0 for one it does not serve that way.
DWORD ObjectSize(WORD index, BYTE subIndex) {
  // The version words and the section counter take two bytes and the download command takes four.
  // AnswerModel reads 0 as a refusal, so an object added to the model needs its size here to
  // become readable or writable.
  if (index == fw::kStatuswordIndex && subIndex == 0) return 2;
  if (index == fw::kVersionIndex && subIndex >= fw::kSoftwareVersionSub && subIndex <= fw::kBootVersionSub) return 2;
  if (index == fw::kDownloadIndex && subIndex == fw::kDownloadCommandSub) return 4;
  if (index == fw::kDownloadIndex && subIndex == fw::kSectionCounterSub) return 2;
  return 0;
}

// Reads one word as a C literal: base 0 takes "0x1F" as 31 and "010" as 8. The whole word must be
// a number, so "12ms" fails, and errno catches a value beyond 64 bits.
bool Number(std::istringstream& in, std::uint64_t& value) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(word.c_str(), &end, 0);
  return errno == 0 && end != nullptr && *end == '\0' && !word.empty();
}

// Takes exactly five 16-bit words in the order software, hardware, application number, application
// version, boot. The target is assigned only once all five have been read, so a bad line leaves it
// unchanged.
bool Words(std::istringstream& in, Versions& versions) {
  std::uint64_t w[5];
  for (auto& v : w) {
    if (!Number(in, v) || v > 0xFFFF) return false;
  }
  versions = {static_cast<WORD>(w[0]), static_cast<WORD>(w[1]), static_cast<WORD>(w[2]), static_cast<WORD>(w[3]),
              static_cast<WORD>(w[4])};
  return true;
}

// Writes the words in the order in which Words reads them, with the 0x prefix that makes Number
// take them as hexadecimal.
std::string WordsText(const Versions& v) {
  std::ostringstream out;
  out << std::hex << "0x" << v.software << " 0x" << v.hardware << " 0x" << v.applicationNumber << " 0x"
      << v.applicationVersion << " 0x" << v.boot;
  return out.str();
}

}  // namespace

// The layout is copied into m_Layout and then moved into the model. Members are initialised in the
// order of their declaration, so m_Layout has to be declared before m_Model, or it would copy an
// emptied map.
DownloadBehaviour::DownloadBehaviour(std::string sideFile, Versions running, Versions package,
                                     std::map<char, DownloadController::GroupLayout> layout)
    : m_SideFile(std::move(sideFile)),
      m_Layout(layout),
      m_Package(package),
      m_Model(std::make_unique<DownloadController>(korvel::system::Clock::Real(), running, std::move(layout))) {
  m_Model->SetPackageVersions(package);
}

// Returns null with a reason in `error` for the first line it cannot take. The reason names the
// file and, from a line's content on, the line number counted from 1.
std::unique_ptr<DownloadBehaviour> DownloadBehaviour::FromSideFile(const std::string& sideFile, std::string& error) {
  std::ifstream file(sideFile);
  if (!file) {
    error = sideFile + ": cannot be read";
    return nullptr;
  }
  std::string line;
  if (!std::getline(file, line) || line.find_first_not_of(" \t\r") == std::string::npos) {
    error = sideFile + ": empty first line, no behaviour named (known: download, plant, tuning)";
    return nullptr;
  }
  if (line != "download") {
    error = sideFile + ":1: unknown behaviour \"" + line + "\" (known: download, plant, tuning)";
    return nullptr;
  }
  std::map<char, DownloadController::GroupLayout> layout;
  Versions running;
  Versions package;
  bool hasRunning = false;
  // The silence in milliseconds when the file has no reboot line.
  std::uint64_t reboot = 1500;
  std::optional<std::uint64_t> killAt;
  std::map<char, bool> valid;
  // Faults are collected first, because the model that takes them is built only after the whole
  // file has been accepted.
  std::vector<std::pair<std::uint64_t, DownloadController::Fault>> faults;
  int number = 1;
  while (std::getline(file, line)) {
    ++number;
    std::istringstream in(line);
    std::string key;
    if (!(in >> key)) continue;
    // What a line of `key` holds, for the reason of a refusal; empty for a key the file cannot have.
    const char* form = "";
    bool ok = true;
    if (key == "group" || key == "valid") {
      form = key == "group" ? "group <B|P|S|U|W> <start> <end> <crc address>" : "valid <B|P|S|U|W> <0|1>";
      std::string letter;
      ok = static_cast<bool>(in >> letter) && letter.size() == 1 &&
           std::string("BPSUW").find(letter[0]) != std::string::npos;
      std::uint64_t n[3] = {};
      const int count = key == "group" ? 3 : 1;
      // The loop stops at the first number that is missing, unreadable or wider than 32 bits;
      // "group" needs three numbers and "valid" one.
      for (int i = 0; ok && i < count; ++i) ok = Number(in, n[i]) && n[i] <= 0xFFFFFFFFu;
      if (ok && key == "group") {
        // A group must not be empty: its start has to lie below its end. A second line for the
        // same letter replaces the first.
        ok = n[0] < n[1];
        layout[letter[0]] = {static_cast<std::uint32_t>(n[0]), static_cast<std::uint32_t>(n[1]),
                             static_cast<std::uint32_t>(n[2])};
      } else if (ok) {
        ok = n[0] <= 1;
        valid[letter[0]] = n[0] != 0;
      }
    } else if (key == "package" || key == "running") {
      form = key == "package" ? "package <five words>" : "running <five words>";
      ok = Words(in, key == "package" ? package : running);
      // Remembers that the file itself names the running versions, which keeps
      // TakeRunningVersionsFrom from replacing them.
      hasRunning = hasRunning || (key == "running" && ok);
    } else if (key == "reboot") {
      form = "reboot <ms>";
      ok = Number(in, reboot);
    } else if (key == "kill-at-record") {
      form = "kill-at-record <n from 1>";
      std::uint64_t n = 0;
      ok = Number(in, n) && n > 0;
      killAt = n;
    } else if (key == "fault") {
      form = "fault <request from 1> <silence|error|wrong-counter|fewer-bytes|power-loss>";
      static const std::map<std::string, DownloadController::Fault> kinds = {
          {"silence", DownloadController::Fault::kSilence},
          {"error", DownloadController::Fault::kError},
          {"wrong-counter", DownloadController::Fault::kWrongCounter},
          {"fewer-bytes", DownloadController::Fault::kFewerBytes},
          {"power-loss", DownloadController::Fault::kPowerLoss}};
      std::uint64_t at = 0;
      std::string kind;
      ok = Number(in, at) && at > 0 && static_cast<bool>(in >> kind) && kinds.count(kind) != 0;
      if (ok) faults.emplace_back(at, kinds.at(kind));
    } else {
      error = sideFile + ":" + std::to_string(number) + ": unknown line \"" + key + "\"";
      return nullptr;
    }
    std::string rest;
    // A word left over after the expected ones makes the line malformed, so "reboot 1500 ms" is
    // refused.
    if (ok && in >> rest) ok = false;
    if (!ok) {
      error = sideFile + ":" + std::to_string(number) + ": malformed line, expected " + form;
      return nullptr;
    }
  }
  if (layout.count('B') == 0 || layout.count('P') == 0) {
    error = sideFile + ": no group line for B or P";
    return nullptr;
  }
  std::unique_ptr<DownloadBehaviour> behaviour(new DownloadBehaviour(sideFile, running, package, layout));
  behaviour->m_bHasRunning = hasRunning;
  behaviour->m_RebootMs = reboot;
  behaviour->m_KillAt = killAt;
  behaviour->m_Model->SetRebootSilence(reboot);
  // Puts in the validity flags from the file along with the running versions. Without a "running"
  // line the versions are still to come from TakeRunningVersionsFrom.
  behaviour->m_Model->Restore({running, valid});
  for (const auto& [at, fault] : faults) behaviour->m_Model->InjectFault(at, fault);
  return behaviour;
}

// Fills in the running versions from the simulated objects when the side file had none. The flag
// set at the end makes a second call do nothing.
void DownloadBehaviour::TakeRunningVersionsFrom(sim::ISimulatedObjects& objects) {
  if (m_bHasRunning) return;
  WORD words[5] = {};
  for (BYTE sub = fw::kSoftwareVersionSub; sub <= fw::kBootVersionSub; ++sub) {
    objects.UseEntry(fw::kVersionIndex, sub, [&](sim::ISimulatedEntry& entry) {
      std::uint8_t bytes[2] = {};
      if (entry.GetSize() == 2 && entry.GetRawValue(bytes, 2)) {
        // Sub-index 1 goes to words[0], so the five version sub-indexes have to be 1 to 5. An
        // entry that is not two bytes long or cannot be read leaves its word at 0.
        words[sub - 1] = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
      }
    });
  }
  // Saved state is fetched, changed and restored as a whole, so the validity flags stay as they
  // were while the versions change.
  DownloadController::Persistent state = m_Model->Saved();
  state.running = {words[0], words[1], words[2], words[3], words[4]};
  m_Model->Restore(state);
  m_bHasRunning = true;
}

// Produces text that FromSideFile can read again. Kill and fault lines are not part of it, so once
// the state has been written a new start runs without them.
std::string DownloadBehaviour::StateText() const {
  std::ostringstream out;
  out << "download\n";
  for (const auto& [letter, where] : m_Layout) {
    out << std::hex << "group " << letter << " 0x" << where.start << " 0x" << where.end << " 0x" << where.crcAddress
        << "\n";
  }
  // The stream stays hexadecimal after the group lines. The switch to decimal comes before the
  // reboot time, which has no 0x prefix and would otherwise be read back as another number.
  out << "package " << WordsText(m_Package) << "\n" << std::dec << "reboot " << m_RebootMs << "\n";
  const DownloadController::Persistent state = m_Model->Saved();
  out << "running " << WordsText(state.running) << "\n";
  for (const auto& [letter, valid] : state.valid) out << "valid " << letter << " " << (valid ? 1 : 0) << "\n";
  return out.str();
}

// Skips the write when the state is the same as last time. m_Written changes only after a
// successful replacement, so a failed write is tried again at the next call.
bool DownloadBehaviour::Persist() {
  std::string text = StateText();
  if (text == m_Written) return true;
  if (!sim::ReplaceFileContent(m_SideFile, text)) return false;
  m_Written = std::move(text);
  return true;
}

// Returns false when the request is to stay without an answer, true when the work area holds one.
bool DownloadBehaviour::Interpret(sim::FrameWorkArea& area, sim::CTransferState& state) {
  // The length is checked first because the segment bounds in AnswerModel are computed from it.
  if (area[kLength] > sim::kMaxWorkAreaWords) {
    sim::CCommandInterpreter::RefuseMalformed(area, state);
    return true;
  }
  // A silent model sees nothing of the request: no record is counted, no transfer is aborted and
  // the side file is not touched.
  if (m_Model->Silent()) return false;
  const std::uint8_t op = area[kOpCode];
  // A record counts as complete with the last segment of an open transfer; earlier segments do not
  // raise the count.
  if (op == sim::kOpSegmentWrite && m_Model->TransferOpen() && (area[kSegmentControl] & sim::kSegmentLast) != 0) {
    // Killed before the record is taken: the side file holds the state after the record before.
    ++m_nRecords;
    // SIGKILL cannot be caught, so no cleanup runs. With "kill-at-record 3" two records are taken
    // and the process ends on the last segment of the third.
    if (m_KillAt && m_nRecords == *m_KillAt) ::raise(SIGKILL);
  }
  const WORD index = static_cast<WORD>(area[kIndex] | (area[kIndex + 1] << 8));
  const BYTE subIndex = area[kSubIndex];
  const bool running = m_Model->GetState() == DownloadController::State::kFirmwareRunning;
  // While the firmware runs, the model serves its version words, the download command that opens the
  // download and an open transfer's segments; everything else is the simulated objects'.
  bool model = !running;
  if (running) {
    // Reading a version word is the model's, while writing one goes to the simulated objects. Once
    // the firmware has stopped, `model` is true for any request.
    model = (op == sim::kOpReadObject && index == fw::kVersionIndex && ObjectSize(index, subIndex) != 0) ||
            (op == sim::kOpWriteObject && index == fw::kDownloadIndex && subIndex == fw::kDownloadCommandSub) ||
            (op == sim::kOpSegmentWrite && m_Model->TransferOpen());
  }
  // Any other request ends an open transfer, as on the controller.
  if (m_Model->TransferOpen() && op != sim::kOpSegmentWrite) m_Model->AbortSegmentedTransfer();
  if (!model) {
    sim::CCommandInterpreter::Interpret(area, state);
    return true;
  }
  // The model can take a request and still leave it unanswered, as a scripted silence does, so its
  // verdict is asked for after the request has been carried out.
  const bool answered = AnswerModel(area) && !m_Model->LastRequestUnanswered();
  // Saving comes before the return, so the new state is written before the caller can send the
  // answer.
  Persist();
  return answered;
}

bool DownloadBehaviour::AnswerModel(sim::FrameWorkArea& area) {
  const std::uint8_t op = area[kOpCode];
  const WORD index = static_cast<WORD>(area[kIndex] | (area[kIndex + 1] << 8));
  const BYTE subIndex = area[kSubIndex];
  const bool opening = op == sim::kOpWriteObject && index == fw::kDownloadIndex && subIndex == fw::kDownloadCommandSub;
  // A segment frame carries no index, since its bytes 5 and 6 are control and payload. It is
  // therefore checked as addressed to the download object.
  const WORD addressed = op == sim::kOpSegmentWrite ? fw::kDownloadIndex : index;
  // An object the model does not answer at present gives no answer at all, not an error. The write
  // that opens the download is let through because it has to reach the model while the firmware
  // still runs.
  if (!m_Model->Answers(addressed) && !opening) return false;
  switch (op) {
    case sim::kOpReadObject: {
      const DWORD size = ObjectSize(index, subIndex);
      // Starts at zero so that the unused upper bytes of a two-byte object are zero in the answer.
      std::uint8_t value[4] = {};
      const bool ok = size != 0 && m_Model->ReadObject(index, subIndex, value, size) == 1;
      Answer(area, 4, ok ? 0 : kDeviceObjectMissing);
      if (ok) std::memcpy(&area[kValue], value, 4);
      return true;
    }
    case sim::kOpWriteObject: {
      const DWORD size = ObjectSize(index, subIndex);
      std::uint8_t value[4];
      std::memcpy(value, &area[kValue], 4);
      // Only the object's own size is passed on: of the four value bytes in the frame, a two-byte
      // object takes the first two.
      const bool ok = size != 0 && m_Model->WriteObject(index, subIndex, value, size) == 1;
      Answer(area, 2, ok ? 0 : kDeviceGeneralError);
      return true;
    }
    case sim::kOpInitiateSegmentedWrite: {
      const bool ok = m_Model->InitiateSegmentedWrite(index, subIndex, Le32(area, kValue)) == 1;
      Answer(area, 2, ok ? 0 : kDeviceGeneralError);
      return true;
    }
    case sim::kOpSegmentWrite: {
      const DWORD length = area[kSegmentLength];
      const std::uint8_t control = area[kSegmentControl];
      // The segment's bytes must lie inside the request.
      if (kSegmentData + length > sim::kFrameHeaderSize + 2u * area[kLength]) {
        // The end of the request is the header plus two bytes for each length word, so a length of
        // 3 allows six bytes after the header. A segment reaching past that ends the transfer, and
        // the host has to initiate it again.
        m_Model->AbortSegmentedTransfer();
        Answer(area, 3, kDeviceServiceParameter);
        return true;
      }
      // The payload is copied because Answer clears the area it came from.
      std::vector<std::uint8_t> data(area.begin() + kSegmentData, area.begin() + kSegmentData + length);
      int written = 0;
      const bool more = (control & sim::kSegmentLast) == 0;
      const bool ok =
          m_Model->SegmentWrite(control & sim::kSegmentToggle, more ? 1 : 0, data.data(), length, &written) == 1;
      Answer(area, 3, ok ? 0 : kDeviceGeneralError);
      // After the four error bytes come the count of bytes written, 0 on a refusal, and the
      // request's control byte, which together make the third word.
      area[kValue] = static_cast<std::uint8_t>(ok ? written : 0);
      area[kValue + 1] = control;
      return true;
    }
    default: Answer(area, 2, kDeviceIllegalCommand); return true;
  }
}

}  // namespace korvel::testing
