// The serial boot loader client against arbitrary answers: the fuzzer's bytes are what the boot loader
// sends, served once the client has spoken. The client connects, writes a group of two sections and
// starts the reset program; the time runs on a manual clock that moves by itself.
#include <cstddef>
#include <cstdint>

#include "dtm/vantra/firmware/StBootloaderDownloader.h"
#include "testing/stm32_bootloader/ScriptedAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvel::testing::stm32::ScriptedAnswers wrapper(data, size);
  korvel::system::ManualClock clock(0, korvel::system::ManualClock::Stepping{});
  CStBootloaderDownloader client(clock);
  client.SetCommunicationWrapper(&wrapper);
  CFlashSectionList group(true);
  group.AddTail(new CFlashSection{u"P_A", u"", 0x08000000, 300, std::vector<BYTE>(300, 0x5A), 0});
  group.AddTail(new CFlashSection{u"P_B", u"", 0x08000200, 5, std::vector<BYTE>(5, 0xA5), 0});
  if (client.OpenPort() && client.Connect(nullptr)) {
    client.DownloadGroup(group, u"Program Block", nullptr);
    client.Disconnect(nullptr);
  }
  client.RestorePort();
  return 0;
}
