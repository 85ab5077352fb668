/*
 * Checks how folder and module paths are derived from environment variables, the running program
 * and a loaded shared library. Tests override variables through a scoped guard, so later tests see
 * the original environment again. The runtime folder tests also work on the real file system,
 * checking permission bits and planting unsuitable folders that must be refused.
 */
#include "platform/system/folders.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "test_support.h"

namespace korvel::system {
namespace {

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may not survive the setenv below. An
    // empty optional means the variable was unset, which differs from set but empty.
    if (const char* old = ::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FoldersTest, UserFoldersFollowTheEnvironment) {
  {
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv temp("TMPDIR", nullptr);
    EXPECT_EQ(DocumentsFolder(), "/home/someone");
    EXPECT_EQ(ApplicationDataFolder(), "/home/someone/.local/share");
    EXPECT_EQ(TemporaryFolder(), "/tmp");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", "/data/x/");
    ScopedEnv temp("TMPDIR", "/var/tmp/t");
    EXPECT_EQ(ApplicationDataFolder(), "/data/x");
    EXPECT_EQ(TemporaryFolder(), "/var/tmp/t");
  }
  {
    ScopedEnv temp("TMPDIR", "relative/tmp");  // not a usable folder
    EXPECT_EQ(TemporaryFolder(), "/tmp");
  }
}

TEST(FoldersTest, ProgramAndModulePaths) {
  const std::string program = ProgramPath();
  // Takes what follows the last slash; without a slash, npos + 1 wraps to 0 and the whole string
  // is compared.
  EXPECT_EQ(program.substr(program.rfind('/') + 1), "platform_system_tests");
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&ProgramPath)), program);  // linked statically
  EXPECT_EQ(OwnModulePath(), program);
  EXPECT_EQ(ModulePathOf(nullptr), "");
}

TEST(FoldersTest, OwnModulePathInsideASharedLibraryNamesTheLibrary) {
  void* module = ::dlopen(SYSTEM_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  using PathFunction = const char* (*)();
  auto own_path = reinterpret_cast<PathFunction>(::dlsym(module, "SystemTestModuleOwnPath"));
  ASSERT_NE(own_path, nullptr);
  // With a null buffer realpath allocates the result, hence the free below. It also resolves
  // links, so the library must report its resolved path.
  char* expected = ::realpath(SYSTEM_TEST_MODULE, nullptr);
  EXPECT_STREQ(own_path(), expected);
  std::free(expected);
  ::dlclose(module);
}

class RuntimeFolderTest : public ::testing::Test {
 protected:
  // A fresh base for each test keeps a korvel folder made by one test from affecting another.
  void SetUp() override {
    base_ = testing::TestRuntimeDir() + "/" + testing::UniqueName("base");
    ASSERT_EQ(::mkdir(base_.c_str(), 0700), 0);
  }
  std::string base_;
};

TEST_F(RuntimeFolderTest, IsCreatedPrivateBelowXdgRuntimeDir) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", base_.c_str());
  std::string folder;
  ASSERT_EQ(RuntimeFolder(folder), Status::Ok);
  EXPECT_EQ(folder, base_ + "/korvel");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits, so a directory mode of 040700 compares as 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string sub;
  ASSERT_EQ(RuntimeSubfolder("pipe", sub), Status::Ok);
  EXPECT_EQ(sub, folder + "/pipe");
  ASSERT_EQ(::stat(sub.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RuntimeSubfolder("..", sub), Status::InvalidArgument);
  EXPECT_EQ(RuntimeSubfolder("a/b", sub), Status::InvalidArgument);
}

TEST_F(RuntimeFolderTest, RefusesAFolderOthersCanReachOrALink) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", base_.c_str());
  const std::string korvel = base_ + "/korvel";
  std::string folder;

  ASSERT_EQ(::mkdir(korvel.c_str(), 0700), 0);
  // chmod sets the bits exactly, whereas a mode passed to mkdir is cut by the umask: 0755 under
  // umask 077 would become 0700.
  ASSERT_EQ(::chmod(korvel.c_str(), 0755), 0);
  EXPECT_EQ(RuntimeFolder(folder), Status::AccessDenied);
  ASSERT_EQ(::rmdir(korvel.c_str()), 0);

  // The link's target is itself private, so only the link can be the reason for the refusal.
  const std::string elsewhere = base_ + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), korvel.c_str()), 0);
  EXPECT_EQ(RuntimeFolder(folder), Status::AccessDenied);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(RuntimeFolderFallbackTest, WithoutXdgRuntimeDirUsesTmpPerUser) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::string expected = "/tmp/korvel-" + std::to_string(::geteuid());
  struct stat st {};
  // lstat does not follow links, so even a dangling link counts as already there and is left
  // alone.
  const bool was_there = ::lstat(expected.c_str(), &st) == 0;
  std::string folder;
  Status status = RuntimeFolder(folder);
  if (!was_there) ::rmdir(expected.c_str());  // leave the shared /tmp as we found it
  // The shared /tmp folder may hold a leftover of someone else; then refusing is the right answer.
  ASSERT_TRUE(status == Status::Ok || status == Status::AccessDenied);
  if (status == Status::Ok) {
    EXPECT_EQ(folder, expected);
  }
}

}  // namespace
}  // namespace korvel::system
