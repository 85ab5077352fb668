#include "comm/framework/LayerManagerBase.h"

CLayerManagerBase::CLayerManagerBase(std::uintptr_t ownerKey) : m_OwnerKey(ownerKey), m_sClassName(u"CLayerManagerBase") {
  m_pErrorHandling = new CErrorHandling;
}

CLayerManagerBase::~CLayerManagerBase() { CLayerManagerBase::DeleteErrorHandling(); }

bool CLayerManagerBase::InitErrorHandling() {
  DeleteErrorHandling();
  m_pErrorHandling = new CErrorHandling;
  return true;
}

bool CLayerManagerBase::DeleteErrorHandling() {
  delete m_pErrorHandling;
  m_pErrorHandling = nullptr;
  return true;
}
