#pragma once
// Version records of binaries. Every module built with a VERSIONINFO statement in its resource script
// carries the record, laid out as the Windows VS_VERSIONINFO block, in its ELF section ".korvel_version"
// (written by the resource compiler). The Win32-shaped readers below take a file path, find that section
// in the ELF file and answer the usual queries on the block. Any file that is not a well-formed ELF file
// with the section (missing, truncated, damaged, hostile) gives "no data": size 0 / FALSE, never a crash.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/wintypes.h"

// The fixed part of the version record (value of "\").
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

namespace korvel::version {

inline constexpr const char* kSectionName = ".korvel_version";
inline constexpr DWORD kFixedSignature = 0xFEEF04BD;

// The version record as a script states it.
struct VersionInfo {
  WORD fileVersion[4] = {0, 0, 0, 0};     // FILEVERSION a,b,c,d
  WORD productVersion[4] = {0, 0, 0, 0};  // PRODUCTVERSION a,b,c,d
  DWORD fileFlagsMask = 0, fileFlags = 0, fileOS = 0, fileType = 0, fileSubtype = 0;
  struct StringTable {
    std::u16string key;  // language and code page as eight hex digits, e.g. u"040904b0"
    std::vector<std::pair<std::u16string, std::u16string>> values;  // (name, text) in script order
  };
  std::vector<StringTable> stringTables;            // BLOCK "StringFileInfo"
  std::vector<std::pair<WORD, WORD>> translations;  // VALUE "Translation": (language, code page) pairs
};

// Lays the record out as a VS_VERSIONINFO block (little-endian, 32-bit aligned children).
std::vector<BYTE> BuildVersionBlock(const VersionInfo& info);

// The bytes of the section `name` of an ELF file (32- or 64-bit, little-endian), read as data: the file is
// not loaded. Every offset and size is checked against the file size; nullopt for a file that cannot be
// opened, is not such an ELF file, is truncated or damaged, lacks the section or whose section is larger
// than `maxSize`.
std::optional<std::vector<BYTE>> ReadElfSection(const std::string& path, std::string_view name, std::uint64_t maxSize);

// Reads the ".korvel_version" section of an ELF file (32- or 64-bit, little-endian). Every offset and size
// is checked against the file size; nullopt for a file that cannot be opened, is not such an ELF file, is
// truncated or damaged, lacks the section, or whose section does not hold a plausible version block.
std::optional<std::vector<BYTE>> ReadVersionSection(const std::string& path);

// Looks a value up in a version block whose root length field is trusted to lie within `block`
// (the span form checks it). Path as for VerQueryValueW. Returns the value's bytes; for text values the
// span covers the characters including the terminating NUL. nullopt when the path is not present.
std::optional<std::span<const BYTE>> QueryValue(std::span<const BYTE> block, std::u16string_view path,
                                                bool* isText = nullptr);

}  // namespace korvel::version

// Win32-shaped readers. Paths are wide (UTF-16) and converted to UTF-8 file names.
// Size of the version block of the file, 0 when it has none. *lpdwHandle (optional) is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the block into lpData. FALSE when the file has no block or dwLen is smaller than the block
// (a partial block would let VerQueryValueW read beyond the caller's buffer).
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// u"\\" gives the VS_FIXEDFILEINFO (*puLen = 52 bytes), u"\\VarFileInfo\\Translation" the (language,
// code page) WORD pairs (*puLen in bytes), u"\\StringFileInfo\\040904b0\\ProductName" the NUL-terminated
// text (*puLen in characters including the NUL). Keys compare without regard to ASCII case. FALSE when
// the value is not in the block or the block is damaged; the pointer then is null.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);
inline DWORD GetFileVersionInfoSize(LPCWSTR f, LPDWORD h) { return GetFileVersionInfoSizeW(f, h); }
inline BOOL GetFileVersionInfo(LPCWSTR f, DWORD h, DWORD n, LPVOID d) { return GetFileVersionInfoW(f, h, n, d); }
inline BOOL VerQueryValue(LPCVOID b, LPCWSTR s, LPVOID* p, UINT* n) { return VerQueryValueW(b, s, p, n); }
