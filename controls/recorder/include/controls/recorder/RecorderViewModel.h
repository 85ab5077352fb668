#pragma once
// What the data recorder's view holds and does without its windows: the device's parameter dictionary and
// recorder description as the DTM hands them over (the live data) or as an import read them (the imported
// data), the read of the recorded data from the controller, the status slot, the header states, and the
// handling of the view's private messages on the user-interface thread. The window (CDataRecorderView)
// derives from it and draws what it holds; the tests use it with a queue in place of the window.
//
// Threads and locks. The data lock guards the current dictionary and recorder description: loading,
// reading the recorded data into them, replacing them and turning them into curves take it. The status slot,
// the header states and the flags are atomics that the DTM's thread and the acquisition threads write and the
// user-interface thread reads; they are never under the data lock. Nothing holding the data lock waits for
// another thread of this control (the reads into the DTM wait only for the DTM's locks, and the DTM's thread
// never waits for the data lock: its notifications only store and post).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "platform/com/oleauto.h"
#include "platform/text/wintypes.h"

class CDataRecorder;
class CDataRecorderControlImpl;
class CParameterDictionary;
class CParameterEntry;

class CRecorderViewModel {
 public:
  // Where the view's messages go: its window's message queue (the tests' queue); true when posted.
  using Poster = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

  // One channel's recording: the name and unit of the parameter it records, every sample read, as the
  // values of that parameter and the times of the samples (sample number times the sampling period). A
  // channel recording no known parameter has no name and no points.
  struct Curve {
    std::int32_t channel = 0;
    std::u16string label;
    std::u16string unit;
    std::vector<double> times;
    std::vector<double> values;
  };

  CRecorderViewModel();
  virtual ~CRecorderViewModel();
  CRecorderViewModel(const CRecorderViewModel&) = delete;
  CRecorderViewModel& operator=(const CRecorderViewModel&) = delete;

  // The control the view belongs to (not owned; null once it went). User-interface thread, before any
  // thread of the control runs.
  void SetRecorderControl(CDataRecorderControlImpl* control) { m_pControl.store(control); }
  CDataRecorderControlImpl* GetRecorderControl() const { return m_pControl.load(); }
  // Set before the control's threads and connections run.
  void SetPoster(Poster poster) { m_poster = std::move(poster); }
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) const;

  // The current dictionary from a dictionary archive (the BSTR's bytes). A damaged archive leaves the
  // dictionary as it was and answers false; a recorder description linked to the dictionary is linked to the
  // new one. Without a BSTR nothing happens (true).
  bool SetParameterDictionaryArchive(BSTR image);
  // The current recorder description from a recorder archive, linked to the current dictionary, then the
  // recorded data read (nothing is read while imported data are shown); on success the recorder counts as
  // loaded and the window rebuilds its curves. A damaged archive leaves the earlier description (false).
  bool SetRecorderArchive(BSTR image);
  // Reads the recorder's configuration and buffer from the controller into the current dictionary's entries,
  // in the order of RecordedDataReadList; with imported data shown nothing is read (true). False without the
  // control, its connections or a description whose buffer resolves.
  bool ReadRecordedData();
  // The entries ReadRecordedData reads, in order (entries listed twice are read twice); empty when the
  // buffer is missing or one of its six parameters does not resolve.
  std::vector<CParameterEntry*> RecordedDataReadList() KORVEL_REQUIRES(m_dataLock);
  // Back to the live dictionary and description after an import.
  void RestoreLiveData();
  // Copies each listed entry into the entry of the current dictionary with the same unique id; false at the
  // first one missing there.
  bool CopyEntryValues(const std::vector<CParameterEntry*>& entries);

  // `path` with "." and `extension` added unless its last three characters are the extension (any case).
  static std::u16string WithExtension(const std::u16string& path, std::u16string_view extension);
  // The current dictionary's archive image, as the device DTM takes it for an export.
  std::vector<BYTE> CurrentDictionaryImage();
  // The recording written by the device DTM into the CSV file `path` (".csv" added when missing); the DTM's
  // result code into `code`. No message.
  bool WriteCsv(const std::u16string& path, LONG* code);
  // WriteCsv, then the user told the outcome.
  bool ExportCsv(const std::u16string& path);
  // A CSV recording read by the device DTM into a new dictionary, shown as the imported data with the
  // recorder description reloaded over it (nothing read from the controller); a failure returns to the
  // live data. The user is told the outcome.
  bool ImportRecording(const std::u16string& path);
  // The message after an export: `success` (a string id) when every file was written, else the failure
  // texts, with the file-in-use advice for result code 2; nothing for code 3 (the DTM said it already).
  static void ReportExport(bool written, LONG code, UINT success);
  // A text of the module's resources (empty when missing).
  static std::u16string ResourceText(UINT id);

  // The curve of every channel, in channel order, as the chart shows them.
  std::vector<Curve> CollectCurves();

  // Shows the new header state (only when it changed, when asked so).
  bool UpdateHeaderState(bool onlyWhenChanged);
  int GetHeaderStateShown() const { return m_headerShown.load(); }
  int GetHeaderStateNew() const { return m_headerNew.load(); }
  void SetHeaderStateNew(int state) { m_headerNew.store(state); }
  void SetHeaderStates(int state) {
    m_headerShown.store(state);
    m_headerNew.store(state);
  }

  // The status slot: the recorder status word (low half) and its companion word, written before every
  // kRecorderUpdate that is posted; the last one handed to the chart.
  void SetStatusSlot(std::uint32_t value) { m_statusSlot.store(value); }
  std::uint32_t GetStatusSlot() const { return m_statusSlot.load(); }
  std::uint32_t GetLastStatus() const { return m_lastStatus.load(); }

  bool IsRecorderLoaded() const { return m_recorderLoaded.load(); }
  void SetRecorderLoaded(bool loaded) { m_recorderLoaded.store(loaded); }
  bool IsImportedDataShown() const { return m_importedShown.load(); }

  // The view's private messages, on the user-interface thread; true when the message is one of them.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  korvel::CRecursiveMutex& DataLock() KORVEL_RETURN_CAPABILITY(m_dataLock) { return m_dataLock; }
  CParameterDictionary* GetCurrentDictionary() KORVEL_REQUIRES(m_dataLock) { return m_pCurrentDictionary; }
  CDataRecorder* GetCurrentRecorder() KORVEL_REQUIRES(m_dataLock) { return m_pCurrentRecorder; }
  CParameterDictionary* GetLiveDictionary() KORVEL_REQUIRES(m_dataLock) { return m_pLiveDictionary.get(); }

 protected:
  // What the window shows (user-interface thread; nothing by default).
  virtual void OnHeaderState(int /*state*/) {}
  // The recorder status reached the chart (update the buttons, reload the curves).
  virtual void OnRecorderStatus(std::uint32_t /*status*/, bool /*updateButtons*/, bool /*reloadCurves*/) {}
  // The recording ended: stop recording, rebuild the curves.
  virtual void OnRecordingEnded() {}
  // A recorder description was loaded and its data read.
  virtual void OnRecorderLoaded() {}
  // An import succeeded: the import chart shows (before the description is reloaded over the new data).
  virtual void OnImportShown() {}

 public:
  // The colour scheme of the charts: dark (the option "BlackBackground") or light.
  virtual void SetBlackBackground(bool black) { m_black.store(black); }
  bool IsBlackBackground() const { return m_black.load(); }

 private:
  bool LoadRecorder(BSTR image) KORVEL_REQUIRES(m_dataLock);
  // The private messages' handlers.
  void OnHeaderMessage(WPARAM wParam, LPARAM lParam);
  void OnUpdateMessage(WPARAM wParam, LPARAM lParam);
  void OnEndedMessage(WPARAM wParam, LPARAM lParam);
  void OnReadMessage(WPARAM wParam, LPARAM lParam);

  std::atomic<CDataRecorderControlImpl*> m_pControl{nullptr};
  Poster m_poster;

  korvel::CRecursiveMutex m_dataLock;
  std::unique_ptr<CParameterDictionary> m_pLiveDictionary KORVEL_PT_GUARDED_BY(m_dataLock);
  std::unique_ptr<CParameterDictionary> m_pImportedDictionary KORVEL_PT_GUARDED_BY(m_dataLock);
  CParameterDictionary* m_pCurrentDictionary KORVEL_GUARDED_BY(m_dataLock) = nullptr;
  std::unique_ptr<CDataRecorder> m_pLiveRecorder KORVEL_PT_GUARDED_BY(m_dataLock);
  std::unique_ptr<CDataRecorder> m_pImportedRecorder KORVEL_PT_GUARDED_BY(m_dataLock);
  CDataRecorder* m_pCurrentRecorder KORVEL_GUARDED_BY(m_dataLock) = nullptr;
  // Whether the current description was linked to the current dictionary (a new dictionary relinks it).
  bool m_bRecorderLinked KORVEL_GUARDED_BY(m_dataLock) = false;

  std::atomic<bool> m_black{false};
  std::atomic<bool> m_importedShown{false};
  std::atomic<bool> m_recorderLoaded{false};
  std::atomic<int> m_headerShown{7};
  std::atomic<int> m_headerNew{7};
  std::atomic<std::uint32_t> m_statusSlot{0};
  std::atomic<std::uint32_t> m_lastStatus{0};
};
