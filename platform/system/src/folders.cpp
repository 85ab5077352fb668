#include "platform/system/folders.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "posix_util.h"

namespace korvel::system {
namespace {

// An environment variable that holds an absolute path, without trailing separators.
std::string AbsoluteFromEnv(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return {};
  std::string path(value);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeFolder() {
  std::string home = AbsoluteFromEnv("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// Creates `path` as a private directory or accepts an existing one that is private to us. A symbolic
// link is refused even when it points somewhere harmless: someone else may have planted it.
Status MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return detail::StatusFromErrno(errno);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return detail::StatusFromErrno(errno);
  if (!S_ISDIR(st.st_mode) || !detail::OwnedPrivately(st.st_uid, st.st_mode)) return detail::Fail(Status::AccessDenied);
  return Status::Ok;
}

}  // namespace

std::string ApplicationDataFolder() {
  std::string data = AbsoluteFromEnv("XDG_DATA_HOME");
  if (!data.empty()) return data;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share";
}

std::string DocumentsFolder() { return HomeFolder(); }

std::string TemporaryFolder() {
  std::string temp = AbsoluteFromEnv("TMPDIR");
  return temp.empty() ? std::string("/tmp") : temp;
}

namespace {
std::string ReadProgramPath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}
}  // namespace

std::string ProgramPath() {
  // The program file of a process stays the same until it runs another (which starts afresh): it is read
  // once. A file moved or replaced while the program runs keeps the path it was started from.
  static const std::string path = ReadProgramPath();
  return path;
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0) return {};
  // The main program is reported without a name or by the name it was started with.
  if (info.dli_fname == nullptr || info.dli_fname[0] == 0) return ProgramPath();
  std::string path = info.dli_fname;
  if (path[0] != '/') {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return ProgramPath();
    path = real;
    std::free(real);
  }
  return path;
}

Status RuntimeFolder(std::string& folder) {
  std::string base = AbsoluteFromEnv("XDG_RUNTIME_DIR");
  std::string path = base.empty() ? "/tmp/korvel-" + std::to_string(::geteuid()) : base + "/korvel";
  Status status = MakePrivateFolder(path);
  if (status == Status::Ok) folder = path;
  return status;
}

Status RuntimeSubfolder(const std::string& name, std::string& folder) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return detail::Fail(Status::InvalidArgument);
  std::string runtime;
  Status status = RuntimeFolder(runtime);
  if (status != Status::Ok) return status;
  std::string path = runtime + "/" + name;
  status = MakePrivateFolder(path);
  if (status == Status::Ok) folder = path;
  return status;
}

}  // namespace korvel::system
