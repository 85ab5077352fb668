// The application object of a user-interface test program, created once before any test runs. Its profile
// settings go to the process's own registry folder, which the shared test main sets up.
#include <gtest/gtest.h>

#include "platform/uitest/harness.h"

namespace {
class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);
}  // namespace
