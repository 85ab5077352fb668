#pragma once
// The history of the last update of the wizard: the steps of the parameter backup, the firmware download and
// the parameter restore, in that order and each in the order of its ids, every step with its text and a passed
// or failed mark; a backup or restore step whose process left a report has a "Report" button that shows it.
// Nothing is stored: the steps are the processes' own histories of their last run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "platform/ui/grid.h"
#include "platform/ui/views.h"

class CDownloadHost;
class CParameterExportImportManager;

// The grid of the history: a name column of 368 and a report column of 68 pixels, the marks of a failed and a
// passed step and the report picture as its images.
class CHistoryGridWnd : public CExtGridWndHelpProvider {
 public:
  static constexpr int kFailedImage = 0;
  static constexpr int kPassedImage = 1;
  static constexpr int kReportImage = 2;
  bool Setup(CWnd* parent, const RECT& place, UINT id);
  // What a click on a cell does.
  std::function<void(HGRIDROW row, int column)> onClick;

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CImageList m_Images;
};

// The report button of a parameter step: shows the process's report; without a process it does nothing.
class CCellReportButton {
 public:
  explicit CCellReportButton(CParameterExportImportManager* process = nullptr) : m_pProcess(process) {}
  bool Press() const;
  CParameterExportImportManager* GetProcess() const { return m_pProcess; }

 private:
  CParameterExportImportManager* m_pProcess;
};

class CUpdateHistoryDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  explicit CUpdateHistoryDlg(CWnd* parent = nullptr);
  // All three or none: a missing source leaves the list empty.
  bool SetSources(CParameterExportImportManager* backup, CDownloadHost* host, CParameterExportImportManager* restore);
  BOOL OnInitDialog() override;

  struct Row {
    std::u16string text;
    bool passed;
    bool hasReport;
  };
  const std::vector<Row>& GetRows() const { return m_Rows; }
  CHistoryGridWnd& GetGrid() { return m_Grid; }
  // The report button of a row, as the user presses it; false for a row without one.
  bool PressReport(int row);

  // One step of a source's history, as the source lists it.
  struct Step {
    std::uint32_t id;
    std::u16string text;
    bool passed;
  };
  enum class Source { kBackup, kDownload, kRestore };

 protected:
  // The steps of one source in the order it lists them; false when the source has no history to give (the
  // host without a selected method). Steps whose text cannot be fetched are left out.
  virtual bool ReadSteps(Source source, std::vector<Step>& steps);

 private:
  void AddRow(const std::u16string& text, bool passed, CParameterExportImportManager* report);
  // The source's steps as rows in the order of their ids; false when it had no history.
  bool AddRows(Source source, CParameterExportImportManager* report);

  CParameterExportImportManager* m_pBackup = nullptr;
  CDownloadHost* m_pHost = nullptr;
  CParameterExportImportManager* m_pRestore = nullptr;
  CHistoryGridWnd m_Grid;
  std::vector<Row> m_Rows;
  std::vector<std::unique_ptr<CCellReportButton>> m_Buttons;
};
