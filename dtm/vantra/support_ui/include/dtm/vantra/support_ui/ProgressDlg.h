#pragma once
// The progress dialog that workers update through posted messages, and the application adjustment
// dialog that runs the firmware-dependent managers on its worker thread.
#include <mutex>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/support/ApplicationAdjustment.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CProgressDlg : public CDialog {
 public:
  explicit CProgressDlg(CWnd* parent = nullptr);

  // Store the text for the next message 1124 (title), 1125 (heading) or 1126 (status); any thread.
  void SetTitleText(const std::u16string& text);
  void SetHeadingText(const std::u16string& text);
  void SetStatusText(const std::u16string& text);
  // The names other parts use: the step (heading, 1125) and the processing text (status, 1126).
  void SetStepText(const std::u16string& text) { SetHeadingText(text); }
  void SetProcessingText(const std::u16string& text) { SetStatusText(text); }
  // The texts of the error message that message 1129 shows; any thread.
  void SetErrorTexts(const std::u16string& text1, const std::u16string& text2, const std::u16string& text3);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Measured at initialisation: client width, client height + 20, the Stop button's client width.
  int GetDialogWidth() const { return m_nDialogWidth; }
  int GetDialogHeight() const { return m_nDialogHeight; }
  int GetStopButtonWidth() const { return m_nStopButtonWidth; }

 protected:
  LRESULT OnSetTitle(WPARAM, LPARAM);
  LRESULT OnSetHeading(WPARAM, LPARAM);
  LRESULT OnSetStatus(WPARAM, LPARAM);
  LRESULT OnSetRange(WPARAM, LPARAM);
  LRESULT OnSetPos(WPARAM, LPARAM);
  LRESULT OnFailed(WPARAM, LPARAM);
  LRESULT OnDone(WPARAM, LPARAM);

  std::u16string m_sHeading;
  std::u16string m_sStatus;
  CProgressCtrl m_Progress;
  int m_nDialogWidth = 0;
  int m_nDialogHeight = 0;
  int m_nStopButtonWidth = 0;

  korvel::CMutex m_TextLock;
  std::u16string m_sPendingTitle KORVEL_GUARDED_BY(m_TextLock);
  std::u16string m_sPendingHeading KORVEL_GUARDED_BY(m_TextLock);
  std::u16string m_sPendingStatus KORVEL_GUARDED_BY(m_TextLock);
  std::u16string m_sErrorText1 KORVEL_GUARDED_BY(m_TextLock);
  std::u16string m_sErrorText2 KORVEL_GUARDED_BY(m_TextLock);
  std::u16string m_sErrorText3 KORVEL_GUARDED_BY(m_TextLock);

  DECLARE_MESSAGE_MAP()
};

class CApplicationAdjustmentDlg : public CProgressDlg, private IApplicationAdjustmentHost {
 public:
  explicit CApplicationAdjustmentDlg(CWnd* parent = nullptr);
  ~CApplicationAdjustmentDlg() override;

  // The managers to run (owned by the caller) and the firmware they adjust to; before DoModal.
  void SetAdjustment(const std::vector<CAdjustableClass*>* steps, const CFirmwareInfo* firmware);
  BOOL OnInitDialog() override;
  CApplicationAdjustmentThread& GetThread() { return m_Thread; }

 private:
  const std::vector<CAdjustableClass*>* GetSteps() const override { return m_pSteps; }
  const CFirmwareInfo& GetFirmware() const override { return m_Firmware; }
  CProgressDlg* GetProgress() override { return this; }
  void StoreErrorTexts(const std::u16string& text1, const std::u16string& text2, const std::u16string& text3) override {
    SetErrorTexts(text1, text2, text3);
  }
  void Post(UINT message, WPARAM wParam, LPARAM lParam) override;

  CApplicationAdjustmentThread m_Thread;
  CFirmwareInfo m_Firmware;
  const std::vector<CAdjustableClass*>* m_pSteps = nullptr;
  HWND m_hPostTarget = nullptr;
  bool m_bWaitCursor = false;
};
