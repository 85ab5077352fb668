#pragma once
// A static library with a static counter, compiled into both test servers: each module must count on
// its own, as two DLLs linking the same static library do.
namespace comtest {
long NextCount();
}
