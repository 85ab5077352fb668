#pragma once
// What the device views' tests share: the core's rig (a DTM bound to the parent channel or Saldrow) whose
// device types take the views' objects from the views' factory, firmware packages written into the test's
// folder, and a progress dialog that records what an adjustment step tells it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/parameters/ParameterGroups.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "dtm/vantra/views/device/ConfigurationManager.h"
#include "dtm/vantra/views/device/DeviceAddressing.h"
#include "dtm/vantra/views/device/DeviceParameterManager.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace views_tests {

// The objects of the package: the four words and the folder of a variant's firmware entry.
CFirmwareInfo FirmwareOf(const std::string& packagePath, korvel::testing::FirmwarePackageVariant variant);

// The adjustment's progress dialog as a window that records the messages 1125 to 1128 it receives (in
// order) and the error texts a step gave it.
class RecordingProgress : public CProgressDlg {
 public:
  // The window is made at once; the messages reach it while the test lets the events run.
  RecordingProgress();
  ~RecordingProgress() override;
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> messages;
  std::vector<std::u16string> statusTexts;
  std::vector<std::u16string> ErrorTexts();
  // Lets posted messages arrive until `count` were recorded; false when they did not come.
  bool AwaitMessages(std::size_t count);

 protected:
  LRESULT OnRecordedHeading(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordedStatus(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordedRange(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordedPosition(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The core's rig with the views' objects: the configuration manager of the device type.
class ViewsRig : public vantra_core_tests::CoreRig {
 protected:
  CConfigurationManager& Configuration();
  CDeviceParameterManager& Parameters();
  CDeviceAddressing& Addressing();
  // Writes the variant's package into the test's folder and adjusts the manager to it; its answer.
  bool AdjustTo(korvel::testing::FirmwarePackageVariant variant, CProgressDlg* progress = nullptr,
                const std::string& name = "package.bin");
};

// A parameter group "G_<label>" of the unique ids, in order.
CParameterGroup Group(const std::u16string& label, std::initializer_list<const char16_t*> ids);

std::string Narrow(const std::u16string& text);
std::u16string Wide(const std::string& text);

}  // namespace views_tests
