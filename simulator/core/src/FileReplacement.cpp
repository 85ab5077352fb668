#include "simulator/core/FileReplacement.h"

#include <fcntl.h>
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

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content,
                        const std::function<bool(ReplaceStep)>& failAt) {
  auto fails = [&](ReplaceStep step) { return failAt && failAt(step); };
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return false;
  const std::string target = resolved;
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return false;

  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
  std::string temporary = folder + "/." + target.substr(slash + 1) + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = fails(ReplaceStep::kCreateTemporary) ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  temporary = name.data();

  bool ok = !fails(ReplaceStep::kWrite) && WriteAll(fd, content);
  ok = ok && ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && !fails(ReplaceStep::kSync) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && !fails(ReplaceStep::kRename) && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace korvel::simulator
