/*
 * Builds a protocol stack manager keyed to the model, adds the one interface to it and hands it to
 * the base, which owns it from then on.
 */
#include "dtm/saldrow/CommunicationModel.h"

#include <memory>

#include "comm/framework/core/OwnerKey.h"

namespace korvel::saldrow {

CCommunicationModel::CCommunicationModel() : CDtmCommCommunicationModel(nullptr) { CreateProtocolStackManager(); }

CCommunicationModel::~CCommunicationModel() = default;

bool CCommunicationModel::CreateProtocolStackManager() {
  auto manager = std::make_unique<CProtocolStackManager>(korvel::comm::OwnerKeyOf(this));
  // Kept for the end, so that a refused interface does not skip the attachment below.
  const bool added = manager->InitProtocolStackInterface(kIpcProtocolStack, kIpcInterface, nullptr);
  // The base deletes a manager it held before.
  AttachProtocolStackManager(manager.release());
  return added;
}

int CCommunicationModel::PS_GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version) {
  return ReadModuleDriverInfo(u"Saldrow.dll", name, version) ? 1 : 0;
}

}  // namespace korvel::saldrow
