// The serial boot loader client against arbitrary answers: the fuzzer's bytes are what the boot loader
// sends, served once the client has spoken. The client connects, writes a group of two sections and
// starts the reset program; the time runs on a manual clock that moves by itself.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "dtm/vantra/firmware/StBootloaderDownloader.h"

namespace {

class AnswerWrapper : public CDownloadCommunicationWrapperBase {
 public:
  AnswerWrapper(const std::uint8_t* data, std::size_t size) : m_Answers(data, data + size) {}
  int GetInterfaceName(std::u16string& name) override {
    name = u"RS232";
    return 1;
  }
  int GetPortMode(WORD* mode) override {
    *mode = 0;
    return 1;
  }
  int SetPortMode(WORD) override { return 1; }
  int ReadByte(char* byte, int* error) override { return ReadData(byte, 1, error); }
  int ReadData(void* buffer, DWORD count, int*) override {
    if (!m_bSpoken || m_Answers.size() < count) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (DWORD i = 0; i < count; ++i) {
      out[i] = m_Answers.front();
      m_Answers.pop_front();
    }
    return 1;
  }
  int WriteData(const void*, DWORD, int*) override {
    m_bSpoken = true;
    return 1;
  }

 private:
  std::deque<std::uint8_t> m_Answers;
  bool m_bSpoken = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AnswerWrapper wrapper(data, size);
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
