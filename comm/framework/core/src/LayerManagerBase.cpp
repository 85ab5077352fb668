#include "comm/framework/core/LayerManagerBase.h"

CLayerManagerBase::CLayerManagerBase(std::uintptr_t ownerKey)
    : m_OwnerKey(ownerKey), m_sClassName(u"CLayerManagerBase") {
  m_pErrorHandling = std::make_unique<CErrorHandling>();
}

CLayerManagerBase::~CLayerManagerBase() { CLayerManagerBase::DeleteErrorHandling(); }

bool CLayerManagerBase::InitErrorHandling() {
  DeleteErrorHandling();
  m_pErrorHandling = std::make_unique<CErrorHandling>();
  return true;
}

bool CLayerManagerBase::InitIdentity(std::int32_t layer, const char16_t* name) {
  if (m_pErrorHandling == nullptr) m_pErrorHandling = std::make_unique<CErrorHandling>();
  CErrorProducer producer;
  producer.Init(layer, name);
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

bool CLayerManagerBase::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return false;
}

bool CLayerManagerBase::DeleteErrorHandling() {
  m_pErrorHandling.reset();
  return true;
}
