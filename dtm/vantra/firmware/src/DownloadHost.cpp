#include "dtm/vantra/firmware/DownloadHost.h"

#include "common/MessageDialog.h"
#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadResources.h"
#include "dtm/vantra/firmware/VantraDownloadCommunicationWrapper.h"

// --- the method list ---------------------------------------------------------------------------------------

CDownloadMethodList::~CDownloadMethodList() { Clear(); }

std::unique_ptr<CDownloadMethodList> CDownloadMethodList::Create() {
  auto list = std::make_unique<CDownloadMethodList>();
  list->CreateMethods();
  return list;
}

bool CDownloadMethodList::CreateMethods() {
  Clear();
  bool all = AddMethod(std::make_unique<CStBootloaderDownloadMethod>());
  all = AddMethod(std::make_unique<CTrimDataDownloadMethod>()) && all;
  all = AddMethod(std::make_unique<CStandardDownloadMethod>()) && all;
  all = AddMethod(std::make_unique<CRecoveryDownloadMethod>()) && all;
  return all;
}

bool CDownloadMethodList::AddMethod(std::unique_ptr<CDownloadMethodBase> method) {
  if (!method) return false;
  method->SetStateHolder(this);
  method->SetOwner(m_pHost);
  method->SetCommunicationWrapper(m_pWrapper);
  m_Methods.push_back(std::move(method));
  return true;
}

void CDownloadMethodList::SetHost(CDownloadHost* host) {
  m_pHost = host;
  for (const auto& method : m_Methods) method->SetOwner(host);
}

void CDownloadMethodList::SetCommunicationWrapper(CDownloadCommunicationWrapperBase* wrapper) {
  m_pWrapper = wrapper;
  for (const auto& method : m_Methods) method->SetCommunicationWrapper(wrapper);
}

void CDownloadMethodList::StopRuns() {
  for (const auto& method : m_Methods) method->Stop();
}

void CDownloadMethodList::Clear() {
  // Each method ends its worker before it goes.
  m_Methods.clear();
  m_nSelectedId = 0;
}

bool CDownloadMethodList::FindMethod(int methodId, CDownloadMethodBase*& method) const {
  for (const auto& candidate : m_Methods) {
    if (candidate->GetId() == methodId) {
      method = candidate.get();
      return true;
    }
  }
  return false;
}

bool CDownloadMethodList::GetSelectedMethod(CDownloadMethodBase*& method) const {
  return m_nSelectedId != 0 && FindMethod(m_nSelectedId, method);
}

bool CDownloadMethodList::ClearSelection() {
  m_nSelectedId = 0;
  return true;
}

bool CDownloadMethodList::DetectMethod(int* methodId) {
  if (methodId != nullptr) *methodId = 0;
  for (const auto& method : m_Methods) {
    if (!method->IsApplicable()) continue;
    CDownloadMethodBase* found = nullptr;
    if (!FindMethod(method->GetId(), found)) return false;
    found->ClearProcessTexts();
    found->ClearHistory();
    m_nSelectedId = found->GetId();
    if (methodId != nullptr) *methodId = m_nSelectedId;
    return true;
  }
  return false;
}

bool CDownloadMethodList::GetState(int* state) {
  if (state == nullptr) return false;
  CDownloadMethodBase* selected = nullptr;
  const bool running = GetSelectedMethod(selected) && selected->IsThreadRunning();
  korvel::CLockGuard<korvel::CMutex> guard(m_StateLock);
  *state = running ? IFDS_RUNNING : m_nState;
  return true;
}

void CDownloadMethodList::SetState(int state) {
  korvel::CLockGuard<korvel::CMutex> guard(m_StateLock);
  m_nState = state;
}

void CDownloadMethodList::SetResult(bool success) { SetState(success ? IFDS_SUCCEEDED : IFDS_ERROR); }

// --- the host ------------------------------------------------------------------------------------------------

CDownloadHost::~CDownloadHost() { Release(); }

int CDownloadHost::Init() {
  m_pModel = nullptr;
  m_pMethodList.reset();
  m_pWrapper.reset();
  m_pCallback = nullptr;
  m_nAutoMethodDetection = 1;
  m_nAutoHardwareCheck = 1;
  m_nAutoSoftwareCheck = 1;
  return CreateMethodList() != 0 && CreateCommunicationWrapper() != 0 ? 1 : 0;
}

int CDownloadHost::Release() {
  // The methods end their workers before the wrapper they use goes.
  m_pMethodList.reset();
  m_pWrapper.reset();
  return 1;
}

int CDownloadHost::CreateMethodList() {
  m_pMethodList.reset();
  m_pMethodList = CDownloadMethodList::Create();
  m_pMethodList->SetHost(this);
  m_pMethodList->SetCommunicationWrapper(m_pWrapper.get());
  return 1;
}

int CDownloadHost::CreateCommunicationWrapper() {
  if (m_pWrapper) {
    if (m_pMethodList) m_pMethodList->SetCommunicationWrapper(nullptr);
    m_pWrapper.reset();
  }
  m_pWrapper = std::make_unique<CVantraDownloadCommunicationWrapper>();
  m_pWrapper->SetCommunicationModel(m_pModel);
  if (m_pMethodList) m_pMethodList->SetCommunicationWrapper(m_pWrapper.get());
  return 1;
}

int CDownloadHost::SetCommunicationModel(CVantraCommunicationModel* model) {
  // A run writes through the model it started with: it ends before the model is replaced or goes.
  if (model != m_pModel && m_pMethodList) m_pMethodList->StopRuns();
  m_pModel = model;
  if (m_pWrapper) m_pWrapper->SetCommunicationModel(model);
  return 1;
}

int CDownloadHost::GetDownloadState(int* state) { return m_pMethodList && m_pMethodList->GetState(state) ? 1 : 0; }

int CDownloadHost::GetDownloadHistory(std::vector<DWORD>& ids) {
  CDownloadMethodBase* method = nullptr;
  return m_pMethodList && m_pMethodList->GetSelectedMethod(method) && method->GetHistory(ids) ? 1 : 0;
}

int CDownloadHost::GetProcessText(DWORD processId, std::u16string& text) {
  CDownloadMethodBase* method = nullptr;
  return m_pMethodList && m_pMethodList->GetSelectedMethod(method) && method->GetProcessText(processId, text) ? 1 : 0;
}

int CDownloadHost::GetHistoryText(DWORD historyId, std::u16string& text, int* result) {
  CDownloadMethodBase* method = nullptr;
  return m_pMethodList && m_pMethodList->GetSelectedMethod(method) && method->GetHistoryText(historyId, text, result)
             ? 1
             : 0;
}

int CDownloadHost::GetMethodName(int methodId, std::u16string& text) {
  CDownloadMethodBase* method = nullptr;
  return m_pMethodList && m_pMethodList->FindMethod(methodId, method) && method->GetName(text) ? 1 : 0;
}

int CDownloadHost::GetActiveMethod(int* methodId) {
  if (methodId == nullptr) return 0;
  *methodId = 0;
  CDownloadMethodBase* method = nullptr;
  if (!m_pMethodList || !m_pMethodList->GetSelectedMethod(method)) return 0;
  *methodId = method->GetId();
  return 1;
}

int CDownloadHost::EnableAutoMethodDetection(int flag) {
  m_nAutoMethodDetection = flag;
  return 1;
}

int CDownloadHost::EnableAutoHardwareVersionCheck(int flag) {
  m_nAutoHardwareCheck = flag;
  return 1;
}

int CDownloadHost::EnableAutoSoftwareVersionCheck(int flag) {
  m_nAutoSoftwareCheck = flag;
  return 1;
}

int CDownloadHost::DetectMethod(int* methodId) {
  if (!m_pMethodList || !m_pMethodList->DetectMethod(methodId)) return 0;
  m_nAutoMethodDetection = 0;
  return 1;
}

int CDownloadHost::ResetMethodDetection() {
  if (m_pMethodList) m_pMethodList->ClearSelection();
  m_nAutoMethodDetection = 1;
  return 1;
}

int CDownloadHost::CheckFirmwareFile(const std::u16string& packagePath, bool showMessages) {
  CDownloadMethodBase* method = nullptr;
  return m_pMethodList && m_pMethodList->GetSelectedMethod(method) &&
                 method->CheckFirmwareFile(packagePath, showMessages)
             ? 1
             : 0;
}

int CDownloadHost::CheckHardwareVersion(const std::u16string& packagePath, bool showMessages) {
  CDownloadMethodBase* method = nullptr;
  const bool ok = m_pMethodList && m_pMethodList->GetSelectedMethod(method) &&
                  method->CheckHardwareVersion(packagePath, showMessages);
  m_nAutoHardwareCheck = 0;
  return ok ? 1 : 0;
}

int CDownloadHost::CheckSoftwareVersion(const std::u16string& packagePath, bool showMessages) {
  CDownloadMethodBase* method = nullptr;
  const bool ok = m_pMethodList && m_pMethodList->GetSelectedMethod(method) &&
                  method->CheckSoftwareVersion(packagePath, showMessages);
  m_nAutoSoftwareCheck = 0;
  return ok ? 1 : 0;
}

int CDownloadHost::StartDownload(const std::u16string& packagePath) {
  CDownloadMethodBase* method = nullptr;
  if (!m_pMethodList || !m_pMethodList->GetSelectedMethod(method)) return 0;
  int state = IFDS_IDLE;
  // One run at a time: the methods share the connection.
  if (!m_pMethodList->GetState(&state) || state == IFDS_RUNNING) return 0;
  method->SetPackagePath(packagePath);
  method->SetCallback(m_pCallback);
  return method->Start() ? 1 : 0;
}

namespace {

int Refuse(bool showMessages, unsigned id) {
  if (showMessages) ShowMessageDialog(0, CStdStr<WCHAR>(id));
  return 0;
}

}  // namespace

int CDownloadHost::CheckedStart(const std::u16string& packagePath, bool showMessages) {
  if (m_nAutoMethodDetection != 0) {
    int methodId = 0;
    if (DetectMethod(&methodId) == 0) return Refuse(showMessages, IDS_DOWNLOAD_NO_METHOD);
  }
  // The checks run silently: each failure is told once, by the message of its step.
  if (CheckFirmwareFile(packagePath, false) == 0) return Refuse(showMessages, IDS_DOWNLOAD_FILE_WRONG);
  if (m_nAutoHardwareCheck != 0 && CheckHardwareVersion(packagePath, false) == 0) {
    return Refuse(showMessages, IDS_DOWNLOAD_HARDWARE_VERSION_WRONG);
  }
  if (m_nAutoSoftwareCheck != 0 && CheckSoftwareVersion(packagePath, false) == 0) {
    return Refuse(showMessages, IDS_DOWNLOAD_SOFTWARE_VERSION_UNSUPPORTED);
  }
  if (StartDownload(packagePath) == 0) return Refuse(showMessages, IDS_DOWNLOAD_START_FAILED);
  return 1;
}

int CDownloadHost::RunDownload(const std::u16string& packagePath, CDownloadCallback* callback, bool showMessages) {
  m_pCallback = callback;
  return CheckedStart(packagePath, showMessages);
}
