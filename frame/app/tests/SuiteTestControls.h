#pragma once
// The test control under the classes of DtmVantra's controls, registered into the test's registry: the
// device's own functions open it in control windows (the frame's roads; the controls' roads register
// VantraControls instead).
#include "testing/frame_app/FrameAppDriver.h"

inline bool RegisterSuiteControls() {
  return korvel::testing::FrameAppDriver::RegisterModules(KORVEL_REGSVR, {FDT_SUITE_TEST_CONTROLS});
}
