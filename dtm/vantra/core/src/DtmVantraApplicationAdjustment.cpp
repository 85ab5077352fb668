#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"

#include "common/StdString.h"
#include "dtm/vantra/core/AdjustmentResources.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"

namespace {

// Package paths name files of the user's file system, which the user types in any case.
bool SamePathIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

CDtmVantraApplicationAdjustment::CDtmVantraApplicationAdjustment() {
  m_sAdvice[0] = CStdStr<WCHAR>(static_cast<unsigned>(IDS_ADJUSTMENT_RESELECT_CONTROLLER));
  CFirmwareInfo target;
  target.SetStoragePath(kVantraFirmwareEntry);
  SetAdjustedFirmwareInfo(target);
}

bool CDtmVantraApplicationAdjustment::IsDeviceVersion(WORD softwareVersion, WORD hardwareVersion,
                                                      WORD applicationNumber, WORD applicationVersion) {
  CFirmwareInfo controller;
  return m_pServices != nullptr && m_pServices->ReadControllerVersions(controller) &&
         controller.IsSameVersion(
             CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion));
}

bool CDtmVantraApplicationAdjustment::IsAdjustmentRequired(std::uint16_t softwareVersion, std::uint16_t hardwareVersion,
                                                           std::uint16_t applicationNumber,
                                                           std::uint16_t applicationVersion) {
  return IsDeviceVersion(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
}

bool CDtmVantraApplicationAdjustment::ReportsHardwareVersionOnly(const CFirmwareInfo& firmware) {
  return firmware.GetSoftwareVersion() == 0xFFFF && firmware.GetApplicationNumber() == 0xFFFF &&
         firmware.GetApplicationVersion() == 0xFFFF && firmware.GetHardwareVersion() != 0xFFFF &&
         firmware.GetHardwareVersion() != 0;
}

bool CDtmVantraApplicationAdjustment::ReadPackageRecord(const std::u16string& path, CFirmwareInfo& record) {
  CVantraFirmwareFile package;
  if (!package.Open(path)) return false;
  const bool read = package.ReadSummary(kVantraFirmwareEntry, &record);
  package.Close();
  return read;
}

void CDtmVantraApplicationAdjustment::AbandonRun() {
  DisableAdjustment();
  CFirmwareInfo empty;
  empty.SetStoragePath(kVantraFirmwareEntry);
  SetAdjustedFirmwareInfo(empty);
  SetRunning(false);
  if (m_pServices != nullptr) {
    m_pServices->RequestStopRefresh();
    m_pServices->RequestItemAction();
  }
}

bool CDtmVantraApplicationAdjustment::BrowseForTarget(CFirmwareInfo& chosen) {
  // The file dialog starts in the frame's firmware folder, and the folder the user ended in becomes it,
  // whatever the answer.
  std::u16string start;
  std::u16string folder;
  const bool frameFolder = m_pServices->ReadFirmwareFolder(start);
  const bool picked = m_pServices->BrowseFirmwareFile(chosen, GetDeviceName(), frameFolder ? &start : nullptr, folder);
  if (!folder.empty()) m_pServices->WriteFirmwareFolder(folder);
  return picked;
}

bool CDtmVantraApplicationAdjustment::RunSteps(const CFirmwareInfo& target) {
  const CStdStr<WCHAR> heading(static_cast<unsigned>(IDS_ADJUSTMENT_RUNNING));
  const CStdStr<WCHAR> status(static_cast<unsigned>(IDS_ADJUSTMENT_READING_FIRMWARE));
  if (m_pServices != nullptr) {
    return m_pServices->RunAdjustmentSteps(GetAdjustableClasses(), target, GetTitle(), heading, status);
  }
  return RunAdjustmentStepsWithoutWindow(GetAdjustableClasses(), target);
}

bool CDtmVantraApplicationAdjustment::DoAdjustment(bool conditional) {
  // The progress dialog runs a message loop: a second request arriving meanwhile must not start a second run.
  if (m_bInRun.exchange(true)) return false;
  struct InRun {
    std::atomic<bool>& flag;
    ~InRun() { flag.store(false); }
  } inRun{m_bInRun};

  if (conditional && !IsAdjustmentNeeded()) {
    SetRunning(false);
    return true;
  }
  SetRunning(true);
  CFirmwareInfo target = GetDeviceFirmwareInfo();
  target.SetStoragePath(kVantraFirmwareEntry);
  SetAdjustedFirmwareInfo(target);
  if (ReportsHardwareVersionOnly(target)) {
    SetRunning(false);
    return true;
  }

  CFirmwareWaitScope wait;
  RefreshVersionFiles();
  CFirmwareInfo registered = target;
  if (FindVersionFile(&registered)) {
    target = registered;
    SetAdjustedFirmwareInfo(target);
  } else if (target.IsValid()) {
    CFirmwareInfo chosen = target;
    if (m_pServices == nullptr || !BrowseForTarget(chosen)) {
      AbandonRun();
      return true;
    }
    target = chosen;
    SetAdjustedFirmwareInfo(target);
    StoreVersionFile(target);
  }
  // A controller without versions (all words 0) runs the parts with the empty firmware.

  if (!RunSteps(target)) {
    // The package did not load: it is not offered again, neither here nor by the frame.
    RemoveVersionFile(target);
    if (m_pServices != nullptr) m_pServices->DeletePoolVersionFile(target);
    AbandonRun();
    return false;
  }
  if (!NotifyAdjustmentClients()) {
    SetRunning(false);
    return false;
  }
  if (CheckSoftwareVersion(true)) {
    SetState(Adjusted);
    CheckFirmwareVersions(true);
  }
  if (m_pServices != nullptr) m_pServices->OnAdjusted();
  SetRunning(false);
  return true;
}

bool CDtmVantraApplicationAdjustment::AddVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                                     WORD applicationVersion, const std::u16string& path) {
  CFirmwareInfo record;
  if (!ReadPackageRecord(path, record)) return false;
  record.SetVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  record.SetFileStatus(path);
  record.SetStoragePath(kVantraFirmwareEntry);
  RemoveVersionFile(record);
  return StoreVersionFile(record);
}

bool CDtmVantraApplicationAdjustment::UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion,
                                                        WORD applicationNumber, WORD applicationVersion,
                                                        const std::u16string& path) {
  const CFirmwareInfo words =
      CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  CFirmwareInfo target;
  GetAdjustedFirmwareInfo(&target);
  if (!target.IsSameVersion(words)) return true;
  CFirmwareInfo record;
  if (!ReadPackageRecord(path, record)) return false;
  if (SamePathIgnoringCase(target.GetPackagePath(), path)) return true;
  record.SetVersionsOf(words);
  record.SetFileStatus(path);
  record.SetStoragePath(kVantraFirmwareEntry);
  // Removing the adjusted firmware's package forgets the adjustment, so the words told again adjust anew.
  RemoveVersionFile(record);
  StoreVersionFile(record);
  SetDeviceVersion(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  return true;
}

bool CDtmVantraApplicationAdjustment::GetPackageVersion(const std::u16string& path, WORD* softwareVersion,
                                                        WORD* hardwareVersion, WORD* applicationNumber,
                                                        WORD* applicationVersion) {
  CFirmwareInfo record;
  if (!ReadPackageRecord(path, record)) return false;
  if (softwareVersion != nullptr) *softwareVersion = record.GetSoftwareVersion();
  if (hardwareVersion != nullptr) *hardwareVersion = record.GetHardwareVersion();
  if (applicationNumber != nullptr) *applicationNumber = record.GetApplicationNumber();
  if (applicationVersion != nullptr) *applicationVersion = record.GetApplicationVersion();
  return true;
}

bool CDtmVantraApplicationAdjustment::ReadDeviceDescription(WORD softwareVersion, WORD hardwareVersion,
                                                            WORD applicationNumber, WORD applicationVersion,
                                                            CFile& sink) {
  const CFirmwareInfo words =
      CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  std::u16string path;
  if (!GetVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, &path, nullptr) &&
      !(m_pServices != nullptr && m_pServices->GetPoolVersionFile(words, path) && !path.empty())) {
    if (!BrowseFirmwareFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, &path) ||
        path.empty()) {
      return false;
    }
    CFirmwareInfo chosen = words;
    chosen.SetPackagePath(path);
    m_pServices->AddPoolVersionFile(chosen);
  }
  CFirmwareFile package;
  if (!package.Open(path)) return false;
  const std::u16string storage = package.FindStorage(kVantraFirmwareEntry);
  const bool written = !storage.empty() && CopyDeviceDescription(package, storage, sink);
  package.Close();
  return written;
}
