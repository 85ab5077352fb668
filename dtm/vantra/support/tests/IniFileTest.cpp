// Lookups in package manifests: sections in any order, exact keys, line ends, wildcard section names.
#include "dtm/vantra/support/IniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A manifest as the package tools write it, with CR LF, or with the line ends replaced.
std::string Manifest(const char* lineEnd = "\r\n") {
  // Several lines are traps for the lookups below: a second "=" in a value, a key without "=",
  // blanks around "=", the same key in two sections, and a value that looks like a section header.
  const char* lines[] = {"[Header]",
                         "Visum=ABC",
                         "Meaning=Firmware=final",
                         "Date=31.12.2020 23.59",
                         "Name",
                         "",
                         "[Version]",
                         "SoftwareVersion=0x0110",
                         "HardwareVersion = 0x0200",
                         "BaseVersion=272",
                         "[Other]",
                         "SoftwareVersion=0x9999",
                         "Broken=[x]",
                         "After=1"};
  std::string text;
  for (const char* line : lines) text += std::string(line) + lineEnd;
  return text;
}

// Joins a memory file with an ini object that reads from it. The ini holds a pointer to the file
// member of the same Reader, so a copied Reader would still point into the original. The file is
// declared first and therefore outlives the ini on destruction.
struct Reader {
  explicit Reader(const std::string& text) : file(reinterpret_cast<const BYTE*>(text.data()), text.size()) {
    // The members are set directly, so no file on disk has to be opened.
    ini.m_pFile = &file;
    ini.m_bFileOpen = 1;
  }
  CStdStr<WCHAR> String(const char16_t* section, const char16_t* key, bool* found = nullptr) {
    // A missing entry comes back as "<missing>", which keeps it apart from a key that is present
    // with an empty value, such as Name.
    CStdStr<WCHAR> value = u"unchanged";
    const bool ok = ini.GetString(section, key, &value);
    if (found != nullptr) *found = ok;
    return ok ? value : CStdStr<WCHAR>(u"<missing>");
  }
  CMemFile file;
  CIniFile ini;
};

TEST(IniFile, LookupsInAnyOrder) {
  Reader reader(Manifest());
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  };
  // The cases run on one Reader, so each lookup begins in the state the previous one left behind.
  // The order of the rows is part of the test, and the first lookup is repeated in the last row
  // after several misses.
  const Case cases[] = {
      {u"Other", u"SoftwareVersion", u"0x9999"},  // the last section first
      {u"Header", u"Visum", u"ABC"},              // wraps around to offset 0
      {u"Header", u"Meaning", u"Firmwarefinal"},  // every further "=" dropped
      {u"Header", u"Name", u""},                  // a line without "="
      {u"Version", u"SoftwareVersion", u"0x0110"},
      {u"Version", u"HardwareVersion", u"<missing>"},  // the key is "HardwareVersion "
      {u"Version", u"HardwareVersion ", u" 0x0200"},
      {u"Version", u"Visum", u"<missing>"},  // only in its own section
      {u"Other", u"After", u"<missing>"},    // "[x]" ends the section
      {u"Ver*", u"BaseVersion", u"272"},
      {u"*sion", u"BaseVersion", u"272"},
      {u"V?rsion", u"BaseVersion", u"272"},
      {u"version", u"BaseVersion", u"<missing>"},  // case counts
      {u"Missing", u"Visum", u"<missing>"},
      {u"Header", u"Visum", u"ABC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reader.String(c.section, c.key), c.expected)
        << std::string(c.section, c.section + std::char_traits<char16_t>::length(c.section));
  }
}

TEST(IniFile, TypedValues) {
  Reader reader(Manifest());
  std::uint16_t version = 7;
  // The last argument picks the notation: 1 takes "0x0110", which is 256 + 16 = 272, while 0 takes
  // the plain decimal "272" below. The text must fit the notation, so 0 is refused for "0x0110",
  // and so is 2.
  EXPECT_TRUE(reader.ini.GetUInt16(u"Version", u"SoftwareVersion", &version, 1));
  EXPECT_EQ(version, 272);
  version = 7;
  EXPECT_FALSE(reader.ini.GetUInt16(u"Version", u"SoftwareVersion", &version, 0));
  EXPECT_FALSE(reader.ini.GetUInt16(u"Version", u"SoftwareVersion", &version, 2));
  // The refused calls must leave the caller's value as it was.
  EXPECT_EQ(version, 7);
  EXPECT_TRUE(reader.ini.GetUInt16(u"Version", u"BaseVersion", &version, 0));
  EXPECT_EQ(version, 272);

  const char* old = std::getenv("TZ");
  // The text is copied because the pointer from getenv may no longer be valid after setenv.
  const std::string saved = old != nullptr ? old : "";
  // The date in the manifest has no zone and is read as local time, so the zone is fixed to UTC to
  // get one expected number.
  setenv("TZ", "UTC0", 1);
  tzset();
  std::int64_t time = 0;
  EXPECT_TRUE(reader.ini.GetDateTime(u"Header", u"Date", &time));
  // This is 31 December 2020, 23:59:00 UTC, one minute before 1609459200, the start of 2021.
  EXPECT_EQ(time, 1609459140);
  EXPECT_FALSE(reader.ini.GetDateTime(u"Header", u"Visum", &time));
  // An unset TZ differs from an empty one, so it is removed again instead of being set to an empty
  // text.
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(IniFile, BrokenLineEndsAndEmptyInputsFailCleanly) {
  {
    Reader reader(Manifest("\n"));  // one header line per file, nothing usable after it
    EXPECT_EQ(reader.String(u"Version", u"SoftwareVersion"), u"<missing>");
  }
  {
    Reader reader(Manifest("\r"));  // a CR without LF makes the line unreadable
    EXPECT_EQ(reader.String(u"Header", u"Visum"), u"<missing>");
  }
  // Each text stops at a different point: before any header, inside one, right after one, or on a
  // CR without its LF. In the last but one the key and value are there, yet the lone CR makes the
  // line unusable.
  for (const char* text : {"", "no sections", "[", "[Header", "[Header]", "[Header]\r\nVisum=ABC\r", "]]]["}) {
    Reader reader(text);
    EXPECT_EQ(reader.String(u"Header", u"Visum"), u"<missing>") << text;
  }
  {
    Reader reader("[Header]\r\nVisum=ABC");  // the last line may end at the end of the file
    EXPECT_EQ(reader.String(u"Header", u"Visum"), u"ABC");
  }
  // With no file attached the lookup reports failure; so does a null destination further down.
  CIniFile detached;
  CStdStr<WCHAR> value;
  EXPECT_FALSE(detached.GetString(u"Header", u"Visum", &value));
  Reader reader(Manifest());
  EXPECT_FALSE(reader.ini.GetString(u"Header", u"Visum", nullptr));
}

TEST(IniFile, MatchWildcard) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool match;
  };
  // A star may stand for nothing when it is the whole pattern, yet "Ver*" does not match "Ver". In
  // "onion" the text "on" fits right at the start, and the later one at the end is not accepted
  // for "*on". An empty pattern matches nothing, not even an empty text.
  const Case cases[] = {
      {u"Version", u"Version", true},
      {u"Version", u"Ver*", true},
      {u"Version", u"*sion", true},
      {u"Version", u"V?rsion", true},
      {u"Version", u"", false},
      {u"", u"", false},
      {u"", u"*", true},
      {u"Version", u"**", true},
      {u"onion", u"*on", false},
      {u"Version", u"version", false},
      {u"Ver", u"Ver*", false},
      {u"Version", u"V*s*n", true},
      {u"Versions", u"Ver?ion*", false},  // before a star "?" is compared as it is
      {u"Version", u"Versio", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " / "
        << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
  }
}

}  // namespace
