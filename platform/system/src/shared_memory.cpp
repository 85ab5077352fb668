#include "platform/system/shared_memory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix_util.h"

namespace korvel::system {

Status SharedObjectName(std::string_view windows_name, std::string_view kind, std::string& shm_name) {
  std::string escaped = detail::EscapeObjectName(windows_name);
  if (escaped.empty() || kind.empty()) return detail::Fail(Status::InvalidArgument);
  std::string name = "/korvel-" + std::to_string(::geteuid()) + "-" + std::string(kind) + "-" + escaped;
  if (name.size() > NAME_MAX) return detail::Fail(Status::InvalidArgument);
  shm_name = std::move(name);
  return Status::Ok;
}

namespace detail {
namespace {

Status OpenSharedObject(const std::string& shm_name, bool create, bool writable, std::size_t size, int& fd_out,
                        bool& created, std::size_t& size_out) {
  created = false;
  UniqueFd fd;
  if (create) {
    fd.Reset(::shm_open(shm_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    created = fd.Get() >= 0;
    if (!created && errno != EEXIST) return StatusFromErrno(errno);
  }
  if (!created) {
    fd.Reset(::shm_open(shm_name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC, 0));
    if (fd.Get() < 0) return StatusFromErrno(errno);
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return StatusFromErrno(errno);
  // Only an object of our own that nobody else can touch is trusted; another user could otherwise hand
  // us data or read ours.
  if (!OwnedPrivately(st.st_uid, st.st_mode)) return Fail(Status::AccessDenied);
  std::size_t current = static_cast<std::size_t>(st.st_size);
  if (create && current < size) {
    if (::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
      int error = errno;
      if (created) ::shm_unlink(shm_name.c_str());
      return StatusFromErrno(error);
    }
    current = size;
  }
  // An object of size 0 is one whose creator has not sized it yet: not there for an opener.
  if (current == 0) return Fail(Status::NotFound);
  size_out = current;
  fd_out = fd.Release();
  return Status::Ok;
}

}  // namespace

Status MapSharedObject(const std::string& shm_name, bool create, bool writable, std::size_t size, void*& data,
                       std::size_t& mapped_size, bool& created) {
  int fd = -1;
  Status status = OpenSharedObject(shm_name, create, writable, size, fd, created, mapped_size);
  if (status != Status::Ok) return status;
  UniqueFd owner(fd);  // the mapping stays valid after the descriptor is closed
  void* p = ::mmap(nullptr, mapped_size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    int error = errno;
    if (created) ::shm_unlink(shm_name.c_str());
    return StatusFromErrno(error);
  }
  data = p;
  return Status::Ok;
}

}  // namespace detail

FileMapping::~FileMapping() { Close(); }

FileMapping::FileMapping(FileMapping&& other) noexcept
    : kind_(other.kind_),
      data_(other.data_),
      size_(other.size_),
      shm_name_(std::move(other.shm_name_)),
      creator_(other.creator_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.creator_ = false;
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    Close();
    kind_ = other.kind_;
    data_ = other.data_;
    size_ = other.size_;
    shm_name_ = std::move(other.shm_name_);
    creator_ = other.creator_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.creator_ = false;
  }
  return *this;
}

Status FileMapping::Create(std::string_view name, std::size_t size, bool& already_existed) {
  already_existed = false;
  if (size == 0) return detail::Fail(Status::InvalidArgument);
  Close();
  std::string shm_name;
  Status status = SharedObjectName(name, kind_, shm_name);
  if (status != Status::Ok) return status;
  bool created = false;
  status = detail::MapSharedObject(shm_name, true, true, size, data_, size_, created);
  if (status != Status::Ok) return status;
  shm_name_ = std::move(shm_name);
  creator_ = created;
  already_existed = !created;
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return Status::Ok;
}

Status FileMapping::Open(std::string_view name, Access access) {
  Close();
  std::string shm_name;
  Status status = SharedObjectName(name, kind_, shm_name);
  if (status != Status::Ok) return status;
  bool created = false;
  status = detail::MapSharedObject(shm_name, false, access == Access::ReadWrite, 0, data_, size_, created);
  if (status != Status::Ok) return status;
  shm_name_ = std::move(shm_name);
  creator_ = false;
  return Status::Ok;
}

void FileMapping::Close() {
  if (data_ != nullptr) ::munmap(data_, size_);
  if (creator_) ::shm_unlink(shm_name_.c_str());
  data_ = nullptr;
  size_ = 0;
  creator_ = false;
  shm_name_.clear();
}

}  // namespace korvel::system
