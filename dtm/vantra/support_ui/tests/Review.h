#pragma once
// Pictures of the dialogs for review: written to KORVEL_UI_REVIEW_DIR when it names a folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/uitest/harness.h"

inline void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  korvel::uitest::GrabToPng(window, std::string(dir) + "/support_ui_" + name + ".png");
}
