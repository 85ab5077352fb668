#pragma once
// A simulated controller for the tests: the parameter fixture's standard dictionary with the objects the
// simulator sets itself (0x5002/1-4 read-only UINT, 0x2001/0 read-only UINT, 0x2003/1 USINT), the
// store/restore object 0x2005/1-3 (UDINT accepting only "save" on 1 and "load" on 2 and 3), a volatile
// UINT 0x3100/0 (default 5), a write-only UINT 0x3200/0 and a read-only VISIBLE_STRING 0x3300/0 of 600 bytes
// (LongObjectText(); longer than one frame, so it is read in segments). Persistent: the fixture's entries, among them
// 0x3000/0 (UINT 0 .. 1000, default 0) and the structured members 0x2100/1 (default 100) and 0x2100/2.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "simulator/core/SimulatedDevice.h"

namespace korvel::testing {

inline constexpr std::uint32_t kSaveSignature = 0x65766173;  // "save", as the gateway writes it
inline constexpr std::uint32_t kLoadSignature = 0x64616F6C;  // "load"
inline constexpr simulator::DeviceVersions kFixtureVersions{0x0102, 0x0304, 0x0506, 0x0708};
inline constexpr std::uint16_t kPersistentObject = 0x3000;
inline constexpr std::uint16_t kVolatileObject = 0x3100;
inline constexpr std::uint16_t kWriteOnlyObject = 0x3200;
inline constexpr std::uint16_t kLongObject = 0x3300;
inline constexpr int kLongObjectSize = 600;

// The value of kLongObject: kLongObjectSize printable characters that do not repeat within a segment.
std::string LongObjectText();

// `withVersions` false leaves out 0x5002/1, `withStatus` false 0x2001/0.
std::unique_ptr<CParameterDictionary> ControllerDictionary(bool withVersions = true, bool withStatus = true);

// The persistent values (index, sub-index -> value) of every entry the dictionary's iterator yields.
using PersistentValues = std::map<std::pair<std::uint16_t, std::uint8_t>, std::int64_t>;
PersistentValues CollectPersistentValues(CParameterDictionary& dictionary);
// One line "index/sub=value" (hexadecimal index and sub-index, decimal value) per entry, in order.
std::string PersistentValuesText(const PersistentValues& values);

}  // namespace korvel::testing
