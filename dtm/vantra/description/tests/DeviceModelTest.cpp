// The models of inputs and outputs, connectors and EtherCAT slave information, device errors and
// diagnosis: copies, resolution and the byte layouts of the slave's register sets.
#include <gtest/gtest.h>

#include "RecorderFixture.h"
#include "dtm/vantra/description/Connectors.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "platform/archive/archive.h"

namespace {

using recorder_test::Ref;

TEST(InputsOutputsModel, ResolutionCopiesAndDirections) {
  CParameterDictionary dictionary;
  recorder_test::BuildDictionary(dictionary);
  CDigitalInput input;
  input.GetFunctionalitySelection() = Ref(u"SigA");
  input.GetFunctionalityState() = Ref(u"SigB");
  input.GetPolarity() = Ref(u"RecRatio");
  input.GetState() = Ref(u"RecSel0");
  CDigitalInputOutput dio;
  dio.GetMask() = Ref(u"RecSel1");
  dio.GetPolarity() = Ref(u"RecSel2");
  dio.GetInputDirection().Set(CLabels(), u"1", u"", Ref(u"SigA"));
  dio.GetOutputDirection().Set(CLabels(), u"2", u"", Ref(u"SigB"));
  CAnalogInput analog;

  CInputsOutputs set;
  set.AddDigitalInput(input);  // without mask
  set.AddDigitalInputOutput(dio);
  set.AddAnalogInput(analog);
  EXPECT_TRUE(set.Resolve(&dictionary));
  EXPECT_NE(set.GetDigitalInputs()[0]->GetState().GetEntry(), nullptr);
  EXPECT_FALSE(set.GetAnalogInputs()[0]->HasPotentiometers());

  // A mask naming no parameter fails the resolution; the other references are resolved all the same.
  input.GetMask() = Ref(u"NoSuchMask");
  CInputsOutputs withBadMask;
  withBadMask.AddDigitalInput(input);
  EXPECT_FALSE(withBadMask.Resolve(&dictionary));
  EXPECT_NE(withBadMask.GetDigitalInputs()[0]->GetState().GetEntry(), nullptr);

  // Copies are deep and unresolved; a set assigned to itself stays.
  CInputsOutputs copy(set);
  EXPECT_EQ(copy.GetDigitalInputs()[0]->GetState().GetEntry(), nullptr);
  EXPECT_NE(copy.GetDigitalInputs()[0].get(), set.GetDigitalInputs()[0].get());
  set.Assign(set);
  EXPECT_EQ(set.GetDigitalInputOutputs().size(), 1u);

  CDigitalInputOutput& resolved = *set.GetDigitalInputOutputs()[0];
  EXPECT_FALSE(resolved.AreDirectionsFixed());
  ASSERT_TRUE(resolved.GetInputDirection().GetParameter().SetFixed());
  EXPECT_FALSE(resolved.AreDirectionsFixed());  // only the input direction
  EXPECT_TRUE(resolved.FixDirections());
  EXPECT_TRUE(resolved.AreDirectionsFixed());
  EXPECT_TRUE(resolved.UnfixDirections());
  EXPECT_FALSE(resolved.AreDirectionsFixed());

  CDigitalInputOutputDirection direction;
  EXPECT_FALSE(direction.SetModeValue(nullptr));
  CParameterEnumEntry entry;
  EXPECT_TRUE(direction.SetModeValue(&entry));
  CDigitalInputOutputDirection directionCopy(direction);
  EXPECT_NE(directionCopy.GetModeValue(), nullptr);
  EXPECT_NE(directionCopy.GetModeValue(), direction.GetModeValue());
}

TEST(ConnectorsModel, KindsTypesAndPotentiometerReferences) {
  CConnectors group;
  EXPECT_FALSE(group.Set(u"g", u"axis"));
  EXPECT_EQ(group.GetKindOfAccess(), CConnectors::kAccessNone);
  EXPECT_TRUE(group.Set(u"g", u"Axis"));
  EXPECT_EQ(group.GetKindOfAccess(), CConnectors::kAccessAxis);
  CConnector connector;
  EXPECT_FALSE(connector.Set(u"c", u"X1", CLabels(), 3, Ref(u"Fn"), u"general"));
  EXPECT_EQ(connector.GetType(), CConnector::kTypeNone);
  EXPECT_TRUE(connector.Set(u"c", u"X1", CLabels(), 3, Ref(u"Fn"), u"Sensor"));
  group.AddConnector(connector);
  CConnectorsList list;
  list.AddConnectors(group);
  CConnectorsList copy(list);
  ASSERT_EQ(copy.GetGroups().size(), 1u);
  EXPECT_EQ(copy.GetGroups()[0]->GetConnectors()[0]->GetIndex(), 3);

  CPotentiometerReference reference;
  reference.SetPotentiometerId(u"pot1");
  std::unique_ptr<CPotentiometerReference> bare(reference.Clone());
  EXPECT_EQ(bare->GetPotentiometerId(), u"pot1");
  EXPECT_EQ(bare->GetPotentiometer(), nullptr);
  const CPotentiometer potentiometer(u"pot1", u"P1");
  reference.SetPotentiometer(&potentiometer);
  std::unique_ptr<CPotentiometerReference> full(reference.Clone());
  ASSERT_NE(full->GetPotentiometer(), nullptr);
  EXPECT_NE(full->GetPotentiometer(), reference.GetPotentiometer());
  EXPECT_EQ(full->GetPotentiometer()->GetId(), u"P1");
}

TEST(EsiDeviceModel, RegisterSetsAreLittleEndianBytes) {
  CEsiDevice device;
  EXPECT_TRUE(device.SetSyncManager(u"Outputs", 0x1100, 0x0214, 0x64, 1));
  EXPECT_EQ(device.GetSyncManager(CEsiDevice::kSyncOutputs),
            (CEsiDevice::SyncManager{0x00, 0x11, 0x14, 0x02, 0x64, 0x00, 0x01, 0x00}));
  const CEsiDevice before = device;
  for (const char16_t* name : {u"Sm", u"outputs", u"MBoxState", u""}) {
    EXPECT_FALSE(device.SetSyncManager(name, 1, 2, 3, 4));
    EXPECT_FALSE(device.SetFmmu(name));
  }
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(device.GetSyncManager(slot), before.GetSyncManager(slot));
  ASSERT_TRUE(device.SetFmmu(u"Inputs"));
  device.SetProductCode(7);
  CEsiDevice copy;
  copy.Assign(device);
  EXPECT_EQ(copy.GetFmmu(CEsiDevice::kFmmuInputs), device.GetFmmu(CEsiDevice::kFmmuInputs));
  EXPECT_EQ(copy.GetFmmu(CEsiDevice::kFmmuInputs)[11], 1);  // read
  EXPECT_EQ(copy.GetProductCode(), 7u);
}

TEST(DeviceErrorsModel, SolutionsImagesAndCopies) {
  CEddDeviceError error;
  error.Set(5, CLabels());
  EXPECT_FALSE(error.AddSolution(u"Diagnostic"));
  EXPECT_TRUE(error.GetSolutions().empty());
  for (const char16_t* kind : {u"tuning", u"diagnostic", u"tuning"}) EXPECT_TRUE(error.AddSolution(kind));
  const auto image = korvel::archive::StoreToBytes([&](CArchive& ar) { error.Serialize(ar); });
  CEddDeviceError read;
  ASSERT_TRUE(korvel::archive::LoadFromBytes(image, [&](CArchive& ar) { read.Serialize(ar); }));
  EXPECT_EQ(read.GetCode(), 5);
  EXPECT_EQ(read.GetSolutions(), (std::vector<std::int32_t>{1, 0, 1}));
  EXPECT_FALSE(korvel::archive::LoadFromBytes(std::span(image.data(), image.size() - 1),
                                              [&](CArchive& ar) { read.Serialize(ar); }));

  CEddDeviceErrorSolution solution;
  solution.SetKind(CEddDeviceErrorSolution::kTuning);
  CEddDeviceDiagnosisHistory::Solutions solutions;
  solutions.emplace_back(solution.Clone());
  CEddDeviceDiagnosisHistory history;
  EXPECT_FALSE(history.SetSolutions(nullptr));
  ASSERT_TRUE(history.SetSolutions(&solutions));
  CEddDeviceDiagnosisHistory copy;
  copy.Assign(history);
  copy.GetSolutions()[0]->SetKind(CEddDeviceErrorSolution::kDiagnostic);
  EXPECT_EQ(history.GetSolutions()[0]->GetKind(), CEddDeviceErrorSolution::kTuning);
}

}  // namespace
