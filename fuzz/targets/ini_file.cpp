// Package manifests: lookups of every kind in several sections, in an order that makes the reader wrap
// around the end of the text, as the firmware package reader asks them.
#include <cstdint>

#include "dtm/vantra/support/IniFile.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemFile file(data, size);
  CIniFile ini;
  ini.m_pFile = &file;
  ini.m_bFileOpen = 1;
  CStdStr<WCHAR> text;
  std::uint16_t version = 0;
  std::int64_t time = 0;
  (void)ini.GetString(u"Header", u"Visum", &text);
  (void)ini.GetUInt16(u"Version", u"SoftwareVersion", &version, 1);
  (void)ini.GetDateTime(u"Header", u"Date", &time);
  (void)ini.GetUInt16(u"V*ion", u"BaseVersion", &version, 0);
  (void)ini.GetString(u"*Files", u"File1", &text);
  (void)ini.GetString(u"?", u"", &text);
  (void)MatchWildcard(korvel::fuzz::Wide(data, size), u"*a*?b*");
  return 0;
}
