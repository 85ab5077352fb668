#include "../src/Private.h"

int CoreTest() { return Private(); }
