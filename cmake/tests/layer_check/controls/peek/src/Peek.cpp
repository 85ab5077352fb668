#include "../../../dtm/core/x/src/Private.h"

int Peek() { return Private(); }
