#include "dtm/vantra/support/IniFile.h"

#include "common/ZubDataConversion.h"
#include "platform/text/codec.h"

namespace {

CStdStr<WCHAR> Widen(const std::string& bytes) { return CStdStr<WCHAR>(korvel::text::Cp1252ToUtf16(bytes)); }

}  // namespace

bool MatchWildcard(const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& pattern) {
  if (pattern.empty()) return false;
  const auto star = pattern.find(u'*');
  if (star == CStdStr<WCHAR>::npos) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] != u'?' && pattern[i] != text[i]) return false;
    }
    return true;
  }
  if (star == 0) {
    const CStdStr<WCHAR> rest(pattern.substr(1));
    const CStdStr<WCHAR> literal(rest.substr(0, rest.find(u'*')));
    if (literal.empty()) return true;
    // Only the first occurrence of the literal is tried.
    const auto at = text.find(literal);
    if (at == CStdStr<WCHAR>::npos) return false;
    return MatchWildcard(CStdStr<WCHAR>(text.substr(at)), rest);
  }
  if (text.size() < pattern.size()) return false;
  if (text.compare(0, star, pattern, 0, star) != 0) return false;
  return MatchWildcard(CStdStr<WCHAR>(text.substr(star)), CStdStr<WCHAR>(pattern.substr(star)));
}

bool CIniFile::ReadByte(char& byte) { return m_pFile->Read(&byte, 1) == 1; }

bool CIniFile::SeekNextSection() {
  const ULONGLONG length = m_pFile->GetLength();
  if (length == 0) return false;
  if (m_pFile->GetPosition() < length) m_pFile->Seek(1, CFile::current);
  bool wrapped = false;
  for (ULONGLONG count = 0; count < length;) {
    char byte = 0;
    if (!ReadByte(byte)) {
      if (wrapped) return false;
      wrapped = true;
      m_pFile->SeekToBegin();
      continue;
    }
    ++count;
    if (byte == '[') {
      m_pFile->Seek(-1, CFile::current);
      return true;
    }
  }
  return false;
}

bool CIniFile::ReadSectionHeader(const CStdStr<WCHAR>& pattern, CStdStr<WCHAR>* name) {
  const ULONGLONG start = m_pFile->GetPosition();
  char byte = 0;
  if (!ReadByte(byte) || byte != '[') {
    m_pFile->Seek(static_cast<LONGLONG>(start), CFile::begin);
    return false;
  }
  std::string bytes;
  bool closed = false;
  while (ReadByte(byte)) {
    if (byte == ']') {
      closed = true;
      break;
    }
    if (byte == '\r') break;
    bytes.push_back(byte);
  }
  m_pFile->Seek(static_cast<LONGLONG>(start), CFile::begin);
  if (!closed) return false;
  *name = Widen(bytes);
  return MatchWildcard(*name, pattern);
}

bool CIniFile::FindSection(const CStdStr<WCHAR>& pattern, ULONGLONG* offset) {
  if (!SeekNextSection()) return false;
  const ULONGLONG first = m_pFile->GetPosition();
  for (;;) {
    *offset = m_pFile->GetPosition();
    CStdStr<WCHAR> name;
    if (ReadSectionHeader(pattern, &name)) return true;
    if (!SeekNextSection()) return false;
    // Back at the first header: the whole file has been passed.
    if (m_pFile->GetPosition() == first) return false;
  }
}

bool CIniFile::ReadLine(std::string& line, bool& atEnd) {
  line.clear();
  atEnd = false;
  char byte = 0;
  bool any = false;
  while (ReadByte(byte)) {
    any = true;
    if (byte == '\r') {
      char next = 0;
      return ReadByte(next) && next == '\n';
    }
    line.push_back(byte);
  }
  atEnd = !any;
  return true;
}

bool CIniFile::ReadHeaderLine(CStdStr<WCHAR>* line) {
  std::string bytes;
  bool atEnd = false;
  if (!ReadLine(bytes, atEnd) || bytes.empty()) return false;
  if (bytes.find('[') == std::string::npos || bytes.find(']') == std::string::npos) return false;
  *line = Widen(bytes);
  return true;
}

bool CIniFile::ReadEntry(CStdStr<WCHAR>* key, CStdStr<WCHAR>* value, CStdStr<WCHAR>* line) {
  std::string bytes;
  bool atEnd = false;
  if (!ReadLine(bytes, atEnd) || atEnd) return false;
  if (bytes.find_first_of("[]") != std::string::npos) return false;
  const auto equals = bytes.find('=');
  std::string keyBytes = bytes.substr(0, equals);
  std::string valueBytes;
  if (equals != std::string::npos) {
    for (std::size_t i = equals + 1; i < bytes.size(); ++i) {
      if (bytes[i] != '=') valueBytes.push_back(bytes[i]);
    }
  }
  *key = Widen(keyBytes);
  *value = Widen(valueBytes);
  *line = Widen(bytes);
  return true;
}

bool CIniFile::Lookup(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, CStdStr<WCHAR>& value) {
  if (m_bFileOpen == 0 || m_pFile == nullptr) return false;
  try {
    ULONGLONG offset = 0;
    if (!FindSection(section, &offset)) return false;
    m_pFile->Seek(static_cast<LONGLONG>(offset), CFile::begin);
    CStdStr<WCHAR> line;
    if (!ReadHeaderLine(&line)) return false;
    CStdStr<WCHAR> entryKey;
    CStdStr<WCHAR> entryValue;
    for (;;) {
      if (!ReadEntry(&entryKey, &entryValue, &line)) return false;
      if (entryKey == key) break;
    }
    // The next lookup examines this section first.
    if (offset > 0) m_pFile->Seek(static_cast<LONGLONG>(offset - 1), CFile::begin);
    value = entryValue;
    return true;
  } catch (const CException&) {
    return false;
  }
}

bool CIniFile::GetString(CStdStr<WCHAR> section, CStdStr<WCHAR> key, CStdStr<WCHAR>* value) {
  if (value == nullptr) return false;
  CStdStr<WCHAR> text;
  if (!Lookup(section, key, text)) return false;
  *value = text;
  return true;
}

bool CIniFile::GetUInt16(CStdStr<WCHAR> section, CStdStr<WCHAR> key, std::uint16_t* value, int base) {
  if (value == nullptr || (base != 0 && base != 1)) return false;
  CStdStr<WCHAR> text;
  if (!Lookup(section, key, text)) return false;
  return base == 0 ? CDataConversionHelper::DecTextToUInt16(text, value, false)
                   : CDataConversionHelper::HexTextToUInt16(text, value, false);
}

bool CIniFile::GetDateTime(CStdStr<WCHAR> section, CStdStr<WCHAR> key, std::int64_t* time) {
  if (time == nullptr) return false;
  CStdStr<WCHAR> text;
  if (!Lookup(section, key, text)) return false;
  return CDataConversionHelper::DateTimeTextToTime(text, time, false);
}
