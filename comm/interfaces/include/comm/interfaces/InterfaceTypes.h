#pragma once
// Types and codes shared by every object of the interface layer (layer code 1): the lists that interfaces,
// ports and driver gateways hand each other, the owner key of the handle maps, and the error codes the
// layer writes. The error texts live in the framework's text tables.
#include <cstdint>
#include <list>
#include <vector>

#include "common/StdString.h"
#include "platform/text/wintypes.h"

class CPortBase;

namespace korvel::comm {

// Names of ports, interfaces, devices or modes, in the order they are offered.
using NameList = std::vector<CStdStr<WCHAR>>;
// Selectable bit rates in bit/s, in the order they are offered.
using BaudrateList = std::vector<DWORD>;
// Port objects of an interface (owned by it) or the open port copies of the handles (not owned).
using PortList = std::list<CPortBase*>;
// The key under which interface managers share their handle maps; pointer-wide because managers use
// their own address.
using OwnerKey = std::uintptr_t;

// First handle of the interface layer; a registration at position p carries kFirstInterfaceHandle + p.
inline constexpr DWORD kFirstInterfaceHandle = 0x10001;

// Error codes of the interface layer (texts in the framework's tables; the pipe codes have none).
inline constexpr std::uint32_t kErrorBadPortName = 0x10000008;
inline constexpr std::uint32_t kErrorOpeningPort = 0x20000004;
inline constexpr std::uint32_t kErrorClosingPort = 0x20000005;
inline constexpr std::uint32_t kErrorPortNotOpen = 0x20000006;
inline constexpr std::uint32_t kErrorResettingPort = 0x20000007;
inline constexpr std::uint32_t kErrorPortSettings = 0x20000008;
inline constexpr std::uint32_t kErrorPortMode = 0x20000009;
inline constexpr std::uint32_t kErrorWritingRs232 = 0x21000001;
inline constexpr std::uint32_t kErrorReadingRs232 = 0x21000002;
inline constexpr std::uint32_t kErrorWritingTwinCat = 0x26000001;
inline constexpr std::uint32_t kErrorReadingTwinCat = 0x26000002;
inline constexpr std::uint32_t kErrorWritingPipe = 0x27000001;
inline constexpr std::uint32_t kErrorReadingPipe = 0x27000002;

// Letter case is ignored for interface, port and kind names (ASCII letters only, as the names are).
bool EqualsNoCase(const CStdStr<WCHAR>& left, const CStdStr<WCHAR>& right);
// Appends to `target`, in order, each name of `source` that `target` does not hold yet (case ignored).
// False, changing nothing, when `target` is null.
bool AppendNewNames(NameList* target, const NameList& source);

}  // namespace korvel::comm
