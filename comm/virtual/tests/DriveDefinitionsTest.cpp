// The DRIVE definitions by id against a listing written down apart from the code: names, types, visibility
// and starting values of every id, the ids no family knows, and the family initialisers keeping to their
// own ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/DriveCommands.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using korvel::testing::Narrow;

namespace {

// The listing file without comments, words separated by one space.
std::string Words(std::istream& in, bool skipComments) {
  std::string line;
  std::string text;
  while (std::getline(in, line)) {
    if (skipComments && (line.empty() || line[0] == '#')) continue;
    std::istringstream words(line);
    std::string word;
    std::string normal;
    while (words >> word) normal += (normal.empty() ? "" : " ") + word;
    text += normal + "\n";
  }
  return text;
}

std::string Expected(const char* file) {
  std::ifstream in(std::string(CATALOG_DATA) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  return Words(in, true);
}

// " name:type[:hidden]=bytes" per parameter, the starting bytes in hexadecimal as stored.
template <class List>
std::string DescribeValues(const List& list) {
  std::string text;
  for (const auto* p : list) {
    text += " " + Narrow(p->GetName()) + ":" + std::to_string(p->GetType()) +
            (p->IsVisible() || p->IsEditable() ? "" : ":hidden") + "=";
    char hex[3];
    for (std::uint32_t i = 0; i < p->GetValueLength(); ++i) {
      std::snprintf(hex, sizeof hex, "%02X", p->GetValue()[i]);
      text += hex;
    }
  }
  return text;
}

void ExpectReset(const CCommand_VCS_Drive& command, std::uint32_t id) {
  EXPECT_TRUE(command.GetName().empty()) << std::hex << id;
  EXPECT_EQ(command.GetCommandId(), 0u) << std::hex << id;
  EXPECT_EQ(command.GetLayerCode(), kLayerVirtualDevice) << std::hex << id;
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty()) << std::hex << id;
  EXPECT_TRUE(command.GetParameterInfo()->GetReturnParameters().empty()) << std::hex << id;
}

TEST(DriveDefinitions, EveryIdMatchesTheListingAndNoOtherIsKnown) {
  std::ostringstream listing;
  int known = 0;
  for (std::uint32_t id = 0xFFFF0; id <= 0x100230; ++id) {
    CCommand_VCS_Drive command;
    if (!command.DefineCommand(id)) {
      ExpectReset(command, id);
      continue;
    }
    ++known;
    const CParameterInfo* info = command.GetParameterInfo();
    for (const CReturnParameter* p : info->GetReturnParameters()) {
      EXPECT_TRUE(p->IsVisible()) << std::hex << id;
      EXPECT_FALSE(p->IsEditable()) << std::hex << id;
    }
    listing << "0x" << std::hex << std::uppercase << id << std::dec << " " << Narrow(command.GetName()) << " |"
            << DescribeValues(info->GetParameters()) << " |" << DescribeValues(info->GetReturnParameters()) << "\n";
  }
  EXPECT_EQ(known, 91);
  std::istringstream made(listing.str());
  EXPECT_EQ(Words(made, false), Expected("drive_definitions.txt"));
}

TEST(DriveDefinitions, GapsBetweenTheFamiliesAreRefusedAndLeaveTheCommandReset) {
  // Ids next to the families' blocks, on a command that held a definition before.
  const std::uint32_t refused[] = {0x100013, 0x100014, 0x100015, 0x100016, 0x100017, 0x10001A, 0x10001B, 0x10001C,
                                   0x10001D, 0x10001E, 0x10001F, 0x100042, 0x100066, 0x100078, 0x100097, 0x100106,
                                   0x100112, 0x100127, 0x100135, 0x100152, 0x100162, 0x10017A, 0x100202, 0x100222};
  for (const std::uint32_t id : refused) {
    CCommand_VCS_Drive command;
    ASSERT_TRUE(command.DefineCommand(0x100021));
    EXPECT_FALSE(command.DefineCommand(id)) << std::hex << id;
    ExpectReset(command, id);
  }
}

TEST(DriveDefinitions, HiddenNodeIdAndThirtyTwoBitResolution) {
  CCommand_VCS_Drive halt;
  ASSERT_TRUE(halt.DefineCommand(0x100122));
  EXPECT_EQ(Narrow(halt.GetName()), "HaltPositionMovement");
  const auto& parameters = halt.GetParameterInfo()->GetParameters();
  ASSERT_EQ(parameters.size(), 1u);
  const CParameter& nodeId = *parameters.front();
  EXPECT_EQ(Narrow(nodeId.GetName()), "nodeID");
  EXPECT_EQ(nodeId.GetType(), kTypeUInt16);
  EXPECT_FALSE(nodeId.IsVisible());
  EXPECT_FALSE(nodeId.IsEditable());
  EXPECT_TRUE(halt.GetParameterInfo()->GetReturnParameters().empty());

  for (const std::uint32_t id : {0x100034u, 0x100035u}) {
    CCommand_VCS_Drive encoder;
    ASSERT_TRUE(encoder.DefineCommand(id));
    const bool set = id == 0x100034u;
    const CParameterInfo* info = encoder.GetParameterInfo();
    std::uint32_t resolution = 0;
    ASSERT_TRUE(set ? info->GetParameterData(0, &resolution, sizeof resolution)
                    : info->GetReturnParameterData(0, &resolution, sizeof resolution));
    EXPECT_EQ(resolution, 500u) << std::hex << id;
  }
}

TEST(DriveDefinitions, ASecondDefinitionReplacesTheFirstAndFamiliesKeepToTheirIds) {
  CCommand_VCS_Drive command;
  CGateway gateway;
  ASSERT_TRUE(command.DefineCommand(0x100062));
  command.SetGateway(&gateway);
  ASSERT_TRUE(command.DefineCommand(0x100036));
  EXPECT_EQ(Narrow(command.GetName()), "SetEncoderParameter");
  EXPECT_EQ(command.GetParameterInfo()->GetParameters().size(), 1u);
  EXPECT_EQ(command.GetGateway(), nullptr) << "the definition starts from a reset command";

  // Each initialiser takes an id of its own family only; a refusal leaves the last definition in place.
  using Init = bool (CCommand_VCS_Drive::*)(std::uint32_t);
  const std::pair<Init, std::uint32_t> families[] = {
      {&CCommand_VCS_Drive::InitConfigurationCommand, 0x100019},
      {&CCommand_VCS_Drive::InitConfigurationMotorCommand, 0x100027},
      {&CCommand_VCS_Drive::InitConfigurationSensorCommand, 0x100030},
      {&CCommand_VCS_Drive::InitCurrentModeCommand, 0x100041},
      {&CCommand_VCS_Drive::InitHomingModeCommand, 0x100065},
      {&CCommand_VCS_Drive::InitInputsOutputsCommand, 0x100090},
      {&CCommand_VCS_Drive::InitMotionInfoCommand, 0x100105},
      {&CCommand_VCS_Drive::InitPositionModeCommand, 0x100110},
      {&CCommand_VCS_Drive::InitProfilePositionModeCommand, 0x100126},
      {&CCommand_VCS_Drive::InitProfileVelocityModeCommand, 0x100134},
      {&CCommand_VCS_Drive::InitStateMachineCommand, 0x100179},
      {&CCommand_VCS_Drive::InitVelocityModeCommand, 0x100200},
      {&CCommand_VCS_Drive::InitVersionCommand, 0x100221},
      {&CCommand_VCS_Drive::InitMasterEncoderModeCommand, 0x100151},
      {&CCommand_VCS_Drive::InitStepDirectionModeCommand, 0x100160},
  };
  for (std::size_t f = 0; f < std::size(families); ++f) {
    for (std::size_t i = 0; i < std::size(families); ++i) {
      const std::uint32_t id = families[i].second;
      CCommand_VCS_Drive probe;
      ASSERT_TRUE(probe.DefineCommand(0x100021));
      EXPECT_EQ((probe.*families[f].first)(id), f == i) << "family " << f << " id " << std::hex << id;
      EXPECT_EQ(probe.GetCommandId(), f == i ? id : 0x100021u);
      CCommand_VCS_Drive byId;
      ASSERT_TRUE(byId.DefineCommand(id));
      EXPECT_EQ(probe.GetName(), f == i ? byId.GetName() : CStdStr<WCHAR>(u"SetMotorParameter"));
      EXPECT_EQ(probe.GetParameterInfo()->GetParameters().size(),
                f == i ? byId.GetParameterInfo()->GetParameters().size() : 5u);
    }
  }
}

}  // namespace
