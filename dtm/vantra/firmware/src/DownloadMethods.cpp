#include "dtm/vantra/firmware/DownloadMethods.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/DownloadObjects.h"
#include "dtm/vantra/firmware/DownloadResources.h"
#include "dtm/vantra/firmware/SectionDownloader.h"
#include "dtm/vantra/firmware/StBootloaderDownloader.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "platform/com/runtime.h"

namespace fw = korvel::firmware;

namespace {

constexpr char16_t kPlainImage[] = u"VantraCode.msd";
constexpr char16_t kEncipheredImage[] = u"VantraCode.msdc";

// The COM apartment of the worker thread, for as long as the run lasts.
class ComApartment {
 public:
  ComApartment() : m_bInitialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (m_bInitialized) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool Initialized() const { return m_bInitialized; }

 private:
  bool m_bInitialized;
};

}  // namespace

// --- the base ----------------------------------------------------------------------------------------------

CDownloadMethodBase::CDownloadMethodBase(int id, int nameId, korvel::system::Clock& clock)
    : m_Clock(clock), m_nId(id), m_nNameId(nameId) {}

CDownloadMethodBase::~CDownloadMethodBase() { Stop(); }

void CDownloadMethodBase::SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) { m_pWrapper = wrapper; }

bool CDownloadMethodBase::CheckFirmwareFile(const std::u16string& /*packagePath*/, bool /*showMessages*/) {
  return false;
}

bool CDownloadMethodBase::CheckHardwareVersion(const std::u16string& /*packagePath*/, bool /*showMessages*/) {
  return false;
}

bool CDownloadMethodBase::GetDeviceVersion(WORD&, WORD&, WORD&, WORD&) { return false; }

bool CDownloadMethodBase::Start() {
  if (IsThreadRunning()) return false;
  if (m_pList != nullptr) m_pList->SetState(IFDS_RUNNING);
  if (CThreadBase::Start() != 0) return true;
  // A worker that never started leaves no run behind it.
  if (m_pList != nullptr) m_pList->SetResult(false);
  return false;
}

bool CDownloadMethodBase::GetName(std::u16string& text) const {
  text = CStdStr<WCHAR>(static_cast<unsigned>(m_nNameId));
  return true;
}

bool CDownloadMethodBase::GetProcessText(DWORD processId, std::u16string& text) const {
  if (processId > kMaxTexts) return false;
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  const auto found = m_ProcessTexts.find(processId);
  if (found == m_ProcessTexts.end()) return false;
  text = found->second;
  return true;
}

bool CDownloadMethodBase::GetHistoryText(DWORD historyId, std::u16string& text, int* result) const {
  if (historyId > kMaxTexts) return false;
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  if (const auto found = m_SuccessTexts.find(historyId); found != m_SuccessTexts.end()) {
    text = found->second;
    if (result != nullptr) *result = 1;
    return true;
  }
  if (const auto found = m_FailureTexts.find(historyId); found != m_FailureTexts.end()) {
    text = found->second;
    if (result != nullptr) *result = 0;
    return true;
  }
  return false;
}

bool CDownloadMethodBase::GetHistory(std::vector<DWORD>& ids) const {
  ids.clear();
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  for (const auto& [id, text] : m_SuccessTexts) ids.push_back(id);
  for (const auto& [id, text] : m_FailureTexts) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return true;
}

void CDownloadMethodBase::ClearProcessTexts() {
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  m_ProcessTexts.clear();
}

void CDownloadMethodBase::ClearHistory() {
  korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
  m_SuccessTexts.clear();
  m_FailureTexts.clear();
}

bool CDownloadMethodBase::AddProcessText(const std::u16string& text) {
  DWORD id = 0;
  {
    korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
    if (m_ProcessTexts.size() >= kMaxTexts) return false;
    id = static_cast<DWORD>(m_ProcessTexts.size() + 1);
    m_ProcessTexts[id] = text;
  }
  CDownloadCallback* callback = m_pCallback.load();
  return callback == nullptr || callback->UpdateDownloadProcessText(id) != 0;
}

bool CDownloadMethodBase::AddHistoryText(const std::u16string& text, bool success) {
  DWORD id = 0;
  {
    korvel::CLockGuard<korvel::CMutex> guard(m_TextLock);
    const std::size_t count = m_SuccessTexts.size() + m_FailureTexts.size();
    if (count >= kMaxTexts) return false;
    id = static_cast<DWORD>(count + 1);
    (success ? m_SuccessTexts : m_FailureTexts)[id] = text;
  }
  CDownloadCallback* callback = m_pCallback.load();
  return callback == nullptr || callback->UpdateDownloadHistoryText(id) != 0;
}

void CDownloadMethodBase::ResetProgress() {
  m_dwProgressTotal = 0;
  m_dwProgressDone = 0;
}

void CDownloadMethodBase::AddProgressTotal(DWORD bytes) { m_dwProgressTotal += bytes; }

void CDownloadMethodBase::AddProgressDone(DWORD bytes) { m_dwProgressDone += bytes; }

bool CDownloadMethodBase::ReportProgress(DWORD current) {
  CDownloadCallback* callback = m_pCallback.load();
  if (callback == nullptr) return true;
  const DWORD total = m_dwProgressTotal.load();
  // A run without section data has no share to report.
  const double share = total == 0 ? 0.0
                                  : (static_cast<double>(m_dwProgressDone.load()) + static_cast<double>(current)) /
                                        static_cast<double>(total) * 1000.0;
  return callback->UpdateDownloadProgress(static_cast<DWORD>(share)) != 0;
}

void CDownloadMethodBase::DownloadStart() {
  if (CDownloadCallback* callback = m_pCallback.load()) callback->DownloadStart();
}

void CDownloadMethodBase::DownloadEnd(bool result) {
  if (CDownloadCallback* callback = m_pCallback.load()) callback->DownloadEnd(result ? 1 : 0);
}

void CDownloadMethodBase::CriticalDownloadSequenceStart() {
  if (CDownloadCallback* callback = m_pCallback.load()) callback->CriticalDownloadSequenceStart();
}

void CDownloadMethodBase::CriticalDownloadSequenceStop() {
  if (CDownloadCallback* callback = m_pCallback.load()) callback->CriticalDownloadSequenceStop();
}

void CDownloadMethodBase::SetResult(bool success) {
  if (m_pList != nullptr) m_pList->SetResult(success);
}

void CDownloadMethodBase::RestoreHostOptions() {
  if (m_pHost == nullptr) return;
  m_pHost->EnableAutoMethodDetection(1);
  m_pHost->EnableAutoHardwareVersionCheck(1);
  m_pHost->EnableAutoSoftwareVersionCheck(1);
}

bool CDownloadMethodBase::Failure(unsigned id, const std::u16string& suffix) {
  ReportHistoryText(this, id, false, suffix);
  return false;
}

std::vector<std::u16string> CDownloadMethodBase::ImageNames() const { return {kPlainImage, kEncipheredImage}; }

bool CDownloadMethodBase::CommonStart() {
  CVantraFirmwareFile package;
  if (!package.Open(m_sPackagePath)) return Failure(IDS_DOWNLOAD_FILE_WRONG);
  const std::u16string entry = package.FindStorage(kVantraFirmwareEntry);
  m_PackageInfo = CFirmwareInfo();
  bool read = !entry.empty() && package.ReadSummary(entry, &m_PackageInfo);
  CMemFile image(1024);
  m_sImageName.clear();
  if (read) {
    const std::u16string folder = entry + u"\\BinaryFiles\\";
    for (const std::u16string& name : ImageNames()) {
      if (package.ReadFile(folder, name, image)) {
        m_sImageName = name;
        break;
      }
    }
  }
  package.Close();
  if (!read || m_sImageName.empty()) return Failure(IDS_DOWNLOAD_FILE_WRONG);
  image.Seek(0, CFile::begin);
  if (!LoadImage(image, m_sImageName == kPlainImage)) return Failure(IDS_DOWNLOAD_IMAGE_DAMAGED);
  return true;
}

DWORD CDownloadMethodBase::Run() {
  bool result = false;
  {
    ComApartment apartment;
    if (HasDownloader() && apartment.Initialized()) {
      DownloadStart();
      ClearProcessTexts();
      ClearHistory();
      try {
        result = CommonStart() && RunSteps();
      } catch (const std::bad_alloc&) {
        // Nothing leaves the worker: a run that cannot get its memory fails.
        result = false;
      }
    }
    // A run that could not even begin ends too: the page waits for its end before it lets the user go.
    SetResult(result);
    DownloadEnd(result);
  }
  m_bRunning.store(FALSE);
  return result ? 0 : 1;
}

// --- the section download methods ---------------------------------------------------------------------------

CSectionDownloadMethod::CSectionDownloadMethod(int id, int nameId, korvel::system::Clock& clock)
    : CDownloadMethodBase(id, nameId, clock), m_pDownloader(std::make_unique<CSectionDownloader>(clock)) {
  m_pDownloader->SetReporter(this);
}

CSectionDownloadMethod::~CSectionDownloadMethod() { Stop(); }

void CSectionDownloadMethod::SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) {
  CDownloadMethodBase::SetCommunicationWrapper(wrapper);
  m_pDownloader->SetCommunicationWrapper(wrapper);
}

bool CSectionDownloadMethod::CheckFirmwareFile(const std::u16string& packagePath, bool showMessages) {
  return m_pDownloader->CheckFirmwareFile(packagePath, showMessages);
}

bool CSectionDownloadMethod::CheckHardwareVersion(const std::u16string& packagePath, bool showMessages) {
  return m_pDownloader->CheckHardwareVersion(packagePath, showMessages);
}

bool CSectionDownloadMethod::GetDeviceVersion(WORD& software, WORD& hardware, WORD& applicationNumber,
                                              WORD& applicationVersion) {
  return m_pDownloader->GetDeviceVersion(software, hardware, applicationNumber, applicationVersion);
}

bool CSectionDownloadMethod::LoadImage(CFile& file, bool /*fromPlain*/) {
  if (!m_pDownloader->LoadImage(file, m_pSectionKey)) return false;
  // A section image in plain form carries its CRC sections: one that does not match its range would be
  // refused by the controller after its old program was erased.
  const CFlashFile* image = m_pDownloader->GetImage();
  if (m_pSectionKey == nullptr && image->GetLayout() != 4 && !image->CheckCrcSections()) {
    m_pDownloader->ReleaseImage();
    return false;
  }
  return true;
}

bool CSectionDownloadMethod::CheckVersionsAfterReboot(bool bootWritten, WORD imageBootVersion) {
  WORD software = 0;
  WORD hardware = 0;
  WORD applicationNumber = 0;
  WORD applicationVersion = 0;
  bool same = m_pDownloader->GetDeviceVersion(software, hardware, applicationNumber, applicationVersion) &&
              software == m_PackageInfo.GetSoftwareVersion() && hardware == m_PackageInfo.GetHardwareVersion() &&
              applicationNumber == m_PackageInfo.GetApplicationNumber() &&
              applicationVersion == m_PackageInfo.GetApplicationVersion();
  if (same && bootWritten) {
    BYTE boot[2] = {};
    same = m_pWrapper != nullptr && m_pWrapper->ReadObject(fw::kVersionIndex, fw::kBootVersionSub, boot, 2) != 0 &&
           static_cast<WORD>(boot[0] | (boot[1] << 8)) == imageBootVersion;
  }
  return same || Failure(IDS_DOWNLOAD_VERSION_MISMATCH);
}

bool CSectionDownloadMethod::RunSteps() {
  CSectionDownloader& downloader = *m_pDownloader;
  m_bBootBlock = downloader.IsBootBlockCurrent() ? 0 : 1;
  WORD imageBootVersion = 0;
  downloader.GetImage()->GetBootVersion(imageBootVersion);
  CFlashSectionList boot;
  CFlashSectionList program;
  if (m_bBootBlock != 0) downloader.SelectSections(u'B', boot);
  downloader.SelectSections(u'P', program);
  ResetProgress();
  AddProgressTotal(boot.GetTotalDataSize() + program.GetTotalDataSize());
  bool ok = downloader.SetDownloadTimeout();
  ok = ok && downloader.InitializeDownload(m_bBootBlock != 0, false, true, false, Cancel());
  WORD counter = 0;
  if (m_bBootBlock != 0) {
    CriticalDownloadSequenceStart();
    // Inside the critical sequence nothing cancels: the boot block is completed or fails by the
    // controller's silence, each request bounded by the download time-out.
    ok = ok && downloader.InitializeSectionCount(&boot, nullptr, &program, nullptr, counter, nullptr) &&
         downloader.DownloadSections(boot, DownloadBlockText(u'B'), counter, nullptr);
    CriticalDownloadSequenceStop();
  } else {
    ok = ok && downloader.InitializeSectionCount(nullptr, nullptr, &program, nullptr, counter, Cancel());
  }
  ok = ok && downloader.DownloadSections(program, DownloadBlockText(u'P'), counter, Cancel());
  downloader.RestoreDownloadTimeout();
  ok = ok && downloader.WaitForReboot(Cancel());
  ok = ok && CheckVersionsAfterReboot(m_bBootBlock != 0, imageBootVersion);
  downloader.ReleaseImage();
  RestoreHostOptions();
  return ok;
}

CStandardDownloadMethod::CStandardDownloadMethod(korvel::system::Clock& clock)
    : CSectionDownloadMethod(kStandardDownloadMethod, IDS_DOWNLOAD_METHOD_STANDARD, clock) {}

bool CStandardDownloadMethod::IsApplicable() { return m_pDownloader->IsFirmwareRunning(); }

CRecoveryDownloadMethod::CRecoveryDownloadMethod(korvel::system::Clock& clock)
    : CSectionDownloadMethod(kRecoveryDownloadMethod, IDS_DOWNLOAD_METHOD_RECOVERY, clock) {}

bool CRecoveryDownloadMethod::IsApplicable() { return m_pDownloader->IsInDownloadMode(); }

// --- trim data -----------------------------------------------------------------------------------------------

CTrimDataDownloadMethod::CTrimDataDownloadMethod(korvel::system::Clock& clock)
    : CSectionDownloadMethod(kTrimDataDownloadMethod, IDS_DOWNLOAD_METHOD_TRIM_DATA, clock) {}

bool CTrimDataDownloadMethod::SetTrimData(const BYTE* data, DWORD length) {
  if (data == nullptr && length != 0) return false;
  m_TrimData.assign(data, data + length);
  return true;
}

bool CTrimDataDownloadMethod::LoadImage(CFile& file, bool fromPlain) {
  // The plain file goes as stored; the enciphered one is deciphered with the section key when there is one.
  if (fromPlain) m_pSectionKey = nullptr;
  return m_pDownloader->LoadImage(file, m_pSectionKey);
}

bool CTrimDataDownloadMethod::RunSteps() {
  CSectionDownloader& downloader = *m_pDownloader;
  // These prepare the static block; their results do not decide the run.
  downloader.WriteCalibrationData(m_TrimData.data(), static_cast<DWORD>(m_TrimData.size()));
  downloader.WriteEncryptionKey(m_pSectionKey);
  downloader.WriteSecurityKey();
  downloader.UpdateCrcSections();
  if (m_pSectionKey != nullptr) downloader.EncipherImage(m_pSectionKey);
  CFlashSectionList staticList;
  CFlashSectionList utility;
  downloader.SelectSections(u'S', staticList);
  downloader.SelectSections(u'U', utility);
  ResetProgress();
  AddProgressTotal(staticList.GetTotalDataSize() + utility.GetTotalDataSize());
  bool ok = downloader.SetDownloadTimeout();
  WORD counter = 0;
  CriticalDownloadSequenceStart();
  ok = ok && downloader.InitializeDownload(false, true, false, true, nullptr) &&
       downloader.InitializeSectionCount(nullptr, &staticList, nullptr, &utility, counter, nullptr) &&
       downloader.DownloadSections(staticList, DownloadBlockText(u'S'), counter, nullptr);
  CriticalDownloadSequenceStop();
  ok = ok && downloader.DownloadSections(utility, DownloadBlockText(u'U'), counter, Cancel());
  // The download time-out goes back whatever happened.
  downloader.RestoreDownloadTimeout();
  downloader.ReleaseImage();
  RestoreHostOptions();
  return ok;
}

// --- the processor's boot loader -------------------------------------------------------------------------------

CStBootloaderDownloadMethod::CStBootloaderDownloadMethod(korvel::system::Clock& clock)
    : CDownloadMethodBase(kStBootloaderDownloadMethod, IDS_DOWNLOAD_METHOD_ST_BOOTLOADER, clock),
      m_pDownloader(std::make_unique<CStBootloaderDownloader>(clock)) {
  m_pDownloader->SetReporter(this);
}

CStBootloaderDownloadMethod::~CStBootloaderDownloadMethod() { Stop(); }

void CStBootloaderDownloadMethod::SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) {
  CDownloadMethodBase::SetCommunicationWrapper(wrapper);
  m_pDownloader->SetCommunicationWrapper(wrapper);
}

bool CStBootloaderDownloadMethod::UnprotectDevice() {
  if (!m_pDownloader->OpenPort()) return false;
  const bool ok = m_pDownloader->UnprotectDevice(nullptr);
  m_pDownloader->RestorePort();
  return ok;
}

bool CStBootloaderDownloadMethod::ProtectDevice() {
  if (!m_pDownloader->OpenPort()) return false;
  const bool ok = m_pDownloader->ProtectDevice(nullptr);
  m_pDownloader->RestorePort();
  return ok;
}

bool CStBootloaderDownloadMethod::SetSerialNumber(std::uint64_t serial) {
  m_dwSerialLow = static_cast<DWORD>(serial & 0xFFFFFFFFu);
  m_dwSerialHigh = static_cast<DWORD>(serial >> 32);
  return true;
}

bool CStBootloaderDownloadMethod::GetSerialNumber(std::uint64_t& serial) {
  serial = 0;
  return false;
}

std::vector<std::u16string> CStBootloaderDownloadMethod::ImageNames() const { return {kEncipheredImage}; }

bool CStBootloaderDownloadMethod::LoadImage(CFile& file, bool /*fromPlain*/) {
  return m_pDownloader->LoadImage(file, m_pSectionKey);
}

bool CStBootloaderDownloadMethod::RunSteps() {
  CStBootloaderDownloader& downloader = *m_pDownloader;
  BYTE serial[8];
  for (int i = 0; i < 4; ++i) {
    serial[i] = static_cast<BYTE>(m_dwSerialLow >> (8 * i));
    serial[4 + i] = static_cast<BYTE>(m_dwSerialHigh >> (8 * i));
  }
  downloader.WriteSerialNumber(serial);
  if (m_pSectionKey != nullptr) downloader.WriteEncryptionKey(m_pSectionKey);
  downloader.UpdateCrcSections();
  CFlashSectionList lists[4];
  const char16_t groups[4] = {u'W', u'S', u'B', u'P'};
  ResetProgress();
  for (int i = 0; i < 4; ++i) {
    downloader.SelectSections(groups[i], lists[i]);
    AddProgressTotal(lists[i].GetTotalDataSize());
  }
  // Without the port's serial mode (the device DTM's parent channel does not offer it) no byte is sent.
  bool ok = downloader.OpenPort() || Failure(IDS_BOOTLOADER_CONNECT_FAILED);
  ok = ok && downloader.Connect(Cancel());
  for (int i = 0; i < 4 && ok; ++i) ok = downloader.DownloadGroup(lists[i], DownloadBlockText(groups[i]), Cancel());
  ok = ok && downloader.Disconnect(Cancel());
  downloader.ReleaseImage();
  downloader.RestorePort();
  RestoreHostOptions();
  return ok;
}
