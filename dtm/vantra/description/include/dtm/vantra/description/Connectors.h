#pragma once
// The controller's connectors (grouped by who may access them), its potentiometers (which analog inputs
// can use) and, for controllers on EtherCAT, the slave information an EtherCAT master needs to set up the
// slave's sync managers and FMMUs.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterReference.h"

class CConnector {
 public:
  enum Type : std::int32_t { kTypeNone = 0, kTypeGeneral = 1, kTypeSensor = 2 };

  CConnector() = default;
  CConnector(const CConnector& other) = default;
  CConnector& operator=(const CConnector& other) = default;
  virtual ~CConnector() = default;
  virtual CConnector* Clone() const { return new CConnector(*this); }

  // Stores every field; "General" and "Sensor" (exact) give their type and true, any other text type 0
  // and false.
  bool Set(const std::u16string& uniqueId, const std::u16string& id, const CLabels& labels, std::int32_t index,
           const CParameterReference& functionalitySelection, const std::u16string& typeText);
  void Clear();

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::u16string& GetId() const { return m_id; }
  std::int32_t GetType() const { return m_type; }
  std::int32_t GetIndex() const { return m_index; }
  const CLabels& GetLabels() const { return m_labels; }
  CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }
  const CParameterReference& GetFunctionalitySelection() const { return m_functionalitySelection; }

 private:
  std::u16string m_uniqueId;
  std::u16string m_id;
  std::int32_t m_type = kTypeNone;
  std::int32_t m_index = 0;
  CLabels m_labels;
  CParameterReference m_functionalitySelection;
};

class CConnectors {
 public:
  enum Access : std::int32_t { kAccessNone = 0, kAccessController = 1, kAccessAxis = 2 };

  CConnectors() = default;
  CConnectors(const CConnectors& other) { Assign(other); }
  CConnectors& operator=(const CConnectors& other) { return Assign(other); }
  virtual ~CConnectors() = default;
  virtual CConnectors* Clone() const { return new CConnectors(*this); }

  // "Controller" and "Axis" (exact) give their kind and true; any other text kind 0 and false. The same
  // mapping serves the access kind of the unit groups.
  bool Set(const std::u16string& uniqueId, const std::u16string& kindText);
  static std::int32_t KindOfAccess(const std::u16string& kindText);
  bool AddConnector(const CConnector& connector);
  void Clear();
  CConnectors& Assign(const CConnectors& source);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  std::int32_t GetKindOfAccess() const { return m_kindOfAccess; }
  const std::vector<std::unique_ptr<CConnector>>& GetConnectors() const { return m_connectors; }

 private:
  std::u16string m_uniqueId;
  std::int32_t m_kindOfAccess = kAccessNone;
  std::vector<std::unique_ptr<CConnector>> m_connectors;
};

class CConnectorsList {
 public:
  CConnectorsList() = default;
  CConnectorsList(const CConnectorsList& other) { Assign(other); }
  CConnectorsList& operator=(const CConnectorsList& other) { return Assign(other); }
  virtual ~CConnectorsList() = default;

  CConnectorsList& Assign(const CConnectorsList& source);
  bool AddConnectors(const CConnectors& connectors);
  void Clear() { m_groups.clear(); }
  void Swap(CConnectorsList& other) { m_groups.swap(other.m_groups); }
  const std::vector<std::unique_ptr<CConnectors>>& GetGroups() const { return m_groups; }

 private:
  std::vector<std::unique_ptr<CConnectors>> m_groups;
};

class CPotentiometer {
 public:
  CPotentiometer() = default;
  CPotentiometer(const std::u16string& uniqueId, const std::u16string& id) : m_uniqueId(uniqueId), m_id(id) {}
  CPotentiometer(const CPotentiometer& other) = default;
  CPotentiometer& operator=(const CPotentiometer& other) = default;
  virtual ~CPotentiometer() = default;
  virtual CPotentiometer* Clone() const { return new CPotentiometer(*this); }

  void Assign(const CPotentiometer& source) { *this = source; }
  void Set(const std::u16string& uniqueId, const std::u16string& id) {
    m_uniqueId = uniqueId;
    m_id = id;
  }
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::u16string& GetId() const { return m_id; }

 private:
  std::u16string m_uniqueId;
  std::u16string m_id;
};

// An analog input's reference to a potentiometer: the identifier, and a copy of the potentiometer once
// the link step found it.
class CPotentiometerReference {
 public:
  CPotentiometerReference() = default;
  CPotentiometerReference(const CPotentiometerReference& other) { Assign(other); }
  CPotentiometerReference& operator=(const CPotentiometerReference& other) {
    Assign(other);
    return *this;
  }
  virtual ~CPotentiometerReference() = default;
  virtual CPotentiometerReference* Clone() const { return new CPotentiometerReference(*this); }

  void Assign(const CPotentiometerReference& source);
  void Clear() {
    m_potentiometerId.clear();
    m_potentiometer.reset();
  }
  void SetPotentiometerId(const std::u16string& id) { m_potentiometerId = id; }
  const std::u16string& GetPotentiometerId() const { return m_potentiometerId; }
  // Replaces the held potentiometer by a copy of `potentiometer` (none for null).
  void SetPotentiometer(const CPotentiometer* potentiometer);
  const CPotentiometer* GetPotentiometer() const { return m_potentiometer.get(); }

 private:
  std::u16string m_potentiometerId;
  std::unique_ptr<CPotentiometer> m_potentiometer;
};

// The EtherCAT slave information. The sync manager and FMMU entries are kept in the byte layout of the
// slave's register sets (little-endian), so that a master can write them as they stand.
class CEsiDevice {
 public:
  static constexpr std::size_t kSyncManagerSize = 8;
  static constexpr std::size_t kFmmuSize = 16;
  using SyncManager = std::array<std::uint8_t, kSyncManagerSize>;
  using Fmmu = std::array<std::uint8_t, kFmmuSize>;
  enum SyncManagerSlot { kMailboxOut = 0, kMailboxIn = 1, kSyncOutputs = 2, kSyncInputs = 3 };
  enum FmmuSlot { kFmmuOutputs = 0, kFmmuInputs = 1 };

  CEsiDevice() = default;
  CEsiDevice(const CEsiDevice&) = default;
  CEsiDevice& operator=(const CEsiDevice&) = default;
  virtual ~CEsiDevice() = default;

  void Assign(const CEsiDevice& source) { *this = source; }
  void SetProductCode(std::uint32_t code) { m_productCode = code; }
  void SetRevisionNumber(std::uint32_t revision) { m_revisionNumber = revision; }
  std::uint32_t GetProductCode() const { return m_productCode; }
  std::uint32_t GetRevisionNumber() const { return m_revisionNumber; }

  // "MBoxOut", "MBoxIn", "Outputs" or "Inputs" (exact); any other name changes nothing (false).
  bool SetSyncManager(const std::u16string& name, std::uint16_t startAddress, std::uint16_t length,
                      std::uint8_t controlByte, std::uint8_t enable);
  // "Outputs" or "Inputs" (exact) get the fixed process data mapping; any other name changes nothing.
  bool SetFmmu(const std::u16string& name);
  const SyncManager& GetSyncManager(int slot) const { return m_syncManagers.at(static_cast<std::size_t>(slot)); }
  const Fmmu& GetFmmu(int slot) const { return m_fmmus.at(static_cast<std::size_t>(slot)); }

 private:
  std::uint32_t m_productCode = 0;
  std::uint32_t m_revisionNumber = 0;
  std::array<SyncManager, 4> m_syncManagers{};
  std::array<Fmmu, 2> m_fmmus{};
};
