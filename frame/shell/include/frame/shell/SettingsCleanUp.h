#pragma once
// Removing the program's settings for the clean-up switch: its profile keys below the maker's key
// HKEY_CURRENT_USER\software\Korvel and its settings file. Only what the running user owns is touched:
// the registry is the user's own, and the settings files of other users go only where the running user
// owns every folder on the way (the persistence manager's rule).
#include <string>
#include <vector>

class CApplicationInformation;
class CPersistenceManager;

// The maker's key below HKEY_CURRENT_USER.
inline constexpr char16_t kMakerRegistryKey[] = u"software\\Korvel";

// The program's profile name: the version text of its own file without revision, which names its
// registry subkey ("Vantra Plandek 2.2"; all four numbers when the fourth is not 0).
std::u16string ProfileNameOf(const CApplicationInformation& information);
std::u16string ProgramProfileName();

// The direct subkeys of the maker's key (empty when it does not open).
std::vector<std::u16string> MakerSubkeys();

// Deletes every subkey whose name holds "VANTRA", "Vantra" or "Ruz" (case-sensitive), then the maker's
// key when nothing is left below it. Always true: a subkey that cannot be deleted stays.
bool CleanUpAllRegistrySettings();
// Deletes the subkey named `profileName` exactly and the first subkey holding "Ruz", then the maker's
// key when nothing is left below it. Always true.
bool CleanUpRegistrySettings(const std::u16string& profileName);

// The whole clean-up for the argument of "-cleanup": with "all" in it every version's keys and the
// settings files of every profile the running user owns, else this version's keys and the user's own
// settings file. True when both halves succeeded.
bool CleanUpSettings(const std::u16string& argument, const std::u16string& profileName,
                     CPersistenceManager& persistence);
