#pragma once
// The pictures of the diagnostics' windows for review, in <KORVEL_UI_REVIEW_DIR>/diagnostics (none without it).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/uitest/harness.h"

inline void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/diagnostics";
  std::filesystem::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}
