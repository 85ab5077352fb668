// The objects the simulator ships with, asked of the real program on a copy of its shipped file: every
// object of the one object table answers with its width, access and value, and the objects the controls
// read, bind and write are in that table, in the reference description and in the simulator, with the
// widths and access the controls use.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SimulatorTestSupport.h"
#include "comm/framework/core/ErrorCodes.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "simulator/core/SimulationFile.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::simulator::test::Exchange;
using korvel::testing::SimBytes;
using korvel::testing::V2RequestFrame;

using korvel::comm::kDeviceAccessDenied;
using korvel::comm::kDeviceObjectMissing;
using korvel::comm::kDeviceObjectReadOnly;
using korvel::comm::kDeviceServiceParameter;

// The cells of each line of a table without quoting; the first line names the columns.
std::vector<std::map<std::string, std::string>> ReadTable(const std::string& path) {
  std::istringstream text(korvel::testing::ReadFile(path));
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> names;
  for (std::string line; std::getline(text, line);) {
    std::vector<std::string> cells(1);
    for (char c : line) {
      if (c == ',') {
        cells.emplace_back();
      } else {
        cells.back() += c;
      }
    }
    if (names.empty()) {
      names = cells;
      continue;
    }
    std::map<std::string, std::string>& row = rows.emplace_back();
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
  }
  return rows;
}

// One object (one sub-index) of the table, as the simulator should play it.
struct TableObject {
  std::uint16_t index = 0;
  std::uint8_t subIndex = 0;
  std::string id, type, access;
  std::uint32_t width = 0;
  std::string value;        // what a client reads: the simulator's actual value, else the default
  bool recordHead = false;  // a sub-index 0 whose index has further sub-indices
};

std::uint32_t WidthOf(const std::string& type, const std::string& size) {
  // The table's types, its enumerations and its bit-field structures (1, 2 or 4 bytes each).
  static const std::map<std::string, std::uint32_t> widths = {{"UNSIGNED8", 1},
                                                              {"INTEGER8", 1},
                                                              {"@T_OperationMode", 1},
                                                              {"UNSIGNED16", 2},
                                                              {"INTEGER16", 2},
                                                              {"UNSIGNED32", 4},
                                                              {"INTEGER32", 4},
                                                              {"UNSIGNED64", 8},
                                                              {"REAL32", 4},
                                                              {"@T_MotorType", 1},
                                                              {"@T_RotorPosition", 1},
                                                              {"@T_SpeedSensor", 1},
                                                              {"@T_ControlMode", 1},
                                                              {"@T_PinPolarity", 1},
                                                              {"@T_AiFunction", 1},
                                                              {"@T_AoFunction", 1},
                                                              {"@T_ErrorDetails", 2},
                                                              {"@T_SensorPolarity", 1},
                                                              {"@T_PinFunctions", 4},
                                                              {"@T_AnalogInputFunctions", 4},
                                                              {"@T_Comparator", 1},
                                                              {"@T_DigitalInOutStates", 1},
                                                              {"@T_DigitalInputFunctionStates", 2},
                                                              {"@T_InfoRegister", 4}};
  const auto found = widths.find(type);
  if (found != widths.end()) return found->second;
  return size.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(size));  // a string or domain without its size
}

std::vector<TableObject> ReadObjects() {
  std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>> values;
  for (auto& row : ReadTable(SIMULATOR_VALUES)) values[{row["index"], row["subindex"]}] = row;
  std::vector<TableObject> objects;
  std::map<std::uint16_t, int> subIndicesAbove0;
  for (auto& row : ReadTable(VANTRA_OBJECT_TABLE)) {
    auto& simulated = values[{row["index"], row["subindex"]}];
    const std::string size = simulated["size"].empty() ? row["size"] : simulated["size"];
    const std::string& sub = row["subindex"];
    const int first = std::stoi(sub.substr(0, sub.find('-')));
    const int last = sub.find('-') == std::string::npos ? first : std::stoi(sub.substr(sub.find('-') + 1));
    for (int s = first; s <= last; ++s) {
      TableObject object;
      object.index = static_cast<std::uint16_t>(std::stoul(row["index"], nullptr, 16));
      object.subIndex = static_cast<std::uint8_t>(s);
      object.id = row["uniqueID"];
      object.type = row["type"];
      object.access = row["access"];
      object.width = WidthOf(row["type"], size);
      object.value = simulated["actual"].empty() ? row["default"] : simulated["actual"];
      if (s != 0) ++subIndicesAbove0[object.index];
      objects.push_back(object);
    }
  }
  for (TableObject& object : objects) object.recordHead = object.subIndex == 0 && subIndicesAbove0[object.index] > 0;
  return objects;
}

std::uint32_t Le32(const SimBytes& data, std::size_t at) {
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

std::string Name(std::uint16_t index, std::uint8_t subIndex) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%04X/%u", index, static_cast<unsigned>(subIndex));
  return text;
}

SimBytes Object(std::uint16_t index, std::uint8_t subIndex) {
  return {1, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), subIndex};
}

// The simulator program on a copy of the shipped file, as the named-pipe driver starts it.
class ShippedSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string file = folder.Path() + "/Vantra.sim";
    std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, file);
    pid = korvel::testing::StartChild({VANTRASIMULATOR, "-pn:" + pipe, "-cf:" + file});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
  }
  void TearDown() override {
    client.Close();
    if (pid > 0 && ::kill(pid, SIGTERM) == 0) {
      EXPECT_EQ(korvel::testing::WaitChild(pid), 0);
    }
  }

  // The size the simulator announces for a segmented read of the object, or its refusal; the segments
  // are read to the last, which ends the transfer.
  std::uint32_t Size(std::uint16_t index, std::uint8_t subIndex, std::uint32_t& error) {
    const auto answer = Exchange(client, V2RequestFrame(0x61, Object(index, subIndex)));
    error = answer.Error();
    if (error != 0) return 0;
    const std::uint32_t size = Le32(answer.data, 4);
    std::uint32_t received = 0;
    for (std::uint8_t toggle = 0;; toggle ^= 1) {
      const auto segment = Exchange(client, V2RequestFrame(0x62, {toggle, 0}));
      if (segment.Error() != 0 || segment.data.size() < 6) {
        ADD_FAILURE() << "segment refused: " << segment.Error();
        return size;
      }
      received += segment.data[4];
      if ((segment.data[5] & 0x02) != 0) break;
    }
    EXPECT_EQ(received, size);
    return size;
  }
  korvel::testing::V2Answer Read(std::uint16_t index, std::uint8_t subIndex) {
    return Exchange(client, V2RequestFrame(0x60, Object(index, subIndex)));
  }
  korvel::testing::V2Answer Write(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
    return Exchange(client, korvel::testing::WriteObjectRequest(index, subIndex, value));
  }

  korvel::testing::TempFolder folder;
  std::string pipe = korvel::simulator::test::UniquePipePath("simobjects");
  pid_t pid = -1;
  korvel::system::PipeConnection client;
};

TEST_F(ShippedSimulator, EveryObjectOfTheTableAnswersWithItsWidthAccessAndValue) {
  const std::vector<TableObject> objects = ReadObjects();
  ASSERT_GT(objects.size(), 50u);
  // What the controller sets itself at start.
  const std::map<std::pair<std::uint16_t, std::uint8_t>, std::uint32_t> setAtStart = {{{0x2001, 0}, 0x1000},
                                                                                      {{0x2003, 1}, 2}};
  for (const TableObject& object : objects) {
    SCOPED_TRACE(object.id + " " + Name(object.index, object.subIndex));
    std::uint32_t error = 0;
    const std::uint32_t size = Size(object.index, object.subIndex, error);
    if (object.recordHead) {
      // The description reader makes it the record itself, which has no value of its own.
      EXPECT_EQ(error, kDeviceObjectMissing);
      continue;
    }
    const bool readable = object.access == "ro" || object.access == "rw";
    const bool writable = object.access == "rw" || object.access == "wo";
    EXPECT_EQ(error, readable ? 0u : kDeviceAccessDenied);
    if (readable) {
      EXPECT_EQ(size, object.width);
    }
    const bool wordSized = object.width == 1 || object.width == 2 || object.width == 4;
    const auto read = Read(object.index, object.subIndex);
    if (!wordSized) {
      EXPECT_EQ(read.Error(), readable ? kDeviceServiceParameter : kDeviceAccessDenied);
      continue;
    }
    EXPECT_EQ(read.Error(), readable ? 0u : kDeviceAccessDenied);
    const auto fixed = setAtStart.find({object.index, object.subIndex});
    std::uint64_t value = fixed != setAtStart.end() ? fixed->second : 0;
    if (fixed == setAtStart.end() && object.type == "REAL32") {
      // A single-precision number, as its bits.
      const float real = std::stof(object.value);
      std::uint32_t bits = 0;
      std::memcpy(&bits, &real, sizeof bits);
      value = bits;
    } else if (fixed == setAtStart.end()) {
      value = std::stoull(object.value, nullptr, 0);
    }
    const std::uint64_t mask = object.width == 4 ? 0xFFFFFFFFu : (std::uint64_t{1} << (8 * object.width)) - 1;
    if (readable) {
      EXPECT_EQ(Le32(read.data, 4) & mask, value & mask);
    }
    // The value written back as it is (never the store and restore object, which would start a job).
    if (object.index == 0x2005) continue;
    EXPECT_EQ(Write(object.index, object.subIndex, static_cast<std::uint32_t>(value)).Error(),
              writable ? 0u : kDeviceObjectReadOnly);
  }
}

// What the controls use, from their Parts: the controller monitor's configuration values and the
// objects its pages bind (read) and write, and the data recorder's control, status and end objects.
struct ControlObject {
  std::uint16_t index;
  std::uint8_t subIndex;
  std::uint32_t width;  // 0: not given by the controls (a value ReadObject carries: 1, 2 or 4 bytes)
  bool written;
};
constexpr ControlObject kControlObjects[] = {
    // The monitor's configuration values.
    {0x4130, 0, 4, false},
    {0x4132, 0, 1, false},
    {0x4121, 0, 4, false},
    {0x4122, 1, 2, false},
    {0x4123, 0, 4, false},
    {0x4124, 0, 2, false},
    {0x4120, 0, 4, false},
    {0x3012, 0, 1, false},
    {0x4020, 2, 1, false},
    {0x4000, 0, 1, false},
    {0x4010, 1, 1, false},
    {0x4010, 2, 1, false},
    {0x2002, 2, 4, false},
    {0x2001, 0, 2, false},
    {0x4020, 3, 1, false},
    {0x4020, 4, 1, false},
    // Values the pages bind.
    {0x3000, 0, 0, false},
    {0x3001, 0, 0, false},
    {0x3002, 0, 0, false},
    {0x3003, 0, 0, false},
    {0x3004, 0, 0, false},
    {0x3010, 1, 0, false},
    {0x3010, 2, 0, false},
    {0x3010, 3, 0, false},
    {0x3010, 4, 0, false},
    {0x3010, 5, 0, false},
    {0x3010, 6, 0, false},
    {0x3011, 1, 0, false},
    {0x3014, 0, 0, false},
    {0x3020, 2, 0, false},
    {0x3020, 3, 0, false},
    {0x3021, 2, 0, false},
    {0x3021, 3, 0, false},
    {0x3025, 2, 0, false},
    {0x3026, 2, 0, false},
    {0x3029, 1, 0, false},
    {0x3030, 1, 0, false},
    {0x3032, 2, 0, false},
    {0x3034, 1, 0, false},
    {0x3034, 2, 0, false},
    {0x4110, 1, 0, false},
    {0x4110, 2, 0, false},
    {0x4111, 0, 0, false},
    {0x4133, 3, 0, false},
    {0x4134, 3, 0, false},
    {0x4144, 3, 0, false},
    // What the pages write.
    {0x4140, 3, 0, true},
    {0x4141, 3, 0, true},
    {0x4200, 1, 0, true},
    {0x4201, 1, 0, true},
    {0x4202, 1, 0, true},
    // The data recorder: control written, status and end read, two bytes each.
    {0x5017, 0, 2, true},
    {0x5018, 0, 2, false},
    {0x5019, 0, 2, false},
};

TEST_F(ShippedSimulator, TheObjectsTheControlsUseAreInTheTableTheDescriptionAndTheSimulator) {
  std::map<std::pair<std::uint16_t, std::uint8_t>, TableObject> table;
  for (const TableObject& object : ReadObjects()) table[{object.index, object.subIndex}] = object;
  korvel::simulator::CSimulationFile description(VANTRA_DESCRIPTION);
  std::unique_ptr<CParameterDictionary> dictionary;
  korvel::simulator::SimulatedIdentity identity;
  ASSERT_TRUE(description.Load(u"en", dictionary, identity));

  for (const ControlObject& control : kControlObjects) {
    SCOPED_TRACE(Name(control.index, control.subIndex));
    const auto row = table.find({control.index, control.subIndex});
    ASSERT_NE(row, table.end());
    const std::uint32_t width = control.width != 0 ? control.width : row->second.width;
    EXPECT_TRUE(width == 1 || width == 2 || width == 4) << width;
    EXPECT_EQ(row->second.width, width);
    if (control.written) {
      EXPECT_EQ(row->second.access, "rw");
    } else {
      EXPECT_TRUE(row->second.access == "ro" || row->second.access == "rw") << row->second.access;
    }

    CParameterEntry* entry = dictionary->FindEntry(control.index, control.subIndex);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetSize(korvel::parameters::kUnitBytes), static_cast<int>(width));
    EXPECT_EQ(entry->GetAccess(),
              row->second.access == "rw" ? korvel::parameters::kAccessReadWrite : korvel::parameters::kAccessRead);

    std::uint32_t error = 0;
    EXPECT_EQ(Size(control.index, control.subIndex, error), width);
    EXPECT_EQ(error, 0u);
    const auto read = Read(control.index, control.subIndex);
    ASSERT_EQ(read.Error(), 0u);
    if (control.written) {
      EXPECT_EQ(Write(control.index, control.subIndex, Le32(read.data, 4)).Error(), 0u);
    }
  }
}

}  // namespace
