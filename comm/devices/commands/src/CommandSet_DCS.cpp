#include "comm/devices/commands/CommandSet_DCS.h"

#include <algorithm>
#include <iterator>

namespace korvel::comm {

namespace {

using Factory = std::unique_ptr<CCommand_DCS> (*)(std::uint32_t id);

template <class Command>
std::unique_ptr<CCommand_DCS> MakeDefined(std::uint32_t id) {
  auto command = std::make_unique<Command>();
  command->DefineCommand(id);
  return command;
}

// Indexed by family code.
constexpr Factory kFactories[] = {
    MakeDefined<CCommand_DCS_Lirak>,   MakeDefined<CCommand_DCS_Tovix>,  MakeDefined<CCommand_DCS_Lirak2>,
    MakeDefined<CCommand_DCS_Tovix2>,  MakeDefined<CCommand_DCS_Vantra>, MakeDefined<CCommand_DCS_Lirak3>,
    MakeDefined<CCommand_DCS_Brontal>,
};

}  // namespace

CDeviceCommandSet::CDeviceCommandSet(const DeviceCommandSetDef& def) : CCommandSetBase_DCS(def.name) {
  const Factory make = kFactories[static_cast<std::uint32_t>(def.family)];
  for (const std::uint16_t number : def.held) m_Commands.push_back(make(DeviceCommandId(def.family, number)));
  for (const std::uint16_t number : def.listed) {
    const auto held = std::find(def.held.begin(), def.held.end(), number);
    if (held != def.held.end()) m_Listed.push_back(static_cast<std::size_t>(std::distance(def.held.begin(), held)));
  }
}

void CDeviceCommandSet::SetJournal(CJournalManagerBase* journal) {
  for (const auto& command : m_Commands) {
    if (command != nullptr) command->SetJournalManager(journal);
  }
}

void CDeviceCommandSet::ResetJournal() { SetJournal(nullptr); }

bool CDeviceCommandSet::SetGateway(CGateway* gateway) {
  for (const auto& command : m_Commands) {
    if (command != nullptr) command->SetGateway(gateway);
  }
  return true;
}

bool CDeviceCommandSet::WriteDescription(CXXMLFile::CElement* parent, CXXMLFile* document) const {
  if (parent == nullptr || document == nullptr) return false;
  CXXMLFile::CElement* element = parent->AddChildElement();
  if (element == nullptr) return false;
  element->m_sText = u"CommandSet";
  element->SetAttribute(u"Name", m_sName);
  for (const std::size_t position : m_Listed) {
    const CCommand_DCS* command = m_Commands[position].get();
    if (command == nullptr) continue;
    // The catalogue shows every entry with its flags and starting value, hidden ones included.
    if (command->WriteJournalXml(element, document, false) == nullptr) return false;
  }
  return true;
}

}  // namespace korvel::comm

namespace {

using korvel::comm::DeviceCommandSetDef;
using korvel::comm::DeviceFamily;

// Command numbers held (creation order) and listed (description order).
constexpr std::uint16_t kLirakObjectDictionaryHeld[] = {0x0C, 0x0A, 0x0D, 0x0B, 0x11, 0x10,
                                                        0x13, 0x12, 0x15, 0x14, 0x16};
constexpr std::uint16_t kObjectDictionaryHeld[] = {0x11, 0x10, 0x13, 0x12, 0x15, 0x14, 0x16};
constexpr std::uint16_t kObjectDictionaryListed[] = {0x10, 0x11, 0x12, 0x14, 0x13, 0x15, 0x16};
constexpr std::uint16_t kNetworkManagement[] = {0x0E};
constexpr std::uint16_t kGeneralGatewayHeld[] = {0x21, 0x20, 0x22};
constexpr std::uint16_t kGeneralGatewayListed[] = {0x20, 0x21, 0x22};
constexpr std::uint16_t kLayerSettingServices[] = {0x30, 0x31};
constexpr std::uint16_t kDeviceControl[] = {0x40, 0x41, 0x42};

constexpr DeviceCommandSetDef ObjectDictionary(DeviceFamily family) {
  return {u"ObjectDictionary", family, kObjectDictionaryHeld, kObjectDictionaryListed};
}
constexpr DeviceCommandSetDef NetworkManagement(DeviceFamily family) {
  return {u"NetworkManagement", family, kNetworkManagement, kNetworkManagement};
}
constexpr DeviceCommandSetDef GeneralGateway(DeviceFamily family) {
  return {u"CAN Commands", family, kGeneralGatewayHeld, kGeneralGatewayListed};
}
constexpr DeviceCommandSetDef LayerSettingServices(DeviceFamily family) {
  return {u"LayerSettingServices", family, kLayerSettingServices, kLayerSettingServices};
}

// Every listed number must be one the set holds.
consteval bool ListsOnlyHeld(const DeviceCommandSetDef& def) {
  for (const std::uint16_t listed : def.listed) {
    if (std::find(def.held.begin(), def.held.end(), listed) == def.held.end()) return false;
  }
  return true;
}
static_assert(ListsOnlyHeld({u"", DeviceFamily::Lirak, kLirakObjectDictionaryHeld, kObjectDictionaryListed}));
static_assert(ListsOnlyHeld(ObjectDictionary(DeviceFamily::Vantra)));
static_assert(ListsOnlyHeld(GeneralGateway(DeviceFamily::Lirak)));

}  // namespace

CCommandSetObjectDictionary_DCS_Lirak::CCommandSetObjectDictionary_DCS_Lirak()
    : CDeviceCommandSet(
          {u"ObjectDictionary", DeviceFamily::Lirak, kLirakObjectDictionaryHeld, kObjectDictionaryListed}) {}
CCommandSetObjectDictionary_DCS_Lirak2::CCommandSetObjectDictionary_DCS_Lirak2()
    : CDeviceCommandSet(ObjectDictionary(DeviceFamily::Lirak2)) {}
CCommandSetObjectDictionary_DCS_Tovix::CCommandSetObjectDictionary_DCS_Tovix()
    : CDeviceCommandSet(ObjectDictionary(DeviceFamily::Tovix)) {}
CCommandSetObjectDictionary_DCS_Tovix2::CCommandSetObjectDictionary_DCS_Tovix2()
    : CDeviceCommandSet(ObjectDictionary(DeviceFamily::Tovix2)) {}
CCommandSetObjectDictionary_DCS_Vantra::CCommandSetObjectDictionary_DCS_Vantra()
    : CDeviceCommandSet(ObjectDictionary(DeviceFamily::Vantra)) {}
CCommandSetObjectDictionary_DCS_Brontal::CCommandSetObjectDictionary_DCS_Brontal()
    : CDeviceCommandSet(ObjectDictionary(DeviceFamily::Brontal)) {}

CCommandSetNetworkManagement_DCS_Lirak::CCommandSetNetworkManagement_DCS_Lirak()
    : CDeviceCommandSet(NetworkManagement(DeviceFamily::Lirak)) {}
CCommandSetNetworkManagement_DCS_Lirak2::CCommandSetNetworkManagement_DCS_Lirak2()
    : CDeviceCommandSet(NetworkManagement(DeviceFamily::Lirak2)) {}
CCommandSetNetworkManagement_DCS_Tovix::CCommandSetNetworkManagement_DCS_Tovix()
    : CDeviceCommandSet(NetworkManagement(DeviceFamily::Tovix)) {}
CCommandSetNetworkManagement_DCS_Tovix2::CCommandSetNetworkManagement_DCS_Tovix2()
    : CDeviceCommandSet(NetworkManagement(DeviceFamily::Tovix2)) {}

CCommandSetGeneralGateway_DCS_Lirak::CCommandSetGeneralGateway_DCS_Lirak()
    : CDeviceCommandSet(GeneralGateway(DeviceFamily::Lirak)) {}
CCommandSetGeneralGateway_DCS_Lirak2::CCommandSetGeneralGateway_DCS_Lirak2()
    : CDeviceCommandSet(GeneralGateway(DeviceFamily::Lirak2)) {}
CCommandSetGeneralGateway_DCS_Tovix::CCommandSetGeneralGateway_DCS_Tovix()
    : CDeviceCommandSet(GeneralGateway(DeviceFamily::Tovix)) {}
CCommandSetGeneralGateway_DCS_Tovix2::CCommandSetGeneralGateway_DCS_Tovix2()
    : CDeviceCommandSet(GeneralGateway(DeviceFamily::Tovix2)) {}

CCommandSetLayerSettingServices_DCS_Lirak::CCommandSetLayerSettingServices_DCS_Lirak()
    : CDeviceCommandSet(LayerSettingServices(DeviceFamily::Lirak)) {}
CCommandSetLayerSettingServices_DCS_Lirak2::CCommandSetLayerSettingServices_DCS_Lirak2()
    : CDeviceCommandSet(LayerSettingServices(DeviceFamily::Lirak2)) {}
CCommandSetLayerSettingServices_DCS_Tovix::CCommandSetLayerSettingServices_DCS_Tovix()
    : CDeviceCommandSet(LayerSettingServices(DeviceFamily::Tovix)) {}
CCommandSetLayerSettingServices_DCS_Tovix2::CCommandSetLayerSettingServices_DCS_Tovix2()
    : CDeviceCommandSet(LayerSettingServices(DeviceFamily::Tovix2)) {}

CCommandSetDeviceControl_DCS_Tovix::CCommandSetDeviceControl_DCS_Tovix()
    : CDeviceCommandSet({u"DeviceControl", DeviceFamily::Tovix, kDeviceControl, kDeviceControl}) {}
