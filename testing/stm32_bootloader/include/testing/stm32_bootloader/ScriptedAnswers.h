#pragma once
// A serial line whose far end answers with bytes given in advance, served once the client has written
// its first byte (so that a drain before the synchronisation finds the line quiet): for answers no sound
// boot loader gives. A read of more bytes than are left fails.
#include <cstdint>
#include <deque>
#include <string>

#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"

namespace korvel::testing::stm32 {

class ScriptedAnswers : public CDownloadCommunicationWrapperBase {
 public:
  ScriptedAnswers(const std::uint8_t* data, std::size_t size) : m_Answers(data, data + size) {}

  int GetInterfaceName(std::u16string& name) override {
    name = u"RS232";
    return 1;
  }
  int GetPortMode(WORD* mode) override {
    if (mode == nullptr) return 0;
    *mode = 0;
    return 1;
  }
  int SetPortMode(WORD) override { return 1; }
  int ReadByte(char* byte, int* errorCode) override { return ReadData(byte, 1, errorCode); }
  int ReadData(void* buffer, DWORD count, int*) override {
    if (buffer == nullptr || !m_bSpoken || m_Answers.size() < count) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (DWORD i = 0; i < count; ++i) {
      out[i] = m_Answers.front();
      m_Answers.pop_front();
    }
    return 1;
  }
  int WriteData(const void* data, DWORD, int*) override {
    if (data == nullptr) return 0;
    m_bSpoken = true;
    return 1;
  }

 private:
  std::deque<std::uint8_t> m_Answers;
  bool m_bSpoken = false;
};

}  // namespace korvel::testing::stm32
