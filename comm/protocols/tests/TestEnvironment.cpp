// Every test process gets its own registry and runtime folder (pipes, locks) and finds the fake driver
// providers and the fake simulator first, so test executables running in parallel never meet. Set
// before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ProcessFolders : public ::testing::Environment {
 public:
  ProcessFolders() {
    char pattern[] = "/tmp/korvel-ps-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    root_ = made;
    std::filesystem::create_directories(root_ + "/registry");
    std::filesystem::create_directories(root_ + "/runtime");
    std::filesystem::create_directories(root_ + "/simulation");
    std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);
    setenv("KORVEL_REGISTRY_DIR", (root_ + "/registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
    setenv("KORVEL_DRIVER_PATH", KORVEL_TEST_DRIVER_PATH, 1);
    setenv("KORVEL_SIMULATOR_PROGRAM", FAKE_SIMULATOR, 1);
    setenv("KORVEL_TEST_SIMULATION_DIR", (root_ + "/simulation/").c_str(), 1);
  }
  ~ProcessFolders() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};

ProcessFolders* const folders = new ProcessFolders;
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(folders);

}  // namespace
