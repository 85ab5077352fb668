#pragma once
inline int Private() { return 1; }
