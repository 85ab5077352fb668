// The application object of the test process, created once before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/uitest/harness.h"

namespace {
// Each test process keeps its profile settings in a registry folder of its own.
class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("korvel-ui-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("KORVEL_REGISTRY_DIR", dir_.c_str(), 1);
    korvel::uitest::EnsureApplication();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::filesystem::path dir_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);
}  // namespace
