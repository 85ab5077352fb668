#pragma once
// The class library's file over a disk file: one POSIX descriptor with seek, length, read, write, set
// length and name. Like the class library's file it raises CFileException when the system refuses a write,
// a seek or a change of length; every caller that stores a file catches it and turns it into its own
// result, so no exception leaves the layer that writes.
//
// Storing without losing what was stored: CreateBeside opens a new file in the folder of the file that will
// be replaced, with the mode that file has (or the mode a new file would get), and CommitOver, after
// everything was written, makes the written bytes durable and renames the new file over the old one. Until
// then the old file stays as it was; a failed or abandoned write leaves only the new file, which Discard
// removes.
//
// The new file is named ".<name>.XXXXXX.tmp" after the target "<name>" and holds an exclusive lock for as
// long as its writer has it open. A writer that was killed leaves its file behind, unlocked: the next
// CreateBeside for the same target removes such files (of the running user, and only those no live writer
// holds), so kills never pile up files beside the target, and a write in progress elsewhere is never
// touched.
#include <cstdint>
#include <string>

#include "platform/archive/archive.h"

class CDiskFile : public CFile {
 public:
  enum OpenMode { modeRead = 0, modeReadWrite = 1, modeCreate = 2 };

  CDiskFile() = default;
  ~CDiskFile() override;
  CDiskFile(const CDiskFile&) = delete;
  CDiskFile& operator=(const CDiskFile&) = delete;

  // Opens `path` (UTF-8) for reading, for reading and writing, or creates it empty (mode 0666 less the
  // umask). False, with errno kept, when the system refuses; a file already open is closed first.
  bool Open(const std::string& path, OpenMode mode);
  bool Open(const std::u16string& path, OpenMode mode);
  // Who may read a new target: as the umask allows (files the user names), or the user alone (0600, the
  // user's private data). A target that exists keeps its own mode either way.
  enum class Access { Umask, Private };
  // A new empty file in the folder of `target` with a unique name, with the mode of `target` when that
  // exists, else the mode `access` gives; false when the folder takes no new file. Files that earlier
  // killed writes of `target` left are removed first.
  bool CreateBeside(const std::string& target, Access access = Access::Umask);
  // Whether `entry` (a name in a folder) is the form CreateBeside gives the new files of the target
  // named `name` in that folder.
  static bool IsTemporaryNameOf(const std::string& entry, const std::string& name);
  // Writes the data to the disk, closes the file and renames it to `target`; false (the file removed,
  // `target` untouched) when any step fails.
  bool CommitOver(const std::string& target);
  // Closes and removes a file made by CreateBeside; nothing for another file.
  void Discard();
  // Writes the data to the disk and closes; false when the system reports an error.
  bool Close();
  bool IsOpen() const { return m_fd >= 0; }
  const std::string& GetFilePath() const { return m_path; }

  UINT Read(void* buffer, UINT count) override;
  // Writes every byte; raises CFileException (diskFull when the disk, or the simulated space, is full;
  // hardIO otherwise) and keeps what was written before the failure.
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetLength() const override;
  ULONGLONG GetPosition() const override;
  void SetLength(ULONGLONG length) override;
  std::u16string GetFileName() const override;

  // Test support: the file cannot grow beyond `bytes`, as on a full disk (writes stop there with
  // diskFull). Unlimited by default.
  void SetSpaceLimit(ULONGLONG bytes) { m_spaceLimit = bytes; }

 private:
  int m_fd = -1;
  std::string m_path;
  bool m_temporary = false;
  ULONGLONG m_spaceLimit = ~0ULL;
};
