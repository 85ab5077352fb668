#pragma once
// The base of the properties view's topic pages. A page is a child dialog the view creates once, places over
// its content area (stretching with it) and shows while the page's tree item is selected. A page edits only
// the view's working copies of the dictionary and the inputs/outputs and registers every entry it changes
// with the view; the view asks it whether it is available and applicable, whether it may be left, and to
// apply its controls.
#include <string>

#include "dtm/vantra/startup/StartupWizardPage.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/views/host/IoFunctionGrids.h"
#include "dtm/vantra/views/host/PropertiesManagerBase.h"

namespace korvel::dtm_vantra {

// The pages' ids: what the view finds a page's tree item and a topic path's target by.
enum PropertyPageId : int {
  kPageMotor = 0,
  kPageRotorPosition = 1,
  kPageSpeedSensor = 2,
  kPageModeOfOperation = 3,
  kPageEnable = 4,
  kPageSetValue = 5,
  kPageCurrentLimit = 6,
  kPageMinimalSpeed = 7,
  kPageSpeedRamp = 8,
  kPageOffset = 9,
  kPageDigitalIo = 10,
  kPageAnalogInputs = 11,
  kPageAnalogOutputs = 12,
};
inline constexpr int kPropertyPageCount = 13;

class CPageBase : public CExtPropertyPageHelpProvider {
 public:
  CPageBase(UINT templateId, CWnd* host);
  ~CPageBase() override;

  // Once: the rectangle in the host's client coordinates, the window moved there. The host keeps it over its
  // content area when it is resized.
  virtual void SetPlacement(int left, int top, int right, int bottom);
  const CRect& GetPlacement() const { return m_Placement; }
  virtual int GetPageId() { return -1; }
  // The first call keeps both working copies; later calls change nothing. Always true.
  virtual bool AttachModel(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs);
  virtual bool Refresh(bool /*full*/) { return true; }
  virtual bool IsApplicable() { return true; }
  virtual bool IsAvailable() { return true; }
  // The controls into the working dictionary, each changed entry registered; `keepShown` when the page stays
  // on screen afterwards.
  virtual bool Apply(bool keepShown) = 0;
  virtual void OnRemovedFromTree() {}
  virtual bool CanLeave() { return m_bCanLeave; }
  // What a page builds when its window is made (an embedded wizard page); nothing here.
  virtual void CreateContent() {}
  void InvokeCreateContent() { CreateContent(); }

  // The host, the title into the title label with the host's title font. True when a host is given.
  bool AttachHost(CPropertiesManagerBase* host, CWnd* hostWindow);
  // The embedded page's title, else the title label's text; cached after the first call.
  std::u16string GetTitle();
  void SetReportErrors(bool report) { m_bReportErrors = report; }
  void SetSelectedRow(int row) { m_nSelectedRow = row; }
  int GetSelectedRow() const { return m_nSelectedRow; }
  // Once per page: the page becomes a tab stop right before `control` in its parent's tab order.
  void InsertIntoTabOrder(CWnd* control);
  CStartupWizardPage* GetEmbeddedPage() const { return m_pEmbeddedPage; }
  // The control the host gives the focus back to after its deferred updates (null: none).
  virtual CWnd* GetRefocusControl() { return nullptr; }

  // The page shown and hidden by the host: a page prepares its controls when shown and applies them when
  // hidden.
  void ShowPage();
  void HidePage();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // An I/O grid of the page reports a function chosen in row `row` (`changed`: its reference or digital
  // object) or a row selected; the answers go back to the grid. Pages without a grid answer 0.
  virtual LRESULT OnIoFunctionChanged(int /*row*/, LPARAM /*changed*/) { return 0; }
  virtual LRESULT OnIoRowSelected(int /*row*/) { return 0; }
  virtual void OnShowPage() {}
  virtual void OnHidePage() {}
  // A wizard page made as a panel of this page: its dialog a child with the control-parent style, the
  // host's help sink, placed at (left, top) with the size given, hidden. False when the dialog cannot be made.
  bool CreateEmbedded(CStartupWizardPage* panel, UINT dialog, int left, int top, int width, int height);
  // The panel commits what it shows into the working dictionary, reporting errors as this page does.
  void CommitEmbedded(CStartupWizardPage* panel);
  // The panel hidden and destroyed (it deletes itself with its window; one that never had a window is
  // deleted here) and forgotten.
  static void DestroyEmbedded(CStartupWizardPage*& panel);

  CRect m_Placement;
  bool m_bModelAttached = false;
  bool m_bCanLeave = true;
  CParameterDictionary* m_pDictionary = nullptr;
  CInputsOutputs* m_pInputsOutputs = nullptr;
  CStartupWizardPage* m_pEmbeddedPage = nullptr;
  CPropertiesManagerBase* m_pHost = nullptr;
  CWnd* m_pHostWindow = nullptr;
  std::u16string m_sTitle;
  CStatic m_TitleLabel;
  int m_nSelectedRow = -1;
  bool m_bReportErrors = true;
  bool m_bInTabOrder = false;
};

}  // namespace korvel::dtm_vantra
