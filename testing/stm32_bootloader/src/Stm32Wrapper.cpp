/*
 * Serves as an in-memory serial port: written bytes go straight to m_Peer and reads take the
 * answer it has ready, so no call here waits. Written bytes and accepted modes are also kept in
 * m_Written and m_PortModes. Calls return 1 for success and 0 for failure.
 */
#include "testing/stm32_bootloader/Stm32Wrapper.h"

namespace korvel::testing::stm32 {

int Stm32Wrapper::GetInterfaceName(std::u16string& name) {
  name = m_sInterface;
  return 1;
}

int Stm32Wrapper::GetPortMode(WORD* mode) {
  if (m_bPortModeFails || mode == nullptr) return 0;
  *mode = m_wMode;
  return 1;
}

int Stm32Wrapper::SetPortMode(WORD mode) {
  if (m_bPortModeFails) return 0;
  m_wMode = mode;
  m_PortModes.push_back(mode);
  return 1;
}

int Stm32Wrapper::ReadByte(char* byte, int* errorCode) { return ReadData(byte, 1, errorCode); }

int Stm32Wrapper::ReadData(void* buffer, DWORD count, int* errorCode) {
  if (buffer == nullptr || m_sInterface != u"RS232") return 0;
  const std::size_t got = m_Peer.Take(static_cast<std::uint8_t*>(buffer), count);
  // A short answer counts as a failure: 3 bytes for a count of 5 give error code 1 and result 0,
  // with those 3 already in the buffer.
  if (errorCode != nullptr) *errorCode = got == count ? 0 : 1;
  return got == count ? 1 : 0;
}

int Stm32Wrapper::WriteByte(char byte, int* errorCode) { return WriteData(&byte, 1, errorCode); }

int Stm32Wrapper::WriteData(const void* data, DWORD count, int* errorCode) {
  if (data == nullptr || m_sInterface != u"RS232") return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  m_Written.insert(m_Written.end(), bytes, bytes + count);
  m_Peer.Receive(bytes, count);
  if (errorCode != nullptr) *errorCode = 0;
  return 1;
}

}  // namespace korvel::testing::stm32
