// korvel_regsvr: loads an in-process server and calls its DllRegisterServer (or, with -u,
// DllUnregisterServer). The registry is the one $KORVEL_REGISTRY_DIR names, else the registry's own choice
// (an installed tool registers into the installation's machine hives).
// Exit codes: 0 done, 1 usage, 3 module not loadable, 4 entry point missing, 5 the call failed.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com/runtime.h"

int main(int argc, char** argv) {
  bool unregister = false;
  const char* module = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (!module) {
      module = argv[i];
    } else {
      module = nullptr;
      break;
    }
  }
  if (!module) {
    std::fprintf(stderr, "usage: korvel_regsvr [-u] <module>\n");
    return 1;
  }
  // The module registers the path it was loaded from, so load it by its absolute path.
  char absolute[PATH_MAX];
  if (!realpath(module, absolute)) {
    std::fprintf(stderr, "korvel_regsvr: %s: module not found\n", module);
    return 3;
  }
  void* handle = dlopen(absolute, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "korvel_regsvr: %s: cannot load: %s\n", absolute, dlerror());
    return 3;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto* function = reinterpret_cast<LPFNREGISTERSERVER>(dlsym(handle, entry));
  if (!function) {
    std::fprintf(stderr, "korvel_regsvr: %s: no %s\n", absolute, entry);
    return 4;
  }
  const HRESULT hr = function();
  if (FAILED(hr)) {
    std::fprintf(stderr, "korvel_regsvr: %s: %s failed with 0x%08X\n", absolute, entry, static_cast<unsigned>(hr));
    return 5;
  }
  return 0;
}
