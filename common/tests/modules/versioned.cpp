// A module that carries nothing but its version record, for the version readers' tests.
#include "common_test_versioned_export.h"
#include "platform/resources/resources.h"

extern "C" COMMON_TEST_VERSIONED_API HINSTANCE VersionedModule() { return korvel::resources::ThisModule(); }
