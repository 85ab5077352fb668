#pragma once
// What the registry's own tests reach beyond the registry calls. Defined only in the registry that these
// tests load (platform_registry_testing, built from the same sources into the tests folder); the shipped
// library has no such entry.
namespace korvel::registry {

// Forgets everything the process holds: open handles (they become invalid), volatile keys, loaded hives
// and the root folder, which is looked up again from the environment on the next call. For tests that
// point different cases to different folders.
void ResetForTests();

}  // namespace korvel::registry
