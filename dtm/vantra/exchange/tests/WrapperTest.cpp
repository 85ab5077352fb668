// The device access wrapper against the strict fake controller: command names, ids and parameter
// bytes, the addressing, data types on the wire, the cases that send nothing, and error codes.
#include <gtest/gtest.h>

#include <cstring>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/archive/archive.h"
#include "testing/exchange/ControllerImages.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/exchange/FakeCommunicationModel.h"

using namespace korvel::exchange;
using namespace korvel::testing;

namespace {

using Bytes = std::vector<std::uint8_t>;

class WrapperTest : public ::testing::Test {
 protected:
  WrapperTest() {
    model.Controller().nodeId = 5;
    wrapper.SetCommunicationModel(&model);
  }
  LoggedCommand Last() { return model.Log().back(); }

  FakeCommunicationModel model;
  CExportImportCommunicationWrapper wrapper;
};

CLayerParameterStack Route(std::uint8_t node, std::uint16_t network, std::uint8_t remote) {
  CLayerParameterSet set(3);
  set.AddEntryWithValue(u"NodeId", &node, 1, korvel::comm::kTypeUInt8);
  set.AddEntryWithValue(u"RemoteNetworkId", &network, 2, korvel::comm::kTypeUInt16);
  set.AddEntryWithValue(u"RemoteNodeId", &remote, 1, korvel::comm::kTypeUInt8);
  CLayerParameterStack stack;
  stack.Push(set);
  return stack;
}

}  // namespace

TEST_F(WrapperTest, CommandsCarryTheirNamesIdsAndParameterBytes) {
  model.SetObject(0x2000, 1, {0x11, 0x22, 0x33, 0x44});
  std::uint32_t value = 0;
  std::uint32_t code = 99;
  ASSERT_TRUE(wrapper.ReadObjectData(0x2000, 1, &value, 4, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(value, 0x44332211u);
  LoggedCommand read = Last();
  EXPECT_EQ(read.name, u"GetObject");
  EXPECT_EQ(read.layer, 4u);
  EXPECT_EQ(read.id, 0x10001u);
  ASSERT_EQ(read.parameters.size(), 3u);
  EXPECT_EQ(read.parameters[0], (std::pair<std::u16string, Bytes>{u"objectIndex", {0x00, 0x20}}));
  EXPECT_EQ(read.parameters[1], (std::pair<std::u16string, Bytes>{u"objectSubIndex", {0x01}}));
  EXPECT_EQ(read.parameters[2], (std::pair<std::u16string, Bytes>{u"nbOfBytesToRead", {4, 0, 0, 0}}));
  EXPECT_EQ(read.layerParameters, std::vector<std::u16string>{u"3:NodeId=05"});

  const std::uint16_t word = 0xBEEF;
  ASSERT_TRUE(wrapper.WriteObjectData(0x2000, 1, &word, 2, &code) == false);
  EXPECT_EQ(code, kAbortLengthMismatch);
  ASSERT_TRUE(wrapper.WriteObjectData(0x2000, 1, &value, 4, &code));
  LoggedCommand write = Last();
  EXPECT_EQ(write.name, u"SetObject");
  EXPECT_EQ(write.id, 0x10002u);
  ASSERT_EQ(write.parameters.size(), 4u);
  EXPECT_EQ(write.parameters[2], (std::pair<std::u16string, Bytes>{u"data", {0x11, 0x22, 0x33, 0x44}}));
  EXPECT_EQ(write.parameters[3], (std::pair<std::u16string, Bytes>{u"nbOfBytesToWrite", {4, 0, 0, 0}}));

  model.Controller().versions[0] = 0x2121;
  model.Controller().versions[1] = 0x2100;
  model.Controller().versions[2] = 7;
  model.Controller().versions[3] = 9;
  std::uint16_t s = 0, h = 0, n = 0, v = 0;
  ASSERT_TRUE(wrapper.GetVersion(&s, &h, &n, &v, nullptr));
  EXPECT_EQ(std::vector<int>({s, h, n, v}), std::vector<int>({0x2121, 0x2100, 7, 9}));
  EXPECT_EQ(Last().name, u"GetVersion");
  EXPECT_EQ(Last().id, 0x21u);
  h = 0;
  ASSERT_TRUE(wrapper.GetHardwareVersion(&h, nullptr));
  EXPECT_EQ(h, 0x2100);

  // The commands identified by their names.
  const std::pair<bool (CExportImportCommunicationWrapper::*)(std::uint32_t*), const char16_t*> named[] = {
      {&CExportImportCommunicationWrapper::StoreParameters, u"Store"},
      {&CExportImportCommunicationWrapper::RestoreDefaultParameters, u"Restore"},
      {&CExportImportCommunicationWrapper::ResetDevice, u"ResetDevice"},
      {&CExportImportCommunicationWrapper::ClearDeviceErrors, u"ClearDeviceErrors"},
      {&CExportImportCommunicationWrapper::GotoSafeState, u"GotoSafeState"}};
  for (const auto& [operation, name] : named) {
    EXPECT_TRUE((wrapper.*operation)(&code));
    EXPECT_EQ(Last().name, name);
    EXPECT_EQ(Last().id, 0u);
    EXPECT_EQ(Last().layer, 4u);
  }
  EXPECT_EQ(model.Log()[model.Log().size() - 3].parameters,
            (std::vector<std::pair<std::u16string, Bytes>>{{u"waitForReboot", {1, 0, 0, 0}}}));
  EXPECT_EQ(model.Controller().stores, 1);
  EXPECT_EQ(model.Controller().restores, 1);
  EXPECT_EQ(model.Controller().resets, 1);
}

TEST_F(WrapperTest, AddressingPrecedenceRoutingThenOwnThenModel) {
  model.SetObject(0x1000, 0, {1, 0, 0, 0});
  FakeNode& remote = model.SubNode(2, 9);
  remote.objects[{0x1000, 0}].bytes = {2, 0, 0, 0};
  std::uint32_t value = 0;
  ASSERT_TRUE(wrapper.ReadObjectData(0x1000, 0, &value, 4, nullptr));
  EXPECT_EQ(value, 1u);
  // Own parameters with another node: nobody answers.
  CLayerParameterSet own(3);
  const std::uint8_t wrongNode = 6;
  own.AddEntryWithValue(u"NodeId", &wrongNode, 1, korvel::comm::kTypeUInt8);
  wrapper.GetOwnParameters().Push(own);
  std::uint32_t code = 0;
  EXPECT_FALSE(wrapper.ReadObjectData(0x1000, 0, &value, 4, &code));
  EXPECT_EQ(code, kErrorTimeout);
  EXPECT_EQ(Last().layerParameters, std::vector<std::u16string>{u"3:NodeId=06"});
  // The routing comes first.
  ASSERT_TRUE(wrapper.SetRoutingParameters(Route(5, 2, 9)));
  ASSERT_TRUE(wrapper.ReadObjectData(0x1000, 0, &value, 4, nullptr));
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(Last().layerParameters,
            (std::vector<std::u16string>{u"3:NodeId=05", u"3:RemoteNetworkId=0200", u"3:RemoteNodeId=09"}));
  std::uint16_t node = 0;
  ASSERT_TRUE(wrapper.GetNodeId(node));
  EXPECT_EQ(node, 5);  // the controller's own node id, not the remote one
  std::uint16_t network = 0;
  EXPECT_TRUE(wrapper.GetRemoteNetworkId(network));
  EXPECT_EQ(network, 2);
  CStdStr<WCHAR> name;
  wrapper.GetNetworkName(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"Network 2"));
  wrapper.ClearRoutingParameters();
  wrapper.GetOwnParameters().DeleteAll();
  wrapper.GetNetworkName(name);
  EXPECT_EQ(name, CStdStr<WCHAR>(u"Network 0"));
  // Without any: the model's addressing; without that, the model's layer parameter query.
  model.SetAddressing(false);
  ASSERT_TRUE(wrapper.GetNodeId(node));
  EXPECT_EQ(node, 5);
  EXPECT_FALSE(wrapper.ReadObjectData(0x1000, 0, &value, 4, &code));
  EXPECT_EQ(code, kErrorTimeout);
}

TEST_F(WrapperTest, ObjectEntriesOnTheWire) {
  // A Boolean whose controller value is 2 reads as TRUE; it goes out in two bytes either way.
  model.SetObject(0x2100, 0, {2, 0});
  auto flag = MakeEntry({0x2100, 0, kTypeBoolean, kAccessRW, "", "Flag"});
  ASSERT_TRUE(wrapper.ReadObject(flag.get(), nullptr));
  CStdStr<WCHAR> text;
  ASSERT_TRUE(flag->GetValueText(text));
  EXPECT_EQ(text, CStdStr<WCHAR>(u"TRUE"));
  ASSERT_TRUE(wrapper.WriteObject(flag.get(), nullptr));
  EXPECT_EQ(model.Writes().back(), "0x2100/0x00=0100");
  const std::uint8_t one = 1;
  flag->SetValueData(1, &one);
  ASSERT_TRUE(wrapper.WriteObject(flag.get(), nullptr));
  EXPECT_EQ(model.Writes().back(), "0x2100/0x00=0100");

  // A string whose 256-byte read is refused is read again with 4 bytes.
  model.SetObject(0x1008, 0, {'A', 'B', 'C', 'D'});
  model.Object(0x1008, 0).exactReadsOnly = true;
  auto name = MakeEntry({0x1008, 0, kTypeString, kAccessConst, "", "Name"});
  ASSERT_TRUE(wrapper.ReadObject(name.get(), nullptr));
  EXPECT_EQ(name->GetValueSize(), 4u);
  const auto log = model.Log();
  EXPECT_EQ(log[log.size() - 2].parameters[2].second, (Bytes{0, 1, 0, 0}));
  EXPECT_EQ(log.back().parameters[2].second, (Bytes{4, 0, 0, 0}));
  // A string of ten characters gives a ten-byte value.
  model.SetObject(0x1009, 0, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  auto ten = MakeEntry({0x1009, 0, kTypeString, kAccessConst, "", "Ten"});
  ASSERT_TRUE(wrapper.ReadObject(ten.get(), nullptr));
  EXPECT_EQ(ten->GetValueSize(), 10u);

  // Numbers of every size.
  model.SetObject(0x3000, 0, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  auto big = MakeEntry({0x3000, 0, kTypeInt64, kAccessRW, "", "Big"});
  ASSERT_TRUE(wrapper.ReadObject(big.get(), nullptr));
  big->SetNumberFormat(kNumberFormatDecimal);
  big->GetValueText(text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"-2"));
}

// A controller that answers with fewer bytes than asked: only what it sent is taken.
TEST_F(WrapperTest, AnswersAreCopiedByTheSizeTheyHold) {
  model.SetObject(0x2000, 0, {0x11, 0x22, 0x33, 0x44});
  model.Object(0x2000, 0).shortAnswer = 2;
  std::uint8_t buffer[8];
  std::memset(buffer, 0xAA, sizeof(buffer));
  ASSERT_TRUE(wrapper.ReadObjectData(0x2000, 0, buffer, 4, nullptr));
  EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{0x11, 0x22, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST_F(WrapperTest, CasesThatSendNothing) {
  struct Case {
    ImageObject object;
    const char16_t* flags;
    bool write;
    bool result;
  };
  const Case cases[] = {
      {{0x2000, 0, kTypeUInt16, kAccessRO, "1", "ro"}, u"0", true, true},
      {{0x2000, 0, kTypeUInt16, kAccessConst, "1", "const"}, u"0", true, true},
      {{0x2000, 0, kTypeUInt16, kAccessRW, "", "no value"}, u"0", true, true},
      {{0x2000, 0, kTypeUInt16, kAccessRW, "1", "refuse write"}, u"1", true, true},
      {{0x2000, 0, kTypeString, kAccessRW, "text", "string"}, u"0", true, false},
      {{0x2000, 0, kTypeDomain, kAccessRW, "", "domain"}, u"0", true, false},
      {{0x2000, 0, kTypeUInt16, kAccessRW, "", "refuse read"}, u"2", false, true},
      {{0x2000, 0, kTypeUInt16, kAccessWO, "", "write only"}, u"0", false, true},
      {{0x2000, 0, kTypeDomain, kAccessRW, "", "domain read"}, u"0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object.name);
    auto entry = MakeEntry(c.object);
    entry->SetObjFlags(c.flags);
    if (c.object.name == "domain") {
      const std::uint8_t b[3] = {1, 2, 3};
      entry->SetValueData(3, b);
    }
    model.ClearLog();
    std::uint32_t code = 77;
    EXPECT_EQ(c.write ? wrapper.WriteObject(entry.get(), &code) : wrapper.ReadObject(entry.get(), &code), c.result);
    EXPECT_TRUE(model.Log().empty());
    EXPECT_EQ(code, 77u);
  }
  // A value whose size is not its type's is never sent as a substitute.
  auto odd = MakeEntry({0x2000, 0, kTypeUInt32, kAccessRW, "", "odd"});
  const std::uint8_t three[3] = {1, 2, 3};
  odd->SetValueData(3, three);
  model.ClearLog();
  EXPECT_FALSE(wrapper.WriteObject(odd.get(), nullptr));
  EXPECT_TRUE(model.Log().empty());
  EXPECT_FALSE(wrapper.ReadObject(nullptr, nullptr));
  CExportImportCommunicationWrapper alone;
  std::uint32_t value = 0;
  EXPECT_FALSE(alone.ReadObjectData(0x1000, 0, &value, 4, nullptr));
  EXPECT_FALSE(alone.SearchCommunication(false));
}

TEST_F(WrapperTest, ErrorCodesArePassedBack) {
  model.SetObject(0x2000, 0, {1, 0});
  model.Object(0x2000, 0).readError = 0x08000020;
  auto entry = MakeEntry({0x2000, 0, kTypeUInt16, kAccessRW, "7", "Mode"});
  std::uint32_t code = 0;
  EXPECT_FALSE(wrapper.ReadObject(entry.get(), &code));
  EXPECT_EQ(code, 0x08000020u);
  CStdStr<WCHAR> text;
  entry->GetValueText(text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"0x0007"));  // a failed read leaves the value
  EXPECT_FALSE(wrapper.ReadObjectData(0x7777, 0, &code, 4, &code));
  EXPECT_EQ(code, kAbortNoObject);
  wrapper.GetErrorText(kAbortNoObject, text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"Object does not exist"));
}

TEST_F(WrapperTest, SearchOnlyWhenTheControllerDoesNotAnswer) {
  EXPECT_TRUE(wrapper.SearchCommunication(false));
  EXPECT_EQ(model.Searches(), 0);
  model.FailCommand(1);
  EXPECT_TRUE(wrapper.SearchCommunication(true));
  EXPECT_EQ(model.Searches(), 1);
  EXPECT_EQ(model.lastSearchTitle, u"Searching Communication");
  EXPECT_EQ(model.NodeChecks(), 1);
  model.FailCommand(1);
  model.SetSearchResult(false);
  EXPECT_FALSE(wrapper.SearchCommunication(false));
}

// The description lookups are asked third, first, second, until one answers.
TEST(FactoryDescription, LookupsAskedThirdFirstSecond) {
  FakeApplicationAdjustment adjustment;
  CParameterExportImportFactory factory;
  CMemFile stream;
  EXPECT_EQ(factory.FillDescription(1, 2, 3, 4, stream), 0);
  EXPECT_EQ(stream.GetLength(), 0u);
  factory.SetContext(&adjustment);
  EXPECT_EQ(factory.FillDescription(1, 2, 3, 4, stream), 0);
  EXPECT_EQ(adjustment.Asked(), (std::vector<int>{3, 1, 2}));
  adjustment.Serve(2, {1, 2, 3, 4}, "<second/>");
  adjustment.Serve(1, {1, 2, 3, 5}, "<first/>");
  EXPECT_EQ(factory.FillDescription(1, 2, 3, 4, stream), 1);
  EXPECT_EQ(adjustment.Asked(), (std::vector<int>{3, 1, 2, 3, 1, 2}));
  EXPECT_EQ(std::string(stream.GetData().begin(), stream.GetData().end()), "<second/>");
  CMemFile other;
  EXPECT_EQ(factory.FillDescription(1, 2, 3, 5, other), 1);
  EXPECT_EQ(adjustment.Asked().size(), 8u);
}
