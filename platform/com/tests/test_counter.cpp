#include "test_counter.h"

namespace comtest {
namespace {
long counter = 0;
}
long NextCount() { return ++counter; }
}  // namespace comtest
