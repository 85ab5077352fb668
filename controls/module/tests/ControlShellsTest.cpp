// The three controls in the test container: opened by the device DTM's functions and bound to it through
// Init, their views filling their windows at every extent, the Properties verb, the about box through the
// dispatch interface, the property exchange through the frame's wrapper, the interface tables with and
// without an implementation, the dictionary's events part, and the unbinding when the window goes.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QWidget>

#include <string>
#include <vector>

#include "ControlsContainer.h"
#include "controls/framework/FrameworkResources.h"
#include "platform/com/bstr.h"
#include "platform/ui/olecontrol.h"
#include "platform/ui/propsheet.h"

using namespace controls_test;
using korvel::com::CComBSTR;

namespace {

// Registers an environment, then runs the same checks over the rows of kControls or drives one
// control by its function id. The call sits in an initializer of a namespace-scope variable, so it
// runs before main and the environment is in place when the tests start. Googletest takes
// ownership of the object, so nothing here may delete it; the pointer exists only to give the call
// a place to run. Most tests build their own ControlsContainer, whose destructor lets the DTM
// accept unregistering and closes what is still open, so no window carries over into the next
// pass.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(
    KORVEL_REGSVR, {CONTROLS_MODULE, FDT_TEST_DTM}, [] { korvel::uitest::EnsureApplication(); }));

// The tests loop over several controls in one body, so a failure needs the control's name beside
// it. The name is UTF-16 and is turned into UTF-8 for the narrow trace message.
std::string Trace(const ControlClass& control) { return korvel::text::Utf16ToUtf8(control.name); }

TEST(ControlShells, EachFunctionOpensItsControlWhichInitRegistersWithTheDtm) {
  for (const ControlClass& control : kControls) {
    SCOPED_TRACE(Trace(control));
    ControlsContainer container;
    CStdStr<WCHAR> invokeId;
    ASSERT_TRUE(container.Open(control.functionId, invokeId));
    IUnknown* made = container.Control(0);
    ASSERT_NE(made, nullptr);
    CLSID clsid{};
    ASSERT_EQ(As<IPersistStreamInit>(made)->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, *control.clsid)) << "the class the function names";
    // Comparing the whole filtered log checks the number of calls too: a second registration would
    // add a line and fail. DtmLog matches its prefix at the start of a line, so lines beginning
    // with "UnregisterActiveXControl" are not picked up here. The logged argument is the function
    // id, for example "RegisterActiveXControl 101", while unregistering logs the invoke id.
    EXPECT_EQ(container.DtmLog(u"RegisterActiveXControl"),
              (std::vector<std::u16string>{u"RegisterActiveXControl " +
                                           korvel::text::Utf8ToUtf16(std::to_string(control.functionId))}));
    CComPtr<IPrivateDtmActiveXControlInformation> information = As<IPrivateDtmActiveXControlInformation>(made);
    ASSERT_TRUE(information);
    LONG functionId = 0;
    EXPECT_EQ(information->GetFunctionId(&functionId), S_OK);
    EXPECT_EQ(functionId, control.functionId);
    CComBSTR invoke, classId, coClassId;
    EXPECT_EQ(information->GetInvokeId(&invoke), S_OK);
    EXPECT_EQ(invoke.Text(), invokeId);
    EXPECT_EQ(information->GetClassId(&classId), S_OK);
    EXPECT_EQ(information->GetCoClassId(&coClassId), S_OK);
    EXPECT_EQ(classId.Text(), korvel::com::GuidToString(*control.clsid)) << "braced";
    EXPECT_EQ(coClassId.Text(), classId.Text());
    // A null out pointer is answered with E_FAIL on this interface, not with the E_POINTER usual
    // in COM.
    EXPECT_EQ(information->GetFunctionId(nullptr), E_FAIL);
    EXPECT_EQ(information->GetInvokeId(nullptr), E_FAIL);
    EXPECT_EQ(information->GetClassId(nullptr), E_FAIL);

    // Closing the window through the function lets the control go: it unregisters, the DTM reports the close.
    ASSERT_TRUE(container.Function(control.functionId)->CloseAll());
    EXPECT_EQ(container.Template().GetDocumentCount(), 0);
    EXPECT_EQ(container.DtmLog(u"UnregisterActiveXControl"),
              (std::vector<std::u16string>{u"UnregisterActiveXControl " + invokeId}));
  }
}

TEST(ControlShells, TheViewFillsTheControlAtEveryExtent) {
  for (const ControlClass& control : kControls) {
    SCOPED_TRACE(Trace(control));
    ControlsContainer container;
    CStdStr<WCHAR> invokeId;
    ASSERT_TRUE(container.Open(control.functionId, invokeId));
    CWnd& window = container.View(0).GetControlWindow();
    CRect view;
    container.View(0).GetClientRect(&view);
    // The control's own view: the one window inside the control's.
    const auto viewOf = [&] {
      // Only direct children count, so widgets nested deeper inside the control's view do not
      // disturb the search. With no child or several, the empty rectangle returned below cannot
      // equal the non-empty client rectangle, and the comparison fails.
      const QList<QWidget*> children = window.GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      if (children.size() != 1) return CRect();
      const QRect geometry = children.front()->geometry();
      // The right and bottom edges are computed from the width and height because QRect::right()
      // is x + width - 1, one less than the exclusive edge that CRect holds. A child at 0,0 of 517
      // by 303 gives CRect(0, 0, 517, 303).
      return CRect(geometry.x(), geometry.y(), geometry.x() + geometry.width(), geometry.y() + geometry.height());
    };
    CRect placed;
    window.GetClientRect(&placed);
    EXPECT_EQ(placed.Size(), view.Size()) << "the control fills the frame's view";
    EXPECT_EQ(viewOf(), placed) << "and its own view fills the control";
    // The size is given in pixels and read back through IOleObject in HIMETRIC, 2540 units to the
    // inch. 517 * 2540 / 96 is 13678.96 and 303 * 2540 / 96 is 8016.88, so the expected 13679 and
    // 8017 also show that the conversion rounds to nearest instead of cutting off.
    ASSERT_EQ(korvel::ui::SetControlExtent(container.Control(0), 517, 303), S_OK);
    SIZEL extent{};
    ASSERT_EQ(As<IOleObject>(container.Control(0))->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, 13679) << "HIMETRIC at 96 pixels per inch";
    EXPECT_EQ(extent.cy, 8017);
    window.GetClientRect(&placed);
    EXPECT_EQ(placed, CRect(0, 0, 517, 303));
    EXPECT_EQ(viewOf(), CRect(0, 0, 517, 303));
  }
}

TEST(ControlShells, ThePropertiesVerbShowsTheEmptyPageAndAboutBoxIsTheOneMember) {
  for (const ControlClass& control : kControls) {
    SCOPED_TRACE(Trace(control));
    ControlsContainer container;
    CStdStr<WCHAR> invokeId;
    ASSERT_TRUE(container.Open(control.functionId, invokeId));
    IUnknown* made = container.Control(0);
    korvel::uitest::UiScript script;
    // The handler has to be queued before DoVerb, since the sheet is answered while that call is
    // still running. Pending() at 0 afterwards shows that the sheet really came up; without that
    // check a verb that did nothing but return S_OK would pass.
    script.OnDialog([&](korvel::uitest::Driver& sheet) {
      auto* properties = dynamic_cast<CPropertySheet*>(&sheet.Window());
      ASSERT_NE(properties, nullptr);
      EXPECT_EQ(properties->GetWindowText(), control.name);
      ASSERT_EQ(properties->GetPageCount(), 1);
      CWnd* text = properties->GetActivePage()->GetDlgItem(IDC_PROPPAGE_TEXT);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->GetWindowText(), u"This control has no properties to set.");
      EXPECT_EQ(properties->GetActivePage()->GetTitle(), u"General");
      sheet.Click(IDOK);
    });
    CRect rect(0, 0, 10, 10);
    EXPECT_EQ(As<IOleObject>(made)->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, &rect), S_OK);
    EXPECT_EQ(script.Pending(), 0u);

    CComPtr<IDispatch> dispatch = As<IDispatch>(made);
    ASSERT_TRUE(dispatch);
    script.OnDialog([&](korvel::uitest::Driver& about) {
      EXPECT_EQ(about.Window().GetWindowText(), control.aboutCaption);
      about.Click(IDOK);
    });
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(dispatch->Invoke(DISPID_ABOUTBOX, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(script.Pending(), 0u);
    // The next two calls mark the limits of the dispatch interface: another member id is unknown,
    // and the about box answers only as a method, not as a property get.
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(dispatch->Invoke(DISPID_ABOUTBOX, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // The control's dispatch and event interfaces are its IDispatch; the FDT interface is dual over it.
    const IID* dispatchIds[] = {&DIID__DParameterDictionary, &DIID__DControllerMonitor, &DIID__DDataRecorder};
    // The row's position in kControls picks the interface id, so dispatchIds must keep the order
    // of that table: 102 is its second row and takes DIID__DControllerMonitor. The subtraction
    // works only because the loop variable is a reference into the array; a copy would have an
    // unrelated address.
    const IID& own = *dispatchIds[&control - kControls];
    CComPtr<IUnknown> asOwn;
    EXPECT_EQ(made->QueryInterface(own, reinterpret_cast<void**>(&asOwn)), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(dispatch.p), asOwn.p);
    CComPtr<IDtmActiveXControl> fdt = As<IDtmActiveXControl>(made);
    // Starting from 7 makes the expected 0 prove that the call wrote the count.
    UINT count = 7;
    EXPECT_EQ(fdt->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"AboutBox");
    // The FDT interface resolves no names, not even "AboutBox", although the control's own
    // dispatch interface carries out that member by its id.
    EXPECT_EQ(fdt->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // The identity is one object.
    CComPtr<IUnknown> first, second;
    // COM requires a query for IUnknown to give the same pointer whichever interface it is asked
    // through. Clients compare these pointers to tell whether two interfaces belong to one object.
    made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first));
    fdt->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second));
    EXPECT_EQ(first.p, second.p);
  }
}

TEST(ControlShells, ThePropertyExchangeIsSavedByTheWrapperAndLoadedBack) {
  ControlsContainer container;
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(container.Open(101, invokeId));
  auto* wrapper = dynamic_cast<CDtmActiveXControlWrapper*>(container.Document(0)->GetWrapper());
  ASSERT_NE(wrapper, nullptr);
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_TRUE(wrapper->SaveState(stream));
  ULARGE_INTEGER size{};
  LARGE_INTEGER zero{};
  // Moving by zero from the current position changes nothing but reports the position, which after
  // the save is the number of bytes written: four for the version and four for the flag.
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_CUR, &size), S_OK);
  EXPECT_EQ(size.QuadPart, 8u) << "the version and the dictionary's Show Active Update";
  // A stream has one position for reading and writing, so it must be rewound after each write or
  // read before the next pass over the data.
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  BYTE bytes[8] = {};
  ULONG read = 0;
  ASSERT_EQ(stream->Read(bytes, 8, &read), S_OK);
  // The integers are stored low byte first, so 0x00010000 appears as 00 00 01 00.
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 4), (std::vector<BYTE>{0x00, 0x00, 0x01, 0x00})) << "version 0x10000";
  EXPECT_EQ(std::vector<BYTE>(bytes + 4, bytes + 8), (std::vector<BYTE>{0x01, 0x00, 0x00, 0x00})) << "on";
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  CComPtr<IPersistStreamInit> persist = As<IPersistStreamInit>(container.Control(0));
  EXPECT_EQ(persist->Load(stream), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  // Switched off by a load (of whose value only the low byte counts), it is saved off.
  for (const auto& [stored, saved] : {std::pair<BYTE, BYTE>{0x00, 0x00}, {0x01, 0x01}, {0x00, 0x00}}) {
    CComPtr<IStream> state;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &state), S_OK);
    const BYTE image[8] = {0x00, 0x00, 0x01, 0x00, stored, 0x01, 0x00, 0x00};
    ULONG put = 0;
    state->Write(image, 8, &put);
    state->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(persist->Load(state), S_OK);
    CComPtr<IStream> again;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &again), S_OK);
    ASSERT_TRUE(wrapper->SaveState(again));
    again->Seek(zero, STREAM_SEEK_SET, nullptr);
    BYTE out[8] = {};
    ASSERT_EQ(again->Read(out, 8, &read), S_OK);
    EXPECT_EQ(out[4], saved);
    EXPECT_EQ(out[5], 0x00) << "the high bytes are not kept";
  }
  // A stream that ends before the version is refused.
  CComPtr<IStream> shortStream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &shortStream), S_OK);
  ULONG written = 0;
  // Three bytes are one short of the four-byte version, so the load fails on its first field.
  // InitNew must still succeed on the same object afterwards.
  shortStream->Write(bytes, 3, &written);
  shortStream->Seek(zero, STREAM_SEEK_SET, nullptr);
  EXPECT_NE(persist->Load(shortStream), S_OK);
  EXPECT_EQ(persist->InitNew(), S_OK);
}

// "Show Active Update" chosen in the dictionary's own menu, as the user's right click opens it: the wrapper
// saves the state it left, and a load of what it saved brings that state back over a later choice.
TEST(ControlShells, TheDictionarysShowActiveUpdateChosenInItsMenuIsSavedAndALoadRestoresIt) {
  ControlsContainer container;
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(container.Open(101, invokeId));
  auto* wrapper = dynamic_cast<CDtmActiveXControlWrapper*>(container.Document(0)->GetWrapper());
  ASSERT_NE(wrapper, nullptr);
  QTreeWidget* grid = container.View(0).GetControlWindow().GetWidget()->findChild<QTreeWidget*>();
  ASSERT_NE(grid, nullptr);
  // The state is read from the layout: the grid's last column is 10 pixels wide while Show Active
  // Update is on and 0 while it is off.
  const auto markerWidth = [&] { return grid->header()->sectionSize(grid->columnCount() - 1); };
  const auto choose = [&] {
    korvel::uitest::UiScript script;
    // The menu choice is queued first because sendEvent delivers the click synchronously and the
    // menu is answered before it returns.
    script.OnPopupMenuEntry(u"Show Active Update");
    const QPoint local(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, local, grid->viewport()->mapToGlobal(local));
    QCoreApplication::sendEvent(grid->viewport(), &click);
    EXPECT_EQ(script.Pending(), 0u);
  };
  // Saves into a new stream and returns the low byte of the flag, 0x00 or 0x01. The stream is
  // rewound twice, once to read the bytes here and once so that the caller can pass it straight to
  // Load. The checks are EXPECT ones because googletest's ASSERT macros need a function that
  // returns void.
  const auto saved = [&](CComPtr<IStream>& stream) {
    stream.Release();
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_TRUE(wrapper->SaveState(stream));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    BYTE bytes[8] = {};
    ULONG read = 0;
    EXPECT_EQ(stream->Read(bytes, 8, &read), S_OK);
    EXPECT_EQ(read, 8u);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return bytes[4];
  };
  EXPECT_EQ(markerWidth(), 10) << "on at the start";
  choose();
  EXPECT_EQ(markerWidth(), 0);
  CComPtr<IStream> off;
  EXPECT_EQ(saved(off), 0x00);
  choose();
  EXPECT_EQ(markerWidth(), 10);
  CComPtr<IStream> on;
  EXPECT_EQ(saved(on), 0x01);
  // The control is on at this point and the stream holds off, so the width can drop to 0 only
  // through the load.
  ASSERT_EQ(As<IPersistStreamInit>(container.Control(0))->Load(off), S_OK);
  EXPECT_EQ(markerWidth(), 0) << "the layout redone";
  CComPtr<IStream> again;
  EXPECT_EQ(saved(again), 0x00);
  choose();
  EXPECT_EQ(markerWidth(), 10) << "the menu toggles from the loaded state";
}

// The interfaces of a control before its window exists (no implementation yet), and once it exists.
TEST(ControlShells, WithoutAWindowTheInterfacesAnswerAsTheyMustAndInitDoesNothing) {
  for (const ControlClass& control : kControls) {
    SCOPED_TRACE(Trace(control));
    ControlsContainer container;
    CComPtr<IUnknown> made;
    ASSERT_EQ(made.CoCreateInstance(*control.clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComPtr<IPrivateDtmActiveXControl> drive = As<IPrivateDtmActiveXControl>(made);
    CComPtr<IPrivateDtmActiveXControlInformation> information = As<IPrivateDtmActiveXControlInformation>(made);
    CComPtr<IDtmActiveXControl> fdt = As<IDtmActiveXControl>(made);
    ASSERT_TRUE(drive && information && fdt);
    VARIANT_BOOL answer = VARIANT_FALSE;
    ULONG rate = 0;
    LONG functionId = 0;
    CComBSTR text;
    // The elements of a braced list are evaluated from left to right, so these calls run in the
    // order written, and all of them run before the first result is checked.
    const HRESULT noImplementation[] = {drive->Connect(),
                                        drive->Disconnect(),
                                        drive->IsConnected(&answer),
                                        drive->StartRefresh(),
                                        drive->SetRefreshRate(100),
                                        drive->GetRefreshRate(&rate),
                                        drive->IsRefreshing(&answer),
                                        drive->StopRefresh(),
                                        drive->SetOnline(),
                                        drive->SetOffline(),
                                        drive->IsOnline(&answer),
                                        information->GetFunctionId(&functionId),
                                        information->GetInvokeId(&text)};
    for (HRESULT hr : noImplementation) EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(information->GetClassId(&text), S_OK) << "the class needs no implementation";
    EXPECT_EQ(fdt->PrepareToRelease(&answer), E_POINTER);
    // Both the DTM and the answer pointer are null here, which is refused even though there is
    // nothing to bind. With both given, the call below succeeds and answers true without reaching
    // the DTM, as the empty log shows.
    EXPECT_EQ(fdt->Init(CComBSTR(std::u16string_view(u"early")), nullptr, nullptr, nullptr), E_POINTER);
    answer = VARIANT_FALSE;
    CComPtr<IDtm> dtm = As<IDtm>(container.Dtm());
    EXPECT_EQ(fdt->Init(CComBSTR(std::u16string_view(u"early")), nullptr, dtm, &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_TRUE) << "nothing to bind yet";
    EXPECT_TRUE(container.DtmLog(u"RegisterActiveXControl").empty());

    // Made in a window of the container through the control site, the control has a fresh implementation.
    // The host window's caption names the module's own language.
    CWnd host, holder;
    CRect rect(0, 0, 300, 200);
    ASSERT_TRUE(host.Create(nullptr, u"en", WS_CHILD | WS_VISIBLE, rect, &container.framework.main, 0));
    ASSERT_TRUE(holder.CreateControl(*control.clsid, nullptr, WS_VISIBLE, rect, &host, 7000));
    CComPtr<IPrivateDtmActiveXControl> live = As<IPrivateDtmActiveXControl>(holder.GetControlUnknown());
    CComPtr<IPrivateDtmActiveXControlInformation> liveInformation =
        As<IPrivateDtmActiveXControlInformation>(holder.GetControlUnknown());
    EXPECT_EQ(live->IsConnected(&answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);
    // The window brings the implementation, so the call that failed above now succeeds. The id is
    // still 0 because Init has not been called on this control.
    EXPECT_EQ(liveInformation->GetFunctionId(&functionId), S_OK);
    EXPECT_EQ(functionId, 0);
    // The lambdas in the table capture nothing, so they convert to plain function pointers; name
    // serves only to label a failing step.
    struct Step {
      const char* name;
      HRESULT (*call)(IPrivateDtmActiveXControl*);
      HRESULT result;
    };
    // The rows form one sequence on a single control and must keep their order, because the same
    // call answers differently depending on what came before. SetOnline fails right after Connect
    // but succeeds after Disconnect, even though Disconnect itself answered E_FAIL; StartRefresh
    // succeeds the first time and fails after SetOnline.
    const Step steps[] = {
        {"Connect", [](IPrivateDtmActiveXControl* c) { return c->Connect(); }, S_OK},
        {"SetOnline", [](IPrivateDtmActiveXControl* c) { return c->SetOnline(); }, E_FAIL},
        {"StartRefresh", [](IPrivateDtmActiveXControl* c) { return c->StartRefresh(); }, S_OK},
        {"Disconnect", [](IPrivateDtmActiveXControl* c) { return c->Disconnect(); }, E_FAIL},
        {"SetOnline", [](IPrivateDtmActiveXControl* c) { return c->SetOnline(); }, S_OK},
        {"StartRefresh", [](IPrivateDtmActiveXControl* c) { return c->StartRefresh(); }, E_FAIL},
        {"SetOffline", [](IPrivateDtmActiveXControl* c) { return c->SetOffline(); }, S_OK},
        {"StopRefresh", [](IPrivateDtmActiveXControl* c) { return c->StopRefresh(); }, S_OK},
        {"SetRefreshRate", [](IPrivateDtmActiveXControl* c) { return c->SetRefreshRate(200); }, S_OK},
    };
    for (const Step& step : steps) EXPECT_EQ(step.call(live), step.result) << step.name;
    // The dictionary's and the monitor's update threads have a period (the one just set); the recorder
    // knows none.
    ULONG period = 0;
    const bool threaded = control.functionId == 101 || control.functionId == 102;
    // The 200 comes from the last step of the table. For the recorder the call fails and must
    // leave period at its initial 0.
    EXPECT_EQ(live->GetRefreshRate(&period), threaded ? S_OK : E_FAIL);
    EXPECT_EQ(period, threaded ? 200u : 0u);
    EXPECT_EQ(live->IsOnline(nullptr), E_FAIL);
    EXPECT_EQ(live->IsRefreshing(nullptr), E_FAIL);
    EXPECT_EQ(live->IsConnected(nullptr), E_FAIL);
    EXPECT_EQ(live->IsOnline(&answer), S_OK);
    EXPECT_EQ(answer, VARIANT_FALSE);
    EXPECT_EQ(live->GetRefreshRate(nullptr), E_FAIL);
    holder.DestroyWindow();
    host.DestroyWindow();
  }
}

TEST(ControlShells, EachControlHasItsOwnEventsPart) {
  for (const ControlClass& control : kControls) {
    SCOPED_TRACE(Trace(control));
    CComPtr<IUnknown> made;
    ASSERT_EQ(made.CoCreateInstance(*control.clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComPtr<IParameterDictionaryEvents> dictionary = As<IParameterDictionaryEvents>(made);
    CComPtr<IControllerMonitorEvents> monitor = As<IControllerMonitorEvents>(made);
    // Comparing two booleans checks both directions: the control with this id must offer the
    // interface and the others must not. The data recorder, 104, therefore has neither events
    // interface, while the adjustment interface below is common to all three.
    EXPECT_EQ(dictionary != nullptr, control.functionId == 101);
    EXPECT_EQ(monitor != nullptr, control.functionId == 102);
    EXPECT_TRUE(As<IPrivateAdjustmentClient>(made));
    if (dictionary) {
      // E_NOTIMPL tells these two calls apart from the E_FAIL that other calls give when the
      // implementation is absent. Releasing a null model is accepted.
      EXPECT_EQ(dictionary->UpdateParameterDictionary(), E_NOTIMPL);
      EXPECT_EQ(dictionary->UpdateParameterFilters(), E_NOTIMPL);
      EXPECT_EQ(dictionary->ReleaseParameterModel(nullptr), S_OK);
    }
    // Without an implementation there is no configuration to read again.
    if (monitor) {
      EXPECT_EQ(monitor->OnConfigurationSummary(CComBSTR(std::u16string_view(u"<Summary/>"))), E_FAIL);
    }
    // Without an implementation the adjustment is refused.
    EXPECT_EQ(As<IPrivateAdjustmentClient>(made)->DoAdjustment(1, 2, 3, 4, nullptr, nullptr), E_FAIL);
  }
}

TEST(ControlShells, AWindowThatGoesWithoutPrepareToReleaseUnregistersFromTheDtm) {
  ControlsContainer container;
  CStdStr<WCHAR> invokeId;
  ASSERT_TRUE(container.Open(102, invokeId));
  // The DTM is busy: the user's close of the window is refused, and tried again.
  fdt_test::SetAnswer(container.Dtm(), u"UnregisterActiveXControl", 0);
  // With the DTM answering 0, the close asks it once and then gives up, leaving the document open.
  container.Document(0)->OnCloseDocument();
  EXPECT_EQ(container.Template().GetDocumentCount(), 1) << "the window stays";
  EXPECT_EQ(container.DtmLog(u"UnregisterActiveXControl").size(), 1u);
  VARIANT_BOOL answer = VARIANT_TRUE;
  // A refusal is reported through the out parameter, not the HRESULT: the call itself succeeds.
  // The variable starts as true, so false shows that it was written.
  EXPECT_EQ(As<IDtmActiveXControl>(container.Control(0))->PrepareToRelease(&answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  // The window goes anyway (the frame's window closed): the control unregisters on its way out.
  fdt_test::SetAnswer(container.Dtm(), u"UnregisterActiveXControl", 1);
  // Without this, the refused attempts would still be in the log and the comparison with exactly
  // one line below would fail.
  fdt_test::ClearLog(container.Dtm());
  // This reference is taken before the window goes and keeps the COM object alive, so that it can
  // still be called afterwards.
  CComPtr<IPrivateDtmActiveXControl> control = As<IPrivateDtmActiveXControl>(container.Control(0));
  // Deactivating in place takes the window away without a PrepareToRelease call first, so the
  // unregistering has to come from the window's own teardown.
  ASSERT_EQ(As<IOleInPlaceObject>(container.Control(0))->InPlaceDeactivate(), S_OK);
  EXPECT_EQ(container.DtmLog(u"UnregisterActiveXControl"),
            (std::vector<std::u16string>{u"UnregisterActiveXControl " + invokeId}));
  EXPECT_EQ(control->Connect(), E_FAIL) << "its implementation went with the window";
}

}  // namespace
