#include "platform/system/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "test_support.h"

namespace korvel::system {
namespace {

using testing::kGenerous;

TEST(SharedObjectNameTest, WindowsNamesBecomePerUserObjectNames) {
  const std::string prefix = "/korvel-" + std::to_string(::geteuid()) + "-map-";
  struct Case {
    const char* windows;
    std::string expected;
  } cases[] = {
      {"Local\\D54CC344-E8C7-45E8-BA77-1A2B", prefix + "l.D54CC344-E8C7-45E8-BA77-1A2B"},
      {"D54CC344-E8C7-45E8-BA77-1A2B", prefix + "l.D54CC344-E8C7-45E8-BA77-1A2B"},  // Local is the default
      {"Global\\{4532320A-4D2E}", prefix + "g.{4532320A-4D2E}"},                    // a scope of its own
      {"a/b\\c..d e", prefix + "l.a%2Fb%5Cc%2E%2Ed%20e"},                           // nothing escapes
  };
  for (const Case& c : cases) {
    std::string name;
    ASSERT_EQ(SharedObjectName(c.windows, "map", name), Status::Ok) << c.windows;
    EXPECT_EQ(name, c.expected);
  }
  std::string name;
  EXPECT_EQ(SharedObjectName("", "map", name), Status::InvalidArgument);
  EXPECT_EQ(SharedObjectName("Local\\", "map", name), Status::InvalidArgument);
  EXPECT_EQ(SharedObjectName(std::string(300, 'x'), "map", name), Status::InvalidArgument);
}

TEST(FileMappingTest, CreateThenOpenSharesTheBytesAndReportsExisting) {
  const std::string name = "Local\\" + testing::UniqueName("map");
  FileMapping creator;
  bool existed = true;
  ASSERT_EQ(creator.Create(name, 16384, existed), Status::Ok);
  EXPECT_FALSE(existed);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_EQ(creator.Size(), 16384u);
  const auto* bytes = static_cast<const unsigned char*>(creator.Data());
  EXPECT_EQ(std::count(bytes, bytes + creator.Size(), 0), 16384);  // starts zero-filled

  FileMapping second;
  ASSERT_EQ(second.Create(name, 100, existed), Status::Ok);
  EXPECT_TRUE(existed);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(second.Size(), 16384u);  // the existing object, not a smaller one

  std::strcpy(static_cast<char*>(creator.Data()), "summary");
  FileMapping reader;
  ASSERT_EQ(reader.Open(name, FileMapping::Access::ReadOnly), Status::Ok);
  EXPECT_STREQ(static_cast<const char*>(reader.Data()), "summary");

  // When the creator closes, the name is gone; views already open stay valid.
  creator.Close();
  EXPECT_STREQ(static_cast<const char*>(reader.Data()), "summary");
  FileMapping late;
  EXPECT_EQ(late.Open(name, FileMapping::Access::ReadOnly), Status::NotFound);
}

TEST(FileMappingTest, ObjectIsPrivateAndForeignAccessIsRefused) {
  const std::string name = "Local\\" + testing::UniqueName("private");
  std::string shm_name;
  ASSERT_EQ(SharedObjectName(name, "map", shm_name), Status::Ok);
  FileMapping creator;
  bool existed = false;
  ASSERT_EQ(creator.Create(name, 64, existed), Status::Ok);
  int fd = ::shm_open(shm_name.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Someone opened it up to others: we no longer trust it.
  ASSERT_EQ(::fchmod(fd, 0644), 0);
  ::close(fd);
  FileMapping opener;
  EXPECT_EQ(opener.Open(name, FileMapping::Access::ReadOnly), Status::AccessDenied);
  EXPECT_EQ(opener.Create(name, 64, existed), Status::AccessDenied);
}

TEST(FileMappingTest, MissingAndEmptyAreRefused) {
  FileMapping mapping;
  bool existed = false;
  EXPECT_EQ(mapping.Open("Local\\" + testing::UniqueName("missing"), FileMapping::Access::ReadOnly), Status::NotFound);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(mapping.Create("Local\\" + testing::UniqueName("zero"), 0, existed), Status::InvalidArgument);
  EXPECT_FALSE(mapping.IsMapped());
}

TEST(FileMappingTest, TwoProcessesSeeTheSameBytes) {
  const std::string name = "Local\\" + testing::UniqueName("shared");
  FileMapping mapping;
  bool existed = false;
  ASSERT_EQ(mapping.Create(name, 4096, existed), Status::Ok);
  std::strcpy(static_cast<char*>(mapping.Data()), "hello");
  Process child;
  ASSERT_NO_FATAL_FAILURE(testing::StartPeer(child, {"map-swap", name, "from the child"}));
  ASSERT_EQ(child.Wait(kGenerous), Status::Ok);
  ASSERT_EQ(child.ExitCode(), 0) << "the child did not see our bytes";
  EXPECT_STREQ(static_cast<const char*>(mapping.Data()), "from the child");
}

}  // namespace
}  // namespace korvel::system
