#pragma once
// The COM apartment of a test program whose tests create registered server modules: the modules are
// registered into the program's own registry before the first test, and the apartment ends after the last.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/runtime.h"
#include "testing/fake_frame/FakeContainer.h"

namespace fdt_test {

class ComEnvironment : public ::testing::Environment {
 public:
  // `before` runs first (what the program needs before any module is loaded).
  ComEnvironment(std::string regsvr, std::vector<std::string> modules, std::function<void()> before = {})
      : regsvr_(std::move(regsvr)), modules_(std::move(modules)), before_(std::move(before)) {}
  void SetUp() override {
    if (before_) before_();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    for (const std::string& module : modules_) ASSERT_TRUE(RegisterServer(regsvr_, module)) << module;
  }
  void TearDown() override { CoUninitialize(); }

 private:
  std::string regsvr_;
  std::vector<std::string> modules_;
  std::function<void()> before_;
};

}  // namespace fdt_test
