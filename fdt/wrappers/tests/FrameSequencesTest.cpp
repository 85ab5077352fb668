// The frame's side of the DTM wrapper against the test DTM: every operation in every state, the sequences
// of a new instance, a stored instance and the catalog's one reading, destruction in every state, DTMs
// handed out to other DTMs, and the calls of the private interfaces; with the event, instance and context
// managers around it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "WrappersTestSupport.h"
#include "common/XmlParser.h"
#include "fdt/wrappers/GuiWrappers.h"

using namespace fdt_test;
using Delivery = CFakeContainer::Delivery;

namespace {

// The first word of every logged call, joined by blanks.
std::u16string Calls(IUnknown* dtm) {
  // Only what stands before the first blank is kept, so "Environment <tag>" counts as
  // "Environment" and a line without a blank is taken whole. A DTM that logged nothing gives an
  // empty text.
  std::u16string calls;
  for (const auto& line : LogLines(dtm)) {
    if (!calls.empty()) calls += u" ";
    calls += line.substr(0, line.find(u' '));
  }
  return calls;
}

// One device type and the name "Test DTM". Tests below count that one type and swap the name in
// place by its eight characters, so a change here must be followed there.
const std::u16string kInformation =
    u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmInfo><FDTVersion major=\"1\" minor=\"2\"/>"
    u"<fdt:VersionInformation name=\"Test DTM\" vendor=\"Korvel\" version=\"1.0\"/><DtmDeviceTypes>"
    u"<fdt:DtmDeviceType deviceTypeId=\"7\"><fdt:VersionInformation name=\"Drive\" vendor=\"Korvel\"/>"
    u"</fdt:DtmDeviceType></DtmDeviceTypes></DtmInfo></FDT>";

// One operation of the table, and what it does where it is accepted (elsewhere it is refused, the state
// stays and the DTM hears nothing).
struct Accepted {
  // The numbers in the table are the values of the kDtm constants, for example 1 for kDtmCreated,
  // 5 for kDtmInitialised and 0 for kDtmNone.
  LONG state;
  LONG newState;
  // In the form Calls() returns. An empty text means the operation is accepted without any call to
  // the DTM. The pointer is not owned and must outlive the table.
  const char16_t* calls;
};
struct Operation {
  const char* name;
  // Returns the wrapper's own answer, which the loop compares with the one the table implies.
  std::function<bool(CDtmWrapper&)> run;
  std::vector<Accepted> accepted;
  // The answer where it is refused (Disconnect answers true when there is nothing to disconnect).
  bool refusedAnswer = false;
};

// Crosses the operations with the states, each pair on a frame of its own. A state without a row
// in an operation's table is a refusal, so a newly accepted state needs a row here.
TEST(DtmWrapperStates, EachOperationInEachState) {
  const LONG states[] = {kDtmCreated,          kDtmPersistenceNew,   kDtmLoaded, kDtmNewInstance,
                         kDtmInitialised,      kDtmRunning,          kDtmOnline, kDtmOnlineReported,
                         kDtmPreparedToDelete, kDtmPreparedToRelease};
  // A named string because the row of Start keeps only its c_str(). A temporary would be gone
  // before the loop reads it.
  const std::u16string start = u"Config SetPrivateParameter GetInformation PrivateDialogEnabled";
  // Targets for the two reading operations, captured by reference and reused in each round. Only
  // the answers and calls are checked, not what was read.
  XML_PARSER parameters;
  CDtmInformation information;
  // Initialize shows how to read the rows: in state 3 it reaches 5 by giving the environment once
  // more, in state 4 it reaches 5 through InitNew, and in the other states it is refused.
  const Operation operations[] = {
      {"InitNewPersistence", [](CDtmWrapper& w) { return w.InitNewPersistence(); }, {{1, 2, u"PersistInitNew"}}},
      {"SetEnvironment",
       [](CDtmWrapper& w) { return w.SetEnvironment(); },
       {{1, 1, u"Environment"},
        {2, 2, u"Environment"},
        {3, 3, u"Environment"},
        {4, 4, u"Environment"},
        {5, 5, u"Environment"},
        {6, 6, u"Environment"},
        {7, 7, u"Environment"},
        {9, 9, u"Environment"},
        {11, 11, u"Environment"},
        {12, 12, u"Environment"}}},
      {"Initialize", [](CDtmWrapper& w) { return w.Initialize(); }, {{3, 5, u"Environment"}, {4, 5, u"InitNew"}}},
      {"Start", [](CDtmWrapper& w) { return w.Start(u"de"); }, {{5, 6, start.c_str()}}},
      {"Connect",
       [](CDtmWrapper& w) { return w.Connect(nullptr); },
       {{6, 7, u"SetCommunication"}, {7, 7, u""}, {9, 9, u""}}},
      {"SetOnlineState on", [](CDtmWrapper& w) { return w.SetOnlineState(true); }, {{7, 9, u""}, {9, 9, u""}}},
      {"SetOnlineState off", [](CDtmWrapper& w) { return w.SetOnlineState(false); }, {{7, 7, u""}, {9, 7, u""}}},
      {"Disconnect",
       [](CDtmWrapper& w) { return w.Disconnect(); },
       {{7, 6, u"PrepareToReleaseCommunication ReleaseCommunication"},
        {9, 6, u"PrepareToReleaseCommunication ReleaseCommunication"}},
       true},
      {"PrepareToDelete", [](CDtmWrapper& w) { return w.PrepareToDelete(); }, {{6, 11, u"PrepareToDelete"}}},
      {"PrepareRelease",
       [](CDtmWrapper& w) { return w.PrepareRelease(); },
       {{4, 12, u"PrepareToRelease"}, {6, 12, u"PrepareToRelease"}, {11, 12, u"PrepareToRelease"}}},
      {"ReleaseDtm", [](CDtmWrapper& w) { return w.ReleaseDtm(); }, {{12, 0, u""}}},
      {"ReadDtmInformation",
       [&](CDtmWrapper& w) { return w.ReadDtmInformation(&information); },
       {{3, 3, u"GetInformation"},
        {4, 4, u"GetInformation"},
        {5, 5, u"GetInformation"},
        {6, 6, u"GetInformation"},
        {7, 7, u"GetInformation"},
        {9, 9, u"GetInformation"}}},
      {"ReadParameters",
       [&](CDtmWrapper& w) { return w.ReadParameters(&parameters); },
       {{6, 6, u"GetParameters"}, {7, 7, u"GetParameters"}, {9, 9, u"GetParameters"}}},
  };
  for (const Operation& operation : operations) {
    for (const LONG state : states) {
      SCOPED_TRACE(std::string(operation.name) + " in state " + std::to_string(state));
      Frame frame;
      auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
      ASSERT_TRUE(wrapper->Create());
      IUnknown* dtm = wrapper->GetDtm();
      // What the two reading operations get from the DTM when the state lets them through.
      SetText(dtm, u"Information", kInformation);
      SetText(dtm, u"Parameters", u"<FDT><Parameters/></FDT>");
      ASSERT_TRUE(wrapper->SetEnvironment());  // the DTM knows the container it reports its events to
      // The state is forced, without the operations that would lead to it. The DTM itself has only
      // been created and given its environment.
      wrapper->SetState(state);
      if (state == kDtmNewInstance) {
        auto deviceType = std::make_unique<CDtmDeviceType>();
        // release() gives the pointer away, so the test no longer deletes the device type.
        wrapper->SetDeviceType(deviceType.release());
      }
      // After ReleaseDtm the wrapper has no DTM any more. This reference keeps the object alive so
      // that its log can still be read below.
      korvel::com::CComPtr<IUnknown> held(dtm);
      // Drops the setup's own Environment call, leaving only what the operation causes.
      ClearLog(dtm);
      const auto found = std::find_if(operation.accepted.begin(), operation.accepted.end(),
                                      [&](const Accepted& a) { return a.state == state; });
      const bool accepted = found != operation.accepted.end();
      // Disconnect in state 5, for example, has no row: it answers true through refusedAnswer, the
      // state stays 5 and the log stays empty.
      EXPECT_EQ(operation.run(*wrapper), accepted || operation.refusedAnswer);
      EXPECT_EQ(wrapper->GetState(), accepted ? found->newState : state);
      EXPECT_EQ(Calls(held), accepted ? std::u16string(found->calls) : u"");
      // Only ReleaseDtm has a row that ends in state 0. Giving up the DTM also takes the wrapper
      // out of both managers.
      if (accepted && found->newState == kDtmNone) {
        EXPECT_EQ(wrapper->GetDtm(), nullptr);
        EXPECT_FALSE(frame.events.IsDtmWrapperRegistered(wrapper.get()));
        EXPECT_FALSE(frame.instances.Contains(wrapper.get()));
      }
      // Both answers follow from the state alone: 6 is started without communication, 7 and 9 are
      // both, and 11 and 12 are neither, although the DTM still exists there.
      EXPECT_EQ(wrapper->IsStarted(), wrapper->GetState() >= 6 && wrapper->GetState() <= 10);
      EXPECT_EQ(wrapper->IsCommunicationSet(), wrapper->GetState() >= 7 && wrapper->GetState() <= 10);
    }
  }
}

// CreateNew runs the steps of the state table in one call: InitNewPersistence from 1 to 2, the
// environment, then Initialize from 4 to 5.
TEST(DtmWrapperSequences, ANewInstanceIsCreatedFromItsDeviceTypeUpToStateFive) {
  CDtmDeviceType deviceType;
  deviceType.SetDeviceTypeId(u"42");
  {
    Frame frame;
    auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
    ASSERT_TRUE(wrapper->CreateNew(deviceType));
    EXPECT_EQ(wrapper->GetState(), kDtmInitialised);
    EXPECT_EQ(Calls(wrapper->GetDtm()), u"PersistInitNew Environment InitNew");
    ASSERT_NE(wrapper->GetDeviceType(), nullptr);
    // The wrapper holds an object of its own with the same id, so the caller's device type may
    // change or go away afterwards.
    EXPECT_NE(wrapper->GetDeviceType(), &deviceType);
    EXPECT_EQ(wrapper->GetDeviceType()->GetDeviceTypeId(), u"42");
    EXPECT_TRUE(frame.events.IsDtmWrapperRegistered(wrapper.get()));
    EXPECT_TRUE(frame.instances.Contains(wrapper.get()));
    // Then the frame starts it with its language.
    ASSERT_TRUE(wrapper->Start(u"de"));
    // Searched for instead of compared, because Start makes further calls around this one.
    EXPECT_NE(Log(wrapper->GetDtm()).find(u"SetPrivateParameter ActiveLanguage=de"), std::u16string::npos);
  }
  // A refusal at any step drops the device type and stops in the state reached.
  const struct {
    // Name of the answer to set. "NoPersist" takes 1 because it switches a lack on; the two others
    // name calls and take 0 to make them refuse.
    const char16_t* refusal;
    LONG answer;
    LONG state;
    const char16_t* calls;
  } refusals[] = {
      {u"NoPersist", 1, kDtmCreated, u""},
      {u"Environment", 0, kDtmPersistenceNew, u"PersistInitNew Environment"},
      {u"InitNew", 0, kDtmNewInstance, u"PersistInitNew Environment InitNew"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(std::string(refusal.refusal, refusal.refusal + std::char_traits<char16_t>::length(refusal.refusal)));
    Frame frame;
    // CreateNew creates the DTM itself, so the test cannot script that object beforehand. Answers
    // set here under the "DeviceDtm." prefix apply to device DTMs created afterwards.
    korvel::com::CComPtr<IUnknown> defaults;
    ASSERT_EQ(CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&defaults)),
              S_OK);
    SetAnswer(defaults, u"DeviceDtm." + std::u16string(refusal.refusal), refusal.answer);
    auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
    EXPECT_FALSE(wrapper->CreateNew(deviceType));
    // State 4 is entered before InitNew is called and 5 only after it succeeds, so a refused
    // InitNew leaves 4, while a refused environment leaves 2.
    EXPECT_EQ(wrapper->GetState(), refusal.state);
    EXPECT_EQ(wrapper->GetDeviceType(), nullptr);
    // A refused call is still logged, so the last word is the step that failed. Without
    // persistence the DTM hears nothing at all.
    EXPECT_EQ(Calls(wrapper->GetDtm()), refusal.calls);
    // Withdraws the answers for the next round. A leftover refusal of the environment would stop
    // the InitNew case in state 2 already.
    RaiseEvent(defaults, u"Reset", u"");
  }
}

// The first environment is given in state 1 and does not change it. Loading leads to state 3, and
// Initialize then gives the environment again to reach 5.
TEST(DtmWrapperSequences, AStoredInstanceHearsItsEnvironmentBeforeAndAfterItsState) {
  Frame frame;
  auto wrapper = frame.NewWrapper(CLSID_TestCommDtm);
  ASSERT_TRUE(wrapper->LoadInstance(StateStream(u"stored settings")));
  EXPECT_EQ(wrapper->GetState(), kDtmInitialised);
  EXPECT_EQ(LogLines(wrapper->GetDtm()),
            (std::vector<std::u16string>{u"Environment " + wrapper->GetSystemTag(), u"Load stored settings",
                                         u"Environment " + wrapper->GetSystemTag()}));
  // A second load of a DTM already past state 1 is refused at once.
  ClearLog(wrapper->GetDtm());
  // The state is checked before the DTM is called, which is why the cleared log stays empty and
  // the running instance keeps its settings.
  EXPECT_FALSE(wrapper->LoadInstance(StateStream(u"again")));
  EXPECT_EQ(Log(wrapper->GetDtm()), u"");

  // A stream the DTM cannot read stops in state 1.
  auto broken = frame.NewWrapper(CLSID_TestCommDtm);
  korvel::com::CComPtr<IStream> empty;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &empty), S_OK);
  // The new stream holds no bytes, so the load fails after the first environment, and that step
  // leaves the state at 1.
  EXPECT_FALSE(broken->LoadInstance(empty));
  EXPECT_EQ(broken->GetState(), kDtmCreated);
  EXPECT_FALSE(frame.NewWrapper(GUID_NULL)->LoadInstance(StateStream(u"x")));
}

// The reading needs only a new, uninitialised instance: it goes up to state 4, reads the
// information and releases the DTM from there, without InitNew or Start.
TEST(DtmWrapperSequences, TheCatalogReadsTheInformationOnceAndReleasesTheDtm) {
  Frame frame;
  korvel::com::CComPtr<IUnknown> defaults;
  ASSERT_EQ(CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&defaults)),
            S_OK);
  SetText(defaults, u"DeviceDtm.Information", kInformation);
  {
    auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
    CDtmInformation information;
    // Refused before the wrapper is used up: the same wrapper does the full reading in the next
    // step.
    EXPECT_FALSE(wrapper->ReadInformationOnce(nullptr));
    ASSERT_TRUE(wrapper->ReadInformationOnce(&information));
    // The wrapper ends without a DTM and unregistered, though it still exists itself.
    EXPECT_EQ(wrapper->GetState(), kDtmNone);
    EXPECT_EQ(wrapper->GetDtm(), nullptr);
    ASSERT_EQ(information.GetDeviceTypes().size(), 1u);
    EXPECT_EQ(information.GetVersionInformation().GetName(), u"Test DTM");
    EXPECT_FALSE(frame.events.IsDtmWrapperRegistered(wrapper.get()));
    EXPECT_FALSE(frame.instances.Contains(wrapper.get()));
  }
  // A DTM that never reports its release still gives its information; the wrapper stays in state 4.
  SetAnswer(defaults, u"DeviceDtm.Events", 0);
  {
    auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
    CDtmInformation information;
    ASSERT_TRUE(wrapper->ReadInformationOnce(&information));
    // PrepareToRelease was called, but state 12 is reached only when the DTM reports back. The
    // information was read before that, so the answer is still true.
    EXPECT_EQ(wrapper->GetState(), kDtmNewInstance);
    EXPECT_EQ(Calls(wrapper->GetDtm()), u"PersistInitNew Environment GetInformation PrepareToRelease");
    EXPECT_EQ(information.GetDeviceTypes().size(), 1u);
  }
  // A DTM that refuses its environment gives nothing.
  SetAnswer(defaults, u"DeviceDtm.Environment", 0);
  {
    auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
    CDtmInformation information;
    EXPECT_FALSE(wrapper->ReadInformationOnce(&information));
    // Stopped at the step before GetInformation, so the caller's object is left without device
    // types.
    EXPECT_EQ(wrapper->GetState(), kDtmPersistenceNew);
    EXPECT_TRUE(information.GetDeviceTypes().empty());
  }
  RaiseEvent(defaults, u"Reset", u"");
}

// The wrapper must clean up by itself from wherever it stands, here without any of the release
// operations being called first.
TEST(DtmWrapperRelease, DestructionInEveryStateLeavesNoRegistrationAndNoReference) {
  const LONG states[] = {kDtmCreated,          kDtmPersistenceNew,   kDtmLoaded, kDtmNewInstance,
                         kDtmInitialised,      kDtmRunning,          kDtmOnline, kDtmOnlineReported,
                         kDtmPreparedToDelete, kDtmPreparedToRelease};
  // The second pass uses a DTM that reports nothing back, so a wait for its answer can only end by
  // time-out and the cleanup must be completed regardless.
  for (const bool eventsCome : {true, false}) {
    for (const LONG state : states) {
      SCOPED_TRACE(std::to_string(state) + (eventsCome ? "" : ", no events"));
      Frame frame;
      auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
      ASSERT_TRUE(wrapper->Create());
      ASSERT_TRUE(wrapper->SetEnvironment());
      // The one reference that may remain, so a count above 1 at the end means that the wrapper or
      // a manager kept one.
      korvel::com::CComPtr<IUnknown> dtm(wrapper->GetDtm());
      if (!eventsCome) SetAnswer(dtm, u"Events", 0);
      wrapper->SetState(state);
      // A DTM handed out to another DTM and given back.
      IDtm* handedOut = nullptr;
      ASSERT_TRUE(frame.instances.GetDtm(wrapper->GetSystemTag(), &handedOut));
      // Given back by system tag, not by calling Release on the pointer: the wrapper counts what
      // is out and drops the reference itself.
      EXPECT_TRUE(frame.instances.ReleaseDtm(wrapper->GetSystemTag()));
      // Kept only as a key for the two lookups. After reset() it must not be dereferenced.
      CDtmWrapper* address = wrapper.get();
      wrapper.reset();
      EXPECT_EQ(ReferenceCount(dtm), 1) << "only the test's own reference is left";
      EXPECT_FALSE(frame.events.IsDtmWrapperRegistered(address));
      EXPECT_FALSE(frame.instances.Contains(address));
    }
  }
}

TEST(DtmWrapperHandOut, DtmsHandedOutAreCountedAndGivenBackOnce) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  IUnknown* dtm = wrapper->GetDtm();
  // Measured instead of assumed, since the wrapper and its managers hold references of their own.
  // Only the difference counts.
  const LONG before = ReferenceCount(dtm);
  IDtm* first = nullptr;
  IDtm* second = nullptr;
  EXPECT_FALSE(frame.instances.GetDtm(wrapper->GetSystemTag(), nullptr));
  EXPECT_FALSE(frame.instances.GetDtm(u"unknown", &first));
  ASSERT_TRUE(frame.instances.GetDtm(wrapper->GetSystemTag(), &first));
  // The system tag is compared without regard to case.
  CStdStr<WCHAR> upper = wrapper->GetSystemTag();
  for (auto& c : upper) c = static_cast<WCHAR>(std::toupper(c));
  ASSERT_TRUE(frame.instances.GetDtm(upper, &second));
  EXPECT_EQ(first, wrapper->GetDtm());
  EXPECT_EQ(wrapper->GetHandedOutCount(), 2);
  // Each hand-out adds one reference to the same object: two are out, so the count is two higher.
  EXPECT_EQ(ReferenceCount(dtm), before + 2);
  EXPECT_TRUE(frame.instances.ReleaseDtm(wrapper->GetSystemTag()));
  EXPECT_TRUE(frame.instances.ReleaseDtm(wrapper->GetSystemTag()));
  // The count of DTMs handed out guards the reference: a third return is refused and releases
  // nothing, so the reference count below is back at its first value and not under it.
  EXPECT_FALSE(frame.instances.ReleaseDtm(wrapper->GetSystemTag()));  // none is out any more
  EXPECT_FALSE(frame.instances.ReleaseDtm(u"unknown"));
  EXPECT_EQ(wrapper->GetHandedOutCount(), 0);
  EXPECT_EQ(ReferenceCount(dtm), before);
  EXPECT_FALSE(wrapper->GetDtm(nullptr));
  // Never created, so there is no DTM to hand out or take back.
  auto empty = frame.NewWrapper(CLSID_TestDeviceDtm);
  EXPECT_FALSE(empty->GetDtm(&first));
  EXPECT_FALSE(empty->PutDtm());
}

TEST(InstanceList, TheRunningDtmsInOrderAndAnEmptyList) {
  Frame frame;
  BSTR text = nullptr;
  EXPECT_FALSE(frame.instances.WriteDtmInfoList(nullptr));
  ASSERT_TRUE(frame.instances.WriteDtmInfoList(&text));
  // The text belongs to the caller. It is copied first, because the BSTR is freed on the next
  // line.
  const std::u16string empty(text);
  SysFreeString(text);
  EXPECT_NE(empty.find(u"xmlns=\"x-schema:DTMInfoListSchema.xml\""), std::u16string::npos);
  EXPECT_NE(empty.find(u"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\""), std::u16string::npos);
  EXPECT_NE(empty.find(u"xmlns:dtmInfo=\"x-schema:DTMInformationSchema.xml\""), std::u16string::npos);
  // With no DTM running the result is still a complete document with its namespaces, not a
  // failure.
  EXPECT_NE(empty.find(u"<DtmInfoList/>"), std::u16string::npos);

  auto first =
      frame.StartedWrapper(CLSID_TestDeviceDtm, [](IUnknown* dtm) { SetText(dtm, u"Information", kInformation); });
  auto second = frame.StartedWrapper(CLSID_TestCommDtm, [](IUnknown* dtm) {
    std::u16string other = kInformation;
    // Both names have eight characters. Only the name differs, which lets the test tell the two
    // entries apart.
    other.replace(other.find(u"Test DTM"), 8, u"Comm DTM");
    SetText(dtm, u"Information", other);
  });
  ASSERT_TRUE(frame.instances.WriteDtmInfoList(&text));
  const std::u16string list(text);
  SysFreeString(text);
  const auto test = list.find(u"name=\"Test DTM\"");
  const auto comm = list.find(u"name=\"Comm DTM\"");
  ASSERT_NE(test, std::u16string::npos);
  ASSERT_NE(comm, std::u16string::npos);
  // The order is that of starting, not of the alphabet, which would put "Comm DTM" first.
  EXPECT_LT(test, comm);
  XML_PARSER parsed;
  ASSERT_TRUE(ParseXmlFromText(list.c_str(), &parsed));

  // The stale entry shows that the tags replace the vector's content and are not appended to it.
  std::vector<CStdStr<WCHAR>> tags{u"old"};
  frame.instances.CollectSystemTags(tags);
  EXPECT_EQ(tags, (std::vector<CStdStr<WCHAR>>{first->GetSystemTag(), second->GetSystemTag()}));
  CInstanceManager copy;
  copy.AddInstance(second.get());
  // Assign adds what the target lacks and keeps what it has: from {second} and {first, second}
  // comes {second, first}, with second neither moved nor doubled.
  copy.Assign(frame.instances);
  EXPECT_EQ(copy.GetInstances(), (std::vector<CDtmWrapper*>{second.get(), first.get()}));
}

TEST(EventManagerFrame, OnlineStatesParameterChangesAndClosingControls) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  // Online states reach the registered wrapper of the tag, only while it communicates.
  EXPECT_FALSE(frame.events.SetOnlineState(wrapper->GetSystemTag(), true));
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  ASSERT_TRUE(wrapper->Connect(nullptr));
  EXPECT_TRUE(frame.events.SetOnlineState(wrapper->GetSystemTag(), true));
  EXPECT_EQ(wrapper->GetState(), kDtmOnlineReported);
  EXPECT_TRUE(frame.events.SetOnlineState(wrapper->GetSystemTag(), false));
  EXPECT_EQ(wrapper->GetState(), kDtmOnline);
  EXPECT_FALSE(frame.events.SetOnlineState(u"unknown", true));

  // One record per system tag.
  frame.events.RaisePrivateParameterChanged(u"Tag");
  // The same key in other letters, so it falls on the existing record. That is why a single
  // removal below leaves none.
  frame.events.RaisePrivateParameterChanged(u"tag");
  EXPECT_TRUE(frame.events.HasEvent(CEventManager::kPrivateParameterChanged, u"TAG"));
  EXPECT_TRUE(frame.events.RemoveEvent(CEventManager::kPrivateParameterChanged, u"tag"));
  EXPECT_FALSE(frame.events.HasEvent(CEventManager::kPrivateParameterChanged, u"tag"));

  // A control that refuses to close stays in the list.
  struct Control : CDtmGuiWrapper {
    bool answer = false;
    int asked = 0;
    // Stands in for a real control: it counts how often it is asked and gives the answer the test
    // chose.
    bool Close() override {
      ++asked;
      return answer;
    }
  } control;
  control.SetInvokeId(u"Invoke-1");
  frame.events.RegisterActiveXControl(&control);
  EXPECT_FALSE(frame.events.CloseActiveXControl(u"other"));
  // An unknown invoke id reaches no control, so nothing was asked to close.
  EXPECT_EQ(control.asked, 0);
  EXPECT_FALSE(frame.events.CloseActiveXControl(u"invoke-1"));
  EXPECT_TRUE(frame.events.IsActiveXControlRegistered(&control));
  control.answer = true;
  EXPECT_TRUE(frame.events.CloseActiveXControl(u"INVOKE-1"));
  EXPECT_FALSE(frame.events.IsActiveXControlRegistered(&control));
  // One refused and one accepted request. A successful close also takes the control off the list,
  // which matters here because the manager outlives this local object.
  EXPECT_EQ(control.asked, 2);

  CEventManager copy;
  frame.events.SetDefaultWaitTime(250);
  copy.Assign(frame.events);
  EXPECT_EQ(copy.GetDefaultWaitTime(), 250u);
}

// Measured on the frame's clock, which lets the length of a wait be compared exactly.
TEST(EventManagerFrame, RaisesAreConsumedOnceAndWaitsKeepTheirTimeOut) {
  Frame frame;
  CEventManager& events = frame.events;
  // Raised twice before anybody waits: one record, one wait takes it, the next one times out; keys are
  // compared without regard to case.
  events.RaisePreparedToRelease(true, u"Tag-A");
  events.RaisePreparedToRelease(true, u"tag-a");
  // The record is already there, so the wait succeeds at once and consumes it. The same wait
  // afterwards finds nothing.
  EXPECT_TRUE(events.WaitForPreparedToRelease(u"TAG-A", 0));
  std::uint64_t start = frame.clock.Current();
  EXPECT_FALSE(events.WaitForPreparedToRelease(u"tag-a", 0));
  // A time-out of 0 is the default 1000 ms.
  EXPECT_EQ(events.GetDefaultWaitTime(), 1000u);
  EXPECT_EQ(frame.clock.Current() - start, 1000u);
  // A hundred queued events run during the wait, which still ends at its time-out.
  int ran = 0;
  for (int i = 0; i < 100; ++i) {
    // Queued calls run only when events are processed, so none has run before the wait begins.
    // They write to ran by reference, and the wait handles them while it is still in scope.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
  }
  start = frame.clock.Current();
  EXPECT_FALSE(events.WaitForPreparedToReleaseCommunication(u"nobody", 0));
  EXPECT_EQ(ran, 100);
  EXPECT_GE(frame.clock.Current() - start, 1000u);
  // The events neither end the wait early nor start its time anew: a hundred of them may lengthen
  // it by 10 ms at most.
  EXPECT_LE(frame.clock.Current() - start, 1010u);
}

TEST(DtmWrapperPrivate, TheAdjustmentServerAndDeviceParameters) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm, [](IUnknown* dtm) {
    SetAnswer(dtm, u"SoftwareVersion", 0x0120);
    SetAnswer(dtm, u"HardwareVersion", 2);
    SetAnswer(dtm, u"ApplicationNumber", 3);
    SetAnswer(dtm, u"ApplicationVersion", 4);
    SetText(dtm, u"VersionFile", u"/pool/vantra.bin");
    SetText(dtm, u"FirmwareName", u"Vantra 1.20");
    SetText(dtm, u"DeviceParameter.SoftwareVersion", u"0x0120");
  });
  IUnknown* dtm = wrapper->GetDtm();
  ClearLog(dtm);
  WORD a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(wrapper->GetVersion(&a, &b, &c, &d));
  // The order is software, hardware, application number, application version. Four different
  // values would show any two swapped.
  EXPECT_EQ((std::vector<WORD>{a, b, c, d}), (std::vector<WORD>{0x0120, 2, 3, 4}));
  // Refused before the DTM is asked, as is the empty path further down: the log below holds one
  // GetVersion and one AddVersionFile only.
  EXPECT_FALSE(wrapper->GetVersion(nullptr, &b, &c, &d));
  CStdStr<WCHAR> path, name;
  ASSERT_TRUE(wrapper->GetVersionFile(1, 2, 3, 4, path, name));
  EXPECT_EQ(path, u"/pool/vantra.bin");
  EXPECT_EQ(name, u"Vantra 1.20");
  EXPECT_TRUE(wrapper->AddVersionFile(1, 2, 3, 4, u"/pool/new.bin"));
  EXPECT_FALSE(wrapper->AddVersionFile(1, 2, 3, 4, u""));
  EXPECT_TRUE(wrapper->DoAdjustment(VARIANT_TRUE));
  EXPECT_TRUE(wrapper->CloseAllNonValidControls());
  EXPECT_TRUE(wrapper->DeleteVersionFile(1, 2, 3, 4));
  EXPECT_TRUE(wrapper->DeleteAllVersionFiles());
  // VARIANT_TRUE is -1, hence "DoAdjustment -1". The four numbers of a version file are logged
  // joined by points, in the order they were passed.
  EXPECT_EQ(LogLines(dtm),
            (std::vector<std::u16string>{
                u"GetVersion", u"GetVersionFile 1.2.3.4", u"AddVersionFile 1.2.3.4 /pool/new.bin", u"DoAdjustment -1",
                u"CloseAllNonValidControls", u"DeleteVersionFile 1.2.3.4", u"DeleteAllVersionFiles"}));
  // Failures of the DTM are the wrapper's failures.
  for (const char16_t* call : {u"DoAdjustment", u"CloseAllNonValidControls", u"AddVersionFile", u"GetVersion"})
    SetAnswer(dtm, call, -1);
  EXPECT_FALSE(wrapper->DoAdjustment(VARIANT_FALSE));
  EXPECT_FALSE(wrapper->CloseAllNonValidControls());
  EXPECT_FALSE(wrapper->AddVersionFile(1, 2, 3, 4, u"/x"));
  EXPECT_FALSE(wrapper->GetVersion(&a, &b, &c, &d));

  VARIANT value;
  VariantInit(&value);
  ASSERT_TRUE(wrapper->GetDeviceParameter(u"SoftwareVersion", &value));
  EXPECT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(value.bstrVal), u"0x0120");
  // Frees the text and leaves the variant empty, so that it can be passed again.
  VariantClear(&value);
  // The HardwareVersion set above answers GetVersion. As a device parameter it was given no text,
  // so reading it fails.
  EXPECT_FALSE(wrapper->GetDeviceParameter(u"HardwareVersion", &value));
  EXPECT_FALSE(wrapper->GetDeviceParameter(u"SoftwareVersion", nullptr));
  EXPECT_TRUE(wrapper->SetActiveLanguage(u"fr"));
  EXPECT_EQ(LogLines(dtm).back(), u"SetPrivateParameter ActiveLanguage=fr");

  // A DTM without adjustment server needs no adjustment; what reads from it fails.
  auto none = frame.NewWrapper(CLSID_TestDeviceDtm);
  korvel::com::CComPtr<IUnknown> defaults;
  ASSERT_EQ(CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&defaults)),
            S_OK);
  // Must be set before Create, since a DTM takes over these answers when it is created. The reset
  // after it therefore no longer affects this one.
  SetAnswer(defaults, u"DeviceDtm.NoAdjustment", 1);
  ASSERT_TRUE(none->Create());
  RaiseEvent(defaults, u"Reset", u"");
  EXPECT_EQ(none->GetAdjustmentServer(), nullptr);
  // Requests that leave nothing to do succeed without the server, while those that must return or
  // store something fail.
  EXPECT_TRUE(none->DoAdjustment(VARIANT_TRUE));
  EXPECT_TRUE(none->CloseAllNonValidControls());
  EXPECT_TRUE(none->DeleteVersionFile(1, 2, 3, 4));
  EXPECT_TRUE(none->DeleteAllVersionFiles());
  EXPECT_FALSE(none->GetVersion(&a, &b, &c, &d));
  EXPECT_FALSE(none->GetVersionFile(1, 2, 3, 4, path, name));
  EXPECT_FALSE(none->AddVersionFile(1, 2, 3, 4, u"/x"));
  // It keeps no version files, so it cannot take a new path for one.
  EXPECT_FALSE(none->UpdateVersionFile(1, 2, 3, 4, u"/x"));
  EXPECT_FALSE(none->UpdateVersionFile(1, 2, 3, 4, u""));
  // None of the calls above reached the DTM, neither the accepted nor the refused ones.
  EXPECT_EQ(Log(none->GetDtm()), u"");
}

TEST(CallContext, PassesTheUserInformationAndWritesThePhase) {
  Frame frame;
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  ASSERT_TRUE(wrapper->Create());
  IDtm* dtm = wrapper->GetDtm();
  CContextManager context;
  EXPECT_FALSE(context.PassUserInformation(nullptr));
  ASSERT_TRUE(context.PassUserInformation(dtm));
  // One call, one line: the refused null DTM above left no trace.
  EXPECT_EQ(Log(dtm), u"Config\n");
  // An answer of 0 and a failing call are both reported to the caller as false.
  SetAnswer(dtm, u"Config", 0);
  EXPECT_FALSE(context.PassUserInformation(dtm));
  SetAnswer(dtm, u"Config", -1);
  EXPECT_FALSE(context.PassUserInformation(dtm));

  BSTR phase = nullptr;
  EXPECT_FALSE(context.WriteOperationPhase(nullptr));
  ASSERT_TRUE(context.WriteOperationPhase(&phase));
  // The phase a new context starts with, as nothing has set one here.
  EXPECT_NE(std::u16string(phase).find(u"operationPhase=\"engineering\""), std::u16string::npos);
  SysFreeString(phase);

  // Assignment copies every field; a part the source lacks is dropped.
  CContextManager other;
  other.GetUserInformation()->SetUserName(u"Ada");
  other.GetUserInformation()->SetUserLevel(CUserInformation::kOperator);
  other.GetOperationPhase()->SetPhase(COperationPhase::kRuntime);
  context = other;
  EXPECT_EQ(context.GetUserInformation()->GetUserName(), u"Ada");
  EXPECT_EQ(context.GetUserInformation()->GetUserLevelText(), u"operator");
  // Never set on the source: it is the value a new user information starts with, and it is copied
  // along with the fields that were set.
  EXPECT_EQ(context.GetUserInformation()->GetProjectName(), u"Project1");
  EXPECT_EQ(context.GetOperationPhase()->GetPhaseText(), u"runtime");
  // The parts are copied into objects of the target's own, so later changes to the source do not
  // show through.
  EXPECT_NE(context.GetUserInformation(), other.GetUserInformation());
  other.SetUserInformation(nullptr);
  other.SetOperationPhase(nullptr);
  context = other;
  // The target had a user information of its own before. Taking over a source without one removes
  // it, and without a phase there is likewise nothing to write.
  EXPECT_EQ(context.GetUserInformation(), nullptr);
  EXPECT_FALSE(context.PassUserInformation(dtm));
  EXPECT_FALSE(context.WriteOperationPhase(&phase));
}

}  // namespace
