#pragma once
// The download wrapper's raw serial side over a terminal device opened by its path (8N1, raw): the
// boot loader client speaks through it to the peer program over a pseudo-terminal. A read waits for its
// bytes on the given clock up to the time-out, as the wrapper's read over the communication stack does.
#include <string>

#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"
#include "platform/system/clock.h"

namespace korvel::testing::stm32 {

class TtyWrapper : public CDownloadCommunicationWrapperBase {
 public:
  TtyWrapper(const std::string& path, DWORD timeoutMs, korvel::system::Clock& clock = korvel::system::Clock::Real());
  ~TtyWrapper() override;

  bool Ok() const { return m_nFd >= 0; }
  int GetInterfaceName(std::u16string& name) override;
  int GetPortMode(WORD* mode) override;
  int SetPortMode(WORD mode) override;
  int ReadByte(char* byte, int* errorCode) override;
  int ReadData(void* buffer, DWORD count, int* errorCode) override;
  int WriteByte(char byte, int* errorCode) override;
  int WriteData(const void* data, DWORD count, int* errorCode) override;

 private:
  int m_nFd = -1;
  DWORD m_dwTimeout;
  korvel::system::Clock& m_Clock;
  WORD m_wMode = 0;
};

}  // namespace korvel::testing::stm32
