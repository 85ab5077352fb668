// A module that carries nothing but its version record, for the version readers' tests.
#include "platform/resources/resources.h"

extern "C" __attribute__((visibility("default"))) HINSTANCE VersionedModule() {
  return korvel::resources::ThisModule();
}
