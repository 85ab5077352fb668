#pragma once
// The folders the system keeps its files in, and the paths of the running program and its modules.
// Paths are UTF-8 with '/' separators and no trailing separator.
#include <string>

#include "platform/system/error.h"

namespace korvel::system {

// $XDG_DATA_HOME, else $HOME/.local/share. Empty when neither can be determined.
std::string ApplicationDataFolder();
// $HOME (falls back to the password database entry). Empty when unknown.
std::string DocumentsFolder();
// $TMPDIR when set to an absolute path, else /tmp.
std::string TemporaryFolder();

// Full path of the running program (/proc/self/exe); empty on failure.
std::string ProgramPath();
// Full path of the executable or shared library that contains `address`; empty when the address lies in
// no loaded module.
std::string ModulePathOf(const void* address);

// Full path of the module (program or shared library) whose code calls this function. Defined in the
// header so that every module gets its own copy and its own anchor and thus finds itself.
[[maybe_unused]] static inline std::string OwnModulePath() {
  static const char anchor = 0;
  return ModulePathOf(&anchor);
}

// The user's private runtime folder: $XDG_RUNTIME_DIR/korvel, else /tmp/korvel-<uid>. Created with mode
// 0700 when missing. Refused (AccessDenied) when it exists but belongs to another user, is not a
// directory, or is accessible by group or others; an attacker who pre-creates it gains nothing.
Status RuntimeFolder(std::string& folder);

// A subfolder of the runtime folder (e.g. "pipe", "lock"), created and checked like the runtime folder.
Status RuntimeSubfolder(const std::string& name, std::string& folder);

}  // namespace korvel::system
