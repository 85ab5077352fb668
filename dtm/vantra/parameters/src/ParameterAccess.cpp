/*
 * Turns access and restriction texts into numeric codes and, for the flags, back into one access
 * text. An unmatched text sets a fallback code rather than keeping the old one. GetPreOpAccessText
 * combines the access with the two restriction codes that SetFromTexts stored.
 */
#include "dtm/vantra/parameters/ParameterAccess.h"

#include <string_view>
#include <utility>

#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "platform/archive/archive.h"

using namespace korvel::parameters;

// Matching is exact, so "RW" does not match "rw". An unknown text overwrites the previous kind
// with kAccessNone and returns false.
bool CParameterAccess::SetFromText(const std::u16string& text) {
  static constexpr std::pair<std::u16string_view, int> kTexts[] = {
      {u"const", kAccessConst},
      {u"read", kAccessRead},
      {u"write", kAccessWrite},
      {u"readWrite", kAccessReadWrite},
      {u"noAccess", kAccessNoAccess},
      // The flags' short forms.
      {u"ro", kAccessRead},
      {u"wo", kAccessWrite},
      {u"rw", kAccessReadWrite},
  };
  for (const auto& [name, kind] : kTexts) {
    if (text == name) {
      m_kind = kind;
      return true;
    }
  }
  m_kind = kAccessNone;
  return false;
}

void CParameterAccess::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The kind is stored as its bare number, so renumbering the kAccess constants would change the
    // meaning of stored records.
    WriteInt32(ar, m_kind);
  } else {
    m_kind = ReadInt32(ar);
  }
}

bool CParameterFlags::SetName(const std::u16string& uniqueId) {
  m_uniqueId = uniqueId;
  return true;
}

int CParameterFlags::ParseRestriction(const std::u16string& text) {
  if (text == u"PreOP" || text == u"PreOp") return 1;
  if (text == u"PreOP_SafeOP") return 2;
  if (text == u"PreOP_OP") return 3;
  if (text == u"SafeOP") return 4;
  if (text == u"SafeOP_OP") return 5;
  if (text == u"OP") return 6;
  return 0;
}

bool CParameterFlags::SetFromTexts(const std::u16string& access, const std::u16string& readRestrictions,
                                   const std::u16string& writeRestrictions) {
  // Any text other than "wo" and "rw", including an empty one, gives read-only.
  m_access = access == u"wo" ? kWriteOnly : access == u"rw" ? kReadWrite : kReadOnly;
  m_readRestrictions = ParseRestriction(readRestrictions);
  m_writeRestrictions = ParseRestriction(writeRestrictions);
  return true;
}

bool CParameterFlags::SetBackupFromText(const std::u16string& text) {
  m_backup = text == u"1";
  return true;
}

bool CParameterFlags::SetSettingFromText(const std::u16string& text) {
  m_setting = text == u"1";
  return true;
}

bool CParameterFlags::GetPreOpAccessText(std::u16string& text) const {
  // Restrictions 4 to 6 name states that exclude PreOP.
  const auto allowed = [](int restriction) { return restriction < 4 || restriction > 6; };
  const bool read = allowed(m_readRestrictions);
  const bool write = allowed(m_writeRestrictions);
  switch (m_access) {
    case kReadOnly: text = read ? u"read" : u"noAccess"; break;
    case kWriteOnly: text = write ? u"write" : u"noAccess"; break;
    // With "rw", no read restriction (0) and the write restriction "SafeOP_OP" (5), read is true
    // and write is false, so the text is "read".
    case kReadWrite: text = read && write ? u"readWrite" : read ? u"read" : write ? u"write" : u"noAccess"; break;
    default: text = u"noAccess"; break;
  }
  return true;
}
