#include "comm/virtual/CommandGroup_VCS.h"

#include <algorithm>
#include "comm/framework/core/CommandParameters.h"

using namespace korvel::comm;

namespace {

template <class Command>
std::unique_ptr<CCommand_VCS> Defined(std::span<const CommandDef> table, std::uint32_t id) {
  auto command = std::make_unique<Command>();
  command->Reset();
  command->SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  DefineVirtualCommand(*command, table, id);
  return command;
}

}  // namespace

CCommandSetBase_VCS::~CCommandSetBase_VCS() = default;

void CCommandSetBase_VCS::Add(std::unique_ptr<CCommand_VCS> command) { m_Commands.push_back(std::move(command)); }

void CCommandSetBase_VCS::AddSubSet(std::unique_ptr<CCommandSetBase_VCS> set) {
  set->m_bSubSet = true;
  m_SubSets.push_back(std::move(set));
}

void CCommandSetBase_VCS::SetJournalManager(CJournalManagerBase* journal) {
  for (const auto& command : m_Commands) command->SetJournalManager(journal);
  for (const auto& set : m_SubSets) set->SetJournalManager(journal);
}

bool CCommandSetBase_VCS::SetGateway(CGateway* gateway) {
  for (const auto& command : m_Commands) command->SetGateway(gateway);
  bool result = true;
  for (const auto& set : m_SubSets) result = set->SetGateway(gateway) && result;
  return result;
}

bool CCommandSetBase_VCS::WriteCatalog(CXXMLFile::CElement* parent, CXXMLFile* document) const {
  if (parent == nullptr || document == nullptr) return false;
  CXXMLFile::CElement* element = parent->AddChildElement();
  if (element == nullptr) return false;
  element->m_sText = m_bSubSet ? u"CommandSubSet" : u"CommandSet";
  element->SetAttribute(u"Name", m_sName);
  for (const std::size_t position : GetCatalogOrder()) {
    if (position >= m_Commands.size()) continue;
    if (m_Commands[position]->WriteJournalXml(element, document, false) == nullptr) return false;
  }
  for (const auto& set : m_SubSets) {
    if (!set->WriteCatalog(element, document)) break;
  }
  return true;
}

void CCommandSetBase_VCS::SetCatalogOrder(std::span<const std::uint32_t> members,
                                          std::span<const std::uint32_t> listed) {
  std::vector<std::size_t> positions;
  for (const std::uint32_t id : listed) {
    const auto found = std::find(members.begin(), members.end(), id);
    if (found != members.end()) positions.push_back(static_cast<std::size_t>(found - members.begin()));
  }
  SetCatalogOrder(std::move(positions));
}

std::vector<std::size_t> CCommandSetBase_VCS::GetCatalogOrder() const {
  if (m_bOwnCatalogOrder) return m_CatalogOrder;
  std::vector<std::size_t> positions(m_Commands.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  return positions;
}

CCommandSetObjectDictionary_VCS_CanOpen::CCommandSetObjectDictionary_VCS_CanOpen()
    : CCommandSetBase_VCS(u"ObjectDictionary") {
  for (const std::uint32_t id : {kVcsGetObject, kVcsSetObject, kVcsStore, kVcsRestore})
    Add(Defined<CCommand_VCS_CanOpen>(ObjectDictionaryCommandDefs(), id));
}

CCommandSetGeneralGateway_VCS_CanOpen::CCommandSetGeneralGateway_VCS_CanOpen() : CCommandSetBase_VCS(u"CAN Commands") {
  for (const std::uint32_t id : {kVcsReadCANFrame, kVcsRequestCANFrame, kVcsSendCANFrame, kVcsSendNMTService})
    Add(Defined<CCommand_VCS_CanOpen>(GeneralGatewayCommandDefs(), id));
  // "SendCANFrame", "RequestCANFrame", "SendNMTService"; "ReadCANFrame" is held but not listed.
  SetCatalogOrder({2, 1, 3});
}

CCommandSetLayerSettingServices_VCS_CanOpen::CCommandSetLayerSettingServices_VCS_CanOpen()
    : CCommandSetBase_VCS(u"LayerSettingServices") {
  for (const std::uint32_t id : {kVcsReadLSSFrame, kVcsSendLSSFrame})
    Add(Defined<CCommand_VCS_CanOpen>(LayerSettingServicesCommandDefs(), id));
  // The set's own copy of "ReadLSSFrame" starts with a time-out of 0, unlike a command defined by id (10).
  Set<std::uint16_t>(*GetCommands()[0], 0, 0);
  // Never listed in a catalog.
  SetCatalogOrder({});
}

CCommandSetVersion_VCS_Common::CCommandSetVersion_VCS_Common() : CCommandSetBase_VCS(u"Version") {
  for (const std::uint32_t id : {kVcsGetVersion, kVcsGetDeviceType})
    Add(Defined<CCommand_VCS_Common>(VersionCommandDefs(), id));
}

CCommandGroupStandard_VCS::CCommandGroupStandard_VCS(Sets sets) {
  if (sets == Sets::None) return;
  if (sets != Sets::VersionOnly) m_Sets.push_back(std::make_unique<CCommandSetObjectDictionary_VCS_CanOpen>());
  if (sets == Sets::All) {
    m_Sets.push_back(std::make_unique<CCommandSetGeneralGateway_VCS_CanOpen>());
    m_Sets.push_back(std::make_unique<CCommandSetLayerSettingServices_VCS_CanOpen>());
  }
  m_Sets.push_back(std::make_unique<CCommandSetVersion_VCS_Common>());
}

CCommandGroupStandard_VCS::~CCommandGroupStandard_VCS() = default;

void CCommandGroupStandard_VCS::SetJournalManager(CJournalManagerBase* journal) {
  for (const auto& set : m_Sets) set->SetJournalManager(journal);
}

void CCommandGroupStandard_VCS::ResetJournalManager() { SetJournalManager(nullptr); }

bool CCommandGroupStandard_VCS::SetGateway(CGateway* gateway) {
  for (const auto& set : m_Sets) {
    if (!set->SetGateway(gateway)) return false;
  }
  return true;
}

bool CCommandGroupStandard_VCS::WriteCatalog(CXXMLFile::CElement* parent, CXXMLFile* document) const {
  if (parent == nullptr || document == nullptr) return false;
  CXXMLFile::CElement* element = parent->AddChildElement();
  if (element == nullptr) return false;
  element->m_sText = u"CommandGroup";
  element->SetAttribute(u"Name", m_sName);
  if (!m_bOwnCatalogSets) {
    for (const auto& set : m_Sets) {
      if (!set->WriteCatalog(element, document)) return false;
    }
    return true;
  }
  for (const std::size_t position : m_CatalogSets) {
    if (position >= m_Sets.size()) continue;
    if (!m_Sets[position]->WriteCatalog(element, document)) return false;
  }
  return true;
}
