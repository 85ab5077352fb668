#pragma once
// The one access point to the frame's options: for the frame's own components and, through the
// container's options server, for the DTMs and the controls. It wraps the options manager and adds what is
// no stored option of its own: absolute paths, the current user level's texts and validity, the online
// switches that depend on the role, the user levels received from the device DTM with the password
// question when the current level changes, the installed user-interface languages and a snapshot of the
// registered firmware for the options pages. It shows no message; the password dialog is its only
// interaction. User-interface thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dtm/vantra/description/UserLevels.h"
#include "fdt/option_keys/Observer.h"
#include "frame/options/FrameServices.h"
#include "frame/options/OptionsManager.h"

// One registered firmware package as the firmware registration page edits it.
struct FirmwareRegistrationEntry {
  enum Action { kNone = 0, kAdd = 1, kRemove = 2, kChangePath = 3 };

  std::u16string name;
  // "0x%.4X" of the four version words.
  std::u16string softwareVersion;
  std::u16string hardwareVersion;
  std::u16string applicationNumber;
  std::u16string applicationVersion;
  std::u16string path;
  int action = kNone;

  // The map key: hardware, software, application number and application version texts joined.
  std::u16string Key() const { return hardwareVersion + softwareVersion + applicationNumber + applicationVersion; }
};
using FirmwareRegistrationMap = std::map<std::u16string, FirmwareRegistrationEntry>;

class COptionsProvider : public CObserver {
 public:
  // `adjustment` (not owned, may be null) is the frame's firmware file pool.
  explicit COptionsProvider(IApplicationAdjustment* adjustment);
  ~COptionsProvider() override;
  // The pool the firmware registrations come from and go to (not owned; null: none).
  void SetApplicationAdjustment(IApplicationAdjustment* adjustment) { m_pAdjustment = adjustment; }
  COptionsProvider(const COptionsProvider&) = delete;
  COptionsProvider& operator=(const COptionsProvider&) = delete;

  // Forwards to the options manager. Range values cross as signed 64-bit numbers.
  bool GetRangeValue(const std::u16string& group, const std::u16string& name, std::int64_t& value) const;
  bool GetRangeMinimum(const std::u16string& group, const std::u16string& name, std::int64_t& value) const;
  bool GetRangeMaximum(const std::u16string& group, const std::u16string& name, std::int64_t& value) const;
  bool SetRangeValue(const std::u16string& group, const std::u16string& name, std::int64_t value);
  bool SetRangeMinimum(const std::u16string& group, const std::u16string& name, std::int64_t value);
  bool SetRangeMaximum(const std::u16string& group, const std::u16string& name, std::int64_t value);
  bool SetBooleanOption(const std::u16string& group, const std::u16string& name, bool value);
  bool SetOptionEntries(const std::u16string& group, const std::u16string& name,
                        const std::vector<std::u16string>& entries);
  // Key and kind code of the option's parent (the container's "option texts").
  bool GetParentKey(const std::u16string& group, const std::u16string& name, std::u16string& parentGroup,
                    std::u16string& parentName, std::u16string& parentType) const;
  bool RegisterObserver(const std::u16string& group, const std::u16string& name, CObserver* observer);
  bool UnregisterObserver(const std::u16string& group, const std::u16string& name, CObserver* observer);
  bool RegisterOptionsClient(const std::u16string& group, const std::u16string& name, IOptionsClient* client);
  bool UnregisterOptionsClient(const std::u16string& group, const std::u16string& name, IOptionsClient* client);

  // Texts with the special keys: the current level's role, label and description; the "...Absolute" keys
  // expanded from their base keys. Any other key is the manager's.
  bool GetStringOption(const std::u16string& group, const std::u16string& name, std::u16string& value) const;
  // The "...Absolute" keys store the collapsed path into their base key; any other key is the manager's.
  bool SetStringOption(const std::u16string& group, const std::u16string& name, const std::u16string& value);
  // "Advanced"/"SetUserLevelValid": whether the current level has a role. The online switches of
  // "Online" are true for every role but "developer", which reads the stored value.
  bool GetBooleanOption(const std::u16string& group, const std::u16string& name, bool& value) const;
  // The labels or descriptions of all user levels for the special keys (appended), else the entries.
  bool GetOptionEntries(const std::u16string& group, const std::u16string& name,
                        std::vector<std::u16string>& entries) const;

  // Reads the options ("Options" below the reader's element) and from then on follows the current user
  // level; a protected level stored in the settings asks for its password here.
  bool LoadOptions(CXmlReader& reader);
  // Stores the current level's role, then writes the options.
  bool SaveOptions(CXmlReader& reader);
  // Every option back to its default (observers hear of each change), except the chosen language and the
  // user levels received from the device DTM.
  bool RestoreDefaults();

  // Placeholders: a text beginning with "<app_path>" or "<personal_path>" gets that folder, then the text
  // is made canonical (both separators accepted). Always true.
  bool ExpandPath(std::u16string& path) const;
  // Only the leading placeholder replaced by its folder; the rest of the text (relative steps included)
  // stays as given. Always true.
  bool ReplacePlaceholder(std::u16string& path) const;
  // A path beginning with the program folder, else with the personal folder, gets the placeholder in its
  // place (case-sensitive; an empty folder matches every path); any other path stays as given. Always true.
  bool CollapsePath(std::u16string& path) const;
  // The running program's folder (or the one of SetProgramFile); empty when unknown.
  std::u16string GetApplicationFolder() const;
  // The user's documents folder ($HOME); empty when unknown.
  std::u16string GetPersonalFolder() const;
  // The program file the folders and the language files are found by (tests); empty: the running program.
  void SetProgramFile(const std::u16string& path) { m_ProgramFile = path; }
  std::u16string GetProgramFile() const;

  // The level's role, else the stored "Advanced"/"SetUserRole".
  std::u16string GetUserRole(const std::u16string& levelName) const;
  bool GetUserLevelLabels(std::vector<std::u16string>& labels) const;
  bool GetUserLevelDescriptions(std::vector<std::u16string>& descriptions) const;
  const CUserLevels& GetUserLevels() const { return m_UserLevels; }
  // The entries of "Advanced"/"SetUserLevel".
  bool SetUserLevelEntries(const std::vector<std::u16string>& names);
  // A current level that is in `names` is asked for again (its password, when it has one); otherwise the
  // last name becomes the current level. False for an empty list or without a current level.
  bool CheckCurrentUserLevel(const std::vector<std::u16string>& names);
  // Only "Advanced"/"SetUserLevel": takes the user levels of the item's device DTM. A list equal to the
  // held one changes nothing; a list that cannot be read answers false and leaves the held one as it was.
  bool ImportDtmUserLevels(const std::u16string& group, const std::u16string& name, INetworkDtmItem* item);
  // Stores the current level's role into "Advanced"/"SetUserRole".
  bool SyncUserRole();
  // The current level changed (or its entries): a protected level asks for its password; a refused or
  // cancelled question falls back to the first level of the list.
  void OnOptionChanged() override;

  // Language codes of the language resource files below the program folder, in the finder's order.
  bool GetAvailableLanguages(std::vector<std::u16string>& languages) const;
  // The code named by the folder a language file lies in ("<folder>/_de/Program_de.dll" gives "de" with the
  // default format); the code replaces `path`.
  bool GetLanguageCodeFromPath(std::u16string& path) const;
  // The available languages become the entries of "Language"/"ActiveLanguage".
  bool RefreshLanguageEntries();

  // Every registered package of the pool, with action 0, keyed as the entries say.
  bool GetFirmwareRegistrations(FirmwareRegistrationMap& registrations) const;
  // Adds, removes or re-points the entries by their actions. Answers false after doing its work: its one
  // caller does not use the answer.
  bool ApplyFirmwareRegistrations(const FirmwareRegistrationMap& registrations);

  COptionsManager& GetOptionsManager() { return m_Manager; }

 private:
  bool ReadCurrentLevel(std::u16string& level) const;
  bool RunUserLevelChange();

  COptionsManager m_Manager;
  IApplicationAdjustment* m_pAdjustment;
  CUserLevels m_UserLevels;
  std::u16string m_ProgramFile;
};
