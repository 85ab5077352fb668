#pragma once
// The data recorder control's logic: bound to the device DTM, it keeps the controller's state and the
// recorder's status and end objects connected, loads the device's dictionary and recorder description into
// its view, owns the two acquisition threads, writes a new recorder configuration and follows the option
// "DataRecorder"/"BlackBackground".
//
// Threads. Everything runs on the user-interface thread except the notifications of the connected objects,
// which the DTM makes on its own refresh thread while it holds its locks, and the acquisition threads. The
// notifications store what they receive (atomics) and post to the view; they never read from the DTM and
// never take the view's data lock. The read that follows the end of a recording runs from the view's message
// handling (kReadRecordedData).
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/framework/DtmActiveXControlImpl.h"
#include "controls/framework/OptionsClient.h"
#include "controls/framework/ParameterViewConnections.h"
#include "controls/recorder/RecorderThreads.h"
#include "fdt/option_keys/Observer.h"
#include "platform/com/bstr.h"

class CRecorderViewModel;
class CDataRecorderControlImpl;

// The observer of one of the three status objects.
class CDataRecorderCallback : public CViewParameterCallback {
 public:
  enum Object : int { kControllerState = 1, kRecorderStatus = 2, kRecordingEnd = 3 };

  CDataRecorderCallback(CDataRecorderControlImpl* control, int object) : m_pControl(control), m_nObject(object) {
    m_nKind = kBytes;
    m_bOwned = true;
  }
  // A value of other than 2 bytes is ignored (false).
  bool OnValue(const BYTE* value, ULONG size, double multiplier, double offset, const std::u16string& unit) override;
  bool OnValueText(const std::u16string&, const std::u16string&, int) override { return true; }

 private:
  CDataRecorderControlImpl* m_pControl;
  int m_nObject;
};

class CDataRecorderControlImpl : public CDtmActiveXControlImpl, public CObserver {
 public:
  CDataRecorderControlImpl();
  ~CDataRecorderControlImpl() override;

  // Also takes the control's IParameterDictionaryEvents when it has one (the DTM then tells it of models it
  // withdraws); true only when it has one.
  bool SetControlInterface(IPrivateDtmActiveXControl* control) override;
  // The framework's binding, then the DTM's dictionary interfaces and recorder (each must be there), the
  // connections, the dictionary and recorder description loaded into the view, the option followed, the
  // status objects connected and the header state refreshed.
  bool Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm) override;
  // The framework's unbinding; then both threads stopped, the connections given up and the option let go.
  bool PrepareToRelease() override;
  // A first version word of 0 does nothing (false); otherwise the recorder reloads from the DTM.
  bool DoAdjustment(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                    const std::u16string& filePath, const std::u16string& firmwareName) override;

  // The view (not owned; null once it went). Set before Init.
  void SetRecorderView(CRecorderViewModel* view) { m_pRecorderView.store(view); }
  CRecorderViewModel* GetRecorderView() const { return m_pRecorderView.load(); }

  bool LoadParameterDictionary();
  bool LoadRecorderDescription();
  bool ConnectStatusObjects();
  bool ConnectStatusObject(WORD index, int object, ULONG priority);
  bool ReadControllerState();
  bool RefreshRecorderStatus();
  bool ReloadAfterAdjustment();
  // Writes the writable entries of the list, then asks the DTM to take the new configuration (its answer
  // must be true).
  bool ApplyRecorderConfiguration(const std::vector<CParameterEntry*>& entries);
  // The recording in `dictionary` (an archive image, handed to the DTM) written by the device DTM into the
  // CSV file `path`; the DTM's result code into `code`. False without the DTM's recorded-data interface or
  // when the DTM refuses.
  bool ExportRecordedDataFile(const std::u16string& path, const std::vector<BYTE>& dictionary, LONG* code);
  // The CSV file `path` read by the device DTM into a copy of its dictionary, whose image comes back in
  // `dictionary` (freed by the owner); the DTM's result code into `code`.
  bool ImportRecordedDataFile(const std::u16string& path, korvel::com::CComBSTR* dictionary, LONG* code);
  bool IsBlackBackground();
  bool ToggleBackground();
  void OnOptionChanged() override;

  // The notifications of the status objects (the DTM's thread): store and post.
  bool OnControllerStateValue(WORD value);
  bool OnRecorderStatusValue(WORD value);
  bool OnRecordingEndValue(WORD value);

  // The status word last seen (low half) with its companion word (high half).
  std::uint32_t GetLastRecorderStatus() const { return m_lastStatus.load(); }
  void SetLastRecorderStatus(std::uint16_t status) { m_lastStatus.store((m_lastStatus.load() & 0xFFFF0000U) | status); }
  std::uint32_t GetControllerStateBits() const { return m_controllerBits.load(); }

  CParameterViewConnectionManager* GetConnectionManager() const { return m_pConnections.get(); }
  CContinuousModeThread& GetContinuousThread() { return *m_pContinuous; }
  CSingleTriggerModeThread& GetSingleTriggerThread() { return *m_pSingleTrigger; }
  // Whether either acquisition thread runs.
  bool IsAcquiring();
  // Stops the acquisition thread that runs (never call it holding the view's data lock).
  void StopAcquisition();
  // The copies the continuous mode saves before it starts.
  std::vector<std::unique_ptr<CParameterEntry>>& GetParameterBackup() { return m_backup; }
  // The thread-safe online test of the acquisition threads.
  bool IsOnlineNow() const { return m_online.load(); }

  // Recordings and their ends. A recording's end reaches the view as a posted message, which may be taken
  // after the user started the next recording: an end stops only the recording that ran when it came.
  // A recording starts (before its thread runs).
  void OnRecordingStarted() { m_recording.fetch_add(1); }
  // The recording of now ended (any thread); kRecordingEnded follows.
  void MarkRecordingEnded() { m_endedRecording.store(m_recording.load()); }
  // Whether the end marked last is the end of the recording of now.
  bool IsRecordingEndCurrent() const { return m_endedRecording.load() == m_recording.load(); }

 protected:
  bool OnStopRefresh(bool stopThread) override;
  bool OnOnline() override;
  void OnStateChanged() override;

 private:
  // The header state from the copies of the control state (any thread); posted to the view when it changed.
  void PostHeaderState();

  korvel::com::CComPtr<IParameterDictionary> m_pDictionary;
  korvel::com::CComPtr<IParameterDictionary2> m_pDictionary2;
  korvel::com::CComPtr<IDataRecorder> m_pDataRecorder;
  korvel::com::CComPtr<IDataRecorderExportImport> m_pExportImport;
  korvel::com::CComPtr<IParameterDictionaryEvents> m_pEvents;
  std::atomic<CRecorderViewModel*> m_pRecorderView{nullptr};
  std::unique_ptr<CParameterViewConnectionManager> m_pConnections;
  std::atomic<std::uint32_t> m_controllerBits{0x1000};
  std::atomic<std::uint16_t> m_lastControllerState{0xFFFF};
  std::atomic<std::uint32_t> m_lastStatus{0};
  std::atomic<std::uint16_t> m_lastRecordingEnd{0};
  // Copies of the framework's state for the DTM's and the acquisition threads.
  std::atomic<LONG> m_state{kControlDisconnected};
  std::atomic<bool> m_refreshRequested{false};
  std::atomic<bool> m_online{false};
  std::atomic<std::uint32_t> m_recording{0};
  std::atomic<std::uint32_t> m_endedRecording{0};
  std::unique_ptr<CContinuousModeThread> m_pContinuous;
  std::unique_ptr<CSingleTriggerModeThread> m_pSingleTrigger;
  std::vector<std::unique_ptr<CParameterEntry>> m_backup;
  korvel::com::CComPtr<COptionsClient> m_pOptionsClient;
};
