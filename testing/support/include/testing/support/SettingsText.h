#pragma once
// The frame's settings file as a user's start finds it: the shipped default settings with some options
// changed, written where the program reads them.
#include <string>
#include <tuple>
#include <vector>

namespace korvel::testing {

// (option name, old value, new value)
using SettingsChange = std::tuple<std::string, std::string, std::string>;

// Writes the settings file `defaults` to `path` (its folders made), each named option's value replaced;
// false when `defaults` cannot be read, an option with that old value is not found, or the file is not
// written.
bool WriteChangedSettings(const std::string& defaults, const std::string& path,
                          const std::vector<SettingsChange>& changes);

}  // namespace korvel::testing
