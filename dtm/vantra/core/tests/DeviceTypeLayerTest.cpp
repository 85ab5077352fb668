// The device DTM's layer of the device type: the connection and adjustment checks before a function runs, the
// firmware record with and without firmware, the DTM's version against the firmware's, and the project marked
// as modified in the frame.
#include <memory>

#include "dtm/vantra/core/DtmApplicationAdjustment.h"
#include "dtm/vantra/core/DtmDevDeviceTypeImpl.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

using vantra_core_tests::Boxes;
using vantra_core_tests::CoreRig;

namespace {

const std::string kController = "5002/01=2:0102\n";

// A function as the checks see it: with its label and offline flag, or a bare function with its name only.
class LabelledFunction : public CDtmFunctionBaseImpl, public IDeviceFunctionChecks {
 public:
  LabelledFunction(const char16_t* label, bool offline) : m_sLabel(label), m_bOffline(offline) {}
  CStdStr<WCHAR> GetName() const override { return u"uploadParameters"; }
  CStdStr<WCHAR> GetLabel() const override { return m_sLabel; }
  bool IsUsableOffline() const override { return m_bOffline; }

 private:
  CStdStr<WCHAR> m_sLabel;
  bool m_bOffline;
};
class BareFunction : public CDtmFunctionBaseImpl {
 public:
  explicit BareFunction(const char16_t* control = nullptr) : m_pControl(control) {}
  CStdStr<WCHAR> GetName() const override { return u"uploadParameters"; }
  bool GetActiveXGuid(CStdStr<WCHAR>* guid) const override {
    if (m_pControl != nullptr) *guid = m_pControl;
    return m_pControl != nullptr;
  }

 private:
  const char16_t* m_pControl;
};

// A function of the DTM's function tree that records its runs.
class RecordingFunction : public LabelledFunction {
 public:
  RecordingFunction(LONG id, const char16_t* label, bool offline, std::vector<LONG>* runs)
      : LabelledFunction(label, offline), m_nId(id), m_pRuns(runs) {}
  CDtmFunctionBaseImpl* FindByFunctionId(LONG id) override { return id == m_nId ? this : nullptr; }
  bool InvokeFunction(const CStdStr<WCHAR>& /*invokeId*/) override {
    m_pRuns->push_back(m_nId);
    return true;
  }

 private:
  LONG m_nId;
  std::vector<LONG>* m_pRuns;
};

// A function the adjustment knows: usable in the adjusted state only, with firmware 0x0120 or later.
class AdjustedFunction : public RecordingFunction, public CAdjustmentDependent {
 public:
  using RecordingFunction::RecordingFunction;
  std::u16string GetAdjustmentName() const override { return GetLabel(); }
  bool IsUsableInState(std::uint32_t state) const override { return state == Adjusted; }
  bool IsVersionSupported(std::uint16_t version, std::uint16_t* minimum) const override {
    if (minimum != nullptr) *minimum = 0x0120;
    return version >= 0x0120;
  }
};

using DeviceTypeLayer = CoreRig;

// The frame's request runs a function only in an adjustment state it is usable in (else the adjustment's
// message); in the adjusted state the firmware must be recent enough for it, and the layer's firmware record
// is the adjusted firmware's, whose minimum compatible version this DTM's version must reach.
TEST_F(DeviceTypeLayer, AFunctionRunsOnlyInTheAdjustmentStatesAndFirmwareItSupports) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Impl().SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
  std::vector<LONG> runs;
  auto* function = new AdjustedFunction(904, u"Clear Errors", false, &runs);
  ASSERT_TRUE(Device().AddFunction(function));
  CDtmApplicationAdjustment* adjustment = Device().GetApplicationAdjustment();
  ASSERT_NE(adjustment, nullptr);
  const WCHAR* call = u"<FDT><FDTFunctionCall func:functionId=\"904\"/></FDT>";
  Boxes boxes;
  adjustment->SetState(AdjustmentPending);
  EXPECT_FALSE(Device().InvokeFunctionRequest(u"Invoke-1", call));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find(u"Clear Errors"), std::u16string::npos);
  EXPECT_TRUE(runs.empty());
  adjustment->SetState(Adjusted);
  EXPECT_TRUE(Device().InvokeFunctionRequest(u"Invoke-2", call));
  EXPECT_EQ(runs, std::vector<LONG>{904});
  EXPECT_EQ(boxes.texts.size(), 1u);

  CFirmwareInfo firmware;
  firmware.SetSoftwareVersion(0x011F);
  firmware.SetMinGuiCompatibilityVersion(2);
  adjustment->SetAdjustedFirmwareInfo(firmware);
  std::uint16_t minimum = 0;
  EXPECT_FALSE(Device().CheckVersion(function, &minimum, false));
  EXPECT_EQ(minimum, 0x0120);
  firmware.SetSoftwareVersion(0x0120);
  adjustment->SetAdjustedFirmwareInfo(firmware);
  EXPECT_TRUE(Device().CheckVersion(function, &minimum, false));
  CFirmwareInfo record;
  ASSERT_TRUE(Device().GetFirmwareInfo(&record));
  EXPECT_EQ(record.GetSoftwareVersion(), 0x0120);
  // This DTM's version word (2) equal to the firmware's minimum is compatible; one above it is not.
  EXPECT_TRUE(Device().IsSoftwareVersionCompatible());
  firmware.SetMinGuiCompatibilityVersion(3);
  adjustment->SetAdjustedFirmwareInfo(firmware);
  EXPECT_FALSE(Device().IsSoftwareVersionCompatible());
  // No control is open: every open control's function supports the firmware.
  std::vector<std::uint16_t> minimums;
  std::vector<CStdStr<WCHAR>> labels;
  EXPECT_TRUE(Device().CheckOpenControlsVersions(&minimums, &labels));
  EXPECT_TRUE(labels.empty());
  EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(DeviceTypeLayer, AFunctionNeedsTheConnectedControllerUnlessItIsUsableOffline) {
  const std::u16string refused =
      u"The controller driver is not connected.\nThe functionality \"Upload Parameters\" can not be used.\n"
      u"Please connect controller driver.";
  const std::u16string refusedByName =
      u"The controller driver is not connected.\nThe functionality \"uploadParameters\" can not be used.\n"
      u"Please connect controller driver.";
  LabelledFunction upload(u"Upload Parameters", false);
  LabelledFunction control(u"Parameter Dictionary", true);
  BareFunction bare;
  BareFunction bareControl(u"{00000000-0000-0000-0000-000000000001}");
  struct Case {
    bool connected;
    CDtmFunctionBaseImpl* function;
    bool show;
    bool passes;
    std::u16string message;  // empty: none shown
  };
  const Case cases[] = {
      {true, &upload, true, true, u""},    {true, &bare, true, true, u""},
      {false, &control, true, true, u""},  {false, &upload, true, false, refused},
      {false, &upload, false, false, u""}, {false, &bare, true, false, refusedByName},
      {true, nullptr, true, false, u""},   {false, nullptr, true, false, u""},
  };
  for (bool connected : {false, true}) {
    if (connected) {
      // The unbound DTM goes before the bound one is made.
      TearDown();
      channel_ = nullptr;
    }
    Start(kController, connected);
    if (HasFatalFailure()) return;
    for (const Case& test : cases) {
      if (test.connected != connected) continue;
      SCOPED_TRACE(testing::Message() << "connected " << connected << ", function "
                                      << (test.function == nullptr ? "null" : "given") << ", show " << test.show);
      Boxes boxes;
      EXPECT_EQ(Device().CheckConnection(test.function, test.show), test.passes);
      if (test.message.empty()) {
        EXPECT_TRUE(boxes.texts.empty());
      } else {
        EXPECT_EQ(boxes.texts, std::vector<std::u16string>{test.message});
      }
    }
  }
}

// The frame's request runs a function only after the check: refused with its message while the controller
// is not connected, run once it is; a control function runs either way.
TEST_F(DeviceTypeLayer, AFunctionRequestedByTheFrameRunsOnlyAfterTheConnectionCheck) {
  // Ids of their own beside the device type's functions.
  Start(kController, false);
  if (HasFatalFailure()) return;
  std::vector<LONG> runs;
  ASSERT_TRUE(Device().AddFunction(new RecordingFunction(903, u"Upload Parameters", false, &runs)));
  ASSERT_TRUE(Device().AddFunction(new RecordingFunction(9102, u"Parameter Dictionary", true, &runs)));
  const WCHAR* upload = u"<FDT><FDTFunctionCall func:functionId=\"903\"/></FDT>";
  const WCHAR* dictionary = u"<FDT><FDTFunctionCall func:functionId=\"9102\"/></FDT>";
  Boxes boxes;
  EXPECT_FALSE(Device().InvokeFunctionRequest(u"Invoke-1", upload));
  EXPECT_FALSE(Device().StartApplication(u"Invoke-2", upload, u"Title"));
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_NE(boxes.texts[0].find(u"\"Upload Parameters\""), std::u16string::npos);
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(Device().InvokeFunctionRequest(u"Invoke-3", dictionary));
  EXPECT_EQ(runs, std::vector<LONG>{9102});

  ASSERT_TRUE(Impl().SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
  EXPECT_TRUE(Device().InvokeFunctionRequest(u"Invoke-4", upload));
  EXPECT_EQ(runs, (std::vector<LONG>{9102, 903}));
  EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST_F(DeviceTypeLayer, WithoutItsDtmTheLayerNeitherChecksNorMarksTheProject) {
  CDtmDevDeviceTypeImpl alone;
  LabelledFunction control(u"Parameter Dictionary", true);
  Boxes boxes;
  EXPECT_FALSE(alone.CheckConnection(&control, true));
  EXPECT_FALSE(alone.SetProjectModified());
  EXPECT_TRUE(boxes.texts.empty());
  // The layer is its own kind of device type, made by its class too.
  EXPECT_STREQ(alone.GetRuntimeClass()->m_lpszClassName, "CDtmDevDeviceTypeImpl");
  std::unique_ptr<CObject> made(CDtmDevDeviceTypeImpl::thisClass.CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CDtmDeviceTypeImpl::thisClass));
  EXPECT_TRUE(made->IsKindOf(&CDtmDevDeviceTypeImpl::thisClass));
}

TEST_F(DeviceTypeLayer, WithoutFirmwareTheRecordIsCleared) {
  CDtmDevDeviceTypeImpl layer;
  CFirmwareInfo info;
  info.SetSoftwareVersion(0x0102);
  info.SetHardwareVersion(3);
  info.SetApplicationNumber(4);
  info.SetApplicationVersion(5);
  info.SetImageFiles({u"image.bin"});
  info.SetParameterFiles({u"Vantra.xdd"});
  EXPECT_TRUE(layer.GetFirmwareInfo(&info));
  EXPECT_EQ(info, CFirmwareInfo());
  EXPECT_FALSE(layer.GetFirmwareInfo(nullptr));
}

TEST_F(DeviceTypeLayer, TheFramesProjectIsMarkedModifiedWhenItHasOne) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  project_.ClearCalls();
  EXPECT_TRUE(Device().SetProjectModified());
  EXPECT_EQ(project_.Calls(u"ProjectRequest").size(), 1u);
  // The frame refuses: not marked.
  project_.Fail(u"ProjectRequest");
  EXPECT_FALSE(Device().SetProjectModified());
}

TEST_F(DeviceTypeLayer, AFrameWithoutProjectCannotBeMarked) {
  project_.Withhold(IID_IProject);
  Start(kController, false);
  if (HasFatalFailure()) return;
  project_.ClearCalls();
  EXPECT_FALSE(Device().SetProjectModified());
  EXPECT_TRUE(project_.Calls(u"ProjectRequest").empty());
}

}  // namespace
