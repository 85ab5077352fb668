#include "comm/framework/core/ErrorInfo.h"

#include "platform/archive/archive.h"

CError* CError::Clone() const {
  auto* copy = new CError;
  copy->Init(m_dCode, m_sText);
  return copy;
}

void CError::Init(std::uint32_t code, CStdStr<WCHAR> text) {
  m_dCode = code;
  m_sText = std::move(text);
}

void CError::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_dCode) << m_sText;
  } else {
    DWORD code = 0;
    ar >> code;
    m_dCode = code;
    m_sText = ar.ReadWideString();
  }
}

CErrorProducer* CErrorProducer::Clone() const { return new CErrorProducer(*this); }

CErrorProducer& CErrorProducer::operator=(const CErrorProducer& other) {
  if (this != &other) {
    m_nLayer = other.m_nLayer;
    m_sClassName = other.m_sClassName;
    m_sCommandName = other.m_sCommandName;
  }
  return *this;
}

void CErrorProducer::Init(std::int32_t layerCode, CStdStr<WCHAR> className) {
  m_nLayer = layerCode;
  m_sClassName = std::move(className);
  m_sCommandName.clear();
}

void CErrorProducer::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_nLayer) << m_sClassName << m_sCommandName;
  } else {
    LONG layer = 0;
    ar >> layer;
    m_nLayer = layer;
    m_sClassName = ar.ReadWideString();
    m_sCommandName = ar.ReadWideString();
  }
}

CErrorInfo::~CErrorInfo() { Reset(); }

CErrorInfo& CErrorInfo::operator=(const CErrorInfo& other) {
  if (this != &other) {
    Reset();
    if (other.m_pError != nullptr) m_pError.reset(other.m_pError->Clone());
    if (other.m_pProducer != nullptr) m_pProducer.reset(other.m_pProducer->Clone());
  }
  return *this;
}

void CErrorInfo::SetError(std::uint32_t code, const CErrorProducer* producer) {
  CStdStr<WCHAR> text;
  CErrorHandling::GetErrorText(code, &text);
  // The producer may be our own: copy it before dropping ours.
  std::unique_ptr<CErrorProducer> copy(producer != nullptr ? producer->Clone() : nullptr);
  Reset();
  m_pError = std::make_unique<CError>();
  m_pError->Init(code, std::move(text));
  m_pProducer = std::move(copy);
}

std::uint32_t CErrorInfo::GetErrorCode() const { return m_pError != nullptr ? m_pError->GetCode() : 0; }

CStdStr<WCHAR> CErrorInfo::GetErrorText() const { return m_pError != nullptr ? m_pError->GetText() : CStdStr<WCHAR>(); }

bool CErrorInfo::SetCommandName(CStdStr<WCHAR> name) {
  if (m_pProducer == nullptr) return false;
  m_pProducer->SetCommandName(std::move(name));
  return true;
}

void CErrorInfo::Reset() {
  m_pError.reset();
  m_pProducer.reset();
}

void CErrorInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_pError != nullptr ? 1 : 0);
    if (m_pError != nullptr) m_pError->Serialize(ar);
    ar << static_cast<LONG>(m_pProducer != nullptr ? 1 : 0);
    if (m_pProducer != nullptr) m_pProducer->Serialize(ar);
    return;
  }
  Reset();
  LONG present = 0;
  ar >> present;
  if (present != 0) {
    m_pError = std::make_unique<CError>();
    m_pError->Serialize(ar);
  }
  ar >> present;
  if (present != 0) {
    m_pProducer = std::make_unique<CErrorProducer>();
    m_pProducer->Serialize(ar);
  }
}

CErrorHandling::~CErrorHandling() = default;

void CErrorHandling::SetProducer(const CErrorProducer* producer) {
  // Copied before ours goes: the producer given may be our own.
  m_pProducer.reset(producer != nullptr ? producer->Clone() : nullptr);
}

bool CErrorHandling::GetIdentity(std::int32_t* layerCode, CStdStr<WCHAR>* className,
                                 CStdStr<WCHAR>* commandName) const {
  if (m_pProducer == nullptr) return false;
  if (layerCode != nullptr) *layerCode = m_pProducer->GetLayerCode();
  if (className != nullptr) *className = m_pProducer->GetClassName();
  if (commandName != nullptr) *commandName = m_pProducer->GetCommandName();
  return true;
}
