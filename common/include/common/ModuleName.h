#pragma once
// Names of the running module, the running program and the program's version.
#include "common/StdString.h"

// File name (without folder) of the module that holds this code: the library or program it is built into.
CStdStr<WCHAR> GetOwnModuleFileName();
// File name (without folder) of the process's executable.
CStdStr<WCHAR> GetProcessFileName();
// Product version of the process's executable, as GetFileVersionNumber gives it; read once per process.
CStdStr<WCHAR> GetProcessFileVersion();

namespace korvel::common {
// The text after the last separator ('/' or '\'); the whole text when there is none.
CStdStr<WCHAR> FileNameOfPath(const CStdStr<WCHAR>& path);
}  // namespace korvel::common
