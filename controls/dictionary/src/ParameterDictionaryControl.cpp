/*
 * Connects the DTM's dictionary interface, the view and the polling thread. Init fetches the
 * interfaces, gives them to the connection manager and then loads the dictionary, the filters and
 * the state connection; a firmware change repeats those loads. Controller state arrives by pushed
 * values or by a direct read, control state by OnStateChanged, and both paths end in
 * PostHeaderState, which works from atomic copies. Row values take another way: the thread takes a
 * request from the view, reads it through a short-lived connection, hands the result back and
 * posts a message.
 */
#include "controls/dictionary/ParameterDictionaryControl.h"

#include <cstring>

#include "common/XmlReader.h"
#include "controls/dictionary/ParameterDictionaryView.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/system/time.h"
#include "platform/text/codec.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;
namespace Advanced = OptionKeyTable::Advanced;

// The controller bits count only while the control is online; in the other states they are
// ignored. Online, only four exact values select a state: 0 and 0x100 give disabled, 0x200
// enabled, 0x1000 error. A combination such as 0x300 matches none and gives kHeaderNone.
int DictionaryHeaderStateOf(LONG controlState, bool refreshRequested, unsigned stateBits) {
  switch (controlState) {
    case kControlDisconnected: return kHeaderDisconnected;
    case kControlConnected: return refreshRequested ? kHeaderOffline : kHeaderPaused;
    case kControlRefreshStopped: return kHeaderPaused;
    case kControlRefreshing: return kHeaderOffline;
    case kControlOnline:
      if (stateBits == 0 || stateBits == 0x100) return kHeaderDisabled;
      if (stateBits == 0x200) return kHeaderEnabled;
      if (stateBits == 0x1000) return kHeaderError;
      return kHeaderNone;
    default: return kHeaderNone;
  }
}

// --- the state observer -----------------------------------------------------------------------------------

bool CParameterDictionaryCallback::OnValue(const BYTE* value, ULONG size, double, double, const std::u16string&) {
  // ReleaseStateParameter clears the flag before it disconnects, so a push that arrives late no
  // longer reaches the control. Ignored values also answer true.
  if (!m_bActive.load() || value == nullptr || size != 2) return true;
  // The value is little-endian: the bytes 0x37 0x02 form 0x0237, and the mask 0x1300 leaves
  // 0x0200, which the header shows as enabled.
  m_pOwner->StoreStateBits(static_cast<unsigned>(value[0] | (value[1] << 8)) &
                           CParameterDictionaryControlImpl::kStateMask);
  return true;
}

// --- the update thread ------------------------------------------------------------------------------------

CUpdateThread::CUpdateThread() { SetPeriod(kDefaultPeriod); }

// The window handle is copied once, here. A view whose window does not exist yet leaves it null,
// and Run then posts no messages.
void CUpdateThread::SetView(CParameterDictionaryView* view) {
  m_pView = view;
  m_hView = view != nullptr ? view->m_hWnd : nullptr;
}

// Opens a connection for this one read and lets it go again on every path once it exists. On false
// the entry keeps the content it came with, and Run decides what to clear.
bool CUpdateThread::ReadRequested(CParameterEntry& entry) {
  CViewConnectedParameter* parameter = nullptr;
  if (!m_pManager->ConnectEntry(&entry, &parameter) || parameter == nullptr) return false;
  // Write-only entries and octet strings are not requested from the controller; they come back as
  // a failed read.
  const bool readable = parameter->WithEntry([](CParameterEntry& connected) {
    const int access = connected.GetAccess();
    int type = 0;
    connected.GetDataTypeCode(type);
    using namespace korvel::parameters;
    return (access == kAccessConst || access == kAccessRead || access == kAccessReadWrite) &&
           type != korvel::parameters::kTypeOctetString;
  });
  ULONG error = 0, bytes = 0;
  const bool read = readable && parameter->ReadValue(&error, &bytes, false);
  // The value has to be copied out before Disconnect, after which the connection is no longer
  // used.
  if (read) parameter->WithEntry([&](CParameterEntry& connected) { entry.CopyFrom(connected); });
  m_pManager->Disconnect(parameter);
  return read;
}

DWORD CUpdateThread::Run() {
  // The reads call into the DTM through COM, so the thread needs its own apartment. A failed
  // initialisation must not be balanced by CoUninitialize, hence the separate exit that only
  // clears the running flag.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    m_bRunning.store(FALSE);
    return 0;
  }
  if (m_pView != nullptr && m_pManager != nullptr) {
    m_start = m_pClock->Tick();
    m_elapsed = 0;
    // Waiting in kStep slices lets the loop notice a cleared running flag between reads without
    // sitting out the whole period.
    while (m_bRunning.load()) {
      if (IsPeriodElapsed()) {
        CParameterEntry entry;
        m_pView->TakeRequest(entry);
        const bool read = ReadRequested(entry);
        // Not every unsuccessful read is reported as failed: an entry without value bytes, such as
        // an empty one, has nothing to clear and leaves the flag false.
        bool failed = false;
        if (!read) {
          const std::uint8_t* data = nullptr;
          int size = 0;
          // A failed read leaves no stale value behind: the bytes are zeroed, and the view blanks the cell.
          failed = entry.GetValueData(data, size) && size > 0;
          if (failed) entry.ClearValueData();
        }
        m_nReads.fetch_add(1);
        // The running flag may have been cleared during the read, so it is tested again; the
        // result is then dropped. HandResult comes before the post so that the view finds the
        // result when it handles the message.
        if (m_bRunning.load()) m_pView->HandResult(entry, failed);
        if (m_bRunning.load() && m_hView != nullptr) {
          ::PostMessage(m_hView, WM_PARAMETER_VALUE_UPDATED, failed ? 1 : 0, 0);
        }
        // The period restarts after the read, not before it: with 200 ms and a read that takes 50
        // ms, reads begin about 250 ms apart, and a slow controller is not asked in a burst.
        m_start = m_pClock->Tick();
      }
      WaitFor(kStep);
      m_elapsed = korvel::system::TickDiff(m_pClock->Tick(), m_start);
    }
  }
  CoUninitialize();
  m_bRunning.store(FALSE);
  return 0;
}

// --- the control ------------------------------------------------------------------------------------------

CParameterDictionaryControlImpl::CParameterDictionaryControlImpl()
    : m_pManager(std::make_unique<CParameterViewConnectionManager>()), m_pThread(std::make_unique<CUpdateThread>()) {
  // The thread keeps a plain pointer to the manager, which therefore has to outlive it; the
  // destructor keeps that order.
  m_pThread->SetConnectionManager(m_pManager.get());
  m_pOptionsClient.Attach(COptionsClient::Create(this));
}

// The options client may still be referenced elsewhere, so its link back to this object is cut
// first. The thread goes before the manager it reads through. The state parameter pointer is
// merely forgotten here; disconnecting it is the work of PrepareToRelease.
CParameterDictionaryControlImpl::~CParameterDictionaryControlImpl() {
  if (m_pOptionsClient) m_pOptionsClient->SetOwner(nullptr);
  m_pOptionsClient.Release();
  m_pThread.reset();
  m_pStateParameter = nullptr;
  m_pManager.reset();
}

// To be called once the view's window exists, because the handle is copied for posting, and before
// Init, whose loads do nothing without a view.
void CParameterDictionaryControlImpl::SetDictionaryView(CParameterDictionaryView* view) {
  m_pView = view;
  m_hView.store(view != nullptr ? view->m_hWnd : nullptr);
  SetView(view);
  if (m_pThread) m_pThread->SetView(view);
}

bool CParameterDictionaryControlImpl::SetControlInterface(IPrivateDtmActiveXControl* control) {
  if (!CDtmActiveXControlImpl::SetControlInterface(control)) return false;
  // QueryInterface overwrites the pointer without releasing what it held, so the old reference
  // goes first. Init passes the events interface on to the manager, so this method has to run
  // before it.
  m_pEvents.Release();
  return control != nullptr &&
         SUCCEEDED(control->QueryInterface(IID_IParameterDictionaryEvents, reinterpret_cast<void**>(&m_pEvents)));
}

// Both DTM interfaces are required. The results of the loads are not: Init succeeds even when the
// dictionary, the filters or the state connection could not be set up.
bool CParameterDictionaryControlImpl::Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm) {
  if (!CDtmActiveXControlImpl::Init(invokeId, functionCall, dtm) || dtm == nullptr) return false;
  m_pDictionary.Release();
  CComPtr<IPrivateDtmParameter> parameters;
  if (FAILED(dtm->QueryInterface(IID_IParameterDictionary, reinterpret_cast<void**>(&m_pDictionary))) ||
      FAILED(dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters))) || !m_pManager) {
    return false;
  }
  // The manager needs the interfaces before ConnectStateParameter asks it for a connection.
  m_pManager->SetDtmInterfaces(m_pEvents, m_pDictionary, parameters);
  // The result is kept so that PrepareToRelease unregisters only what was registered.
  m_bObserverRegistered = RegisterOptionsClient(m_pOptionsClient, Advanced::kGroup, Advanced::kSetUserLevel);
  LoadParameterDictionary();
  LoadParameterFilters();
  ConnectStateParameter();
  // Reads the state directly, so the header does not have to wait for the first pushed value.
  OnOnline();
  return true;
}

// The teardown runs whatever the base class answers; its answer is only passed on at the end. The
// thread stops before the state connection is released.
bool CParameterDictionaryControlImpl::PrepareToRelease() {
  const bool released = CDtmActiveXControlImpl::PrepareToRelease();
  InvokePrivateCommand(true);
  if (m_pThread) m_pThread->Stop();
  ReleaseStateParameter();
  if (m_bObserverRegistered) {
    UnregisterOptionsClient(m_pOptionsClient, Advanced::kGroup, Advanced::kSetUserLevel);
    m_bObserverRegistered = false;
  }
  InvokePrivateCommand(false);
  return released;
}

bool CParameterDictionaryControlImpl::DoAdjustment(WORD softwareVersion, WORD, WORD, WORD, const std::u16string&,
                                                   const std::u16string&) {
  return softwareVersion != 0 && ReloadDictionary();
}

// The thread is stopped while the dictionary is replaced and restarted only if it was running,
// also after a failed load. When the load fails, the filters and the state connection stay as they
// were.
bool CParameterDictionaryControlImpl::ReloadDictionary() {
  const bool running = m_pThread && m_pThread->IsRunning();
  if (running) m_pThread->Stop();
  bool ok = LoadParameterDictionary();
  if (ok) {
    LoadParameterFilters();
    ConnectStateParameter();
    OnOnline();
  }
  if (running && !m_pThread->Start()) ok = false;
  return ok;
}

void CParameterDictionaryControlImpl::OnOptionChanged() {
  if (m_pView == nullptr) return;
  std::u16string role, level;
  ReadRoleAndLevel(role, level);
  // Not forced: the view does its work only when the role or the level differs from what it holds.
  m_pView->SetRoleAndLevel(role, level, false);
}

void CParameterDictionaryControlImpl::ReadRoleAndLevel(std::u16string& role, std::u16string& level) {
  if (!GetStringOption(Advanced::kGroup, Advanced::kSetUserLevel, level)) level.clear();
  if (!GetStringOption(Advanced::kGroup, Advanced::kSetUserRole, role)) role.clear();
}

bool CParameterDictionaryControlImpl::LoadParameterDictionary() {
  if (!m_pDictionary || m_pView == nullptr) return false;
  CComBSTR image;
  if (FAILED(m_pDictionary->GetParameterDictionary(&image))) return false;
  // The BSTR carries binary data, so it is copied by its byte length; zero bytes inside the image
  // survive.
  const auto bytes = image.Bytes();
  return m_pView->LoadDictionary(std::vector<BYTE>(bytes.begin(), bytes.end()));
}

bool CParameterDictionaryControlImpl::LoadParameterFilters() {
  if (!m_pDictionary || m_pView == nullptr) return false;
  std::vector<std::u16string> names;
  CComPtr<IEnumVARIANT> enumerator;
  // A DTM without filters may answer success with no enumerator: an empty list.
  if (SUCCEEDED(m_pDictionary->GetParameterFilterNames(&enumerator)) && enumerator) {
    for (;;) {
      VARIANT item;
      VariantInit(&item);
      ULONG fetched = 0;
      // The enumerator answers S_FALSE at its end, so anything but S_OK ends the loop.
      if (enumerator->Next(1, &item, &fetched) != S_OK) {
        VariantClear(&item);
        break;
      }
      // An item that is not a string becomes an empty name instead of ending the list.
      names.push_back(item.vt == VT_BSTR ? korvel::com::BstrText(item.bstrVal) : std::u16string());
      VariantClear(&item);
    }
  }
  std::u16string selected;
  // A failure leaves the name empty, which makes the combo select its item for all parameters.
  GetSelectedParameterFilter(selected);
  return m_pView->FillFilterCombo(names, selected);
}

bool ParseParameterFilterXml(const std::u16string& xml, CParameterFilter& filter) {
  // The answer is a document whose root is the filter; the reader takes it as a child.
  const std::string text = korvel::text::Utf16ToUtf8(xml);
  // Whatever precedes the root element, such as an XML declaration, is cut off, because it could
  // not stand inside the wrapping element.
  const std::size_t start = text.find("<ParameterFilter");
  if (start == std::string::npos) return false;
  const std::string wrapped = "<Filters>" + text.substr(start) + "</Filters>";
  CXmlReader reader;
  return reader.LoadFromMemory(wrapped.data(), static_cast<int>(wrapped.size())) && reader.GotoRootElement() &&
         filter.ReadXml(reader, 0);
}

bool CParameterDictionaryControlImpl::GetParameterFilter(const std::u16string& name, CParameterFilter& filter) {
  if (!m_pDictionary) return false;
  CComBSTR xml;
  return SUCCEEDED(m_pDictionary->GetParameterFilter(CComBSTR(name), &xml)) &&
         ParseParameterFilterXml(xml.Text(), filter);
}

bool CParameterDictionaryControlImpl::SelectParameterFilter(const std::u16string& name) {
  return m_pDictionary && SUCCEEDED(m_pDictionary->SetSelectedParameterFilter(CComBSTR(name)));
}

bool CParameterDictionaryControlImpl::DefineParameterFilter(std::u16string& name) {
  if (!m_pDictionary) return false;
  // The text goes in and out: the DTM may replace it with the name the user settled on, and the
  // caller's name changes only on success.
  CComBSTR text(name);
  if (FAILED(m_pDictionary->DefineParameterFilter(&text))) return false;
  name = text.Text();
  LoadParameterFilters();
  return true;
}

bool CParameterDictionaryControlImpl::SaveAllParameters() {
  // Starts as false, so a DTM that returns success without setting the result counts as not having
  // saved.
  VARIANT_BOOL result = VARIANT_FALSE;
  return m_pDictionary && SUCCEEDED(m_pDictionary->SaveAllParameters(&result, VARIANT_TRUE)) && result == VARIANT_TRUE;
}

bool CParameterDictionaryControlImpl::RestoreFactoryParameters() {
  VARIANT_BOOL result = VARIANT_FALSE;
  return m_pDictionary && SUCCEEDED(m_pDictionary->RestoreDefaultParameters(&result, VARIANT_TRUE)) &&
         result == VARIANT_TRUE;
}

// False with code 0 is possible: when the DTM has no export, or when the call fails without
// setting a status.
bool CParameterDictionaryControlImpl::ExportRecordedData(const std::u16string& path,
                                                         const std::vector<BYTE>& dictionaryImage, LONG& code) {
  code = 0;
  IPrivateDtm* dtm = GetPrivateDtm();
  CComPtr<IDataRecorderExportImport> exporter;
  if (dtm == nullptr ||
      FAILED(dtm->QueryInterface(IID_IDataRecorderExportImport, reinterpret_cast<void**>(&exporter))) || !exporter) {
    return false;
  }
  // The image goes as a byte string, which the DTM takes over and frees.
  BSTR image = SysAllocStringByteLen(reinterpret_cast<const char*>(dictionaryImage.data()),
                                     static_cast<UINT>(dictionaryImage.size()));
  CComBSTR file(path);
  const HRESULT hr = exporter->ExportRecordedData(file, image, VARIANT_TRUE, &code);
  return SUCCEEDED(hr) && code == 0;
}

bool CParameterDictionaryControlImpl::GetSelectedParameterFilter(std::u16string& name) {
  // Cleared first, so a caller that ignores the result still gets an empty name rather than an old
  // one.
  name.clear();
  if (!m_pDictionary) return false;
  CComBSTR text;
  if (FAILED(m_pDictionary->GetSelectedParameterFilter(&text))) return false;
  name = text.Text();
  return true;
}

// The order matters: the callback goes deaf, the updates stop, then the connection is dropped.
// Both pointers are forgotten only when Disconnect succeeds.
void CParameterDictionaryControlImpl::ReleaseStateParameter() {
  if (m_pStateParameter == nullptr || !m_pManager) return;
  if (m_pStateCallback != nullptr) m_pStateCallback->Deactivate();
  m_pStateParameter->StopUpdates();
  if (m_pManager->Disconnect(m_pStateParameter)) {
    m_pStateParameter = nullptr;
    m_pStateCallback = nullptr;
  }
}

bool CParameterDictionaryControlImpl::ConnectStateParameter() {
  if (!m_pManager) return false;
  // On a reload the previous connection goes first, so that no second observer reports the same
  // object.
  ReleaseStateParameter();
  CViewConnectedParameter* parameter = nullptr;
  if (!m_pManager->Connect(kStateIndex, 0, &parameter) || parameter == nullptr) return false;
  auto* callback = new CParameterDictionaryCallback(this);
  callback->m_bOwned = true;
  // The callback is attached before StartUpdates, so the first value already finds its observer.
  // Both pointers are stored before that call too, so ReleaseStateParameter can clean up even when
  // the updates do not start.
  parameter->AddCallback(callback);
  m_pStateParameter = parameter;
  m_pStateCallback = callback;
  return parameter->StartUpdates(5);
}

// Without a connection to the object the old bits stay; a read that fails stores 0.
void CParameterDictionaryControlImpl::ReadControllerStateBits() {
  if (!m_pManager) return;
  if (GetState() == kControlDisconnected) {
    m_nStateBits.store(0);
    return;
  }
  CViewConnectedParameter* parameter = m_pManager->FindByObject(0, kStateIndex);
  if (parameter == nullptr) return;
  ULONG error = 0, bytes = 0;
  unsigned bits = 0;
  if (parameter->ReadValue(&error, &bytes, false)) {
    parameter->WithEntry([&](CParameterEntry& entry) {
      std::uint8_t raw[2] = {};
      if (entry.GetRawValue(raw, 2)) bits = static_cast<unsigned>(raw[0] | (raw[1] << 8)) & kStateMask;
    });
  }
  m_nStateBits.store(bits);
}

void CParameterDictionaryControlImpl::StoreStateBits(unsigned bits) {
  // Stored before the post, because PostHeaderState computes the header from this copy.
  m_nStateBits.store(bits);
  PostHeaderState();
}

bool CParameterDictionaryControlImpl::OnStartRefresh() {
  // A thread that already runs counts as success and is not started twice.
  return m_pThread && (m_pThread->IsRunning() || m_pThread->Start() != 0);
}

bool CParameterDictionaryControlImpl::OnStopRefresh(bool) {
  if (!m_pThread) return false;
  // The thread object stays, so OnStartRefresh can start it again.
  m_pThread->Stop();
  return true;
}

bool CParameterDictionaryControlImpl::OnSetRefreshRate(ULONG milliseconds) {
  if (!m_pThread) return false;
  m_pThread->SetPeriod(milliseconds);
  return true;
}

bool CParameterDictionaryControlImpl::OnGetRefreshRate(ULONG* milliseconds) {
  if (!m_pThread || milliseconds == nullptr) return false;
  *milliseconds = m_pThread->GetPeriod();
  return true;
}

bool CParameterDictionaryControlImpl::OnOnline() {
  // The bits are refreshed first; in the other order the header would be computed from the
  // previous ones.
  ReadControllerStateBits();
  OnStateChanged();
  return true;
}

void CParameterDictionaryControlImpl::OnStateChanged() {
  // GetState and IsRefreshRequested are called here, not in PostHeaderState, which can also run on
  // the DTM's thread.
  m_nControlState.store(GetState());
  m_bRefreshRequested.store(IsRefreshRequested());
  PostHeaderState();
}

void CParameterDictionaryControlImpl::PostHeaderState() {
  // Also on the DTM's refresh thread: only the copies of the control state are read there.
  if (m_pView == nullptr) return;
  // The state is stored before the message is posted, and the message carries no data: when
  // several posts queue up, each one shows the latest state.
  m_pView->SetNewHeaderState(
      DictionaryHeaderStateOf(m_nControlState.load(), m_bRefreshRequested.load(), m_nStateBits.load()));
  if (HWND view = m_hView.load(); view != nullptr) ::PostMessage(view, WM_CONTROL_STATE_CHANGED, 0, 0);
}
