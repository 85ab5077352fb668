// The main of every test program: the process's own folders first, then the tests, each watched for a hang.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/HangReport.h"
#include "testing/support/ProcessFolders.h"

int main(int argc, char** argv) {
  korvel::testing::IsolateProcess();
  ::testing::InitGoogleMock(&argc, argv);
  korvel::testing::InstallHangReport();
  return RUN_ALL_TESTS();
}
