#include "platform/archive/DiskFile.h"

#include <fcntl.h>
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

}  // namespace

CDiskFile::~CDiskFile() {
  if (m_temporary) {
    Discard();
  } else if (m_fd >= 0) {
    ::close(m_fd);
  }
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

bool CDiskFile::CreateBeside(const std::string& target) {
  if (m_fd >= 0) Close();
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : DefaultFileMode();
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    ::unlink(name.data());
    return false;
  }
  m_fd = fd;
  m_path = name.data();
  m_temporary = true;
  return true;
}

bool CDiskFile::CommitOver(const std::string& target) {
  if (m_fd < 0 || !m_temporary) return false;
  const bool synced = ::fsync(m_fd) == 0;
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!synced || !closed || std::rename(m_path.c_str(), target.c_str()) != 0) {
    ::unlink(m_path.c_str());
    m_temporary = false;
    return false;
  }
  m_temporary = false;
  m_path = target;
  return true;
}

void CDiskFile::Discard() {
  if (!m_temporary) return;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  ::unlink(m_path.c_str());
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
