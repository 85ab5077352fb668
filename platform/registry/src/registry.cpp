// The registry calls over the hive files.
//
// Each hive is loaded into memory and kept there together with the stamp of the file it came from
// (device, inode, size, modification and change times). The loaded file stays open, so its inode number
// cannot be handed to another file while we compare against it: a file renamed into place by another
// process always shows a different stamp. Every call first checks the stamp and reloads when it changed.
// A change takes the hive's lock file (flock), reloads if needed, applies itself to the tree, writes the
// whole tree to a temporary file, syncs it and renames it over the hive (first removing the temporary
// files of writers killed while saving). Changes of two processes to different keys therefore never undo
// each other. Volatile keys are part of the tree but never written;
// they are carried over when the tree is reloaded.
//
// Where the hives live: with $KORVEL_REGISTRY_DIR set, all three in that folder. Otherwise HKCU is the
// user's ($XDG_CONFIG_HOME/korvel/registry), and HKCR and HKLM are the machine's when the suite runs from an
// installation: they are read from the installation's registry folder (found from this library's own
// place, KORVEL_MACHINE_REGISTRY below it; written at install time). A user who cannot write that folder
// gets ERROR_ACCESS_DENIED for any change of those hives, before anything is written. Without an
// installation folder (the build tree) the three hives are the user's, as with the variable.
//
// Handles are numbers that name an entry of a table holding the hive and the path of the key, so a handle
// stays valid across reloads and a closed or made-up handle is answered with ERROR_INVALID_HANDLE.
#include "platform/registry/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cxxabi.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hive_format.h"
#include "key_tree.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace korvel::registry {

namespace {

using detail::Fold;
using detail::Key;
using detail::Value;

constexpr int kHiveCount = 3;
constexpr const char* kHiveFiles[kHiveCount] = {"HKCR.hive", "HKCU.hive", "HKLM.hive"};
constexpr int kUserHive = 1;
constexpr std::uintptr_t kPredefinedBase = 0x80000000u;
constexpr std::size_t kMaxKeyNameLength = 255;
// Far beyond any real hive; a bigger file is refused (ERROR_BADDB) rather than read into memory.
constexpr off_t kMaxHiveBytes = off_t{256} << 20;
// Rights that let a handle delete keys below it: any write right, or the standard right DELETE.
constexpr REGSAM kDeleteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_DELETE;

struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  FileStamp() = default;
  explicit FileStamp(const struct stat& st)
      : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct Hive {
  std::string folder;    // the folder of `file`
  std::string file;      // empty when no folder could be found for the registry
  bool machine = false;  // one of the installation's hives, changed only by who may write its folder
  bool loaded = false;
  bool onDisk = false;  // `root` came from the file (else there was no file)
  int fd = -1;          // the file `root` came from
  FileStamp stamp;
  Key root;
};

struct Handle {
  int hive = 0;
  std::vector<std::u16string> path;  // folded names from the hive's root
  REGSAM access = 0;
};

struct Registry {
  std::mutex mutex;
  bool rootKnown = false;
  std::string root;
  std::string machineRoot;  // the installation's folder of HKCR and HKLM; empty when they live in `root`
  Hive hives[kHiveCount];
  std::unordered_map<std::uintptr_t, Handle> handles;
  std::uintptr_t nextHandle = 0x100;
};

// Never destroyed: keys may still be closed from destructors of other static objects.
Registry& State() {
  static Registry* registry = new Registry;
  return *registry;
}

LONG ErrnoToStatus(int err) { return (err == EACCES || err == EPERM) ? ERROR_ACCESS_DENIED : ERROR_BADDB; }

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string ResolveRoot() {
  if (const char* dir = std::getenv("KORVEL_REGISTRY_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
    return std::string(config) + "/korvel/registry";
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.config/korvel/registry";
}

#ifdef KORVEL_REGISTRY_TEST_HOOKS
std::string g_machineFolderForTests;  // see UseMachineFolderForTests
#else
bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

// The installation's folder of the machine hives, when this library runs from an installation; empty in
// the build tree and whenever $KORVEL_REGISTRY_DIR is set.
std::string ResolveMachineRoot() {
  if (const char* dir = std::getenv("KORVEL_REGISTRY_DIR"); dir != nullptr && *dir != '\0') return {};
#ifdef KORVEL_REGISTRY_TEST_HOOKS
  return g_machineFolderForTests;
#else
  const std::string library = system::OwnModulePath();
  const std::size_t slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = library.substr(0, slash) + "/" + KORVEL_MACHINE_REGISTRY;
  char resolved[PATH_MAX];
  if (!IsFolder(folder) || realpath(folder.c_str(), resolved) == nullptr) return {};
  return resolved;
#endif
}

Hive& HiveAt(Registry& reg, int index) {
  if (!reg.rootKnown) {
    reg.root = ResolveRoot();
    reg.machineRoot = ResolveMachineRoot();
    reg.rootKnown = true;
    for (int i = 0; i < kHiveCount; ++i) {
      Hive& hive = reg.hives[i];
      hive.machine = i != kUserHive && !reg.machineRoot.empty();
      hive.folder = hive.machine ? reg.machineRoot : reg.root;
      hive.file = hive.folder.empty() ? "" : hive.folder + "/" + kHiveFiles[i];
    }
  }
  return reg.hives[index];
}

// Whether this process may change a hive of the installation: the right to write its folder (the effective
// user's, as the change would be made), else ERROR_ACCESS_DENIED. A folder that is gone cannot be written.
LONG MachineWriteAccess(const Hive& hive) {
  if (faccessat(AT_FDCWD, hive.folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return ERROR_SUCCESS;
  return (errno == EACCES || errno == EPERM || errno == EROFS) ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
}

// Creates the folder and any missing parents, private to the user.
bool MakeFolder(const std::string& path) {
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void StartEmpty(Hive& hive) {
  Key fresh;
  detail::CarryVolatileKeys(hive.root, fresh);
  hive.root = std::move(fresh);
  CloseFd(hive.fd);
  hive.onDisk = false;
  hive.loaded = true;
}

// The hive's lock file, held for one change; flock so that a holder that dies releases it.
class HiveLock {
 public:
  explicit HiveLock(const std::string& file) {
    fd_ = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int rc;
    while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) CloseFd(fd_);
  }
  ~HiveLock() { CloseFd(fd_); }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A damaged file is moved aside (never overwritten) under the first free name of file.bad, file.bad.2, ...
// and the hive starts afresh; the call that met the damage answers ERROR_BADDB.
LONG SetAside(Hive& hive, const struct stat& damaged, const std::string& reason, bool locked) {
  std::optional<HiveLock> lock;
  if (!locked) lock.emplace(hive.file);
  struct stat now;
  if (stat(hive.file.c_str(), &now) != 0 || now.st_dev != damaged.st_dev || now.st_ino != damaged.st_ino)
    return ERROR_BADDB;  // another process has dealt with it already
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = hive.file + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    struct stat st;
    if (lstat(aside.c_str(), &st) == 0) continue;
    if (errno != ENOENT || rename(hive.file.c_str(), aside.c_str()) != 0) break;
    std::fprintf(stderr, "registry: %s is damaged (%s); kept as %s, starting afresh\n", hive.file.c_str(),
                 reason.c_str(), aside.c_str());
    StartEmpty(hive);
    return ERROR_BADDB;
  }
  std::fprintf(stderr, "registry: %s is damaged (%s) and could not be set aside\n", hive.file.c_str(), reason.c_str());
  return ERROR_BADDB;
}

// Closes a descriptor at the end of a scope unless it was handed on.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() { CloseFd(fd_); }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

LONG Load(Hive& hive, bool locked) {
  FdGuard fd(open(hive.file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno != ENOENT) return ErrnoToStatus(errno);
    StartEmpty(hive);
    return ERROR_SUCCESS;
  }
  struct stat st;
  std::string text;
  errno = 0;  // not a regular file, or too big: ERROR_BADDB
  bool readOk = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxHiveBytes;
  if (readOk) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (readOk) {
      if (got == text.size()) {
        readOk = text.size() < static_cast<std::size_t>(kMaxHiveBytes);  // it grew while we read
        if (!readOk) break;
        text.resize(text.size() + 4096);
      }
      const ssize_t n = read(fd.Get(), text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readOk = n == 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  if (!readOk) return ErrnoToStatus(errno);
  Key fresh;
  std::string reason;
  bool parsed;
  try {
    parsed = detail::ReadHiveText(text, fresh, reason);
  } catch (const std::bad_alloc&) {
    throw;  // short of memory, which says nothing about the file
  } catch (const std::exception& e) {
    // The reader tripped over something in the file; whatever it was, the file is not a hive we can use.
    parsed = false;
    reason = e.what();
  }
  if (!parsed) {
    close(fd.Release());
    return SetAside(hive, st, reason, locked);
  }
  detail::CarryVolatileKeys(hive.root, fresh);
  hive.root = std::move(fresh);
  CloseFd(hive.fd);
  hive.fd = fd.Release();
  hive.stamp = FileStamp{st};
  hive.onDisk = true;
  hive.loaded = true;
  return ERROR_SUCCESS;
}

// Brings the tree up to date with the file.
LONG Refresh(Hive& hive, bool locked) {
  if (hive.file.empty()) {
    if (!hive.loaded) StartEmpty(hive);
    return ERROR_SUCCESS;
  }
  struct stat st;
  if (stat(hive.file.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return ErrnoToStatus(errno);
    if (!hive.loaded || hive.onDisk) StartEmpty(hive);
    return ERROR_SUCCESS;
  }
  if (hive.loaded && hive.onDisk && FileStamp(st) == hive.stamp) return ERROR_SUCCESS;
  return Load(hive, locked);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A save writes to <hive>.tmp<pid> first.
constexpr std::string_view kTempInfix = ".tmp";

// Removes the temporary files that writers killed in the middle of a save left behind. The caller holds
// the hive's lock, and a writer has a temporary file only while it holds that lock (it renames the file
// over the hive or removes it before letting go), so every temporary file of the hive found now belongs
// to a writer that is gone, whether or not its process number has been given to another process since.
// Only `ours` is spared: it is opened afresh (and truncated) right after.
void RemoveLeftoverTemps(const Hive& hive, const std::string& ours) {
  const std::size_t slash = hive.file.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : hive.file.substr(0, slash);
  const std::string prefix = hive.file.substr(slash + 1) + std::string(kTempInfix);
  const std::string_view own = std::string_view(ours).substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;  // the save itself reports what is wrong with the folder
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix || name == own) continue;
    const std::string_view pid = name.substr(prefix.size());
    if (pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
    unlinkat(dirfd(dir), entry->d_name, 0);  // a folder of that name is not ours to remove: left alone
  }
  closedir(dir);
}

// Writes the tree to a temporary file and renames it over the hive; the caller holds the hive's lock.
// The data is synced before the rename, so after a crash the hive is the old file or the new one, each
// complete (the folder is not synced: losing the rename only loses the newest change).
bool Save(Hive& hive) {
  const std::string text = detail::WriteHiveText(hive.root);
  const std::string temp = hive.file + std::string(kTempInfix) + std::to_string(getpid());
  RemoveLeftoverTemps(hive, temp);
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (!WriteAll(fd, text) || fsync(fd) != 0 || rename(temp.c_str(), hive.file.c_str()) != 0 || fstat(fd, &st) != 0) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  CloseFd(hive.fd);
  hive.fd = fd;
  hive.stamp = FileStamp{st};
  hive.onDisk = true;
  return true;
}

REGSAM EffectiveAccess(REGSAM sam) {
  constexpr REGSAM kGenericAll = 0x10000000, kGenericWrite = 0x40000000, kGenericRead = 0x80000000,
                   kMaximumAllowed = 0x02000000;
  if (sam & (kGenericAll | kMaximumAllowed)) sam |= KEY_ALL_ACCESS;
  if (sam & kGenericRead) sam |= KEY_READ;
  if (sam & kGenericWrite) sam |= KEY_WRITE;
  return sam;
}

const Handle* Lookup(Registry& reg, HKEY hKey, Handle& predefined) {
  const auto value = reinterpret_cast<std::uintptr_t>(hKey);
  if (value >= kPredefinedBase && value < kPredefinedBase + kHiveCount) {
    predefined = Handle{static_cast<int>(value - kPredefinedBase), {}, KEY_ALL_ACCESS};
    return &predefined;
  }
  auto it = reg.handles.find(value);
  return it == reg.handles.end() ? nullptr : &it->second;
}

HKEY NewHandle(Handle handle) {
  Registry& reg = State();
  std::lock_guard<std::mutex> guard(reg.mutex);
  std::uintptr_t id;
  do {
    id = reg.nextHandle++;
  } while (id == 0 || (id >= kPredefinedBase && id < kPredefinedBase + kHiveCount) || reg.handles.count(id));
  reg.handles.emplace(id, std::move(handle));
  return reinterpret_cast<HKEY>(id);
}

std::u16string_view View(LPCWSTR s) { return s == nullptr ? std::u16string_view() : std::u16string_view(s); }

// Splits "a\b\c" into its names; a trailing separator is allowed, an empty name is not.
LONG SplitPath(LPCWSTR subKey, std::vector<std::u16string>& names) {
  names.clear();
  std::u16string_view s = View(subKey);
  if (!s.empty() && s.back() == u'\\') s.remove_suffix(1);
  if (s.empty()) return ERROR_SUCCESS;
  for (;;) {
    const std::size_t sep = s.find(u'\\');
    const std::u16string_view part = s.substr(0, sep);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    names.emplace_back(part);
    if (sep == std::u16string_view::npos) return ERROR_SUCCESS;
    s.remove_prefix(sep + 1);
  }
}

std::vector<std::u16string> FoldAll(const std::vector<std::u16string>& base, const std::vector<std::u16string>& names) {
  std::vector<std::u16string> path = base;
  for (const std::u16string& n : names) path.push_back(Fold(n));
  return path;
}

bool HasAccess(const Handle& h, REGSAM anyOf) { return anyOf == 0 || (h.access & anyOf) != 0; }

// The registry locked for one call, with the entry of the call's handle (checked for a right the call
// needs: any of `anyOf`, or none for 0) and its hive.
struct Call {
  Call(HKEY hKey, REGSAM anyOf) : lock(State().mutex) {
    handle = Lookup(State(), hKey, predefined);
    if (handle == nullptr) {
      status = ERROR_INVALID_HANDLE;
    } else if (!HasAccess(*handle, anyOf)) {
      status = ERROR_ACCESS_DENIED;
    } else {
      hive = &HiveAt(State(), handle->hive);
    }
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  std::unique_lock<std::mutex> lock;
  Handle predefined;
  const Handle* handle = nullptr;
  Hive* hive = nullptr;
  LONG status = ERROR_SUCCESS;
};

// Runs `read(key, handle)` on the key of an up-to-date hive.
template <typename F>
LONG ReadKey(HKEY hKey, REGSAM anyOf, F&& read) {
  Call call(hKey, anyOf);
  if (call.status != ERROR_SUCCESS) return call.status;
  Hive& hive = *call.hive;
  const Handle* h = call.handle;
  if (const LONG rc = Refresh(hive, false); rc != ERROR_SUCCESS) return rc;
  const Key* key = detail::FindPath(hive.root, h->path);
  if (key == nullptr) return ERROR_KEY_DELETED;
  return read(*key, *h);
}

// Runs `change(root, key, handle, persist)` under the hive's lock on an up-to-date hive, and writes the hive
// when the change sets `persist` (it touched a key that is not volatile). A failed change, or one that
// cannot be written, leaves the tree as it was.
template <typename F>
LONG ChangeKey(HKEY hKey, REGSAM anyOf, F&& change) {
  Call call(hKey, anyOf);
  if (call.status != ERROR_SUCCESS) return call.status;
  Hive& hive = *call.hive;
  const Handle* h = call.handle;
  if (hive.file.empty()) return ERROR_CANTWRITE;
  if (hive.machine) {
    if (const LONG rc = MachineWriteAccess(hive); rc != ERROR_SUCCESS) return rc;
  } else if (!MakeFolder(hive.folder)) {
    return ERROR_CANTWRITE;
  }
  HiveLock lock(hive.file);
  if (!lock.Held()) return ERROR_CANTWRITE;
  if (const LONG rc = Refresh(hive, true); rc != ERROR_SUCCESS) return rc;
  Key* key = detail::FindPath(hive.root, h->path);
  if (key == nullptr) return ERROR_KEY_DELETED;
  Key before = hive.root;
  bool persist = false;
  LONG rc;
  try {
    rc = change(hive.root, *key, *h, persist);
    if (rc == ERROR_SUCCESS && persist && !Save(hive)) rc = ERROR_CANTWRITE;
  } catch (...) {
    hive.root = std::move(before);  // a change cut short by an exception is forgotten like a failed one
    throw;
  }
  if (rc != ERROR_SUCCESS) hive.root = std::move(before);
  return rc;
}

// Runs one registry call so that no exception leaves it: the callers are written against calls that
// answer with a code. What can throw is memory (a copy of a tree or a value, a hive read into memory);
// a hive file the reader chokes on is handled where it is read, as a damaged hive.
template <typename F>
LONG Guarded(F&& call) {
  try {
    return call();
  } catch (const abi::__forced_unwind&) {
    throw;  // a cancelled thread must unwind on
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

// Answers a request for bytes the Windows way: the size alone when there is no buffer, the bytes when
// they fit, else ERROR_MORE_DATA with the size needed.
LONG GiveBytes(const BYTE* src, std::size_t size, BYTE* dst, LPDWORD cbData) {
  if (cbData == nullptr) return dst == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  if (dst != nullptr) {
    if (*cbData < size) {
      *cbData = static_cast<DWORD>(size);
      return ERROR_MORE_DATA;
    }
    if (size != 0) std::memcpy(dst, src, size);
  }
  *cbData = static_cast<DWORD>(size);
  return ERROR_SUCCESS;
}

// Copies a name into a buffer of *cch characters (terminating zero included); on success *cch is the
// length without the zero.
LONG GiveName(std::u16string_view name, LPWSTR buffer, LPDWORD cch) {
  if (*cch <= name.size()) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = u'\0';
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Keys have no class: an empty one.
void GiveNoClass(LPWSTR cls, LPDWORD cchClass) {
  if (cchClass == nullptr) return;
  if (cls != nullptr && *cchClass > 0) cls[0] = u'\0';
  *cchClass = 0;
}

void GiveNoTime(FILETIME* lastWriteTime) {
  if (lastWriteTime != nullptr) std::memset(static_cast<void*>(lastWriteTime), 0, 2 * sizeof(DWORD));
}

std::u16string ToUnits(const std::vector<BYTE>& data) {
  std::u16string units((data.size() + 1) / 2, u'\0');
  for (std::size_t i = 0; i < data.size(); ++i) units[i / 2] |= static_cast<char16_t>(data[i] << (i % 2 * 8));
  return units;
}

std::vector<BYTE> ToBytes(std::u16string_view units) {
  std::vector<BYTE> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<BYTE>(u & 0xFF));
    bytes.push_back(static_cast<BYTE>(u >> 8));
  }
  return bytes;
}

// %NAME% replaced by the environment variable; a name that is not set stays as it is.
std::u16string ExpandEnvironment(std::u16string_view s) {
  std::u16string out;
  while (!s.empty()) {
    const std::size_t open = s.find(u'%');
    const std::size_t close = open == std::u16string_view::npos ? open : s.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    out.append(s.substr(0, open));
    const std::u16string_view name = s.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(text::Utf16ToUtf8(name).c_str());
    if (value != nullptr) {
      out += text::Utf8ToUtf16(value);
      s.remove_prefix(close + 1);
    } else {
      out.append(s.substr(open, close - open));
      s.remove_prefix(close);
    }
  }
  out.append(s);
  return out;
}

DWORD TypeFlag(DWORD type) {
  switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
  }
}

// The value as RegGetValueW hands it out: strings terminated (twice for REG_MULTI_SZ), REG_EXPAND_SZ
// expanded into a REG_SZ unless RRF_NOEXPAND, the type checked against the flags.
LONG ShapeForGet(DWORD flags, DWORD& type, std::vector<BYTE>& data) {
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    std::u16string units = ToUnits(data);
    if (type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
      units = ExpandEnvironment(std::u16string_view(units).substr(0, units.find(u'\0')));
      type = REG_SZ;
    }
    if (units.empty() || units.back() != u'\0') units += u'\0';
    if (type == REG_MULTI_SZ && (units.size() < 2 || units[units.size() - 2] != u'\0')) units += u'\0';
    data = ToBytes(units);
  }
  const DWORD allowed = flags & RRF_RT_ANY;
  if (allowed == RRF_RT_ANY) return ERROR_SUCCESS;
  if ((allowed & TypeFlag(type)) == 0) return ERROR_UNSUPPORTED_TYPE;
  const bool dwordOnly = type == REG_DWORD || (type == REG_BINARY && allowed == RRF_RT_DWORD);
  const bool qwordOnly = type == REG_QWORD || (type == REG_BINARY && allowed == RRF_RT_QWORD);
  if ((dwordOnly && data.size() != 4) || (qwordOnly && data.size() != 8)) return ERROR_DATATYPE_MISMATCH;
  return ERROR_SUCCESS;
}

LONG GetValue(HKEY hkey, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD pdwType, PVOID pvData,
              LPDWORD pcbData) {
  if ((flags & RRF_RT_ANY) == 0 || (pvData != nullptr && pcbData == nullptr)) return ERROR_INVALID_PARAMETER;
  if ((flags & RRF_RT_ANY) != RRF_RT_ANY && (flags & RRF_RT_REG_EXPAND_SZ) && !(flags & RRF_NOEXPAND))
    return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> names;
  if (const LONG rc = SplitPath(subKey, names); rc != ERROR_SUCCESS) return rc;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  const std::u16string folded = Fold(View(valueName));
  LONG rc = ReadKey(hkey, names.empty() ? KEY_QUERY_VALUE : 0, [&](const Key& key, const Handle&) {
    const Key* k = &key;
    for (const std::u16string& n : names)
      if ((k = k->FindSubkey(Fold(n))) == nullptr) return LONG{ERROR_FILE_NOT_FOUND};
    const Value* v = k->FindValue(folded);
    if (v == nullptr) return LONG{ERROR_FILE_NOT_FOUND};
    type = v->type;
    data = v->data;
    return LONG{ERROR_SUCCESS};
  });
  if (rc == ERROR_SUCCESS) rc = ShapeForGet(flags, type, data);
  if (rc != ERROR_SUCCESS) return rc;
  if (pdwType != nullptr) *pdwType = type;
  return GiveBytes(data.data(), data.size(), static_cast<BYTE*>(pvData), pcbData);
}

}  // namespace

std::string RootDirectory() {
  Registry& reg = State();
  std::lock_guard<std::mutex> guard(reg.mutex);
  HiveAt(reg, 0);
  return reg.root;
}

std::string MachineDirectory() {
  Registry& reg = State();
  std::lock_guard<std::mutex> guard(reg.mutex);
  HiveAt(reg, 0);
  return reg.machineRoot;
}

#ifdef KORVEL_REGISTRY_TEST_HOOKS
// Only in the registry the registry's own tests load (platform_registry_testing); see registry_test_hooks.h.
PLATFORM_REGISTRY_API void ResetForTests() {
  Registry& reg = State();
  std::lock_guard<std::mutex> guard(reg.mutex);
  for (Hive& hive : reg.hives) {
    CloseFd(hive.fd);
    hive = Hive{};
  }
  reg.handles.clear();
  reg.rootKnown = false;
  reg.root.clear();
  reg.machineRoot.clear();
}

PLATFORM_REGISTRY_API void UseMachineFolderForTests(const std::string& folder) {
  Registry& reg = State();
  std::lock_guard<std::mutex> guard(reg.mutex);
  g_machineFolderForTests = folder;
}
#endif

}  // namespace korvel::registry

using korvel::registry::ChangeKey;
using korvel::registry::FoldAll;
using korvel::registry::GiveBytes;
using korvel::registry::GiveName;
using korvel::registry::GiveNoClass;
using korvel::registry::GiveNoTime;
using korvel::registry::Handle;
using korvel::registry::ReadKey;
using korvel::registry::SplitPath;
using korvel::registry::View;
using korvel::registry::detail::Fold;
using korvel::registry::detail::Key;
using korvel::registry::detail::Value;

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM samDesired, void*,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if ((dwOptions & ~REG_OPTION_VOLATILE) != 0) return ERROR_INVALID_PARAMETER;
    const bool makeVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
    std::vector<std::u16string> names;
    if (const LONG rc = SplitPath(lpSubKey, names); rc != ERROR_SUCCESS) return rc;
    for (const std::u16string& n : names)
      if (n.size() > korvel::registry::kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;

    Handle opened;
    opened.access = korvel::registry::EffectiveAccess(samDesired);
    bool exists = false;
    // Most calls open a key that is there: look without taking the hive's lock first.
    LONG rc = ReadKey(hKey, 0, [&](const Key& key, const Handle& h) {
      const Key* k = &key;
      for (const std::u16string& n : names)
        if ((k = k->FindSubkey(Fold(n))) == nullptr) return LONG{ERROR_SUCCESS};
      exists = true;
      opened.hive = h.hive;
      opened.path = FoldAll(h.path, names);
      return LONG{ERROR_SUCCESS};
    });
    if (rc == ERROR_SUCCESS && !exists) {
      rc = ChangeKey(hKey, 0, [&](Key&, Key& key, const Handle& h, bool& persist) {
        Key* k = &key;
        bool created = false;
        for (const std::u16string& n : names) {
          if (Key* sub = k->FindSubkey(Fold(n))) {
            k = sub;
            continue;
          }
          if (!korvel::registry::HasAccess(h, KEY_CREATE_SUB_KEY)) return LONG{ERROR_ACCESS_DENIED};
          if (k->isVolatile && !makeVolatile) return LONG{ERROR_CHILD_MUST_BE_VOLATILE};
          k = &k->AddSubkey(n, makeVolatile);
          created = true;
        }
        persist = created && !makeVolatile;
        exists = !created;
        opened.hive = h.hive;
        opened.path = FoldAll(h.path, names);
        return LONG{ERROR_SUCCESS};
      });
    }
    if (rc != ERROR_SUCCESS) return rc;
    *phkResult = korvel::registry::NewHandle(std::move(opened));
    if (lpdwDisposition != nullptr) *lpdwDisposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
  });
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::u16string> names;
    if (const LONG rc = SplitPath(lpSubKey, names); rc != ERROR_SUCCESS) return rc;
    Handle opened;
    opened.access = korvel::registry::EffectiveAccess(samDesired);
    const LONG rc = ReadKey(hKey, 0, [&](const Key& key, const Handle& h) {
      const Key* k = &key;
      for (const std::u16string& n : names)
        if ((k = k->FindSubkey(Fold(n))) == nullptr) return LONG{ERROR_FILE_NOT_FOUND};
      opened.hive = h.hive;
      opened.path = FoldAll(h.path, names);
      return LONG{ERROR_SUCCESS};
    });
    if (rc != ERROR_SUCCESS) return rc;
    *phkResult = korvel::registry::NewHandle(std::move(opened));
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY hKey) {
  return korvel::registry::Guarded([&]() -> LONG {
    auto& reg = korvel::registry::State();
    std::lock_guard<std::mutex> guard(reg.mutex);
    Handle predefined;
    if (korvel::registry::Lookup(reg, hKey, predefined) == nullptr) return ERROR_INVALID_HANDLE;
    reg.handles.erase(reinterpret_cast<std::uintptr_t>(hKey));
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> data(lpData, lpData + (lpData == nullptr ? 0 : cbData));
    return ChangeKey(hKey, KEY_SET_VALUE, [&](Key&, Key& key, const Handle&, bool& persist) {
      key.SetValue(View(lpValueName), dwType, std::move(data));
      persist = !key.isVolatile;
      return LONG{ERROR_SUCCESS};
    });
  });
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
    const std::u16string folded = Fold(View(lpValueName));
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const Key& key, const Handle&) {
      const Value* v = key.FindValue(folded);
      if (v == nullptr) return LONG{ERROR_FILE_NOT_FOUND};
      if (lpType != nullptr) *lpType = v->type;
      return GiveBytes(v->data.data(), v->data.size(), lpData, lpcbData);
    });
  });
}

LONG RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                  LPDWORD pcbData) {
  return korvel::registry::Guarded([&]() -> LONG {
    const DWORD bufferSize = (pvData != nullptr && pcbData != nullptr) ? *pcbData : 0;
    const LONG rc = korvel::registry::GetValue(hkey, lpSubKey, lpValue, dwFlags, pdwType, pvData, pcbData);
    if (rc != ERROR_SUCCESS && (dwFlags & RRF_ZEROONFAILURE) && bufferSize != 0) std::memset(pvData, 0, bufferSize);
    return rc;
  });
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                   LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (lpName == nullptr || lpcchName == nullptr) return ERROR_INVALID_PARAMETER;
    return ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const Key& key, const Handle&) {
      if (dwIndex >= key.subkeys.size()) return LONG{ERROR_NO_MORE_ITEMS};
      if (const LONG rc = GiveName(key.subkeys[dwIndex].name, lpName, lpcchName); rc != ERROR_SUCCESS) return rc;
      GiveNoClass(lpClass, lpcchClass);
      GiveNoTime(lpftLastWriteTime);
      return LONG{ERROR_SUCCESS};
    });
  });
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (lpValueName == nullptr || lpcchValueName == nullptr || (lpData != nullptr && lpcbData == nullptr))
      return ERROR_INVALID_PARAMETER;
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const Key& key, const Handle&) {
      if (dwIndex >= key.values.size()) return LONG{ERROR_NO_MORE_ITEMS};
      const Value& v = key.values[dwIndex];
      if (const LONG rc = GiveName(v.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS) return rc;
      if (lpType != nullptr) *lpType = v.type;
      return GiveBytes(v.data.data(), v.data.size(), lpData, lpcbData);
    });
  });
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                      LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
  return korvel::registry::Guarded([&]() -> LONG {
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const Key& key, const Handle&) {
      std::size_t maxSub = 0, maxName = 0, maxData = 0;
      for (const Key& sub : key.subkeys) maxSub = std::max(maxSub, sub.name.size());
      for (const Value& v : key.values) {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
      }
      GiveNoClass(lpClass, lpcchClass);
      if (lpcSubKeys != nullptr) *lpcSubKeys = static_cast<DWORD>(key.subkeys.size());
      if (lpcbMaxSubKeyLen != nullptr) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSub);
      if (lpcbMaxClassLen != nullptr) *lpcbMaxClassLen = 0;
      if (lpcValues != nullptr) *lpcValues = static_cast<DWORD>(key.values.size());
      if (lpcbMaxValueNameLen != nullptr) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
      if (lpcbMaxValueLen != nullptr) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
      if (lpcbSecurityDescriptor != nullptr) *lpcbSecurityDescriptor = 0;
      GiveNoTime(lpftLastWriteTime);
      return LONG{ERROR_SUCCESS};
    });
  });
}

namespace korvel::registry {
namespace {

// Removes the key at `names` below the handle's key; `whole` allows sub-keys to go with it.
LONG DeleteKey(HKEY hKey, LPCWSTR subKey, bool whole) {
  std::vector<std::u16string> names;
  if (const LONG rc = SplitPath(subKey, names); rc != ERROR_SUCCESS) return rc;
  return ChangeKey(hKey, kDeleteRights, [&](Key& root, Key&, const Handle& h, bool& persist) {
    const std::vector<std::u16string> path = FoldAll(h.path, names);
    if (path.empty()) return LONG{ERROR_ACCESS_DENIED};  // a hive's root stays
    Key* parent = detail::FindPath(root, std::vector<std::u16string>(path.begin(), path.end() - 1));
    Key* target = parent == nullptr ? nullptr : parent->FindSubkey(path.back());
    if (target == nullptr) return LONG{ERROR_FILE_NOT_FOUND};
    if (!whole && !target->subkeys.empty()) return LONG{ERROR_ACCESS_DENIED};
    persist = !target->isVolatile;
    parent->RemoveSubkey(path.back());
    return LONG{ERROR_SUCCESS};
  });
}

}  // namespace
}  // namespace korvel::registry

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
    return korvel::registry::DeleteKey(hKey, lpSubKey, false);
  });
}

LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  return korvel::registry::Guarded([&]() -> LONG {
    if (!View(lpSubKey).empty()) return korvel::registry::DeleteKey(hKey, lpSubKey, true);
    return ChangeKey(hKey, korvel::registry::kDeleteRights, [&](Key&, Key& key, const Handle&, bool& persist) {
      key.subkeys.clear();
      key.values.clear();
      persist = !key.isVolatile;
      return LONG{ERROR_SUCCESS};
    });
  });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return korvel::registry::Guarded([&]() -> LONG {
    const std::u16string folded = Fold(View(lpValueName));
    return ChangeKey(hKey, KEY_SET_VALUE, [&](Key&, Key& key, const Handle&, bool& persist) {
      if (!key.RemoveValue(folded)) return LONG{ERROR_FILE_NOT_FOUND};
      persist = !key.isVolatile;
      return LONG{ERROR_SUCCESS};
    });
  });
}

LONG RegFlushKey(HKEY hKey) {
  return korvel::registry::Guarded(
      [&] { return ReadKey(hKey, 0, [](const Key&, const Handle&) { return LONG{ERROR_SUCCESS}; }); });
}
