/*
 * Stands in for the frame towards a DTM. The COM object receives the DTM's reports and hands them
 * to its CFakeContainer, which writes each one down. Event reports then take the next rule queued
 * for their kind and are raised on the event manager at once, from the Qt event loop, after a
 * delay, or not at all; scan responses are only stored. Queued events travel as Attempt objects
 * that share the pending count and an alive flag with the container. The control host makes and
 * owns control sites, and the free functions at the end drive test objects through ITestScript.
 */
#include "testing/fake_frame/FakeContainer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>

#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/bstr.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"
#include "testing/support/ChildProcess.h"

namespace fdt_test {

namespace {

using korvel::com::BstrText;

// Gives the first word of a line in Reports(): an application closed with invoke id 42 is written
// as "ApplicationClosed 42". A kind without a case becomes "?".
const char16_t* EventName(CEventManager::EventKind kind) {
  switch (kind) {
    case CEventManager::kPreparedToRelease: return u"PreparedToRelease";
    case CEventManager::kPreparedToReleaseCommunication: return u"PreparedToReleaseCommunication";
    case CEventManager::kApplicationClosed: return u"ApplicationClosed";
    case CEventManager::kInvokeFunctionFinished: return u"InvokeFunctionFinished";
    case CEventManager::kPrivateParameterChanged: return u"PrivateParameterChanged";
  }
  return u"?";
}

}  // namespace

// The queued connection makes the work run in a later pass of the event loop on the application
// object's thread, even when Post is called on that very thread. A QCoreApplication must exist and
// its loop must be running for the work to happen.
void CFakeContainer::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// The container's COM object: IFdtContainer and the frame's IDtmEvents. Free-threaded (a DTM may report
// from a thread of its own).
class CFakeContainerObject : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                             public IDispatchImpl<IFdtContainer>,
                             public IDispatchImpl<IDtmEvents>,
                             public IDispatchImpl<IDtmScanEvents> {
 public:
  // QueryInterface offers these three interfaces. IPrivateDtmEvents2 is not among them, so no
  // method here forwards kPrivateParameterChanged.
  BEGIN_COM_MAP(CFakeContainerObject)
  COM_INTERFACE_ENTRY(IFdtContainer)
  COM_INTERFACE_ENTRY(IDtmEvents)
  COM_INTERFACE_ENTRY(IDtmScanEvents)
  END_COM_MAP()

  CFakeContainer* owner = nullptr;

  STDMETHOD(DataSetRequest1)(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  STDMETHOD(DataSetRequest2)(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  STDMETHOD(DataSetRequest3)(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  STDMETHOD(GetSchemaFolder)(BSTR*) override { return E_NOTIMPL; }

  STDMETHOD(UnusedEvent1)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(OnErrorMessage)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent3)(BSTR, BSTR, BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent4)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent5)(BSTR, BSTR) override { return S_OK; }
  // The method carries no result of its own, so it passes true and leaves the result to the rule.
  STDMETHOD(OnApplicationClosed)(BSTR invokeId) override {
    return Forward(CEventManager::kApplicationClosed, invokeId, true);
  }
  STDMETHOD(OnFunctionsChanged)(BSTR) override { return S_OK; }
  STDMETHOD(OnChannelFunctionsChanged)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent9)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent10)(BSTR) override { return S_OK; }
  STDMETHOD(OnOnlineStateChanged)(BSTR, VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(OnPreparedToRelease)(BSTR systemTag) override {
    return Forward(CEventManager::kPreparedToRelease, systemTag, true);
  }
  STDMETHOD(OnPreparedToReleaseCommunication)(BSTR systemTag) override {
    return Forward(CEventManager::kPreparedToReleaseCommunication, systemTag, true);
  }
  // Anything but VARIANT_FALSE counts as success. A failure overrides the result of the rule in
  // Report.
  STDMETHOD(OnInvokedFunctionFinished)(BSTR invokeId, VARIANT_BOOL success) override {
    return Forward(CEventManager::kInvokeFunctionFinished, invokeId, success != VARIANT_FALSE);
  }
  // This overload belongs to IDtmEvents and is dropped; the one with two texts belongs to
  // IDtmScanEvents and is stored.
  STDMETHOD(OnScanResponse)(BSTR, LONG) override { return S_OK; }
  // The scan identification document of a scan the frame asked for, by its name (the invoke id).
  STDMETHOD(OnScanResponse)(BSTR name, BSTR response) override {
    std::lock_guard guard(lock_);
    if (owner) owner->ScanResponse(BstrText(name), BstrText(response));
    return S_OK;
  }
  STDMETHOD(UnusedScanEvent2)(BSTR, BSTR) override { return S_OK; }

 private:
  static HRESULT Grant(VARIANT_BOOL* result) {
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }
  // Common path of the event reports. The lock is held for the whole of Report, so reports from
  // several DTM threads reach the owner one after another. The DTM gets S_OK whatever the rule
  // says, also when there is no owner any more.
  HRESULT Forward(CEventManager::EventKind kind, BSTR key, bool result) {
    std::lock_guard guard(lock_);
    if (owner) owner->Report(kind, BstrText(key), result);
    return S_OK;
  }
  std::mutex lock_;
};

// The pending count and the alive flag are shared pointers because an Attempt in the event queue
// keeps copies of them and may run after the container is gone.
CFakeContainer::CFakeContainer(CEventManager& events)
    : events_(events), pending_(std::make_shared<int>(0)), alive_(std::make_shared<bool>(true)) {
  korvel::com::CComObject<CFakeContainerObject>* object = nullptr;
  if (SUCCEEDED(korvel::com::CComObject<CFakeContainerObject>::CreateInstance(&object))) {
    // This is the container's own reference, given back in the destructor; DTMs add theirs on top.
    object->AddRef();
    object->owner = this;
    object_ = object;
  }
}

CFakeContainer::~CFakeContainer() {
  *alive_ = false;
  if (object_) {
    // A DTM may still hold the COM object after this. Without an owner its later reports are
    // answered with S_OK and dropped.
    object_->owner = nullptr;
    // The object inherits IUnknown through several interfaces, so the cast picks the one through
    // which to release.
    static_cast<IFdtContainer*>(object_)->Release();
  }
}

// Adds no reference: the pointer is borrowed, and a caller that keeps it must add its own.
IFdtContainer* CFakeContainer::GetFdtContainer() { return object_; }

// Replaces what was left of the queue for this kind and leaves the other kinds alone. Events
// already posted keep the result and due time they were given.
void CFakeContainer::SetRules(CEventManager::EventKind kind, std::vector<Rule> rules) {
  std::lock_guard guard(mutex_);
  rules_[kind] = std::deque<Rule>(rules.begin(), rules.end());
}

// Stores the name among the reports and the document in a list of its own, both in order of
// arrival. No event is raised for a scan response.
void CFakeContainer::ScanResponse(const std::u16string& name, const std::u16string& document) {
  std::lock_guard guard(mutex_);
  reports_.push_back(u"ScanResponse " + name);
  scanResponses_.push_back(document);
}

std::vector<std::u16string> CFakeContainer::ScanResponses() {
  std::lock_guard guard(mutex_);
  return scanResponses_;
}

std::vector<std::u16string> CFakeContainer::Reports() {
  std::lock_guard guard(mutex_);
  return reports_;
}

// Counts events that were posted but not yet raised. A delayed event stays counted while it waits
// for its time.
int CFakeContainer::Pending() {
  std::lock_guard guard(mutex_);
  return *pending_;
}

// Writes the report down, picks its rule and delivers it. The lock ends before Deliver, which
// takes it again for the count and may run event handlers that call back into the container.
void CFakeContainer::Report(CEventManager::EventKind kind, const std::u16string& key, bool dtmResult) {
  Rule rule;
  {
    std::lock_guard guard(mutex_);
    reports_.push_back(std::u16string(EventName(kind)) + u" " + key);
    auto& rules = rules_[kind];
    if (!rules.empty()) {
      rule = rules.front();
      // The last rule stays and serves all further reports. With rules A and B, the first report
      // gets A, the second B, and the third B again. With no rules at all, the default Rule
      // applies.
      if (rules.size() > 1) rules.pop_front();
    }
  }
  // A DTM that reports a failed function has the last word on that result.
  if (!dtmResult) rule.result = false;
  Deliver(kind, key, rule);
}

// An immediate event is raised on the reporting thread, while the DTM is still inside its call;
// the posted and delayed ones come later through the event loop. An event that is never delivered
// still appears in Reports().
void CFakeContainer::Deliver(CEventManager::EventKind kind, std::u16string key, Rule rule) {
  CEventManager* events = &events_;
  switch (rule.delivery) {
    case Delivery::kNow: events->RaiseEvent(kind, rule.result, key); return;
    case Delivery::kNever: return;
    case Delivery::kPosted:
    case Delivery::kDelayed: break;
  }
  // Zero means no waiting. With the clock at 1000 and a delay of 200 the event is due at 1200: a
  // pass at 1100 queues it again, a pass at 1200 raises it.
  const std::uint64_t due = rule.delivery == Delivery::kDelayed ? events->GetClock().Now() + rule.delay : 0;
  {
    std::lock_guard guard(mutex_);
    // Counted before it is posted, so Pending() does not miss an event already in the queue, and
    // the attempt cannot count down first.
    ++*pending_;
  }
  Post(Attempt{events, kind, std::move(key), rule.result, due, pending_, alive_, &mutex_});
}

void CFakeContainer::Attempt::operator()() const {
  // Comes first because the mutex is a member of the container and must not be touched once that
  // is destroyed.
  if (!*alive) return;
  if (due != 0 && events->GetClock().Now() < due) {
    // Queues a copy and leaves the pending count as it is, since the event is still outstanding.
    Post(*this);  // looks again at the next pass over the user-interface thread's events
    return;
  }
  {
    std::lock_guard guard(*mutex);
    // Counted down before the event is raised, and the lock is dropped in between, so a handler
    // that asks Pending() no longer sees this event and does not block.
    --*pending;
  }
  events->RaiseEvent(kind, result, key);
}

// The caller receives a reference of its own and must release it; a site without a control answers
// null.
IUnknown* CFakeControlSite::GetControl() {
  if (!control) return nullptr;
  control->AddRef();
  return control;
}

int CFakeControlHost::HostOperation1(IControlWrapper* wrapper) {
  log.push_back(u"Operation1 " + wrapper->GetInvokeId());
  return hostAnswer;
}

int CFakeControlHost::HostOperation2(IControlWrapper* wrapper) {
  log.push_back(u"Operation2 " + wrapper->GetInvokeId());
  return hostAnswer;
}

// Writes down the type of the value but not the value itself: an I4 of 5 gives "I4" at the end of
// the line, any other type "?". HostOperation4 writes the number instead.
int CFakeControlHost::HostOperation3(IControlWrapper* wrapper, const VARIANT& value) {
  log.push_back(u"Operation3 " + wrapper->GetInvokeId() + u" " + std::u16string(value.vt == VT_I4 ? u"I4" : u"?"));
  return hostAnswer;
}

int CFakeControlHost::HostOperation4(IControlWrapper* wrapper, const VARIANT& value) {
  const std::string number = value.vt == VT_I4 ? std::to_string(value.lVal) : std::string("?");
  log.push_back(u"Operation4 " + wrapper->GetInvokeId() + u" " + std::u16string(number.begin(), number.end()));
  return hostAnswer;
}

// The request is logged even when no site is made. If the class id text cannot be parsed or the
// class cannot be created, the site still exists but its control is null. The host owns the site,
// and the returned pointer stays valid until DestroySite, because the list holds sites by
// unique_ptr and may grow without moving them.
IControlSite* CFakeControlHost::CreateSite(IControlWrapper* wrapper) {
  log.push_back(u"CreateSite " + wrapper->GetInvokeId());
  if (makeNoSites) return nullptr;
  auto site = std::make_unique<CFakeControlSite>();
  CLSID clsid{};
  if (!makeSitesWithoutControl && SUCCEEDED(CLSIDFromString(wrapper->GetClsidText().c_str(), &clsid))) {
    site->control.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER);
  }
  sites.push_back(std::move(site));
  return sites.back().get();
}

// Accepts only a site that this host made and still holds. On success the caller's pointer is
// cleared, so a second call with it finds nothing and answers false.
bool CFakeControlHost::DestroySite(IControlSite** site) {
  log.push_back(u"DestroySite");
  if (refuseDestroy || site == nullptr) return false;
  for (auto it = sites.begin(); it != sites.end(); ++it) {
    if (it->get() == *site) {
      sites.erase(it);
      *site = nullptr;
      return true;
    }
  }
  return false;
}

bool RegisterServer(const std::string& regsvr, const std::string& module) {
  return korvel::testing::RunChild({regsvr, module}).exitCode == 0;
}

namespace {
// Gives null for a null object or one without ITestScript; the setters below then do nothing.
korvel::com::CComPtr<ITestScript> ScriptOf(IUnknown* object) {
  korvel::com::CComPtr<ITestScript> script;
  if (object) object->QueryInterface(IID_ITestScript, reinterpret_cast<void**>(&script));
  return script;
}
// The length is passed explicitly, so a text with zero characters inside arrives whole; SetBytes
// depends on this. The caller frees the result.
BSTR Arg(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }
}  // namespace

void SetAnswer(IUnknown* object, const std::u16string& name, LONG value) {
  BSTR argument = Arg(name);
  if (auto script = ScriptOf(object)) script->SetAnswer(argument, value);
  SysFreeString(argument);
}

void SetText(IUnknown* object, const std::u16string& name, const std::u16string& text) {
  BSTR first = Arg(name), second = Arg(text);
  if (auto script = ScriptOf(object)) script->SetText(first, second);
  SysFreeString(first);
  SysFreeString(second);
}

// Makes an in-process test DTM and scripts its "Parameters" document. Tag and bus category go into
// XML attributes unescaped, so they must not contain quotes or markup characters. Null means that
// the object could not be created.
CComPtr<IUnknown> NewDeviceDtm(const std::u16string& tag, const std::u16string& busCategory) {
  CComPtr<IUnknown> child;
  if (FAILED(child.CoCreateInstance(CLSID_TestDeviceDtm, nullptr, CLSCTX_INPROC_SERVER))) return nullptr;
  SetText(child, u"Parameters",
          u"<FDT xmlns=\"x-schema:DtmParametersImplchema.xml\"><fdt:DtmDeviceType><fdt:BusCategories>"
          u"<fdt:BusCategory busCategory=\"" +
              busCategory + u"\"/></fdt:BusCategories></fdt:DtmDeviceType><DtmDevice fdt:tag=\"" + tag + u"\"/></FDT>");
  return child;
}

// False covers three cases: no DTM, a DTM without IPrivateDtmParameter, and a call that failed.
bool SetPrivateParameter(IUnknown* dtm, const std::u16string& name, const VARIANT& value) {
  CComPtr<IPrivateDtmParameter> parameters;
  if (dtm == nullptr || FAILED(dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters)))) {
    return false;
  }
  BSTR argument = Arg(name);
  const HRESULT hr = parameters->SetPrivateParameter(argument, value);
  SysFreeString(argument);
  return SUCCEEDED(hr);
}

// Each byte becomes one character with the same value, so the bytes 00 FF make a text of length
// two. Nothing is decoded.
void SetBytes(IUnknown* object, const std::u16string& name, const std::vector<std::uint8_t>& bytes) {
  SetText(object, name, std::u16string(bytes.begin(), bytes.end()));
}

void RaiseEvent(IUnknown* object, const std::u16string& name, const std::u16string& key, bool success) {
  BSTR first = Arg(name), second = Arg(key);
  if (auto script = ScriptOf(object)) script->RaiseEvent(first, second, success ? VARIANT_TRUE : VARIANT_FALSE);
  SysFreeString(first);
  SysFreeString(second);
}

// Getting the script interface adds a reference, which is taken off again: an object that counts 3
// during the call answers 2. The value -1 means that the count could not be read.
LONG ReferenceCount(IUnknown* object) {
  auto script = ScriptOf(object);
  LONG count = -1;
  if (!script || FAILED(script->GetReferenceCount(&count))) return -1;
  // Less the reference the script pointer holds.
  return count - 1;
}

std::u16string Log(IUnknown* object) {
  BSTR log = nullptr;
  if (auto script = ScriptOf(object)) script->GetLog(&log);
  std::u16string text = BstrText(log);
  // GetLog hands over the text, which is freed here once it has been copied.
  SysFreeString(log);
  return text;
}

void ClearLog(IUnknown* object) {
  if (auto script = ScriptOf(object)) script->ClearLog();
}

// A line counts when its newline is there: "a\n\nb\n" gives "a", an empty line and "b", and
// characters after the last newline are left out.
std::vector<std::u16string> LogLines(IUnknown* object) {
  std::vector<std::u16string> lines;
  const std::u16string text = Log(object);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace fdt_test
