/*
 * Runs the peer program with a modelled drive behind the pipe. ServePlantBehaviour opens the
 * simulation file, loads the plant, installs a PlantInterpreter in the simulator and waits for a
 * signal. For each request the interpreter first rereads a changed side file, then logs a write,
 * then answers from the plant or passes the frame to the simulated objects. Loading has to be
 * finished before the simulator starts, since Load works without the mutex that guards the
 * requests.
 */
#include "PlantBehaviour.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "comm/framework/core/ErrorCodes.h"
#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/SimulationFile.h"
#include "simulator/core/Simulator.h"
#include "testing/drive_plant/DrivePlant.h"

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

// The objects the plant answers for.
constexpr std::pair<std::uint16_t, std::uint8_t> kPlantObjects[] = {
    {0x2000, 0},    {0x2001, 0}, {0x4020, 1}, {0x3005, 1}, {0x3005, 2}, {0x3006, 0}, {0x3400, 1},
    {0x3400, 2},    {0x3401, 1}, {0x3401, 2}, {0x3401, 3}, {0x3402, 1}, {0x3402, 3}, {0x4141, 3},
    {0x4001, 0x0B}, {0x4010, 5}, {0x3003, 0}, {0x3010, 1}, {0x3010, 2}, {0x5002, 1}};

// Index and sub-index must both match: 0x3402 sub 1 is the plant's and 0x3402 sub 2 is not.
bool IsPlantObject(std::uint16_t index, std::uint8_t subIndex) {
  return std::find(std::begin(kPlantObjects), std::end(kPlantObjects), std::pair{index, subIndex}) !=
         std::end(kPlantObjects);
}

// Clears the data bytes before writing the error code, low byte first. Request fields have to be
// read before this call and a returned value stored after it.
void Answer(sim::FrameWorkArea& area, std::uint8_t words, std::uint32_t error) {
  std::fill(area.begin() + kData, area.end(), 0);
  area[kOpCode] = sim::kOpAnswer;
  area[kLength] = words;
  for (int i = 0; i < 4; ++i) area[kData + i] = static_cast<std::uint8_t>(error >> (8 * i));
}

// Takes one signed C literal, such as "-5" or "0x2000". A word with trailing characters or a value
// outside 64 bits fails.
bool Number(std::istringstream& in, std::int64_t& value) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(word.c_str(), &end, 0);
  return errno == 0 && end != nullptr && *end == '\0';
}

// Holds the plant and decides for each request who answers it. The paths of the side file and the
// log are fixed at construction.
class PlantInterpreter : public sim::IRequestInterpreter {
 public:
  PlantInterpreter(std::string sideFile, std::string writesFile)
      : m_SideFile(std::move(sideFile)), m_WritesFile(std::move(writesFile)) {}

  // The objects from the simulation file, then the side file's values; false with `error` for a bad line.
  bool Load(sim::ISimulatedObjects& objects, std::string& error) {
    for (const auto& object : kPlantObjects) {
      const std::uint16_t index = object.first;
      const std::uint8_t subIndex = object.second;
      objects.UseEntry(index, subIndex, [&](sim::ISimulatedEntry& entry) {
        std::uint8_t bytes[8] = {};
        // Eight bytes are all a 64-bit value can hold, so a larger entry is cut to its first
        // eight.
        const std::uint32_t size = std::min<std::uint32_t>(entry.GetSize(), 8);
        entry.GetRawValue(bytes, size);
        std::int64_t value = 0;
        // The bytes are put together low byte first without sign extension: FF FF of a two-byte
        // object becomes 65535, not -1. The size goes to the plant along with the value.
        for (std::uint32_t i = 0; i < size; ++i) value |= static_cast<std::int64_t>(bytes[i]) << (8 * i);
        m_Plant.Define(index, subIndex, size, value);
      });
    }
    // Runs after the definitions, so a "set" line overrides the value that came from the
    // simulation file.
    return ReadSideFile(&objects, error);
  }

  bool Interpret(sim::FrameWorkArea& area, sim::CTransferState& state) override {
    // One request at a time: the reload, the log line and the plant's reaction belong together and
    // share m_Plant and m_nStamp.
    std::lock_guard<std::mutex> guard(m_Mutex);
    // Comes before the request is looked at, so changed wiring already counts for this request.
    ReloadWhenChanged();
    const std::uint8_t op = area[kOpCode];
    const auto index = static_cast<std::uint16_t>(area[kIndex] | (area[kIndex + 1] << 8));
    const std::uint8_t subIndex = area[kSubIndex];
    // Logged before it is decided who answers, so writes to simulated objects and writes that are
    // then refused appear in the log too.
    if (area[kLength] <= sim::kMaxWorkAreaWords && op == sim::kOpWriteObject) Log(index, subIndex, area);
    const bool plant = area[kLength] <= sim::kMaxWorkAreaWords &&
                       (op == sim::kOpReadObject || op == sim::kOpWriteObject) && IsPlantObject(index, subIndex);
    // A frame with too large a length also goes this way, so its value bytes are never used here.
    if (!plant) {
      sim::CCommandInterpreter::Interpret(area, state);
      return true;
    }
    std::uint32_t error = 0, done = 0;
    std::uint8_t value[4] = {};
    if (op == sim::kOpReadObject) {
      const bool ok = m_Plant.Read(index, subIndex, value, 4, done, &error);
      Answer(area, 4, ok ? 0 : error);
      if (ok) std::memcpy(&area[kValue], value, 4);
    } else {
      // The value is taken out before Answer clears it. The plant gets all four bytes whatever the
      // object's size.
      std::memcpy(value, &area[kValue], 4);
      const bool ok = m_Plant.WriteObject(index, subIndex, value, 4, done, &error);
      Answer(area, 2, ok ? 0 : error);
    }
    return true;
  }

 private:
  // The value is read as four bytes, low byte first, and written without leading zeros: a write of
  // 1 to 0x3003 sub 0 gives "3003/00=1". Closing the file after each line lets a reader see it at
  // once.
  void Log(std::uint16_t index, std::uint8_t subIndex, const sim::FrameWorkArea& area) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(area[kValue + i]) << (8 * i);
    if (std::FILE* file = std::fopen(m_WritesFile.c_str(), "a")) {
      std::fprintf(file, "%04X/%02X=%X\n", index, subIndex, value);
      std::fclose(file);
    }
  }

  // Compares the modification time in nanoseconds with the one last seen. If the file is gone or
  // unchanged, the wiring stays as it is.
  void ReloadWhenChanged() {
    struct stat info {};
    if (::stat(m_SideFile.c_str(), &info) != 0 ||
        info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000LL == m_nStamp) {
      return;
    }
    std::string ignored;
    // Without simulated objects the "set" lines are parsed but not applied, so a reload does not
    // undo what the running drive has changed.
    ReadSideFile(nullptr, ignored);
  }

  // The side file's lines; its values are taken only at the start (with the simulated `objects`).
  bool ReadSideFile(sim::ISimulatedObjects* objects, std::string& error) {
    struct stat info {};
    // The time is taken before the content, so a change made while the file is being read shows up
    // as a new time at the next request.
    if (::stat(m_SideFile.c_str(), &info) == 0) m_nStamp = info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000LL;
    std::ifstream file(m_SideFile);
    std::string line;
    std::getline(file, line);
    // The first line only names the behaviour, which ChoosesPlant checks, so counting starts at 2.
    for (int number = 2; std::getline(file, line); ++number) {
      std::istringstream in(line);
      std::string key;
      if (!(in >> key)) continue;
      std::int64_t n[3] = {};
      // Both keys take three numbers, so they are read before the key is looked at.
      bool ok = Number(in, n[0]) && Number(in, n[1]) && Number(in, n[2]);
      if (ok && key == "set") {
        if (objects != nullptr) {
          ok = SetValue(*objects, static_cast<std::uint16_t>(n[0]), static_cast<std::uint8_t>(n[1]), n[2]);
        }
      } else if (ok && key == "hall-wiring") {
        // Checks all three inputs before the plant is touched, so a line with one bad input
        // changes nothing.
        for (const std::int64_t input : n) ok = ok && input >= 0 && input <= 2;
        if (ok) m_Plant.SetHallWiring({static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])});
      } else {
        ok = false;
      }
      if (!ok) {
        error = m_SideFile + ":" + std::to_string(number) + ": malformed line";
        return false;
      }
    }
    return true;
  }

  // A plant object's value, or the simulated object's; false for an object neither holds.
  bool SetValue(sim::ISimulatedObjects& objects, std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
    if (IsPlantObject(index, subIndex)) {
      m_Plant.Set(index, subIndex, value);
      return true;
    }
    // Stays false when the callback does not run or the entry refuses the value, and the line then
    // counts as malformed.
    bool set = false;
    objects.UseEntry(index, subIndex, [&](sim::ISimulatedEntry& entry) {
      std::uint8_t bytes[8] = {};
      const std::uint32_t size = std::min<std::uint32_t>(entry.GetSize(), 8);
      for (std::uint32_t i = 0; i < size; ++i) {
        // Lays the value out low byte first: -1 becomes FF FF for a two-byte entry.
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
      }
      set = entry.SetValueFromData(bytes, size);
    });
    return set;
  }

  std::mutex m_Mutex;
  std::string m_SideFile;
  std::string m_WritesFile;
  long long m_nStamp = 0;
  drive_plant::DrivePlant m_Plant;
};

}  // namespace

// The line must be exactly "plant"; a trailing blank or carriage return makes it no match.
bool ChoosesPlant(const std::string& sideFile) {
  std::ifstream file(sideFile);
  std::string line;
  return std::getline(file, line) && line == "plant";
}

// Returns 0 after an orderly shutdown, 3 when a file cannot be used and 10 when the pipe does not
// start.
int ServePlantBehaviour(const sim::SimulatorArguments& arguments, const sigset_t& signals) {
  sim::CSimulator simulator;
  sim::CSimulationFile file(arguments.simulationFile);
  sim::SimulatedIdentity identity;
  std::string problem;
  if (!sim::OpenSimulationFile(simulator.Device(), file, u"en", identity, &problem)) {
    std::fprintf(stderr, "simulator_core_program: %s\n", problem.c_str());
    return 3;
  }
  PlantInterpreter plant(arguments.simulationFile + ".behaviour", arguments.simulationFile + ".writes");
  if (!plant.Load(simulator.Device(), problem)) {
    std::fprintf(stderr, "simulator_core_program: %s\n", problem.c_str());
    return 3;
  }
  // The simulator gets a pointer to a local object, so it has to be shut down before this function
  // returns.
  simulator.SetInterpreter(&plant);
  if (simulator.Start(arguments.pipePath) != korvel::system::Status::Ok) return 10;
  int received = 0;
  // The caller must have blocked these signals before any thread starts, or one could be delivered
  // the ordinary way instead of ending this wait.
  sigwait(&signals, &received);
  simulator.Shutdown();
  return 0;
}

}  // namespace korvel::testing
