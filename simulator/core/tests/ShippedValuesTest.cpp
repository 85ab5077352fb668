// What the simulator answers from the values its simulation file states: the shipped file's device name
// comes back as the text its description gives, and a file whose value does not fit its type is refused
// with the reason instead of being served (and later stored) as zeros.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/SimulatedDevice.h"
#include "simulator/core/SimulationFile.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"
#include "testing/support/TempFolder.h"

namespace korvel::simulator {
namespace {

using korvel::testing::SimBytes;

struct Opened {
  explicit Opened(const std::string& path) : file(path) {
    device.SetJobPause(std::chrono::milliseconds(0));
    loaded = OpenSimulationFile(device, file, u"en", identity);
  }
  CSimulationFile file;
  CSimulatedDevice device;
  SimulatedIdentity identity;
  bool loaded = false;
};

// The object's bytes as a client reads them: a segmented read from its start to its last segment.
SimBytes SegmentedRead(ISimulatedObjects& objects, std::uint16_t index, std::uint8_t subIndex) {
  korvel::testing::SimulatorByteFeed feed(objects);
  const auto request = [&](std::uint8_t opCode, const SimBytes& data) {
    const auto answers = korvel::testing::ParseAnswers(feed.Feed(korvel::testing::V2RequestFrame(opCode, data)));
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? korvel::testing::V2Answer{} : answers[0];
  };
  const auto start = request(kOpInitiateSegmentedRead,
                             {1, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), subIndex});
  EXPECT_EQ(start.Error(), 0u);
  SimBytes value;
  for (std::uint8_t toggle = 0;; toggle ^= 1) {
    const auto segment = request(kOpSegmentRead, {toggle, 0});
    if (segment.Error() != 0 || segment.data.size() < 6) {
      ADD_FAILURE() << "segment " << std::hex << segment.Error();
      break;
    }
    value.insert(value.end(), segment.data.begin() + 6, segment.data.begin() + 6 + segment.data[4]);
    if ((segment.data[5] & 0x02) != 0) break;
  }
  return value;
}

TEST(ShippedValues, TheSimulatorAnswersTheDeviceNameWithItsText) {
  Opened sim(SHIPPED_SIMULATION_FILE);
  ASSERT_TRUE(sim.loaded);
  const SimBytes name = SegmentedRead(sim.device, 0x5000, 0);
  ASSERT_GE(name.size(), 7u);
  EXPECT_EQ(std::string(name.begin(), name.begin() + 6), "Vantra");
  EXPECT_EQ(name[6], 0);
}

TEST(ShippedValues, AFileWhoseValueDoesNotFitIsRefusedWithTheReason) {
  korvel::testing::TempFolder folder;
  std::ifstream shipped(SHIPPED_SIMULATION_FILE, std::ios::binary);
  std::ostringstream text;
  text << shipped.rdbuf();
  std::string content = text.str();
  // The default of the first UNSIGNED16 parameter exchanged for a number that type cannot hold.
  const std::size_t type = content.find("<type>UNSIGNED16</type>");
  ASSERT_NE(type, std::string::npos);
  const std::size_t value = content.find("<defaultValue>", type);
  const std::size_t end = content.find("</defaultValue>", value);
  ASSERT_NE(end, std::string::npos);
  content.replace(value, end - value, "<defaultValue>-1");
  const std::string path = folder.Path() + "/Vantra.sim";
  std::ofstream(path, std::ios::binary) << content;

  CSimulationFile file(path);
  std::unique_ptr<CParameterDictionary> dictionary;
  SimulatedIdentity identity;
  std::u16string error;
  EXPECT_FALSE(file.Load(u"en", dictionary, identity, &error));
  EXPECT_NE(error.find(u"The default value \"-1\" of parameter "), std::u16string::npos)
      << std::string(error.begin(), error.end());
  Opened sim(path);
  EXPECT_FALSE(sim.loaded);
}

// Each digital input pin's function as a client writes it: every value the controller offers is kept and
// read back; a value it does not offer is refused with the range error and leaves the function as it was.
TEST(ShippedValues, TheDigitalInputFunctionsKeepWhatIsWrittenAndRefuseWhatIsNotOffered) {
  Opened sim(SHIPPED_SIMULATION_FILE);
  ASSERT_TRUE(sim.loaded);
  korvel::testing::SimulatorByteFeed feed(sim.device);
  const auto request = [&](const SimBytes& frame) {
    const auto answers = korvel::testing::ParseAnswers(feed.Feed(frame));
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? korvel::testing::V2Answer{} : answers[0];
  };
  const auto read = [&](std::uint16_t index) {
    const auto answer = request(korvel::testing::ReadObjectRequest(index, 0));
    EXPECT_EQ(answer.Error(), 0u);
    return answer.data.size() >= 8 ? answer.data[4] : -1;
  };
  for (const std::uint16_t pin : {0x3103, 0x3104, 0x3105, 0x3106, 0x310A, 0x310B}) {
    for (const std::uint32_t function : {1u, 4u, 5u, 9u, 2u, 0u}) {
      EXPECT_EQ(request(korvel::testing::WriteObjectRequest(pin, 0, function)).Error(), 0u)
          << std::hex << pin << " := " << function;
      EXPECT_EQ(read(pin), static_cast<int>(function)) << std::hex << pin << " := " << function;
    }
    ASSERT_EQ(request(korvel::testing::WriteObjectRequest(pin, 0, 3)).Error(), 0u);
    EXPECT_EQ(request(korvel::testing::WriteObjectRequest(pin, 0, 200)).Error(), 0x06090030u) << std::hex << pin;
    EXPECT_EQ(read(pin), 3) << std::hex << pin;
  }
}

}  // namespace
}  // namespace korvel::simulator
