#pragma once
// A small per-user settings store: one registry key below HKEY_CURRENT_USER, opened with full access
// (created non-volatile when asked), with text and 32-bit number values and subkeys. The USB hardware
// enumeration keeps its device records with it. CZubUserSettingsBase answers every operation neutrally,
// so that a caller can run against a store that keeps nothing.
//
// A store owns its key handle and closes it when destroyed. There is no reopening and no caching: values
// are written through at once. The store has no lock; its users serialise access across processes.
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "platform/registry/registry.h"

class CZubUserSettingsBase {
 public:
  CZubUserSettingsBase() = default;
  explicit CZubUserSettingsBase(const CStdStr<WCHAR>& keyPath) : m_sKeyPath(keyPath) {}
  virtual ~CZubUserSettingsBase() = default;
  CZubUserSettingsBase(const CZubUserSettingsBase&) = delete;
  CZubUserSettingsBase& operator=(const CZubUserSettingsBase&) = delete;

  virtual DWORD GetDword(const CStdStr<WCHAR>& valueName);                              // 0
  virtual CStdStr<WCHAR> GetString(const CStdStr<WCHAR>& valueName);                    // empty
  virtual bool SetDword(const CStdStr<WCHAR>& valueName, DWORD value);                  // true
  virtual bool SetString(const CStdStr<WCHAR>& valueName, const CStdStr<WCHAR>& text);  // true
  // DeleteKeyTree below the store's key.
  virtual bool DeleteKey(const CStdStr<WCHAR>& subkeyName, bool recursive);
  virtual bool DeleteKeyTree(HKEY parentKey, const CStdStr<WCHAR>& subkeyName, bool recursive);  // true

  bool HasKey() const { return m_hKey != nullptr; }
  HKEY GetKey() const { return m_hKey; }
  const CStdStr<WCHAR>& GetKeyPath() const { return m_sKeyPath; }

 protected:
  HKEY m_hKey = nullptr;      // the open key; null when opening failed
  CStdStr<WCHAR> m_sKeyPath;  // path or subkey name given at construction; empty for HKEY_CURRENT_USER
};

class CZubUserSettings : public CZubUserSettingsBase {
 public:
  // HKEY_CURRENT_USER itself.
  CZubUserSettings();
  // A key below HKEY_CURRENT_USER, created when missing if `create` is set, otherwise only opened.
  CZubUserSettings(const CStdStr<WCHAR>& keyPath, bool create);
  // A key below the parent store's key (not owned; remembered). No key when there is no parent or the
  // parent has none.
  CZubUserSettings(const CStdStr<WCHAR>& subkeyName, CZubUserSettings* parent, bool create);
  ~CZubUserSettings() override;

  // The value when it exists and is REG_DWORD, else 0xFFFFFFFF (-1).
  DWORD GetDword(const CStdStr<WCHAR>& valueName) override;
  // The value up to its first null when it exists and is REG_SZ (also when stored without a terminating
  // null), else empty text.
  CStdStr<WCHAR> GetString(const CStdStr<WCHAR>& valueName) override;
  bool SetDword(const CStdStr<WCHAR>& valueName, DWORD value) override;
  // The empty text is written as a REG_SZ value without data.
  bool SetString(const CStdStr<WCHAR>& valueName, const CStdStr<WCHAR>& text) override;
  // False when the store has no key.
  bool DeleteKey(const CStdStr<WCHAR>& subkeyName, bool recursive) override;
  // Deletes the subkey's values, with `recursive` its subkeys, then the subkey. Without `recursive` a
  // key with subkeys loses its values but stays (false). False at the first step that fails.
  bool DeleteKeyTree(HKEY parentKey, const CStdStr<WCHAR>& subkeyName, bool recursive) override;

  // One new store per subkey (opened, not created, with this store as parent) in the registry's order;
  // empty when the store has no key. The caller owns the stores.
  std::vector<std::unique_ptr<CZubUserSettings>> EnumerateSubkeys();

  CZubUserSettings* GetParent() const { return m_pParent; }

 private:
  void OpenKey(HKEY parentKey, const CStdStr<WCHAR>& path, bool create);

  CZubUserSettings* m_pParent = nullptr;
};
