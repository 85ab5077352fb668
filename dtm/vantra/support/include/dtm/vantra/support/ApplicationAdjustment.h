#pragma once
// Adjusting the device DTM to another firmware: every manager whose data depend on the firmware derives
// from CAdjustableClass and reloads them in Adjust; CApplicationAdjustmentThread runs the managers one
// after the other on a worker thread and tells the progress window how it went, only by posted messages.
// CApplicationAdjustment is the base of the firmware package readers.
#include <functional>
#include <string>
#include <vector>

#include "common/ZubThread.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "platform/system/clock.h"
#include "platform/text/wintypes.h"

class CProgressDlg;
class CFile;

// Messages of the progress window (posted by any thread).
inline constexpr UINT WM_PROGRESS_TITLE = 1124;    // window title := pending title
inline constexpr UINT WM_PROGRESS_HEADING = 1125;  // heading := pending heading
inline constexpr UINT WM_PROGRESS_STATUS = 1126;   // status := pending status
inline constexpr UINT WM_PROGRESS_RANGE = 1127;    // progress range wParam .. lParam
inline constexpr UINT WM_PROGRESS_POS = 1128;      // progress position wParam
inline constexpr UINT WM_PROGRESS_FAILED = 1129;   // wParam != 0: show the error texts; ends with IDCANCEL
inline constexpr UINT WM_PROGRESS_DONE = 1130;     // ends with IDOK

class CAdjustableClass {
 public:
  // Reloads the manager's data for `firmware`, reporting through `progress`; false stops the adjustment
  // (after storing the error texts with CProgressDlg::SetErrorTexts).
  virtual bool Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) = 0;
  virtual ~CAdjustableClass() = default;
};

// Reads the device description of a firmware; every hook of this base does nothing and fails.
class CApplicationAdjustment {
 public:
  virtual ~CApplicationAdjustment() = default;
  virtual bool ReadDeviceDescription(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                     WORD applicationVersion, CFile& sink);
  virtual bool ReadDeviceDescriptionFile(std::u16string packagePath, CFile& sink);
  virtual bool ReadFirmwareData(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                WORD applicationVersion, CFile& sink);
  virtual bool ReadFirmwareDataFile(std::u16string packagePath, CFile& sink);
  virtual bool ReadDocumentation(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                 WORD applicationVersion, CFile& sink);
  virtual bool ReadDocumentationFile(std::u16string packagePath, CFile& sink);
  virtual bool ReadExtraData(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                             WORD applicationVersion, CFile& sink);
  virtual bool ReadExtraDataFile(std::u16string packagePath, CFile& sink);
};

// What the adjustment thread needs of its dialog. The thread never touches the window: it reads the
// steps and the firmware (fixed before it starts), stores error texts and posts messages.
class IApplicationAdjustmentHost {
 public:
  virtual const std::vector<CAdjustableClass*>* GetSteps() const = 0;
  virtual const CFirmwareInfo& GetFirmware() const = 0;
  virtual CProgressDlg* GetProgress() = 0;
  virtual void StoreErrorTexts(const std::u16string& text1, const std::u16string& text2,
                               const std::u16string& text3) = 0;
  virtual void Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~IApplicationAdjustmentHost() = default;
};

class CApplicationAdjustmentThread : public CZubThread {
 public:
  ~CApplicationAdjustmentThread() override { Stop(); }
  void SetHost(IApplicationAdjustmentHost* host) { m_pHost = host; }

  // How the thread joins COM (the multithreaded apartment); tests give a failing one.
  using ComInitializer = std::function<HRESULT()>;
  void SetComInitializer(ComInitializer init) { m_ComInit = std::move(init); }
  // The clock of the pause before the first step, which lets the progress dialog come up (not owned;
  // null puts the process clock back).
  void SetClock(korvel::system::Clock* clock) {
    m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Process();
  }

 protected:
  DWORD Run() override;

 private:
  IApplicationAdjustmentHost* m_pHost = nullptr;
  ComInitializer m_ComInit;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Process();
};

// Runs `steps` for `firmware` on an adjustment worker thread while the caller waits, with no progress
// window: a failed step's error texts are shown in a message box as the window shows them. True when every
// step succeeded (also for no steps).
bool RunAdjustmentStepsWithoutWindow(const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware);
