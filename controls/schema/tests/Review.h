#pragma once
// Pictures of the monitor's pages and strips for review: written to KORVEL_UI_REVIEW_DIR/monitor when it
// names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/uitest/harness.h"

inline void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == '\0') return;
  const std::filesystem::path folder = std::filesystem::path(dir) / "monitor";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(korvel::uitest::GrabToPng(window, (folder / (name + ".png")).string()));
}
