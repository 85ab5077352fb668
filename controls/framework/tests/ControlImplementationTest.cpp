// The implementation every control shares: its state machine as one table of operation by state, its binding
// to the test device DTM in Init (the registrations, the initial adjustment, the function id of the call),
// the unbinding in PrepareToRelease, and the help, private command and options it reaches through the DTM.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/framework/OptionsClient.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/text/codec.h"
#include "testing/control_rig/ControlRig.h"

using namespace framework_test;

namespace {

// An implementation that records its hooks (with the state at the time) and answers them as told.
class RecordingImpl : public CDtmActiveXControlImpl {
 public:
  bool DoAdjustment(WORD a, WORD b, WORD c, WORD d, const std::u16string& path, const std::u16string& name) override {
    adjustments.push_back(std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
                          std::to_string(d) + " " + korvel::text::Utf16ToUtf8(path) + " " +
                          korvel::text::Utf16ToUtf8(name));
    return true;
  }

  std::vector<std::string> hooks;
  bool answer = true;
  std::vector<std::string> adjustments;

 protected:
  bool OnStartRefresh() override { return Hook("StartRefresh"); }
  bool OnStopRefresh(bool stop) override { return Hook(stop ? "StopRefresh(stop)" : "StopRefresh(pause)"); }
  bool OnSetRefreshRate(ULONG rate) override { return Hook("SetRefreshRate " + std::to_string(rate)); }
  bool OnSetOnline() override { return Hook("SetOnline"); }
  bool OnSetOffline() override { return Hook("SetOffline"); }
  bool OnOnline() override { return Hook("Online"); }
  void OnStateChanged() override { Hook("StateChanged"); }

 private:
  bool Hook(const std::string& name) {
    hooks.push_back(name + "@" + std::to_string(GetState()));
    return answer;
  }
};

// Brings a new implementation into a state (with the previous state the way there leaves).
void Reach(RecordingImpl& impl, LONG state) {
  const std::vector<std::function<bool()>> ways[] = {
      {},
      {[&] { return impl.Connect(); }},
      {[&] { return impl.Connect(); }, [&] { return impl.StartRefresh(); }, [&] { return impl.StopRefresh(); }},
      {[&] { return impl.Connect(); }, [&] { return impl.StartRefresh(); }},
      {[&] { return impl.Connect(); }, [&] { return impl.StartRefresh(); }, [&] { return impl.SetOnline(); }},
  };
  for (const auto& step : ways[state]) ASSERT_TRUE(step());
  ASSERT_EQ(impl.GetState(), state);
  impl.hooks.clear();
}

TEST(ControlStateMachine, EachOperationInEachState) {
  using Op = std::function<bool(CDtmActiveXControlImpl&)>;
  const Op connect = [](CDtmActiveXControlImpl& i) { return i.Connect(); };
  const Op disconnect = [](CDtmActiveXControlImpl& i) { return i.Disconnect(); };
  const Op start = [](CDtmActiveXControlImpl& i) { return i.StartRefresh(); };
  const Op stop = [](CDtmActiveXControlImpl& i) { return i.StopRefresh(); };
  const Op online = [](CDtmActiveXControlImpl& i) { return i.SetOnline(); };
  const Op offline = [](CDtmActiveXControlImpl& i) { return i.SetOffline(); };
  struct Row {
    const char* name;
    Op op;
    LONG from;
    bool hooksAgree;
    bool result;
    LONG state;     // afterwards
    LONG previous;  // afterwards
    std::vector<std::string> hooks;
    int refresh;  // the refresh request afterwards: 1 set, 0 cleared, -1 as it was
  };
  // The previous state each start state leaves: 0 after nothing, 0 for 1, 3 for 2 (stopped while
  // refreshing), 1 for 3, 3 for 4.
  const Row rows[] = {
      {"Connect", connect, 0, true, true, 1, 0, {"StateChanged@1"}, -1},
      {"Connect", connect, 1, true, true, 1, 0, {}, -1},
      {"Connect", connect, 2, true, false, 2, 3, {}, -1},
      {"Connect", connect, 3, true, false, 3, 1, {}, -1},
      {"Connect", connect, 4, true, false, 4, 3, {}, -1},
      {"Disconnect", disconnect, 0, true, true, 0, 0, {}, -1},
      {"Disconnect", disconnect, 1, true, true, 0, 1, {"StateChanged@0"}, -1},
      {"Disconnect", disconnect, 2, true, true, 0, 2, {"StateChanged@0"}, -1},
      {"Disconnect", disconnect, 3, true, false, 3, 1, {}, -1},
      {"Disconnect", disconnect, 4, true, false, 4, 3, {}, -1},
      {"StartRefresh", start, 0, true, false, 0, 0, {}, 0},
      {"StartRefresh", start, 1, true, true, 3, 1, {"StartRefresh@1", "StateChanged@3"}, 1},
      {"StartRefresh", start, 1, false, false, 1, 0, {"StartRefresh@1"}, 0},
      {"StartRefresh", start, 2, true, true, 3, 2, {"StartRefresh@2", "StateChanged@3"}, 1},
      {"StartRefresh", start, 2, false, false, 2, 3, {"StartRefresh@2"}, 0},
      {"StartRefresh", start, 3, true, true, 3, 1, {}, 1},
      {"StartRefresh", start, 4, true, false, 4, 3, {}, 1},
      {"StopRefresh", stop, 0, true, true, 2, 0, {"StateChanged@2"}, 0},
      {"StopRefresh", stop, 1, true, true, 1, 0, {}, 0},
      {"StopRefresh", stop, 2, true, true, 2, 3, {}, 0},
      {"StopRefresh", stop, 3, true, true, 2, 3, {"StopRefresh(pause)@3", "StateChanged@2"}, 0},
      {"StopRefresh", stop, 3, false, false, 3, 1, {"StopRefresh(pause)@3"}, 1},
      {"StopRefresh", stop, 4, true, true, 2, 4, {"StopRefresh(pause)@4", "StateChanged@2"}, 0},
      {"SetOnline", online, 0, true, false, 0, 0, {}, -1},
      {"SetOnline", online, 1, true, false, 1, 0, {}, -1},
      {"SetOnline", online, 2, true, true, 4, 2, {"SetOnline@2", "Online@4", "StateChanged@4"}, -1},
      {"SetOnline", online, 3, false, true, 4, 3, {"SetOnline@3", "Online@4", "StateChanged@4"}, -1},
      {"SetOnline", online, 4, true, true, 4, 3, {}, -1},
      {"SetOffline", offline, 0, true, false, 0, 0, {}, -1},
      {"SetOffline", offline, 1, true, false, 1, 0, {}, -1},
      {"SetOffline", offline, 2, true, true, 2, 3, {}, -1},
      {"SetOffline", offline, 3, true, true, 3, 1, {}, -1},
      {"SetOffline", offline, 4, false, true, 3, 4, {"SetOffline@4", "StateChanged@3"}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " in " + std::to_string(row.from) + (row.hooksAgree ? "" : ", refused"));
    RecordingImpl impl;
    Reach(impl, row.from);
    const bool refreshBefore = impl.IsRefreshRequested();
    impl.answer = row.hooksAgree;
    EXPECT_EQ(row.op(impl), row.result);
    EXPECT_EQ(impl.GetState(), row.state);
    EXPECT_EQ(impl.GetPreviousState(), row.previous);
    EXPECT_EQ(impl.hooks, row.hooks);
    EXPECT_EQ(impl.IsRefreshRequested(), row.refresh < 0 ? refreshBefore : row.refresh == 1);
    EXPECT_EQ(impl.IsConnected(), row.state != 0);
    EXPECT_EQ(impl.IsRefreshing(), row.state == 3 || row.state == 4);
    EXPECT_EQ(impl.IsOnline(), row.state == 4);
  }
}

TEST(ControlStateMachine, StopThenStartFromDisconnectedReturnsThereAndTheRateIsTheHooks) {
  RecordingImpl impl;
  ASSERT_TRUE(impl.StopRefresh());
  EXPECT_EQ(impl.GetState(), 2);
  EXPECT_EQ(impl.GetPreviousState(), 0);
  ASSERT_TRUE(impl.StartRefresh());
  EXPECT_EQ(impl.GetState(), 0) << "back to where the refresh stopped";
  EXPECT_EQ(impl.GetPreviousState(), 2);
  EXPECT_TRUE(impl.IsRefreshRequested());

  EXPECT_TRUE(impl.SetRefreshRate(250));
  impl.answer = false;
  EXPECT_FALSE(impl.SetRefreshRate(300));
  ULONG rate = 7;
  EXPECT_FALSE(impl.GetRefreshRate(&rate)) << "the base knows no rate";
  EXPECT_EQ(rate, 7u);
  EXPECT_EQ(impl.GetState(), 0);
}

// --- Init and PrepareToRelease against the test device DTM ----------------------------------------------

struct Bound {
  TestDevice device;
  RecordingImpl impl;
  CComPtr<TestControl::Object> control = TestControl::Make(impl);
  CComBSTR call = CComBSTR(FunctionCall(u"func:functionId=\"12\""));

  ~Bound() {
    // The DTM keeps a registered control: let it go, then the control its implementation.
    device.Answer(u"UnregisterActiveXControl", 1);
    impl.PrepareToRelease();
    control->Forget();
  }
  bool Init(const std::u16string& invokeId = u"INV-1") { return impl.Init(invokeId, call.InOut(), device.dtm); }
};

TEST(ControlInit, ANullDtmBindsNothing) {
  RecordingImpl impl;
  CComBSTR call(FunctionCall(u"func:functionId=\"12\""));
  EXPECT_FALSE(impl.Init(u"INV-1", call.InOut(), nullptr));
  EXPECT_EQ(impl.GetInvokeId(), u"");
  EXPECT_EQ(impl.GetFunctionId(), 0);
  EXPECT_FALSE(impl.IsRegistered());
  EXPECT_EQ(impl.GetHelp(), nullptr);
  EXPECT_EQ(impl.GetPrivateCommand(), nullptr);
  EXPECT_FALSE(impl.PrepareToRelease()) << "nothing to unbind";
}

TEST(ControlInit, RegistersTheControlAndItsAdjustmentClientAndRunsTheInitialAdjustment) {
  Bound bound;
  bound.device.Answer(u"SoftwareVersion", 0x2140);
  bound.device.Answer(u"HardwareVersion", 0x6610);
  bound.device.Answer(u"ApplicationNumber", 1);
  bound.device.Answer(u"ApplicationVersion", 2);
  bound.device.Text(u"VersionFile", u"/packages/vantra.bin");
  bound.device.Text(u"FirmwareName", u"Vantra 2");
  bound.device.ClearLog();
  ASSERT_TRUE(bound.Init());
  EXPECT_EQ(bound.impl.GetFunctionId(), 12);
  EXPECT_EQ(bound.impl.GetInvokeId(), u"INV-1");
  EXPECT_TRUE(bound.impl.IsRegistered());
  EXPECT_NE(bound.impl.GetHelp(), nullptr);
  EXPECT_NE(bound.impl.GetPrivateCommand(), nullptr);
  EXPECT_NE(bound.impl.GetAdjustmentServer(), nullptr);
  EXPECT_EQ(bound.device.Log(), (std::vector<std::u16string>{u"RegisterActiveXControl 12", u"RegisterAdjustmentClient",
                                                             u"GetVersion", u"GetVersionFile 8512.26128.1.2"}));
  EXPECT_EQ(bound.impl.adjustments, (std::vector<std::string>{"8512.26128.1.2 /packages/vantra.bin Vantra 2"}));
}

TEST(ControlInit, WhatTheDtmRefusesOrLacksDecidesTheAnswer) {
  struct Row {
    const char16_t* word;
    LONG answer;
    bool result;
    bool registered;
    bool adjustmentServer;
    bool adjusted;
    std::vector<std::u16string> log;
  };
  const Row rows[] = {
      {u"NoPrivateDtm", 1, false, false, false, false, {}},
      {u"RegisterActiveXControl", -1, false, false, false, false, {u"RegisterActiveXControl 12"}},
      {u"NoAdjustment", 1, true, true, false, false, {u"RegisterActiveXControl 12"}},
      {u"RegisterAdjustmentClient",
       -1,
       true,
       true,
       false,
       false,
       {u"RegisterActiveXControl 12", u"RegisterAdjustmentClient"}},
      {u"GetVersion",
       -1,
       true,
       true,
       true,
       false,
       {u"RegisterActiveXControl 12", u"RegisterAdjustmentClient", u"GetVersion"}},
      // Without the text "VersionFile" the DTM knows no package for the version.
      {u"Unset",
       0,
       true,
       true,
       true,
       false,
       {u"RegisterActiveXControl 12", u"RegisterAdjustmentClient", u"GetVersion", u"GetVersionFile 0.0.0.0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.word));
    Bound bound;
    bound.device.Answer(row.word, row.answer);
    bound.device.ClearLog();
    EXPECT_EQ(bound.Init(), row.result);
    EXPECT_EQ(bound.impl.IsRegistered(), row.registered);
    EXPECT_EQ(bound.impl.GetAdjustmentServer() != nullptr, row.adjustmentServer);
    EXPECT_EQ(!bound.impl.adjustments.empty(), row.adjusted);
    EXPECT_EQ(bound.device.Log(), row.log);
    EXPECT_EQ(bound.impl.GetInvokeId(), u"INV-1") << "kept whatever the DTM answers";
    EXPECT_NE(bound.impl.GetHelp(), nullptr) << "the DTM's other interfaces are taken anyway";
  }
}

TEST(ControlInit, TheFunctionIdOfTheCallIsReadAsASignedDecimalNumber) {
  struct Row {
    std::u16string call;
    LONG id;
  };
  const Row rows[] = {
      {FunctionCall(u"func:functionId=\"12\""), 12},
      {FunctionCall(u"func:functionId=\"-3\""), -3},
      {FunctionCall(u"func:functionId=\"104\"", false), 104},  // without application id
      {FunctionCall(u"func:functionId=\"abc\""), 77},
      {FunctionCall(u""), 77},  // absent
      {FunctionCall(u"func:functionId=\"2147483648\""), 77},
      {FunctionCall(u"func:functionId=\"-2147483649\""), 77},
      {u"not XML <", 77},
      {u"", 77},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.call));
    Bound bound;
    // A first Init gave the control the function 77; a later call that names none keeps it.
    ASSERT_TRUE(bound.Init());
    bound.call = CComBSTR(FunctionCall(u"func:functionId=\"77\""));
    bound.device.Answer(u"UnregisterActiveXControl", 1);
    ASSERT_TRUE(bound.impl.PrepareToRelease());
    ASSERT_TRUE(bound.Init(u"INV-first"));
    ASSERT_EQ(bound.impl.GetFunctionId(), 77);
    bound.device.Answer(u"UnregisterActiveXControl", 1);
    ASSERT_TRUE(bound.impl.PrepareToRelease());
    bound.call = CComBSTR(row.call);
    EXPECT_TRUE(bound.Init(u"INV-second"));
    EXPECT_EQ(bound.impl.GetFunctionId(), row.id);
    EXPECT_EQ(bound.impl.GetInvokeId(), u"INV-second") << "the invoke id is kept when the call is unreadable";
  }
  // A new control without a readable call has the function 0.
  Bound fresh;
  fresh.call = CComBSTR(std::u16string_view(u"abc"));
  EXPECT_TRUE(fresh.Init());
  EXPECT_EQ(fresh.impl.GetFunctionId(), 0);
  BSTR none = nullptr;
  RecordingImpl noCall;
  CComPtr<TestControl::Object> control = TestControl::Make(noCall);
  EXPECT_TRUE(noCall.Init(u"INV-3", &none, fresh.device.dtm));
  EXPECT_EQ(noCall.GetFunctionId(), 0);
  fresh.device.Answer(u"UnregisterActiveXControl", 1);
  EXPECT_TRUE(noCall.PrepareToRelease());
  control->Forget();
}

TEST(ControlRelease, ARefusedUnregistrationKeepsTheDtmAndIsTriedAgain) {
  Bound bound;
  ASSERT_TRUE(bound.Init());
  bound.device.ClearLog();
  struct Step {
    LONG answer;
    bool result;
    bool registered;
  };
  const Step steps[] = {{0, false, true}, {-1, false, true}, {1, true, false}};
  for (const Step& step : steps) {
    bound.device.Answer(u"UnregisterActiveXControl", step.answer);
    EXPECT_EQ(bound.impl.PrepareToRelease(), step.result) << step.answer;
    EXPECT_EQ(bound.impl.IsRegistered(), step.registered) << step.answer;
  }
  EXPECT_EQ(bound.impl.GetAdjustmentServer(), nullptr) << "the adjustment client went at the first try";
  EXPECT_EQ(bound.device.LogOf(u"UnregisterAdjustmentClient").size(), 1u);
  EXPECT_EQ(bound.device.LogOf(u"UnregisterActiveXControl INV-1").size(), 3u);
  // The DTM reported the control's close to its frame when it let the control go.
  EXPECT_EQ(bound.device.project.Calls(u"OnApplicationClosed"),
            (std::vector<std::u16string>{u"OnApplicationClosed INV-1"}));
  EXPECT_FALSE(bound.impl.PrepareToRelease()) << "nothing held any more";
}

// --- help, the private command and the options ---------------------------------------------------------

TEST(ControlDtmServices, HelpAndThePrivateCommandGoToTheDtm) {
  Bound bound;
  ASSERT_TRUE(bound.Init());
  bound.device.ClearLog();
  EXPECT_EQ(bound.impl.ShowHelp(0x40010203, u"Vantra", u"", 1, 2, 3, 4, 5, 6), S_FALSE);
  EXPECT_EQ(bound.impl.ShowHelpTopic(7, u"", u"topic", 5, 4, 3, 2, 1), S_FALSE);
  bound.device.Answer(u"ShowHelp", -1);
  EXPECT_EQ(bound.impl.ShowHelp(8, u"", u"", 0, 0, 0, 0, 0, 0), E_FAIL);
  EXPECT_TRUE(bound.impl.InvokePrivateCommand(true));
  EXPECT_TRUE(bound.impl.InvokePrivateCommand(false));
  bound.device.Answer(u"InvokePrivateCommand", -1);
  EXPECT_FALSE(bound.impl.InvokePrivateCommand(true));
  EXPECT_EQ(bound.device.Log(), (std::vector<std::u16string>{u"ShowHelp 1073807875 [Vantra] [] 1 2 3 4 5",
                                                             u"ShowHelpTopic 7 [] [topic] 5 4 3 2 1",
                                                             u"ShowHelp 8 [] [] 0 0 0 0 0", u"InvokePrivateCommand -1",
                                                             u"InvokePrivateCommand 0", u"InvokePrivateCommand -1"}));

  // A DTM without them: nothing is called.
  Bound lacking;
  lacking.device.Answer(u"NoHelp", 1);
  lacking.device.Answer(u"NoPrivateCommand", 1);
  ASSERT_TRUE(lacking.Init());
  lacking.device.ClearLog();
  EXPECT_EQ(lacking.impl.ShowHelp(1, u"", u"", 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(lacking.impl.ShowHelpTopic(1, u"", u"", 0, 0, 0, 0, 0), 0);
  EXPECT_FALSE(lacking.impl.InvokePrivateCommand(true));
  EXPECT_TRUE(lacking.device.Log().empty());
}

// An observer of options counting its notifications.
struct CountingObserver : CObserver {
  void OnOptionChanged() override { ++changes; }
  int changes = 0;
};

LONG References(IUnknown* object) {
  object->AddRef();
  return static_cast<LONG>(object->Release());
}

TEST(ControlDtmServices, OptionsGoThroughTheFramesServerWithoutAReferenceOfTheirOwn) {
  namespace keys = OptionKeyTable;
  Bound bound;
  ASSERT_TRUE(bound.Init());
  fdt_test::CFakeProject& frame = bound.device.project;
  frame.SetBooleanOption(keys::DataRecorder::kGroup, keys::DataRecorder::kBlackBackground, true);
  frame.SetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole, u"developer");
  frame.SetNullStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel);
  const LONG before = References(frame.GetContainer());

  bool black = false;
  EXPECT_TRUE(bound.impl.GetBooleanOption(keys::DataRecorder::kGroup, keys::DataRecorder::kBlackBackground, black));
  EXPECT_TRUE(black) << "VARIANT_TRUE (-1) reads as true";
  EXPECT_TRUE(bound.impl.SetBooleanOption(keys::DataRecorder::kGroup, keys::DataRecorder::kBlackBackground, false));
  EXPECT_FALSE(frame.GetBooleanOption(keys::DataRecorder::kGroup, keys::DataRecorder::kBlackBackground));
  EXPECT_TRUE(bound.impl.GetBooleanOption(keys::DataRecorder::kGroup, keys::DataRecorder::kBlackBackground, black));
  EXPECT_FALSE(black);
  std::u16string text = u"unchanged";
  EXPECT_TRUE(bound.impl.GetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole, text));
  EXPECT_EQ(text, u"developer");
  EXPECT_TRUE(bound.impl.GetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, text));
  EXPECT_EQ(text, u"") << "a null text reads as an empty one";
  EXPECT_FALSE(bound.impl.GetStringOption(u"Nowhere", u"Nothing", text));

  CountingObserver observer;
  CComPtr<COptionsClient> client;
  client.Attach(COptionsClient::Create(&observer));
  ASSERT_TRUE(client);
  EXPECT_TRUE(bound.impl.RegisterOptionsClient(client, keys::Advanced::kGroup, keys::Advanced::kSetUserRole));
  EXPECT_EQ(observer.changes, 1) << "told once at its registration";
  frame.ChangeOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole);
  EXPECT_EQ(observer.changes, 2);
  EXPECT_TRUE(bound.impl.UnregisterOptionsClient(client, keys::Advanced::kGroup, keys::Advanced::kSetUserRole));
  frame.ChangeOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole);
  EXPECT_EQ(observer.changes, 2);
  EXPECT_EQ(frame.OptionsClients(), 0u);
  EXPECT_EQ(References(frame.GetContainer()), before) << "the server handed out is never released";

  // Without the DTM's provider, or without a server behind it, every helper answers false.
  for (const char16_t* word : {u"NoInterfaceProvider", u"NoOptions"}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(word));
    Bound lacking;
    lacking.device.Answer(word, 1);
    ASSERT_TRUE(lacking.Init());
    lacking.device.project.SetBooleanOption(u"G", u"B", true);
    bool value = false;
    std::u16string answer;
    EXPECT_FALSE(lacking.impl.GetBooleanOption(u"G", u"B", value));
    EXPECT_FALSE(lacking.impl.SetBooleanOption(u"G", u"B", true));
    EXPECT_FALSE(lacking.impl.GetStringOption(u"G", u"S", answer));
    EXPECT_FALSE(lacking.impl.RegisterOptionsClient(client, u"G", u"B"));
    EXPECT_FALSE(lacking.impl.UnregisterOptionsClient(client, u"G", u"B"));
  }
}

TEST(ControlDtmServices, TheInvokeIdIsCopiedOnlyIntoADestination) {
  Bound bound;
  ASSERT_TRUE(bound.Init(u"INV-copy"));
  std::u16string copy;
  EXPECT_TRUE(bound.impl.CopyInvokeId(&copy));
  EXPECT_EQ(copy, u"INV-copy");
  EXPECT_FALSE(bound.impl.CopyInvokeId(nullptr));
}

}  // namespace
