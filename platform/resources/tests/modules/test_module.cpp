// A test module (built twice, as alpha and beta): hands out its own module handle and looks strings up
// from inside itself. RES_TEST_MODULE names the module's exported functions.
#include "platform/resources/resources.h"
#include "res_test_module_export.h"

#define RES_TEST_CONCAT2(a, b) a##b
#define RES_TEST_CONCAT(a, b) RES_TEST_CONCAT2(a, b)
#define RES_TEST_EXPORT extern "C" RES_TEST_MODULE_API

RES_TEST_EXPORT HINSTANCE RES_TEST_CONCAT(RES_TEST_MODULE, Module)() { return korvel::resources::ThisModule(); }

// Looks a string up the way code inside a module does: under a guard for its own module.
RES_TEST_EXPORT const WCHAR* RES_TEST_CONCAT(RES_TEST_MODULE, Text)(UINT id) {
  korvel::resources::ModuleGuard guard(korvel::resources::ThisModule());
  const std::u16string* text = korvel::resources::FindString(id);
  return text ? text->c_str() : nullptr;
}
