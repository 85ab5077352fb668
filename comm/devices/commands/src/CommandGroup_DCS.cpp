#include "comm/devices/commands/CommandGroup_DCS.h"

namespace korvel::comm {

CDeviceCommandGroup::CDeviceCommandGroup() : CCommandGroupBase_DCS(u"Standard") {}

void CDeviceCommandGroup::AddSet(std::unique_ptr<CDeviceCommandSet> set) { m_Sets.push_back(std::move(set)); }

void CDeviceCommandGroup::SetJournal(CJournalManagerBase* journal) {
  for (const auto& set : m_Sets) set->SetJournal(journal);
}

void CDeviceCommandGroup::ResetJournal() {
  for (const auto& set : m_Sets) set->ResetJournal();
}

bool CDeviceCommandGroup::SetGateway(CGateway* gateway) {
  for (const auto& set : m_Sets) {
    if (!set->SetGateway(gateway)) return false;
  }
  return true;
}

bool CDeviceCommandGroup::WriteDescription(CXXMLFile::CElement* parent, CXXMLFile* document) const {
  if (parent == nullptr || document == nullptr) return false;
  CXXMLFile::CElement* element = parent->AddChildElement();
  if (element == nullptr) return false;
  element->m_sText = u"CommandGroup";
  element->SetAttribute(u"Name", m_sName);
  for (const auto& set : m_Sets) {
    if (!set->WriteDescription(element, document)) return false;
  }
  return true;
}

}  // namespace korvel::comm

CCommandGroupStandard_DCS_Lirak::CCommandGroupStandard_DCS_Lirak() {
  AddSet(std::make_unique<CCommandSetObjectDictionary_DCS_Lirak>());
  AddSet(std::make_unique<CCommandSetNetworkManagement_DCS_Lirak>());
  AddSet(std::make_unique<CCommandSetGeneralGateway_DCS_Lirak>());
  AddSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Lirak>());
}

CCommandGroupStandard_DCS_Lirak2::CCommandGroupStandard_DCS_Lirak2() {
  AddSet(std::make_unique<CCommandSetObjectDictionary_DCS_Lirak2>());
  AddSet(std::make_unique<CCommandSetNetworkManagement_DCS_Lirak2>());
  AddSet(std::make_unique<CCommandSetGeneralGateway_DCS_Lirak2>());
  AddSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Lirak2>());
}

CCommandGroupStandard_DCS_Lirak3::CCommandGroupStandard_DCS_Lirak3() {
  AddSet(std::make_unique<CCommandSetObjectDictionary_DCS_Lirak2>());
  AddSet(std::make_unique<CCommandSetNetworkManagement_DCS_Lirak2>());
  AddSet(std::make_unique<CCommandSetGeneralGateway_DCS_Lirak2>());
  AddSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Lirak2>());
}

CCommandGroupStandard_DCS_Tovix::CCommandGroupStandard_DCS_Tovix() {
  AddSet(std::make_unique<CCommandSetObjectDictionary_DCS_Tovix>());
  AddSet(std::make_unique<CCommandSetNetworkManagement_DCS_Tovix>());
  AddSet(std::make_unique<CCommandSetGeneralGateway_DCS_Tovix>());
  AddSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Tovix>());
  AddSet(std::make_unique<CCommandSetDeviceControl_DCS_Tovix>());
}

CCommandGroupStandard_DCS_Tovix2::CCommandGroupStandard_DCS_Tovix2() {
  AddSet(std::make_unique<CCommandSetObjectDictionary_DCS_Tovix2>());
  AddSet(std::make_unique<CCommandSetNetworkManagement_DCS_Tovix2>());
  AddSet(std::make_unique<CCommandSetGeneralGateway_DCS_Tovix2>());
  AddSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Tovix2>());
}

CCommandGroupStandard_DCS_Vantra::CCommandGroupStandard_DCS_Vantra() {
  AddSet(std::make_unique<CCommandSetObjectDictionary_DCS_Vantra>());
}

CCommandGroupStandard_DCS_Brontal::CCommandGroupStandard_DCS_Brontal() {
  AddSet(std::make_unique<CCommandSetObjectDictionary_DCS_Brontal>());
}
