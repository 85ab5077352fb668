// The frame of the concrete gateway classes: identity from construction on, the layer frame run over the
// class's own table, and one clone idiom that hands the settings and layer codes to a new object of the
// class while error identity and lock stay the clone's own.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/GatewayOf.h"
#include "comm/framework/core/ParameterInfo.h"
#include "platform/dispatch/DispatchTable.h"

namespace {

using namespace korvel::comm;

// A layer base: its layer codes, its identity, and its frame (refuse other layers, then the class's row).
class CTestLayerBase : public CGateway {
 public:
  CTestLayerBase() {
    m_nLayerCode = 2;
    m_nTargetLayerCode = 1;
    CTestLayerBase::InitErrorHandling();
  }
  bool InitErrorHandling() override {
    SetIdentity(m_nLayerCode, u"TestLayerBase");
    return true;
  }
  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) override {
    frames += "base;";
    return command != nullptr;
  }
  std::string frames;
  int extra = 0;

 protected:
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void*, void*, std::int32_t) {
    frames += "frame;";
    if (command == nullptr || static_cast<std::int32_t>(command->GetLayerCode()) != m_nLayerCode) return false;
    return Dispatch(rows, command->GetCommandId(), self, command);
  }
  // A layer with more to hand over than the settings.
  void CloneInto(CGateway& copy) const override {
    CGateway::CloneInto(copy);
    static_cast<CTestLayerBase&>(copy).extra = extra;
  }
};

class CNamedGateway : public CGatewayOf<CNamedGateway, CTestLayerBase> {
 public:
  static constexpr const char16_t* kProducer = u"NamedGateway";
  using Row = korvel::DispatchRow<std::uint32_t, bool (CNamedGateway::*)(CCommandRoot*)>;
  static std::span<const Row> DispatchTable() {
    static constexpr auto kTable = korvel::DispatchTableOf<Row>({{7, &CNamedGateway::Seven}});
    return kTable.Rows();
  }
  bool Seven(CCommandRoot*) {
    frames += "seven;";
    return true;
  }
};

// Extends a base without a producer or table of its own: it keeps the base's identity and frame.
class CPlainGateway : public CGatewayOf<CPlainGateway, CTestLayerBase> {};

std::u16string Producer(const CGateway& gateway) {
  const CErrorHandling* handling = gateway.GetErrorHandling();
  return handling != nullptr && handling->GetProducer() != nullptr ? handling->GetProducer()->GetClassName() : u"";
}

TEST(GatewayOf, IdentityAndFrameComeFromTheClass) {
  CNamedGateway named;
  EXPECT_EQ(Producer(named), u"NamedGateway");
  EXPECT_EQ(named.GetErrorHandling()->GetProducer()->GetLayerCode(), 2);
  CCommandRoot command;
  command.SetCommand(u"c", kLayerProtocolStack, 7);
  EXPECT_TRUE(named.ExecuteCommand(&command, nullptr, nullptr, 0));
  command.SetCommand(u"c", kLayerProtocolStack, 8);
  EXPECT_FALSE(named.ExecuteCommand(&command, nullptr, nullptr, 0)) << "an id the table does not list";
  command.SetCommand(u"c", kLayerInterface, 7);
  EXPECT_FALSE(named.ExecuteCommand(&command, nullptr, nullptr, 0)) << "another layer, refused by the frame";
  EXPECT_EQ(named.frames, "frame;seven;frame;frame;");

  CPlainGateway plain;
  EXPECT_EQ(Producer(plain), u"TestLayerBase");
  EXPECT_TRUE(plain.ExecuteCommand(&command, nullptr, nullptr, 0));
  EXPECT_EQ(plain.frames, "base;");
}

TEST(GatewayOf, CloneMakesTheClassWithTheSettingsAndItsOwnIdentityAndLock) {
  CNamedGateway original;
  original.InitParameterSet();
  const DWORD speed = 1234;
  ASSERT_TRUE(original.AddParameter(u"Speed", &speed, sizeof speed, kTypeUInt32));
  ASSERT_TRUE(original.SetParameterData(u"Speed", &speed, sizeof speed, nullptr));
  original.extra = 5;
  std::unique_ptr<CGateway> made(original.Clone());
  auto* clone = dynamic_cast<CNamedGateway*>(made.get());
  ASSERT_NE(clone, nullptr) << "a clone is of the original's own class";
  DWORD copied = 0;
  EXPECT_TRUE(clone->GetParameterData(u"Speed", &copied, sizeof copied, nullptr));
  EXPECT_EQ(copied, speed);
  EXPECT_EQ(clone->extra, 5) << "what the layer base hands over";
  EXPECT_EQ(Producer(*clone), u"NamedGateway");
  EXPECT_NE(clone->GetErrorHandling(), original.GetErrorHandling());
  EXPECT_NE(clone->GetLockObject(), original.GetLockObject());
  EXPECT_TRUE(clone->frames.empty()) << "state of the original's commands stays behind";

  // A setting changed on the clone is the clone's alone.
  const DWORD other = 99;
  ASSERT_TRUE(clone->SetParameterData(u"Speed", &other, sizeof other, nullptr));
  EXPECT_TRUE(original.GetParameterData(u"Speed", &copied, sizeof copied, nullptr));
  EXPECT_EQ(copied, speed);

  std::unique_ptr<CGateway> plain(CPlainGateway().Clone());
  EXPECT_NE(dynamic_cast<CPlainGateway*>(plain.get()), nullptr);
}

}  // namespace
