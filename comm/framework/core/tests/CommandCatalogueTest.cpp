// Vocabularies as tables: a row becomes a defined command (positions, types, flags, element counts and
// starting values), and a gateway's handler table routes a command by id.
#include <gtest/gtest.h>

#include <cstring>

#include "comm/framework/core/CommandCatalogue.h"

namespace {

using namespace korvel::comm;

// A small vocabulary of the shapes the layers need: hidden and normal parameters, arrays, octet
// strings, and defaults other than zero.
constexpr ParameterDef kDownloadParams[] = {
    {u"cobId Client->Server", kTypeUInt32},
    {u"cobId Server->Client", kTypeUInt32, kParamHidden},
    {u"expeditedTransfer", kTypeBool, kParamNormal, 1, 1},
    {u"data", kTypeUInt8, kParamNormal, 4},
    {u"segData", kTypeUInt8, kParamNormal, 3, 0x7F},
};
constexpr ParameterDef kDownloadReturns[] = {
    {u"cobId Server->Client", kTypeUInt32},
    {u"index", kTypeUInt16, kParamHidden},
};
constexpr ParameterDef kLssParams[] = {{u"timeout", kTypeUInt16, kParamNormal, 1, 100}};
constexpr ParameterDef kLssReturns[] = {{u"data", kTypeOctets, kParamNormal, 1, 5}};
constexpr ParameterDef kGainParams[] = {{u"gain", kTypeFloat, kParamNormal, 1, 3}};
constexpr CommandDef kVocabulary[] = {
    {1, u"Initiate SDO Download", kDownloadParams, kDownloadReturns},
    {0x31, u"Read LSS Frame", kLssParams, kLssReturns},
    {0x40, u"Set Gain", kGainParams, {}},
};

std::uint64_t Number(const CParameterBase* p, std::uint32_t offset, std::uint32_t size) {
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < size; ++i) value |= std::uint64_t{p->GetValue()[offset + i]} << (8 * i);
  return value;
}

TEST(CommandCatalogue, RowDefinesPositionsFlagsAndStartingValues) {
  CCommand_PS command;
  command.SetContextValue(7);
  ASSERT_TRUE(DefineCommandFromDef(command, kLayerProtocolStack, FindCommandDef(kVocabulary, 1)));
  EXPECT_EQ(command.GetName(), CStdStr<WCHAR>(u"Initiate SDO Download"));
  EXPECT_EQ(command.GetLayerCode(), kLayerProtocolStack);
  EXPECT_EQ(command.GetCommandId(), 1u);
  EXPECT_EQ(command.GetContextValue(), -1);  // the definition starts from a reset command

  const auto& params = command.GetParameterInfo()->GetParameters();
  ASSERT_EQ(params.size(), std::size(kDownloadParams));
  std::uint32_t position = 0;
  for (const CParameterBase* p : params) {
    const ParameterDef& def = kDownloadParams[position];
    EXPECT_EQ(p->GetIndex(), position++);
    EXPECT_EQ(p->GetName(), CStdStr<WCHAR>(def.name));
    EXPECT_EQ(p->GetType(), def.type);
    EXPECT_EQ(p->GetElementCount(), def.elementCount);
    EXPECT_EQ(p->IsVisible(), (def.flags & kParamVisible) != 0);
    EXPECT_TRUE(p->IsEditable());
  }
  auto it = params.begin();
  EXPECT_EQ(Number(*it++, 0, 4), 0u);
  EXPECT_EQ(Number(*it++, 0, 4), 0u);
  EXPECT_EQ(Number(*it++, 0, 4), 1u);  // a truth value in four bytes
  const CParameterBase* data = *it++;
  ASSERT_EQ(data->GetValueLength(), 4u);
  EXPECT_EQ(Number(data, 0, 4), 0u);
  const CParameterBase* segData = *it++;
  ASSERT_EQ(segData->GetValueLength(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(segData->GetValue()[i], 0x7F) << "every element";

  const auto& returns = command.GetParameterInfo()->GetReturnParameters();
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_TRUE(returns.front()->IsVisible());
  EXPECT_FALSE(returns.back()->IsVisible());
  for (const CParameterBase* p : returns) EXPECT_FALSE(p->IsEditable()) << "return parameters are never editable";
}

TEST(CommandCatalogue, DefaultsOfOtherTypesAndOctetStrings) {
  CCommand_PS command;
  ASSERT_TRUE(DefineCommandFromDef(command, kLayerProtocolStack, FindCommandDef(kVocabulary, 0x31)));
  EXPECT_EQ(Number(command.GetParameterInfo()->GetParameters().front(), 0, 2), 100u);
  EXPECT_EQ(command.GetReturnParameterLength(0), 0u) << "octet strings start empty";

  ASSERT_TRUE(DefineCommandFromDef(command, kLayerProtocolStack, FindCommandDef(kVocabulary, 0x40)));
  float gain = 0;
  ASSERT_EQ(command.GetParameterLength(0), sizeof gain);
  std::memcpy(&gain, command.GetParameterInfo()->GetParameters().front()->GetValue(), sizeof gain);
  EXPECT_EQ(gain, 3.0f);
}

TEST(CommandCatalogue, UnknownIdLeavesAResetCommandOfTheLayer) {
  CCommand_PS command;
  ASSERT_TRUE(DefineCommandFromDef(command, kLayerProtocolStack, FindCommandDef(kVocabulary, 1)));
  EXPECT_EQ(FindCommandDef(kVocabulary, 2), nullptr);
  EXPECT_FALSE(DefineCommandFromDef(command, kLayerDevice, FindCommandDef(kVocabulary, 2)));
  EXPECT_EQ(command.GetLayerCode(), kLayerDevice);
  EXPECT_TRUE(command.GetName().empty());
  EXPECT_EQ(command.GetCommandId(), 0u);
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty());
  EXPECT_TRUE(command.GetParameterInfo()->GetReturnParameters().empty());
}

struct FakeGateway {
  bool Write(CCommandRoot*) {
    calls += "w";
    return true;
  }
  bool Read(CCommandRoot*) {
    calls += "r";
    return false;
  }
  std::string calls;
};

using FakeRow = DispatchRow<std::uint32_t, bool (FakeGateway::*)(CCommandRoot*)>;
constexpr auto kHandlers = DispatchTableOf<FakeRow>({{1, &FakeGateway::Write}, {2, &FakeGateway::Read}});

TEST(CommandCatalogue, DispatchRunsTheHandlerOfTheIdOnly) {
  FakeGateway gateway;
  CCommand_I command;
  struct Case {
    std::uint32_t id;
    bool result;
    const char* calls;
  };
  for (const Case& c : {Case{1, true, "w"}, Case{2, false, "r"}, Case{3, false, ""}}) {
    gateway.calls.clear();
    command.SetCommand(u"x", kLayerInterface, c.id);
    EXPECT_EQ(DispatchCommand(kHandlers.Rows(), gateway, &command), c.result) << c.id;
    EXPECT_EQ(gateway.calls, c.calls) << c.id;
  }
  EXPECT_FALSE(DispatchCommand(kHandlers.Rows(), gateway, nullptr));
}

}  // namespace
