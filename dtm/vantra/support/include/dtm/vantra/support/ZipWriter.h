#pragma once
// Writes a ZIP archive from entries held in memory. Entry names are taken as given (any separator) and
// stored in the Windows-1252 code page; a name ending in "\" or "/" is a folder entry without data. The
// archive is written under a temporary name beside its target and renamed into place only when complete,
// so a failed write leaves no cut archive and an earlier file of that name stays. The process's current
// folder is never changed.
#include <string>
#include <vector>

struct ZipWriterEntry {
  std::u16string name;
  std::string data;
};

// True when every entry was written and the archive is in place at `archivePath`.
bool WriteZipArchive(const std::u16string& archivePath, const std::vector<ZipWriterEntry>& entries);

// Every entry of the archive at `archivePath`, in archive order: its stored name (Windows-1252 bytes, as
// text of one character a byte) and its data. False when the archive cannot be read whole.
bool ReadZipEntries(const std::u16string& archivePath, std::vector<ZipWriterEntry>& entries);
