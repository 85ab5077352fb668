#pragma once
// A short XML description of how the connected controller is configured (motor, sensors, the functions
// of its digital and analog inputs and outputs, with the values that matter), published in a per-process shared memory
// block where the controls read it for their tooltips. The block holds the text as UTF-16LE from its first byte,
// followed by zero bytes; it has no header. All device DTMs of one process share it; the last writer
// wins.
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "platform/system/shared_memory.h"

// One input or output of the configuration as the summary reads it. The references name entries of the
// configuration's dictionary; the summary binds them to its own copy.
struct CSummaryInputOutput {
  std::u16string name;
  // Analog inputs and outputs: the function selection; analog inputs: the measured quantity.
  CParameterReference function;
  CParameterReference quantity;
  bool hasPotentiometers = false;
  // Digital inputs and outputs: the function selections of both sides and the polarity (an entry and
  // the member of its structure that holds the bit).
  CParameterReference inputFunction;
  CParameterReference outputFunction;
  CParameterReference polarity;
};

struct CSummaryInputsOutputs {
  std::vector<CSummaryInputOutput> digital;
  std::vector<CSummaryInputOutput> analogInputs;
  std::vector<CSummaryInputOutput> analogOutputs;
};

// What the summary needs of the configuration it describes.
class CConfigurationSource {
 public:
  virtual ~CConfigurationSource() = default;
  // A copy of the configuration's parameter dictionary, taken under the configuration's lock; false
  // when the configuration holds none.
  virtual bool CopyParameterDictionary(CParameterDictionary& copy) = 0;
  virtual bool HasDeviceIdentity() = 0;
  // A copy of the input/output description; false when the configuration holds none.
  virtual bool CopyInputsOutputs(CSummaryInputsOutputs& copy) = 0;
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
