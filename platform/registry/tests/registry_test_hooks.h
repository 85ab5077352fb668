#pragma once
// What the registry's own tests reach beyond the registry calls. Defined only in the registry that these
// tests load (platform_registry_testing, built from the same sources into the tests folder); the shipped
// library has no such entry.
#include <string>

namespace korvel::registry {

// Forgets everything the process holds: open handles (they become invalid), volatile keys, loaded hives
// and the root folder, which is looked up again from the environment on the next call. For tests that
// point different cases to different folders.
void ResetForTests();

// Takes `folder` as the installation's folder of HKCR and HKLM (empty: no installation), in place of the
// folder found beside the shipped library; as there, it counts only while $KORVEL_REGISTRY_DIR is unset.
// Takes effect with the next ResetForTests.
void UseMachineFolderForTests(const std::string& folder);

}  // namespace korvel::registry
