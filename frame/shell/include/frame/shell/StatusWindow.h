#pragma once
// The status window: a docking bar whose container lists the online controller's errors and warnings as
// the status manager publishes them. A header counts them and offers a box that hides the warnings; each
// row shows, as a strip of icons, the wizards that may help, and a click on an icon starts its wizard on
// the project's device item; the shortcut menu clears the controller's errors or asks for help.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "frame/shell/FrameHelpProviders.h"
#include "frame/shell/StatusManager.h"
#include "platform/ui/controls.h"
#include "platform/ui/views.h"

// The texts of the status window.
inline constexpr UINT IDS_STATUS_ERRORS = 139, IDS_STATUS_WARNINGS = 140, IDS_STATUS_NO_WARNINGS = 179,
                      IDS_STATUS_NO_ERRORS = 180, IDS_STATUS_HIDE = 181, IDS_STATUS_COLUMN_TYPE = 239,
                      IDS_STATUS_COLUMN_NAME = 240, IDS_STATUS_COLUMN_DESCRIPTION = 241,
                      IDS_STATUS_COLUMN_SOLUTION = 242, IDS_STATUS_CLEAR_ALL = 247, IDS_STATUS_HELP = 248;
// Its icons: error, warning, and the solutions diagnostics, regulation tuning and any other.
inline constexpr WORD IDI_STATUS_ERROR = 330, IDI_STATUS_WARNING = 331, IDI_SOLUTION_DIAGNOSTICS = 366,
                      IDI_SOLUTION_TUNING = 357, IDI_SOLUTION_OTHER = 370;
// The container's (empty) dialog template.
inline constexpr UINT IDD_STATUS_CONTAINER = 373;
// Help id of the status window and of its list (the rows add their error's topic).
inline constexpr DWORD kStatusWindowHelpId = 0x60000000;
// The wizards that solve an entry: diagnostics for solution kind 0, regulation tuning for kind 1.
inline constexpr LONG kDiagnosticsWizardId = 205, kTuningWizardId = 202;

// What the status window asks of the open project.
class IStatusWindowProject {
 public:
  // The project's first device item (the host's first child, its first child and that one's first child);
  // null without project or when the chain is incomplete.
  virtual CNetworkItem* GetFirstDeviceItem() = 0;
  // Every DTM item of the project runs its clear-errors function; false without project.
  virtual bool ClearErrors() = 0;

 protected:
  ~IStatusWindowProject() = default;
};

// The item and every item below it that offers the device DTM's clear-errors function (6) run it; the
// number of items that ran it.
int ClearItemErrors(CNetworkItem* item);

// The project manager as the status window sees it.
class CProjectStatusAccess final : public IStatusWindowProject {
 public:
  explicit CProjectStatusAccess(CProjectManager* projects) : m_pProjects(projects) {}
  CNetworkItem* GetFirstDeviceItem() override;
  bool ClearErrors() override;

 private:
  CProjectManager* m_pProjects;
};

class CStatusListCtrl;

// The list's shortcut menu: "Clear All Entries" (command 1) and "Help" (the help command).
class CStatusContextMenu {
 public:
  static constexpr UINT kClearAll = 1, kHelp = 57670;
  explicit CStatusContextMenu(IStatusWindowProject* projects) : m_pProjects(projects) {}
  // Shows the menu at a screen point and carries out the chosen command, which is the result (0: none).
  UINT Track(CStatusListCtrl& list, CPoint screen);

 private:
  IStatusWindowProject* m_pProjects;
};

class CStatusListCtrl : public CExtGridWndHelpProvider {
 public:
  // The images every rebuild keeps: error, warning, diagnostics, regulation tuning, other solution.
  static constexpr int kFixedImages = 5;
  static constexpr int kSolutionColumn = 3;
  // Width of one icon of a solution strip with its gap, and the width a click counts per icon.
  static constexpr int kStripStep = 18, kClickStep = 17;

  CStatusListCtrl();
  ~CStatusListCtrl() override;

  // Keeps a non-null manager.
  bool SetStatusManager(CStatusManager* status);
  void SetProjectManager(IStatusWindowProject* projects) { m_pProjects = projects; }
  // The window (child, visible, clipping) with its four columns and fixed images.
  bool CreateList(CWnd* parent, const RECT& rect, UINT id);

  // The published entries, copied from the status manager, become the rows; false without window or status
  // manager, or when the copy fails (rows and entries stay then).
  bool Reload() KORVEL_EXCLUDES(m_Lock);
  void SetShowWarnings(bool show) KORVEL_EXCLUDES(m_Lock);
  bool GetShowWarnings() const { return m_bShowWarnings; }
  // Errors and warnings of the last rebuild (hidden warnings counted).
  void GetCounts(WORD& errors, WORD& warnings) const;
  // The four column widths for a data area `width` pixels wide, and their application to the list's own.
  static std::array<int, 4> ColumnWidths(int width);
  void ResizeColumns();

  // The entry a row shows; null for none.
  const CStatusEntry* GetRowEntry(HGRIDROW row) const;
  // The solution kinds drawn in a row's strip, in order; empty for a row without strip.
  std::vector<std::int32_t> GetRowStrip(HGRIDROW row) const;
  // The width of a row's solution image; 0 when it has none.
  int GetRowStripWidth(HGRIDROW row) const;
  // A click `x` pixels right of the left edge of a row's solution cell: the wizard of the icon there starts
  // on the project's device item while that item offers it; true when it started.
  bool ClickSolution(HGRIDROW row, int x);

  void OnSize(UINT type, int cx, int cy);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnContextMenu(CWnd*, CPoint point);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  struct Row {
    HGRIDROW row = nullptr;
    const CStatusEntry* entry = nullptr;
    std::vector<std::int32_t> strip;
    int stripWidth = 0;
  };
  void Rebuild() KORVEL_REQUIRES(m_Lock);
  // The kinds of the entry's strip: kinds 0 and 1 only when the device item offers their wizard.
  std::vector<std::int32_t> StripKinds(const CStatusEntry& entry) const;
  const Row* FindRow(HGRIDROW row) const;

  CStatusManager* m_pStatus = nullptr;
  IStatusWindowProject* m_pProjects = nullptr;
  bool m_bShowWarnings = true;
  WORD m_nErrors = 0, m_nWarnings = 0;
  CImageList m_Images;
  std::vector<QIcon> m_FixedIcons;
  korvel::CRecursiveMutex m_Lock;
  StatusEntries m_Entries KORVEL_GUARDED_BY(m_Lock);
  std::vector<Row> m_Rows;
};

// The status window's content: the header with the counts and the hide box above the list. The status
// manager tells it of each publication (WM_USER+10).
class CStatusControlBarContainer : public CExtResizableDialogHelpProvider {
 public:
  static constexpr UINT kErrorIconId = 117, kWarningIconId = 118, kHideBoxId = 122, kErrorLabelId = 124,
                        kFirstSeparatorId = 125, kWarningLabelId = 126, kSecondSeparatorId = 127, kListId = 0xE900;
  // Space around and between the header's controls.
  static constexpr int kGap = 5, kIconSize = 16;

  CStatusControlBarContainer();
  // Makes the container the manager's status window; false for none.
  bool SetStatusManager(CStatusManager* status);
  bool SetProjectManager(IStatusWindowProject* projects);
  CStatusListCtrl& GetList() { return m_List; }

  BOOL OnInitDialog() override;
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnStatusPublished(WPARAM, LPARAM) KORVEL_EXCLUDES(m_Lock);
  void OnHideBox();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();

  CStatic m_ErrorIcon, m_ErrorLabel, m_FirstSeparator, m_WarningIcon, m_WarningLabel, m_SecondSeparator;
  CButton m_HideBox;
  CStatusListCtrl m_List;
  CStatusManager* m_pStatus = nullptr;
  korvel::CRecursiveMutex m_Lock;
};

// The docking bar of the status window; its container fills it inside a thin frame.
class CStatusControlBar : public CExtControlBarHelpProvider {
 public:
  CStatusControlBar();
  ~CStatusControlBar() override;
  bool SetStatusManager(CStatusManager* status) { return m_pContainer && m_pContainer->SetStatusManager(status); }
  bool SetProjectManager(IStatusWindowProject* projects) {
    return m_pContainer && m_pContainer->SetProjectManager(projects);
  }
  // The frame's project manager, seen through an access the bar keeps.
  bool SetProjectManager(CProjectManager* projects);
  CStatusControlBarContainer* GetContainer() const { return m_pContainer.get(); }

  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CStatusControlBarContainer> m_pContainer;
  std::unique_ptr<CProjectStatusAccess> m_pProjectAccess;
};
