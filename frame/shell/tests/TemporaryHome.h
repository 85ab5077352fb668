#pragma once
// The user's home and data folders in a temporary folder while it lives (the settings file goes there).
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "testing/support/TempFolder.h"

class TemporaryHome {
 public:
  TemporaryHome() {
    for (const char* variable : kVariables) {
      if (const char* value = std::getenv(variable)) saved_[variable] = value;
    }
    home_ = temp_.Path() + "/home/me";
    std::filesystem::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
  }
  ~TemporaryHome() {
    for (const char* variable : kVariables) {
      unsetenv(variable);
      if (saved_.count(variable) != 0) setenv(variable, saved_[variable].c_str(), 1);
    }
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  std::string SettingsFile() const { return home_ + "/.local/share/Korvel/Vantra Plandek/Settings.xml"; }

 private:
  static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME"};
  korvel::testing::TempFolder temp_;
  std::string home_;
  std::map<std::string, std::string> saved_;
};
