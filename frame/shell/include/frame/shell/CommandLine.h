#pragma once
// The program's own command-line switches: "-cleanup [all]" removes the program's settings (registry
// and settings file), "-showGui" asks for the user interface after it. Any non-empty command line
// without "-showGui" ends the program after this processing, so an uninstaller can run it silently.
// User-interface thread only.
#include <string>

// What the command line needs of the main window that owns it.
class ICommandLineOwner {
 public:
  virtual ~ICommandLineOwner() = default;
  // Hides the program's main window, when there is one.
  virtual void HideMainWindow() = 0;
  // Removes the settings; `argument` is the text following "-cleanup". True when both halves (registry
  // and settings file) succeeded.
  virtual bool CleanUp(const std::u16string& argument) = 0;
};

class CCommandLine {
 public:
  // Stores the owner (not owned) and the whole command line.
  void Set(ICommandLineOwner* owner, const std::u16string& text) {
    m_pOwner = owner;
    m_CommandLine = text;
  }

  // Runs the switches. An empty command line does nothing: `endProgram` false, result false. Otherwise
  // hides the main window, runs the clean-up and sets `endProgram` unless "-showGui" is present; the
  // result is the clean-up's.
  bool Process(bool* endProgram);
  // Finds `switchText` as a plain, case-sensitive substring (a longer word starting with it counts). The
  // argument is the text after it up to the next "-" or the end, trimmed, without its first "[" and its
  // first "]".
  bool FindSwitch(const std::u16string& switchText, std::u16string* argument) const;
  // The owner's clean-up with the argument of "-cleanup"; false without owner or switch.
  bool HandleCleanup();
  // Sets `endProgram` to whether "-showGui" is absent; false only without `endProgram`.
  bool HandleShowGui(bool* endProgram) const;

 private:
  ICommandLineOwner* m_pOwner = nullptr;
  std::u16string m_CommandLine;
};
