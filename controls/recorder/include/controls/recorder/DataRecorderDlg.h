#pragma once
// The recorder's chart window: the recorded channels as curves of a chart with a fixed grid (the live chart,
// and the import chart at the same place), the list of curves with their check boxes, the display mode, the
// vertical scale and offset of the selected curve, a measuring cursor, and the buttons that run a recording
// (Start, Stop, Force Trigger). User-interface thread; the threads reach it only through the view's messages.
#include <cstdint>
#include <vector>

#include "controls/chart/ChartCtrl.h"
#include "controls/recorder/RecorderViewModel.h"
#include "dtm/vantra/support_ui/ControlAnchors.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/ui/dialog.h"

class CDataRecorder;
class CDataRecorderControlImpl;
class CChartFixDivLineSerie;
class CTriggerBase;
class CTriggerMode;
class CListCtrl;

class CDataRecorderDlg : public CDialog {
 public:
  // The colours of the first four channels' curves; the others are black.
  static COLORREF CurveColour(std::size_t channel);

  CDataRecorderDlg(CRecorderViewModel* view, CDataRecorderControlImpl* control);

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  // The series of the recorder's channels, anew, then the list and the curves.
  void RebuildCurves();
  // The status the view passed on with its kRecorderUpdate.
  void OnRecorderStatus(std::uint32_t status, bool updateButtons, bool reloadCurves);
  void UpdateButtons();
  void StartRecording();
  void StopRecording();
  void ForceTrigger();
  // Every listed curve shown or hidden by its check box.
  void ReloadCurves();
  void ApplyDisplayMode();
  void CursorOn();
  void CursorOff();
  void SelectCurve(int index);
  void ApplyScale();
  void ApplyOffset();
  void ToggleAutoScale();
  // The colour scheme of both charts: dark or light.
  void SetColourScheme(bool dark);
  void ShowImportChart();
  // Stops the recording, lets the user change the settings and, after OK, writes them to the controller
  // and records again in the mode chosen.
  void OpenSettings();
  // The trigger selection of the last accepted settings (group, trigger, mode names).
  const std::u16string& GetTriggerGroup() const { return m_sTriggerGroup; }
  const std::u16string& GetTrigger() const { return m_sTrigger; }
  const std::u16string& GetTriggerMode() const { return m_sTriggerMode; }

  CChartCtrl& GetActiveChart() { return *m_pActive; }
  CChartCtrl& GetLiveChart() { return m_live; }
  int GetRecordingMode() const { return m_nMode; }
  void SetRecordingMode(int mode) { m_nMode = mode; }
  static constexpr int kContinuous = 0;
  static constexpr int kSingleTrigger = 1;

  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  void OnSize(UINT type, int cx, int cy);
  void OnStart() { StartRecording(); }
  void OnStop() { StopRecording(); }
  void OnForceTrigger() { ForceTrigger(); }
  void OnDisplayMode() { ApplyDisplayMode(); }
  void OnCursorOff() { CursorOff(); }
  void OnCursorOn() { CursorOn(); }
  void OnAutoScale() { ToggleAutoScale(); }
  void OnSettings() { OpenSettings(); }
  void OnHelpButton() { m_help.SendCommandHelp(); }
  LRESULT OnCommandHelp(WPARAM, LPARAM) { return m_help.ShowFocusedControlHelp(); }
  void OnScaleKillFocus();
  void OnOffsetKillFocus();
  void OnCurveListChanged(NMHDR* header, LRESULT* result);
  void OnScaleSpin(NMHDR* header, LRESULT* result);
  void OnOffsetSpin(NMHDR* header, LRESULT* result);
  LRESULT OnChartZoomChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl* Curves() const;
  CChartFixDivLineSerie* Series(int index) const;
  // The first selected list item, 0 when none.
  int SelectedItem() const;
  bool HasChannels() const;
  void FillList();
  void ShowCurve(int index);
  void HideCurve(int index);
  void EnablePanel(bool curveSelected, bool automatic);
  void UpdateScaleEdits(CChartFixDivLineSerie* series);
  // The Scale and Offset edits' values into the series (unless it scales itself).
  void ApplyEditsTo(int index);
  bool EditValue(int id, double& value) const;
  void SetEditValue(int id, double value);
  void Enable(int id, bool enable);
  bool CreateChart(CChartCtrl& chart, int id, const CRect& place);
  // The legend's trigger texts from the trigger the settings chose.
  void UpdateLegendTexts();
  // The trigger the settings chose, else the recorder's first one, with its mode (the chosen one, else
  // its first; null without modes). Null without triggers. The caller holds the view's data lock.
  const CTriggerBase* ChosenTrigger(const CDataRecorder& recorder, const CTriggerMode** mode) const;
  // The mark of the trigger instant on the live chart, while a single-trigger recording runs.
  void UpdateTriggerCursor();
  // Starts the recording in the current mode (the list and curves as they are).
  void StartAcquisition();

  CRecorderViewModel* m_pView;
  CDataRecorderControlImpl* m_pControl;
  CChartCtrl m_live;
  CChartCtrl m_import;
  CChartCtrl* m_pActive = &m_live;
  CControlAnchors m_anchors;
  // The window's help: the recorder's topic, shown through the recorder control (which asks the DTM).
  struct ChartHelp : CHelpIdDisposer {
    using CHelpIdDisposer::CHelpIdDisposer;
    using CHelpIdDisposer::ShowFocusedControlHelp;
  };
  ChartHelp m_help{this};
  std::vector<CRecorderViewModel::Curve> m_curves;
  int m_nMode = kContinuous;
  bool m_bListReady = false;
  bool m_bListIdle = true;
  bool m_bSelectionChanged = false;
  // The series whose scale and offset the edits show (-1: none).
  int m_nEditSeries = -1;
  int m_nCursorLive = -1;
  int m_nCursorImport = -1;
  int m_nTriggerCursor = -1;
  std::uint32_t m_nLastStatus = 0;
  std::u16string m_sTriggerGroup;
  std::u16string m_sTrigger;
  std::u16string m_sTriggerMode;
};
