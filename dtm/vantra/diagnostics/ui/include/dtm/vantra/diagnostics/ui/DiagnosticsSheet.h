#pragma once
// The diagnostics window: a page list (introduction, system configuration, test execution), the tree of units and tests
// with their states, and the pages; the test execution page starts, aborts and resumes the run, shows the failed test's
// causes with the actions to choose, and the window's closing restores the controller.
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/diagnostics/Diagnostics.h"
#include "dtm/vantra/diagnostics/ui/MovementDialogs.h"
#include "dtm/vantra/support_ui/BlinkingStatic.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/views.h"

class CDtmVantraDeviceTypeImpl;
class CDiagnosticsSheet;

class CDiagnosticsPageBase : public CDialog {
 public:
  // The pages' bold title and heading fonts.
  static constexpr int kTitleFontHeight = 25;
  static constexpr int kHeadingFontHeight = 14;
  CDiagnosticsPageBase(UINT templateId, CDiagnosticsSheet* sheet);
  // The sheet's default button while this page is shown; the page chosen in the list; a run event.
  virtual void OnDefaultButton() = 0;
  virtual void OnActivate() = 0;
  virtual void OnRunEvent(CDiagnosticsUnit* /*unit*/, int /*code*/) {}
  // The page was shown and is hidden now.
  virtual void OnDeactivate() {}
  const CFont& GetTitleFont() const { return m_TitleFont; }
  const CFont& GetHeadingFont() const { return m_HeadingFont; }

 protected:
  // A 16 x 16 icon 25 pixels left of a label's top-left corner, while the label is visible; and the area
  // that icon takes, to be drawn again when the label is shown or hidden.
  void DrawLabelIcon(CPaintDC& dc, WORD icon, int label);
  void InvalidateLabelIcon(int label);

  CDiagnosticsSheet* m_pSheet;
  CFont m_TitleFont;
  CFont m_HeadingFont;
};

class CDiagnosticsIntroPage : public CDiagnosticsPageBase {
 public:
  explicit CDiagnosticsIntroPage(CDiagnosticsSheet* sheet);
  BOOL OnInitDialog() override;
  void OnDefaultButton() override;
  void OnActivate() override;

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// What the tests assume of the drive: the configured motor type and sensors, and the user's answers on the
// gearhead, which go into the diagnostics data whenever the page is hidden.
class CDiagnosticsSystemConfigurationPage : public CDiagnosticsPageBase {
 public:
  explicit CDiagnosticsSystemConfigurationPage(CDiagnosticsSheet* sheet);
  BOOL OnInitDialog() override;
  void OnDefaultButton() override;
  void OnActivate() override;
  void OnDeactivate() override;
  // The picture of the drive shown (one of IDB_DIAGNOSTICS_*).
  WORD GetPicture() const { return m_nPicture; }

 protected:
  void OnGearhead();
  void OnRatioKind();
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  WORD m_nPicture = 0;
};

class CDiagnosticsTestExecutionPage : public CDiagnosticsPageBase {
 public:
  enum EState { kStandby = 0, kWaitingForUser = 1, kPassed = 2, kRunning = 3, kFinished = 4 };
  explicit CDiagnosticsTestExecutionPage(CDiagnosticsSheet* sheet);
  BOOL OnInitDialog() override;
  void OnDefaultButton() override;
  void OnActivate() override;
  void OnRunEvent(CDiagnosticsUnit* unit, int code) override;
  int GetState() const { return m_nState; }
  // The status label: blinking while running, its colour by the status shown.
  const CBlinkingStatic& GetStatusLabel() const { return m_Status; }
  COLORREF GetStatusColour() const { return m_StatusColour; }

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  struct Row {
    CDiagnosticsFailure* failure = nullptr;
    int cause, action, choice, value;
  };
  void ApplyChoices();
  void ShowOnly(std::initializer_list<int> ids);
  // The status's text and colour; the running status blinks, the others stay steady.
  void SetStatus(UINT text, COLORREF colour, bool blinking = false);
  void StandbyView();
  void RunningView(CDiagnosticsUnit* unit, CDiagnosticsTest* test);
  void PassedView();
  void FailureView(CDiagnosticsUnit* unit, CDiagnosticsTest* test);
  void ChosenActionView(CDiagnosticsUnit* unit, CDiagnosticsTest* test);
  void UnrecoverableView();

  int m_nState = kStandby;
  std::array<Row, 4> m_Rows;
  CBlinkingStatic m_Status;
  COLORREF m_StatusColour = 0;
};

class CDiagnosticsSheet : public CDialog, public IDiagnosticsWindow {
 public:
  CDiagnosticsSheet();
  ~CDiagnosticsSheet() override;

  // Before the window: copies the configuration's parameters and prepares the run (false: not shown).
  bool Initialize(CDtmVantraDeviceTypeImpl* deviceType);
  // The same over a connection manager and a dictionary, without a device type (nothing to acquire,
  // release or store around the window).
  bool Initialize(CParameterConnectionManagerBase* connections, const CParameterDictionary* dictionary);

  void PostDiagnosticsNotify(int code) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // For the pages.
  CDiagnosticsManager* GetManager() const { return m_pManager.get(); }
  CDiagnosticsData* GetDiagnosticsData() const { return m_pManager ? &m_pManager->GetData() : nullptr; }
  void SetButtons(const std::u16string& text, bool defaultEnabled, bool closeEnabled);
  bool IsSelected(const CDiagnosticsPageBase* page) const;
  bool StartRun();
  void StopRun();
  CDiagnosticsTestExecutionPage& GetExecutionPage() { return *m_pExecution; }
  CDiagnosticsSystemConfigurationPage& GetConfigurationPage() { return *m_pConfiguration; }
  void SelectPage(int index);

 protected:
  LRESULT OnDiagnosticsNotify(WPARAM code, LPARAM);
  void OnPageSelected();
  void OnDefaultButton();
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshTree();
  bool Close();

  CDtmVantraDeviceTypeImpl* m_pDeviceType = nullptr;
  std::atomic<HWND> m_hNotifyWindow{nullptr};
  CParameterDictionary m_Dictionary;
  CInputsOutputs m_InputsOutputs;
  CMovementDialogs m_MovementDialogs;
  std::unique_ptr<CDiagnosticsManager> m_pManager;
  bool m_bPrepared = false;
  std::unique_ptr<CDiagnosticsIntroPage> m_pIntro;
  std::unique_ptr<CDiagnosticsSystemConfigurationPage> m_pConfiguration;
  std::unique_ptr<CDiagnosticsTestExecutionPage> m_pExecution;
  CDiagnosticsPageBase* m_pShown = nullptr;
  std::vector<CDiagnosticsPageBase*> m_Pages;
  CTreeCtrl m_Tree;
  CImageList m_StateImages;
  std::vector<std::pair<HTREEITEM, const void*>> m_TreeItems;  // unit or test of each item
};

namespace korvel::dtm_vantra {
// The DTM function's runner: the diagnostics window over the device type, modal; true when it was shown.
bool RunDiagnostics(CDtmVantraDeviceTypeImpl& deviceType, const CStdStr<WCHAR>& caption);
}  // namespace korvel::dtm_vantra
