#include "dtm/vantra/firmware/SectionDownloader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/MessageDialog.h"
#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadObjects.h"
#include "dtm/vantra/firmware/DownloadResources.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"

namespace fw = korvel::firmware;

std::u16string DownloadBlockText(char16_t group) {
  switch (group) {
    case u'S': return CStdStr<WCHAR>(IDS_BLOCK_STATIC);
    case u'P': return CStdStr<WCHAR>(IDS_BLOCK_PROGRAM);
    case u'B': return CStdStr<WCHAR>(IDS_BLOCK_BOOT);
    case u'U': return CStdStr<WCHAR>(IDS_BLOCK_UTILITY);
    case u'W': return CStdStr<WCHAR>(IDS_BLOCK_STATIC_WRP);
    default: return {};
  }
}

bool CSectionDownloader::LoadImage(CFile& file, const BYTE* key) {
  m_pImage.reset();
  m_pImage = LoadFlashFile(file, key);
  return m_pImage != nullptr;
}

bool CSectionDownloader::EncipherImage(const BYTE* key) {
  if (m_pImage == nullptr) return false;
  m_pImage->SetKey(key);
  const bool ok = m_pImage->EncipherSections();
  m_pImage->SetKey(nullptr);
  return ok;
}

bool CSectionDownloader::UpdateCrcSections() { return m_pImage != nullptr && m_pImage->UpdateCrcSections(); }

bool CSectionDownloader::SelectSections(char16_t group, CFlashSectionList& target) const {
  return m_pImage != nullptr && m_pImage->SelectSections(group, false, target);
}

bool CSectionDownloader::ReadWord(WORD index, BYTE subIndex, WORD& value) {
  BYTE bytes[2] = {};
  if (m_pWrapper == nullptr || m_pWrapper->ReadObject(index, subIndex, bytes, 2) == 0) return false;
  value = static_cast<WORD>(bytes[0] | bytes[1] << 8);
  return true;
}

bool CSectionDownloader::IsBootBlockCurrent() {
  WORD device = 0;
  WORD image = 0;
  if (m_pImage == nullptr || !ReadWord(fw::kVersionIndex, fw::kBootVersionSub, device)) return false;
  m_pImage->GetBootVersion(image);
  return device != 0 && image != 0 && device == image;
}

bool CSectionDownloader::IsFirmwareRunning() { return m_pWrapper != nullptr && m_pWrapper->CheckCommunication() != 0; }

bool CSectionDownloader::IsInDownloadMode() {
  WORD counter = 0;
  BYTE command[4] = {};
  return ReadWord(fw::kDownloadIndex, fw::kSectionCounterSub, counter) &&
         m_pWrapper->ReadObject(fw::kDownloadIndex, fw::kDownloadCommandSub, command, 4) != 0;
}

bool CSectionDownloader::GetDeviceVersion(WORD& software, WORD& hardware, WORD& applicationNumber,
                                          WORD& applicationVersion) {
  return ReadWord(fw::kVersionIndex, fw::kSoftwareVersionSub, software) &&
         ReadWord(fw::kVersionIndex, fw::kHardwareVersionSub, hardware) &&
         ReadWord(fw::kVersionIndex, fw::kApplicationNumberSub, applicationNumber) &&
         ReadWord(fw::kVersionIndex, fw::kApplicationVersionSub, applicationVersion);
}

bool CSectionDownloader::CheckHardwareVersion(const std::u16string& packagePath, bool showMessages) {
  WORD device = 0;
  if (!ReadWord(fw::kVersionIndex, fw::kHardwareVersionSub, device)) return false;
  CVantraFirmwareFile package;
  if (!package.Open(packagePath)) return false;
  CFirmwareInfo info;
  const std::u16string entry = package.FindStorage(u"VantraFirmware1");
  const bool read = !entry.empty() && package.ReadSummary(entry, &info);
  package.Close();
  if (!read) return false;
  if (info.GetHardwareVersion() == device) return true;
  if (showMessages) {
    CStdStr<WCHAR> hint;
    hint.Format(CStdStr<WCHAR>(IDS_DOWNLOAD_SELECT_HARDWARE_VERSION).c_str(), static_cast<unsigned>(device));
    ShowMessageDialog(0, CStdStr<WCHAR>(IDS_DOWNLOAD_HARDWARE_VERSION_WRONG), hint);
  }
  return false;
}

bool CSectionDownloader::CheckFirmwareFile(const std::u16string& packagePath, bool showMessages) {
  CVantraFirmwareFile package;
  if (!package.Open(packagePath)) return false;
  const std::u16string entry = package.FindStorage(u"VantraFirmware1");
  const bool ok = !entry.empty() && package.CheckFirmware(entry, showMessages);
  package.Close();
  return ok;
}

bool CSectionDownloader::SetDownloadTimeout() {
  if (m_pWrapper == nullptr) return false;
  if (!m_bDownloadTimeoutSaved) {
    int timeout = 0;
    if (m_pWrapper->GetTimeout(&timeout) == 0) return false;
    m_dwSavedDownloadTimeout = static_cast<DWORD>(timeout);
    m_bDownloadTimeoutSaved = true;
  }
  return m_pWrapper->SetTimeout(static_cast<int>(kDownloadTimeout)) != 0;
}

bool CSectionDownloader::RestoreDownloadTimeout() {
  if (!m_bDownloadTimeoutSaved) return true;
  m_bDownloadTimeoutSaved = false;
  return m_pWrapper != nullptr && m_pWrapper->SetTimeout(static_cast<int>(m_dwSavedDownloadTimeout)) != 0;
}

bool CSectionDownloader::WriteObjectWithProgress(WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                                                 const std::atomic<BOOL>* cancel) {
  if (m_pWrapper == nullptr) return false;
  if (length <= 4) {
    const bool ok = m_pWrapper->WriteObject(index, subIndex, data, length) != 0;
    if (m_pReporter != nullptr) {
      m_pReporter->ReportProgress(length);
      m_pReporter->AddProgressDone(length);
    }
    return ok;
  }
  if (m_pWrapper->InitiateSegmentedWrite(index, subIndex, length) == 0) {
    if (m_pReporter != nullptr) m_pReporter->AddProgressDone(length);
    return false;
  }
  DWORD sent = 0;
  DWORD segment = std::min<DWORD>(length, 255);
  int toggle = 0;
  bool ok = true;
  while (sent < length) {
    if (!DownloadGoesOn(cancel)) {
      // The transfer is open: it is ended so that the connection is free again.
      m_pWrapper->AbortSegmentedTransfer();
      ok = false;
      break;
    }
    const int more = segment < length - sent ? 1 : 0;
    int taken = 0;
    if (m_pWrapper->SegmentWrite(toggle, more, data + sent, segment, &taken) == 0) {
      ok = false;
      break;
    }
    // A controller that takes nothing would be asked for ever, one that claims more than was sent would
    // move past the record: both end the transfer.
    if (taken <= 0 || static_cast<DWORD>(taken) > segment) {
      if (more != 0) m_pWrapper->AbortSegmentedTransfer();
      ok = false;
      break;
    }
    sent += static_cast<DWORD>(taken);
    toggle ^= 1;
    segment = std::min<DWORD>(length - sent, static_cast<DWORD>(taken));
    if (m_pReporter != nullptr) m_pReporter->ReportProgress(sent);
    if (more == 0 && sent < length) {
      // The last segment was not taken whole: the transfer is over, the record incomplete.
      ok = false;
      break;
    }
  }
  if (m_pReporter != nullptr) m_pReporter->AddProgressDone(length);
  return ok;
}

bool CSectionDownloader::WriteSection(const CFlashSection& section, WORD& counter, const std::atomic<BOOL>* cancel) {
  std::vector<BYTE> record(8 + section.m_Data.size());
  const DWORD address = section.GetAddress();
  const DWORD length = section.GetLength();
  for (int i = 0; i < 4; ++i) {
    record[i] = static_cast<BYTE>(address >> (8 * i));
    record[4 + i] = static_cast<BYTE>(length >> (8 * i));
  }
  if (!section.m_Data.empty()) std::memcpy(record.data() + 8, section.m_Data.data(), section.m_Data.size());
  const WORD expected = static_cast<WORD>(counter - 1);
  for (int attempt = 0; attempt < kSectionAttempts; ++attempt) {
    const bool written = WriteObjectWithProgress(fw::kDownloadIndex, fw::kSectionDataSub, record.data(),
                                                 static_cast<DWORD>(record.size()), cancel);
    if (!DownloadGoesOn(cancel)) return false;
    bool result = written;
    if (expected != 0) {
      WORD actual = 0;
      // A counter that disagrees means the record was not taken as sent: it goes again.
      if (ReadWord(fw::kDownloadIndex, fw::kSectionCounterSub, actual) && actual != expected) continue;
    }
    if (result) --counter;
    return result;
  }
  return false;
}

bool CSectionDownloader::DownloadSections(const CFlashSectionList& list, const std::u16string& blockText, WORD& counter,
                                          const std::atomic<BOOL>* cancel) {
  const std::u16string suffix = BlockTextSuffix(blockText);
  ReportProcessText(m_pReporter, IDS_DOWNLOAD_DOWNLOADING, suffix);
  bool ok = true;
  for (const CFlashSection* section : list.Sections()) {
    if (!DownloadGoesOn(cancel) || !WriteSection(*section, counter, cancel)) {
      ok = false;
      break;
    }
  }
  ReportHistoryText(m_pReporter, ok ? IDS_DOWNLOAD_DOWNLOADED : IDS_DOWNLOAD_DOWNLOAD_FAILED, ok, suffix);
  return ok;
}

bool CSectionDownloader::InitializeDownload(bool boot, bool staticBlock, bool program, bool utility,
                                            const std::atomic<BOOL>* cancel) {
  ReportProcessText(m_pReporter, IDS_DOWNLOAD_INITIALIZING);
  if (!DownloadGoesOn(cancel) || m_pWrapper == nullptr) return false;
  char mode = fw::kModeOther;
  if (program && !boot && !staticBlock && !utility) mode = fw::kModeProgram;
  if (program && boot && !staticBlock && !utility) mode = fw::kModeBootAndProgram;
  if (staticBlock && utility && !boot && !program) mode = fw::kModeStaticAndUtility;
  const BYTE command[4] = {fw::kDownloadGuard[0], fw::kDownloadGuard[1], fw::kDownloadGuard[2],
                           static_cast<BYTE>(mode)};
  const bool ok = m_pWrapper->WriteObject(fw::kDownloadIndex, fw::kDownloadCommandSub, command, 4) != 0;
  ReportHistoryText(m_pReporter, ok ? IDS_DOWNLOAD_INITIALIZED : IDS_DOWNLOAD_INITIALIZE_FAILED, ok);
  return ok;
}

bool CSectionDownloader::InitializeSectionCount(const CFlashSectionList* boot, const CFlashSectionList* staticBlock,
                                                const CFlashSectionList* program, const CFlashSectionList* utility,
                                                WORD& counter, const std::atomic<BOOL>* cancel) {
  ReportProcessText(m_pReporter, IDS_DOWNLOAD_SECTION_COUNT);
  if (!DownloadGoesOn(cancel) || m_pWrapper == nullptr) return false;
  DWORD sum = 0;
  for (const CFlashSectionList* list : {boot, staticBlock, program, utility}) {
    if (list == nullptr) continue;
    if (sum + list->GetCount() <= 0xFFFF) sum += static_cast<DWORD>(list->GetCount());
  }
  // Counting down the announced sections takes the controller long: the time-out is raised for the
  // write. A time-out that cannot be raised fails the step, since the counter would go unwritten.
  int timeout = 0;
  bool ok = m_pWrapper->GetTimeout(&timeout) != 0;
  if (ok && !m_bCountTimeoutSaved) {
    m_dwSavedCountTimeout = static_cast<DWORD>(timeout);
    m_bCountTimeoutSaved = true;
  }
  ok = ok && m_pWrapper->SetTimeout(static_cast<int>(kSectionCountTimeout)) != 0;
  if (ok) {
    const BYTE value[2] = {static_cast<BYTE>(sum), static_cast<BYTE>(sum >> 8)};
    ok = m_pWrapper->WriteObject(fw::kDownloadIndex, fw::kSectionCounterSub, value, 2) != 0;
  }
  if (ok) counter = static_cast<WORD>(sum);
  ReportHistoryText(m_pReporter, ok ? IDS_DOWNLOAD_SECTION_COUNT_DONE : IDS_DOWNLOAD_SECTION_COUNT_FAILED, ok);
  if (m_bCountTimeoutSaved) {
    m_bCountTimeoutSaved = false;
    m_pWrapper->SetTimeout(static_cast<int>(m_dwSavedCountTimeout));
  }
  return ok;
}

bool CSectionDownloader::WaitForReboot(const std::atomic<BOOL>* cancel) {
  ReportProcessText(m_pReporter, IDS_DOWNLOAD_WAITING_FOR_REBOOT);
  if (!DownloadGoesOn(cancel) || m_pWrapper == nullptr) return false;
  const std::uint64_t limit = m_Clock.DeadlineAfter(kRebootLimit);
  for (;;) {
    m_Clock.Sleep(kRebootPoll);
    if (m_Clock.Now() > limit) break;
    if (m_pWrapper->CheckCommunication() != 0) {
      m_Clock.Sleep(kRebootPoll);
      ReportHistoryText(m_pReporter, IDS_DOWNLOAD_REBOOT_DONE, true);
      return true;
    }
    if (!DownloadGoesOn(cancel)) break;
  }
  ReportHistoryText(m_pReporter, IDS_DOWNLOAD_REBOOT_FAILED, false);
  return false;
}

bool CSectionDownloader::WriteCalibrationData(const BYTE* data, DWORD length) {
  return m_pImage != nullptr && m_pImage->WriteSectionData(u"S_Calibr_Par", data, length);
}

bool CSectionDownloader::WriteEncryptionKey(const BYTE* key) {
  return m_pImage != nullptr && key != nullptr && m_pImage->WriteSectionData(u"S_Encryption_Key", key, 16);
}

bool CSectionDownloader::ComputeCalibrationCrc(BYTE* target, DWORD length) {
  if (m_pImage == nullptr || target == nullptr) return false;
  DWORD size = 0;
  m_pImage->GetSectionDataSize(u"S_Calibr_Par", size);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!m_pImage->ReadSectionData(u"S_Calibr_Par", data.data(), size)) return false;
  const WORD crc = FlashCrc16(data.data(), data.size());
  std::memset(target, 0, length);
  if (length > 0) target[0] = static_cast<BYTE>(crc);
  if (length > 1) target[1] = static_cast<BYTE>(crc >> 8);
  return true;
}

bool CSectionDownloader::WriteSecurityKey() {
  BYTE value[4] = {};
  return ComputeCalibrationCrc(value, 4) && m_pImage->WriteSectionData(u"S_Security_Key", value, 4);
}
