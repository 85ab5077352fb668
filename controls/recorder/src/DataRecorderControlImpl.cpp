/*
 * Links the recorder view to a DTM. It loads the parameter dictionary and the recorder description
 * as images, follows three status objects of the controller, and turns their values into messages
 * for the view. A value reaches OnValue of the callback, goes from there to the matching handler
 * of the control, and ends as a Post to the view model. SetControlInterface has to run before
 * Init, because Init hands the events interface found there to the connection manager. The control
 * owns the connections and two acquisition threads, and teardown stops the threads before it drops
 * the connections.
 */
#include "controls/recorder/DataRecorderControlImpl.h"

#include "controls/recorder/RecorderMessages.h"
#include "controls/recorder/RecorderViewModel.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/com/bstr.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;
using namespace korvel::recorder;

namespace {

template <class I>
CComPtr<I> Query(IUnknown* object) {
  // An empty pointer stands both for a null object and for an interface the object does not offer,
  // so callers test only the result. The reference that QueryInterface adds belongs to result and
  // is released with it.
  CComPtr<I> result;
  if (object) object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result));
  return result;
}

// The header state of a control state and the controller's state bits.
int HeaderState(LONG controlState, bool refreshRequested, std::uint32_t bits) {
  // The bits count only while online. In the other states the control state decides, except that a
  // connected control already shows 2 once a refresh is requested. Online with bits 0x1000 gives
  // 6, and a combination not listed, such as 0x300, gives 7.
  switch (controlState) {
    case kControlDisconnected: return 0;
    case kControlConnected: return refreshRequested ? 2 : 1;
    case kControlRefreshStopped: return 1;
    case kControlRefreshing: return 2;
    case kControlOnline:
      if (bits == 0 || bits == 0x100) return 3;
      if (bits == 0x200 || bits == 0x600 || bits == 0xE00) return 4;
      if (bits == 0x1000) return 6;
      return 7;
    default: return 7;
  }
}

}  // namespace

bool CDataRecorderCallback::OnValue(const BYTE* value, ULONG size, double, double, const std::u16string&) {
  // Only two-byte values are taken, so both reads below stay inside the buffer. The low byte comes
  // first: the bytes 0x34 0x12 make the word 0x1234.
  if (value == nullptr || size != 2 || m_pControl == nullptr) return false;
  const auto word = static_cast<WORD>(value[0] | (value[1] << 8));
  switch (m_nObject) {
    case kControllerState: return m_pControl->OnControllerStateValue(word);
    case kRecorderStatus: return m_pControl->OnRecorderStatusValue(word);
    case kRecordingEnd: return m_pControl->OnRecordingEndValue(word);
    default: return false;
  }
}

CDataRecorderControlImpl::CDataRecorderControlImpl()
    : m_pConnections(std::make_unique<CParameterViewConnectionManager>()),
      m_pContinuous(std::make_unique<CContinuousModeThread>(this)),
      m_pSingleTrigger(std::make_unique<CSingleTriggerModeThread>(this)) {
  m_pOptionsClient.Attach(COptionsClient::Create(this));
}

CDataRecorderControlImpl::~CDataRecorderControlImpl() {
  // Release drops only this control's reference, and a client still held elsewhere can live on.
  // Clearing the owner first keeps it from calling into a destroyed control.
  if (m_pOptionsClient) m_pOptionsClient->SetOwner(nullptr);
  m_pOptionsClient.Release();
  // The threads end before the connections they use go.
  m_pContinuous.reset();
  m_pSingleTrigger.reset();
  m_backup.clear();
  m_pConnections.reset();
}

bool CDataRecorderControlImpl::SetControlInterface(IPrivateDtmActiveXControl* control) {
  CDtmActiveXControlImpl::SetControlInterface(control);
  m_pEvents = Query<IParameterDictionaryEvents>(control);
  return m_pEvents != nullptr;
}

bool CDataRecorderControlImpl::Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm) {
  // The base class is initialised even when dtm is null, as its call stands first in the
  // condition. Each interface queried below is required unless noted, and a failure part way
  // leaves the earlier pointers set.
  if (!CDtmActiveXControlImpl::Init(invokeId, functionCall, dtm) || dtm == nullptr) return false;
  m_pDictionary = Query<IParameterDictionary>(dtm);
  if (!m_pDictionary) return false;
  m_pDictionary2 = Query<IParameterDictionary2>(dtm);
  if (!m_pDictionary2) return false;
  m_pDataRecorder = Query<IDataRecorder>(dtm);
  if (!m_pDataRecorder) return false;
  // Export and import need it; the recorder works without.
  m_pExportImport = Query<IDataRecorderExportImport>(dtm);
  CComPtr<IPrivateDtmParameter> parameters = Query<IPrivateDtmParameter>(dtm);
  if (!parameters) return false;
  m_pConnections->SetDtmInterfaces(m_pEvents, m_pDictionary, parameters);
  LoadParameterDictionary();
  LoadRecorderDescription();
  if (m_pOptionsClient) {
    RegisterOptionsClient(m_pOptionsClient, OptionKeyTable::DataRecorder::kGroup,
                          OptionKeyTable::DataRecorder::kBlackBackground);
  }
  // Needs SetDtmInterfaces to have run, and must itself come before RefreshRecorderStatus, which
  // reads the controller state through the connection made here.
  ConnectStatusObjects();
  RefreshRecorderStatus();
  return true;
}

void CDataRecorderControlImpl::StopAcquisition() {
  m_pContinuous->StopIfRunning();
  m_pSingleTrigger->StopIfRunning();
}

bool CDataRecorderControlImpl::IsAcquiring() {
  return m_pContinuous->IsRunning() != 0 || m_pSingleTrigger->IsRunning() != 0;
}

bool CDataRecorderControlImpl::PrepareToRelease() {
  // When the base class refuses, nothing here has been touched yet and the control goes on
  // working.
  if (!CDtmActiveXControlImpl::PrepareToRelease()) return false;
  InvokePrivateCommand(true);
  // Both threads are stopped before DisconnectAll further down, because they work through those
  // connections.
  StopAcquisition();
  if (CRecorderViewModel* view = GetRecorderView()) {
    view->SetRecorderLoaded(false);
    MarkRecordingEnded();
    view->Post(kRecordingEnded, 0, 0);
  }
  m_pConnections->DisconnectAll();
  if (m_pOptionsClient) {
    UnregisterOptionsClient(m_pOptionsClient, OptionKeyTable::DataRecorder::kGroup,
                            OptionKeyTable::DataRecorder::kBlackBackground);
  }
  InvokePrivateCommand(false);
  return true;
}

bool CDataRecorderControlImpl::DoAdjustment(WORD softwareVersion, WORD, WORD, WORD, const std::u16string&,
                                            const std::u16string&) {
  // Version 0 is refused before anything is unloaded. The other arguments play no part in the
  // reload.
  if (softwareVersion == 0) return false;
  return ReloadAfterAdjustment();
}

bool CDataRecorderControlImpl::LoadParameterDictionary() {
  CRecorderViewModel* view = GetRecorderView();
  if (!m_pDictionary || view == nullptr) return false;
  // The image is the control's to free, whatever the answer.
  CComBSTR image;
  if (FAILED(m_pDictionary->GetParameterDictionary(&image))) return false;
  return view->SetParameterDictionaryArchive(image);
}

bool CDataRecorderControlImpl::LoadRecorderDescription() {
  CRecorderViewModel* view = GetRecorderView();
  if (!m_pDataRecorder || view == nullptr) return false;
  // The image is the control's to free, whatever the answer.
  CComBSTR image;
  if (FAILED(m_pDataRecorder->GetDataRecorder(&image))) return false;
  return view->SetRecorderArchive(image);
}

bool CDataRecorderControlImpl::ExportRecordedDataFile(const std::u16string& path, const std::vector<BYTE>& dictionary,
                                                      LONG* code) {
  if (!m_pExportImport || code == nullptr) return false;
  *code = 0;
  // The DTM takes the image over and frees it; the path is the control's.
  BSTR image = CComBSTR::FromBytes(dictionary).Detach();
  const CComBSTR file(path);
  return SUCCEEDED(m_pExportImport->ExportRecordedData(file, image, VARIANT_FALSE, code));
}

bool CDataRecorderControlImpl::ImportRecordedDataFile(const std::u16string& path, CComBSTR* dictionary, LONG* code) {
  if (!m_pExportImport || dictionary == nullptr || code == nullptr) return false;
  *code = 0;
  const CComBSTR file(path);
  BSTR image = nullptr;
  const HRESULT result = m_pExportImport->ImportRecordedData(file, &image, code);
  // Whatever the answer, an image handed out is the control's to free.
  *dictionary = CComBSTR::Adopt(image);
  return SUCCEEDED(result);
}

bool CDataRecorderControlImpl::ConnectStatusObjects() {
  // A connection that fails is not reported here. ReadControllerState and OnOnline notice it
  // later, when FindByObject returns null, and answer false.
  ConnectStatusObject(kControllerStateObject, CDataRecorderCallback::kControllerState, 5);
  ConnectStatusObject(kRecorderStatusObject, CDataRecorderCallback::kRecorderStatus, 1);
  ConnectStatusObject(kRecordingEndObject, CDataRecorderCallback::kRecordingEnd, 5);
  return true;
}

bool CDataRecorderControlImpl::ConnectStatusObject(WORD index, int object, ULONG priority) {
  // An earlier connection to the same object is stopped and removed first, so calling this again
  // after a reload does not leave two callbacks delivering the same value.
  if (CViewConnectedParameter* existing = m_pConnections->FindByObject(0, index)) {
    existing->StopUpdates();
    m_pConnections->Disconnect(existing);
  }
  CViewConnectedParameter* connection = nullptr;
  if (!m_pConnections->Connect(index, 0, &connection) || connection == nullptr) return false;
  connection->AddCallback(new CDataRecorderCallback(this, object));
  connection->StartUpdates(priority);
  return true;
}

bool CDataRecorderControlImpl::ReadControllerState() {
  // While disconnected there is nothing to read, and the bits are cleared so that those of the
  // last session do not linger.
  if (GetState() == kControlDisconnected) {
    m_controllerBits.store(0);
    return false;
  }
  CViewConnectedParameter* connection = m_pConnections->FindByObject(0, kControllerStateObject);
  if (connection == nullptr) return false;
  ULONG errorCode = 0;
  ULONG read = 0;
  std::vector<BYTE> bytes;
  if (connection->ReadValue(&errorCode, &read, false)) {
    // The two bytes are copied out inside WithEntry, so nothing after it depends on the entry's
    // own buffer. A value of another size leaves bytes empty.
    connection->WithEntry([&](CParameterEntry& entry) {
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (entry.GetValueData(data, size) && size == 2 && data != nullptr) bytes.assign(data, data + 2);
      return true;
    });
  }
  // A failed read and a value of the wrong size both end here, with the bits cleared.
  if (bytes.size() != 2) {
    m_controllerBits.store(0);
    return false;
  }
  // Only the bits in 0x1300 are kept. The bytes 0x37 0x02 make 0x0237, which leaves 0x0200, and
  // HeaderState turns that into 4 while online.
  m_controllerBits.store(static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8)) & 0x1300U);
  return true;
}

bool CDataRecorderControlImpl::RefreshRecorderStatus() {
  // The view gets 7, the value HeaderState also uses for unknown combinations, before the read. If
  // the read fails, the method returns without working out another state.
  if (CRecorderViewModel* view = GetRecorderView()) view->SetHeaderStates(7);
  if (!ReadControllerState()) return false;
  OnStateChanged();
  return true;
}

bool CDataRecorderControlImpl::ReloadAfterAdjustment() {
  if (CRecorderViewModel* view = GetRecorderView()) {
    view->SetRecorderLoaded(false);
    MarkRecordingEnded();
    view->Post(kRecordingEnded, 0, 0);
  }
  // The connections made for the old dictionary go before the new one is loaded. If either load
  // fails, the status objects stay unconnected and the caller gets false.
  m_pConnections->DisconnectAll();
  if (!LoadParameterDictionary() || !LoadRecorderDescription()) return false;
  ConnectStatusObjects();
  const bool refreshed = RefreshRecorderStatus();
  if (refreshed) {
    ReadControllerState();
    if (CRecorderViewModel* view = GetRecorderView()) view->UpdateHeaderState(false);
  }
  return refreshed;
}

void CDataRecorderControlImpl::OnStateChanged() {
  // The three values are stored before PostHeaderState, which works from the stored copies. A
  // controller value that arrives later can then update the header without asking for the control
  // state again.
  m_state.store(GetState());
  m_refreshRequested.store(IsRefreshRequested());
  m_online.store(GetState() == kControlOnline);
  PostHeaderState();
}

void CDataRecorderControlImpl::PostHeaderState() {
  CRecorderViewModel* view = GetRecorderView();
  if (view == nullptr) return;
  const int state = HeaderState(m_state.load(), m_refreshRequested.load(), m_controllerBits.load());
  // Only a changed state is posted, so a controller that repeats its value does not fill the
  // view's message queue.
  if (state != view->GetHeaderStateNew()) {
    view->SetHeaderStateNew(state);
    view->Post(kControlStateChanged, 0, 0);
  }
}

bool CDataRecorderControlImpl::OnStopRefresh(bool) {
  StopAcquisition();
  return true;
}

bool CDataRecorderControlImpl::OnOnline() {
  bool result = ReadControllerState();
  for (WORD index : {kRecorderStatusObject, kRecordingEndObject}) {
    CViewConnectedParameter* connection = m_pConnections->FindByObject(0, index);
    if (connection == nullptr) {
      result = false;
      continue;
    }
    ULONG errorCode = 0;
    ULONG read = 0;
    if (!connection->ReadValue(&errorCode, &read, false)) {
      // A failed read empties the entry, so the callbacks notified next are not given the previous
      // value as if it were current.
      connection->WithEntry([](CParameterEntry& entry) { return entry.SetValueFromData(nullptr, 0); });
      result = false;
    }
    // NotifyCallbacks stands on the left of && so that it runs even when an earlier step has
    // already made result false.
    result = connection->NotifyCallbacks() && result;
  }
  return result;
}

bool CDataRecorderControlImpl::OnControllerStateValue(WORD value) {
  // The whole word is compared, not just the kept bits. A change outside 0x1300 still passes this
  // test, but PostHeaderState then finds the same header state and posts nothing.
  if (value != m_lastControllerState.load()) {
    m_lastControllerState.store(value);
    m_controllerBits.store(value & 0x1300U);
    PostHeaderState();
  }
  return true;
}

bool CDataRecorderControlImpl::OnRecorderStatusValue(WORD value) {
  // Only the low 16 bits of the stored status are compared, since the incoming value is a word and
  // the stored one can be wider. The slot below is filled from the stored status, not from value.
  if (value == (m_lastStatus.load() & 0xFFFF)) return true;
  SetLastRecorderStatus(value);
  if (CRecorderViewModel* view = GetRecorderView()) {
    view->SetStatusSlot(m_lastStatus.load());
    view->Post(kRecorderUpdate, 1, 0);
  }
  return true;
}

bool CDataRecorderControlImpl::OnRecordingEndValue(WORD value) {
  // The exchange stores the new value and hands back the old one in a single step. Only a change
  // from non-zero to 0 gets past both tests: the sequence 1, 0, 0 asks for one read, at the first
  // 0.
  if (value == m_lastRecordingEnd.exchange(value)) return true;
  if (value != 0) return true;
  // The read runs on the user-interface thread: this runs on the DTM's thread, inside its locks.
  MarkRecordingEnded();
  if (CRecorderViewModel* view = GetRecorderView()) view->Post(kReadRecordedData, 0, 0);
  return true;
}

bool CDataRecorderControlImpl::ApplyRecorderConfiguration(const std::vector<CParameterEntry*>& entries) {
  if (!m_pConnections) return false;
  // The dictionary request below is made even when this write failed. Success needs all three: the
  // write, the call itself and an answer of VARIANT_TRUE.
  const bool written = m_pConnections->WriteParameters(entries);
  if (!m_pDictionary || !m_pDictionary2) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = m_pDictionary2->ParameterDictionary2Request(&answer, VARIANT_FALSE, VARIANT_FALSE);
  return written && SUCCEEDED(hr) && answer == VARIANT_TRUE;
}

bool CDataRecorderControlImpl::IsBlackBackground() {
  bool black = false;
  // An option that cannot be read counts as not black, so ToggleBackground then tries to set it to
  // true.
  return GetBooleanOption(OptionKeyTable::DataRecorder::kGroup, OptionKeyTable::DataRecorder::kBlackBackground,
                          black) &&
         black;
}

bool CDataRecorderControlImpl::ToggleBackground() {
  return SetBooleanOption(OptionKeyTable::DataRecorder::kGroup, OptionKeyTable::DataRecorder::kBlackBackground,
                          !IsBlackBackground());
}

void CDataRecorderControlImpl::OnOptionChanged() {
  if (CRecorderViewModel* view = GetRecorderView()) view->SetBlackBackground(IsBlackBackground());
}
