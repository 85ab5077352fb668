#include "common/DebugTrace.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text/codec.h"

namespace korvel::common {

void DebugTrace(const std::u16string& line) {
  if (std::getenv("KORVEL_DEBUG_TRACE") == nullptr) return;
  std::fputs(korvel::text::Utf16ToUtf8(line).c_str(), stderr);
}

}  // namespace korvel::common
