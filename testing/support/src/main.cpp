// The main of every test program: the process's own folders first, then the tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/ProcessFolders.h"

int main(int argc, char** argv) {
  korvel::testing::IsolateProcess();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
