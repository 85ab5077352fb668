#pragma once
// The one object through which the device DTM moves a controller's parameters between the controller and
// files: it is told the controller family, selects the family's export, import or conversion process by
// the file ending, starts, stops and waits for it, gives its state, texts and messages, offers the file
// dialogs with the family's formats, runs the comment and progress dialogs and shows the report the
// process left. Every operation runs on the user-interface thread; each process runs on its own worker
// and reaches the user interface only through its callback.
//
// The manager has no user interface of its own: the dialogs come from the user-interface layer through
// IExportImportDialogs (the exchange's ui library gives them), the message boxes are the shared message
// dialog's.
//
// The callers' names. The device parameter manager and the firmware update wizard call these operations
// by other names; this class keeps its own:
//   SetDeviceName                        -> SetDeviceFamily
//   SetLanguage                          -> SetLabel
//   ChooseExportFile / ChooseImportFile  -> SelectExportParameterFile / SelectImportParameterFile
//   GetChosenFolder                      -> GetParameterDirectory
//   RunExport / RunImport                -> Export / Import
//   GetProcessState                      -> GetExportImportState
//   SetReportDetail                      -> SetReportOption
//   StartExportWithEvents / StartImportWithEvents -> StartExport / StartImport with a callback
//   ClearHistories                       -> ClearProcessMessages
//   GetHistoryIds / GetHistoryText       -> GetProcessMessageIds / GetProcessMessage (their result 1 =
//                                           success against this class's is-error 1 = failure)
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ParameterProcess.h"

class CApplicationAdjustment;
class CExportImportCommunicationWrapper;
class CParameterExportImportFactory;
class CParameterDictionary;
class IExportImportCommunicationModel;
class CParameterExportImportManager;
namespace korvel::system {
class Clock;
}

// The window messages of a process's callback (no other data than wParam and lParam).
inline constexpr unsigned WM_PARAMETER_EXPORT_IMPORT_START = 1224;
inline constexpr unsigned WM_PARAMETER_EXPORT_IMPORT_END = 1225;
inline constexpr unsigned WM_PARAMETER_EXPORT_IMPORT_PROGRESS = 1244;
inline constexpr unsigned WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT = 1245;
inline constexpr unsigned WM_PARAMETER_EXPORT_IMPORT_NOTIFY = 1254;

// What the manager asks of the user-interface layer.
class IExportImportDialogs {
 public:
  enum class ProcessKind { Export = 0, Import = 1, Conversion = 2 };
  // The comment dialog ("Additional Information"); true when confirmed, the two texts then hold what the
  // user entered (line feeds as blanks).
  virtual bool RunCommentDialog(bool editable, CStdStr<WCHAR>& createdBy, CStdStr<WCHAR>& description) = 0;
  // The progress dialog, modal; it starts the process itself. True when it ended with OK.
  virtual bool RunProgressDialog(CParameterExportImportManager& manager, ProcessKind kind, const CStdStr<WCHAR>& path,
                                 const CStdStr<WCHAR>& target, bool showMessages) = 0;
  // A save (`save`) or open dialog: MFC filter string, title (empty: the default), default extension,
  // initial folder; no overwrite prompt. True when confirmed, with the chosen path.
  virtual bool ChooseFile(bool save, const CStdStr<WCHAR>& filter, const CStdStr<WCHAR>& title,
                          const CStdStr<WCHAR>& defaultExtension, const CStdStr<WCHAR>& folder,
                          CStdStr<WCHAR>& path) = 0;

 protected:
  ~IExportImportDialogs() = default;
};

class CParameterExportImportManager : public IParameterExportImportManagerView {
 public:
  CParameterExportImportManager();
  virtual ~CParameterExportImportManager();
  CParameterExportImportManager(const CParameterExportImportManager&) = delete;
  CParameterExportImportManager& operator=(const CParameterExportImportManager&) = delete;

  // Starts without waiting; 1 when started. A start while a process runs is refused (the running text
  // shown when showMessages) and leaves the running process and its report alone.
  virtual int StartExport(const CStdStr<WCHAR>& path, bool showMessages);
  virtual int StartImport(const CStdStr<WCHAR>& path, bool showMessages);
  virtual int GetExportImportParameterDictionary(CParameterDictionary* dictionary);
  virtual int SetExportImportParameterDictionary(CParameterDictionary* dictionary);
  // A new empty factory with the wrapper and the report handling; 1.
  virtual int CreateFactory();

  int StartConversion(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target, bool showMessages);
  // The same with a callback that serves the process started by this call; the caller keeps it alive
  // until that process has ended.
  int StartExport(const CStdStr<WCHAR>& path, CParameterExportImportCallback* callback, bool showMessages);
  int StartImport(const CStdStr<WCHAR>& path, CParameterExportImportCallback* callback, bool showMessages);
  int StartConversion(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target,
                      CParameterExportImportCallback* callback, bool showMessages);
  // Stops the current process of that kind and waits for its end: its answer while it runs, 1 after its
  // end, 0 without such a process.
  int StopExport();
  int StopImport();
  int StopConversion();

  // Runs an export to its end, with or without the progress dialog; 1 on success. A cancelled comment
  // dialog starts nothing, leaves the state stopped and answers 1 (callers look at the state).
  int Export(const CStdStr<WCHAR>& path, bool showDialog, bool showCommentDialog, bool commentEditable,
             bool showMessages);
  int Import(const CStdStr<WCHAR>& path, bool showDialog, bool showMessages, bool confirm);
  int RestoreDefault(bool showMessages, bool confirm);

  int IsProcessRunning();
  // Waits for the end of the current process (answering what the worker asks of this thread meanwhile):
  // 1 with result 1 for success, 0 for stopped or failed; 0 (result unchanged) when idle.
  int WaitForResult(int& result);
  int GetExportImportState(std::int32_t& state);
  int GetExportImportProcessText(std::uint32_t id, CStdStr<WCHAR>& text);
  int GetProcessMessageIds(std::vector<std::uint32_t>& ids);
  int GetProcessMessage(std::uint32_t id, CStdStr<WCHAR>& text, bool& isError);
  int ClearProcessMessages();
  int HasReport();
  int ShowReport();

  int SetOption(int mode);
  int SetReportKind(int kind);
  int SetReportOption(int flag);
  int SetDeviceFamily(const CStdStr<WCHAR>& familyName);
  int SetContext(CApplicationAdjustment* context);
  int SetDeviceOption(IExportImportCommunicationModel* model);
  int SetLabel(const CStdStr<WCHAR>& label);

  // The file dialogs with the family's formats; 1 when the user confirmed (`path` is then the choice and
  // its folder the parameter directory). The save dialog completes a name without a "." with the default
  // ending, once.
  int SelectExportParameterFile(CStdStr<WCHAR>& path, const CStdStr<WCHAR>& title, bool asciiOnly);
  int SelectImportParameterFile(CStdStr<WCHAR>& path, const CStdStr<WCHAR>& title, bool asciiOnly);
  int GetParameterDirectory(CStdStr<WCHAR>& directory);
  // The folder of `path` (or `path` itself when it is one) becomes the parameter directory and the
  // process's current folder.
  void SetParameterDirectory(const CStdStr<WCHAR>& path);
  // The MFC filter of the formats that pass (asciiOnly: text formats only), each "label\0*.ending\0",
  // ending with a second NUL; an entry that would not fit 400 characters is left out. False when none
  // passed.
  bool BuildFilter(const std::vector<CStdStr<WCHAR>>& descriptions, const std::vector<CStdStr<WCHAR>>& endings,
                   bool asciiOnly, CStdStr<WCHAR>& filter, CStdStr<WCHAR>& defaultExtension);
  bool IsAsciiFormat(const CStdStr<WCHAR>& ending) const;

  // IParameterExportImportManagerView
  int GetTextMode() const override { return m_textMode; }
  CStdStr<WCHAR> GetLabel() const override { return m_sLabel; }

  // The texts of the situations by text mode (empty for a mode other than 0 or 1).
  enum class Text { ExportRunning, ExportNotStarted, ImportRunning, ImportNotStarted };
  CStdStr<WCHAR> GetText(Text text) const;

  void SetDialogs(IExportImportDialogs* dialogs) { m_pDialogs = dialogs; }
  CParameterExportImportFactory* GetFactory() const { return m_pFactory.get(); }
  CParameterExportImportReportHandling* GetReportHandling() const { return m_pReportHandling.get(); }
  CExportImportCommunicationWrapper* GetCommunicationWrapper() const { return m_pWrapper.get(); }
  int GetReportKind() const;

 private:
  enum class Kind { Export, Import, Conversion };
  int Begin(Kind kind, const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& target, bool showMessages);
  int Stop(Kind kind);
  int RunWithoutDialog(Kind kind, const CStdStr<WCHAR>& path, bool showMessages);
  int SelectFile(bool save, CStdStr<WCHAR>& path, const CStdStr<WCHAR>& title, bool asciiOnly);

  std::unique_ptr<CExportImportCommunicationWrapper> m_pWrapper;
  std::unique_ptr<CParameterExportImportFactory> m_pFactory;
  std::unique_ptr<CParameterExportImportReportHandling> m_pReportHandling;
  IExportImportCommunicationModel* m_pDeviceOption = nullptr;
  CApplicationAdjustment* m_pContext = nullptr;
  CStdStr<WCHAR> m_sParameterDirectory;
  CParameterExportImportCallback* m_pCallback = nullptr;
  int m_textMode = 0;
  CStdStr<WCHAR> m_sLabel;
  IExportImportDialogs* m_pDialogs = nullptr;
  // The process's clock when the manager was made: the waits for a process's end.
  korvel::system::Clock* m_pClock;
};
