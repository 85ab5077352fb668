#pragma once
// What the roads through the device DTM's startup wizard share: its function, the control ids of its pages
// (the device DTM's resources; the frame links none of its libraries), where their pictures go, and the
// independent pipe client that reads the simulator behind the frame's back.
#include <string>
#include <vector>

#include "testing/frame_app/FrameRoad.h"
#include "testing/pipe_reader/PipeReader.h"

namespace device_wizard_road {

constexpr LONG kStartupWizard = 201;
constexpr int kSafetyConfirm = 425;
constexpr int kMotorTypeDc = 428;
constexpr int kRowEdit1 = 438;  // the data pages' rows from the top
constexpr int kRowEdit2 = 439;
constexpr int kOpenRegulationTuning = 460;
constexpr int kShowWizardAtStart = 461;
constexpr int kSlowStepMs = 60000;
// The function lists of the digital pins, the analog inputs and the analog outputs, between the system data
// and the summary (the shipped description has elements of all three kinds).
constexpr int kFunctionLists = 3;
// The pages after the mode of operation in the shipped controller's closed-loop speed control with an encoder
// and the set value on A1: the enable inputs, the set value, the current limit, the speed ramp, the minimal
// speed and the offset.
inline constexpr const char* kValuePages[] = {"enable",     "set_value",     "current_limit",
                                              "speed_ramp", "minimal_speed", "offset"};
// At most the pages after the value pages: the three lists, two polarity, two comparator and two analog
// output scaling pages.
constexpr int kPagesAfterTheMode = 9;
// The summary page: the one with the option "Open Regulation Tuning" (control 460).
inline bool IsSummary(korvel::uitest::Driver page) {
  return page.Window().GetDlgItem(kOpenRegulationTuning) != nullptr;
}

// The pictures of these roads.
inline bool Grab(CWnd& window, const std::string& name) {
  return korvel::testing::FrameAppDriver::Grab(window, "e2e/startup", name);
}

// What the independent pipe client prints for `arguments` ("read 0x4000/0 ..."), one line per object; every
// object of these roads is one the simulator takes, so the client must end without an error.
inline std::vector<std::string> PipeReader(const std::vector<std::string>& arguments) {
  return korvel::testing::PipeReader(arguments, korvel::testing::PipeExit::Success);
}

}  // namespace device_wizard_road
