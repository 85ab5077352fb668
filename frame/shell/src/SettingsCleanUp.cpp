/*
 * Removes the program's user settings from the registry and from its persistence store.
 * CleanUpSettings chooses by its argument between one profile and all of them, and runs the
 * registry part before the persistence part. Both registry parts list the subkeys of the maker's
 * key, delete the matching ones and finally drop the maker's key if no subkey is left.
 */
#include "frame/shell/SettingsCleanUp.h"

#include "comm/drivers/core/ZubUserSettings.h"
#include "common/about/ApplicationInformation.h"
#include "frame/options/FrameSupport.h"
#include "frame/options/PersistenceManager.h"
#include "platform/registry/registry.h"

namespace {

constexpr char16_t kProgramFile[] = u"Vantra Plandek.exe";

bool Contains(const std::u16string& text, const char16_t* word) { return text.find(word) != std::u16string::npos; }

void DeleteSubkeyTree(const std::u16string& name) {
  CZubUserSettings maker(kMakerRegistryKey, false);
  if (maker.HasKey()) maker.DeleteKey(name, true);
}

// The maker's key goes when it has no subkey left (its values go with it).
void RemoveMakerKeyWhenEmpty() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  DWORD subkeys = 0;
  const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
  RegCloseKey(key);
  // A failed query can leave the count at its initial 0, so the status must be good before the
  // count means anything.
  if (status == ERROR_SUCCESS && subkeys == 0)
    RegDeleteKeyW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey));
}

}  // namespace

std::u16string ProfileNameOf(const CApplicationInformation& information) {
  return information.GetVersionText(false, false);
}

std::u16string ProgramProfileName() { return ProfileNameOf(CApplicationInformation(kProgramFile)); }

std::vector<std::u16string> MakerSubkeys() {
  std::vector<std::u16string> names;
  ListUserRegistrySubkeys(kMakerRegistryKey, names);
  return names;
}

bool CleanUpAllRegistrySettings() {
  for (const std::u16string& name : MakerSubkeys()) {
    // The match is case-sensitive, hence the two spellings. MakerSubkeys returns a list of its
    // own, so deleting keys does not disturb the loop.
    if (Contains(name, u"VANTRA") || Contains(name, u"Vantra") || Contains(name, u"Ruz")) DeleteSubkeyTree(name);
  }
  RemoveMakerKeyWhenEmpty();
  return true;
}

bool CleanUpRegistrySettings(const std::u16string& profileName) {
  // The listing is taken afresh before each pass.
  for (const std::u16string& name : MakerSubkeys()) {
    // The whole name has to match here, so the keys of other profiles stay.
    if (name == profileName) {
      DeleteSubkeyTree(name);
      break;
    }
  }
  for (const std::u16string& name : MakerSubkeys()) {
    // Only the first listed match goes, whereas CleanUpAllRegistrySettings deletes each one.
    if (Contains(name, u"Ruz")) {
      DeleteSubkeyTree(name);
      break;
    }
  }
  RemoveMakerKeyWhenEmpty();
  return true;
}

bool CleanUpSettings(const std::u16string& argument, const std::u16string& profileName,
                     CPersistenceManager& persistence) {
  if (Contains(argument, u"all")) {
    // Held in a variable so that the persistence part runs whatever the registry part returned.
    const bool registry = CleanUpAllRegistrySettings();
    return persistence.RemoveSettingsOfAllUsers() && registry;
  }
  const bool registry = CleanUpRegistrySettings(profileName);
  return persistence.RemoveSettings() && registry;
}
