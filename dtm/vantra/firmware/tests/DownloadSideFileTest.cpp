// The side file that makes the test controller program play the download's controller model: what it
// accepts, what it refuses and with which reason, and what it writes back.
#include <gtest/gtest.h>

#include "testing/download_controller/DownloadController.h"
#include "testing/simulator_core_peer/DownloadBehaviour.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::DownloadBehaviour;
using korvel::testing::download::DownloadController;

constexpr const char* kGroups = "download\ngroup B 0x0 0x1000 0x40\ngroup P 0x1000 0x2000 0x112C\n";

TEST(DownloadSideFile, ARefusedFileNamesTheLineAndWhatItShouldHold) {
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // what the error ends with, after the file's path
  } cases[] = {
      {"empty", "", ": empty first line, no behaviour named (known: download, plant, tuning)"},
      {"blank first line", "\n" + std::string(kGroups),
       ": empty first line, no behaviour named (known: download, plant, tuning)"},
      {"another behaviour", "walking\n", ":1: unknown behaviour \"walking\" (known: download, plant, tuning)"},
      {"the name with a trailing blank", "download \n",
       ":1: unknown behaviour \"download \" (known: download, plant, tuning)"},
      {"an unknown line", std::string(kGroups) + "colour red\n", ":4: unknown line \"colour\""},
      {"a group letter of no group", "download\ngroup X 0 1 0\n",
       ":2: malformed line, expected group <B|P|S|U|W> <start> <end> <crc address>"},
      {"a group without its CRC address", "download\ngroup B 0 0x1000\n",
       ":2: malformed line, expected group <B|P|S|U|W> <start> <end> <crc address>"},
      {"a group ending before it starts", "download\ngroup B 0x1000 0x10 0\n",
       ":2: malformed line, expected group <B|P|S|U|W> <start> <end> <crc address>"},
      {"an address beyond 32 bits", "download\ngroup B 0 0x100000000 0\n",
       ":2: malformed line, expected group <B|P|S|U|W> <start> <end> <crc address>"},
      {"four words", std::string(kGroups) + "package 1 2 3 4\n", ":4: malformed line, expected package <five words>"},
      {"a word beyond 16 bits", std::string(kGroups) + "running 1 2 3 4 0x10000\n",
       ":4: malformed line, expected running <five words>"},
      {"a sixth word", std::string(kGroups) + "package 1 2 3 4 5 6\n",
       ":4: malformed line, expected package <five words>"},
      {"a number with letters after it", std::string(kGroups) + "reboot 300ms\n",
       ":4: malformed line, expected reboot <ms>"},
      {"a valid flag of 2", std::string(kGroups) + "valid P 2\n",
       ":4: malformed line, expected valid <B|P|S|U|W> <0|1>"},
      {"a kill at record 0", std::string(kGroups) + "kill-at-record 0\n",
       ":4: malformed line, expected kill-at-record <n from 1>"},
      {"an unknown fault", std::string(kGroups) + "fault 3 smoke\n",
       ":4: malformed line, expected fault <request from 1> <silence|error|wrong-counter|fewer-bytes|power-loss>"},
      {"a fault at request 0", std::string(kGroups) + "fault 0 silence\n",
       ":4: malformed line, expected fault <request from 1> <silence|error|wrong-counter|fewer-bytes|power-loss>"},
      {"no program group", "download\ngroup B 0 0x1000 0x40\n", ": no group line for B or P"},
  };
  korvel::testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("Vantra.sim.behaviour", c.text);
    std::string error;
    EXPECT_EQ(DownloadBehaviour::FromSideFile(path, error), nullptr);
    EXPECT_EQ(error, path + c.reason);
  }
  std::string error;
  EXPECT_EQ(DownloadBehaviour::FromSideFile(folder.File("missing.behaviour"), error), nullptr);
  EXPECT_EQ(error, folder.File("missing.behaviour") + ": cannot be read");
}

TEST(DownloadSideFile, TheStateIsReadAndWrittenBackWithoutTheOneOffLines) {
  korvel::testing::TempFolder folder;
  const std::string path = folder.Write("Vantra.sim.behaviour", std::string(kGroups) +
                                                                    "\npackage 0x103 3 1 0x100 9\nreboot 250\n"
                                                                    "running 0x102 3 1 0x100 8\nvalid P 0\n"
                                                                    "kill-at-record 4\nfault 1 error\n");
  std::string error;
  std::unique_ptr<DownloadBehaviour> behaviour = DownloadBehaviour::FromSideFile(path, error);
  ASSERT_NE(behaviour, nullptr) << error;
  DownloadController& model = behaviour->Model();
  EXPECT_EQ(model.Running().software, 0x102);
  EXPECT_EQ(model.Running().boot, 8);
  EXPECT_FALSE(model.GroupValid('P'));
  EXPECT_EQ(model.GetState(), DownloadController::State::kDownloadMode);
  // The fault line took effect: the first request is refused, the next one answered.
  WORD word = 0;
  EXPECT_EQ(model.ReadObject(0x5002, 1, &word, 2), 0);
  EXPECT_FALSE(model.LastRequestUnanswered());
  EXPECT_EQ(model.ReadObject(0x5002, 1, &word, 2), 1);
  EXPECT_EQ(word, 0x102);

  ASSERT_TRUE(behaviour->Persist());
  const std::string written = korvel::testing::ReadFile(path);
  EXPECT_EQ(written,
            "download\ngroup B 0x0 0x1000 0x40\ngroup P 0x1000 0x2000 0x112c\npackage 0x103 0x3 0x1 0x100 0x9\n"
            "reboot 250\nrunning 0x102 0x3 0x1 0x100 0x8\nvalid B 1\nvalid P 0\n");
  // Read again, it gives the same state and no fault.
  std::unique_ptr<DownloadBehaviour> again = DownloadBehaviour::FromSideFile(path, error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(again->Model().GetState(), DownloadController::State::kDownloadMode);
  EXPECT_EQ(again->Model().ReadObject(0x5002, 1, &word, 2), 1);
}

// The program refuses a side file it cannot use with the reason on its error output and exit code 3.
TEST(DownloadSideFile, TheProgramEndsWithTheReason) {
  korvel::testing::TempFolder folder;
  const std::string simulation = folder.Write("Vantra.sim", "");
  folder.Write("Vantra.sim.behaviour", "walking\n");
  const korvel::testing::ChildResult result =
      korvel::testing::RunChild({SIMULATOR_CORE_PROGRAM, "-pn:\\\\.\\pipe\\side-file-test", "-cf:" + simulation});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(
      result.errors.find(simulation + ".behaviour:1: unknown behaviour \"walking\" (known: download, plant, tuning)"),
      std::string::npos)
      << result.errors;
}

}  // namespace
