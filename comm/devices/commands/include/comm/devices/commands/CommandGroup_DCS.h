#pragma once
// The command group "Standard" that every device object owns: the family's command sets in a fixed
// order. The device hands its journal manager and its gateway to the group, which passes them on to
// every set and so to every command object; the device's command information is the group's
// description.
//
// A device creates its family's group with the group class's constructor (for example
// std::make_unique<CCommandGroupStandard_DCS_Vantra>()); a device clone creates a new group and gives it
// the clone's journal manager and gateway.
#include <memory>
#include <span>
#include <vector>

#include "comm/devices/commands/CommandSet_DCS.h"
#include "common/StdString.h"
#include "common/XXMLFile.h"

class CGateway;
class CJournalManagerBase;

class CCommandGroupBase_DCS {
 public:
  explicit CCommandGroupBase_DCS(CStdStr<WCHAR> name = {}) : m_sName(std::move(name)) {}
  CCommandGroupBase_DCS(const CCommandGroupBase_DCS&) = delete;
  CCommandGroupBase_DCS& operator=(const CCommandGroupBase_DCS&) = delete;
  virtual ~CCommandGroupBase_DCS() = default;

  // The base holds no sets: these do nothing (SetGateway answers true).
  virtual void SetJournal(CJournalManagerBase* /*journal*/) {}
  virtual void ResetJournal() {}
  virtual bool SetGateway(CGateway* /*gateway*/) { return true; }

  const CStdStr<WCHAR>& GetName() const { return m_sName; }

 protected:
  CStdStr<WCHAR> m_sName;
};

namespace korvel::comm {

// A family group: named "Standard", owns its sets in the family's order.
class CDeviceCommandGroup : public CCommandGroupBase_DCS {
 public:
  // Each passes the journal manager (none for ResetJournal) or the gateway on to every set, in order;
  // SetGateway stops with false at the first set that refuses it. Not owned: the device keeps them alive
  // while they are set.
  void SetJournal(CJournalManagerBase* journal) override;
  void ResetJournal() override;
  bool SetGateway(CGateway* gateway) override;

  // Adds a "CommandGroup" element with the attribute "Name" under `parent`, and in it each set's
  // description in the group's order. False without parent or document, or as soon as a set fails.
  bool WriteDescription(CXXMLFile::CElement* parent, CXXMLFile* document) const;

  // The sets in the group's order; the group keeps ownership.
  std::span<const std::unique_ptr<CDeviceCommandSet>> GetSets() const { return m_Sets; }

 protected:
  CDeviceCommandGroup();
  void AddSet(std::unique_ptr<CDeviceCommandSet> set);

 private:
  std::vector<std::unique_ptr<CDeviceCommandSet>> m_Sets;
};

}  // namespace korvel::comm

// ObjectDictionary, NetworkManagement, CAN Commands, LayerSettingServices of Lirak.
class CCommandGroupStandard_DCS_Lirak : public korvel::comm::CDeviceCommandGroup {
 public:
  CCommandGroupStandard_DCS_Lirak();
};
// The same four sets of Lirak2.
class CCommandGroupStandard_DCS_Lirak2 : public korvel::comm::CDeviceCommandGroup {
 public:
  CCommandGroupStandard_DCS_Lirak2();
};
// The four Lirak2 set classes: Lirak3 devices describe the Lirak2 commands and ids (0x20010 ...). The
// register, state machine and file commands of Lirak3 are in no set.
class CCommandGroupStandard_DCS_Lirak3 : public korvel::comm::CDeviceCommandGroup {
 public:
  CCommandGroupStandard_DCS_Lirak3();
};
// ObjectDictionary, NetworkManagement, CAN Commands, LayerSettingServices, DeviceControl of Tovix.
class CCommandGroupStandard_DCS_Tovix : public korvel::comm::CDeviceCommandGroup {
 public:
  CCommandGroupStandard_DCS_Tovix();
};
// The four sets of Tovix2; its history commands are in no set.
class CCommandGroupStandard_DCS_Tovix2 : public korvel::comm::CDeviceCommandGroup {
 public:
  CCommandGroupStandard_DCS_Tovix2();
};
// ObjectDictionary of Vantra.
class CCommandGroupStandard_DCS_Vantra : public korvel::comm::CDeviceCommandGroup {
 public:
  CCommandGroupStandard_DCS_Vantra();
};
// ObjectDictionary of Brontal; its register, state machine and file commands are in no set.
class CCommandGroupStandard_DCS_Brontal : public korvel::comm::CDeviceCommandGroup {
 public:
  CCommandGroupStandard_DCS_Brontal();
};
