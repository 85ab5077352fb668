// The application object of the test process, created once before any test runs.
#include <gtest/gtest.h>

#include "platform/uitest/harness.h"

namespace {
class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);
}  // namespace
