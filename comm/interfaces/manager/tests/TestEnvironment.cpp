// Every test process gets its own registry, runtime folder (named locks) and driver search path, so test
// executables running in parallel never see each other's state. Set before any test (and before the
// registry or the locks read the environment).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ProcessFolders : public ::testing::Environment {
 public:
  ProcessFolders() {
    // A child process started by a test works in its parent's folders.
    if (std::getenv("KORVEL_IFM_CHILD") != nullptr) return;
    char pattern[] = "/tmp/korvel-ifm-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    root_ = made;
    std::filesystem::create_directories(root_ + "/registry");
    std::filesystem::create_directories(root_ + "/runtime");
    std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);
    setenv("KORVEL_REGISTRY_DIR", (root_ + "/registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
#ifdef KORVEL_TEST_DRIVER_PATH
    setenv("KORVEL_DRIVER_PATH", KORVEL_TEST_DRIVER_PATH, 1);
#endif
  }
  ~ProcessFolders() override {
    if (root_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};

// Made at static initialisation, before gtest_main runs anything; removed when the program ends.
ProcessFolders* const folders = new ProcessFolders;
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(folders);

}  // namespace
