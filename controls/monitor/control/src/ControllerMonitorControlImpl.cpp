/*
 * Keeps the monitor view supplied with the values of a fixed table of controller objects. A full
 * read or an update callback brings in raw bytes, which are decoded by kind, kept here in atomics
 * or in tables under m_valuesLock, and compared with the view's configuration; a difference posts
 * the message of the object's row to the view. Interfaces must be set and the parameters connected
 * before anything can be read. The update thread works through the connection manager, so it is
 * stopped before the connections and the manager go.
 */
#include "controls/monitor/control/ControllerMonitorControlImpl.h"

#include <vector>

#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/monitor/control/ControllerMonitorView.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/com/bstr.h"
#include "platform/text/codec.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;
using namespace korvel::monitor;

namespace {

// Gives an empty pointer for a null object as well as for an interface the object does not
// support, so callers need one null test for both.
template <class I>
CComPtr<I> Query(IUnknown* object) {
  CComPtr<I> result;
  if (object) object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result));
  return result;
}

// Each row holds kind, index, sub-index, size in bytes, update priority, whether the device may
// lack the object, and the message posted on a change. The status row stands first on purpose of
// the read order: ReadMonitorValues goes from the top, so a disconnected control ends the read
// before another object is tried.
constexpr MonitoredObjectRow kObjects[] = {
    {kMonitorStatus, 0x2001, 0, 2, 5, false, kStateChanged},
    {kMonitorMode, 0x4020, 2, 1, 5, false, kModeChanged},
    {kMonitorAnalogFunction, 0x4020, 3, 1, 5, false, kAnalogFunctionChanged},
    {kMonitorIxR, 0x4020, 4, 1, 5, false, kIxRChanged},
    {kMonitorAnalogInputs, 0x4130, 0, 4, 5, false, kAnalogInputsChanged},
    {kMonitorAnalogOutputs, 0x4132, 0, 1, 5, true, kAnalogOutputsChanged},
    {kMonitorDigitalItemC, 0x4121, 0, 4, 5, false, kDigitalItemCChanged},
    {kMonitorDigitalItemD, 0x4123, 0, 4, 5, true, kDigitalItemDChanged},
    {kMonitorDigitalLabels, 0x3012, 0, 1, 2, false, kDigitalLabelsChanged},
    {kMonitorDigitalTableA, 0x4122, 1, 2, 2, false, kDigitalTableAChanged},
    {kMonitorDigitalTableB, 0x4124, 0, 2, 2, true, kDigitalTableBChanged},
    {kMonitorDigitalPolarity, 0x4120, 0, 4, 5, false, kDigitalInputsChanged},
    {kMonitorFeedback, 0x4000, 0, 1, 5, false, kFeedbackChanged},
    {kMonitorSpeedFeedback, 0x4010, 2, 1, 5, false, kSpeedFeedbackChanged},
    {kMonitorRotorFeedback, 0x4010, 1, 1, 5, true, kRotorFeedbackChanged},
    {kMonitorInfoRegister, 0x2002, 2, 4, 2, false, kInfoRegisterChanged},
};

// The three kind tests do not overlap. Six kinds are single bytes, two are value tables and six
// are label tables; the status and the info register match none and have branches of their own. A
// new kind has to be added to one of the tests or get its own branch.
bool IsByteKind(int kind) {
  return kind == kMonitorMode || kind == kMonitorAnalogFunction || kind == kMonitorIxR || kind == kMonitorFeedback ||
         kind == kMonitorRotorFeedback || kind == kMonitorSpeedFeedback;
}
bool IsValueTableKind(int kind) { return kind == kMonitorDigitalTableA || kind == kMonitorDigitalTableB; }
bool IsLabelTableKind(int kind) {
  return kind == kMonitorAnalogInputs || kind == kMonitorAnalogOutputs || kind == kMonitorDigitalItemC ||
         kind == kMonitorDigitalItemD || kind == kMonitorDigitalLabels || kind == kMonitorDigitalPolarity;
}

// The lowest byte comes first: the bytes 34 12 with size 2 give 0x1234. Bytes after the fourth are
// ignored, and a size of 0 gives 0.
std::uint32_t LittleEndian(const BYTE* bytes, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size && i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return value;
}

// The view's copy of a byte or table kind.
std::uint8_t& ViewByte(MonitorConfiguration& c, int kind) {
  // The default stands for the speed feedback, so callers must have checked IsByteKind; a kind of
  // another group would end up in that field without any error.
  switch (kind) {
    case kMonitorMode: return c.mode;
    case kMonitorAnalogFunction: return c.analogFunction;
    case kMonitorIxR: return c.ixr;
    case kMonitorFeedback: return c.feedback;
    case kMonitorRotorFeedback: return c.rotorFeedback;
    default: return c.speedFeedback;
  }
}
CMonitorTextTable& ViewLabels(MonitorConfiguration& c, int kind) {
  // Same rule as for ViewByte: the default is the digital polarity table, and the kind must have
  // passed IsLabelTableKind.
  switch (kind) {
    case kMonitorAnalogInputs: return c.analogInputs;
    case kMonitorAnalogOutputs: return c.analogOutputs;
    case kMonitorDigitalItemC: return c.digitalItemC;
    case kMonitorDigitalItemD: return c.digitalItemD;
    case kMonitorDigitalLabels: return c.digitalLabels;
    default: return c.digitalPolarity;
  }
}
CMonitorValueTable& ViewValues(MonitorConfiguration& c, int kind) {
  return kind == kMonitorDigitalTableA ? c.digitalTableA : c.digitalTableB;
}

// The labels of a structured entry's members, by member name (the table's keys) and by position; a value
// record also takes each member's value text as the dictionary shows it (a member of the bit kind as its
// text, any other as a number), through which the pages find the member's label from a text.
void MemberLabels(CParameterEntry& entry, CMonitorTextTable* labels, CMonitorValueTable* values,
                  std::map<int, std::string>* byPosition) {
  const int count = entry.GetStructMemberCount();
  for (int i = 0; i < count; ++i) {
    const std::u16string name = entry.GetStructMemberName(i);
    std::u16string label;
    int format = 2;
    // A member that is not found still gets its row, with an empty label, so the positions of the
    // members after it do not shift.
    if (CParameterStructVariable* member = entry.FindStructMember(name)) {
      member->GetLabel(label);
      const CParameterDataType* type = member->GetDataType();
      if (type != nullptr && type->GetTypeCode() == korvel::parameters::kTypeBoolean) format = 6;
    }
    if (labels) labels->SetTexts(name, label, std::u16string());
    if (values) {
      std::u16string valueText;
      // A failed call may leave something in the text, so it is emptied; the member then has a
      // label but no value text.
      if (!entry.GetStructMemberValueText(name, valueText, format)) valueText.clear();
      values->Add(name, valueText, label);
    }
    // Positions count from 1: the member with i = 0 is stored under key 1.
    if (byPosition) (*byPosition)[i + 1] = korvel::text::Utf16ToUtf8(label);
  }
}

}  // namespace

// The rows are static, so the returned pointer stays valid and must not be freed.
const MonitoredObjectRow* MonitoredObjects(std::size_t& count) {
  count = std::size(kObjects);
  return kObjects;
}

CControllerMonitorCallback::CControllerMonitorCallback(CControllerMonitorControlImpl* logic,
                                                       const MonitoredObjectRow& row)
    : m_pLogic(logic), m_row(row) {
  // OnValue uses only the raw bytes and their size; the numbers and the text it is also passed are
  // ignored.
  m_nKind = kBytes;
  m_bOwned = true;
}

bool CControllerMonitorCallback::OnValue(const BYTE* value, ULONG size, double, double, const std::u16string&) {
  return m_pLogic->OnObjectValue(m_row, value, size);
}

CControllerMonitorControlImpl::CControllerMonitorControlImpl()
    : m_pManager(std::make_unique<CParameterViewConnectionManager>()),
      m_pThread(std::make_unique<CControllerMonitorUpdateThread>()) {
  // Until a read or an update has stored a byte, it holds this marker, and ApplyMonitorValues
  // passes it over.
  for (auto& byte : m_bytes) byte.store(kByteUnread);
  m_pThread->SetConnectionManager(m_pManager.get());
}

CControllerMonitorControlImpl::~CControllerMonitorControlImpl() {
  // Stopped before anything it works with is taken apart. PrepareToRelease may already have called
  // Shutdown, so it can run twice.
  m_pThread->Shutdown();
  // The pages' widgets hold the update thread and go before it; the view's window may outlive this object
  // (the shell deletes the logic first).
  if (m_pView != nullptr) m_pView->ReleasePages();
  DisconnectMonitorParameters();
  // A widget that still goes later (its window destroyed with the view's) finds the thread stopped, which
  // answers nothing: the view keeps the stopped thread until it goes itself.
  if (m_pView != nullptr) {
    // The move leaves m_pThread empty, while the manager the thread was given is destroyed just
    // below; that is why the view may get the thread only after Shutdown.
    m_pView->AdoptRetiredThread(std::move(m_pThread));
  } else {
    m_pThread.reset();
  }
  m_pManager.reset();
}

// The pointer is not owned. The logic can also run without a view: the methods that use it test
// for null and then just keep the values here.
void CControllerMonitorControlImpl::SetMonitorView(CControllerMonitorView* view) {
  m_pView = view;
  m_pThread->SetView(view);
}

bool CControllerMonitorControlImpl::SetControlInterface(IPrivateDtmActiveXControl* control) {
  CDtmActiveXControlImpl::SetControlInterface(control);
  // Must run before Init, which hands this interface to the manager. The result tells whether the
  // control offers it.
  m_pEvents = Query<IParameterDictionaryEvents>(control);
  return m_pEvents != nullptr;
}

bool CControllerMonitorControlImpl::Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm) {
  if (!CDtmActiveXControlImpl::Init(invokeId, functionCall, dtm) || dtm == nullptr) return false;
  m_pDictionary = Query<IParameterDictionary>(dtm);
  m_pMonitor = Query<IControllerMonitor>(dtm);
  // Handed to the manager, which keeps its own reference; this one goes with the scope.
  CComPtr<IPrivateDtmParameter> parameters = Query<IPrivateDtmParameter>(dtm);
  // Without one of these interfaces nothing can be read, so Init fails here. What fails further
  // down, such as loading the dictionary or connecting an object, does not change the result.
  if (!m_pDictionary || !m_pMonitor || !parameters || !m_pManager) return false;
  m_pManager->SetDtmInterfaces(m_pEvents, m_pDictionary, parameters);
  // The display is suspended while connections are made and values read, so PostToView sends
  // nothing to pages that are half set up.
  if (m_pView) m_pView->SuspendDisplay();
  LoadViewDictionary();
  ConnectMonitorParameters();
  if (m_pView) m_pView->ResetConfiguration();
  if (ReadMonitorValues()) {
    // The state has to be published first: ResumeDisplay looks at the header state and does
    // nothing unless it is between 3 and 6. ApplyMonitorValues comes last, because its messages
    // are dropped while the display is suspended.
    OnStateChanged();
    if (m_pView) m_pView->ResumeDisplay();
    ApplyMonitorValues();
  }
  return true;
}

bool CControllerMonitorControlImpl::PrepareToRelease() {
  if (!CDtmActiveXControlImpl::PrepareToRelease()) return false;
  InvokePrivateCommand(true);
  // The thread ends before the parameters are disconnected, since it uses them through the
  // manager.
  m_pThread->Shutdown();
  DisconnectMonitorParameters();
  InvokePrivateCommand(false);
  return true;
}

bool CControllerMonitorControlImpl::DoAdjustment(WORD softwareVersion, WORD, WORD, WORD, const std::u16string&,
                                                 const std::u16string&) {
  if (softwareVersion == 0) return false;
  const bool wasRunning = m_pThread->IsRunning() != 0;
  bool result = true;
  // The thread is really stopped here, not just its display suspended, because the connections are
  // about to be removed and made again from the newly loaded dictionary.
  if (wasRunning) result = OnStopRefresh(true);
  if (result) {
    DisconnectMonitorParameters();
    result = LoadViewDictionary();
    if (result) ConnectMonitorParameters();
  }
  if (wasRunning) result = OnStartRefresh();
  if (result) ConfigurationChanged(u"");
  return result;
}

bool CControllerMonitorControlImpl::ConfigurationChanged(const std::u16string&) {
  if (m_pView) m_pView->SuspendDisplay();
  if (!ReadMonitorValues()) return false;
  // The display is still suspended, so change messages from here on are dropped. RefreshAll makes
  // up for that: it calls the page updates directly and resumes the display itself. If the read
  // above fails, none of this happens and the display stays suspended until something resumes it.
  m_pThread->ConnectAndReadAll();
  ApplyMonitorValues();
  if (m_pView) m_pView->RefreshAll();
  return true;
}

bool CControllerMonitorControlImpl::ShowPropertiesDialog(const std::u16string& link) {
  if (!m_pMonitor) return false;
  CComBSTR url(link);
  return SUCCEEDED(m_pMonitor->ShowPropertiesDialog(url));
}

bool CControllerMonitorControlImpl::SaveAllParameters() {
  if (!m_pDictionary) return false;
  // Starts as false, so a call that succeeds without setting it does not count as saved.
  VARIANT_BOOL saved = VARIANT_FALSE;
  return SUCCEEDED(m_pDictionary->SaveAllParameters(&saved, VARIANT_TRUE)) && saved == VARIANT_TRUE;
}

bool CControllerMonitorControlImpl::LoadViewDictionary() {
  // Cleared first, so each early return leaves the flag telling that no dictionary was loaded.
  m_bDictionaryLoaded = false;
  if (!m_pDictionary || m_pView == nullptr) return false;
  CComBSTR image;
  if (FAILED(m_pDictionary->GetParameterDictionary(&image))) return false;
  // The BSTR carries binary data, and the std::string is used as a byte container that may hold
  // zero bytes. An empty image counts as loaded, as LoadParameterDictionary accepts it.
  const auto bytes = korvel::com::BstrBytes(image);
  m_bDictionaryLoaded = m_pView->LoadParameterDictionary(std::string(bytes.begin(), bytes.end()));
  return m_bDictionaryLoaded;
}

// --- connections ------------------------------------------------------------------------------------------

void CControllerMonitorControlImpl::UndoConnection(const MonitoredObjectRow& row) {
  auto found = m_connected.find(row.kind);
  // A row without a connection is passed over, so disconnecting twice does no harm.
  if (found == m_connected.end()) return;
  CViewConnectedParameter* parameter = found->second;
  // Taken out of the map before the teardown, so that GetConnected no longer hands out a parameter
  // that is going away.
  m_connected.erase(found);
  parameter->StopUpdates();
  // The parameter owns its callback; it goes with the parameter.
  m_pManager->Disconnect(parameter);
}

bool CControllerMonitorControlImpl::ConnectObject(const MonitoredObjectRow& row) {
  UndoConnection(row);
  CViewConnectedParameter* parameter = nullptr;
  // A missing object is an error only if the row is not optional: without analog outputs the
  // connecting goes on, without the mode it stops. Nothing is entered in m_connected either way,
  // so GetConnected gives null for it.
  if (!m_pManager->Connect(row.index, row.subIndex, &parameter) || parameter == nullptr) return row.optional;
  // Added before the updates start, so the first value already finds its callback.
  parameter->AddCallback(new CControllerMonitorCallback(this, row));
  m_connected[row.kind] = parameter;
  return parameter->StartUpdates(row.priority);
}

bool CControllerMonitorControlImpl::ConnectMonitorParameters() {
  m_bAllConnected = false;
  for (const MonitoredObjectRow& row : kObjects) {
    // Ends at the first row that fails. The rows before it stay connected and m_bAllConnected
    // stays false.
    if (!ConnectObject(row)) return false;
  }
  m_bAllConnected = true;
  return true;
}

bool CControllerMonitorControlImpl::DisconnectMonitorParameters() {
  if (!m_pManager) return false;
  for (const MonitoredObjectRow& row : kObjects) UndoConnection(row);
  m_bAllConnected = false;
  return true;
}

CViewConnectedParameter* CControllerMonitorControlImpl::GetConnected(MonitorValueKind kind) const {
  auto found = m_connected.find(kind);
  return found != m_connected.end() ? found->second : nullptr;
}

std::uint8_t CControllerMonitorControlImpl::GetByte(MonitorValueKind kind) const {
  // Takes a kind outside the array as unread instead of reading past its end.
  return kind >= 0 && kind < 17 ? m_bytes[kind].load() : kByteUnread;
}

// --- reads --------------------------------------------------------------------------------------------------

bool CControllerMonitorControlImpl::ReadMonitorValues() {
  for (const MonitoredObjectRow& row : kObjects) {
    // The first failure ends the read: rows further down keep the values of an earlier read, and
    // the caller gets false.
    if (!ReadObject(row)) return false;
  }
  return true;
}

bool CControllerMonitorControlImpl::ReadObject(const MonitoredObjectRow& row) {
  CViewConnectedParameter* parameter = GetConnected(row.kind);
  // Without a connection the status is not read at all. Its bits are cleared so that no old device
  // state is left behind.
  if (row.kind == kMonitorStatus && GetState() == kControlDisconnected) {
    m_nStatusBits.store(0);
    return false;
  }
  std::vector<BYTE> bytes(static_cast<std::size_t>(row.size));
  CMonitorTextTable labels;
  CMonitorValueTable values;
  std::map<int, std::string> infoLabels;
  // Fetches the value from the device and then, within one visit to the entry, copies the raw
  // bytes and collects the labels, so both come from the same entry. False means that a missing
  // parameter, a failed read or a failed copy left nothing to use.
  auto read = [&]() {
    if (parameter == nullptr) return false;
    ULONG error = 0;
    ULONG got = 0;
    if (!parameter->ReadValue(&error, &got, false)) return false;
    return parameter->WithEntry([&](CParameterEntry& entry) {
      if (!entry.GetRawValue(bytes.data(), row.size)) return false;
      if (IsLabelTableKind(row.kind)) MemberLabels(entry, &labels, nullptr, nullptr);
      if (IsValueTableKind(row.kind)) MemberLabels(entry, nullptr, &values, nullptr);
      if (row.kind == kMonitorInfoRegister) MemberLabels(entry, nullptr, nullptr, &infoLabels);
      return true;
    });
  };
  if (row.kind == kMonitorStatus) {
    if (parameter == nullptr) return false;
    if (!read()) {
      m_nStatusBits.store(0);
      return false;
    }
    SetStatus(static_cast<std::uint16_t>(LittleEndian(bytes.data(), row.size)));
    return true;
  }
  if (IsByteKind(row.kind)) {
    if (parameter == nullptr) {
      // The rotor feedback is the one optional byte kind. If the device lacks it, it counts as
      // read with the value 0 and the whole read goes on.
      if (row.kind != kMonitorRotorFeedback) return false;
      m_bytes[row.kind].store(0);
      return true;
    }
    if (!read()) {
      // Marked unread, so ApplyMonitorValues leaves the view's byte as it is.
      m_bytes[row.kind].store(kByteUnread);
      return false;
    }
    m_bytes[row.kind].store(bytes[0]);
    return true;
  }
  if (row.kind == kMonitorInfoRegister) {
    if (parameter == nullptr) return false;
    if (!read()) {
      m_nInfoRegister.store(0);
      return false;
    }
    m_nInfoRegister.store(static_cast<std::int32_t>(LittleEndian(bytes.data(), row.size)));
    std::lock_guard<std::mutex> guard(m_valuesLock);
    m_infoLabels = infoLabels;
    return true;
  }
  // A table: cleared first; an optional object that is not there holds 0.
  bool goOn = true;
  std::uint32_t value = 0;
  bool set = false;
  // Three outcomes: a missing optional object is set to 0 and the read goes on; a successful read
  // sets the value, for example the bytes 05 00 give 5; a failed read leaves the table unset and
  // ends the read.
  if (parameter == nullptr) {
    goOn = row.optional;
    set = row.optional;
  } else if (read()) {
    value = LittleEndian(bytes.data(), row.size);
    set = true;
  } else {
    goOn = false;
  }
  {
    std::lock_guard<std::mutex> guard(m_valuesLock);
    if (IsValueTableKind(row.kind)) {
      CMonitorValueTable& table = m_valueTables[row.kind];
      // Replaces the labels of the previous read too. After a failed read the new table has no
      // value set, so ApplyMonitorValues skips this kind.
      table = values;
      if (set) table.SetValue(static_cast<std::uint16_t>(value));
    } else {
      CMonitorTextTable& table = m_labelTables[row.kind];
      table = labels;
      if (set) table.SetTag(static_cast<int>(value));
    }
  }
  // The view's copy follows silently; the message comes with ApplyMonitorValues.
  if (m_pView) {
    // The configuration is visited while m_valuesLock is held, here and in SetTable. Code inside
    // the lambda must not take this lock again: a std::mutex is not recursive, and the thread
    // would wait for itself.
    std::lock_guard<std::mutex> guard(m_valuesLock);
    m_pView->WithConfiguration([&](MonitorConfiguration& c) {
      if (IsValueTableKind(row.kind)) {
        if (!ViewValues(c, row.kind).Equals(m_valueTables[row.kind])) ViewValues(c, row.kind) = m_valueTables[row.kind];
      } else if (ViewLabels(c, row.kind) != m_labelTables[row.kind]) {
        ViewLabels(c, row.kind) = m_labelTables[row.kind];
      }
      return true;
    });
  }
  return goOn;
}

bool CControllerMonitorControlImpl::ApplyMonitorValues() {
  // The pages go out of sight while values change. The display timer, restarted below once the
  // configuration is complete, brings them back.
  if (m_pView && !Suspended()) m_pView->HidePages();
  if (m_wStatus.load() != kStatusUnread) OnStateChanged();
  for (MonitorValueKind kind : {kMonitorFeedback, kMonitorMode, kMonitorAnalogFunction, kMonitorIxR,
                                kMonitorRotorFeedback, kMonitorSpeedFeedback}) {
    const std::uint8_t value = m_bytes[kind].load();
    if (value != kByteUnread) SetByte(kind, value, true);
  }
  for (MonitorValueKind kind :
       {kMonitorAnalogInputs, kMonitorAnalogOutputs, kMonitorDigitalPolarity, kMonitorDigitalLabels,
        kMonitorDigitalItemC, kMonitorDigitalTableA, kMonitorDigitalItemD, kMonitorDigitalTableB}) {
    CMonitorTextTable labels;
    CMonitorValueTable values;
    bool set = false;
    {
      // Copied under the lock and used after it is released, because SetTable takes the same lock.
      std::lock_guard<std::mutex> guard(m_valuesLock);
      if (IsValueTableKind(kind)) {
        values = m_valueTables[kind];
        set = values.IsSet();
      } else {
        labels = m_labelTables[kind];
        set = labels.GetTag() != CMonitorTextTable::kUnset;
      }
    }
    if (!set) continue;
    if (IsValueTableKind(kind)) {
      SetTable(kind, values.GetValue(), nullptr, &values, true);
    } else {
      SetTable(kind, static_cast<std::uint32_t>(labels.GetTag()), &labels, nullptr, true);
    }
  }
  if (m_nInfoRegister.load() != -1) SetInfoRegister(m_nInfoRegister.load(), true);
  if (m_pView && !Suspended()) m_pView->RestartDisplayTimerIfComplete();
  return true;
}

// --- setters ------------------------------------------------------------------------------------------------

bool CControllerMonitorControlImpl::Suspended() const {
  // The view's flag decides if there is a view; without one the thread is asked.
  if (m_pView != nullptr) return m_pView->IsDisplaySuspended();
  return m_pThread != nullptr && m_pThread->IsDisplaySuspended();
}

void CControllerMonitorControlImpl::PostToView(UINT message) {
  // A message that meets a suspended display or a view without a window is dropped, not kept for
  // later.
  if (m_pView != nullptr && m_pView->GetSafeHwnd() != nullptr && !Suspended()) {
    ::PostMessage(m_pView->GetSafeHwnd(), message, 0, 0);
  }
}

void CControllerMonitorControlImpl::SetByte(MonitorValueKind kind, std::uint8_t value, bool post) {
  m_bytes[kind].store(value);
  if (m_pView == nullptr) return;
  // The comparison is with the view's copy, not with m_bytes. If the view holds mode 3 and 3
  // arrives, nothing is posted; if 4 arrives, the copy becomes 4 and kModeChanged is posted. After
  // the view has been reset, the same value counts as a change again.
  const bool changed = m_pView->WithConfiguration([&](MonitorConfiguration& c) {
    std::uint8_t& mirror = ViewByte(c, kind);
    if (mirror == value) return false;
    mirror = value;
    return true;
  });
  if (changed && post) {
    for (const MonitoredObjectRow& row : kObjects) {
      if (row.kind == kind) PostToView(row.message);
    }
  }
}

void CControllerMonitorControlImpl::SetTable(MonitorValueKind kind, std::uint32_t value,
                                             const CMonitorTextTable* labels, const CMonitorValueTable* values,
                                             bool post) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(m_valuesLock);
    if (IsValueTableKind(kind)) {
      CMonitorValueTable& own = m_valueTables[kind];
      // An update callback brings a number and no table, so the labels of the last read are kept
      // and just the value is replaced.
      CMonitorValueTable next = values ? *values : own;
      next.SetValue(static_cast<std::uint16_t>(value));
      if (!own.Equals(next)) own = next;
      if (m_pView) {
        // The view's copy decides about the message, so a view that lags behind is brought up to
        // date even if the table here did not change.
        changed = m_pView->WithConfiguration([&](MonitorConfiguration& c) {
          if (ViewValues(c, kind).Equals(own)) return false;
          ViewValues(c, kind) = own;
          return true;
        });
      }
    } else {
      CMonitorTextTable& own = m_labelTables[kind];
      CMonitorTextTable next = labels ? *labels : own;
      next.SetTag(static_cast<int>(value));
      if (own != next) own = next;
      if (m_pView) {
        changed = m_pView->WithConfiguration([&](MonitorConfiguration& c) {
          if (ViewLabels(c, kind) == own) return false;
          ViewLabels(c, kind) = own;
          return true;
        });
      }
    }
  }
  // Posted after m_valuesLock is released. Kinds are unique in the table, so at most one message
  // goes out.
  if (changed && post) {
    for (const MonitoredObjectRow& row : kObjects) {
      if (row.kind == kind) PostToView(row.message);
    }
  }
}

void CControllerMonitorControlImpl::SetInfoRegister(std::int32_t value, bool post) {
  m_nInfoRegister.store(value);
  if (m_pView == nullptr) return;
  std::map<int, std::string> labels;
  {
    std::lock_guard<std::mutex> guard(m_valuesLock);
    // Copied first, so the view is called without m_valuesLock. A change of the labels alone also
    // posts the message.
    labels = m_infoLabels;
  }
  if (m_pView->SetInfoRegister(value, labels) && post) PostToView(kInfoRegisterChanged);
}

void CControllerMonitorControlImpl::SetStatus(std::uint16_t word) {
  m_wStatus.store(word);
  // Keeps the three bits DisplayState looks at: 0x0237 & 0x1300 gives 0x0200, which is display
  // state 4 when online.
  m_nStatusBits.store(word & 0x1300u);
}

bool CControllerMonitorControlImpl::OnObjectValue(const MonitoredObjectRow& row, const BYTE* value, ULONG size) {
  // The size must match the row exactly; a shorter or longer value is refused and nothing is
  // stored.
  if (value == nullptr || size != static_cast<ULONG>(row.size)) return false;
  const std::uint32_t number = LittleEndian(value, row.size);
  if (row.kind == kMonitorStatus) {
    if (m_wStatus.load() != number) SetStatus(static_cast<std::uint16_t>(number));
    // Called even if the word is unchanged: PublishState compares the resulting state itself, and
    // it works from the shared copies OnStateChanged made, not from GetState.
    PublishState();
  } else if (IsByteKind(row.kind)) {
    SetByte(row.kind, value[0], true);
  } else if (row.kind == kMonitorInfoRegister) {
    SetInfoRegister(static_cast<std::int32_t>(number), true);
  } else {
    SetTable(row.kind, number, nullptr, nullptr, true);
  }
  return true;
}

// --- the state ------------------------------------------------------------------------------------------------

int CControllerMonitorControlImpl::DisplayState(LONG controlState, bool refreshRequested, std::uint32_t statusBits) {
  // The result is the header's state number. ResumeDisplay accepts 3 to 6, so of the results here
  // 3, 4 and 6 let the display run.
  switch (controlState) {
    case kControlDisconnected: return 0;
    case kControlConnected: return refreshRequested ? 2 : 1;
    case kControlRefreshStopped: return 1;
    case kControlRefreshing: return 2;
    case kControlOnline:
      // The bits must match exactly: 0x0100 gives 3, but 0x0300 matches none of the tests and
      // gives 7.
      if (statusBits == 0x0000 || statusBits == 0x0100) return 3;
      if (statusBits == 0x0200) return 4;
      if (statusBits == 0x1000) return 6;
      return 7;
    default: return 7;
  }
}

void CControllerMonitorControlImpl::PublishState() {
  if (m_pView == nullptr) return;
  const int state = DisplayState(m_nSharedState.load(), m_bSharedRefreshRequested.load(), m_nStatusBits.load());
  if (state == m_pView->GetHeaderStateCurrent()) return;
  m_pView->SetHeaderStateCurrent(state);
  // Posted directly and not through PostToView, so the header follows the state even while the
  // display is suspended.
  if (m_pView->GetSafeHwnd() != nullptr) ::PostMessage(m_pView->GetSafeHwnd(), kStateChanged, 0, 0);
}

void CControllerMonitorControlImpl::OnStateChanged() {
  // Copies the control's state into atomics, from which PublishState can work when it is called
  // for a device value.
  m_nSharedState.store(GetState());
  m_bSharedRefreshRequested.store(IsRefreshRequested());
  if (m_pView) m_pView->SetControlStates(GetState() != kControlDisconnected, GetState() == kControlOnline);
  PublishState();
}

// --- refresh hooks ----------------------------------------------------------------------------------------------

bool CControllerMonitorControlImpl::OnStartRefresh() {
  if (!m_pThread) return false;
  // A running thread means that just the display was suspended, so resuming it is enough.
  if (m_pThread->IsRunning()) {
    if (m_pView) m_pView->ResumeDisplay();
    return true;
  }
  const bool started = m_pThread->Start() != 0;
  if (started) {
    if (m_pView) m_pView->ResumeDisplay();
    ApplyMonitorValues();
  }
  return started;
}

bool CControllerMonitorControlImpl::OnStopRefresh(bool stopThread) {
  if (!m_pThread) return false;
  // With stopThread false the thread keeps running and only the display rests; OnStartRefresh then
  // takes its short path. If no thread runs, there is nothing to suspend and the result is false.
  if (!stopThread) {
    if (!m_pThread->IsRunning()) return false;
    if (m_pView) m_pView->SuspendDisplay();
    return true;
  }
  if (m_pView) m_pView->SuspendDisplay();
  m_pThread->Shutdown();
  return true;
}

bool CControllerMonitorControlImpl::OnSetRefreshRate(ULONG milliseconds) {
  m_pThread->SetPeriod(milliseconds);
  return true;
}

bool CControllerMonitorControlImpl::OnGetRefreshRate(ULONG* milliseconds) {
  if (!m_pThread || milliseconds == nullptr) return false;
  *milliseconds = m_pThread->GetPeriod();
  return true;
}

bool CControllerMonitorControlImpl::OnOnline() {
  // Remembers whether this call did the suspending. A display that was already suspended by
  // someone else is not resumed below.
  const bool suspendedHere = m_pView != nullptr && !Suspended();
  if (suspendedHere) m_pView->SuspendDisplay();
  const bool result = ReadMonitorValues() && ApplyMonitorValues();
  if (suspendedHere) {
    m_pView->ResumeDisplay();
    return true;
  }
  return result;
}
