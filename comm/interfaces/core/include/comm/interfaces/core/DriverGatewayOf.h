#pragma once
// The frame of a driver gateway class that works with the enumeration of its interface kind: CGatewayOf
// (identity, Clone, ExecuteCommand over the class's dispatch table) plus the enumeration object, kept only
// when it is of the kind's class (`Handling`) and handed to every clone: a handle's private port copy opens
// through its cloned gateway and finds its hardware through the same enumeration.
#include "comm/framework/core/GatewayOf.h"
#include "comm/interfaces/core/GatewayIToDrv.h"

template <class Derived, class Handling, class Base = CGatewayIToDrv>
class CDriverGatewayOf : public CGatewayOf<Derived, Base> {
 public:
  // Keeps the handling only when it is of the kind, else none; true.
  bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override {
    m_pHandling = dynamic_cast<Handling*>(handling);
    return true;
  }
  // Not owned; null without one of the kind.
  Handling* GetHandling() const { return m_pHandling; }
  // The driver handle's waits run on the gateway's clock, where the handle takes one.
  void SetClock(korvel::system::Clock* clock) override {
    Base::SetClock(clock);
    if constexpr (requires(Derived & gateway) { gateway.GetDriverHandle().SetClock(clock); }) {
      static_cast<Derived&>(*this).GetDriverHandle().SetClock(&this->GetClock());
    }
  }

 protected:
  using CGatewayOf<Derived, Base>::CGatewayOf;

  void CloneInto(CGateway& copy) const override {
    if (&copy == this) return;
    CGatewayOf<Derived, Base>::CloneInto(copy);
    static_cast<CDriverGatewayOf&>(copy).m_pHandling = m_pHandling;
  }

  Handling* m_pHandling = nullptr;
};
