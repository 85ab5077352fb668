// The registry read as text: one value of a machine key, and the sub-key names of a key below either root,
// in the registry's enumeration order. The test program has a registry of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/interfaces/core/RegistryText.h"

namespace {

constexpr char16_t kProfiles[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

void SetValue(HKEY root, const std::u16string& path, const char16_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  if (name != nullptr) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

void SetText(HKEY root, const std::u16string& path, const char16_t* name, DWORD type, const std::u16string& text) {
  SetValue(root, path, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

TEST(RegistryText, ValuesAsText) {
  const std::u16string key = u"SOFTWARE\\Values\\S-1-5-21-1001";
  SetText(HKEY_LOCAL_MACHINE, key, u"ProfileImagePath", REG_EXPAND_SZ, u"%SystemDrive%\\Users\\ada");
  SetText(HKEY_LOCAL_MACHINE, key, u"Plain", REG_SZ, u"C:\\Users\\ada");
  SetText(HKEY_LOCAL_MACHINE, key, u"Empty", REG_SZ, u"");
  const DWORD number = 42;
  SetValue(HKEY_LOCAL_MACHINE, key, u"Flags", REG_DWORD, &number, sizeof number);
  const BYTE bytes[] = {1, 2, 3};
  SetValue(HKEY_LOCAL_MACHINE, key, u"Blob", REG_BINARY, bytes, sizeof bytes);

  struct Case {
    const char16_t* value;
    std::u16string expected;  // starting from "kept"
  };
  const Case cases[] = {{u"ProfileImagePath", u"%SystemDrive%\\Users\\ada"},  // as stored, not expanded
                        {u"Plain", u"C:\\Users\\ada"},
                        {u"Flags", u"0x0000002A"},
                        {u"Empty", u"kept"},
                        {u"Blob", u"kept"},
                        {u"Missing", u"kept"}};
  for (const Case& c : cases) {
    std::u16string text = u"kept";
    EXPECT_EQ(ReadRegistryValueText(key, c.value, text), ERROR_SUCCESS);
    EXPECT_EQ(text, c.expected);
  }
  std::u16string text = u"kept";
  EXPECT_EQ(ReadRegistryValueText(u"SOFTWARE\\Missing", u"Plain", text), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(text, u"kept");
}

TEST(RegistryText, SubkeysInEnumerationOrderAppended) {
  const std::u16string longName(255, u'x');  // the longest name a key may have
  for (const std::u16string& name :
       {std::u16string(u"S-1-5-21-b"), std::u16string(u"s-1-5-18"), std::u16string(u"S-1-5-21-A"), longName}) {
    SetValue(HKEY_LOCAL_MACHINE, std::u16string(kProfiles) + u"\\" + name, nullptr, 0, nullptr, 0);
  }
  SetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Leaf", nullptr, 0, nullptr, 0);

  std::vector<std::u16string> names{u"before"};
  EXPECT_EQ(ListRegistrySubkeys(kProfiles, names), ERROR_SUCCESS);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"before", u"s-1-5-18", u"S-1-5-21-A", u"S-1-5-21-b", longName}));

  std::vector<std::u16string> unchanged{u"before"};
  EXPECT_EQ(ListRegistrySubkeys(u"SOFTWARE\\Leaf", unchanged), ERROR_SUCCESS);
  EXPECT_EQ(ListRegistrySubkeys(u"SOFTWARE\\Missing", unchanged), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(unchanged, std::vector<std::u16string>{u"before"});

  // The same below the user's root, which is another hive.
  SetValue(HKEY_CURRENT_USER, u"Software\\Korvel\\Vantra Plandek 1.0", nullptr, 0, nullptr, 0);
  std::vector<std::u16string> user;
  EXPECT_EQ(ListRegistrySubkeysBelow(HKEY_CURRENT_USER, u"Software\\Korvel", user), ERROR_SUCCESS);
  EXPECT_EQ(user, std::vector<std::u16string>{u"Vantra Plandek 1.0"});
  EXPECT_EQ(ListRegistrySubkeysBelow(HKEY_CURRENT_USER, kProfiles, user), ERROR_FILE_NOT_FOUND);
}

}  // namespace
