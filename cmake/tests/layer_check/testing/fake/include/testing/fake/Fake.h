#pragma once
inline int Fake() { return 0; }
