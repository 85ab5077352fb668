#pragma once
// What the port kinds have in common: the kind name, the error producer, the kind's hardware enumeration
// (kept only when it is of the kind's class), the command objects of the kind, the gateway set-up, and
// copies that take the source's port name with them. `Derived` names its producer (kProducer), interface
// kind name (kKind) and command ids (kCommandIds, in the order the port describes them); `Handling` is the
// enumeration class of the kind and `Command` its command class.
#include <cstdint>
#include <memory>

#include "comm/interfaces/core/GatewayIToDrv.h"
#include "comm/interfaces/core/PortBase.h"

namespace korvel::comm {

template <typename Derived, typename Handling, typename Command>
class CKindPort : public CPortBase {
 public:
  CPortBase* Clone() override { return new Derived(static_cast<Derived&>(*this)); }
  // Keeps the handling only when it is of the kind; 1.
  bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override {
    m_pHandling = dynamic_cast<Handling*>(handling);
    return true;
  }
  bool InitErrorHandling() override { return InitProducer(Derived::kProducer); }
  // Deletes the command objects held and makes those of the kind.
  void CreateCommands() {
    DeleteCommands();
    for (const std::uint32_t id : Derived::kCommandIds) {
      auto command = std::make_unique<Command>();
      command->DefineCommand(id);
      m_Commands.push_back(std::move(command));
    }
  }
  Handling* GetHandling() const { return m_pHandling; }

 protected:
  CKindPort() {
    InitProducer(Derived::kProducer);
    m_sInterfaceName = Derived::kKind;
    CreateCommands();
  }
  // The port name moves to the copy; the copy has its own commands with the source's journal manager.
  CKindPort(CKindPort& other) : CPortBase(other), m_pHandling(other.m_pHandling) {
    InitProducer(Derived::kProducer);
    // A gateway copy does not always carry the enumeration object; the copy behind a handle needs it to
    // find the hardware of its port.
    if (m_pGateway != nullptr && m_pHandling != nullptr) m_pGateway->SetDeviceInfoHandling(m_pHandling);
    CreateCommands();
    CPortBase::InitJournalManager(other.m_pJournalManager);
    other.m_sPortName.clear();
  }
  // The gateway set-up: `gateway` is a copy of a template gateway or the one made for the driver name
  // (null when the kind does not know the name, which fails).
  bool AttachGateway(std::unique_ptr<CGatewayIToDrv> gateway, const CStdStr<WCHAR>& driverName) {
    return AttachNewGateway(std::move(gateway), m_pHandling, driverName, m_sInterfaceName);
  }

  Handling* m_pHandling = nullptr;
};

}  // namespace korvel::comm
