#pragma once
// How a parameter may be accessed: the access kind of an entry, and the flags template of a device
// description from which an entry takes its access in the PreOP state and its backup flag.
#include <cstdint>
#include <string>

class CArchive;

namespace korvel::parameters {
// Access kinds.
inline constexpr int kAccessNone = 0;
inline constexpr int kAccessConst = 1;
inline constexpr int kAccessRead = 2;
inline constexpr int kAccessWrite = 3;
inline constexpr int kAccessReadWrite = 4;
inline constexpr int kAccessNoAccess = 5;
}  // namespace korvel::parameters

class CParameterAccess {
 public:
  CParameterAccess() = default;
  explicit CParameterAccess(int kind) : m_kind(kind) {}
  CParameterAccess(const CParameterAccess&) = default;
  CParameterAccess& operator=(const CParameterAccess&) = default;
  virtual ~CParameterAccess() = default;
  virtual CParameterAccess* Clone() const { return new CParameterAccess(*this); }

  // "const", "read", "write", "readWrite", "noAccess", else "ro", "wo", "rw" (exact). False, and kind 0,
  // for any other text.
  bool SetFromText(const std::u16string& text);
  int GetKind() const { return m_kind; }
  void SetKind(int kind) { m_kind = kind; }
  void Serialize(CArchive& ar);

 private:
  std::int32_t m_kind = 0;
};

class CParameterFlags {
 public:
  // Access codes of the flags.
  static constexpr int kReadOnly = 0;
  static constexpr int kWriteOnly = 1;
  static constexpr int kReadWrite = 2;

  CParameterFlags() = default;
  CParameterFlags(const CParameterFlags&) = default;
  CParameterFlags& operator=(const CParameterFlags&) = default;
  virtual ~CParameterFlags() = default;
  virtual CParameterFlags* Clone() const { return new CParameterFlags(*this); }

  bool SetName(const std::u16string& uniqueId);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  bool SetFromTexts(const std::u16string& access, const std::u16string& readRestrictions,
                    const std::u16string& writeRestrictions);
  // Set when the text is exactly "1".
  bool SetBackupFromText(const std::u16string& text);
  bool SetSettingFromText(const std::u16string& text);
  static int ParseRestriction(const std::u16string& text);

  int GetAccess() const { return m_access; }
  int GetReadRestrictions() const { return m_readRestrictions; }
  int GetWriteRestrictions() const { return m_writeRestrictions; }
  bool GetBackup() const { return m_backup; }
  bool GetSetting() const { return m_setting; }
  // The access the flags give an entry in the PreOP state, as an access text.
  bool GetPreOpAccessText(std::u16string& text) const;

 private:
  std::u16string m_uniqueId;
  std::int32_t m_access = 0;
  std::int32_t m_readRestrictions = 0;
  std::int32_t m_writeRestrictions = 0;
  bool m_backup = false;
  bool m_setting = false;
};
