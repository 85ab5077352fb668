// The DTM wrapper drives the test DTM, created by CLSID from the test's registry, through the FDT states;
// its release steps wait for the DTM's events as the container records them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "WrappersTestSupport.h"
#include "common/XmlReader.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "platform/text/codec.h"

using namespace fdt_test;
using Delivery = CFakeContainer::Delivery;

namespace {

const CStdStr<WCHAR> kOtherClass = u"{3C7A9E77-2B41-4D8E-915F-602A7C13E458}";

std::vector<std::u16string> Lines(IUnknown* dtm) { return LogLines(dtm); }

TEST(DtmWrapperLife, StoredStateRunsEnvironmentTwiceThenStartsAndReleases) {
  Frame frame;
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  const CStdStr<WCHAR> tag = wrapper->GetSystemTag();
  // A GUID in text form without braces: 32 hexadecimal digits and 4 hyphens.
  ASSERT_EQ(tag.size(), 36u);
  // Parsing the tag and writing it again must give the same text, so the tag has exactly the
  // spelling of GuidToRpcString, letter case included.
  EXPECT_EQ(tag, korvel::com::GuidToRpcString([&] {
              GUID g{};
              korvel::com::ParseGuid(tag, g, true);
              return g;
            }()));

  ASSERT_TRUE(wrapper->Create());
  EXPECT_EQ(wrapper->GetState(), kDtmCreated);
  // Create enters the wrapper in both places: the event manager, through which the release steps
  // wait, and the list of instances.
  EXPECT_TRUE(frame.events.IsDtmWrapperRegistered(wrapper.get()));
  EXPECT_TRUE(frame.instances.Contains(wrapper.get()));
  IUnknown* dtm = wrapper->GetDtm();
  // Both texts are in place before the steps that read them: the functions for ReadFunctions, the
  // information for Start.
  SetText(dtm, u"Information", ReadData("../../../documents/tests/data/dtm_information_foreign.xml"));
  SetText(dtm, u"Functions", ReadData("functions_korvel.xml"));
  ASSERT_TRUE(wrapper->SetEnvironment());
  ASSERT_TRUE(wrapper->LoadDtmState(wrapper->GetDtm(), StateStream(u"stored")));
  // Loading the stored state does not count as the transition here; the test sets it by hand.
  // Initialize works from kDtmLoaded or kDtmNewInstance and refuses kDtmCreated.
  wrapper->SetState(kDtmLoaded);
  ASSERT_TRUE(wrapper->Initialize());
  EXPECT_EQ(wrapper->GetState(), kDtmInitialised);
  auto functions = std::make_unique<CDtmFunctions>();
  ASSERT_TRUE(wrapper->ReadFunctions(functions.get()));
  ASSERT_TRUE(wrapper->Start());
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  // Start has read the DTM's information on its way, which shows as GetInformation in the log
  // below.
  EXPECT_FALSE(wrapper->GetDtmInformation()->GetDeviceTypes().empty());

  ASSERT_TRUE(wrapper->Connect(nullptr));
  EXPECT_EQ(wrapper->GetState(), kDtmOnline);
  ASSERT_TRUE(wrapper->Disconnect());
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  // The log fixes the order of all calls so far. The environment goes out a second time after the
  // load, Start accounts for the lines from Config to PrivateDialogEnabled, and Disconnect makes
  // two calls: it asks for the release of the communication first and then carries it out.
  EXPECT_EQ(Lines(dtm), (std::vector<std::u16string>{
                            u"Environment " + tag, u"Load stored", u"Environment " + tag, u"GetFunctions",
                            u"GetActiveXGuid 33554432", u"GetActiveXGuid 102", u"Config",
                            u"SetPrivateParameter ActiveLanguage=English", u"GetInformation", u"PrivateDialogEnabled",
                            u"SetCommunication none", u"PrepareToReleaseCommunication", u"ReleaseCommunication"}));

  // The test's own reference keeps the DTM alive beyond the wrapper, so that its log can still be
  // read and its last count checked.
  dtm->AddRef();
  ClearLog(dtm);
  functions.reset();  // its functions hold the DTM as well
  wrapper.reset();
  // Destroying a running wrapper takes it through both release steps, deletion before release.
  EXPECT_EQ(Lines(dtm), (std::vector<std::u16string>{u"PrepareToDelete", u"PrepareToRelease"}));
  // Release returns the count that is left. Zero means that the test held the last reference.
  EXPECT_EQ(dtm->Release(), 0u);  // the wrapper gave back its reference
  EXPECT_TRUE(frame.instances.GetInstances().empty());
}

TEST(DtmWrapperLife, NewInstanceTakesTheDeviceTypeAndReleasesFromStateFour) {
  Frame frame;
  auto wrapper = frame.NewWrapper(CLSID_TestCommDtm);
  ASSERT_TRUE(wrapper->Create());
  ASSERT_TRUE(wrapper->SetEnvironment());
  auto deviceType = std::make_unique<CDtmDeviceType>();
  deviceType->SetManufacturerId(u"0x00000123");
  // The wrapper takes over the device type, which is why release() and not get() is used.
  wrapper->SetDeviceType(deviceType.release());
  wrapper->SetState(kDtmNewInstance);
  IUnknown* dtm = wrapper->GetDtm();
  ASSERT_TRUE(wrapper->Initialize());
  EXPECT_EQ(wrapper->GetState(), kDtmInitialised);
  // For a new instance InitNew is the last call that Initialize makes.
  EXPECT_EQ(LogLines(dtm).back(), u"InitNew");

  // A second wrapper left in state 4 is released from there: PrepareToRelease without PrepareToDelete.
  auto fresh = frame.NewWrapper(CLSID_TestCommDtm);
  ASSERT_TRUE(fresh->Create());
  // The state is set by hand, with no environment and no device type: the destructor goes by the
  // state alone. The log is not cleared here, so the comparison below also shows that Create
  // leaves no line in it.
  fresh->SetState(kDtmNewInstance);
  IUnknown* freshDtm = fresh->GetDtm();
  freshDtm->AddRef();
  fresh.reset();
  EXPECT_EQ(Lines(freshDtm), (std::vector<std::u16string>{u"PrepareToRelease"}));
  EXPECT_EQ(freshDtm->Release(), 0u);

  ASSERT_TRUE(wrapper->Start());
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  // A successful start keeps the device type, whereas a refused one drops it, as the next test
  // shows.
  EXPECT_EQ(wrapper->GetDeviceType() != nullptr, true);
}

TEST(DtmWrapperLife, RefusalsKeepTheStateAndFailedStartsDropTheDeviceType) {
  Frame frame;
  // Nothing is created for a class the registry does not know, nor for a class without IDtm.
  for (const CLSID& clsid : {CLSID_NULL, CLSID_TestNoDtm}) {
    auto wrapper = frame.NewWrapper(clsid);
    EXPECT_FALSE(wrapper->Create());
    // A refused Create leaves nothing behind: no state, no DTM and no entry in the list of
    // instances.
    EXPECT_EQ(wrapper->GetState(), kDtmNone);
    EXPECT_EQ(wrapper->GetDtm(), nullptr);
    EXPECT_FALSE(frame.instances.Contains(wrapper.get()));
  }

  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  ASSERT_TRUE(wrapper->Create());
  IDtm* first = wrapper->GetDtm();
  EXPECT_TRUE(wrapper->Create());  // a held DTM stays
  EXPECT_EQ(wrapper->GetDtm(), first);
  EXPECT_FALSE(wrapper->Initialize());  // state 1
  ASSERT_TRUE(wrapper->SetEnvironment());
  // From here on the missing device type is what stands in the way, since the environment and the
  // state are right.
  wrapper->SetState(kDtmNewInstance);
  EXPECT_FALSE(wrapper->Initialize());  // no device type
  wrapper->SetDeviceType(new CDtmDeviceType);
  // SetAnswer scripts the test DTM's reply to the named call: 0 refuses, 1 accepts, and the -1
  // used further down makes the call itself fail.
  SetAnswer(first, u"InitNew", 0);
  EXPECT_FALSE(wrapper->Initialize());
  EXPECT_EQ(wrapper->GetState(), kDtmNewInstance);
  SetAnswer(first, u"InitNew", 1);
  // No new device type was set after the refusal, so a refused InitNew must have left the first
  // one in place: without it Initialize would fail again.
  ASSERT_TRUE(wrapper->Initialize());

  EXPECT_FALSE(wrapper->Connect(nullptr));  // state 5
  ClearLog(first);
  EXPECT_TRUE(wrapper->Disconnect());  // nothing to release in state 5
  SetAnswer(first, u"Config", 0);
  // A refused Config keeps the state but costs the wrapper its device type. Start can still be
  // repeated, because unlike Initialize for a new instance it does not need one.
  EXPECT_FALSE(wrapper->Start());
  EXPECT_EQ(wrapper->GetState(), kDtmInitialised);
  EXPECT_EQ(wrapper->GetDeviceType(), nullptr);
  SetAnswer(first, u"Config", 1);
  ASSERT_TRUE(wrapper->Start());
  SetAnswer(first, u"SetCommunication", 0);
  // A refused SetCommunication leaves the DTM running, so the same Connect can simply be tried
  // again.
  EXPECT_FALSE(wrapper->Connect(nullptr));
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  SetAnswer(first, u"SetCommunication", 1);
  ASSERT_TRUE(wrapper->Connect(nullptr));
  ClearLog(first);
  EXPECT_TRUE(wrapper->Connect(nullptr));  // online already: no call
  EXPECT_EQ(Log(first), u"");
  // A refused release of the communication keeps the DTM online.
  SetAnswer(first, u"ReleaseCommunication", 0);
  EXPECT_FALSE(wrapper->Disconnect());
  EXPECT_EQ(wrapper->GetState(), kDtmOnline);
  SetAnswer(first, u"ReleaseCommunication", 1);
  // Since the state stayed online, the second Disconnect goes through the whole release again and
  // now succeeds.
  EXPECT_TRUE(wrapper->Disconnect());
}

// --- waiting for the DTM's events ---------------------------------------------------------------------

struct WaitCase {
  const char* what;
  Delivery delivery;
  // In milliseconds of the frame's clock; it matters for Delivery::kDelayed.
  DWORD delay;
  // What the event itself reports. A true result with released false therefore marks a time-out,
  // and a false result a refusal by the DTM.
  bool result;
  // What PrepareRelease has to return. It also decides which state is expected afterwards.
  bool released;
};

TEST(DtmWrapperEvents, TheReleaseWaitsForTheEventBeforeDuringOrNotAtAll) {
  const WaitCase cases[] = {
      {"recorded before the wait", Delivery::kNow, 0, true, true},
      {"posted during the wait", Delivery::kPosted, 0, true, true},
      {"half a second into the wait", Delivery::kDelayed, 500, true, true},
      {"just before the time-out", Delivery::kDelayed, 990, true, true},
      {"after the time-out", Delivery::kDelayed, 1500, true, false},
      {"never", Delivery::kNever, 0, true, false},
      {"reported failed", Delivery::kNow, 0, false, false},
      {"reported failed during the wait", Delivery::kPosted, 0, false, false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.what);
    Frame frame;
    auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
    // PrepareRelease starts from kDtmPreparedToDelete, and this is also the state it falls back on
    // when it fails.
    ASSERT_TRUE(wrapper->PrepareToDelete());
    frame.container.SetRules(CEventManager::kPreparedToRelease, {{c.delivery, c.delay, c.result}});
    const std::uint64_t start = frame.clock.Current();
    EXPECT_EQ(wrapper->PrepareRelease(), c.released);
    const std::uint64_t waited = frame.clock.Current() - start;
    EXPECT_EQ(wrapper->GetState(), c.released ? kDtmPreparedToRelease : kDtmPreparedToDelete);
    // An event that is already recorded ends the wait without any time passing, whether it reports
    // success or failure.
    if (c.delivery == Delivery::kNow) {
      EXPECT_EQ(waited, 0u);
    }
    if (c.delivery == Delivery::kDelayed && c.released) {
      // Seen at the first look after the pass over the events that recorded it.
      EXPECT_GE(waited, c.delay);
      // The slack is for the step between two looks: with a delay of 500 the wait has to end
      // between 500 and 520 ms.
      EXPECT_LE(waited, c.delay + 20);
    }
    // A wait that finds nothing ends at its time-out, not later.
    if (!c.released && c.result) {
      // This covers the event due at 1500 ms and the one that never comes: both waits end between
      // 1000 and 1010 ms. The reported failures are left out by c.result, because they do not run
      // into the time-out.
      EXPECT_GE(waited, 1000u);
      EXPECT_LE(waited, 1010u);
    }
    // Every event is taken by one wait at most: nothing is left behind for the system tag.
    if (c.delivery != Delivery::kDelayed || c.released) {
      // The one case left out is the event due at 1500 ms: no wait is there to take it when it
      // comes.
      EXPECT_FALSE(frame.events.HasEvent(CEventManager::kPreparedToRelease, wrapper->GetSystemTag()));
    }
  }
}

TEST(DtmWrapperEvents, AFailedReleaseRequestDoesNotBlockTheNextOne) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  ASSERT_TRUE(wrapper->PrepareToDelete());
  // The rules are used up in order, one for each request: the first request is answered at once
  // with a failure, the second by a posted success.
  frame.container.SetRules(CEventManager::kPreparedToRelease,
                           {{Delivery::kNow, 0, false}, {Delivery::kPosted, 0, true}});
  EXPECT_FALSE(wrapper->PrepareRelease());
  EXPECT_EQ(wrapper->GetState(), kDtmPreparedToDelete);
  const std::uint64_t start = frame.clock.Current();
  // The second request must get its own event. If the first failure were still stored under the
  // system tag, this wait would take it and return false.
  EXPECT_TRUE(wrapper->PrepareRelease());
  EXPECT_LT(frame.clock.Current() - start, 100u);  // no time-out on the way
  // Only after a successful PrepareRelease is the DTM let go. This also takes the wrapper out of
  // the event manager, without waiting for its destructor.
  EXPECT_TRUE(wrapper->ReleaseDtm());
  EXPECT_EQ(wrapper->GetState(), kDtmNone);
  EXPECT_EQ(wrapper->GetDtm(), nullptr);
  EXPECT_FALSE(frame.events.IsDtmWrapperRegistered(wrapper.get()));
}

TEST(DtmWrapperEvents, AnEventThatCameLateIsTakenByTheNextWaitForItsKey) {
  Frame frame;
  const CStdStr<WCHAR> key = u"3c7a9e01-0000-4000-8000-000000000001";
  // Nobody is waiting yet, so the event is stored under its kind and key until a wait asks for it.
  frame.events.RaisePreparedToRelease(true, key);
  frame.events.RaisePreparedToRelease(false, key);  // a later report of the same key replaces its result
  // The key was raised in lower case and is asked for in upper case. False is the stored result
  // here, not a time-out: the next check shows that the event was found and taken.
  EXPECT_FALSE(frame.events.WaitForPreparedToRelease(u"3C7A9E01-0000-4000-8000-000000000001", 0));
  EXPECT_FALSE(frame.events.HasEvent(CEventManager::kPreparedToRelease, key));
  // Kinds are apart.
  frame.events.RaiseApplicationClosed(true, key);
  // The stored event is of another kind, so this wait runs out after its 20 ms and leaves the
  // event for the next line to take.
  EXPECT_FALSE(frame.events.WaitForInvokeFunctionFinished(key, 20));
  EXPECT_TRUE(frame.events.WaitForApplicationClosed(key, 20));
  // The default wait time is what a time-out of 0 means.
  frame.events.SetDefaultWaitTime(300);
  const std::uint64_t start = frame.clock.Current();
  EXPECT_FALSE(frame.events.WaitForPreparedToReleaseCommunication(key, 0));
  // With nothing to run and nothing recorded, the wait lasts exactly the 300 ms set above.
  EXPECT_EQ(frame.clock.Current() - start, 300u);
}

TEST(DtmWrapperEvents, QueuedEventsRunWithoutPausesAndTheWaitKeepsItsTimeOut) {
  Frame frame;
  int ran = 0;
  for (int i = 0; i < 50; ++i) {
    // A queued call runs only when the thread processes its events. Nothing else in this test does
    // so, which makes the wait itself responsible for all 50 calls.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
  }
  const std::uint64_t start = frame.clock.Current();
  EXPECT_FALSE(frame.events.WaitForPreparedToRelease(u"nobody", 200));
  EXPECT_EQ(ran, 50);
  EXPECT_GE(frame.clock.Current() - start, 200u);
  // The 50 calls may not lengthen the wait: a pause of only 10 ms after each of them would already
  // make 500 ms.
  EXPECT_LE(frame.clock.Current() - start, 210u);
}

TEST(DtmWrapperEvents, AWaitReenteredFromAPumpedEventFinishesBothWaits) {
  Frame frame;
  auto outer = frame.StartedWrapper(CLSID_TestDeviceDtm);
  auto inner = frame.StartedWrapper(CLSID_TestCommDtm);
  ASSERT_TRUE(outer->Connect(nullptr));
  ASSERT_TRUE(inner->Connect(nullptr));
  // The outer release's event comes late; meanwhile a posted event releases the other DTM, whose own wait
  // runs inside the outer one.
  frame.container.SetRules(CEventManager::kPreparedToReleaseCommunication,
                           {{Delivery::kDelayed, 300, true}, {Delivery::kPosted, 0, true}});
  // The outer Disconnect makes its request first and so gets the delayed rule; the inner one,
  // started from within the outer wait, gets the posted rule.
  bool innerDone = false, innerResult = false;
  // The call is queued before the outer Disconnect begins but cannot run until that one waits and
  // processes events. The captured locals are still alive then, because the wait is over before
  // the test returns.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        innerResult = inner->Disconnect();
        innerDone = true;
      },
      Qt::QueuedConnection);
  // Both waits are for the same kind of event and differ only in their system tag, so neither may
  // take the other's event or lose its own.
  EXPECT_TRUE(outer->Disconnect());
  EXPECT_TRUE(innerDone);
  EXPECT_TRUE(innerResult);
  EXPECT_EQ(outer->GetState(), kDtmRunning);
  EXPECT_EQ(inner->GetState(), kDtmRunning);
}

TEST(DtmWrapperEvents, EveryReferenceIsGivenBackWhateverTheDtmAnswers) {
  struct Case {
    const char* what;
    // The call that the DTM is scripted to refuse, or null when nothing is refused. "Events" keeps
    // the DTM from sending its events.
    const char16_t* refusal;
    // The state in which the wrapper is destroyed; it decides which release steps are tried.
    LONG state;
  } cases[] = {
      {"release refused", u"PrepareToRelease", kDtmRunning},
      {"deletion refused", u"PrepareToDelete", kDtmRunning},
      {"release event never comes", u"Events", kDtmRunning},
      {"initialised, never started", nullptr, kDtmInitialised},
      {"online, communication kept", u"PrepareToReleaseCommunication", kDtmOnline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame frame;
    auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
    if (c.state == kDtmOnline) {
      ASSERT_TRUE(wrapper->Connect(nullptr));
    }
    // The wrapper has in fact been started, and only its state is set back. The destructor goes by
    // the state, so this stands for a DTM that was never started.
    if (c.state == kDtmInitialised) wrapper->SetState(kDtmInitialised);
    IUnknown* dtm = wrapper->GetDtm();
    if (c.refusal) SetAnswer(dtm, c.refusal, 0);
    ClearLog(dtm);
    // Without this reference the DTM could be gone once the wrapper is, and neither its log nor
    // its count could be read.
    dtm->AddRef();
    // The address outlives the wrapper only as a key for the two lookups at the end and must not
    // be dereferenced.
    CDtmWrapper* address = wrapper.get();
    wrapper.reset();
    if (c.state == kDtmInitialised) {
      EXPECT_EQ(Log(dtm), u"");  // no FDT release from state 5
    }
    // Even when the DTM refuses a step or keeps silent, the wrapper must give up its reference,
    // its registration and its place in the list of instances.
    EXPECT_EQ(dtm->Release(), 0u);
    EXPECT_FALSE(frame.events.IsDtmWrapperRegistered(address));
    EXPECT_FALSE(frame.instances.Contains(address));
  }
}

// --- identity, persistence and the private interfaces ----------------------------------------------------

TEST(DtmWrapperIdentity, ClsidTextsWithAnyBracesGiveOneClass) {
  CDtmWrapper wrapper;
  const CStdStr<WCHAR> bare = u"3c7a9e02-2b41-4d8e-915f-602a7c13e458";
  for (const CStdStr<WCHAR>& text : {bare, u"{" + bare + u"}", u"{{" + bare + u"}}", bare + u"}", u"{" + bare}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(text));
    // Clearing the class first makes sure that each spelling is judged by itself and not by what
    // the round before left behind.
    wrapper.SetClsid(CLSID_NULL);
    ASSERT_TRUE(wrapper.SetClsidText(text));
    EXPECT_TRUE(IsEqualCLSID(wrapper.GetClsid(), CLSID_TestDeviceDtm));
  }
  // The class is given back in one fixed form, in upper case with one pair of braces, although the
  // last text set was lower case with only an opening brace.
  EXPECT_EQ(wrapper.GetClsidText(), u"{3C7A9E02-2B41-4D8E-915F-602A7C13E458}");
  for (const CStdStr<WCHAR>& text : {CStdStr<WCHAR>(), CStdStr<WCHAR>(u"{}"), CStdStr<WCHAR>(u"{{}"),
                                     CStdStr<WCHAR>(u"korvel.TestAlpha"), CStdStr<WCHAR>(u"{" + bare + u"x}")}) {
    // Refused are an empty text, braces alone, a name that is not a GUID, and a GUID with a
    // character too many.
    EXPECT_FALSE(wrapper.SetClsidText(text)) << korvel::text::Utf16ToUtf8(text);
  }
  // A refused text does not touch the class set before.
  EXPECT_TRUE(IsEqualCLSID(wrapper.GetClsid(), CLSID_TestDeviceDtm));
}

TEST(DtmWrapperIdentity, SystemTagsAndTheProjectElement) {
  Frame frame;
  CDtmWrapper alone;
  EXPECT_FALSE(alone.SetSystemTag(u"tag"));  // no instance list to join
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  // Setting a tag is enough to join the list of instances: this wrapper has not been created yet.
  ASSERT_TRUE(wrapper->SetSystemTag(u"AbC-1"));
  EXPECT_TRUE(frame.instances.Contains(wrapper.get()));
  // Tags are compared without regard to case, both in the list and by the wrapper itself.
  EXPECT_EQ(frame.instances.FindInstance(u"abc-1"), wrapper.get());
  EXPECT_TRUE(wrapper->HasSystemTag(u"ABC-1"));
  EXPECT_FALSE(wrapper->HasSystemTag(u""));
  wrapper->SetSystemTag(u"");
  EXPECT_FALSE(wrapper->HasSystemTag(u""));  // not even an empty tag matches an empty tag

  auto started = frame.StartedWrapper(CLSID_TestDeviceDtm);
  started->SetDtmName(u"Axis 1");
  CXmlReader reader;
  // SaveToXml adds its "Dtm" element below the reader's current element, so there has to be one
  // first.
  reader.AddElement(u"Item");
  ASSERT_TRUE(started->SaveToXml(&reader));
  CStdStr<WCHAR> text;
  ASSERT_TRUE(reader.GetDocument()->GetXmlText(text));
  EXPECT_NE(text.find(u"<Dtm>"), CStdStr<WCHAR>::npos);
  EXPECT_NE(text.find(u"<Name>Axis 1</Name>"), CStdStr<WCHAR>::npos);
  EXPECT_NE(text.find(u"<SystemTag>" + started->GetSystemTag() + u"</SystemTag>"), CStdStr<WCHAR>::npos);
  // That "Dtm" can be reached as a child shows that SaveToXml left the reader on "Item", where it
  // found it.
  ASSERT_TRUE(reader.GotoChild(u"Dtm"));
  EXPECT_TRUE(started->CheckXml(&reader));
  ASSERT_TRUE(reader.GotoChild(u"Name"));
  // CheckXml looks at the element the reader stands on: it accepts "Dtm" and refuses its child
  // "Name".
  EXPECT_FALSE(started->CheckXml(&reader));
  EXPECT_FALSE(started->SaveToXml(nullptr));
}

TEST(DtmWrapperPrivate, ParametersRefreshAndVersionFilesReachTheDtm) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  IUnknown* dtm = wrapper->GetDtm();
  // The calls made while starting are dropped, so the list at the end holds only what this test
  // causes.
  ClearLog(dtm);

  // Texts: empty until the DTM has them; only a text counts.
  CStdStr<WCHAR> text = u"old";
  // The text held "old" before, so a failed read has to empty it and not just return false.
  EXPECT_FALSE(wrapper->GetInterfaceName(text));
  EXPECT_EQ(text, u"");
  EXPECT_TRUE(wrapper->SetDtmName(u"Drive"));
  EXPECT_TRUE(wrapper->SetDtmIdentifier(u"7"));
  // The log shows this value in decimal: 0x123 is 256 + 32 + 3 = 291.
  ASSERT_TRUE(wrapper->SetVendorId(0x123));
  EXPECT_TRUE(wrapper->GetDtmName(text));
  EXPECT_EQ(text, u"Drive");
  EXPECT_TRUE(wrapper->GetDtmIdentifier(text));
  EXPECT_EQ(text, u"7");
  VARIANT vendor;
  VariantInit(&vendor);
  ASSERT_TRUE(wrapper->GetPrivateParameter(u"VendorId", &vendor));
  // The vendor id travels as a 32-bit integer and not as text, unlike the name and the identifier.
  EXPECT_EQ(vendor.vt, VT_I4);
  EXPECT_EQ(vendor.lVal, 0x123);

  // Silent mode: set when its value is 1 or more.
  EXPECT_FALSE(wrapper->IsSilentMode());
  EXPECT_TRUE(wrapper->EnableSilentMode());
  EXPECT_TRUE(wrapper->IsSilentMode());
  EXPECT_TRUE(wrapper->DisableSilentMode());
  EXPECT_FALSE(wrapper->IsSilentMode());

  EXPECT_TRUE(wrapper->IsNotConnected());
  EXPECT_FALSE(wrapper->IsOnline());
  SetAnswer(dtm, u"IsConnected", 1);
  SetAnswer(dtm, u"IsOnline", 1);
  EXPECT_FALSE(wrapper->IsNotConnected());
  EXPECT_TRUE(wrapper->IsOnline());
  SetAnswer(dtm, u"IsConnected", -1);
  EXPECT_TRUE(wrapper->IsNotConnected());  // a failed call counts as not connected

  EXPECT_TRUE(wrapper->IsRefreshStopped());
  EXPECT_TRUE(wrapper->SetRefreshRate(250));
  EXPECT_TRUE(wrapper->StartRefresh());
  EXPECT_FALSE(wrapper->IsRefreshStopped());
  EXPECT_TRUE(wrapper->StopRefresh());
  // The failing call still reaches the DTM, which is why StartRefresh appears twice in the log.
  SetAnswer(dtm, u"StartRefresh", -1);
  EXPECT_FALSE(wrapper->StartRefresh());

  // A version file reaches the DTM only with a path.
  EXPECT_TRUE(wrapper->UpdateVersionFile(1, 2, 3, 4, u""));
  // Three of the four UpdateVersionFile calls in this block have a path or succeed without one,
  // and the log shows just the two that carry a path, the failing one included.
  EXPECT_TRUE(wrapper->UpdateVersionFile(1, 2, 3, 4, u"/fw/a.kfw"));
  SetAnswer(dtm, u"UpdateVersionFile", -1);
  EXPECT_FALSE(wrapper->UpdateVersionFile(1, 2, 3, 4, u"/fw/a.kfw"));

  SetText(dtm, u"ModulePath", u"/lib/dtm.so");
  EXPECT_TRUE(wrapper->GetModulePath(text));
  EXPECT_EQ(text, u"/lib/dtm.so");
  // The language is taken from the frame's view at the time of the call, so a change made after
  // the start is the one that gets sent.
  frame.view.language = u"Deutsch";
  EXPECT_TRUE(wrapper->SendActiveLanguage());

  // Reads such as GetDtmName, IsOnline or IsRefreshStopped leave no line here; what changes or
  // commands the DTM does.
  EXPECT_EQ(LogLines(dtm), (std::vector<std::u16string>{
                               u"SetPrivateParameter Name=Drive", u"SetPrivateParameter Identifier=7",
                               u"SetPrivateParameter VendorId=291", u"SetPrivateParameter SilentMode=1",
                               u"SetPrivateParameter SilentMode=0", u"SetRefreshRate 250", u"StartRefresh",
                               u"StopRefresh", u"StartRefresh", u"UpdateVersionFile 1.2.3.4 /fw/a.kfw",
                               u"UpdateVersionFile 1.2.3.4 /fw/a.kfw", u"SetPrivateParameter ActiveLanguage=Deutsch"}));
}

TEST(DtmWrapperPrivate, ADtmWithoutThePrivateInterfacesAnswersAsNotConnected) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestCommDtm, [](IUnknown* dtm) {
    for (const char16_t* word :
         {u"NoPrivateDtm", u"NoRefresh", u"NoParameters", u"NoControllerSpecific", u"NoAdjustment"}) {
      // With each of these words set, the test DTM withholds the interface of that name.
      SetAnswer(dtm, word, 1);
    }
  });
  CStdStr<WCHAR> text;
  EXPECT_TRUE(wrapper->IsNotConnected());
  EXPECT_FALSE(wrapper->IsOnline());
  EXPECT_FALSE(wrapper->StartRefresh());
  // False means here that the question could not be put to the DTM, not that a refresh is running:
  // StartRefresh has just failed as well.
  EXPECT_FALSE(wrapper->IsRefreshStopped());
  EXPECT_FALSE(wrapper->SetDtmName(u"x"));
  EXPECT_FALSE(wrapper->IsSilentMode());
  EXPECT_FALSE(wrapper->GetModulePath(text));
  // Created before the script withheld it: the adjustment server is held from Create on.
  EXPECT_NE(wrapper->GetAdjustmentServer(), nullptr);
}

}  // namespace
