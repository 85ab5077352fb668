// The user-interface wrappers: invoke ids, clones, an ActiveX instance opened and closed through the
// frame's control host, the failures of an opening, the toolbox icon, applications and functions without
// user interface.
#include <gtest/gtest.h>

#include <regex>

#include "WrappersTestSupport.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"

using namespace fdt_test;

namespace {

// GuidToString puts braces round the id, so cutting 36 characters from position 1 leaves only the
// 32 digits and 4 hyphens. That gives the tests the unbraced spelling to hand to Init.
std::u16string Bare(const CLSID& clsid) { return korvel::com::GuidToString(clsid).substr(1, 36); }

TEST(GuiWrappers, InvokeIdsClonesAndAssignment) {
  CDtmGuiWrapper first, second;
  // The third group is matched in lower case and the other four in upper case. An id written in
  // one case throughout fails as soon as a letter lands in a group of the other case.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  for (const CDtmGuiWrapper* wrapper : {&first, &second}) {
    const std::string id = korvel::text::Utf16ToUtf8(wrapper->GetInvokeId());
    EXPECT_TRUE(std::regex_match(id, form)) << id;
  }
  EXPECT_NE(first.GetInvokeId(), second.GetInvokeId());

  Frame frame;
  CDtmWrapper dtmWrapper;
  first.SetEventManager(&frame.events);
  first.SetDtmWrapper(&dtmWrapper);
  // A clone is a separate instance, so it gets an invoke id of its own, but it works with the same
  // event manager and DTM wrapper. The system tag is read through that DTM wrapper, so it agrees
  // as well.
  auto clone = first.Clone();
  EXPECT_NE(clone->GetInvokeId(), first.GetInvokeId());
  EXPECT_EQ(clone->GetEventManager(), &frame.events);
  EXPECT_EQ(clone->GetSystemTag(), dtmWrapper.GetSystemTag());
  // The id is copied before Assign so that there is something to compare with afterwards. Assign
  // takes over the DTM wrapper of the source but must leave the target's id alone, or two
  // instances would answer to one id.
  const CStdStr<WCHAR> own = second.GetInvokeId();
  second.Assign(first);
  EXPECT_EQ(second.GetInvokeId(), own);
  EXPECT_EQ(second.GetDtmWrapper(), &dtmWrapper);
  // Assigning an instance to itself has no expectation of its own; the call only has to return
  // normally.
  second.Assign(second);

  // The match is on the current id, and an empty text is no wildcard: it fits only an instance
  // whose own id has been cleared, as the two checks after SetInvokeId show.
  EXPECT_FALSE(first.HasInvokeId(u""));
  EXPECT_TRUE(first.HasInvokeId(first.GetInvokeId()));
  first.SetInvokeId(u"");
  EXPECT_TRUE(first.HasInvokeId(u""));
  // With no DTM wrapper set there is nothing to take a tag from, and the answer is an empty text.
  EXPECT_EQ(CDtmGuiWrapper().GetSystemTag(), u"");

  // A clone keeps its class and that class's settings.
  CDtmApplicationWrapper application;
  application.SetEventManager(&frame.events);
  auto applicationClone = application.Clone();
  EXPECT_NE(dynamic_cast<CDtmApplicationWrapper*>(applicationClone.get()), nullptr);
  CDtmActiveXControlWrapper control;
  control.Init(Bare(CLSID_TestControl), nullptr, nullptr);
  auto controlClone = control.Clone();
  EXPECT_EQ(static_cast<CDtmActiveXControlWrapper*>(controlClone.get())->GetClsidText(), control.GetClsidText());

  // The DTM names its control bare or in the registry's braces (the device DTM does): one class either way.
  const std::u16string bare = Bare(CLSID_TestControl);
  // The three spellings have 36, 38 and 40 characters, with no, one and two pairs of braces. Init
  // brings each of them to the 38-character form with one pair, so the class text can be compared
  // directly.
  for (const std::u16string& named : {bare, u"{" + bare + u"}", u"{{" + bare + u"}}"}) {
    CDtmActiveXControlWrapper braced;
    braced.Init(named, nullptr, nullptr);
    EXPECT_EQ(braced.GetClsidText(), korvel::com::GuidToString(CLSID_TestControl)) << korvel::text::Utf16ToUtf8(named);
    EXPECT_TRUE(IsEqualCLSID(braced.GetClsid(), CLSID_TestControl)) << korvel::text::Utf16ToUtf8(named);
  }
  CDtmActiveXControlWrapper unnamed;
  // Nothing is left between the braces here. The class then reads as GUID_NULL.
  unnamed.Init(u"{}", nullptr, nullptr);
  EXPECT_TRUE(IsEqualCLSID(unnamed.GetClsid(), GUID_NULL));
}

// An ActiveX wrapper for a standard function of a started test DTM, hosted by the frame's double.
struct ControlFixture {
  // Members are destroyed in reverse order, so the frame, declared first, goes last. The control
  // keeps pointers to the frame's event manager and host, which must still exist while it is torn
  // down.
  Frame frame;
  std::unique_ptr<CDtmWrapper> wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  std::unique_ptr<CDtmFunctions> functions = std::make_unique<CDtmFunctions>();
  // Borrowed from the parsed functions, and valid only as long as they live.
  CDtmFunctionBase* function = nullptr;
  std::unique_ptr<CDtmActiveXControlWrapper> control = std::make_unique<CDtmActiveXControlWrapper>();

  // The id is written into the XML in decimal: 0x1000000 becomes functionId="16777216", and
  // FindByFunctionId then looks it up by the same number.
  explicit ControlFixture(const CLSID& clsid = CLSID_TestControl, LONG functionId = 0x1000000) {
    const std::u16string id = korvel::text::Utf8ToUtf16(std::to_string(functionId));
    const std::u16string text =
        u"<FDT><Functions><StandardFunction fdt:name=\"Panel\" functionId=\"" + id + u"\"/></Functions></FDT>";
    // EXPECT is used because the fatal assertions of gtest cannot stand in a constructor; after a
    // failed parse the construction carries on.
    EXPECT_TRUE(functions->ParseText(const_cast<WCHAR*>(text.c_str())));
    function = functions->FindByFunctionId(functionId);
    control->Init(Bare(clsid), wrapper->GetDtm(), function);
    control->SetEventManager(&frame.events);
    control->SetDtmWrapper(wrapper.get());
    control->SetControlHost(&frame.host);
  }
  // The control is released first because it was initialised with the DTM of the wrapper and a
  // function owned by the list. Resetting either of those earlier would leave it with dangling
  // pointers during its own teardown.
  ~ControlFixture() {
    control.reset();
    functions.reset();
    wrapper.reset();
  }
  // Gives the control of the newest site without adding a reference, or null when the host has no
  // site. A caller that needs the control after its site is destroyed must take a reference first.
  IUnknown* Control() { return frame.host.sites.empty() ? nullptr : frame.host.sites.back()->control.p; }
};

// Records the titles a control sends.
class TitleListener : public CIDtmActiveXControlEvents {
 public:
  void OnText(CDtmGuiWrapper* owner, const CStdStr<WCHAR>& text) override { titles.emplace_back(owner, text); }
  std::vector<std::pair<CDtmGuiWrapper*, CStdStr<WCHAR>>> titles;
};

TEST(ActiveXControlWrapper, OpensInASiteOfTheHostAndClosesWhenTheControlHasClosed) {
  ControlFixture fixture;
  TitleListener listener;
  const CStdStr<WCHAR> invokeId = fixture.control->GetInvokeId();
  // The 77 passed here comes back in the control's log as "Init 77" followed by the invoke id,
  // which shows that both values reach the control.
  ASSERT_TRUE(fixture.control->Open(77, &listener));
  EXPECT_EQ(fixture.function->GetFunctionId(), 0x1000000);  // the function's own id again
  ASSERT_EQ(fixture.frame.host.sites.size(), 1u);
  // A plain pointer into the host's list. It is used only before Close, which destroys the site.
  CFakeControlSite* site = fixture.frame.host.sites[0].get();
  EXPECT_EQ(fixture.control->GetSite(), site);
  EXPECT_TRUE(fixture.frame.events.IsActiveXControlRegistered(fixture.control.get()));
  EXPECT_EQ(site->canCloseAsked, 1);  // asked once after the opening
  // The control was initialised with the call of the id given for the opening.
  EXPECT_EQ(LogLines(fixture.Control()),
            (std::vector<std::u16string>{u"Init 77 " + invokeId, u"RegisterEventsSource"}));

  // Its events reach the site (the title) and the caller's listener.
  BSTR name = SysAllocString(u"Text"), text = SysAllocString(u"Axis 1 Panel");
  korvel::com::CComPtr<ITestScript> script;
  fixture.Control()->QueryInterface(IID_ITestScript, reinterpret_cast<void**>(&script));
  ASSERT_EQ(script->RaiseEvent(name, text, VARIANT_TRUE), S_OK);
  SysFreeString(name);
  SysFreeString(text);
  EXPECT_EQ(site->title, u"Axis 1 Panel");
  ASSERT_EQ(listener.titles.size(), 1u);
  EXPECT_EQ(listener.titles[0].first, fixture.control.get());

  // What the frame's windows ask.
  EXPECT_EQ(fixture.control->GetTitle(), u"Panel");
  SetText(fixture.Control(), u"Title", u"Own Title");
  EXPECT_EQ(fixture.control->GetTitle(), u"Own Title");
  EXPECT_EQ(fixture.control->GetSiteText2(), u"two");
  EXPECT_EQ(fixture.control->GetSystemTag(), fixture.wrapper->GetSystemTag());
  EXPECT_EQ(fixture.control->GetFunctionId(), 0x1000000);
  EXPECT_TRUE(fixture.control->Activate(3));
  EXPECT_EQ(site->activations, 1);
  SetAnswer(fixture.Control(), u"Query", 11);
  LONG value = 0;
  EXPECT_TRUE(fixture.control->Query(&value));
  EXPECT_EQ(value, 11);
  EXPECT_TRUE(fixture.control->SetControlValue(4));
  EXPECT_TRUE(fixture.control->NotifySource());
  EXPECT_EQ(fixture.control->HostOperation1(), 1);
  EXPECT_EQ(fixture.frame.host.log.back(), u"Operation1 " + invokeId);
  // The clone was never opened, so being the same control does not depend on having a live one.
  // The second fixture has the same function id but another control class, along with its own
  // frame and DTM.
  auto clone = fixture.control->Clone();
  EXPECT_TRUE(fixture.control->IsSameControl(static_cast<CDtmActiveXControlWrapper*>(clone.get())));
  ControlFixture other(CLSID_TestPlainControl);
  EXPECT_FALSE(fixture.control->IsSameControl(other.control.get()));

  // Closing destroys the site, so this reference keeps the control alive for its log to be read
  // afterwards.
  korvel::com::CComPtr<IUnknown> control(fixture.Control());
  ASSERT_TRUE(fixture.control->Close());
  EXPECT_TRUE(fixture.frame.host.sites.empty());
  EXPECT_EQ(fixture.control->GetSite(), nullptr);
  EXPECT_EQ(fixture.control->GetControl(), nullptr);
  EXPECT_FALSE(fixture.frame.events.IsActiveXControlRegistered(fixture.control.get()));
  const auto lines = LogLines(control);
  // Only the last two lines are compared, since the calls in between may have logged too. Their
  // order matters: the events source stays registered until after PrepareToRelease, because the
  // control's report that it has closed must still get through.
  EXPECT_EQ(std::vector<std::u16string>(lines.end() - 2, lines.end()),
            (std::vector<std::u16string>{u"PrepareToRelease", u"UnregisterEventsSource"}));
  EXPECT_FALSE(fixture.control->Close());  // nothing open any more
}

// A host whose sites hold a control that refuses its initialisation.
class RefusingHost : public CFakeControlHost {
 public:
  // The answer is changed after the base class has made the site and before it is handed back, so
  // the control already refuses when the wrapper comes to initialise it. The condition covers a
  // host that made no site and a site without a control.
  IControlSite* CreateSite(IControlWrapper* wrapper) override {
    IControlSite* site = CFakeControlHost::CreateSite(wrapper);
    if (!sites.empty() && sites.back()->control) SetAnswer(sites.back()->control, u"Init", 0);
    return site;
  }
};

TEST(ActiveXControlWrapper, AFailedOpeningAnswersFalseAndLeavesNothingOpen) {
  // The host makes no window: the user is told, and the instance has no invoke id any more.
  {
    ControlFixture fixture;
    fixture.frame.host.makeNoSites = true;
    korvel::uitest::UiScript script;
    // The expected message box must be scripted before Open, which shows it. Pending being 0
    // afterwards proves that the box really came up.
    script.OnMessageBox(IDOK, u"Failed Creating Control!");
    EXPECT_FALSE(fixture.control->Open(0, nullptr));
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(fixture.control->GetInvokeId(), u"");
    EXPECT_FALSE(fixture.frame.events.IsActiveXControlRegistered(fixture.control.get()));
  }
  // The window holds no control, or its control refuses the call: no message, and the window goes.
  for (bool refuse : {false, true}) {
    // The first pass uses the fixture's own host with sites that hold no control; the second uses
    // the refusing host, whose sites do hold one. Both must end in the same state.
    SCOPED_TRACE(refuse);
    ControlFixture fixture;
    RefusingHost refusing;
    CFakeControlHost& host = refuse ? refusing : fixture.frame.host;
    host.makeSitesWithoutControl = !refuse;
    fixture.control->SetControlHost(&host);
    korvel::uitest::UiScript script;
    EXPECT_FALSE(fixture.control->Open(0, nullptr));
    // Unlike the case without a window, nothing is scripted here and no box may appear.
    EXPECT_TRUE(script.Boxes().empty());
    EXPECT_EQ(host.log.back(), u"DestroySite");
    EXPECT_TRUE(host.sites.empty());
    EXPECT_EQ(fixture.control->GetControl(), nullptr);
    EXPECT_EQ(fixture.control->GetSite(), nullptr);
    EXPECT_FALSE(fixture.frame.events.IsActiveXControlRegistered(fixture.control.get()));
  }
}

TEST(ActiveXControlWrapper, AControlThatWillNotCloseKeepsItsWindow) {
  // Only the first text names a call the control can be told to refuse. The second is just a label
  // for the other branch, where the control agrees to close but its report never arrives.
  for (const char16_t* refusal : {u"PrepareToRelease", u"Closed-never"}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(refusal));
    ControlFixture fixture;
    ASSERT_TRUE(fixture.control->Open(0, nullptr));
    if (std::u16string(refusal) == u"PrepareToRelease") {
      SetAnswer(fixture.Control(), refusal, 0);
    } else {
      fixture.frame.container.SetRules(CEventManager::kApplicationClosed, {{CFakeContainer::Delivery::kNever}});
    }
    // Close needs both the control's consent and its report. Lacking either, it answers false and
    // leaves window and control in place, so the instance is still open.
    EXPECT_FALSE(fixture.control->Close());
    EXPECT_EQ(fixture.frame.host.sites.size(), 1u);
    EXPECT_NE(fixture.control->GetControl(), nullptr);
  }
  // The host cannot take the window away: false, and the control is let go.
  ControlFixture fixture;
  ASSERT_TRUE(fixture.control->Open(0, nullptr));
  // Here the control has already closed properly and only the window is left over. The answer is
  // false as before, but GetControl is null, so false alone does not tell a caller whether the
  // control is still held.
  fixture.frame.host.refuseDestroy = true;
  EXPECT_FALSE(fixture.control->Close());
  EXPECT_EQ(fixture.control->GetControl(), nullptr);
  fixture.frame.host.refuseDestroy = false;
}

TEST(ActiveXControlWrapper, AControlWithoutTheFunctionInterfaceHasNoEvents) {
  ControlFixture fixture(CLSID_TestPlainControl);
  ASSERT_TRUE(fixture.control->Open(0, nullptr));
  // Without an events source, the calls that need the function interface answer false, while the
  // title still comes from the function. Close succeeds even though no report of closing can come
  // from this control.
  EXPECT_EQ(fixture.control->GetEventsSource(), nullptr);
  EXPECT_TRUE(fixture.control->Activate(1));  // the window alone
  LONG value = 0;
  EXPECT_FALSE(fixture.control->Query(&value));
  EXPECT_FALSE(fixture.control->SetControlValue(1));
  EXPECT_FALSE(fixture.control->NotifySource());
  EXPECT_EQ(fixture.control->GetTitle(), u"Panel");
  EXPECT_TRUE(fixture.control->Close());
}

TEST(ActiveXControlWrapper, TheToolboxEntryOfTheControlClassGivesItsIcon) {
  using korvel::ui::IconImage;
  using korvel::ui::LoadSharedIcon;
  const std::u16string key = u"CLSID\\" + korvel::com::GuidToString(CLSID_TestControl) + u"\\ToolboxBitmap32";
  const std::u16string module = korvel::text::Utf8ToUtf16(FDT_TEST_DTM);
  struct Case {
    const char* what;
    std::u16string value;
    WORD expected;  // the icon of the library it gives: 10276 is the server's toolbox icon
  } cases[] = {
      {"the server's own icon", module + u", 300", 10276},
      {"quoted, with blanks after the comma", u"\"" + module + u"\",   300", 10276},
      {"no number", module, 11003},
      {"an icon the file lacks", module + u", 301", 11003},
      {"a file that is no module", u"/proc/self/status, 300", 11003},
      {"a file that is not there", u"/nowhere/x.so, 300", 11003},
      {"a number that is none", module + u", abc", 11003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRegKey entry;
    ASSERT_EQ(entry.Create(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(entry.SetStringValue(nullptr, c.value.c_str()), ERROR_SUCCESS);
    entry.Close();
    // Each case gets a new wrapper, made after its entry is written, so an icon found for an
    // earlier value cannot carry over.
    ControlFixture fixture;
    HICON icon = fixture.control->GetIcon();
    ASSERT_NE(icon, nullptr);
    // The pictures are compared, not the handles, because an icon loaded from the registered file
    // is a different handle from the frame's own.
    EXPECT_EQ(IconImage(icon), IconImage(LoadSharedIcon(nullptr, c.expected, 16, 16)));
  }
  // The registry entry outlives the fixtures and belongs to the class used again below, so it has
  // to go before the check without an entry.
  RegDeleteTreeW(HKEY_CLASSES_ROOT,
                 (u"CLSID\\" + korvel::com::GuidToString(CLSID_TestControl) + u"\\ToolboxBitmap32").c_str());
  // Without an entry, the configuration function's control shows icon 11002.
  ControlFixture configuration(CLSID_TestControl, 0x2000000);
  EXPECT_EQ(configuration.control->GetIcon(), LoadSharedIcon(nullptr, 11002, 16, 16));
}

TEST(ApplicationWrapper, StartsOnceAndEndsByExitOrByTheDtmsReport) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  IDtm* dtm = wrapper->GetDtm();
  auto functions = std::make_unique<CDtmFunctions>();
  ASSERT_TRUE(functions->ParseText(const_cast<WCHAR*>(
      u"<FDT><Functions><Function label=\"Monitor\" functionId=\"5\" hasGUI=\"1\"/></Functions></FDT>")));
  korvel::com::CComPtr<IDtmApplication> application;
  dtm->QueryInterface(IID_IDtmApplication, reinterpret_cast<void**>(&application));
  CDtmApplicationWrapper instance;
  instance.Init(functions->FindByFunctionId(5), application, nullptr);
  instance.SetEventManager(&frame.events);
  // Emptying the log lets the later comparison demand exactly one line, although Open is called
  // twice.
  ClearLog(dtm);
  ASSERT_TRUE(instance.Open(0, nullptr));
  EXPECT_TRUE(frame.events.IsApplicationRegistered(&instance));
  EXPECT_FALSE(instance.Open(0, nullptr));  // running: the DTM is not asked again
  EXPECT_EQ(LogLines(dtm), std::vector<std::u16string>{u"StartApplication 5 Monitor " + instance.GetInvokeId()});
  // A refused exit must leave the instance running, so that the second Close can try again and
  // succeed.
  SetAnswer(dtm, u"ExitApplication", 0);
  EXPECT_FALSE(instance.Close());
  EXPECT_TRUE(instance.IsRunning());
  SetAnswer(dtm, u"ExitApplication", 1);
  EXPECT_TRUE(instance.Close());  // the DTM reports the end, which forgets the instance
  EXPECT_FALSE(instance.IsRunning());
  EXPECT_FALSE(frame.events.IsApplicationRegistered(&instance));
  EXPECT_FALSE(instance.Close());

  // A refused start leaves no registration; a registration goes with the instance.
  SetAnswer(dtm, u"StartApplication", 0);
  EXPECT_FALSE(instance.Open(0, nullptr));
  EXPECT_FALSE(frame.events.IsApplicationRegistered(&instance));
  SetAnswer(dtm, u"StartApplication", 1);
  {
    // This instance is destroyed while still running, so its destructor has to take the
    // registration back. Otherwise the closing event raised after the block would reach a dead
    // object.
    CDtmApplicationWrapper gone;
    gone.Init(functions->FindByFunctionId(5), application, nullptr);
    gone.SetEventManager(&frame.events);
    ASSERT_TRUE(gone.Open(0, nullptr));
    EXPECT_TRUE(frame.events.IsApplicationRegistered(&gone));
  }
  frame.events.RaiseApplicationClosed(true, u"whatever");  // no stale entry is touched
  // Without the application interface or an access object nothing starts.
  CDtmApplicationWrapper bare;
  bare.Init(functions->FindByFunctionId(5), nullptr, nullptr);
  bare.SetEventManager(&frame.events);
  EXPECT_FALSE(bare.Open(0, nullptr));
}

TEST(FunctionWrapper, RunsTheFunctionAndAnswersTheReportedResult) {
  Frame frame;
  auto wrapper = frame.StartedWrapper(CLSID_TestDeviceDtm);
  IDtm* dtm = wrapper->GetDtm();
  auto functions = std::make_unique<CDtmFunctions>();
  ASSERT_TRUE(functions->ParseText(const_cast<WCHAR*>(
      u"<FDT><Functions><Function label=\"Store\" functionId=\"9\" hasGUI=\"0\"/></Functions></FDT>")));
  CDtmFunctionWrapper instance;
  instance.Init(functions->FindByFunctionId(9), dtm, nullptr);
  instance.SetEventManager(&frame.events);
  // A result of true needs all three: the DTM accepts the request, its report arrives, and the
  // report says success. Each of the last three cases takes away one of them; in "refused" the
  // request answers 0, so the function never starts.
  struct Case {
    const char* what;
    CFakeContainer::Rule rule;
    LONG succeeds;
    LONG request;
    bool result;
  } cases[] = {
      {"finished", {CFakeContainer::Delivery::kPosted, 0, true}, 1, 1, true},
      {"reported failed", {CFakeContainer::Delivery::kNow, 0, true}, 0, 1, false},
      {"never finished", {CFakeContainer::Delivery::kNever, 0, true}, 1, 1, false},
      {"refused", {CFakeContainer::Delivery::kNow, 0, true}, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.container.SetRules(CEventManager::kInvokeFunctionFinished, {c.rule});
    SetAnswer(dtm, u"FunctionSucceeds", c.succeeds);
    SetAnswer(dtm, u"InvokeFunctionRequest", c.request);
    // One instance runs all four cases in turn. It must not count as running after any of them,
    // even when no report came, or the next Open would be affected.
    EXPECT_EQ(instance.Open(0, nullptr), c.result);
    EXPECT_FALSE(instance.IsRunning());
  }
  // Open returns only when the function's outcome is settled, so nothing is left for Close to end.
  EXPECT_FALSE(instance.Close());
}

}  // namespace
