#pragma once
// The user levels of the commissioning software: each a uniqueID, names, a role and a password digest
// (never clear text). The device DTM neither checks passwords nor compares levels: it hands the list to
// the frame as an archive image.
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
  void AddLevel(const CUserLevel& level) { m_levels.push_back(level); }
  void Assign(CUserLevels& target) const {
    if (&target != this) target.m_levels = m_levels;
  }
  // A count, then per level: uniqueID, labels, role, password. Reading empties the list first.
  void Serialize(CArchive& ar);
  const std::vector<CUserLevel>& GetLevels() const { return m_levels; }

 private:
  std::vector<CUserLevel> m_levels;
};

namespace korvel::description {
std::vector<std::uint8_t> WriteUserLevelsImage(CUserLevels& levels);
// False on an image that ends early; the levels read before stay.
bool ReadUserLevelsImage(std::span<const std::uint8_t> image, CUserLevels& levels);
}  // namespace korvel::description
