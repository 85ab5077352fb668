#include "platform/archive/DiskFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/text/codec.h"

void CFile::SetLength(ULONGLONG) { throw CFileException(CFileException::genericException); }

namespace {

CFileException::Cause CauseOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return CFileException::diskFull;
    case EACCES:
    case EPERM:
    case EROFS: return CFileException::accessDenied;
    default: return CFileException::hardIO;
  }
}

// The mode a file created now gets: 0666 less the process's umask (read without changing it for long).
mode_t DefaultFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kRandomLength = 6;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the new files that killed writes of the target `name` left in `folder`: files of the running
// user in the temporary form that nobody holds locked. A file whose writer still runs is locked and stays.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!CDiskFile::IsTemporaryNameOf(entry->d_name, name)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // Removed only while locked here and while the name is still the file that was locked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// A new file in the temporary form for `target`, locked; -1 when the folder takes none. A file that a
// concurrent clean-up took between its creation and its lock is made again. On a file system without
// locks the file stays unlocked (and no clean-up there can lock, so none removes it).
int CreateLockedTemporary(const std::string& target, std::string& path) {
  const std::string pattern =
      FolderOf(target) + "/." + NameOf(target) + "." + std::string(kRandomLength, 'X') + kTemporarySuffix;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemps(name.data(), static_cast<int>(sizeof(kTemporarySuffix) - 1), O_CLOEXEC);
    if (fd < 0) return -1;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat info {};
    if (!taken && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
      path = name.data();
      return fd;
    }
    if (taken) ::unlink(name.data());
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

CDiskFile::~CDiskFile() {
  if (m_temporary) {
    Discard();
  } else if (m_fd >= 0) {
    ::close(m_fd);
  }
}

bool CDiskFile::IsTemporaryNameOf(const std::string& entry, const std::string& name) {
  const std::size_t suffix = sizeof(kTemporarySuffix) - 1;
  if (name.empty() || entry.size() != 1 + name.size() + 1 + kRandomLength + suffix) return false;
  if (entry[0] != '.' || entry.compare(1, name.size(), name) != 0 || entry[1 + name.size()] != '.') return false;
  if (entry.compare(entry.size() - suffix, suffix, kTemporarySuffix) != 0) return false;
  const std::size_t random = name.size() + 2;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(random),
                     entry.begin() + static_cast<std::ptrdiff_t>(random + kRandomLength),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool CDiskFile::Open(const std::u16string& path, OpenMode mode) { return Open(korvel::text::Utf16ToUtf8(path), mode); }

bool CDiskFile::Open(const std::string& path, OpenMode mode) {
  if (m_fd >= 0) Close();
  int flags = O_CLOEXEC;
  if (mode == modeRead) flags |= O_RDONLY;
  if (mode == modeReadWrite) flags |= O_RDWR;
  if (mode == modeCreate) flags |= O_RDWR | O_CREAT | O_TRUNC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  m_fd = fd;
  m_path = path;
  m_temporary = false;
  return true;
}

bool CDiskFile::CreateBeside(const std::string& target, Access access) {
  if (m_fd >= 0) Close();
  if (NameOf(target).empty()) {
    errno = EISDIR;
    return false;
  }
  RemoveLeftovers(FolderOf(target), NameOf(target));
  std::string path;
  const int fd = CreateLockedTemporary(target, path);
  if (fd < 0) return false;
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                      : access == Access::Private            ? 0600
                                                             : DefaultFileMode();
  if (::fchmod(fd, mode) != 0) {
    ::unlink(path.c_str());
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_path = path;
  m_temporary = true;
  return true;
}

bool CDiskFile::CommitOver(const std::string& target) {
  if (m_fd < 0 || !m_temporary) return false;
  // The file stays open, and so locked, until it carries the target's name: no clean-up of another
  // writer takes it for a leftover meanwhile.
  const bool renamed = ::fsync(m_fd) == 0 && std::rename(m_path.c_str(), target.c_str()) == 0;
  if (!renamed) ::unlink(m_path.c_str());
  // After the data reached the disk, closing can lose nothing.
  ::close(m_fd);
  m_fd = -1;
  m_temporary = false;
  if (!renamed) return false;
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  m_path = target;
  return true;
}

void CDiskFile::Discard() {
  if (!m_temporary) return;
  // Removed while still locked, then closed.
  ::unlink(m_path.c_str());
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_temporary = false;
}

bool CDiskFile::Close() {
  if (m_fd < 0) return true;
  const bool synced = ::fsync(m_fd) == 0 || errno == EINVAL;
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  return synced && closed;
}

UINT CDiskFile::Read(void* buffer, UINT count) {
  if (m_fd < 0) throw CFileException(CFileException::genericException);
  auto* bytes = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t n = ::read(m_fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CFileException(CauseOf(errno));
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CDiskFile::Write(const void* buffer, UINT count) {
  if (m_fd < 0) throw CFileException(CFileException::genericException);
  const auto* bytes = static_cast<const char*>(buffer);
  UINT allowed = count;
  if (m_spaceLimit != ~0ULL) {
    const ULONGLONG position = GetPosition();
    allowed = position >= m_spaceLimit ? 0 : static_cast<UINT>(std::min<ULONGLONG>(count, m_spaceLimit - position));
  }
  UINT done = 0;
  while (done < allowed) {
    const ssize_t n = ::write(m_fd, bytes + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CFileException(CauseOf(errno));
    done += static_cast<UINT>(n);
  }
  if (done < count) throw CFileException(CFileException::diskFull);
}

ULONGLONG CDiskFile::Seek(LONGLONG offset, UINT from) {
  if (m_fd < 0) throw CFileException(CFileException::genericException);
  const int whence = from == begin ? SEEK_SET : (from == current ? SEEK_CUR : SEEK_END);
  const off_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (position < 0) throw CFileException(CFileException::badSeek);
  return static_cast<ULONGLONG>(position);
}

ULONGLONG CDiskFile::GetLength() const {
  struct stat info {};
  if (m_fd < 0 || ::fstat(m_fd, &info) != 0) throw CFileException(CFileException::genericException);
  return static_cast<ULONGLONG>(info.st_size);
}

ULONGLONG CDiskFile::GetPosition() const {
  const off_t position = m_fd < 0 ? -1 : ::lseek(m_fd, 0, SEEK_CUR);
  if (position < 0) throw CFileException(CFileException::genericException);
  return static_cast<ULONGLONG>(position);
}

void CDiskFile::SetLength(ULONGLONG length) {
  if (m_fd < 0) throw CFileException(CFileException::genericException);
  if (length > m_spaceLimit) throw CFileException(CFileException::diskFull);
  int result = 0;
  do {
    result = ::ftruncate(m_fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw CFileException(CauseOf(errno));
}

std::u16string CDiskFile::GetFileName() const {
  const auto slash = m_path.find_last_of('/');
  return korvel::text::Utf8ToUtf16(slash == std::string::npos ? m_path : m_path.substr(slash + 1));
}
