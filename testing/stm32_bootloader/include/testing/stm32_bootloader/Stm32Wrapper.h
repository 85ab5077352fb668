#pragma once
// The download wrapper's raw serial side over a boot loader peer in the same process: what the client
// writes goes into the peer at once, and a read takes what the peer has sent (a read of more bytes than
// are there fails, as the wrapper's read does when its time-out ends). Records every transfer for the
// tests that compare bytes.
#include <string>
#include <vector>

#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"
#include "testing/stm32_bootloader/Stm32Bootloader.h"

namespace korvel::testing::stm32 {

class Stm32Wrapper : public CDownloadCommunicationWrapperBase {
 public:
  explicit Stm32Wrapper(Stm32Bootloader& peer, std::u16string interfaceName = u"RS232")
      : m_Peer(peer), m_sInterface(std::move(interfaceName)) {}

  int GetInterfaceName(std::u16string& name) override;
  int GetPortMode(WORD* mode) override;
  int SetPortMode(WORD mode) override;
  int ReadByte(char* byte, int* errorCode) override;
  int ReadData(void* buffer, DWORD count, int* errorCode) override;
  int WriteByte(char byte, int* errorCode) override;
  int WriteData(const void* data, DWORD count, int* errorCode) override;

  // Every byte the client wrote, in order, and the port modes it set.
  const Bytes& Written() const { return m_Written; }
  void ClearWritten() { m_Written.clear(); }
  const std::vector<WORD>& PortModes() const { return m_PortModes; }
  WORD PortMode() const { return m_wMode; }
  // The port mode operations fail (as inside the device DTM).
  void FailPortMode() { m_bPortModeFails = true; }

 private:
  Stm32Bootloader& m_Peer;
  std::u16string m_sInterface;
  Bytes m_Written;
  std::vector<WORD> m_PortModes;
  WORD m_wMode = 0;
  bool m_bPortModeFails = false;
};

}  // namespace korvel::testing::stm32
