// The open dialogs' lists and flows, as models without a window.
#include <gtest/gtest.h>

#include "comm/virtual_search/OpenDeviceChoices.h"
#include "testing/search_fakes/FakeSearchManager.h"

using korvel::comm::ChoiceList;
using korvel::comm::NameList;
using korvel::test::FakeSearchManager;

namespace {

std::vector<std::u16string> Texts(const ChoiceList& list) { return {list.texts.begin(), list.texts.end()}; }
std::u16string Selected(const ChoiceList& list) { return list.SelectedText(); }

// SERVO: VANTRA over "KORVEL SERIAL V2" on RS232 (COM1: 9600, 115200, 9600 again; COM2: 19200) and over
// "CANopen" (interfaces unreadable); "Vantra" differs only in case; EMPTY lists no device; PLC shares VANTRA.
void Tree(FakeSearchManager& m) {
  m.lists[u"SERVO"] = {u"VANTRA", u"Vantra"};
  m.lists[u"SERVO|VANTRA"] = {u"KORVEL SERIAL V2", u"CANopen"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2"] = {u"RS232"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232"] = {u"COM1", u"COM2"};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1"] = {9600, 115200, 9600};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2"] = {19200};
  m.defaultTimeouts[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232"] = 500;
  m.lists[u"SERVO|Vantra"] = {};
  m.lists[u"EMPTY"] = {};
  m.lists[u"PLC"] = {u"VANTRA"};
  m.lists[u"PLC|VANTRA"] = {};
}

std::vector<std::string> Describe(const CVirtualDeviceSettingsList& list) {
  std::vector<std::string> out;
  for (const auto& e : list) {
    std::string line = FakeSearchManager::Narrow(
        FakeSearchManager::Key({e->GetVirtualDeviceName(), e->GetDeviceName(), e->GetProtocolStackName(), e->GetName4(),
                                e->GetSettingText()}));
    line += " default " + std::to_string(e->GetDefaultSettings()->m_nBaudrate) + "/" +
            std::to_string(e->GetDefaultSettings()->m_nTimeout);
    for (const auto* c : e->GetBaudrateChoices()) {
      line += " " + std::to_string(c->m_nBaudrate) + "/" + std::to_string(c->m_nTimeout);
    }
    out.push_back(line);
  }
  return out;
}

TEST(OpenDeviceSettings, EveryCombinationDepthFirstWithEmptyNamesWhereALevelListsNothing) {
  FakeSearchManager m;
  Tree(m);
  EXPECT_EQ(Describe(CollectVirtualDeviceSettings(m, {u"SERVO", u"EMPTY", u"UNKNOWN"}, 300)),
            (std::vector<std::string>{
                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1 default 0/500 9600/300 115200/300 9600/300",
                "SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2 default 0/500 19200/300",
                "SERVO|VANTRA|CANopen|| default 0/0",
                "SERVO|Vantra||| default 0/0",
                "EMPTY|||| default 0/0",
                "UNKNOWN|||| default 0/0",
            }));
}

struct Dialog {
  FakeSearchManager manager;
  COpenDeviceChoices choices;
  Dialog(const NameList& virtualDevices, std::uint32_t timeout) {
    Tree(manager);
    choices.SetSettings(CollectVirtualDeviceSettings(manager, virtualDevices, timeout), virtualDevices, {}, {}, {}, {},
                        0, timeout);
    choices.OnInitDialog();
  }
  CStdStr<WCHAR> VirtualDevice() const {
    CStdStr<WCHAR> v;
    choices.GetSettings(&v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return v;
  }
};

TEST(OpenDeviceChoices, ListsOnStart) {
  {
    Dialog d({u"SERVO"}, 0);
    // Exact case: both spellings are listed; the first is selected and its lists follow.
    EXPECT_EQ(Texts(d.choices.Devices()), (std::vector<std::u16string>{u"VANTRA", u"Vantra"}));
    EXPECT_EQ(Selected(d.choices.Devices()), u"VANTRA");
    EXPECT_EQ(Texts(d.choices.ProtocolStacks()), (std::vector<std::u16string>{u"KORVEL SERIAL V2", u"CANopen"}));
    EXPECT_EQ(Texts(d.choices.Ports()), (std::vector<std::u16string>{u"COM1", u"COM2"}));
    // A baud rate reported twice is listed once; none is the default, so the last is selected.
    EXPECT_EQ(Texts(d.choices.Baudrates()), (std::vector<std::u16string>{u"9600", u"115200"}));
    EXPECT_EQ(Selected(d.choices.Baudrates()), u"115200");
    // Holder time-out 0: the combination's default.
    EXPECT_EQ(d.choices.GetTimeoutShown(), 500u);
    EXPECT_EQ(std::u16string(d.VirtualDevice()), u"SERVO");
  }
  {
    // The holder's time-out is offered again.
    Dialog d({u"SERVO"}, 1234);
    EXPECT_EQ(d.choices.GetTimeoutShown(), 1234u);
  }
  {
    // No device listed: placeholders everywhere, the edit shows 0, the time-out keeps its value.
    Dialog d({u"EMPTY"}, 800);
    EXPECT_EQ(Texts(d.choices.Devices()), std::vector<std::u16string>{u"No Devices"});
    EXPECT_EQ(Texts(d.choices.ProtocolStacks()), std::vector<std::u16string>{u"No Protocol Stacks"});
    EXPECT_EQ(Texts(d.choices.Interfaces()), std::vector<std::u16string>{u"No Interfaces"});
    EXPECT_EQ(Texts(d.choices.Ports()), std::vector<std::u16string>{u"No Ports"});
    EXPECT_EQ(Texts(d.choices.Baudrates()), std::vector<std::u16string>{u"0"});
    EXPECT_EQ(d.choices.GetTimeoutShown(), 0u);
    EXPECT_EQ(d.choices.GetTimeout(), 800u);
    CStdStr<WCHAR> device = u"x";
    d.choices.GetSettings(nullptr, &device, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(device.IsEmpty());
  }
  {
    // No virtual device at all: every list stays empty.
    Dialog d({}, 700);
    EXPECT_TRUE(d.choices.Devices().texts.empty());
    EXPECT_TRUE(d.choices.Baudrates().texts.empty());
    EXPECT_EQ(d.choices.GetTimeoutShown(), 0u);
    EXPECT_EQ(d.choices.GetTimeout(), 700u);
  }
  {
    // A device shared by two virtual devices is listed once and belongs to the first entry's.
    Dialog d({u"PLC", u"SERVO"}, 0);
    EXPECT_EQ(Texts(d.choices.Devices()), (std::vector<std::u16string>{u"VANTRA", u"Vantra"}));
    EXPECT_EQ(std::u16string(d.VirtualDevice()), u"PLC");
  }
}

TEST(OpenDeviceChoices, ChangingALevelBringsBackTheDefaultTimeout) {
  struct Case {
    const char* what;
    std::function<void(COpenDeviceChoices&)> choose;
    std::uint32_t timeoutShown;
  };
  const Case cases[] = {
      {"device", [](COpenDeviceChoices& c) { c.SelectDevice(0); }, 500},
      {"stack", [](COpenDeviceChoices& c) { c.SelectProtocolStack(0); }, 500},
      {"interface", [](COpenDeviceChoices& c) { c.SelectInterface(0); }, 500},
      {"port", [](COpenDeviceChoices& c) { c.SelectPort(1); }, 500},
      {"baud rate only", [](COpenDeviceChoices& c) { c.SelectBaudrate(0); }, 4321},
      {"nothing selected", [](COpenDeviceChoices& c) { c.SelectPort(-1); }, 4321},
  };
  for (const auto& c : cases) {
    Dialog d({u"SERVO"}, 0);
    d.choices.SetTimeout(4321);
    c.choose(d.choices);
    std::uint32_t timeout = 0;
    d.choices.GetSettings(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &timeout);
    EXPECT_EQ(timeout, c.timeoutShown) << c.what;
  }
}

TEST(OpenDeviceChoices, SelectionsCascade) {
  Dialog d({u"SERVO"}, 0);
  d.choices.SelectPort(1);
  EXPECT_EQ(Texts(d.choices.Baudrates()), std::vector<std::u16string>{u"19200"});
  d.choices.SelectProtocolStack(1);  // CANopen: its interfaces cannot be read
  EXPECT_EQ(Texts(d.choices.Interfaces()), std::vector<std::u16string>{u"No Interfaces"});
  EXPECT_EQ(Texts(d.choices.Baudrates()), std::vector<std::u16string>{u"0"});
  EXPECT_EQ(d.choices.GetTimeoutShown(), 0u);
  d.choices.SelectDevice(1);  // "Vantra"
  CStdStr<WCHAR> device, stack;
  d.choices.GetSettings(nullptr, &device, &stack, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(std::u16string(device), u"Vantra");
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(Texts(d.choices.ProtocolStacks()), std::vector<std::u16string>{u"No Protocol Stacks"});
}

TEST(OpenDeviceChoices, CurrentBaudrateFallsBackToDefaultThenLast) {
  struct Case {
    std::uint32_t current;
    std::int32_t defaultRate;
    const char16_t* selected;
  };
  for (const Case c : {Case{115200, 9600, u"115200"}, Case{57600, 9600, u"9600"}, Case{57600, 1, u"115200"}}) {
    FakeSearchManager m;
    Tree(m);
    CVirtualDeviceSettingsList settings = CollectVirtualDeviceSettings(m, {u"SERVO"}, 0);
    settings[0]->GetDefaultSettings()->m_nBaudrate = c.defaultRate;
    COpenDeviceChoices choices;
    choices.SetSettings(settings, {u"SERVO"}, u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM1", c.current, 0);
    choices.OnInitDialog();
    EXPECT_EQ(Selected(choices.Baudrates()), c.selected) << c.current << " " << c.defaultRate;
  }
}

TEST(OpenSubDeviceChoices, NamesOnceLastSelectedAndNodeIds) {
  COpenSubDeviceChoices choices;
  choices.AddNames({u"Drive A", u"Drive B", u"Drive A"});
  choices.OnInitDialog();
  EXPECT_EQ(Texts(choices.Names()), (std::vector<std::u16string>{u"Drive A", u"Drive B"}));
  ASSERT_EQ(choices.NodeIds().texts.size(), 127u);
  EXPECT_EQ(std::u16string(choices.NodeIds().texts[126]), u"Node 127");
  CStdStr<WCHAR> name;
  std::uint8_t node = 0;
  choices.GetSettings(&name, &node);
  EXPECT_EQ(std::u16string(name), u"Drive B");
  EXPECT_EQ(node, 1);
  choices.SelectNodeId(126);
  choices.SelectNodeId(-1);
  choices.SelectName(0);
  choices.GetSettings(&name, &node);
  EXPECT_EQ(std::u16string(name), u"Drive A");
  EXPECT_EQ(node, 127);

  COpenSubDeviceChoices none;
  none.OnInitDialog();
  none.GetSettings(&name, &node);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_TRUE(none.Names().texts.empty());
}

// Answers the dialogs by script.
class ScriptedRunner : public CVirtualOpenDialogRunner {
 public:
  std::function<int(COpenDeviceChoices&)> device = [](COpenDeviceChoices&) { return 1; };
  std::function<int(COpenSubDeviceChoices&)> sub = [](COpenSubDeviceChoices&) { return 1; };
  bool plcAsked = false;
  int RunOpenDevice(COpenDeviceChoices& c) override {
    c.OnInitDialog();
    return device(c);
  }
  int RunOpenDrive(COpenSubDeviceChoices& c) override {
    c.OnInitDialog();
    return sub(c);
  }
  int RunOpenPlc(COpenSubDeviceChoices& c) override {
    plcAsked = true;
    c.OnInitDialog();
    return sub(c);
  }
};

TEST(OpenDeviceFlow, OpensTheChoiceAndKeepsTheTimeout) {
  FakeSearchManager m;
  Tree(m);
  ScriptedRunner runner;
  runner.device = [](COpenDeviceChoices& c) {
    c.SelectPort(1);
    c.SetTimeout(900);
    return 1;
  };
  std::uint32_t holder = 0;
  const std::uint32_t handle = RunOpenDeviceFlow({u"SERVO"}, nullptr, &holder, m, runner);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(m.Log(),
            (std::vector<std::string>{"open 262145 SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2", "set 262145 19200 900"}));
  EXPECT_EQ(holder, 900u);

  // Offered again next time, also when the open fails; Cancel opens nothing and keeps the holder.
  m.unopenable.push_back(u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1");
  std::uint32_t shown = 0;
  runner.device = [&](COpenDeviceChoices& c) {
    shown = c.GetTimeoutShown();
    c.SetTimeout(950);
    return 1;
  };
  EXPECT_EQ(RunOpenDeviceFlow({u"SERVO"}, nullptr, &holder, m, runner), 0u);
  EXPECT_EQ(shown, 900u);
  EXPECT_EQ(holder, 950u);
  runner.device = [](COpenDeviceChoices& c) {
    c.SetTimeout(1);
    return 2;
  };
  EXPECT_EQ(RunOpenDeviceFlow({u"SERVO"}, nullptr, &holder, m, runner), 0u);
  EXPECT_EQ(holder, 950u);
}

TEST(OpenDeviceFlow, SettingsRefusedCloseTheDeviceAgain) {
  FakeSearchManager m;
  Tree(m);
  m.refuseSettings = true;
  ScriptedRunner runner;
  std::uint32_t holder = 0;
  EXPECT_EQ(RunOpenDeviceFlow({u"SERVO"}, nullptr, &holder, m, runner), 0u);
  EXPECT_EQ(m.Log(),
            (std::vector<std::string>{"open 262145 SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1", "close 262145"}));
  EXPECT_FALSE(m.IsOpen(262145));
}

TEST(OpenSubDeviceFlow, OpensBehindTheGatewayAndWritesTheNodeId) {
  FakeSearchManager m;
  ScriptedRunner runner;
  runner.sub = [](COpenSubDeviceChoices& c) {
    c.SelectNodeId(4);
    return 1;
  };
  EXPECT_EQ(RunOpenSubDeviceFlow(true, 0x40001, nullptr, m, u"PLC", {u"PLC 1", u"PLC 2"}, runner), 262145u);
  EXPECT_TRUE(runner.plcAsked);
  EXPECT_EQ(m.Log(), (std::vector<std::string>{"sub 262145 PLC|PLC 2 on 262145", "param 3 262145 NodeId 5"}));

  runner.sub = [](COpenSubDeviceChoices&) { return 2; };
  EXPECT_EQ(RunOpenSubDeviceFlow(false, 0x40001, nullptr, m, u"SERVO", {u"Drive"}, runner), 0u);
  m.unopenable.push_back(u"SERVO|Drive");
  runner.sub = [](COpenSubDeviceChoices&) { return 1; };
  EXPECT_EQ(RunOpenSubDeviceFlow(false, 0x40001, nullptr, m, u"SERVO", {u"Drive"}, runner), 0u);
  EXPECT_EQ(m.Log().size(), 2u);
}

}  // namespace
