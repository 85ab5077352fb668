#pragma once
// Named file mappings backed by POSIX shared memory. The Windows names ("Global\\X", "Local\\X", "X")
// become per-user shared-memory objects (the user id is part of the name), created with mode 0600; an
// existing object is used only when it belongs to us and grants nobody else access.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system/error.h"

namespace korvel::system {

// The shared-memory object name ("/korvel-<uid>-<kind>-...") for a Windows object name. `kind` keeps
// mappings and events apart. "Global\" and "Local\" stay distinct scopes, "Local\X" and "X" are the same
// object. InvalidArgument for an empty name or one too long for the system.
Status SharedObjectName(std::string_view windows_name, std::string_view kind, std::string& shm_name);

// A mapped view of a named shared-memory object. Move-only; unmaps on destruction. The object lives
// until the FileMapping that created it is closed or destroyed (views open elsewhere stay valid); one
// left behind by a creator that crashed is found by the next Create of that name as existing.
class FileMapping {
 public:
  enum class Access { ReadOnly, ReadWrite };

  FileMapping() = default;
  ~FileMapping();
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  // Creates the object with `size` zero bytes, or opens it when it exists (then `already_existed` is
  // true and SetLastError(ERROR_ALREADY_EXISTS), as CreateFileMapping does; an existing object smaller
  // than `size` is grown). Maps it read-write. The creator removes the name when it closes.
  Status Create(std::string_view name, std::size_t size, bool& already_existed);
  // Opens an existing object and maps all of it. NotFound when there is none.
  Status Open(std::string_view name, Access access);
  // Unmaps; a creator also removes the name so that later opens find nothing.
  void Close();

  void* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  bool IsMapped() const { return data_ != nullptr; }

 private:
  friend class NamedEvent;  // an event is a small mapping of its own kind
  explicit FileMapping(std::string_view kind) : kind_(kind) {}

  std::string_view kind_ = "map";
  void* data_ = nullptr;
  std::size_t size_ = 0;
  std::string shm_name_;
  bool creator_ = false;
};

}  // namespace korvel::system
