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

bool CLayerManagerBase::DeleteErrorHandling() {
  m_pErrorHandling.reset();
  return true;
}
