/*
 * Tables of inputs pin how arguments become a pipe path and a simulation file, and which pipe
 * paths pass the name check.
 */
#include <gtest/gtest.h>

#include "simulator/core/CommandLine.h"

namespace korvel::simulator {
namespace {

TEST(CommandLine, SwitchesInAnyFormTheLaterWinning) {
  struct Case {
    std::vector<std::string> arguments;
    std::string pipe, file;
  };
  // Prefix and letter case may differ between repeats: "/cf:two" still replaces "-cf:one". An
  // argument lacking its prefix or colon, or with an unknown switch, leaves both fields empty.
  const Case cases[] = {
      {{"-pn:\\\\.\\pipe\\IPC1", "-cf:/tmp/a b.xml"}, "\\\\.\\pipe\\IPC1", "/tmp/a b.xml"},
      {{"/PN:\\\\.\\pipe\\x", "/Cf:f"}, "\\\\.\\pipe\\x", "f"},
      {{"-pn:first", "-pn:second", "-cf:one", "/cf:two"}, "second", "two"},
      {{"pn:x", "-xx:y", "-p", "-cf"}, "", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    const SimulatorArguments parsed = ParseSimulatorArguments(c.arguments);
    EXPECT_EQ(parsed.pipePath, c.pipe);
    EXPECT_EQ(parsed.simulationFile, c.file);
  }
}

TEST(CommandLine, OnlyPlainPipeNamesAreServed) {
  for (const char* good : {"\\\\.\\pipe\\IPC1", "\\\\.\\PIPE\\a-b_c.d", "\\\\.\\Pipe\\x"}) {
    EXPECT_TRUE(IsPlainPipePath(good)) << good;
  }
  // A single dot inside a name passes above ("a-b_c.d"), but "a..b" fails, as do names of dots
  // alone, further separators, spaces and non-ASCII bytes.
  for (const char* bad : {"", "\\\\.\\pipe\\", "\\\\.\\pipe\\..", "\\\\.\\pipe\\.", "\\\\.\\pipe\\a..b",
                          "\\\\.\\pipe\\a/b", "\\\\.\\pipe\\a\\b", "\\\\.\\pipe\\../../etc/x", "/tmp/sock",
                          "\\\\host\\pipe\\x", "\\\\.\\pipe\\a b", "\\\\.\\pipe\\\xC3\xA4", "IPC1"}) {
    EXPECT_FALSE(IsPlainPipePath(bad)) << bad;
  }
}

}  // namespace
}  // namespace korvel::simulator
