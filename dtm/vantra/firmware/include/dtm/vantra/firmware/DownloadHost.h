#pragma once
// The device type's firmware download part: the list of the four download methods, the device access
// they share and the progress sink of the current run. The host detects the method that fits the
// connected controller, runs the checks that guard a download and starts the method's worker; it answers
// the state, the step texts and the history of the last run. One host lives as long as the device type.
#include <memory>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/firmware/DownloadCallback.h"
#include "dtm/vantra/firmware/DownloadMethods.h"
#include "dtm/vantra/firmware/VantraDownloadCommunicationWrapper.h"

class CDownloadHost;
class CVantraCommunicationModel;

class CDownloadMethodList {
 public:
  CDownloadMethodList() = default;
  ~CDownloadMethodList();
  CDownloadMethodList(const CDownloadMethodList&) = delete;
  CDownloadMethodList& operator=(const CDownloadMethodList&) = delete;

  // A list holding the four methods.
  static std::unique_ptr<CDownloadMethodList> Create();
  // The boot-loader, trim-data, standard and recovery methods, in the order detection asks them.
  bool CreateMethods();
  // Hands the method the list, the host and the wrapper and appends it; false for none.
  bool AddMethod(std::unique_ptr<CDownloadMethodBase> method);
  void SetHost(CDownloadHost* host);
  void SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper);
  void Clear();
  // Ends every method's worker, each after its critical sequence.
  void StopRuns();
  bool FindMethod(int methodId, CDownloadMethodBase*& method) const;
  bool GetSelectedMethod(CDownloadMethodBase*& method) const;
  bool ClearSelection();
  // The first method that applies becomes the selected one (its texts cleared); without one the
  // selection stays. `methodId` is 0 then.
  bool DetectMethod(int* methodId);
  // IFDS_RUNNING while the selected method's worker lives, else the stored state.
  bool GetState(int* state);
  void SetState(int state);
  void SetResult(bool success);
  std::size_t GetCount() const { return m_Methods.size(); }

 private:
  CDownloadHost* m_pHost = nullptr;
  CDownloadCommunicationWrapperBase* m_pWrapper = nullptr;
  std::vector<std::unique_ptr<CDownloadMethodBase>> m_Methods;
  int m_nSelectedId = 0;
  korvel::CMutex m_StateLock;
  int m_nState KORVEL_GUARDED_BY(m_StateLock) = IFDS_IDLE;
};

class CDownloadHost {
 public:
  CDownloadHost() = default;
  ~CDownloadHost();
  CDownloadHost(const CDownloadHost&) = delete;
  CDownloadHost& operator=(const CDownloadHost&) = delete;

  int Init();
  int Release();
  int CreateMethodList();
  int CreateCommunicationWrapper();
  int SetCommunicationModel(CVantraCommunicationModel* model);

  int GetDownloadState(int* state);
  int GetDownloadHistory(std::vector<DWORD>& ids);
  int GetProcessText(DWORD processId, std::u16string& text);
  int GetHistoryText(DWORD historyId, std::u16string& text, int* result);
  int GetMethodName(int methodId, std::u16string& text);
  int GetActiveMethod(int* methodId);
  int EnableAutoMethodDetection(int flag);
  int EnableAutoHardwareVersionCheck(int flag);
  int EnableAutoSoftwareVersionCheck(int flag);
  int DetectMethod(int* methodId);
  int ResetMethodDetection();
  int CheckFirmwareFile(const std::u16string& packagePath, bool showMessages);
  int CheckHardwareVersion(const std::u16string& packagePath, bool showMessages);
  int CheckSoftwareVersion(const std::u16string& packagePath, bool showMessages);
  int StartDownload(const std::u16string& packagePath);
  int CheckedStart(const std::u16string& packagePath, bool showMessages);
  // The wizard's entry: the callback of the run, then the guarded start.
  int RunDownload(const std::u16string& packagePath, CDownloadCallback* callback, bool showMessages);

  bool IsAutoMethodDetection() const { return m_nAutoMethodDetection != 0; }
  bool IsAutoHardwareVersionCheck() const { return m_nAutoHardwareCheck != 0; }
  bool IsAutoSoftwareVersionCheck() const { return m_nAutoSoftwareCheck != 0; }
  CDownloadMethodList* GetMethodList() const { return m_pMethodList.get(); }
  CVantraDownloadCommunicationWrapper* GetCommunicationWrapper() const { return m_pWrapper.get(); }

 private:
  CVantraCommunicationModel* m_pModel = nullptr;
  std::unique_ptr<CDownloadMethodList> m_pMethodList;
  std::unique_ptr<CVantraDownloadCommunicationWrapper> m_pWrapper;
  // Written by the method's worker at the end of a run, read by the user-interface thread.
  std::atomic<int> m_nAutoMethodDetection{1};
  std::atomic<int> m_nAutoHardwareCheck{1};
  std::atomic<int> m_nAutoSoftwareCheck{1};
  CDownloadCallback* m_pCallback = nullptr;
};
