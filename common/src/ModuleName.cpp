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
  const std::string path = korvel::system::ProgramPath();
  if (path.empty()) return CStdStr<WCHAR>();
  return GetFileVersionNumber(Utf8ToWide(CStdStr<char>(path)));
}
