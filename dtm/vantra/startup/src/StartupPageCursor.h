#pragma once
// The wait cursor of a page's step while the page is in the wizard; the properties view shows its own.
#include <optional>

#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

class CPageCursor {
 public:
  explicit CPageCursor(bool show) {
    if (show) m_Cursor.emplace();
  }

 private:
  std::optional<CWaitCursor> m_Cursor;
};

}  // namespace korvel::dtm_vantra
