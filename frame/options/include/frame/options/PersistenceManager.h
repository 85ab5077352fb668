#pragma once
// The user's settings file "<application data>/Korvel/<program's internal name>/Settings.xml": found,
// created from the defaults at the first start, loaded with the options only or with everything (the
// network, the registered firmware, the DTM parts), saved, saved and closed when the program ends, and
// removed for the clean-up command. Messages are shown only when the caller asks (report, ask).
// User-interface thread only.
#include <memory>
#include <string>

#include "frame/options/FrameServices.h"
#include "frame/project_file/XmlProjectFile.h"

class CPersistenceManager {
 public:
  CPersistenceManager();
  virtual ~CPersistenceManager();
  CPersistenceManager(const CPersistenceManager&) = delete;
  CPersistenceManager& operator=(const CPersistenceManager&) = delete;

  // The frame objects it works with (none owned); set by the framework when it creates the manager.
  void SetFramework(IPlandekFramework* framework) { m_pFramework = framework; }
  void SetProjectManager(IProjectManager* projectManager) { m_pProjectManager = projectManager; }
  void SetStatusManager(IStatusManager* statusManager) { m_pStatusManager = statusManager; }

  // The program folder below the application data folder, without trailing separator; false when the
  // application data folder is unknown.
  bool GetSettingsFolder(std::u16string& folder) const;
  // The settings file's path; creates the missing folders on the way (the application data folder too).
  // False when a folder cannot be made.
  bool GetSettingsFilePath(std::u16string& path) const;
  // The path can be obtained and the file opened for reading.
  bool SettingsFileExists() const;
  // The path of the open settings file object; empty without one.
  std::u16string GetFilePath() const;

  // Loads the options only, or the whole document (project, options, registered firmware, DTM parts). A
  // missing file is made from the defaults without a message; a file that is there but unusable (no XML,
  // no header) is first kept beside under a new name (CXmlProjectFile::KeepDamagedFile), which `report`
  // shows the user (211, with the name). With `report` a failure is shown (210 when the path cannot be set
  // up, 152 with 155 when the document cannot be read, once until a load succeeds).
  bool LoadOptionsFromSettings(bool report);
  bool LoadSettings(bool report);
  // Writes the whole document into the open settings file: refused for a read-only file (154), and a
  // failed save (151) leaves the previous file as it was. After a load that could not read the file's
  // content, the user's file is first kept beside under a new name (as a damaged one is at the load), so
  // the save never takes its place; a file that cannot be kept is not written over (false). False without
  // a loaded file.
  bool SaveSettings(bool report);
  // At the end of the program: saves without asking; only when saving fails or the file is read-only and
  // `ask` is set, the user is asked whether to end anyway, and No sets `answer` to 2 (stay) and gives
  // false. Then the project is closed and the file object destroyed. False without project manager,
  // framework, answer or open project.
  bool CloseSettings(int* answer, bool ask);
  // Deletes the current user's program folder with everything in it, then the maker folder when empty.
  bool RemoveSettings();
  // Deletes the program folder in the home of every user of the password database, at the place the
  // current user's lies below the current user's home. Only below folders the running user owns, never
  // following a link at any level: false when any existing folder could not be removed, or when the
  // current user's folder does not lie below the home.
  bool RemoveSettingsOfAllUsers();
  // A stored language that is not installed, or none, becomes the user's interface language when that is
  // installed, else "en".
  bool InitActiveLanguage();

  // The user's interface language: the language part of LC_ALL, LC_MESSAGES or LANG, the first that is
  // set ("de_DE.UTF-8" gives "de"; "C" and "POSIX" give none).
  static std::u16string UserInterfaceLanguage();
  // The open settings file object (null before the first load).
  CXmlProjectFile* GetSettingsFile() const { return m_pSettingsFile.get(); }
  // The password database the all-users removal reads (a file in its format); empty: the system's.
  void SetPasswordDatabase(const std::string& path) { m_PasswordDatabase = path; }

 private:
  bool Load(bool report, bool everything);
  bool ReadDocument(COptionsProvider& provider, bool everything, bool report);
  bool WriteDocument();
  COptionsProvider* Provider() const;
  IApplicationAdjustment* Adjustment() const;

  std::unique_ptr<CXmlProjectFile> m_pSettingsFile;
  // The last load failed on the content of a file the user has: it is kept beside before the next save.
  bool m_bKeepBeforeSave = false;
  // The user was told that the file does not load (until a load succeeds).
  bool m_bFailureTold = false;
  IProjectManager* m_pProjectManager = nullptr;
  IStatusManager* m_pStatusManager = nullptr;
  IPlandekFramework* m_pFramework = nullptr;
  std::string m_PasswordDatabase;
};
