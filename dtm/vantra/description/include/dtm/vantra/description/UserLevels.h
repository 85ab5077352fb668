#pragma once
// The user levels of the commissioning software: each a uniqueID, names, a role and a password digest
// (never clear text). The device DTM neither checks passwords nor compares levels: it hands the list to
// the frame as an archive image, and the frame looks levels up by name and checks entered passwords.
//
// The password check is an access gate of the user interface, not a protection of the controller: the
// digest form (unsalted SHA-256, fixed by the device description files) lets anyone who holds a
// description try passwords offline, and the controller itself knows nothing of user levels.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"

class CArchive;

struct CUserLevel {
  std::u16string uniqueId;
  CLabels labels;
  std::u16string role;
  std::u16string password;  // the digest text as the description gives it; empty when none
};

class CUserLevels {
 public:
  CUserLevels() = default;
  CUserLevels(const CUserLevels&) = default;
  CUserLevels& operator=(const CUserLevels&) = default;
  virtual ~CUserLevels() = default;

  void Clear() { m_levels.clear(); }
  void Swap(CUserLevels& other) { m_levels.swap(other.m_levels); }
  void AddLevel(const CUserLevel& level) { m_levels.push_back(level); }
  void Assign(CUserLevels& target) const {
    if (&target != this) target.m_levels = m_levels;
  }
  // A count, then per level: uniqueID, labels, role, password. Reading empties the list first.
  void Serialize(CArchive& ar);
  const std::vector<CUserLevel>& GetLevels() const { return m_levels; }

  // Lookups by name compare exactly (case-sensitive) and take the first level of that name.
  // Empties `names` and appends every level's name in list order; true.
  bool GetLevelNames(std::vector<std::u16string>& names) const;
  // Copies the first level of that name; false (and `level` untouched) when there is none.
  bool FindLevel(const std::u16string& name, CUserLevel& level) const;
  // The level's label or description in its label set's language, then "en", then "en-TT"; empty when
  // there is no such level.
  std::u16string GetLabel(const std::u16string& name) const;
  std::u16string GetDescription(const std::u16string& name) const;
  // The level's role; empty when there is no such level.
  std::u16string GetRole(const std::u16string& name) const;
  bool HasPassword(const std::u16string& name) const;
  // Whether `password` opens the level: any text opens a level without digest; otherwise the SHA-256
  // digest of the password in Windows-1252 (one byte per UTF-16 unit, '?' for a unit outside it) must
  // equal the stored digest text, compared without regard to case and in constant time. The converted
  // bytes are wiped before the answer. False when there is no such level.
  bool CheckPassword(const std::u16string& name, const std::u16string& password) const;
  // Equal when both hold as many levels and every name of this list names, in the other, a level with
  // the same role and digest text; labels and order do not count.
  bool operator==(const CUserLevels& other) const;
  bool operator!=(const CUserLevels& other) const { return !(*this == other); }

 private:
  const CUserLevel* Find(const std::u16string& name) const;

  std::vector<CUserLevel> m_levels;
};

namespace korvel::description {
std::vector<std::uint8_t> WriteUserLevelsImage(CUserLevels& levels);
// False on an image that ends early; the levels read before stay.
bool ReadUserLevelsImage(std::span<const std::uint8_t> image, CUserLevels& levels);
}  // namespace korvel::description
