#include "common/ModuleName.h"

#include "common/FileVersion.h"
#include "platform/system/folders.h"

namespace korvel::common {

CStdStr<WCHAR> FileNameOfPath(const CStdStr<WCHAR>& path) {
  const auto separator = path.find_last_of(u"/\\");
  return separator == CStdStr<WCHAR>::npos ? path : CStdStr<WCHAR>(path.substr(separator + 1));
}

}  // namespace korvel::common

CStdStr<WCHAR> GetOwnModuleFileName() {
  return korvel::common::FileNameOfPath(Utf8ToWide(CStdStr<char>(korvel::system::OwnModulePath())));
}

CStdStr<WCHAR> GetProcessFileName() {
  return korvel::common::FileNameOfPath(Utf8ToWide(CStdStr<char>(korvel::system::ProgramPath())));
}

CStdStr<WCHAR> GetProcessFileVersion() {
  // The image a process runs does not change while it runs: its version block is read once. (The USB
  // device records ask for it at every rescan, several times each.)
  static const CStdStr<WCHAR> version = [] {
    const std::string path = korvel::system::ProgramPath();
    return path.empty() ? CStdStr<WCHAR>() : GetFileVersionNumber(Utf8ToWide(CStdStr<char>(path)));
  }();
  return version;
}
