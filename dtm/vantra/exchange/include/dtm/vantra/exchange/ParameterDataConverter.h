#pragma once
// Version converters: when a parameter file of one firmware version is written into a controller of
// another, some parameters must be rescaled or renumbered first. A converter does one step between two
// software versions, in both directions; a device chains its converters into the shortest queue from
// the file's version towards the controller's. Every changed value is recorded in the report.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "common/StdString.h"

class CObjectDictionary;
class CObjectEntry;
class CParameterDictionary;
class CExportImportCommunicationWrapper;
class CParameterExportImportReportHandling;

// Directions of a step.
inline constexpr int kConvertUpgrade = 1;
inline constexpr int kConvertDowngrade = 2;

class CParameterDataConverter {
 public:
  // Only the software versions take part in the choice of steps.
  CParameterDataConverter(std::uint16_t olderSoftware, std::uint16_t newerSoftware, int mode);
  virtual ~CParameterDataConverter();
  CParameterDataConverter(const CParameterDataConverter&) = delete;
  CParameterDataConverter& operator=(const CParameterDataConverter&) = delete;

  // Converts the dictionary one step; false when it holds none of the step's objects or the step
  // cannot run.
  virtual bool Convert(CObjectDictionary& dictionary, int direction) = 0;
  virtual bool ConvertParameterDictionary(CParameterDictionary&, int) { return false; }

  void SetCommunicationWrapper(CExportImportCommunicationWrapper* wrapper) { m_pWrapper = wrapper; }
  void SetReportHandling(CParameterExportImportReportHandling* report) { m_pReportHandling = report; }
  std::uint16_t GetOlderVersion() const { return m_older[0]; }
  std::uint16_t GetNewerVersion() const { return m_newer[0]; }
  int GetMode() const { return m_mode; }

 protected:
  using ObjectKey = std::pair<std::uint16_t, std::uint8_t>;
  // Remembers the entries of the step's objects (the later of two counts); false when none is found.
  bool FindObjects(CObjectDictionary& dictionary, std::initializer_list<ObjectKey> objects);
  CObjectEntry* Found(std::uint16_t index, std::uint8_t subIndex) const;
  // One group: every object present with a 2-byte value, or the group changes nothing. `convert` maps
  // (object, old value) to the new value; a changed value text is recorded in the report.
  using Mapping = std::function<std::uint16_t(ObjectKey object, std::uint16_t value)>;
  void ConvertGroup(const std::vector<ObjectKey>& group, int direction, const Mapping& mapping);
  // A group whose values are multiplied by their factors, rounded (halves up), limited to 0 ... 32767.
  void ConvertByFactors(std::initializer_list<std::pair<ObjectKey, double>> factors, int direction);

  std::uint16_t m_older[4] = {};
  std::uint16_t m_newer[4] = {};
  int m_mode;
  CExportImportCommunicationWrapper* m_pWrapper = nullptr;
  CParameterExportImportReportHandling* m_pReportHandling = nullptr;
  std::map<ObjectKey, CObjectEntry*> m_found;
};

class CParameterDataConverter_2033hTo2100h : public CParameterDataConverter {
 public:
  CParameterDataConverter_2033hTo2100h() : CParameterDataConverter(0x2033, 0x2100, 2) {}
  bool Convert(CObjectDictionary& dictionary, int direction) override;
};

class CParameterDataConverter_2101hTo2110h : public CParameterDataConverter {
 public:
  CParameterDataConverter_2101hTo2110h() : CParameterDataConverter(0x2101, 0x2110, 2) {}
  bool Convert(CObjectDictionary& dictionary, int direction) override;
  // The resolution from the sensor type, pulse number and pole pairs; false when it cannot be found.
  bool FindResolution(std::uint32_t& resolution);
};

class CParameterDataConverter_2120hTo2121h : public CParameterDataConverter {
 public:
  CParameterDataConverter_2120hTo2121h() : CParameterDataConverter(0x2120, 0x2121, 2) {}
  bool Convert(CObjectDictionary& dictionary, int direction) override;
};

class CParameterDataConverterQueue {
 public:
  std::vector<CParameterDataConverter*> converters;  // not owned
  int direction = kConvertUpgrade;
};

// The shortest queue of `converters` from the file's software version towards the controller's (the
// first found on a tie); false when no converter applies.
bool FindConverterQueue(const std::vector<CParameterDataConverter*>& converters, const std::uint16_t fileVersion[4],
                        const std::uint16_t controllerVersion[4], CParameterDataConverterQueue& queue);
