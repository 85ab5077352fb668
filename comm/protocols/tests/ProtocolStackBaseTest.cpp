// The protocol stack base through a small serial V2 stack: one interface manager for all interfaces,
// name lists without repeats, copies for handles, the command catalogue and the refusals.
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"

using namespace korvel::comm;
using namespace korvel::protocols::testing;

TEST(ProtocolStackBase, InterfacesShareOneManagerAndUnsupportedOnesAreRefused) {
  TestV2Stack stack;
  stack.SetOwnerKey(OwnerKeyOf(&stack));
  EXPECT_FALSE(stack.InitInterface(u"CAN", nullptr));
  EXPECT_TRUE(stack.GetInterfaceManagers().empty()) << "the manager made for it is gone again";
  EXPECT_TRUE(stack.InitInterface(u"", nullptr));
  EXPECT_TRUE(stack.InitInterface(u"RS232", nullptr));
  EXPECT_TRUE(stack.InitInterface(u"IPC", nullptr));
  ASSERT_EQ(stack.GetInterfaceManagers().size(), 1u);
  EXPECT_EQ(stack.GetInterfaceManagers().front()->GetOwnerKey(), OwnerKeyOf(&stack));

  // A second manager that also knows RS232: the name is listed once.
  auto* second = new CInterfaceManager(OwnerKeyOf(&stack));
  second->I_InitInterface(u"RS232", nullptr);
  ASSERT_TRUE(stack.AddInterfaceManager(second));
  NameList names;
  ASSERT_TRUE(stack.GetInterfaceNames(&names, nullptr));
  EXPECT_EQ(std::count(names.begin(), names.end(), CStdStr<WCHAR>(u"RS232")), 1);
  EXPECT_TRUE(stack.RemoveInterfaceManager(second));
  delete second;
  EXPECT_FALSE(stack.AddInterfaceManager(nullptr));

  CErrorInfo error;
  EXPECT_FALSE(stack.GetInterfaceNames(nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
  EXPECT_FALSE(stack.GetPortNames(u"CAN", &names, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadInterfaceName);
  EXPECT_FALSE(stack.GetModeNames(&names, nullptr));
  WORD mode = 0;
  EXPECT_FALSE(stack.GetMode(&mode, nullptr));
  EXPECT_FALSE(stack.SetMode(1, nullptr));
}

TEST(ProtocolStackBase, CopiesCarryIdentityTimeOutAndGateway) {
  TestV2Stack stack;
  stack.SetOwnerKey(77);
  stack.SetTimeout(250);
  EXPECT_FALSE(stack.CreateGateway(u"CAN"));
  EXPECT_EQ(stack.GetGateway(), nullptr);
  ASSERT_TRUE(stack.CreateGateway(u"usb"));
  std::unique_ptr<CProtocolStackBase> copy(stack.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsSameProtocolStack(&stack));
  EXPECT_EQ(copy->GetTimeout(), 250u);
  EXPECT_TRUE(copy->GetInterfaceManagers().empty());
  ASSERT_NE(copy->GetGateway(), nullptr);
  EXPECT_NE(copy->GetGateway(), stack.GetGateway());
  EXPECT_NE(dynamic_cast<CGatewayKorvelSerialV2ToUSB*>(copy->GetGateway()), nullptr);
  TestV2Stack otherKey;
  otherKey.SetOwnerKey(78);
  EXPECT_FALSE(otherKey.IsSameProtocolStack(&stack));
  EXPECT_FALSE(stack.IsSameProtocolStack(nullptr));

  EXPECT_TRUE(copy->AbortCommands(true));
  EXPECT_EQ(copy->GetGateway()->GetLockMode(), 1);
  EXPECT_EQ(stack.GetGateway()->GetLockMode(), 0) << "each copy has its own gateway";
  EXPECT_FALSE(copy->ExecuteCommand(nullptr, nullptr, 0, 0));
}

TEST(ProtocolStackBase, CommandCatalogueAsXml) {
  TestV2Stack stack;
  CStdStr<WCHAR> info;
  ASSERT_TRUE(stack.GetCommandInfo(&info));
  EXPECT_NE(info.find(u"CommandInfo"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"KORVEL SERIAL V2"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"Korvel Serial V2 Protocol"), CStdStr<WCHAR>::npos);
  EXPECT_NE(info.find(u"Korvel Serial V2 Abort Protocol"), CStdStr<WCHAR>::npos);
  EXPECT_EQ(info.find(u"KeepLock"), CStdStr<WCHAR>::npos) << "a hidden parameter is not described";
  EXPECT_FALSE(stack.GetCommandInfo(nullptr));
}
