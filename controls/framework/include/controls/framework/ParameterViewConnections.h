#pragma once
// The binding of a control to the controller objects of its device DTM, through which every widget, list
// row and recorder channel of the controls shows or changes a parameter. The DTM's IParameterDictionary
// delivers a parameter's description (the archive image of its entry) and makes an IParameterModel for a
// connection; the control hands the model an IParameterView of its own (CParameterView), through which the
// DTM pushes every new value while it refreshes, and reads and writes on demand through the model.
//
// - CParameterViewConnectionManager: one per control implementation; owns the connected parameters and
//   holds the DTM's interfaces.
// - CViewConnectedParameter: one connection (a private copy of the dictionary entry, the model, the view
//   object, a cache of the last value pushed, the observers).
// - CParameterView: the COM object the DTM calls, on its own refresh thread.
// - CViewParameterCallback: the base of the observers.
//
// The monitor's code names the same operations otherwise: ConnectParameter and DisconnectParameter are
// Connect and Disconnect, AddView and RemoveView are StartUpdates and StopUpdates, RefreshScaling is ReadUnit;
// a connected parameter keeps a copy of its entry (never the live entry of a dictionary), and the byte
// observers (OnValue) receive the multiplier and offset of the entry's current unit.
//
// Threads and locks. The DTM calls CParameterView::UpdateValue on its refresh thread while holding its own
// locks; the reads, writes, connections and disconnections run on the caller's thread (the user-interface
// thread or a control's update thread). Each connected parameter has a lock around its entry copy and its
// value cache: updates, reads and writes take it, and none holds it while it calls into the DTM. A view
// object holds its own lock for a whole update, and a parameter that lets go of its view waits for an update
// in progress first, so that no update runs on a deleted parameter. Observers are called on the updating
// thread with the parameter's lock held: they store what they receive and post to their windows, and never
// wait for another thread. The manager's lock serialises connections, disconnections and lookups; the
// one-shot reads and writes take it only to connect and disconnect. Lock order: manager, view, parameter.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"

class CParameterViewConnectionManager;
class CViewConnectedParameter;

// The observer of one connected parameter. Which of its operations a change calls is its kind; every default
// answers false and does nothing.
class CViewParameterCallback {
 public:
  enum Kind : int {
    kBytes = 0,   // OnValue: the raw bytes with the scaling of the entry's current unit
    kText = 1,    // OnValueText: the value (or the selected member) as text with its unit
    kDouble = 2,  // OnValueDouble
    kInt64 = 3,   // OnValueInt64
    kInt32 = 4,   // OnValueInt32
  };

  virtual ~CViewParameterCallback() = default;
  virtual bool OnValue(const BYTE* /*value*/, ULONG /*size*/, double /*multiplier*/, double /*offset*/,
                       const std::u16string& /*unit*/) {
    return false;
  }
  virtual bool OnValueText(const std::u16string& /*value*/, const std::u16string& /*unit*/, int /*format*/) {
    return false;
  }
  virtual bool OnValueDouble(double /*value*/, const std::u16string& /*unit*/) { return false; }
  virtual bool OnValueInt64(std::int64_t /*value*/, const std::u16string& /*unit*/) { return false; }
  virtual bool OnValueInt32(LONG /*value*/, const std::u16string& /*unit*/) { return false; }

  int m_nKind = kBytes;
  // Set: the connected parameter deletes the observer when it goes.
  bool m_bOwned = false;
  // -1: the whole value; otherwise the position of one member of a record entry.
  int m_nMember = -1;
  // The format code the text of the value is made with (1: the value's own display format).
  int m_nFormat = 1;
};

// The IParameterView a connected parameter hands to its model. Created directly (never by class); its
// reference count is atomic, since the DTM releases it on its own thread.
class CParameterView : public CComObjectRootEx<CComMultiThreadModel>, public IParameterView {
 public:
  BEGIN_COM_MAP(CParameterView)
  COM_INTERFACE_ENTRY(IParameterView)
  END_COM_MAP()

  // A new view of `parameter` with one reference for the caller; null when it cannot be made.
  static CParameterView* Create(CViewConnectedParameter* parameter);

  // Lets go of the parameter, after an update in progress has ended; later updates answer E_FAIL.
  void Detach();

  // A new value from the DTM: E_FAIL once the parameter let go of the view or when the update fails.
  STDMETHOD(UpdateValue)(ULONG cSize, BYTE* pValue, double fMultiplier, double fOffset, BSTR unit) override;

 private:
  korvel::CRecursiveMutex m_lock;
  CViewConnectedParameter* m_pParameter KORVEL_GUARDED_BY(m_lock) = nullptr;
};

class CViewConnectedParameter {
 public:
  // Made only by the manager: the connection id under which the DTM knows the connection, the DTM's display
  // name, a copy of `entry`, and the model (a reference is taken, and its extended form when it has one).
  CViewConnectedParameter(CParameterViewConnectionManager* owner, std::u16string connectionId,
                          std::u16string displayName, const CParameterEntry& entry, IParameterModel* model);
  // Lets go of the view first (waiting for an update in progress), then deletes the owned observers.
  ~CViewConnectedParameter();
  CViewConnectedParameter(const CViewConnectedParameter&) = delete;
  CViewConnectedParameter& operator=(const CViewConnectedParameter&) = delete;

  // The object it is connected to (fixed for its life).
  WORD GetIndex() const { return m_wIndex; }
  BYTE GetSubIndex() const { return m_bSubIndex; }
  std::u16string GetConnectionId() const { return m_sConnectionId; }
  const std::u16string& GetDtmDisplayName() const { return m_sDisplayName; }
  CParameterViewConnectionManager* GetOwner() const { return m_pOwner; }

  // Live values: registers the view with the model once (AddView with the priority); already started
  // counts as success. StopUpdates removes it; not started counts as success.
  bool StartUpdates(ULONG priority = 2);
  bool StopUpdates();
  bool AreUpdatesStarted() const { return m_bUpdatesStarted.load(); }
  // Appends an observer (no duplicate test; null is never added).
  bool AddCallback(CViewParameterCallback* callback);

  // Reads the value from the device into the entry copy and records the unit the model reports with it
  // (no observer is told). Fails at once, without a message, when the entry has no value bytes; a failure
  // with `showError` is reported to the user. The error code is the model's (0 when nothing was called).
  bool ReadValue(ULONG* errorCode, ULONG* bytesRead, bool showError);
  // Reads the model's unit into the entry copy.
  bool ReadUnit(ULONG* errorCode, bool showError);
  // Writes the entry copy's value through the model.
  bool WriteValue(ULONG* errorCode, bool showError);
  // Typed reads (without messages): ReadValue, then the value in the entry's current unit.
  bool ReadValueText(ULONG* errorCode, std::u16string& value, std::u16string& unit);
  bool ReadDouble(ULONG* errorCode, double& value);
  bool ReadInt64(ULONG* errorCode, std::int64_t& value);
  // Typed writes (without messages): ReadUnit (the entry converts in the DTM's current unit), the entry's
  // value set, WriteValue; each step must succeed for the next.
  bool WriteBytes(const BYTE* bytes, ULONG count);
  bool WriteText(const std::u16string& text);
  bool WriteDouble(double value);
  bool WriteInt64(std::int64_t value);
  // The model's text of an error code; false (text emptied) when it has none.
  bool GetErrorText(ULONG errorCode, std::u16string& text);
  // The error code of the last read, unit read or write through the model (0 after a success).
  ULONG GetLastErrorCode() const { return m_nLastError.load(); }
  // Tells the user of a failed single-value operation of a list (the operation's text as the headline):
  // the same lines as the reports of failed reads and writes, without the separator after the subindex.
  void ReportError(UINT headline, ULONG errorCode) { ShowFailure(headline, errorCode, false); }
  // The model's range of a variable, as two doubles or two 64-bit integers: false unless both answers are
  // of that type.
  bool GetRange(const std::u16string& variableUniqueId, double& minimum, double& maximum);
  bool GetRangeInt64(const std::u16string& variableUniqueId, std::int64_t& minimum, std::int64_t& maximum);
  // The model's texts of an enumeration: false unless it answers a one-dimensional array of texts; the
  // list is emptied first and takes every element within the array's bounds (a null one as an empty text).
  bool GetEnumTexts(const std::u16string& variableUniqueId, LONG stringFormat, std::vector<std::u16string>& texts);

  // A new value pushed by the DTM (the view object's update): stored when it differs from the cache in its
  // bytes, scaling or unit, and then every observer is called by its kind (all of them, the result true only
  // when each answered true). An unchanged value calls nobody and succeeds. A value of no bytes empties the
  // cache, so that no stale bytes remain, and is no change of its own (the entry keeps its last value); the
  // next value, compared with nothing, reaches the observers.
  bool Update(ULONG count, const BYTE* bytes, double multiplier, double offset, const std::u16string& unit);
  // Calls every observer by its kind from the stored entry, without looking at the cache; false without an
  // entry.
  bool NotifyCallbacks();

  // Runs `visit` with the entry copy under the parameter's lock (it must not call into the DTM).
  template <class Visit>
  auto WithEntry(Visit&& visit) {
    korvel::CLockGuard<korvel::CRecursiveMutex> guard(m_lock);
    return visit(*m_pEntry);
  }

 private:
  friend class CParameterViewConnectionManager;

  // The bytes the entry's value reads into or writes from; false when it has none.
  bool ValueBytes(std::vector<BYTE>& bytes) KORVEL_REQUIRES(m_lock);
  bool StoreValueBytes(const BYTE* bytes, ULONG count) KORVEL_REQUIRES(m_lock);
  bool RecordScaling(double multiplier, double offset) KORVEL_REQUIRES(m_lock);
  bool RefreshCache() KORVEL_REQUIRES(m_lock);
  bool CallObservers() KORVEL_REQUIRES(m_lock);
  bool CallObserver(CViewParameterCallback& callback) KORVEL_REQUIRES(m_lock);
  // The headline, the error code with the model's text of it, the parameter's name, index and subindex
  // (followed by "; " when `separatorAfterSubIndex`).
  void ShowFailure(UINT headline, ULONG errorCode, bool separatorAfterSubIndex);
  void ReportFailure(UINT headline, ULONG errorCode) { ShowFailure(headline, errorCode, true); }
  template <class Set>
  bool WriteConverted(Set&& set);

  CParameterViewConnectionManager* m_pOwner;
  const std::u16string m_sConnectionId;
  const std::u16string m_sDisplayName;
  const WORD m_wIndex;
  const BYTE m_bSubIndex;
  korvel::com::CComPtr<IParameterModel> m_pModel;
  korvel::com::CComPtr<IParameterModel2> m_pModel2;
  korvel::com::CComPtr<CParameterView> m_pView;
  std::atomic<bool> m_bUpdatesStarted{false};
  std::atomic<ULONG> m_nLastError{0};
  ULONG m_nPriority = 2;

  korvel::CRecursiveMutex m_lock;
  std::unique_ptr<CParameterEntry> m_pEntry KORVEL_PT_GUARDED_BY(m_lock);
  std::vector<BYTE> m_Cache KORVEL_GUARDED_BY(m_lock);
  double m_fMultiplier KORVEL_GUARDED_BY(m_lock) = 0.0;
  double m_fOffset KORVEL_GUARDED_BY(m_lock) = 0.0;
  std::u16string m_sUnit KORVEL_GUARDED_BY(m_lock);
  std::vector<CViewParameterCallback*> m_Callbacks KORVEL_GUARDED_BY(m_lock);
};

class CParameterViewConnectionManager {
 public:
  CParameterViewConnectionManager();
  // Deletes the parameters still connected without telling the DTM, then lets go of the DTM's interfaces.
  virtual ~CParameterViewConnectionManager();
  CParameterViewConnectionManager(const CParameterViewConnectionManager&) = delete;
  CParameterViewConnectionManager& operator=(const CParameterViewConnectionManager&) = delete;

  // Connects the object: loads its entry from the DTM and connects it (ConnectLoadedEntry). False, with
  // nothing kept, when the DTM does not know it or refuses.
  virtual bool Connect(WORD index, BYTE subIndex, CViewConnectedParameter** parameter);
  // The same for the object of an entry (its index and subindex); false for a null entry or out pointer.
  virtual bool ConnectEntry(const CParameterEntry* entry, CViewConnectedParameter** parameter);
  // Asks the DTM to end the connection; only then the parameter is deleted (true). A parameter the DTM
  // keeps stays in the list.
  virtual bool Disconnect(CViewConnectedParameter* parameter);
  // The DTM's whole dictionary, or one entry of it, from their archive images. An image that does not load
  // leaves nothing half-loaded: the dictionary stays empty, the entry as it was.
  virtual bool LoadParameterDictionary(CParameterDictionary& dictionary);
  virtual bool LoadParameter(WORD index, BYTE subIndex, CParameterEntry& entry);
  // One-shot reads and writes: connect, read or write, disconnect. A read needs a readable entry (access
  // const, read or read-write) and copies the value into `buffer` (of exactly the entry's size); a write
  // needs a writable entry (write or read-write) that is no octet or unicode string, and bytes.
  virtual bool ReadObject(WORD index, BYTE subIndex, BYTE* buffer, ULONG size, ULONG* errorCode, bool showError);
  virtual bool ReadParameter(CParameterEntry& entry, ULONG* errorCode, bool showError);
  virtual bool WriteObject(WORD index, BYTE subIndex, const BYTE* bytes, ULONG count, ULONG* errorCode, bool showError);
  virtual bool WriteParameter(CParameterEntry& entry, ULONG* errorCode, bool showError);
  // Connects a filled entry: a new connection id, the DTM's ConnectParameter, the new parameter appended.
  virtual bool ConnectLoadedEntry(const CParameterEntry& entry, CViewConnectedParameter** parameter);
  virtual bool RemoveConnection(CViewConnectedParameter* parameter);

  // The DTM's interfaces (references replaced), then its display name: the private parameter "Name" and,
  // when the DTM has it, "Label" after it. False when "Name" cannot be read (the name is then empty) or
  // without IPrivateDtmParameter (the name stays as it was).
  bool SetDtmInterfaces(IParameterDictionaryEvents* events, IParameterDictionary* dictionary,
                        IPrivateDtmParameter* parameters);
  // Disconnects every parameter in order; true only when the DTM let each go (those it kept stay).
  bool DisconnectAll();
  // The first connected parameter of the object; null when there is none.
  CViewConnectedParameter* FindByObject(BYTE subIndex, WORD index);
  std::size_t GetCount();
  const std::u16string& GetDtmDisplayName() const { return m_sDisplayName; }
  IParameterDictionary* GetDictionary() const { return m_pDictionary; }

  // Reads every readable plain entry of the dictionary (no messages); true only when each read succeeded.
  bool ReadDictionaryValues(CParameterDictionary& dictionary);
  // Reads (writes) every readable (writable) entry of the list, without messages. A failure the device
  // reported (a known SDO abort code, a known device code 0x0F00FFxx, or 0x34000004) is noted and the walk
  // goes on; any other failure stops it at once. True only when nothing failed; an empty list is true.
  bool ReadParameters(const std::vector<CParameterEntry*>& entries);
  bool WriteParameters(const std::vector<CParameterEntry*>& entries);
  // Whether a failure's error code is one the device reported (the walks go on after it).
  static bool IsDeviceReportedError(ULONG errorCode);

 private:
  bool LoadImage(BSTR image, CParameterDictionary* dictionary, CParameterEntry* entry);
  template <class Step>
  bool Walk(const std::vector<CParameterEntry*>& entries, bool (*wanted)(int access), Step&& step);

  korvel::CRecursiveMutex m_lock;
  std::vector<std::unique_ptr<CViewConnectedParameter>> m_Parameters KORVEL_GUARDED_BY(m_lock);
  std::u16string m_sDisplayName;
  korvel::com::CComPtr<IParameterDictionary> m_pDictionary;
  korvel::com::CComPtr<IParameterDictionaryEvents> m_pEvents;
  korvel::com::CComPtr<IPrivateDtmParameter> m_pParameters;
};
