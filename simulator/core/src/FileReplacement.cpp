#include "simulator/core/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace korvel::simulator {

namespace {

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself lasting: the folder's entry is written too.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The temporary file of a store of <name> is ".<name>." followed by the six letters or digits mkostemp
// chooses.
constexpr std::size_t kTemporarySuffix = 6;

bool IsTemporaryOf(std::string_view candidate, std::string_view prefix) {
  if (candidate.size() != prefix.size() + kTemporarySuffix || candidate.substr(0, prefix.size()) != prefix)
    return false;
  for (char c : candidate.substr(prefix.size())) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) return false;
  }
  return true;
}

// A store holds an exclusive lock on its temporary file from its creation until it is renamed or
// removed, so a temporary file of the same target that can be locked now was left by a store that was
// killed. Such files are removed; one that is locked belongs to a store in progress and is left alone, as
// is anything that is not a regular file of this user.
void RemoveStaleTemporariesIn(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // the store itself reports what is wrong with the folder
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, prefix)) continue;
    const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// Creates and locks a fresh temporary file for the store; -1 when none can be made. A file that a
// cleaner of another store removed between its creation and the lock is given up for a new one.
int CreateLockedTemporary(const std::string& pattern, std::string& temporary) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      temporary = name.data();
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

// The file `path` names (through symbolic links), its folder and the beginning of its temporary files'
// names; false when it is no regular file.
bool ResolveTarget(const std::string& path, std::string& target, std::string& folder, std::string& prefix,
                   struct stat& old) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return false;
  target = resolved;
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return false;
  const std::size_t slash = target.rfind('/');
  folder = slash == 0 ? "/" : target.substr(0, slash);
  prefix = "." + target.substr(slash + 1) + ".";
  return true;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path) {
  std::string target, folder, prefix;
  struct stat old {};
  if (ResolveTarget(path, target, folder, prefix, old)) RemoveStaleTemporariesIn(folder, prefix);
}

bool ReplaceFileContent(const std::string& path, std::string_view content,
                        const std::function<bool(ReplaceStep)>& failAt) {
  auto fails = [&](ReplaceStep step) { return failAt && failAt(step); };
  std::string target, folder, prefix;
  struct stat old {};
  if (!ResolveTarget(path, target, folder, prefix, old)) return false;
  RemoveStaleTemporariesIn(folder, prefix);
  std::string temporary;
  const int fd = fails(ReplaceStep::kCreateTemporary)
                     ? -1
                     : CreateLockedTemporary(folder + "/" + prefix + std::string(kTemporarySuffix, 'X'), temporary);
  if (fd < 0) return false;

  bool ok = !fails(ReplaceStep::kWrite) && WriteAll(fd, content);
  ok = ok && ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && !fails(ReplaceStep::kSync) && ::fsync(fd) == 0;
  ok = ok && !fails(ReplaceStep::kRename) && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  ::close(fd);  // the lock goes only now: until the rename the temporary file is never taken for stale
  if (!ok) return false;
  SyncFolder(folder);
  return true;
}

}  // namespace korvel::simulator
