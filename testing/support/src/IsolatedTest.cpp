/*
 * Gives the tests a registry and a runtime folder inside a temporary folder and points the
 * environment variables at them, replacing earlier values.
 */
#include "testing/support/IsolatedTest.h"

#include <stdlib.h>

#include <filesystem>

namespace korvel::testing {

void IsolatedEnvironment::SetUp() {
  ASSERT_FALSE(temp_.Path().empty());
  std::filesystem::create_directories(temp_.File("registry"));
  std::filesystem::create_directories(temp_.File("runtime"));
  // The runtime folder is open to its owner alone, mode 0700.
  std::filesystem::permissions(temp_.File("runtime"), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  ::setenv("KORVEL_REGISTRY_DIR", temp_.File("registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", temp_.File("runtime").c_str(), 1);
}

}  // namespace korvel::testing
