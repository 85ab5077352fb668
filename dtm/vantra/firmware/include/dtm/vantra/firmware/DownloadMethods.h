#pragma once
// The four ways of bringing a firmware package onto a Vantra controller, each run on its own worker
// thread: the standard download (the firmware runs), the recovery download (the controller waits in its
// download mode), the trim-data download (production data merged into the static block) and the download
// through the processor's serial boot loader. The host asks them in turn whether they apply and starts
// the chosen one; a run reports through the host's callback and stores its result in the method list.
//
// Every run opens the package, reads and checks the whole code image before it sends anything to the
// controller, and sends DownloadEnd as its last notification on every path. A stop of the thread (the
// running flag cleared) is honoured before and after the critical sequence, never inside it: a boot block
// cut short is a controller without a way back. After the controller has rebooted, the standard and
// recovery runs read its version words back and fail when they are not the package's.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "common/ZubThread.h"
#include "dtm/vantra/firmware/DownloadCallback.h"
#include "dtm/vantra/firmware/DownloadCommunicationWrapper.h"
#include "dtm/vantra/firmware/DownloadSteps.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/archive/archive.h"
#include "platform/system/clock.h"

class CDownloadHost;
class CDownloadMethodList;
class CSectionDownloader;
class CStBootloaderDownloader;

enum DownloadMethodId : int {
  kStandardDownloadMethod = 1,
  kRecoveryDownloadMethod = 2,
  kStBootloaderDownloadMethod = 3,
  kTrimDataDownloadMethod = 4,
};

class CDownloadMethodBase : public CThreadBase, public CDownloadStepReporter {
 public:
  static constexpr std::size_t kMaxTexts = 0xFFFF;

  ~CDownloadMethodBase() override;

  virtual void SetOwner(CDownloadHost* host) { m_pHost = host; }
  virtual void SetStateHolder(CDownloadMethodList* list) { m_pList = list; }
  virtual void SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper);
  virtual bool IsApplicable() { return false; }
  virtual bool UnprotectDevice() { return false; }
  virtual bool ProtectDevice() { return false; }
  virtual bool SetSerialNumber(std::uint64_t /*serial*/) { return false; }
  virtual bool GetSerialNumber(std::uint64_t& /*serial*/) { return false; }
  virtual bool SetTrimData(const BYTE* /*data*/, DWORD /*length*/) { return false; }
  virtual bool CheckFirmwareFile(const std::u16string& packagePath, bool showMessages);
  virtual bool CheckHardwareVersion(const std::u16string& packagePath, bool showMessages);
  virtual bool CheckSoftwareVersion(const std::u16string& /*packagePath*/, bool /*showMessages*/) { return true; }
  virtual bool GetDeviceVersion(WORD& software, WORD& hardware, WORD& applicationNumber, WORD& applicationVersion);

  int GetId() const { return m_nId; }
  int GetNameId() const { return m_nNameId; }
  void SetPackagePath(const std::u16string& path) { m_sPackagePath = path; }
  void SetCallback(CDownloadCallback* callback) { m_pCallback = callback; }
  // Marks the list running and starts the worker; false when it already runs or does not start.
  bool Start();

  bool GetName(std::u16string& text) const;
  bool GetProcessText(DWORD processId, std::u16string& text) const;
  // `result` 1 for a success text, 0 for a failure text.
  bool GetHistoryText(DWORD historyId, std::u16string& text, int* result) const;
  bool GetHistory(std::vector<DWORD>& ids) const;
  void ClearProcessTexts();
  void ClearHistory();

  // CDownloadStepReporter.
  bool AddProcessText(const std::u16string& text) override;
  bool AddHistoryText(const std::u16string& text, bool success) override;
  bool ReportProgress(DWORD current) override;
  void AddProgressDone(DWORD bytes) override;
  void ResetProgress();
  void AddProgressTotal(DWORD bytes);

  // Whether the worker thread lives.
  bool IsThreadRunning() { return IsRunning() != 0; }

 protected:
  CDownloadMethodBase(int id, int nameId, korvel::system::Clock& clock);

  DWORD Run() override;
  // The method's own steps after the common start; the image is loaded into its downloader.
  virtual bool RunSteps() = 0;
  virtual bool HasDownloader() const = 0;
  // The code image files this method takes, in the order tried.
  virtual std::vector<std::u16string> ImageNames() const;
  // Loads the image into the downloader (`fromPlain`: read from the plain file).
  virtual bool LoadImage(CFile& file, bool fromPlain) = 0;

  void DownloadStart();
  void DownloadEnd(bool result);
  void CriticalDownloadSequenceStart();
  void CriticalDownloadSequenceStop();
  void SetResult(bool success);
  void RestoreHostOptions();
  bool Failure(unsigned id, const std::u16string& suffix = {});

  const std::atomic<BOOL>* Cancel() const { return &m_bRunning; }

  korvel::system::Clock& m_Clock;
  CDownloadHost* m_pHost = nullptr;
  CDownloadMethodList* m_pList = nullptr;
  CDownloadCommunicationWrapperBase* m_pWrapper = nullptr;
  std::u16string m_sPackagePath;
  // The manifest of the package of the current run.
  CFirmwareInfo m_PackageInfo;
  // The image file the current run read ("VantraCode.msd" or "VantraCode.msdc").
  std::u16string m_sImageName;
  // Key material for the static block; nothing in the system fills it.
  const BYTE* m_pSectionKey = nullptr;

 private:
  bool CommonStart();

  int m_nId;
  int m_nNameId;
  std::atomic<CDownloadCallback*> m_pCallback{nullptr};
  std::atomic<DWORD> m_dwProgressTotal{0};
  std::atomic<DWORD> m_dwProgressDone{0};
  mutable korvel::CMutex m_TextLock;
  std::map<DWORD, std::u16string> m_ProcessTexts KORVEL_GUARDED_BY(m_TextLock);
  std::map<DWORD, std::u16string> m_SuccessTexts KORVEL_GUARDED_BY(m_TextLock);
  std::map<DWORD, std::u16string> m_FailureTexts KORVEL_GUARDED_BY(m_TextLock);
};

// The standard and recovery downloads share their run: the boot block when the controller's differs from
// the image's (inside the critical sequence), then the program block, the reboot and the version check.
class CSectionDownloadMethod : public CDownloadMethodBase {
 public:
  ~CSectionDownloadMethod() override;
  void SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) override;
  bool CheckFirmwareFile(const std::u16string& packagePath, bool showMessages) override;
  bool CheckHardwareVersion(const std::u16string& packagePath, bool showMessages) override;
  bool GetDeviceVersion(WORD& software, WORD& hardware, WORD& applicationNumber, WORD& applicationVersion) override;
  CSectionDownloader* GetDownloader() const { return m_pDownloader.get(); }

 protected:
  CSectionDownloadMethod(int id, int nameId, korvel::system::Clock& clock);
  bool RunSteps() override;
  bool HasDownloader() const override { return m_pDownloader != nullptr; }
  bool LoadImage(CFile& file, bool fromPlain) override;
  // The controller's version words after the reboot against the package's (and its boot block version
  // against the image's when the boot block was written).
  bool CheckVersionsAfterReboot(bool bootWritten, WORD imageBootVersion);

  std::unique_ptr<CSectionDownloader> m_pDownloader;
  int m_bBootBlock = 0;
};

class CStandardDownloadMethod : public CSectionDownloadMethod {
 public:
  explicit CStandardDownloadMethod(korvel::system::Clock& clock = korvel::system::Clock::Process());
  bool IsApplicable() override;
};

class CRecoveryDownloadMethod : public CSectionDownloadMethod {
 public:
  explicit CRecoveryDownloadMethod(korvel::system::Clock& clock = korvel::system::Clock::Process());
  bool IsApplicable() override;
};

class CTrimDataDownloadMethod : public CSectionDownloadMethod {
 public:
  explicit CTrimDataDownloadMethod(korvel::system::Clock& clock = korvel::system::Clock::Process());
  bool IsApplicable() override { return false; }
  bool SetTrimData(const BYTE* data, DWORD length) override;
  bool CheckHardwareVersion(const std::u16string& /*packagePath*/, bool /*showMessages*/) override { return true; }
  bool GetDeviceVersion(WORD&, WORD&, WORD&, WORD&) override { return false; }

 protected:
  bool RunSteps() override;
  bool LoadImage(CFile& file, bool fromPlain) override;

 private:
  std::vector<BYTE> m_TrimData;
};

class CStBootloaderDownloadMethod : public CDownloadMethodBase {
 public:
  explicit CStBootloaderDownloadMethod(korvel::system::Clock& clock = korvel::system::Clock::Process());
  ~CStBootloaderDownloadMethod() override;
  void SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) override;
  bool IsApplicable() override { return false; }
  bool UnprotectDevice() override;
  bool ProtectDevice() override;
  bool SetSerialNumber(std::uint64_t serial) override;
  bool GetSerialNumber(std::uint64_t& serial) override;
  bool CheckHardwareVersion(const std::u16string& /*packagePath*/, bool /*showMessages*/) override { return true; }
  bool GetDeviceVersion(WORD&, WORD&, WORD&, WORD&) override { return false; }
  CStBootloaderDownloader* GetDownloader() const { return m_pDownloader.get(); }

 protected:
  bool RunSteps() override;
  bool HasDownloader() const override { return m_pDownloader != nullptr; }
  std::vector<std::u16string> ImageNames() const override;
  bool LoadImage(CFile& file, bool fromPlain) override;

 private:
  std::unique_ptr<CStBootloaderDownloader> m_pDownloader;
  DWORD m_dwSerialLow = 0;
  DWORD m_dwSerialHigh = 0;
};
