#pragma once
// The properties view's "Inputs/Outputs" pages: the functions of the digital pins, the analog inputs and the
// analog outputs, each in an I/O function grid over the view's working inputs/outputs model. Under the grid
// the page shows the settings of the selected row where its function has settings of its own (a stop
// input's or an output's polarity, a comparator's limits, an analog output's scaling): a startup wizard page
// made as a panel of the page. The pages keep the fixed marks of the elements that have a function, so that
// the other pages offer only what is free.
#include <array>
#include <cstdint>
#include <vector>

#include "dtm/vantra/views/properties/PageBase.h"

namespace korvel::dtm_vantra {

class CPageAnalogInputs : public CPageBase, public CParameterEntryCallback {
 public:
  static constexpr UINT_PTR kRefreshTimer = 257;
  static constexpr UINT kRefreshPeriod = 250;

  explicit CPageAnalogInputs(CWnd* host);
  ~CPageAnalogInputs() override;

  int GetPageId() override { return kPageAnalogInputs; }
  bool CanLeave() override { return true; }
  // Some analog input has a function selection with a value.
  bool IsAvailable() override;
  // The grid refilled; `full` also fixes every input that has a function.
  bool Refresh(bool full) override;
  // The selections registered; the inputs given a function since are fixed. Nothing (true) before the
  // first fill; false when a mark cannot be set.
  bool Apply(bool keepShown) override;
  // A change of the analog functions (0x4020) refreshes the grid at the next tick; a member change while
  // the page is hidden at the first tick it shows.
  bool ValueChanged(CParameterEntry* entry) override;
  bool MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) override;

  CAnalogInGridWnd& Grid() { return m_Grid; }
  bool IsFilled() const { return m_bFilled; }
  // The references this page fixed or fixes at the next Apply.
  const std::vector<CParameterReference*>& GetFixedReferences() const { return m_Fixed; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnShowPage() override;
  void OnHidePage() override;
  LRESULT OnIoFunctionChanged(int row, LPARAM changed) override;

 private:
  enum RefreshState { kNoTimer = -1, kWhenVisible = 0, kUpToDate = 1, kAtNextTick = 2 };
  void FillGrid();
  void StartTimer();

  bool m_bFilled = false;
  CAnalogInGridWnd m_Grid;
  int m_nRefreshState = kNoTimer;
  std::vector<CParameterReference*> m_Fixed;
};

class CPageAnalogOutputs : public CPageBase {
 public:
  explicit CPageAnalogOutputs(CWnd* host);
  ~CPageAnalogOutputs() override;

  int GetPageId() override { return kPageAnalogOutputs; }
  bool IsAvailable() override;
  // The panel of the current row (the first two outputs have one) checks what it shows.
  bool CanLeave() override;
  bool Refresh(bool full) override;
  // The output functions registered and the current row's panel committed. Nothing before the first fill.
  bool Apply(bool keepShown) override;

  CAnalogOutGridWnd& Grid() { return m_Grid; }
  // The scaling panel of output `n` (0 or 1); null when it does not exist.
  CStartupWizardPage* Panel(int n) const;
  int GetCurrentRow() const { return m_nCurrentRow; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnShowPage() override;
  void OnHidePage() override;
  LRESULT OnIoFunctionChanged(int row, LPARAM changed) override;
  LRESULT OnIoRowSelected(int row) override;

 private:
  // `recreate`: the row's panel is made anew even when it is the current row's (its function changed).
  void SelectRow(int row, bool recreate);
  void CommitCurrentPanel();
  void DestroyPanels();
  void ShowPrompt(bool show);

  bool m_bFilled = false;
  CAnalogOutGridWnd m_Grid;
  std::array<CStartupWizardPage*, 2> m_Panels{};
  int m_nCurrentRow = -1;
};

class CPageDigitalIO : public CPageBase, public CParameterEntryCallback {
 public:
  // The panels in the order Apply commits them.
  enum Panel { kInputPolarity, kOutputPolarity1, kComparator2, kComparator4, kOutputPolarity3, kPanelCount };

  explicit CPageDigitalIO(CWnd* host);
  ~CPageDigitalIO() override;

  int GetPageId() override { return kPageDigitalIo; }
  bool IsAvailable() override;
  // A full refresh marks the pins that have a function; false when a mark cannot be set.
  bool Refresh(bool full) override;
  bool CanLeave() override;
  // The pin objects registered, every panel committed and hidden, the used pins marked again.
  bool Apply(bool keepShown) override;
  // A change of the analog functions (0x4020) brings every pin function back to an allowed one.
  bool ValueChanged(CParameterEntry* entry) override;

  CDigitalInOutGridWnd& Grid() { return m_Grid; }
  CStartupWizardPage* GetPanel(Panel panel) const { return m_Panels[panel]; }
  // The panel that belongs to the function of row `row`; kPanelCount for none.
  Panel PanelOfRow(int row);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnShowPage() override;
  void OnHidePage() override;
  LRESULT OnIoFunctionChanged(int row, LPARAM changed) override;
  LRESULT OnIoRowSelected(int row) override;

 private:
  bool ReleaseMarks();
  bool MarkUsedPins();
  // `recreate`: the row's panel is made anew even when the row is the selected one (its function changed).
  bool SelectRow(int row, bool recreate);
  void PreparePanel(int row);
  void HidePanels();
  void DestroyPanels();
  void CommitPanel(Panel panel);
  bool PanelVisible(Panel panel) const;

  CDigitalInOutGridWnd m_Grid;
  std::array<CStartupWizardPage*, kPanelCount> m_Panels{};
};

}  // namespace korvel::dtm_vantra
