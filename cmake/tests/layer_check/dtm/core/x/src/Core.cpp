#include "Private.h"

int Core() { return Private(); }
