#include "dtm/vantra/support/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <cerrno>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/text/codec.h"

namespace {

// An archive in memory, read through minizip's file functions.
struct MemoryArchive {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
};

voidpf MemoryOpen(voidpf opaque, const void*, int) { return opaque; }
uLong MemoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* archive = static_cast<MemoryArchive*>(stream);
  const std::size_t left = archive->size - archive->position;
  const std::size_t count = size < left ? size : left;
  if (count > 0) std::memcpy(buffer, archive->data + archive->position, count);
  archive->position += count;
  return static_cast<uLong>(count);
}
uLong MemoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T MemoryTell(voidpf, voidpf stream) { return static_cast<MemoryArchive*>(stream)->position; }
long MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* archive = static_cast<MemoryArchive*>(stream);
  std::uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = archive->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = archive->size; break;
    default: return -1;
  }
  if (offset > archive->size || base + offset > archive->size) return -1;
  archive->position = static_cast<std::size_t>(base + offset);
  return 0;
}
int MemoryClose(voidpf, voidpf) { return 0; }
int MemoryError(voidpf, voidpf) { return 0; }

// The parts of an entry name below the target folder; false when the name would leave it.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive
  std::string part;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (part == "..") return false;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else if (name[i] == '\0') {
      return false;
    } else {
      part.push_back(name[i]);
    }
  }
  return !parts.empty();
}

// Creates the folder `name` under `parent` when missing and opens it, never following a link.
int OpenFolderAt(int parent, const std::string& name) {
  if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Creates the target folder: the folders of its last component (which may hold "\" or "/") are made,
// the parent must exist.
int OpenTarget(const std::u16string& targetPath) {
  std::string path = korvel::text::Utf16ToUtf8(targetPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty()) return -1;
  // The caller's own path up to the parent is trusted; only the last component is created.
  const auto slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return -1;
  if (last.empty()) return parentFd;
  const int fd = OpenFolderAt(parentFd, last);
  close(parentFd);
  return fd;
}

class Unpacker {
 public:
  Unpacker(unzFile zip, int targetFd, std::uint64_t limit) : m_zip(zip), m_target(targetFd), m_limit(limit) {}

  bool Run() {
    // Every name is checked before the first byte is written.
    std::vector<Entry> entries;
    int status = unzGoToFirstFile(m_zip);
    while (status == UNZ_OK) {
      Entry entry;
      if (!ReadEntry(entry)) return false;
      entries.push_back(std::move(entry));
      status = unzGoToNextFile(m_zip);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) return false;
    status = unzGoToFirstFile(m_zip);
    for (const Entry& entry : entries) {
      if (status != UNZ_OK || !Unpack(entry)) return false;
      status = unzGoToNextFile(m_zip);
    }
    return true;
  }

 private:
  struct Entry {
    std::vector<std::string> parts;
    bool folder = false;
  };

  bool ReadEntry(Entry& entry) {
    unz_file_info64 info{};
    char name[4096];
    if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename >= sizeof name) return false;
    std::string stored(name, info.size_filename);
    // Names are UTF-8 when the archive says so, else Windows-1252.
    const bool utf8 = (info.flag & (1u << 11)) != 0;
    const std::string local = utf8 ? stored : korvel::text::Utf16ToUtf8(korvel::text::Cp1252ToUtf16(stored));
    // Archives made on Unix carry the file type: a link is never made.
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    const unsigned type = static_cast<unsigned>(info.external_fa >> 16) & S_IFMT;
    if (host == 3 && type == S_IFLNK) return false;
    if (!SplitEntryName(local, entry.parts)) return false;
    entry.folder = local.back() == '/' || local.back() == '\\';
    return true;
  }

  bool Unpack(const Entry& entry) {
    // Folders of the name, opened one by one below the target without following links.
    int fd = dup(m_target);
    const std::size_t folders = entry.folder ? entry.parts.size() : entry.parts.size() - 1;
    for (std::size_t i = 0; i < folders && fd >= 0; ++i) {
      const int next = OpenFolderAt(fd, entry.parts[i]);
      close(fd);
      fd = next;
    }
    if (fd < 0) return false;
    const bool ok = entry.folder || WriteFile(fd, entry.parts.back());
    close(fd);
    return ok;
  }

  bool WriteFile(int folder, const std::string& name) {
    if (unzOpenCurrentFile(m_zip) != UNZ_OK) return false;
    // Written under a temporary name and renamed, so a failed entry leaves no partial file behind.
    const std::string temporary = "." + name + ".unpacking";
    const int out = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
      unzCloseCurrentFile(m_zip);
      return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
      const int count = unzReadCurrentFile(m_zip, buffer, sizeof buffer);
      if (count == 0) break;
      if (count < 0) {
        ok = false;
        break;
      }
      m_total += static_cast<unsigned>(count);
      if (m_total > m_limit || write(out, buffer, static_cast<std::size_t>(count)) != count) {
        ok = false;
        break;
      }
    }
    // The check sum is compared on close.
    if (unzCloseCurrentFile(m_zip) != UNZ_OK) ok = false;
    if (close(out) != 0) ok = false;
    if (ok) ok = renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
    if (!ok) unlinkat(folder, temporary.c_str(), 0);
    return ok;
  }

  unzFile m_zip;
  int m_target;
  std::uint64_t m_limit;
  std::uint64_t m_total = 0;
};

bool UnpackInto(unzFile zip, const std::u16string& targetPath, std::uint64_t limit) {
  if (zip == nullptr) return false;
  const int target = OpenTarget(targetPath);
  bool ok = false;
  if (target >= 0) {
    ok = Unpacker(zip, target, limit).Run();
    close(target);
  }
  unzClose(zip);
  return ok;
}

}  // namespace

CZipExtractor::CZipExtractor(const std::u16string& archivePath) : m_archivePath(archivePath) {}

CZipExtractor::~CZipExtractor() = default;

bool CZipExtractor::ExtractFile(const std::u16string& targetPath) {
  std::string path = korvel::text::Utf16ToUtf8(m_archivePath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // The target folder first: a target that cannot be made unpacks nothing.
  const int target = OpenTarget(targetPath);
  if (target < 0) return false;
  close(target);
  return UnpackInto(unzOpen64(path.c_str()), targetPath, m_sizeLimit);
}

bool CZipExtractor::ExtractMemory(const std::uint8_t* data, std::size_t size, const std::u16string& targetPath) {
  if (data == nullptr) return false;
  const int target = OpenTarget(targetPath);
  if (target < 0) return false;
  close(target);
  MemoryArchive archive{data, size, 0};
  zlib_filefunc64_def functions{};
  functions.zopen64_file = MemoryOpen;
  functions.zread_file = MemoryRead;
  functions.zwrite_file = MemoryWrite;
  functions.ztell64_file = MemoryTell;
  functions.zseek64_file = MemorySeek;
  functions.zclose_file = MemoryClose;
  functions.zerror_file = MemoryError;
  functions.opaque = &archive;
  return UnpackInto(unzOpen2_64("memory", &functions), targetPath, m_sizeLimit);
}

bool CZipExtractor::ExtractResource(const std::u16string& resourceName, const std::u16string& targetPath) {
  const auto* file = korvel::resources::FindFile(korvel::resources::ResId::Named(u"ZIP"),
                                                 korvel::resources::ResId::Named(resourceName));
  if (file == nullptr) return false;
  return ExtractMemory(file->data.data(), file->data.size(), targetPath);
}
