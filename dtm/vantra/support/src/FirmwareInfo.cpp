#include "dtm/vantra/support/FirmwareInfo.h"

#include <sys/stat.h>

#include "platform/text/codec.h"

namespace {

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + static_cast<std::int64_t>(time.tv_nsec);
}

bool QueryStatus(const std::u16string& path, CFirmwareFileStatus& status) {
  if (path.empty()) return false;
  struct stat info {};
  if (::stat(korvel::text::Utf16ToUtf8(path).c_str(), &info) != 0) return false;
  status.m_ctime = Nanoseconds(info.st_ctim);
  status.m_mtime = Nanoseconds(info.st_mtim);
  status.m_atime = Nanoseconds(info.st_atim);
  status.m_size = static_cast<std::uint64_t>(info.st_size);
  status.m_attribute = info.st_mode;
  status.m_szFullName = path;
  return true;
}

}  // namespace

bool CFirmwareInfo::IsSameVersion(const CFirmwareInfo& other) const {
  return this == &other ||
         (m_wSoftwareVersion == other.m_wSoftwareVersion && m_wHardwareVersion == other.m_wHardwareVersion &&
          m_wApplicationNumber == other.m_wApplicationNumber && m_wApplicationVersion == other.m_wApplicationVersion);
}

bool CFirmwareInfo::IsValid() const {
  return m_wSoftwareVersion != 0 || m_wHardwareVersion != 0 || m_wApplicationNumber != 0 || m_wApplicationVersion != 0;
}

void CFirmwareInfo::Clear() {
  m_wApplicationNumber = 0;
  m_wApplicationVersion = 0;
  m_wHardwareVersion = 0;
  m_wSoftwareVersion = 0;
  m_wBaseVersion = 0;
  m_wMinGuiCompatibilityVersion = 0;
  m_sPackagePath.clear();
  m_sAuxiliaryText.clear();
  m_dwFlags = 0;
}

void CFirmwareInfo::SetFileStatus(const std::u16string& path) {
  m_sPackagePath = path;
  CFirmwareFileStatus status;
  if (QueryStatus(path, status)) m_FileStatus = status;
}

bool CFirmwareInfo::HasFileChanged() const {
  CFirmwareFileStatus now;
  return QueryStatus(m_sPackagePath, now) && now.m_mtime != m_FileStatus.m_mtime;
}

std::u16string CFirmwareInfo::GetFamilyStoragePath(int type, int variant) const {
  if (type == 2) return m_sStoragePath + u"\\TovixFirmware1";
  if (type == 3) return m_sStoragePath + u"\\Tovix2Firmware1";
  if (type == 4 && variant == 2) return m_sStoragePath + u"\\LirakFirmware1";
  if (type == 5 && variant == 3) return m_sStoragePath + u"\\Lirak2Firmware1";
  return m_sStoragePath;
}
