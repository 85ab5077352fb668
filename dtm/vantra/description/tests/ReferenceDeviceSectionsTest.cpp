// The whole reference description through the loading protocol of the configuration manager: every
// section reads, the link step succeeds, and the recorder image, read back as the data recorder control
// reads it, resolves against the dictionary.
#include <gtest/gtest.h>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"

namespace {

struct FullLoad {
  CDeviceIdentity identity;
  CDeviceManager manager;
  CDeviceHardware hardware;
  CApplicationProcess process;
  bool result = false;
  bool linked = false;

  explicit FullLoad(const std::string& file) {
    CEddFile reader;
    if (!vantra_test::Parse(reader, file)) return;
    if (!reader.CheckProfileSecurityCode(vantra_test::FileText(file))) return;
    identity.Reset();
    manager.Reset();
    hardware.Reset();
    process.Reset();
    if (!reader.ReadDeviceDescriptionProfile(u"en", nullptr, &identity, &manager, &hardware, &process)) return;
    result = true;
    result = reader.ReadDeviceIdentity(&identity) && result;
    result = reader.ReadDeviceManager(&manager) && result;
    result = reader.ReadDeviceHardware(&hardware) && result;
    result = reader.ReadApplicationProcess(&process) && result;
    linked = reader.LinkParts(&identity, &manager, &hardware, &process);
  }
};

TEST(ReferenceDeviceSections, LoadAndLinkEverySection) {
  FullLoad load(vantra_test::ReadFile(VANTRA_DESCRIPTION));
  ASSERT_TRUE(load.result);
  EXPECT_TRUE(load.linked);

  EXPECT_EQ(load.identity.softwareVersion, 0x0102u);
  EXPECT_EQ(load.identity.hardwareVersion, 3u);
  const CEsiDevice& esi = *load.manager.GetEsiDevice();
  EXPECT_EQ(esi.GetProductCode(), 0x00564E54u);
  EXPECT_EQ(esi.GetSyncManager(CEsiDevice::kSyncInputs)[1], 0x14);

  const auto& bitfields = load.manager.GetDeviceErrors()->GetBitfields();
  ASSERT_EQ(bitfields.size(), 1u);
  EXPECT_EQ(bitfields[0]->GetErrorRegister().GetUniqueId(), u"P_ErrorWord");
  EXPECT_EQ(bitfields[0]->GetErrors().size(), 3u);
  ASSERT_EQ(load.manager.GetDiagnosis()->GetHistories().size(), 1u);
  EXPECT_EQ(load.manager.GetDiagnosis()->GetHistories()[0]->GetSolutions().size(), 2u);
  EXPECT_EQ(load.manager.GetCommErrors()->GetErrors().size(), 2u);
  const auto& levels = load.manager.GetUserLevels()->GetLevels();
  ASSERT_EQ(levels.size(), 3u);
  // The digest of the test password "expert-test" (its Windows-1252 bytes).
  EXPECT_EQ(levels[1].password, u"f34578b3b35880dfaae224e0ed9a0b22df0f9534b9520481ad9ff32869c4f2dd");
  EXPECT_EQ(levels[0].password, u"");
  // The list crosses to the frame as an archive image and comes back in document order.
  const std::vector<std::uint8_t> image = korvel::description::WriteUserLevelsImage(*load.manager.GetUserLevels());
  CUserLevels frame;
  ASSERT_TRUE(korvel::description::ReadUserLevelsImage(image, frame));
  ASSERT_EQ(frame.GetLevels().size(), 3u);
  EXPECT_EQ(frame.GetLevels()[2].uniqueId, u"USR_Internal");
  EXPECT_EQ(frame.GetLevels()[2].password, levels[2].password);
  EXPECT_EQ(frame.GetLevels()[1].labels.GetLabel(), u"Expert");

  CInputsOutputs* set = load.manager.GetInputsOutputs(0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetDigitalInputOutputs().size(), 6u);
  ASSERT_EQ(set->GetAnalogInputs().size(), 6u);
  // A1 and A2 take no potentiometer; P1 is the first that does.
  EXPECT_TRUE(set->GetAnalogInputs()[0]->GetPotentiometers().empty());
  ASSERT_NE(set->GetAnalogInputs()[2]->GetPotentiometers()[0]->GetPotentiometer(), nullptr);
  EXPECT_TRUE(set->Resolve(load.process.GetDictionary()));
  ASSERT_EQ(load.hardware.GetConnectorsList()->GetGroups().size(), 2u);
  EXPECT_EQ(load.hardware.GetConnectorsList()->GetGroups()[1]->GetKindOfAccess(), CConnectors::kAccessAxis);

  CDataRecorder* recorder = load.manager.GetDataRecorder(0);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->GetChannels().size(), 2u);
  ASSERT_EQ(recorder->GetTriggerGroups().size(), 1u);
  // Two channel triggers, one parameter trigger per parameter of the selection, and the plain triggers (one
  // with modes, one without).
  EXPECT_EQ(recorder->GetTriggerGroups()[0]->GetTriggers().size(), 6u);
  EXPECT_TRUE(recorder->GetTriggerGroups()[0]->GetTriggers().back()->GetModes().empty());
  EXPECT_EQ(recorder->GetChannel(0)->GetSelections().size(), 2u);
  EXPECT_EQ(recorder->GetConfigurations().size(), 1u);
}

TEST(ReferenceDeviceSections, RecorderImageResolvesAgainstTheDictionary) {
  FullLoad load(vantra_test::ReadFile(VANTRA_DESCRIPTION));
  ASSERT_TRUE(load.linked);
  CDataRecorder working(*load.manager.GetDataRecorder(0));
  CParameterDictionary& dictionary = *load.process.GetDictionary();
  ASSERT_TRUE(working.Resolve(&dictionary));

  // The data recorder control takes the image and resolves it against its own copy of the dictionary.
  const std::vector<std::uint8_t> image = korvel::description::WriteDataRecorderImage(working);
  CDataRecorder control;
  ASSERT_TRUE(korvel::description::ReadDataRecorderImage(image, control));
  EXPECT_EQ(korvel::description::WriteDataRecorderImage(control), image);
  CParameterDictionary controlDictionary(dictionary);
  EXPECT_TRUE(control.Resolve(&controlDictionary));

  // Selecting the profile velocity on the first channel shares the 4096-byte memory with it alone.
  CRecorderChannel* channel = control.GetChannel(0);
  ASSERT_TRUE(channel->SetSelectedParameter(0x6081, 0));
  std::int64_t maximum = 0;
  ASSERT_TRUE(controlDictionary.FindParameterEntry(u"P_RecMaxSamples")->GetValue(maximum));
  EXPECT_EQ(maximum, 1024);
  auto* trigger = dynamic_cast<CTriggerChannel*>(control.GetTriggerGroups()[0]->GetTriggers()[0].get());
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->IsSourceValid());
  CTriggerCondition* condition = trigger->GetModes()[0]->GetConfiguration()->FindCondition(u"TC_Edge");
  ASSERT_NE(condition, nullptr);
  ASSERT_NE(condition->GetModeValue(), nullptr);
  EXPECT_EQ(condition->GetModeValue()->GetName(), u"E_TrigRising");
  ASSERT_NE(condition->GetHigh()->GetAttribute(), nullptr);
  ASSERT_NE(condition->GetHigh()->GetAttribute()->GetValueHolder(), nullptr);
  EXPECT_EQ(condition->GetHigh()->GetAttribute()->GetValueHolder()->GetUniqueId(), u"P_ProfileVelocity");
}

}  // namespace
