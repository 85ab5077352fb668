#include "dtm/vantra/firmware/StBootloaderDownloader.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadResources.h"

// The STM32F1 devices with the values their boot loader documents (the RAM start leaves out the 512 or
// 2048 bytes the boot loader itself uses).
const StDeviceEntry kStDevices[7] = {
    {0x0412, "Low-density", 0x20000200, 0x200027FF, 0x08000000, 0x08007FFF, 4, 0x400, 0x1FFFF800, 0x1FFFF80F,
     0x1FFFF000, 0x1FFFF7FF},
    {0x0410, "Medium-density", 0x20000200, 0x20004FFF, 0x08000000, 0x0801FFFF, 4, 0x400, 0x1FFFF800, 0x1FFFF80F,
     0x1FFFF000, 0x1FFFF7FF},
    {0x0414, "High-density", 0x20000200, 0x2000FFFF, 0x08000000, 0x0807FFFF, 2, 0x800, 0x1FFFF800, 0x1FFFF80F,
     0x1FFFF000, 0x1FFFF7FF},
    {0x0418, "Connectivity line", 0x20000200, 0x2000FFFF, 0x08000000, 0x0803FFFF, 2, 0x800, 0x1FFFF800, 0x1FFFF80F,
     0x1FFFB000, 0x1FFFF7FF},
    {0x0420, "Medium-density VL", 0x20000200, 0x20001FFF, 0x08000000, 0x0801FFFF, 4, 0x400, 0x1FFFF800, 0x1FFFF80F,
     0x1FFFF000, 0x1FFFF7FF},
    {0x0430, "XL-density", 0x20000800, 0x20017FFF, 0x08000000, 0x080FFFFF, 2, 0x800, 0x1FFFF800, 0x1FFFF80F, 0x1FFFE000,
     0x1FFFF7FF},
    {0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const StDeviceEntry* FindStDevice(WORD productId) {
  for (const StDeviceEntry& entry : kStDevices) {
    if (entry.productId == 0) break;
    if (entry.productId == productId) return &entry;
  }
  return nullptr;
}

namespace {

// The reset program, Thumb-2 code for the Cortex-M3, hand-encoded:
//
//   0x000  .word  stack top            ; ram start + 0x800
//   0x004  .word  reset + 1            ; ram start + 0x130, Thumb bit set
//   0x008  .word  park + 1             ; every other vector (74 of them, up to 0x12C)
//   0x130  reset: ldr  r0, [pc, #12]   ; 4803       r0 = AIRCR (literal at 0x140)
//   0x132         ldr  r1, [pc, #16]   ; 4904       r1 = VECTKEY | SYSRESETREQ (literal at 0x144)
//   0x134         dsb  sy              ; f3bf 8f4f  finish what is in flight
//   0x138         str  r1, [r0]        ; 6001       request the system reset
//   0x13a         dsb  sy              ; f3bf 8f4f
//   0x13e         b    .               ; e7fe       wait for the reset to take effect
//   0x140  .word  0xE000ED0C           ; the application interrupt and reset control register
//   0x144  .word  0x05FA0004           ; its write key with SYSRESETREQ
//   0x148  park:  b    .               ; e7fe       any exception waits for the reset
//   0x14a  zeros up to 428 bytes
//
// Only pc-relative loads and branches: the code runs wherever the vector table says it is.
constexpr std::size_t kVectorCount = 76;
constexpr DWORD kResetOffset = 0x130;
constexpr DWORD kParkOffset = 0x148;
constexpr DWORD kStackSize = 0x800;
constexpr BYTE kResetCode[] = {0x03, 0x48, 0x04, 0x49, 0xBF, 0xF3, 0x4F, 0x8F, 0x01, 0x60, 0xBF, 0xF3, 0x4F,
                               0x8F, 0xFE, 0xE7, 0x0C, 0xED, 0x00, 0xE0, 0x04, 0x00, 0xFA, 0x05, 0xFE, 0xE7};

void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

std::array<BYTE, kStResetProgramSize> StResetProgramFor(DWORD ramStart) {
  static_assert(kResetOffset == kVectorCount * 4);
  static_assert(kResetOffset + sizeof kResetCode <= kStResetProgramSize);
  std::array<BYTE, kStResetProgramSize> program = {};
  Put32(program.data(), ramStart + kStackSize);
  Put32(program.data() + 4, ramStart + kResetOffset + 1);
  for (std::size_t i = 2; i < kVectorCount; ++i) Put32(program.data() + 4 * i, ramStart + kParkOffset + 1);
  std::memcpy(program.data() + kResetOffset, kResetCode, sizeof kResetCode);
  return program;
}

CStBootloaderDownloader::~CStBootloaderDownloader() = default;

bool CStBootloaderDownloader::IsSerial() {
  std::u16string name;
  return m_pWrapper != nullptr && m_pWrapper->GetInterfaceName(name) != 0 && name.rfind(u"RS232", 0) == 0;
}

bool CStBootloaderDownloader::OpenPort() {
  if (m_dwPortChanged != 0) return true;
  if (m_pWrapper == nullptr) return false;
  WORD mode = 0;
  if (m_pWrapper->GetPortMode(&mode) == 0) return false;
  if (!IsSerial()) return false;
  if (m_pWrapper->SetPortMode(1) == 0) return false;
  m_wSavedPortMode = mode;
  m_dwPortChanged = 1;
  return true;
}

bool CStBootloaderDownloader::RestorePort() {
  if (m_dwPortChanged == 0) return true;
  m_dwPortChanged = 0;
  return m_pWrapper != nullptr && m_pWrapper->SetPortMode(m_wSavedPortMode) != 0;
}

bool CStBootloaderDownloader::ReadByte(BYTE& byte) {
  char c = 0;
  int error = 0;
  if (m_pWrapper == nullptr || m_pWrapper->ReadByte(&c, &error) == 0) return false;
  byte = static_cast<BYTE>(c);
  return true;
}

bool CStBootloaderDownloader::WriteBytes(const BYTE* data, DWORD count) {
  int error = 0;
  return m_pWrapper != nullptr && m_pWrapper->WriteData(data, count, &error) != 0;
}

bool CStBootloaderDownloader::ReadAck() {
  BYTE answer = 0;
  return ReadByte(answer) && answer == kAck;
}

bool CStBootloaderDownloader::SendCommand(BYTE code) {
  const BYTE frame[2] = {code, static_cast<BYTE>(~code)};
  return WriteBytes(frame, 2) && ReadAck();
}

bool CStBootloaderDownloader::SendAddress(DWORD address) {
  const BYTE frame[5] = {static_cast<BYTE>(address >> 24), static_cast<BYTE>(address >> 16),
                         static_cast<BYTE>(address >> 8), static_cast<BYTE>(address),
                         static_cast<BYTE>((address >> 24) ^ (address >> 16) ^ (address >> 8) ^ address)};
  return WriteBytes(frame, 5);
}

bool CStBootloaderDownloader::Synchronize(const std::atomic<BOOL>* cancel) {
  if (!IsSerial() || !DownloadGoesOn(cancel)) return false;
  const bool opened = m_dwPortChanged == 0;
  if (!OpenPort()) return false;
  m_Info = Info{};
  // What the controller's firmware may still send is drained first, a byte every 10 ms while bytes come,
  // for at most two seconds.
  const std::uint64_t deadline = m_Clock.DeadlineAfter(2000);
  BYTE pending = 0;
  while (m_Clock.Now() < deadline && ReadByte(pending)) m_Clock.Sleep(10);
  const BYTE sync = 0x7F;
  const bool ok = WriteBytes(&sync, 1) && ReadAck();
  if (opened) RestorePort();
  return ok;
}

bool CStBootloaderDownloader::Get() {
  BYTE count = 0;
  if (!SendCommand(0x00) || !ReadByte(count)) return false;
  // The count is the number of bytes that follow less one: the version and at least the 11 codes.
  if (count < 11) return false;
  if (!ReadByte(m_Info.getVersion)) return false;
  for (BYTE& code : m_Info.commands) {
    if (!ReadByte(code)) return false;
  }
  BYTE skipped = 0;
  for (int i = 0; i < count + 1 - 12; ++i) {
    if (!ReadByte(skipped)) return false;
  }
  return ReadAck();
}

bool CStBootloaderDownloader::GetVersion() {
  return SendCommand(m_Info.commands[kGetVersion]) && ReadByte(m_Info.version) && ReadByte(m_Info.option1) &&
         ReadByte(m_Info.option2) && ReadAck();
}

bool CStBootloaderDownloader::GetId() {
  BYTE count = 0;
  BYTE high = 0;
  BYTE low = 0;
  if (!SendCommand(m_Info.commands[kGetId]) || !ReadByte(count) || count != 1 || !ReadByte(high) || !ReadByte(low) ||
      !ReadAck()) {
    return false;
  }
  m_Info.productId = static_cast<WORD>(high << 8 | low);
  m_Info.device = FindStDevice(m_Info.productId);
  return true;
}

bool CStBootloaderDownloader::EraseAll() {
  const BYTE global[2] = {0xFF, 0x00};
  return SendCommand(m_Info.commands[kErase]) && WriteBytes(global, 2) && ReadAck();
}

bool CStBootloaderDownloader::WriteMemory(DWORD address, const BYTE* data, DWORD length) {
  bool ok = true;
  DWORD written = 0;
  while (ok && written < length) {
    const DWORD chunk = std::min<DWORD>(256, length - written);
    // The boot loader takes whole words: the chunk is padded with 0xFF to the next multiple of four.
    const DWORD padding = (4 - chunk % 4) % 4;
    ok = SendCommand(m_Info.commands[kWriteMemory]) && SendAddress(address + written) && ReadAck();
    if (ok) {
      BYTE frame[1 + 256 + 3 + 1];
      const BYTE n = static_cast<BYTE>(chunk + padding - 1);
      frame[0] = n;
      BYTE checksum = n;
      for (DWORD i = 0; i < chunk + padding; ++i) {
        const BYTE value = i < chunk ? data[written + i] : 0xFF;
        frame[1 + i] = value;
        checksum ^= value;
      }
      frame[1 + chunk + padding] = checksum;
      ok = WriteBytes(frame, chunk + padding + 2) && ReadAck();
    }
    if (ok) {
      written += chunk;
      if (m_pReporter != nullptr) m_pReporter->ReportProgress(written);
      std::this_thread::yield();
    }
  }
  if (m_pReporter != nullptr) m_pReporter->AddProgressDone(length);
  return ok;
}

bool CStBootloaderDownloader::Go(DWORD address) {
  if (!SendCommand(m_Info.commands[kGo]) || !SendAddress(address)) return false;
  // The processor may already run the new code and answer nothing.
  BYTE answer = 0;
  return !ReadByte(answer) || answer == kAck;
}

bool CStBootloaderDownloader::Connect(const std::atomic<BOOL>* cancel) {
  ReportProcessText(m_pReporter, IDS_BOOTLOADER_CONNECTING);
  const bool connected = DownloadGoesOn(cancel) && Synchronize(cancel) && Get() && GetVersion() && GetId();
  if (!connected) {
    ReportHistoryText(m_pReporter, IDS_BOOTLOADER_CONNECT_FAILED, false);
    return false;
  }
  if (!EraseAll()) {
    ReportHistoryText(m_pReporter, IDS_BOOTLOADER_READ_PROTECTION, false);
    return false;
  }
  ReportHistoryText(m_pReporter, IDS_BOOTLOADER_CONNECTED, true);
  return true;
}

bool CStBootloaderDownloader::DownloadGroup(const CFlashSectionList& list, const std::u16string& blockText,
                                            const std::atomic<BOOL>* cancel) {
  const std::u16string suffix = BlockTextSuffix(blockText);
  ReportProcessText(m_pReporter, IDS_BOOTLOADER_DOWNLOADING, suffix);
  bool ok = DownloadGoesOn(cancel);
  for (const CFlashSection* section : list.Sections()) {
    if (!ok) break;
    ok = WriteMemory(section->GetAddress(), section->m_Data.data(), section->GetDataSize());
  }
  ReportHistoryText(m_pReporter, ok ? IDS_BOOTLOADER_DOWNLOADED : IDS_BOOTLOADER_DOWNLOAD_FAILED, ok, suffix);
  return ok;
}

bool CStBootloaderDownloader::Disconnect(const std::atomic<BOOL>* cancel) {
  ReportProcessText(m_pReporter, IDS_BOOTLOADER_DISCONNECTING);
  // Without a device entry there is no RAM start: nothing is written (and never to address 0).
  bool ok = DownloadGoesOn(cancel) && m_Info.device != nullptr;
  if (ok) {
    const DWORD ramStart = m_Info.device->ramStart;
    const auto program = StResetProgramFor(ramStart);
    ok = WriteMemory(ramStart, program.data(), static_cast<DWORD>(program.size())) && Go(ramStart);
  }
  ReportHistoryText(m_pReporter, ok ? IDS_BOOTLOADER_DISCONNECTED : IDS_BOOTLOADER_DISCONNECT_FAILED, ok);
  return ok;
}

bool CStBootloaderDownloader::UnprotectDevice(const std::atomic<BOOL>* cancel) {
  bool ok = OpenPort() && Synchronize(cancel) && Get() && GetVersion() && GetId() &&
            SendCommand(m_Info.commands[kReadoutUnprotect]) && ReadAck();
  // The processor restarts after the readout unprotection: a new synchronisation, then the write
  // unprotection (which restarts it again).
  if (ok) {
    const Info kept = m_Info;
    ok = Synchronize(cancel);
    m_Info = kept;
    ok = ok && SendCommand(m_Info.commands[kWriteUnprotect]) && ReadAck();
  }
  RestorePort();
  return ok;
}

bool CStBootloaderDownloader::ProtectDevice(const std::atomic<BOOL>* cancel) {
  const bool ok = OpenPort() && Synchronize(cancel) && Get() && GetVersion() && GetId() &&
                  SendCommand(m_Info.commands[kReadoutProtect]) && ReadAck();
  RestorePort();
  return ok;
}

bool CStBootloaderDownloader::LoadImage(CFile& file, const BYTE* key) {
  m_pImage.reset();
  m_pImage = LoadFlashFile(file, key);
  return m_pImage != nullptr;
}

bool CStBootloaderDownloader::SelectSections(char16_t group, CFlashSectionList& target) const {
  return m_pImage != nullptr && m_pImage->SelectSections(group, false, target);
}

bool CStBootloaderDownloader::UpdateCrcSections() { return m_pImage != nullptr && m_pImage->UpdateCrcSections(); }

bool CStBootloaderDownloader::WriteSerialNumber(const BYTE serial[8]) {
  return m_pImage != nullptr && m_pImage->WriteSectionData(u"W_Serial_Nr", serial, 8);
}

bool CStBootloaderDownloader::WriteEncryptionKey(const BYTE* key) {
  return m_pImage != nullptr && key != nullptr && m_pImage->WriteSectionData(u"S_Encryption_Key", key, 16);
}
