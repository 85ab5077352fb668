// The frame's FDT container: its interfaces, its life, every method without its frame objects and with null
// pointers, and with the frame objects: the DTMs' events reaching waits and wrappers, the topology and
// catalog requests, the private notifications reaching the main window, the pools, help, project and
// options; the test DTMs call it as DTMs do.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <thread>

#include "HostingTestSupport.h"
#include "common/XmlReader.h"
#include "fdt/documents/ScanIdentification.h"
#include "fdt/ui/HelpProviders.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"

using namespace hosting_test;
using fdt_test::SetAnswer;
using fdt_test::SetText;
using korvel::com::CComPtr;

namespace {

// A BSTR argument freed at the end of the statement's scope.
class Arg {
 public:
  // The length is passed along, so an empty text becomes a BSTR of length zero and not a null
  // pointer. Tests that want null pass nullptr themselves.
  explicit Arg(const std::u16string& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Arg() { SysFreeString(text_); }
  // A copy would free the same BSTR a second time.
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;
  // The Arg keeps ownership. A temporary Arg lives until the end of the full expression, so the
  // text is valid during the call it is passed to and no longer.
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

// A BSTR result that frees itself.
struct Out {
  // The null start value lets str() tell a result that was never written, shown as "<null>", from
  // an empty text.
  BSTR text = nullptr;
  ~Out() { SysFreeString(text); }
  // This makes &out usable where a BSTR* is expected. It does not free a text already held, so an
  // Out takes one successful result; the tests reuse one only for calls that fail.
  BSTR* operator&() { return &text; }
  std::u16string str() const { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(u"<null>"); }
};

template <class I>
CComPtr<I> As(IUnknown* object) {
  // The result of QueryInterface is dropped here. If the object refuses the interface, the
  // returned pointer is empty and the caller's first use of it fails.
  CComPtr<I> result;
  object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result));
  return result;
}

// A bare container without any frame object, as the class object of the local server makes it.
CComPtr<IUnknown> BareContainer() {
  korvel::com::CComObject<CFdtContainer>* created = nullptr;
  EXPECT_EQ(korvel::com::CComObject<CFdtContainer>::CreateInstance(&created), S_OK);
  CComPtr<IUnknown> unknown;
  // The reference taken here belongs to the returned pointer and keeps the container alive for the
  // test.
  created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
  return unknown;
}

TEST(FdtContainerObject, InterfacesInTheirOrderAndNothingElse) {
  auto container = BareContainer();
  // The first two places matter: the checks below compare seen[0] and seen[1] as IDispatch and
  // IFdtContainer.
  const IID* order[] = {&IID_IDispatch,
                        &IID_IFdtContainer,
                        &IID_IDtmEvents,
                        &IID_IDtmAuditTrailEvents,
                        &IID_IFdtActiveX,
                        &IID_IFdtBulkData,
                        &IID_IFdtDialog,
                        &IID_IFdtTopology,
                        &IID_IPrivateFdtContainer,
                        &IID_IPrivateDtmEvents2,
                        &IID_IPrivateVersionFilePool,
                        &IID_IPrivateFirmwareFilePool,
                        &IID_IDtmScanEvents,
                        &IID_IHelp,
                        &IID_IProject,
                        &IID_IOptionsServer};
  std::vector<void*> seen;
  for (const IID* iid : order) {
    void* object = nullptr;
    ASSERT_EQ(container->QueryInterface(*iid, &object), S_OK);
    seen.push_back(object);
    // Only the address is kept for comparison, so the reference goes back at once; the container
    // pointer keeps the object alive. The cast from void* works because every COM interface starts
    // with the IUnknown methods.
    static_cast<IUnknown*>(object)->Release();
  }
  // IUnknown and IDispatch are the first interface, IFdtContainer; every other one is a part of its own.
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(static_cast<void*>(container.p), seen[0]);
  // IDispatch at index 0 is left out because it equals IFdtContainer. Among the other 15 addresses
  // std::unique finds equal neighbours only after sorting, and it returns end() when there are
  // none.
  std::sort(seen.begin() + 1, seen.end());
  EXPECT_EQ(std::unique(seen.begin() + 1, seen.end()), seen.end());
  // The pointer starts as non-null, so the first refusal has to be the one that clears it.
  void* object = reinterpret_cast<void*>(1);
  for (const IID& other : {IID_IDtm, IID_IFdtChannel, IID_IOptionsClient, IID_IStream, IID_IPersistStreamInit}) {
    EXPECT_EQ(container->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(container->QueryInterface(IID_IFdtContainer, nullptr), E_POINTER);

  // The IDispatch part of every FDT interface: no type information, no names, no late calls.
  const auto dispatchOf = [&](const IID& iid) {
    // The interface is asked for by its own id but held as IDispatch, which is valid only for
    // interfaces derived from IDispatch. Asking for IID_IDispatch would give the IFdtContainer
    // part each time, so the loop below lists just the derived ones.
    CComPtr<IDispatch> dispatch;
    container->QueryInterface(iid, reinterpret_cast<void**>(&dispatch));
    return dispatch;
  };
  for (const IID* iid : {&IID_IFdtContainer, &IID_IDtmEvents, &IID_IDtmAuditTrailEvents, &IID_IFdtActiveX,
                         &IID_IFdtBulkData, &IID_IFdtDialog, &IID_IFdtTopology, &IID_IDtmScanEvents}) {
    auto dispatch = dispatchOf(*iid);
    // Starting at 7 shows that the zero is really written.
    UINT count = 7;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(dispatch->GetTypeInfoCount(nullptr), E_POINTER);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(dispatch->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
    DISPID id = 0;
    // The name is a real method of IFdtContainer and is still reported as unknown, so callers have
    // to use the interface's own methods.
    LPOLESTR name = const_cast<LPOLESTR>(u"GetSchemaFolder");
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  }
}

TEST(FdtContainerObject, LivesWhileReferencedAndHoldsTheModule) {
  // The count belongs to the whole module, so the test compares with the value it finds and not
  // with zero.
  const LONG before = korvel::com::g_moduleLockCount.load();
  {
    CFdtContainerWrapper wrapper;
    ASSERT_NE(wrapper.GetContainer(), nullptr);
    ASSERT_NE(wrapper.GetFdtContainer(), nullptr);
    // The container adds one lock for itself, however many interface pointers to it are handed
    // out.
    EXPECT_EQ(korvel::com::g_moduleLockCount.load(), before + 1);
    // A DTM keeps its container beyond the wrapper.
    CComPtr<IFdtContainer> held(wrapper.GetFdtContainer());
    EXPECT_EQ(fdt_test::ReferenceCount(held), -1);  // no test script: only the module lock tells
    held->AddRef();
    // Release returns the references that remain: the one in held and two besides it.
    EXPECT_EQ(held->Release(), 3u);
  }
  // With held and the wrapper both gone, the container has ended and given its module lock back.
  EXPECT_EQ(korvel::com::g_moduleLockCount.load(), before);
}

TEST(FdtContainerObject, WithoutFrameObjectsEveryMethodAnswersAsDocumented) {
  auto container = BareContainer();
  const Arg tag(u"tag"), empty(u""), text(u"<FDT/>");
  // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a flag that still holds it was not
  // written. It is set again before each call whose flag is checked.
  VARIANT_BOOL flag = 7;
  Out out;

  auto fdt = As<IFdtContainer>(container);
  // The data set requests are granted without any frame object, for a null tag and an empty one
  // alike. A null result pointer is accepted as well.
  EXPECT_EQ(fdt->DataSetRequest1(nullptr, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  flag = 7;
  EXPECT_EQ(fdt->DataSetRequest2(empty, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(fdt->DataSetRequest3(tag, nullptr), S_OK);
  // A null result pointer gives E_FAIL here, whereas most other getters of the container answer
  // E_POINTER.
  EXPECT_EQ(fdt->GetSchemaFolder(nullptr), E_FAIL);
  ASSERT_EQ(fdt->GetSchemaFolder(&out), S_OK);
  EXPECT_EQ(out.str(), FdtSchemaFolder());

  auto events = As<IDtmEvents>(container);
  // The braces make all nine calls, from left to right, before the loop compares the first result.
  // These events may go unheard, so they succeed; OnScanResponse below fails because a scan
  // response needs a receiver.
  for (HRESULT hr :
       {events->UnusedEvent1(tag, tag), events->OnErrorMessage(tag, text), events->OnApplicationClosed(tag),
        events->OnFunctionsChanged(tag), events->OnChannelFunctionsChanged(tag, tag),
        events->OnOnlineStateChanged(tag, VARIANT_TRUE), events->OnPreparedToRelease(nullptr),
        events->OnPreparedToReleaseCommunication(tag), events->OnInvokedFunctionFinished(tag, 0)})
    EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(events->OnScanResponse(text, 1), E_FAIL);
  auto audit = As<IDtmAuditTrailEvents>(container);
  EXPECT_EQ(audit->UnusedAuditTrail1(tag, tag), S_OK);

  auto activeX = As<IFdtActiveX>(container);
  flag = 7;
  // Opening writes VARIANT_FALSE when nobody can open the interface, while closing below succeeds
  // and leaves the flag as it was. The return value alone does not tell the caller what happened.
  EXPECT_EQ(activeX->OpenUserInterface(tag, text, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(activeX->OpenUserInterface(tag, text, nullptr), S_OK);
  flag = 7;
  EXPECT_EQ(activeX->CloseUserInterface(tag, &flag), S_OK);
  EXPECT_EQ(flag, 7);  // without event manager the result is not written

  auto bulk = As<IFdtBulkData>(container);
  Out folder;
  EXPECT_EQ(bulk->GetBulkDataFolder(tag, &folder), S_OK);
  EXPECT_EQ(folder.str(), FdtBulkDataFolder());
  // As with the data set requests, a null result pointer is tolerated here.
  EXPECT_EQ(bulk->GetBulkDataFolder(tag, nullptr), S_OK);
  EXPECT_EQ(As<IFdtDialog>(container)->UnusedDialog(tag, tag, &flag), S_OK);

  auto topology = As<IFdtTopology>(container);
  Out list;
  EXPECT_EQ(topology->GetParentNodes(tag, &list), E_FAIL);
  // The topology is missing in this call too, so E_POINTER instead of E_FAIL shows that the
  // pointer is checked first. The getters below that answer E_POINTER follow the same order.
  EXPECT_EQ(topology->GetParentNodes(tag, nullptr), E_POINTER);
  EXPECT_EQ(topology->GetChildNodes(empty, tag, &list), E_FAIL);
  EXPECT_EQ(topology->GetChildNodes(empty, tag, nullptr), E_POINTER);
  Out created;
  EXPECT_EQ(topology->CreateChild(text, tag, &created), S_OK);
  // The result is an empty text and not a null one, which Out would show as "<null>". CreateChild
  // reports failure through this text while it returns S_OK.
  EXPECT_EQ(created.str(), u"");
  EXPECT_EQ(topology->CreateChild(text, tag, nullptr), S_OK);
  flag = 7;
  EXPECT_EQ(topology->DeleteChild(tag, empty, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // The non-null start value shows that the failing call clears the result.
  IDtm* dtm = reinterpret_cast<IDtm*>(1);
  EXPECT_EQ(topology->GetDtmForSystemTag(tag, &dtm), E_FAIL);
  EXPECT_EQ(dtm, nullptr);
  EXPECT_EQ(topology->GetDtmForSystemTag(tag, nullptr), E_POINTER);
  EXPECT_EQ(topology->GetDtmList(&list), E_FAIL);
  EXPECT_EQ(topology->GetDtmList(nullptr), E_POINTER);
  flag = 7;
  EXPECT_EQ(topology->MoveChild(tag, tag, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // Unlike DeleteChild and MoveChild, which return S_OK with a false flag, giving back a DTM fails
  // outright when there is no frame object.
  EXPECT_EQ(topology->ReleaseDtmForSystemTag(tag, &flag), E_FAIL);

  auto scan = As<IDtmScanEvents>(container);
  EXPECT_EQ(scan->OnScanResponse(tag, text), E_FAIL);
  // This method is not implemented at all, so its answer does not depend on the frame objects.
  EXPECT_EQ(scan->UnusedScanEvent2(tag, tag), E_NOTIMPL);

  auto priv = As<IPrivateFdtContainer>(container);
  Out init;
  EXPECT_EQ(priv->FindDtmForDevice(text, text, &init), E_FAIL);
  EXPECT_EQ(priv->FindDtmForDevice(text, text, nullptr), E_POINTER);
  EXPECT_EQ(priv->GetCatalogDtmInfo(text, &init), E_FAIL);
  EXPECT_EQ(priv->GetCatalogDtmInfo(text, nullptr), E_POINTER);

  auto events2 = As<IPrivateDtmEvents2>(container);
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(events2->OnPrivateParameterChanged(tag, tag, value), E_FAIL);
  EXPECT_EQ(events2->SetItemIdentification(tag, 1, 2, 3, 4), E_FAIL);
  EXPECT_EQ(events2->SetItemIdentification2(tag, 1, 2, 3, 4), E_FAIL);
  EXPECT_EQ(events2->SetItemCatalogDtm(tag, text), E_FAIL);
  EXPECT_EQ(events2->RequestStartRefresh(tag), E_FAIL);
  EXPECT_EQ(events2->RequestStopRefresh(tag), E_FAIL);
  EXPECT_EQ(events2->RequestItemAction(tag), E_FAIL);

  auto versions = As<IPrivateVersionFilePool>(container);
  Out path;
  EXPECT_EQ(versions->AddVersionFile(1, 2, 3, 4, tag), E_FAIL);
  EXPECT_EQ(versions->GetVersionFile(1, 2, 3, 4, &path), E_FAIL);
  EXPECT_EQ(versions->GetVersionFile(1, 2, 3, 4, nullptr), E_POINTER);
  EXPECT_EQ(versions->UpdateVersionFile(1, 2, 3, 4, tag), E_FAIL);
  EXPECT_EQ(versions->DeleteVersionFile(1, 2, 3, 4), E_FAIL);
  EXPECT_EQ(versions->DeleteAllVersionFiles(), E_FAIL);
  auto firmware = As<IPrivateFirmwareFilePool>(container);
  LONG count = 9;
  EXPECT_EQ(firmware->GetFirmwareFileCount(2, &count), E_FAIL);
  EXPECT_EQ(firmware->GetFirmwareFileCount(2, nullptr), E_POINTER);
  EXPECT_EQ(firmware->GetFirmwareFile(2, 0, &path), E_FAIL);
  EXPECT_EQ(firmware->GetFirmwareFile(2, 0, nullptr), E_POINTER);

  auto help = As<IHelp>(container);
  // The help requests look for their sink at the application object. A CWinApp still alive from
  // another test would change the two answers below, so its absence is checked first.
  ASSERT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(help->ShowHelp(1, tag, tag, 1, 2, 3, 4, 5), E_FAIL);  // no help sink
  EXPECT_EQ(help->ShowHelpTopic(1, tag, tag, 1, 2, 3, 4, 5), E_FAIL);

  auto project = As<IProject>(container);
  EXPECT_EQ(project->GetProjectPath(&path), E_FAIL);
  EXPECT_EQ(project->GetProjectPath(nullptr), E_POINTER);
  EXPECT_EQ(project->ProjectRequest(), E_FAIL);

  auto options = As<IOptionsServer>(container);
  LONGLONG number = 0;
  // The container stands in as the client here, because the call needs some IUnknown and fails
  // before the client matters.
  EXPECT_EQ(options->RegisterOptionsClient(tag, tag, container), E_FAIL);
  EXPECT_EQ(options->UnregisterOptionsClient(tag, tag, container), E_FAIL);
  EXPECT_EQ(options->GetBooleanOption(tag, tag, &flag), E_FAIL);
  EXPECT_EQ(options->GetBooleanOption(tag, tag, nullptr), E_POINTER);
  EXPECT_EQ(options->GetDoubleOption(tag, tag, &number), E_FAIL);
  EXPECT_EQ(options->GetDoubleOption(tag, tag, nullptr), E_POINTER);
  EXPECT_EQ(options->GetStringOption(tag, tag, &path), E_FAIL);
  EXPECT_EQ(options->GetStringOption(tag, tag, nullptr), E_POINTER);
  EXPECT_EQ(options->GetOptionMinimum(tag, tag, nullptr), E_POINTER);
  EXPECT_EQ(options->GetOptionMaximum(tag, tag, &number), E_FAIL);
  VARIANT entries;
  VariantInit(&entries);
  EXPECT_EQ(options->GetOptionEntries(tag, tag, &entries), E_FAIL);
  EXPECT_EQ(options->GetOptionEntries(tag, tag, nullptr), E_POINTER);
  Out t1, t2;
  // One null pointer among the three results is enough for E_POINTER.
  EXPECT_EQ(options->GetOptionTexts(tag, tag, &t1, &t2, nullptr), E_POINTER);
  EXPECT_EQ(options->SetBooleanOption(tag, tag, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(options->SetDoubleOption(tag, tag, 1), E_FAIL);
  EXPECT_EQ(options->SetStringOption(tag, tag, tag), E_FAIL);
  EXPECT_EQ(options->SetOptionMinimum(tag, tag, 1), E_FAIL);
  EXPECT_EQ(options->SetOptionMaximum(tag, tag, 1), E_FAIL);
  EXPECT_EQ(options->SetEnumEntries(tag, tag, entries), E_FAIL);
  EXPECT_EQ(options->ImportDtmUserLevels(tag, tag, tag), E_FAIL);
}

TEST(FdtContainerEvents, DtmsReportThroughTheContainerToWaitsAndWrappers) {
  HostingFrame frame;
  frame.Wire();
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  ASSERT_TRUE(wrapper->CreateNew(CDtmDeviceType()));
  IUnknown* dtm = wrapper->GetDtm();
  ASSERT_TRUE(wrapper->Start(u"en"));
  // The release sequence hears the DTM's events through the real container.
  ASSERT_TRUE(wrapper->Connect(nullptr));
  const CStdStr<WCHAR> tag = wrapper->GetSystemTag();
  // The item carries the wrapper's system tag, so one event finds both the wrapper and the
  // topology item.
  frame.topology.AddItem(tag);
  fdt_test::RaiseEvent(dtm, u"OnlineStateChanged", tag, true);
  // Start and Connect succeeded before this, but the reported state is reached only through the
  // DTM's own event. Reporting false takes the wrapper back to kDtmOnline, not to an earlier
  // state.
  EXPECT_EQ(wrapper->GetState(), kDtmOnlineReported);
  EXPECT_EQ(frame.topology.Find(tag)->stateUpdates, 1);
  fdt_test::RaiseEvent(dtm, u"OnlineStateChanged", tag, false);
  EXPECT_EQ(wrapper->GetState(), kDtmOnline);
  // The wrapper is taken down in steps: disconnect, prepare to delete, prepare the release,
  // release. Each is an ASSERT, so the test stops at the first step that fails.
  ASSERT_TRUE(wrapper->Disconnect());
  ASSERT_TRUE(wrapper->PrepareToDelete());
  ASSERT_TRUE(wrapper->PrepareRelease());
  ASSERT_TRUE(wrapper->ReleaseDtm());

  // Function and invoke events are keyed without regard to case.
  auto events = As<IDtmEvents>(frame.manager->GetContainerWrapper()->GetFdtContainer());
  EXPECT_EQ(events->OnInvokedFunctionFinished(Arg(u"Invoke-A"), VARIANT_FALSE), S_OK);
  // With a timeout of 0 the wait can only find an event that has already arrived, so events are
  // kept until someone asks. The first wait uses the event up and the second finds nothing.
  EXPECT_TRUE(frame.manager->GetEventManager()->WaitForInvokeFunctionFinished(u"invoke-a", 0));
  EXPECT_FALSE(frame.manager->GetEventManager()->WaitForInvokeFunctionFinished(u"invoke-a", 0));
  // Application user interfaces of the invoke id are told they ended.
  struct Application : CDtmGuiWrapper {
    int ended = 0;
    // The returned count is non-zero after the increment and so converts to true.
    bool OnApplicationClosed() override { return ++ended; }
  } first, second;
  // The two ids differ only in case, and the event uses a third spelling, so one event has to
  // reach both applications.
  first.SetInvokeId(u"app");
  second.SetInvokeId(u"APP");
  frame.manager->GetEventManager()->RegisterApplication(&first);
  frame.manager->GetEventManager()->RegisterApplication(&second);
  EXPECT_EQ(events->OnApplicationClosed(Arg(u"App")), S_OK);
  EXPECT_EQ(first.ended, 1);
  EXPECT_EQ(second.ended, 1);
  // The closed application was taken off the register, and the event was also kept, so the wait in
  // the next line still finds it.
  EXPECT_FALSE(frame.manager->GetEventManager()->IsApplicationRegistered(&first));
  EXPECT_TRUE(frame.manager->GetEventManager()->WaitForApplicationClosed(u"app", 0));
  // The functions of an item, or of one of its channels, are read again.
  frame.topology.AddItem(u"item");
  EXPECT_EQ(events->OnFunctionsChanged(Arg(u"item")), S_OK);
  EXPECT_EQ(events->OnChannelFunctionsChanged(Arg(u"item"), Arg(u"item/1")), S_OK);
  // The events only mark the item and the channel as stale; reading the functions again is left to
  // the item.
  EXPECT_TRUE(frame.topology.Find(u"item")->functionsStale);
  EXPECT_TRUE(frame.topology.Find(u"item")->staleChannels[u"item/1"]);
  // Error messages change nothing in the frame.
  const auto calls = frame.topology.calls;
  EXPECT_EQ(events->OnErrorMessage(Arg(u"item"), Arg(u"broken")), S_OK);
  EXPECT_EQ(frame.topology.calls, calls);
  // Scan responses go to the scanning manager.
  EXPECT_EQ(events->OnScanResponse(Arg(u"<scan/>"), 42), S_OK);
  auto scanEvents = As<IDtmScanEvents>(frame.manager->GetContainerWrapper()->GetFdtContainer());
  EXPECT_EQ(scanEvents->OnScanResponse(Arg(u"invoke"), Arg(u"<scan2/>")), S_OK);
  // The scanning manager now refuses. The third response is still in its list below, so E_FAIL is
  // its own answer and not a call that was held back.
  frame.scanning.accept = false;
  EXPECT_EQ(scanEvents->OnScanResponse(Arg(u"invoke"), Arg(u"<scan3/>")), E_FAIL);
  EXPECT_EQ(frame.scanning.responses, (std::vector<std::pair<std::u16string, std::u16string>>{
                                          {u"42", u"<scan/>"}, {u"invoke", u"<scan2/>"}, {u"invoke", u"<scan3/>"}}));
}

TEST(FdtContainerEvents, ADtmReportingFromItsOwnThreadWhileTheFrameWaits) {
  HostingFrame frame;
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  ASSERT_TRUE(wrapper->Create());
  ASSERT_TRUE(wrapper->SetEnvironment());
  // The test holds its own reference, because the reporter thread uses the DTM through this
  // pointer until it is joined.
  CComPtr<IUnknown> dtm(wrapper->GetDtm());
  // The frame waits on the real clock; the DTM's own thread reports while the wait pumps.
  CEventManager& events = *frame.manager->GetEventManager();
  // The limit of 10000 below needs a clock that runs by itself. The frame's own clock is put back
  // at the end.
  events.SetClock(korvel::system::Clock::Real());
  std::atomic<bool> started{false};
  std::thread reporter([&] {
    // COM is set up per thread, so the reporter makes its own call and balances it with
    // CoUninitialize before it ends.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    while (!started.load()) std::this_thread::yield();
    // The 50 events use 26 names: closed-a to closed-z once, then closed-a to closed-x again, so
    // repeated names occur as well.
    for (int i = 0; i < 50; ++i)
      fdt_test::RaiseEvent(dtm, u"ApplicationClosed", u"closed-" + std::u16string(1, u'a' + i % 26));
    // This event is raised last, so a wait that ends on it knows that the 50 others were raised
    // before.
    fdt_test::RaiseEvent(dtm, u"ApplicationClosed", u"the-end");
    CoUninitialize();
  });
  // The reporter spins until this line, so its events start at about the time the wait begins. One
  // that arrives earlier is not lost, because the event manager keeps it.
  started = true;
  const bool ended = events.WaitForApplicationClosed(u"THE-END", 10000);
  // The join comes before the checks. Leaving the test with the thread still joinable would end
  // the whole program in the std::thread destructor.
  reporter.join();
  EXPECT_TRUE(ended);
  // The wait for "the-end" used up only its own event, so the others are still there.
  EXPECT_TRUE(events.HasEvent(CEventManager::kApplicationClosed, u"closed-a"));
  events.SetClock(frame.clock);
}

TEST(FdtContainerTopology, ChildrenParentsAndDtmsOfTheNetwork) {
  auto defaults = CatalogDefaults();
  ScriptThreeDtms(defaults);
  HostingFrame frame;
  frame.Wire();
  ASSERT_TRUE(frame.manager->Start());
  auto topology = As<IFdtTopology>(frame.manager->GetContainerWrapper()->GetFdtContainer());
  frame.topology.AddItem(u"comm");
  // Only this channel exists, so every other channel name below stands for an unknown one.
  frame.topology.channels = {u"comm/1"};

  Out parents, children, top;
  ASSERT_EQ(topology->GetParentNodes(Arg(u"comm"), &parents), S_OK);
  EXPECT_EQ(parents.str(), u"<FDT><DtmParentList>comm</DtmParentList></FDT>");
  EXPECT_EQ(topology->GetParentNodes(Arg(u"unknown"), &parents), E_FAIL);
  ASSERT_EQ(topology->GetChildNodes(Arg(u"comm"), Arg(u"comm/1"), &children), S_OK);
  EXPECT_EQ(topology->GetChildNodes(Arg(u"comm"), Arg(u"comm/9"), &children), E_FAIL);
  ASSERT_EQ(topology->GetChildNodes(nullptr, nullptr, &top), S_OK);  // the top-level items

  // A child of a catalog device type; one the catalog does not hold, or an unknown channel, gives nothing.
  const auto document = [](const std::u16string& id) {
    return u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"" + id +
           u"\"/></FDT>";
  };
  Out created;
  ASSERT_EQ(topology->CreateChild(Arg(document(u"vantra-b")), Arg(u"comm/1"), &created), S_OK);
  EXPECT_EQ(created.str(), u"created-1");
  // The document names nothing but the device type id. Kind 2 comes from the catalog's entry, so
  // the new item gets the catalog's device type and not the parsed text.
  EXPECT_EQ(frame.topology.calls.back(), "AddDtmItem vantra-b kind 2 comm/1");
  // The three cases are a type the catalog lacks, a channel that does not exist and a text that is
  // no document. All return S_OK, so a DTM has to look at the returned text to see that no child
  // was made.
  for (const auto& [type, channel] : {std::pair{document(u"unknown"), std::u16string(u"comm/1")},
                                      std::pair{document(u"vantra-b"), std::u16string(u"comm/2")},
                                      std::pair{std::u16string(u"no document"), std::u16string(u"comm/1")}}) {
    Out none;
    EXPECT_EQ(topology->CreateChild(Arg(type), Arg(channel), &none), S_OK);
    EXPECT_EQ(none.str(), u"");
  }
  VARIANT_BOOL flag = 7;
  EXPECT_EQ(topology->MoveChild(Arg(u"created-1"), Arg(u"comm/1"), &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // Moving to an unknown channel is likewise told by the flag alone.
  EXPECT_EQ(topology->MoveChild(Arg(u"created-1"), Arg(u"comm/5"), &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // The topology now refuses to delete "comm". The refusal comes back as S_OK with VARIANT_FALSE,
  // and "created-1" can still be deleted.
  frame.topology.keep = {u"comm"};
  EXPECT_EQ(topology->DeleteChild(Arg(u"comm"), nullptr, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(topology->DeleteChild(Arg(u"created-1"), nullptr, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(frame.topology.Find(u"created-1"), nullptr);

  // Running DTMs by system tag: each request is counted and given back once.
  auto wrapper = frame.NewWrapper(CLSID_TestDeviceDtm);
  CDtmDeviceType deviceType;
  ASSERT_TRUE(wrapper->CreateNew(deviceType));
  const Arg tag(wrapper->GetSystemTag());
  IDtm* first = nullptr;
  IDtm* second = nullptr;
  ASSERT_EQ(topology->GetDtmForSystemTag(tag, &first), S_OK);
  ASSERT_EQ(topology->GetDtmForSystemTag(tag, &second), S_OK);
  // The DTM gets the pointer of the running wrapper's own object, not a new instance.
  EXPECT_EQ(first, wrapper->GetDtm());
  EXPECT_EQ(wrapper->GetHandedOutCount(), 2);
  EXPECT_EQ(topology->ReleaseDtmForSystemTag(tag, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(wrapper->GetHandedOutCount(), 1);
  // The count goes from 2 to 1 to 0 over the first two releases. The third finds nothing handed
  // out and says so with VARIANT_FALSE, still with S_OK.
  EXPECT_EQ(topology->ReleaseDtmForSystemTag(tag, &flag), S_OK);
  EXPECT_EQ(topology->ReleaseDtmForSystemTag(tag, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  IDtm* none = nullptr;
  EXPECT_EQ(topology->GetDtmForSystemTag(Arg(u"not running"), &none), E_FAIL);
  Out list;
  ASSERT_EQ(topology->GetDtmList(&list), S_OK);
  EXPECT_NE(list.str().find(u"<DtmInfoList"), std::u16string::npos);
}

TEST(FdtContainerPrivate, CatalogRequestsOfTheDtms) {
  auto defaults = CatalogDefaults();
  ScriptThreeDtms(defaults);
  HostingFrame frame;
  frame.Wire();
  ASSERT_TRUE(frame.manager->Start());
  auto priv = As<IPrivateFdtContainer>(frame.manager->GetContainerWrapper()->GetFdtContainer());
  const std::u16string vantraA =
      u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"vantra-a\"/></FDT>";
  Out init;
  ASSERT_EQ(priv->GetCatalogDtmInfo(Arg(vantraA), &init), S_OK);
  // The answer is an init document built for the device type, not the request text handed back.
  EXPECT_NE(init.str().find(u"DTMInitSchema"), std::u16string::npos);
  EXPECT_NE(init.str().find(u"deviceTypeId=\"vantra-a\""), std::u16string::npos);
  Out none;
  EXPECT_EQ(priv->GetCatalogDtmInfo(Arg(u"<FDT/>"), &none), E_FAIL);
  EXPECT_EQ(none.str(), u"<null>");

  // The scanning manager's choice: the same device type, another one, none; texts that do not parse.
  const std::u16string scan =
      u"<FDT><ScanIdentification><IdBusProtocol ident:value=\"V2\"/></ScanIdentification></FDT>";
  std::vector<CDtmDeviceType*> device;
  frame.manager->GetCatalog()->GetDeviceDtmDeviceTypes(&device);
  // The device types come in the order vantra-a, vantra-b, vantra-c, so index 1 differs from the
  // vantra-a that the request names. The answer must follow the manager's choice.
  frame.scanning.best = device[1];
  Out found;
  EXPECT_EQ(priv->FindDtmForDevice(Arg(vantraA), Arg(scan), &found), S_OK);
  EXPECT_NE(found.str().find(u"deviceTypeId=\"vantra-b\""), std::u16string::npos);
  EXPECT_EQ(frame.scanning.scannedProtocols, std::vector<std::u16string>{u"V2"});
  // The manager now reports the types as not equal. The call fails and still returns a text, so a
  // caller has to free the result even after E_FAIL.
  frame.scanning.equal = false;
  Out other;
  EXPECT_EQ(priv->FindDtmForDevice(Arg(vantraA), Arg(scan), &other), E_FAIL);
  EXPECT_NE(other.str().find(u"vantra-b"), std::u16string::npos);  // still written
  frame.scanning.best = nullptr;
  Out nothing;
  EXPECT_EQ(priv->FindDtmForDevice(Arg(vantraA), Arg(scan), &nothing), E_FAIL);
  EXPECT_EQ(nothing.str(), u"<null>");
  EXPECT_EQ(priv->FindDtmForDevice(Arg(u"x"), Arg(scan), &nothing), E_FAIL);
  EXPECT_EQ(priv->FindDtmForDevice(Arg(vantraA), Arg(u"<broken"), &nothing), E_FAIL);
  // Three requests reached the scanning manager. The last two were refused earlier, because one of
  // their texts did not parse.
  EXPECT_EQ(frame.scanning.scannedProtocols.size(), 3u);
}

TEST(FdtContainerPrivate, ItemNotificationsReachTheMainWindow) {
  auto defaults = CatalogDefaults();
  ScriptThreeDtms(defaults);
  HostingFrame frame;
  frame.Wire();
  ASSERT_TRUE(frame.manager->Start());
  auto events2 = As<IPrivateDtmEvents2>(frame.manager->GetContainerWrapper()->GetFdtContainer());
  auto& item = frame.topology.AddItem(u"device");
  // The messages carry the item's address as wParam, so an item has to stay alive until its
  // messages are handled.
  const auto address = reinterpret_cast<WPARAM>(&item);

  // The identification is sent: it has arrived when the call returns, the flag tells the adjustment.
  ASSERT_EQ(events2->SetItemIdentification(Arg(u"device"), 0x0120, 2, 3, 4), S_OK);
  ASSERT_EQ(frame.window.messages.size(), 1u);
  EXPECT_EQ(frame.window.messages[0].message, kMessageItemIdentified);
  EXPECT_EQ(frame.window.messages[0].wParam, address);
  // Both methods pass the same four numbers and send a message. They differ in the flag alone: 1
  // for the first, 0 for the second.
  EXPECT_EQ(item.adjust, 1);
  ASSERT_EQ(events2->SetItemIdentification2(Arg(u"device"), 0x0120, 2, 3, 4), S_OK);
  EXPECT_EQ(item.adjust, 0);
  EXPECT_EQ((std::vector<std::uint16_t>(item.versions, item.versions + 4)),
            (std::vector<std::uint16_t>{0x0120, 2, 3, 4}));
  EXPECT_EQ(events2->SetItemIdentification(Arg(u"unknown"), 1, 2, 3, 4), E_FAIL);
  // The list is emptied so that the posted messages below are counted and indexed from zero.
  frame.window.messages.clear();

  // The others are posted: nothing has arrived when the calls return.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 250;
  ASSERT_EQ(events2->OnPrivateParameterChanged(Arg(u"device"), Arg(u"RefreshRate"), value), S_OK);
  // The event is recorded during the call, while its window message is still in the queue. A wait
  // for the event may therefore end before the window has heard of the change.
  EXPECT_TRUE(frame.manager->GetEventManager()->HasEvent(CEventManager::kPrivateParameterChanged, u"device"));
  const std::u16string catalogType =
      u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"vantra-c\"/></FDT>";
  ASSERT_EQ(events2->SetItemCatalogDtm(Arg(u"device"), Arg(catalogType)), S_OK);
  ASSERT_EQ(events2->RequestStartRefresh(Arg(u"device")), S_OK);
  ASSERT_EQ(events2->RequestStopRefresh(Arg(u"device")), S_OK);
  ASSERT_EQ(events2->RequestItemAction(Arg(u"device")), S_OK);
  EXPECT_TRUE(frame.window.messages.empty());
  // Posted messages arrive only while events are processed. The loop ends with the fifth message
  // or at the limit of 5000, and the ASSERT below protects the indexing.
  korvel::ui::ProcessEventsUntil([&] { return frame.window.messages.size() >= 5; }, 5000);
  ASSERT_EQ(frame.window.messages.size(), 5u);
  // The messages have to arrive in the order of the calls above.
  const UINT expected[] = {kMessageParameterChanged, kMessageRecreateItem, kMessageStartRefresh, kMessageStopRefresh,
                           kMessageCloseNonValidControls};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(frame.window.messages[i].message, expected[i]);
    EXPECT_EQ(frame.window.messages[i].wParam, address);
  }
  // The message has room for a number only, so lParam is a key into the item's parameterChanges,
  // where the name and value wait as texts. The VT_I4 value 250 is kept there as "250".
  const auto key = static_cast<int>(frame.window.messages[0].lParam);
  EXPECT_EQ(item.parameterChanges[key], std::make_pair(std::u16string(u"RefreshRate"), std::u16string(u"250")));
  ASSERT_NE(item.replacement, nullptr);
  EXPECT_EQ(item.replacement->GetDeviceTypeId(), u"vantra-c");
  // The document gave no class. It was filled in from the catalog's entry for vantra-c.
  EXPECT_TRUE(IsEqualCLSID(item.replacement->GetDtmClassId(), CLSID_DtmVantraDtm));

  // Refusals post nothing.
  frame.window.messages.clear();
  EXPECT_EQ(events2->SetItemCatalogDtm(Arg(u"device"), Arg(u"<FDT/>")), E_FAIL);
  EXPECT_EQ(events2->SetItemCatalogDtm(Arg(u"unknown"), Arg(catalogType)), E_FAIL);
  EXPECT_EQ(events2->RequestStartRefresh(Arg(u"unknown")), E_FAIL);
  EXPECT_EQ(events2->RequestItemAction(Arg(u"unknown")), E_FAIL);
  // A condition that is never true with a limit of 0 delivers what is queued and returns. Without
  // this, a wrongly posted message would stay unseen and the check below would pass.
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
  EXPECT_TRUE(frame.window.messages.empty());
}

// A recording help sink of the application: what it was asked, and what it answers.
struct HelpApplication : CWinApp, CHelpSinkProvider {
  int ShowHelp(DWORD id, std::u16string text1, std::u16string text2, int v1, int v2, int v3, int v4, int v5,
               int v6) override {
    // The six numbers are joined without separators, which stays readable only while each has one
    // digit.
    requests.push_back("ShowHelp " + std::to_string(id) + " " + WideToUtf8(text1) + " " + WideToUtf8(text2) + " " +
                       std::to_string(v1) + std::to_string(v2) + std::to_string(v3) + std::to_string(v4) +
                       std::to_string(v5) + std::to_string(v6));
    return answer;
  }
  int ShowHelpTopic(DWORD id, std::u16string, std::u16string, int, int, int, int, int) override {
    // Only the id is recorded, so the tests do not check the other arguments of this call.
    requests.push_back("ShowHelpTopic " + std::to_string(id));
    return answer;
  }
  // The value is returned by both methods, which lets a test switch the sink from carrying
  // requests out to declining them.
  int answer = 1;
  std::vector<std::string> requests;
};

TEST(FdtContainerPrivate, PoolsHelpAndProject) {
  HostingFrame frame;
  frame.Wire();
  auto container = frame.manager->GetContainerWrapper()->GetFdtContainer();
  auto versions = As<IPrivateVersionFilePool>(container);
  EXPECT_EQ(versions->AddVersionFile(1, 2, 3, 4, Arg(u"/pool/a.bin")), S_OK);
  // The four numbers together are the key. A second file under the same key is refused and the
  // first path stays, as the read below shows.
  EXPECT_EQ(versions->AddVersionFile(1, 2, 3, 4, Arg(u"/pool/again.bin")), E_FAIL);
  Out path;
  ASSERT_EQ(versions->GetVersionFile(1, 2, 3, 4, &path), S_OK);
  EXPECT_EQ(path.str(), u"/pool/a.bin");
  EXPECT_EQ(versions->UpdateVersionFile(1, 2, 3, 4, Arg(u"/pool/b.bin")), S_OK);
  // Updating does not add: no file has the key 9, 2, 3, 4.
  EXPECT_EQ(versions->UpdateVersionFile(9, 2, 3, 4, Arg(u"/pool/b.bin")), E_FAIL);
  EXPECT_EQ(versions->AddVersionFile(5, 2, 3, 4, Arg(u"/pool/c.bin")), S_OK);
  auto firmware = As<IPrivateFirmwareFilePool>(container);
  LONG count = 0;
  ASSERT_EQ(firmware->GetFirmwareFileCount(2, &count), S_OK);
  // Both interfaces work on one pool. The files added as 1,2,3,4 and 5,2,3,4 share the 2 that is
  // asked for, so the count is 2.
  EXPECT_EQ(count, 2);
  Out second;
  ASSERT_EQ(firmware->GetFirmwareFile(2, 1, &second), S_OK);
  EXPECT_EQ(second.str(), u"/pool/c.bin");
  Out past;
  // Valid indexes run from 0 to the count less one, so 2 is just past the end.
  EXPECT_EQ(firmware->GetFirmwareFile(2, 2, &past), E_FAIL);
  EXPECT_EQ(firmware->GetFirmwareFile(2, -1, &past), E_FAIL);
  EXPECT_EQ(versions->DeleteVersionFile(1, 2, 3, 4), S_OK);
  EXPECT_EQ(versions->DeleteVersionFile(1, 2, 3, 4), E_FAIL);
  EXPECT_EQ(versions->DeleteAllVersionFiles(), S_OK);
  EXPECT_TRUE(frame.pool.pool.empty());

  // Help: S_FALSE when the sink carried the request out, E_FAIL when it did not.
  auto help = As<IHelp>(container);
  {
    // The CWinApp is found by its mere existence, without being registered here. The block limits
    // its life, because the test without frame objects needs AfxGetApp() to be null.
    HelpApplication application;
    // 1 when the help carried the request out, 0 when it did not: no failure either way.
    EXPECT_EQ(help->ShowHelp(12, Arg(u"one"), nullptr, 1, 2, 3, 4, 5), 1);
    EXPECT_EQ(help->ShowHelpTopic(13, Arg(u"one"), Arg(u"two"), 1, 2, 3, 4, 5), 1);
    application.answer = 0;
    EXPECT_EQ(help->ShowHelp(14, nullptr, nullptr, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(help->ShowHelpTopic(15, nullptr, nullptr, 0, 0, 0, 0, 0), 0);
    // The interface takes five numbers and the sink gets six, so "12345" is followed by a 0 that
    // the container adds. Null texts arrive as empty ones, which leaves three spaces after the 14.
    EXPECT_EQ(application.requests, (std::vector<std::string>{"ShowHelp 12 one  123450", "ShowHelpTopic 13",
                                                              "ShowHelp 14   000000", "ShowHelpTopic 15"}));
  }

  // The project: marked as modified only while it tracks modifications.
  auto project = As<IProject>(container);
  EXPECT_EQ(project->ProjectRequest(), S_OK);
  EXPECT_TRUE(frame.status.modified);
  frame.status.tracking = false;
  // The mark from the first request is cleared, so the check after the refusal can show that it is
  // not set again.
  frame.status.modified = false;
  EXPECT_EQ(project->ProjectRequest(), E_FAIL);
  EXPECT_FALSE(frame.status.modified);
  CPersistenceManager persistence;
  frame.manager->SetPersistenceManager(&persistence);
  // The path read below has to be that of the manager set one line earlier, which shows that the
  // null did not replace it.
  frame.manager->SetPersistenceManager(nullptr);  // a null one is ignored
  Out file;
  ASSERT_EQ(project->GetProjectPath(&file), S_OK);
  EXPECT_EQ(file.str(), persistence.GetFilePath());
}

// An options client as a DTM or a control registers it.
class OptionsClient : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>, public IOptionsClient {
 public:
  BEGIN_COM_MAP(OptionsClient)
  COM_INTERFACE_ENTRY(IOptionsClient)
  END_COM_MAP()
  STDMETHOD(OnOptionChanged)() override {
    // The call brings no option name or value, so a client has to read the option again to learn
    // what changed.
    ++calls;
    return S_OK;
  }
  int calls = 0;
};

TEST(FdtContainerPrivate, OptionsOfTheFrame) {
  HostingFrame frame;
  frame.Wire();
  COptionsProvider provider(&frame.pool);
  CXmlReader settings;
  settings.AddElement(u"Container");
  // The provider writes its own options into the settings and loads them from there, so the
  // default values checked below do not depend on a settings file.
  ASSERT_TRUE(provider.GetOptionsManager().WriteOptions(settings));
  ASSERT_TRUE(provider.LoadOptions(settings));
  EXPECT_FALSE(frame.manager->SetOptionsProvider(nullptr));
  ASSERT_TRUE(frame.manager->SetOptionsProvider(&provider));
  auto options = As<IOptionsServer>(frame.manager->GetContainerWrapper()->GetFdtContainer());
  // An option is named by two texts, first its group and then the option, so "Online" goes with
  // "RefreshRate" and "ProgramStart" with "ShowStartupWizard".
  const Arg online(u"Online"), refresh(u"RefreshRate"), unknown(u"Unknown");
  const Arg start(u"ProgramStart"), wizard(u"ShowStartupWizard");

  VARIANT_BOOL flag = 0;
  ASSERT_EQ(options->GetBooleanOption(start, wizard, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(options->SetBooleanOption(start, wizard, VARIANT_FALSE), S_OK);
  ASSERT_EQ(options->GetBooleanOption(start, wizard, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(options->GetBooleanOption(online, unknown, &flag), E_FAIL);

  // Range values cross as 64-bit integers.
  LONGLONG value = 0, minimum = 0, maximum = 0;
  ASSERT_EQ(options->GetDoubleOption(online, refresh, &value), S_OK);
  ASSERT_EQ(options->GetOptionMinimum(online, refresh, &minimum), S_OK);
  ASSERT_EQ(options->GetOptionMaximum(online, refresh, &maximum), S_OK);
  // The vector holds value, minimum and maximum in this order. The default of 100 is also the
  // smallest value allowed.
  EXPECT_EQ(std::vector<LONGLONG>({value, minimum, maximum}), std::vector<LONGLONG>({100, 100, 2500}));
  CComPtr<IUnknown> client;
  {
    korvel::com::CComObject<OptionsClient>* made = nullptr;
    ASSERT_EQ(korvel::com::CComObject<OptionsClient>::CreateInstance(&made), S_OK);
    client = static_cast<IOptionsClient*>(made);
  }
  // The cast goes back through IOptionsClient, the way the pointer was stored above. The listener
  // owns nothing; client has to outlive its uses.
  auto* listener = static_cast<OptionsClient*>(static_cast<IOptionsClient*>(client.p));
  ASSERT_EQ(options->RegisterOptionsClient(online, refresh, client), S_OK);
  EXPECT_EQ(listener->calls, 1);                                               // told once at once
  EXPECT_EQ(options->RegisterOptionsClient(online, refresh, client), E_FAIL);  // already registered
  // The value is 4,294,967,796, which cut to 32 bits would be 500. It is also far above the
  // maximum of 2500 and is kept as given, so this call does not enforce the range.
  EXPECT_EQ(options->SetDoubleOption(online, refresh, 0x100000000LL + 500), S_OK);
  // The count goes from 1 to 2: the refused second registration told the client nothing and did
  // not enter it twice.
  EXPECT_EQ(listener->calls, 2);
  ASSERT_EQ(options->GetDoubleOption(online, refresh, &value), S_OK);
  EXPECT_EQ(value, 0x100000000LL + 500);
  EXPECT_EQ(options->SetOptionMinimum(online, refresh, 50), S_OK);
  EXPECT_EQ(options->SetOptionMaximum(online, refresh, 5000), S_OK);
  ASSERT_EQ(options->GetOptionMaximum(online, refresh, &maximum), S_OK);
  EXPECT_EQ(maximum, 5000);
  ASSERT_EQ(options->UnregisterOptionsClient(online, refresh, client), S_OK);
  // The first call removed the client, so there is nothing left to remove. A null client is
  // refused at registration as well.
  EXPECT_EQ(options->UnregisterOptionsClient(online, refresh, client), E_FAIL);
  EXPECT_EQ(options->RegisterOptionsClient(online, refresh, nullptr), E_FAIL);

  Out language;
  ASSERT_EQ(options->GetStringOption(Arg(u"Language"), Arg(u"ActiveLanguage"), &language), S_OK);
  EXPECT_EQ(options->SetStringOption(Arg(u"Language"), Arg(u"ActiveLanguage"), Arg(u"de")), S_OK);
  Out changed;
  ASSERT_EQ(options->GetStringOption(Arg(u"Language"), Arg(u"ActiveLanguage"), &changed), S_OK);
  EXPECT_EQ(changed.str(), u"de");
  Out t1, t2, t3;
  EXPECT_EQ(options->GetOptionTexts(online, unknown, &t1, &t2, &t3), E_FAIL);

  // Entries: an option without entries gives an empty array; an empty array empties the entries.
  const Arg advanced(u"Advanced"), level(u"SetUserLevel");
  SAFEARRAY* none = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  VARIANT empty;
  VariantInit(&empty);
  empty.vt = VT_ARRAY | VT_VARIANT;
  // The VARIANT takes over the array, and VariantClear at the end frees it, so there is no
  // separate SafeArrayDestroy.
  empty.parray = none;
  ASSERT_EQ(options->SetEnumEntries(advanced, level, empty), S_OK);
  VARIANT entries;
  VariantInit(&entries);
  ASSERT_EQ(options->GetOptionEntries(advanced, level, &entries), S_OK);
  EXPECT_EQ(entries.vt, VT_ARRAY | VT_VARIANT);
  LONG lower = 7, upper = 7;
  SafeArrayGetLBound(entries.parray, 1, &lower);
  SafeArrayGetUBound(entries.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  // An empty array has its upper bound one below its lower bound: 0 and -1. The start values of 7
  // show that both were written.
  EXPECT_EQ(upper, -1);
  // The VARIANT is filled again below, so the array it holds has to be freed first.
  VariantClear(&entries);
  // Two entries there and back.
  SAFEARRAY* two = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  for (LONG i = 0; i < 2; ++i) {
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_BSTR;
    element.bstrVal = SysAllocString(i == 0 ? u"USR_Standard" : u"USR_Expert");
    // SafeArrayPutElement stores a copy of the VARIANT, including its text, so the local one still
    // has to be cleared.
    SafeArrayPutElement(two, &i, &element);
    VariantClear(&element);
  }
  VARIANT pair;
  VariantInit(&pair);
  pair.vt = VT_ARRAY | VT_VARIANT;
  pair.parray = two;
  ASSERT_EQ(options->SetEnumEntries(advanced, level, pair), S_OK);
  ASSERT_EQ(options->GetOptionEntries(advanced, level, &entries), S_OK);
  SafeArrayGetUBound(entries.parray, 1, &upper);
  EXPECT_EQ(upper, 1);
  VARIANT element;
  VariantInit(&element);
  LONG index = 1;
  // The element is a copy with its own text, so it and the array are cleared separately.
  ASSERT_EQ(SafeArrayGetElement(entries.parray, &index, &element), S_OK);
  EXPECT_EQ(element.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(element.bstrVal), u"USR_Expert");
  VariantClear(&element);
  VariantClear(&entries);
  // Not an array of texts.
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  // The value is a plain number, not an array, and the call refuses it.
  EXPECT_EQ(options->SetEnumEntries(advanced, level, number), E_FAIL);
  VariantClear(&pair);
  VariantClear(&empty);

  // User levels come from the DTM item of the system tag.
  auto& item = frame.topology.AddItem(u"device");
  item.image = korvel::testing::MakeUserLevelsImage({{u"USR_Standard", u"Standard", u"operator"}});
  EXPECT_EQ(options->ImportDtmUserLevels(advanced, level, Arg(u"device")), S_OK);
  // The import read the user levels from the item exactly once.
  EXPECT_EQ(item.reads, 1);
  // The first failure is due to the system tag, which no item has. The second names an existing
  // item but a range option, which cannot take user levels.
  EXPECT_EQ(options->ImportDtmUserLevels(advanced, level, Arg(u"unknown")), E_FAIL);
  EXPECT_EQ(options->ImportDtmUserLevels(online, refresh, Arg(u"device")), E_FAIL);
}

}  // namespace
