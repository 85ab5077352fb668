#pragma once
// The Vantra adjustment under test with the fakes of its surroundings: the device type's recording services,
// a step that records the firmware it reloads from, packages of the test builder in a folder of the test, and
// the controller's reports as the update loop offers them.
#include <gtest/gtest.h>

#include <string>

#include "AdjustmentFakes.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace vantra_adjustment_fakes {

class VantraAdjustmentFixture : public ::testing::Test {
 protected:
  VantraAdjustmentFixture() {
    adjustment.SetServices(&services);
    adjustment.RegisterAdjustableClass(&step);
  }

  std::string Package(const std::string& name, korvel::testing::FirmwarePackageVariant variant) {
    const std::string path = temp.File(name);
    EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, variant));
    return path;
  }
  bool Register(const CFirmwareInfo& words, const std::string& path) {
    return adjustment.AddVersionFile(words.GetSoftwareVersion(), words.GetHardwareVersion(),
                                     words.GetApplicationNumber(), words.GetApplicationVersion(), Wide(path));
  }
  // The controller reports `words` and the update loop offers them: true when an adjustment is to run.
  bool Report(const CFirmwareInfo& words) {
    services.controller = words;
    return adjustment.SetDeviceVersion(words.GetSoftwareVersion(), words.GetHardwareVersion(),
                                       words.GetApplicationNumber(), words.GetApplicationVersion());
  }
  std::string AdjustedWords() {
    WORD w[4] = {};
    adjustment.GetVersion(&w[0], &w[1], &w[2], &w[3]);
    return WordsText(Words(w[0], w[1], w[2], w[3]));
  }

  // The words of the simulation package, which the DTM knows no package for at first.
  const CFirmwareInfo controller = Words(0x0102, 3, 1, 0x100);
  korvel::testing::TempFolder temp;
  korvel::common::ScriptedMessagePresenter boxes;
  FakeServices services;
  RecordingStep step;
  CDtmVantraApplicationAdjustment adjustment;
};

}  // namespace vantra_adjustment_fakes
