#pragma once
// The suite's debug log: a line goes to standard error while KORVEL_DEBUG_TRACE is set, and nowhere else.
// For what a developer follows and a user never needs to see (a write whose result nothing acts on).
#include <string>

namespace korvel::common {
void DebugTrace(const std::u16string& line);
}  // namespace korvel::common
