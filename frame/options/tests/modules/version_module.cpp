// A module that carries its version block and nothing else, read by the version information tests.
#include "frame_version_module_export.h"

extern "C" FRAME_VERSION_MODULE_API int FrameVersionModule() { return 1; }
