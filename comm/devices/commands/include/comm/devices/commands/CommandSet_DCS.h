#pragma once
// The command sets of a device's command group. A set holds ready-made command objects of one family,
// each defined by id when the set is made, and serves two purposes: it describes those commands (one
// "CommandSet" element of the device's command information) and it keeps them attached to the device,
// which hands its journal manager and gateway on to every command object through the group. The sets'
// objects are a catalogue; the commands that actually run are made by the users of the device layer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandRoot.h"
#include "common/StdString.h"
#include "common/XXMLFile.h"

class CGateway;
class CJournalManagerBase;

class CCommandSetBase_DCS {
 public:
  explicit CCommandSetBase_DCS(CStdStr<WCHAR> name = {}) : m_sName(std::move(name)) {}
  CCommandSetBase_DCS(const CCommandSetBase_DCS&) = delete;
  CCommandSetBase_DCS& operator=(const CCommandSetBase_DCS&) = delete;
  virtual ~CCommandSetBase_DCS() = default;

  // The base holds no commands: these do nothing (SetGateway answers true).
  virtual void SetJournal(CJournalManagerBase* /*journal*/) {}
  virtual void ResetJournal() {}
  virtual bool SetGateway(CGateway* /*gateway*/) { return true; }

  const CStdStr<WCHAR>& GetName() const { return m_sName; }

 protected:
  CStdStr<WCHAR> m_sName;
};

namespace korvel::comm {

// What a family set is made of: its name, the family whose command class it creates, the command
// numbers it holds in creation order, and the numbers its description lists, in listing order (a set
// may hold commands it does not list).
struct DeviceCommandSetDef {
  const char16_t* name;
  DeviceFamily family;
  std::span<const std::uint16_t> held;
  std::span<const std::uint16_t> listed;
};

// A family set: owns one command object per held number, of the family's command class, defined with
// the family's DefineCommand. The journal manager and gateway given to the set are stored in every
// command object (not owned; the device keeps them alive while they are set).
class CDeviceCommandSet : public CCommandSetBase_DCS {
 public:
  explicit CDeviceCommandSet(const DeviceCommandSetDef& def);

  void SetJournal(CJournalManagerBase* journal) override;
  // Stores no journal manager in any command object.
  void ResetJournal() override;
  // True.
  bool SetGateway(CGateway* gateway) override;

  // Adds a "CommandSet" element with the attribute "Name" under `parent`, and in it the "Command"
  // element of each listed command, in listing order, with every parameter and return parameter, hidden
  // ones included. False without parent or document, or as soon as a command cannot be written (what was
  // written stays in the document).
  bool WriteDescription(CXXMLFile::CElement* parent, CXXMLFile* document) const;

  // The command objects in creation order; the set keeps ownership.
  std::span<const std::unique_ptr<CCommand_DCS>> GetCommands() const { return m_Commands; }

 private:
  std::vector<std::unique_ptr<CCommand_DCS>> m_Commands;
  std::vector<std::size_t> m_Listed;  // positions in m_Commands, in listing order
};

}  // namespace korvel::comm

// "ObjectDictionary": read, write, segmented transfer and abort of the family; Lirak also holds its
// four older commands 0x0A-0x0D without listing them.
class CCommandSetObjectDictionary_DCS_Lirak : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetObjectDictionary_DCS_Lirak();
};
class CCommandSetObjectDictionary_DCS_Lirak2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetObjectDictionary_DCS_Lirak2();
};
class CCommandSetObjectDictionary_DCS_Tovix : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetObjectDictionary_DCS_Tovix();
};
class CCommandSetObjectDictionary_DCS_Tovix2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetObjectDictionary_DCS_Tovix2();
};
class CCommandSetObjectDictionary_DCS_Vantra : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetObjectDictionary_DCS_Vantra();
};
class CCommandSetObjectDictionary_DCS_Brontal : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetObjectDictionary_DCS_Brontal();
};

// "NetworkManagement": "SendNMTService".
class CCommandSetNetworkManagement_DCS_Lirak : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetNetworkManagement_DCS_Lirak();
};
class CCommandSetNetworkManagement_DCS_Lirak2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetNetworkManagement_DCS_Lirak2();
};
class CCommandSetNetworkManagement_DCS_Tovix : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetNetworkManagement_DCS_Tovix();
};
class CCommandSetNetworkManagement_DCS_Tovix2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetNetworkManagement_DCS_Tovix2();
};

// "CAN Commands": "SendCANFrame", "RequestCANFrame", "ReadCANFrame".
class CCommandSetGeneralGateway_DCS_Lirak : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetGeneralGateway_DCS_Lirak();
};
class CCommandSetGeneralGateway_DCS_Lirak2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetGeneralGateway_DCS_Lirak2();
};
class CCommandSetGeneralGateway_DCS_Tovix : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetGeneralGateway_DCS_Tovix();
};
class CCommandSetGeneralGateway_DCS_Tovix2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetGeneralGateway_DCS_Tovix2();
};

// "LayerSettingServices": "SendLSSFrame", "ReadLSSFrame".
class CCommandSetLayerSettingServices_DCS_Lirak : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetLayerSettingServices_DCS_Lirak();
};
class CCommandSetLayerSettingServices_DCS_Lirak2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetLayerSettingServices_DCS_Lirak2();
};
class CCommandSetLayerSettingServices_DCS_Tovix : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetLayerSettingServices_DCS_Tovix();
};
class CCommandSetLayerSettingServices_DCS_Tovix2 : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetLayerSettingServices_DCS_Tovix2();
};

// "DeviceControl": "Login", "Logout", "SetState" of Tovix.
class CCommandSetDeviceControl_DCS_Tovix : public korvel::comm::CDeviceCommandSet {
 public:
  CCommandSetDeviceControl_DCS_Tovix();
};
