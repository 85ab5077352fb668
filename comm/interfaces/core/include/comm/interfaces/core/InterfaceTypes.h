#pragma once
// Types and codes shared by every object of the interface layer (layer code 1): the lists that interfaces,
// ports and driver gateways hand each other, the owner key of the handle maps, and the error codes the
// layer writes (ErrorCodes.h of the framework, included here for the layer).
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/OwnerKey.h"
#include "common/StdString.h"
#include "platform/text/wintypes.h"

class CPortBase;

namespace korvel::comm {

// Names of ports, interfaces, devices or modes, in the order they are offered.
using NameList = std::vector<CStdStr<WCHAR>>;
// Selectable bit rates in bit/s, in the order they are offered.
using BaudrateList = std::vector<DWORD>;
// The open port copies of the handles (not owned).
using PortList = std::list<CPortBase*>;
// The port objects of an interface, owned by it.
using OwnedPortList = std::list<std::unique_ptr<CPortBase>>;

// First handle of the interface layer; a registration at position p carries kFirstInterfaceHandle + p.
inline constexpr DWORD kFirstInterfaceHandle = 0x10001;

// Letter case is ignored for interface, port and kind names (ASCII letters only, as the names are).
bool EqualsNoCase(const CStdStr<WCHAR>& left, const CStdStr<WCHAR>& right);
// Appends to `target`, in order, each name of `source` that `target` does not hold yet (case ignored).
// False, changing nothing, when `target` is null.
bool AppendNewNames(NameList* target, const NameList& source);

}  // namespace korvel::comm
