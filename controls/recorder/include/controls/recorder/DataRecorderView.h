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
  void SetBlackBackground(bool black) override;

 protected:
  void OnHeaderState(int state) override;
  void OnRecorderStatus(std::uint32_t status, bool updateButtons, bool reloadCurves) override;
  void OnRecordingEnded() override;
  void OnRecorderLoaded() override;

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
