#include "dtm/vantra/support/ZipWriter.h"

#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <atomic>
#include <cstdio>

#include "platform/text/codec.h"

bool WriteZipArchive(const std::u16string& archivePath, const std::vector<ZipWriterEntry>& entries) {
  const std::string target = korvel::text::Utf16ToUtf8(archivePath);
  if (target.empty()) return false;
  static std::atomic<unsigned> counter{0};
  const std::string temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  if (::access(temporary.c_str(), F_OK) == 0) return false;
  zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool written = true;
  for (const ZipWriterEntry& entry : entries) {
    const std::string name = korvel::text::Utf16ToCp1252(entry.name);
    zip_fileinfo info{};
    const bool folder = !name.empty() && (name.back() == '\\' || name.back() == '/');
    if (folder) info.external_fa = 0x10;  // the directory attribute
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, folder ? 0 : Z_DEFLATED,
                              folder ? 0 : Z_DEFAULT_COMPRESSION, entry.data.size() >= 0xFFFFFFFFu) != ZIP_OK) {
      written = false;
      break;
    }
    if (!entry.data.empty() &&
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK) {
      written = false;
    }
    if (zipCloseFileInZip(zip) != ZIP_OK) written = false;
    if (!written) break;
  }
  if (zipClose(zip, nullptr) != ZIP_OK) written = false;
  if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool ReadZipEntries(const std::u16string& archivePath, std::vector<ZipWriterEntry>& entries) {
  entries.clear();
  unzFile zip = unzOpen64(korvel::text::Utf16ToUtf8(archivePath).c_str());
  if (zip == nullptr) return false;
  bool read = true;
  int at = unzGoToFirstFile(zip);
  for (; at == UNZ_OK && read; at = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[1024] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      read = false;
      break;
    }
    ZipWriterEntry entry;
    for (const char c : std::string(name)) entry.name.push_back(static_cast<unsigned char>(c));
    char chunk[65536];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0)
      entry.data.append(chunk, static_cast<std::size_t>(got));
    if (got < 0 || unzCloseCurrentFile(zip) != UNZ_OK) read = false;
    entries.push_back(std::move(entry));
  }
  unzClose(zip);
  return read && at == UNZ_END_OF_LIST_OF_FILE;
}
