#pragma once
// The search dialogs: they list the candidate settings, run a worker that tries them, show the setting
// under way and, by search mode, tell the result. The model's search operations run them modally.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "comm/virtual_search/SearchCandidates.h"
#include "comm/virtual_search/SearchCommunicationThread.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CSearchCommunicationDlg : public CDialog, public CSearchDialogLink {
 public:
  enum { IDD = 7683 };
  CSearchCommunicationDlg();
  ~CSearchCommunicationDlg() override;

  void InitSearch(CSearchManagerAccess* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                  const CStdStr<WCHAR>& searchText, std::uint32_t searchMode);
  void SetSearchSettings(const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                         const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port);
  void SetStartHandle(std::uint32_t handle);
  void SetSearchText(const CStdStr<WCHAR>& text);

  // Read after the dialog ended.
  bool GetFound() const { return m_bFound; }
  std::uint32_t GetFoundHandle() const;
  const CSearchLevels& GetLevels() const { return m_Levels; }
  const CCommunicationSettingList& GetCandidates() const { return m_Candidates; }
  CSearchCommunicationThread& GetWorker() { return *m_pWorker; }

  // Worker side.
  bool PostSearchMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void SetResult(const CCommunicationSetting* setting, std::uint32_t handle) override;

  BOOL OnInitDialog() override;
  // "&Exit": stops the worker, whose end message then closes the dialog.
  void OnOK() override;

 protected:
  explicit CSearchCommunicationDlg(std::unique_ptr<CSearchCommunicationThread> worker);
  LRESULT OnShowCandidate(WPARAM position, LPARAM);
  LRESULT OnFinished(WPARAM found, LPARAM nodeId);
  LRESULT OnProgress(WPARAM tries, LPARAM);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

  virtual void SetProgressRange();
  virtual bool HidesItself() const;
  void ShowCandidate(std::size_t position);
  void ShowRow(int row, const CStdStr<WCHAR>& label, const CStdStr<WCHAR>& value);
  void FitLayout();
  void TellResult();
  void StopWorker();

  std::unique_ptr<CSearchCommunicationThread> m_pWorker;
  CSearchManagerAccess* m_pManager = nullptr;
  CSearchLevels m_Levels;
  CStdStr<WCHAR> m_strSearchText;
  CCommunicationSettingList m_Candidates;
  std::unique_ptr<CCommunicationSetting> m_pCurrentSetting;
  std::uint32_t m_dSearchMode = 1;
  bool m_bFound = false;
  std::uint16_t m_wFoundNodeId = 0;  // whole range only
  CProgressCtrl m_Progress;

  // Written by the worker before its end message.
  mutable std::mutex m_ResultLock;
  std::unique_ptr<CCommunicationSetting> m_pFoundSetting;
  std::uint32_t m_dFoundHandle = 0;
  // The window the worker posts to; cleared before the window goes.
  std::atomic<HWND> m_hPostTarget{nullptr};
};

class CSearchCommunicationWholeCanIdRangeDlg : public CSearchCommunicationDlg {
 public:
  CSearchCommunicationWholeCanIdRangeDlg();
  std::uint16_t GetFoundNodeId() const { return m_wFoundNodeId; }

 protected:
  void SetProgressRange() override;
  bool HidesItself() const override { return false; }
};

// The search operations of the communication model: each runs its dialog and gives found and handle.
// `settleWait` replaces the worker's wait after new settings (tests).
bool RunSearchCommunication(CSearchManagerAccess* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                            const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                            const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                            const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port, std::uint32_t* foundHandle,
                            std::uint32_t mode, const std::function<void()>& settleWait = nullptr);
bool RunSearchCommunicationWholeCanIdRange(CSearchManagerAccess* manager, std::uint32_t startHandle,
                                           const CCommandRoot* probe, const CStdStr<WCHAR>& searchText,
                                           const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                                           const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                           const CStdStr<WCHAR>& port, std::uint16_t* nodeId,
                                           std::uint32_t* foundHandle, std::uint32_t mode,
                                           const std::function<void()>& settleWait = nullptr);
