// DTM controls in MDI children: a test DTM's functions open the test control through the frame's control
// host into windows of a main window; the window's language text, title and icon, activation of an open
// window, the failures of an opening, the user's close with and without the control's "ApplicationClosed",
// the control's size following its view, the windows' order and their information in the settings file,
// written with a project and opened again when the project is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "HostingTestSupport.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/EventManager.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "frame/hosting/ControlWindows.h"
#include "frame/hosting/ProjectSettings.h"
#include "frame/project_file/XmlProjectFile.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"

using korvel::com::CComPtr;
using namespace hosting_test;

namespace {

// The text form of a class id comes in braces, 38 characters long; the 36 from index 1 on are the
// digits and hyphens alone, the form in which the tests hand a control's class to the test DTM.
std::u16string Bare(const CLSID& clsid) { return korvel::com::GuidToString(clsid).substr(1, 36); }

// The file is read in binary so that its bytes reach the UTF-8 conversion unchanged. A file that
// cannot be opened is not reported here: the result is then an empty text, which goes to the DTM
// as its functions document.
std::u16string ReadFunctionsDocument() {
  std::ifstream file(std::string(HOSTING_TEST_DATA) + "/control_functions.xml", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return korvel::text::Utf8ToUtf16(text.str());
}

using korvel::testing::FakeWindowFramework;

// Counts the host's change notifications. Tests that do more than open one window note the count
// first and compare the difference, because every fixture has already notified while its windows
// opened.
class CountingListener : public IControlWindowsListener {
 public:
  void OnControlWindowsChanged() override { ++changes; }
  int changes = 0;
};

// A started test device DTM whose four functions (101, 102, 104, 200) show the test control in windows of
// the fake framework's main window.
struct ControlWindows {
  // Members are destroyed in reverse order, so the host goes before the listener and the
  // framework, to which it was given plain pointers. Keep those two declared above it.
  HostingFrame frame;
  FakeWindowFramework framework;
  CountingListener listener;
  CDocManagerEx host;
  fdt_test::CFakeWrapperView view;
  CComPtr<IUnknown> defaults;
  std::unique_ptr<CDtmWrapper> dtm;
  std::unique_ptr<CDtmFunctions> functions = std::make_unique<CDtmFunctions>();

  // Brings the parts up in the order they depend on each other: the host gets its framework and
  // listener before its template, the view knows the host before the DTM gets the view, and the
  // DTM has its functions document before it starts and its functions are read.
  ControlWindows() {
    frame.Wire();
    EXPECT_EQ(CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&defaults)),
              S_OK);
    fdt_test::RaiseEvent(defaults, u"Reset", u"");
    host.SetFramework(&framework);
    host.SetChangeListener(&listener);
    EXPECT_EQ(host.CreateControlTemplate(), 1);
    // The wrapper reaches the windows through this view alone, so a view without the host would
    // leave the functions with nowhere to show their control.
    view.controlHost = &host;
    dtm = frame.NewWrapper(CLSID_TestDeviceDtm);
    dtm->SetView(&view);
    EXPECT_TRUE(dtm->CreateNew(CDtmDeviceType()));
    fdt_test::SetText(dtm->GetDtm(), u"Functions", ReadFunctionsDocument());
    // All four functions name the same control class. What differs between their windows therefore
    // comes from the function and not from the control.
    for (const char16_t* id : {u"101", u"102", u"104", u"200"}) {
      fdt_test::SetText(dtm->GetDtm(), std::u16string(u"ActiveXGuid.") + id, Bare(CLSID_TestControl));
    }
    EXPECT_TRUE(dtm->Start(u"en"));
    EXPECT_TRUE(dtm->ReadFunctions(functions.get()));
  }
  // The functions close their windows while the DTM wrapper and the host are still alive; then
  // they are deleted, and the wrapper last. Because the pointer is used unchecked, a test that
  // deletes the functions itself has to put a new object in their place.
  ~ControlWindows() {
    functions->CloseAll();
    functions.reset();
    dtm.reset();
  }

  // The cast gives null for an unknown id and for an entry that is not a leaf. Open uses the
  // result unchecked, so it may be called only with ids the functions document offers.
  CDtmFunctionLeaf* Function(LONG id) { return dynamic_cast<CDtmFunctionLeaf*>(functions->FindByFunctionId(id)); }
  // Opens the function; the invoke id of its window.
  bool Open(LONG id, CStdStr<WCHAR>& invokeId) { return Function(id)->OpenDefault(invokeId); }
  CControlContainerDocTemplate& Template() { return *host.GetTemplate(); }
  CControlContainerDoc* Document(int index) { return Template().GetDocument(index); }
  // The index counts the windows open now, in their present order. It shifts when an earlier one
  // closes: after window 0 has gone, the former window 1 is reached as 0.
  IUnknown* Control(int index) { return Document(index)->GetFrame()->GetView().GetControl(); }
  // Asks the event manager, not the template, so a test can tell a window that closed from a
  // registration that stayed behind.
  std::size_t RegisteredControls() { return frame.manager->GetEventManager()->CountActiveXControls(); }
};

// The window text is the language, the folder format and the extension joined by two commas. "de",
// "Lang\\%s" and "dll" give "de,Lang\\%s,dll"; empty parts keep their commas, so three empty ones
// give ",,".
TEST(ControlWindowsOpening, AWindowPerFunctionWithTheLanguagePartsTitleAndIconOfItsFunction) {
  struct Case {
    LONG functionId;
    const char16_t* language;
    const char16_t* folderFormat;
    const char16_t* extension;
    const char16_t* windowText;
    const char16_t* title;
    WORD icon;
  };
  // The first three functions have an icon of their own; 200 has none and shows the general
  // control window icon.
  const Case cases[] = {
      {101, u"de", u"Lang\\%s", u"dll", u"de,Lang\\%s,dll", u"Parameter Dictionary", 352},
      {102, u"", u"Lang\\%s", u"", u",Lang\\%s,", u"Controller Monitor", 350},
      {104, u"fr", u"", u"", u"fr,,", u"Data Recorder", 351},
      {200, u"", u"", u"", u",,", u"Axis Settings", IDI_CONTROL_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.functionId);
    ControlWindows windows;
    // Language and options are set before the opening, since the control reads its parent's text
    // while it is being created and a later change would not reach it.
    windows.framework.language = c.language;
    windows.framework.options[u"Language/LanguageFolderFormat"] = c.folderFormat;
    windows.framework.options[u"Language/LanguageResourceExtension"] = c.extension;
    // Only function 101 runs with the role in small letters. The expectation on the developer
    // items below is true for that spelling and false for "Developer", so the comparison has to
    // respect case.
    windows.framework.options[u"Advanced/SetUserRole"] = c.functionId == 101 ? u"developer" : u"Developer";
    CStdStr<WCHAR> invokeId;
    ASSERT_TRUE(windows.Open(c.functionId, invokeId));
    ASSERT_EQ(windows.Template().GetDocumentCount(), 1);
    EXPECT_EQ(windows.framework.main.GetChildCount(), 1);
    CControlContainerDoc* document = windows.Document(0);
    CControlContainerView& view = document->GetFrame()->GetView();
    EXPECT_EQ(view.GetWindowText(), c.windowText);
    EXPECT_EQ(document->GetText1(), c.language);
    EXPECT_EQ(document->GetText3(), c.extension);
    // The control read the text as its language and was initialised with the function's call.
    EXPECT_EQ(fdt_test::LogLines(windows.Control(0)),
              (std::vector<std::u16string>{
                  u"SetClientSite", u"DoVerb -5", std::u16string(u"Language ") + c.windowText,
                  u"Init " + korvel::text::Utf8ToUtf16(std::to_string(c.functionId)) + u" " + invokeId,
                  u"RegisterEventsSource"}));
    // Its window paints the invoke id and fills the view.
    CWnd& control = view.GetControlWindow();
    // The control's window is found in two ways, by its id in the view and through the view's own
    // CWnd, and both must name the same handle.
    EXPECT_EQ(view.GetDlgItem(kControlId)->m_hWnd, control.m_hWnd);
    EXPECT_EQ(control.GetWindowText(), invokeId);
    EXPECT_EQ(document->GetTitle(), c.title);
    EXPECT_EQ(windows.framework.main.GetChildTitle(document->GetFrame()), c.title);
    EXPECT_EQ(document->GetSmallIcon(), korvel::ui::LoadSharedIcon(nullptr, c.icon, 16, 16));
    // Without this line two failed loads would compare equal above, null with null, and the icon
    // would seem right.
    EXPECT_NE(document->GetSmallIcon(), nullptr);
    // The after-change steps ran once.
    EXPECT_EQ(windows.listener.changes, 1);
    EXPECT_EQ(windows.framework.menuRefreshes, 1);
    // Comparing the whole vector checks the number of calls as well as the value: one opening sets
    // the developer items exactly once.
    EXPECT_EQ(windows.framework.developerItems, std::vector<bool>{c.functionId == 101});
    EXPECT_EQ(windows.RegisteredControls(), 1u);
  }
}

// Registers a toolbox bitmap for the test control and expects its picture on the window instead of
// the function's own icon 352, which function 101 shows when there is no such entry.
TEST(ControlWindowsOpening, TheToolboxIconOfTheControlClassComesFirst) {
  using korvel::ui::IconImage;
  const std::u16string key = u"CLSID\\" + korvel::com::GuidToString(CLSID_TestControl) + u"\\ToolboxBitmap";
  CRegKey entry;
  ASSERT_EQ(entry.Create(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
  // The default value holds a module path and a resource id separated by a comma, here the test
  // DTM's module and 300. ToolboxIcon must take it apart the same way for both loads below.
  ASSERT_EQ(entry.SetStringValue(nullptr, (korvel::text::Utf8ToUtf16(FDT_TEST_DTM) + u", 300").c_str()), ERROR_SUCCESS);
  entry.Close();
  {
    // The inner block ends the windows before the registry key is deleted, so the entry is there
    // for as long as a window may look it up.
    ControlWindows windows;
    CStdStr<WCHAR> invokeId;
    ASSERT_TRUE(windows.Open(101, invokeId));
    HICON toolbox = ToolboxIcon(korvel::com::GuidToString(CLSID_TestControl));
    ASSERT_NE(toolbox, nullptr);
    // The pictures are compared, not the handles, because the same icon loaded twice may have two
    // handles. The second comparison shows that the picture is not simply that of the function's
    // icon.
    EXPECT_EQ(IconImage(windows.Document(0)->GetSmallIcon()), IconImage(toolbox));
    EXPECT_NE(IconImage(windows.Document(0)->GetSmallIcon()),
              IconImage(korvel::ui::LoadSharedIcon(nullptr, 352, 16, 16)));
  }
  RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
}

// Opening a function that already shows its window yields the invoke id of that window and brings
// it to the front. The numbers of documents and of child windows both stay at two.
TEST(ControlWindowsOpening, ASecondOpenActivatesTheWindowAlreadyOpen) {
  ControlWindows windows;
  CStdStr<WCHAR> first, second, again;
  ASSERT_TRUE(windows.Open(101, first));
  ASSERT_TRUE(windows.Open(102, second));
  EXPECT_EQ(windows.framework.main.MDIGetActive(), windows.Document(1)->GetFrame());
  GrabForReview(windows.framework.main, "control_windows");
  ASSERT_TRUE(windows.Open(101, again));
  EXPECT_EQ(again, first);
  EXPECT_EQ(windows.Template().GetDocumentCount(), 2);
  EXPECT_EQ(windows.framework.main.GetChildCount(), 2);
  EXPECT_EQ(windows.framework.main.MDIGetActive(), windows.Document(0)->GetFrame());
  // The template itself refuses a second window of one wrapper and activates the first.
  windows.framework.main.MDIActivate(windows.Document(1)->GetFrame());
  // A null answer here means that no new window was made, not that the call had no effect: the
  // wrapper's existing window has become the active one.
  EXPECT_EQ(windows.Template().OpenControl(windows.Document(0)->GetWrapper()), nullptr);
  EXPECT_EQ(windows.framework.main.MDIGetActive(), windows.Document(0)->GetFrame());
  // GetIndex counts from one, unlike GetDocument: the document at index 1 has the index 2.
  EXPECT_EQ(windows.Template().GetIndex(windows.Document(1)->GetWrapper()), 2);
  EXPECT_EQ(windows.Template().GetViewCount(windows.Document(1)->GetWrapper()), 1);
}

// Whatever step fails, nothing of the opening may remain: no document, no child window, no
// registered control, no open instance of the function, and the control itself released.
TEST(ControlWindowsOpening, AFailedOpeningClosesTheWindowAndLeavesNoRegistration) {
  struct Case {
    const char16_t* word;
    LONG answer;
    std::vector<std::u16string> messages;  // the boxes shown, in order
  };
  // For Init both 0 and a negative answer count as a refusal. Neither shows a box, whereas a
  // control that cannot be placed is reported twice, by the view and then by the wrapper.
  const Case cases[] = {
      // The control refuses Init: closed again without a message.
      {u"Init", 0, {}},
      {u"Init", -1, {}},
      // The control cannot be placed: the view's message, then the wrapper's.
      {u"DoVerb", -1, {u"Could not place control", u"Failed Creating Control!"}},
      {u"NoWindow", 1, {u"Could not place control", u"Failed Creating Control!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(c.word));
    ControlWindows windows;
    // The answer is set on the module's defaults, since the control does not exist yet; it takes
    // over the "Control." entries when it is created during the opening.
    fdt_test::SetAnswer(windows.defaults, std::u16string(u"Control.") + c.word, c.answer);
    korvel::uitest::UiScript script;
    // The replies have to be queued before the opening, which does not return until its message
    // boxes have been answered.
    for (const std::u16string& message : c.messages) script.OnMessageBox(IDOK, message);
    CStdStr<WCHAR> invokeId;
    EXPECT_FALSE(windows.Open(101, invokeId));
    // Nothing pending means that each expected box came; the equal count in the next line means
    // that no other one did. For the Init cases both are zero.
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.Boxes().size(), c.messages.size());
    EXPECT_EQ(windows.Template().GetDocumentCount(), 0);
    EXPECT_EQ(windows.framework.main.GetChildCount(), 0);
    EXPECT_EQ(windows.RegisteredControls(), 0u);
    EXPECT_TRUE(windows.Function(101)->GetOpenInstances().empty());
    // Every control made went again.
    EXPECT_NE(fdt_test::Log(windows.defaults).find(u"Control released"), std::u16string::npos);
  }
}

TEST(ControlWindowsClosing, TheUsersCloseWaitsForApplicationClosedAndAWindowWithoutItStays) {
  ControlWindows windows;
  CStdStr<WCHAR> first, second;
  ASSERT_TRUE(windows.Open(101, first));
  ASSERT_TRUE(windows.Open(102, second));
  ASSERT_EQ(windows.RegisteredControls(), 2u);
  // Taken before the refused close, so the single change expected further down also proves that
  // the refused close reported none.
  const int changes = windows.listener.changes;

  // The second control never reports its close: its window stays, and so does its registration.
  fdt_test::SetAnswer(windows.Control(1), u"Silent", 1);
  // The handle is kept rather than the document, because it can still be tested after the window
  // and its document have gone.
  const HWND stays = windows.Document(1)->GetFrame()->m_hWnd;
  ::SendMessage(stays, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(stays));
  EXPECT_EQ(windows.Template().GetDocumentCount(), 2);
  EXPECT_EQ(windows.RegisteredControls(), 2u);
  // Whether the close succeeded or was refused, the main window must take input again afterwards.
  EXPECT_TRUE(windows.framework.main.IsWindowEnabled());

  // The first closes through its "ApplicationClosed": window, view and control go, the control's window
  // first.
  CComPtr<IUnknown> control = windows.Control(0);
  // The local reference keeps the control object alive after its window has closed; otherwise its
  // log could not be read for the order of the closing steps.
  fdt_test::ClearLog(control);
  const HWND closes = windows.Document(0)->GetFrame()->m_hWnd;
  ::SendMessage(closes, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(closes));
  EXPECT_EQ(windows.Template().GetDocumentCount(), 1);
  EXPECT_EQ(windows.framework.main.GetChildCount(), 1);
  EXPECT_EQ(windows.RegisteredControls(), 1u);
  EXPECT_TRUE(windows.framework.main.IsWindowEnabled());
  EXPECT_EQ(windows.listener.changes, changes + 1);
  // The control is told to prepare and its event source is unregistered while it is still active
  // in place. Only then is it deactivated and closed, and the site is taken away last.
  EXPECT_EQ(fdt_test::LogLines(control),
            (std::vector<std::u16string>{u"PrepareToRelease", u"UnregisterEventsSource", u"InPlaceDeactivate",
                                         u"Close 1", u"SetClientSite null"}));
  EXPECT_EQ(windows.Function(101)->GetOpenInstances().size(), 0u);

  // Once the control reports again, the second window closes too.
  fdt_test::SetAnswer(windows.Control(0), u"Silent", 0);
  ::SendMessage(stays, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(stays));
  EXPECT_EQ(windows.Template().GetDocumentCount(), 0);
  EXPECT_EQ(windows.RegisteredControls(), 0u);
}

// The functions of a DTM go (its item is removed, its project closed) while a control that never reports
// its close shows its window: the window, the view and the control go with them, and no window is left
// naming a function that is gone. The host has no change listener here, as in the framework.
TEST(ControlWindowsClosing, AWindowWhoseControlNeverReportsItsCloseGoesWithItsFunction) {
  ControlWindows windows;
  // Without a listener the host has nobody to notify, so the closing cannot depend on anything a
  // listener would do in response.
  windows.host.SetChangeListener(nullptr);
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(windows.Open(101, invokeId));
  ASSERT_TRUE(windows.Open(102, invokeId));
  fdt_test::SetAnswer(windows.Control(1), u"Silent", 1);
  const HWND silent = windows.Document(1)->GetFrame()->m_hWnd;
  // Clearing the log leaves in it only what the closing writes, so the two releases counted below
  // belong to the two windows open at this point.
  fdt_test::ClearLog(windows.defaults);
  // Closing every window: the silent one is refused its close, and goes all the same.
  EXPECT_TRUE(windows.functions->CloseAll());
  EXPECT_FALSE(IsWindow(silent));
  EXPECT_EQ(windows.Template().GetDocumentCount(), 0);
  EXPECT_EQ(windows.framework.main.GetChildCount(), 0);
  EXPECT_EQ(windows.RegisteredControls(), 0u);
  const std::vector<std::u16string> log = fdt_test::LogLines(windows.defaults);
  EXPECT_EQ(std::count(log.begin(), log.end(), u"Control released"), 2);

  // The functions deleted with a window open, as an item deletes them.
  ASSERT_TRUE(windows.Open(104, invokeId));
  fdt_test::SetAnswer(windows.Control(0), u"Silent", 1);
  // Deleting the functions without calling CloseAll first has to take the open window along, even
  // though its control stays silent.
  windows.functions.reset();
  EXPECT_EQ(windows.Template().GetDocumentCount(), 0);
  EXPECT_EQ(windows.framework.main.GetChildCount(), 0);
  EXPECT_EQ(windows.RegisteredControls(), 0u);
  // The fixture's destructor calls CloseAll through this pointer, so it must not stay null.
  windows.functions = std::make_unique<CDtmFunctions>();
}

// One inch is 96 pixels or 2540 HIMETRIC units. 300 pixels are 7937.5 units and 150 are 3968.75,
// rounded to the 7938 and 3969 the control receives.
TEST(ControlWindowsLayout, TheControlFollowsItsViewInHimetric) {
  ControlWindows windows;
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(windows.Open(101, invokeId));
  CControlContainerView& view = windows.Document(0)->GetFrame()->GetView();
  fdt_test::ClearLog(windows.Control(0));
  view.MoveWindow(0, 0, 300, 150);
  EXPECT_EQ(fdt_test::LogLines(windows.Control(0)), (std::vector<std::u16string>{u"SetExtent 1 7938 3969", u"Update"}));
  CRect area;
  view.GetControlWindow().GetClientRect(&area);
  EXPECT_EQ(area.Width(), 300);
  EXPECT_EQ(area.Height(), 150);
  // The view fills its frame, and the control its view.
  windows.Document(0)->GetFrame()->MoveWindow(0, 0, 480, 240);
  view.GetControlWindow().GetClientRect(&area);
  EXPECT_EQ(area.Width(), 480);
  EXPECT_EQ(area.Height(), 240);
}

// The target is a gap in the order before the move: n means in front of document n, and 3 means
// behind the last of three. Moving 0 to 2 therefore gives 1, 0, 2, while 0 to 1 leaves everything
// in place.
TEST(ControlWindowsLayout, DocumentsMoveInTheirOrderAndStoredPositionsWaitWhileTabsShow) {
  struct Case {
    int from, to;
    std::vector<int> order;  // the documents by their opening order
  };
  const Case cases[] = {{0, 3, {1, 2, 0}}, {2, 0, {2, 0, 1}}, {1, 0, {1, 0, 2}}, {0, 1, {0, 1, 2}},
                        {0, 2, {1, 0, 2}}, {2, 2, {0, 1, 2}}, {1, 3, {0, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    ControlWindows windows;
    CStdStr<WCHAR> ids[3];
    ASSERT_TRUE(windows.Open(101, ids[0]));
    ASSERT_TRUE(windows.Open(102, ids[1]));
    ASSERT_TRUE(windows.Open(104, ids[2]));
    const int changes = windows.listener.changes;
    EXPECT_TRUE(windows.host.MoveDocument(c.from, c.to));
    // The change is reported once even for a move that alters nothing, such as 2 to 2.
    EXPECT_EQ(windows.listener.changes, changes + 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(windows.Document(i)->GetWrapper()->GetInvokeId(), ids[c.order[static_cast<std::size_t>(i)]]);
    }
    // A source may be 0 to 2 and a target 0 to 3, one more than the last index. The three refused
    // calls lie just outside these ranges.
    EXPECT_FALSE(windows.host.MoveDocument(3, 0));
    EXPECT_FALSE(windows.host.MoveDocument(0, 4));
    EXPECT_FALSE(windows.host.MoveDocument(-1, 0));
  }

  ControlWindows windows;
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(windows.Open(101, invokeId));
  IControlWrapper* wrapper = windows.Document(0)->GetWrapper();
  std::vector<CRect> rects;
  ASSERT_TRUE(windows.host.GetWindowRects(wrapper, rects));
  ASSERT_EQ(rects.size(), 1u);
  const CRect shown = rects[0];
  // Makes sure that there is a real rectangle to compare; two empty ones would be equal without
  // proving anything.
  EXPECT_GT(shown.Width(), 0);
  // Tabs: stored positions are not applied.
  EXPECT_TRUE(windows.host.SetWindowRects(wrapper, {CRect(10, 20, 110, 220)}));
  ASSERT_TRUE(windows.host.GetWindowRects(wrapper, rects));
  EXPECT_EQ(rects[0], shown);
}

TEST(ControlWindowsInformation, WrittenAndReadBackAndDamagedElementsRefused) {
  ControlWindows windows;
  CStdStr<WCHAR> first, second;
  ASSERT_TRUE(windows.Open(104, first));
  ASSERT_TRUE(windows.Open(200, second));
  // WriteWindowInformation writes into the element at the cursor, and AddElement has moved the
  // cursor to the new one.
  CXmlReader document;
  ASSERT_TRUE(document.AddElement(u"WindowInformation"));
  ASSERT_TRUE(windows.host.WriteWindowInformation(document));
  CStdStr<WCHAR> text;
  document.GetDocument()->GetXmlText(text);

  // The text goes through a second reader, so the test covers the written form of the settings and
  // not only the element tree in memory.
  CXmlReader read;
  ASSERT_TRUE(read.GetDocument()->ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(text))));
  ASSERT_TRUE(read.GotoRootElement());
  std::vector<ControlWindowRecord> records;
  ASSERT_TRUE(ReadWindowInformation(read, records)) << korvel::text::Utf16ToUtf8(text);
  ASSERT_EQ(records.size(), 2u);
  const struct {
    const char16_t* name;
    LONG functionId;
    CStdStr<WCHAR> invokeId;
  } expected[] = {{u"Data Recorder", 104, first}, {u"Axis Settings", 200, second}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(records[i].name, expected[i].name);
    EXPECT_EQ(records[i].systemTag, windows.dtm->GetSystemTag());
    EXPECT_EQ(records[i].functionId, expected[i].functionId);
    EXPECT_EQ(records[i].invokeId, expected[i].invokeId);
    std::vector<CRect> rects;
    ASSERT_TRUE(windows.host.GetWindowRects(windows.Document(static_cast<int>(i))->GetWrapper(), rects));
    EXPECT_EQ(records[i].positions, rects);
  }

  // Both window texts are left without their end tag so that each case can add positions before
  // closing the element.
  const std::string window = "<ControlWindow Name=\"A\" SystemTag=\"T\" FunctionId=\"7\" InvokeId=\"I\">";
  const std::string elementWindow =
      "<ControlWindow><Name>A</Name><SystemTag>T</SystemTag><FunctionId>0x66</FunctionId><InvokeId>I</InvokeId>"
      "<Position><XPosition>-8</XPosition><YPosition>-30</YPosition><Width>100</Width><Height>50</Height>"
      "</Position>";
  // Reading stops at the first damaged window and keeps those before it, so a false answer can
  // come with records. The fourth and fifth cases fail on a negative width and on a right edge of
  // 2147483000 + 1000, beyond the largest 32-bit value 2147483647.
  const struct {
    std::string xml;
    bool ok;
    std::size_t read;
  } inputs[] = {
      {"<WindowInformation/>", true, 0},
      {"<WindowInformation>" + window + "</ControlWindow></WindowInformation>", true, 1},
      {"<WindowInformation><ControlWindow Name=\"A\" SystemTag=\"T\" InvokeId=\"I\"/></WindowInformation>", false, 0},
      {"<WindowInformation>" + window +
           "<Position XPosition=\"1\" YPosition=\"2\" Width=\"-3\" Height=\"4\"/></ControlWindow></WindowInformation>",
       false, 0},
      {"<WindowInformation>" + window +
           "<Position XPosition=\"2147483000\" YPosition=\"2\" Width=\"1000\" Height=\"4\"/></ControlWindow>"
           "</WindowInformation>",
       false, 0},
      {"<WindowInformation>" + window + "<Position XPosition=\"1\" YPosition=\"2\" Width=\"3\"/></ControlWindow>" +
           window + "</ControlWindow></WindowInformation>",
       false, 0},
      {"<WindowInformation>" + window + "</ControlWindow><ControlWindow Name=\"B\"/></WindowInformation>", false, 1},
      // The values as child elements' texts (older files, the shipped default settings): the same rules.
      {"<WindowInformation>" + elementWindow + "</ControlWindow></WindowInformation>", true, 1},
      {"<WindowInformation><ControlWindow><Name>A</Name><SystemTag>T</SystemTag><FunctionId>7</FunctionId>"
       "</ControlWindow></WindowInformation>",
       false, 0},
      {"<WindowInformation>" + elementWindow +
           "<Position><XPosition>1</XPosition><YPosition>2</YPosition><Width>-3</Width><Height>4</Height></Position>"
           "</ControlWindow></WindowInformation>",
       false, 0},
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.xml);
    CXmlReader damaged;
    ASSERT_TRUE(damaged.GetDocument()->ParseText(CStdStr<char>(input.xml)));
    ASSERT_TRUE(damaged.GotoRootElement());
    std::vector<ControlWindowRecord> got;
    EXPECT_EQ(ReadWindowInformation(damaged, got), input.ok);
    EXPECT_EQ(got.size(), input.read);
  }
  // The element form's values as read.
  CXmlReader elements;
  ASSERT_TRUE(elements.GetDocument()->ParseText(
      CStdStr<char>("<WindowInformation>" + elementWindow + "</ControlWindow></WindowInformation>")));
  ASSERT_TRUE(elements.GotoRootElement());
  std::vector<ControlWindowRecord> got;
  ASSERT_TRUE(ReadWindowInformation(elements, got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, u"A");
  EXPECT_EQ(got[0].systemTag, u"T");
  EXPECT_EQ(got[0].functionId, 0x66);
  EXPECT_EQ(got[0].invokeId, u"I");
  // A position is stored as corner and size but read as a rectangle: -8 + 100 gives the right edge
  // 92, and -30 + 50 the bottom 20. Negative corners are valid, negative sizes are not.
  EXPECT_EQ(got[0].positions, std::vector<CRect>{CRect(-8, -30, 92, 20)});
}

// A project whose device item shows two control windows, saved as the persistence manager saves it and
// closed (its windows go with it), then loaded: the windows open again under their invoke ids, each at its
// place (the windows are not tabs here).
struct SavedWindows {
  Projects projects;
  FakeWindowFramework framework;
  CountingListener listener;
  CDocManagerEx host;
  // The settings work on the manager and the host above, so they are declared after both and are
  // destroyed before them.
  CProjectSettings settings{projects.manager, &host};
  CXmlReader container;
  std::vector<std::u16string> tags;
  std::vector<CXmlDtmProjectData> parts;
  CStdStr<WCHAR> dictionary, recorder;
  std::u16string deviceTag;

  SavedWindows() {
    // While tabs show, stored positions are not applied, so the two rectangles set below would be
    // lost.
    framework.tabs = false;
    host.SetFramework(&framework);
    host.SetChangeListener(&listener);
    EXPECT_EQ(host.CreateControlTemplate(), 1);
    projects.manager.SetDocumentManager(&host);
    // The entries are made in the defaults under the DTM's own prefix before any item exists. The
    // instance created here and the one created again at the load both start from them.
    fdt_test::SetText(projects.defaults, u"DtmVantra.Functions", ReadFunctionsDocument());
    for (const char16_t* id : {u"101", u"104"}) {
      fdt_test::SetText(projects.defaults, std::u16string(u"DtmVantra.ActiveXGuid.") + id, Bare(CLSID_TestControl));
    }
    EXPECT_TRUE(projects.manager.CreateProject(u"P", true));
    CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
    CNetworkDtmItem* device =
        driver ? projects.Add(projects.Topology().FindChannelItem(u"usb/1"), u"vantra-a") : nullptr;
    // A constructor cannot use the fatal assertions, so it records the failure and returns. The
    // list of tags then stays empty, which makes a test that checks its size stop.
    if (device == nullptr) {
      ADD_FAILURE() << "no device item";
      return;
    }
    deviceTag = device->GetDtmWrapper()->GetSystemTag();
    EXPECT_TRUE(device->OpenFunction(101, dictionary));
    EXPECT_TRUE(device->OpenFunction(104, recorder));
    EXPECT_EQ(Template().GetDocumentCount(), 2);
    EXPECT_TRUE(host.SetWindowRects(Template().GetDocument(0)->GetWrapper(), {CRect(10, 20, 410, 320)}));
    EXPECT_TRUE(host.SetWindowRects(Template().GetDocument(1)->GetWrapper(), {CRect(30, 40, 530, 440)}));
    // The network goes into "ActiveController". Returning to the root before the container content
    // is written makes "WindowInformation" its sibling, where ReadWindows looks for it.
    container.AddElement(u"Container");
    container.AddElement(u"ActiveController");
    EXPECT_TRUE(settings.WriteNetwork(container));
    container.GotoRootElement();
    EXPECT_TRUE(settings.WriteContainerContent(container));
    EXPECT_TRUE(settings.GetDtmList(tags));
    for (const std::u16string& tag : tags) {
      // One part is saved for each tag at the same index; Load relies on this pairing, and
      // LoadDtmData refuses a part whose tag differs.
      CXmlDtmProjectData part;
      EXPECT_TRUE(settings.SaveDtmData(tag, part));
      parts.push_back(part);
    }
    projects.manager.GetProject()->DisconnectAll();
    EXPECT_TRUE(settings.CloseProject());
  }

  // The project goes while the host of its windows is still there.
  ~SavedWindows() {
    // A test that never loaded has no project here, since the constructor closed its own, and
    // there would be nothing to disconnect.
    if (!projects.manager.HasProject()) return;
    projects.manager.GetProject()->DisconnectAll();
    projects.manager.CloseProject();
  }

  CControlContainerDocTemplate& Template() { return *host.GetTemplate(); }
  // Loads the saved settings as the persistence manager does; the container's cursor back at its root.
  bool Load() {
    // The order is fixed: the network first, so that each part finds its item; then the parts, so
    // that the DTMs can start; then the finish, which opens windows of started DTMs. The cursor
    // returns to the root because the finish searches from there.
    container.GotoRootElement();
    if (!settings.OpenProject(container)) return false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (!settings.LoadDtmData(tags[i], parts[i])) return false;
    }
    container.GotoRootElement();
    return settings.FinishLoading(container);
  }
  // The function ids of the open windows, in their order.
  std::vector<LONG> OpenFunctions() {
    std::vector<LONG> ids;
    for (int i = 0; i < Template().GetDocumentCount(); ++i)
      ids.push_back(Template().GetDocument(i)->GetWrapper()->GetFunctionId());
    return ids;
  }
};

TEST(ControlWindowsInformation, TheWindowsOfASavedProjectOpenAgainAtLoadUnderTheirInvokeIdsAndPlaces) {
  SavedWindows saved;
  // The network holds two DTM items besides the host, the driver and the device, and each has its
  // own part.
  ASSERT_EQ(saved.tags.size(), 2u);
  EXPECT_EQ(saved.Template().GetDocumentCount(), 0) << "the windows closed with the project";
  EXPECT_EQ(saved.framework.main.GetChildCount(), 0);

  ASSERT_TRUE(saved.Load());
  ASSERT_EQ(saved.OpenFunctions(), (std::vector<LONG>{101, 104}));
  const CStdStr<WCHAR> invokeIds[] = {saved.dictionary, saved.recorder};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    CControlContainerDoc* document = saved.Template().GetDocument(i);
    EXPECT_EQ(document->GetWrapper()->GetInvokeId(), invokeIds[i]);
    EXPECT_EQ(document->GetWrapper()->GetSystemTag(), saved.deviceTag);
    // The control was initialised under the saved invoke id (its window shows it).
    EXPECT_EQ(document->GetFrame()->GetView().GetControlWindow().GetWindowText(), invokeIds[i]);
  }
  // The window opened last is the active one and stands where it stood (the main window keeps only the
  // active child at a rectangle of its own).
  std::vector<CRect> rects;
  ASSERT_TRUE(saved.host.GetWindowRects(saved.Template().GetDocument(1)->GetWrapper(), rects));
  EXPECT_EQ(rects, std::vector<CRect>{CRect(30, 40, 530, 440)});
  EXPECT_EQ(saved.framework.main.GetChildCount(), 2);
  GrabForReview(saved.framework.main, "control_windows_reopened");
}

// A saved window whose control is not installed (the suite's controls left out) is passed over at the load
// without a message; the others open.
TEST(ControlWindowsInformation, AWindowWhoseControlIsNotInstalledIsPassedOverQuietly) {
  SavedWindows saved;
  constexpr CLSID kNotInstalled = {0x0badc0de, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
  // Changed after saving and before loading: the settings still list both windows, but the device
  // created at the load names a class that is not registered for function 104.
  fdt_test::SetText(saved.projects.defaults, u"DtmVantra.ActiveXGuid.104", Bare(kNotInstalled));
  korvel::uitest::UiScript script;  // no message
  // The load succeeds although one window is missing, because FinishLoading does not pass on the
  // answer of ReadWindows.
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.OpenFunctions(), std::vector<LONG>{101});
  EXPECT_TRUE(script.Boxes().empty());
}

TEST(ControlWindowsInformation, AWindowThatCannotOpenAgainCostsOnlyItself) {
  SavedWindows saved;
  ASSERT_TRUE(saved.Load());
  CNetworkDtmItem* device = saved.projects.Topology().FindDtmItem(saved.deviceTag);
  ASSERT_NE(device, nullptr);
  // Builds one window element in the attribute form. Without a place it has no position at all,
  // which is valid and leaves the window where the frame puts it.
  auto window = [&](const std::u16string& tag, LONG functionId, const char* invokeId, bool placed) {
    std::string text = "<ControlWindow Name=\"W\" SystemTag=\"" + korvel::text::Utf16ToUtf8(tag) + "\" FunctionId=\"" +
                       std::to_string(functionId) + "\" InvokeId=\"" + invokeId + "\">";
    if (placed) text += "<Position XPosition=\"5\" YPosition=\"6\" Width=\"300\" Height=\"200\"/>";
    return text + "</ControlWindow>";
  };
  const std::u16string tag = saved.deviceTag;
  // The answer is true only if every window was read and opened, while the list shows what opened
  // regardless. In the fourth case the reader fails at "B", yet the record read before it still
  // opens function 101.
  const struct {
    const char* what;
    std::string windows;
    bool all;
    std::vector<LONG> opened;
  } cases[] = {
      {"no window information", "", false, {}},
      {"an item that is not in the network",
       "<WindowInformation>" + window(u"0badcafe-0000-0000-0000-000000000000", 101, "A", true) +
           window(tag, 104, "B", true) + "</WindowInformation>",
       false,
       {104}},
      {"a function the DTM does not offer",
       "<WindowInformation>" + window(tag, 999, "A", true) + window(tag, 101, "B", true) + "</WindowInformation>",
       false,
       {101}},
      {"a damaged element after a sound one",
       "<WindowInformation>" + window(tag, 101, "A", true) + "<ControlWindow Name=\"B\"/></WindowInformation>",
       false,
       {101}},
      {"a window without its place",
       "<WindowInformation>" + window(tag, 104, "A", false) + "</WindowInformation>",
       true,
       {104}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The load has left two windows open, and each case leaves its own. An open function would
    // only be activated, so they are all closed before the next case counts.
    ASSERT_TRUE(device->CloseAllFunctions());
    ASSERT_EQ(saved.Template().GetDocumentCount(), 0);
    CXmlReader container;
    ASSERT_TRUE(container.GetDocument()->ParseText(CStdStr<char>("<Container>" + c.windows + "</Container>")));
    ASSERT_TRUE(container.GotoRootElement());
    EXPECT_EQ(saved.settings.ReadWindows(container), c.all);
    EXPECT_EQ(saved.OpenFunctions(), c.opened);
  }
  // A window opened at its stored place.
  std::vector<CRect> rects;
  ASSERT_TRUE(device->CloseAllFunctions());
  CXmlReader placed;
  ASSERT_TRUE(placed.GetDocument()->ParseText(CStdStr<char>(
      "<Container><WindowInformation>" + window(tag, 101, "P", true) + "</WindowInformation></Container>")));
  ASSERT_TRUE(placed.GotoRootElement());
  ASSERT_TRUE(saved.settings.ReadWindows(placed));
  ASSERT_TRUE(saved.host.GetWindowRects(saved.Template().GetDocument(0)->GetWrapper(), rects));
  // The corner 5, 6 with the size 300 by 200 gives the right edge 305 and the bottom 206.
  EXPECT_EQ(rects, std::vector<CRect>{CRect(5, 6, 305, 206)});
  EXPECT_EQ(saved.Template().GetDocument(0)->GetWrapper()->GetInvokeId(), u"P");
}

}  // namespace
