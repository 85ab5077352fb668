/* A stand-in FTDI provider: just enough exported functions to show that the loader found this file
   and resolved a function in it. */
#define EXPORT __attribute__((visibility("default")))

EXPORT unsigned int FT_CreateDeviceInfoList(unsigned int* count) {
  *count = 3;
  return 0;
}
