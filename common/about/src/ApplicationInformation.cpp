/*
 * Reads the version block of a module file once, keeps it as raw bytes and looks each answer up in
 * it on request. The constructor that takes a name turns it into a path with ResolveModuleFile
 * before reading; when that fails the block stays empty, and the queries then fall back to
 * defaults or empty results. Texts are found through GetTranslation, which supplies the string
 * table's part of the lookup path, while version numbers come from the fixed part. The queries
 * leave the block unchanged, so they can be called in any order.
 */
#include "common/about/ApplicationInformation.h"

#include <algorithm>
#include <cwctype>

#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "platform/version/version.h"

namespace {

std::u16string BaseName(const std::u16string& path) {
  const auto slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The base name without the extension of a Windows program or library and without blanks, lower case.
std::u16string ComparableName(std::u16string name) {
  // Both extensions are tried in turn, so "a.dll.exe" becomes "a". The name must be longer than
  // the extension, so a bare ".exe" stays as it is.
  for (const char16_t* extension : {u".exe", u".dll"}) {
    const std::u16string ext(extension);
    if (name.size() > ext.size()) {
      std::u16string tail = name.substr(name.size() - ext.size());
      std::transform(tail.begin(), tail.end(), tail.begin(),
                     [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
      if (tail == ext) name.resize(name.size() - ext.size());
    }
  }
  std::u16string result;
  // "Vantra Plandek.exe" ends up as "vantraplandek". Only A to Z are folded to lower case; other
  // letters have to match exactly.
  for (char16_t c : name) {
    if (c == u' ') continue;
    result += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  }
  return result;
}

std::u16string TextValue(const std::vector<BYTE>& block, const std::u16string& path) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (block.empty() || !VerQueryValueW(block.data(), reinterpret_cast<LPCWSTR>(path.c_str()), &value, &length) ||
      value == nullptr) {
    return {};
  }
  // The value points into the block, so the text is copied out. The length may count the closing
  // NUL, which would defeat the ends_with test in GetLegalText if it stayed.
  std::u16string text(static_cast<const char16_t*>(value), length);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

}  // namespace

std::string CApplicationInformation::ResolveModuleFile(const std::u16string& fileName) {
  const std::string program = korvel::system::ProgramPath();
  // A name with a separator is used as a path even if its last part matches the running program,
  // and so is every name when the program's own path is unknown.
  if (!program.empty() && fileName.find_first_of(u"/\\") == std::u16string::npos &&
      ComparableName(fileName) == ComparableName(BaseName(korvel::text::Utf8ToUtf16(program)))) {
    return program;
  }
  return korvel::text::Utf16ToUtf8(fileName);
}

CApplicationInformation::CApplicationInformation(const std::u16string& fileName, std::u16string defaultName)
    : m_DefaultName(std::move(defaultName)) {
  const std::u16string path = korvel::text::Utf8ToUtf16(ResolveModuleFile(fileName));
  const auto* name = reinterpret_cast<LPCWSTR>(path.c_str());
  const DWORD size = GetFileVersionInfoSizeW(name, nullptr);
  if (size == 0) return;
  m_Block.resize(size);
  // The buffer already has its full size here, so a failed read must empty it, or HasVersionBlock
  // would report a block that was never read.
  if (!GetFileVersionInfoW(name, 0, size, m_Block.data())) m_Block.clear();
}

CApplicationInformation::CApplicationInformation(std::vector<BYTE> block, std::u16string defaultName)
    : m_Block(std::move(block)), m_DefaultName(std::move(defaultName)) {}

CApplicationInformation::~CApplicationInformation() = default;

std::u16string CApplicationInformation::GetTranslation() const {
  LPVOID value = nullptr;
  UINT length = 0;
  if (m_Block.empty() ||
      !VerQueryValueW(m_Block.data(), reinterpret_cast<LPCWSTR>(u"\\VarFileInfo\\Translation"), &value, &length) ||
      value == nullptr || length < 4) {
    return u"040904B0";
  }
  const auto* words = static_cast<const BYTE*>(value);
  // Two little-endian words, language first: the bytes 09 04 B0 04 give 0x0409 and 0x04B0, hence
  // "040904b0".
  const unsigned language = static_cast<unsigned>(words[0] | (words[1] << 8));
  const unsigned codePage = static_cast<unsigned>(words[2] | (words[3] << 8));
  return korvel::text::Format(reinterpret_cast<const WCHAR*>(u"%04x%04x"), language, codePage);
}

std::u16string CApplicationInformation::GetStringValue(const std::u16string& name) const {
  if (m_Block.empty()) return {};
  return TextValue(m_Block, u"\\StringFileInfo\\" + GetTranslation() + u"\\" + name);
}

std::u16string CApplicationInformation::GetLegalText() const {
  const std::u16string legal = GetStringValue(u"LegalCopyright");
  const std::u16string company = GetStringValue(u"CompanyName");
  // The match is exact, including case and punctuation; any difference at the end gets the company
  // name appended.
  if (!company.empty() && legal.ends_with(company)) return legal;
  return legal + u" " + company;
}

std::u16string CApplicationInformation::GetVersionText(bool withRevision, bool allFour) const {
  if (m_Block.empty()) return m_DefaultName;
  std::u16string text = GetStringValue(u"InternalName");
  VS_FIXEDFILEINFO fixed;
  if (!GetFixedFileInfo(fixed)) return text;
  const int major = static_cast<int>(fixed.dwFileVersionMS >> 16),
            minor = static_cast<int>(fixed.dwFileVersionMS & 0xFFFF);
  const int revision = static_cast<int>(fixed.dwFileVersionLS >> 16),
            build = static_cast<int>(fixed.dwFileVersionLS & 0xFFFF);
  auto format = [](const char16_t* pattern, int number) {
    return korvel::text::Format(reinterpret_cast<const WCHAR*>(pattern), number);
  };
  text += format(u" %i", major);
  if (allFour || build != 0) {
    text += format(u".%i", minor) + format(u".%i", revision) + format(u".%i", build);
    return text;
  }
  // Two digits, a leading zero dropped: 5 gives 5, 12 gives 12, 0 gives 0.
  std::u16string minorText = format(u"%.2i", minor);
  if (!minorText.empty() && minorText.front() == u'0') minorText.erase(0, 1);
  text += u"." + minorText;
  if (withRevision) text += format(u" Revision %i", revision);
  return text;
}

bool CApplicationInformation::GetFixedFileInfo(VS_FIXEDFILEINFO& fixed) const {
  LPVOID value = nullptr;
  UINT length = 0;
  if (m_Block.empty() || !VerQueryValueW(m_Block.data(), reinterpret_cast<LPCWSTR>(u"\\"), &value, &length) ||
      value == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  // Copied byte by byte, so the value needs no particular alignment inside the block. `fixed` is
  // written only on success.
  std::copy_n(static_cast<const BYTE*>(value), sizeof fixed, reinterpret_cast<BYTE*>(&fixed));
  return true;
}
