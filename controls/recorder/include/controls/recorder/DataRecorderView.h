#pragma once
// The data recorder control's window: the header band with the title and the header state, and the chart
// window below it. It holds the view's data (CRecorderViewModel) and handles its private messages, which
// the control's notifications and acquisition threads post to it.
#include <memory>

#include "controls/framework/ControlShell.h"
#include "controls/recorder/DataRecorderDlg.h"
#include "controls/recorder/RecorderViewModel.h"
#include "platform/ui/controls.h"

class CDataRecorderView : public CDtmControlView, public CRecorderViewModel {
 public:
  CDataRecorderView();
  ~CDataRecorderView() override;

  // Binds the view, its chart window and the control to each other.
  void InitView() override;
  BOOL OnInitDialog() override;

  CDataRecorderDlg* GetChartWindow() const { return m_pChart.get(); }

  // The recorder's context menu at a screen position: load and export recorded data (not while recording),
  // swap the background colour.
  void ShowContextMenu(CPoint screen);
  // The save dialog for an export: the chosen filter decides the form (ZIP, CSV or PNG).
  void ExportRecording();
  // The open dialog for a CSV recording, then ImportRecording.
  void ImportRecordingFromFile();
  // The other colour scheme, through the control's option.
  void ToggleBackground();
  // The chart window's settings.
  void OpenSettings();
  // The active chart's picture into `path` (".png" added when missing); the user told whether it was written.
  bool ExportPng(const std::u16string& path);
  // The CSV recording and the picture packed into the archive `path` (".zip" added when missing) as the
  // entries "name\name.csv" and "name\name.png" (a backslash between); the user told whether every file was written.
  bool ExportZip(const std::u16string& path);
  void SetBlackBackground(bool black) override;

 protected:
  void OnHeaderState(int state) override;
  void OnRecorderStatus(std::uint32_t status, bool updateButtons, bool reloadCurves) override;
  void OnRecordingEnded() override;
  void OnRecorderLoaded() override;
  void OnImportShown() override;

  void OnContextMenu(CWnd* wnd, CPoint point);

  void OnSize(UINT type, int cx, int cy);
  // The view's private messages, handled by the view's data (HandleMessage).
  template <UINT Message>
  LRESULT OnPrivateMessage(WPARAM wParam, LPARAM lParam) {
    HandleMessage(Message, wParam, lParam);
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  void Layout(int cx, int cy);

  CStatic m_title;
  CStatic m_state;
  std::unique_ptr<CDataRecorderDlg> m_pChart;
  CRect m_lastClient;
};
