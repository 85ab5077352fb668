#include "comm/interfaces/core/HandleRegistrationMap_I.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceBase.h"
#include "comm/interfaces/core/PortBase.h"

using korvel::comm::kFirstInterfaceHandle;
using korvel::comm::kLayerInterface;

CHandleCopies_I::CHandleCopies_I(std::unique_ptr<CInterfaceBase> iface, std::unique_ptr<CPortBase> port)
    : m_pPort(std::move(port)), m_pInterface(std::move(iface)) {}

bool CHandleRegistration_I::Matches(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const {
  if (IsFree() || iface == nullptr) return false;
  return GetInterface()->IsEqual(iface) && GetPort()->GetPortNameText() == portName;
}

CHandleRegistrationMap_I::CHandleRegistrationMap_I()
    : CHandleMap(kFirstInterfaceHandle, kLayerInterface, u"HandleRegistrationMap_I") {}

bool CHandleRegistrationMap_I::Equal(const CInterfaceBase* copy, const CInterfaceBase* iface) {
  return copy != nullptr && iface != nullptr && copy->IsEqual(iface) != 0;
}

DWORD CHandleRegistrationMap_I::Register(CPortBase* port, CInterfaceBase* iface) {
  if (port == nullptr || iface == nullptr) return 0;
  korvel::CLockGuard guard(m_MapLock);
  if (const DWORD handle = FindHandle(iface, port->GetPortNameText()); handle != 0) return handle;
  CHandleRegistration_I& registration = Allocate();
  registration.m_pCopies = std::make_shared<CHandleCopies_I>(std::unique_ptr<CInterfaceBase>(iface->Clone()),
                                                             std::unique_ptr<CPortBase>(port->Clone()));
  return registration.m_dHandle;
}

bool CHandleRegistrationMap_I::Lookup(DWORD handle, CInterfaceBase** iface, CPortBase** port) const {
  return ReadEntry(handle, [&](const CHandleRegistration_I& registration) {
    if (iface != nullptr) *iface = registration.GetInterface();
    if (port != nullptr) *port = registration.GetPort();
  });
}

HandleCopiesRef_I CHandleRegistrationMap_I::GetCopies(DWORD handle) const {
  HandleCopiesRef_I copies;
  ReadEntry(handle, [&](const CHandleRegistration_I& registration) { copies = registration.m_pCopies; });
  return copies;
}

DWORD CHandleRegistrationMap_I::FindHandle(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const {
  return FindHandleIf([&](const CHandleRegistration_I& registration) { return registration.Matches(iface, portName); });
}

DWORD CHandleRegistrationMap_I::FindInterfaceHandle(const CInterfaceBase* iface) const {
  return FindHandleIf(
      [&](const CHandleRegistration_I& registration) { return Equal(registration.GetInterface(), iface); });
}

int CHandleRegistrationMap_I::CountInterfaceUsers(const CInterfaceBase* iface) const {
  if (iface == nullptr) return 0;
  return static_cast<int>(
      CountIf([&](const CHandleRegistration_I& registration) { return Equal(registration.GetInterface(), iface); }));
}

bool CHandleRegistrationMap_I::GetOpenPorts(const CInterfaceBase* iface, korvel::comm::PortList* ports,
                                            std::vector<HandleCopiesRef_I>* keep) const {
  if (ports == nullptr || keep == nullptr) return false;
  ports->clear();
  keep->clear();
  ForEach([&](const CHandleRegistration_I& registration) {
    if (!Equal(registration.GetInterface(), iface)) return;
    ports->push_back(registration.GetPort());
    keep->push_back(registration.m_pCopies);
  });
  return true;
}
