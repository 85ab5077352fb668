// A shared library that asks for its own path, to show that OwnModulePath() finds the library that
// calls it and not the program that loaded it.
#include <string>

#include "platform/system/folders.h"
#include "system_test_module_export.h"

extern "C" SYSTEM_TEST_MODULE_API const char* SystemTestModuleOwnPath() {
  static const std::string path = korvel::system::OwnModulePath();
  return path.c_str();
}
