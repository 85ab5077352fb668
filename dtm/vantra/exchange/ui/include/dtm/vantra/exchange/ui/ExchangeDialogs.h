#pragma once
// The user interface of the parameter exchange: the window callback that turns a process's notices into
// posted window messages, the progress dialog that starts a process and follows it by those messages,
// the comment dialog an export asks before it runs, the dialogs the manager asks for (IExportImportDialogs)
// and the folder chooser.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

// Posts WM_PARAMETER_EXPORT_IMPORT_* to one window; any thread. Each notice answers 1 when posted, 0
// without a window or when the window is gone.
class CParameterExportImportWndCallback : public CParameterExportImportCallback {
 public:
  void SetWindow(HWND window) { m_hWnd.store(window); }
  HWND GetWindow() const { return m_hWnd.load(); }

  int NotifyStart() override { return Post(WM_PARAMETER_EXPORT_IMPORT_START, 0, 0); }
  int NotifyEnd(int result, int stopped) override {
    return Post(WM_PARAMETER_EXPORT_IMPORT_END, static_cast<WPARAM>(result), static_cast<LPARAM>(stopped));
  }
  int NotifyProcessText(unsigned id) override { return Post(WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, id, 0); }
  int NotifyProgress(unsigned perMille) override { return Post(WM_PARAMETER_EXPORT_IMPORT_PROGRESS, perMille, 0); }
  int NotifyMessage(unsigned id) override { return Post(WM_PARAMETER_EXPORT_IMPORT_NOTIFY, id, 0); }

 private:
  int Post(UINT message, WPARAM wParam, LPARAM lParam);
  std::atomic<HWND> m_hWnd{nullptr};
};

// Starts an export, import or conversion through the manager when it opens, shows its texts and progress,
// and closes itself 3 seconds after the end: OK when the process succeeded, else Cancel. Escape or the
// close box while the process runs stop it and wait for its end before the dialog closes, so the callback
// (which the dialog owns) never outlives a process that can post to it.
class CParameterExportImportProgressDlg : public CDialog {
 public:
  using ProcessKind = IExportImportDialogs::ProcessKind;
  static constexpr UINT_PTR kEndTimer = 1;
  static constexpr UINT kEndPause = 3000;

  explicit CParameterExportImportProgressDlg(CWnd* parent = nullptr);
  ~CParameterExportImportProgressDlg() override;

  void SetProcess(ProcessKind kind, CParameterExportImportManager* manager, bool showMessages,
                  const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& target = CStdStr<WCHAR>());
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CParameterExportImportWndCallback& GetCallback() { return *m_pCallback; }
  // The three letters of a path's three-character ending in upper case; empty for another ending.
  static CStdStr<WCHAR> FileType(const CStdStr<WCHAR>& path);

  enum class Text { Title, File, Start, Stopped, Succeeded, Failed };
  CStdStr<WCHAR> GetText(Text text) const;

 protected:
  LRESULT OnProcessStart(WPARAM, LPARAM);
  LRESULT OnProcessEnd(WPARAM, LPARAM);
  LRESULT OnProcessProgress(WPARAM, LPARAM);
  LRESULT OnProcessText(WPARAM, LPARAM);
  void OnStop();
  void OnTimer(UINT_PTR id);
  void OnClose();

  DECLARE_MESSAGE_MAP()

 private:
  void StopAndWait();
  void ShowPercent(unsigned perMille);

  ProcessKind m_kind = ProcessKind::Export;
  CParameterExportImportManager* m_pManager = nullptr;
  std::unique_ptr<CParameterExportImportWndCallback> m_pCallback;
  bool m_bShowMessages = false;
  CStdStr<WCHAR> m_sPath;
  CStdStr<WCHAR> m_sTarget;
  CProgressCtrl m_Progress;
  bool m_bEnded = false;
  int m_endResult = IDCANCEL;
};

// "Additional Information": who exports and a description of at most 243 characters.
class CParameterExportInfoDlg : public CDialog {
 public:
  static constexpr std::size_t kMaxDescription = 243;

  explicit CParameterExportInfoDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  CStdStr<WCHAR> m_sCreatedBy;
  // After OK: the description with every line feed as a blank.
  CStdStr<WCHAR> m_sDescription;
  bool m_bEditable = true;

 protected:
  void OnDescriptionChange();
  DECLARE_MESSAGE_MAP()

 private:
  // The description box cut to its 243 characters (with the message when it was longer).
  void LimitDescription();
  bool m_bLimiting = false;
};

// The dialogs of the exchange on the user-interface layer.
class CExportImportDialogs final : public IExportImportDialogs {
 public:
  bool RunCommentDialog(bool editable, CStdStr<WCHAR>& createdBy, CStdStr<WCHAR>& description) override;
  bool RunProgressDialog(CParameterExportImportManager& manager, ProcessKind kind, const CStdStr<WCHAR>& path,
                         const CStdStr<WCHAR>& target, bool showMessages) override;
  // The filter comes as the manager builds it (entries separated by NUL characters).
  bool ChooseFile(bool save, const CStdStr<WCHAR>& filter, const CStdStr<WCHAR>& title,
                  const CStdStr<WCHAR>& defaultExtension, const CStdStr<WCHAR>& folder, CStdStr<WCHAR>& path) override;
};

// The folder chooser: only folders, below the root folder when one is set.
class CDirDialog {
 public:
  CDirDialog() = default;
  virtual ~CDirDialog() = default;
  // Whether OK is enabled for a selection; this class enables it always.
  virtual bool SelChanged(const std::string& path, CStdStr<WCHAR>& status);
  // True when a folder was chosen (in m_strPath). False on cancel, for a root folder that does not exist
  // (nothing shown) and for a choice outside the root.
  bool DoBrowse(CWnd* parent = nullptr);

  int m_bStatus = 0;
  CStdStr<WCHAR> m_strRoot;
  CStdStr<WCHAR> m_strPath;
  CStdStr<WCHAR> m_strInitDir;
  CStdStr<WCHAR> m_strTitle;  // the prompt above the tree; "Open" when empty
  CStdStr<WCHAR> m_strWindowTitle;
  int m_iImageIndex = 0;
};

// Drags an object entry from `source`: the registered format "ObjectEntry" carrying the one byte 1, copy
// only. Nothing in the system accepts the drop. Always true (the drag's effect is not used).
bool DragObjectEntry(CWnd* source);
// The format the drag registers.
UINT ObjectEntryClipboardFormat();

// Shows the manager's report in the device DTM's viewers: the HTML page in the HTML viewer, the plain
// text form in the text viewer, each modal with the report's title.
void InstallReportViewer(CParameterExportImportManager& manager);
