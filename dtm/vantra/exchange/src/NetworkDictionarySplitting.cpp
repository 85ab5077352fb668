#include "dtm/vantra/exchange/NetworkDictionarySplitting.h"

#include <algorithm>
#include <memory>
#include <span>

#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/FileConversions.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"

namespace korvel::exchange {
namespace {

struct ProcessVariableObject {
  std::uint16_t index;
  bool input;
  const char16_t* prefix;
  const char16_t* typeName;
};

constexpr ProcessVariableObject kProcessVariableObjects[] = {
    {0xA000, true, u"%IB", u"SINT"},   {0xA040, true, u"%IB", u"USINT"},  {0xA0C0, true, u"%IW", u"INT"},
    {0xA100, true, u"%IW", u"UINT"},   {0xA1C0, true, u"%ID", u"DINT"},   {0xA200, true, u"%ID", u"UDINT"},
    {0xA400, true, u"%IL", u"LINT"},   {0xA440, true, u"%IL", u"ULINT"},  {0xA480, false, u"%QB", u"SINT"},
    {0xA4C0, false, u"%QB", u"USINT"}, {0xA540, false, u"%QW", u"INT"},   {0xA580, false, u"%QW", u"UINT"},
    {0xA640, false, u"%QD", u"DINT"},  {0xA680, false, u"%QD", u"UDINT"}, {0xA880, false, u"%QL", u"LINT"},
    {0xA8C0, false, u"%QL", u"ULINT"},
};

const ProcessVariableObject* FindProcessVariableObject(std::uint16_t index) {
  for (const auto& object : kProcessVariableObjects) {
    if (object.index == index) return &object;
  }
  return nullptr;
}

std::uint16_t CodeIndex(std::uint32_t code) { return static_cast<std::uint16_t>(code >> 16); }
std::uint8_t CodeSubIndex(std::uint32_t code) { return static_cast<std::uint8_t>(code >> 8); }
int CodeBytes(std::uint32_t code) { return static_cast<int>(code & 0xFF) / 8; }

bool Contains(const ProcessVariableList& list, std::uint32_t code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

bool InRange(std::uint16_t index, std::uint16_t first, std::uint16_t last) { return index >= first && index <= last; }

// The mapping an entry holds, when it is a receive (0x1600...) or transmit (0x1A00...) PDO mapping entry with
// a readable four-byte value other than 0.
enum class MappingKind { None, Receive, Transmit };
MappingKind KindOfMapping(const CObjectEntry& entry, std::uint32_t& value) {
  const std::uint16_t index = entry.GetIndex();
  const MappingKind kind = InRange(index, 0x1600, 0x17FF)   ? MappingKind::Receive
                           : InRange(index, 0x1A00, 0x1BFF) ? MappingKind::Transmit
                                                            : MappingKind::None;
  if (kind == MappingKind::None || entry.GetAccessType() == kAccessWO) return MappingKind::None;
  std::uint8_t bytes[4] = {};
  if (!entry.GetValueData(4, bytes)) return MappingKind::None;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return value != 0 ? kind : MappingKind::None;
}

// Calls `visit` for every mapping entry of the dictionary; false when the walk is stopped.
template <typename Visit>
bool ForEachMapping(CObjectDictionary& dictionary, const RunningFlag* running, Visit visit) {
  std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    if (!IsRunning(running)) return false;
    CObjectEntry* entry = walker->Current();
    std::uint32_t value = 0;
    const MappingKind kind = entry != nullptr ? KindOfMapping(*entry, value) : MappingKind::None;
    if (kind != MappingKind::None) visit(*entry, kind == MappingKind::Receive, value);
  }
  return true;
}

// Where objects of a DCF of the Tovix layout go in one of the description's dictionaries: the indexes
// `first` to `last`, of the subindexes `firstSub` to `lastSub`, go to the index and subindex moved by the
// shifts. The first row that holds the index decides; an index no row holds stays behind.
struct Route {
  std::uint16_t first;
  std::uint16_t last;
  int indexShift = 0;
  std::uint8_t firstSub = 0;
  std::uint8_t lastSub = 0xFF;
  int subShift = 0;
};

constexpr Route Same(std::uint16_t index) { return {index, index}; }
constexpr Route To(std::uint16_t index, std::uint16_t target) { return {index, index, target - index}; }

constexpr Route kDeviceRoutes[] = {
    {0x1000, 0x1003},   Same(0x1008),       Same(0x1018),       To(0x5003, 0x2003),
    To(0x5004, 0x2004), To(0x5005, 0x2005), To(0x4F51, 0x1F51), {0x5280, 0x529F, 0, 1, 1},
};

// The network tables of the objects both networks have, their subindexes shared out: 1 to 127 the slave
// network's, 128 and above the internal network's as 1 and above.
constexpr Route kSlaveRoutes[] = {
    {0x1005, 0x1007},
    Same(0x1017),
    Same(0x1019),
    Same(0x1F80),
    Same(0x1F89),
    {0x5000, 0x5001},
    {0x1016, 0x1016, 0, 1, 127},
    {0x1F26, 0x1F27, 0, 1, 127},
    {0x1F81, 0x1F81, 0, 1, 127},
    {0x1F84, 0x1F88, 0, 1, 127},
    {0x1281, 0x12FF, -1},
    {0x1400, 0x141F},
    {0x1600, 0x161F},
    {0x1800, 0x181F},
    {0x1A00, 0x1A1F},
};

constexpr Route kInternalRoutes[] = {
    {0x1005, 0x1007},
    Same(0x1019),
    Same(0x1280),
    Same(0x1F80),
    Same(0x1F89),
    {0x1016, 0x1016, 0, 0x80, 0x80, -127},
    To(0x5017, 0x1017),
    {0x1F26, 0x1F27, 0, 128, 0xFF, -127},
    {0x1F81, 0x1F81, 0, 128, 0xFF, -127},
    {0x1F84, 0x1F88, 0, 128, 0xFF, -127},
    {0x1500, 0x1503, -0x100},
    {0x1700, 0x1703, -0x100},
    {0x1900, 0x1903, -0x100},
    {0x1B00, 0x1B03, -0x100},
};

std::optional<ObjectAddress> RouteOf(std::span<const Route> routes, std::uint16_t index, std::uint8_t subIndex) {
  for (const Route& route : routes) {
    if (!InRange(index, route.first, route.last)) continue;
    if (subIndex < route.firstSub || subIndex > route.lastSub) return std::nullopt;
    return ObjectAddress{static_cast<std::uint16_t>(index + route.indexShift),
                         static_cast<std::uint8_t>(subIndex + route.subShift)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ObjectAddress> DeviceDictionaryTarget(std::uint16_t index, std::uint8_t subIndex) {
  return RouteOf(kDeviceRoutes, index, subIndex);
}

std::optional<ObjectAddress> SlaveNetworkTarget(std::uint16_t index, std::uint8_t subIndex) {
  return RouteOf(kSlaveRoutes, index, subIndex);
}

std::optional<ObjectAddress> InternalNetworkTarget(std::uint16_t index, std::uint8_t subIndex) {
  return RouteOf(kInternalRoutes, index, subIndex);
}

int ConvertToUInt16(CObjectEntry& entry) {
  if (entry.GetDataType() != kTypeUInt8) return 1;
  std::uint8_t value = 0;
  if (!entry.GetValueData(1, &value)) return 0;
  std::uint16_t converted = 0;
  if (value == 0) {
    converted = 0x0101;
  } else if (value <= 127) {
    converted = static_cast<std::uint16_t>(0x0200 + value);
  } else if (value == 255) {
    converted = 0;
  } else {
    return 1;
  }
  entry.SetDataTypeFromName(u"UInt16");
  entry.FreeValue();
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(converted), static_cast<std::uint8_t>(converted >> 8)};
  return entry.SetValueData(2, bytes) ? 1 : 0;
}

std::uint32_t MappingCode(const CObjectEntry& entry) {
  if (entry.GetPdoMapping() == 0 || entry.GetAccessType() < kAccessRW || entry.GetAccessType() > kAccessRO) return 0;
  std::uint32_t bits = 0;
  switch (entry.GetDataType()) {
    case kTypeBoolean:
    case kTypeInt8:
    case kTypeUInt8: bits = 8; break;
    case kTypeInt16:
    case kTypeUInt16: bits = 16; break;
    case kTypeInt32:
    case kTypeUInt32:
    case kTypeFloat: bits = 32; break;
    case kTypeInt64:
    case kTypeUInt64: bits = 64; break;
    default: bits = 0; break;
  }
  return static_cast<std::uint32_t>(entry.GetIndex()) << 16 | static_cast<std::uint32_t>(entry.GetSubIndex()) << 8 |
         bits;
}

int CollectProcessVariables(CObjectDictionary* dictionary, const RunningFlag* running, ProcessVariableList& inputs,
                            ProcessVariableList& outputs) {
  if (dictionary == nullptr) return 0;
  std::unique_ptr<CObjectEntryWalker> walker(dictionary->CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    if (!IsRunning(running)) return 0;
    const CObjectEntry* entry = walker->Current();
    const ProcessVariableObject* object = entry != nullptr ? FindProcessVariableObject(entry->GetIndex()) : nullptr;
    if (object == nullptr) continue;
    const std::uint32_t code = MappingCode(*entry);
    if (code != 0) (object->input ? inputs : outputs).push_back(code);
  }
  return 1;
}

bool FindFreeVariable(const ProcessVariableList& network, const ProcessVariableList& used, std::uint32_t code,
                      const RunningFlag* running, std::uint32_t& freeCode) {
  for (const std::uint32_t candidate : network) {
    if (!IsRunning(running)) return false;
    if (CodeIndex(candidate) == CodeIndex(code) && !Contains(used, candidate)) {
      freeCode = candidate;
      return true;
    }
  }
  return false;
}

CStdStr<WCHAR> GetOldAddressText(const ProcessVariableList& list, std::uint32_t code, const RunningFlag* running) {
  CStdStr<WCHAR> text(u"Unknown");
  int offset = 0;
  for (const std::uint32_t candidate : list) {
    if (!IsRunning(running)) break;
    if (candidate == code) {
      if (const ProcessVariableObject* object = FindProcessVariableObject(CodeIndex(code))) {
        text.Format(u"%s %i.0: %s;", object->prefix, offset, object->typeName);
      }
      break;
    }
    offset += CodeBytes(candidate);
  }
  return text;
}

CStdStr<WCHAR> GetNewAddressText(const ProcessVariableList& list, std::uint16_t network, std::uint32_t code,
                                 const RunningFlag* running) {
  CStdStr<WCHAR> text(u"Unknown");
  int group = 0;
  int offset = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!IsRunning(running)) break;
    if (i > 0 && CodeIndex(list[i]) != CodeIndex(list[i - 1])) {
      ++group;
      offset = 0;
    }
    if (list[i] == code) {
      if (const ProcessVariableObject* object = FindProcessVariableObject(CodeIndex(code))) {
        text.Format(u"%s %i.%i.%i.0: %s;", object->prefix, static_cast<int>(network), group, offset, object->typeName);
      }
      break;
    }
    offset += CodeBytes(list[i]);
  }
  return text;
}

namespace {

int ReportRemapping(const RemapContext& context, const ProcessVariableList& dcfList, CObjectDictionary& network,
                    std::uint16_t networkNumber, CObjectDictionary& dcf, std::uint32_t oldCode, std::uint32_t newCode,
                    const ProcessVariableList& networkList) {
  if (context.report == nullptr) return 0;
  CStdStr<WCHAR> oldName;
  CStdStr<WCHAR> newName;
  dcf.GetEntryName(CodeIndex(oldCode), CodeSubIndex(oldCode), oldName);
  network.GetEntryName(CodeIndex(newCode), CodeSubIndex(newCode), newName);
  return context.report->AddDirectAddressConversion(
             oldName, CodeIndex(oldCode), CodeSubIndex(oldCode), GetOldAddressText(dcfList, oldCode, context.running),
             newName, CodeIndex(newCode), CodeSubIndex(newCode),
             GetNewAddressText(networkList, networkNumber, newCode, context.running))
             ? 1
             : 0;
}

}  // namespace

int RemapNetwork(const RemapContext& context, CObjectDictionary* network, std::uint16_t networkNumber,
                 CObjectDictionary& dcf, const ProcessVariableList& dcfInputs, const ProcessVariableList& dcfOutputs) {
  ProcessVariableList networkInputs;
  ProcessVariableList networkOutputs;
  if (network == nullptr || !CollectProcessVariables(network, context.running, networkInputs, networkOutputs)) return 0;
  // The mappings of variables that both the DCF and the network have stay as they are.
  ProcessVariableList usedInputs;
  ProcessVariableList usedOutputs;
  const bool collected =
      ForEachMapping(*network, context.running, [&](CObjectEntry&, bool receive, std::uint32_t value) {
        const ProcessVariableList& dcfList = receive ? dcfInputs : dcfOutputs;
        const ProcessVariableList& networkList = receive ? networkInputs : networkOutputs;
        if (Contains(dcfList, value) && Contains(networkList, value))
          (receive ? usedInputs : usedOutputs).push_back(value);
      });
  if (!collected) return 0;
  // Walk order: of several mappings that need the same kind of variable the first gets the first free one.
  return ForEachMapping(*network, context.running,
                        [&](CObjectEntry& entry, bool receive, std::uint32_t value) {
                          const ProcessVariableList& dcfList = receive ? dcfInputs : dcfOutputs;
                          const ProcessVariableList& networkList = receive ? networkInputs : networkOutputs;
                          ProcessVariableList& used = receive ? usedInputs : usedOutputs;
                          if (!Contains(dcfList, value)) return;
                          if (Contains(used, value)) {
                            ReportRemapping(context, dcfList, *network, networkNumber, dcf, value, value, networkList);
                            return;
                          }
                          std::uint32_t freeCode = 0;
                          if (!FindFreeVariable(networkList, used, value, context.running, freeCode)) return;
                          const std::uint8_t bytes[4] = {
                              static_cast<std::uint8_t>(freeCode), static_cast<std::uint8_t>(freeCode >> 8),
                              static_cast<std::uint8_t>(freeCode >> 16), static_cast<std::uint8_t>(freeCode >> 24)};
                          entry.SetValueData(4, bytes);
                          used.push_back(freeCode);
                          ReportRemapping(context, dcfList, *network, networkNumber, dcf, value, freeCode, networkList);
                        })
             ? 1
             : 0;
}

}  // namespace korvel::exchange

// ---- the conversion's steps ----------------------------------------------------------------------------

using korvel::exchange::ObjectAddress;

namespace {

// Copies the DCF entry's value into the target dictionary's entry at the address the rule gives; 1 when the
// rule or the dictionary has no place for it. `bytes` 0 takes the DCF entry's value size.
int CopyEntry(CObjectEntry& entry, CObjectDictionary* target, const std::optional<ObjectAddress>& address,
              std::uint32_t bytes) {
  if (target == nullptr) return 0;
  if (!entry.HasValue() || !address) return 1;
  CObjectEntry* targetEntry = target->FindEntry(address->index, address->subIndex);
  if (targetEntry == nullptr) return 1;
  std::vector<std::uint8_t> data(bytes);
  if (bytes == 0 || !entry.GetValueData(bytes, data.data())) return 0;
  return targetEntry->SetValueData(bytes, data.data()) ? 1 : 0;
}

}  // namespace

int CDcfToXdcParameterConversion::SplitDictionary(NodeDictionaries& nodes, CObjectDictionary& dcf,
                                                  CObjectDictionary& xdc) {
  RunningFlag* running = GetRunningFlag();
  AddProcessText(u"ObjectDictionary Splitting");
  CObjectDictionary* internal = nodes.size() > 0 ? nodes[0].get() : nullptr;
  CObjectDictionary* slave = nodes.size() > 1 ? nodes[1].get() : nullptr;
  int result = 1;
  std::unique_ptr<CObjectEntryWalker> walker(dcf.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    if (!korvel::exchange::IsRunning(running)) break;
    CObjectEntry* entry = walker->Current();
    if (entry == nullptr) continue;
    const std::uint16_t index = entry->GetIndex();
    const std::uint8_t subIndex = entry->GetSubIndex();
    auto device = korvel::exchange::DeviceDictionaryTarget(index, subIndex);
    if (device && index >= 0x5280 && index <= 0x529F && !korvel::exchange::ConvertToUInt16(*entry)) device.reset();
    if (!CopyEntry(*entry, &xdc, device, entry->GetValueSize())) result = 0;
    if (!CopyEntry(*entry, slave, korvel::exchange::SlaveNetworkTarget(index, subIndex), entry->GetDataTypeSize())) {
      result = 0;
    }
    if (!CopyEntry(*entry, internal, korvel::exchange::InternalNetworkTarget(index, subIndex),
                   entry->GetDataTypeSize())) {
      result = 0;
    }
  }
  return result;
}

void CDcfToXdcParameterConversion::ReportVersions() {
  CExportImportCommunicationWrapper* wrapper =
      m_pParameterDevice != nullptr ? m_pParameterDevice->GetCommunicationWrapper() : nullptr;
  if (!m_pSource || wrapper == nullptr) return;
  std::uint16_t file[4] = {};
  std::uint16_t device[4] = {};
  if (!m_pSource->GetFirmwareVersion(file[0], file[1], file[2], file[3])) return;
  if (!wrapper->GetVersion(&device[0], &device[1], &device[2], &device[3], nullptr)) return;
  if (GetReportHandling() != nullptr) GetReportHandling()->SetVersions(file[0], device[0]);
}

int CDcfToXdcParameterConversion::RemapProcessObjects(NodeDictionaries& nodes, CObjectDictionary& dcf) {
  RunningFlag* running = GetRunningFlag();
  korvel::exchange::ProcessVariableList dcfInputs;
  korvel::exchange::ProcessVariableList dcfOutputs;
  if (!korvel::exchange::CollectProcessVariables(&dcf, running, dcfInputs, dcfOutputs)) return 0;
  int result = 1;
  const korvel::exchange::RemapContext context{running, GetReportHandling()};
  for (std::uint16_t network = 1; network <= 2; ++network) {
    SetCurrentNetworkName(network == 1 ? u"Internal Network" : u"Slave Network");
    ReportVersions();
    AddProcessText(u"Process Object Remapping");
    CObjectDictionary* dictionary = nodes.size() >= network ? nodes[network - 1].get() : nullptr;
    if (!korvel::exchange::RemapNetwork(context, dictionary, network, dcf, dcfInputs, dcfOutputs)) result = 0;
  }
  SetCurrentNetworkName(CStdStr<WCHAR>());
  return result;
}
