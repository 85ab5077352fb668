// Every device command id of the seven families against its expected definition, the groups that define
// them, and the ids every family refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ExpectedVocabularies.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/Gateway.h"

namespace {

using namespace korvel::comm;
using devices_test::ExpectedCommand;

// Type names and value widths of the device vocabularies, by data type code.
struct TypeInfo {
  std::string_view name;
  std::uint32_t code;
  std::uint32_t width;  // 0: octet string, starts empty
};
constexpr TypeInfo kTypes[] = {{"Bool", 1, 4},   {"Int32", 4, 4},   {"UInt8", 5, 1}, {"UInt16", 6, 2},
                               {"UInt32", 7, 4}, {"UInt64", 27, 8}, {"Void", 10, 0}};

struct Entry {
  std::u16string name;
  TypeInfo type;
  bool hidden = false;
  std::uint64_t value = 0;
};

std::vector<Entry> ParseEntries(std::string_view text) {
  std::vector<Entry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find(", ");
    std::string_view item = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    Entry entry;
    if (const std::size_t equals = item.find('='); equals != std::string_view::npos) {
      entry.value = std::stoull(std::string(item.substr(equals + 1)));
      item = item.substr(0, equals);
    }
    if (item.ends_with(":hidden")) {
      entry.hidden = true;
      item.remove_suffix(7);
    }
    const std::size_t colon = item.rfind(':');
    const std::string_view type = item.substr(colon + 1);
    for (std::size_t i = 0; i < colon; ++i) entry.name.push_back(static_cast<char16_t>(item[i]));
    bool known = false;
    for (const TypeInfo& info : kTypes) {
      if (info.name == type) {
        entry.type = info;
        known = true;
      }
    }
    EXPECT_TRUE(known) << type;
    entries.push_back(entry);
  }
  return entries;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

template <class Parameter>
void ExpectEntries(const std::list<Parameter*>& actual, std::string_view expectedText, bool returnList,
                   const std::string& where) {
  const std::vector<Entry> expected = ParseEntries(expectedText);
  ASSERT_EQ(actual.size(), expected.size()) << where;
  std::uint32_t position = 0;
  auto it = actual.begin();
  for (const Entry& entry : expected) {
    const CParameterBase& p = **it++;
    const std::string at = where + (returnList ? " return " : " parameter ") + std::to_string(position);
    EXPECT_EQ(p.GetIndex(), position) << at;
    EXPECT_EQ(Narrow(p.GetName()), Narrow(entry.name)) << at;
    EXPECT_EQ(p.GetType(), entry.type.code) << at;
    EXPECT_EQ(p.GetElementCount(), 1u) << at;
    EXPECT_EQ(p.IsVisible(), !entry.hidden) << at;
    EXPECT_EQ(p.IsEditable(), !entry.hidden && !returnList) << at;
    // The starting value, little-endian in exactly the width of the type.
    ASSERT_EQ(p.GetValueLength(), entry.type.width) << at;
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < entry.type.width; ++i) value |= std::uint64_t{p.GetValue()[i]} << (8 * i);
    EXPECT_EQ(value, entry.value) << at;
    ++position;
  }
}

void ExpectDefinition(const CCommandRoot& command, const ExpectedCommand& expected) {
  const std::string where = Narrow(expected.name) + " " + std::to_string(expected.id);
  EXPECT_EQ(Narrow(command.GetName()), Narrow(expected.name)) << where;
  EXPECT_EQ(command.GetLayerCode(), 3u) << where;
  EXPECT_EQ(command.GetCommandId(), expected.id) << where;
  ASSERT_NE(command.GetParameterInfo(), nullptr);
  ExpectEntries(command.GetParameterInfo()->GetParameters(), expected.parameters, false, where);
  ExpectEntries(command.GetParameterInfo()->GetReturnParameters(), expected.returnParameters, true, where);
}

void ExpectReset(const CCommandRoot& command, const std::string& where) {
  EXPECT_EQ(command.GetLayerCode(), 3u) << where;
  EXPECT_TRUE(command.GetName().empty()) << where;
  EXPECT_EQ(command.GetCommandId(), 0u) << where;
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty()) << where;
  EXPECT_TRUE(command.GetParameterInfo()->GetReturnParameters().empty()) << where;
  EXPECT_EQ(command.GetStatus(), kStatusIdle) << where;
  EXPECT_EQ(command.GetError(), nullptr) << where;
  EXPECT_EQ(command.GetContextValue(), -1) << where;
  EXPECT_EQ(command.GetGateway(), nullptr) << where;
}

// A family class seen through function pointers, so that one test walks all seven.
using Define = bool (*)(CDeviceCommand&, std::uint32_t);
struct Initialiser {
  const char* group;
  Define init;
};
struct Family {
  const char* name;
  std::uint32_t code;
  std::span<const ExpectedCommand> vocabulary;
  std::unique_ptr<CDeviceCommand> (*make)();
  Define define;
  std::vector<Initialiser> initialisers;
};

template <class C>
std::unique_ptr<CDeviceCommand> Make() {
  return std::make_unique<C>();
}
template <class C>
bool DefineAs(CDeviceCommand& command, std::uint32_t id) {
  return static_cast<C&>(command).DefineCommand(id);
}
template <class C, bool (C::*Init)(std::uint32_t)>
bool InitAs(CDeviceCommand& command, std::uint32_t id) {
  return (static_cast<C&>(command).*Init)(id);
}

#define FAMILY(C, code, table) #C, code, devices_test::table, Make < C>, DefineAs < C>
#define INIT(C, group) \
  { #group, InitAs < C, &C::Init##group##Command> }

const std::vector<Family>& Families() {
  using L = CCommand_DCS_Lirak;
  using T = CCommand_DCS_Tovix;
  using L2 = CCommand_DCS_Lirak2;
  using T2 = CCommand_DCS_Tovix2;
  using V = CCommand_DCS_Vantra;
  using L3 = CCommand_DCS_Lirak3;
  using B = CCommand_DCS_Brontal;
  static const std::vector<Family> families = {
      {FAMILY(L, 0, kLirak),
       {INIT(L, ObjectDictionary), INIT(L, NetworkManagement), INIT(L, GeneralGateway), INIT(L, LayerSettingServices)}},
      {FAMILY(T, 1, kTovix),
       {INIT(T, ObjectDictionary), INIT(T, NetworkManagement), INIT(T, GeneralGateway), INIT(T, LayerSettingServices),
        INIT(T, DeviceControl)}},
      {FAMILY(L2, 2, kLirak2),
       {INIT(L2, ObjectDictionary), INIT(L2, NetworkManagement), INIT(L2, GeneralGateway),
        INIT(L2, LayerSettingServices)}},
      {FAMILY(T2, 3, kTovix2),
       {INIT(T2, ObjectDictionary), INIT(T2, NetworkManagement), INIT(T2, GeneralGateway),
        INIT(T2, LayerSettingServices), INIT(T2, OpcsHist)}},
      {FAMILY(V, 4, kVantra), {INIT(V, ObjectDictionary)}},
      {FAMILY(L3, 5, kLirak3), {INIT(L3, ObjectDictionary), INIT(L3, Register), INIT(L3, Esm)}},
      {FAMILY(B, 6, kBrontal), {INIT(B, ObjectDictionary), INIT(B, Register), INIT(B, Esm), INIT(B, File)}},
  };
  return families;
}

// Gives `command` a state that a definition or a reset must clear: a name, another layer, parameters
// beyond any vocabulary's length, a failed status, a time-out and a gateway.
void Dirty(CCommandRoot& command, CGateway* gateway) {
  command.SetCommand(u"Previous", 2, 0x7777);
  for (std::uint32_t i = 0; i < 12; ++i) command.AddParameter(i, u"old", kTypeUInt32);
  for (std::uint32_t i = 0; i < 6; ++i) command.AddReturnParameter(i, u"old", kTypeUInt32);
  CErrorInfo error;
  error.SetErrorCode(0x1000000A);
  command.SetStatus(false, &error);
  command.SetContextValue(500);
  command.SetGateway(gateway);
}

TEST(DeviceVocabulary, EveryIdDefinesAsExpected) {
  for (const Family& family : Families()) {
    EXPECT_FALSE(family.vocabulary.empty()) << family.name;
    for (const ExpectedCommand& expected : family.vocabulary) {
      EXPECT_EQ(expected.id >> 16, family.code) << family.name;
      auto command = family.make();
      ASSERT_TRUE(family.define(*command, expected.id)) << family.name << " " << expected.id;
      ExpectDefinition(*command, expected);
    }
  }
}

TEST(DeviceVocabulary, RedefinitionLeavesNothingOfTheEarlierCommand) {
  CGateway gateway;
  for (const Family& family : Families()) {
    // One object defined again and again, in table order and back: no entry, status or time-out of the
    // previous definition survives.
    auto command = family.make();
    Dirty(*command, &gateway);
    std::vector<const ExpectedCommand*> order;
    for (const ExpectedCommand& expected : family.vocabulary) order.push_back(&expected);
    for (auto it = family.vocabulary.rbegin(); it != family.vocabulary.rend(); ++it) order.push_back(&*it);
    for (const ExpectedCommand* expected : order) {
      ASSERT_TRUE(family.define(*command, expected->id));
      ExpectDefinition(*command, *expected);
      EXPECT_EQ(command->GetStatus(), kStatusIdle);
      EXPECT_EQ(command->GetError(), nullptr);
      EXPECT_EQ(command->GetContextValue(), -1);
      CErrorInfo error;
      error.SetErrorCode(0x1000000A);
      command->SetStatus(false, &error);
      command->SetContextValue(100);
    }
  }
}

TEST(DeviceVocabulary, EachGroupInitialiserDefinesOnlyItsOwnGroup) {
  CGateway gateway;
  for (const Family& family : Families()) {
    for (const ExpectedCommand& expected : family.vocabulary) {
      bool defined = false;
      for (const Initialiser& initialiser : family.initialisers) {
        auto command = family.make();
        Dirty(*command, &gateway);
        const bool own = std::string_view(initialiser.group) == expected.group;
        const std::string where =
            std::string(family.name) + "::Init" + initialiser.group + " " + std::to_string(expected.id);
        ASSERT_EQ(initialiser.init(*command, expected.id), own) << where;
        if (own) {
          defined = true;
          ExpectDefinition(*command, expected);
        } else {
          // Refused: the command is untouched.
          EXPECT_EQ(command->GetName(), u"Previous") << where;
          EXPECT_EQ(command->GetLayerCode(), 2u) << where;
          EXPECT_EQ(command->GetCommandId(), 0x7777u) << where;
          EXPECT_EQ(command->GetParameterInfo()->GetParameters().size(), 12u) << where;
          EXPECT_EQ(command->GetStatus(), kStatusFailed) << where;
          EXPECT_EQ(command->GetGateway(), &gateway) << where;
        }
      }
      EXPECT_TRUE(defined) << family.name << " has no group " << expected.group;
    }
  }
}

TEST(DeviceVocabulary, RefusedIdsLeaveTheCommandResetWithLayerCode3) {
  struct Case {
    const char* family;
    std::uint32_t id;
  };
  const Case cases[] = {
      {"L", 0x0F},      // between network management and the object dictionary
      {"L", 0x1000E},   // another family's "SendNMTService"
      {"L", 0x20010},   // another family's "ReadObject"
      {"V", 0x10},      // Lirak's "ReadObject"
      {"V", 0x4000E},   // Vantra has no network management
      {"L2", 0x2000A},  // no older object dictionary commands in Lirak2
      {"L3", 0x50041},  // Lirak3 has no file commands
      {"L3", 0x60010},  // Brontal's "ReadObject"
      {"T", 0x10043},  {"T2", 0x30042}, {"B", 0x60042}, {"B", 0},
  };
  CGateway gateway;
  for (const Case& c : cases) {
    const Family* family = nullptr;
    for (const Family& f : Families()) {
      if (std::string_view(f.name) == c.family) family = &f;
    }
    ASSERT_NE(family, nullptr) << c.family;
    auto command = family->make();
    ASSERT_TRUE(family->define(*command, family->vocabulary.front().id));
    Dirty(*command, &gateway);
    EXPECT_FALSE(family->define(*command, c.id)) << c.family << " " << c.id;
    ExpectReset(*command, std::string(c.family) + " " + std::to_string(c.id));
  }
}

TEST(DeviceVocabulary, NoFamilyKnowsAnIdOutsideItsTable) {
  // Every family class against every family code and the numbers 0-0x100 and a few far ones: exactly
  // the ids of its own table are defined.
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t n = 0; n <= 0x100; ++n) numbers.push_back(n);
  for (std::uint32_t n : {0x1010u, 0x8010u, 0xFF10u, 0xFFFFu}) numbers.push_back(n);
  for (const Family& family : Families()) {
    std::set<std::uint32_t> known;
    for (const ExpectedCommand& expected : family.vocabulary) known.insert(expected.id);
    auto command = family.make();
    std::vector<std::uint32_t> wrong;
    for (std::uint32_t code = 0; code <= 8; ++code) {
      for (std::uint32_t number : numbers) {
        const std::uint32_t id = (code << 16) | number;
        const bool defined = family.define(*command, id);
        const bool consistent = defined ? command->GetCommandId() == id
                                        : command->GetCommandId() == 0 && command->GetName().empty() &&
                                              command->GetParameterInfo()->GetParameters().empty();
        if (defined != (known.count(id) != 0) || !consistent || command->GetLayerCode() != 3) wrong.push_back(id);
      }
    }
    EXPECT_TRUE(wrong.empty()) << family.name << ": " << wrong.size() << " ids, first " << wrong.front();
  }
}

TEST(DeviceVocabulary, NetworkManagementIsOfferedOnlyTheFamilysNumber0E) {
  // Lirak's object dictionary group does not know 0x0E; DefineCommand reaches the network management
  // group with it, and the group initialiser itself knows nothing else.
  CCommand_DCS_Lirak lirak;
  EXPECT_FALSE(lirak.InitObjectDictionaryCommand(0x0E));
  EXPECT_TRUE(lirak.DefineCommand(0x0E));
  EXPECT_EQ(lirak.GetName(), u"SendNMTService");
  EXPECT_TRUE(lirak.GetParameterInfo()->GetReturnParameters().empty());
  EXPECT_FALSE(lirak.InitNetworkManagementCommand(0x2000E));

  CCommand_DCS_Tovix2 tovix2;
  EXPECT_TRUE(tovix2.DefineCommand(0x3000E));
  EXPECT_FALSE(tovix2.DefineCommand(0x1000E));
  EXPECT_TRUE(tovix2.InitNetworkManagementCommand(0x3000E));
  EXPECT_EQ(tovix2.GetCommandId(), 0x3000Eu);
}

TEST(DeviceVocabulary, EntriesOfTheSameNameInBothListsStaySeparate) {
  // "controlByte" and "dummyByte" in both lists of Vantra's "SegmentRead", "dataSize" in both lists of
  // Brontal's "WriteObject": a value written to one list does not show in the other.
  CCommand_DCS_Vantra vantra;
  ASSERT_TRUE(vantra.DefineCommand(0x40014));
  const BYTE control = 0x5A;
  EXPECT_TRUE(vantra.SetParameterData(0, &control, 1));
  BYTE read = 0xFF;
  EXPECT_TRUE(vantra.GetParameterInfo()->GetReturnParameterData(2, &read, 1));
  EXPECT_EQ(read, 0);
  EXPECT_EQ(vantra.GetParameterInfo()->FindReturnParameter(2)->GetName(), u"controlByte");

  CCommand_DCS_Brontal brontal;
  ASSERT_TRUE(brontal.DefineCommand(0x60011));
  const DWORD size = 0x1234;
  EXPECT_TRUE(brontal.SetReturnParameterData(1, &size, sizeof size));
  DWORD hidden = 0xFFFFFFFF;
  EXPECT_TRUE(brontal.GetParameterInfo()->GetParameterData(3, &hidden, sizeof hidden));
  EXPECT_EQ(hidden, 0u);
}

}  // namespace
