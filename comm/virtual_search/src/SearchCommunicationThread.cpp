#include "comm/virtual_search/SearchCommunicationThread.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_search/SearchCandidates.h"
#include "platform/com/hresult.h"
#include "platform/com/runtime.h"

namespace {
constexpr std::int32_t kDeviceLayer = 3;
constexpr std::uint8_t kLastNodeId = 127;
// How long a reopened port is given before it is probed.
constexpr DWORD kSettleMs = 500;
}  // namespace

CSearchCommunicationThread::CSearchCommunicationThread() : m_SettleWait([this] { m_pClock->Sleep(kSettleMs); }) {}

// Run uses the members below, so the thread ends before they go.
CSearchCommunicationThread::~CSearchCommunicationThread() { Stop(); }

CSearchCommunicationWholeCanIdRangeThread::~CSearchCommunicationWholeCanIdRangeThread() { Stop(); }

void CSearchCommunicationThread::SetProbeCommand(const CCommandRoot* probe) {
  m_pProbe.reset();
  if (probe == nullptr) return;
  m_pProbe = std::make_unique<CCommandRoot>();
  *m_pProbe = *probe;
}

bool CSearchCommunicationThread::NeedsReopen(const CCommunicationSetting* a, const CCommunicationSetting* b) {
  if (a == nullptr || b == nullptr) return true;
  return !a->SameNames(*b);
}

bool CSearchCommunicationThread::ApplySetting(const CCommunicationSetting* candidate,
                                              const CCommunicationSetting* previous) {
  if (candidate == nullptr || m_pManager == nullptr) return false;
  if (NeedsReopen(candidate, previous)) {
    if (m_dHandle != 0) {
      m_pManager->CloseDevice(m_dHandle, nullptr);
      m_dHandle = 0;
    }
    m_dHandle = m_pManager->OpenDevice(candidate->m_strVirtualDeviceName, candidate->m_strDeviceName,
                                       candidate->m_strProtocolStackName, candidate->m_strInterfaceName,
                                       candidate->m_strPortName, nullptr);
    if (m_dHandle == 0) return false;
  }
  return m_pManager->SetProtocolStackSettings(m_dHandle, candidate->m_dBaudrate, candidate->m_dTimeout, true, nullptr);
}

void CSearchCommunicationThread::RestoreStartSetting() {
  if (m_pManager == nullptr) return;
  if (m_dHandle != 0) {
    m_pManager->CloseDevice(m_dHandle, nullptr);
    m_dHandle = 0;
  }
  if (!m_pStartSetting) return;
  const CCommunicationSetting& s = *m_pStartSetting;
  m_dHandle = m_pManager->OpenDevice(s.m_strVirtualDeviceName, s.m_strDeviceName, s.m_strProtocolStackName,
                                     s.m_strInterfaceName, s.m_strPortName, nullptr);
  if (m_dHandle != 0) m_pManager->SetProtocolStackSettings(m_dHandle, s.m_dBaudrate, s.m_dTimeout, true, nullptr);
}

void CSearchCommunicationThread::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pDialog != nullptr) m_pDialog->PostSearchMessage(message, wParam, lParam);
}

void CSearchCommunicationThread::SettleWait() {
  if (m_SettleWait) m_SettleWait();
}

void CSearchCommunicationThread::BeforeCandidate(std::size_t position) {
  Post(WM_SEARCH_SHOW_CANDIDATE, static_cast<WPARAM>(position), 0);
}

bool CSearchCommunicationThread::ProbeCandidate(const CCommunicationSetting& /*candidate*/) {
  return m_pManager->ExecuteCommand(m_pProbe.get(), m_dHandle, 0);
}

DWORD CSearchCommunicationThread::Run() {
  BeforeSearch();
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool comReady = SUCCEEDED(com);
  bool found = false;
  if (comReady && m_pManager != nullptr && m_pProbe && m_pCandidates != nullptr) {
    m_pStartSetting = ReadHandleSetting(m_pManager, m_dHandle);
    // The setting the handle has now, so that a candidate with the same names keeps the handle open.
    std::unique_ptr<CCommunicationSetting> previous;
    if (m_pStartSetting) previous = std::make_unique<CCommunicationSetting>(*m_pStartSetting);
    const CCommunicationSetting* result = nullptr;
    for (std::size_t i = 0; i < m_pCandidates->size() && IsRunningFlagSet(); ++i) {
      const CCommunicationSetting& candidate = *(*m_pCandidates)[i];
      BeforeCandidate(i);
      if (ApplySetting(&candidate, previous.get())) {
        SettleWait();
        if (ProbeCandidate(candidate)) {
          found = true;
          result = &candidate;
          break;
        }
        previous = std::make_unique<CCommunicationSetting>(candidate);
      } else {
        previous.reset();
      }
      AfterCandidate();
    }
    if (!found) {
      RestoreStartSetting();
      result = previous.get();
    }
    if (m_pDialog != nullptr) m_pDialog->SetResult(result, m_dHandle);
  }
  if (comReady) CoUninitialize();
  Post(WM_SEARCH_FINISHED, found ? 1 : 0, FinishedParameter());
  m_bRunning.store(FALSE);
  return 0;
}

void CSearchCommunicationWholeCanIdRangeThread::BeforeSearch() {
  m_dTries = 0;
  m_uNodeId = 0;
}

void CSearchCommunicationWholeCanIdRangeThread::BeforeCandidate(std::size_t position) {
  Post(WM_SEARCH_PROGRESS, m_dTries, 0);
  CSearchCommunicationThread::BeforeCandidate(position);
}

bool CSearchCommunicationWholeCanIdRangeThread::ProbeCandidate(const CCommunicationSetting& candidate) {
  if (candidate.m_strProtocolStackName != u"CANopen") return CSearchCommunicationThread::ProbeCandidate(candidate);
  std::uint8_t node = 0;
  while (IsRunningFlagSet() && node < kLastNodeId) {
    ++node;
    m_uNodeId = node;
    ++m_dTries;
    Post(WM_SEARCH_PROGRESS, m_dTries, 0);
    CLayerParameterSet deviceSet(kDeviceLayer);
    deviceSet.AddEntryWithValue(u"NodeId", &node, 1, korvel::comm::kTypeUInt8);
    CLayerParameterStack stack;
    stack.Push(deviceSet);
    if (CLayerParameterStack* own = m_pProbe->GetLayerParameterStack(); own != nullptr) own->Assign(stack);
    if (m_pManager->ExecuteCommand(m_pProbe.get(), m_dHandle, 0)) return true;
  }
  return false;
}
