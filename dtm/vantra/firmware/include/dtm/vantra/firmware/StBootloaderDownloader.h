#pragma once
// The firmware download through the serial system-memory boot loader of the controller's STM32F1
// processor: the port switched to 8 data bits with even parity, the boot loader identified, the flash
// erased, the sections of four groups written and a small reset program started in RAM. Bytes go through
// the download wrapper's raw serial transfers, which exist only over an "RS232" interface.
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"
#include "dtm/vantra/firmware/DownloadSteps.h"
#include "dtm/vantra/firmware/FlashFile.h"
#include "platform/system/clock.h"

// One STM32F1 device as its boot loader sees it; only the RAM start is used (where the reset program
// goes).
struct StDeviceEntry {
  WORD productId;
  const char* name;
  DWORD ramStart;
  DWORD ramEnd;
  DWORD flashStart;
  DWORD flashEnd;
  DWORD pagesPerSector;
  DWORD pageSize;
  DWORD optionBytesStart;
  DWORD optionBytesEnd;
  DWORD systemMemoryStart;
  DWORD systemMemoryEnd;
};
// The table ends with an entry of product id 0.
extern const StDeviceEntry kStDevices[7];
const StDeviceEntry* FindStDevice(WORD productId);

// The reset program: a Cortex-M3 vector table and a few position-independent instructions that request a
// system reset. Its stack pointer and vectors are filled in for the RAM start it is written to.
constexpr std::size_t kStResetProgramSize = 428;
std::array<BYTE, kStResetProgramSize> StResetProgramFor(DWORD ramStart);

class CStBootloaderDownloader {
 public:
  static constexpr BYTE kAck = 0x79;
  static constexpr BYTE kNack = 0x1F;

  // The boot loader's answers of one connection.
  struct Info {
    BYTE getVersion = 0;
    BYTE version = 0;
    BYTE option1 = 0;
    BYTE option2 = 0;
    WORD productId = 0;
    // Get, Get Version, Get ID, Read Memory, Go, Write Memory, Erase, Write Protect, Write Unprotect,
    // Readout Protect, Readout Unprotect, as the boot loader reported them.
    std::array<BYTE, 11> commands = {};
    const StDeviceEntry* device = nullptr;
  };
  enum Command {
    kGet,
    kGetVersion,
    kGetId,
    kReadMemory,
    kGo,
    kWriteMemory,
    kErase,
    kWriteProtect,
    kWriteUnprotect,
    kReadoutProtect,
    kReadoutUnprotect
  };

  explicit CStBootloaderDownloader(korvel::system::Clock& clock = korvel::system::Clock::Process()) : m_Clock(clock) {}
  ~CStBootloaderDownloader();
  CStBootloaderDownloader(const CStBootloaderDownloader&) = delete;
  CStBootloaderDownloader& operator=(const CStBootloaderDownloader&) = delete;

  void SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) { m_pWrapper = wrapper; }
  void SetReporter(CDownloadStepReporter* reporter) { m_pReporter = reporter; }

  bool OpenPort();
  bool RestorePort();
  bool Synchronize(const std::atomic<BOOL>* cancel);
  bool Connect(const std::atomic<BOOL>* cancel);
  bool DownloadGroup(const CFlashSectionList& list, const std::u16string& blockText, const std::atomic<BOOL>* cancel);
  bool Disconnect(const std::atomic<BOOL>* cancel);
  bool UnprotectDevice(const std::atomic<BOOL>* cancel);
  bool ProtectDevice(const std::atomic<BOOL>* cancel);

  // The single commands, for the operations above and their tests.
  bool Get();
  bool GetVersion();
  bool GetId();
  bool EraseAll();
  bool WriteMemory(DWORD address, const BYTE* data, DWORD length);
  bool Go(DWORD address);

  bool LoadImage(CFile& file, const BYTE* key);
  void ReleaseImage() { m_pImage.reset(); }
  bool SelectSections(char16_t group, CFlashSectionList& target) const;
  bool UpdateCrcSections();
  bool WriteSerialNumber(const BYTE serial[8]);
  bool WriteEncryptionKey(const BYTE* key);
  CFlashFile* GetImage() const { return m_pImage.get(); }

  const Info& GetInfo() const { return m_Info; }

 private:
  bool SendCommand(BYTE code);
  bool ReadByte(BYTE& byte);
  bool WriteBytes(const BYTE* data, DWORD count);
  bool ReadAck();
  bool SendAddress(DWORD address);
  bool IsSerial();

  korvel::system::Clock& m_Clock;
  CDownloadCommunicationWrapperBase* m_pWrapper = nullptr;
  CDownloadStepReporter* m_pReporter = nullptr;
  Info m_Info;
  WORD m_wSavedPortMode = 0;
  DWORD m_dwPortChanged = 0;
  std::unique_ptr<CFlashFile> m_pImage;
};
