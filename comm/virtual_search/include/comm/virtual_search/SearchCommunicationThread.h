#pragma once
// The workers of the communication search. Each runs in its own thread, applies the candidates of its
// dialog one after another to one virtual device handle and runs a probe command until the probe
// answers. It talks to its dialog only by posted messages and, once before the end message, by
// SetResult; it never touches a window.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "comm/virtual_search/CommunicationSetting.h"
#include "comm/virtual_search/SearchManagerAccess.h"
#include "common/ThreadAnnotations.h"
#include "common/ZubThread.h"
#include "platform/system/clock.h"

class CCommandRoot;

// Messages of the workers to their dialog (WM_USER + 1..3).
inline constexpr UINT WM_SEARCH_SHOW_CANDIDATE = 1025;  // wParam: position of the candidate
inline constexpr UINT WM_SEARCH_FINISHED = 1026;        // wParam: found; lParam: node id (whole range)
inline constexpr UINT WM_SEARCH_PROGRESS = 1027;        // wParam: tries so far (whole range)

// What a worker needs of its dialog. Posting to a dialog whose window is gone fails harmlessly.
class CSearchDialogLink {
 public:
  virtual ~CSearchDialogLink() = default;
  virtual bool PostSearchMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The setting found (or the last one tried) and the handle open now; called before WM_SEARCH_FINISHED.
  virtual void SetResult(const CCommunicationSetting* setting, std::uint32_t handle) = 0;
};

class CSearchCommunicationThread : public CZubThread {
 public:
  CSearchCommunicationThread();
  ~CSearchCommunicationThread() override;

  void SetManager(CSearchManagerAccess* manager) { m_pManager = manager; }
  // Keeps its own copy (name, id, layer, parameters and layer parameters); a previous copy goes.
  void SetProbeCommand(const CCommandRoot* probe);
  CCommandRoot* GetProbeCommand() const { return m_pProbe.get(); }
  // The dialog's list; it must not change while the worker runs.
  void SetCandidateList(const CCommunicationSettingList* list) { m_pCandidates = list; }
  void SetDialog(CSearchDialogLink* dialog) { m_pDialog = dialog; }
  void SetCurrentHandle(std::uint32_t handle) { m_dHandle = handle; }
  std::uint32_t GetCurrentHandle() const { return m_dHandle; }
  // The wait that lets a device settle after new settings (500 ms); tests put their own.
  void SetSettleWait(std::function<void()> wait) { m_SettleWait = std::move(wait); }
  // The clock of the default settle wait, half a second (not owned; null puts the real clock back).
  void SetClock(korvel::system::Clock* clock) { m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real(); }

  // Opens or re-uses the handle for `candidate` and sets its baud rate and time-out; false when the
  // candidate cannot be applied.
  bool ApplySetting(const CCommunicationSetting* candidate, const CCommunicationSetting* previous);
  // True unless both settings exist and their five names are equal (letter case ignored).
  static bool NeedsReopen(const CCommunicationSetting* a, const CCommunicationSetting* b);
  // Closes the handle and opens the saved start setting again (handle 0 when that fails).
  void RestoreStartSetting();

 protected:
  DWORD Run() override;
  // Called once at the start of a search.
  virtual void BeforeSearch() {}
  // Tries one applied candidate; true when the device answered.
  virtual bool ProbeCandidate(const CCommunicationSetting& candidate);
  // Called before each candidate with its position.
  virtual void BeforeCandidate(std::size_t position);
  virtual void AfterCandidate() {}
  // The lParam of the end message.
  virtual LPARAM FinishedParameter() const { return 0; }
  void Post(UINT message, WPARAM wParam, LPARAM lParam);
  void SettleWait();
  bool IsRunningFlagSet() const { return m_bRunning.load() != FALSE; }

  CSearchManagerAccess* m_pManager = nullptr;
  std::unique_ptr<CCommandRoot> m_pProbe;
  const CCommunicationSettingList* m_pCandidates = nullptr;
  CSearchDialogLink* m_pDialog = nullptr;
  std::uint32_t m_dHandle = 0;
  std::unique_ptr<CCommunicationSetting> m_pStartSetting;
  std::function<void()> m_SettleWait;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
};

// Tries every node id 1..127 on "CANopen" candidates, by the probe's device-layer "NodeId".
class CSearchCommunicationWholeCanIdRangeThread : public CSearchCommunicationThread {
 public:
  ~CSearchCommunicationWholeCanIdRangeThread() override;
  std::uint8_t GetNodeId() const { return m_uNodeId; }

 protected:
  void BeforeSearch() override;
  bool ProbeCandidate(const CCommunicationSetting& candidate) override;
  void BeforeCandidate(std::size_t position) override;
  void AfterCandidate() override { ++m_dTries; }
  LPARAM FinishedParameter() const override { return m_uNodeId; }

 private:
  std::uint32_t m_dTries = 0;
  std::uint8_t m_uNodeId = 0;
};
