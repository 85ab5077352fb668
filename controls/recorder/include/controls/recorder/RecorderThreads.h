#pragma once
// The recorder's two acquisition threads, of which at most one runs: the continuous mode restarts the
// recorder with an immediate trigger again and again and shows each buffer as it fills; the single trigger
// starts it once to wait for its trigger and shows the buffer until the recorder stops. Both reach the
// controller through the control's connections and the view only through its status slot, its data read
// and posted messages. Their pauses run on the thread's clock (SetClock before Start).
#include <cstdint>

#include "dtm/vantra/online/ParameterConnectionManager.h"

class CDataRecorderControlImpl;

class CRecorderThreadBase : public CPeriodicalThread {
 public:
  explicit CRecorderThreadBase(CDataRecorderControlImpl* control) : m_pControl(control) {}

  // The pauses of a poll pass while the recorder acquires and after it finished.
  static constexpr std::uint32_t kPollPeriod = 100;
  static constexpr std::uint32_t kFinishedPause = 500;

  // Starts the thread unless it runs; stops it (waiting for its end) when it runs.
  bool StartOnce();
  void StopIfRunning();

 protected:
  // Polls the status while it shows the recording running, reading the data after each poll; false when a
  // read failed.
  bool PollRecorderStatus();
  // The last status with kRecorderUpdate (1, 1).
  void PostFinalStatus();
  bool WriteControl(WORD value);
  bool Running() const { return m_bRunning.load() != FALSE; }

  CDataRecorderControlImpl* m_pControl;
};

class CContinuousModeThread : public CRecorderThreadBase {
 public:
  using CRecorderThreadBase::CRecorderThreadBase;
  ~CContinuousModeThread() override { Stop(); }

  // The trigger conditions' and preceding share's entries saved and written back before the cycles.
  bool SaveRecorderParameters();

 protected:
  DWORD Run() override;
};

class CSingleTriggerModeThread : public CRecorderThreadBase {
 public:
  using CRecorderThreadBase::CRecorderThreadBase;
  ~CSingleTriggerModeThread() override { Stop(); }

 protected:
  DWORD Run() override;
};
