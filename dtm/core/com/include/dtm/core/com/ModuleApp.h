#pragma once
// A DTM module's application object: nothing of its own but its name, which comes from the module's file
// ("libTrennick.so" and "Trennick.dll" are "Trennick").
#include <string>

#include "platform/system/folders.h"

namespace korvel::dtm {

class CModuleApp {
 public:
  CModuleApp() : m_sAppName(ModuleName()) { InitInstance(); }
  ~CModuleApp() { ExitInstance(); }
  CModuleApp(const CModuleApp&) = delete;
  CModuleApp& operator=(const CModuleApp&) = delete;

  bool InitInstance() { return true; }
  int ExitInstance() { return 0; }
  const std::string& GetAppName() const { return m_sAppName; }

 private:
  // Defined here so that the module that holds the object names itself.
  static std::string ModuleName() {
    std::string path = korvel::system::OwnModulePath();
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) path.erase(0, slash + 1);
    const std::size_t dot = path.find('.');
    if (dot != std::string::npos) path.erase(dot);
    if (path.rfind("lib", 0) == 0) path.erase(0, 3);
    return path;
  }

  std::string m_sAppName;
};

}  // namespace korvel::dtm
