#pragma once
// The command catalog of the virtual device kinds: each kind owns its command group "Standard", which
// holds command sets, which hold one ready-made command object per command. The catalog describes the
// kind's vocabulary (the "CommandGroup" element of the kind's command information) and keeps the command
// objects tied to the kind's gateway and journal manager, which the kind hands to its group.
//
// The groups hold the common and CANopen sets; "SERVO" holds its own state machine and object dictionary
// sets with the error handling and version sets (ServoCatalog.h). A set may list fewer commands in the
// catalog than it holds, in an order of its own; the commands it does not list still run.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/virtual/VirtualCommands.h"
#include "common/StdString.h"
#include "common/XXMLFile.h"

class CGateway;
class CJournalManagerBase;

class CCommandSetBase_VCS {
 public:
  explicit CCommandSetBase_VCS(CStdStr<WCHAR> name) : m_sName(std::move(name)) {}
  CCommandSetBase_VCS(const CCommandSetBase_VCS&) = delete;
  CCommandSetBase_VCS& operator=(const CCommandSetBase_VCS&) = delete;
  virtual ~CCommandSetBase_VCS();

  // Stored in every command object and passed on to the nested sets (not owned: the kind keeps them
  // alive while they are set).
  void SetJournalManager(CJournalManagerBase* journal);
  void ResetJournalManager() { SetJournalManager(nullptr); }
  bool SetGateway(CGateway* gateway);
  // Adds a "CommandSet" element with "Name" under `parent` and the "Command" record of every command the
  // set lists, in its listing order (creation order unless the set gives its own list; a set may list
  // fewer commands than it holds). False without parent or document, or as soon as a record fails.
  // Nested sets follow as "CommandSubSet" elements; a nested set that fails ends the nesting only.
  bool WriteCatalog(CXXMLFile::CElement* parent, CXXMLFile* document) const;

  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  // The command objects in creation order; the set keeps ownership.
  std::span<const std::unique_ptr<CCommand_VCS>> GetCommands() const { return m_Commands; }

  // The positions (in creation order) of the commands the catalog lists, in listing order.
  std::vector<std::size_t> GetCatalogOrder() const;
  // The sets nested in this one, in creation order.
  std::span<const std::unique_ptr<CCommandSetBase_VCS>> GetSubSets() const { return m_SubSets; }

 protected:
  void Add(std::unique_ptr<CCommand_VCS> command);
  void SetCatalogOrder(std::vector<std::size_t> positions) {
    m_CatalogOrder = std::move(positions);
    m_bOwnCatalogOrder = true;
  }
  // The listing order given by ids: `listed` as positions in `members` (the creation order); ids that are
  // no member are left out.
  void SetCatalogOrder(std::span<const std::uint32_t> members, std::span<const std::uint32_t> listed);
  void AddSubSet(std::unique_ptr<CCommandSetBase_VCS> set);

 private:
  CStdStr<WCHAR> m_sName;
  std::vector<std::unique_ptr<CCommand_VCS>> m_Commands;
  std::vector<std::size_t> m_CatalogOrder;
  bool m_bOwnCatalogOrder = false;
  std::vector<std::unique_ptr<CCommandSetBase_VCS>> m_SubSets;
  bool m_bSubSet = false;
};

namespace korvel::comm {

// One set of a kind's catalog made from ids: its name, its commands' ids in creation order, when the
// catalog lists them in another order the ids in listing order (empty: creation order), and the sets
// nested in it.
struct CatalogSetDef {
  const char16_t* name;
  std::span<const std::uint32_t> members;
  std::span<const std::uint32_t> catalog;
  std::span<const CatalogSetDef* const> nested = {};
};

}  // namespace korvel::comm

// A set of a kind's catalog whose commands are all of class `Command`, made from the ids of its
// definition: defined in creation order (every id is known to the kind's definitions), listed as the
// definition says, with its nested sets made the same way.
template <class Command>
class CCatalogSet_VCS : public CCommandSetBase_VCS {
 public:
  explicit CCatalogSet_VCS(const korvel::comm::CatalogSetDef& def) : CCommandSetBase_VCS(def.name) {
    for (const std::uint32_t id : def.members) {
      auto command = std::make_unique<Command>();
      command->DefineCommand(id);
      Add(std::move(command));
    }
    if (!def.catalog.empty()) SetCatalogOrder(def.members, def.catalog);
    for (const korvel::comm::CatalogSetDef* nested : def.nested) AddSubSet(std::make_unique<CCatalogSet_VCS>(*nested));
  }
};

// A catalog class (a set or a group) with a constructor of its own over `Base`.
#define KORVEL_CATALOG_CLASS(Name, Base) \
  class Name : public Base {             \
   public:                               \
    Name();                              \
  };

// "ObjectDictionary": GetObject, SetObject, Store, Restore.
class CCommandSetObjectDictionary_VCS_CanOpen : public CCommandSetBase_VCS {
 public:
  CCommandSetObjectDictionary_VCS_CanOpen();
};
// "CAN Commands": ReadCANFrame, RequestCANFrame, SendCANFrame, SendNMTService.
class CCommandSetGeneralGateway_VCS_CanOpen : public CCommandSetBase_VCS {
 public:
  CCommandSetGeneralGateway_VCS_CanOpen();
};
// "LayerSettingServices": ReadLSSFrame, SendLSSFrame.
class CCommandSetLayerSettingServices_VCS_CanOpen : public CCommandSetBase_VCS {
 public:
  CCommandSetLayerSettingServices_VCS_CanOpen();
};
// "Version": GetVersion, GetDeviceType.
class CCommandSetVersion_VCS_Common : public CCommandSetBase_VCS {
 public:
  CCommandSetVersion_VCS_Common();
};

// A kind's group "Standard": its sets in the kind's order.
class CCommandGroupStandard_VCS {
 public:
  CCommandGroupStandard_VCS(const CCommandGroupStandard_VCS&) = delete;
  CCommandGroupStandard_VCS& operator=(const CCommandGroupStandard_VCS&) = delete;
  virtual ~CCommandGroupStandard_VCS();

  // Passed on to every set.
  void SetJournalManager(CJournalManagerBase* journal);
  void ResetJournalManager();
  bool SetGateway(CGateway* gateway);
  // Adds a "CommandGroup" element with "Name" under `parent` and every set's catalog in it. False without
  // parent or document, or as soon as a set fails.
  bool WriteCatalog(CXXMLFile::CElement* parent, CXXMLFile* document) const;

  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  std::span<const std::unique_ptr<CCommandSetBase_VCS>> GetSets() const { return m_Sets; }

 protected:
  // The four common and CANopen sets, or only the object dictionary and version sets, or only the
  // version set.
  // None: the group adds its sets itself.
  enum class Sets { All, ObjectDictionaryAndVersion, VersionOnly, None };
  explicit CCommandGroupStandard_VCS(Sets sets);
  void AddSet(std::unique_ptr<CCommandSetBase_VCS> set) { m_Sets.push_back(std::move(set)); }
  // The positions (in member order) of the sets the catalog lists, in listing order; all sets in member
  // order unless the group gives its own list.
  void SetCatalogSets(std::vector<std::size_t> positions) {
    m_CatalogSets = std::move(positions);
    m_bOwnCatalogSets = true;
  }

 private:
  CStdStr<WCHAR> m_sName{u"Standard"};
  std::vector<std::unique_ptr<CCommandSetBase_VCS>> m_Sets;
  std::vector<std::size_t> m_CatalogSets;
  bool m_bOwnCatalogSets = false;
};

KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Drive, CCommandGroupStandard_VCS)
KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Drive2, CCommandGroupStandard_VCS)
KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Drive3, CCommandGroupStandard_VCS)
KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Drive4, CCommandGroupStandard_VCS)
KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Controller, CCommandGroupStandard_VCS)
KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Axis, CCommandGroupStandard_VCS)
KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Plc, CCommandGroupStandard_VCS)
KORVEL_CATALOG_CLASS(CCommandGroupStandard_VCS_Plc2, CCommandGroupStandard_VCS)

// The SERVO group and its own sets.
#include "comm/virtual/ServoCatalog.h"
