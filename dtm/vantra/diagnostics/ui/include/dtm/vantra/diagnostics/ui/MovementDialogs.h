#pragma once
// The movement dialogs: while the user watches the shaft, a movement thread of the dialog drives the
// motor (a DC set value the user can change with a slider, or commutation steps of an EC motor) and the
// user reports what the shaft did. The dialogs live on the user-interface thread; the experiment that
// opened one reaches it only to close it as if OK had been pressed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "common/ZubThread.h"
#include "dtm/vantra/diagnostics/MotorUnits.h"
#include "platform/ui/dialog.h"

// Shows a bitmap resource of the module in a picture control (nothing when either is missing).
void ShowBitmap(CWnd* picture, WORD bitmap);

class CMovementDialog : public CDialog, public CThreadBase, public IMovementDialog {
 public:
  CMovementDialog(UINT templateId, std::int64_t initialAnswer);
  ~CMovementDialog() override;

  std::int64_t GetAnswer() const { return m_nAnswer; }
  // Posts the OK button's command (any thread).
  void CloseAsOk() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Whether the movement thread is at work.
  bool IsMoving() const { return m_bRunning.load() != FALSE; }

 protected:
  void OnAbortTests();
  // Clears the movement thread's run flag, cuts its dwell short and waits for its end.
  void EndMovement();
  void StartMovement();
  // Waits `milliseconds` on the data's clock; false when the run flag was cleared meanwhile.
  bool Dwell(std::uint32_t milliseconds);
  CDiagnosticsData* Data() const { return m_pExperiment != nullptr ? m_pExperiment->GetData() : nullptr; }
  void ShowPicture(WORD bitmap);
  // The answer the radio buttons give.
  virtual std::int64_t ChosenAnswer();
  // The movement thread's work, with COM initialised for it.
  virtual void Move() = 0;
  DWORD Run() override;
  void Close();

  CMovementExperiment* m_pExperiment = nullptr;
  std::int64_t m_nAnswer;
  std::mutex m_WakeMutex;
  std::condition_variable m_Wake;
  DECLARE_MESSAGE_MAP()
};

// Turns a DC motor at a speed the user sets with the slider and asks for the direction of rotation.
class CDcDirectionOfRotation : public CMovementDialog {
 public:
  CDcDirectionOfRotation();
  ~CDcDirectionOfRotation() override;
  bool SetExperiment(CMovementExperiment* experiment);
  std::int64_t GetSpeed() const { return m_nSpeed.load(); }
  BOOL OnInitDialog() override;

 protected:
  void Move() override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  LRESULT OnSpeedMoved(WPARAM speed, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  std::atomic<std::int64_t> m_nSpeed{200};
  // The slider's position as the movement thread reads it.
  std::atomic<int> m_nSliderPosition{200};
};

// Turns an EC motor through the six commutation steps, turn after turn, and asks for the direction.
class CEcDirectionOfRotation : public CMovementDialog {
 public:
  CEcDirectionOfRotation();
  ~CEcDirectionOfRotation() override;
  bool SetExperiment(CMovementExperiment* experiment);
  BOOL OnInitDialog() override;

 protected:
  void Move() override;
};

// Turns an EC motor by the commutation steps of one revolution (times the gear) once the user pressed OK,
// and asks whether the shaft turned exactly, less or more.
class CMovement360Degree : public CMovementDialog {
 public:
  CMovement360Degree();
  ~CMovement360Degree() override;
  bool SetExperiment(CMovementExperiment* experiment);
  void CloseAsOk() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  bool IsStarted() const { return !m_bNotYetStarted.load(); }

 protected:
  std::int64_t ChosenAnswer() override;
  void Move() override;
  void OnMore();
  LRESULT OnMovementEnded(WPARAM, LPARAM);
  void UpdateControls();
  DECLARE_MESSAGE_MAP()

 private:
  std::atomic<bool> m_bNotYetStarted{true};
  std::u16string m_sGear = u" ";
};

// The window's dialogs for the experiments: each shown modally on the user-interface thread while the
// worker waits.
class CMovementDialogs : public IMovementDialogs {
 public:
  bool ShowMovementDialog(EMovementDialog kind, CMovementExperiment& experiment, std::int64_t& answer,
                          std::int64_t& speed) override;
  // Whether a dialog is open (user-interface thread): its modal loop runs below whoever asks.
  bool IsOpen() const { return m_nOpen > 0; }

 private:
  int m_nOpen = 0;
};

// The shrinking dwell of the step movements: a fifth less after every step (at least 1 ms), not below the floor.
std::uint32_t ShrinkDwell(std::uint32_t dwell, std::uint32_t floor);
