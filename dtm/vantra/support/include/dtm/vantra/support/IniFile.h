#pragma once
// Single values of an INI-style text (the manifests of firmware packages), read by section and key.
// Lines end with CR LF; "[" and "]" belong to section headers only; a key is everything before the first
// "=", the value everything after it without any further "="; nothing is trimmed and there are no
// comments. Bytes above 0x7F are Windows-1252 characters.
#include <cstdint>

#include "common/StdString.h"
#include "platform/archive/archive.h"

// Matches `text` against `pattern` ("*" any run, "?" any one character in the parts without a star),
// case-sensitively. The empty pattern matches nothing.
bool MatchWildcard(const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& pattern);

class CIniFile {
 public:
  CIniFile() = default;
  virtual ~CIniFile() = default;

  // The section named by `section` (a MatchWildcard pattern) and its entry `key` (exact): the value.
  bool GetString(CStdStr<WCHAR> section, CStdStr<WCHAR> key, CStdStr<WCHAR>* value);
  // Base 0 reads the value as decimal, base 1 as hexadecimal; the target is written only on success.
  bool GetUInt16(CStdStr<WCHAR> section, CStdStr<WCHAR> key, std::uint16_t* value, int base);
  // "DD.MM.YYYY HH.MM" as local time.
  bool GetDateTime(CStdStr<WCHAR> section, CStdStr<WCHAR> key, std::int64_t* time);

  // Set by the user: the file (owned and opened by the user, kept alive across lookups) and a non-zero
  // flag while it is attached. The reader leaves the position at the section of the last lookup, so
  // the next lookup in the same section does not rescan the file.
  int m_bFileOpen = 0;
  CFile* m_pFile = nullptr;

 private:
  bool Lookup(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, CStdStr<WCHAR>& value);
  bool SeekNextSection();
  bool FindSection(const CStdStr<WCHAR>& pattern, ULONGLONG* offset);
  bool ReadSectionHeader(const CStdStr<WCHAR>& pattern, CStdStr<WCHAR>* name);
  bool ReadHeaderLine(CStdStr<WCHAR>* line);
  bool ReadEntry(CStdStr<WCHAR>* key, CStdStr<WCHAR>* value, CStdStr<WCHAR>* line);
  // One line up to CR LF or the end of the file; false for a CR not followed by LF. `atEnd` tells that
  // the file ended before any byte of the line.
  bool ReadLine(std::string& line, bool& atEnd);
  bool ReadByte(char& byte);
};
