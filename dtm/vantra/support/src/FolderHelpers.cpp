#include "dtm/vantra/support/FolderHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/text/codec.h"

namespace {

// Empties the folder open as `fd` (which this call closes), never following a link.
bool EmptyFolder(int fd) {
  // The folder may itself be read-only: its entries can be removed only with write permission on it.
  struct stat folder {};
  if (fstat(fd, &folder) == 0 && (folder.st_mode & S_IWUSR) == 0) fchmod(fd, folder.st_mode | S_IWUSR | S_IXUSR);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  bool ok = true;
  while (ok) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      ok = errno == 0;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    if (S_ISDIR(info.st_mode)) {
      const int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      ok = child >= 0 && EmptyFolder(child) && unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) == 0;
    } else {
      ok = unlinkat(dirfd(dir), name.c_str(), 0) == 0;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

bool DeleteFolderRecursive(const WCHAR* folder) {
  if (folder == nullptr || *folder == 0) return false;
  const std::string path = korvel::text::Utf16ToUtf8(folder);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (!EmptyFolder(fd)) return false;
  return rmdir(path.c_str()) == 0;
}

bool DeleteFolderRecursiveAt(int parentFd, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (!EmptyFolder(fd)) return false;
  return unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool MakeFileWritable(const std::u16string& path) {
  const std::string narrow = korvel::text::Utf16ToUtf8(path);
  struct stat info {};
  if (stat(narrow.c_str(), &info) != 0) return false;
  chmod(narrow.c_str(), info.st_mode | S_IWUSR);
  return true;
}
