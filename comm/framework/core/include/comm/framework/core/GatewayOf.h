#pragma once
// The frame of every concrete gateway class: the one idiom of the "one class per kind" gateway families
// of every layer.
//
//   class CGatewayFooToBar : public CGatewayOf<CGatewayFooToBar, CGatewayBarBase> {
//    public:
//     // kProducer, the row type of the layer for this class (Row) and the commands it carries
//     // (DispatchTable, made with DispatchTableOf).
//     KORVEL_GATEWAY_TABLE(u"GatewayFooToBar", korvel::comm::FooRow<CGatewayFooToBar>);
//   };
//
// `Base` is the layer's gateway base, which sets the layer codes and runs a command through the layer's
// frame (entry checks, lock, dispatch: RunCommand), or the gateway the class extends. The frame supplies
// what each class would otherwise write again: the identity (the gateway's layer code and kProducer) from
// construction on, InitErrorHandling, ExecuteCommand over the class's dispatch table (a class without one
// runs its base's), and Clone.
//
// Cloning has one name and one ownership rule: Clone makes a new gateway of the class, owned by the
// caller (null when memory is short), and CloneInto hands it what a clone takes over. A layer base with
// more to hand over overrides CloneInto and calls its base's first; error identity, lock and command
// objects stay the clone's own.
#include <cstdint>
#include <new>
#include <span>
#include <utility>

#include "comm/framework/core/Gateway.h"

// The head of a gateway class with a dispatch table: its producer name `producer`, its row type (the rest of
// the arguments, which may hold commas) and the declaration of its table, which the class's unit defines.
#define KORVEL_GATEWAY_TABLE(producer, ...)              \
  static constexpr const char16_t* kProducer = producer; \
  using Row = __VA_ARGS__;                               \
  static std::span<const Row> DispatchTable()

template <class Derived, class Base>
class CGatewayOf : public Base {
 public:
  decltype(std::declval<Base&>().Clone()) Clone() override {
    auto* copy = new (std::nothrow) Derived;
    if (copy != nullptr) this->CloneInto(*copy);
    return copy;
  }

  // The identity of the class: the gateway's layer code and Derived::kProducer; true. A class without a
  // producer of its own (a protocol engine that its interface kinds extend) keeps its base's.
  bool InitErrorHandling() override {
    if constexpr (Named()) {
      this->SetIdentity(this->m_nLayerCode, Derived::kProducer);
      return true;
    } else {
      return Base::InitErrorHandling();
    }
  }

  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override {
    if constexpr (requires { Derived::DispatchTable(); }) {
      return this->RunCommand(static_cast<Derived&>(*this), Derived::DispatchTable(), command, target, argument,
                              transactionHandle);
    } else {
      return Base::ExecuteCommand(command, target, argument, transactionHandle);
    }
  }

 protected:
  template <class... Args>
  explicit CGatewayOf(Args&&... args) : Base(std::forward<Args>(args)...) {
    if constexpr (Named()) CGatewayOf::InitErrorHandling();
  }

 private:
  // Asked inside member functions only, where Derived is complete.
  static constexpr bool Named() {
    return requires { Derived::kProducer; };
  }
};
