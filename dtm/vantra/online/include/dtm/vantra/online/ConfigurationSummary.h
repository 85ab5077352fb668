#pragma once
// A short XML description of how the connected controller is configured (motor, rotor position and
// speed sensors, with the values that matter), published in a per-process shared memory block where
// the controls read it for their tooltips. The block holds the text as UTF-16LE from its first byte,
// followed by zero bytes; it has no header. All device DTMs of one process share it; the last writer
// wins.
#include <cstdint>
#include <string>

#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "platform/system/shared_memory.h"

// What the summary needs of the configuration it describes.
class CConfigurationSource {
 public:
  virtual ~CConfigurationSource() = default;
  // A copy of the configuration's parameter dictionary, taken under the configuration's lock; false
  // when the configuration holds none.
  virtual bool CopyParameterDictionary(CParameterDictionary& copy) = 0;
  virtual bool HasDeviceIdentity() = 0;
  virtual bool HasInputsOutputs() = 0;
};

class CConfigurationSummary {
 public:
  static constexpr std::size_t kMappingSize = 16384;
  // Units of text that fit with the terminating zero unit.
  static constexpr std::size_t kMaximumLength = kMappingSize / 2 - 1;

  CConfigurationSummary(CConfigurationSource* configuration, CParameterConnectionManagerBase* connections);
  CConfigurationSummary(const CConfigurationSummary&) = delete;
  CConfigurationSummary& operator=(const CConfigurationSummary&) = delete;
  ~CConfigurationSummary();

  // The block's name for a process: "Local\" + the system's fixed stem + the process id in upper-case
  // hexadecimal.
  static std::string MappingName(std::uint32_t processId);

  bool CreateMapping();
  bool IsMappingCreated() const { return m_mapping.IsMapped(); }
  // Builds the summary ("adjust" after an application adjustment, "update" otherwise), keeps it, and
  // publishes it. False, with the block unchanged, when nothing could be built or it does not fit.
  bool Update(bool adjust);
  std::u16string BuildXml(bool adjust);
  bool WriteMapping();
  std::u16string GetText() const { return m_text; }

 private:
  CConfigurationSource* m_configuration;
  CParameterConnectionManagerBase* m_connections;
  std::u16string m_text;
  korvel::system::FileMapping m_mapping;
};

// The texts of the summary's labels, by their resource number; empty for an unknown number.
std::u16string SummaryText(int id);
