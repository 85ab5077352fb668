// The DTM's state machine as the frame drives it through the COM object: every operation in every state,
// accepted or refused, the state it leaves and what the frame hears; the partial effects of a failed
// environment or device type; suspension and resumption; registered controls.
#include <functional>

#include "CoreTestSupport.h"
#include "dtm/core/ChannelsImpl.h"

using core_tests::Bstr;
using core_tests::CoreDtmTest;
using korvel::com::CComPtr;

namespace {

// The order is used twice: Name takes the value as an index, and the state table test counts from
// 0 to kGoOffline. A new operation therefore goes before kGoOffline, with its name at the same
// place in Name's list.
enum class Op {
  kInitNewDataSet,
  kEnvironment,
  kInitNew,
  kConfig,
  kSetCommunication,
  kPrepareToRelease,
  kPrepareToReleaseCommunication,
  kReleaseCommunication,
  kPrepareToDelete,
  kGoOnline,
  kGoOffline,
};

const char* Name(Op op) {
  static const char* const names[] = {"InitNewDataSet",
                                      "Environment",
                                      "InitNew",
                                      "Config",
                                      "SetCommunication",
                                      "PrepareToRelease",
                                      "PrepareToReleaseCommunication",
                                      "ReleaseCommunication",
                                      "PrepareToDelete",
                                      "GoOnline",
                                      "GoOffline"};
  return names[static_cast<int>(op)];
}

// One operation in one state: its answer (-1: none, for the device type's online switches), the state after
// it and what the frame heard of it.
struct Row {
  LONG state;
  Op op;
  // 1 is accepted and 0 refused. Answer also gives -1 for a failed HRESULT, so for the calls that
  // have an answer a failure matches neither.
  int answer;
  LONG after;
  // Only calls whose names begin with "On", as Heard collects them, in the order they came.
  std::vector<std::u16string> heard;
};

// These have to be states at which Drive can stop, because the test asserts the state right after
// Drive.
constexpr LONG kStates[] = {1, 2, 3, 4, 5, 6, 7, 9, 11, 12};

// The answers that differ from "refused, unchanged, nothing heard".
const std::vector<Row>& Accepted() {
  // A pair that is not listed is still tested, as refused. Environment shows why the state after
  // is kept apart from the answer: it is accepted in 1, 2 and 3, but leads to 1, 4 and 5. If a
  // pair stood here twice, the later row would count.
  static const std::vector<Row> rows = {
      {1, Op::kInitNewDataSet, 1, 2, {}},
      {1, Op::kEnvironment, 1, 1, {}},
      {2, Op::kEnvironment, 1, 4, {}},
      {3, Op::kEnvironment, 1, 5, {}},
      {4, Op::kInitNew, 1, 5, {}},
      {5, Op::kConfig, 1, 6, {}},
      {6, Op::kSetCommunication, 1, 7, {}},
      {4, Op::kPrepareToRelease, 1, 12, {u"OnPreparedToRelease Dtm1"}},
      {6, Op::kPrepareToRelease, 1, 12, {u"OnPreparedToRelease Dtm1"}},
      {11, Op::kPrepareToRelease, 1, 12, {u"OnPreparedToRelease Dtm1"}},
      // The refresh stops only while connected; the frame hears of the release in every state with a
      // device type.
      {3, Op::kPrepareToReleaseCommunication, 0, 3, {u"OnPreparedToReleaseCommunication Dtm1"}},
      {5, Op::kPrepareToReleaseCommunication, 0, 5, {u"OnPreparedToReleaseCommunication Dtm1"}},
      {6, Op::kPrepareToReleaseCommunication, 0, 6, {u"OnPreparedToReleaseCommunication Dtm1"}},
      {7, Op::kPrepareToReleaseCommunication, 1, 7, {u"OnPreparedToReleaseCommunication Dtm1"}},
      {9,
       Op::kPrepareToReleaseCommunication,
       1,
       7,
       {u"OnOnlineStateChanged Dtm1 0", u"OnPreparedToReleaseCommunication Dtm1"}},
      {11, Op::kPrepareToReleaseCommunication, 0, 11, {u"OnPreparedToReleaseCommunication Dtm1"}},
      {12, Op::kPrepareToReleaseCommunication, 0, 12, {u"OnPreparedToReleaseCommunication Dtm1"}},
      {7, Op::kReleaseCommunication, 1, 6, {}},
      {6, Op::kPrepareToDelete, 1, 11, {}},
      {7, Op::kGoOnline, -1, 9, {u"OnOnlineStateChanged Dtm1 1"}},
      {9, Op::kGoOffline, -1, 7, {u"OnOnlineStateChanged Dtm1 0"}},
  };
  return rows;
}

class DtmStates : public CoreDtmTest {
 protected:
  // Carries out one operation on the DTM in its present state and turns the outcome into the
  // number used in Row.
  int Run(Op op) {
    Bstr tag(u"Dtm1");
    Bstr init(core_test::CTestCoreDtm::DeviceTypeInitText());
    switch (op) {
      // The persistence's InitNew has no separate answer value, so its result code is turned into
      // 1 or 0 here.
      case Op::kInitNewDataSet: return As<IPersistStreamInit>()->InitNew() == S_OK ? 1 : 0;
      case Op::kEnvironment:
        return Answer([&](VARIANT_BOOL* ok) { return Dtm()->Environment(tag, project_.GetContainer(), ok); });
      case Op::kInitNew: return Answer([&](VARIANT_BOOL* ok) { return Dtm()->InitNew(init, ok); });
      case Op::kConfig: return Answer([&](VARIANT_BOOL* ok) { return Dtm()->Config(nullptr, ok); });
      case Op::kSetCommunication:
        return Answer([&](VARIANT_BOOL* ok) { return Dtm()->SetCommunication(Communication(), ok); });
      case Op::kPrepareToRelease: return Answer([&](VARIANT_BOOL* ok) { return Dtm()->PrepareToRelease(ok); });
      case Op::kPrepareToReleaseCommunication:
        return Answer([&](VARIANT_BOOL* ok) { return Dtm()->PrepareToReleaseCommunication(nullptr, ok); });
      case Op::kReleaseCommunication: return Answer([&](VARIANT_BOOL* ok) { return Dtm()->ReleaseCommunication(ok); });
      case Op::kPrepareToDelete: return Answer([&](VARIANT_BOOL* ok) { return Dtm()->PrepareToDelete(ok); });
      case Op::kGoOnline:
        // In the states without a device type, 1, 2 and 4, there is nothing to switch, and the
        // step passes without effect.
        if (DeviceType()) DeviceType()->SetOnline();
        return -1;
      case Op::kGoOffline:
        if (DeviceType()) DeviceType()->SetOffline();
        return -1;
    }
    // Reached only for an operation without a case above; no expected row has the value -2, so the
    // test would fail.
    return -2;
  }
  std::vector<std::u16string> Heard() {
    std::vector<std::u16string> heard;
    for (const auto& call : project_.Calls()) {
      // A search that may only match at position 0, which is a test for the beginning of the text.
      // Requests to the frame, such as CreateChild, are left out.
      if (call.rfind(u"On", 0) == 0) heard.push_back(call);
    }
    return heard;
  }
};

// Tries 11 operations in 10 states, 110 combinations, each on a DTM made anew. For each it
// compares the answer, the state afterwards, what the frame heard and the two state queries.
TEST_F(DtmStates, EachOperationInEachStateIsAcceptedOrRefusedAsTheStateTableSays) {
  for (LONG state : kStates) {
    for (int opIndex = 0; opIndex <= static_cast<int>(Op::kGoOffline); ++opIndex) {
      const Op op = static_cast<Op>(opIndex);
      // The assumption for an unlisted pair: refused, state unchanged, nothing heard. For the
      // online switches, which have no answer, the expected value becomes -1.
      Row expected{state, op, 0, state, {}};
      if (op == Op::kGoOnline || op == Op::kGoOffline) expected.answer = -1;
      for (const Row& row : Accepted()) {
        if (row.state == state && row.op == op) expected = row;
      }
      SCOPED_TRACE(std::string("state ") + std::to_string(state) + ", " + Name(op));
      // The fixture has already run SetUp once, so each round begins by taking the previous DTM
      // down. The project stays the same for all rounds, which is why its calls are cleared.
      TearDown();
      project_.ClearCalls();
      SetUp();
      Drive(state);
      // A failed assertion inside Drive returns from Drive alone. This check keeps the round from
      // going on in the wrong state.
      ASSERT_EQ(Impl()->GetState(), state);
      // Removes what Drive itself caused, such as the online notice on the way to state 9.
      project_.ClearCalls();
      EXPECT_EQ(Run(op), expected.answer);
      EXPECT_EQ(Impl()->GetState(), expected.after);
      EXPECT_EQ(Heard(), expected.heard);
      VARIANT_BOOL online = VARIANT_FALSE, connected = VARIANT_FALSE;
      ASSERT_EQ(As<IPrivateDtm>()->IsOnline(&online), S_OK);
      ASSERT_EQ(As<IPrivateDtm>()->IsConnected(&connected), S_OK);
      // Online means state 9 alone, connected means 7 or 9. After PrepareToReleaseCommunication in
      // state 9, for example, the DTM is in 7: no longer online, still connected.
      EXPECT_EQ(online == VARIANT_TRUE, expected.after == 9);
      EXPECT_EQ(connected == VARIANT_TRUE, expected.after == 7 || expected.after == 9);
    }
  }
}

TEST_F(DtmStates, AFailedEnvironmentKeepsTheNewSystemTagAndContainerWrapper) {
  fdt_test::CFakeProject noEvents;
  // A frame without the events interface is not accepted as an environment, which is what makes
  // the call below fail.
  noEvents.Withhold(IID_IDtmEvents);
  Drive(2);
  VARIANT_BOOL ok = VARIANT_TRUE;
  Bstr tag(u"Other");
  // The call is refused with S_OK and a false answer and the state stays 2, yet the tag and the
  // wrapper are already the new ones. A refused Environment is thus not without effect, and a
  // caller cannot count on the former values.
  ASSERT_EQ(Dtm()->Environment(tag, noEvents.GetContainer(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(Impl()->GetState(), 2);
  EXPECT_EQ(Impl()->GetSystemTag(), u"Other");
  ASSERT_NE(Impl()->GetContainer(), nullptr);
  EXPECT_EQ(Impl()->GetContainer()->GetContainer(), noEvents.GetContainer());
  EXPECT_EQ(Impl()->GetContainer()->GetTopology(), nullptr);
  // Without a result pointer the call still answers S_OK.
  EXPECT_EQ(Dtm()->Environment(tag, nullptr, nullptr), S_OK);
}

TEST_F(DtmStates, InitNewKeepsStateFourWhenTheDeviceTypeIsNotListedOrItsCommunicationFails) {
  Drive(4);
  VARIANT_BOOL ok = VARIANT_TRUE;
  Bstr foreign(
      u"<FDT><fdt:DtmDeviceType><fdt:VersionInformation name=\"Other\" vendor=\"Else\"/>"
      u"</fdt:DtmDeviceType></FDT>");
  // The text is well formed, but its name and vendor are not among the device types the DTM lists.
  // No device type is made; the cut-off text that follows is refused as well.
  ASSERT_EQ(Dtm()->InitNew(foreign, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(DeviceType(), nullptr);
  Bstr broken(u"<FDT><fdt:DtmDeviceType");
  ASSERT_EQ(Dtm()->InitNew(broken, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);

  // The device type is made, but its communication is not: true, state 4, and Config is refused.
  core_test::CoreScript().createCommunication = false;
  Bstr init(core_test::CTestCoreDtm::DeviceTypeInitText());
  ASSERT_EQ(Dtm()->InitNew(init, &ok), S_OK);
  // True with state 4 shows that the answer alone does not say the DTM is ready. The device type
  // exists and has its system tag, but the missing step to state 5 makes Config refuse.
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Impl()->GetState(), 4);
  ASSERT_NE(DeviceType(), nullptr);
  EXPECT_EQ(DeviceType()->GetSystemTag(), u"Dtm1");
  ASSERT_EQ(Dtm()->Config(nullptr, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);

  // A successor that cannot be made: the old device type is gone all the same.
  core_test::CoreScript().createDeviceType = false;
  // InitNew may be called again because the state is still 4.
  ASSERT_EQ(Dtm()->InitNew(init, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(DeviceType(), nullptr);
  EXPECT_EQ(Dtm()->InitNew(init, nullptr), E_POINTER);
}

TEST_F(DtmStates, TheFirstConfigOfANewDataSetAsksTheFrameForTheChannelsDefaultChildren) {
  // Both settings have to be in place before Drive makes the device type and its channels.
  core_test::CoreScript().defaultChildren = true;
  core_test::CoreScript().channels = 2;
  Drive(5);
  // Drive stops before Config, so after this the calls are those of the first Config.
  project_.ClearCalls();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(Dtm()->Config(nullptr, &ok), S_OK);
  const auto created = project_.Calls(u"CreateChild");
  // An ASSERT, because the two elements are accessed by index below.
  ASSERT_EQ(created.size(), 2u);
  // The channel's path is the DTM's system tag, a slash and the channel's id: "Dtm1/0" and
  // "Dtm1/1". Only the beginning of the request and the device type's name in it are compared, not
  // the whole document.
  EXPECT_EQ(created[0].rfind(u"CreateChild Dtm1/0 <FDT", 0), 0u);
  EXPECT_NE(created[0].find(u"name=\"Test Core\""), std::u16string::npos);
  EXPECT_EQ(created[1].rfind(u"CreateChild Dtm1/1 ", 0), 0u);
}

TEST_F(DtmStates, AStoredConfigurationLoadsOnlyForADeviceTypeTheInformationListsAndAfterTheEnvironment) {
  // Before the frame's environment there is no container to ask.
  EXPECT_FALSE(LoadStored());
  VARIANT_BOOL ok = VARIANT_FALSE;
  Bstr tag(u"Dtm1");
  ASSERT_EQ(Dtm()->Environment(tag, project_.GetContainer(), &ok), S_OK);
  // The right name with another vendor is not enough. The refused load leaves the DTM in state 1,
  // so a second try can follow.
  EXPECT_FALSE(LoadStored(u"Test Core", u"Someone else"));
  EXPECT_EQ(Impl()->GetState(), 1);
  // The frame's catalog answers nothing: the DTM's own device type stands in.
  ASSERT_TRUE(LoadStored());
  EXPECT_EQ(Impl()->GetState(), 3);
  // The calls were not cleared since the start, so the one query counts for all the loads above:
  // the refused ones did not get as far as the catalog.
  EXPECT_EQ(project_.Calls(u"GetCatalogDtmInfo").size(), 1u);
  ASSERT_NE(DeviceType()->GetDeviceType(), nullptr);
  EXPECT_EQ(DeviceType()->GetDeviceTypeName(), u"Test Core");
  // The second Environment, now with a loaded configuration, moves the DTM from 3 to 5, past the
  // state 4 that a new data set goes through.
  ASSERT_EQ(Dtm()->Environment(tag, project_.GetContainer(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Impl()->GetState(), 5);
}

// The same text, which is no XML at all, is answered with false while there is no device type and
// with true once there is one. True therefore says nothing about the text.
TEST_F(DtmStates, ADtmWithoutDeviceTypeAnswersFalseAndTheParametersTextIsNeitherReadNorApplied) {
  VARIANT_BOOL ok = VARIANT_TRUE;
  Bstr text(u"not even XML");
  EXPECT_EQ(As<IDtmParameter>()->SetParameters(nullptr, text, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  Drive(5);
  EXPECT_EQ(As<IDtmParameter>()->SetParameters(nullptr, text, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(As<IDtmParameter>()->SetParameters(nullptr, text, nullptr), E_FAIL);
}

// --- suspension -----------------------------------------------------------------------------------------------

class DtmSuspension : public CoreDtmTest {};

// Goes through the cycle twice, first with a running refresh and then with a stopped one. The DTM
// has to remember which it was, since a resumption restarts only what the suspension stopped.
TEST_F(DtmSuspension, SuspendAndResumeRestartARunningRefreshAndLeaveAStoppedOneStopped) {
  Drive(9);
  auto refresh = As<IPrivateDtmRefreshParameter>();
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  EXPECT_FALSE(DeviceType()->IsStoppedRefresh());
  ASSERT_EQ(refresh->SuspendRefresh(VARIANT_FALSE), S_OK);
  VARIANT_BOOL suspended = VARIANT_FALSE;
  ASSERT_EQ(refresh->IsSuspendedRefresh(&suspended), S_OK);
  EXPECT_EQ(suspended, VARIANT_TRUE);
  EXPECT_TRUE(DeviceType()->IsStoppedRefresh());
  EXPECT_EQ(Impl()->GetState(), 7);  // stopping the refresh ends the online state
  ASSERT_EQ(refresh->ResumeRefresh(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(DeviceType()->IsStoppedRefresh());
  ASSERT_EQ(refresh->IsSuspendedRefresh(&suspended), S_OK);
  EXPECT_EQ(suspended, VARIANT_FALSE);

  ASSERT_EQ(refresh->StopRefresh(), S_OK);
  // With the refresh already stopped there is nothing left to stop, but the DTM still counts as
  // suspended until it is resumed.
  ASSERT_EQ(refresh->SuspendRefresh(VARIANT_FALSE), S_OK);
  ASSERT_EQ(refresh->IsSuspendedRefresh(&suspended), S_OK);
  EXPECT_EQ(suspended, VARIANT_TRUE);
  // Cleared after the suspension, so that the empty log below shows that the resumption alone did
  // not call the device type.
  core_test::CoreScript().log.clear();
  ASSERT_EQ(refresh->ResumeRefresh(VARIANT_FALSE), S_OK);
  EXPECT_TRUE(DeviceType()->IsStoppedRefresh());
  EXPECT_EQ(core_test::CoreScript().log, std::vector<std::u16string>{});
  ASSERT_EQ(refresh->IsSuspendedRefresh(&suspended), S_OK);
  EXPECT_EQ(suspended, VARIANT_FALSE);
}

TEST_F(DtmSuspension, ARunningRefreshThatCannotStopRefusesTheSuspension) {
  Drive(7);
  auto refresh = As<IPrivateDtmRefreshParameter>();
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  // The device type now refuses to stop its refresh. The suspension has to fail as a whole and
  // must not leave the DTM marked as suspended.
  core_test::CoreScript().stopRefresh = false;
  EXPECT_EQ(refresh->SuspendRefresh(VARIANT_FALSE), E_FAIL);
  // Starts as true, so the false checked below must have been written by the call.
  VARIANT_BOOL suspended = VARIANT_TRUE;
  ASSERT_EQ(refresh->IsSuspendedRefresh(&suspended), S_OK);
  EXPECT_EQ(suspended, VARIANT_FALSE);
}

// The first argument of Suspend and Resume asks for the communication as well. The state goes from
// 7 to 6 and back to 7, and the channel is disconnected and connected with it.
TEST_F(DtmSuspension, ADisconnectingSuspensionTakesTheCommunicationAndTheResumptionGivesItBack) {
  core_test::CoreScript().openCommunication = true;
  Drive(7);
  core_test::CoreScript().log.clear();
  ASSERT_TRUE(Impl()->Suspend(true, false));
  EXPECT_EQ(Impl()->GetState(), 6);
  EXPECT_FALSE(Channel()->IsConnected());
  ASSERT_TRUE(Impl()->Resume(true, false));
  EXPECT_EQ(Impl()->GetState(), 7);
  EXPECT_TRUE(Channel()->IsConnected());
  // The order matters: the device type's communication is opened before the channel is
  // disconnected, both during the suspension. The last entry, Connect, belongs to the resumption.
  EXPECT_EQ(core_test::CoreScript().log, (std::vector<std::u16string>{u"DeviceType.OpenCommunication",
                                                                      u"Channel0.Disconnect", u"Channel0.Connect"}));
}

TEST_F(DtmSuspension, ASuspensionThatCannotTakeTheCommunicationLeavesTheDtmConnected) {
  Drive(7);
  auto refresh = As<IPrivateDtmRefreshParameter>();
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  // Without openCommunication in the script the communication cannot be taken over, and the
  // suspension is refused. By then the refresh has already been stopped, so the refusal has to
  // undo that step.
  EXPECT_FALSE(Impl()->Suspend(true, false));
  EXPECT_EQ(Impl()->GetState(), 7);
  EXPECT_TRUE(Channel()->IsConnected());
  // The undone suspension restarted the refresh it had stopped.
  EXPECT_FALSE(DeviceType()->IsStoppedRefresh());
  EXPECT_FALSE(Impl()->IsSuspended());
}

TEST_F(DtmSuspension, SuspendingTheRootAndTheChildrenReachesTheirDtmsThroughTheFrame) {
  // Root -> channel "Root/0" -> Dtm1 -> channel "Dtm1/0" -> Child (a scripted device DTM).
  auto root = core_tests::CreateTestObject(CLSID_TestCommDtm);
  auto child = core_tests::CreateTestObject(CLSID_TestDeviceDtm);
  project_.AddNode(u"Root", u"", u"", root);
  // Dtm1 already stands at the top of the project from SetUp; this entry puts the same object
  // below the root's channel.
  project_.AddNode(u"Dtm1", u"Root", u"Root/0", Dtm());
  project_.AddNode(u"Child", u"Dtm1", u"Dtm1/0", child);
  Drive(7);
  // The second argument sends the suspension to the root of the tree instead of the DTM's own
  // refresh alone. The logged -1 is VARIANT_TRUE: the root is asked to include its children. The
  // root is scripted and only records the call, so it does not reach Child.
  ASSERT_TRUE(Impl()->Suspend(false, true));
  EXPECT_EQ(fdt_test::LogLines(root), std::vector<std::u16string>{u"SuspendRefresh -1"});
  // Here VARIANT_TRUE makes Dtm1 pass the call to the DTMs below its channels, and Child is asked
  // to include its own children in turn.
  ASSERT_EQ(As<IPrivateDtmRefreshParameter>()->ResumeRefresh(VARIANT_TRUE), S_OK);
  EXPECT_EQ(fdt_test::LogLines(child), std::vector<std::u16string>{u"ResumeRefresh -1"});
  // The child now fails the call, and that one failure makes the suspension of the parent fail.
  fdt_test::SetAnswer(child, u"SuspendRefresh", -1);
  EXPECT_EQ(As<IPrivateDtmRefreshParameter>()->SuspendRefresh(VARIANT_TRUE), E_FAIL);
  // Each DTM fetched from the frame has been given back, also on the path that just failed.
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

// --- controls ---------------------------------------------------------------------------------------------

class DtmControls : public CoreDtmTest {
 protected:
  CComPtr<IPrivateDtmActiveXControl> NewControl(LONG functionId) {
    auto object = core_tests::CreateTestObject(CLSID_TestControl);
    // The DTM finds the function of a control by this id when the control is registered, so it has
    // to be set before that.
    fdt_test::SetAnswer(object, u"FunctionId", functionId);
    CComPtr<IPrivateDtmActiveXControl> control;
    // If the object lacks the interface, the pointer stays empty and the registration in the test
    // fails.
    object->QueryInterface(IID_IPrivateDtmActiveXControl, reinterpret_cast<void**>(&control));
    return control;
  }
  std::vector<std::u16string> Log(IUnknown* control) { return fdt_test::LogLines(control); }
};

TEST_F(DtmControls, ARegisteredControlIsBroughtToTheDtmsState) {
  struct Case {
    LONG state;
    bool refreshing;
    std::vector<std::u16string> calls;
  };
  // The refresh rate comes first in each case. Connect follows only when the DTM has a
  // communication, so it is missing in state 6. Then comes either StopRefresh, or StartRefresh
  // with the online state after it: SetOffline in state 7 and SetOnline in state 9.
  const Case cases[] = {
      {6, false, {u"SetRefreshRate 0", u"StopRefresh"}},
      {7, false, {u"SetRefreshRate 0", u"Connect", u"StopRefresh"}},
      {7, true, {u"SetRefreshRate 0", u"Connect", u"StartRefresh", u"SetOffline"}},
      {9, true, {u"SetRefreshRate 0", u"Connect", u"StartRefresh", u"SetOnline"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TearDown();
    SetUp();
    Drive(c.state);
    // The refresh is started before the control exists, so the StartRefresh in the control's log
    // comes from the registration.
    if (c.refreshing) DeviceType()->StartRefresh();
    auto control = NewControl(core_test::kMonitorFunction);
    ASSERT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), S_OK);
    EXPECT_EQ(Log(control), c.calls);
    EXPECT_EQ(Impl()->GetControls().size(), 1u);
  }
}

TEST_F(DtmControls, RegistrationNeedsTheControlsFunctionAndHappensOnce) {
  auto control = NewControl(core_test::kMonitorFunction);
  EXPECT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), E_FAIL);  // no device type yet
  Drive(6);
  auto unknown = NewControl(99);
  // No function of the device type has the id 99, so the control belongs to nothing and is
  // refused.
  EXPECT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(unknown), E_FAIL);
  // The function is known, but the device type declines to prepare it. The refusal leaves no
  // trace: the same control is accepted as soon as the script allows it.
  core_test::CoreScript().prepareFunction = false;
  EXPECT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), E_FAIL);
  core_test::CoreScript().prepareFunction = true;
  ASSERT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), S_OK);
  // Registering the same control again succeeds without adding it a second time, as the count
  // below shows.
  ASSERT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), S_OK);
  EXPECT_EQ(Impl()->GetControls().size(), 1u);
  EXPECT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(nullptr), E_FAIL);
}

TEST_F(DtmControls, ControlsFollowTheCommunicationTheRefreshAndTheOnlineState) {
  Drive(6);
  auto control = NewControl(core_test::kMonitorFunction);
  ASSERT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), S_OK);
  // Drops the calls made during the registration, so that the list below holds only what the later
  // steps caused.
  fdt_test::ClearLog(control);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(Dtm()->SetCommunication(Communication(), &ok), S_OK);
  auto refresh = As<IPrivateDtmRefreshParameter>();
  ASSERT_EQ(refresh->SetRefreshRate(250), S_OK);
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  DeviceType()->SetOnline();
  // Stopping the refresh while online also ends the online state, so the control receives two
  // calls from this one step: StopRefresh and then SetOffline.
  ASSERT_EQ(refresh->StopRefresh(), S_OK);
  // ReleaseCommunication is accepted in state 7 but not in 9, so it depends on the StopRefresh
  // above having brought the DTM back to 7.
  ASSERT_EQ(Dtm()->ReleaseCommunication(&ok), S_OK);
  EXPECT_EQ(Log(control), (std::vector<std::u16string>{u"Connect", u"SetRefreshRate 250", u"StartRefresh", u"SetOnline",
                                                       u"StopRefresh", u"SetOffline", u"Disconnect"}));
  ULONG rate = 0;
  ASSERT_EQ(refresh->GetRefreshRate(&rate), S_OK);
  EXPECT_EQ(rate, 250u);
}

TEST_F(DtmControls, UnregisteringTellsTheFrameAndShutsTheControlDown) {
  Drive(7);
  auto control = NewControl(core_test::kMonitorFunction);
  ASSERT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), S_OK);
  fdt_test::ClearLog(control);
  project_.ClearCalls();
  VARIANT_BOOL ok = VARIANT_FALSE;
  Bstr invokeId(u"Invoke-1");
  auto other = NewControl(core_test::kMonitorFunction);
  // A control that was not registered is answered with S_OK and false. The frame hears nothing of
  // it: the single OnApplicationClosed checked below belongs to the registered control.
  ASSERT_EQ(As<IPrivateDtm>()->UnregisterActiveXControl(other, invokeId, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ASSERT_EQ(As<IPrivateDtm>()->UnregisterActiveXControl(control, invokeId, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(project_.Calls(u"On"), std::vector<std::u16string>{u"OnApplicationClosed Invoke-1"});
  // The control is shut down in the reverse order of its start: first the refresh, then the
  // connection.
  EXPECT_EQ(Log(control), (std::vector<std::u16string>{u"StopRefresh", u"Disconnect"}));
  EXPECT_TRUE(Impl()->GetControls().empty());
  EXPECT_EQ(As<IPrivateDtm>()->UnregisterActiveXControl(control, invokeId, nullptr), E_FAIL);
}

TEST_F(DtmControls, TheInvokeIdsOfTheControlsThatTellThem) {
  Drive(6);
  auto first = NewControl(core_test::kMonitorFunction);
  auto second = NewControl(core_test::kMonitorFunction);
  auto silent = NewControl(core_test::kMonitorFunction);
  fdt_test::SetText(first, u"InvokeId", u"A");
  fdt_test::SetText(second, u"InvokeId", u"B");
  // The silent control is registered between the other two, so the result also shows that a gap in
  // the middle does not disturb the order.
  for (IPrivateDtmActiveXControl* control : {first.p, silent.p, second.p}) {
    ASSERT_EQ(As<IPrivateDtm>()->RegisterActiveXControl(control), S_OK);
  }
  // The control's call for its invoke id now fails. It is passed over, with no empty entry in its
  // place, and the whole query still succeeds.
  fdt_test::SetAnswer(silent, u"GetInvokeId", -1);
  // The list starts with an old entry to show that the call replaces the content and does not
  // append to it.
  std::vector<CStdStr<WCHAR>> ids{u"stale"};
  ASSERT_TRUE(Impl()->GetControlInvokeIds(ids));
  EXPECT_EQ(ids, (std::vector<CStdStr<WCHAR>>{u"A", u"B"}));
}

}  // namespace
