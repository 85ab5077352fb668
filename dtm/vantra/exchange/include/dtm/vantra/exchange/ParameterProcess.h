#pragma once
// Every export, import and conversion of parameters is one process: a worker thread that announces its
// start, reports process texts, progress and messages through a progress sink, reports its end and then
// sets its end state. This holds what all of them share, and the base of every parameter file format.
//
// Threads: the worker writes the process texts and messages, the user-interface thread reads them after
// the notice that announced them; both maps are guarded. The state is read and written under its own
// lock. Stop clears the running flag that every file and device operation receives by pointer.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/StdString.h"
#include "common/ThreadAnnotations.h"
#include "common/ZubThread.h"
#include "dtm/vantra/exchange/ClassText.h"

class CMemFile;
class CFile;
class CDiskFile;
class CParameterExportImportReportHandling;
class CParameterExportImportFactory;
class CParameterDevice;
class CParameterDictionary;
class CParameterFilter;
namespace korvel::system {
class Clock;
}

// Process states.
enum EIParameterExportImportState : std::int32_t {
  IPEI_IDLE = 0,
  IPEI_RUNNING = 1,
  IPEI_STOPPED = 2,
  IPEI_ERROR = 3,
  IPEI_SUCCEEDED = 4,
};

// The progress sink of a process. Each operation answers 1 when it delivered the notice, 0 when not.
class CParameterExportImportCallback {
 public:
  virtual ~CParameterExportImportCallback() = default;
  virtual int NotifyStart() = 0;
  virtual int NotifyEnd(int result, int stopped) = 0;
  virtual int NotifyProcessText(unsigned id) = 0;
  virtual int NotifyProgress(unsigned perMille) = 0;
  virtual int NotifyMessage(unsigned id) = 0;
};

// The running flag a process hands to its files and its device.
using RunningFlag = std::atomic<BOOL>;

class CParameterProcessBase : public CZubThread {
 public:
  enum class Kind { Export, Import, Conversion };

  CParameterProcessBase();
  ~CParameterProcessBase() override;

  // The state becomes running, then the thread starts; 0 (state unchanged) when it could not.
  int Start() override;
  int Stop() override { return CZubThread::Stop(); }
  // Waits up to `milliseconds` of `clock` for the end of the run Start began: true once the run has
  // reported its end, after the worker has finished (the state is then the end state); false when the
  // time passed first.
  bool AwaitEnd(korvel::system::Clock& clock, DWORD milliseconds);

  // The device description of the controller's versions into a new stream, through the factory.
  virtual int Prepare();
  virtual int GetProcessName(CStdStr<WCHAR>& name);
  virtual int GetDeviceVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                               std::uint16_t& applicationNumber, std::uint16_t& applicationVersion);

  int SetEndState(int result, int stopped);
  void ReportEnd(int result, int stopped);
  // Per mille of (steps + offset) over the total; 0 while the total is 0.
  void ReportProgress(std::uint32_t steps);
  // Stores the text (prefixed with the process name) under the next id and tells the sink; 0 without
  // a sink or when 65535 texts are stored.
  int AddProcessText(const CStdStr<WCHAR>& text);
  // Stores the message under the next id (also without a sink) and tells the sink; 0 without a sink or
  // when 65535 messages are stored.
  int AddProcessMessage(const CStdStr<WCHAR>& text, bool isError);
  int GetState(std::int32_t& state);
  void SetState(std::int32_t state);
  int GetProcessText(std::uint32_t id, CStdStr<WCHAR>& text) const;
  int GetProcessMessage(std::uint32_t id, CStdStr<WCHAR>& text, bool& isError) const;
  void GetProcessMessageIds(std::vector<std::uint32_t>& ids) const;
  int ClearProcessTexts();
  int ClearProcessMessages();
  void GetReportTitle(CStdStr<WCHAR>& title) const;
  // The part after the last "/" or "\"; empty when the path has neither.
  static CStdStr<WCHAR> GetFileName(const CStdStr<WCHAR>& path);
  // The device DTM module's file description, a blank and its file version; 0 when its path is unknown.
  static int GetModuleVersionText(CStdStr<WCHAR>& text);

  void SetCallback(CParameterExportImportCallback* callback) { m_pCallback = callback; }
  CParameterExportImportCallback* GetCallback() const { return m_pCallback; }
  void SetReportHandling(CParameterExportImportReportHandling* report) { m_pReportHandling = report; }
  CParameterExportImportReportHandling* GetReportHandling() const { return m_pReportHandling; }
  void SetFactory(CParameterExportImportFactory* factory) { m_pFactory = factory; }
  CParameterExportImportFactory* GetFactory() const { return m_pFactory; }
  CMemFile* GetDescriptionStream() const { return m_pDescriptionStream.get(); }
  const CStdStr<WCHAR>& GetClassText() const { return m_classText.Text(); }
  void SetProgressTotal(std::uint32_t total) { m_progressTotal = total; }
  std::uint32_t GetProgressTotal() const { return m_progressTotal; }
  void SetProgressOffset(std::uint32_t offset) { m_progressOffset = offset; }
  std::uint32_t GetProgressOffset() const { return m_progressOffset; }
  RunningFlag* GetRunningFlag() { return &m_bRunning; }
  Kind GetKind() const { return m_kind; }
  // The name of the network the process reads or writes at the moment (empty: the controller itself).
  const CStdStr<WCHAR>& CurrentNetworkName() const { return m_sNetworkName; }
  // The network the following texts and report records belong to; an empty name ends it.
  void SetCurrentNetworkName(const CStdStr<WCHAR>& name);

 protected:
  // The run of every process, one frame whose steps the processes fill. A run whose preconditions are
  // missing (CanRun) still ends: the start notice, the end notice with result 0 and not stopped, the error
  // state. Otherwise: COM for the thread, the start notice, the process texts cleared (and the messages,
  // for a process that closes with the summary message), the files built anew, the progress reset, the
  // report opened, the work, the summary message, the end notice, the end state, COM released, AfterRun.
  // The files are built anew at the end of every run too, so that nothing loaded stays between runs.
  DWORD Run() override;
  virtual bool CanRun() { return true; }
  virtual void RenewFiles() {}
  virtual void OpenRunReport() {}
  // The result of the run: 1 for success.
  virtual int Work() { return 0; }
  virtual void AfterRun() {}
  // The XML file processes clear their messages at the start and close with the summary message.
  void CloseWithSummary() { m_bSummary = true; }

  // The steps of the frame (also for a process with a Run of its own): COM for the thread, the start
  // notice and cleared texts; at the end the end notice, the end state (in this order) and COM released.
  // EndRun clears the running flag.
  void BeginRun();
  void EndRun(int result, int stopped);
  // A run whose preconditions (device, files, description) are missing still ends: the start notice, the
  // end notice with result 0 and not stopped, the error state.
  void EndUnpreparedRun();
  // EndRun with `stopped` taken from the running flag; then the callback of this run is forgotten.
  void EndRunAndForget(int result);
  // Each class level puts its name in front of the class text when it is built.
  void AddClassTag(const char16_t* className) { m_classText.PutInFront(className); }

  Kind m_kind = Kind::Export;

 private:
  CClassText m_classText;
  bool m_bSummary = false;
  CStdStr<WCHAR> m_sNetworkName;
  CParameterExportImportReportHandling* m_pReportHandling = nullptr;
  std::unique_ptr<CMemFile> m_pDescriptionStream;
  CParameterExportImportCallback* m_pCallback = nullptr;
  std::uint32_t m_progressTotal = 0;
  std::uint32_t m_progressOffset = 0;
  mutable korvel::CMutex m_TextLock;
  std::map<std::uint16_t, CStdStr<WCHAR>> m_processTexts KORVEL_GUARDED_BY(m_TextLock);
  std::map<std::uint32_t, CStdStr<WCHAR>> m_errorMessages KORVEL_GUARDED_BY(m_TextLock);
  std::map<std::uint32_t, CStdStr<WCHAR>> m_otherMessages KORVEL_GUARDED_BY(m_TextLock);
  korvel::CMutex m_StateLock;
  std::int32_t m_state KORVEL_GUARDED_BY(m_StateLock) = IPEI_IDLE;
  // Set when a run has reported its end, cleared by Start; a waiter is woken by m_Ended.
  std::mutex m_EndLock;
  std::condition_variable m_Ended;
  bool m_bRunEnded = false;
  CParameterExportImportFactory* m_pFactory = nullptr;
  bool m_bComInitialised = false;
};

// What the exports and imports share: the one file they write or read, its format, and the dictionary and
// filter that the Brontal processes give or take (the others have none: 0).
class CParameterFileProcess : public CParameterProcessBase {
 public:
  virtual int SetParameterDevice(CParameterDevice* device) = 0;
  virtual int GetFileFormat(CStdStr<WCHAR>& description, CStdStr<WCHAR>& ending) = 0;
  virtual int GetParameterDictionary(CParameterDictionary*) { return 0; }
  virtual int SetParameterFilter(CParameterFilter*) { return 0; }
  virtual int SetParameterDictionary(CParameterDictionary*) { return 0; }

  void SetPath(const CStdStr<WCHAR>& path) { m_sPath = path; }
  const CStdStr<WCHAR>& GetPath() const { return m_sPath; }

 protected:
  CStdStr<WCHAR> m_sPath;
};

class CParameterExport : public CParameterFileProcess {
 public:
  CParameterExport();
  virtual int SetParameterFile(class CParameterFile*) { return 0; }
};

class CParameterImport : public CParameterFileProcess {
 public:
  CParameterImport();
  virtual int RestoreDefaultParameters(bool) { return 0; }
};

class CParameterConversion : public CParameterProcessBase {
 public:
  CParameterConversion();
  virtual int SetParameterDevice(CParameterDevice* device) = 0;
  virtual int GetFileFormats(CStdStr<WCHAR>& sourceDescription, CStdStr<WCHAR>& sourceEnding,
                             CStdStr<WCHAR>& targetDescription, CStdStr<WCHAR>& targetEnding) = 0;

  void SetPaths(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target) {
    m_sSourcePath = source;
    m_sTargetPath = target;
  }

 protected:
  CStdStr<WCHAR> m_sSourcePath;
  CStdStr<WCHAR> m_sTargetPath;
};

// The base of every parameter file format. Read and Write report their file errors themselves and
// never let an exception out: a file that cannot be read or written gives 0 and a file error. Write
// stores under a new name in the target's folder and renames it over the target only when WriteToFile
// succeeded, keeping the old file's mode; the old file stays whole otherwise (and what a killed write
// left is removed by the next write of that target). A new file straight in the user's personal folder,
// the exchange's default folder, is the user's alone (0600); one in a folder the user chose takes the
// umask's mode.
class CParameterFile {
 public:
  CParameterFile();
  virtual ~CParameterFile();

  virtual int ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag* running);
  virtual int Read(CParameterProcessBase* process, const CStdStr<WCHAR>& path, RunningFlag* running);
  virtual int WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag* running);
  virtual int Write(CParameterProcessBase* process, const CStdStr<WCHAR>& path, RunningFlag* running);

  int ReportFileError(std::int32_t kind, const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& text);
  int ReportObjectError(const CStdStr<WCHAR>& text);
  // A message of this file in the report (kind 1 a part not read, 2 a remark on a part read), named as
  // GetReportName gives it; 0 without report handling.
  int ReportFileMessage(std::int32_t kind, const CStdStr<WCHAR>& place, std::uint16_t index, std::uint8_t subIndex,
                        const CStdStr<WCHAR>& text);

  // The name the report gives the file's content: the path it was read from by Read, else the name of the
  // open file it was loaded from, else (a stream such as the controller's description) its format's
  // description.
  CStdStr<WCHAR> GetReportName() const;
  // The name the report gives `file`, the open file a format reads or writes: the path given to Read or
  // Write while they run (never the new file Write stores into before it takes the path's place), else the
  // open file's own name, else the format's description.
  CStdStr<WCHAR> NameOf(const CFile* file) const;
  // A format's ReadFromFile tells that the content now comes from `file` (named as NameOf gives it).
  void NoteLoaded(const CFile* file) { m_sLoadedName = NameOf(file); }

  void SetReportHandling(CParameterExportImportReportHandling* report) { m_pReportHandling = report; }
  CParameterExportImportReportHandling* GetReportHandling() const { return m_pReportHandling; }
  const CStdStr<WCHAR>& GetClassText() const { return m_classText.Text(); }
  const CStdStr<WCHAR>& GetDescription() const { return m_sDescription; }
  const CStdStr<WCHAR>& GetFileEnding() const { return m_sFileEnding; }
  bool IsAscii() const { return m_bAscii != 0; }

 protected:
  // A file format's constructor: its class name put in front of the class text, the description, the file
  // ending and whether the format is text.
  void SetFormat(const char16_t* className, const char16_t* description, const char16_t* ending, bool ascii) {
    m_classText.PutInFront(className);
    m_sDescription = description;
    m_sFileEnding = ending;
    m_bAscii = ascii ? 1 : 0;
  }
  void AddClassTag(const char16_t* className) { m_classText.PutInFront(className); }
  // Called with the disk file that Read or Write opened, before it is used (tests limit its space).
  virtual void PrepareDiskFile(CDiskFile&) {}

  CClassText m_classText;
  CStdStr<WCHAR> m_sDescription;
  CStdStr<WCHAR> m_sFileEnding;
  std::int32_t m_bAscii = 0;
  CParameterExportImportReportHandling* m_pReportHandling = nullptr;

 private:
  CStdStr<WCHAR> m_sOpenPath;    // the path Read or Write works on while they run
  CStdStr<WCHAR> m_sLoadedName;  // where the content was loaded from
};

namespace korvel::exchange {

// The last message of the parameter dictionary, brcf, braf and vtc processes: "Parameters exported" or
// "Failed exporting parameters" (text mode 0), "Parameters Uploaded" or "Failed Uploading Parameters"
// (text mode 1), and the import texts likewise; a failure as an error message. 0 without report
// handling, for another text mode or a conversion.
int AddSummaryMessage(CParameterProcessBase& process, int result);

}  // namespace korvel::exchange

// The text to the process's AddProcessText; 1 without a process.
int AddProcessTextTo(const CStdStr<WCHAR>& text, CParameterProcessBase* process);
