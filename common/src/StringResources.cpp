#include "common/StdString.h"
#include "platform/resources/resources.h"

namespace korvel::common {

bool LoadStringResource(unsigned id, std::u16string& out, void* module) {
  // A given module is asked directly, so the thread's current module is the same before and after.
  return korvel::resources::LoadString(id, out, module);
}

}  // namespace korvel::common
