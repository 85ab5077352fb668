#pragma once
// Writes the flash sections of a code image into a Vantra controller through its download objects:
// the download command opens the controller's download mode, the section counter announces how many
// section records follow (the controller counts it down per accepted record), and each record goes to
// 0x5FFF/3 as a segmented write. Also answers the version questions asked before a download and
// prepares the trim-data sections.
//
// Every step reports a process text and a history text through the method that runs it and answers a
// boolean; the method decides what follows. The cancel indicator of the steps is the method thread's
// running flag (a step goes on only while it is absent or 1). Waits take the given clock.
#include <atomic>
#include <memory>
#include <string>

#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"
#include "dtm/vantra/firmware/DownloadSteps.h"
#include "dtm/vantra/firmware/FlashFile.h"
#include "platform/system/clock.h"

class CSectionDownloader {
 public:
  static constexpr DWORD kDownloadTimeout = 1000;
  static constexpr DWORD kSectionCountTimeout = 10000;
  static constexpr int kSectionAttempts = 5;
  static constexpr DWORD kRebootPoll = 500;
  static constexpr DWORD kRebootLimit = 5000;

  explicit CSectionDownloader(korvel::system::Clock& clock = korvel::system::Clock::Process()) : m_Clock(clock) {}
  CSectionDownloader(const CSectionDownloader&) = delete;
  CSectionDownloader& operator=(const CSectionDownloader&) = delete;

  void SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) { m_pWrapper = wrapper; }
  void SetReporter(CDownloadStepReporter* reporter) { m_pReporter = reporter; }

  bool LoadImage(CFile& file, const BYTE* key);
  void ReleaseImage() { m_pImage.reset(); }
  bool EncipherImage(const BYTE* key);
  bool UpdateCrcSections();
  bool SelectSections(char16_t group, CFlashSectionList& target) const;
  CFlashFile* GetImage() const { return m_pImage.get(); }

  bool IsBootBlockCurrent();
  bool IsFirmwareRunning();
  bool IsInDownloadMode();
  bool GetDeviceVersion(WORD& software, WORD& hardware, WORD& applicationNumber, WORD& applicationVersion);
  bool CheckHardwareVersion(const std::u16string& packagePath, bool showMessages);
  bool CheckFirmwareFile(const std::u16string& packagePath, bool showMessages);

  bool InitializeDownload(bool boot, bool staticBlock, bool program, bool utility, const std::atomic<BOOL>* cancel);
  bool InitializeSectionCount(const CFlashSectionList* boot, const CFlashSectionList* staticBlock,
                              const CFlashSectionList* program, const CFlashSectionList* utility, WORD& counter,
                              const std::atomic<BOOL>* cancel);
  bool DownloadSections(const CFlashSectionList& list, const std::u16string& blockText, WORD& counter,
                        const std::atomic<BOOL>* cancel);
  bool WaitForReboot(const std::atomic<BOOL>* cancel);
  bool SetDownloadTimeout();
  bool RestoreDownloadTimeout();

  bool WriteCalibrationData(const BYTE* data, DWORD length);
  bool WriteEncryptionKey(const BYTE* key);
  bool WriteSecurityKey();
  bool ComputeCalibrationCrc(BYTE* target, DWORD length);

  // One object written with progress: up to 4 bytes as one object write, more as a segmented write.
  bool WriteObjectWithProgress(WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                               const std::atomic<BOOL>* cancel);

 private:
  bool WriteSection(const CFlashSection& section, WORD& counter, const std::atomic<BOOL>* cancel);
  bool ReadWord(WORD index, BYTE subIndex, WORD& value);

  korvel::system::Clock& m_Clock;
  CDownloadCommunicationWrapperBase* m_pWrapper = nullptr;
  CDownloadStepReporter* m_pReporter = nullptr;
  DWORD m_dwSavedCountTimeout = 0;
  bool m_bCountTimeoutSaved = false;
  DWORD m_dwSavedDownloadTimeout = 0;
  bool m_bDownloadTimeoutSaved = false;
  std::unique_ptr<CFlashFile> m_pImage;
};

// The block text of a group letter ("Boot Block" for 'B'); empty for other groups.
std::u16string DownloadBlockText(char16_t group);
