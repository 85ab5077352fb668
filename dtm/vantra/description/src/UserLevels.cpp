/*
 * Answers questions about user levels by identifier and checks a typed password against the digest
 * text stored with a level. The lookups go through one linear search, and an unknown name gives
 * false or an empty text. A password check turns the text into single bytes, hashes them, and
 * compares the digest text without regard to letter case, wiping its own working copies on the
 * way.
 */
#include <string.h>

#include <string>

#include "dtm/vantra/description/UserLevels.h"
#include "dtm/vantra/support/ShaHash.h"
#include "platform/text/codec.h"

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

// Equal without regard to ASCII letter case, looking at every character whatever it finds, so the time
// taken tells nothing of where two digest texts differ.
bool EqualNoCaseConstantTime(const std::u16string& left, const std::u16string& right) {
  // Unequal lengths must count from the start, because the shorter text is padded with zeros
  // below. Otherwise "ab" would equal "ab" followed by a zero character.
  unsigned difference = left.size() == right.size() ? 0u : 1u;
  const std::size_t length = left.size() > right.size() ? left.size() : right.size();
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t a = i < left.size() ? LowerAscii(left[i]) : u'\0';
    const char16_t b = i < right.size() ? LowerAscii(right[i]) : u'\0';
    difference |= static_cast<unsigned>(a ^ b);
  }
  return difference == 0;
}

}  // namespace

// The result points into m_levels and is no copy. If two levels share an identifier, the first one
// is found.
const CUserLevel* CUserLevels::Find(const std::u16string& name) const {
  for (const CUserLevel& level : m_levels) {
    if (level.uniqueId == name) return &level;
  }
  return nullptr;
}

bool CUserLevels::GetLevelNames(std::vector<std::u16string>& names) const {
  names.clear();
  for (const CUserLevel& level : m_levels) names.push_back(level.uniqueId);
  return true;
}

// The output is left untouched when the name is unknown.
bool CUserLevels::FindLevel(const std::u16string& name, CUserLevel& level) const {
  const CUserLevel* found = Find(name);
  if (found == nullptr) return false;
  level = *found;
  return true;
}

std::u16string CUserLevels::GetLabel(const std::u16string& name) const {
  const CUserLevel* level = Find(name);
  return level != nullptr ? level->labels.GetLabel() : std::u16string();
}

std::u16string CUserLevels::GetDescription(const std::u16string& name) const {
  const CUserLevel* level = Find(name);
  return level != nullptr ? level->labels.GetDescription() : std::u16string();
}

std::u16string CUserLevels::GetRole(const std::u16string& name) const {
  const CUserLevel* level = Find(name);
  return level != nullptr ? level->role : std::u16string();
}

bool CUserLevels::HasPassword(const std::u16string& name) const {
  const CUserLevel* level = Find(name);
  return level != nullptr && !level->password.empty();
}

// An unknown level refuses, while a level with no stored password accepts any text; HasPassword
// tells the two kinds of level apart.
bool CUserLevels::CheckPassword(const std::u16string& name, const std::u16string& password) const {
  const CUserLevel* level = Find(name);
  if (level == nullptr) return false;
  if (level->password.empty()) return true;
  // One byte per UTF-16 unit, so a surrogate pair gives two replacement bytes.
  std::string bytes(password.size(), '\0');
  // Converting unit by unit keeps the byte count equal to password.size(). For example U+20AC
  // becomes the one byte 0x80.
  for (std::size_t i = 0; i < password.size(); ++i) {
    const std::string unit = korvel::text::Utf16ToCp1252(std::u16string_view(&password[i], 1));
    bytes[i] = unit.empty() ? '?' : unit[0];
  }
  std::u16string digest;
  {
    ShaContext context;
    ShaInit(&context);
    ShaUpdate32(&context, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                false);
    ShaFinal(&context);
    digest = korvel::text::Utf8ToUtf16(context.GetResult());
  }
  // A plain memset on a buffer that is not read again may be optimised away; explicit_bzero is
  // not.
  explicit_bzero(bytes.data(), bytes.size());
  const bool match = EqualNoCaseConstantTime(digest, level->password);
  explicit_bzero(digest.data(), digest.size() * sizeof(char16_t));
  return match;
}

// The order of the levels does not matter, and labels are not compared. The pointer mine cannot be
// null, as its identifier comes from this very list.
bool CUserLevels::operator==(const CUserLevels& other) const {
  if (m_levels.size() != other.m_levels.size()) return false;
  for (const CUserLevel& level : m_levels) {
    const CUserLevel* mine = Find(level.uniqueId);
    const CUserLevel* theirs = other.Find(level.uniqueId);
    if (theirs == nullptr || mine->role != theirs->role || mine->password != theirs->password) return false;
  }
  return true;
}
