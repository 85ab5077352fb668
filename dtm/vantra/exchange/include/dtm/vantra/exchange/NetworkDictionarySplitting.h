#pragma once
// A Tovix controller with sub-networks keeps one object dictionary in its DCF: its own objects and the
// communication objects of its internal network and its slave network, each under indexes of its own. Its
// XDC description has one profile for the controller and one interconnection profile per network, each with
// the standard indexes. These helpers move the DCF's values to where each profile keeps them, and re-point
// the networks' PDO mappings from the DCF's process variables to the networks' own ones.
//
// Process variables are the sub-entries of the sixteen objects 0xA000 ... 0xA8C0 (inputs and outputs of
// each IEC type); a mapping code is index << 16 | subindex << 8 | length in bits, as a PDO mapping entry
// names a mapped object.
#include <cstdint>
#include <optional>
#include <vector>

#include "dtm/vantra/exchange/CANopenParameterFile.h"

class CObjectDictionary;
class CObjectEntry;

namespace korvel::exchange {

using ProcessVariableList = std::vector<std::uint32_t>;

struct ObjectAddress {
  std::uint16_t index = 0;
  std::uint8_t subIndex = 0;
  bool operator==(const ObjectAddress&) const = default;
};

// Where a DCF entry of that index and subindex goes in the controller's own profile, in the slave network
// (interconnection profile 1) and in the internal network (interconnection profile 0); none when the entry
// stays out of that dictionary. The controller's 0x5280 ... 0x529F subindex 1 also needs ConvertToUInt16.
std::optional<ObjectAddress> DeviceDictionaryTarget(std::uint16_t index, std::uint8_t subIndex);
std::optional<ObjectAddress> SlaveNetworkTarget(std::uint16_t index, std::uint8_t subIndex);
std::optional<ObjectAddress> InternalNetworkTarget(std::uint16_t index, std::uint8_t subIndex);

// A one-byte network setting in the two-byte form of the description: 0 -> 0x0101, 1 ... 127 -> 0x0200 + v,
// 255 -> 0; 128 ... 254 and other types stay as they are (1). 0 for a UInt8 entry without a readable
// one-byte value.
int ConvertToUInt16(CObjectEntry& entry);

// The entry's mapping code; 0 when it is not PDO-mappable, constant, or of a type without a bit length.
std::uint32_t MappingCode(const CObjectEntry& entry);

// The mapping codes (other than 0) of the dictionary's input and output process variables in walk order;
// 0 without dictionary or when the walk is stopped.
int CollectProcessVariables(CObjectDictionary* dictionary, const RunningFlag* running, ProcessVariableList& inputs,
                            ProcessVariableList& outputs);

// The first code of the network's list with the index of `code` that is not used yet; false when there is
// none or the walk is stopped.
bool FindFreeVariable(const ProcessVariableList& network, const ProcessVariableList& used, std::uint32_t code,
                      const RunningFlag* running, std::uint32_t& freeCode);

// The direct address of a variable in the DCF's flat process image ("%IW 2.0: UINT;") and in a network's
// image, grouped by object ("%IW 1.1.2.0: UINT;" for network 1, group 1, byte 2); "Unknown" for a code
// that is not in the list or not a process variable.
CStdStr<WCHAR> GetOldAddressText(const ProcessVariableList& list, std::uint32_t code, const RunningFlag* running);
CStdStr<WCHAR> GetNewAddressText(const ProcessVariableList& list, std::uint16_t network, std::uint32_t code,
                                 const RunningFlag* running);

// One network's PDO mappings re-pointed from the DCF's process variables to the network's own: a mapping of a
// variable both have stays, any other takes the first free variable of the same object in the network.
// Every mapping looked at this way goes to the report (when there is one) as a direct address conversion.
// 0 without network dictionary or when a walk is stopped.
struct RemapContext {
  const RunningFlag* running = nullptr;
  CParameterExportImportReportHandling* report = nullptr;
};
int RemapNetwork(const RemapContext& context, CObjectDictionary* network, std::uint16_t networkNumber,
                 CObjectDictionary& dcf, const ProcessVariableList& dcfInputs, const ProcessVariableList& dcfOutputs);

}  // namespace korvel::exchange
