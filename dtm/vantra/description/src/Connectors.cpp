// Connectors, potentiometers and the EtherCAT slave information.
#include "dtm/vantra/description/Connectors.h"

namespace {

// Stores the low byte first whatever the byte order of the host: 0x1800 becomes 00 18.
void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Low byte first as well: 65536 becomes 00 00 01 00.
void PutLe32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// The other fields are stored before the type text is judged, so an unknown type returns false but
// leaves a filled connector of type kTypeNone. The comparison is case-sensitive.
bool CConnector::Set(const std::u16string& uniqueId, const std::u16string& id, const CLabels& labels,
                     std::int32_t index, const CParameterReference& functionalitySelection,
                     const std::u16string& typeText) {
  m_uniqueId = uniqueId;
  m_id = id;
  m_labels = labels;
  m_index = index;
  m_functionalitySelection = functionalitySelection;
  if (typeText == u"General") {
    m_type = kTypeGeneral;
  } else if (typeText == u"Sensor") {
    m_type = kTypeSensor;
  } else {
    m_type = kTypeNone;
    return false;
  }
  return true;
}

void CConnector::Clear() {
  m_uniqueId.clear();
  m_id.clear();
  m_type = kTypeNone;
  m_index = 0;
  m_labels.Clear();
  m_functionalitySelection.Reset();
}

std::int32_t CConnectors::KindOfAccess(const std::u16string& kindText) {
  if (kindText == u"Controller") return kAccessController;
  if (kindText == u"Axis") return kAccessAxis;
  return kAccessNone;
}

// An unknown kind returns false, yet the new id is already stored and the kind is kAccessNone.
bool CConnectors::Set(const std::u16string& uniqueId, const std::u16string& kindText) {
  m_uniqueId = uniqueId;
  m_kindOfAccess = KindOfAccess(kindText);
  return m_kindOfAccess != kAccessNone;
}

bool CConnectors::AddConnector(const CConnector& connector) {
  m_connectors.emplace_back(connector.Clone());
  return true;
}

void CConnectors::Clear() {
  m_uniqueId.clear();
  m_kindOfAccess = kAccessNone;
  m_connectors.clear();
}

// Deep copy: the connectors are cloned, so neither side depends on the lifetime of the other. The
// self test matters because the own list is emptied before the source list is read.
CConnectors& CConnectors::Assign(const CConnectors& source) {
  if (&source == this) return *this;
  m_uniqueId = source.m_uniqueId;
  m_kindOfAccess = source.m_kindOfAccess;
  m_connectors.clear();
  for (const auto& connector : source.m_connectors) m_connectors.emplace_back(connector->Clone());
  return *this;
}

CConnectorsList& CConnectorsList::Assign(const CConnectorsList& source) {
  if (&source == this) return *this;
  m_groups.clear();
  for (const auto& group : source.m_groups) m_groups.emplace_back(group->Clone());
  return *this;
}

bool CConnectorsList::AddConnectors(const CConnectors& connectors) {
  m_groups.emplace_back(connectors.Clone());
  return true;
}

void CPotentiometerReference::Assign(const CPotentiometerReference& source) {
  if (&source == this) return;
  // Clearing comes after the self test, as it would otherwise wipe the source too.
  Clear();
  m_potentiometerId = source.m_potentiometerId;
  SetPotentiometer(source.m_potentiometer.get());
}

// The clone is made before the old object is released, so passing the potentiometer already held
// works. Null leaves none.
void CPotentiometerReference::SetPotentiometer(const CPotentiometer* potentiometer) {
  m_potentiometer.reset(potentiometer != nullptr ? potentiometer->Clone() : nullptr);
}

// Fills the eight register bytes of one sync manager: start address in bytes 0 and 1, length in 2
// and 3, control in 4, enable in 6. Start 0x1000 and length 128 give 00 10 80 00 in front. A
// repeated name overwrites its slot; an unknown one changes nothing.
bool CEsiDevice::SetSyncManager(const std::u16string& name, std::uint16_t startAddress, std::uint16_t length,
                                std::uint8_t controlByte, std::uint8_t enable) {
  int slot = -1;
  if (name == u"MBoxOut") {
    slot = kMailboxOut;
  } else if (name == u"MBoxIn") {
    slot = kMailboxIn;
  } else if (name == u"Outputs") {
    slot = kSyncOutputs;
  } else if (name == u"Inputs") {
    slot = kSyncInputs;
  } else {
    return false;
  }
  SyncManager entry{};
  PutLe16(&entry[0], startAddress);
  PutLe16(&entry[2], length);
  entry[4] = controlByte;
  entry[5] = 0;  // status: written by the slave
  entry[6] = enable;
  entry[7] = 0;
  m_syncManagers[static_cast<std::size_t>(slot)] = entry;
  return true;
}

bool CEsiDevice::SetFmmu(const std::u16string& name) {
  // The description only says which FMMUs exist; their mapping is the same for every Vantra slave:
  // 20 bytes of process data at logical address 65536, outputs from 0x1800 and inputs to 0x1C00.
  std::uint16_t physicalStart = 0;
  std::uint8_t type = 0;
  int slot = -1;
  if (name == u"Outputs") {
    slot = kFmmuOutputs;
    physicalStart = 0x1800;
    type = 2;  // write
  } else if (name == u"Inputs") {
    slot = kFmmuInputs;
    physicalStart = 0x1C00;
    type = 1;  // read
  } else {
    return false;
  }
  // The braces zero the whole entry, so bytes not written below stay 0.
  Fmmu entry{};
  PutLe32(&entry[0], 65536);
  PutLe16(&entry[4], 20);
  entry[6] = 0;  // logical start bit
  // Start bit 0 and stop bit 7 map whole bytes.
  entry[7] = 7;  // logical stop bit
  PutLe16(&entry[8], physicalStart);
  entry[10] = 0;  // physical start bit
  entry[11] = type;
  entry[12] = 1;  // activate
  m_fmmus[static_cast<std::size_t>(slot)] = entry;
  return true;
}
