/* A stand-in FTDI provider: just enough exported functions to show that the loader found this file
   and resolved a function in it. */
#include "platform_drivers_fake_ftd2xx_export.h"

#define EXPORT PLATFORM_DRIVERS_FAKE_FTD2XX_API

EXPORT unsigned int FT_CreateDeviceInfoList(unsigned int* count) {
  *count = 3;
  return 0;
}
