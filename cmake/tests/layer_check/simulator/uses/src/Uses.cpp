#include "testing/fake/Fake.h"

int Uses() { return Fake(); }
