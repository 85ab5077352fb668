// A module that carries a version block and nothing else, read by the about box's tests.
#include "frame_about_module_export.h"

extern "C" FRAME_ABOUT_MODULE_API int FrameAboutModule() { return 1; }
