// The interface and port bases: ownership, forwarding to the driver gateway, the error codes of the
// wrappers, and command execution with gateway and journal attached for the call only.
#include <gtest/gtest.h>

#include "InterfaceTestSupport.h"
#include "comm/framework/core/GatewayOf.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "comm/interfaces/core/GatewayIToDrv.h"
#include "comm/interfaces/core/InterfaceBase.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/PortBase.h"

using namespace korvel::comm;
using namespace korvel::comm::testing;

namespace {

// A driver gateway whose port operations succeed or fail as told and which records the commands it saw.
class CScriptedGateway : public CGatewayOf<CScriptedGateway, CGatewayIToDrv> {
 public:
  static constexpr const char16_t* kProducer = u"ScriptedGateway";
  void CloneInto(CGateway& copy) const override {
    CGatewayOf::CloneInto(copy);
    static_cast<CScriptedGateway&>(copy).succeed = succeed;
  }
  bool OpenPort(CStdStr<WCHAR>, CErrorInfo* error) override { return succeed || WriteError(error, kErrorOpeningPort); }
  bool ClosePort(CErrorInfo* error) override { return succeed || WriteError(error, kErrorClosingPort); }
  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) override {
    seenGateway = command->GetGateway();
    seenJournal = command->GetJournalManager();
    return succeed;
  }

  bool succeed = true;
  CGateway* seenGateway = nullptr;
  CJournalManagerBase* seenJournal = nullptr;
};

class CTestPort : public CPortBase {
 public:
  explicit CTestPort(const CStdStr<WCHAR>& interfaceName) {
    m_sInterfaceName = interfaceName;
    SetGateway(std::make_unique<CScriptedGateway>());
  }
  CTestPort(const CTestPort& other) = default;
  CPortBase* Clone() override { return new CTestPort(*this); }
  CScriptedGateway* Scripted() const { return static_cast<CScriptedGateway*>(m_pGateway.get()); }
  void DropGateway() { SetGateway(nullptr); }
};

class CTestInterface : public CInterfaceBase {
 public:
  CTestInterface() = default;
  CTestInterface(const CTestInterface& other) : CInterfaceBase(other) {}
  CInterfaceBase* Clone() override { return new CTestInterface(*this); }
  void Add(CPortBase* port) { m_Ports.emplace_back(port); }
};

class CNullJournal : public CJournalManagerBase {
 public:
  int StopJournal(std::int32_t) override { return 0; }
  std::int32_t StartEventJournal(std::int32_t, IJournalEvents*) override { return 0; }
  std::int32_t StartFileJournal(std::int32_t, CStdStr<WCHAR>) override { return 0; }
  std::int32_t StartCallbackJournal(std::int32_t, JournalCallback) override { return 0; }
};

}  // namespace

TEST(PortBase, ClosePortDeletesTheGatewaySoASecondCloseFails) {
  CTestPort port(u"IPC");
  CErrorInfo error;
  EXPECT_EQ(port.ClosePort(&error), 1);
  EXPECT_EQ(port.GetGateway(), nullptr);
  EXPECT_EQ(port.ClosePort(&error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  // Every forwarding operation without a gateway fails the same way.
  error.Reset();
  EXPECT_EQ(port.ResetPort(&error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_EQ(port.OpenPort(u"IPC0", &error), 0);
  EXPECT_EQ(port.IsPortNameSupported(u"IPC0"), 0);
}

TEST(PortBase, OpenKeepsTheNameOnlyOnSuccess) {
  CTestPort port(u"IPC");
  port.Scripted()->succeed = false;
  EXPECT_EQ(port.OpenPort(u"IPC0", nullptr), 0);
  EXPECT_TRUE(port.GetPortNameText().empty());
  port.Scripted()->succeed = true;
  EXPECT_EQ(port.OpenPort(u"IPC0", nullptr), 1);
  EXPECT_EQ(port.GetPortNameText(), CStdStr<WCHAR>(u"IPC0"));
}

TEST(PortBase, ExecuteAttachesGatewayAndJournalForTheCallOnly) {
  CNullJournal journal;
  CTestPort port(u"IPC");
  port.InitJournalManager(&journal);
  for (const bool succeed : {true, false}) {
    port.Scripted()->succeed = succeed;
    CCommand_I_IPC command;
    command.DefineCommand(kCmdIpcWriteData);
    EXPECT_EQ(port.ExecuteCommand(&command, 0), succeed ? 1 : 0);
    EXPECT_EQ(port.Scripted()->seenGateway, port.GetGateway());
    EXPECT_EQ(port.Scripted()->seenJournal, &journal);
    EXPECT_EQ(command.GetGateway(), nullptr);
    EXPECT_EQ(command.GetJournalManager(), nullptr);
  }
  EXPECT_EQ(port.ExecuteCommand(nullptr, 0), 0);
}

TEST(InterfaceBase, EqualityIsExactInNameAndOwnerKey) {
  CTestInterface a, b;
  a.SetName(u"IPC");
  b.SetName(u"ipc");
  EXPECT_EQ(a.IsEqual(&b), 0);
  b.SetName(u"IPC");
  EXPECT_EQ(a.IsEqual(&b), 1);
  b.SetOwnerKey(7);
  EXPECT_EQ(a.IsEqual(&b), 0);
  EXPECT_EQ(a.IsEqual(nullptr), 0);
}

TEST(InterfaceBase, ACopyHasNoPorts) {
  CTestInterface iface;
  iface.SetName(u"IPC");
  iface.SetOwnerKey(5);
  iface.Add(new CTestPort(u"IPC"));
  std::unique_ptr<CInterfaceBase> copy(iface.Clone());
  EXPECT_TRUE(copy->GetPorts().empty());
  EXPECT_EQ(copy->IsEqual(&iface), 1);
  EXPECT_EQ(copy->GetClassName(), CStdStr<WCHAR>(u"CInterfaceBase"));
}

TEST(InterfaceBase, FindsPortsByInterfaceNameIgnoringCase) {
  CTestInterface iface;
  iface.SetName(u"IPC");
  auto* first = new CTestPort(u"Other");
  auto* second = new CTestPort(u"IPC");
  second->Scripted()->AddPortName(u"IPC0");
  iface.Add(first);
  iface.Add(second);
  int index = 5;
  EXPECT_EQ(iface.FindPortIndex(u"ipc", &index), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(iface.FindPortIndex(u"none", &index), 0);
  EXPECT_EQ(index, -1);
  CPortBase* found = nullptr;
  EXPECT_EQ(iface.FindPort(u"iPc", u"IPC0", &found), 1);
  EXPECT_EQ(found, second);
  EXPECT_EQ(iface.FindPort(u"IPC", u"ipc0", &found), 0);

  CErrorInfo error;
  BaudrateList rates;
  EXPECT_EQ(iface.GetBaudrateSelection(u"IPC9", &rates, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorBadPortName);
}

TEST(InterfaceBase, PortNameSelectionMergesNamesIgnoringCase) {
  CTestInterface iface;
  auto* first = new CTestPort(u"IPC");
  auto* second = new CTestPort(u"IPC");
  first->Scripted()->AddPortName(u"IPC0");
  second->Scripted()->AddPortName(u"ipc0");
  second->Scripted()->AddPortName(u"IPC1");
  iface.Add(first);
  iface.Add(second);
  NameList names{u"stale"};
  EXPECT_EQ(iface.GetPortNameSelection(&names, nullptr), 1);
  EXPECT_EQ(names, (NameList{u"IPC0", u"IPC1"}));
  CErrorInfo error;
  EXPECT_EQ(iface.GetPortNameSelection(nullptr, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
}

TEST(InterfaceBase, PortWrappersReplaceThePortErrorByNullPointer) {
  CTestInterface iface;
  CTestPort port(u"IPC");
  port.Scripted()->succeed = false;
  CErrorInfo error;
  EXPECT_EQ(iface.OpenPort(&port, u"IPC0", &error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
  EXPECT_EQ(iface.ClosePort(nullptr, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
  // The interface's own gateway operations: no gateway is an internal error.
  EXPECT_EQ(iface.OpenInterface(&error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_EQ(iface.CloseInterface(&error), 0);
  EXPECT_EQ(iface.GetInterfaceModeSelection(nullptr, &error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
}

TEST(InterfaceBase, EachPortOperationsCallEveryPort) {
  CTestInterface iface;
  auto* first = new CTestPort(u"IPC");
  auto* second = new CTestPort(u"IPC");
  first->DropGateway();
  iface.Add(first);
  iface.Add(second);
  EXPECT_EQ(iface.InitPortSettings(9600, 100), 0);
  DWORD baud = 0, timeout = 0;
  second->GetDefaultPortSettings(&baud, &timeout, nullptr);
  EXPECT_EQ(baud, 9600u);
  EXPECT_EQ(timeout, 100u);
}
