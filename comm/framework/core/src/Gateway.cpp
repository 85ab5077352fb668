#include "comm/framework/core/Gateway.h"

#include "comm/framework/core/CommandRoot.h"

using korvel::comm::Fail;
using korvel::comm::kErrorBadParameter;

CGateway::CGateway()
    : m_pErrorHandling(std::make_unique<CErrorHandling>()), m_pLock(std::make_unique<CZubCriticalSectionEx>()) {
  CGateway::InitParameterSet();
}

CGateway::~CGateway() = default;

bool CGateway::ExecuteCommand(CCommandRoot*, void*, void*, std::int32_t) { return true; }

bool CGateway::SetLockMode(std::int32_t mode) {
  m_nLockMode = mode;
  if (m_pLock != nullptr) m_pLock->m_bMode = mode == 1 ? 1 : 0;
  return true;
}

bool CGateway::InitErrorHandling() {
  DeleteErrorHandling();
  m_pErrorHandling = std::make_unique<CErrorHandling>();
  return true;
}

bool CGateway::InitParameterSet() {
  DeleteParameterSet();
  m_pParameterSet = std::make_unique<CParameterSet>();
  return true;
}

bool CGateway::InitLock() {
  if (m_pLock != nullptr) return false;
  m_pLock = std::make_unique<CZubCriticalSectionEx>();
  return true;
}

bool CGateway::DeleteErrorHandling() { return true; }
bool CGateway::DeleteParameterSet() { return true; }

bool CGateway::DeleteLock() {
  if (m_pLock == nullptr) return false;
  m_pLock.reset();
  return true;
}

bool CGateway::CopyLayerParameters(CCommandRoot*) { return true; }

bool CGateway::GetLockName(CStdStr<WCHAR>& name) const {
  name = u"Gateway";
  return m_pErrorHandling != nullptr && m_pErrorHandling->GetIdentity(nullptr, &name, nullptr);
}

// The lock takes no name: building the gateway's name on every call would cost more than the lock.
bool CGateway::TakeLock() { return m_pLock != nullptr && m_pLock->Lock(); }

bool CGateway::GiveLockBack() { return m_pLock != nullptr && m_pLock->Unlock(); }

bool CGateway::Lock() { return TakeLock(); }
bool CGateway::Unlock() { return GiveLockBack(); }
bool CGateway::ReleaseKept() { return GiveLockBack(); }

bool CGateway::IsLocked() { return m_pLock != nullptr && m_pLock->IsLockedByCurrentThread(); }

bool CGateway::BeginCommand(CCommandRoot* command) {
  if (command == nullptr || !Lock()) return false;
  CopyLayerParameters(command);
  return true;
}

bool CGateway::ResumeCommand(CCommandRoot* command) {
  if (command == nullptr || !IsLocked()) return false;
  CopyLayerParameters(command);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// One command's hold

CCommandLock::~CCommandLock() {
  if (m_bHeld && !m_bKeep) m_Gateway.GiveLockBack();
}

bool CCommandLock::Begin(CCommandRoot* command) {
  m_bHeld = command != nullptr && m_Gateway.TakeLock();
  if (m_bHeld) m_Gateway.CopyLayerParameters(command);
  return m_bHeld;
}

bool CCommandLock::Resume(CCommandRoot* command) {
  m_bHeld = m_Gateway.ResumeCommand(command);
  return m_bHeld;
}

bool CCommandLock::Open(CCommandRoot* command, bool resume) { return resume ? Resume(command) : Begin(command); }

bool CCommandLock::Take() {
  m_bHeld = m_Gateway.TakeLock();
  return m_bHeld;
}

void CGateway::SetIdentity(std::int32_t layerCode, const CStdStr<WCHAR>& className) {
  CErrorProducer producer;
  producer.Init(layerCode, className);
  if (m_pErrorHandling == nullptr) m_pErrorHandling = std::make_unique<CErrorHandling>();
  m_pErrorHandling->SetProducer(&producer);
}

bool CGateway::AddParameter(const CStdStr<WCHAR>& name, const void* bytes, std::uint32_t length, std::uint32_t type) {
  return m_pParameterSet != nullptr && m_pParameterSet->AddEntry(name, bytes, length, type);
}

bool CGateway::AddParameterText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text, std::uint32_t type) {
  return m_pParameterSet != nullptr && m_pParameterSet->AddEntryWithText(name, text, type);
}

bool CGateway::SetParameterData(const CStdStr<WCHAR>& name, const void* bytes, std::uint32_t length,
                                CErrorInfo* error) {
  if (m_pParameterSet == nullptr) return false;
  return m_pParameterSet->SetEntryData(name, bytes, length) || Fail(error, kErrorBadParameter);
}

bool CGateway::SetParameterText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text, CErrorInfo* error) {
  if (m_pParameterSet == nullptr) return false;
  return m_pParameterSet->SetEntryText(name, text) || Fail(error, kErrorBadParameter);
}

bool CGateway::GetParameterData(const CStdStr<WCHAR>& name, void* buffer, std::uint32_t length, CErrorInfo* error) {
  if (m_pParameterSet == nullptr) return false;
  return m_pParameterSet->GetEntryData(name, buffer, length) || Fail(error, kErrorBadParameter);
}

bool CGateway::GetParameterText(const CStdStr<WCHAR>& name, CStdStr<WCHAR>& text, CErrorInfo* error) {
  if (m_pParameterSet == nullptr) return false;
  return m_pParameterSet->GetEntryText(name, text) || Fail(error, kErrorBadParameter);
}

void CGateway::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  copy.m_nLayerCode = m_nLayerCode;
  copy.m_nTargetLayerCode = m_nTargetLayerCode;
  if (m_pParameterSet == nullptr) {
    copy.m_pParameterSet.reset();
  } else {
    if (copy.m_pParameterSet == nullptr) copy.m_pParameterSet = std::make_unique<CParameterSet>();
    *copy.m_pParameterSet = *m_pParameterSet;
  }
}
