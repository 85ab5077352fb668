/*
 * Answers the tuning objects from a scripted controller and prepares a recording for the simulated
 * recorder. FromSideFile reads the script and the shape of the recording, and Interpret sends the
 * few protocol objects to the controller and other requests to the simulated objects. The
 * recording is delivered in two parts that must agree: WriteRecorderMemory puts the samples into
 * the simulation file's text, and WriteRecording sets the objects that describe them. Both take
 * count and start from the same two members.
 */
#include "TuningBehaviour.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace korvel::testing {

namespace sim = korvel::simulator;

namespace {

// Offsets in the frame work area (as the simulator's interpreter reads them).
constexpr std::size_t kOpCode = 2;
constexpr std::size_t kLength = 3;
constexpr std::size_t kData = 4;
constexpr std::size_t kIndex = 5;
constexpr std::size_t kSubIndex = 7;
constexpr std::size_t kValue = 8;

// The objects the tuning controller answers, with their sizes.
struct ProtocolObject {
  // The size is the number of bytes handed to the controller, which may be fewer than the four the
  // frame carries.
  std::uint16_t index;
  std::uint8_t subIndex;
  std::uint32_t size;
};
constexpr ProtocolObject kProtocol[] = {{0x4020, 1, 1}, {0x2000, 0, 2}, {0x4300, 0, 2}, {0x3300, 0, 2}, {0x3301, 0, 2}};

// Returns a pointer into the constant table, or null for an object that belongs to the simulated
// objects.
const ProtocolObject* FindProtocol(std::uint16_t index, std::uint8_t subIndex) {
  for (const ProtocolObject& object : kProtocol) {
    if (object.index == index && object.subIndex == subIndex) return &object;
  }
  return nullptr;
}

// Wipes the request's data before the error code goes in, so values must be copied out first and
// results stored afterwards.
void Answer(sim::FrameWorkArea& area, std::uint8_t words, std::uint32_t error) {
  std::fill(area.begin() + kData, area.end(), 0);
  area[kOpCode] = sim::kOpAnswer;
  area[kLength] = words;
  for (int i = 0; i < 4; ++i) area[kData + i] = static_cast<std::uint8_t>(error >> (8 * i));
}

// Returns false at the end of the line as well as for a word that is not wholly a number. A
// missing word leaves `value` unchanged.
bool Number(std::istringstream& in, long long& value) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  value = std::strtoll(word.c_str(), &end, 0);
  return end != nullptr && *end == '\0';
}

// Sample slots per channel; the recorder memory holds two such rings one after the other.
constexpr int kRing = 512;

}  // namespace

// Gives the first word of the file, with blanks and empty lines before it skipped, or an empty
// string when there is none.
std::string BehaviourOfSideFile(const std::string& sideFile) {
  std::ifstream file(sideFile);
  std::string word;
  file >> word;
  return word;
}

TuningBehaviour::TuningBehaviour() {
  // The dictionary is filled before the controller is made from it.
  tuning_controller::BuildTuningDictionary(m_Dictionary);
  m_pController = std::make_unique<tuning_controller::ScriptedTuningController>(m_Dictionary);
}

// A bad line gives null and a reason with its line number; nothing of a partly read script is
// returned.
std::unique_ptr<TuningBehaviour> TuningBehaviour::FromSideFile(const std::string& sideFile, std::string& error) {
  std::ifstream file(sideFile);
  std::string line;
  if (!std::getline(file, line) || line != "tuning") {
    error = sideFile + ": the first line does not choose the tuning model";
    return nullptr;
  }
  std::unique_ptr<TuningBehaviour> behaviour(new TuningBehaviour());
  int number = 1;
  while (std::getline(file, line)) {
    ++number;
    std::istringstream in(line);
    std::string keyword;
    // Blank lines are skipped but still counted, so the number in a reason matches the file.
    if (!(in >> keyword)) continue;
    long long a = 0, b = 0, c = 0, d = 0;
    bool ok = false;
    if (keyword == "process" && Number(in, a) && Number(in, b) && Number(in, c)) {
      // The last number of a "process" line is optional and counts as 0 when absent, as does the
      // third of a "query" line.
      if (!Number(in, d)) d = 0;
      behaviour->m_pController->ScriptProcess(a, static_cast<int>(b), static_cast<int>(c), d);
      ok = true;
    } else if (keyword == "query" && Number(in, a) && Number(in, b)) {
      if (!Number(in, c)) c = 0;
      behaviour->m_pController->ScriptQuery(a, b, static_cast<int>(c));
      ok = true;
    } else if (keyword == "recording" && Number(in, a) && Number(in, b) && a >= 0 && a <= kRing && b >= 0 &&
               b < kRing) {
      // The count may equal the ring, which is then full, but the start must be a slot and ends at
      // 511. These limits keep RecorderMemory inside its buffer.
      behaviour->m_nCount = static_cast<int>(a);
      behaviour->m_nStart = static_cast<int>(b);
      ok = true;
    }
    if (!ok) {
      error = sideFile + ":" + std::to_string(number) + ": malformed line \"" + line + "\"";
      return nullptr;
    }
  }
  return behaviour;
}

// The result is always 2 * 512 * 4 = 4096 bytes, and slots without a sample stay zero.
std::vector<std::uint8_t> TuningBehaviour::RecorderMemory() const {
  // Channel 1 the demand (a step of 1000 after an eighth of the samples), channel 2 the actual value
  // approaching it; sample k of a channel in slot (start + k) mod ring.
  std::vector<std::uint8_t> memory(2 * kRing * 4, 0);
  for (int k = 0; k < m_nCount; ++k) {
    // With start 300, sample 250 lands in slot 550 mod 512 = 38. Its demand then begins at byte
    // 152 and its actual value at byte (512 + 38) * 4 = 2200.
    const int slot = (m_nStart + k) % kRing;
    // With 400 samples the step comes at sample 50. Forty samples later the actual value is 1000 *
    // (1 - 1/e), cut to 632. Below 8 samples the eighth is 0 and the demand is 1000 from the first
    // sample on.
    const std::int32_t demand = k < m_nCount / 8 ? 0 : 1000;
    const std::int32_t actual =
        k < m_nCount / 8 ? 0 : static_cast<std::int32_t>(1000.0 * (1.0 - std::exp(-(k - m_nCount / 8) / 40.0)));
    for (int b = 0; b < 4; ++b) {
      memory[static_cast<std::size_t>(slot * 4 + b)] = static_cast<std::uint8_t>(demand >> (8 * b));
      memory[static_cast<std::size_t>((kRing + slot) * 4 + b)] = static_cast<std::uint8_t>(actual >> (8 * b));
    }
  }
  return memory;
}

// Edits the simulation file as plain text, replacing only the characters between the tags of the
// recorder's default value. The rest is written back as it was read.
bool TuningBehaviour::WriteRecorderMemory(const std::string& simulationFile, std::string& error) const {
  std::ifstream in(simulationFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string file = text.str();
  const std::string open = "<defaultValue encoding=\"base64\">";
  const std::size_t parameter = file.find("uniqueID=\"P_RecorderData\"");
  // A failed search hands its npos on to the next step, so the single test of `end` covers a
  // missing parameter, opening tag and closing tag.
  const std::size_t start = parameter == std::string::npos ? parameter : file.find(open, parameter);
  const std::size_t end = start == std::string::npos ? start : file.find("</defaultValue>", start);
  if (end == std::string::npos) {
    error = simulationFile + ": no recorder memory to hold the recording";
    return false;
  }
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::vector<std::uint8_t> memory = RecorderMemory();
  std::string encoded;
  // Each three bytes become four characters. The 4096 bytes make 1365 full groups and one byte
  // left over, which ends in "==", 5464 characters in all.
  for (std::size_t n = 0; n < memory.size(); n += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(memory[n]) << 16 |
                                (n + 1 < memory.size() ? static_cast<std::uint32_t>(memory[n + 1]) << 8 : 0) |
                                (n + 2 < memory.size() ? memory[n + 2] : 0);
    encoded += kAlphabet[(group >> 18) & 63];
    encoded += kAlphabet[(group >> 12) & 63];
    encoded += n + 1 < memory.size() ? kAlphabet[(group >> 6) & 63] : '=';
    encoded += n + 2 < memory.size() ? kAlphabet[group & 63] : '=';
  }
  file.replace(start + open.size(), end - start - open.size(), encoded);
  // Opening truncates the file, so its whole text has to be in memory, with the new content in
  // place, by this point.
  std::ofstream out(simulationFile, std::ios::binary | std::ios::trunc);
  out << file;
  if (!out) {
    error = simulationFile + ": the recording cannot be written";
    return false;
  }
  return true;
}

// Sets the objects in the order of the list and stops at the first that fails; those before it
// keep their new values.
bool TuningBehaviour::WriteRecording(sim::ISimulatedObjects& objects, std::string& error) const {
  const float period = 0.001f;
  std::uint8_t periodBytes[4];
  // The object takes the float's own four bytes, so the period is copied bitwise and not converted
  // to an integer.
  std::memcpy(periodBytes, &period, sizeof periodBytes);
  // Lays a number out low byte first in the size the object expects: 512 in two bytes is 00 02.
  const auto word = [](std::uint32_t value, std::uint32_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
  };
  struct Value {
    std::uint16_t index;
    std::uint8_t subIndex;
    std::vector<std::uint8_t> bytes;
  };
  const Value values[] = {
      {0x5011, 0, std::vector<std::uint8_t>(periodBytes, periodBytes + 4)},
      {0x5019, 0, word(kRing, 2)},
      {0x501A, 0, word(static_cast<std::uint32_t>(m_nCount), 2)},
      {0x501B, 0, word(static_cast<std::uint32_t>(m_nStart), 2)},
      // What the channels recorded (index, sub-index in the low byte): the speed demand value and the measured
      // speed, both 32-bit.
      {0x5010, 1, word(0x30210002u, 4)},
      {0x5010, 2, word(0x30030000u, 4)},
  };
  for (const Value& value : values) {
    bool set = false;
    const std::uint32_t code = objects.UseEntry(value.index, value.subIndex, [&](sim::ISimulatedEntry& entry) {
      set = entry.SetValueFromData(value.bytes.data(), static_cast<std::uint32_t>(value.bytes.size()));
    });
    // Two failures are told apart: the code reports an entry that could not be used, and `set` one
    // that was reached but refused the bytes.
    if (code != 0 || !set) {
      char name[16];
      std::snprintf(name, sizeof name, "%04X/%u", value.index, value.subIndex);
      error = std::string("the recorder object ") + name + " cannot take the recording";
      return false;
    }
  }
  return true;
}

bool TuningBehaviour::Interpret(sim::FrameWorkArea& area, sim::CTransferState& state) {
  // A frame claiming more words than the work area holds is refused before its fields are read.
  if (area[kLength] > sim::kMaxWorkAreaWords) {
    sim::CCommandInterpreter::RefuseMalformed(area, state);
    return true;
  }
  const std::uint8_t op = area[kOpCode];
  const auto index = static_cast<std::uint16_t>(area[kIndex] | (area[kIndex + 1] << 8));
  const std::uint8_t subIndex = area[kSubIndex];
  const ProtocolObject* object = FindProtocol(index, subIndex);
  // Op codes other than plain read and write go to the simulated objects even when the bytes read
  // as a protocol object.
  if (object == nullptr || (op != sim::kOpReadObject && op != sim::kOpWriteObject)) {
    sim::CCommandInterpreter::Interpret(area, state);
    return true;
  }
  std::uint32_t error = 0;
  if (op == sim::kOpReadObject) {
    std::uint8_t value[4] = {};
    std::uint32_t read = 0;
    const bool ok = m_pController->ReadObject(index, subIndex, value, object->size, read, &error);
    // When the controller fails without giving a code, a general one is put in, since an error of
    // 0 would read as success.
    Answer(area, 4, ok ? 0 : (error != 0 ? error : tuning_controller::kUnknownObject));
    if (ok) std::memcpy(&area[kValue], value, 4);
    return true;
  }
  std::uint8_t value[4];
  // Copied before Answer clears the area. The controller is given only object->size of these
  // bytes, so for 0x4020 sub 1 it is just the first.
  std::memcpy(value, &area[kValue], 4);
  std::uint32_t written = 0;
  const bool ok = m_pController->WriteObject(index, subIndex, value, object->size, written, &error);
  Answer(area, 2, ok ? 0 : (error != 0 ? error : tuning_controller::kRefused));
  return true;
}

}  // namespace korvel::testing
