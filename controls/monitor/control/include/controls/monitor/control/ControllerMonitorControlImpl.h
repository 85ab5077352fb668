#pragma once
// The controller monitor's logic: binds the monitor to its device DTM, loads the DTM's dictionary into the
// view, connects the sixteen configuration objects of the controller, keeps their latest values and tells
// the view of every change (its configuration copy and a posted message), computes the state the header
// shows, starts, pauses and stops the update thread that serves the pages' widgets, and reads everything
// again after new firmware or a changed configuration.
//
// Threads. Every operation runs on the user-interface thread except the value callbacks, which the DTM's
// refresh thread calls: they store under the logic's value lock and in the view's copy under the view's
// lock, and only post to the view. The control's state reaches that thread as atomics.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "controls/framework/DtmActiveXControlImpl.h"
#include "controls/framework/MonitorTextTable.h"
#include "controls/framework/ParameterViewConnections.h"
#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/monitor/MonitorValueTable.h"

class CControllerMonitorView;
class CControllerMonitorControlImpl;

// What a monitored object is to the monitor.
enum MonitorValueKind : int {
  kMonitorStatus = 1,
  kMonitorMode = 2,
  kMonitorAnalogFunction = 3,
  kMonitorIxR = 4,
  kMonitorAnalogInputs = 5,
  kMonitorAnalogOutputs = 6,
  kMonitorDigitalItemC = 7,
  kMonitorDigitalLabels = 8,
  kMonitorFeedback = 9,
  kMonitorRotorFeedback = 10,
  kMonitorSpeedFeedback = 11,
  kMonitorInfoRegister = 12,
  kMonitorDigitalTableA = 13,
  kMonitorDigitalPolarity = 14,
  kMonitorDigitalItemD = 15,
  kMonitorDigitalTableB = 16,
};

struct MonitoredObjectRow {
  MonitorValueKind kind;
  WORD index;
  BYTE subIndex;
  int size;
  ULONG priority;
  bool optional;
  UINT message;
};

// The sixteen objects in connection (and read) order.
const MonitoredObjectRow* MonitoredObjects(std::size_t& count);

// The observer of one monitored object: the value bytes the DTM pushes.
class CControllerMonitorCallback : public CViewParameterCallback {
 public:
  CControllerMonitorCallback(CControllerMonitorControlImpl* logic, const MonitoredObjectRow& row);
  bool OnValue(const BYTE* value, ULONG size, double multiplier, double offset, const std::u16string& unit) override;

 private:
  CControllerMonitorControlImpl* m_pLogic;
  const MonitoredObjectRow& m_row;
};

class CControllerMonitorControlImpl : public CDtmActiveXControlImpl {
 public:
  static constexpr std::uint16_t kStatusUnread = 0xFFFF;
  static constexpr std::uint8_t kByteUnread = 0xFF;
  static constexpr std::uint32_t kInitialStatusBits = 0x1000;

  CControllerMonitorControlImpl();
  ~CControllerMonitorControlImpl() override;

  // The view (not owned), told to the update thread too.
  void SetMonitorView(CControllerMonitorView* view);
  CControllerMonitorView* GetMonitorView() const { return m_pView; }
  CControllerMonitorUpdateThread* GetUpdateThread() const { return m_pThread.get(); }
  CParameterViewConnectionManager* GetConnectionManager() const { return m_pManager.get(); }

  bool SetControlInterface(IPrivateDtmActiveXControl* control) override;
  bool Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm) override;
  bool PrepareToRelease() override;
  bool DoAdjustment(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                    const std::u16string& filePath, const std::u16string& firmwareName) override;
  // The DTM's configuration changed (the text is not looked at).
  bool ConfigurationChanged(const std::u16string& summary);
  // The DTM's properties view at a link; false without the DTM's interface or when it fails.
  bool ShowPropertiesDialog(const std::u16string& link);
  // The DTM stores every parameter, with its own messages.
  bool SaveAllParameters();

  bool LoadViewDictionary();
  bool ConnectMonitorParameters();
  bool DisconnectMonitorParameters();
  bool ReadMonitorValues();
  bool ApplyMonitorValues();

  // The state the header shows for a control state, whether a refresh was asked for and the status bits.
  static int DisplayState(LONG controlState, bool refreshRequested, std::uint32_t statusBits);

  // A value pushed for a monitored object (the callbacks' thread).
  bool OnObjectValue(const MonitoredObjectRow& row, const BYTE* value, ULONG size);

  // For the tests.
  std::uint16_t GetStatusWord() const { return m_wStatus.load(); }
  std::uint32_t GetStatusBits() const { return m_nStatusBits.load(); }
  std::uint8_t GetByte(MonitorValueKind kind) const;
  std::int32_t GetInfoRegister() const { return m_nInfoRegister.load(); }
  bool IsDictionaryLoaded() const { return m_bDictionaryLoaded; }
  bool AreAllConnected() const { return m_bAllConnected; }
  // The connected parameter of a monitored kind (null when it is not connected).
  CViewConnectedParameter* GetConnected(MonitorValueKind kind) const;

 protected:
  bool OnStartRefresh() override;
  bool OnStopRefresh(bool stopThread) override;
  bool OnSetRefreshRate(ULONG milliseconds) override;
  bool OnGetRefreshRate(ULONG* milliseconds) override;
  bool OnOnline() override;
  void OnStateChanged() override;

 private:
  bool ConnectObject(const MonitoredObjectRow& row);
  void UndoConnection(const MonitoredObjectRow& row);
  // false: the read sequence stops here.
  bool ReadObject(const MonitoredObjectRow& row);
  void SetByte(MonitorValueKind kind, std::uint8_t value, bool post);
  void SetTable(MonitorValueKind kind, std::uint32_t value, const CMonitorTextTable* labels,
                const CMonitorValueTable* values, bool post);
  void SetInfoRegister(std::int32_t value, bool post);
  void SetStatus(std::uint16_t word);
  void PostToView(UINT message);
  bool Suspended() const;
  void PublishState();

  korvel::com::CComPtr<IParameterDictionary> m_pDictionary;
  korvel::com::CComPtr<IControllerMonitor> m_pMonitor;
  korvel::com::CComPtr<IParameterDictionaryEvents> m_pEvents;
  CControllerMonitorView* m_pView = nullptr;
  std::unique_ptr<CParameterViewConnectionManager> m_pManager;
  std::unique_ptr<CControllerMonitorUpdateThread> m_pThread;
  bool m_bDictionaryLoaded = false;
  bool m_bAllConnected = false;

  std::atomic<std::uint32_t> m_nStatusBits{kInitialStatusBits};
  std::atomic<std::uint16_t> m_wStatus{kStatusUnread};
  std::atomic<std::uint8_t> m_bytes[17];
  std::atomic<std::int32_t> m_nInfoRegister{-1};
  std::atomic<LONG> m_nSharedState{kControlDisconnected};
  std::atomic<bool> m_bSharedRefreshRequested{false};
  // The value tables and the info register's labels (written by the callbacks too).
  std::mutex m_valuesLock;
  std::map<int, std::string> m_infoLabels;
  std::map<int, CMonitorTextTable> m_labelTables;
  std::map<int, CMonitorValueTable> m_valueTables;
  std::map<int, CViewConnectedParameter*> m_connected;
};
